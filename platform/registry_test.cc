#include "platform/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"

namespace platform {
namespace {

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    const char* old = getenv("XDG_CONFIG_HOME");
    saved_ = old ? old : "";
    had_ = old != nullptr;
    setenv("XDG_CONFIG_HOME", temp_.GetPath().value().c_str(), 1);
  }
  void TearDown() override {
    if (had_)
      setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }

  void WriteHive(const std::string& bytes) {
    base::FilePath file = RegistryHiveFile(RegistryHive::kCurrentUser);
    ASSERT_EQ(file, temp_.GetPath().Append(
                        "veldra-suite/registry/HKEY_CURRENT_USER.reg"));
    ASSERT_TRUE(base::CreateDirectory(file.DirName()));
    ASSERT_TRUE(base::WriteFile(file, bytes));
  }

  // Reads into a buffer of `capacity` bytes; the result, type and bytes.
  int32_t Query(std::u16string_view key,
                std::u16string_view name,
                uint32_t capacity,
                uint32_t* type,
                std::string* bytes) {
    std::string buffer(capacity, '\xAA');
    uint32_t size = capacity;
    int32_t result =
        RegQueryValue(RegistryHive::kCurrentUser, key, name, type,
                      reinterpret_cast<uint8_t*>(buffer.data()), &size);
    *bytes =
        result == kErrorSuccess ? buffer.substr(0, size) : std::to_string(size);
    return result;
  }

  base::ScopedTempDir temp_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(RegistryTest, ReadsTextAndNumberValuesOfTheExportForm) {
  WriteHive(
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Corvell]\r\n"
      "\"ChromeInstallerCleanup\"=\"0\"\r\n"
      "\"Long\"=\"00\"\r\n"
      "\"Count\"=dword:0000002A\r\n"
      "\"Quoted\"=\"a \\\"b\\\" c\\\\\"\r\n"
      "@=\"default\"\r\n"
      "; a comment\r\n"
      "[Software\\Other]\r\n"
      "\"ChromeInstallerCleanup\"=\"9\"\r\n");
  uint32_t type = 0;
  std::string bytes;
  // Key path and value name in any letter case; the hive prefix optional.
  EXPECT_EQ(
      Query(u"software\\CORVELL", u"chromeinstallercleanup", 4, &type, &bytes),
      kErrorSuccess);
  EXPECT_EQ(type, kRegSz);
  EXPECT_EQ(bytes, std::string("0\0\0\0", 4));

  // A text longer than the buffer: nothing copied, the size needed told.
  EXPECT_EQ(Query(u"Software\\Corvell", u"Long", 4, &type, &bytes),
            kErrorMoreData);
  EXPECT_EQ(bytes, "6");

  EXPECT_EQ(Query(u"Software\\Corvell", u"Count", 4, &type, &bytes),
            kErrorSuccess);
  EXPECT_EQ(type, kRegDword);
  EXPECT_EQ(bytes, std::string("\x2A\0\0\0", 4));

  EXPECT_EQ(Query(u"Software\\Corvell", u"Quoted", 64, &type, &bytes),
            kErrorSuccess);
  EXPECT_EQ(bytes.size(), 2u * 9);  // a "b" c\ and the NUL
  EXPECT_EQ(Query(u"Software\\Corvell", u"", 64, &type, &bytes), kErrorSuccess);

  EXPECT_EQ(Query(u"Software\\Corvell", u"Missing", 4, &type, &bytes),
            kErrorFileNotFound);
  EXPECT_EQ(
      Query(u"Software\\Missing", u"ChromeInstallerCleanup", 4, &type, &bytes),
      kErrorFileNotFound);
  EXPECT_EQ(
      Query(u"Software\\Other", u"ChromeInstallerCleanup", 4, &type, &bytes),
      kErrorSuccess);
  EXPECT_EQ(bytes, std::string("9\0\0\0", 4));
}

TEST_F(RegistryTest, AbsentFileIsAbsentKeyAndUtf16FilesAreRead) {
  uint32_t type = 0;
  std::string bytes;
  EXPECT_EQ(
      Query(u"Software\\Corvell", u"ChromeInstallerCleanup", 4, &type, &bytes),
      kErrorFileNotFound);

  std::u16string text =
      u"[Software\\Corvell]\r\n\"ChromeInstallerCleanup\"=\"1\"\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : text) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  WriteHive(utf16);
  EXPECT_EQ(
      Query(u"Software\\Corvell", u"ChromeInstallerCleanup", 4, &type, &bytes),
      kErrorSuccess);
  EXPECT_EQ(bytes, std::string("1\0\0\0", 4));
}

// Only a regular file of at most 1 MiB is read as the hive: a link to an
// endless device, a FIFO and an oversized file all read as an absent key,
// at once. The FIFO holds the whole hive and its writer is gone, so that
// only the kind of the file keeps it from being read.
TEST_F(RegistryTest, HiveThatIsNoBoundedRegularFileIsAbsent) {
  const std::string value =
      "[HKEY_CURRENT_USER\\Software\\Corvell]\r\n\"ChromeInstallerCleanup\"="
      "\"0\"\r\n";
  // Keeps the FIFO's data in the pipe once its writer is gone.
  int fifo_reader = -1;
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
  } cases[] = {
      {"link to /dev/zero",
       [](const std::string& path) {
         ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
       }},
      {"FIFO holding the hive",
       [&](const std::string& path) {
         ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
         fifo_reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
         ASSERT_GE(fifo_reader, 0);
         int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
         ASSERT_GE(writer, 0);
         ASSERT_EQ(write(writer, value.data(), value.size()),
                   static_cast<ssize_t>(value.size()));
         close(writer);
       }},
      {"file over 1 MiB",
       [&](const std::string& path) {
         ASSERT_TRUE(base::WriteFile(base::FilePath(path),
                                     value + std::string(1024 * 1024, '\n')));
       }},
  };
  WriteHive(value);
  uint32_t type = 0;
  std::string bytes;
  ASSERT_EQ(
      Query(u"Software\\Corvell", u"ChromeInstallerCleanup", 4, &type, &bytes),
      kErrorSuccess);
  const std::string path = RegistryHiveFile(RegistryHive::kCurrentUser).value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(unlink(path.c_str()), 0);
    c.make(path);
    EXPECT_EQ(Query(u"Software\\Corvell", u"ChromeInstallerCleanup", 4, &type,
                    &bytes),
              kErrorFileNotFound);
    if (fifo_reader >= 0)
      close(fifo_reader);
    fifo_reader = -1;
  }
}

}  // namespace
}  // namespace platform
