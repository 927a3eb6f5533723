# product_targets_file(): called once every target is declared. Writes
# build/product-targets.txt, the product's targets that meet outside code,
# one a line: for each target the installation medium carries (the global
# property SHIPPED_TARGETS, set where the medium is laid out) everything
# linked into it, as libraries or as objects, when that holds a target of
# interfaces/ other than the bare declarations (an outside library's import
# library, a host's interfaces), less the stand-ins of outside code (the
# targets declared under standins/). Test programs, what only they link and
# the stand-ins are left out by their targets, whatever their files are
# named; so is a shipped module that links nothing outside. The border's
# check reads the product's sources by it (interfaces/check/outside_calls_check.py).
# Beside it, build/shipped-targets.txt: every target linked into what the
# medium carries, whether or not it meets outside code (the entry check,
# base/check/entry_guards_check.py, reads the exports' sources by it; the
# boundary check, interfaces_boundary_test(), takes it from the global
# property PRODUCT_SHIPPED_TARGETS). And build/shipped-links.txt: each of
# those with what it links (the source checks, base/check/product_sources.py,
# find the toolkit's callers by it).
function(_product_targets_closure root out)
  set(pending ${root})
  set(closure "")
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target} OR target IN_LIST closure)
      continue()
    endif()
    get_target_property(aliased ${target} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    list(APPEND closure ${target})
    get_target_property(type ${target} TYPE)
    set(used "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      get_target_property(sources ${target} SOURCES)
      list(APPEND used ${libraries})
      # Objects of other targets built in ($<TARGET_OBJECTS:name>).
      string(REGEX MATCHALL "TARGET_OBJECTS:[A-Za-z0-9_.+-]+" objects "${sources}")
      string(REPLACE "TARGET_OBJECTS:" "" objects "${objects}")
      list(APPEND used ${objects})
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    list(APPEND used ${interface})
    foreach(item IN LISTS used)
      # A library named through a generator expression ($<LINK_ONLY:name>).
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
      if(item AND TARGET ${item})
        list(APPEND pending ${item})
      endif()
    endforeach()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# Writes a target list, sorted, one a line, to the build folder.
function(_product_targets_write name targets)
  list(REMOVE_DUPLICATES targets)
  list(SORT targets)
  list(JOIN targets "\n" lines)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/${name} CONTENT "${lines}\n")
endfunction()

# _product_targets_ours(<targets> <out>): the targets not declared under
# standins/.
function(_product_targets_ours targets out)
  set(ours "")
  foreach(target IN LISTS targets)
    get_target_property(folder ${target} SOURCE_DIR)
    if(NOT folder MATCHES "^${PROJECT_SOURCE_DIR}/standins(/|$)")
      list(APPEND ours ${target})
    endif()
  endforeach()
  set(${out} ${ours} PARENT_SCOPE)
endfunction()

function(product_targets_file)
  get_property(roots GLOBAL PROPERTY SHIPPED_TARGETS)
  list(REMOVE_DUPLICATES roots)
  set(product "")
  set(shipped "")
  foreach(root IN LISTS roots)
    _product_targets_closure(${root} closure)
    _product_targets_ours("${closure}" ours)
    set(meets FALSE)
    foreach(target IN LISTS closure)
      get_target_property(folder ${target} SOURCE_DIR)
      if(folder STREQUAL "${PROJECT_SOURCE_DIR}/interfaces" AND NOT target STREQUAL "interfaces")
        set(meets TRUE)
      endif()
    endforeach()
    list(APPEND shipped ${ours})
    if(meets)
      list(APPEND product ${ours})
    endif()
  endforeach()
  _product_targets_write(product-targets.txt "${product}")
  _product_targets_write(shipped-targets.txt "${shipped}")
  # What each shipped target of ours links, itself first, one target a line
  # (base/check/product_sources.py: the sources of the targets built on a
  # given library, such as the GUI toolkit's callers).
  list(REMOVE_DUPLICATES shipped)
  list(SORT shipped)
  set(lines "")
  foreach(target IN LISTS shipped)
    _product_targets_closure(${target} closure)
    _product_targets_ours("${closure}" ours)
    list(JOIN ours " " line)
    string(APPEND lines "${line}\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/shipped-links.txt CONTENT "${lines}")
  set_property(GLOBAL PROPERTY PRODUCT_SHIPPED_TARGETS ${shipped})
endfunction()
