/*
 * STabCtrl numbers only the children that answer to the "page" class, so other children are
 * skipped when counting and indexing. The selection comes from SetCurSel or the "curSel"
 * attribute. ArrangePages places every page below the title row with size "-2,-2" and shows only
 * the selected one. While loading, the attributes are only stored, and WM_CREATE does the first
 * arrangement. OnPaint draws the title row as cells of equal width, and a click in that row picks
 * a page by its x offset.
 */
#include "soui/tab_ctrl.h"

#include <stdlib.h>

#include "base/strings/utf_string_conversions.h"

namespace SOUI {

bool STabPage::SetAttribute(const std::string& name,
                            const std::string& value,
                            bool loading) {
  if (name == "title") {
    title_ = base::UTF8ToUTF16(value);
    return true;
  }
  return SWindow::SetAttribute(name, value, loading);
}

int STabCtrl::GetItemCount() const {
  int count = 0;
  for (const auto& child : children()) {
    if (child->IsClass("page"))
      ++count;
  }
  return count;
}

// Indices count pages only: for children [page, window, page], index 1 returns the third child. A
// negative or too large index matches nothing and gives null.
STabPage* STabCtrl::GetItem(int index) const {
  int i = 0;
  for (const auto& child : children()) {
    if (!child->IsClass("page"))
      continue;
    if (i++ == index)
      return static_cast<STabPage*>(child.get());
  }
  return nullptr;
}

bool STabCtrl::SetCurSel(int index) {
  // A rejected index leaves cur_sel_ and the page layout unchanged.
  if (index < 0 || index >= GetItemCount())
    return false;
  cur_sel_ = index;
  ArrangePages();
  Invalidate();
  return true;
}

void STabCtrl::ArrangePages() {
  // The offset is the tab height itself; for example, tabHeight 24 gives "0,24".
  const std::string pos = "0," + std::to_string(tab_height_);
  for (int i = 0; i < GetItemCount(); ++i) {
    STabPage* page = GetItem(i);
    // The loading flag is true only on the first pass, before arranged_ is set; every later call
    // passes false.
    page->SetAttribute("pos", pos, !arranged_);
    page->SetAttribute("size", "-2,-2", !arranged_);
    page->SetVisible(i == cur_sel_, arranged_);
  }
  arranged_ = true;
  RequestRelayout();
}

bool STabCtrl::SetAttribute(const std::string& name,
                            const std::string& value,
                            bool loading) {
  if (name == "curSel") {
    // atoi turns non-numeric text into 0.
    cur_sel_ = atoi(value.c_str());
    if (!loading)
      SetCurSel(cur_sel_);
    return true;
  }
  if (name == "tabHeight") {
    tab_height_ = atoi(value.c_str());
    if (!loading)
      ArrangePages();
    return true;
  }
  return SWindow::SetAttribute(name, value, loading);
}

int STabCtrl::TitleWidth() const {
  // The width is the same for every title, whatever its text.
  return Scaled(96);
}

bool STabCtrl::ProcessSwndMessage(UINT msg,
                                  WPARAM wp,
                                  LPARAM lp,
                                  LRESULT* result) {
  if (msg == WM_CREATE) {
    // The pages exist now: place them and show the selected one.
    ArrangePages();
    return false;
  }
  if (msg == WM_LBUTTONDOWN && tab_height_ > 0) {
    const CPoint pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    const CRect& r = GetWindowRect();
    // The click lies in the title row, so its page is the x offset divided by the cell width: with
    // a width of 96, an offset of 200 gives 200/96 = 2. A click past the last title still returns
    // true even though SetCurSel rejects the index.
    if (pt.y < r.top + Scaled(tab_height_)) {
      SetCurSel((pt.x - r.left) / TitleWidth());
      return true;
    }
  }
  return SWindow::ProcessSwndMessage(msg, wp, lp, result);
}

void STabCtrl::OnPaint(IRenderTarget* rt) {
  SWindow::OnPaint(rt);
  if (tab_height_ <= 0)
    return;
  const CRect& r = GetWindowRect();
  for (int i = 0; i < GetItemCount(); ++i) {
    CRect title(r.left + i * TitleWidth(), r.top,
                r.left + (i + 1) * TitleWidth(), r.top + Scaled(tab_height_));
    // The selected title gets a different fill colour from the others.
    rt->FillRect(title, i == cur_sel_ ? 0xFFFFFFFF : 0xFFE5EAF4);
    DrawText(rt, GetItem(i)->title(), title);
  }
}

}  // namespace SOUI
