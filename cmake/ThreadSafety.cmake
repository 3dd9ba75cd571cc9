# The lock rules of the threaded libraries (ThreadSafety.h annotations) checked by clang's
# thread-safety analysis. A clang build gets the warnings as errors on those libraries directly;
# a gcc build runs clang++ -fsyntax-only over their sources beside the normal compile, one step per
# source (re-run when the source or a header it includes changes), and fails on any finding.
set(MOYE_THREAD_SAFETY_TARGETS moye_net moye_core moye_sources)
set(MOYE_THREAD_SAFETY_FLAGS -Wthread-safety -Werror=thread-safety)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  foreach(target ${MOYE_THREAD_SAFETY_TARGETS})
    target_compile_options(${target} PRIVATE ${MOYE_THREAD_SAFETY_FLAGS})
  endforeach()
  return()
endif()

find_program(MOYE_CLANGXX NAMES clang++-14 clang++)
if(NOT MOYE_CLANGXX)
  message(FATAL_ERROR "MOYE_THREAD_SAFETY needs clang++ (scripts/setup installs clang-14)")
endif()

set(stamps)
foreach(target ${MOYE_THREAD_SAFETY_TARGETS})
  get_target_property(sources ${target} SOURCES)
  # The system folder stays last, where the standard library expects it (its headers use #include_next).
  set(includes "$<FILTER:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,EXCLUDE,^/usr/include/?$>")
  set(definitions "$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>")
  foreach(source ${sources})
    if(NOT source MATCHES "\\.cpp$")
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    set(stamp ${CMAKE_BINARY_DIR}/thread-safety/${rel}.checked)
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${MOYE_CLANGXX} -std=c++20 -fsyntax-only ${MOYE_THREAD_SAFETY_FLAGS}
              "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
              "$<$<BOOL:${definitions}>:-D$<JOIN:${definitions},;-D>>"
              -MD -MF ${stamp}.d -MT ${stamp} ${source}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${source}
      DEPFILE ${stamp}.d
      COMMENT "Checking the lock rules of ${rel}"
      COMMAND_EXPAND_LISTS
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
endforeach()
add_custom_target(thread_safety ALL DEPENDS ${stamps})
# Generated headers (BuildPaths.h and the bundle) come first.
add_dependencies(thread_safety moye_bundle)
