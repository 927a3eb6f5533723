# zlib and minizip for the setup's support report.
#
# zlib is Debian's libz-mingw-w64-dev, linked statically (its libz.a, never
# the import library of a zlib DLL). minizip is not kept in this repository:
# its zip writer, reader and file layers are unpacked at build time from the
# zlib contributions inside the binutils source tarball of Debian's
# binutils-source package, and compiled as they come.

find_library(MIRELANTA_ZLIB_STATIC NAMES libz.a REQUIRED)
file(GLOB _binutils_tarballs /usr/src/binutils/binutils-*.tar.xz)
list(SORT _binutils_tarballs)
list(LENGTH _binutils_tarballs _tarball_count)
if(_tarball_count EQUAL 0)
  message(FATAL_ERROR "No binutils source tarball under /usr/src/binutils (Debian package binutils-source)")
endif()
list(GET _binutils_tarballs -1 MIRELANTA_BINUTILS_TARBALL)
get_filename_component(_binutils_top ${MIRELANTA_BINUTILS_TARBALL} NAME)
string(REGEX REPLACE "\\.tar\\.xz$" "" _binutils_top ${_binutils_top})

set(MINIZIP_SOURCE_DIR ${CMAKE_BINARY_DIR}/minizip-src)
set(_minizip_files zip.c zip.h unzip.c unzip.h ioapi.c ioapi.h iowin32.c iowin32.h crypt.h)
set(_minizip_outputs "")
set(_minizip_members "")
foreach(file IN LISTS _minizip_files)
  list(APPEND _minizip_outputs ${MINIZIP_SOURCE_DIR}/${file})
  list(APPEND _minizip_members ${_binutils_top}/zlib/contrib/minizip/${file})
endforeach()
add_custom_command(
  OUTPUT ${_minizip_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MINIZIP_SOURCE_DIR}
  COMMAND tar -xJf ${MIRELANTA_BINUTILS_TARBALL} -C ${MINIZIP_SOURCE_DIR} --strip-components=4
          ${_minizip_members}
  COMMAND ${CMAKE_COMMAND} -E touch ${_minizip_outputs}
  DEPENDS ${MIRELANTA_BINUTILS_TARBALL}
  COMMENT "Unpacking minizip from ${_binutils_top}"
  VERBATIM)

add_library(minizip STATIC
  ${MINIZIP_SOURCE_DIR}/zip.c ${MINIZIP_SOURCE_DIR}/unzip.c
  ${MINIZIP_SOURCE_DIR}/ioapi.c ${MINIZIP_SOURCE_DIR}/iowin32.c)
target_include_directories(minizip SYSTEM PUBLIC ${MINIZIP_SOURCE_DIR})
# Outside code, compiled as it comes: its warnings are not ours to fix.
target_compile_options(minizip PRIVATE -w)
target_link_libraries(minizip PUBLIC ${MIRELANTA_ZLIB_STATIC})
