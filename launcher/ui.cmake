# The status line under the progress bar, on offscreen windows in its test.
add_library(launcher_status_line STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/status_line.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/status_line.h)
target_link_libraries(launcher_status_line PUBLIC soui base)

suite_test(NAME launcher_status_line_unittests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/status_line_test.cc
  DEPS launcher_status_line soui_test_support test_support)
set_tests_properties(launcher_status_line_unittests PROPERTIES
  ENVIRONMENT_MODIFICATION "DISPLAY=unset:;WAYLAND_DISPLAY=unset:")

# The main window and the UI bootstrap (library launcher_ui), the UI
# resources with their artwork drawn at build time, and the toolkit's
# system resources soui-sys-resource.dll.
add_library(launcher_ui STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/button_link_table.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/main_dlg.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/soui_init.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/ui/taskbar_progress.cc
)
target_link_libraries(launcher_ui PUBLIC soui launcher_main_window_model
  launcher_status_line launcher_tasks platform_resources
  launcher_custom_controls)

# The resource folder of the build: the XML files and manifests beside the
# PNG images and the icon that make_ui_artwork draws.
set(LAUNCHER_UI_RES_DIR ${CMAKE_CURRENT_BINARY_DIR}/ui_res)
set(ui_res_src ${CMAKE_CURRENT_SOURCE_DIR}/ui/res)
set(ui_res_files uidef_init.xml values_string.xml values_color.xml
  values_skin.xml layout_mainwnd.xml layout_age_tip.xml layout_famous.xml
  layout_notice.xml launcher_ui.manifest sys_resource.manifest
  sys_xml_skin.xml)
set(ui_res_inputs)
set(ui_res_outputs)
foreach(f ${ui_res_files})
  list(APPEND ui_res_inputs ${ui_res_src}/${f})
  list(APPEND ui_res_outputs ${LAUNCHER_UI_RES_DIR}/${f})
endforeach()
add_custom_command(
  OUTPUT ${ui_res_outputs} ${LAUNCHER_UI_RES_DIR}/ICON_LOGO.ico
  COMMAND make_ui_artwork ${LAUNCHER_UI_RES_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${ui_res_inputs} ${LAUNCHER_UI_RES_DIR}
  DEPENDS make_ui_artwork ${ui_res_inputs}
  COMMENT "Drawing the launcher's UI artwork"
  VERBATIM)
add_custom_target(launcher_ui_resources DEPENDS ${ui_res_outputs}
  ${LAUNCHER_UI_RES_DIR}/ICON_LOGO.ico)

suite_shared_library(NAME soui_sys_resource OUTPUT soui-sys-resource.dll
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui/sys_resource_module.cc)
suite_add_resources(soui_sys_resource
  ${LAUNCHER_UI_RES_DIR}/sys_resource.manifest)
add_dependencies(soui_sys_resource launcher_ui_resources)
