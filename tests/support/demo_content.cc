/*
 * Builds the demo game's server content and launcher folders for tests. WriteDemoContent packs a
 * generated game root with 7zz and records the package's size and MD5 in the mini-package list. It
 * then calls WriteDemoPatches, which writes the update list and, for each patch version, a server
 * list, a gzipped file list and the rz2 patch built by MakePatches. The patch_versions entries are
 * matched to MakePatches' results by position. SetUpDemoWorld ties the content to a TestServer's
 * root and host and lays out a launcher folder pointing at that server; InstallDemoGame and
 * ChangeDemoSetting adjust such a folder afterwards.
 */
#include "tests/support/demo_content.h"

#include <stdlib.h>

#include <random>

#include "launcher/pack_version.h"
#include "tests/support/test_data.h"
#include "tests/support/test_server.h"
#include "tools/patch_maker/rz2_writer.h"

namespace suite_test {
namespace fs = std::filesystem;

namespace {

constexpr char kPackageVersion[] = "2.0.7";
constexpr char kGameVersion[] = "1.0.0";
constexpr char kLaunchScript[] =
    "#!/bin/sh\n"
    "# The demo game: leaves a marker beside itself and ends.\n"
    "echo launched > \"$(dirname \"$0\")/launched.txt\"\n";

// The fixed seed 7 makes the data identical on every run, so the package's size and MD5 are
// reproducible. The result is 256 KiB of pseudo-random bytes followed by 4096 numbered text lines.
std::string GameData() {
  std::mt19937 gen(7);
  std::string data(256 * 1024, '\0');
  for (char& c : data)
    c = static_cast<char>(gen() & 0xFF);
  for (int i = 0; i < 4096; ++i)
    data += "demo game data line " + std::to_string(i) + "\n";
  return data;
}

void WriteGameRoot(const fs::path& game_root,
                   const std::string& version,
                   const std::string& update_list_url) {
  WriteFileOrDie(game_root / "launch.exe", kLaunchScript);
  // The launch script must be executable to run; the mode comes to 0755.
  fs::permissions(game_root / "launch.exe",
                  fs::perms::owner_all | fs::perms::group_read |
                      fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec);
  WriteFileOrDie(game_root / "update.ini",
                 DemoUpdateIni(version, update_list_url));
  WriteFileOrDie(game_root / "data/game.dat", GameData());
}

// The server list gives the CDN base that downloads use and names the file list to fetch.
std::string ServerList(const std::string& cdn, const std::string& name) {
  return "<List><Server><Http url=\"" + cdn +
         "\"/></Server><Exist><File name=\"" + name + "\"/></Exist></List>";
}

// The size and MD5 hex digest describe `data` exactly, so the same bytes must be the ones written
// to cdn/.
std::string FileList(const std::string& name, const std::string& data) {
  return "<R><Exist><File name=\"" + name + "\" size=\"" +
         std::to_string(data.size()) + "\" md5=\"" + Md5Hex(data) +
         "\"/></Exist></R>";
}

rz2::Record AddFile(const std::string& name, const std::string& content) {
  rz2::Record record;
  record.kind = rz2::Record::Kind::kAdd;
  record.name = name;
  record.content = content;
  return record;
}

// The patch files, in list order.
std::vector<std::string> MakePatches(const DemoContentOptions& options,
                                     const std::string& update_list_url) {
  std::vector<rz2::Record> first = {
      AddFile("update.ini", DemoUpdateIni("1.0.1", update_list_url)),
      AddFile(kDemoNotesFile, "version 1.0.1\n"),
  };
  // The escaping record comes last, so the two records before it are already applied when the
  // applier refuses it.
  if (options.failing_first_patch)
    first.push_back(AddFile("../escaped.txt", "outside the game root\n"));

  rz2::Record notes;
  notes.kind = rz2::Record::Kind::kModify;
  notes.name = kDemoNotesFile;
  // In "version 1.0.1\n", offset 12 holds the last '1' and the whole string is 14 bytes. The chunk
  // replaces that one byte with '2' and the length stays 14.
  notes.new_length = 14;
  notes.chunks = {{12, "2"}};  // "version 1.0.1\n" -> "version 1.0.2\n"
  std::vector<rz2::Record> second = {
      AddFile("update.ini", DemoUpdateIni("1.0.2", update_list_url)),
      notes,
  };
  // Each patch is encoded with the version it leads to, in the same order as
  // content.patch_versions.
  return {
      rz2::EncodeFile(PackVersion("1.0.1"), rz2::EncodeBody(first)),
      rz2::EncodeFile(PackVersion("1.0.2"), rz2::EncodeBody(second)),
  };
}

}  // namespace

std::string DemoUpdateIni(const std::string& version,
                          const std::string& update_list_url) {
  return "[Setting]\nVersion=" + version + "\nUpdateURL=" + update_list_url +
         "\n";
}

std::string DemoServerSettings(const std::string& host) {
  // Each of the six [fetra] hosts gets the same value, so all worker traffic goes to the one
  // server.
  std::string text = "[fetra]\n";
  for (const char* key : {"listHost", "downloadHost", "setupDataHost",
                          "patchHost", "miniVersionHost", "miniDownloadHost"})
    text += std::string(key) + "=" + host + "\n";
  text += "[reporter]\nstatisticsHost=" + host + "/report\n";
  return text;
}

bool ChangeDemoSetting(const fs::path& launcher_dir,
                       const std::string& key,
                       const std::string& value) {
  const fs::path file = launcher_dir / "settings.ini";
  std::string text = ReadFileOrEmpty(file);
  // Searching for "\n<key>=" matches only at the start of a line, so "Host" would not match
  // "listHost=". A key on the file's first line is not found, because no newline precedes it.
  const std::string line_start = "\n" + key + "=";
  const size_t at = text.find(line_start);
  if (at == std::string::npos)
    return false;
  const size_t begin = at + line_start.size();
  // Replaces the rest of the line up to the next newline. If the key's line is last and has no
  // newline, find returns npos and replace clamps the count, so the value runs to the end of the
  // text.
  text.replace(begin, text.find('\n', begin) - begin, value);
  WriteFileOrDie(file, text);
  return true;
}

bool SetUpDemoWorld(const TestServer& server,
                    const fs::path& launcher_dir,
                    DemoContentOptions options,
                    const std::string& more_settings,
                    DemoContent* content,
                    std::string* error) {
  // `options` is taken by value, so the server's own host can overwrite it without touching the
  // caller's copy.
  options.host = server.host();
  if (!WriteDemoContent(server.root(), options, content, error))
    return false;
  // The [common] section names the local CA file so the launcher trusts the https URLs served by
  // the test server. The demo server settings follow, and more_settings comes last.
  LayOutLauncherDir(launcher_dir,
                    "[common]\nca_file=" + GetLocalCa().ca_file.string() +
                        "\n" + DemoServerSettings(server.host()) +
                        more_settings);
  return true;
}

void UseOwnHome(const fs::path& home) {
  // Every XDG folder is placed under `home`, and the runtime directory is `home` itself. Unsetting
  // the bus address keeps started programs off the test runner's session bus.
  fs::create_directories(home / "Desktop");
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool WriteDemoContent(const fs::path& root,
                      const DemoContentOptions& options,
                      DemoContent* content,
                      std::string* error) {
  // This base is built from options.host, so the URLs baked into update.ini match the server that
  // will publish them.
  const std::string base = "https://" + options.host;
  content->package_version = kPackageVersion;
  content->game_version = kGameVersion;
  content->patch_versions = {"1.0.1", "1.0.2"};
  content->update_list_url = base + "/update/patchlist.txt";
  const std::string stem = std::string("qvmini-") + kPackageVersion + ".7z";
  content->package_path = "pc/" + stem + ".001";

  // The package: qv3/ packed by 7zz into numbered volumes. The volume size
  // is above the package's size: the mini-package list names one file.
  ScopedTempDir staging;
  WriteGameRoot(staging.path() / "qv3", kGameVersion, content->update_list_url);
  fs::create_directories(root / "pc");
  const fs::path archive = root / "pc" / stem;
  // Run inside the staging folder, the archive stores the paths as qv3/... . The -mx=1 switch
  // picks fast compression, the -b switches silence progress and output, and the run is limited to
  // 60 seconds.
  int rc = RunProgram({"7zz", "a", "-t7z", "-mx=1", "-v8m", "-bd", "-bso0",
                       "-bsp0", archive.string(), "qv3"},
                      60, staging.path());
  // Checking for the .001 volume also catches a zero exit that left no volume behind.
  if (rc != 0 || !fs::exists(root / content->package_path)) {
    *error =
        "7zz could not pack the game (exit code " + std::to_string(rc) + ")";
    return false;
  }
  std::string package = ReadFileOrEmpty(root / content->package_path);
  // Flips up to 4096 bytes from offset 64, stopping at half the package's size. XOR with 0x5A
  // changes every byte it touches. The MD5 below is taken after the damage, so it matches the
  // damaged bytes.
  if (options.damaged_package) {
    // Damage the packed data (it starts behind the 32-byte signature head),
    // not the head or the trailing header.
    for (size_t i = 64; i < 64 + 4096 && i < package.size() / 2; ++i)
      package[i] = static_cast<char>(package[i] ^ 0x5A);
    WriteFileOrDie(root / content->package_path, package);
  }
  // Two CRLF-terminated entries of the form version, path, size, MD5 and a label. The 2.0.6 entry
  // has a placeholder size and the MD5 of "old". The 2.0.7 entry carries the real package's size
  // and digest.
  WriteFileOrDie(
      root / "game_notice/minipkg_version",
      "2.0.6 pc/qvmini-2.0.6.7z.001 10 " + Md5Hex("old") + " old\r\n" +
          kPackageVersion + " " + content->package_path + " " +
          std::to_string(package.size()) + " " + Md5Hex(package) + " new\r\n");

  WriteDemoPatches(root, options, *content);
  return true;
}

void WriteDemoPatches(const fs::path& root,
                      const DemoContentOptions& options,
                      const DemoContent& content) {
  // The update list and the patches behind their server and file lists.
  const std::string base = "https://" + options.host;
  std::string list;
  // One "<version> patch" line per version, in order: "1.0.1 patch\n1.0.2 patch\n".
  for (const std::string& v : content.patch_versions)
    list += v + " patch\n";
  WriteFileOrDie(root / "update/patchlist.txt", list);
  std::vector<std::string> patches =
      MakePatches(options, content.update_list_url);
  // The loop runs over the patches and looks up patch_versions[i], so patch_versions needs at
  // least as many entries as MakePatches returns.
  for (size_t i = 0; i < patches.size(); ++i) {
    const std::string& v = content.patch_versions[i];
    const std::string name = "patch" + v + ".rz2";
    // For version 1.0.1 this writes slorn/patch1.0.1.rz2.data, which points at the CDN base and at
    // /1.0.1.slorn.list.
    WriteFileOrDie(root / ("slorn/" + name + ".data"),
                   ServerList(base + "/cdn/", "/" + v + ".slorn.list"));
    WriteFileOrDie(root / ("slorn/" + v + ".slorn.list"),
                   Gzip(FileList(name, patches[i])));
    WriteFileOrDie(root / ("cdn/" + name), patches[i]);
  }
}

void InstallDemoGame(const fs::path& launcher_dir, const DemoContent& content) {
  WriteGameRoot(launcher_dir / "qv3", content.game_version,
                content.update_list_url);
  // The game root is written at content.game_version, and state.data holds "Finish".
  WriteFileOrDie(launcher_dir / "state.data", "Finish");
}

}  // namespace suite_test
