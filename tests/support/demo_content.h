#ifndef TESTS_SUPPORT_DEMO_CONTENT_H_
#define TESTS_SUPPORT_DEMO_CONTENT_H_

#include <filesystem>
#include <string>
#include <vector>

namespace suite_test {

// The demo game as its servers publish it, made at run time into a server's
// document root:
//   game_notice/minipkg_version    the mini-package list
//   pc/qvmini-<v>.7z.001           the game package, a 7z volume set made by
//                                  7zz: qv3/launch.exe, qv3/update.ini,
//                                  qv3/data/game.dat
//   update/patchlist.txt           the update list naming the two patches
//   slorn/patch<v>.rz2.data        the server list of each patch
//   slorn/<v>.slorn.list           its file list (gzip XML)
//   cdn/patch<v>.rz2               the patch file
// The first patch adds data/notes.txt ("version 1.0.1\n") and moves
// update.ini to 1.0.1; the second changes notes.txt in place to
// "version 1.0.2\n" (so it needs the first) and moves update.ini to 1.0.2.
// qv3/launch.exe is a shell script that writes "launched\n" to
// qv3/launched.txt beside itself.
struct DemoContentOptions {
  // "127.0.0.1:<port>" of the server that will publish the content; it goes
  // into update.ini and the CDN bases of the server lists.
  std::string host;
  // The package's bytes are damaged after packing (the list's MD5 is that of
  // the damaged bytes, so the download succeeds and the unpacking fails).
  bool damaged_package = false;
  // The first patch ends with a record that climbs out of the game root
  // ("../escaped.txt"), which the patch applier refuses after the records
  // before it were applied; the second patch still applies.
  bool failing_first_patch = false;
};

struct DemoContent {
  std::string package_version;              // "2.0.7"
  std::string package_path;                 // "pc/qvmini-2.0.7.7z.001"
  std::string game_version;                 // "1.0.0"
  std::vector<std::string> patch_versions;  // "1.0.1", "1.0.2"
  std::string update_list_url;              // https://<host>/update/...
};

inline constexpr char kDemoMarkerFile[] = "launched.txt";
inline constexpr char kDemoNotesFile[] = "data/notes.txt";

// Writes the content into `root`. False with `error` when a tool failed.
bool WriteDemoContent(const std::filesystem::path& root,
                      const DemoContentOptions& options,
                      DemoContent* content,
                      std::string* error);

// Writes (again) only the update list and the patches of `content` into
// `root`, made with `options`: a server that publishes other patches from
// now on.
void WriteDemoPatches(const std::filesystem::path& root,
                      const DemoContentOptions& options,
                      const DemoContent& content);

// The text of qv3/update.ini at `version`.
std::string DemoUpdateIni(const std::string& version,
                          const std::string& update_list_url);

// Lays out qv3/ as the package installs it (launch.exe, update.ini at the
// content's game version, data/game.dat) and state.data with "Finish" in
// `launcher_dir`: the starting point of the patch road.
void InstallDemoGame(const std::filesystem::path& launcher_dir,
                     const DemoContent& content);

// The [fetra] and [reporter] sections of settings.ini for a server at
// `host`: the six worker hosts and the statistics endpoint (POSTs go to
// /report on the same server).
std::string DemoServerSettings(const std::string& host);

// Points the setting `key` (a [fetra] host, say) of the launcher folder's
// settings.ini at `value` instead of the demo server; false when the
// settings hold no such key.
bool ChangeDemoSetting(const std::filesystem::path& launcher_dir,
                       const std::string& key,
                       const std::string& value);

class TestServer;

// The demo game's world for a test: `server` (started) publishes the demo
// content made with `options` for its host, and `launcher_dir` becomes a
// launcher folder whose settings trust the local authority and point every
// host at the server, followed by `more_settings`. False with `error` when
// a tool failed.
bool SetUpDemoWorld(const TestServer& server,
                    const std::filesystem::path& launcher_dir,
                    DemoContentOptions options,
                    const std::string& more_settings,
                    DemoContent* content,
                    std::string* error);

// Gives the programs started from now on a home of their own in `home`
// (desktop, configuration, data, cache and run-time folders), without a
// session bus.
void UseOwnHome(const std::filesystem::path& home);

}  // namespace suite_test

#endif  // TESTS_SUPPORT_DEMO_CONTENT_H_
