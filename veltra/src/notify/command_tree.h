// The trees that commands carry: an independent base per record, made when
// first asked for.
#ifndef VELTRA_SRC_NOTIFY_COMMAND_TREE_H_
#define VELTRA_SRC_NOTIFY_COMMAND_TREE_H_

namespace database {

class T_BaseNode;
struct T_IteratorHandle;

// A new independent base; raises on failure.
T_BaseNode* NewCommandTree();
void DestroyCommandTree(T_BaseNode* tree);
// A new iterator on the base's root directory; raises on failure.
T_IteratorHandle* CommandTreeIterator(T_BaseNode* tree);

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_COMMAND_TREE_H_
