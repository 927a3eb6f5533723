// The debug text stream behind the Print exports: pieces formatted with the
// base library's debugger printer, steered by a flags word that codes put
// into it (markers, escaped texts, blanks after items).
#ifndef VELTRA_SRC_CORE_DEBUG_PRINT_H_
#define VELTRA_SRC_CORE_DEBUG_PRINT_H_

#include <cstdint>

namespace database {

constexpr int32_t kCodeTab = 9;
constexpr int32_t kCodeLineEnd = 10;
constexpr int32_t kCodeMarkerText = 1033;   // sets 0x10
constexpr int32_t kCodeMarkerNull = 1034;   // ors 0x100

// A control code (256, 1024..1042) changes the flags; any other code is
// printed as one character.
void DebugPutCode(int32_t code);
void DebugPutText(const char* text);
void DebugPutInt(int32_t value);
uint32_t DebugStreamFlags();

}  // namespace database

#endif  // VELTRA_SRC_CORE_DEBUG_PRINT_H_
