# Shared build helpers.

# Every outside package, found once and one way: CMake's own find modules
# where they exist, pkg-config for the rest.
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(TINYXML2 REQUIRED IMPORTED_TARGET tinyxml2)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(LIBLZMA REQUIRED IMPORTED_TARGET liblzma)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
pkg_check_modules(GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# Sources include each other by their path from the top folder
# ("base/logging.h"); what each target may include is set for all of them
# at the end of the configuration (include_rules.cmake).

# A shipped program or library looks for libraries in its own folder only
# ($ORIGIN), in the build as in a release: the build tree's folders never
# reach its search path (the programs and libraries lie side by side in
# build/bin anyway).
function(suite_search_own_folder_only target)
  set_target_properties(${target} PROPERTIES BUILD_WITH_INSTALL_RPATH ON
    INSTALL_RPATH "$ORIGIN")
endfunction()

# suite_program(NAME <target> OUTPUT <file name> SOURCES ... DEPS ...)
# An executable in build/bin with the exact specified file name ("launcher.exe").
function(suite_program)
  cmake_parse_arguments(A "" "NAME;OUTPUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  set_target_properties(${A_NAME} PROPERTIES OUTPUT_NAME ${A_OUTPUT} SUFFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${SUITE_BIN_DIR})
  suite_search_own_folder_only(${A_NAME})
endfunction()

# suite_shared_library(NAME <target> OUTPUT <file name> SOURCES ... DEPS ...)
# A shared object in build/bin with the exact specified file name
# ("7za.dll"); its soname is that file name too.
function(suite_shared_library)
  cmake_parse_arguments(A "" "NAME;OUTPUT" "SOURCES;DEPS" ${ARGN})
  add_library(${A_NAME} SHARED ${A_SOURCES})
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  set_target_properties(${A_NAME} PROPERTIES OUTPUT_NAME ${A_OUTPUT} PREFIX ""
    SUFFIX "" NO_SONAME OFF LIBRARY_OUTPUT_DIRECTORY ${SUITE_BIN_DIR})
  target_link_options(${A_NAME} PRIVATE "-Wl,-soname,${A_OUTPUT}")
  suite_search_own_folder_only(${A_NAME})
endfunction()

# suite_test(NAME <target> SOURCES ... DEPS ... [LABELS ...] [TIMEOUT s]
#            [OWN_PROCESS_SPACE])
# A GoogleTest executable in build/tests, registered with CTest. Tests see
# SUITE_BIN_DIR (the installed-like program directory) and SUITE_SOURCE_DIR.
# OWN_PROCESS_SPACE runs it in a process-number space of its own, for tests
# whose programs kill workers by name: they reach no other test's workers,
# nor those of another run on the same machine.
function(suite_test)
  cmake_parse_arguments(A "OWN_PROCESS_SPACE" "NAME;TIMEOUT"
    "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${A_NAME} ${A_SOURCES})
  set_target_properties(${A_NAME} PROPERTIES SUITE_TEST ON)
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock
    GTest::gtest_main Threads::Threads)
  target_compile_definitions(${A_NAME} PRIVATE
    SUITE_BIN_DIR="${SUITE_BIN_DIR}" SUITE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    SUITE_TEST_DIR="${SUITE_TEST_DIR}")
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${SUITE_TEST_DIR})
  if(A_OWN_PROCESS_SPACE)
    add_test(NAME ${A_NAME} COMMAND
      ${CMAKE_SOURCE_DIR}/tests/support/own_process_space.sh
      $<TARGET_FILE:${A_NAME}>)
  else()
    add_test(NAME ${A_NAME} COMMAND ${A_NAME})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${A_NAME} PROPERTIES TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# Resource tables are linked in through a small assembler file.
enable_language(ASM)

# suite_add_resources(<target> <manifest>)
# Compiles the resource manifest (format in platform/resource.h) with
# suite_rc and links the table into <target>, an executable or shared
# library, as the ELF note "QVRSRC" that platform/resource.h reads. The
# table is rebuilt when the manifest or a file it names changes.
function(suite_add_resources target manifest)
  get_filename_component(manifest ${manifest} ABSOLUTE)
  set(table ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.bin)
  set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.d)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.S)
  add_custom_command(OUTPUT ${table}
    COMMAND suite_rc compile ${manifest} -o ${table} --depfile ${depfile}
    DEPENDS suite_rc ${manifest}
    DEPFILE ${depfile}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  file(CONFIGURE OUTPUT ${asm} CONTENT [=[
/* The resource table of @target@, as an ELF note. Generated. */
        .section .note.qvrsrc,"a",@note
        .balign 4
        .long 7                 /* name size: "QVRSRC" and its NUL */
        .long 2f - 1f           /* descriptor size: the table */
        .long 0x51565253        /* note type */
        .asciz "QVRSRC"
        .balign 4
1:      .incbin "@table@"
2:      .balign 4
        .section .note.GNU-stack,"",@progbits
]=] @ONLY)
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${table}
    GENERATED TRUE)
  target_sources(${target} PRIVATE ${asm} ${table})
endfunction()
