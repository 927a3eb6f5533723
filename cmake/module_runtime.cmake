# module_runtime_into_every_dll(): called once every target is declared. Puts
# the object of base/runtime into each DLL of the build, product, plug-in,
# stand-in and test DLL alike: what it mends belongs to the static runtime
# that every DLL links (see base/runtime/module_runtime.cc), so no DLL may be
# left to remember it.
function(_module_runtime_collect_dlls dir out)
  set(dlls)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      list(APPEND dlls ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    _module_runtime_collect_dlls(${subdir} below)
    list(APPEND dlls ${below})
  endforeach()
  set(${out} ${dlls} PARENT_SCOPE)
endfunction()

function(module_runtime_into_every_dll)
  _module_runtime_collect_dlls(${PROJECT_SOURCE_DIR} dlls)
  foreach(dll IN LISTS dlls)
    target_sources(${dll} PRIVATE $<TARGET_OBJECTS:base_runtime>)
  endforeach()
  _module_runtime_check_pieces("${dlls}")
endfunction()

# The test module_runtime_pieces: what module_runtime.cc cannot give back,
# no DLL may link (the stream and locale machinery, the threading library's
# once, thread records, keys, threads, condition variables and sleeps).
# cmake/check_runtime_pieces.sh reads each DLL's symbols; the control DLL
# (base/runtime), which makes a string stream, must be caught.
function(_module_runtime_check_pieces dlls)
  get_property(control GLOBAL PROPERTY MODULE_RUNTIME_CONTROL_DLL)
  list(REMOVE_ITEM dlls ${control})
  set(files)
  foreach(dll IN LISTS dlls)
    list(APPEND files "$<TARGET_FILE:${dll}>")
  endforeach()
  list(JOIN files "\n" files)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/module-runtime-dlls.txt CONTENT "${files}\n")
  add_test(NAME module_runtime_pieces
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/check_runtime_pieces.sh ${CMAKE_NM}
            ${CMAKE_BINARY_DIR}/module-runtime-dlls.txt $<TARGET_FILE:${control}>)
  set_tests_properties(module_runtime_pieces PROPERTIES TIMEOUT 300)
endfunction()
