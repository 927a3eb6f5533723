// The debug text stream and the Print exports.
#include "core/debug_print.h"

#include "base/debugout.h"
#include "veltra/veltra.h"

namespace database {
namespace {

// One word for the whole stream, kept between calls: what one caller sets stays in force for the
// next until a code or DebugPutText clears it.
uint32_t g_flags = 2;

constexpr uint32_t kFlagBlankAfter = 0x4;
constexpr uint32_t kFlagMarkerColumn = 0x10;
constexpr uint32_t kFlagEscaped = 0x20;
// Bits 8 to 11 hold the table row as a number from 0 to 15; 0 means that no row is selected.
constexpr uint32_t kFlagMarkerRows = 0xF00;
constexpr uint32_t kFlagErrorMarker = 0x4000;

// Every marker of this library is empty; the table keeps its shape for the
// rows and columns the flags select.
const char* const kMarkers[7][2] = {{"", ""}, {"", ""}, {"", ""}, {"", ""},
                                    {"", ""}, {"", ""}, {"", ""}};

// The error marker wins over a selected row.
const char* MarkerText(uint32_t flags) {
  if (flags & kFlagErrorMarker) return kMarkers[1][1];
  if (flags & kFlagMarkerRows) {
    const uint32_t row = (flags >> 8) & 0xF;
    // Row codes are ORed together, so the row can pass the end of the table: 1034 and then 1039
    // give 1 | 6 = 7, and the last row is 6.
    return row < 7 ? kMarkers[row][(flags & kFlagMarkerColumn) ? 1 : 0] : "";
  }
  return "";
}

}  // namespace

uint32_t DebugStreamFlags() { return g_flags; }

void DebugPutCode(int32_t code) {
  switch (code) {
    case 256: return;
    case 1024: g_flags |= 0x1; return;
    case 1025: g_flags &= ~0x1u; return;
    case 1026: g_flags |= 0x2; return;
    case 1027: g_flags &= ~0x2u; return;
    // This code and the next replace both low bits, so exactly one of them is set afterwards,
    // unlike 1024 to 1027, which touch one bit each.
    case 1028: g_flags = (g_flags & ~0x3u) | 0x1; return;
    case 1029: g_flags = (g_flags & ~0x3u) | 0x2; return;
    case 1030: g_flags |= 0x4; return;
    case 1031: g_flags &= ~0x4u; return;
    case 1032: g_flags |= 0x8; return;
    case 1033: g_flags |= 0x10; return;
    case 1040: g_flags |= kFlagErrorMarker; return;
    case 1041: g_flags |= kFlagEscaped; return;
    case 1042: g_flags &= ~kFlagEscaped; return;
    default:
      if (code >= 1034 && code <= 1039) {
        // Codes 1034 to 1039 become rows 1 to 6: 1036 gives 3 << 8, which is 0x300.
        g_flags |= static_cast<uint32_t>(code - 1033) << 8;
        return;
      }
      DebugPrintf("%lc", static_cast<wchar_t>(code));
  }
}

void DebugPutText(const char* text) {
  const char* conversion = (g_flags & kFlagEscaped) ? "%S" : "%s";
  if (g_flags & kFlagErrorMarker) {
    DebugPrintf((g_flags & kFlagEscaped) ? "\a%S" : "\a%s", MarkerText(g_flags));
  } else {
    DebugPrintf(conversion, MarkerText(g_flags));
  }
  // Marker bits hold for one text only, so they are cleared once the marker is out. Bits 0x1, 0x2,
  // 0x4 and 0x20 stay: 0x471D becomes 0x5.
  g_flags &= ~(kFlagErrorMarker | kFlagMarkerRows | kFlagMarkerColumn | 0x8u);
  DebugPrintf(conversion, text);
  DebugPrintf("");
  if (g_flags & kFlagBlankAfter) DebugPrintf(" ");
}

// Numbers print no marker and leave the marker bits alone, so a pending marker waits for the next
// text.
void DebugPutInt(int32_t value) {
  DebugPrintf("%d", value);
  DebugPrintf("");
  if (g_flags & kFlagBlankAfter) DebugPrintf(" ");
}

}  // namespace database

using namespace database;

namespace {

constexpr int kPrintBufferSize = 2048;

void PrintNull(const char* what) {
  DebugPutCode(kCodeMarkerNull);
  DebugPutText(what);
}

void PrintMarked(const char* text) {
  DebugPutCode(kCodeMarkerText);
  DebugPutText(text);
}

}  // namespace

void Veltra_Print_y(Veltra_Type type) {
  if (type == nullptr) return PrintNull("veltra_type(NULL)");
  // Starts as an empty string, so there is a terminated text to print even if the read stores
  // nothing.
  char buffer[kPrintBufferSize] = "";
  Veltra_ReadString_ysi(type, buffer, sizeof buffer);
  PrintMarked(buffer);
}

void Veltra_Print_p(Veltra_Path path) {
  if (path == nullptr) return PrintNull("veltra_path(NULL)");
  char buffer[kPrintBufferSize] = "";
  Veltra_ReadName_piisi(path, 0, -1, buffer, sizeof buffer);
  PrintMarked(buffer);
}

void Veltra_Print_li(Veltra_Selector selector, int id) {
  if (selector == nullptr) return PrintNull("veltra_selector(NULL)");
  // The type allocated here belongs to this function and is freed after printing; the null branch
  // has nothing to free.
  Veltra_Type type = Veltra_AllocType_li(selector, id);
  if (type == nullptr) {
    PrintNull("wrong id on veltra_selector ");
    DebugPutInt(id);
    return;
  }
  char buffer[kPrintBufferSize] = "";
  Veltra_ReadString_ysi(type, buffer, sizeof buffer);
  PrintMarked(buffer);
  Veltra_Free_y(type);
}

// Prints the count and then one line per entry with its id, a tab and its type. An empty selector
// gives the count line and the closing line end.
void Veltra_Print_l(Veltra_Selector selector) {
  if (selector == nullptr) return PrintNull("veltra_selector(NULL)");
  DebugPutText("veltra_selector Nums=");
  const int count = Veltra_NumOf_l(selector);
  DebugPutInt(count);
  DebugPutCode(kCodeLineEnd);
  for (int index = 0; index < count; ++index) {
    // An empty text uses up any pending marker bits before the id and adds a blank if that flag is
    // set.
    DebugPutText("");
    // Veltra_Print_li takes an id and not an index, so each index is translated first.
    const int id = Veltra_SelectorID_li(selector, index);
    DebugPutInt(id);
    DebugPutCode(kCodeTab);
    Veltra_Print_li(selector, id);
    DebugPutCode(kCodeLineEnd);
  }
  DebugPutCode(kCodeLineEnd);
}
