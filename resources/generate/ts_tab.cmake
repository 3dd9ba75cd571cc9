# "ts.tab", the traditional/simplified character table of the script converter, generated from
# ICU's Traditional-Simplified transliteration by tools/gen_ts_tab.cpp.
add_executable(moye_gen_ts_tab ${CMAKE_SOURCE_DIR}/tools/gen_ts_tab.cpp)
target_link_libraries(moye_gen_ts_tab PRIVATE PkgConfig::ICU)
add_custom_command(OUTPUT ${MOYE_BUNDLE_DIR}/ts.tab
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:moye_gen_ts_tab> ${MOYE_BUNDLE_DIR}/ts.tab
  DEPENDS moye_gen_ts_tab
  COMMENT "Generating the script conversion table ts.tab"
  VERBATIM)
list(APPEND MOYE_BUNDLE_OUTPUTS ${MOYE_BUNDLE_DIR}/ts.tab)
