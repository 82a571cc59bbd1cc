#ifndef TESTS_SUPPORT_TEST_SERVER_H_
#define TESTS_SUPPORT_TEST_SERVER_H_

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/program_runner.h"
#include "tests/support/scoped_temp_dir.h"

namespace suite_test {

// A local certificate authority with a server certificate for 127.0.0.1 and
// localhost, made once per test process with openssl.
struct LocalCa {
  std::filesystem::path ca_file;
  std::filesystem::path cert_file;
  std::filesystem::path key_file;
};
const LocalCa& GetLocalCa();
// Another authority of the same form that no settings of the tests trust.
const LocalCa& GetUntrustedCa();

// A real HTTP(S) server on 127.0.0.1 (tests/support/https_server.py) serving
// files from its document root. See the script for the rules file, the
// request log and the POST record.
class TestServer {
 public:
  // kHttpsUntrusted: https with a certificate of GetUntrustedCa(), which
  // the programs under test refuse.
  enum class Scheme { kHttps, kHttp, kHttpsUntrusted };

  explicit TestServer(Scheme scheme = Scheme::kHttps);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // Starts the server; false when it did not come up within 20 s.
  bool Start();
  void Stop();

  int port() const { return port_; }
  // "127.0.0.1:<port>", the form the host settings take.
  std::string host() const;
  // "https://127.0.0.1:<port>" (or http).
  std::string base_url() const;
  const std::filesystem::path& root() const { return root_.path(); }

  // Writes root()/relative_path (creating folders) with `contents`.
  void AddFile(const std::string& relative_path, const std::string& contents);
  // Replaces the rules file with `json`.
  void SetRules(const std::string& json);
  // The lines of the request log ("GET /path bytes=0-9").
  std::vector<std::string> Requests() const;
  // The bodies of the POSTs received so far, in order, and their paths.
  struct Post {
    std::string path;
    std::string scheme;
    std::string body;
  };
  std::vector<Post> Posts() const;

 private:
  Scheme scheme_;
  ScopedTempDir root_;
  std::unique_ptr<ChildProgram> server_;
  int port_ = 0;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFileOrEmpty(const std::filesystem::path& path);
// Writes a whole file, creating its folders.
void WriteFileOrDie(const std::filesystem::path& path,
                    const std::string& contents);

// Makes `dir` look like an installed launcher directory: hard links (or
// copies) of every program and library of build/bin, and a settings.ini with
// `settings_ini` as its text.
void LayOutLauncherDir(const std::filesystem::path& dir,
                       const std::string& settings_ini);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_TEST_SERVER_H_
