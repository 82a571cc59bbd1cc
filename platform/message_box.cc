/*
 * Routes message boxes either to a dialog handler installed with SetMessageBoxHandler or, when
 * none is set, to one line on standard error with an immediate default answer. MessageBoxW passes
 * UTF-16 text straight to the handler; otherwise it converts to UTF-8 and falls through to
 * MessageBoxA, which prints. The handler is one shared pointer that every call reads afresh.
 */
#include "platform/message_box.h"

#include <stdio.h>

#include <string>

#include "base/strings/utf_string_conversions.h"

namespace platform {

namespace {

// The low four bits of type pick a row of buttons and bits 8 to 11 the default column. For
// example, MB_YESNO | MB_DEFBUTTON2 (0x104) gives row 4, column 1: IDNO.
int DefaultButton(unsigned type) {
  static constexpr int kButtons[][3] = {
      {IDOK, IDOK, IDOK},          // MB_OK
      {IDOK, IDCANCEL, IDCANCEL},  // MB_OKCANCEL
      {IDOK, IDOK, IDOK},          // 2: abort/retry/ignore, unused
      {IDYES, IDNO, IDCANCEL},     // MB_YESNOCANCEL
      {IDYES, IDNO, IDNO},         // MB_YESNO
  };
  unsigned buttons = type & MB_TYPEMASK;
  // Button sets beyond the table's five rows answer IDOK.
  if (buttons >= sizeof(kButtons) / sizeof(kButtons[0]))
    return IDOK;
  unsigned index = (type & MB_DEFMASK) >> 8;
  // Only three columns exist, so a larger selector counts as the first button.
  if (index > 2)
    index = 0;
  return kButtons[buttons][index];
}

MessageBoxHandler g_handler = nullptr;

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  g_handler = handler;
}

int MessageBoxA(void* owner,
                std::string_view text,
                std::string_view caption,
                unsigned type) {
  if (g_handler) {
    return g_handler(owner, base::UTF8ToUTF16(text), base::UTF8ToUTF16(caption),
                     type);
  }
  std::string line;
  line.append(caption);
  line.append(": ");
  line.append(text);
  line.push_back('\n');
  fwrite(line.data(), 1, line.size(), stderr);
  fflush(stderr);
  return DefaultButton(type);
}

int MessageBoxW(void* owner,
                std::u16string_view text,
                std::u16string_view caption,
                unsigned type) {
  if (g_handler)
    return g_handler(owner, text, caption, type);
  return MessageBoxA(owner, base::UTF16ToUTF8(text), base::UTF16ToUTF8(caption),
                     type);
}

}  // namespace platform
