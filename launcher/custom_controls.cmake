# The launcher's own controls, the parts free of the window toolkit: the
# picture fetch by address and the web view's rules.
find_package(CURL REQUIRED)
add_library(launcher_picture_fetch STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_fetch.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_fetch.h)
target_link_libraries(launcher_picture_fetch PUBLIC platform CURL::libcurl)

# The web-view control's binding of miniblink.dll and its input, cursor and
# page-query rules.
add_library(launcher_web_view_rules STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ui/mb_api.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/mb_api.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/mb_web_view_rules.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/mb_web_view_rules.h
  ${CMAKE_CURRENT_LIST_DIR}/ui/dialog_pages.cc
  ${CMAKE_CURRENT_LIST_DIR}/ui/dialog_pages.h)
pkg_check_modules(LAUNCHER_CAIRO REQUIRED IMPORTED_TARGET cairo)
target_link_libraries(launcher_web_view_rules PUBLIC platform
  PkgConfig::LAUNCHER_CAIRO ${CMAKE_DL_LIBS})

suite_test(NAME launcher_custom_controls_unittests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ui/dialog_pages_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/ui/mb_web_view_rules_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/ui/network_pic_fetch_test.cc
  DEPS launcher_picture_fetch launcher_web_view_rules test_support
  TIMEOUT 120)
