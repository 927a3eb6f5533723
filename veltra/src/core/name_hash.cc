#include "core/name_hash.h"

#include "base/mempool.h"
#include "core/name_atom.h"

namespace database {

T_NameHashTable::~T_NameHashTable() { IDL_FreeVec(slots_); }

T_NameRegistryEntry* T_NameHashTable::Find(const char* text, size_t length, uint32_t hash) const {
  if (slots_ == nullptr) return nullptr;
  for (uint32_t i = hash & mask_;; i = (i + 1) & mask_) {
    T_NameRegistryEntry* entry = slots_[i];
    if (entry == nullptr) return nullptr;
    if (entry->hash == hash && entry->length == length && SameNameBytes(entry->text, text, length)) {
      return entry;
    }
  }
}

bool T_NameHashTable::Reserve() {
  // At most half full, so that a probe ends after a step or two.
  if (slots_ != nullptr && (used_ + 1) * 2 <= mask_ + 1) return true;
  const uint32_t old_size = slots_ == nullptr ? 0 : mask_ + 1;
  const uint32_t size = old_size == 0 ? kSmallestTable : old_size * 2;
  return size != 0 && Rebuild(size);
}

bool T_NameHashTable::Rebuild(uint32_t size) {
  auto** grown = static_cast<T_NameRegistryEntry**>(IDL_AllocVec(sizeof(T_NameRegistryEntry*) * size, kMemClear));
  if (grown == nullptr) return false;
  const uint32_t old_size = slots_ == nullptr ? 0 : mask_ + 1;
  T_NameRegistryEntry** old = slots_;
  slots_ = grown;
  mask_ = size - 1;
  for (uint32_t i = 0; i < old_size; ++i) {
    if (old[i] == nullptr) continue;
    uint32_t at = old[i]->hash & mask_;
    while (slots_[at] != nullptr) at = (at + 1) & mask_;
    slots_[at] = old[i];
  }
  IDL_FreeVec(old);
  return true;
}

void T_NameHashTable::Add(T_NameRegistryEntry* entry) {
  uint32_t at = entry->hash & mask_;
  while (slots_[at] != nullptr) at = (at + 1) & mask_;
  slots_[at] = entry;
  ++used_;
}

void T_NameHashTable::Remove(T_NameRegistryEntry* entry) {
  if (slots_ == nullptr) return;
  uint32_t hole = entry->hash & mask_;
  while (slots_[hole] != entry) {
    if (slots_[hole] == nullptr) return;
    hole = (hole + 1) & mask_;
  }
  slots_[hole] = nullptr;
  --used_;
  // Later members of the probe run move back into the hole, so that no
  // probe stops early at it.
  for (uint32_t i = (hole + 1) & mask_; slots_[i] != nullptr; i = (i + 1) & mask_) {
    const uint32_t home = slots_[i]->hash & mask_;
    // Stays when its home lies cyclically in (hole, i].
    const bool stays = hole <= i ? (hole < home && home <= i) : (hole < home || home <= i);
    if (stays) continue;
    slots_[hole] = slots_[i];
    slots_[i] = nullptr;
    hole = i;
  }
  // The names of a document removed leave the table of its peak behind.
  const uint32_t size = mask_ + 1;
  if (size > kSmallestTable && used_ * 8 < size) Rebuild(size / 2);
}

void T_NameHashTable::Clear() {
  IDL_FreeVec(slots_);
  slots_ = nullptr;
  mask_ = used_ = 0;
}

}  // namespace database
