# Start-up helpers, install locations, state files, update list and install
# state (library launcher_core).

add_library(launcher_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/crash_reporter_setup.cc
  ${CMAKE_CURRENT_LIST_DIR}/crash_reporter_setup.h
  ${CMAKE_CURRENT_LIST_DIR}/install_paths.cc
  ${CMAKE_CURRENT_LIST_DIR}/install_paths.h
  ${CMAKE_CURRENT_LIST_DIR}/install_state.cc
  ${CMAKE_CURRENT_LIST_DIR}/install_state.h
  ${CMAKE_CURRENT_LIST_DIR}/launcher_switches.cc
  ${CMAKE_CURRENT_LIST_DIR}/launcher_switches.h
  ${CMAKE_CURRENT_LIST_DIR}/update_config.cc
  ${CMAKE_CURRENT_LIST_DIR}/update_config.h
  ${CMAKE_CURRENT_LIST_DIR}/url_fetch.cc
  ${CMAKE_CURRENT_LIST_DIR}/url_fetch.h
  ${CMAKE_CURRENT_LIST_DIR}/worker_killer.cc
  ${CMAKE_CURRENT_LIST_DIR}/worker_killer.h
  ${CMAKE_CURRENT_LIST_DIR}/worker_programs.h
)
target_link_libraries(launcher_core PUBLIC base platform net_https
  PRIVATE CURL::libcurl ${CMAKE_DL_LIBS})

suite_test(NAME launcher_core_unittests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/crash_reporter_setup_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/install_state_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/update_config_test.cc
  DEPS launcher_core test_support)
add_dependencies(launcher_core_unittests crash_reporter)
