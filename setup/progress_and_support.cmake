# The setup's progress displays, icon bank and support report, and their
# test program (windows on the display, mail through the recording
# "MAPI32.DLL" placed beside it).
target_sources(setup_core PRIVATE
  src/progress/icon_bank.cc
  src/jobs/job_progress_window.cc
  src/progress/process_bar.cc
  src/progress/progress_window.cc
  src/progress/support_report.cc)
target_link_libraries(setup_core PUBLIC base_mail minizip comctl32)

add_executable(setup_progress_tests
  src/progress/icon_bank_test.cc
  src/jobs/job_progress_window_test.cc
  src/progress/progress_window_test.cc
  src/progress/support_report_test.cc
  src/testing/setup_progress_tests.rc)
# The icons come from the program's resource folder.
target_include_directories(setup_progress_tests PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR}/app)
target_link_libraries(setup_progress_tests PRIVATE setup_core minizip gtest_main windowscodecs ole32)
target_compile_definitions(setup_progress_tests PRIVATE
  "SETUP_WINDOW_DRIVER_PATH=\"$<TARGET_FILE:setup_window_driver>\""
  "SETUP_TEST_RESULTS_DIR=\"Z:${CMAKE_BINARY_DIR}/test-results/\"")
add_custom_command(TARGET setup_progress_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:standin_mapi32> $<TARGET_FILE_DIR:setup_progress_tests>/mapi32.dll)
add_dependencies(setup_progress_tests setup_window_driver standin_mapi32)
base_add_wine_test(setup_progress setup_progress_tests UNMANAGED_WINDOWS ENVIRONMENT "WINEDLLOVERRIDES=mapi32=n")
set_tests_properties(setup_progress PROPERTIES TIMEOUT 600)
# The zips that the support report tests leave behind, read by Info-ZIP's
# unzip (outside Wine: a Linux program that Wine starts slows every later
# window of the test program).
add_test(NAME setup_progress_unzip
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/testing/check_support_zips.sh ${CMAKE_BINARY_DIR}/test-results)
set_tests_properties(setup_progress PROPERTIES FIXTURES_SETUP setup_progress_zips)
set_tests_properties(setup_progress_unzip PROPERTIES FIXTURES_REQUIRED setup_progress_zips TIMEOUT 60)
# zlib goes inside the programs that zip (its deflate's copyright text is
# there), and no program imports a zlib DLL.
add_test(NAME setup_static_zlib
  COMMAND sh -c "grep -q 'deflate 1\\.' \"$1\" && ! x86_64-w64-mingw32-objdump -p \"$1\" \"$2\" | grep -i 'DLL Name:.*z'"
          check $<TARGET_FILE:setup_progress_tests> $<TARGET_FILE:mirelanta_setup>)
set_tests_properties(setup_static_zlib PROPERTIES TIMEOUT 60)
