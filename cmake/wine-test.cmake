# One CTest entry per test program: every Wine start costs time.
# Time limits, here and in every test's own properties: about four times
# what the program takes in the suite's usual run (as many programs at once
# as processors), so that they hold on a machine loaded at twice its
# processors; the waits inside a test (base/testing/time_limits.h) stay
# below its program's limit, so a hang is reported by the test itself.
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

# The virtual display's start (start-xvfb.sh) over a stand-in for Xvfb.
add_test(NAME xvfb_start
  COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/start-xvfb-test.sh ${PROJECT_SOURCE_DIR}/cmake/start-xvfb.sh)
set_tests_properties(xvfb_start PROPERTIES TIMEOUT 60)

# base_add_wine_test(<name> <target> [UNMANAGED_WINDOWS] [OWN_PREFIX]
#                    [UNMANAGED <program file names...>] [args...]
#                    [ENVIRONMENT VAR=value...])
# UNMANAGED_WINDOWS: the program's windows are typed into or read back (see
# below). UNMANAGED names further programs it starts whose windows are, for
# the check of the programs' displays. (Every window of the tests' prefixes
# is left unmanaged by the prefix's settings: see wine-run.in.)
# OWN_PREFIX: the program runs in a Wine prefix of its own
# (build/wineprefix-<name>, made by a setup step) on a display of its own,
# so that it takes no lock: for programs that write the product's settings
# or need the focus of their display for long.
# A program with UNMANAGED_WINDOWS shows windows and reads them back (focus,
# typed keys, screen pixels): it always has a prefix and a display of its own.
# Focus and activation belong to the Wine desktop, which every program of one
# prefix shares whatever X display it draws on, so a display alone would not
# keep another program's window from taking the focus.
# Every program is listed in build/wine-tests.txt for the check that no
# program taking focus or reading the screen shares the display
# (check-own-display.sh).
function(base_add_wine_test name target)
  cmake_parse_arguments(T "UNMANAGED_WINDOWS;OWN_PREFIX" "" "ENVIRONMENT;UNMANAGED" ${ARGN})
  if(T_UNMANAGED_WINDOWS)
    set(T_OWN_PREFIX TRUE)
  endif()
  add_test(NAME ${name} COMMAND ${target} ${T_UNPARSED_ARGUMENTS})
  set(own 0)
  if(T_OWN_PREFIX)
    set(own 1)
  endif()
  set(programs "$<TARGET_FILE:${target}>")
  foreach(program IN LISTS T_UNMANAGED)
    # Further programs are named by file; they are built beside the test.
    list(APPEND programs "${program}")
  endforeach()
  list(JOIN programs "|" programs)
  set_property(GLOBAL APPEND PROPERTY BASE_WINE_TESTS "${name}\t${own}\t${programs}\n")
  set(fixtures wine_prefix)
  set(prefix_environment "")
  if(T_OWN_PREFIX)
    set(prefix_environment "WINE_RUN_PREFIX=${CMAKE_BINARY_DIR}/wineprefix-${name};WINE_RUN_OWN_DISPLAY=1")
    add_test(NAME ${name}_prefix COMMAND ${CMAKE_BINARY_DIR}/wine-run --prepare)
    set_tests_properties(${name}_prefix PROPERTIES
      ENVIRONMENT "${prefix_environment}" FIXTURES_SETUP ${name}_prefix TIMEOUT 900)
    set(fixtures ${name}_prefix)
  endif()
  set(environment "GTEST_OUTPUT=xml:${_results_dir}${name}.xml" ${prefix_environment} ${T_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${environment}"
    FIXTURES_REQUIRED "${fixtures}"
    TIMEOUT 600)
endfunction()

# The targets of a folder and of every folder below it.
function(_base_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _base_targets_below(${sub} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# After every test is declared: the list of Wine test programs and the check
# that each one taking focus, typing or reading the screen has a display of
# its own (a Linux-side check of the programs' import tables). The build's
# own programs and DLLs are the files its targets make (build/own-modules.txt),
# never files that merely lie under the build folder: Wine prefixes there hold
# Wine's own DLLs, and a folder of the other side's modules holds libraries of
# the product's names.
function(base_add_own_display_check)
  get_property(tests GLOBAL PROPERTY BASE_WINE_TESTS)
  string(REPLACE ";" "" tests "${tests}")
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/wine-tests.txt CONTENT "${tests}")
  _base_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(modules "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      string(APPEND modules "$<TARGET_FILE:${target}>\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/own-modules.txt CONTENT "${modules}")
  # The check runs twice: as it stands, and with a DLL of a system library's
  # name planted under the build folder, which must change nothing.
  add_test(NAME own_display_check
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check-own-display-test.sh ${PROJECT_SOURCE_DIR}/cmake/check-own-display.sh
            ${CMAKE_BINARY_DIR}/wine-tests.txt ${CMAKE_BINARY_DIR}/own-modules.txt ${CMAKE_BINARY_DIR})
  set_tests_properties(own_display_check PROPERTIES TIMEOUT 240)
endfunction()
