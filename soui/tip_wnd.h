// STipWnd: the tool tip of a host window's controls. The toolkit draws it,
// in its own font at the layout scale of the window it belongs to (a
// window at scale 100 on a display of GDK scale 2 gets a tip of the same
// device size as on a display of scale 1). The host window shows it below
// the pointer once the pointer rests on a control that has a tip, and
// drops it when the pointer moves to another control or presses.

#ifndef SOUI_TIP_WND_H_
#define SOUI_TIP_WND_H_

#include <string>

#include "soui/host_wnd.h"

namespace SOUI {

class STipWnd : public SHostWnd {
 public:
  STipWnd();
  ~STipWnd() override;

  // Makes the tip window showing `text` at layout scale `scale`, owned by
  // `owner`; hidden. False when it could not be made.
  bool Create(SHostWnd* owner, const std::u16string& text, int scale);
  const std::u16string& text() const { return text_; }

 private:
  std::u16string text_;
};

}  // namespace SOUI

#endif  // SOUI_TIP_WND_H_
