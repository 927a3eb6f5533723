# Areas of a library: folders under its src/ that each say which other areas
# they may use, with a build step that fails when a product file includes a
# header of an area it did not declare.
#
# library_area(<library> <area> [DEPS <areas>...] [HEADERS <public headers>...])
#   HEADERS names the area's headers under the library's public include
#   folder, without ".h"; sources name private headers as "<area>/x.h".
# library_area_check(<library> SOURCE_DIR <dir> [PUBLIC_DIR <dir> PUBLIC_PREFIX <p>])
#   Adds <library>_area_check, run before <library> is built. Test files
#   (*_test.cc) may reach any area and are not checked.

function(library_area library area)
  cmake_parse_arguments(A "" "" "DEPS;HEADERS" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY ${library}_AREAS ${area})
  set_property(GLOBAL PROPERTY ${library}_AREA_${area}_DEPS ${A_DEPS})
  set_property(GLOBAL PROPERTY ${library}_AREA_${area}_HEADERS ${A_HEADERS})
endfunction()

function(library_area_check library)
  cmake_parse_arguments(A "" "SOURCE_DIR;PUBLIC_DIR;PUBLIC_PREFIX" "" ${ARGN})
  get_property(areas GLOBAL PROPERTY ${library}_AREAS)
  set(config "set(AREAS ${areas})\n")
  string(APPEND config "set(SOURCE_DIR \"${A_SOURCE_DIR}\")\n")
  string(APPEND config "set(PUBLIC_DIR \"${A_PUBLIC_DIR}\")\n")
  string(APPEND config "set(PUBLIC_PREFIX \"${A_PUBLIC_PREFIX}\")\n")
  set(inputs)
  foreach(area IN LISTS areas)
    get_property(deps GLOBAL PROPERTY ${library}_AREA_${area}_DEPS)
    get_property(headers GLOBAL PROPERTY ${library}_AREA_${area}_HEADERS)
    string(APPEND config "set(DEPS_${area} ${deps})\nset(HEADERS_${area} ${headers})\n")
    file(GLOB files CONFIGURE_DEPENDS ${A_SOURCE_DIR}/${area}/*.cc ${A_SOURCE_DIR}/${area}/*.h)
    list(APPEND inputs ${files})
    foreach(header IN LISTS headers)
      list(APPEND inputs ${A_PUBLIC_DIR}/${header}.h)
    endforeach()
  endforeach()
  set(config_file ${CMAKE_CURRENT_BINARY_DIR}/${library}_areas.cmake)
  file(WRITE ${config_file} "${config}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${library}_areas.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${config_file} -P ${PROJECT_SOURCE_DIR}/cmake/check_areas.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${inputs} ${config_file} ${PROJECT_SOURCE_DIR}/cmake/check_areas.cmake
    COMMENT "Area dependencies of ${library}"
    VERBATIM)
  add_custom_target(${library}_area_check DEPENDS ${stamp})
  add_dependencies(${library} ${library}_area_check)
endfunction()
