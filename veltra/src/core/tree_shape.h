// A count of the changes that can make a path text lead to another node than
// before: a child unlinked, renamed, inserted anywhere but at the end, or its
// node exchanged, and every export call (which may change anything, links
// included). A resolution kept from one call is good for the next only while
// the count has moved by that call's own entry alone.
#ifndef VELTRA_SRC_CORE_TREE_SHAPE_H_
#define VELTRA_SRC_CORE_TREE_SHAPE_H_

#include <cstdint>

namespace database {

inline uint64_t g_tree_shape_changes = 0;

inline void NoteShapeChange() { ++g_tree_shape_changes; }
inline uint64_t ShapeChanges() { return g_tree_shape_changes; }

// A count of every change of the tree's content: a child linked in or
// unlinked (its subtree goes with it), renamed, its node exchanged in its
// entry, a value written (its storage may be replaced), a driver freed
// while nodes of its type live. A save that lets callers' code run on the
// way (its stream callbacks, the drivers' save callbacks) compares it before
// and after: a change may have freed what the save holds, or made what it
// has written so far differ from the tree, so the save fails instead.
inline uint64_t g_tree_changes = 0;

inline void NoteTreeChange() { ++g_tree_changes; }
inline uint64_t TreeChanges() { return g_tree_changes; }

}  // namespace database

#endif  // VELTRA_SRC_CORE_TREE_SHAPE_H_
