# def_dll(<target> <dll name> EXPORT_NAMES <file>)
# A DLL built from dll/dllmain.cc of the calling folder (its library linked
# by the caller) that exports exactly what the module-definition fragments
# exports/*.def list, joined in name order into one <dll name>.def. The test
# <target>_export_table checks the built export table against <file>: those
# names and nothing else.
function(def_dll target dll_name)
  cmake_parse_arguments(A "" "EXPORT_NAMES" "" ${ARGN})
  file(GLOB _fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/exports/*.def)
  list(SORT _fragments)
  set(_def ${CMAKE_CURRENT_BINARY_DIR}/${dll_name}.def)
  string(REPLACE ";" "," _joined "${_fragments}")
  add_custom_command(
    OUTPUT ${_def}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_def} "-DFRAGMENTS=${_joined}"
            -DLIBRARY=${dll_name}.dll -P ${PROJECT_SOURCE_DIR}/cmake/make_def.cmake
    DEPENDS ${_fragments} ${PROJECT_SOURCE_DIR}/cmake/make_def.cmake
    COMMENT "Module-definition file of ${dll_name}.dll"
    VERBATIM)
  add_custom_target(${target}_def DEPENDS ${_def})

  add_library(${target} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/dll/dllmain.cc)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${dll_name} PREFIX "" IMPORT_PREFIX "lib"
    LINK_DEPENDS ${_def})
  add_dependencies(${target} ${target}_def)
  target_link_options(${target} PRIVATE ${_def})

  find_program(MINGW_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
  add_test(NAME ${target}_export_table
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check_export_table.sh ${MINGW_OBJDUMP}
            $<TARGET_FILE:${target}> ${A_EXPORT_NAMES})
  set_tests_properties(${target}_export_table PROPERTIES TIMEOUT 60)
endfunction()
