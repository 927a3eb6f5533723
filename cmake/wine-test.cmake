# One CTest entry per test program: every Wine start costs time.
# Each googletest program writes its case results beside the build so the
# suite summary can count cases, not programs.
# Wine maps the Unix root to drive Z:, and googletest wants a drive-qualified path.
string(REPLACE "/" "\\" _results_dir "Z:${CMAKE_BINARY_DIR}/test-results/")

# The build's Wine prefix is made (or brought up to date) and started once,
# before any test program: a test's time limit then counts its own work only,
# not the minutes a new prefix takes on a busy machine.
add_test(NAME wine_prefix COMMAND ${CMAKE_BINARY_DIR}/wine-run --prepare)
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 900)

# The wrapper itself, over a stand-in for Wine: how it reads a program's end.
add_test(NAME wine_run_wrapper
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/wine-run-test.sh ${PROJECT_SOURCE_DIR}/cmake/wine-run.in)
set_tests_properties(wine_run_wrapper PROPERTIES TIMEOUT 60)

# base_add_wine_test(<name> <target> [UNMANAGED_WINDOWS] [args...] [ENVIRONMENT VAR=value...])
# UNMANAGED_WINDOWS: a setup step first marks the program's windows unmanaged
# in the build's prefix (unmanaged-windows.sh; one registry writer at a time),
# and the program has the display to itself among the programs that read
# their windows back from the screen (lock "display").
function(base_add_wine_test name target)
  cmake_parse_arguments(T "UNMANAGED_WINDOWS" "" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${target} ${T_UNPARSED_ARGUMENTS})
  set(fixtures wine_prefix)
  if(T_UNMANAGED_WINDOWS)
    add_test(NAME ${name}_unmanaged_windows
      COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/unmanaged-windows.sh ${CMAKE_BINARY_DIR}/wine-run
              $<TARGET_FILE_NAME:${target}>)
    set_tests_properties(${name}_unmanaged_windows PROPERTIES
      FIXTURES_SETUP ${name}_windows FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK wine_registry TIMEOUT 120)
    list(APPEND fixtures ${name}_windows)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK display)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "GTEST_OUTPUT=xml:${_results_dir}${name}.xml;${T_ENVIRONMENT}"
    FIXTURES_REQUIRED "${fixtures}"
    TIMEOUT 300)
endfunction()
