// The launcher's UI bootstrap: the working directory, the toolkit
// application with its render factory and image decoder, the toolkit's
// optional system resources, the launcher's own UI resources, and the main
// window with the notice dialog over it.

#ifndef LAUNCHER_UI_SOUI_INIT_H_
#define LAUNCHER_UI_SOUI_INIT_H_

#include <memory>
#include <string>

#include "soui/app.h"

// Owns the toolkit application and the image-decoder selection. One per
// process; deleted by the exit manager after the UI loop.
class CSouiLoader {
 public:
  // `module_dir`: the executable's directory (the module instance here);
  // `host_class_name`: the class name of host windows.
  CSouiLoader(const std::string& module_dir,
              const std::string& host_class_name);
  CSouiLoader(const CSouiLoader&) = delete;
  CSouiLoader& operator=(const CSouiLoader&) = delete;
  ~CSouiLoader();

  SOUI::SApplication* GetApp() const { return app_.get(); }

 private:
  std::unique_ptr<SOUI::SApplication> app_;
  // The name of the image decoder ("imgdecoder-gdip").
  std::unique_ptr<std::string> decoder_selector_;
};

// Makes `dir` the working directory, or without one the directory of the
// launcher's executable.
void SetCurrentDirToExeDir(const std::string* dir = nullptr);
// "soui-sys-resource.dll" beside the launcher (by bare name), when present.
void LoadSystemResourceModule(SOUI::SApplication* app);
// The launcher's own resources, the named-id table and the UI definition
// "uidef:xml_init".
void LoadAppResources(SOUI::SApplication* app);

// Takes SIGTERM and SIGINT as requests to end, served by the UI loop once
// it runs: called first thing, so a request during start-up ends the
// launcher the same way as one later.
void ListenForQuitSignals();

// Brings up the user interface on the UI thread, before the UI loop runs:
// working directory, toolkit, resources, the main window (initialised,
// centred, shown) and the notice dialog. In install state 3 the process
// ends inside, after the game.
void RunMainUI();

#endif  // LAUNCHER_UI_SOUI_INIT_H_
