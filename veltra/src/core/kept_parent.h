// The kept parent: sets by a path text from the root mostly go into the
// container the call before them went into (a project writes a directory's
// values one after another, right after making it), so the container that
// such a call reached is kept with the text that led there, and the next
// set whose text begins with that text followed by one plain name goes
// there without resolving it again (see T_Root::KeptParent and
// tree_shape.h).
#ifndef VELTRA_SRC_CORE_KEPT_PARENT_H_
#define VELTRA_SRC_CORE_KEPT_PARENT_H_

#include <cstddef>
#include <cstdint>

#include "core/name_atom.h"
#include "core/path.h"
#include "core/position.h"
#include "core/root.h"

namespace database {

// A part that the last step of a walk would look up among the children by
// name (not the root, not "..", no expression).
bool IsPlainChildName(const T_NameAtom& part);

// Whether the container `inside` stands in may be kept for the sets after
// the one whose path was `parts` (its last part the child's name): a "dir"
// position, reached from the root name by name through the tree's own
// containers, the leading parts plain names bound to the registry.
bool MayKeepParent(const T_Position& inside, const T_Path& parts);

// The length of a path text up to and with its last separator (0: none)
// when the bytes after it are exactly the text's last part `last`: then the
// leading text followed by any plain name splits into the same leading parts
// and that name. kNoLeadingText when they are not (a text that ends in a
// separator, whose last part is then the name before it).
constexpr size_t kNoLeadingText = size_t(-1);
size_t LeadingTextLength(const char* text, const T_NameAtom& last);

// The kept parent when it was kept by the export call just before this one,
// the tree has kept its shape since and the text begins with the kept
// leading text followed by one plain child name (put into `name`); else null
// (and whatever was kept is let go). The same leading text splits into the
// same parts, which lead where they led while the shape is the same.
PositionHolder TakeKeptParent(T_Root::KeptParent& kept, const char* text, AtomRef& name);

// Whether the kept parent `inside` is known not to hold `name` (bound)
// without looking: it is a dir that was empty when kept, it holds exactly
// the children the sets through it appended, and none of them had the name.
// A fill ends (answering false from then on) when anything else changed
// the dir.
bool KnownAbsent(T_Root::KeptParent& kept, T_Position& inside, const T_NameAtom& name);
// After a set through the kept parent appended a child under `name`.
void NoteAppended(T_Root::KeptParent& kept, const T_NameAtom& name);

// Keeps `inside` (MayKeepParent) for sets whose text begins with the first
// `leading` bytes of `text`; `shape` is ShapeChanges() as the call ends.
void KeepNewParent(T_Root::KeptParent& kept, PositionHolder inside, const char* text, size_t leading,
                   uint64_t shape);

// After a "dir" was made at the path text `text` from the root, by
// `parent` (the position that inserted it, standing on its entry) for the
// parts `parts`: the new dir is kept as the parent of the sets into it that
// mostly follow, when its own parent may be kept. `shape` as above.
void KeepMadeDir(const char* text, const T_Position& parent, const T_Path& parts, uint64_t shape);

}  // namespace database

#endif  // VELTRA_SRC_CORE_KEPT_PARENT_H_
