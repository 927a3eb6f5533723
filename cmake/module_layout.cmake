# module_layout_for_every_dll(): called once every target is declared. Lays
# out each DLL of the build so that a process loads it by mapping its file
# and nothing more: sections start on page boundaries in the file, so Wine's
# loader maps them instead of reading each one into fresh memory, and every
# DLL has a preferred load address of its own (16 MB apart, in the order of
# the targets' names), so one DLL never takes another's address and makes the
# loader copy and relocate its pages. A host that loads and frees a plug-in
# again and again, and every process that loads the product's DLL tree,
# pays for that at each load. Where the system randomises load addresses,
# it picks the address itself and this changes nothing.
set(MODULE_LAYOUT_FIRST_BASE 0x180000000)
set(MODULE_LAYOUT_SLOT 0x1000000)

# The DLLs are those module_runtime.cmake's walk finds (include it first).
function(module_layout_for_every_dll)
  _module_runtime_collect_dlls(${PROJECT_SOURCE_DIR} dlls)
  list(SORT dlls)
  set(slot 0)
  foreach(dll IN LISTS dlls)
    math(EXPR base "${MODULE_LAYOUT_FIRST_BASE} + ${slot} * ${MODULE_LAYOUT_SLOT}" OUTPUT_FORMAT HEXADECIMAL)
    set_property(TARGET ${dll} APPEND PROPERTY LINK_OPTIONS
      "LINKER:--file-alignment=4096" "LINKER:--image-base=${base}")
    math(EXPR slot "${slot} + 1")
  endforeach()
  list(LENGTH dlls count)
  message(STATUS "Module layout: ${count} DLLs, each at a load address of its own")
endfunction()
