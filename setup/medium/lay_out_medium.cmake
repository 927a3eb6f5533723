# Lays out the installation medium in MEDIUM from scratch (cmake -P):
#   FILES     "<source>|<path in the medium>" pairs, ';'-separated
#   VERSIONED "<path in the medium>|<version>" pairs: small files that carry
#             only a "$VER:" text, as the maker stamps its version files
#   HELP      paths of help files to make
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${MEDIUM}")
file(MAKE_DIRECTORY "${MEDIUM}")
foreach(pair IN LISTS FILES)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  get_filename_component(folder "${MEDIUM}/${target}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${source}" "${MEDIUM}/${target}")
endforeach()
# The version reader skips a file's last 128 bytes: the text stands in front
# of a padding.
string(REPEAT "." 200 padding)
foreach(pair IN LISTS VERSIONED)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 target)
  list(GET pair 1 version)
  get_filename_component(name "${target}" NAME)
  file(WRITE "${MEDIUM}/${target}" "$VER: ${name} ${version} (14.12.2026)\n${padding}\n")
endforeach()
foreach(target IN LISTS HELP)
  file(WRITE "${MEDIUM}/${target}" "Mirelanta help\n")
endforeach()
