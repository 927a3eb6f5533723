#include "links/position_path.h"

#include "core/name_atom.h"
#include "core/path.h"
#include "core/position.h"

namespace database {

void BuildPositionPath(T_Path& path, T_Position& at, const T_Position* stop) {
  if (stop != nullptr && at.IsEqual(*stop)) return;
  if (at.HasParent()) {
    PositionHolder parent = at.ParentPosition();
    BuildPositionPath(path, *parent, stop);
  } else {
    path.Parse("/");
  }
  // A position on its container adds nothing: the level above named it.
  if (at.AtChild()) {
    AtomRef name(NewAtomCopy(*at.CurrentName()));
    path.Append(name.Get());
  }
}

}  // namespace database
