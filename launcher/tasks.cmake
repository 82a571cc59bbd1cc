# Patch applier, download tasks and task manager.

add_library(launcher_tasks STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/bz_update_helper.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/patch_applier.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_task_base.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_task_minibag.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_task_patchbag.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/task_mgr.cc
)
suite_include_root(launcher_tasks)
target_link_libraries(launcher_tasks PUBLIC BZip2::BZip2 launcher_hosting
  launcher_core reporter platform base)

suite_test(NAME launcher_tasks_unittests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/patch_applier_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_tasks_test.cc
  DEPS launcher_tasks rz2_writer test_support)

# The main window's state logic without a window.
add_library(launcher_headless_ui STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/headless_main_window.cc
)
suite_include_root(launcher_headless_ui)
target_link_libraries(launcher_headless_ui PUBLIC launcher_tasks)
