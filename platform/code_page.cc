#include "platform/code_page.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include <cerrno>
#include <vector>

namespace platform {

namespace {

std::string Codeset() {
  const char* codeset = nl_langinfo(CODESET);
  // The "C" locale reports ASCII; narrow texts of this system are UTF-8 then.
  if (!codeset || !*codeset || strcasecmp(codeset, "ANSI_X3.4-1968") == 0)
    return "UTF-8";
  return codeset;
}

// Runs iconv over `in`, replacing what does not convert with `replacement`
// (already in the target encoding) and skipping `skip` input bytes.
std::string Convert(const char* to,
                    const char* from,
                    std::string_view in,
                    std::string_view replacement,
                    size_t skip) {
  iconv_t cd = iconv_open(to, from);
  // iconv reports failure as (iconv_t)-1.
  if (cd == reinterpret_cast<iconv_t>(-1))  // NOLINT(performance-no-int-to-ptr)
    return {};
  std::string out;
  std::vector<char> buffer(4096);
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  while (src_left > 0) {
    char* dst = buffer.data();
    size_t dst_left = buffer.size();
    size_t rc = iconv(cd, &src, &src_left, &dst, &dst_left);
    out.append(buffer.data(), buffer.size() - dst_left);
    if (rc == static_cast<size_t>(-1)) {
      if (errno == E2BIG)
        continue;
      // Invalid or cut-off sequence: replace and step over it.
      out.append(replacement);
      size_t step = skip < src_left ? skip : src_left;
      src += step;
      src_left -= step;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

unsigned GetACP() {
  std::string codeset = Codeset();
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 ? 65001u : 0u;
}

std::u16string AnsiToUTF16(std::string_view text) {
  static const char kReplacement[] = {'\xFD', '\xFF'};  // U+FFFD, LE.
  std::string bytes = Convert("UTF-16LE", Codeset().c_str(), text,
                              std::string_view(kReplacement, 2), 1);
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(
        static_cast<unsigned char>(bytes[2 * i]) |
        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

std::string UTF16ToAnsi(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return Convert(Codeset().c_str(), "UTF-16LE", bytes, "?", 2);
}

}  // namespace platform
