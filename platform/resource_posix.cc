/*
 * Gives each module (the running program, a library opened with dlopen, or any file opened as
 * data) a read-only mapping of its file and the resource entries parsed from it, and answers
 * lookups and enumerations from those entries. A ResourceModule points at a ResourceModuleData,
 * and a ResourceHandle points at one of its entries. Handles and the bytes LoadResource returns
 * therefore stay valid only until FreeLibrary deletes the module. The executable's module is built
 * once on first use and is never freed.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/resource.h"
#include "platform/resource_table_reader.h"

namespace platform {

// A module: the read-only mapping of its file and the entries of every
// table in it. Immutable once built, so any thread may read it.
struct ResourceModuleData {
  // Unmapping invalidates every entry's data pointer, so no handle or loaded resource of this
  // module may be used after destruction.
  ~ResourceModuleData() {
    if (mapping)
      munmap(mapping, mapping_size);
    if (library)
      dlclose(library);
  }

  base::FilePath path;
  void* library = nullptr;  // dlopen handle of LoadLibrary, owned
  void* mapping = nullptr;  // owned
  size_t mapping_size = 0;
  std::vector<ResourceEntry> entries;
};

namespace {

// Maps `path` and reads its tables into a new module; null when the file
// cannot be opened. An empty file gives a module without resources.
std::unique_ptr<ResourceModuleData> MapModule(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return nullptr;
  }
  auto module = std::make_unique<ResourceModuleData>();
  module->path = base::FilePath(path);
  if (info.st_size > 0) {
    // A zero-length mmap fails, hence the size check above. The descriptor can be closed once
    // mapped because the mapping keeps the file alive on its own.
    void* mapping = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ,
                         MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
      close(fd);
      return nullptr;
    }
    module->mapping = mapping;
    module->mapping_size = static_cast<size_t>(info.st_size);
    ParseFileResourceTables(static_cast<const uint8_t*>(mapping),
                            module->mapping_size, &module->entries);
  }
  close(fd);
  return module;
}

std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink neither NUL-terminates nor reports truncation, so a result that fills the whole
  // buffer is treated as failure; an empty string means the path is unknown.
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size())
    return std::string();
  buffer.resize(static_cast<size_t>(length));
  return buffer;
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsOwnModule(ResourceModule module) {
  return module == GetExecutableModule();
}

}  // namespace

ResourceModule GetExecutableModule() {
  // A function-local static is initialized once, even when the first calls are concurrent. Mapping
  // /proc/self/exe reads the running program's own file, with its linked notes and any attached
  // table. If that fails, an empty module is still returned, so callers always get non-null. The
  // path is then replaced by the readlink result, so GetModuleFileName shows the real file rather
  // than /proc/self/exe.
  static const ResourceModuleData* const module = [] {
    std::unique_ptr<ResourceModuleData> mapped = MapModule("/proc/self/exe");
    if (!mapped)
      mapped = std::make_unique<ResourceModuleData>();
    mapped->path = base::FilePath(ExecutablePath());
    return mapped.release();
  }();
  return module;
}

ResourceModule LoadLibrary(std::string_view name_or_path) {
  std::string name(name_or_path);
  if (name.empty())
    return nullptr;
  void* library = nullptr;
  // Example: the name "lib.so" with the executable at /opt/app/bin/app gives the candidate
  // /opt/app/bin/lib.so.
  if (name.find('/') == std::string::npos) {
    // A bare name is looked up in the executable's own folder first, so a
    // program loads the library shipped beside it rather than one of the
    // same name elsewhere on the library path.
    std::string own = ExecutablePath();
    size_t slash = own.rfind('/');
    if (slash != std::string::npos) {
      std::string candidate = own.substr(0, slash + 1) + name;
      if (FileExists(candidate))
        library = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here. A
  // bare name not found beside the executable falls back to the dynamic loader's own search.
  if (!library)
    library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library)
    return nullptr;
  // The link map gives the file the loader actually chose. That file is mapped a second time so
  // its tables can be read, including an attached one that lies outside the loaded segments.
  struct link_map* map = nullptr;
  if (dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name ||
      !map->l_name[0]) {
    dlclose(library);
    return nullptr;
  }
  std::unique_ptr<ResourceModuleData> module = MapModule(map->l_name);
  if (!module) {
    dlclose(library);
    return nullptr;
  }
  // The handle is stored only after everything succeeded, so each failure path above closes it
  // itself.
  module->library = library;
  return module.release();
}

ResourceModule LoadLibraryAsDatafile(const base::FilePath& path) {
  if (path.empty())
    return nullptr;
  // No dlopen here, so library stays null and none of the file's code runs.
  return MapModule(path.value()).release();
}

void FreeLibrary(ResourceModule module) {
  // Deleting unmaps the file and closes any dlopen handle. The executable's module is skipped
  // because GetExecutableModule must keep returning a live pointer.
  if (!module || IsOwnModule(module))
    return;
  delete module;
}

base::FilePath GetModuleFileName(ResourceModule module) {
  return module ? module->path : base::FilePath();
}

ResourceHandle FindResource(ResourceModule module,
                            const ResourceId& name,
                            const ResourceId& type) {
  if (!module)
    return nullptr;
  // The first match in table order wins. Entries from linked notes come before the attached
  // table's, so a linked entry hides an attached one with the same type and name. Any language
  // matches.
  for (const ResourceEntry& entry : module->entries) {
    if (entry.type.Matches(type) && entry.name.Matches(name))
      return &entry;
  }
  return nullptr;
}

// Takes type before name, unlike FindResource, and matches only the exact language.
ResourceHandle FindResourceEx(ResourceModule module,
                              const ResourceId& type,
                              const ResourceId& name,
                              uint16_t language) {
  if (!module)
    return nullptr;
  for (const ResourceEntry& entry : module->entries) {
    if (entry.language == language && entry.type.Matches(type) &&
        entry.name.Matches(name)) {
      return &entry;
    }
  }
  return nullptr;
}

// The module is unused; the data points into the mapping of the module the handle came from.
const void* LoadResource(ResourceModule module, ResourceHandle resource) {
  return resource ? resource->data : nullptr;
}

uint32_t SizeofResource(ResourceModule module, ResourceHandle resource) {
  return resource ? resource->size : 0;
}

bool EnumResourceNames(ResourceModule module,
                       const ResourceId& type,
                       EnumResNameProc proc,
                       intptr_t param) {
  if (!module || !proc)
    return false;
  // Holds pointers into the module's entries, which never change after the module is built. Each
  // entry is compared with every name already reported, so a name stored under several languages
  // is reported once, in order of first appearance.
  std::vector<const ResourceId*> reported;
  for (const ResourceEntry& entry : module->entries) {
    if (!entry.type.Matches(type))
      continue;
    bool seen = false;
    for (const ResourceId* name : reported)
      seen = seen || name->Matches(entry.name);
    if (seen)
      continue;
    reported.push_back(&entry.name);
    if (!proc(module, entry.type, entry.name, param))
      return false;
  }
  // False both when the callback stops early and when no entry has the type.
  return !reported.empty();
}

bool EnumResourceTypes(ResourceModule module,
                       EnumResTypeProc proc,
                       intptr_t param) {
  if (!module || !proc)
    return false;
  // Same first-appearance deduplication as EnumResourceNames, applied to types.
  std::vector<const ResourceId*> reported;
  for (const ResourceEntry& entry : module->entries) {
    bool seen = false;
    for (const ResourceId* type : reported)
      seen = seen || type->Matches(entry.type);
    if (seen)
      continue;
    reported.push_back(&entry.type);
    if (!proc(module, entry.type, param))
      return false;
  }
  return !reported.empty();
}

}  // namespace platform
