/*
 * Loads the 7-Zip library with dlopen, finds its object factory by symbol name and makes archive
 * objects through it. The constructor ends with both handle and factory set or throws.
 */
#include "components/archive/bit7z/bit7z_library.h"

#include <dlfcn.h>

#include "components/archive/bit7z/bit_exception.h"

namespace bit7z {

Bit7zLibrary::Bit7zLibrary(const std::string& library_path) {
  handle_ = dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_)
    throw BitException("Failed to load the 7-zip library", kLoadLibraryFailed);
  create_object_ = reinterpret_cast<sevenzip::CreateObjectFunc>(
      dlsym(handle_, sevenzip::kCreateObjectName));
  if (!create_object_) {
    // The destructor does not run after a throw, so the handle is closed here.
    dlclose(handle_);
    handle_ = nullptr;
    throw BitException("Failed to get CreateObject function",
                       kCreateObjectMissing);
  }
}

Bit7zLibrary::~Bit7zLibrary() {
  if (handle_)
    dlclose(handle_);
}

sevenzip::Result Bit7zLibrary::CreateObject(const char* class_name,
                                            void** object) const {
  // Each object is requested with the interface version this program was built with.
  return create_object_(class_name, sevenzip::kInterfaceVersion, object);
}

}  // namespace bit7z
