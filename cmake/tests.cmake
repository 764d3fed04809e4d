# cobalt_add_test(name SOURCES a.cpp ... LIBS lib ... [FIXTURES fixture ...] [WINE64])
# One test program; natively every case is its own CTest test, under Wine the
# program is one test (each Wine start costs a fraction of a second) in the
# Wine session, and in the other fixtures it names (programs installed there).
# WINE64: under Wine in the 64-bit prefix's session instead (WOW64).
function(cobalt_add_test name)
  cmake_parse_arguments(ARG "WINE64" "" "SOURCES;LIBS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE COBALT_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    add_test(NAME ${name} COMMAND ${name})
    if(ARG_WINE64)
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine64;${ARG_FIXTURES}" TIMEOUT 600
                           ENVIRONMENT "COBALT_WINE_DIR=${COBALT_WINE64_DIR}")
    else()
      set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "wine;${ARG_FIXTURES}" TIMEOUT 600
                           ENVIRONMENT "COBALT_WINE_DIR=${COBALT_WINE_DIR}")
    endif()
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
