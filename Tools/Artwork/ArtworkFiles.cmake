# The files the artwork generator writes that builds depend on, and the rule that makes
# them. Included by the native tree (with the tools it builds) and by the Windows trees
# (with the tools of the native tree, QORVIX_NATIVE_BIN).
#
#   qorvix_artwork_rule(OUT_DIR GENERATOR PAKBUILD [REQUIRE])
# defines the target `artwork` and, in the caller's scope, QORVIX_CARD_BITMAPS (the card
# library's resource files), QORVIX_CARD_RESOURCES (their numbers) and QORVIX_COMMRES_PAK.
# The table libraries' scripts and pictures are out/tables/table.rc, table2.rc and their
# folders (QORVIX_TABLE_FILES below, for the trees that build the libraries).

# The files of the table libraries under an artwork folder.
function(qorvix_table_files out var)
  set(files ${out}/tables/table.rc ${out}/tables/table2.rc)
  foreach(id 10 100 101 102 103 104)
    list(APPEND files ${out}/tables/table/${id}.png)
  endforeach()
  foreach(id 10 100 101 102)
    list(APPEND files ${out}/tables/table2/${id}.png)
  endforeach()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

function(qorvix_artwork_rule out generator pakbuild)
  set(ids "")
  foreach(id RANGE 1 54)
    list(APPEND ids ${id})
  endforeach()
  foreach(base 60 80 100 120)
    math(EXPR last "${base} + 12")
    foreach(id RANGE ${base} ${last})
      list(APPEND ids ${id})
    endforeach()
  endforeach()
  list(APPEND ids 205 206 236 237)
  set(bitmaps "")
  foreach(id ${ids})
    list(APPEND bitmaps ${out}/cards/card${id}.bmp)
  endforeach()

  set(checks "")
  if(ARGN STREQUAL "REQUIRE")
    set(checks COMMAND ${CMAKE_COMMAND} "-DTOOLS=${generator}\;${pakbuild}"
               -P ${QORVIX_SOURCE_ROOT}/Tools/Artwork/RequireNativeTools.cmake)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${QORVIX_SOURCE_ROOT}/Tools/Artwork/*.cpp
       ${QORVIX_SOURCE_ROOT}/Tools/Artwork/*.h)
  qorvix_table_files(${out} tables)
  add_custom_command(
    OUTPUT ${out}/artwork.stamp ${out}/CommRes.pak ${bitmaps} ${tables}
    ${checks}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}/cards ${out}/commres ${out}/cloths ${out}/tables
    COMMAND ${generator} ${out}
    COMMAND ${pakbuild} -o ${out}/CommRes.pak ${out}/commres
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/artwork.stamp
    DEPENDS ${sources}
    COMMENT "Drawing the artwork into ${out}"
    VERBATIM)
  add_custom_target(artwork ALL DEPENDS ${out}/artwork.stamp)
  # The program directory gets the archive and the clothing sets.
  add_custom_target(artwork_dist ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QORVIX_DIST_DIR}/cloths
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${out}/CommRes.pak ${QORVIX_DIST_DIR}/
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${out}/cloths ${QORVIX_DIST_DIR}/cloths
    DEPENDS artwork
    VERBATIM)
  set(QORVIX_CARD_BITMAPS ${bitmaps} PARENT_SCOPE)
  set(QORVIX_CARD_RESOURCES ${ids} PARENT_SCOPE)
  set(QORVIX_COMMRES_PAK ${out}/CommRes.pak PARENT_SCOPE)
endfunction()
