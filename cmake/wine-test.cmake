# One CTest entry per test program: every Wine start costs time.
# Each googletest program writes its case results beside the build so the
# suite summary can count cases, not programs.
# Wine maps the Unix root to drive Z:, and googletest wants a drive-qualified path.
string(REPLACE "/" "\\" _results_dir "Z:${CMAKE_BINARY_DIR}/test-results/")

# base_add_wine_test(<name> <target> [args...] [ENVIRONMENT VAR=value...])
function(base_add_wine_test name target)
  cmake_parse_arguments(T "" "" "ENVIRONMENT" ${ARGN})
  add_test(NAME ${name} COMMAND ${target} ${T_UNPARSED_ARGUMENTS})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "GTEST_OUTPUT=xml:${_results_dir}${name}.xml;${T_ENVIRONMENT}"
    TIMEOUT 300)
endfunction()
