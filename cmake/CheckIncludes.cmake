# cmake -DSOURCE_DIR=<checkout> -P CheckIncludes.cmake
#
# The application's folders stand on floors, each including only the floors below it (and its own
# folder): an include from a lower floor into a higher one, or across folders of one floor, fails.
# Run by CTest as include_floors.
set(floors
  "platform:0"
  "core:1"
  "sources:2"
  "reader:3"
  "reader/screen:4" "settings:4"
  "shelf:5" "detail:5"
  "discovery:6"
  "app:7")

function(folder_of path out_folder out_floor)
  set(best "")
  set(best_floor "")
  foreach(entry ${floors})
    string(REPLACE ":" ";" pair "${entry}")
    list(GET pair 0 folder)
    list(GET pair 1 floor)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER best_length)
      set(best "${folder}")
      set(best_floor "${floor}")
    endif()
  endforeach()
  set(${out_folder} "${best}" PARENT_SCOPE)
  set(${out_floor} "${best_floor}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(failures 0)
foreach(file ${files})
  folder_of("${file}" from from_floor)
  if(from STREQUAL "")
    continue()  # main.cpp stands above every floor
  endif()
  file(STRINGS "${SOURCE_DIR}/src/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${includes})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" target "${line}")
    folder_of("${target}" to to_floor)
    if(to STREQUAL "" OR to STREQUAL from)
      continue()
    endif()
    if(NOT to_floor LESS from_floor)
      message(SEND_ERROR "src/${file} (${from}) includes ${target} (${to}): a folder includes only the floors below it")
      math(EXPR failures "${failures} + 1")
    endif()
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} includes break the floors")
endif()
message(STATUS "include floors: every include goes down")
