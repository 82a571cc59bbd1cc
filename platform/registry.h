#ifndef PLATFORM_REGISTRY_H_
#define PLATFORM_REGISTRY_H_

#include <stdint.h>

#include <string_view>

#include "base/files/file_path.h"

// Registry reads. The system's registry is a read-only store here: one file
// per hive, "<hive name>.reg" in the folder
//   $XDG_CONFIG_HOME/veldra-suite/registry   ($HOME/.config when unset)
// written by hand or by an installer, in the text form of registry exports:
//
//   [Software\Corvell]
//   "ChromeInstallerCleanup"="0"
//   "Count"=dword:0000002a
//
// A section names a key by its path under the hive; a line "name"="text"
// holds a REG_SZ value (\\ and \" stand for \ and "), "name"=dword:HEX a
// REG_DWORD value, and @ names the key's default value. Key paths and value
// names match in any ASCII letter case. An absent file or section is an
// absent key. Nothing here writes.
namespace platform {

enum class RegistryHive {
  kCurrentUser,  // HKEY_CURRENT_USER
};

// Value types as the system numbers them.
inline constexpr uint32_t kRegNone = 0;
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegDword = 4;

// Result codes as the system numbers them.
inline constexpr int32_t kErrorSuccess = 0;
inline constexpr int32_t kErrorFileNotFound = 2;
inline constexpr int32_t kErrorMoreData = 234;

// RegOpenKeyExW + RegQueryValueExW + RegCloseKey in one call: reads the value
// `value_name` of the key `key_path` of `hive`. On success `*type` is the
// value's type and `data` receives its bytes (REG_SZ: UTF-16LE text with
// its terminating NUL; REG_DWORD: 4 bytes), `*data_size` their count. When
// `*data_size` (the capacity of `data`) is too small, nothing is copied,
// `*data_size` is set to the size needed and kErrorMoreData returned. An
// absent key or value gives kErrorFileNotFound. `data` may be null to ask
// for the size only.
int32_t RegQueryValue(RegistryHive hive,
                      std::u16string_view key_path,
                      std::u16string_view value_name,
                      uint32_t* type,
                      uint8_t* data,
                      uint32_t* data_size);

// The file that holds `hive`.
base::FilePath RegistryHiveFile(RegistryHive hive);

}  // namespace platform

#endif  // PLATFORM_REGISTRY_H_
