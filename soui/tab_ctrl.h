// STabCtrl ("tabctrl"): pages ("page" children) of which one is shown.
// Attributes: "curSel" (the page shown, from 0), "tabHeight" (the height
// of the row of page titles above the pages; 0: no titles, the pages fill
// the control). A click on a title selects its page.

#ifndef SOUI_TAB_CTRL_H_
#define SOUI_TAB_CTRL_H_

#include <string>

#include "soui/window.h"

namespace SOUI {

// A page of a tab control; "title" is its title.
class STabPage : public SWindow {
 public:
  const char* GetObjectClass() const override { return "page"; }
  bool IsClass(const std::string& name) const override {
    return name == "page" || SWindow::IsClass(name);
  }
  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  const std::u16string& title() const { return title_; }

 private:
  std::u16string title_;
};

class STabCtrl : public SWindow {
 public:
  const char* GetObjectClass() const override { return "tabctrl"; }
  bool IsClass(const std::string& name) const override {
    return name == "tabctrl" || SWindow::IsClass(name);
  }

  int GetItemCount() const;
  STabPage* GetItem(int index) const;
  int GetCurSel() const { return cur_sel_; }
  // Shows page `index`; false when there is no such page.
  bool SetCurSel(int index);

  bool SetAttribute(const std::string& name,
                    const std::string& value,
                    bool loading) override;
  bool ProcessSwndMessage(UINT msg,
                          WPARAM wp,
                          LPARAM lp,
                          LRESULT* result) override;
  void OnPaint(IRenderTarget* rt) override;

 private:
  // Puts the pages below the title row and shows the selected one.
  void ArrangePages();
  int TitleWidth() const;

  int cur_sel_ = 0;
  int tab_height_ = 0;
  bool arranged_ = false;
};

}  // namespace SOUI

#endif  // SOUI_TAB_CTRL_H_
