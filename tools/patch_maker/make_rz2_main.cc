// make_rz2: writes a ".rz2" patch file from a description.
//
//   make_rz2 <out.rz2> <version> <description>
//
// Each line of the description is one record; blank lines and lines starting
// with '#' are skipped:
//   addf <name> <content file>
//   modi <name> <new length> <gap>:<chunk file> [<gap>:<chunk file> ...]
// Names are relative to the game root with "/" separators.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/patch_maker/rz2_writer.h"

namespace {

bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_rz2 <out.rz2> <version> <description>\n";
    return 2;
  }
  std::ifstream description(argv[3]);
  if (!description) {
    std::cerr << "make_rz2: cannot read " << argv[3] << "\n";
    return 1;
  }
  std::vector<rz2::Record> records;
  std::string line;
  int line_number = 0;
  while (std::getline(description, line)) {
    ++line_number;
    std::istringstream words(line);
    std::string kind;
    if (!(words >> kind) || kind[0] == '#')
      continue;
    rz2::Record record;
    if (!(words >> record.name)) {
      std::cerr << "make_rz2: line " << line_number << ": missing name\n";
      return 1;
    }
    if (kind == "addf") {
      std::string file;
      if (!(words >> file) || !ReadWhole(file, &record.content)) {
        std::cerr << "make_rz2: line " << line_number << ": bad content file\n";
        return 1;
      }
    } else if (kind == "modi") {
      record.kind = rz2::Record::Kind::kModify;
      if (!(words >> record.new_length)) {
        std::cerr << "make_rz2: line " << line_number << ": bad new length\n";
        return 1;
      }
      std::string chunk;
      while (words >> chunk) {
        size_t colon = chunk.find(':');
        std::string bytes;
        if (colon == std::string::npos ||
            !ReadWhole(chunk.substr(colon + 1), &bytes)) {
          std::cerr << "make_rz2: line " << line_number << ": bad chunk "
                    << chunk << "\n";
          return 1;
        }
        record.chunks.emplace_back(
            static_cast<uint32_t>(strtoul(chunk.c_str(), nullptr, 10)), bytes);
      }
    } else {
      std::cerr << "make_rz2: line " << line_number << ": unknown kind " << kind
                << "\n";
      return 1;
    }
    records.push_back(std::move(record));
  }
  std::string error;
  std::string bytes =
      rz2::EncodeFile(rz2::PackVersionText(argv[2]), rz2::EncodeBody(records));
  if (bytes.empty() || !rz2::WriteFile(argv[1], bytes, &error)) {
    std::cerr << "make_rz2: " << (error.empty() ? "compression failed" : error)
              << "\n";
    return 1;
  }
  return 0;
}
