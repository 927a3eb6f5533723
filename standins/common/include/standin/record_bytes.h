// What the stand-in libraries share: reading and writing the plug-ins'
// records at fixed byte offsets (they share no declaration with the
// plug-ins on purpose), and bytes as hex text for their logs.
#ifndef STANDIN_RECORD_BYTES_H
#define STANDIN_RECORD_BYTES_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace standin_bytes {

using Bytes = std::vector<uint8_t>;

template <class T>
T At(const void* record, size_t offset) {
  T value;
  memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(value));
  return value;
}
inline int32_t I32(const void* record, size_t offset) { return At<int32_t>(record, offset); }
inline int64_t I64(const void* record, size_t offset) { return At<int64_t>(record, offset); }
inline uint8_t* Ptr(const void* record, size_t offset) { return At<uint8_t*>(record, offset); }
template <class T>
void Put(void* record, size_t offset, T value) {
  memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof(value));
}

inline std::string Hex(const void* data, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

inline Bytes FromHex(const std::string& text) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

}  // namespace standin_bytes

#endif  // STANDIN_RECORD_BYTES_H
