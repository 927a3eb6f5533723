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

// A count of the changes that can free memory a reader of the tree holds: a
// child unlinked (its subtree goes with it), a node exchanged in its entry,
// a value written (its storage may be replaced). A reader that lets callers'
// code run on the way (a save's stream callbacks) compares it before and
// after.
inline uint64_t g_tree_releases = 0;

inline void NoteRelease() { ++g_tree_releases; }
inline uint64_t Releases() { return g_tree_releases; }

}  // namespace database

#endif  // VELTRA_SRC_CORE_TREE_SHAPE_H_
