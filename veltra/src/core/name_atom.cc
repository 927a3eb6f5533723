/*
 * Interns name texts in a registry and manages the counted atoms that refer to them or carry a
 * text of their own. A registry entry is linked into both a tree ordered by text and a hash table;
 * lookups go through the table, while teardown walks the tree. Atoms hold entries through use
 * counts: dropping the last use hands the entry back to its registry, which frees it at once or,
 * during a hold, queues it until the last hold ends. An own text overrides the entry, so binding
 * sets the entry first and then frees the text.
 */
#include "core/name_atom.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/block_pool.h"
#include "core/errors.h"

namespace database {
namespace {

// The sign places the node's key relative to the new one. "ab" against "abc" stops at NUL versus
// 'c' and gives -1, so a prefix sorts first. Testing only `a` for NUL is enough, since equal bytes
// end both texts together.
int64_t CompareTexts(T_AvlTree*, const void* node_key, const void* new_key) {
  const auto* a = static_cast<const unsigned char*>(node_key);
  const auto* b = static_cast<const unsigned char*>(new_key);
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

T_NameAtom* NewPooledAtom() {
  void* record = AtomFreeList().Take();
  return new (record) T_NameAtom();
}

void FreeOwnText(T_NameAtom& atom) {
  IDL_FreeVec(atom.own_text);
  atom.own_text = nullptr;
  atom.own_length = 0;
}

// Replaces the atom's own text with the `length` bytes at `text`, up to a
// NUL among them; false (atom unchanged) when memory cannot be had.
bool SetOwnText(T_NameAtom& atom, const char* text, size_t length) {
  size_t kept = 0;
  while (kept < length && text[kept] != 0) ++kept;
  // Keeps the length within the 32-bit own_length, with room for the NUL.
  if (kept >= UINT32_MAX) return false;
  auto* copy = static_cast<char*>(IDL_AllocVec(kept + 1, 0));
  if (copy == nullptr) return false;
  std::memcpy(copy, text, kept);
  copy[kept] = 0;
  // The old text goes only after the copy is made, so `text` may point into it and a failed
  // allocation loses nothing.
  FreeOwnText(atom);
  atom.own_text = copy;
  atom.own_length = static_cast<uint32_t>(kept);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Registry

uint64_t g_name_entries_gone = 0;

T_NameRegistry::T_NameRegistry(IDC_MemPool* entry_pool, IDC_MemPool* text_pool)
    : entry_pool_(entry_pool), text_pool_(text_pool), last_path_prefix_(new PathPrefix()) {
  tree_.Init(CompareTexts);
}

T_NameRegistry::~T_NameRegistry() {
  // The prefix's uses would otherwise be let go into freed entries.
  delete last_path_prefix_;
  last_path_prefix_ = nullptr;
  pending_.clear();
  // Walking on from a freed entry would climb through freed parents, so the
  // entries are collected before any goes back to its pool.
  std::vector<T_NameRegistryEntry*> entries;
  entries.reserve(count_);
  for (T_AvlNode* node = AVL_First(&tree_); node != nullptr; node = AVL_Next(&tree_, node)) {
    entries.push_back(reinterpret_cast<T_NameRegistryEntry*>(node));
  }
  // Tree and table are emptied before the entries they link are freed.
  tree_.Init(CompareTexts);
  by_hash_.Clear();
  for (T_NameRegistryEntry* entry : entries) {
    PoolFreeMem(text_pool_, const_cast<char*>(entry->text));
    PoolFreeMem(entry_pool_, entry);
  }
}

T_NameRegistryEntry* T_NameRegistry::Find(const char* text) const {
  const size_t length = std::strlen(text);
  return by_hash_.Find(text, length, HashNameText(text, length));
}

T_NameRegistryEntry* T_NameRegistry::FindOrAdd(const char* text, bool* added) {
  return FindOrAdd(text, std::strlen(text), added);
}

T_NameRegistryEntry* T_NameRegistry::FindOrAdd(const char* text, size_t length, bool* added) {
  const uint32_t hash = HashNameText(text, length);
  if (T_NameRegistryEntry* entry = by_hash_.Find(text, length, hash)) {
    if (added) *added = false;
    return entry;
  }
  auto* copy = static_cast<char*>(PoolAllocMem(text_pool_, length + 1, 0));
  // Cleared memory starts the entry with no uses and not pending. A caller that wants to keep it
  // must add a use.
  auto* entry = static_cast<T_NameRegistryEntry*>(PoolAllocMem(entry_pool_, sizeof(T_NameRegistryEntry), kMemClear));
  // Table room is secured before either index is touched, so a failure leaves no half-registered
  // entry.
  if (copy == nullptr || entry == nullptr || !by_hash_.Reserve()) {
    PoolFreeMem(text_pool_, copy);
    PoolFreeMem(entry_pool_, entry);
    throw std::bad_alloc();
  }
  std::memcpy(copy, text, length);
  copy[length] = 0;
  entry->text = copy;
  entry->length = length;
  entry->hash = hash;
  // The key must be the registry's copy, because the caller's text may not outlive the call.
  entry->node.key = copy;
  entry->registry = this;
  AVL_Insert(&tree_, &entry->node);
  by_hash_.Add(entry);
  ++count_;
  if (added) *added = true;
  // Made during a hold and never used: looked at when the hold ends.
  if (holds_ > 0) Unused(entry);
  return entry;
}

void T_NameRegistry::Unused(T_NameRegistryEntry* entry) {
  if (holds_ == 0) {
    Remove(entry);
    return;
  }
  // An entry can lose its last use several times in one hold. Queued twice, it would be freed
  // twice when the hold ends.
  if (entry->pending) return;
  try {
    pending_.push_back(entry);
    entry->pending = true;
  } catch (const std::bad_alloc&) {
    // Not looked at again: it stays until the registry goes.
  }
}

void T_NameRegistry::EndHold() {
  if (--holds_ > 0) return;
  std::vector<T_NameRegistryEntry*> pending;
  pending.swap(pending_);
  for (T_NameRegistryEntry* entry : pending) {
    entry->pending = false;
    // A queued entry may have been taken up again since, so its uses decide now.
    if (entry->uses == 0) Remove(entry);
  }
}

// Unlinks before freeing, since both indexes reach the entry's memory. The caller must know that
// its uses are 0.
void T_NameRegistry::Remove(T_NameRegistryEntry* entry) {
  AVL_Remove(&tree_, &entry->node);
  by_hash_.Remove(entry);
  --count_;
  ++g_name_entries_gone;
  PoolFreeMem(text_pool_, const_cast<char*>(entry->text));
  PoolFreeMem(entry_pool_, entry);
}

// ---------------------------------------------------------------------------
// Atoms

T_NameAtom* NewBoundAtom(T_NameRegistryEntry* entry) {
  T_NameAtom* atom = NewPooledAtom();
  SetAtomEntry(*atom, entry);
  return atom;
}

T_NameAtom* NewFreeAtom(const char* text) { return NewFreeAtom(text, std::strlen(text)); }

T_NameAtom* NewFreeAtom(const char* text, size_t length) {
  T_NameAtom* atom = NewPooledAtom();
  if (!SetOwnText(*atom, text, length)) {
    // The new atom has count 0; going to 1 and back to 0 takes the normal release path and returns
    // the record to the free list.
    AddAtomHolder(atom);
    ReleaseAtomHolder(atom);
    throw std::bad_alloc();
  }
  return atom;
}

T_NameAtom* NewAtomCopy(const T_NameAtom& other) {
  if (other.HasOwnText()) return NewFreeAtom(other.Text(), other.Length());
  return NewBoundAtom(other.entry);
}

void FreeAtomRecord(T_NameAtom* atom) {
  FreeOwnText(*atom);
  // Gives back the atom's use of its entry, which may remove the name from the registry. The
  // atom's destructor does not do this.
  SetAtomEntry(*atom, nullptr);
  atom->~T_NameAtom();
  AtomFreeList().Give(atom);
}

// Like FreeAtomRecord, but the storage stays with the enclosing record and the count is not
// consulted.
void DestroyEmbeddedAtom(T_NameAtom& atom) {
  FreeOwnText(atom);
  SetAtomEntry(atom, nullptr);
  atom.~T_NameAtom();
}

bool AtomTextsEqual(const T_NameAtom& a, const T_NameAtom& b) {
  const size_t length = a.Length();
  return length == b.Length() && SameNameBytes(a.Text(), b.Text(), length);
}

// Scans the whole text to collect both marks: "$a|b" gives 2, then 2 | 1 = 3.
int ExpressionFlags(const char* text) {
  int flags = 0;
  for (; *text != 0; ++text) {
    if (*text == '|') flags |= 1;
    if (*text == '$') flags |= 2;
  }
  return flags;
}

bool HoldsExpression(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '|' || text[i] == '$') return true;
  }
  return false;
}

T_NameRegistryEntry* BindAtom(T_NameAtom& atom, T_NameRegistry& registry) {
  if (!atom.HasOwnText()) return atom.entry;
  if (ExpressionFlags(atom.Text()) != 0) return nullptr;
  // The registry copies the text before it is freed below, and if FindOrAdd throws, the atom is
  // still free.
  SetAtomEntry(atom, registry.FindOrAdd(atom.Text()));
  FreeOwnText(atom);
  return atom.entry;
}

T_NameRegistryEntry* BindAtomIfKnown(T_NameAtom& atom, T_NameRegistry& registry) {
  if (!atom.HasOwnText()) return atom.entry;
  if (ExpressionFlags(atom.Text()) != 0) return nullptr;
  T_NameRegistryEntry* entry = registry.Find(atom.Text());
  // Null can thus mean an unknown name as well as an expression or an empty atom.
  if (entry == nullptr) return nullptr;
  SetAtomEntry(atom, entry);
  FreeOwnText(atom);
  return entry;
}

void AssignAtomText(T_NameAtom& target, const T_NameAtom& source) {
  if (&target == &source) return;
  if (source.HasOwnText()) {
    if (!SetOwnText(target, source.Text(), source.Length())) throw std::bad_alloc();
    return;
  }
  // While an own text remains it would hide the entry set next.
  FreeOwnText(target);
  SetAtomEntry(target, source.entry);
}

}  // namespace database
