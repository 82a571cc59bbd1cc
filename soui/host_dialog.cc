/*
 * Runs a host window as a dialog. DoModal creates the window if needed, disables the owner and
 * runs a nested loop. The loop ends when EndDialog, WM_CLOSE or the window's destruction calls the
 * stored quit closure. DoModal then re-enables and presents the owner and returns the result; on a
 * modeless dialog, EndDialog only hides it.
 */
#include "base/logging.h"
#include "soui/host_wnd.h"
#include "soui/modal_loop.h"

namespace SOUI {

SHostDialog::SHostDialog(std::string layout_res_id)
    : SHostWnd(std::move(layout_res_id)) {}

SHostDialog::~SHostDialog() = default;

int SHostDialog::DoModal(HWND owner) {
  DCHECK_CALLED_ON_VALID_THREAD(thread_checker_);
  if (!IsWindow()) {
    if (!Create(owner))
      return -1;
    SendMessage(WM_INITDIALOG, 0, 0);
  }
  // A dialog ended during WM_INITDIALOG, or whose window is already gone, returns at once and is
  // never shown.
  if (ended_ || !IsWindow()) {
    if (IsWindow())
      DestroyWindow();
    return result_;
  }
  // The owner given at creation wins over the one passed here.
  HWND parent = owner_ ? owner_ : owner;
  if (parent)
    parent->EnableWindow(false);
  native_->SetModal(true);
  ShowWindow(SW_SHOWNORMAL);
  modal_running_ = true;
  // These weak pointers tell whether the dialog or its owner was destroyed while the loop ran.
  base::WeakPtr<SNativeWnd> alive = GetWeakPtr();
  base::WeakPtr<SNativeWnd> parent_alive =
      parent ? parent->GetWeakPtr() : base::WeakPtr<SNativeWnd>();
  RunModalLoop([this](std::function<void()> quit) { quit_ = std::move(quit); });
  // The dialog object is gone, so no member may be touched.
  if (!alive.get())
    return IDCANCEL_RESULT;
  modal_running_ = false;
  quit_ = nullptr;
  if (SNativeWnd* p = parent_alive.get()) {
    p->EnableWindow(true);
    if (p->IsWindowVisible())
      p->GetNative()->Present();
  }
  if (IsWindow())
    DestroyWindow();
  return result_;
}

void SHostDialog::EndDialog(int result) {
  if (ended_)
    return;
  ended_ = true;
  result_ = result;
  if (modal_running_) {
    if (quit_)
      quit_();
    return;
  }
  // Modeless: the window stays, hidden.
  ShowWindow(SW_HIDE);
}

LRESULT SHostDialog::DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    EndDialog(IDCANCEL_RESULT);
    return 0;
  }
  // The quit closure is copied first because the base destroy handling may clear or replace quit_.
  if (msg == WM_DESTROY && modal_running_ && quit_) {
    // A modal dialog whose window goes ends its run.
    auto quit = quit_;
    SHostWnd::DefWindowProc(msg, wp, lp);
    quit();
    return 0;
  }
  return SHostWnd::DefWindowProc(msg, wp, lp);
}

}  // namespace SOUI
