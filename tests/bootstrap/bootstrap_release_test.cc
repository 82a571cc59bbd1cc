// The release bootstrap as a player starts it: scripts/package makes the
// release from a build whose setup.exe is the setup_recorder fixture; the
// broken releases are made with suite_rc and gcab.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_server.h"

namespace {

namespace fs = std::filesystem;
using suite_test::ReadFileOrEmpty;
using suite_test::RunProgram;
using suite_test::WriteFileOrDie;

// The paths come from macros set at build time; kSuiteRc is reached by going up from the bin
// folder to its sibling tools folder, and kPackage is the bash packager in the source tree.
const fs::path kBinDir = SUITE_BIN_DIR;
const fs::path kTestDir = SUITE_TEST_DIR;
const fs::path kSuiteRc = fs::path(SUITE_BIN_DIR) / ".." / "tools" / "suite_rc";
const fs::path kPackage = fs::path(SUITE_SOURCE_DIR) / "scripts" / "package";

// system() runs the command through the shell, so for a pipeline the code returned is that of its
// last command. A child that does not exit normally, such as one killed by a signal, gives -1,
// which matches none of the 0 or 1 the tests expect.
int Shell(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes keep spaces and most shell characters in a temporary path as one word when the
// string reaches system().
std::string Quote(const fs::path& path) {
  return "'" + path.string() + "'";
}

// What the fixture recorded: its arguments and the other lines by key.
struct Record {
  // Set by any line read at all, so a missing or empty record file leaves it false; the tests use
  // this as "setup never started".
  bool ran = false;
  std::vector<std::string> args;
  std::map<std::string, std::string> values;
};

// Splits each line at its first '=', so a value may itself contain '='. "arg" lines are appended
// in order, and any other key keeps its last value. For example, the lines
// "arg=/t/QV_1A2B3.tmp/setup.exe" and "dir_mode=700" give one argument and values["dir_mode"] ==
// "700".
Record ReadRecord(const fs::path& path) {
  Record record;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    record.ran = true;
    size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    if (key == "arg")
      record.args.push_back(value);
    else
      record.values[key] = value;
  }
  return record;
}

// Each test copies the packaged bootstrap into its own temporary folder. TMPDIR, XDG_CONFIG_HOME
// and SETUP_RECORD point into that folder, so work folders, the registry file and the fixture's
// record are all private to the test.
class BootstrapReleaseTest : public testing::Test {
 protected:
  // One release for the whole suite, made by scripts/package from a build
  // folder whose setup.exe is the fixture.
  static void SetUpTestSuite() {
    // Held by pointer because this folder and the release inside it must outlive every test of the
    // suite; TearDownTestSuite deletes it.
    release_root_ = new suite_test::ScopedTempDir();
    fs::path build = release_root_->path() / "build";
    fs::create_directories(build / "bin");
    fs::create_directories(build / "tools");
    fs::copy_file(kBinDir / "qvdl_mini.exe", build / "bin" / "qvdl_mini.exe");
    fs::copy_file(kTestDir / "setup_recorder", build / "bin" / "setup.exe");
    WriteFileOrDie(build / "bin" / "launcher.exe", "the launcher");
    WriteFileOrDie(build / "bin" / "7za.dll", "the archive library");
    // fs::canonical resolves the ".." in kSuiteRc, so the links get absolute targets. The two
    // other tools are taken from the same real folder as suite_rc.
    fs::create_symlink(fs::canonical(kSuiteRc), build / "tools" / "suite_rc");
    for (const char* tool : {"suite_ca_file", "suite_check_hosts"}) {
      fs::create_symlink(fs::canonical(kSuiteRc).parent_path() / tool,
                         build / "tools" / tool);
    }
    // ca_file is relative, so the packager must find ca.pem beside settings.ini; the local test
    // authority is copied there.
    WriteFileOrDie(release_root_->path() / "settings.ini",
                   "[common]\nca_file=ca.pem\n");
    fs::copy_file(suite_test::GetLocalCa().ca_file,
                  release_root_->path() / "ca.pem");
    // The exit code is kept rather than asserted here. Every SetUp checks it, so a failed
    // packaging fails each test instead of letting it run against a partial release.
    package_status_ =
        Shell("bash " + Quote(kPackage) + " --build " + Quote(build) +
              " --settings " + Quote(release_root_->path() / "settings.ini") +
              " --out " + Quote(release_dir()) + " > /dev/null");
  }

  static void TearDownTestSuite() {
    delete release_root_;
    release_root_ = nullptr;
  }

  static fs::path release_dir() { return release_root_->path() / "release"; }

  void SetUp() override {
    // A fatal failure in SetUp skips the test body, so no test runs without a release.
    ASSERT_EQ(package_status_, 0);
    fs::create_directories(tmp());
    fs::create_directories(temp_.path() / "config");
    fs::create_directories(temp_.path() / "download");
    // The third argument 1 overwrites any value left by an earlier test. SETUP_EXIT_CODE is
    // cleared so the fixture exits 0 unless a test sets it.
    setenv("TMPDIR", tmp().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (temp_.path() / "config").c_str(), 1);
    setenv("SETUP_RECORD", record_path().c_str(), 1);
    unsetenv("SETUP_EXIT_CODE");
    // Working on a copy means tests that link to it or run it from other folders never touch the
    // release folder.
    bootstrap_ = temp_.path() / "download" / "qvdl_mini.exe";
    fs::copy_file(release_dir() / "qvdl_mini.exe", bootstrap_);
  }

  void TearDown() override {
    unsetenv("TMPDIR");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("SETUP_RECORD");
    unsetenv("SETUP_EXIT_CODE");
  }

  fs::path tmp() const { return temp_.path() / "tmp"; }
  fs::path record_path() const { return temp_.path() / "record.txt"; }

  // The old record is removed first, so a record left by an earlier run cannot make the next
  // ReadRecord report that setup ran. The program path becomes the first argument.
  int Run(const fs::path& program, std::vector<std::string> args = {}) {
    fs::remove(record_path());
    args.insert(args.begin(), program.string());
    return RunProgram(args, 60);
  }

  // Only names that begin with the exact, case-sensitive "QV_" count. is_directory follows links,
  // so a link to a folder under such a name would also be listed.
  std::vector<std::string> WorkDirs() const {
    std::vector<std::string> dirs;
    for (const auto& entry : fs::directory_iterator(tmp())) {
      std::string name = entry.path().filename().string();
      // rfind with start position 0 can only match at the front, which makes this a prefix test.
      if (name.rfind("QV_", 0) == 0 && entry.is_directory())
        dirs.push_back(name);
    }
    return dirs;
  }

  // The bootstrap reads the registry from this file under XDG_CONFIG_HOME; the file holds one line
  // under the Corvell key.
  void SetCleanupValue(const std::string& line) {
    WriteFileOrDie(temp_.path() / "config" / "veldra-suite" / "registry" /
                       "HKEY_CURRENT_USER.reg",
                   "[HKEY_CURRENT_USER\\Software\\Corvell]\n" + line + "\n");
  }

  suite_test::ScopedTempDir temp_;
  fs::path bootstrap_;

  static suite_test::ScopedTempDir* release_root_;
  static int package_status_;
};

// One shared folder for the whole suite; it is null outside the SetUpTestSuite/TearDownTestSuite
// span.
suite_test::ScopedTempDir* BootstrapReleaseTest::release_root_ = nullptr;
// Starts at -1, so SetUp fails unless packaging actually ran and exited 0.
int BootstrapReleaseTest::package_status_ = -1;

TEST_F(BootstrapReleaseTest, PackageMakesTheSpecifiedArchiveAndCabinet) {
  std::string listing;
  {
    // The technical listing (-slt) is read through a pipe in 4 KiB chunks until end of file. It
    // gives one "Key = value" line per property, which the finds below look for.
    FILE* pipe = popen(
        ("7zz l -slt " + Quote(release_dir() / "corvell-qv.7z")).c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
      listing.append(buffer, n);
    pclose(pipe);
  }
  // LZMA2 behind BCJ; 7-Zip gives small inputs a smaller dictionary than
  // 2^25 bytes.
  EXPECT_NE(listing.find("Method = BCJ LZMA2:"), std::string::npos) << listing;
  // Solid with a single block means every file is compressed as one stream.
  EXPECT_NE(listing.find("Solid = +"), std::string::npos);
  EXPECT_NE(listing.find("Blocks = 1"), std::string::npos);
  EXPECT_NE(listing.find("Path = settings.ini"), std::string::npos);
  EXPECT_NE(listing.find("Path = ca.pem"), std::string::npos);
  EXPECT_NE(listing.find("Path = launcher.exe"), std::string::npos);
  EXPECT_NE(listing.find("Path = 7za.dll"), std::string::npos);
  // Neither setup nor the bootstrap is in the archive: setup travels as the SETUP.EX_ cabinet, and
  // the bootstrap is the carrier itself.
  EXPECT_EQ(listing.find("setup.exe"), std::string::npos);
  EXPECT_EQ(listing.find("qvdl_mini.exe"), std::string::npos);

  // The listing line for setup.exe must end with the attribute field 0x20 exactly.
  EXPECT_EQ(Shell("gcab -l " + Quote(release_dir() / "SETUP.EX_") +
                  " | grep -q '^setup.exe .* 0x20$'"),
            0);
  EXPECT_EQ(Shell("bash " + Quote(kPackage) + " --help | grep -q '^usage:'"),
            0);
  // A missing build folder must make the packager exit non-zero; its error text is discarded.
  EXPECT_NE(Shell("bash " + Quote(kPackage) +
                  " --build /nonexistent "
                  "--settings x --out y 2>/dev/null"),
            0);
  // The settings and their certificate authority travel beside setup too.
  EXPECT_EQ(Shell(Quote(kSuiteRc) + " list " +
                  Quote(release_dir() / "qvdl_mini.exe") +
                  " | grep -c '^BS \\(SETTINGS.INI\\|CA.PEM\\) ' | grep -qx 2"),
            0);
}

// The release's programs carry no debugging information (it lies in
// debug/, linked by name), and the bootstrap needs nothing but the C
// library: the cabinet decoder is linked in.
TEST_F(BootstrapReleaseTest, ReleaseProgramsAreStrippedAndSelfContained) {
  const fs::path bootstrap = release_dir() / "qvdl_mini.exe";
  // grep -q exits 1 when nothing matches, so 1 here means no .debug_ section is present, while 0
  // below means the debuglink section exists.
  EXPECT_EQ(Shell("readelf -S " + Quote(bootstrap) + " | grep -q '\\.debug_'"),
            1);
  EXPECT_EQ(
      Shell("readelf -S " + Quote(bootstrap) + " | grep -q '\\.gnu_debuglink'"),
      0);
  EXPECT_TRUE(fs::exists(release_dir() / "debug" / "qvdl_mini.exe.debug"));
  EXPECT_TRUE(fs::exists(release_dir() / "debug" / "setup.exe.debug"));
  // Filtering out libc, libm and the loader must leave no NEEDED line, which makes the last grep
  // exit 1.
  EXPECT_EQ(Shell("readelf -d " + Quote(bootstrap) +
                  " | grep NEEDED | grep -v -e 'libc\\.so\\.6' "
                  "-e 'ld-linux-x86-64\\.so\\.2' -e 'libm\\.so\\.6' | "
                  "grep -q ."),
            1);
}

// A relative ca_file is packed; a release without it, with a file there
// that is not made of certificates, or under the name of one of the
// release's own files, is refused. The packager reads the
// settings as the programs do (lines may also end at a lone CR).
TEST_F(BootstrapReleaseTest, PackageRefusesAMissingCaFile) {
  const fs::path dir = temp_.path() / "refused";
  const std::string certificate =
      ReadFileOrEmpty(suite_test::GetLocalCa().ca_file);
  // Sentinel content: a case holding it gets no ca_file written at all.
  const std::string kNoFile = "no file";
  const struct {
    const char* ca_file;
    std::string content;
    const char* line_end;
  } cases[] = {
      {"ca.pem", kNoFile, "\n"},
      {"certs/ca.pem", certificate, "\n"},
      {"CA.pem", certificate, "\n"},
      // Names of files the release ships.
      {"setup.exe", certificate, "\n"},
      {"corvell-qv.7z", certificate, "\n"},
      {"launcher.exe", certificate, "\n"},
      {"ca.pem", kNoFile, "\r"},
      {"ca.pem", "not a certificate\n", "\n"},
      {"ca.pem",
       "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n"
       "-----END CERTIFICATE-----\n",
       "\n"},
      {"ca.pem",
       certificate + "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n"
                     "-----END CERTIFICATE-----\n",
       "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.ca_file << " " << c.content.substr(0, 40) << " "
                 << (c.line_end[0] == '\r' ? "CR" : "LF"));
    fs::remove_all(dir);
    // The section name is spelled differently, the '=' has spaces around it, and the value is
    // quoted. The error must still name ca_file, so the packager has to read the key through these
    // forms. With a CR line end, the whole file uses lone CRs.
    WriteFileOrDie(dir / "settings.ini", std::string("[Common]") + c.line_end +
                                             " ca_file = \"" + c.ca_file +
                                             "\"" + c.line_end);
    // Writing to dir / "certs/ca.pem" needs a certs folder inside dir.
    if (c.content != kNoFile)
      WriteFileOrDie(dir / c.ca_file, c.content);
    // The packager must exit with exactly 1, with stderr kept in the errors file for the check
    // below.
    EXPECT_EQ(
        Shell("bash " + Quote(kPackage) + " --build " +
              Quote(release_root_->path() / "build") + " --settings " +
              Quote(dir / "settings.ini") + " --out " + Quote(dir / "release") +
              " 2>" + Quote(dir / "errors") + " >/dev/null"),
        1);
    EXPECT_NE(ReadFileOrEmpty(dir / "errors").find("ca_file"),
              std::string::npos);
    // A refused settings file must leave no bootstrap behind.
    EXPECT_FALSE(fs::exists(dir / "release" / "qvdl_mini.exe"));
  }
}

// Every host setting is name or name:port, read as the programs read it:
// a scheme, a path (but for the statistics endpoint's) or anything else is
// refused with the key in the message, before anything is written.
TEST_F(BootstrapReleaseTest, PackageRefusesHostValuesTheProgramsCannotUse) {
  const fs::path dir = temp_.path() / "hosts";
  const struct {
    const char* section;
    const char* key;
    const char* value;
    bool accepted;
  } cases[] = {
      {"fetra", "miniVersionHost", "https://dl.example.com", false},
      {"fetra", "patchHost", "http://dl.example.com:8443", false},
      {"launcher", "imageHost", "dl.example.com/pictures", false},
      {"fetra", "miniDownloadHost", "x/y", false},
      {"setup", "eulaHost", "dl.example.com:", false},
      {"setup", "eulaHost", "dl.example.com:0", false},
      {"fetra", "listHost", "dl.example.com:65536", false},
      {"fetra", "listHost", "dl.example.com:84a3", false},
      {"launcher", "officialHost", "dl example.com", false},
      {"launcher", "makerHost", "user@dl.example.com", false},
      {"launcher", "shopHost", "dl..example.com", false},
      {"launcher", "forumHost", "-dl.example.com", false},
      {"launcher", "cardHost", "dl.example.com?x=1", false},
      {"reporter", "statisticsHost", "https://stats.example.com/report", false},
      {"reporter", "statisticsHost", "stats.example.com/a b", false},
      {"fetra", "miniVersionHost", "dl.example.com", true},
      {"fetra", "patchHost", "dl.example.com:8443", true},
      {"launcher", "imageHost", "127.0.0.1:443", true},
      {"reporter", "statisticsHost", "stats.example.com:8443/report", true},
  };
  // Each case rewrites a one-key settings file in a fresh folder. Accepted values must package
  // successfully, and refused ones must fail before anything is written.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
    fs::remove_all(dir);
    WriteFileOrDie(dir / "settings.ini", std::string("[") + c.section + "]\n" +
                                             c.key + "=" + c.value + "\n");
    const int status =
        Shell("bash " + Quote(kPackage) + " --build " +
              Quote(release_root_->path() / "build") + " --settings " +
              Quote(dir / "settings.ini") + " --out " + Quote(dir / "release") +
              " 2>" + Quote(dir / "errors") + " >/dev/null");
    const std::string errors = ReadFileOrEmpty(dir / "errors");
    if (c.accepted) {
      EXPECT_EQ(status, 0) << errors;
      EXPECT_TRUE(fs::exists(dir / "release" / "qvdl_mini.exe"));
      continue;
    }
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find(std::string("[") + c.section + "] " + c.key + "=" +
                          c.value + " "),
              std::string::npos)
        << errors;
    // Stricter than the ca_file test: not even the release folder may exist after a refusal.
    EXPECT_FALSE(fs::exists(dir / "release"));
  }
}

TEST_F(BootstrapReleaseTest, RunsSetupFromAPrivateFolderWithItsArguments) {
  // "b c" checks that an argument containing a space reaches setup as a single argument.
  ASSERT_EQ(Run(bootstrap_, {"a", "b c"}), 0);
  Record record = ReadRecord(record_path());
  ASSERT_TRUE(record.ran);
  // Four arguments: the setup path, --install-archive, "a" and "b c".
  ASSERT_EQ(record.args.size(), 4u);
  fs::path setup = record.args[0];
  std::string dir_name = setup.parent_path().filename().string();
  EXPECT_EQ(setup.parent_path().parent_path(), tmp());
  EXPECT_EQ(setup.filename(), "setup.exe");
  // "QV_" plus five uppercase hex digits plus ".tmp" is 3 + 5 + 4 = 12 characters, as in
  // QV_1A2B3.tmp. The first non-hex character after index 3 must therefore sit at index 8.
  ASSERT_EQ(dir_name.size(), 12u);
  EXPECT_EQ(dir_name.substr(0, 3), "QV_");
  EXPECT_EQ(dir_name.find_first_not_of("0123456789ABCDEF", 3), 8u);
  EXPECT_EQ(dir_name.substr(8), ".tmp");
  EXPECT_EQ(
      record.args[1],
      "--install-archive=" + (setup.parent_path() / "CORVELL-QV.7Z").string());
  EXPECT_EQ(record.args[2], "a");
  EXPECT_EQ(record.args[3], "b c");
  // An equal size shows the archive was written out whole from the resource.
  EXPECT_EQ(record.values["archive_size"],
            std::to_string(fs::file_size(release_dir() / "corvell-qv.7z")));
  // The work folder is private: mode 700 and owned by the effective user.
  EXPECT_EQ(record.values["dir_mode"], "700");
  EXPECT_EQ(record.values["dir_uid"], std::to_string(geteuid()));
  EXPECT_EQ(record.values["self_mode"], "700");
  // The release's settings lie beside setup.
  EXPECT_EQ(
      record.values["settings.ini_size"],
      std::to_string(fs::file_size(release_root_->path() / "settings.ini")));
  EXPECT_EQ(record.values["ca.pem_size"],
            std::to_string(fs::file_size(release_root_->path() / "ca.pem")));
  // Removed after the run.
  EXPECT_TRUE(WorkDirs().empty());

  // Arguments that do not fit the 1040 units of setup's command line are
  // left out.
  ASSERT_EQ(Run(bootstrap_, {std::string(1100, 'x')}), 0);
  // The single 1100-character argument is dropped, leaving only setup's path and the archive
  // option.
  EXPECT_EQ(ReadRecord(record_path()).args.size(), 2u);

  // Without arguments setup gets nothing after the archive; its exit code
  // is the bootstrap's; every run has a folder of its own.
  setenv("SETUP_EXIT_CODE", "3", 1);
  ASSERT_EQ(Run(bootstrap_), 3);
  Record second = ReadRecord(record_path());
  ASSERT_EQ(second.args.size(), 2u);
  // Each run creates its own work folder, so the second run's setup lives elsewhere.
  EXPECT_NE(fs::path(second.args[0]).parent_path(), setup.parent_path());
}

TEST_F(BootstrapReleaseTest, RenamedProgramPassesItsWholeCommandLine) {
  // Started through a link of another name, the program's own name does not
  // begin with the first argument's, so the whole command line follows.
  fs::path link = temp_.path() / "download" / "start-game";
  fs::create_symlink(bootstrap_, link);
  ASSERT_EQ(Run(link, {"x"}), 0);
  Record record = ReadRecord(record_path());
  ASSERT_EQ(record.args.size(), 4u);
  // The link's full path, which was the program name, arrives as setup's first user argument,
  // ahead of "x".
  EXPECT_EQ(record.args[2], link.string());
  EXPECT_EQ(record.args[3], "x");
}

TEST_F(BootstrapReleaseTest, RegistryValueZeroKeepsTheUnpackedFiles) {
  struct Case {
    const char* line;
    bool kept;
  } cases[] = {
      {"\"ChromeInstallerCleanup\"=\"0\"", true},
      {"\"ChromeInstallerCleanup\"=\"1\"", false},
      {"\"ChromeInstallerCleanup\"=\"00\"", false},
      {"\"ChromeInstallerCleanup\"=dword:00000000", false},
      {"\"OtherValue\"=\"0\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // tmp is recreated for each case, so WorkDirs sees only the folder, if any, left by this run.
    fs::remove_all(tmp());
    fs::create_directories(tmp());
    SetCleanupValue(c.line);
    ASSERT_EQ(Run(bootstrap_), 0);
    std::vector<std::string> dirs = WorkDirs();
    if (c.kept) {
      ASSERT_EQ(dirs.size(), 1u);
      // The kept folder holds the extracted setup.exe and the archive but not the SETUP.EX_
      // cabinet, so the cabinet is unpacked, not stored as it is.
      EXPECT_TRUE(fs::exists(tmp() / dirs[0] / "CORVELL-QV.7Z"));
      EXPECT_TRUE(fs::exists(tmp() / dirs[0] / "setup.exe"));
      EXPECT_FALSE(fs::exists(tmp() / dirs[0] / "SETUP.EX_"));
    } else {
      EXPECT_TRUE(dirs.empty());
    }
  }
}

// A --cleanup run removes stale work folders without starting setup. Matching here is
// case-insensitive ("qv_lower.tmp" goes), only at the start of the name ("keep_QV_1.tmp" stays),
// and only for folders (the file QV_file.tmp stays).
TEST_F(BootstrapReleaseTest, CleanupRemovesStaleFoldersOnlyAndCreatesNone) {
  fs::create_directories(tmp() / "QV_12345.tmp" / "a" / "b" / "c");
  WriteFileOrDie(tmp() / "QV_12345.tmp" / "a" / "b" / "c" / "f", "x");
  WriteFileOrDie(tmp() / "QV_12345.tmp" / "a" / "ro", "read-only");
  // Removing a read-only file needs write permission on its folder, not on the file, so the nested
  // tree must still go.
  fs::permissions(tmp() / "QV_12345.tmp" / "a" / "ro", fs::perms::owner_read);
  fs::create_directories(tmp() / "qv_lower.tmp");
  fs::create_directories(tmp() / "Corvell_old" / "x");
  fs::create_directories(tmp() / "keep_QV_1.tmp");
  WriteFileOrDie(tmp() / "QV_file.tmp", "a file of that name stays");

  for (const char* form : {"--CLEANUP", "--cleanup", "--CleanUp"}) {
    SCOPED_TRACE(form);
    // The folder is recreated for each spelling, so every spelling has to remove it on its own, in
    // any position among the arguments.
    fs::create_directories(tmp() / "QV_ABCDE.tmp" / "sub");
    ASSERT_EQ(Run(bootstrap_, {"x", form, "y"}), 0);
    EXPECT_FALSE(ReadRecord(record_path()).ran);
    EXPECT_FALSE(fs::exists(tmp() / "QV_ABCDE.tmp"));
  }
  EXPECT_FALSE(fs::exists(tmp() / "QV_12345.tmp"));
  EXPECT_FALSE(fs::exists(tmp() / "qv_lower.tmp"));
  EXPECT_FALSE(fs::exists(tmp() / "Corvell_old"));
  EXPECT_TRUE(fs::exists(tmp() / "keep_QV_1.tmp"));
  EXPECT_TRUE(fs::exists(tmp() / "QV_file.tmp"));

  // A stale folder is gone after the next ordinary run as well.
  fs::create_directories(tmp() / "QV_54321.tmp" / "deep" / "deeper");
  ASSERT_EQ(Run(bootstrap_), 0);
  // The ordinary run removes the stale folder and then its own, leaving no QV_ folder.
  EXPECT_TRUE(WorkDirs().empty());
}

// The work folder of a setup that still runs stays, whatever another
// bootstrap or a clean-up does meanwhile; it goes when its own run ends.
TEST_F(BootstrapReleaseTest, FolderOfARunningSetupStays) {
  const fs::path hold = temp_.path() / "hold";
  WriteFileOrDie(hold, "");
  // Set only while the first child starts, so only that child's setup waits while the hold file
  // exists; later runs do not inherit the variable.
  setenv("SETUP_HOLD", hold.c_str(), 1);
  suite_test::ChildProgram first({bootstrap_.string()});
  unsetenv("SETUP_HOLD");
  ASSERT_TRUE(first.started());
  std::vector<std::string> dirs;
  // Polls up to 3000 × 10 ms, which is 30 s, for the held setup to write its record.
  for (int i = 0; i < 3000 && !ReadRecord(record_path()).ran; ++i)
    usleep(10 * 1000);
  ASSERT_TRUE(ReadRecord(record_path()).ran);
  dirs = WorkDirs();
  ASSERT_EQ(dirs.size(), 1u);

  EXPECT_EQ(Run(bootstrap_, {"--cleanup"}), 0);
  EXPECT_EQ(Run(bootstrap_), 0);
  // The list is unchanged: the running setup's folder survived both the clean-up and the other
  // run, and the other run's own folder is already gone.
  EXPECT_EQ(WorkDirs(), dirs);
  EXPECT_TRUE(fs::exists(tmp() / dirs[0] / "setup.exe"));
  EXPECT_TRUE(fs::exists(tmp() / dirs[0] / "CORVELL-QV.7Z"));

  fs::remove(hold);
  EXPECT_EQ(first.WaitForExit(std::chrono::seconds(60)), 0);
  // Once the hold file is removed, the first run ends and removes its own folder.
  EXPECT_TRUE(WorkDirs().empty());
}

TEST_F(BootstrapReleaseTest, HostileFoldersAreLeftAlone) {
  fs::path victim = temp_.path() / "victim";
  fs::create_directories(victim / "inner");
  WriteFileOrDie(victim / "precious", "keep me");
  WriteFileOrDie(victim / "inner" / "also", "keep me too");
  // A link named like a stale folder, and links inside a stale folder.
  fs::create_directory_symlink(victim, tmp() / "QV_x.tmp");
  fs::create_directories(tmp() / "QV_2.tmp");
  fs::create_directory_symlink(victim, tmp() / "QV_2.tmp" / "to_victim");
  fs::create_symlink(victim / "precious", tmp() / "QV_2.tmp" / "to_file");
  bool as_root = geteuid() == 0;
  if (as_root) {
    // Another user's folder.
    fs::create_directories(tmp() / "QV_other.tmp");
    WriteFileOrDie(tmp() / "QV_other.tmp" / "theirs", "theirs");
    ASSERT_EQ(chown((tmp() / "QV_other.tmp").c_str(), 65534, 65534), 0);
  }

  ASSERT_EQ(Run(bootstrap_, {"--cleanup"}), 0);
  EXPECT_EQ(ReadFileOrEmpty(victim / "precious"), "keep me");
  EXPECT_EQ(ReadFileOrEmpty(victim / "inner" / "also"), "keep me too");
  EXPECT_TRUE(fs::is_symlink(tmp() / "QV_x.tmp"));
  // symlink_status does not follow links, so this shows the folder that held links was removed as
  // a whole while the files the links point to remain.
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp() / "QV_2.tmp")));
  if (as_root) {
    EXPECT_EQ(ReadFileOrEmpty(tmp() / "QV_other.tmp" / "theirs"), "theirs");
  }
}

TEST_F(BootstrapReleaseTest, BrokenPayloadsEndWithTheirCodes) {
  fs::path files = temp_.path() / "files";
  fs::create_directories(files / "in");
  fs::copy_file(release_dir() / "corvell-qv.7z", files / "archive.7z");
  fs::copy_file(release_dir() / "SETUP.EX_", files / "setup.cab");
  // A cabinet whose single file is stored under another name.
  fs::copy_file(kTestDir / "setup_recorder", files / "in" / "recorder.bin");
  ASSERT_EQ(Shell("cd " + Quote(files / "in") + " && gcab -c -z " +
                  Quote(files / "renamed.cab") + " recorder.bin"),
            0);
  // ... and marked read-only: the file's attributes follow its first file
  // entry (offset coffFiles, at 16 in the header; attributes at 14 in it).
  std::string renamed = ReadFileOrEmpty(files / "renamed.cab");
  ASSERT_GT(renamed.size(), 20u);
  // Only the two low bytes of the offset are read, little-endian. The check below keeps the
  // patched byte inside the file.
  uint32_t files_at = static_cast<uint8_t>(renamed[16]) |
                      (static_cast<uint8_t>(renamed[17]) << 8);
  ASSERT_LT(files_at + 14, renamed.size());
  renamed[files_at + 14] = static_cast<char>(renamed[files_at + 14] | 0x01);
  WriteFileOrDie(files / "renamed.cab", renamed);
  // A cabinet whose compressed data is damaged and cut short (its blocks
  // carry no checksums, so damage alone may still inflate).
  std::string cab = ReadFileOrEmpty(files / "setup.cab");
  // Flips 64 bytes from the middle and then cuts the file to three quarters. For a 40000-byte
  // cabinet that flips bytes 20000 to 20063 and keeps 30000 bytes.
  for (size_t i = cab.size() / 2; i < cab.size() / 2 + 64; ++i)
    cab[i] = static_cast<char>(cab[i] ^ 0xA5);
  cab.resize(cab.size() * 3 / 4);
  WriteFileOrDie(files / "damaged.cab", cab);
  WriteFileOrDie(files / "icon.bin", "not a payload");
  WriteFileOrDie(files / "empty.txt", "");
  // A cabinet whose file is no program.
  WriteFileOrDie(files / "in" / "notes.txt", "just text\n");
  ASSERT_EQ(Shell("cd " + Quote(files / "in") + " && gcab -c " +
                  Quote(files / "text.cab") + " notes.txt"),
            0);

  struct Case {
    const char* name;
    std::string resources;
    int code;
  } cases[] = {
      {"no payload", "RT_RCDATA 1 icon.bin\n", 112},
      {"archive without setup", "B7 CORVELL-QV.7Z archive.7z\n", 113},
      {"archive of another name",
       "B7 GAME.7Z archive.7z\n"
       "BL SETUP.EX_ setup.cab\n",
       112},
      {"no setup cabinet among BL",
       "B7 CORVELL-QV.7Z archive.7z\nBL CORVELL-QV.BIN archive.7z\n", 116},
      {"damaged cabinet",
       "B7 CORVELL-QV.7Z archive.7z\nBL SETUP.EX_ damaged.cab\n", 115},
      {"setup that cannot start",
       "B7 CORVELL-QV.7Z archive.7z\nBL SETUP.EX_ text.cab\n", 106},
      {"empty settings resource",
       "B7 CORVELL-QV.7Z archive.7z\nBL SETUP.EX_ setup.cab\n"
       "BS SETTINGS.INI empty.txt\n",
       118},
      {"other names, any case",
       "B7 corvell-qv-full.7z archive.7z\nBL setup.cab renamed.cab\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileOrDie(files / "payload.resources", c.resources);
    // The program is removed before attach, so a failed attach cannot leave the previous case's
    // program to be run.
    fs::path program = temp_.path() / "download" / "broken.exe";
    fs::remove(program);
    // Resources are attached to the bare bootstrap from the build, not the packaged one. Each line
    // of the resource list gives a type, a name and a file under files.
    ASSERT_EQ(
        Shell(Quote(kSuiteRc) + " attach " + Quote(kBinDir / "qvdl_mini.exe") +
              " " + Quote(files / "payload.resources") + " -o " +
              Quote(program)),
        0);
    EXPECT_EQ(Run(program, {"a"}), c.code);
    Record record = ReadRecord(record_path());
    // setup may start only in the successful case; every failing code must be returned before
    // setup runs.
    EXPECT_EQ(record.ran, c.code == 0);
    if (c.code == 0) {
      ASSERT_EQ(record.args.size(), 3u);
      EXPECT_EQ(fs::path(record.args[0]).filename(), "setup.exe");
      // Lower-case names are accepted, and the archive is written under its name in capitals.
      EXPECT_EQ(fs::path(record.args[1]).filename(), "CORVELL-QV-FULL.7Z");
      // The read-only bit patched into the cabinet turns into mode 500 on the extracted setup.
      EXPECT_EQ(record.values["self_mode"], "500");  // read-only
    }
  }
}

// Settings resources ("BS") are taken only under the names the packager
// gives them: settings.ini and the CA file it names. A resource named like
// a payload would replace the setup program or the archive in the work
// folder; it, and any other name, ends the run with 118 before anything is
// written.
TEST_F(BootstrapReleaseTest, SettingsResourcesOnlyUnderThePackagersNames) {
  fs::path files = temp_.path() / "files";
  fs::create_directories(files);
  fs::copy_file(release_dir() / "corvell-qv.7z", files / "archive.7z");
  fs::copy_file(release_dir() / "SETUP.EX_", files / "setup.cab");
  WriteFileOrDie(files / "plain.ini", "[common]\n");
  WriteFileOrDie(files / "with_ca.ini", "[common]\nca_file=ca.pem\n");
  WriteFileOrDie(files / "setup_ca.ini", "[common]\nca_file=setup.exe\n");
  WriteFileOrDie(files / "archive_ca.ini", "[common]\nca_file=corvell-qv.7z\n");
  fs::copy_file(suite_test::GetLocalCa().ca_file, files / "ca.pem");
  WriteFileOrDie(files / "impostor", "#!/bin/sh\nexit 42\n");
  // Every case carries this valid archive and cabinet, so only the settings lines decide the
  // outcome.
  const std::string payload =
      "B7 CORVELL-QV.7Z archive.7z\nBL SETUP.EX_ setup.cab\n";

  struct Case {
    const char* name;
    std::string settings;
    int code;
  } cases[] = {
      {"settings and the CA file they name",
       "BS SETTINGS.INI with_ca.ini\nBS CA.PEM ca.pem\n", 0},
      {"named like the setup program",
       "BS SETTINGS.INI plain.ini\nBS SETUP.EXE impostor\n", 118},
      {"named like the archive",
       "BS SETTINGS.INI plain.ini\nBS CORVELL-QV.7Z impostor\n", 118},
      {"a CA file the settings do not name",
       "BS SETTINGS.INI plain.ini\nBS CA.PEM ca.pem\n", 118},
      {"no settings, a CA file", "BS CA.PEM ca.pem\n", 118},
      {"settings naming the setup program as their CA file",
       "BS SETTINGS.INI setup_ca.ini\nBS SETUP.EXE impostor\n", 118},
      {"settings naming the archive as their CA file",
       "BS SETTINGS.INI archive_ca.ini\nBS CORVELL-QV.7Z impostor\n", 118},
  };
  // The work folder stays after the run: what was written is seen.
  SetCleanupValue("\"ChromeInstallerCleanup\"=\"0\"");
  // With the cleanup value set to "0", folders would be kept. An empty tmp after a failed case
  // therefore shows that no work folder was created.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(tmp());
    fs::create_directories(tmp());
    WriteFileOrDie(files / "payload.resources", payload + c.settings);
    fs::path program = temp_.path() / "download" / "release.exe";
    fs::remove(program);
    ASSERT_EQ(
        Shell(Quote(kSuiteRc) + " attach " + Quote(kBinDir / "qvdl_mini.exe") +
              " " + Quote(files / "payload.resources") + " -o " +
              Quote(program)),
        0);
    EXPECT_EQ(Run(program), c.code);
    Record record = ReadRecord(record_path());
    EXPECT_EQ(record.ran, c.code == 0);
    if (c.code == 0) {
      // The CA resource arrived beside setup whole, as its size matches the file it was attached
      // from.
      EXPECT_EQ(record.values["ca.pem_size"],
                std::to_string(fs::file_size(files / "ca.pem")));
    } else {
      EXPECT_TRUE(WorkDirs().empty());
    }
  }
}

TEST_F(BootstrapReleaseTest, LongTempFolderFallsBackToTheProgramsFolder) {
  // Fewer than 11 units left after "QV_": the program's own folder is used.
  setenv("TMPDIR", ("/" + std::string(250, 't')).c_str(), 1);
  ASSERT_EQ(Run(bootstrap_), 0);
  Record record = ReadRecord(record_path());
  ASSERT_TRUE(record.ran);
  // Setup's folder lies in the folder the bootstrap was started from, and the overlong TMPDIR
  // stays unused.
  EXPECT_EQ(fs::path(record.args[0]).parent_path().parent_path(),
            bootstrap_.parent_path());
  EXPECT_TRUE(fs::is_empty(tmp()));

  // When the program's own path is too long as well: 108.
  fs::path deep = temp_.path() / std::string(200, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  fs::copy_file(bootstrap_, deep / "qvdl_mini.exe");
  EXPECT_EQ(Run(deep / "qvdl_mini.exe"), 108);
  // Exit 108 comes before anything is written, so setup never runs.
  EXPECT_FALSE(ReadRecord(record_path()).ran);
}

}  // namespace
