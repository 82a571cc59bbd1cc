// The progress shown on the launcher's entry in the desktop's task bar or
// dock: the freedesktop launcher-entry signal
// (com.canonical.Unity.LauncherEntry "Update") for
// application://Veldra3.desktop on the session bus.

#ifndef LAUNCHER_UI_TASKBAR_PROGRESS_H_
#define LAUNCHER_UI_TASKBAR_PROGRESS_H_

#include <gio/gio.h>

#include <memory>

class TaskbarProgress {
 public:
  // Null when there is no session bus: the task bar then shows no
  // progress. Shows an empty normal progress when created.
  static std::unique_ptr<TaskbarProgress> Create();
  TaskbarProgress(const TaskbarProgress&) = delete;
  TaskbarProgress& operator=(const TaskbarProgress&) = delete;
  // Clears the progress.
  ~TaskbarProgress();

  // `value` of 100.
  void SetValue(int value);

 private:
  explicit TaskbarProgress(GDBusConnection* bus);
  void Emit(double progress, bool visible);

  GDBusConnection* bus_;
};

#endif  // LAUNCHER_UI_TASKBAR_PROGRESS_H_
