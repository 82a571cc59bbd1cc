/*
 * Publishes the launcher's task-bar progress as launcher-entry "Update" signals on the session
 * bus. Create connects and shows an empty bar, SetValue turns a percentage into a fraction, and
 * the destructor hides the bar before releasing the connection.
 */
#include "launcher/ui/taskbar_progress.h"

#include <algorithm>

namespace {

constexpr char kAppUri[] = "application://Veldra3.desktop";
constexpr char kObjectPath[] = "/com/canonical/unity/launcherentry/veldra3";

}  // namespace

// static
std::unique_ptr<TaskbarProgress> TaskbarProgress::Create() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error)
      g_error_free(error);
    return nullptr;
  }
  std::unique_ptr<TaskbarProgress> taskbar(new TaskbarProgress(bus));
  // Sends progress 0 with visible set, so the bar appears at once and is empty.
  taskbar->Emit(0, true);
  return taskbar;
}

TaskbarProgress::TaskbarProgress(GDBusConnection* bus) : bus_(bus) {}

TaskbarProgress::~TaskbarProgress() {
  Emit(0, false);
  // Flushes so that the hiding signal queued just above is sent before the connection reference is
  // dropped.
  g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
  g_object_unref(bus_);
}

void TaskbarProgress::SetValue(int value) {
  // Out-of-range values are clamped first: 150 becomes 100 and gives 1.0, while 42 gives 0.42.
  Emit(std::clamp(value, 0, 100) / 100.0, true);
}

void TaskbarProgress::Emit(double progress, bool visible) {
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "progress",
                        g_variant_new_double(progress));
  g_variant_builder_add(&props, "{sv}", "progress-visible",
                        g_variant_new_boolean(visible));
  g_dbus_connection_emit_signal(
      bus_, nullptr, kObjectPath, "com.canonical.Unity.LauncherEntry", "Update",
      g_variant_new("(sa{sv})", kAppUri, &props), nullptr);
}
