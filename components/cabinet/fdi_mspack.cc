/*
 * Implements the FDI entry points over libmspack's cabinet decompressor. Create fills an
 * mspack_system with Sys adapters that route every library file and memory operation to the
 * caller's callbacks; Copy opens the cabinet at folder plus name and CopyFiles walks its file
 * list, sending notifications and extracting each accepted file into the handle the callback
 * returned; Destroy frees the decompressor, then the context. The adapters find their context
 * through a thread-local pointer that ScopedCurrentContext sets around each entry point, so
 * library calls must run inside such a scope. The library opens each output under a reserved name
 * that SysOpen maps to the handle of the copy in progress.
 */
#include <mspack.h>
#include <stdarg.h>
#include <string.h>

#include "components/cabinet/fdi.h"

namespace cabinet {

namespace {

// The name FDICopy gives the library for a file's output; its open answers
// with the handle that fdintCOPY_FILE returned.
constexpr char kOutputName[] =
    "\x01"
    "fdi-output";

// A context: the caller's callbacks and the library's decompressor.
struct FdiContext {
  mspack_system sys;
  PFNALLOC alloc;
  PFNFREE free;
  PFNOPEN open;
  PFNREAD read;
  PFNWRITE write;
  PFNCLOSE close;
  PFNSEEK seek;
  ERF* erf;
  mscab_decompressor* decompressor;
  // -1 whenever no extract call is running, so an output open outside one fails.
  intptr_t output;  // the handle of the file being copied
};

// A file the library opened through the context.
struct FdiFile {
  FdiContext* context;
  intptr_t handle;
  bool is_output;  // owned by the notification callback, not closed here
};

// Memory blocks carry their context in front so that the library's free,
// which gets no context, can reach the caller's free callback.
constexpr size_t kBlockHeader = 16;

// The library copies the system callbacks into its decompressors, so the
// `self` they pass is not always the context's own: calls reach the
// context that is at work on this thread instead. Set for the time of
// each FDI call.
thread_local FdiContext* g_current_context = nullptr;

// Restores the previous pointer on exit, so nested scopes on one thread unwind to the right
// context.
class ScopedCurrentContext {
 public:
  explicit ScopedCurrentContext(FdiContext* context)
      : previous_(g_current_context) {
    g_current_context = context;
  }
  ~ScopedCurrentContext() { g_current_context = previous_; }

 private:
  FdiContext* previous_;
};

// `self` is ignored; outside a ScopedCurrentContext this gives null, so every Sys callback must
// run inside one.
FdiContext* ContextOf(mspack_system*) {
  return g_current_context;
}

// Write mode succeeds only for the reserved output name and yields context->output; read mode goes
// to the caller's open, read-only and binary; any other mode gives -1 and so null.
mspack_file* SysOpen(mspack_system* self, const char* filename, int mode) {
  FdiContext* context = ContextOf(self);
  intptr_t handle = -1;
  bool is_output = false;
  if (mode == MSPACK_SYS_OPEN_WRITE && strcmp(filename, kOutputName) == 0) {
    handle = context->output;
    is_output = true;
  } else if (mode == MSPACK_SYS_OPEN_READ) {
    handle = context->open(const_cast<char*>(filename),
                           kOpenReadOnly | kOpenBinary, 0600);
  }
  if (handle == -1)
    return nullptr;
  // The FdiFile comes from SysAlloc, so it carries the block header that SysFree in SysClose
  // expects.
  auto* file = static_cast<FdiFile*>(self->alloc(self, sizeof(FdiFile)));
  if (!file) {
    // The output handle belongs to the notification callback and stays open; a handle opened here
    // is closed.
    if (!is_output)
      context->close(handle);
    return nullptr;
  }
  *file = FdiFile{context, handle, is_output};
  return reinterpret_cast<mspack_file*>(file);
}

// Declared ahead so SysClose can free the FdiFile.
void SysFree(void* block);

void SysClose(mspack_file* f) {
  auto* file = reinterpret_cast<FdiFile*>(f);
  if (!file)
    return;
  // Output handles are closed by CopyFiles or the notification callback, not by the library's
  // close.
  if (!file->is_output)
    file->context->close(file->handle);
  SysFree(file);
}

// Negative counts are refused before the unsigned cast; a callback answer of (unsigned)-1 maps
// back to -1.
int SysRead(mspack_file* f, void* buffer, int bytes) {
  auto* file = reinterpret_cast<FdiFile*>(f);
  if (bytes < 0)
    return -1;
  unsigned int done = file->context->read(file->handle, buffer,
                                          static_cast<unsigned int>(bytes));
  return done == static_cast<unsigned int>(-1) ? -1 : static_cast<int>(done);
}

int SysWrite(mspack_file* f, void* buffer, int bytes) {
  auto* file = reinterpret_cast<FdiFile*>(f);
  if (bytes < 0)
    return -1;
  unsigned int done = file->context->write(file->handle, buffer,
                                           static_cast<unsigned int>(bytes));
  return done == static_cast<unsigned int>(-1) ? -1 : static_cast<int>(done);
}

// libmspack wants 0 on success, not the position; SysTell gets the position with a zero-distance
// seek from the current one.
int SysSeek(mspack_file* f, off_t offset, int mode) {
  auto* file = reinterpret_cast<FdiFile*>(f);
  // The seek modes are numbered as the C run-time's SEEK_SET/CUR/END.
  long position =
      file->context->seek(file->handle, static_cast<long>(offset), mode);
  return position == -1 ? -1 : 0;
}

off_t SysTell(mspack_file* f) {
  auto* file = reinterpret_cast<FdiFile*>(f);
  return file->context->seek(file->handle, 0, MSPACK_SYS_SEEK_CUR);
}

// Library messages are dropped.
void SysMessage(mspack_file*, const char*, ...) {}

void* SysAlloc(mspack_system* self, size_t bytes) {
  FdiContext* context = ContextOf(self);
  // Requests over 1 GiB fail before the header is added, which also keeps bytes plus 16 within
  // unsigned long.
  if (bytes > (1ul << 30))
    return nullptr;
  auto* block = static_cast<char*>(
      context->alloc(static_cast<unsigned long>(bytes + kBlockHeader)));
  if (!block)
    return nullptr;
  *reinterpret_cast<FdiContext**>(block) = context;
  return block + kBlockHeader;
}

// Walks back over the header to find the context, so it needs no current context; only pointers
// from SysAlloc may come here.
void SysFree(void* pointer) {
  if (!pointer)
    return;
  char* block = static_cast<char*>(pointer) - kBlockHeader;
  FdiContext* context = *reinterpret_cast<FdiContext**>(block);
  context->free(block);
}

// memmove tolerates overlapping ranges; the library passes source first.
void SysCopy(void* src, void* dest, size_t bytes) {
  memmove(dest, src, bytes);
}

void SetError(ERF* erf, int oper, int type) {
  if (!erf)
    return;
  erf->erfOper = oper;
  erf->erfType = type;
  erf->fError = 1;
}

// Library errors without a closer FDI match are reported as a corrupt cabinet.
int ErrorOfLibrary(int error) {
  switch (error) {
    case MSPACK_ERR_OPEN:
      return FDIERROR_CABINET_NOT_FOUND;
    case MSPACK_ERR_SIGNATURE:
      return FDIERROR_NOT_A_CABINET;
    case MSPACK_ERR_NOMEMORY:
      return FDIERROR_ALLOC_FAIL;
    case MSPACK_ERR_WRITE:
      return FDIERROR_TARGET_FILE;
    default:
      return FDIERROR_CORRUPT_CABINET;
  }
}

uint16_t DosDate(const mscabd_file* file) {
  // Years before 1980 are clamped to 0; the year offset goes in bits 9 to 15, month in 5 to 8, day
  // in 0 to 4.
  int year = file->date_y < 1980 ? 0 : file->date_y - 1980;
  return static_cast<uint16_t>((year << 9) | ((file->date_m & 0x0F) << 5) |
                               (file->date_d & 0x1F));
}

uint16_t DosTime(const mscabd_file* file) {
  // Seconds are halved to the DOS two-second resolution; e.g. 13:45:31 gives (13<<11)|(45<<5)|15 =
  // 28079.
  return static_cast<uint16_t>(((file->time_h & 0x1F) << 11) |
                               ((file->time_m & 0x3F) << 5) |
                               ((file->time_s & 0x3F) / 2));
}

HFDI Create(PFNALLOC alloc,
            PFNFREE free,
            PFNOPEN open,
            PFNREAD read,
            PFNWRITE write,
            PFNCLOSE close,
            PFNSEEK seek,
            int cpu_type,
            ERF* erf) {
  // All seven callbacks are required; a missing one is reported as an allocation failure. cpu_type
  // is not used.
  if (!alloc || !free || !open || !read || !write || !close || !seek) {
    SetError(erf, FDIERROR_ALLOC_FAIL, 0);
    return nullptr;
  }
  // The context comes straight from the caller's alloc, with no block header, and is freed with
  // the caller's free.
  auto* context = static_cast<FdiContext*>(alloc(sizeof(FdiContext)));
  if (!context) {
    SetError(erf, FDIERROR_ALLOC_FAIL, 0);
    return nullptr;
  }
  memset(context, 0, sizeof(*context));
  context->sys.open = &SysOpen;
  context->sys.close = &SysClose;
  context->sys.read = &SysRead;
  context->sys.write = &SysWrite;
  context->sys.seek = &SysSeek;
  context->sys.tell = &SysTell;
  context->sys.message = &SysMessage;
  context->sys.alloc = &SysAlloc;
  context->sys.free = &SysFree;
  context->sys.copy = &SysCopy;
  context->alloc = alloc;
  context->free = free;
  context->open = open;
  context->read = read;
  context->write = write;
  context->close = close;
  context->seek = seek;
  context->erf = erf;
  context->output = -1;
  // Needed because creating the decompressor allocates through SysAlloc, which reads the current
  // context.
  ScopedCurrentContext current(context);
  context->decompressor = mspack_create_cab_decompressor(&context->sys);
  if (!context->decompressor) {
    free(context);
    SetError(erf, FDIERROR_ALLOC_FAIL, 0);
    return nullptr;
  }
  return context;
}

// Walks the files of an opened cabinet; false with the error set.
bool CopyFiles(FdiContext* context,
               mscabd_cabinet* cab,
               char* cabinet_path,
               PFNFDINOTIFY notify,
               void* user) {
  // Stands in for absent names; notifications only point at it while this call runs.
  char empty[] = "";
  FDINOTIFICATION info;
  info.psz1 = cab->nextname ? cab->nextname : empty;
  info.psz2 = cab->nextinfo ? cab->nextinfo : empty;
  info.psz3 = cabinet_path;
  info.pv = user;
  info.setID = cab->set_id;
  info.iCabinet = cab->set_index;
  // CABINET_INFO comes before any file; -1 aborts the walk.
  if (notify(fdintCABINET_INFO, &info) == -1) {
    SetError(context->erf, FDIERROR_USER_ABORT, 0);
    return false;
  }

  // The first and last folders mark files continued from the previous cabinet or into the next
  // one.
  mscabd_folder* first_folder = cab->folders;
  mscabd_folder* last_folder = cab->folders;
  while (last_folder && last_folder->next)
    last_folder = last_folder->next;

  for (mscabd_file* file = cab->files; file; file = file->next) {
    FDINOTIFICATION note;
    note.pv = user;
    note.psz1 = file->filename;
    note.cb = static_cast<long>(file->length);
    note.date = DosDate(file);
    note.time = DosTime(file);
    note.attribs = static_cast<uint16_t>(file->attribs);
    note.setID = cab->set_id;
    note.iCabinet = cab->set_index;

    // With a previous cabinet, files of the first folder are partial: announced with that
    // cabinet's name and text, never extracted.
    if ((cab->flags & MSCAB_HDR_PREVCAB) && file->folder == first_folder) {
      note.psz2 = cab->prevname ? cab->prevname : empty;
      note.psz3 = cab->previnfo ? cab->previnfo : empty;
      if (notify(fdintPARTIAL_FILE, &note) == -1) {
        SetError(context->erf, FDIERROR_USER_ABORT, 0);
        return false;
      }
      continue;
    }
    // With a next cabinet, the first file of the last folder ends the walk: NEXT_CABINET is sent
    // and FDICopy fails either way, as an abort only when the callback answered -1; files before
    // it stay extracted.
    if ((cab->flags & MSCAB_HDR_NEXTCAB) && file->folder == last_folder) {
      FDINOTIFICATION next;
      next.pv = user;
      next.psz1 = cab->nextname ? cab->nextname : empty;
      next.psz2 = cab->nextinfo ? cab->nextinfo : empty;
      next.psz3 = cabinet_path;
      next.setID = cab->set_id;
      next.iCabinet = static_cast<uint16_t>(cab->set_index + 1);
      bool aborted = notify(fdintNEXT_CABINET, &next) == -1;
      SetError(context->erf,
               aborted ? FDIERROR_USER_ABORT : FDIERROR_CABINET_NOT_FOUND, 0);
      return false;
    }

    // -1 aborts, 0 skips the file, anything else is the handle to write to.
    intptr_t handle = notify(fdintCOPY_FILE, &note);
    if (handle == -1) {
      SetError(context->erf, FDIERROR_USER_ABORT, 0);
      return false;
    }
    if (handle == 0)
      continue;
    // Set only around extract so SysOpen can map the reserved name; reset afterwards so a later
    // output open fails.
    context->output = handle;
    int error = context->decompressor->extract(context->decompressor, file,
                                               kOutputName);
    context->output = -1;
    if (error != MSPACK_ERR_OK) {
      // No CLOSE_FILE_INFO follows a failed extract, so the handle is closed here; the library's
      // code is kept in erfType.
      context->close(handle);
      SetError(context->erf, ErrorOfLibrary(error), error);
      return false;
    }
    // The same note goes out with hf set and cb 1 for an executable file; the callback closes the
    // handle, and 0 aborts.
    note.hf = handle;
    note.cb = (file->attribs & MSCAB_ATTRIB_EXEC) ? 1 : 0;
    if (notify(fdintCLOSE_FILE_INFO, &note) == 0) {
      SetError(context->erf, FDIERROR_USER_ABORT, 0);
      return false;
    }
  }
  return true;
}

int Copy(HFDI hfdi,
         char* cabinet_name,
         char* cabinet_path,
         int flags,
         PFNFDINOTIFY notify,
         PFNFDIDECRYPT decrypt,
         void* user) {
  auto* context = static_cast<FdiContext*>(hfdi);
  // Null arguments return 0 without touching erf; flags and decrypt are not used.
  if (!context || !cabinet_name || !cabinet_path || !notify)
    return 0;
  size_t path_length = strlen(cabinet_path);
  size_t name_length = strlen(cabinet_name);
  // The folder and name are joined with no separator, so the folder must end in one; e.g. "dir/"
  // and "a.cab" give "dir/a.cab".
  auto* full = static_cast<char*>(context->alloc(
      static_cast<unsigned long>(path_length + name_length + 1)));
  if (!full) {
    SetError(context->erf, FDIERROR_ALLOC_FAIL, 0);
    return 0;
  }
  // The folder, then the name with its terminator.
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result)
  memcpy(full, cabinet_path, path_length);
  memcpy(full + path_length, cabinet_name, name_length + 1);

  // Covers open, the walk and close, all of which reach the Sys adapters.
  ScopedCurrentContext current(context);
  mscab_decompressor* decompressor = context->decompressor;
  mscabd_cabinet* cab = decompressor->open(decompressor, full);
  bool ok = false;
  if (!cab) {
    int error = decompressor->last_error(decompressor);
    SetError(context->erf, ErrorOfLibrary(error), error);
  } else {
    ok = CopyFiles(context, cab, cabinet_path, notify, user);
    decompressor->close(decompressor, cab);
  }
  context->free(full);
  return ok ? 1 : 0;
}

int Destroy(HFDI hfdi) {
  auto* context = static_cast<FdiContext*>(hfdi);
  if (!context)
    return 0;
  {
    // The decompressor's teardown runs through the Sys adapters, so it needs the scope; the
    // context itself goes last, to the caller's free.
    ScopedCurrentContext current(context);
    mspack_destroy_cab_decompressor(context->decompressor);
  }
  context->free(context);
  return 1;
}

const FdiLibrary kFdiLibrary = {&Create, &Copy, &Destroy};

}  // namespace

const FdiLibrary* LoadFdiLibrary() {
  // The self test checks that the library's file offsets are as wide as
  // ours.
  static const bool usable = [] {
    int result;
    MSPACK_SYS_SELFTEST(result);
    return result == MSPACK_ERR_OK;
  }();
  return usable ? &kFdiLibrary : nullptr;
}

}  // namespace cabinet
