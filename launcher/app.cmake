# launcher.exe: start-up and shutdown around the UI message loop.
set(launcher_app_deps launcher_ui launcher_tasks launcher_hosting
  launcher_core reporter platform_folder_picker platform base)

suite_program(NAME launcher OUTPUT launcher.exe
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/launcher_main.cc
  DEPS ${launcher_app_deps})
suite_add_resources(launcher ${LAUNCHER_UI_RES_DIR}/launcher_ui.manifest)
add_dependencies(launcher launcher_ui_resources soui_sys_resource)
# The crash reporter is loaded at run time from the launcher's folder.
add_dependencies(launcher crash_reporter)
target_link_libraries(launcher PRIVATE PkgConfig::GLIB)
