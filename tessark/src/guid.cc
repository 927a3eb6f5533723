/*
 * Turns GUIDs into text, orders them, and finds names for known ones. CompareGuidKeys gives the
 * order on which the GUID name tables are built. The rows come from one include file, read twice
 * with a different macro defined each time to fill two arrays. The tables over them are built on
 * first use.
 */
#include "tessark/guid.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "name_tables.h"

namespace Korval::Tessark {

// The buffer must hold kGuidTextSize bytes; the text is 36 characters in upper-case hex, without
// braces.
char* GuidToText(char* buffer, const GUID& id) {
  snprintf(buffer, kGuidTextSize, "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
           static_cast<unsigned long>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1], id.Data4[2],
           id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
  return buffer;
}

std::string GuidToString(const GUID& id) {
  char text[kGuidTextSize];
  return GuidToText(text, id);
}

// Compares the raw bytes as two signed 64-bit halves, not in the order of the printed text. On
// little-endian machines Data3 ends the first half, so a key with Data3 of 0x8000 has a negative
// first half and sorts before one that is all zero.
int CompareGuidKeys(const GUID& a, const GUID& b) {
  int64_t halvesA[2];
  int64_t halvesB[2];
  memcpy(halvesA, &a, sizeof halvesA);
  memcpy(halvesB, &b, sizeof halvesB);
  for (int i = 0; i < 2; ++i) {
    if (halvesA[i] != halvesB[i]) return halvesA[i] < halvesB[i] ? -1 : 1;
  }
  return 0;
}

namespace {

using GuidNameTable = NameTable<GUID, CompareGuidKeys>;

#define TESSARK_GUID_ROW(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  {{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}, #name},
#define TESSARK_FRAMEWORK_ROWS
constexpr NameRow<GUID> kFrameworkRows[] = {
#include "guid_name_rows.inc"
};
#undef TESSARK_FRAMEWORK_ROWS
#define TESSARK_MEDIA_ROWS
constexpr NameRow<GUID> kMediaRows[] = {
#include "guid_name_rows.inc"
};
#undef TESSARK_MEDIA_ROWS
#undef TESSARK_GUID_ROW

static_assert(std::size(kFrameworkRows) == 74);

constexpr NameRow<int32_t> kChannelLayoutRows[] = {
    {0, "LayoutB_Null"},
    {1, "LayoutB_FrontLeft"},
    {2, "LayoutB_FrontRight"},
    {3, "LayoutB_FrontCenter"},
    {4, "LayoutB_LowFrequency"},
    {5, "LayoutB_BackLeft"},
    {6, "LayoutB_BackRight"},
    {7, "LayoutB_BackCenter"},
    {8, "LayoutB_FrontLeftOfCenter"},
    {9, "LayoutB_FrontRightOfCenter"},
    {10, "LayoutB_SideLeft"},
    {11, "LayoutB_SideRight"},
    {12, "LayoutB_TopCenter"},
    {13, "LayoutB_TopFrontLeft"},
    {14, "LayoutB_TopFrontRight"},
    {15, "LayoutB_TopFrontCenter"},
    {16, "LayoutB_TopBackLeft"},
    {17, "LayoutB_TopBackRight"},
    {18, "LayoutB_TopBackCenter"},
};

const GuidNameTable& FrameworkTable() {
  static const GuidNameTable table(kFrameworkRows);
  return table;
}

const GuidNameTable& MediaTable() {
  static const GuidNameTable table(kMediaRows);
  return table;
}

}  // namespace

const char* GuidToName(const GUID& id) {
  // The media table is asked first, so its name wins if an identifier stands in both.
  if (const char* name = MediaTable().Lookup(id)) return name;
  return FrameworkTable().Lookup(id);
}

const ChannelLayoutTable& ChannelLayoutNames() {
  static const ChannelLayoutTable table(kChannelLayoutRows);
  return table;
}

}  // namespace Korval::Tessark
