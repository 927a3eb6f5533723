/*
 * Turns an address into a position in the tree and builds inserting, making chains of containers
 * and computing sibling indexes on top of that. The wrappers that take an error cell pass the walk
 * a local cell of their own, so a failure comes back as an empty result instead of being raised.
 * Inserting splits the address: all parts but the last find the container, and the last one names
 * the new entry. Where an operation must move a position, it works on a clone or a newly resolved
 * one, so the caller's iterator stays where it is.
 */
#include "core/tree_ops.h"

#include "core/containers.h"
#include "core/errors.h"
#include "core/path.h"
#include "core/path_walker.h"
#include "core/resolution_budget.h"
#include "core/root.h"

namespace database {
namespace {

// A failure of a wrapper: stored as `code` with an error cell, else raised.
AddressedPosition Failed(int32_t* error, InternalError code) {
  // Raising leaves the function here, so the store below runs only with a cell.
  if (error == nullptr) ThrowDatabaseError(code);
  *error = code;
  return AddressedPosition();
}

}  // namespace

// The root part counts only when it stands alone: "/" gives true, while a path of "/" and "a" is
// judged by "a". A last part ".." gives true after any other parts, and "..." gives false because
// its length is 3.
bool EndsInStep(const T_Path& path) {
  if (path.IsEmpty()) return false;
  const T_NameAtom& last = path.LastPart();
  if (path.Count() == 1 && last.Length() == 1 && last.Text()[0] == '/') return true;
  return last.Length() == 2 && last.Text()[0] == '.' && last.Text()[1] == '.';
}

bool T_Address::IsShortcut() const {
  return iterator != nullptr && path == nullptr && (text == nullptr || text[0] == 0);
}

AddressedPosition ResolveAddress(const T_Address& address, int32_t* error) {
  if (address.IsShortcut()) return AddressedPosition(address.Start());
  // The cell only keeps the walk from raising. Its value is dropped, and the caller's cell gets
  // kErrNotFound whatever stopped the walk.
  int32_t walk_error = 0;
  PositionHolder position =
      Resolve(error != nullptr ? &walk_error : nullptr, address.Start(), address.path, address.text, false);
  if (!position) return Failed(error, kErrNotFound);
  return AddressedPosition(std::move(position));
}

AddressedPosition ResolveForWriting(const T_Address& address, int32_t* error) {
  AddressedPosition position = ResolveAddress(address, error);
  // The caller's own position already carries its setting, so only a newly resolved one has to
  // copy it.
  if (position && !position.IsCallers() && address.iterator != nullptr &&
      !address.iterator->position->EventsEnabled()) {
    position->EnableEvents(false);
  }
  return position;
}

AddressedPosition ResolveContainer(const T_Address& address, int32_t* error) {
  AddressedPosition position = ResolveAddress(address, error);
  if (!position || !position->AtChild()) return position;
  ResolutionScope scope;
  PositionHolder inside = position->Enter();
  while (inside && inside->AtChild()) inside = inside->Enter();
  if (!inside) return Failed(error, kErrCannotEnter);
  return AddressedPosition(std::move(inside));
}

PositionHolder ResolveAddressAt(const T_Address& address, int32_t index, int32_t mode,
                                int32_t* error) {
  int32_t walk_error = 0;
  PositionHolder position = ResolveAt(error != nullptr ? &walk_error : nullptr, address.Start(),
                                      address.path, address.text, index, mode);
  if (!position) {
    if (error == nullptr) ThrowDatabaseError(kErrNotFound);
    *error = kErrNotFound;
  }
  return position;
}

PositionHolder ResolveParentAddress(const T_Address& address) {
  PositionHolder position = Resolve(nullptr, address.Start(), address.path, address.text, true);
  if (!position) ThrowDatabaseError(kErrNotFound);
  return position;
}

void InsertAtAddress(const T_Address& address, NodeHolder node, int32_t* error, InsertedAt* inserted) {
  // Returns void so that each check can leave with "return fail(...)". The node is held by value,
  // so leaving early releases it.
  auto fail = [&](InternalError code) {
    if (error == nullptr) ThrowDatabaseError(code);
    *error = code;
  };
  // A kind that makes nothing (a part by its type name) must not leave an
  // entry without a node behind.
  if (!node) return fail(kErrUnknownType);
  // Parsing the text changes the path, so it is done on a copy and not on the caller's path
  // object.
  T_Path combined;
  if (address.path != nullptr) combined = *address.path;
  if (address.text != nullptr && !combined.Parse(address.text, &Names())) return fail(kErrNotFound);
  // Without a part there is no name for the new node: refused before the
  // tree is touched.
  if (combined.IsEmpty()) return fail(kErrNotFound);
  if (EndsInStep(combined)) return fail(kErrExists);
  combined.Bind(Names());

  int32_t walk_error = 0;
  PositionHolder parent =
      Resolve(error != nullptr ? &walk_error : nullptr, address.Start(), &combined, nullptr, true);
  // Unlike in ResolveAddress, the walk's own code reaches the caller's cell here. kErrNotFound
  // stands in when the walk gave none.
  if (!parent) return fail(walk_error != 0 ? static_cast<InternalError>(walk_error) : kErrNotFound);

  // Without a handle there is no setting to inherit, and the insert runs with events on.
  const bool events = address.iterator == nullptr || address.iterator->position->EventsEnabled();
  // Following links can leave the holder empty, hence the second test of parent.
  FollowLinks(parent);
  if (!parent) return fail(kErrCannotEnter);
  if (parent->AtChild()) {
    PositionHolder inside = parent->Enter();
    if (!inside) return fail(kErrCannotEnter);
    parent = std::move(inside);
  }
  // The name is read from combined, so its parts may be swapped out to the caller only after this
  // call.
  const InternalError result = parent->Insert(&combined.LastPart(), std::move(node), events);
  if (result != kErrNone) return fail(result);
  if (inserted != nullptr) {
    inserted->parent = std::move(parent);
    inserted->parts.Swap(combined);
  }
}

NodeHolder NewContainerNode(BuiltinKind kind) {
  switch (kind) {
    case BuiltinKind::kAnonymous:
      return NodeHolder(new T_AnonymousNode());
    case BuiltinKind::kMultiName:
      return NodeHolder(new T_MultiNameNode());
    default:
      return NodeHolder(new T_DirNode());
  }
}

PositionHolder OwnedPosition(AddressedPosition position) {
  // An empty position is not the caller's either, so the null test is needed only on the path
  // below.
  if (position.IsCallers()) return position->Clone();
  T_Position* raw = position.Get();
  return raw != nullptr ? raw->Clone() : nullptr;
}

void MakeDirChain(const T_Address& address) {
  const bool has_text = address.text != nullptr && address.text[0] != 0;
  if (!has_text && (address.path == nullptr || address.path->IsEmpty() ||
                    address.path->IsAbsolute())) {
    return;
  }
  // The walk moves its start position, so it gets a clone; without a handle it begins at the root
  // node.
  PositionHolder start = address.Start() != nullptr ? address.Start()->Clone()
                                                 : Root()->RootNode()->OpenPosition(nullptr);
  PathWalker walker(Root(), start.get(), false, false);
  int32_t made = 0;
  if (walker.Prepare(address.path, address.text)) {
    // Each round walks as far as the tree goes and makes the one part that is missing. For "a/b/c"
    // with only "a" present, the first round stops at "b" and makes it, the second makes "c", and
    // made ends at 2.
    for (;;) {
      walker.RunSteps();
      // Success and every other error end the loop as well, and are left to walker.Finish().
      if (walker.Error() != kErrNotFound) break;
      T_Position& at = walker.OwnCurrent();
      auto& name = const_cast<T_NameAtom&>(walker.Parts().Part(walker.Consumed()));
      // The entry is linked in without a node, and the exchange below gives it its directory.
      const InternalError inserted = at.Insert(&name, nullptr, false);
      if (inserted != kErrNone) ThrowDatabaseError(inserted);
      at.ExchangeNode(new T_DirNode());
      ++made;
      walker.PassMadePart();
      if (walker.Done()) break;
    }
  }
  walker.Finish();
  if (made > 0 && address.iterator != nullptr) address.iterator->position->Touch();
}

int32_t PositionIndexAt(const T_Address& address, int32_t mode) {
  PositionHolder position = OwnedPosition(ResolveAddress(address, nullptr));
  // A position inside a container has no entry of its own to count, so the parent position,
  // standing on that container's entry, is used.
  if (!position->AtChild()) position = position->ParentPosition();
  const int32_t index = static_cast<int32_t>(position->CurrentIndex());
  if (mode == 1) return index;
  // With 4 siblings, index 1 gives 4 - 1 - 1 = 2, and the last one, index 3, gives 0.
  if (mode == -1) return position->ChildCount() - index - 1;
  return -1;
}

}  // namespace database
