// Identifiers of the framework: their text form, their readable names and the
// key order that the framework's identifier tables use.
#ifndef TESSARK_GUID_H_
#define TESSARK_GUID_H_

#include <windows.h>

#include <cstdint>
#include <string>

namespace Korval::Tessark {

// "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X": 36 characters.
constexpr int kGuidTextSize = 37;  // with the terminator

// Fills `buffer` (at least kGuidTextSize bytes) and returns it.
char* GuidToText(char* buffer, const GUID& id);
std::string GuidToString(const GUID& id);

// The name of a well-known identifier of the media layer or of the framework,
// or null when neither name table knows it.
const char* GuidToName(const GUID& id);

// Key order of the framework's identifier tables: the first eight bytes read
// as a little-endian signed 64-bit number, then the last eight the same way.
// Answers -1, 0 or 1.
int CompareGuidKeys(const GUID& a, const GUID& b);
struct GuidKeyLess {
  bool operator()(const GUID& a, const GUID& b) const { return CompareGuidKeys(a, b) < 0; }
};

}  // namespace Korval::Tessark

#endif  // TESSARK_GUID_H_
