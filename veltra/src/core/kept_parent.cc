#include "core/kept_parent.h"

#include <cstring>
#include <string>
#include <typeinfo>

#include "core/containers.h"
#include "core/name_hash.h"
#include "core/tree_shape.h"

namespace database {

namespace {

// The leading root part "/", which from the root stays at the root.
bool IsRootPart(const T_NameAtom& part) { return part.Length() == 1 && part.Text()[0] == '/'; }

// Whether the parts before the last one are plain child names bound to the
// registry, after a root part perhaps (a path kept for them can only have
// been walked name by name).
bool PlainBoundPrefix(const T_Path& parts) {
  for (int32_t i = 0; i + 1 < parts.Count(); ++i) {
    const T_NameAtom& part = parts.Part(i);
    if (!part.IsBound()) return false;
    if (!IsPlainChildName(part) && !(i == 0 && IsRootPart(part))) return false;
  }
  return true;
}

// Whether the container a position stands in is a "dir" that the leading
// parts reach from the root through containers of the tree's own kinds,
// name by name: the walk to it followed no link and mounted no part.
bool ReachedByOwnNames(const T_Position& inside, const T_Path& parts) {
  T_Node* node = Root()->RootNode();
  for (int32_t i = 0; i + 1 < parts.Count(); ++i) {
    if (i == 0 && IsRootPart(parts.Part(i))) continue;
    auto* container = dynamic_cast<T_ContainerNode*>(node);
    if (container == nullptr) return false;
    PositionHolder at = container->OpenPosition(nullptr);
    if (!at->Find(parts.Part(i))) return false;
    node = at->CurrentNode();
  }
  // Only a "dir" is kept: its lookups start from its first child wherever
  // the position stands, where a "multiname" goes on from the current one.
  return node != nullptr && node == inside.Container() && dynamic_cast<T_DirNode*>(node) != nullptr;
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

// The registry entry of the `length` bytes at `text` (a plain name), set at
// `place` among the sets through kept parents; the name last set there is
// remembered with its text.
T_NameRegistryEntry* PlaceEntry(T_Root::KeptParent& kept, uint32_t place, const char* text, size_t length) {
  using PlaceName = T_Root::KeptParent::PlaceName;
  PlaceName* known = nullptr;
  if (place < T_Root::KeptParent::kPlaces && length <= sizeof known->text) {
    if (place >= kept.names_at.size()) kept.names_at.resize(size_t(place) + 1);
    known = &kept.names_at[place];
    if (known->entry.Get() != nullptr && known->length == length && SameNameBytes(known->text, text, length)) {
      return known->entry.Get();
    }
  }
  T_NameRegistryEntry* entry = Names().FindOrAdd(text, length);
  if (known != nullptr) {
    known->entry = EntryRef(entry);
    known->length = uint32_t(length);
    std::memcpy(known->text, text, length);
  }
  return entry;
}

// The kept parent's position as what it is (MayKeepParent).
T_ContainerPosition& AsDirPosition(T_Position& inside) { return static_cast<T_ContainerPosition&>(inside); }

}  // namespace

bool IsPlainChildName(const T_NameAtom& part) {
  const char* text = part.Text();
  if (text[0] == '/' || ExpressionFlags(text) != 0) return false;
  return !(part.Length() == 2 && text[0] == '.' && text[1] == '.');
}

bool MayKeepParent(const T_Position& inside, const T_Path& parts) {
  return PlainBoundPrefix(parts) && ReachedByOwnNames(inside, parts) &&
         typeid(inside) == typeid(T_ContainerPosition);
}

size_t LeadingTextLength(const char* text, const T_NameAtom& last) {
  size_t leading = 0;
  size_t i = 0;
  for (; text[i] != 0; ++i) {
    if (IsPathSeparator(text[i])) leading = i + 1;
  }
  const size_t length = i - leading;
  if (length == 0 || last.Length() != length || !SameNameBytes(last.Text(), text + leading, length)) {
    return kNoLeadingText;
  }
  return leading;
}

PositionHolder TakeKeptParent(T_Root::KeptParent& kept, const char* text, AtomRef& name) {
  PositionHolder inside = std::move(kept.inside);
  if (!inside || kept.shape + 1 != ShapeChanges() || AsDirPosition(*inside).T_ContainerPosition::IsDead()) {
    return nullptr;
  }
  const size_t leading = kept.prefix_text.size();
  const char* prefix = kept.prefix_text.data();
  for (size_t i = 0; i < leading; ++i) {
    if (text[i] != prefix[i]) return nullptr;
  }
  // One plain part: no further separator, no expression character.
  const char* last = text + leading;
  size_t length = 0;
  for (char c; (c = last[length]) != 0; ++length) {
    if (IsPathSeparator(c) || c == '|' || c == '$') return nullptr;
  }
  if (length == 0 || length > kMaxPathPartLength) return nullptr;
  if (length == 2 && last[0] == '.' && last[1] == '.') return nullptr;
  name = ReuseBoundAtom(kept.name_atom, PlaceEntry(kept, kept.next_place, last, length));
  return inside;
}

bool KnownAbsent(T_Root::KeptParent& kept, T_Position& inside, const T_NameAtom& name) {
  if (kept.fill == 0) return false;
  if (AsDirPosition(inside).ContainerNode()->Children().Count() != kept.filled || !name.IsBound()) {
    kept.fill = 0;
    return false;
  }
  return name.entry->fill_mark != kept.fill;
}

void NoteAppended(T_Root::KeptParent& kept, const T_NameAtom& name) {
  if (kept.fill == 0) return;
  if (!name.IsBound()) {
    kept.fill = 0;
    return;
  }
  name.entry->fill_mark = kept.fill;
  ++kept.filled;
}

void KeepNewParent(T_Root::KeptParent& kept, PositionHolder inside, const char* text, size_t leading,
                   uint64_t shape) {
  kept.prefix_text.assign(text, leading);
  kept.fill = 0;
  kept.next_place = 0;
  kept.inside = std::move(inside);
  kept.shape = shape;
}

void KeepMadeDir(const char* text, const T_Position& parent, const T_Path& parts, uint64_t shape) {
  // The text and a separator must split into the text's parts and then the
  // child's name: the text ends in the new dir's name, which is not one
  // that takes the separator into itself ("c:" does).
  if (parts.IsEmpty()) return;
  const T_NameAtom& name = parts.LastPart();
  if (LeadingTextLength(text, name) == kNoLeadingText) return;
  const size_t length = std::strlen(text);
  if (text[length - 1] == ':') return;
  if (!name.IsBound() || !IsPlainChildName(name) || !MayKeepParent(parent, parts)) return;
  auto* dir = dynamic_cast<T_DirNode*>(parent.CurrentNode());
  if (dir == nullptr) return;
  PositionHolder inside = dir->OpenPosition(nullptr);
  if (!inside) return;
  T_Root::KeptParent& kept = Root()->LastSetParent();
  KeepNewParent(kept, std::move(inside), text, length, shape);
  kept.prefix_text.push_back('/');
  // A new dir is empty: the sets that fill it need not look their names up
  // (and its name index is made at its first lookup, once, for all of them).
  if (dir->Children().Count() == 0) {
    static uint64_t fills = 0;
    kept.fill = ++fills;
    kept.filled = 0;
  }
}

}  // namespace database
