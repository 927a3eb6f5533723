// The tree under a project node: built whole for a new project, or
// completed for a project of an older generation.
#ifndef PROJECT_SRC_PROJECT_TREE_H_
#define PROJECT_SRC_PROJECT_TREE_H_

#include <cstdint>

#include "veltra/veltra.h"

namespace project_ns {

enum class TreeMode { kCreate, kRepair };

// The application types that change what a new project holds.
enum : int32_t {
  kApplicationWithMasterColumn = 2,  // master column with glyph and metric
  kApplicationWiredTimeline = 4,     // timeline wired to its component objects
};

// Builds (kCreate) or completes (kRepair) the tree of the project node that
// `project` addresses. A failed step throws Project_Error_Enum; what was
// built before it stays.
void BuildProjectTree(Veltra_Iterator project, TreeMode mode, int32_t application_type);

}  // namespace project_ns

#endif  // PROJECT_SRC_PROJECT_TREE_H_
