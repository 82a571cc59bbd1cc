#ifndef PLATFORM_MESSAGE_BOX_H_
#define PLATFORM_MESSAGE_BOX_H_

#include <string_view>

// Button sets, icons and default buttons of a message box (the system's
// values).
inline constexpr unsigned MB_OK = 0x00000000u;
inline constexpr unsigned MB_OKCANCEL = 0x00000001u;
inline constexpr unsigned MB_YESNOCANCEL = 0x00000003u;
inline constexpr unsigned MB_YESNO = 0x00000004u;
inline constexpr unsigned MB_ICONERROR = 0x00000010u;
inline constexpr unsigned MB_ICONHAND = MB_ICONERROR;
inline constexpr unsigned MB_ICONQUESTION = 0x00000020u;
inline constexpr unsigned MB_ICONWARNING = 0x00000030u;
inline constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
inline constexpr unsigned MB_ICONINFORMATION = 0x00000040u;
inline constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;
inline constexpr unsigned MB_DEFBUTTON1 = 0x00000000u;
inline constexpr unsigned MB_DEFBUTTON2 = 0x00000100u;
inline constexpr unsigned MB_DEFBUTTON3 = 0x00000200u;
inline constexpr unsigned MB_TYPEMASK = 0x0000000Fu;
inline constexpr unsigned MB_ICONMASK = 0x000000F0u;
inline constexpr unsigned MB_DEFMASK = 0x00000F00u;
inline constexpr unsigned MB_SETFOREGROUND = 0x00010000u;

// Results: the button that closed the box.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

namespace platform {

// Shows a modal message box with `text`, `caption` and the buttons and icon
// of `type`, owned by `owner` (a window of the toolkit, or null), and
// returns the button pressed.
//
// In a program with a window toolkit the toolkit's modal dialog answers
// (see SetMessageBoxHandler). A program without one (the workers) writes
// the box to standard error as "caption: text" and returns the default
// button (per MB_DEFBUTTONn) at once.
int MessageBoxW(void* owner,
                std::u16string_view text,
                std::u16string_view caption,
                unsigned type);

// The same with narrow (UTF-8) texts.
int MessageBoxA(void* owner,
                std::string_view text,
                std::string_view caption,
                unsigned type);

// The dialog that shows message boxes: set by the window toolkit's
// application object while it exists; null restores standard error.
using MessageBoxHandler = int (*)(void* owner,
                                  std::u16string_view text,
                                  std::u16string_view caption,
                                  unsigned type);
void SetMessageBoxHandler(MessageBoxHandler handler);

}  // namespace platform

using platform::MessageBoxA;
using platform::MessageBoxW;

#endif  // PLATFORM_MESSAGE_BOX_H_
