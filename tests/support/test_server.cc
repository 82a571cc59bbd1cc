/*
 * Runs tests/support/https_server.py as a child program on a temporary document root and talks to
 * it only through files there: it reads the port from _port, swaps in _rules.json, and reads back
 * _requests.log and _posts.jsonl. Certificates come from make_ca.sh, made once per process for
 * each authority in a temporary folder that is removed at exit. Start must succeed before host()
 * or base_url() mean anything, since port_ stays 0 until then.
 */
#include "tests/support/test_server.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/support/wait_until.h"

namespace suite_test {
namespace fs = std::filesystem;

namespace {

std::string Base64Decode(const std::string& in) {
  static const std::string kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // bits starts at -8 so a byte comes out once 8 bits are pending: four characters make 24 bits
  // and three bytes, the first after the second character.
  int val = 0, bits = -8;
  for (char c : in) {
    size_t pos = kChars.find(c);
    // Stops at the first character outside the standard alphabet, such as '=' padding, keeping the
    // bytes so far.
    if (pos == std::string::npos)
      break;
    val = (val << 6) + static_cast<int>(pos);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

// Pulls the string value of "key" out of one flat JSON line written by the
// server (values there are plain ASCII with JSON escapes only for quotes).
std::string JsonField(const std::string& line, const std::string& key) {
  // Matches only a key followed by a colon and exactly one space; a missing key gives an empty
  // string.
  std::string needle = "\"" + key + "\": \"";
  size_t p = line.find(needle);
  if (p == std::string::npos)
    return {};
  p += needle.size();
  std::string out;
  while (p < line.size() && line[p] != '"') {
    // A backslash is dropped and the next character kept as is, so \" yields a quote.
    if (line[p] == '\\' && p + 1 < line.size())
      ++p;
    out.push_back(line[p++]);
  }
  return out;
}

// A fresh authority in `dir`.
const LocalCa* MakeCa(const ScopedTempDir& dir) {
  std::string script =
      std::string(SUITE_SOURCE_DIR) + "/tests/support/make_ca.sh";
  RunProgram({"/bin/bash", script, dir.path().string()}, 60);
  // The caller keeps this pointer in a static for the whole process.
  return new LocalCa{dir.path() / "ca.pem", dir.path() / "server.pem",
                     dir.path() / "server.key"};
}

}  // namespace

const LocalCa& GetLocalCa() {
  // A function-local static is set up once even with several threads, and each authority gets its
  // own folder, so the two never share files.
  static const LocalCa* ca = [] {
    // Lives for the whole test process and goes with it.
    static ScopedTempDir* dir = new ScopedTempDir();
    std::atexit([] { delete dir; });
    return MakeCa(*dir);
  }();
  return *ca;
}

const LocalCa& GetUntrustedCa() {
  static const LocalCa* ca = [] {
    static ScopedTempDir* dir = new ScopedTempDir();
    std::atexit([] { delete dir; });
    return MakeCa(*dir);
  }();
  return *ca;
}

TestServer::TestServer(Scheme scheme) : scheme_(scheme) {}

TestServer::~TestServer() {
  Stop();
}

bool TestServer::Start() {
  fs::path port_file = root() / "_port";
  std::vector<std::string> argv = {
      "python3",
      std::string(SUITE_SOURCE_DIR) + "/tests/support/https_server.py",
      "--root",
      root().string(),
      "--port-file",
      port_file.string()};
  if (scheme_ != Scheme::kHttp) {
    const LocalCa& ca =
        scheme_ == Scheme::kHttps ? GetLocalCa() : GetUntrustedCa();
    argv.insert(argv.end(), {"--cert", ca.cert_file.string(), "--key",
                             ca.key_file.string()});
  }
  server_ = std::make_unique<ChildProgram>(argv);
  if (!server_->started())
    return false;
  // Polls for a non-empty _port file for up to 20 s; a timed-out start stops the child so no
  // server is left running.
  if (WaitUntil([&] { return !ReadFileOrEmpty(port_file).empty(); },
                std::chrono::seconds(20))) {
    port_ = std::atoi(ReadFileOrEmpty(port_file).c_str());
    // A port file that does not read as a positive number counts as a failed start.
    return port_ > 0;
  }
  Stop();
  return false;
}

void TestServer::Stop() {
  server_.reset();
}

std::string TestServer::host() const {
  return "127.0.0.1:" + std::to_string(port_);
}

std::string TestServer::base_url() const {
  return std::string(scheme_ == Scheme::kHttp ? "http://" : "https://") +
         host();
}

void TestServer::AddFile(const std::string& relative_path,
                         const std::string& contents) {
  WriteFileOrDie(root() / relative_path, contents);
}

void TestServer::SetRules(const std::string& json) {
  fs::path tmp = root() / "_rules.json.tmp";
  // Written beside the target and renamed over it, so a reader of _rules.json sees the old file or
  // the new one whole, never a half-written one.
  WriteFileOrDie(tmp, json);
  fs::rename(tmp, root() / "_rules.json");
}

std::vector<std::string> TestServer::Requests() const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileOrEmpty(root() / "_requests.log"));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

std::vector<TestServer::Post> TestServer::Posts() const {
  std::vector<Post> posts;
  std::istringstream in(ReadFileOrEmpty(root() / "_posts.jsonl"));
  for (std::string line; std::getline(in, line);) {
    // One JSON object per line, with the body base64-encoded so any bytes survive.
    posts.push_back({JsonField(line, "path"), JsonField(line, "scheme"),
                     Base64Decode(JsonField(line, "body_b64"))});
  }
  return posts;
}

std::string ReadFileOrEmpty(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileOrDie(const fs::path& path, const std::string& contents) {
  if (path.has_parent_path())
    fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out)
    std::abort();
}

void LayOutLauncherDir(const fs::path& dir, const std::string& settings_ini) {
  fs::create_directories(dir);
  for (const auto& entry : fs::directory_iterator(SUITE_BIN_DIR)) {
    if (!entry.is_regular_file())
      continue;
    fs::path target = dir / entry.path().filename();
    std::error_code ec;
    // A hard link can't replace an existing file, so the old one goes first; when linking fails,
    // e.g. across file systems, a copy is made, and a failing copy throws.
    fs::remove(target, ec);
    fs::create_hard_link(entry.path(), target, ec);
    if (ec)
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
  }
  WriteFileOrDie(dir / "settings.ini", settings_ini);
}

}  // namespace suite_test
