#ifndef LAUNCHER_PACK_VERSION_H_
#define LAUNCHER_PACK_VERSION_H_

#include <stdint.h>

#include <string>

// The number a patch file's head carries for the version it brings, shared
// by the patch applier and the tool that writes patch files:
// "2.3.45" -> 0x0203002D; fewer than three numbers -> 0x01000000.
uint32_t PackVersion(const std::string& version);

#endif  // LAUNCHER_PACK_VERSION_H_
