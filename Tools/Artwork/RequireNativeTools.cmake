# Run by the Windows trees before they use the native artwork tools: a missing tool stops
# the build with a message that says what to do.
foreach(tool ${TOOLS})
  if(NOT EXISTS "${tool}")
    message(FATAL_ERROR "${tool} is missing. The Windows trees take their artwork from the native "
                        "tree: build it first (./run build native), or point QORVIX_NATIVE_BIN at the bin "
                        "folder of a native tree that has built qorvix-artwork and pakbuild.")
  endif()
endforeach()
