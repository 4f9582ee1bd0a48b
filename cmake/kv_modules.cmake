# Modules, and the rules for which headers a file may include.
#
# Every folder of code is one module: a static library (kv_module) or, for a
# test or benchmark folder, one program (kv_tests, kv_bench) built from the
# folder's own .cpp files. Headers are named from the repository root
# ("src/core/json.hpp"); the root reaches every target through kv_core. A
# module's DEPS are what it builds on: it may include headers of its own
# folder and of its DEPS, and of theirs in turn, and nothing else.
#
# kv_check_includes(), called once every folder is added, reads each
# `#include "..."` of each registered folder and stops the configuration
# with one message per include that breaks a rule: a header of a module
# outside the DEPS, a header of no module at all, or one of the layer rules
# below, which hold whatever a module links.

# Layer rules, checked in this order: files under the first folder may only
# include headers under the folders after the "=". The first rule that
# matches a file decides.
set(KV_LAYER_RULES
  # The router sits under the command areas: nothing above it leaks in.
  "src/router/=src/core/ src/router/"
  # The portable code never sees a platform, the entry or the tests.
  "src/=src/"
  # A backend sees the core's ports, the router's types and the runtime's
  # host API, and the built-in configuration it is started with.
  "platform/=src/core/ src/router/ src/runtime/ platform/ app/config/")

set_property(GLOBAL PROPERTY KV_MODULES "")

# Records `name` (a target) as the module of `folder` with `deps`; for
# targets made without kv_module, such as the executable.
function(kv_register name folder)
  cmake_parse_arguments(R "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${folder})
  set_property(GLOBAL APPEND PROPERTY KV_MODULES ${name})
  set_property(GLOBAL PROPERTY KV_FOLDER_${name} "${rel}")
  set_property(GLOBAL PROPERTY KV_DEPS_${name} "${R_DEPS}")
endfunction()

# A library of the folder's .cpp files that links (and may include) DEPS.
function(kv_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  kv_register(${name} ${CMAKE_CURRENT_SOURCE_DIR} DEPS ${M_DEPS})
endfunction()

# One GoogleTest program of the folder's .cpp files, with the shared fixtures
# and the test main (which installs the program's OS ports).
function(kv_tests name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_DEPS} kv_test_support kv_test_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  kv_register(${name} ${CMAKE_CURRENT_SOURCE_DIR} DEPS ${T_DEPS} kv_test_support kv_test_main)
endfunction()

# The module's own DEPS and theirs, as far as they are modules.
function(kv_dep_closure name out)
  set(seen "")
  set(todo ${name})
  while(todo)
    list(POP_FRONT todo current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_property(deps GLOBAL PROPERTY KV_DEPS_${current})
    foreach(dep IN LISTS deps)
      get_property(known GLOBAL PROPERTY KV_FOLDER_${dep} SET)
      if(known)
        list(APPEND todo ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The module whose folder holds `header` (the deepest registered folder that
# contains it), or "" when none does.
function(kv_owner header modules out)
  get_filename_component(dir ${header} DIRECTORY)
  set(owner "")
  set(owner_length 0)
  foreach(m IN LISTS modules)
    get_property(folder GLOBAL PROPERTY KV_FOLDER_${m})
    string(LENGTH "${folder}" length)
    if((dir STREQUAL folder OR dir MATCHES "^${folder}/") AND length GREATER owner_length)
      set(owner ${m})
      set(owner_length ${length})
    endif()
  endforeach()
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# The layer rule's verdict on `file` including `header`: "" when allowed,
# else the rule's text.
function(kv_layer_verdict file header out)
  set(verdict "")
  foreach(rule IN LISTS KV_LAYER_RULES)
    string(REPLACE "=" ";" parts "${rule}")
    list(GET parts 0 scope)
    list(GET parts 1 allowed)
    string(FIND "${file}" "${scope}" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    separate_arguments(allowed)
    list(JOIN allowed " " allowed_text)
    set(verdict "files under ${scope} may include only headers under ${allowed_text}")
    foreach(prefix IN LISTS allowed)
      string(FIND "${header}" "${prefix}" hit)
      if(hit EQUAL 0)
        set(verdict "")
      endif()
    endforeach()
    break()
  endforeach()
  set(${out} "${verdict}" PARENT_SCOPE)
endfunction()

# Under src/, only src/core/files opens, creates and renames files by path,
# through its FileEnv, so that a fault test reaches every writer: anywhere
# else <fcntl.h> and a raw open or rename are refused. `out` is one text per
# breach in `file` (at `path`).
function(kv_raw_file_calls file path out)
  set(breaches "")
  string(FIND "${file}" "src/" in_src)
  string(FIND "${file}" "src/core/" in_core)
  if(in_src EQUAL 0 AND NOT in_core EQUAL 0)
    set(call "(::|std::|fs::|filesystem::)(open|openat|rename|renameat)[ \t]*\\(")
    file(STRINGS ${path} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<fcntl\\.h>")
    foreach(line IN LISTS includes)
      list(APPEND breaches "includes <fcntl.h>")
    endforeach()
    file(STRINGS ${path} calls REGEX "(^|[^A-Za-z0-9_])${call}")
    foreach(line IN LISTS calls)
      string(REGEX MATCH "${call}" found "${line}")
      string(REGEX REPLACE "[ \t]*\\($" "" found "${found}")
      list(APPEND breaches "calls ${found}")
    endforeach()
  endif()
  set(${out} "${breaches}" PARENT_SCOPE)
endfunction()

function(kv_check_includes)
  get_property(modules GLOBAL PROPERTY KV_MODULES)
  set(broken 0)
  set(raw_calls 0)
  foreach(m IN LISTS modules)
    get_property(folder GLOBAL PROPERTY KV_FOLDER_${m})
    kv_dep_closure(${m} closure)
    file(GLOB files ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.hpp)
    foreach(path IN LISTS files)
      file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${path})
      kv_raw_file_calls(${file} ${path} breaches)
      foreach(breach IN LISTS breaches)
        message(SEND_ERROR "File rule broken: ${file} ${breach}: files under src/ are opened, "
                "created and renamed only through src/core/files.hpp.")
        math(EXPR raw_calls "${raw_calls} + 1")
      endforeach()
      file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
        kv_layer_verdict(${file} ${header} verdict)
        if(verdict STREQUAL "" AND NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
          set(verdict "there is no such header")
        endif()
        if(verdict STREQUAL "")
          kv_owner(${header} "${modules}" owner)
          if(owner STREQUAL "")
            set(verdict "no module holds ${header}")
          elseif(NOT owner IN_LIST closure)
            list(REMOVE_ITEM closure ${m})
            list(JOIN closure " " visible)
            string(CONCAT verdict "it belongs to ${owner}, which is not among the DEPS of ${m} "
                   "(${visible}) - add it to ${folder}/CMakeLists.txt if ${m} is meant to "
                   "build on it")
            list(APPEND closure ${m})
          endif()
        endif()
        if(NOT verdict STREQUAL "")
          message(SEND_ERROR "Include rule broken: ${file} includes \"${header}\": ${verdict}.")
          math(EXPR broken "${broken} + 1")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(broken GREATER 0)
    message(FATAL_ERROR "${broken} include(s) break the module rules (cmake/kv_modules.cmake).")
  endif()
  if(raw_calls GREATER 0)
    message(FATAL_ERROR "${raw_calls} file call(s) bypass src/core/files (cmake/kv_modules.cmake).")
  endif()
endfunction()
