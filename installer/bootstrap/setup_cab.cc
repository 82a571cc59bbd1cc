#include "installer/bootstrap/setup_cab.h"
#include "base/posix/eintr_wrapper.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace installer {

namespace {

// Attributes kept from the cabinet: read-only, hidden, system, archive.
constexpr uint16_t kAttributeMask = 0x27;
constexpr uint16_t kAttributeReadOnly = 0x01;

// File descriptors stand for handles; 0 would read as "skip the file" to
// the cabinet library, so a handle is never 0.
intptr_t HandleOf(int fd) {
  if (fd != 0)
    return fd;
  int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  close(fd);
  return moved;
}

void* FdiAlloc(unsigned long size) {
  return malloc(size);
}

void FdiFree(void* block) {
  free(block);
}

intptr_t FdiOpen(char* path, int oflag, int pmode) {
  // The cabinet decoder hands over paths as UTF-8 text; one that is not
  // valid UTF-8 (or too long for a path) is refused rather than opened as
  // raw bytes, so every path the bootstrap opens is one it could name.
  char16_t units[kMaxPathUnits * 2];
  if (DecodeUtf8(path, units, sizeof(units) / sizeof(units[0])) < 0)
    return -1;
  int flags = (oflag & cabinet::kOpenReadWrite)   ? O_RDWR
              : (oflag & cabinet::kOpenWriteOnly) ? O_WRONLY
                                                  : O_RDONLY;
  flags |= (oflag & cabinet::kOpenCreate) ? (O_CREAT | O_TRUNC) : 0;
  int fd = open(path, flags | O_CLOEXEC, 0600);
  return fd < 0 ? -1 : HandleOf(fd);
}

unsigned int FdiRead(intptr_t hf, void* buffer, unsigned int cb) {
  ssize_t done;
  done = HANDLE_EINTR(read(static_cast<int>(hf), buffer, cb));
  return done < 0 ? static_cast<unsigned int>(-1)
                  : static_cast<unsigned int>(done);
}

unsigned int FdiWrite(intptr_t hf, void* buffer, unsigned int cb) {
  ssize_t done;
  done = HANDLE_EINTR(write(static_cast<int>(hf), buffer, cb));
  return done < 0 ? static_cast<unsigned int>(-1)
                  : static_cast<unsigned int>(done);
}

int FdiClose(intptr_t hf) {
  return close(static_cast<int>(hf)) == 0 ? 0 : -1;
}

long FdiSeek(intptr_t hf, long distance, int seek_type) {
  off_t position = lseek(static_cast<int>(hf), distance, seek_type);
  return position < 0 ? -1 : static_cast<long>(position);
}

}  // namespace

const cabinet::FdiLibrary* LoadCabinetLibrary() {
  return cabinet::LoadFdiLibrary();
}

intptr_t OnCabNotify(cabinet::FDINOTIFICATIONTYPE type,
                     cabinet::FDINOTIFICATION* notification) {
  const auto* target = static_cast<const PathText*>(notification->pv);
  switch (type) {
    case cabinet::fdintCABINET_INFO:
    case cabinet::fdintENUMERATE:
      return 0;
    case cabinet::fdintCOPY_FILE: {
      // Every file of the cabinet goes to the target path, whatever its
      // stored name; the cabinet carries exactly one.
      NativePath native = ToNativePath(target->view());
      if (!native.ok)
        return -1;
      int fd =
          open(native.bytes,
               O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0700);
      return fd < 0 ? -1 : HandleOf(fd);
    }
    case cabinet::fdintCLOSE_FILE_INFO: {
      // The stored time would become the file's creation time; this
      // system's file systems keep a creation time but no call sets it, so
      // the file keeps the time of its expansion.
      intptr_t answer = close(static_cast<int>(notification->hf)) == 0 ? 1 : 0;
      uint16_t attributes = notification->attribs & kAttributeMask;
      // Read-only means no write permission; hidden, system and archive
      // have no counterpart here.
      NativePath native = ToNativePath(target->view());
      if (native.ok)
        chmod(native.bytes, (attributes & kAttributeReadOnly) ? 0500 : 0700);
      return answer;
    }
    default:
      return -1;
  }
}

bool ExpandSetupCab(const PathText& cab_path, const PathText& target_path) {
  const cabinet::FdiLibrary* fdi = LoadCabinetLibrary();
  if (!fdi)
    return false;
  size_t slash = cab_path.view().rfind(u'/');
  if (slash == std::u16string_view::npos || slash == 0)
    return false;
  NativePath name = ToNativePath(cab_path.view().substr(slash + 1));
  NativePath folder = ToNativePath(cab_path.view().substr(0, slash + 1));
  if (!name.ok || !folder.ok)
    return false;
  cabinet::ERF error;
  cabinet::HFDI context =
      fdi->FDICreate(&FdiAlloc, &FdiFree, &FdiOpen, &FdiRead, &FdiWrite,
                     &FdiClose, &FdiSeek, cabinet::cpuUNKNOWN, &error);
  if (!context)
    return false;
  bool ok = fdi->FDICopy(context, name.bytes, folder.bytes, 0, &OnCabNotify,
                         nullptr, const_cast<PathText*>(&target_path)) != 0;
  fdi->FDIDestroy(context);
  return ok;
}

}  // namespace installer
