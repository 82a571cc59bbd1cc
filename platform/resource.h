#ifndef PLATFORM_RESOURCE_H_
#define PLATFORM_RESOURCE_H_

#include <stdint.h>

#include <string>
#include <string_view>

#include "base/files/file_path.h"

// Embedded resources: typed, named blobs carried by an executable, a shared
// library or any file, looked up the way the system's resource functions do.
//
// How a program gets resources
//   1. Write a manifest, one resource a line:
//        TYPE NAME FILE [LANGUAGE]
//      TYPE and NAME are texts ("LAYOUT", "XML_MAINWND", "CORVELL-QV.7Z")
//      or numbers ("#23", "23", or the well-known type names RT_ICON,
//      RT_GROUP_ICON, RT_HTML, RT_MANIFEST, RT_RCDATA). FILE is relative to
//      the manifest's folder; put it in double quotes when it holds blanks.
//      LANGUAGE is a number, 1033 when absent. Blank lines and lines that
//      begin with ";" are skipped. A line
//        ICON NAME FILE.ico [LANGUAGE]
//      splits an icon file into RT_ICON images and an RT_GROUP_ICON entry
//      NAME that lists them, as the system's resource compiler does.
//   2. In CMake: suite_add_resources(<target> <manifest>) compiles the
//      manifest with tools/resource_compiler (suite_rc) and links the table
//      into the executable or shared library (an ELF note "QVRSRC").
//   3. Or attach a table to a file that is already built:
//        suite_rc attach FILE MANIFEST
//      appends the table with a trailer at the end of FILE (an earlier
//      attached table is replaced). A program finds an attached table in
//      its own file, beside the linked one.
//
// How a program reads them
//   ResourceModule module = GetExecutableModule();      // own executable
//   ResourceModule lib = LoadLibrary("soui-sys-resource.dll");
//   ResourceModule file = LoadLibraryAsDatafile(path);  // any file
//   ResourceHandle res = FindResource(module, "XML_MAINWND", "LAYOUT");
//   const void* bytes = LoadResource(module, res);
//   uint32_t size = SizeofResource(module, res);
//   EnumResourceNames(module, "B7", &Callback, param);
//
// Texts of types and names are stored upper-cased (ASCII letters) and
// compared without regard to ASCII letter case. A text "#N" with decimal
// digits N names the number N. Names are enumerated texts first (in
// upper-cased code-unit order), then numbers (ascending); types likewise.
// A module stays valid until FreeLibrary; the executable's module lives for
// the whole process. Resource bytes stay valid as long as their module.
// Every function here is safe to call from any thread.
namespace platform {

// A resource type or name: a text or a 16-bit number (MAKEINTRESOURCE).
class ResourceId {
 public:
  ResourceId() = default;
  // "#23" becomes the number 23; other texts are kept as they are given.
  ResourceId(std::u16string_view text);  // NOLINT(google-explicit-constructor)
  ResourceId(const char16_t* text);      // NOLINT(google-explicit-constructor)
  ResourceId(std::string_view utf8);     // NOLINT(google-explicit-constructor)
  ResourceId(const char* utf8);          // NOLINT(google-explicit-constructor)

  static ResourceId FromNumber(uint16_t number);

  bool is_number() const { return is_number_; }
  uint16_t number() const { return number_; }
  // The text; empty for a number.
  const std::u16string& text() const { return text_; }

  // The text as UTF-8, or "#N" for a number.
  std::string ToString() const;

  // Same number, or texts equal without regard to ASCII letter case.
  bool Matches(const ResourceId& other) const;

 private:
  bool is_number_ = false;
  uint16_t number_ = 0;
  std::u16string text_;
};

// MAKEINTRESOURCE.
inline ResourceId MakeIntResource(uint16_t number) {
  return ResourceId::FromNumber(number);
}

// Well-known resource types.
inline constexpr uint16_t kRtIcon = 3;
inline constexpr uint16_t kRtRcdata = 10;
inline constexpr uint16_t kRtGroupIcon = 14;
inline constexpr uint16_t kRtHtml = 23;
inline constexpr uint16_t kRtManifest = 24;

// The language the resource compiler gives when a manifest line names none
// (English, United States).
inline constexpr uint16_t kDefaultResourceLanguage = 1033;

struct ResourceModuleData;
struct ResourceEntry;
// HMODULE: null when a load failed.
using ResourceModule = const ResourceModuleData*;
// HRSRC: null when a lookup failed.
using ResourceHandle = const ResourceEntry*;

// The running executable (GetModuleHandleW(nullptr)): its linked table and
// a table attached to its file. Never null; a program without resources
// gets a module without resources. Not to be freed.
ResourceModule GetExecutableModule();

// Loads a shared library (LoadLibraryW) and gives its resources. A bare
// name is looked for in the running executable's folder first, then along
// the loader's search path. Null when it does not load.
ResourceModule LoadLibrary(std::string_view name_or_path);

// Maps any file for its resources only (LoadLibraryExW with
// LOAD_LIBRARY_AS_DATAFILE): nothing is run. Null when it cannot be read.
ResourceModule LoadLibraryAsDatafile(const base::FilePath& path);

// Releases a module from LoadLibrary or LoadLibraryAsDatafile. The
// executable's module and null are ignored.
void FreeLibrary(ResourceModule module);

// The file that `module` was read from.
base::FilePath GetModuleFileName(ResourceModule module);

// The resource `name` of `type`, in the first language the table holds for
// it. Null when there is none.
ResourceHandle FindResource(ResourceModule module,
                            const ResourceId& name,
                            const ResourceId& type);
// The same with an exact language.
ResourceHandle FindResourceEx(ResourceModule module,
                              const ResourceId& type,
                              const ResourceId& name,
                              uint16_t language);

// The bytes and size of a found resource (LoadResource + LockResource,
// SizeofResource). Null and 0 for a null handle.
const void* LoadResource(ResourceModule module, ResourceHandle resource);
uint32_t SizeofResource(ResourceModule module, ResourceHandle resource);

// Enumeration callbacks: answering false stops the enumeration.
using EnumResNameProc = bool (*)(ResourceModule module,
                                 const ResourceId& type,
                                 const ResourceId& name,
                                 intptr_t param);
using EnumResTypeProc = bool (*)(ResourceModule module,
                                 const ResourceId& type,
                                 intptr_t param);

// Calls `proc` once per name of `type`. False when the module holds no
// resource of that type or when the callback stopped the enumeration
// (the system's ERROR_RESOURCE_TYPE_NOT_FOUND and
// ERROR_RESOURCE_ENUM_USER_STOP).
bool EnumResourceNames(ResourceModule module,
                       const ResourceId& type,
                       EnumResNameProc proc,
                       intptr_t param);

// Calls `proc` once per resource type. False when the module holds no
// resources or the callback stopped the enumeration.
bool EnumResourceTypes(ResourceModule module,
                       EnumResTypeProc proc,
                       intptr_t param);

}  // namespace platform

#endif  // PLATFORM_RESOURCE_H_
