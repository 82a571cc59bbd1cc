/*
 * Packs a dotted three-number version into 8-bit major, 8-bit minor and 16-bit build fields, with
 * a fixed fallback.
 */
#include "launcher/pack_version.h"

#include <stdio.h>

uint32_t PackVersion(const std::string& version) {
  int major = 0, minor = 0, build = 0;
  if (sscanf(version.c_str(), "%d.%d.%d", &major, &minor, &build) != 3)
    return 0x01000000;
  return (static_cast<uint32_t>(major) & 0xFF) << 24 |
         (static_cast<uint32_t>(minor) & 0xFF) << 16 |
         (static_cast<uint32_t>(build) & 0xFFFF);
}
