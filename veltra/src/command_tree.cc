// Until independent bases exist in the tree, a command carries no tree.
#include "command_tree.h"

#include "errors.h"

namespace database {

T_BaseNode* NewCommandTree() { ThrowDatabaseError(kErrNotSupported); }
void DestroyCommandTree(T_BaseNode*) {}
T_IteratorHandle* CommandTreeIterator(T_BaseNode*) { ThrowDatabaseError(kErrNotSupported); }

}  // namespace database
