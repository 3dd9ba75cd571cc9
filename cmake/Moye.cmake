# moye_module(NAME DIRS dir... [EXCLUDE regex] DEPS ...): a static library of every .cpp below the
# folders (globbed, so adding a file needs no edit here). A library with no sources yet is an
# interface library, so that later folders can be linked before they hold code.
function(moye_module name)
  cmake_parse_arguments(M "" "EXCLUDE" "DIRS;DEPS" ${ARGN})
  set(srcs)
  foreach(d ${M_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp ${CMAKE_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(M_EXCLUDE AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${M_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
    add_dependencies(${name} moye_bundle)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  # BuildPaths.h (generated) carries the checkout's paths, so that no command line names them and
  # compiler caches can be shared between checkouts.
  target_include_directories(${name} ${scope} ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${name} ${scope} ${M_DEPS})
endfunction()
