// make_rz2: writes a ".rz2" patch file from a description. Run with --help
// for the description format.

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/pack_version.h"
#include "tools/patch_maker/rz2_writer.h"

namespace {

// Printed to stdout before kHelp, or to stderr on a wrong argument count.
constexpr char kUsage[] =
    "usage: make_rz2 <out.rz2> <version> <description>\n"
    "       make_rz2 --help\n";

constexpr char kHelp[] =
    "Writes the patch file <out.rz2> that brings a game to <version>.\n"
    "\n"
    "<version>  three numbers \"major.minor.build\": major and minor 0-255,\n"
    "           build 0-65535 (the launcher's patch versions), e.g. 1.0.2.\n"
    "\n"
    "<description> is a text file; each line is one record, applied in\n"
    "order. Blank lines and lines that start with '#' are skipped.\n"
    "\n"
    "  addf <name> <content file>\n"
    "      adds the file <name> (or replaces it) with the bytes of\n"
    "      <content file>; missing folders are made.\n"
    "  modi <name> <new length> <gap>:<chunk file> [<gap>:<chunk file> ...]\n"
    "      changes the existing file <name> in place: each chunk file's\n"
    "      bytes are written <gap> bytes after the end of the previous chunk\n"
    "      (the first one after the start of the file); then the file is cut\n"
    "      to <new length> bytes when it is longer.\n"
    "\n"
    "Words are separated by blanks. A word, or any part of it, may be put in\n"
    "double quotes to hold blanks or '#'; inside quotes a backslash escapes\n"
    "\\\\, \\\", \\n (line feed), \\t (tab) and \\xHH (any byte), so any file\n"
    "name can be written: addf \"/data/my file.txt\" \"new files/a b.bin\"\n"
    "\n"
    "<name> is the file's path below the game root with \"/\" between\n"
    "folders, by convention with one leading \"/\" (\"/data/a.pak\"). It\n"
    "must name a file: not empty, not ending in \"/\", no \"..\" part and no\n"
    "NUL byte. Content and chunk files are read relative to the current\n"
    "folder. Numbers are decimal and fit in 32 bits.\n";

// Reads all of `path` as raw bytes. It returns false only when the file can't be opened or the
// read goes bad; callers then report strerror(errno). An empty file gives an empty string and
// true.
bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return !in.bad();
}

// Gives the value 0-15 of one hex digit of either case, or -1 for any other character.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Splits `line` into words (blank-separated, with quoted parts and escapes
// as the help text says). False with `error` on a bad quote or escape.
bool SplitWords(const std::string& line,
                std::vector<std::string>* words,
                std::string* error) {
  words->clear();
  size_t i = 0;
  const size_t n = line.size();
  // Each pass skips blanks (space, tab, CR) and then builds one word. Quoted parts join the word
  // they touch, so ab"c d"e gives the single word abc de.
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
      ++i;
    if (i == n)
      break;
    std::string word;
    while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
      if (line[i] != '"') {
        word += line[i++];
        continue;
      }
      ++i;  // The opening quote.
      for (;;) {
        if (i == n) {
          *error = "missing closing quote";
          return false;
        }
        // Inside quotes, blanks and '#' are kept as they are; only a backslash or the closing
        // quote is special.
        char c = line[i++];
        if (c == '"')
          break;
        if (c != '\\') {
          word += c;
          continue;
        }
        if (i == n) {
          *error = "backslash at the end of the line";
          return false;
        }
        char e = line[i++];
        switch (e) {
          case '\\':
          case '"':
            word += e;
            break;
          case 'n':
            word += '\n';
            break;
          case 't':
            word += '\t';
            break;
          case 'x': {
            // Both digits are checked before use, so a line ending in \x or \x7 fails instead of
            // reading past its end; \x7f adds byte 7*16+15=127.
            int high = i < n ? HexValue(line[i]) : -1;
            int low = i + 1 < n ? HexValue(line[i + 1]) : -1;
            if (high < 0 || low < 0) {
              *error = "\\x needs two hex digits";
              return false;
            }
            word += static_cast<char>(high * 16 + low);
            i += 2;
            break;
          }
          default:
            *error = std::string("unknown escape \\") + e;
            return false;
        }
      }
    }
    // An empty pair of quotes still yields an empty word here.
    words->push_back(std::move(word));
  }
  return true;
}

// A decimal number of at most `max`, nothing else.
bool ParseNumber(const std::string& text, uint64_t max, uint64_t* value) {
  // At most ten digits keeps v below 10^10, far from uint64 overflow, before the range check.
  // Leading zeros pass; signs and blanks don't.
  if (text.empty() || text.size() > 10)
    return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max)
    return false;
  *value = v;
  return true;
}

// "major.minor.build" within the ranges the launcher packs.
bool IsValidVersion(const std::string& version) {
  const uint64_t kMax[] = {0xFF, 0xFF, 0xFFFF};
  size_t start = 0;
  for (int part = 0; part < 3; ++part) {
    size_t end = part < 2 ? version.find('.', start) : version.size();
    if (end == std::string::npos)
      return false;
    uint64_t value = 0;
    if (!ParseNumber(version.substr(start, end - start), kMax[part], &value))
      return false;
    start = end + 1;
  }
  return true;
}

// A name the launcher applies: below the game root, naming a file.
bool CheckName(const std::string& name, std::string* error) {
  if (name.find('\0') != std::string::npos) {
    *error = "name holds a NUL byte";
    return false;
  }
  if (name.empty() || name.back() == '/' || name.back() == '\\') {
    *error = "name \"" + name + "\" does not name a file";
    return false;
  }
  size_t start = 0;
  // Walks every part between '/' or '\' separators; a leading separator gives an empty first part,
  // which passes. Only a part that is exactly ".." is refused, so "a.." and "..." are accepted.
  // After the last part, start becomes size+1 and the loop ends.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string::npos)
      end = name.size();
    if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
      *error = "name \"" + name + "\" climbs out of the game root with \"..\"";
      return false;
    }
    start = end + 1;
  }
  return true;
}

// Reads one record from `words` (at least one word). False with `error`.
bool ParseRecord(const std::vector<std::string>& words,
                 rz2::Record* record,
                 std::string* error) {
  // words must not be empty. main only calls this for lines with a non-blank, non-'#' character,
  // which SplitWords always turns into at least one word.
  const std::string& kind = words[0];
  if (kind != "addf" && kind != "modi") {
    *error = "unknown kind \"" + kind + "\" (addf or modi)";
    return false;
  }
  if (words.size() < 2) {
    *error = "missing name";
    return false;
  }
  record->name = words[1];
  if (!CheckName(record->name, error))
    return false;
  // For addf only the content is read; kind is set below for modi alone.
  if (kind == "addf") {
    if (words.size() != 3) {
      *error = "addf takes a name and one content file";
      return false;
    }
    if (!ReadWhole(words[2], &record->content)) {
      *error =
          "cannot read content file \"" + words[2] + "\": " + strerror(errno);
      return false;
    }
    return true;
  }
  record->kind = rz2::Record::Kind::kModify;
  uint64_t length = 0;
  // The length is checked against UINT32_MAX, so the cast below keeps it exact.
  if (words.size() < 3 || !ParseNumber(words[2], UINT32_MAX, &length)) {
    *error = "modi needs a new length (a decimal number of 32 bits)";
    return false;
  }
  record->new_length = static_cast<uint32_t>(length);
  // Zero chunks are accepted; the chunks keep the description's order.
  for (size_t i = 3; i < words.size(); ++i) {
    const std::string& chunk = words[i];
    // Only the first colon splits gap from file, so a chunk file name may itself hold colons:
    // 10:a:b.bin is a gap of 10 and the file a:b.bin.
    size_t colon = chunk.find(':');
    uint64_t gap = 0;
    if (colon == std::string::npos ||
        !ParseNumber(chunk.substr(0, colon), UINT32_MAX, &gap)) {
      *error = "bad chunk \"" + chunk + "\" (<gap>:<chunk file>)";
      return false;
    }
    std::string bytes;
    const std::string file = chunk.substr(colon + 1);
    if (!ReadWhole(file, &bytes)) {
      *error = "cannot read chunk file \"" + file + "\": " + strerror(errno);
      return false;
    }
    if (bytes.size() > UINT32_MAX) {
      *error = "chunk file \"" + file + "\" is larger than 4 GiB";
      return false;
    }
    record->chunks.emplace_back(static_cast<uint32_t>(gap), std::move(bytes));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // --help or -h exits 0 with usage and help on stdout; a wrong argument count exits 2, and every
  // other failure exits 1.
  if (argc == 2 &&
      (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    std::cout << kUsage << "\n" << kHelp;
    return 0;
  }
  if (argc != 4) {
    std::cerr << kUsage << "Run make_rz2 --help for the description format.\n";
    return 2;
  }
  const std::string version = argv[2];
  if (!IsValidVersion(version)) {
    std::cerr << "make_rz2: bad version \"" << version
              << "\": three numbers major.minor.build (major and minor "
                 "0-255, build 0-65535), e.g. 1.0.2\n";
    return 1;
  }
  std::ifstream description(argv[3], std::ios::binary);
  if (!description) {
    std::cerr << "make_rz2: cannot read " << argv[3] << "\n";
    return 1;
  }
  std::vector<rz2::Record> records;
  std::string line;
  // Counts every line, skipped ones too, so error positions match the description file.
  int line_number = 0;
  std::vector<std::string> words;
  while (std::getline(description, line)) {
    ++line_number;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#')
      continue;
    std::string error;
    rz2::Record record;
    // The first bad line stops the run before anything is written.
    if (!SplitWords(line, &words, &error) ||
        !ParseRecord(words, &record, &error)) {
      std::cerr << "make_rz2: " << argv[3] << ":" << line_number << ": "
                << error << "\n";
      return 1;
    }
    records.push_back(std::move(record));
  }
  std::string error;
  // The version was range-checked above, before it is packed. Records are encoded in file order,
  // and an empty description still reaches encoding with no records.
  std::string bytes =
      rz2::EncodeFile(PackVersion(version), rz2::EncodeBody(records));
  // An empty result is taken as a compression failure and WriteFile isn't called; otherwise
  // WriteFile's error text is shown.
  if (bytes.empty() || !rz2::WriteFile(argv[1], bytes, &error)) {
    std::cerr << "make_rz2: " << (error.empty() ? "compression failed" : error)
              << "\n";
    return 1;
  }
  return 0;
}
