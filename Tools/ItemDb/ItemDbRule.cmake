# The local item database mvcc.db, made from Tools/ItemDb/items.txt by qorvix-itemdb.
# Included by the native tree (with the tool it builds) and by the Windows trees (with the
# native tree's tool, QORVIX_NATIVE_BIN).
#
#   qorvix_item_database_rule(OUT_DIR TOOL [REQUIRE])
# defines the target `item_database` (OUT_DIR/mvcc.db) and `item_database_dist`, which
# lays it into dist/. The database in dist/ is replaced only when the catalogue changed:
# a developer's bag rows in it stay across builds.
function(qorvix_item_database_rule out tool)
  set(source ${QORVIX_SOURCE_ROOT}/Tools/ItemDb/items.txt)
  set(checks "")
  if(ARGN STREQUAL "REQUIRE")
    set(checks COMMAND ${CMAKE_COMMAND} "-DTOOLS=${tool}" -P ${QORVIX_SOURCE_ROOT}/Tools/Artwork/RequireNativeTools.cmake)
  endif()
  add_custom_command(
    OUTPUT ${out}/mvcc.db
    ${checks}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
    COMMAND ${tool} ${source} ${out}/mvcc.db
    DEPENDS ${source} ${QORVIX_SOURCE_ROOT}/Tools/ItemDb/main.cpp
    COMMENT "Building the item database ${out}/mvcc.db"
    VERBATIM)
  add_custom_target(item_database ALL DEPENDS ${out}/mvcc.db)
  add_custom_command(
    OUTPUT ${QORVIX_DIST_DIR}/mvcc.db
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QORVIX_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${out}/mvcc.db ${QORVIX_DIST_DIR}/mvcc.db
    DEPENDS ${out}/mvcc.db
    COMMENT "Laying mvcc.db into ${QORVIX_DIST_DIR}"
    VERBATIM)
  add_custom_target(item_database_dist ALL DEPENDS ${QORVIX_DIST_DIR}/mvcc.db)
endfunction()
