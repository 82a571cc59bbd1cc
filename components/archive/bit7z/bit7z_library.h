#ifndef COMPONENTS_ARCHIVE_BIT7Z_BIT7Z_LIBRARY_H_
#define COMPONENTS_ARCHIVE_BIT7Z_BIT7Z_LIBRARY_H_

#include <string>

#include "components/archive/seven_zip_interface.h"

namespace bit7z {

// The 7-Zip library file, loaded at run time; it stays loaded while this
// object lives.
class Bit7zLibrary {
 public:
  // Loads `library_path` (as given to the system loader: a name with a "/"
  // is a path, "./7za.dll" the file in the current directory). Throws
  // BitException "Failed to load the 7-zip library" when the file cannot be
  // loaded and "Failed to get CreateObject function" when it lacks the
  // object factory.
  explicit Bit7zLibrary(const std::string& library_path = "./7za.dll");
  ~Bit7zLibrary();
  Bit7zLibrary(const Bit7zLibrary&) = delete;
  Bit7zLibrary& operator=(const Bit7zLibrary&) = delete;

  // Makes an object of `class_name` through the library's factory.
  sevenzip::Result CreateObject(const char* class_name, void** object) const;

 private:
  void* handle_ = nullptr;
  sevenzip::CreateObjectFunc create_object_ = nullptr;
};

}  // namespace bit7z

#endif  // COMPONENTS_ARCHIVE_BIT7Z_BIT7Z_LIBRARY_H_
