// The absolute path of the node a position designates.
#include "core/path.h"
#include "core/position.h"

namespace database {

void BuildNodePath(const T_Position& position, T_Path& path, T_NameRegistry* registry) {
  const bool was_empty = path.IsEmpty();
  const int32_t insert_at = path.Count();
  PositionHolder at = position.Clone();
  // A position at no child stands for its container: name it as a child of
  // its own container, unless it is the top.
  if (!at->AtChild() && at->HasParent()) at = at->ParentPosition();
  while (at->AtChild()) {
    T_NameAtom* name = at->CurrentName();
    AtomRef copy(NewAtomCopy(*name));
    T_NameAtom* part = copy.Get();
    path.InsertParts(insert_at, &part, 1);
    if (!at->HasParent()) break;
    at = at->ParentPosition();
  }
  if (!was_empty) return;
  AtomRef root_part(NewFreeAtom("/"));
  if (registry != nullptr) BindAtom(*root_part, *registry);
  T_NameAtom* part = root_part.Get();
  path.InsertParts(insert_at, &part, 1);
}

}  // namespace database
