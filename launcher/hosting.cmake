# Worker hosting: the launcher's helper threads, the child process launcher
# and host, the two worker hosts and the interfaces the tasks report through
# (library launcher_hosting).

add_library(launcher_hosting STATIC
  ${CMAKE_CURRENT_LIST_DIR}/child_process_host.cc
  ${CMAKE_CURRENT_LIST_DIR}/child_process_host.h
  ${CMAKE_CURRENT_LIST_DIR}/child_process_host_observer.h
  ${CMAKE_CURRENT_LIST_DIR}/child_process_launcher.cc
  ${CMAKE_CURRENT_LIST_DIR}/child_process_launcher.h
  ${CMAKE_CURRENT_LIST_DIR}/fetra_process_delegate.h
  ${CMAKE_CURRENT_LIST_DIR}/fetra_process_host.cc
  ${CMAKE_CURRENT_LIST_DIR}/fetra_process_host.h
  ${CMAKE_CURRENT_LIST_DIR}/launcher_process.cc
  ${CMAKE_CURRENT_LIST_DIR}/launcher_process.h
  ${CMAKE_CURRENT_LIST_DIR}/task_codes.h
  ${CMAKE_CURRENT_LIST_DIR}/task_delegate.h
  ${CMAKE_CURRENT_LIST_DIR}/unzipfull_process_host.cc
  ${CMAKE_CURRENT_LIST_DIR}/unzipfull_process_host.h
)
# launcher_core (install_paths) comes from core.cmake, included after this
# file; the name is resolved when the build is generated.
target_link_libraries(launcher_hosting PUBLIC base base_process ipc
  content_common launcher_core)

suite_test(NAME launcher_hosting_unittests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/child_process_host_test.cc
  DEPS launcher_hosting)
