#include "installer/setup/agreement_page.h"

#include <stdio.h>
#include <stdlib.h>

#include "base/files/file_path.h"
#include "base/path_service.h"
#include "base/strings/string_util.h"
#include "platform/resource.h"
#include "platform/settings.h"
#include "settings/https_url.h"

namespace installer {

namespace {

// sizeof(kResScheme) - 1 is 6, the scheme's length without its terminator.
constexpr char kResScheme[] = "res://";
constexpr char kEnglishPage[] = "IDR_OEMPG_EN.HTML";
constexpr char kOnlineAgreementPath[] = "/qv_eula2024-7.html";

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return c - 'A' + 10;
}

// Turns '%' and two hex digits into one byte and keeps anything else as it is; "%2323" gives
// "#23". The test i + 2 < size still admits an escape at the very end, such as "%41" in a 3-byte
// text.
std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && IsHex(text[i + 1]) &&
        IsHex(text[i + 2])) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 +
                                      HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Compares on an upper-case copy, so ".html" and ".Html" match too; any other ending gives
// application/octet-stream.
const char* MimeTypeFor(std::string_view name) {
  std::string upper = base::ToUpperASCII(name);
  auto ends_with = [&](std::string_view suffix) {
    return upper.size() >= suffix.size() &&
           upper.compare(upper.size() - suffix.size(), suffix.size(), suffix) ==
               0;
  };
  if (ends_with(".HTML") || ends_with(".HTM"))
    return "text/html";
  if (ends_with(".CSS"))
    return "text/css";
  if (ends_with(".JS"))
    return "application/javascript";
  if (ends_with(".PNG"))
    return "image/png";
  return "application/octet-stream";
}

bool OwnExecutable(base::FilePath* exe) {
  return base::PathService::Get(base::FILE_EXE, exe) && !exe->empty();
}

}  // namespace

// "zh-cn" gives "IDR_OEMPG_ZH_CN.HTML". Only the tagged name is looked up among setup's RT_HTML
// resources; the English fallback is returned unchecked.
std::string AgreementPageName(std::string_view language_tag) {
  std::string tag = base::ToUpperASCII(language_tag);
  for (char& c : tag) {
    if (c == '-')
      c = '_';
  }
  std::string name = "IDR_OEMPG_" + tag + ".HTML";
  if (!platform::FindResource(platform::GetExecutableModule(),
                              platform::ResourceId(std::string_view(name)),
                              platform::MakeIntResource(platform::kRtHtml))) {
    return kEnglishPage;
  }
  return name;
}

std::string LocalAgreementAddress() {
  base::FilePath exe;
  if (!OwnExecutable(&exe))
    return std::string();
  // The language is fixed to "zh-cn". Escaping turns the '#' into "%23", as well as spaces and
  // non-ASCII bytes of the path.
  return EscapeUnsafe(kResScheme + exe.value() + "/#23/" +
                      AgreementPageName("zh-cn"));
}

std::string OnlineAgreementAddress() {
  return settings::HttpsUrl(platform::Setting::kEulaHost, kOnlineAgreementPath);
}

// A '%' that already starts an escape passes unchanged, so escaping an escaped address again adds
// nothing: "%41" stays, while "%x" becomes "%25x".
std::string EscapeUnsafe(std::string_view address) {
  static constexpr char kUnsafe[] = " \"#<>[\\]^`{|}";
  std::string out;
  for (size_t i = 0; i < address.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    // Reading the byte as unsigned makes every UTF-8 byte of 0x80 and above fall under c >= 0x7F,
    // so each one is escaped on its own.
    bool escape = c <= 0x20 || c >= 0x7F ||
                  std::string_view(kUnsafe).find(static_cast<char>(c)) !=
                      std::string_view::npos;
    if (c == '%') {
      escape = !(i + 2 < address.size() && IsHex(address[i + 1]) &&
                 IsHex(address[i + 2]));
    }
    if (escape) {
      char hex[4];
      // Writes '%' and two upper-case digits, 4 bytes with the terminator; a space gives "%20".
      snprintf(hex, sizeof(hex), "%%%02X", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool LoadResPage(std::string_view url, ResPage* page) {
  if (url.size() < sizeof(kResScheme) - 1 ||
      base::ToLowerASCII(url.substr(0, sizeof(kResScheme) - 1)) != kResScheme) {
    return false;
  }
  std::string rest = Unescape(url.substr(sizeof(kResScheme) - 1));
  // No query or fragment belongs to a resource name.
  size_t end = rest.find_first_of('?');
  if (end != std::string::npos)
    rest.resize(end);

  platform::ResourceId type = platform::MakeIntResource(platform::kRtHtml);
  std::string module;
  std::string name;
  // For "/opt/setup/#23/A.HTML": type_mark is 10 and last_slash is 14, so module is "/opt/setup",
  // type_text is "#23" (it keeps the '#') and name is "A.HTML".
  size_t type_mark = rest.rfind("/#");
  size_t last_slash = rest.rfind('/');
  // No slash, or a slash at the end, leaves no resource name.
  if (last_slash == std::string::npos || last_slash + 1 >= rest.size())
    return false;
  name = rest.substr(last_slash + 1);
  // type_mark equals last_slash only when the name itself begins with '#'; that name is then taken
  // whole and the type stays RT_HTML.
  if (type_mark != std::string::npos && type_mark < last_slash) {
    module = rest.substr(0, type_mark);
    std::string type_text =
        rest.substr(type_mark + 1, last_slash - type_mark - 1);
    type = platform::ResourceId(type_text);
  } else {
    module = rest.substr(0, last_slash);
  }

  base::FilePath exe;
  if (!OwnExecutable(&exe))
    return false;
  // Only an exact, case-sensitive match of the full path or of the file name is accepted.
  if (module != exe.value() && module != exe.BaseName().value())
    return false;

  platform::ResourceModule own = platform::GetExecutableModule();
  platform::ResourceHandle resource = platform::FindResource(
      own, platform::ResourceId(std::string_view(name)), type);
  if (!resource)
    return false;
  page->data = platform::LoadResource(own, resource);
  page->size = platform::SizeofResource(own, resource);
  page->mime_type = MimeTypeFor(name);
  // The page's fields are filled even when this returns false.
  return page->data != nullptr;
}

}  // namespace installer
