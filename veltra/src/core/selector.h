// Type handles and selectors.
//
// A type handle is one cell in the default pool holding a counted reference
// to a type atom. A selector maps types (registry entries of their names) to
// integer IDs so that callers can switch on node types by number; it sorts
// itself lazily for binary search and is reference counted.
#ifndef VELTRA_SRC_CORE_SELECTOR_H_
#define VELTRA_SRC_CORE_SELECTOR_H_

#include <cstdint>

#include "core/name_atom.h"

namespace database {

struct T_TypeHandle {
  T_NameAtom* atom;  // one counted reference

  // A handle holding one more reference to the atom (null when the cell
  // cannot be had).
  static T_TypeHandle* New(T_NameAtom* atom);
  static void Free(T_TypeHandle* handle);
};

class T_Selector {
 public:
  struct Entry {
    T_NameRegistryEntry* key;
    int32_t id;
  };

  // A new empty selector with one reference; null when memory cannot be had.
  static T_Selector* New();
  void AddReference() { ++references_; }
  // Drops one reference; the last one frees the selector.
  static void Release(T_Selector* selector);

  // Adds (key, id): true when added or already there with that ID, false
  // (nothing changed) when the key is there with another ID.
  bool Append(T_NameRegistryEntry* key, int32_t id);
  // The key's ID, adding it with the next free ID when missing.
  int32_t Obtain(T_NameRegistryEntry* key);
  // The key's ID or -1; sorts first when unsorted.
  int32_t IdOf(T_NameRegistryEntry* key);
  // The ID of the entry at an index in the current array order, or -1.
  int32_t IdAt(int32_t index) const;
  // The key of the first entry with the ID in array order, or null.
  T_NameRegistryEntry* KeyOf(int32_t id) const;
  int32_t Count() const { return count_; }

 private:
  T_Selector() = default;
  Entry* FindForUpdate(T_NameRegistryEntry* key);
  Entry* BinarySearch(T_NameRegistryEntry* key);
  void AppendEntry(T_NameRegistryEntry* key, int32_t id);
  void Sort();

  Entry* entries_ = nullptr;
  int32_t capacity_ = 0;
  int32_t highest_id_ = -1;
  int32_t count_ = 0;
  int32_t references_ = 1;
  bool unsorted_ = false;
  int8_t countdown_ = 0;
};

}  // namespace database

#endif  // VELTRA_SRC_CORE_SELECTOR_H_
