/*
 * Reads a text manifest into a list of resources. Each line that is not blank and not a comment
 * gives a type, a name, a file and an optional language. The file is read relative to the
 * manifest's folder unless it starts with '/'. SplitFields breaks a line into fields and
 * ParseResourceIdField turns the type and name into numbers or upper-cased texts. An ICON line is
 * expanded into one group-icon resource plus one icon resource per image, with icon numbers
 * counted from 1 across the whole manifest.
 */
#include "tools/resource_compiler/resource_manifest.h"

#include <sstream>

#include "base/files/file_util.h"
#include "tools/resource_compiler/icon_file.h"

namespace resource_compiler {

namespace {

struct KnownType {
  const char* name;
  uint16_t number;
};

// These names are looked up only for the type field and only with an exact, case-sensitive match.
constexpr KnownType kKnownTypes[] = {
    {"RT_ICON", platform::kRtIcon},
    {"RT_RCDATA", platform::kRtRcdata},
    {"RT_GROUP_ICON", platform::kRtGroupIcon},
    {"RT_HTML", platform::kRtHtml},
    {"RT_MANIFEST", platform::kRtManifest},
};

// Splits a manifest line into blank-separated fields; a field in double
// quotes may hold blanks. False on an unterminated quote.
bool SplitFields(const std::string& line, std::vector<std::string>* fields) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
      ++i;
    if (i >= line.size())
      break;
    std::string field;
    // A quoted field is taken as written up to the next quote, with no escapes. Text glued after
    // the closing quote starts a new field: "a b"c gives the fields "a b" and "c".
    if (line[i] == '"') {
      size_t end = line.find('"', i + 1);
      if (end == std::string::npos)
        return false;
      field = line.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        field.push_back(line[i++]);
    }
    fields->push_back(field);
  }
  return true;
}

bool ParseNumber(const std::string& text, uint32_t limit, uint32_t* value) {
  // Refusing more than 10 digits before the loop keeps v no larger than 9,999,999,999, which fits
  // in 64 bits; `limit` then bounds the value. Leading zeros count toward the 10.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > limit)
    return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

bool ParseResourceIdField(const std::string& field,
                          bool is_type,
                          platform::ResourceId* id) {
  if (field.empty())
    return false;
  // The '#' prefix is optional for numbers. "#12a" and "12a" both fail in ParseNumber, and "#abc"
  // is refused below.
  std::string digits = field[0] == '#' ? field.substr(1) : field;
  uint32_t number = 0;
  // A field that starts with a digit is always read as a number, so "3D" is refused rather than
  // stored as a text.
  if (!digits.empty() && digits[0] >= '0' && digits[0] <= '9') {
    if (!ParseNumber(digits, 0xFFFF, &number))
      return false;
    *id = platform::MakeIntResource(static_cast<uint16_t>(number));
    return true;
  }
  if (field[0] == '#')
    return false;
  // For names, "RT_ICON" is not looked up and falls through to become the text "RT_ICON".
  if (is_type) {
    for (const KnownType& known : kKnownTypes) {
      if (field == known.name) {
        *id = platform::MakeIntResource(known.number);
        return true;
      }
    }
  }
  // Only ASCII letters change case: "icon_é" becomes "ICON_é".
  std::string upper = field;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  *id = platform::ResourceId(std::string_view(upper));
  return true;
}

bool ReadManifest(const std::string& path,
                  std::vector<Resource>* resources,
                  std::vector<std::string>* inputs,
                  std::string* error) {
  std::string text;
  if (!base::ReadFileToString(base::FilePath(path), &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  inputs->push_back(path);
  // The folder keeps its trailing slash, so "icons/app.ico" in "res/app.rc" is read as
  // "res/icons/app.ico". A manifest path without a slash leaves relative files to the working
  // directory.
  size_t slash = path.rfind('/');
  std::string folder =
      slash == std::string::npos ? "" : path.substr(0, slash + 1);
  // The counter is shared by all ICON lines: icon files with 3 and 2 images get icons 1–3 and 4–5.
  uint16_t next_icon_id = 1;
  std::istringstream lines(text);
  std::string line;
  int line_number = 0;
  while (std::getline(lines, line)) {
    ++line_number;
    std::string where = path + ":" + std::to_string(line_number) + ": ";
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> fields;
    if (!SplitFields(line, &fields)) {
      *error = where + "unterminated quote";
      return false;
    }
    // A comment is any line whose first field starts with ';', so ";text" needs no blank after the
    // semicolon.
    if (fields.empty() || fields[0][0] == ';')
      continue;
    if (fields.size() < 3 || fields.size() > 4) {
      *error = where + "expected TYPE NAME FILE [LANGUAGE]";
      return false;
    }
    uint32_t language = platform::kDefaultResourceLanguage;
    if (fields.size() == 4 && !ParseNumber(fields[3], 0xFFFF, &language)) {
      *error = where + "bad language \"" + fields[3] + "\"";
      return false;
    }
    Resource resource;
    resource.language = static_cast<uint16_t>(language);
    // The ICON keyword is not parsed as a type. That resource only supplies name, language and
    // bytes for the group built below and is never pushed itself.
    bool is_icon = fields[0] == "ICON";
    if ((!is_icon && !ParseResourceIdField(fields[0], true, &resource.type)) ||
        !ParseResourceIdField(fields[1], false, &resource.name)) {
      *error = where + "bad type or name";
      return false;
    }
    std::string file = fields[2];
    if (file[0] != '/')
      file.insert(0, folder);
    if (!base::ReadFileToString(base::FilePath(file), &resource.bytes)) {
      *error = where + file + ": cannot be read";
      return false;
    }
    inputs->push_back(file);
    if (!is_icon) {
      resources->push_back(std::move(resource));
      continue;
    }
    std::vector<IconImage> images;
    std::string icon_error;
    if (!ParseIconFile(resource.bytes, &images, &icon_error)) {
      *error = where;
      error->append(file).append(": ").append(icon_error);
      return false;
    }
    // The check makes the last number used at most 65535. With next_icon_id 65535, one image
    // passes (65536) but two (65537) are refused.
    if (next_icon_id + images.size() > 0x10000) {
      *error = where + "too many icon images";
      return false;
    }
    // The group takes the line's name and language and is pushed before its icons, so the list
    // holds the group followed by icons in file order.
    Resource group;
    group.type = platform::MakeIntResource(platform::kRtGroupIcon);
    group.name = resource.name;
    group.language = resource.language;
    group.bytes = BuildIconGroup(images, next_icon_id);
    resources->push_back(std::move(group));
    for (IconImage& image : images) {
      Resource icon;
      icon.type = platform::MakeIntResource(platform::kRtIcon);
      icon.name = platform::MakeIntResource(next_icon_id++);
      icon.language = resource.language;
      icon.bytes = std::move(image.bytes);
      resources->push_back(std::move(icon));
    }
  }
  return true;
}

}  // namespace resource_compiler
