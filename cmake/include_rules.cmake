# The include rules between folders (include_rules.txt): checked whenever a
# source, the table or the checker changes, so a stray include fails the
# build; CTest runs the same check as the test include_rules.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(SUITE_INCLUDE_RULES ${CMAKE_CURRENT_LIST_DIR}/include_rules.txt)
set(SUITE_INCLUDE_CHECKER ${CMAKE_CURRENT_LIST_DIR}/check_include_rules.py)

# The top folders of the table; their sources are what the check reads.
file(STRINGS ${SUITE_INCLUDE_RULES} suite_rule_lines REGEX "^[^#].*:")
set(suite_rule_globs)
foreach(line IN LISTS suite_rule_lines)
  string(REGEX REPLACE "^([^/:]+).*" "\\1" top "${line}")
  foreach(suffix c cc cpp h)
    list(APPEND suite_rule_globs ${PROJECT_SOURCE_DIR}/${top}/*.${suffix})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES suite_rule_globs)
file(GLOB_RECURSE suite_rule_sources CONFIGURE_DEPENDS ${suite_rule_globs})

set(suite_rule_stamp ${CMAKE_BINARY_DIR}/include_rules.stamp)
add_custom_command(OUTPUT ${suite_rule_stamp}
  COMMAND ${Python3_EXECUTABLE} ${SUITE_INCLUDE_CHECKER} ${PROJECT_SOURCE_DIR}
    ${SUITE_INCLUDE_RULES} ${suite_rule_stamp}
  DEPENDS ${SUITE_INCLUDE_CHECKER} ${SUITE_INCLUDE_RULES} ${suite_rule_sources}
  COMMENT "Checking the include rules between folders"
  VERBATIM)
add_custom_target(include_rules ALL DEPENDS ${suite_rule_stamp})

add_test(NAME include_rules COMMAND ${Python3_EXECUTABLE}
  ${SUITE_INCLUDE_CHECKER} ${PROJECT_SOURCE_DIR} ${SUITE_INCLUDE_RULES})
