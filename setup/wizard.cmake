# The setup's wizard: the window, the navigation, the page factory and the
# pages, and their test program (windows on the display, driven from outside
# by the window driver).
target_sources(setup_core PRIVATE
  src/wizard/destination_page.cc
  src/wizard/process_page.cc
  src/wizard/wizard.cc
  src/wizard/wizard_factory.cc
  src/wizard/wizard_pages.cc
  src/wizard/wizard_plugin_page.cc
  src/wizard/wizard_window.cc)
target_link_libraries(setup_core PUBLIC comctl32)

add_executable(setup_wizard_tests
  src/wizard/destination_page_test.cc
  src/wizard/process_page_test.cc
  src/wizard/wizard_test.cc
  src/wizard/wizard_pages_test.cc
  src/wizard/wizard_plugin_page_test.cc
  src/wizard/wizard_factory_test.cc
  src/wizard/wizard_run_test.cc
  src/wizard/wizard_hosts_test.cc
  src/testing/host_test_util.cc
  src/testing/setup_wizard_tests.rc)
# The side picture comes from the program's resource folder.
target_include_directories(setup_wizard_tests PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/app)
target_link_libraries(setup_wizard_tests PRIVATE setup_core gtest_main)
target_compile_definitions(setup_wizard_tests PRIVATE
  "SETUP_WINDOW_DRIVER_PATH=\"$<TARGET_FILE:setup_window_driver>\""
  "SETUP_URL_RECORDER_PATH=\"Z:$<TARGET_FILE:url_recorder>\""
  "SETUP_PROCESS_RECORDER_PATH=\"Z:$<TARGET_FILE:process_recorder>\""
  "SETUP_HOST_FIXTURES_DIR=\"Z:${CMAKE_CURRENT_SOURCE_DIR}/testing/hosts/\""
  "SETUP_COM_SERVER_PATH=\"Z:$<TARGET_FILE:setup_com_server>\""
  "SETUP_TEST_RESULTS_DIR=\"Z:${CMAKE_BINARY_DIR}/test-results/\"")

# The support mail goes to the recording "MAPI32.DLL" placed beside it.
add_custom_command(TARGET setup_wizard_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:standin_mapi32> $<TARGET_FILE_DIR:setup_wizard_tests>/mapi32.dll)
add_dependencies(setup_wizard_tests setup_window_driver url_recorder process_recorder standin_mapi32 setup_com_server)
# The wizard's runs write HKCU "Software\Korval" and need the focus of their
# display: they have a prefix and a display of their own, which the setup
# program's windows (its wizard) share. The install walk in
# each of the ten languages takes about a minute (twice that when its cases
# run twice in a loaded suite).
base_add_wine_test(setup_wizard setup_wizard_tests UNMANAGED_WINDOWS OWN_PREFIX
  UNMANAGED $<TARGET_FILE_NAME:mirelanta_setup> ENVIRONMENT "WINEDLLOVERRIDES=mapi32=n")
set_tests_properties(setup_wizard PROPERTIES TIMEOUT 900 COST 68)

# The finish page of an installed product, in a scratch prefix of its own, as
# the medium's scenarios have.
add_test(NAME setup_medium_wizard COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/wizard_test.sh)
set_tests_properties(setup_medium_wizard PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix-wizard;TEMPLATE=${MEDIUM_TEMPLATE_PREFIX};WORK=${CMAKE_BINARY_DIR}/medium-tests/wizard;DRIVER=$<TARGET_FILE:setup_window_driver>;RECORDER=$<TARGET_FILE:process_recorder>"
  COST 26 TIMEOUT 900)

# Destinations typed with an accent, Japanese letters and blanks, through
# install and uninstall.
add_test(NAME setup_medium_destination COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/destination_test.sh)
set_tests_properties(setup_medium_destination PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix-destination;TEMPLATE=${MEDIUM_TEMPLATE_PREFIX};WORK=${CMAKE_BINARY_DIR}/medium-tests/destination;DRIVER=$<TARGET_FILE:setup_window_driver>"
  COST 50 TIMEOUT 900)

# The wizard driven through install (a typed destination, a target in use),
# update and uninstall, in a scratch prefix of its own.
add_test(NAME setup_medium_driven COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/driven_test.sh)
set_tests_properties(setup_medium_driven PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix-driven;TEMPLATE=${MEDIUM_TEMPLATE_PREFIX};WORK=${CMAKE_BINARY_DIR}/medium-tests/driven;DRIVER=$<TARGET_FILE:setup_window_driver>;HOLDER=$<TARGET_FILE:setup_file_holder>"
  COST 70 TIMEOUT 900)

# Runs that end otherwise than planned: the installed uninstaller started in
# its own folder, a cancel in the progress window during the copy, an update
# killed while it replaces files and the run after it.
add_test(NAME setup_medium_run_end COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/run_end_test.sh)
set_tests_properties(setup_medium_run_end PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix-run_end;TEMPLATE=${MEDIUM_TEMPLATE_PREFIX};WORK=${CMAKE_BINARY_DIR}/medium-tests/run_end;DRIVER=$<TARGET_FILE:setup_window_driver>;HOLDER=$<TARGET_FILE:setup_file_holder>"
  COST 150 TIMEOUT 900)

# Destinations too deep for the product's files refused on the page and in
# a silent run; an uninstall and a take-back of paths deeper than the narrow
# file calls reach.
add_test(NAME setup_medium_long_paths COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/long_paths_test.sh)
set_tests_properties(setup_medium_long_paths PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix-long_paths;TEMPLATE=${MEDIUM_TEMPLATE_PREFIX};WORK=${CMAKE_BINARY_DIR}/medium-tests/long_paths;DRIVER=$<TARGET_FILE:setup_window_driver>"
  COST 60 TIMEOUT 900)

# Two setup runs at once: a second wizard run and an unattended install
# beside a wizard install held at a file error in the middle of its copy.
add_test(NAME setup_medium_two_runs COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/two_runs_test.sh)
set_tests_properties(setup_medium_two_runs PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix-two_runs;TEMPLATE=${MEDIUM_TEMPLATE_PREFIX};WORK=${CMAKE_BINARY_DIR}/medium-tests/two_runs;DRIVER=$<TARGET_FILE:setup_window_driver>;HOLDER=$<TARGET_FILE:setup_file_holder>"
  COST 60 TIMEOUT 900)
