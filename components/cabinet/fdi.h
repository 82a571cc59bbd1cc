#ifndef COMPONENTS_CABINET_FDI_H_
#define COMPONENTS_CABINET_FDI_H_

#include <stdint.h>

// The cabinet library's decompression interface (FDI): a context made with
// FDICreate over the caller's memory and file callbacks, FDICopy to walk a
// cabinet and hand its files to a notification callback, FDIDestroy. The
// decompression itself (MSZIP, LZX, Quantum and stored folders) is done by
// libmspack, linked into the program (a program that reads cabinets needs
// no library beyond the C library for it); every byte of the cabinet is read
// and every byte of the output written through the caller's callbacks.
//
// Limits of this implementation: one cabinet at a time. A file continued
// from a previous cabinet is offered as fdintPARTIAL_FILE and a folder
// continued in a next cabinet is announced with fdintNEXT_CABINET; the
// next cabinet is not followed, so FDICopy then fails unless the callback
// asked to abort. No decryption callback is called.
namespace cabinet {

using HFDI = void*;

// Error record.
struct ERF {
  int erfOper = 0;  // an FDIERROR
  int erfType = 0;  // the C run-time or library error behind it, or 0
  int fError = 0;   // nonzero when an error occurred
};

enum FDIERROR {
  FDIERROR_NONE = 0,
  FDIERROR_CABINET_NOT_FOUND = 1,
  FDIERROR_NOT_A_CABINET = 2,
  FDIERROR_UNKNOWN_CABINET_VERSION = 3,
  FDIERROR_CORRUPT_CABINET = 4,
  FDIERROR_ALLOC_FAIL = 5,
  FDIERROR_BAD_COMPR_TYPE = 6,
  FDIERROR_MDI_FAIL = 7,
  FDIERROR_TARGET_FILE = 8,
  FDIERROR_RESERVE_MISMATCH = 9,
  FDIERROR_WRONG_CABINET = 10,
  FDIERROR_USER_ABORT = 11,
};

enum FDINOTIFICATIONTYPE {
  fdintCABINET_INFO = 0,
  fdintPARTIAL_FILE = 1,
  fdintCOPY_FILE = 2,
  fdintCLOSE_FILE_INFO = 3,
  fdintNEXT_CABINET = 4,
  fdintENUMERATE = 5,
};

// What a notification carries. For fdintCOPY_FILE: psz1 the stored file
// name (UTF-8), cb its size, date/time/attribs as stored (DOS date and
// time, cabinet attributes). For fdintCLOSE_FILE_INFO: psz1, hf (the handle
// the callback gave for the copy), date/time/attribs, cb 1 when the file
// is marked executable. For fdintCABINET_INFO: psz1 the next cabinet's
// name, psz2 its disk text, psz3 the cabinet's folder, setID, iCabinet.
struct FDINOTIFICATION {
  long cb = 0;
  char* psz1 = nullptr;
  char* psz2 = nullptr;
  char* psz3 = nullptr;
  void* pv = nullptr;  // the pvUser of FDICopy
  intptr_t hf = 0;
  uint16_t date = 0;
  uint16_t time = 0;
  uint16_t attribs = 0;
  uint16_t setID = 0;
  uint16_t iCabinet = 0;
  uint16_t iFolder = 0;
  int fdie = FDIERROR_NONE;
};

// Open flags the file callback receives (the C run-time's values).
inline constexpr int kOpenReadOnly = 0x0000;   // _O_RDONLY
inline constexpr int kOpenWriteOnly = 0x0001;  // _O_WRONLY
inline constexpr int kOpenReadWrite = 0x0002;  // _O_RDWR
inline constexpr int kOpenCreate = 0x0100;     // _O_CREAT
inline constexpr int kOpenBinary = 0x8000;     // _O_BINARY

// Memory and file callbacks. File handles are the callbacks' own values;
// -1 is a failed open.
using PFNALLOC = void* (*)(unsigned long size);
using PFNFREE = void (*)(void* block);
using PFNOPEN = intptr_t (*)(char* path, int oflag, int pmode);
using PFNREAD = unsigned int (*)(intptr_t hf, void* buffer, unsigned int cb);
using PFNWRITE = unsigned int (*)(intptr_t hf, void* buffer, unsigned int cb);
using PFNCLOSE = int (*)(intptr_t hf);
using PFNSEEK = long (*)(intptr_t hf, long distance, int seek_type);
// Answers: fdintCOPY_FILE: a file handle to write to, 0 to skip the file,
// -1 to abort; fdintCLOSE_FILE_INFO: nonzero to go on (the callback closes
// the handle), 0 to abort; every other type: 0 to go on, -1 to abort.
using PFNFDINOTIFY = intptr_t (*)(FDINOTIFICATIONTYPE type,
                                  FDINOTIFICATION* notification);
using PFNFDIDECRYPT = int (*)(void* decrypt);

// CPU types FDICreate accepts; only a parameter here.
inline constexpr int cpuUNKNOWN = -1;

// The FDI entry points of a loaded library.
struct FdiLibrary {
  HFDI(*FDICreate)
  (PFNALLOC alloc,
   PFNFREE free,
   PFNOPEN open,
   PFNREAD read,
   PFNWRITE write,
   PFNCLOSE close,
   PFNSEEK seek,
   int cpu_type,
   ERF* erf) = nullptr;
  int (*FDICopy)(HFDI context,
                 char* cabinet_name,
                 char* cabinet_path,
                 int flags,
                 PFNFDINOTIFY notify,
                 PFNFDIDECRYPT decrypt,
                 void* user) = nullptr;
  int (*FDIDestroy)(HFDI context) = nullptr;
};

// The FDI entry points; null when the linked-in decompressor fails its
// self test (its file offsets are not as wide as ours). Every call gives
// the same table.
const FdiLibrary* LoadFdiLibrary();

}  // namespace cabinet

#endif  // COMPONENTS_CABINET_FDI_H_
