// Tree operations at an address: making containers, removing, structural
// tests, positions and names.
#include <cstring>

#include "core/debug_print.h"
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/iterator.h"
#include "core/kept_parent.h"
#include "core/path_walker.h"
#include "core/root.h"
#include "core/selector.h"
#include "core/tree_ops.h"
#include "core/tree_shape.h"
#include "veltra/veltra.h"

using namespace database;

namespace {

// Turns the caller's handles into an address. The exports call it inside their guarded body, so a
// handle that FromHandle refuses is reported like any other failure of the call.
T_Address Addr(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return T_Address{FromHandle(iterator), FromHandle(path), text};
}

// The caller's handles as they came, for helpers that check them inside
// their export's guard.
struct AddressArgs {
  Veltra_Iterator iterator;
  Veltra_Path path;
  const char* text;

  T_Address Checked() const { return Addr(iterator, path, text); }
};

// Resolves an address that is always resolved (never the shortcut); a
// missing node is code 4, stored or raised.
PositionHolder ResolveAlways(const T_Address& address, int32_t* error, bool parent_mode = false) {
  // The walk's own code goes into a local and is dropped: whatever stopped the walk, the caller
  // gets kErrNotFound. A null error pointer is passed on as null, which selects the raising form
  // of Resolve.
  int32_t walk_error = 0;
  PositionHolder position = Resolve(error != nullptr ? &walk_error : nullptr, address.Start(),
                                    address.path, address.text, parent_mode);
  if (!position) {
    if (error == nullptr) ThrowDatabaseError(kErrNotFound);
    *error = kErrNotFound;
  }
  return position;
}

// A "dir" made by a path text from the root is kept as the parent of the
// sets into it that mostly follow (core/kept_parent.h).
int MakeContainerStatus(const AddressArgs& args, BuiltinKind kind) {
  return StatusExport(0, [&](int32_t& status) {
    const T_Address address = args.Checked();
    // Only a dir addressed purely by text can become the kept parent, because that parent is found
    // again by its leading path text from the root. An iterator, a path handle or another kind
    // takes the plain insertion.
    if (kind != BuiltinKind::kDir || address.iterator != nullptr || address.path != nullptr ||
        address.text == nullptr) {
      InsertAtAddress(address, NewContainerNode(kind), &status);
      return status == 0 ? 1 : 0;
    }
    // Read before the insertion, so that the comparison below notices a shape change made while
    // the insertion ran, for instance by a watcher's callback.
    const uint64_t shape = ShapeChanges();
    InsertedAt inserted;
    InsertAtAddress(address, NewContainerNode(kind), &status, &inserted);
    if (status != 0) return 0;
    // Kept only when what the insertion set off left the tree's shape.
    if (ShapeChanges() == shape && inserted.parent) KeepMadeDir(address.text, *inserted.parent, inserted.parts, shape);
    return 1;
  });
}

// Make a container, or reuse an existing one of that kind, and answer an
// iterator on it; the iterator's allocation sets the last error last.
Veltra_Iterator AllocMakeContainer(const AddressArgs& args, BuiltinKind kind, bool exclusive,
                                   bool status_form) {
  // Making and checking run in one guard; the iterator is allocated after it. With an existing dir
  // at the address and kind kDir, the insertion gives kErrExists: exclusive raises that code,
  // otherwise the existing node is resolved, its type compared, and the call goes on to the
  // iterator.
  const int made = RaisingExport(0, [&] {
    const T_Address address = args.Checked();
    int32_t code = 0;
    try {
      // The insertion reports either through code or by throwing, depending on status_form. The
      // catch turns the second into the first, so one decision below serves both.
      InsertAtAddress(address, NewContainerNode(kind), status_form ? &code : nullptr);
    } catch (const error_type& error) {
      code = error.code;
    }
    if (code == 0) return 1;
    // Only kErrExists can be forgiven, and only when the caller did not ask for exclusive making.
    if (exclusive || code != kErrExists) ThrowDatabaseError(static_cast<InternalError>(code));
    PositionHolder existing = ResolveAlways(address, nullptr);
    // An existing node of another type is not reused: its type atom must equal that of the kind
    // asked for.
    if (!AtomsEqual(*existing->TypeAtom(), *BuiltinTypeAtom(kind))) {
      ThrowDatabaseError(kErrWrongKind);
    }
    return 1;
  });
  if (!made) return nullptr;
  // Called outside the guard because it is an export with its own. It resolves the same address
  // anew, so it finds the node whether it was just made or already there.
  return Veltra_AllocIterator_tps(args.iterator, args.path, args.text);
}

// The position of the node after climbing `levels` parents, normalised onto
// the node itself (containers and links entered).
PositionHolder ClimbAndNormalise(const T_Address& address, int32_t levels) {
  // The climb has to come before the normalising: FollowAndEnter moves the position into a
  // container or through a link, and the parent steps would then be counted from a different
  // place.
  PositionHolder position = ResolveAlways(address, nullptr);
  ParentSteps(position, levels);
  FollowAndEnter(position);
  return position;
}

// The absolute path of the addressed node.
T_Path NodePathOf(const T_Address& address) {
  AddressedPosition position = ResolveAddress(address, nullptr);
  T_Path path;
  BuildNodePath(*position, path, &Names());
  return path;
}

// A test of the addressed position in the raising form.
template <class Test>
int TestExport(const AddressArgs& args, Test&& test) {
  // Serves the yes-or-no exports below. The address is resolved inside the guard in the raising
  // form, so the test is called only with a position that was found; a failure gives 0, the same
  // number as a plain no.
  return RaisingExport(0, [&] { return test(*ResolveAddress(args.Checked(), nullptr)) ? 1 : 0; });
}

}  // namespace

int Veltra_MakeDir_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return MakeContainerStatus(AddressArgs{iterator, path, text}, BuiltinKind::kDir);
}

int Veltra_MakeAnonymous_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return MakeContainerStatus(AddressArgs{iterator, path, text}, BuiltinKind::kAnonymous);
}

int Veltra_MakeMultiName_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return RaisingExport(0, [&] {
    // The null status selects the raising form, unlike the dir and anonymous exports above, which
    // store a code.
    InsertAtAddress(Addr(iterator, path, text), NewContainerNode(BuiltinKind::kMultiName), nullptr);
    return 1;
  });
}

int Veltra_MakeDirTree_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return RaisingExport(0, [&] {
    MakeDirChain(Addr(iterator, path, text));
    return 1;
  });
}

int Veltra_Make_tpsy(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                     Veltra_Type type) {
  return RaisingExport(0, [&] {
    // The type handle's atom picks the factory. The node is made before the address is looked at,
    // so an unknown type is reported even when the address is bad as well.
    NodeHolder node = Types().Create(*RecordOf(type).atom);
    // "part" and kinds without a factory of their own make nothing.
    if (!node) ThrowDatabaseError(kErrUnknownType);
    // Ownership of the new node passes to the insertion; the local holder must not be used
    // afterwards.
    InsertAtAddress(Addr(iterator, path, text), std::move(node), nullptr);
    return 1;
  });
}

Veltra_Iterator Veltra_AllocMakeDir_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                         const char* text, int exclusive) {
  return AllocMakeContainer(AddressArgs{iterator, path, text}, BuiltinKind::kDir, exclusive != 0, true);
}

Veltra_Iterator Veltra_AllocMakeAnonymous_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                               const char* text, int exclusive) {
  return AllocMakeContainer(AddressArgs{iterator, path, text}, BuiltinKind::kAnonymous, exclusive != 0, true);
}

Veltra_Iterator Veltra_AllocMakeMultiName_tpsi(Veltra_Iterator iterator, Veltra_Path path,
                                               const char* text, int exclusive) {
  // The final false asks for the raising form of the insertion, matching Veltra_MakeMultiName_tps;
  // AllocMakeContainer catches the error and handles an existing node just as for the other kinds.
  return AllocMakeContainer(AddressArgs{iterator, path, text}, BuiltinKind::kMultiName, exclusive != 0, false);
}

int Veltra_Remove_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int allow) {
  return StatusExport(0, [&](int32_t& status) {
    AddressedPosition position = ResolveForWriting(Addr(iterator, path, text), &status);
    if (!position) return 0;
    // The address may resolve to a position that stands on no child; there is nothing to remove
    // then, and the call ends with kErrWrongKind before the tree is changed.
    if (!position->AtChild()) {
      status = kErrWrongKind;
      return 0;
    }
    position->Remove(allow != 0, true);
    return 1;
  });
}

int Veltra_Remove_tpsiiii(Veltra_Iterator iterator, Veltra_Path path, const char* text, int index,
                          int mode, int count, int allow) {
  return StatusExport(0, [&](int32_t& status) {
    // A count of zero or less succeeds at once, before the address is checked or resolved.
    if (count <= 0) return 1;
    PositionHolder position = ResolveAddressAt(Addr(iterator, path, text), index, mode, &status);
    if (!position) return 0;
    // The position resolved here is a separate one. When the caller's iterator has its events
    // switched off, they are switched off on this one too, so that the removals follow the
    // caller's setting.
    const T_Position* start = iterator != nullptr ? RecordOf(iterator).position : nullptr;
    if (start != nullptr && !start->EventsEnabled()) {
      position->EnableEvents(false);
    }
    // Each pass removes at the same position and relies on it standing on a further child
    // afterwards. With count 5 and only two children to remove, passes 0 and 1 succeed and pass 2
    // finds no child: the status is kErrPositionRange, and the two removals stay made. When pass 0
    // already finds none, the code is kErrWrongKind.
    for (int pass = 0; pass < count; ++pass) {
      if (!position->AtChild()) {
        status = pass == 0 ? kErrWrongKind : kErrPositionRange;
        return 0;
      }
      position->Remove(allow != 0, false);
    }
    // Reached only after the full count has been removed. The loop passes false as the second
    // argument of Remove, where the single removal passes true, and this one touch follows for the
    // whole run.
    position->Touch();
    return 1;
  });
}

int Veltra_GetMembers_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return StatusExport(-1, [&](int32_t& status) {
    AddressedPosition position = ResolveContainer(Addr(iterator, path, text), &status);
    return position ? position->ChildCount() : 0;
  });
}

int Veltra_IsEmpty_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return StatusExport(1, [&](int32_t& status) {
    AddressedPosition position = ResolveContainer(Addr(iterator, path, text), &status);
    // The || binds tighter than the conditional, so this reads as (no position or empty) ? 1 : 0:
    // a container that could not be resolved counts as empty.
    return !position || position->IsContainerEmpty() ? 1 : 0;
  });
}

int Veltra_IsExists_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return StatusExport(0, [&](int32_t& status) {
    // Uses the full resolution, never the shortcut. A missing node answers 0 and also leaves
    // kErrNotFound in the status.
    return ResolveAlways(Addr(iterator, path, text), &status) ? 1 : 0;
  });
}

int Veltra_IsExists_tpsii(Veltra_Iterator iterator, Veltra_Path path, const char* text, int index,
                          int mode) {
  return StatusExport(0, [&](int32_t& status) {
    return ResolveAddressAt(Addr(iterator, path, text), index, mode, &status) ? 1 : 0;
  });
}

int Veltra_IsParentExists_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return StatusExport(0, [&](int32_t& status) {
    // The true asks Resolve for its parent mode, so the last part of the address need not exist
    // itself.
    PositionHolder parent = ResolveAlways(Addr(iterator, path, text), &status, true);
    return parent && status == 0 ? 1 : 0;
  });
}

int Veltra_IsRoot_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return TestExport(AddressArgs{iterator, path, text}, [](T_Position& p) { return !p.HasParent(); });
}

int Veltra_IsDir_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  // Asks whether the node is a container, not whether its type is "dir"; to test for one exact
  // type, Veltra_IsType_tpsy compares the type atoms.
  return TestExport(AddressArgs{iterator, path, text}, [](T_Position& p) { return p.IsContainer(); });
}

int Veltra_IsLink_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return TestExport(AddressArgs{iterator, path, text}, [](T_Position& p) { return p.IsLink(); });
}

int Veltra_IsAnonymous_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return TestExport(AddressArgs{iterator, path, text}, [](T_Position& p) { return p.IsAnonymous(); });
}

int Veltra_IsType_tpsy(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                       Veltra_Type type) {
  return TestExport(AddressArgs{iterator, path, text}, [&](T_Position& p) {
    // The type handle is read only after the address has been resolved, so a missing node is
    // reported before a bad type handle.
    return AtomsEqual(*p.TypeAtom(), *RecordOf(type).atom);
  });
}

Veltra_Type Veltra_AllocType_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return RaisingExport<Veltra_Type>(nullptr, [&] {
    AddressedPosition position = ResolveAddress(Addr(iterator, path, text), nullptr);
    // The handle takes its own reference to the atom and so stays usable after the position, or
    // even the node, has gone. The caller has to free it.
    return ToHandle(T_TypeHandle::New(position->TypeAtom()));
  });
}

int Veltra_IsEqual_tpsiys(Veltra_Iterator iterator, Veltra_Path path, const char* text, int levels,
                          Veltra_Type type, const char* type_text) {
  return RaisingExport(0, [&] {
    // An owned position is needed because the parent steps move it: ResolveAddress may answer with
    // the position of the caller's own iterator, which must stay where it is.
    PositionHolder position = OwnedPosition(ResolveAddress(Addr(iterator, path, text), nullptr));
    ParentSteps(position, levels);
    const T_NameAtom& atom = *position->TypeAtom();
    // A type handle takes precedence and type_text is then ignored. Without one the type's name is
    // compared as text, with null treated as empty.
    if (type != nullptr) return AtomsEqual(atom, *RecordOf(type).atom) ? 1 : 0;
    return std::strcmp(atom.Text(), type_text != nullptr ? type_text : "") == 0 ? 1 : 0;
  });
}

int Veltra_IsEqual_tpsitpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            int levels, Veltra_Iterator iterator2, Veltra_Path path2,
                            const char* text2, int levels2) {
  return RaisingExport(0, [&] {
    // Both sides are climbed and normalised in the same way before the comparison, so a node
    // reached through a link or from its parent's entry can match the same node entered directly.
    PositionHolder first = ClimbAndNormalise(Addr(iterator, path, text), levels);
    PositionHolder second = ClimbAndNormalise(Addr(iterator2, path2, text2), levels2);
    return first->IsEqual(*second) ? 1 : 0;
  });
}

int Veltra_IsInfinite_tpstps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             Veltra_Iterator iterator2, Veltra_Path path2, const char* text2) {
  return RaisingExport(0, [&] {
    AddressedPosition first = ResolveAddress(Addr(iterator, path, text), nullptr);
    AddressedPosition second = ResolveAddress(Addr(iterator2, path2, text2), nullptr);
    // Answers whether the first position's container is the second's or lies above it. With the
    // first in A and the second in A/B/C the climb visits C, B, then A and answers 1; with the two
    // swapped it starts at A, goes up past the root and answers 0. Two positions in the same
    // container give 1 at once.
    const T_Node* ancestor = first->Container();
    for (const T_Node* node = second->Container(); node != nullptr; node = node->Parent()) {
      if (node == ancestor) return 1;
    }
    return 0;
  });
}

int Veltra_Position_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return Veltra_Position_tpsi(iterator, path, text, 1);
}

int Veltra_Position_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text, int mode) {
  return RaisingExport(-1, [&] { return PositionIndexAt(Addr(iterator, path, text), mode); });
}

int Veltra_MovePosition_tpsii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                              int index, int mode) {
  return RaisingExport(0, [&] {
    AddressedPosition position = ResolveAddress(Addr(iterator, path, text), nullptr);
    // The sums are done in 64 bits, so no int index can overflow them before the range check. With
    // n = 5, mode -1 counts back from the end (index 1 gives 4), mode 1 takes the index as it is,
    // and mode 0 adds it to the current one (3 with index -1 gives 2).
    const int64_t n = position->ChildCount();
    const int64_t current = static_cast<int32_t>(position->CurrentIndex());
    int64_t target;
    if (mode == -1) {
      target = n - index;
    } else if (mode == 1) {
      target = index;
    } else if (mode == 0) {
      target = current + index;
    } else {
      // An unknown mode changes nothing and still counts as success.
      return 1;
    }
    // A target equal to n is accepted: it is the place after the last child.
    if (target < 0 || target > n) ThrowDatabaseError(kErrPositionRange);
    // Nothing is moved when the target is already the current index. The cast is fine here because
    // the check above has ruled out negative values.
    if (target != current) position->MoveToIndex(static_cast<uint32_t>(target), true);
    return 1;
  });
}

int Veltra_NumOfNameParts_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return RaisingExport(-1, [&] {
    PositionHolder position = OwnedPosition(ResolveAddress(Addr(iterator, path, text), nullptr));
    // Starts at 1 for the node itself and adds one for each step up, so the root gives 1 and a
    // node two levels below it gives 3.
    int parts = 1;
    while (position->HasParent()) {
      position = position->ParentPosition();
      ++parts;
    }
    return parts;
  });
}

int Veltra_ReadNameSize_tpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             int* size) {
  return RaisingExport(0, [&] {
    // The caller's memory is checked before any resolving, so a bad pointer is reported first,
    // whatever the address is.
    RequireMemory(size, 1);
    AddressedPosition position = ResolveAddress(Addr(iterator, path, text), nullptr);
    *size = static_cast<int>(position->CurrentName()->Length());
    return 1;
  }, [&] {
    // Runs when the call fails. The failure may be that very pointer being null, hence the test.
    if (size != nullptr) *size = 0;
  });
}

int Veltra_ReadName_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          char* buffer, int size) {
  return RaisingExport(0, [&] {
    RequireMemory(buffer, size);
    AddressedPosition position = ResolveAddress(Addr(iterator, path, text), nullptr);
    const T_NameAtom& name = *position->CurrentName();
    const int64_t length = static_cast<int64_t>(name.Length());
    // The buffer must also hold the terminator: a name of length 3 needs a size of 4, and a size
    // of 3 raises the error instead of cutting the name. The 64-bit length keeps the + 1 from
    // overflowing.
    if (size < length + 1) ThrowDatabaseError(kErrBufferTooSmall);
    std::memcpy(buffer, name.Text(), static_cast<size_t>(length) + 1);
    return 1;
  }, [&] {
    if (buffer != nullptr) buffer[0] = 0;
  });
}

int Veltra_ReadNameSize_tpsiii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                               int first, int count, int* size) {
  return RaisingExport(0, [&] {
    RequireMemory(size, 1);
    int32_t value = 0;
    // The size is that of the text for a range of the node's absolute path; a range the path
    // refuses raises kErrNameIndex.
    if (!NodePathOf(Addr(iterator, path, text)).RangeTextSize(first, count, &value)) {
      ThrowDatabaseError(kErrNameIndex);
    }
    *size = value;
    return 1;
  }, [&] {
    if (size != nullptr) *size = 0;
  });
}

int Veltra_ReadName_tpsiisi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            int first, int count, char* buffer, int size) {
  return RaisingExport(0, [&] {
    RequireMemory(buffer, size);
    const T_Path node_path = NodePathOf(Addr(iterator, path, text));
    // Copies, because NormaliseRange changes its arguments; RangeText below is given the caller's
    // own numbers.
    int32_t index = first, length = count;
    // The second test refuses a start at or past the end. With an empty path even index 0 is
    // refused, since 0 >= 0.
    if (!node_path.NormaliseRange(index, length) || index >= node_path.Count()) {
      ThrowDatabaseError(kErrNameIndex);
    }
    // A text that does not fit leaves an empty buffer and is no failure.
    node_path.RangeText(first, count, buffer, size);
    return 1;
  }, [&] {
    if (buffer != nullptr) buffer[0] = 0;
  });
}

Veltra_Path Veltra_AllocResultPath_tps(Veltra_Iterator iterator, Veltra_Path path,
                                       const char* text) {
  return RaisingExport<Veltra_Path>(nullptr, [&] {
    const T_Address address = Addr(iterator, path, text);
    AddressedPosition resolved = ResolveAddress(address, nullptr);
    // A clone, since FollowAndEnter moves the position and the resolved one may belong to the
    // caller's iterator.
    PositionHolder position = resolved->Clone();
    // The caller's own position is named just as it stands; one resolved from a path or text is
    // first brought onto the node itself.
    if (!resolved.IsCallers()) FollowAndEnter(position);
    // Held by a unique_ptr while the path is built, so that an exception in BuildNodePath frees
    // it; release then gives it to the handle the caller receives.
    auto result = std::make_unique<T_Path>();
    BuildNodePath(*position, *result, &Names());
    return HandOutPath(result.release());
  });
}

void Veltra_Print_t(Veltra_Iterator iterator) { Veltra_Print_tps(iterator, nullptr, nullptr); }

void Veltra_Print_tps(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  // Only when all three are null is the null marker written; any one of them makes it an address
  // to resolve.
  if (iterator == nullptr && path == nullptr && text == nullptr) {
    DebugPutCode(kCodeMarkerNull);
    DebugPutText("veltra_iterator(NULL)");
    return;
  }
  char buffer[2048] = "";
  // Goes through the export to get the path's text. One that does not fit the 2048 bytes is not
  // shortened: the buffer comes back empty, and an empty text follows the marker.
  Veltra_ReadName_tpsiisi(iterator, path, text, 0, -1, buffer, sizeof buffer);
  DebugPutCode(kCodeMarkerText);
  DebugPutText(buffer);
}
