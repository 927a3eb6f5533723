// The name registry's texts by hash, beside its ordered tree: interning a
// path part or a record's name costs one hash and one comparison instead of
// a walk down the tree comparing texts.
#ifndef VELTRA_SRC_CORE_NAME_HASH_H_
#define VELTRA_SRC_CORE_NAME_HASH_H_

#include <cstddef>
#include <cstdint>

namespace database {

struct T_NameRegistryEntry;

// FNV-1a over the bytes: one function for the registry and for the name
// indexes of containers, so that a bound name brings its hash along.
inline uint32_t HashNameText(const char* text, size_t length) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i) {
    hash ^= p[i];
    hash *= 16777619u;
  }
  return hash;
}

// Byte equality of two names. Names are short, and the runtime's memcmp is
// an out-of-line call that costs more than the comparison on every lookup.
inline bool SameNameBytes(const char* a, const char* b, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class T_NameHashTable {
 public:
  static constexpr uint32_t kSmallestTable = 256;

  T_NameHashTable() = default;
  ~T_NameHashTable();
  T_NameHashTable(const T_NameHashTable&) = delete;
  T_NameHashTable& operator=(const T_NameHashTable&) = delete;

  // The entry of the text (its hash and length given), or null.
  T_NameRegistryEntry* Find(const char* text, size_t length, uint32_t hash) const;
  // Makes room for one more entry; false when memory ran out.
  bool Reserve();
  // Adds an entry whose text is not in the table yet (after Reserve).
  void Add(T_NameRegistryEntry* entry);
  // Takes an entry of the table out; a table left an eighth full shrinks.
  void Remove(T_NameRegistryEntry* entry);
  // Forgets every entry (they stay with their registry).
  void Clear();

 private:
  // A table of `size` slots (a power of two) with the entries; false (the
  // table as it was) when memory ran out.
  bool Rebuild(uint32_t size);

  T_NameRegistryEntry** slots_ = nullptr;  // process heap; a power of two
  uint32_t mask_ = 0;
  uint32_t used_ = 0;
};

}  // namespace database

#endif  // VELTRA_SRC_CORE_NAME_HASH_H_
