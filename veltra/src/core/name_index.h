// Children by name: a hash table beside a container's child list, so that a
// named lookup (a path step, the uniqueness check of an insertion or a
// rename) costs the same in a container of a hundred thousand children as in
// one of ten.
//
// One slot per distinct name text holds the first entry of that name in list
// order and how many entries carry it; a "multiname" may hold a name many
// times, and a lookup must find the first of them. Names with no text (the
// children of an "anonymous") are not indexed.
//
// The table never throws: when it cannot grow, the caller drops it and
// walks the list, as a small container does.
#ifndef VELTRA_SRC_CORE_NAME_INDEX_H_
#define VELTRA_SRC_CORE_NAME_INDEX_H_

#include <cstdint>

#include "core/block_pool.h"
#include "core/name_atom.h"

namespace database {

struct T_ChildEntry;

// Containers with fewer children find a name by walking their list.
constexpr int32_t kNameIndexThreshold = 16;
// A name index made ahead for entries still to come has room for at most
// this many of them; it grows beyond as they arrive.
constexpr uint32_t kExpectedNamesBound = 4096;

class T_NameIndex : public BlockPoolObject {
 public:
  T_NameIndex() = default;
  ~T_NameIndex();
  T_NameIndex(const T_NameIndex&) = delete;
  T_NameIndex& operator=(const T_NameIndex&) = delete;

  // Indexes every entry from `first` on, in list order, with room for
  // `expected` entries more. False when memory ran out (the index is then
  // unusable).
  bool Build(T_ChildEntry* first, uint32_t expected = 0);
  // The entry was linked into the list. `appended`: it is the last entry, so
  // no entry of the same name comes after it. False when memory ran out.
  bool Add(T_ChildEntry* entry, bool appended);
  // The entry is about to be unlinked (it is still in the list).
  void Remove(T_ChildEntry* entry);
  // The first entry in list order whose name equals the atom, or null. The
  // atom must have a text (Indexable).
  T_ChildEntry* Find(const T_NameAtom& name) const;

  static bool Indexable(const T_NameAtom& name) { return name.Length() != 0; }

 private:
  struct Slot {
    T_ChildEntry* first;  // null: the slot is free
    uint32_t hash;
    int32_t count;
  };

  // The slot of the name, or the free slot where it would go.
  Slot* Probe(const T_NameAtom& name, uint32_t hash) const;
  // The next size up, and at least `at_least` slots.
  bool Grow(uint32_t at_least);

  Slot* slots_ = nullptr;  // block pool or load block; a power of two of them
  uint32_t mask_ = 0;      // slot count - 1
  uint32_t used_ = 0;
  // Where the last lookup that found nothing stopped (a free slot), with the
  // registry entry of its bound name: the insertion of that name, which
  // mostly follows, takes the slot without probing again. Any change of
  // the table forgets it.
  mutable Slot* missed_slot_ = nullptr;
  mutable const T_NameRegistryEntry* missed_name_ = nullptr;
  // g_name_entries_gone then: an entry gone since may have left its
  // address to another name.
  mutable uint64_t missed_gone_ = 0;
};

}  // namespace database

#endif  // VELTRA_SRC_CORE_NAME_INDEX_H_
