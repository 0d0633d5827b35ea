# Shared flags and helpers for every target of ours.

# Narrow literals are GBK bytes, as on the wire, in files and on screen. (clang, used only
# for the fuzz tree, has no execution character sets; its literals stay UTF-8 there.)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-finput-charset=UTF-8 -fexec-charset=GBK)
endif()

function(qorvix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow -Wformat=2 -Wcast-align
    -Wno-missing-field-initializers)
  if(QORVIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# Windows binaries carry their C++ runtime inside, so a folder of our DLLs and programs
# needs nothing beside it but the third-party DLLs.
function(qorvix_runtime target)
  if(WIN32)
    target_link_options(${target} PRIVATE -static)
  elseif(QORVIX_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# A static library of portable code: it must build natively, so no Win32 header may enter it.
function(qorvix_core_library name)
  add_library(${name} STATIC ${ARGN})
  qorvix_warnings(${name})
  qorvix_runtime(${name})
endfunction()

# Definitions that hold paths of this checkout or its build trees go on the one source file
# that uses them: the compiler cache cannot make such values relative, so a clone in
# another folder recompiles that file only, not its whole target.
function(qorvix_path_definitions source)
  set_property(SOURCE ${source} APPEND PROPERTY COMPILE_DEFINITIONS ${ARGN})
endfunction()

# A GoogleTest executable. Native ones run directly; Windows ones run under wine64 through
# the launcher, inside the wine fixture that starts Xvfb and the prefix. The 32-bit tree
# builds them (so they compile for the release target) but cannot run them.
# WRAPPER: a script that prepares the test's peers and then runs the command it is given.
function(qorvix_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;WRAPPER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gtest gtest_main)
  qorvix_warnings(${name})
  qorvix_runtime(${name})
  if(NOT WIN32)
    add_test(NAME ${name} COMMAND ${name})
  elseif(QORVIX_WINE_TESTS)
    add_test(NAME ${name} COMMAND ${T_WRAPPER} ${QORVIX_SOURCE_ROOT}/scripts/wine-session exec ${CMAKE_BINARY_DIR}
             $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
  endif()
endfunction()
set(QORVIX_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. CACHE INTERNAL "")
# A fuzz target: in the fuzz tree a libFuzzer program fuzz_NAME (the tree is instrumented,
# the target links libFuzzer); natively fuzz_NAME_replay, a test that runs it over the
# seeds folder and a bounded number of mutations.
function(qorvix_fuzz name source seeds)
  if(QORVIX_FUZZ)
    add_executable(fuzz_${name} ${source})
    target_link_libraries(fuzz_${name} PRIVATE ${ARGN})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  elseif(NOT WIN32)
    add_executable(fuzz_${name}_replay ${source} ${QORVIX_FUZZ_REPLAY_MAIN})
    target_link_libraries(fuzz_${name}_replay PRIVATE ${ARGN})
    qorvix_warnings(fuzz_${name}_replay)
    qorvix_runtime(fuzz_${name}_replay)
    add_test(NAME fuzz_${name}_replay COMMAND fuzz_${name}_replay ${seeds})
  endif()
endfunction()
set(QORVIX_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/../Tools/fuzz/replay_main.cpp)

if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QORVIX_WINE_TESTS ON)
endif()
# Windows tests talk to native peers (dev server, proxies) built in the native tree.
set(QORVIX_NATIVE_BIN ${QORVIX_SOURCE_ROOT}/build/native/bin CACHE PATH "Native tools for Windows tests")

# Every Windows test runs inside one wine session per tree: Xvfb and the prefix are
# started once before the first test and stopped after the last.
if(QORVIX_WINE_TESTS)
  add_test(NAME wine_session_start COMMAND ${QORVIX_SOURCE_ROOT}/scripts/wine-session start ${CMAKE_BINARY_DIR})
  add_test(NAME wine_session_stop COMMAND ${QORVIX_SOURCE_ROOT}/scripts/wine-session stop ${CMAKE_BINARY_DIR})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

# Checks that a DLL exports exactly the names of its .def file, by their plain names.
function(qorvix_export_check dll_target def_file)
  if(WIN32)
    add_test(NAME ${dll_target}_exports
             COMMAND ${QORVIX_SOURCE_ROOT}/scripts/check-exports ${QORVIX_MINGW_TRIPLE}-objdump
                     $<TARGET_FILE:${dll_target}> ${def_file})
  endif()
endfunction()

# A deliverable is copied into dist/, the ready-to-run program directory.
function(qorvix_deliverable target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QORVIX_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${QORVIX_DIST_DIR}/)
endfunction()

# A deliverable DLL: plain exports from its .def (checked against the built DLL), no "lib"
# prefix, its C++ runtime inside, copied into dist/. DEF is the .def file; the rest are
# its sources.
function(qorvix_dll name def)
  add_library(${name} SHARED ${def} ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "" IMPORT_PREFIX "" IMPORT_SUFFIX ".lib")
  qorvix_warnings(${name})
  qorvix_runtime(${name})
  qorvix_export_check(${name} ${def})
  qorvix_deliverable(${name})
endfunction()
