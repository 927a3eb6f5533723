#include "tessark/guid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <numeric>
#include <vector>

namespace Korval::Tessark {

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

struct NameRow {
  GUID key;
  const char* name;
};

#define TESSARK_GUID_ROW(name, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7) \
  {{d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}}, #name},
#define TESSARK_FRAMEWORK_ROWS
constexpr NameRow kFrameworkRows[] = {
#include "guid_name_rows.inc"
};
#undef TESSARK_FRAMEWORK_ROWS
#define TESSARK_MEDIA_ROWS
constexpr NameRow kMediaRows[] = {
#include "guid_name_rows.inc"
};
#undef TESSARK_MEDIA_ROWS
#undef TESSARK_GUID_ROW

static_assert(std::size(kFrameworkRows) == 74);

// The rows stay in table order; the index lists them in key order. Sorted on
// first use, so that a lookup from another module's static initialiser finds
// the tables ready.
struct GuidNameTable {
  const NameRow* rows;
  int32_t count;
  std::vector<int32_t> index;

  template <size_t N>
  explicit GuidNameTable(const NameRow (&table)[N]) : rows(table), count(static_cast<int32_t>(N)), index(N) {
    std::iota(index.begin(), index.end(), 0);
    std::sort(index.begin(), index.end(),
              [this](int32_t a, int32_t b) { return CompareGuidKeys(rows[a].key, rows[b].key) < 0; });
  }
};

const GuidNameTable& FrameworkTable() {
  static const GuidNameTable table(kFrameworkRows);
  return table;
}

const GuidNameTable& MediaTable() {
  static const GuidNameTable table(kMediaRows);
  return table;
}

const char* Lookup(const GuidNameTable& table, const GUID& id) {
  int32_t first = 0;
  int32_t end = table.count;
  while (first < end) {
    const int32_t middle = (first + end) / 2;
    const NameRow& row = table.rows[table.index[middle]];
    const int order = CompareGuidKeys(row.key, id);
    if (order == 0) return row.name;
    if (order < 0) {
      first = middle + 1;
    } else {
      end = middle;
    }
  }
  return nullptr;
}

}  // namespace

const char* GuidToName(const GUID& id) {
  if (const char* name = Lookup(MediaTable(), id)) return name;
  return Lookup(FrameworkTable(), id);
}

}  // namespace Korval::Tessark
