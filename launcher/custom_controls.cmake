# The launcher's own controls, the parts free of the window toolkit: the
# picture fetch by address, its size bound, and the web view's rules.
add_library(launcher_picture_fetch STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_fetch.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_fetch.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_size.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_size.h)
target_link_libraries(launcher_picture_fetch PUBLIC platform net_https
  PRIVATE CURL::libcurl soui_image_format)

# The addresses of the pages that the launcher's dialogs show.
add_library(launcher_dialog_pages STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui/dialog_pages.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/dialog_pages.h)
target_link_libraries(launcher_dialog_pages PUBLIC platform)

suite_test(NAME launcher_custom_controls_unittests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ui/dialog_pages_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_fetch_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_size_test.cc
  DEPS launcher_picture_fetch launcher_dialog_pages test_support ZLIB::ZLIB
  TIMEOUT 120)

# The controls themselves: "networkpic", the shared "mbWebView" and their
# register.
add_library(launcher_custom_controls STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/s_user_object_register.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/s_user_object_register.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/launcher_dialogs.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/launcher_dialogs.h)
target_link_libraries(launcher_custom_controls PUBLIC soui
  launcher_picture_fetch launcher_dialog_pages webview_control)
# The web views load the library from the launcher's folder.
add_dependencies(launcher_custom_controls webview_dll)

# The controls and dialogs in real windows under Xvfb; the program lays
# itself out beside miniblink.dll and runs its cases from there.
suite_test(NAME launcher_custom_controls_window_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui/custom_controls_test.cc
  DEPS launcher_custom_controls test_support test_png_bytes
  TIMEOUT 600)
set_target_properties(launcher_custom_controls_window_tests PROPERTIES
  OUTPUT_NAME custom_controls_tests)
# Tests whose web views load pages take turns (see tests/CMakeLists.txt).
set_tests_properties(launcher_custom_controls_window_tests PROPERTIES
  RESOURCE_LOCK web_views)
