# The template book database, built from the schema in resources/schema at build time with the
# sqlite3 command-line tool. It is written beside its final name and renamed, so an interrupted
# build never leaves a half-made template in the bundle.
find_program(MOYE_SQLITE3 sqlite3 REQUIRED)

set(_booksdb_schema ${CMAKE_CURRENT_SOURCE_DIR}/schema/BooksDB.sql)
set(_booksdb_out ${MOYE_BUNDLE_DIR}/BooksDB.sqlite)
add_custom_command(OUTPUT ${_booksdb_out}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MOYE_BUNDLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${_booksdb_out}.tmp
  COMMAND ${MOYE_SQLITE3} -bail ${_booksdb_out}.tmp ".read ${_booksdb_schema}"
  COMMAND ${CMAKE_COMMAND} -E rename ${_booksdb_out}.tmp ${_booksdb_out}
  DEPENDS ${_booksdb_schema}
  COMMENT "Generating the template database BooksDB.sqlite"
  VERBATIM)
list(APPEND MOYE_BUNDLE_OUTPUTS ${_booksdb_out})
