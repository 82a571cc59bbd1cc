#include "launcher/ui/status_line.h"

#include "base/logging.h"
#include "base/strings/utf_string_conversions.h"
#include "soui/window.h"

namespace {

constexpr char16_t kEllipsis[] = u"…";

// Whether the text `line` shows now is drawn within its width.
bool TextFits(const SOUI::SWindow* line) {
  const SOUI::CRect ink = line->GetTextInkRect();
  const SOUI::CRect& box = line->GetWindowRect();
  return ink.IsRectEmpty() || (ink.left >= box.left && ink.right <= box.right);
}

// The first `length` code units of `text`, never ending inside a surrogate
// pair nor in blanks, followed by the ellipsis.
std::u16string HeadWithEllipsis(const std::u16string& text, size_t length) {
  if (length > 0 && length < text.size() && (text[length] & 0xFC00) == 0xDC00)
    --length;
  while (length > 0 && text[length - 1] == u' ')
    --length;
  return text.substr(0, length) + kEllipsis;
}

}  // namespace

void SetStatusLineText(SOUI::SWindow* line, const std::u16string& text) {
  line->SetWindowText(text);
  if (line->GetWindowRect().Width() <= 0 || TextFits(line))
    return;
  LOG(INFO) << "status line: " << base::UTF16ToUTF8(text);
  // The longest start that fits with the ellipsis: `fits` is known to fit
  // (the ellipsis alone is taken to), `too_long` is known not to.
  size_t fits = 0;
  size_t too_long = text.size();
  while (too_long - fits > 1) {
    const size_t middle = fits + (too_long - fits) / 2;
    line->SetWindowText(HeadWithEllipsis(text, middle));
    if (TextFits(line))
      fits = middle;
    else
      too_long = middle;
  }
  line->SetWindowText(HeadWithEllipsis(text, fits));
}
