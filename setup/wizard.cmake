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
base_add_wine_test(setup_wizard setup_wizard_tests UNMANAGED_WINDOWS ENVIRONMENT "WINEDLLOVERRIDES=mapi32=n")
# The wizard's runs write HKCU "Software\Korval" and own the display. The
# install walk in each of the ten languages takes about a minute of it.
set_tests_properties(setup_wizard PROPERTIES TIMEOUT 300 RESOURCE_LOCK "korval_registry;display")

# The setup program's own windows (its wizard) are unmanaged in the build's
# prefix too, for the tests that run it.
add_test(NAME mirelanta_setup_unmanaged_windows
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/unmanaged-windows.sh ${CMAKE_BINARY_DIR}/wine-run
          $<TARGET_FILE_NAME:mirelanta_setup>)
set_tests_properties(mirelanta_setup_unmanaged_windows PROPERTIES
  FIXTURES_SETUP mirelanta_setup_windows FIXTURES_REQUIRED wine_prefix RESOURCE_LOCK wine_registry TIMEOUT 120)
foreach(test_name setup setup_wizard)
  get_test_property(${test_name} FIXTURES_REQUIRED fixtures)
  set_tests_properties(${test_name} PROPERTIES FIXTURES_REQUIRED "${fixtures};mirelanta_setup_windows")
endforeach()

# The finish page of an installed product, in the installation medium's
# scratch prefix (one scenario of the medium's at a time).
add_test(NAME setup_medium_wizard COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/wizard_test.sh)
set_tests_properties(setup_medium_wizard PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix;WORK=${CMAKE_BINARY_DIR}/medium-tests/wizard;DRIVER=$<TARGET_FILE:setup_window_driver>;RECORDER=$<TARGET_FILE:process_recorder>"
  RESOURCE_LOCK setup_medium_prefix
  TIMEOUT 400)

# Destinations typed with an accent, Japanese letters and blanks, through
# install and uninstall.
add_test(NAME setup_medium_destination COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/destination_test.sh)
set_tests_properties(setup_medium_destination PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix;WORK=${CMAKE_BINARY_DIR}/medium-tests/destination;DRIVER=$<TARGET_FILE:setup_window_driver>"
  RESOURCE_LOCK setup_medium_prefix
  TIMEOUT 400)

# The wizard driven through install (a typed destination, a target in use),
# update and uninstall, in the medium's scratch prefix.
add_test(NAME setup_medium_driven COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/medium/tests/driven_test.sh)
set_tests_properties(setup_medium_driven PROPERTIES
  ENVIRONMENT "MEDIUM=${CMAKE_BINARY_DIR}/medium;PREFIX=${CMAKE_BINARY_DIR}/medium-tests/prefix;WORK=${CMAKE_BINARY_DIR}/medium-tests/driven;DRIVER=$<TARGET_FILE:setup_window_driver>;HOLDER=$<TARGET_FILE:setup_file_holder>"
  RESOURCE_LOCK setup_medium_prefix
  TIMEOUT 400)
