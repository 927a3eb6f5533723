#include "core/position.h"

namespace database {

T_Position::~T_Position() = default;

T_Node* T_Position::DesignatedNode() const {
  T_Node* node = CurrentNode();
  return node != nullptr ? node : Container();
}

}  // namespace database
