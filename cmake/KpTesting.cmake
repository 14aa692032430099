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
endif()

# kp_unit_test(<name> SOURCES a.cpp b.cpp LIBS kp_engine ...)
# On the host every test case becomes its own CTest test; under Wine a binary is one
# CTest test (starting Wine once per case would cost minutes) and its cases are
# counted from its JUnit report by scripts/test.
function(kp_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  if(KP_WINDOWS)
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE OFF)
    add_test(NAME ${name}
             COMMAND ${name} --gtest_output=xml:${CMAKE_BINARY_DIR}/junit/${name}.xml)
    set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS wine)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
