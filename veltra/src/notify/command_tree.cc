// The trees that commands carry: each record's own independent base, made
// when first asked for, whose directory holds the arguments or results.
#include "notify/command_tree.h"

#include <utility>

#include "core/errors.h"
#include "core/iterator.h"
#include "core/node.h"
#include "links/part_node.h"

namespace database {

T_BaseNode* NewCommandTree() {
  T_BaseNode* base = NewBase();
  if (base == nullptr) ThrowDatabaseError(kErrGeneral);
  return base;
}

// A destroy callback run while a node of the tree is removed may let the
// tree's command go: the tree then stays until the removal is over.
void DestroyCommandTree(T_BaseNode* tree) { ReleaseTreeWhenFree(tree); }

T_IteratorHandle* CommandTreeIterator(T_BaseNode* tree) {
  return NewIteratorHandle(tree->OpenPosition(nullptr));
}

}  // namespace database
