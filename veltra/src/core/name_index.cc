#include "core/name_index.h"

#include "base/mempool.h"
#include "core/containers.h"
#include "core/load_block.h"

namespace database {
namespace {

constexpr uint32_t kFirstSlots = 32;

// A bound name and a free one of the same text land in the same slot; a
// bound one brings its hash from the registry.
uint32_t HashName(const T_NameAtom& name) {
  if (name.IsBound()) return name.entry->hash;
  return HashNameText(name.Text(), name.Length());
}

// Slot tables: the one a loaded container makes is cut from the load's
// block beside its entries (a load's tables would otherwise come and go
// together on the process heap, which gives such a run of pages back to the
// system and faults it in again at the next load). Other tables come from
// the block pool, without the process heap's lock: a tree built by path
// makes one or two per container.
void* NewSlots(size_t bytes) {
  if (void* table = LoadBlockTakeTable(bytes)) return table;
  try {
    return BlockAlloc(bytes, 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreeSlots(void* table, size_t bytes) {
  if (table == nullptr || (g_load_block_count != 0 && LoadBlockGive(table, bytes))) return;
  BlockFree(table);
}

// Whether `entry` comes before `other` in their list.
bool Precedes(const T_ChildEntry* entry, const T_ChildEntry* other) {
  for (const T_ChildEntry* e = entry->next; e != nullptr; e = e->next) {
    if (e == other) return true;
  }
  return false;
}

}  // namespace

T_NameIndex::~T_NameIndex() {
  if (slots_ != nullptr) FreeSlots(slots_, sizeof(Slot) * (size_t{mask_} + 1));
}

T_NameIndex::Slot* T_NameIndex::Probe(const T_NameAtom& name, uint32_t hash) const {
  for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
    Slot* slot = &slots_[i];
    if (slot->first == nullptr) return slot;
    if (slot->hash == hash && AtomsEqual(slot->first->name, name)) return slot;
  }
}

bool T_NameIndex::Grow(uint32_t at_least) {
  const uint32_t old_size = slots_ == nullptr ? 0 : mask_ + 1;
  // Small tables grow fourfold: a directory on its way to a few hundred
  // children is not rehashed at every doubling.
  uint32_t size = old_size == 0 ? kFirstSlots : old_size * (old_size < 4096 ? 4 : 2);
  while (size != 0 && size < at_least) size *= 2;
  if (size == 0) return false;
  auto* grown = static_cast<Slot*>(NewSlots(sizeof(Slot) * size));
  if (grown == nullptr) return false;
  missed_slot_ = nullptr;
  Slot* old = slots_;
  slots_ = grown;
  mask_ = size - 1;
  for (uint32_t i = 0; i < old_size; ++i) {
    if (old[i].first == nullptr) continue;
    uint32_t at = old[i].hash & mask_;
    while (slots_[at].first != nullptr) at = (at + 1) & mask_;
    slots_[at] = old[i];
  }
  if (old != nullptr) FreeSlots(old, sizeof(Slot) * old_size);
  return true;
}

bool T_NameIndex::Build(T_ChildEntry* first, uint32_t expected) {
  // Sized once for the entries and the one being added, instead of growing
  // through the sizes on the way (each a cleared block, rehashed and freed).
  uint32_t entries = 0;
  for (T_ChildEntry* entry = first; entry != nullptr && entries < (1u << 29); entry = entry->next) ++entries;
  if (slots_ == nullptr && !Grow((entries + expected) * 2 + 4)) return false;
  for (T_ChildEntry* entry = first; entry != nullptr; entry = entry->next) {
    if (!Add(entry, true)) return false;
  }
  return true;
}

bool T_NameIndex::Add(T_ChildEntry* entry, bool appended) {
  if (!Indexable(entry->name)) return true;
  // At most half full, so that a probe ends after a step or two.
  if (slots_ == nullptr || (used_ + 1) * 2 > mask_ + 1) {
    if (!Grow(0)) return false;
  }
  const uint32_t hash = HashName(entry->name);
  Slot* slot = missed_slot_ != nullptr && entry->name.IsBound() && entry->name.entry == missed_name_ &&
                       missed_gone_ == g_name_entries_gone
                   ? missed_slot_
                   : Probe(entry->name, hash);
  missed_slot_ = nullptr;
  if (slot->first == nullptr) {
    *slot = Slot{entry, hash, 1};
    ++used_;
    return true;
  }
  ++slot->count;
  if (!appended && Precedes(entry, slot->first)) slot->first = entry;
  return true;
}

void T_NameIndex::Remove(T_ChildEntry* entry) {
  if (!Indexable(entry->name) || slots_ == nullptr) return;
  missed_slot_ = nullptr;
  Slot* slot = Probe(entry->name, HashName(entry->name));
  if (slot->first == nullptr) return;
  if (--slot->count > 0) {
    if (slot->first == entry) {
      // The next entry of that name becomes the first; the list is in order.
      T_ChildEntry* next = entry->next;
      while (next != nullptr && !AtomsEqual(next->name, entry->name)) next = next->next;
      slot->first = next;
    }
    if (slot->first != nullptr) return;
  }
  // Free the slot and pull later members of its probe run back into the
  // hole, so that no probe stops early at it.
  uint32_t hole = static_cast<uint32_t>(slot - slots_);
  slots_[hole].first = nullptr;
  --used_;
  for (uint32_t i = (hole + 1) & mask_; slots_[i].first != nullptr; i = (i + 1) & mask_) {
    const uint32_t home = slots_[i].hash & mask_;
    // Stays when its home lies cyclically in (hole, i].
    const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (stays) continue;
    slots_[hole] = slots_[i];
    slots_[i].first = nullptr;
    hole = i;
  }
}

T_ChildEntry* T_NameIndex::Find(const T_NameAtom& name) const {
  if (slots_ == nullptr) return nullptr;
  Slot* slot = Probe(name, HashName(name));
  if (slot->first == nullptr && name.IsBound()) {
    missed_slot_ = slot;
    missed_name_ = name.entry;
    missed_gone_ = g_name_entries_gone;
  }
  return slot->first;
}

}  // namespace database
