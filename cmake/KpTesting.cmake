# GoogleTest is built from Debian's sources for every flavour, so the host and the
# mingw builds use the same framework.
include(GoogleTest)

if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  if(EXISTS /usr/src/googletest/CMakeLists.txt)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  else()
    message(FATAL_ERROR "googletest sources missing: run scripts/setup")
  endif()
  if(KP_WINDOWS)
    # The framework needs no optimiser; unoptimised it compiles in half the time.
    foreach(_g gtest gtest_main gmock gmock_main)
      target_compile_options(${_g} PRIVATE -O0)
    endforeach()
  endif()
endif()

# The test framework's header, compiled once per flavour and taken by every test program
# (about a third of an unoptimised test file's compile is reading it). Made with the first
# test program, so it has the same compile options (sanitizers, warnings) as they do.
set(KP_TEST_PCH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp)
function(kp_test_pch)
  if(TARGET kp_test_pch)
    return()
  endif()
  add_library(kp_test_pch STATIC ${KP_TEST_PCH_SOURCE})
  target_link_libraries(kp_test_pch PRIVATE gtest)
  target_precompile_headers(kp_test_pch PRIVATE <gtest/gtest.h>)
  if(KP_WINDOWS)
    target_compile_options(kp_test_pch PRIVATE -O0)
  endif()
endfunction()

# kp_unit_test(<name> SOURCES a.cpp b.cpp LIBS kp_engine ...)
# On the host every test case becomes its own CTest test; under Wine a binary is one
# CTest test (starting Wine once per case would cost minutes) and its cases are
# counted from its JUnit report by scripts/test.
function(kp_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  kp_test_pch()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_precompile_headers(${name} REUSE_FROM kp_test_pch)
  if(KP_WINDOWS)
    # The code under test is built as it ships, in its libraries; the tests' own code needs
    # no optimiser, and unoptimised it compiles in half the time.
    target_compile_options(${name} PRIVATE -O0)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE OFF)
    # Wine sees the Unix root as drive Z:; without it the report path reads as relative.
    add_test(NAME ${name}
             COMMAND ${name} --gtest_output=xml:Z:${CMAKE_BINARY_DIR}/junit/${name}.xml)
    # Each in a Wine prefix and X server of its own (see scripts/wine-run): side by side,
    # two programs would see each other's registry keys, message boxes and focus.
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS wine ENVIRONMENT KP_WINE_ALONE=1)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# kp_subsystem(<folder> [DEPS lib...] [WIN_DEPS lib...] [X11_DEPS lib...])
# Every folder builds the same way: its portable sources (*.cpp except the platform files)
# become the static library kp_<folder>, built by every flavour. Platform files are named
# for their platform: on Windows the *_win32.cpp files become kp_<folder>_win; in the native
# Linux flavour (KP_LINUX) the *_x11.cpp and *_linux.cpp files become kp_<folder>_x11. Both
# link kp_<folder>. New files need no CMake edit.
function(kp_subsystem folder)
  cmake_parse_arguments(S "" "" "DEPS;WIN_DEPS;X11_DEPS" ${ARGN})
  file(GLOB _all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(_core "")
  set(_win "")
  set(_x11 "")
  foreach(f ${_all})
    if(f MATCHES "_win32\\.cpp$")
      list(APPEND _win ${f})
    elseif(f MATCHES "_(x11|linux)\\.cpp$")
      list(APPEND _x11 ${f})
    else()
      list(APPEND _core ${f})
    endif()
  endforeach()
  if(_core)
    add_library(kp_${folder} STATIC ${_core})
  else()
    add_library(kp_${folder} INTERFACE)
  endif()
  get_target_property(_type kp_${folder} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(kp_${folder} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(kp_${folder} INTERFACE ${S_DEPS})
  else()
    target_include_directories(kp_${folder} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(kp_${folder} PUBLIC ${S_DEPS})
  endif()
  if(KP_WINDOWS AND _win)
    add_library(kp_${folder}_win STATIC ${_win})
    target_link_libraries(kp_${folder}_win PUBLIC kp_${folder} ${S_WIN_DEPS})
  endif()
  if(KP_LINUX AND _x11)
    add_library(kp_${folder}_x11 STATIC ${_x11})
    target_link_libraries(kp_${folder}_x11 PUBLIC kp_${folder} ${S_X11_DEPS})
  endif()
endfunction()

# kp_subsystem_tests(<folder> LIBS lib... [WIN_LIBS lib...] [X11_LIBS lib...])
# tests/unit/<folder>/*_test.cpp run on the host and Windows flavours as unit_<folder>;
# *_wintest.cpp (registry, windows, resources) only on Windows, as unit_<folder>_win;
# *_x11test.cpp (the native Linux program's platform files) only in the Linux flavour, as
# unit_<folder>_x11. The Linux flavour leaves the portable tests to the host flavour, which
# runs them with the sanitizers.
function(kp_subsystem_tests folder)
  cmake_parse_arguments(S "" "" "LIBS;WIN_LIBS;X11_LIBS" ${ARGN})
  file(GLOB _t CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB _w CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_wintest.cpp)
  file(GLOB _x CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_x11test.cpp)
  if(KP_LINUX)
    if(_x)
      kp_unit_test(unit_${folder}_x11 SOURCES ${_x} LIBS ${S_LIBS} ${S_X11_LIBS})
    endif()
    return()
  endif()
  if(_t)
    kp_unit_test(unit_${folder} SOURCES ${_t} LIBS ${S_LIBS})
  endif()
  if(KP_WINDOWS AND _w)
    kp_unit_test(unit_${folder}_win SOURCES ${_w} LIBS ${S_LIBS} ${S_WIN_LIBS})
  endif()
endfunction()
