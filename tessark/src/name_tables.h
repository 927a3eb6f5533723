// The framework's read-only name tables: rows in table order and an index
// that lists them in key order, sorted on first use so that a lookup from
// another module's static initialiser finds a table ready.
#ifndef TESSARK_SRC_NAME_TABLES_H_
#define TESSARK_SRC_NAME_TABLES_H_

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace Korval::Tessark {

template <class Key>
struct NameRow {
  Key key;
  const char* name;
};

// `Compare` answers -1, 0 or 1 for two keys.
template <class Key, int (*Compare)(const Key&, const Key&)>
struct NameTable {
  const NameRow<Key>* rows;
  int32_t count;
  std::vector<int32_t> index;

  template <size_t N>
  explicit NameTable(const NameRow<Key> (&table)[N]) : rows(table), count(static_cast<int32_t>(N)), index(N) {
    std::iota(index.begin(), index.end(), 0);
    std::sort(index.begin(), index.end(), [this](int32_t a, int32_t b) { return Compare(rows[a].key, rows[b].key) < 0; });
  }

  // Binary search over the index; null when the key is not in the table.
  const char* Lookup(const Key& key) const {
    int32_t first = 0;
    int32_t end = count;
    while (first < end) {
      const int32_t middle = (first + end) / 2;
      const NameRow<Key>& row = rows[index[middle]];
      const int order = Compare(row.key, key);
      if (order == 0) return row.name;
      if (order < 0) {
        first = middle + 1;
      } else {
        end = middle;
      }
    }
    return nullptr;
  }
};

inline int CompareNumberKeys(const int32_t& a, const int32_t& b) { return a < b ? -1 : (a > b ? 1 : 0); }

// The audio channel-layout names, keyed by the numbers 0 to 18. Nothing in
// the product looks them up.
using ChannelLayoutTable = NameTable<int32_t, CompareNumberKeys>;
const ChannelLayoutTable& ChannelLayoutNames();

}  // namespace Korval::Tessark

#endif  // TESSARK_SRC_NAME_TABLES_H_
