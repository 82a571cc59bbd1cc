/*
 * Reads the lists the downloader fetches from the server. An XML server list gives the CDN base
 * URL and the name of the file list. XML or JSON file lists become DownFile entries, with parts
 * only in the XML form, and a plain-text listing yields its last matching mini-package line.
 * FetchFullVersion reads the full version from JSON fetched over HTTP, and CleanListName strips
 * fixed fragments from a list name. Malformed input never throws: readers return empty or partial
 * results or skip entries, and they report problems on stderr or stdout.
 */
#include "fetra/src/version_lists.h"

#include <tinyxml2.h>

#include <cmath>
#include <iostream>
#include <limits>

#include "base/strings/string_number_conversions.h"
#include "base/strings/string_split.h"
#include "base/strings/string_util.h"
#include "fetra/src/fetra_download_config.h"
#include "fetra/src/http_get.h"
#include "fetra/src/json_values.h"

namespace fetra {

namespace {

// The marker and the extension may appear anywhere in the file name field, not only as its prefix
// or suffix.
const char kMiniPackageMarker[] = "qvmini-2.";
const char kMiniPackageExtension[] = ".7z";

// A missing attribute and non-numeric text both read as 0, which ReadXmlFileList treats as a file
// to skip.
int64_t Int64Attribute(const tinyxml2::XMLElement* element, const char* name) {
  return ReadInt64OrZero(element->Attribute(name));
}

std::string TextAttribute(const tinyxml2::XMLElement* element,
                          const char* name) {
  const char* value = element->Attribute(name);
  return value ? value : "";
}

// True when `value` holds a 64-bit integer exactly.
bool IsExactInt64(const nlohmann::ordered_json& value) {
  // Callers pass only values that are numbers, so the double read on the last branch never sees a
  // string or null.
  if (value.is_number_unsigned())
    return value.get<uint64_t>() <=
           static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (value.is_number_integer())
    return true;
  double d = value.get<double>();
  // Whole doubles from -2^63 inclusive up to 2^63 exclusive fit int64_t exactly; 1.5 fails the
  // trunc test, and 9.3e18 fails the upper bound.
  return std::trunc(d) == d && d >= -0x1p63 && d < 0x1p63;
}

}  // namespace

int64_t ReadInt64OrZero(const char* text) {
  if (!text)
    return 0;
  int64_t value = 0;
  // Any text the conversion rejects returns 0 instead of whatever `value` was left holding.
  if (!base::StringToInt64(text, &value))
    return 0;
  return value;
}

std::string ReadServerList(const std::string& text,
                           const std::string& context,
                           std::string* cdn_url) {
  // Clearing first means a failure before the Http url is read leaves `cdn_url` empty; a failure
  // after it keeps the url while the returned name is empty.
  cdn_url->clear();
  tinyxml2::XMLDocument doc;
  doc.Parse(text.c_str());
  std::string failure;
  std::string name;
  // Each missing step breaks out to the single report below; `failure` stays empty only when every
  // element and attribute was found.
  do {
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) {
      failure = "No Root XMLElement, urlBase:";
      break;
    }
    const tinyxml2::XMLElement* server = root->FirstChildElement("Server");
    if (!server) {
      failure = "No Server XMLElement, urlBase:";
      break;
    }
    const tinyxml2::XMLElement* http = server->FirstChildElement("Http");
    if (!http) {
      failure = "No Http XMLElement, urlBase:";
      break;
    }
    const char* url = http->Attribute("url");
    if (!url) {
      failure = "No url Attribute, urlBase:";
      break;
    }
    *cdn_url = url;
    const tinyxml2::XMLElement* exist = root->FirstChildElement("Exist");
    if (!exist) {
      failure = "No Exist XMLElement, urlBase:";
      break;
    }
    const tinyxml2::XMLElement* file = exist->FirstChildElement("File");
    if (!file) {
      failure = "No File XMLElement, urlBase:";
      break;
    }
    const char* list_name = file->Attribute("name");
    if (!list_name) {
      failure = "No name Attribute, urlBase:";
      break;
    }
    name = list_name;
  } while (false);
  if (!failure.empty()) {
    // The message ends with `context`, for example "No Server XMLElement, urlBase:" followed by
    // the caller's text.
    std::cerr << "ErrorStr:" + std::string(doc.ErrorStr()) +
                     " Exception:" + failure + context + "\n"
              << std::flush;
    return std::string();
  }
  return name;
}

std::vector<DownFile> ReadXmlFileList(const std::string& text,
                                      const std::string& context) {
  std::vector<DownFile> files;
  if (text.empty())
    return files;
  tinyxml2::XMLDocument doc;
  doc.Parse(text.c_str());
  const tinyxml2::XMLElement* root = doc.RootElement();
  if (!root)
    return files;

  std::string failure;
  const tinyxml2::XMLElement* exist = root->FirstChildElement("Exist");
  // Without Exist the loop below never starts, because its first element is null.
  if (!exist)
    failure = "No Exist XMLElement2,:" + context;
  // After the first File element, every following sibling element is read, whatever its tag name.
  for (const tinyxml2::XMLElement* element =
           exist ? exist->FirstChildElement("File") : nullptr;
       element && failure.empty(); element = element->NextSiblingElement()) {
    if (!element->Attribute("name")) {
      failure = "No name Attribute2,:" + context;
      break;
    }
    if (!element->Attribute("size")) {
      failure = "No size Attribute2,:" + context;
      break;
    }
    if (!element->Attribute("md5")) {
      failure = "No md5 Attribute2,:" + context;
      break;
    }
    DownFile file;
    file.size = Int64Attribute(element, "size");
    // A size of 0, which includes a non-numeric size, drops the file silently; its parts are not
    // read.
    if (file.size == 0)
      continue;
    file.name = TextAttribute(element, "name");
    file.md5 = TextAttribute(element, "md5");
    for (const tinyxml2::XMLElement* part_element =
             element->FirstChildElement("Part");
         part_element; part_element = part_element->NextSiblingElement()) {
      const char* missing = nullptr;
      if (!part_element->Attribute("id"))
        missing = "No id Attribute2-1,:";
      else if (!part_element->Attribute("start"))
        missing = "No start Attribute2-1,:";
      else if (!part_element->Attribute("length"))
        missing = "No length Attribute2-1,:";
      else if (!part_element->Attribute("md5"))
        missing = "No md5 Attribute2-1,:";
      // A part missing an attribute ends the whole list: the file being built is dropped, and the
      // files read before it are kept.
      if (missing) {
        failure = missing + file.name + context;
        break;
      }
      DownFilePart part;
      part.id = TextAttribute(part_element, "id");
      part.start = Int64Attribute(part_element, "start");
      part.length = Int64Attribute(part_element, "length");
      part.md5 = TextAttribute(part_element, "md5");
      file.parts.push_back(std::move(part));
    }
    if (!failure.empty())
      break;
    files.push_back(std::move(file));
  }
  // Files gathered before the failure are still returned, so an empty or short result alone does
  // not show that the list was malformed.
  if (!failure.empty()) {
    std::cerr << "ErrorStr:" + std::string(doc.ErrorStr()) +
                     " Exception2:" + failure + "\n"
              << std::flush;
  }
  return files;
}

std::vector<DownFile> ReadJsonFileList(const std::string& text) {
  std::vector<DownFile> files;
  if (text.empty())
    return files;
  nlohmann::ordered_json list = ParseJson(text);
  if (!list.is_object())
    return files;
  // Each member maps a file name to [md5, size]; for example, {"a.dll": ["ab12", 40]} gives name
  // a.dll, md5 ab12 and size 40.
  for (auto it = list.begin(); it != list.end(); ++it) {
    const nlohmann::ordered_json& value = it.value();
    if (!value.is_array()) {
      std::cout << it.key() + ": Not an array\n" << std::flush;
      continue;
    }
    // A wrongly shaped array is skipped without a message, unlike a value that is not an array.
    if (value.size() != 2 || !value[0].is_string() || !value[1].is_number())
      continue;
    DownFile file;
    file.name = it.key();
    // A fractional size such as 1.5 reads as 1 here and is then replaced by -1 below.
    file.size = JsonToInt64(value[1]);
    if (!IsExactInt64(value[1])) {
      // Out of range or fractional: no byte count. The entry goes on with a
      // size the downloader refuses, so the download fails instead of
      // missing the file or taking any length.
      std::cout << it.key() + ": bad size " + value[1].dump() + "\n"
                << std::flush;
      file.size = -1;
    }
    file.md5 = value[0].get<std::string>();
    files.push_back(std::move(file));
  }
  return files;
}

std::optional<MiniPackageLine> ReadMiniPackageList(const std::string& text) {
  std::optional<MiniPackageLine> found;
  // Either CR or LF separates lines, so CRLF endings leave no empty lines, because empty pieces
  // are dropped.
  for (const std::string& line : base::SplitString(
           text, "\r\n", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY)) {
    std::vector<std::string> fields = base::SplitString(
        line, " ", base::TRIM_WHITESPACE, base::SPLIT_WANT_NONEMPTY);
    // Only lines with exactly five space-separated fields count; the fifth field is read but not
    // kept.
    if (fields.size() != 5)
      continue;
    if (fields[1].find(kMiniPackageMarker) == std::string::npos ||
        fields[1].find(kMiniPackageExtension) == std::string::npos) {
      continue;
    }
    // A later matching line replaces an earlier one, so the last match wins; the result stays
    // empty when no line matches.
    found = MiniPackageLine{fields[0], fields[1], fields[2], fields[3]};
  }
  return found;
}

// Works on a copy of `name`, passing each of the four fragments to ReplaceFirst in this fixed
// order.
std::string CleanListName(const std::string& name) {
  std::string version = name;
  ReplaceFirst(version, "/", "");
  ReplaceFirst(version, ".slorn.list", "");
  ReplaceFirst(version, "7z-installer-", "");
  ReplaceFirst(version, "qv2fix.", "");
  return version;
}

std::string FetchFullVersion() {
  // A failed fetch or a body that is not JSON leaves nothing to look up, so the result is an empty
  // string. The key matches regardless of case, so "Version" is found too.
  std::string body = HttpGet(FullVersionUrl(), false);
  nlohmann::ordered_json document = ParseJson(body);
  const nlohmann::ordered_json* version =
      FindMemberCaseInsensitive(document, "version");
  if (!version || !version->is_string())
    return std::string();
  return version->get<std::string>();
}

}  // namespace fetra
