# The include rules between folders (include_rules.txt): checked whenever a
# source, the table or the checker changes, so a stray include fails the
# build; CTest runs the same check as the test include_rules.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(SUITE_INCLUDE_RULES ${CMAKE_CURRENT_LIST_DIR}/include_rules.txt)
set(SUITE_INCLUDE_CHECKER ${CMAKE_CURRENT_LIST_DIR}/check_include_rules.py)
# The table also decides the include paths: a change configures again.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
  CMAKE_CONFIGURE_DEPENDS ${SUITE_INCLUDE_RULES})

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

# The same table decides what each target has on its include path. Sources
# include each other by their path from the top folder ("base/logging.h"),
# so a target's include path is a folder of its own in the build tree,
# include_views/<folder>, holding links to the folders (and single headers)
# its folder may include, to theirs in turn (their headers include them),
# and to its own folder. Test targets (suite_test's, and others with "test"
# in their name) and the
# folders whose line allows everything see the whole tree. The view is set
# at the end of the configuration, for every target of the suite, and no
# target hands an include path on to those that link it.

# The allowed entries of `folder` and, transitively, of the folders among
# them, into `out`.
function(suite_include_closure folder out)
  set(done "")
  set(todo ${folder})
  set(entries "")
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST done)
      continue()
    endif()
    list(APPEND done ${current})
    list(APPEND entries ${current})
    set(allowed ${SUITE_RULE_${current}})
    foreach(entry IN LISTS allowed)
      if(entry STREQUAL "*")
        set(${out} "*" PARENT_SCOPE)
        return()
      endif()
      if(DEFINED SUITE_RULE_${entry})
        list(APPEND todo ${entry})
      else()
        list(APPEND entries ${entry})
      endif()
    endforeach()
  endwhile()
  list(REMOVE_DUPLICATES entries)
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# The folder of the table that holds the source folder `dir`, into `out`.
function(suite_rule_folder_of dir out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
  set(best "")
  foreach(folder IN LISTS SUITE_RULE_FOLDERS)
    if(relative STREQUAL folder OR relative MATCHES "^${folder}/")
      string(LENGTH "${folder}" length)
      string(LENGTH "${best}" best_length)
      if(length GREATER best_length)
        set(best ${folder})
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# The view of `folder` (made once), into `out`: the whole tree when the
# folder may include everything.
function(suite_include_view folder out)
  suite_include_closure(${folder} entries)
  if(entries STREQUAL "*")
    set(${out} ${PROJECT_SOURCE_DIR} PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" "_" name ${folder})
  set(view ${CMAKE_BINARY_DIR}/include_views/${name})
  # Shorter paths first: a folder linked whole covers what lies in it.
  list(SORT entries)
  set(linked "")
  foreach(entry IN LISTS entries)
    set(covered FALSE)
    foreach(done IN LISTS linked)
      if(entry MATCHES "^${done}/")
        set(covered TRUE)
      endif()
    endforeach()
    if(covered)
      continue()
    endif()
    list(APPEND linked ${entry})
    get_filename_component(parent ${view}/${entry} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT IS_SYMLINK ${view}/${entry})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${view}/${entry}
        SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# The targets defined in `dir` and the folders below it, into `out`.
function(suite_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    suite_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the suite its view; called once, after
# every folder is added.
function(suite_apply_include_views)
  suite_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY" OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(source_dir ${target} SOURCE_DIR)
    suite_rule_folder_of(${source_dir} folder)
    if(folder STREQUAL "")
      message(FATAL_ERROR "${source_dir} has no line in ${SUITE_INCLUDE_RULES}")
    endif()
    get_target_property(is_test ${target} SUITE_TEST)
    if(is_test OR target MATCHES "test")
      set(view ${PROJECT_SOURCE_DIR})
    else()
      suite_include_view(${folder} view)
    endif()
    set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES ${view})
    set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "")
  endforeach()
endfunction()

# The table as variables: SUITE_RULE_FOLDERS, and SUITE_RULE_<folder> with
# the entries its sources may include.
set(SUITE_RULE_FOLDERS "")
foreach(line IN LISTS suite_rule_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(REGEX MATCH "^([^:]+):([^|]*)" match "${line}")
  if(NOT match)
    continue()
  endif()
  string(STRIP "${CMAKE_MATCH_1}" folder)
  string(STRIP "${CMAKE_MATCH_2}" allowed)
  string(REGEX REPLACE "[ \t]+" ";" allowed "${allowed}")
  list(APPEND SUITE_RULE_FOLDERS ${folder})
  set(SUITE_RULE_${folder} ${allowed})
endforeach()
