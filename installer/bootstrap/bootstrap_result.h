#ifndef INSTALLER_BOOTSTRAP_BOOTSTRAP_RESULT_H_
#define INSTALLER_BOOTSTRAP_BOOTSTRAP_RESULT_H_

#include <stdint.h>

namespace installer {

// The result of a step; the last one becomes the exit code unless setup
// ran, whose exit code is passed on.
using Result = uint32_t;

inline constexpr Result kSuccess = 0;
inline constexpr Result kSplitCommandLineFailed = 101;
inline constexpr Result kSetupCommandTooLong = 105;
inline constexpr Result kStartSetupFailed = 106;
inline constexpr Result kWaitForSetupFailed = 107;
inline constexpr Result kPathTooLong = 108;
inline constexpr Result kCreateWorkDirFailed = 109;
inline constexpr Result kArchiveResourcesFailed = 112;
inline constexpr Result kSetupResourcesFailed = 113;
inline constexpr Result kExpandSetupFailed = 115;
inline constexpr Result kNoSetupCabinet = 116;
inline constexpr Result kWorkDirSecurityFailed = 117;
// A settings resource ("BS") could not be written beside setup.
inline constexpr Result kSettingsResourcesFailed = 118;

}  // namespace installer

#endif  // INSTALLER_BOOTSTRAP_BOOTSTRAP_RESULT_H_
