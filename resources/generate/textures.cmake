# Texture images of the reader's colour styles, drawn by tools/gen_textures.cpp.
add_executable(moye_gen_textures ${CMAKE_SOURCE_DIR}/tools/gen_textures.cpp)
target_link_libraries(moye_gen_textures PRIVATE PkgConfig::CAIRO)
add_custom_command(OUTPUT ${MOYE_BUNDLE_DIR}/images/yangpi@2x.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOYE_BUNDLE_DIR}/images
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          $<TARGET_FILE:moye_gen_textures> ${MOYE_BUNDLE_DIR}/images
  DEPENDS moye_gen_textures
  COMMENT "Drawing the reading style textures"
  VERBATIM)
list(APPEND MOYE_BUNDLE_OUTPUTS ${MOYE_BUNDLE_DIR}/images/yangpi@2x.png)
