#include "installer/setup/ui/eula_html_dialog.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "components/webview/client/mb_binding.h"
#include "components/webview/client/open_mb_web_view.h"
#include "components/webview/linked_entry_points.h"
#include "components/webview/mb.h"
#include "installer/setup/agreement_page.h"
#include "platform/key_codes.h"
#include "soui/app.h"
#include "soui/event.h"
#include "soui/host_wnd.h"

namespace installer {

namespace {

// The query by which the page hands back its return value and closes.
constexpr int kCloseQuery = 0x4555;  // "EU"
constexpr char kClosePrefix[] = "close:";
constexpr char kPageViewClass[] = "eulaWebView";
constexpr char kPageViewName[] = "eula_page";

// `text` as a script string literal that cannot end its script element.
std::string ScriptString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      default:
        if (c < 0x20) {
          char escaped[8];
          snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// Keys that stay with the dialog instead of reaching the page: function
// keys (F12 would open the page inspector), Alt and Insert.
bool KeyStaysWithDialog(SOUI::WPARAM key) {
  return key == platform::kKeyCodeAlt || key == platform::kKeyCodeInsert ||
         (key >= platform::kKeyCodeF1 && key <= platform::kKeyCodeF24);
}

// The dialog's window: the layout "XML_EULA_DLG", a caption strip over the
// page's web view. Serves setup's "res" pages with the host object put in,
// and ends with the outcome the page hands back.
class EulaWindow : public SOUI::SHostDialog {
 public:
  EulaWindow(const std::string& url, const std::string& param)
      : SOUI::SHostDialog("LAYOUT:XML_EULA_DLG"), url_(url), param_(param) {}

  EulaHTMLDialog::Outcome outcome() const { return outcome_; }

  // Whether the page's view exists (the web-view layer made it).
  bool HasPageView() const {
    auto* page = FindChildByName2<OpenMBWebView>(kPageViewName);
    return page && page->view();
  }

  // The page closed with `return_value`.
  void OnPageClosed(const std::string& return_value) {
    if (return_value == "1")
      outcome_ = EulaHTMLDialog::OUTCOME_ACCEPTED_NO_STATISTICS;
    else if (return_value == "6")
      outcome_ = EulaHTMLDialog::OUTCOME_ACCEPTED;
    else
      outcome_ = EulaHTMLDialog::OUTCOME_NONE;
    EndDialog(0);
  }

  bool ProcessWindowMessage(SOUI::HWND hwnd,
                            SOUI::UINT msg,
                            SOUI::WPARAM wp,
                            SOUI::LPARAM lp,
                            SOUI::LRESULT& result) override {
    if (msg != SOUI::WM_INITDIALOG)
      return false;
    // The page loads now and takes the keys from the start.
    if (SOUI::SWindow* page = FindChildByName(kPageViewName)) {
      page->SetAttribute("url", url_, false);
      page->SetFocus();
    }
    result = 0;
    return true;
  }

  bool OnEvent(SOUI::EventArgs* event) override {
    if (event->GetID() == SOUI::EVT_CMD && event->nameFrom == "btn_close") {
      EndDialog(0);
      return true;
    }
    return SOUI::SHostDialog::OnEvent(event);
  }

  // Escape closes the dialog without an answer, as a close request of the
  // window system does, whatever the page does with the key.
  bool OnHostKeyDown(unsigned windows_key) override {
    if (windows_key != platform::kKeyCodeEscape)
      return false;
    PostMessage(SOUI::WM_CLOSE, 0, 0);
    return true;
  }

  // The "res" pages, HTML ones with the host object at the start of their
  // head.
  static mbBool OnRes(void* param,
                      const char* url,
                      const void** data,
                      size_t* size,
                      const char** mime_type) {
    auto* self = static_cast<EulaWindow*>(param);
    ResPage page;
    if (!LoadResPage(url, &page))
      return false;
    self->served_.assign(static_cast<const char*>(page.data), page.size);
    if (strcmp(page.mime_type, "text/html") == 0) {
      const size_t head = self->served_.find("<head>");
      const size_t at = head == std::string::npos ? 0 : head + strlen("<head>");
      self->served_.insert(at, self->HostScript());
    }
    *data = self->served_.data();
    *size = self->served_.size();
    *mime_type = page.mime_type;
    return true;
  }

 private:
  // The host object the page talks to: the argument, the return value and
  // a close that reports it.
  std::string HostScript() const {
    return "<script>window.dialogArguments=" + ScriptString(param_) +
           ";window.returnValue=undefined;window.close=function(){"
           "var v=window.returnValue;window.mbQuery(" +
           std::to_string(kCloseQuery) + ",\"" + kClosePrefix +
           "\"+(v===undefined||v===null?\"\":String(v)),function(){});};"
           "</script>";
  }

  const std::string url_;
  const std::string param_;
  EulaHTMLDialog::Outcome outcome_ = EulaHTMLDialog::OUTCOME_NONE;
  std::string served_;  // the bytes of the last page served
};

// The page's web view: the toolkit's web-view control that also takes the
// page's close query and keeps the dialog's own keys.
class EulaPageView : public OpenMBWebView {
 public:
  const char* GetObjectClass() const override { return kPageViewClass; }
  bool IsClass(const std::string& name) const override {
    return name == kPageViewClass || OpenMBWebView::IsClass(name);
  }

  // Called once the view exists: the agreement is an opaque page on white,
  // as a system HTML dialog shows it, so that parts of a page (or of its
  // frame) without a background of their own are repainted white when they
  // scroll instead of keeping what was there before.
  void RegisterViewCallbacks() override {
    OpenMBWebView::RegisterViewCallbacks();
    const MbApi& mb = BindMiniblink();
    mb.mbSetTransparent(view(), false);
    mb.mbOnJsQuery(view(), &OnPageQuery, this);
  }

  bool ProcessSwndMessage(SOUI::UINT msg,
                          SOUI::WPARAM wp,
                          SOUI::LPARAM lp,
                          SOUI::LRESULT* result) override {
    if ((msg == SOUI::WM_KEYDOWN || msg == SOUI::WM_KEYUP) &&
        KeyStaysWithDialog(wp)) {
      // Such a key skips the view's handling on purpose, which would hand
      // it to the page, and takes the plain window's.
      // NOLINTNEXTLINE(bugprone-parent-virtual-call): keeps it from the page.
      return SOUI::SWindow::ProcessSwndMessage(msg, wp, lp, result);
    }
    return OpenMBWebView::ProcessSwndMessage(msg, wp, lp, result);
  }

 private:
  static void OnPageQuery(mbWebView view,
                          void* param,
                          void* es,
                          int64_t query_id,
                          int custom_msg,
                          const char* request) {
    if (custom_msg != kCloseQuery || !request ||
        strncmp(request, kClosePrefix, strlen(kClosePrefix)) != 0) {
      OpenMBWebView::OnJsQuery(view, param, es, query_id, custom_msg, request);
      return;
    }
    auto* self = static_cast<EulaPageView*>(param);
    BindMiniblink().mbResponseQuery(view, query_id, custom_msg, "ok");
    if (auto* dialog = dynamic_cast<EulaWindow*>(self->GetHostHwnd()))
      dialog->OnPageClosed(request + strlen(kClosePrefix));
  }
};

}  // namespace

EulaHTMLDialog::EulaHTMLDialog(std::string url, std::string param)
    : url_(std::move(url)), param_(std::move(param)) {
  // The web-view layer is linked into setup itself rather than bound from a
  // library beside it: setup runs from the bootstrap's work folder, which
  // holds no miniblink.dll, and the agreement must open from there too.
  UseLinkedMiniblink(&webview::FindLinkedEntryPoint);
  BindMiniblink();
  if (SOUI::SApplication* app = SOUI::SApplication::getSingletonPtr()) {
    app->RegisterWindowClass(kPageViewClass, "mbWebView",
                             [] { return std::make_unique<EulaPageView>(); });
  }
}

EulaHTMLDialog::~EulaHTMLDialog() = default;

EulaHTMLDialog::Outcome EulaHTMLDialog::ShowModal(SOUI::HWND owner) {
  if (url_.empty() || !BindMiniblink().usable)
    return OUTCOME_NONE;
  EulaWindow window(url_, param_);
  // At the layout scale of the window it opens over, as message boxes are.
  window.SetScale(SOUI::LayoutScaleOf(owner));
  mbSetResHandler(&EulaWindow::OnRes, &window);
  Outcome outcome = OUTCOME_NONE;
  if (window.Create(owner) && window.HasPageView()) {
    window.SendMessage(SOUI::WM_INITDIALOG, 0, 0);
    window.CenterWindow(owner);
    window.DoModal(owner);
    outcome = window.outcome();
  } else if (window.IsWindow()) {
    // Without a web view there is no agreement dialog.
    window.DestroyWindow();
  }
  mbSetResHandler(nullptr, nullptr);
  return outcome;
}

}  // namespace installer
