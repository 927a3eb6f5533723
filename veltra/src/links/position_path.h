// The path to the place a position designates, built by climbing the
// position's own parent chain. Links use it when their target is named by an
// iterator: relative to the link's container, the link keeps working when
// that container is moved or copied elsewhere.
#ifndef VELTRA_SRC_LINKS_POSITION_PATH_H_
#define VELTRA_SRC_LINKS_POSITION_PATH_H_

namespace database {

class T_Path;
class T_Position;

// Appends to `path` the names that lead to the place `at` designates, from
// the top down: relative to `stop` when `stop` is `at` or lies on its parent
// chain (nothing at all when it is `at`), else absolute, beginning with the
// root part. Neither position moves (an anonymous position only writes its
// generated name); the parent positions made on the way are released, also
// when an append raises.
void BuildPositionPath(T_Path& path, T_Position& at, const T_Position* stop);

}  // namespace database

#endif  // VELTRA_SRC_LINKS_POSITION_PATH_H_
