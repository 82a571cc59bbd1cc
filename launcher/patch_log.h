// The patch applier's messages: printf-style narrow text to standard output
// and, when a sink is set, to it at level 0 (info) or 2 (error).

#ifndef LAUNCHER_PATCH_LOG_H_
#define LAUNCHER_PATCH_LOG_H_

#include <string>

#include "launcher/exe_patch_callback.h"

// The process-wide message sink (null: standard output only).
void SetPatchLogSink(ExePatchCallbackInterface* sink);

void PatchLogInfo(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
void PatchLogError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// Hands `text` to the sink only.
void PatchNotify(int level, const std::u16string& text);

#endif  // LAUNCHER_PATCH_LOG_H_
