// The install dialog: the agreement box and link, the custom-install panel
// with the install directory, the install and start buttons, the footer's
// form and installing views. Its rules live in MainDlgLogic; this class is
// their window.

#ifndef INSTALLER_SETUP_UI_MAIN_DLG_H_
#define INSTALLER_SETUP_UI_MAIN_DLG_H_

#include <memory>
#include <string>

#include "installer/setup/main_dlg_logic.h"
#include "soui/dpi.h"
#include "soui/host_wnd.h"

namespace SOUI {
class SCheckBox;
class SEdit;
}  // namespace SOUI

namespace installer {

// Created on the heap by RunMainUI; deletes itself after its window's
// final message.
class CMainDlg : public SOUI::SHostWnd,
                 public SOUI::SDpiHandler<CMainDlg>,
                 public MainDlgView {
 public:
  CMainDlg();
  ~CMainDlg() override;

  // SHostWnd:
  bool ProcessWindowMessage(SOUI::HWND hwnd,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override;
  bool OnEvent(SOUI::EventArgs* event) override;
  void OnFinalMessage(SOUI::HWND hwnd) override;

  // MainDlgView:
  std::string GetPathText() override;
  void SetPathText(const std::string& text) override;
  void SetWarningTip(const std::string& text) override;
  void SetFreeSpaceText(const std::string& text) override;
  void SetNeedSpaceText(const std::string& text) override;
  bool IsEulaChecked() override;
  void SetEulaChecked(bool checked) override;
  void ShowInstallingView(bool installing) override;
  void ShowStartButton() override;
  void ShowMessage(const std::string& text) override;
  void DestroyWindow() override;

 protected:
  // SDpiHandler:
  bool IsFollowDpi() override;
  void OnScaleChanged(int scale, const SOUI::CRect& rect) override;

 private:
  void OnInitDialog();
  // The close confirmation; OK destroys the window.
  void OnClose();
  void OnCustomInstall();
  void OnAgreement();
  void OnSetPath();
  void SetText(const std::string& control, const std::string& text);
  // Shows or hides a footer panel, taking room only while shown.
  void ShowPanel(const std::string& name, bool show);
  // Keeps the footer's panels at the bottom of the face.
  void PlaceFooter();

  MainDlgLogic logic_;
};

}  // namespace installer

#endif  // INSTALLER_SETUP_UI_MAIN_DLG_H_
