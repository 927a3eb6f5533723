// Addresses and the resolution wrappers that every tree operation uses.
//
// An address is the triple (iterator handle, path object, path text) that the
// exports take. When the handle is given, the path object is null and the
// text is null or empty, the operation acts on the caller's own position (the
// shortcut); otherwise a new position is resolved and destroyed at the end.
#ifndef VELTRA_SRC_CORE_TREE_OPS_H_
#define VELTRA_SRC_CORE_TREE_OPS_H_

#include <cstdint>

#include "core/iterator.h"
#include "core/node.h"
#include "core/path.h"
#include "core/position.h"
#include "core/type_registry.h"

namespace database {

class T_Path;
class T_Node;

struct T_Address {
  T_IteratorHandle* iterator;
  T_Path* path;
  const char* text;

  // The handle alone, no path, a null or empty text.
  bool IsShortcut() const;
  // The caller's position, or null without a handle.
  T_Position* Start() const { return iterator ? iterator->position : nullptr; }
};

// A position on the addressed node: either the caller's own (shortcut) or
// one resolved for the operation and owned here.
class AddressedPosition {
 public:
  AddressedPosition() = default;
  explicit AddressedPosition(T_Position* callers) : callers_(callers) {}
  explicit AddressedPosition(PositionHolder owned) : owned_(std::move(owned)) {}

  T_Position* Get() const { return owned_ ? owned_.get() : callers_; }
  T_Position* operator->() const { return Get(); }
  T_Position& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsCallers() const { return callers_ != nullptr; }

 private:
  T_Position* callers_ = nullptr;
  PositionHolder owned_;
};

// The resolution wrappers. With an error cell a failure stores 4 there and
// answers an empty position; without one the walk's own code is raised.
// Plain resolve (reads and tests), with the shortcut.
AddressedPosition ResolveAddress(const T_Address& address, int32_t* error);
// Resolve for writing: as plain, and when the caller's position has its
// events disabled, so has the resolved one.
AddressedPosition ResolveForWriting(const T_Address& address, int32_t* error);
// Resolve container: plain resolve, then entered while it stands at a child
// (code 5 when that gives nothing).
AddressedPosition ResolveContainer(const T_Address& address, int32_t* error);
// Resolve at index (ResolveAt): the child at index in mode 1, counted from the
// last in mode -1, the resolved position itself in mode 0 with index 0 and
// any other mode. Never uses the shortcut; a missing child is code 4.
PositionHolder ResolveAddressAt(const T_Address& address, int32_t index, int32_t mode,
                                int32_t* error);

// Resolve parent: the position that the address's parts but the last lead
// to (the place where its last part would stand); raises the walk's code, and
// 4 when nothing is reached. Never uses the shortcut.
PositionHolder ResolveParentAddress(const T_Address& address);

// Inserts a new node at the address: the address's last path part names it
// and the rest leads to the container (followed through links and entered).
// The node is taken over and released on any failure. An address without a
// path part is refused with code 4, and a null node with code 17, before the
// tree is touched. With an error cell the code is stored there, else raised.
// Whether a path's last part is a step of the walk rather than a child's
// name: the leading root part alone, or "..". The walk takes such a part to
// a node that is there already, and a child put under that name could not
// be reached by any path: a make, load, copy or move there is refused as
// "already exists".
bool EndsInStep(const T_Path& path);

// With `inserted`, a success leaves there the position that inserted the
// node (standing on its entry) and the path's parts.
struct InsertedAt {
  PositionHolder parent;
  T_Path parts;
};
void InsertAtAddress(const T_Address& address, NodeHolder node, int32_t* error,
                     InsertedAt* inserted = nullptr);

// A new, empty container of the kind ("dir" for any kind but "anonymous"
// and "multiname").
NodeHolder NewContainerNode(BuiltinKind kind);

// A position of the caller's own to change: a clone of the resolved one or
// of the caller's when the shortcut gave that; null when nothing resolved.
PositionHolder OwnedPosition(AddressedPosition position);

// Walks the address and makes each missing part as a "dir" (no events); an
// address without parts, or only an absolute path object, makes nothing.
// The caller's iterator is touched when anything was made.
void MakeDirChain(const T_Address& address);

// The index of the addressed node among its siblings: counted from the first
// in mode 1, from the last in mode -1; -1 in any other mode.
int32_t PositionIndexAt(const T_Address& address, int32_t mode);

}  // namespace database

#endif  // VELTRA_SRC_CORE_TREE_OPS_H_
