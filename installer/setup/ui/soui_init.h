// setup's UI bootstrap: the toolkit application, its resources, the
// message-box template and the install dialog.

#ifndef INSTALLER_SETUP_UI_SOUI_INIT_H_
#define INSTALLER_SETUP_UI_SOUI_INIT_H_

#include <memory>
#include <string>

namespace SOUI {
class IImgDecoderFactory;
class SApplication;
}  // namespace SOUI

namespace installer {

// The toolkit application and its image decoder, for the life of the
// process.
class CSouiLoader {
 public:
  explicit CSouiLoader(const std::string& host_class_name);
  ~CSouiLoader();
  CSouiLoader(const CSouiLoader&) = delete;
  CSouiLoader& operator=(const CSouiLoader&) = delete;

  SOUI::SApplication* GetApp() const { return app_.get(); }

 private:
  // Deleted in this order: the application, then the decoder's name.
  std::unique_ptr<SOUI::SApplication> app_;
  std::unique_ptr<std::string> decoder_name_;
};

// Makes setup's folder the working directory, brings up the toolkit with
// setup's resources and shows the install dialog. Called once on the UI
// thread before the message loop runs; the dialog ends the loop when its
// window is destroyed.
void RunMainUI();

}  // namespace installer

#endif  // INSTALLER_SETUP_UI_SOUI_INIT_H_
