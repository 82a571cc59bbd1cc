/*
 * Formats printf-style messages, writes each to standard output and flushes at once, then hands
 * it, converted by platform::AnsiToUTF16, to the sink that SetPatchLogSink set; PatchNotify
 * reaches the sink alone.
 */
#include "launcher/patch_log.h"

#include <cstdarg>
#include <cstdio>

#include "platform/code_page.h"

namespace {

ExePatchCallbackInterface* g_patch_sink = nullptr;

void PatchLogV(int level, const char* format, va_list args) {
  char stack_text[2048];
  va_list copy;
  // vsnprintf uses up a va_list, so the first try works on a copy and keeps `args` for a second
  // pass when the text is longer.
  va_copy(copy, args);
  int needed = vsnprintf(stack_text, sizeof(stack_text), format, copy);
  va_end(copy);
  std::string text;
  if (needed >= static_cast<int>(sizeof(stack_text))) {
    // Room for the trailing NUL: 3000 needed gives 3001 bytes, cut back to 3000 after.
    text.resize(static_cast<size_t>(needed) + 1);
    vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(needed));
  } else if (needed > 0) {
    text.assign(stack_text, static_cast<size_t>(needed));
  }
  fputs(text.c_str(), stdout);
  fflush(stdout);
  if (g_patch_sink)
    g_patch_sink->OnPatchMessage(level, platform::AnsiToUTF16(text));
}

}  // namespace

void SetPatchLogSink(ExePatchCallbackInterface* sink) {
  g_patch_sink = sink;
}

void PatchLogInfo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PatchLogV(ExePatchCallbackInterface::kInfo, format, args);
  va_end(args);
}

void PatchLogError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  PatchLogV(ExePatchCallbackInterface::kError, format, args);
  va_end(args);
}

void PatchNotify(int level, const std::u16string& text) {
  if (g_patch_sink)
    g_patch_sink->OnPatchMessage(level, text);
}
