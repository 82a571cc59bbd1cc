# Patch applier, download tasks and task manager.

# The patch file's format and its head's version number, shared with the
# patch-writing tool.
add_library(launcher_pack_version STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/pack_version.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/pack_version.h
  ${CMAKE_CURRENT_SOURCE_DIR}/rz2_format.h
)

add_library(launcher_tasks STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/bz_update_helper.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/download_failure_text.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/patch_applier.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/patch_log.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/progress_figures.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_task_base.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_task_minibag.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_task_patchbag.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/task_mgr.cc
)
target_link_libraries(launcher_tasks PUBLIC launcher_hosting launcher_core
  launcher_pack_version reporter platform base PRIVATE BZip2::BZip2)

suite_test(NAME launcher_tasks_unittests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/patch_applier_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/download_failure_text_test.cc
          ${CMAKE_CURRENT_SOURCE_DIR}/fetra_download_tasks_test.cc
  DEPS launcher_tasks rz2_writer test_support
  OWN_PROCESS_SPACE)
# The tasks kill leftover workers by name before each start.
set_tests_properties(launcher_tasks_unittests PROPERTIES
  RESOURCE_LOCK qv_workers)

# The main window's logic apart from its view.
add_library(launcher_main_window_model STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/main_window_model.cc
)
target_link_libraries(launcher_main_window_model PUBLIC base)

suite_test(NAME launcher_main_window_model_unittests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/main_window_model_test.cc
  DEPS launcher_main_window_model)
