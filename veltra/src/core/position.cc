#include "core/position.h"

namespace database {

T_Position::~T_Position() = default;

T_Node* T_Position::DesignatedNode() const {
  // A dead position designates nothing (code 1, as for every operation that
  // needs its place).
  if (IsDead()) ThrowDatabaseError(kErrGeneral);
  T_Node* node = CurrentNode();
  return node != nullptr ? node : Container();
}

}  // namespace database
