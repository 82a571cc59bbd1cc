/*
 * Tests the cabinet-expansion library returned by LoadFdiLibrary by building real cabinets with an
 * external command, then expanding them through FDICreate, FDICopy and FDIDestroy. The library
 * reads and writes through POSIX file-descriptor callbacks. A Session passed as FDICopy's user
 * pointer records every notification as text and decides, per file, whether to extract, skip or
 * abort. The tests compare that event list, the extracted bytes and the ERF error record for both
 * compressed and stored cabinets, and for damaged or missing input.
 */
#include "components/cabinet/fdi.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/files/file_path.h"
#include "base/files/file_util.h"
#include "base/files/scoped_temp_dir.h"

namespace cabinet {
namespace {

// Plain file callbacks over file descriptors.
void* Alloc(unsigned long size) {
  return malloc(size);
}
void Free(void* block) {
  free(block);
}
// Read-write wins over write-only, and anything else opens read-only; create also truncates, and a
// created file always gets mode 0600.
intptr_t Open(char* path, int oflag, int pmode) {
  int flags = (oflag & kOpenReadWrite)   ? O_RDWR
              : (oflag & kOpenWriteOnly) ? O_WRONLY
                                         : O_RDONLY;
  if (oflag & kOpenCreate)
    flags |= O_CREAT | O_TRUNC;
  return open(path, flags | O_CLOEXEC, 0600);
}
// A failed read's -1 comes back as UINT_MAX after the cast; Write below does the same.
unsigned int Read(intptr_t hf, void* buffer, unsigned int cb) {
  return static_cast<unsigned int>(read(static_cast<int>(hf), buffer, cb));
}
unsigned int Write(intptr_t hf, void* buffer, unsigned int cb) {
  return static_cast<unsigned int>(write(static_cast<int>(hf), buffer, cb));
}
int Close(intptr_t hf) {
  return close(static_cast<int>(hf));
}
// type is passed straight through as the lseek whence.
long Seek(intptr_t hf, long distance, int type) {
  return lseek(static_cast<int>(hf), distance, type);
}

// What the notification callback saw and how it answers.
struct Session {
  std::string out_dir;
  std::vector<std::string> events;
  // Returning 0 for the first copy notification skips that file; the test checks its output never
  // appears.
  bool skip_first = false;
  // Returning -1 from the copy notification is expected to end FDICopy with FDIERROR_USER_ABORT.
  bool abort_on_copy = false;
  int copies = 0;
};

intptr_t Notify(FDINOTIFICATIONTYPE type, FDINOTIFICATION* note) {
  auto* session = static_cast<Session*>(note->pv);
  switch (type) {
    case fdintCABINET_INFO:
      session->events.push_back("info");
      return 0;
    case fdintCOPY_FILE: {
      // cb is the file's uncompressed size, so the test can compare it with the source length,
      // such as "copy readme.txt 2".
      session->events.push_back(std::string("copy ") + note->psz1 + " " +
                                std::to_string(note->cb));
      if (session->abort_on_copy)
        return -1;
      // copies only counts while skip_first is set, because && short-circuits; only the first file
      // gets 0.
      if (session->skip_first && session->copies++ == 0)
        return 0;
      std::string path = session->out_dir + "/" + note->psz1;
      // The returned descriptor is the handle the library writes through with Write and hands back
      // in fdintCLOSE_FILE_INFO.
      return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    case fdintCLOSE_FILE_INFO:
      session->events.push_back(std::string("close ") + note->psz1);
      // Closes the descriptor opened above; returning 1 reports the close as done.
      close(static_cast<int>(note->hf));
      return 1;
    default:
      // Any other notification is logged, so an unexpected one breaks the exact event comparison,
      // and it is answered with -1.
      session->events.push_back("other " + std::to_string(type));
      return -1;
  }
}

class FdiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.CreateUniqueTempDir());
    ASSERT_TRUE(base::CreateDirectory(base::FilePath(Path("in"))));
    ASSERT_TRUE(base::CreateDirectory(base::FilePath(Path("out"))));
    fdi_ = LoadFdiLibrary();
    ASSERT_TRUE(fdi_);
  }

  std::string Path(const std::string& name) const {
    return temp_.GetPath().Append(name).value();
  }

  // Makes a cabinet `name` in the temp folder with gcab from the files of
  // "in" (`compress`: MSZIP, else stored).
  void MakeCabinet(const std::string& name,
                   const std::vector<std::string>& files,
                   bool compress) {
    // Running inside "in" makes the cabinet store bare names, which Notify then joins onto
    // out_dir; every path is single-quoted.
    std::string command = "cd '" + Path("in") + "' && gcab -c " +
                          (compress ? "-z " : "") + "'" + Path(name) + "'";
    for (const std::string& file : files)
      command += " '" + file + "'";
    // A nonzero exit status fails the test and prints the command.
    ASSERT_EQ(system(command.c_str()), 0) << command;
  }

  // FDICopy of the cabinet `name` into "out"; the result and the error.
  bool Expand(std::string name, Session* session, ERF* erf) {
    session->out_dir = Path("out");
    HFDI context = fdi_->FDICreate(&Alloc, &Free, &Open, &Read, &Write, &Close,
                                   &Seek, cpuUNKNOWN, erf);
    EXPECT_TRUE(context);
    if (!context)
      return false;
    // The cabinet's folder goes to FDICopy apart from its name and ends with a separator.
    std::string folder = temp_.GetPath().value() + "/";
    // FDICopy's nonzero result means success; the context is destroyed whatever it returned.
    bool ok = fdi_->FDICopy(context, name.data(), folder.data(), 0, &Notify,
                            nullptr, session) != 0;
    EXPECT_TRUE(fdi_->FDIDestroy(context));
    return ok;
  }

  std::string ReadOut(const std::string& name) {
    std::string bytes;
    // A missing output file yields an empty string, because the read result is ignored.
    base::ReadFileToString(base::FilePath(Path("out/" + name)), &bytes);
    return bytes;
  }

  base::ScopedTempDir temp_;
  const FdiLibrary* fdi_ = nullptr;
};

TEST_F(FdiTest, ExpandsEveryFileOfCompressedAndStoredCabinets) {
  std::string big;
  // Each entry is at least two bytes, so the file has at least 400,000 bytes and spans many 32 KB
  // cabinet data blocks.
  for (int i = 0; i < 200000; ++i)
    big += std::to_string(i * 7919 % 100003) + ",";
  ASSERT_TRUE(base::WriteFile(base::FilePath(Path("in/setup.exe")), big));
  ASSERT_TRUE(base::WriteFile(base::FilePath(Path("in/readme.txt")), "hi"));
  for (bool compress : {true, false}) {
    SCOPED_TRACE(compress ? "MSZIP" : "stored");
    // Both passes write a.cab again, and the second run overwrites the outputs of the first.
    MakeCabinet("a.cab", {"setup.exe", "readme.txt"}, compress);
    Session session;
    ERF erf;
    ASSERT_TRUE(Expand("a.cab", &session, &erf));
    EXPECT_EQ(erf.fError, 0);
    // Order expected: one cabinet info, then a copy and close pair per file in cabinet order.
    EXPECT_EQ(session.events,
              (std::vector<std::string>{
                  "info", "copy setup.exe " + std::to_string(big.size()),
                  "close setup.exe", "copy readme.txt 2", "close readme.txt"}));
    EXPECT_EQ(ReadOut("setup.exe"), big);
    EXPECT_EQ(ReadOut("readme.txt"), "hi");
  }
}

TEST_F(FdiTest, CallbackSkipsOrAbortsAndDamageIsAnError) {
  ASSERT_TRUE(base::WriteFile(base::FilePath(Path("in/one")), "first file"));
  ASSERT_TRUE(base::WriteFile(base::FilePath(Path("in/two")), "second file"));
  MakeCabinet("a.cab", {"one", "two"}, true);

  Session skip;
  skip.skip_first = true;
  ERF erf;
  ASSERT_TRUE(Expand("a.cab", &skip, &erf));
  EXPECT_FALSE(base::PathExists(base::FilePath(Path("out/one"))));
  EXPECT_EQ(ReadOut("two"), "second file");

  Session abort;
  abort.abort_on_copy = true;
  ERF abort_erf;
  EXPECT_FALSE(Expand("a.cab", &abort, &abort_erf));
  EXPECT_EQ(abort_erf.erfOper, FDIERROR_USER_ABORT);
  EXPECT_TRUE(abort_erf.fError);

  // Not a cabinet, a cabinet cut short, compressed data overwritten, and a
  // cabinet that does not exist.
  std::string cab;
  ASSERT_TRUE(base::ReadFileToString(base::FilePath(Path("a.cab")), &cab));
  std::string damaged = cab;
  // XOR with 0x5A changes each of the last 12 bytes, which lie in the final compressed data of the
  // cabinet.
  for (size_t i = cab.size() - 12; i < cab.size(); ++i)
    damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"text.cab", "this is not a cabinet file at all"},
      {"cut.cab", cab.substr(0, cab.size() / 2)},
      {"damaged.cab", damaged},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(base::WriteFile(base::FilePath(Path(c.name)), c.bytes));
    Session session;
    ERF bad;
    EXPECT_FALSE(Expand(c.name, &session, &bad)) << c.name;
    EXPECT_TRUE(bad.fError) << c.name;
    EXPECT_NE(bad.erfOper, FDIERROR_NONE) << c.name;
  }
  Session none;
  ERF missing;
  // No file is opened at all, so the error is the not-found code rather than a corrupt-data one.
  EXPECT_FALSE(Expand("missing.cab", &none, &missing));
  EXPECT_EQ(missing.erfOper, FDIERROR_CABINET_NOT_FOUND);
}

}  // namespace
}  // namespace cabinet
