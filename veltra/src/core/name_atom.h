// Name atoms and the name registry.
//
// Every name in the tree (a child's name, a path part, a node type) is a
// counted T_NameAtom. An atom is bound to an entry of the root's name
// registry (the text interned once, so equal bound names compare by
// identity), free (a text of its own) or empty (no text at all: the name of
// an "anonymous" child). Pooled atoms come from the atom free list; atoms
// embedded in a child entry hold a count of 1 of their own and are never
// pooled.
#ifndef VELTRA_SRC_CORE_NAME_ATOM_H_
#define VELTRA_SRC_CORE_NAME_ATOM_H_

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/avltree.h"
#include "base/mempool.h"
#include "core/name_hash.h"

namespace database {

class T_NameRegistry;

// One interned text. It lives while anything uses it: every atom whose
// entry field names it, and the caches that keep it (EntryRef). When the
// last use goes, the entry leaves its registry: a document's names go with
// the document.
struct T_NameRegistryEntry {
  T_AvlNode node;    // key: the text
  const char* text;  // NUL-terminated copy
  size_t length;
  uint32_t hash;     // HashNameText of the text
  uint32_t uses;
  // The fill of a fresh kept dir this name was last appended to (see
  // core/kept_parent.h); 0: none.
  uint64_t fill_mark;
  T_NameRegistry* registry;
  bool pending;  // on the registry's list to look at when its hold ends
};

inline void UseNameEntry(T_NameRegistryEntry* entry) {
  if (entry != nullptr) ++entry->uses;
}
// The last use takes the entry out of its registry.
inline void LetGoNameEntry(T_NameRegistryEntry* entry);

// Counts up whenever an entry leaves its registry: a cache that compares
// entries by address (and holds no use) is only good while it stands still.
extern uint64_t g_name_entries_gone;

// Interned names, ordered by their texts as unsigned bytes (a prefix sorts
// first). Entries come from one private pool, their text copies from another.
class T_NameRegistry {
 public:
  T_NameRegistry(IDC_MemPool* entry_pool, IDC_MemPool* text_pool);
  ~T_NameRegistry();
  T_NameRegistry(const T_NameRegistry&) = delete;
  T_NameRegistry& operator=(const T_NameRegistry&) = delete;

  // The entry of the text, added when missing (*added tells which, when
  // asked). Throws std::bad_alloc when the pools give no memory.
  T_NameRegistryEntry* FindOrAdd(const char* text, bool* added = nullptr);
  // The same for the `length` bytes at `text` (no NUL among them).
  T_NameRegistryEntry* FindOrAdd(const char* text, size_t length, bool* added = nullptr);
  // The entry of the text, or null.
  T_NameRegistryEntry* Find(const char* text) const;
  size_t Count() const { return count_; }

  // A load compares the entries of the names it met by address, in caches
  // that hold no use of them. While a hold lasts, an entry whose last use
  // goes stays (so no new entry takes its address), and is looked at again
  // when the last hold ends. Holds nest.
  void Hold() { ++holds_; }
  void EndHold();
  // The entry's last use went (LetGoNameEntry).
  void Unused(T_NameRegistryEntry* entry);

  // The leading parts of the path text last split through this registry (up
  // to and with its last separator) and their entries: the paths of one
  // caller mostly share them, and finding them again costs a lookup each.
  struct PathPrefix;
  PathPrefix& LastPathPrefix() { return *last_path_prefix_; }

 private:
  // Takes the entry out of the tree and the table and frees it.
  void Remove(T_NameRegistryEntry* entry);

  T_AvlTree tree_;
  T_NameHashTable by_hash_;
  IDC_MemPool* entry_pool_;
  IDC_MemPool* text_pool_;
  size_t count_ = 0;
  uint32_t holds_ = 0;
  std::vector<T_NameRegistryEntry*> pending_;  // entries that lost their last use during a hold
  PathPrefix* last_path_prefix_;
};

inline void LetGoNameEntry(T_NameRegistryEntry* entry) {
  if (entry != nullptr && --entry->uses == 0) entry->registry->Unused(entry);
}

// One counted use of a record for as long as the holder lives: `use` adds
// it, `let_go` takes it back (both accept null).
template <class T, void (*use)(T*), void (*let_go)(T*)>
class CountedUse {
 public:
  CountedUse() = default;
  explicit CountedUse(T* record) : record_(record) { use(record_); }
  CountedUse(const CountedUse& other) : CountedUse(other.record_) {}
  CountedUse(CountedUse&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
  CountedUse& operator=(CountedUse other) noexcept {
    T* old = record_;
    record_ = other.record_;
    other.record_ = old;
    return *this;
  }
  ~CountedUse() { Reset(); }

  void Reset() {
    T* old = record_;
    record_ = nullptr;
    let_go(old);
  }
  T* Get() const { return record_; }
  T* operator->() const { return record_; }
  T& operator*() const { return *record_; }
  explicit operator bool() const { return record_ != nullptr; }

 private:
  T* record_ = nullptr;
};

// A use of a registry entry, for the caches that keep entries beyond one
// call.
using EntryRef = CountedUse<T_NameRegistryEntry, UseNameEntry, LetGoNameEntry>;

struct T_NameRegistry::PathPrefix {
  std::string text;
  std::vector<EntryRef> parts;
};

// A hold of the registry for as long as this lives.
class NameRegistryHold {
 public:
  explicit NameRegistryHold(T_NameRegistry& registry) : registry_(registry) { registry_.Hold(); }
  ~NameRegistryHold() { registry_.EndHold(); }
  NameRegistryHold(const NameRegistryHold&) = delete;
  NameRegistryHold& operator=(const NameRegistryHold&) = delete;

 private:
  T_NameRegistry& registry_;
};

struct T_NameAtom {
  int32_t count = 0;                     // holders
  uint32_t own_length = 0;               // of own_text
  T_NameRegistryEntry* entry = nullptr;  // bound entry, or null
  // Own text (process heap, NUL-terminated), or null; null while bound. A
  // plain pointer rather than a string object: every child entry embeds an
  // atom, and most atoms never have a text of their own.
  char* own_text = nullptr;

  T_NameAtom() = default;
  T_NameAtom(const T_NameAtom&) = delete;
  T_NameAtom& operator=(const T_NameAtom&) = delete;

  // Its own text, else its entry's, else "". Never null.
  const char* Text() const {
    if (own_text != nullptr) return own_text;
    return entry != nullptr ? entry->text : "";
  }
  size_t Length() const {
    if (own_text != nullptr) return own_length;
    return entry != nullptr ? entry->length : 0;
  }
  bool HasOwnText() const { return own_text != nullptr; }
  bool IsBound() const { return entry != nullptr && !HasOwnText(); }
  bool IsEmpty() const { return entry == nullptr && !HasOwnText(); }
};

// Pooled atoms, count 0: the caller adds itself as holder (AtomRef does).
T_NameAtom* NewBoundAtom(T_NameRegistryEntry* entry);
T_NameAtom* NewFreeAtom(const char* text);
T_NameAtom* NewFreeAtom(const char* text, size_t length);
T_NameAtom* NewAtomCopy(const T_NameAtom& other);

inline void AddAtomHolder(T_NameAtom* atom) { ++atom->count; }
// Count - 1; the holder that was the last one frees the own text and gives
// the record back to the atom pool.
void FreeAtomRecord(T_NameAtom* atom);
inline void ReleaseAtomHolder(T_NameAtom* atom) {
  if (--atom->count <= 0) FreeAtomRecord(atom);
}

// Binds the atom's entry field to `entry`, moving its use from the old one.
inline void SetAtomEntry(T_NameAtom& atom, T_NameRegistryEntry* entry) {
  T_NameRegistryEntry* old = atom.entry;
  if (old == entry) return;
  UseNameEntry(entry);
  atom.entry = entry;
  LetGoNameEntry(old);
}

// Atoms embedded in another record (child entries, generated names): made
// with a count of 1 that no holder releases; destroyed by their record.
inline void InitEmbeddedAtom(T_NameAtom& atom) {
  new (&atom) T_NameAtom();
  atom.count = 1;
}
void DestroyEmbeddedAtom(T_NameAtom& atom);

// Whether the two texts are equal byte for byte.
bool AtomTextsEqual(const T_NameAtom& a, const T_NameAtom& b);
// Equal when both texts are equal byte for byte if either has its own text;
// otherwise when both are bound to one entry (two empty atoms are equal).
// Inline: every name lookup compares with it.
inline bool AtomsEqual(const T_NameAtom& a, const T_NameAtom& b) {
  if (a.HasOwnText() || b.HasOwnText()) return AtomTextsEqual(a, b);
  return a.entry == b.entry;
}

// 1 when the text holds "|", 2 when it holds "$", or-ed; 0 for a plain name.
int ExpressionFlags(const char* text);
// Whether the `length` bytes at `text` hold "|" or "$".
bool HoldsExpression(const char* text, size_t length);

// Interns a free atom whose text is no expression and binds it, freeing its
// own text. Bound, empty and expression atoms are left alone. Answers the
// atom's entry (null for an expression or an empty atom).
T_NameRegistryEntry* BindAtom(T_NameAtom& atom, T_NameRegistry& registry);
// The same, but a text the registry does not know leaves the atom free.
T_NameRegistryEntry* BindAtomIfKnown(T_NameAtom& atom, T_NameRegistry& registry);
// The target takes a copy of the source's own text (its entry field stays,
// overridden by the text), or frees its own text and takes the source's entry.
void AssignAtomText(T_NameAtom& target, const T_NameAtom& source);
inline void AssignAtom(T_NameAtom& target, const T_NameAtom& source) {
  if (source.HasOwnText() || target.HasOwnText()) {
    AssignAtomText(target, source);
  } else {
    SetAtomEntry(target, source.entry);
  }
}

inline void AddAtomHolderIfAny(T_NameAtom* atom) {
  if (atom) AddAtomHolder(atom);
}
inline void ReleaseAtomHolderIfAny(T_NameAtom* atom) {
  if (atom) ReleaseAtomHolder(atom);
}
// A counted reference: one holder of the atom for as long as it lives.
using AtomRef = CountedUse<T_NameAtom, AddAtomHolderIfAny, ReleaseAtomHolderIfAny>;

// An atom bound to the entry for a caller that hands out one name after
// another: `spare` (which keeps a holder of its own) is rebound when nobody
// else holds it any longer, else it becomes a new atom. Saves a pooled atom
// per name where each is let go before the next is asked for.
inline AtomRef ReuseBoundAtom(AtomRef& spare, T_NameRegistryEntry* entry) {
  if (spare && spare->count == 1 && !spare->HasOwnText()) {
    SetAtomEntry(*spare, entry);
  } else {
    spare = AtomRef(NewBoundAtom(entry));
  }
  return spare;
}

// Name escaping of arbitrary texts into names of safe characters, and back.
// Both write a NUL-terminated result into (buffer, size) and raise internal
// code 15 when it does not fit; unescaping raises code 1 for a malformed
// escape. On a raise the buffer holds a NUL in its first byte.
void EscapeName(const char* text, char* buffer, int32_t size);
void UnescapeName(const char* name, char* buffer, int32_t size);

}  // namespace database

#endif  // VELTRA_SRC_CORE_NAME_ATOM_H_
