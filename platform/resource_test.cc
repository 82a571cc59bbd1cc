/*
 * Tests the resource API end to end. Lookups, languages and enumeration run on the test
 * executable's own linked tables. Shared libraries are loaded by bare name and by path, and files
 * are given tables by the suite_rc tool. ResourceFilesTest works in a fresh temporary folder,
 * where Attach writes a manifest and runs the tool through the shell. Results are read back with
 * LoadLibraryAsDatafile or by running a program. Damaged copies of an attached file check that a
 * broken table still leaves a loadable module, just without resources.
 */
#include "platform/resource.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"

namespace platform {
namespace {

const base::FilePath kTestData(SUITE_SOURCE_DIR "/platform/testdata");
const std::string kSuiteRc = SUITE_BIN_DIR "/../tools/suite_rc";
const base::FilePath kTestDir(SUITE_TEST_DIR);

std::string ReadTestFile(const std::string& name) {
  std::string bytes;
  EXPECT_TRUE(base::ReadFileToString(kTestData.Append(name), &bytes)) << name;
  return bytes;
}

// The enumeration callbacks' parameter as the pointer it carries.
template <typename T>
T* FromParam(intptr_t param) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  return reinterpret_cast<T*>(param);
}

// A missing resource yields an empty string, since both calls accept a null handle.
std::string BytesOf(ResourceModule module, ResourceHandle res) {
  const char* data = static_cast<const char*>(LoadResource(module, res));
  return data ? std::string(data, SizeofResource(module, res)) : std::string();
}

std::string Lookup(ResourceModule module,
                   const ResourceId& name,
                   const ResourceId& type) {
  return BytesOf(module, FindResource(module, name, type));
}

// Enumeration callbacks: they append the id's text form to the vector carried by param and return
// true so the enumeration continues.
bool CollectName(ResourceModule,
                 const ResourceId&,
                 const ResourceId& name,
                 intptr_t param) {
  FromParam<std::vector<std::string>>(param)->push_back(name.ToString());
  return true;
}

bool CollectType(ResourceModule, const ResourceId& type, intptr_t param) {
  FromParam<std::vector<std::string>>(param)->push_back(type.ToString());
  return true;
}

// Counts its calls and returns false, which ends the enumeration after the first name.
bool StopAtFirst(ResourceModule,
                 const ResourceId&,
                 const ResourceId&,
                 intptr_t param) {
  ++*FromParam<int>(param);
  return false;
}

std::vector<std::string> Names(ResourceModule module, const ResourceId& type) {
  std::vector<std::string> names;
  EnumResourceNames(module, type, &CollectName,
                    reinterpret_cast<intptr_t>(&names));
  return names;
}

std::vector<std::string> Types(ResourceModule module) {
  std::vector<std::string> types;
  EnumResourceTypes(module, &CollectType, reinterpret_cast<intptr_t>(&types));
  return types;
}

// Runs a command line through the shell; its standard output and status.
int RunShell(const std::string& command, std::string* output = nullptr) {
  // Redirecting standard error into the pipe makes the tool's error messages part of the captured
  // output.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe)
    return -1;
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
    text.append(buffer, n);
  int status = pclose(pipe);
  if (output)
    *output = text;
  // Gives -1 when popen fails or the child did not exit normally, otherwise its exit code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const base::FilePath& path) {
  // Single quotes keep a path with spaces as one shell word.
  return "'" + path.value() + "'";
}

class ResourceFilesTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.CreateUniqueTempDir()); }

  base::FilePath Path(const std::string& name) const {
    return temp_.GetPath().Append(name);
  }

  void Write(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(base::WriteFile(Path(name), bytes));
  }

  // suite_rc attach FILE MANIFEST, with the manifest text given.
  int Attach(const std::string& file,
             const std::string& manifest,
             std::string* output = nullptr) {
    // Always the same manifest file, so a later command can reuse the manifest of the previous
    // Attach.
    Write("resources.manifest", manifest);
    return RunShell(kSuiteRc + " attach " + Quote(Path(file)) + " " +
                        Quote(Path("resources.manifest")),
                    output);
  }

  base::ScopedTempDir temp_;
};

TEST(ResourceTest, ExecutableFindsItsLinkedResourcesInAnyLetterCase) {
  ResourceModule self = GetExecutableModule();
  ASSERT_TRUE(self);
  // Repeated calls return the same pointer.
  EXPECT_EQ(self, GetExecutableModule());
  EXPECT_EQ(GetModuleFileName(self).BaseName().value(),
            "platform_resources_unittests");

  std::string main_layout = ReadTestFile("layout_main.xml");
  EXPECT_EQ(Lookup(self, "XML_MAINWND", "LAYOUT"), main_layout);
  EXPECT_EQ(Lookup(self, "xml_mainwnd", "layout"), main_layout);
  EXPECT_EQ(Lookup(self, u"Xml_MainWnd", u"Layout"), main_layout);
  EXPECT_EQ(Lookup(self, "STRING", "values"),
            ReadTestFile("values string.xml"));

  // Numbers: "#23", MakeIntResource and the RT_ names are one thing.
  std::string page = ReadTestFile("page.html");
  EXPECT_EQ(Lookup(self, "IDR_PAGE.HTML", "#23"), page);
  EXPECT_EQ(Lookup(self, "idr_page.html", MakeIntResource(kRtHtml)), page);
  EXPECT_EQ(Lookup(self, "#5", MakeIntResource(kRtHtml)), page);
  EXPECT_EQ(Lookup(self, MakeIntResource(101), "PNG"),
            ReadTestFile("layout_dialog.xml"));
  // A text "#5x" is a name, not a number; a number is not its text.
  EXPECT_FALSE(FindResource(self, "#5x", "#23"));
  // The text "5" has no '#', so it does not name the number 5 and finds nothing.
  EXPECT_FALSE(FindResource(self, "5", "#23"));

  // A known name under the wrong type, an unknown name and a null module each find nothing.
  EXPECT_FALSE(FindResource(self, "XML_MAINWND", "XML"));
  EXPECT_FALSE(FindResource(self, "XML_MISSING", "LAYOUT"));
  EXPECT_FALSE(FindResource(nullptr, "XML_MAINWND", "LAYOUT"));
  EXPECT_EQ(LoadResource(self, nullptr), nullptr);
  EXPECT_EQ(SizeofResource(self, nullptr), 0u);

  // Languages: the default is 1033; an exact language can be asked for.
  EXPECT_TRUE(FindResourceEx(self, "LAYOUT", "XML_MAINWND", 1033));
  EXPECT_FALSE(FindResourceEx(self, "LAYOUT", "XML_MAINWND", 2052));
  // The number 5 exists in language 2052, so this succeeds where the layout lookup above failed.
  EXPECT_TRUE(
      FindResourceEx(self, MakeIntResource(kRtHtml), MakeIntResource(5), 2052));
}

TEST(ResourceTest, EnumerationReportsUpperCaseTextsThenNumbers) {
  ResourceModule self = GetExecutableModule();
  // Names come back upper-cased and in the order stored in the table, not sorted.
  EXPECT_EQ(Names(self, "layout"),
            (std::vector<std::string>{"XML_DIALOG", "XML_MAINWND"}));
  EXPECT_EQ(Names(self, MakeIntResource(kRtHtml)),
            (std::vector<std::string>{"IDR_PAGE.HTML", "#5"}));
  // Each type is reported once, although several entries share it.
  EXPECT_EQ(Types(self),
            (std::vector<std::string>{"LAYOUT", "PNG", "VALUES", "#23"}));

  // A missing type and a callback that stops both fail the enumeration.
  std::vector<std::string> names;
  // "B7" is not a type of the executable, so nothing is reported and the result is false.
  EXPECT_FALSE(EnumResourceNames(self, "B7", &CollectName,
                                 reinterpret_cast<intptr_t>(&names)));
  EXPECT_TRUE(names.empty());
  int calls = 0;
  EXPECT_FALSE(EnumResourceNames(self, "LAYOUT", &StopAtFirst,
                                 reinterpret_cast<intptr_t>(&calls)));
  EXPECT_EQ(calls, 1);
  // With a callback that keeps going, the same type enumerates successfully.
  EXPECT_TRUE(EnumResourceNames(self, "LAYOUT", &CollectName,
                                reinterpret_cast<intptr_t>(&names)));
}

TEST(ResourceTest, SharedLibraryLoadsByBareNameOrPath) {
  std::string expected = ReadTestFile("layout_dialog.xml");
  // A bare name is looked for beside the running executable first.
  ResourceModule module = LoadLibrary("resource_test_module.dll");
  ASSERT_TRUE(module);
  // The lower-case query finds the upper-case stored entry.
  EXPECT_EQ(Lookup(module, "xml_sys", "sysxml"), expected);
  EXPECT_EQ(Names(module, "SYSXML"), std::vector<std::string>{"XML_SYS"});
  // Its resources are its own, not the executable's.
  EXPECT_FALSE(FindResource(module, "XML_MAINWND", "LAYOUT"));
  FreeLibrary(module);

  ResourceModule by_path =
      LoadLibrary(kTestDir.Append("resource_test_module.dll").value());
  ASSERT_TRUE(by_path);
  EXPECT_EQ(Lookup(by_path, "XML_SYS", "SYSXML"), expected);
  FreeLibrary(by_path);

  EXPECT_FALSE(LoadLibrary("no-such-module.dll"));
  EXPECT_FALSE(LoadLibraryAsDatafile(kTestDir.Append("no-such-file")));
  FreeLibrary(GetExecutableModule());  // ignored
  EXPECT_TRUE(FindResource(GetExecutableModule(), "XML_MAINWND", "LAYOUT"));
}

TEST_F(ResourceFilesTest, AttachedTableIsReadBesideTheLinkedOneAndReplaced) {
  ASSERT_TRUE(base::CopyFile(kTestDir.Append("resource_test_module.dll"),
                             Path("module.dll")));
  // 14 bytes in all: 6 leading bytes followed by " archive", with the length given explicitly.
  Write("archive.7z", std::string("7z\xBC\xAF\x27\x1C archive", 14));
  Write("setup.cab", "MSCF cabinet");
  // Each manifest line gives type, name and source file; both resources go into one attached
  // table.
  ASSERT_EQ(Attach("module.dll",
                   "B7 CORVELL-QV.7Z archive.7z\n"
                   "BL setup.ex_ setup.cab\n"),
            0);

  ResourceModule module = LoadLibraryAsDatafile(Path("module.dll"));
  ASSERT_TRUE(module);
  EXPECT_EQ(GetModuleFileName(module), Path("module.dll"));
  // Lower-case queries find the upper-cased stored names.
  EXPECT_EQ(Lookup(module, "corvell-qv.7z", "b7"),
            std::string("7z\xBC\xAF\x27\x1C archive", 14));
  EXPECT_EQ(Names(module, "BL"), std::vector<std::string>{"SETUP.EX_"});
  EXPECT_EQ(Lookup(module, "XML_SYS", "SYSXML"),
            ReadTestFile("layout_dialog.xml"));
  // The linked note's type comes before the two attached types, the order ParseFileResourceTables
  // reads them in.
  EXPECT_EQ(Types(module), (std::vector<std::string>{"SYSXML", "B7", "BL"}));
  FreeLibrary(module);

  // The library still loads and runs with a table attached.
  ResourceModule loaded = LoadLibrary(Path("module.dll").value());
  ASSERT_TRUE(loaded);
  // The dlopen-loaded module is read from the file the loader opened, so it sees the attached
  // table too.
  EXPECT_TRUE(FindResource(loaded, "SETUP.EX_", "BL"));
  FreeLibrary(loaded);

  // Attaching again replaces the attached table, not the linked one.
  int64_t before = 0;
  ASSERT_TRUE(base::GetFileSize(Path("module.dll"), &before));
  ASSERT_EQ(Attach("module.dll", "BL SETUP.EX_ setup.cab\n"), 0);
  module = LoadLibraryAsDatafile(Path("module.dll"));
  ASSERT_TRUE(module);
  EXPECT_FALSE(FindResource(module, "CORVELL-QV.7Z", "B7"));
  EXPECT_EQ(Lookup(module, "SETUP.EX_", "BL"), "MSCF cabinet");
  EXPECT_TRUE(FindResource(module, "XML_SYS", "SYSXML"));
  FreeLibrary(module);
  int64_t after = 0;
  ASSERT_TRUE(base::GetFileSize(Path("module.dll"), &after));
  // The file shrank because the new table holds only the small cabinet, so the old attached table
  // was removed rather than a second one added.
  EXPECT_LT(after, before);

  // Any file can carry a table, and an empty file carries none.
  Write("plain.bin", "plain data");
  // Type RT_RCDATA with numeric name 7; the lookup below finds it as type number 10.
  ASSERT_EQ(Attach("plain.bin", "RT_RCDATA 7 setup.cab\n"), 0);
  module = LoadLibraryAsDatafile(Path("plain.bin"));
  ASSERT_TRUE(module);
  EXPECT_EQ(Lookup(module, "#7", "#10"), "MSCF cabinet");
  FreeLibrary(module);
  // Exercises the empty-file case of MapModule: a module is still returned, and it has no types.
  Write("empty.bin", "");
  module = LoadLibraryAsDatafile(Path("empty.bin"));
  ASSERT_TRUE(module);
  EXPECT_TRUE(Types(module).empty());
  FreeLibrary(module);
}

TEST_F(ResourceFilesTest, ProgramFindsTheTableAttachedToItsOwnFile) {
  // The probe is copied and made executable so the tool changes the copy, not the shared build
  // output.
  ASSERT_TRUE(base::CopyFile(kTestDir.Append("resource_probe"), Path("probe")));
  ASSERT_TRUE(base::SetPosixFilePermissions(Path("probe"), 0755));
  std::string output;
  ASSERT_EQ(RunShell(Quote(Path("probe")), &output), 0);
  // With no arguments and no attached table, the probe prints nothing.
  EXPECT_EQ(output, "");

  // 100000 bytes plus "end" give the 100003 bytes expected below.
  Write("payload.bin", std::string(100000, 'x') + "end");
  ASSERT_EQ(Attach("probe", "B7 CORVELL-QV.7Z payload.bin\n"), 0);
  // Given a type and name in lower case, the probe prints the stored upper-case ids, the size and
  // the bytes, which it finds in its own file.
  ASSERT_EQ(RunShell(Quote(Path("probe")) + " b7 corvell-qv.7z", &output), 0);
  EXPECT_EQ(output,
            "B7 CORVELL-QV.7Z 100003\n" + std::string(100000, 'x') + "end");

  // attach -o leaves the input as it was and writes a runnable copy.
  ASSERT_EQ(RunShell(kSuiteRc + " attach " + Quote(Path("probe")) + " " +
                     Quote(Path("resources.manifest")) + " -o " +
                     Quote(Path("probe2"))),
            0);
  // The copy was made with resources.manifest left by the previous Attach.
  ASSERT_EQ(RunShell(Quote(Path("probe2")), &output), 0);
  // Run without arguments, the copy now prints the line for its attached resource but not its
  // bytes.
  EXPECT_EQ(output, "B7 CORVELL-QV.7Z 100003\n");
}

TEST_F(ResourceFilesTest, IconFileBecomesAGroupAndItsImages) {
  // An icon file with two images of 5 and 7 bytes.
  std::string ico("\0\0\1\0\2\0", 6);
  // Builds one 16-byte icon directory entry: width and height (0 means 256), no palette, reserved,
  // 1 plane, the bit count, then the image length and file offset as little-endian 32-bit values.
  // The header above has reserved 0, type 1 and 2 images.
  auto entry = [](char size, uint16_t bits, uint32_t length, uint32_t offset) {
    std::string e;
    e += size;
    e += size;
    e += '\0';
    e += '\0';
    e += std::string("\1\0", 2);
    e += static_cast<char>(bits);
    e += '\0';
    for (int i = 0; i < 4; ++i)
      e += static_cast<char>((length >> (8 * i)) & 0xFF);
    for (int i = 0; i < 4; ++i)
      e += static_cast<char>((offset >> (8 * i)) & 0xFF);
    return e;
  };
  // Image data starts after the 6-byte header and two 16-byte entries, at 38; the second image
  // follows the 5-byte first one, at 43.
  ico += entry(16, 32, 5, 38);
  ico += entry(0, 32, 7, 43);
  ico += "AAAAA";
  ico += "BBBBBBB";
  Write("logo.ico", ico);
  Write("data.bin", "d");
  // One icon line becomes an RT_ICON resource per image, numbered 1 and 2, plus a group resource
  // named 107.
  ASSERT_EQ(Attach("data.bin", "ICON 107 logo.ico\n"), 0);

  ResourceModule module = LoadLibraryAsDatafile(Path("data.bin"));
  ASSERT_TRUE(module);
  EXPECT_EQ(Lookup(module, MakeIntResource(1), MakeIntResource(kRtIcon)),
            "AAAAA");
  EXPECT_EQ(Lookup(module, MakeIntResource(2), MakeIntResource(kRtIcon)),
            "BBBBBBB");
  std::string group =
      Lookup(module, MakeIntResource(107), MakeIntResource(kRtGroupIcon));
  // The group keeps the 6-byte header plus one 14-byte entry per image. Each entry has the same
  // layout with the 4-byte file offset replaced by a 2-byte icon number, so byte 12 of each entry
  // is that number.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(group.substr(0, 6), std::string("\0\0\1\0\2\0", 6));
  EXPECT_EQ(group[6], 16);      // width of the first image
  EXPECT_EQ(group[6 + 12], 1);  // its RT_ICON number
  EXPECT_EQ(group[6 + 14], 0);  // 256 pixels wide
  EXPECT_EQ(group[6 + 14 + 12], 2);
  FreeLibrary(module);
}

TEST_F(ResourceFilesTest, BadManifestsAndDamagedTablesAreRefused) {
  Write("a.bin", "a");
  struct Case {
    const char* manifest;
    const char* message;
  } cases[] = {
      {"B7 NAME\n", ":1: expected TYPE NAME FILE [LANGUAGE]"},
      {"; comment\nB7 NAME missing.bin\n", ":2: "},
      {"B7 #70000 a.bin\n", ":1: bad type or name"},
      {"B7 NAME a.bin 1033\nb7 name a.bin\n", "given twice"},
      {"B7 \"NAME a.bin\n", ":1: unterminated quote"},
      {"ICON 1 a.bin\n", "not an icon file"},
  };
  for (const Case& c : cases) {
    std::string output;
    // The tool must exit with status 1 for every bad manifest.
    EXPECT_EQ(Attach("a.bin", c.manifest, &output), 1) << c.manifest;
    EXPECT_NE(output.find(c.message), std::string::npos)
        << c.manifest << " -> " << output;
  }
  // a.bin was left as it was.
  std::string bytes;
  ASSERT_TRUE(base::ReadFileToString(Path("a.bin"), &bytes));
  EXPECT_EQ(bytes, "a");

  // Damaged tables: the file still loads, without resources.
  ASSERT_EQ(Attach("a.bin", "B7 NAME a.bin\n"), 0);
  ASSERT_TRUE(base::ReadFileToString(Path("a.bin"), &bytes));
  // The attached table starts right after the 1-byte original content.
  const size_t table_at = 1;
  // The entry count 0x7F asks for 127 entries. The byte 0x01 makes the name's text key odd.
  // Writing the top byte of the data offset (bytes 16 to 23 of the first entry) puts it far beyond
  // the table. Changing the trailer's start makes table and trailer no longer meet. The last
  // change breaks the final byte of the trailer magic.
  std::vector<std::pair<size_t, char>> damages = {
      {table_at + 8, '\x7F'},        // entry count beyond the table
      {table_at + 16 + 4, '\x01'},   // name text at an odd offset
      {table_at + 16 + 23, '\x7F'},  // data offset beyond the table
      {bytes.size() - 24, '\x05'},   // trailer offset wrong
      {bytes.size() - 1, 'X'},       // trailer magic wrong
  };
  for (const auto& [at, value] : damages) {
    std::string damaged = bytes;
    damaged[at] = value;
    Write("damaged.bin", damaged);
    ResourceModule module = LoadLibraryAsDatafile(Path("damaged.bin"));
    // Each damaged file still yields a module, since a bad table does not make MapModule fail, but
    // the single resource is gone.
    ASSERT_TRUE(module);
    EXPECT_FALSE(FindResource(module, "NAME", "B7")) << at;
    FreeLibrary(module);
  }
}

}  // namespace
}  // namespace platform
