/*
 * Checks the conversions between identifiers and text, the lookups from identifier to name, and
 * the order in which identifiers sort as keys. Parse turns literals into GUIDs through the
 * system's reader, so the text tests compare the framework's writer with an independent one. The
 * name tests go through GuidToName for sample rows, for identifiers with no row, and for the rows
 * of the included list. The last two tests cover what such lookups rest on: a table's sorted index
 * and a consistent key comparison.
 */
#include "tessark/guid.h"

#include <windows.h>
#include <rpc.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "gtest/gtest.h"
#include "name_tables.h"

namespace Korval::Tessark {
namespace {

GUID Parse(const char* text) {
  // Zeroed first, so a text that fails to parse yields the all-zero GUID, not stack garbage;
  // EXPECT_EQ records the failure but lets the test run on.
  GUID id = {};
  // The system's own reader of identifier texts.
  EXPECT_EQ(RPC_S_OK, UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>(text)), &id)) << text;
  return id;
}

TEST(GuidText, KnownTexts) {
  char buffer[kGuidTextSize + 4];
  // The filler shows an overrun: the byte just past kGuidTextSize must still be '#' after the
  // call.
  memset(buffer, '#', sizeof buffer);
  const GUID unknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  EXPECT_STREQ("00000000-0000-0000-C000-000000000046", GuidToText(buffer, unknown));
  EXPECT_EQ('#', buffer[kGuidTextSize]);
  const GUID mixed = {0xA7667EE9, 0x3A90, 0x4233, {0xB9, 0x9B, 0x8D, 0xE6, 0x8A, 0x06, 0xEE, 0x5A}};
  EXPECT_EQ("A7667EE9-3A90-4233-B99B-8DE68A06EE5A", GuidToString(mixed));
}

TEST(GuidText, RoundTripsThroughTheSystemReader) {
  // The fixed seed gives the same 200 identifiers on each run, so a failure can be repeated.
  std::mt19937 random(21);
  for (int i = 0; i < 200; ++i) {
    GUID id;
    auto* bytes = reinterpret_cast<unsigned char*>(&id);
    for (size_t b = 0; b < sizeof id; ++b) bytes[b] = static_cast<unsigned char>(random());
    const std::string text = GuidToString(id);
    ASSERT_EQ(36u, text.size());
    // A GUID is 4 + 2 + 2 + 8 bytes with no padding, so memcmp compares nothing but its fields.
    // The cast to a reference gives the temporary an address, valid until this statement ends.
    EXPECT_EQ(0, memcmp(&id, &static_cast<const GUID&>(Parse(text.c_str())), sizeof id)) << text;
  }
}

TEST(GuidNames, FromBothTables) {
  struct Case {
    const char* id;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"A7667EE9-3A90-4233-B99B-8DE68A06EE5A", "ValueType_GUID"},
      {"D7E60BF0-6F8C-4EA3-8F66-E6978096B62B", "UndoMementoOrder_LeaveRedo"},
      {"0813E729-CE5B-45C1-B58B-3D46237DDABD", "UndoMementoOrder_Root"},
      {"06A24EAE-4A38-482E-B212-5F153158E7E5", "UndoMementoType_Touch"},
      {"292FC1B3-3C60-4481-B3EB-0EDD8AD440A7", "MediaFormat_BGRA_UNIT8"},
      {"D06937C8-5CFC-4B32-91A6-E991160E2F52", "StreamType"},
      {"79E7035B-5CC1-4093-B1D3-5D91CB757F29", "MediaFormat_RGBA_FLOAT32"},
  };
  for (const Case& c : cases) {
    const char* name = GuidToName(Parse(c.id));
    ASSERT_NE(nullptr, name) << c.id;
    EXPECT_STREQ(c.name, name) << c.id;
  }
  EXPECT_EQ(nullptr, GuidToName(Parse("00000000-0000-0000-C000-000000000046")));
  // One bit away from a known row.
  EXPECT_EQ(nullptr, GuidToName(Parse("A7667EE9-3A90-4233-B99B-8DE68A06EE5B")));
}

// Every row of both tables is found under its identifier.
TEST(GuidNames, EveryRowIsFound) {
  struct Row {
    GUID id;
    const char* name;
  };
// Expands a row of the included list into a Row initialiser; #name turns the bare row name into
// the string that GuidToName must return.
#define TESSARK_GUID_ROW(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  {{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}, #name},
#define TESSARK_FRAMEWORK_ROWS
#define TESSARK_MEDIA_ROWS
  const Row rows[] = {
#include "guid_name_rows.inc"
  };
#undef TESSARK_MEDIA_ROWS
#undef TESSARK_FRAMEWORK_ROWS
#undef TESSARK_GUID_ROW
  for (const Row& row : rows) {
    const char* name = GuidToName(row.id);
    ASSERT_NE(nullptr, name) << row.name;
    EXPECT_STREQ(row.name, name);
  }
}

// The channel-layout table: 19 rows keyed 0 to 18, its index in key order.
TEST(ChannelLayoutNames, NineteenRowsByNumber) {
  const char* const names[] = {
      "LayoutB_Null",          "LayoutB_FrontLeft",     "LayoutB_FrontRight",        "LayoutB_FrontCenter",
      "LayoutB_LowFrequency",  "LayoutB_BackLeft",      "LayoutB_BackRight",         "LayoutB_BackCenter",
      "LayoutB_FrontLeftOfCenter", "LayoutB_FrontRightOfCenter", "LayoutB_SideLeft", "LayoutB_SideRight",
      "LayoutB_TopCenter",     "LayoutB_TopFrontLeft",  "LayoutB_TopFrontRight",     "LayoutB_TopFrontCenter",
      "LayoutB_TopBackLeft",   "LayoutB_TopBackRight",  "LayoutB_TopBackCenter",
  };
  const ChannelLayoutTable& table = ChannelLayoutNames();
  // Must stop the test on a mismatch: the loop runs to table.count and would read past the 19
  // expected names.
  ASSERT_EQ(19, table.count);
  ASSERT_EQ(19u, table.index.size());
  for (int32_t i = 0; i < table.count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(i, table.rows[i].key);
    EXPECT_STREQ(names[i], table.rows[i].name);
    // The rows already stand in key order, so sorting leaves the index as 0, 1, 2 and so on.
    EXPECT_EQ(i, table.index[static_cast<size_t>(i)]);
    EXPECT_STREQ(names[i], table.Lookup(i));
  }
  // The nearest keys outside either end. For 19 the search probes 9, 14, 17 and 18, then first
  // meets end at 19 and the answer is null.
  EXPECT_EQ(nullptr, table.Lookup(-1));
  EXPECT_EQ(nullptr, table.Lookup(19));
}

TEST(GuidKeys, OrderBySignedHalves) {
  // Listed in key order: a first half that reads negative sorts first.
  const std::vector<GUID> ordered = {
      Parse("00000000-0000-8000-0000-000000000000"),
      Parse("00000000-0000-0000-0000-000000000000"),
      // The last eight bytes read little-endian: the final byte weighs most.
      Parse("00000000-0000-0000-0000-000000000100"),
      Parse("00000000-0000-0000-0000-000000000001"),
      Parse("00000001-0000-0000-0000-000000000000"),
      Parse("FFFFFFFF-0000-0000-0000-000000000000"),
      Parse("00000000-0001-0000-0000-000000000000"),
      Parse("00000000-0000-0001-0000-000000000000"),
  };
  for (size_t i = 0; i < ordered.size(); ++i) {
    for (size_t j = 0; j < ordered.size(); ++j) {
      // All 64 ordered pairs are compared, so swapping the arguments must flip the sign and equal
      // keys must give 0.
      const int expected = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(expected, CompareGuidKeys(ordered[i], ordered[j])) << i << " vs " << j;
    }
  }
  // Starts from the exact reverse, so the sort has to move rows. No two keys are equal, which
  // leaves one valid result for memcmp.
  std::vector<GUID> shuffled(ordered.rbegin(), ordered.rend());
  std::sort(shuffled.begin(), shuffled.end(), GuidKeyLess());
  EXPECT_EQ(0, memcmp(ordered.data(), shuffled.data(), ordered.size() * sizeof(GUID)));
}

}  // namespace
}  // namespace Korval::Tessark
