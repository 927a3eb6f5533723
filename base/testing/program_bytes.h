// The bytes of a program file laid out for the tests that read one: a bare
// program header and section table over filler bytes.
#ifndef BASE_TESTING_PROGRAM_BYTES_H_
#define BASE_TESTING_PROGRAM_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace program_bytes {

// One section: {file offset, size, characteristics}.
struct Section {
  uint32_t offset;
  uint32_t size;
  uint32_t flags;
};
constexpr uint32_t kCodeFlags = 0x60000020;  // code, executable, readable
constexpr uint32_t kDataFlags = 0x40000040;  // initialized data, readable

inline void PutLittle(std::string& bytes, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A program file of the given sections laid out over `size` bytes of 'x';
// the section table stands behind a bare file header (no optional header).
inline std::string ProgramBytes(size_t size, const std::vector<Section>& sections) {
  std::string bytes(size, 'x');
  bytes[0] = 'M';
  bytes[1] = 'Z';
  PutLittle(bytes, 0x3C, 0x40, 4);
  bytes.replace(0x40, 4, std::string("PE\0\0", 4));
  PutLittle(bytes, 0x40 + 6, static_cast<uint32_t>(sections.size()), 2);
  PutLittle(bytes, 0x40 + 20, 0, 2);
  for (size_t i = 0; i < sections.size(); ++i) {
    const size_t entry = 0x40 + 24 + i * 40;
    PutLittle(bytes, entry + 16, sections[i].size, 4);
    PutLittle(bytes, entry + 20, sections[i].offset, 4);
    PutLittle(bytes, entry + 36, sections[i].flags, 4);
  }
  return bytes;
}

}  // namespace program_bytes

#endif  // BASE_TESTING_PROGRAM_BYTES_H_
