// The exports of links, bases, copy, move and swap.
#include "core/errors.h"
#include "core/export_boundary.h"
#include "core/handles.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "links/copy_move.h"
#include "links/link_node.h"
#include "links/part_node.h"
#include "links/position_path.h"
#include "values/value_request.h"
#include "veltra/veltra.h"

using namespace database;

namespace {

// LinkTargetPath tells by the null fields of an address which parts of a target were given.
T_Address AddressOf(Veltra_Iterator iterator, Veltra_Path path, const char* text) {
  return T_Address{FromHandle(iterator), FromHandle(path), text};
}

// Null passes unchecked and comes back as null, so a caller that needs a base must test for it, as
// Veltra_AllocIterator_b does. Any other handle must be live and of the base kind before it is
// cast.
T_BaseNode* FromHandle(Veltra_Base base) {
  if (base != nullptr) CheckLiveHandle(base, HandleKind::kBase);
  return reinterpret_cast<T_BaseNode*>(base);
}
// Registers the base under the kind that FromHandle checks. The entry stays until Veltra_Free_b
// takes it out.
Veltra_Base HandOutBase(T_BaseNode* base) {
  AddLiveHandle(base, HandleKind::kBase);
  return reinterpret_cast<Veltra_Base>(base);
}

// The place a relative link path counts from: the container that will hold
// the link, as the position that designates it as a child wherever it has a
// parent (so that it meets the target's own parent chain).
PositionHolder LinkContainer(const T_Address& link) {
  PositionHolder container = ResolveParentAddress(link);
  if (container == nullptr) ThrowDatabaseError(kErrNotFound);
  // A position standing inside the container is exchanged for the one that designates the
  // container from above. The top of a tree has no parent and is used as it is.
  if (!container->AtChild() && container->HasParent()) {
    container = container->ParentPosition();
  }
  return container;
}

// The path a link is given: built from the target iterator's position
// (absolute, or relative to the link's container), the target path object and
// the target text.
T_Path LinkTargetPath(const T_Address& link, const T_Address& target, bool absolute) {
  T_Path path;
  if (target.iterator != nullptr) {
    T_Position& at = *target.iterator->position;
    // With `absolute` set the container is never resolved, so an address without a reachable
    // container does not fail here.
    if (!absolute) {
      PositionHolder container = LinkContainer(link);
      BuildPositionPath(path, at, container.get());
    }
    // A link's own container cannot be named relative to it: an empty path
    // would lead back to the link itself.
    if (absolute || path.IsEmpty()) BuildPositionPath(path, at, nullptr);
  }
  if (target.text != nullptr) {
    if (target.path != nullptr) path.AppendPath(*target.path);
    if (!path.Parse(target.text)) ThrowDatabaseError(kErrGeneral);
  } else if (target.path != nullptr) {
    // Without an iterator nothing has been built yet, so the path object is taken whole. With one,
    // its parts go on from the position the iterator gave.
    if (target.iterator == nullptr) {
      path = *target.path;
    } else {
      path.AppendPath(*target.path);
    }
  } else if (target.iterator == nullptr) {
    // Iterator, path and text are all missing. An iterator alone is enough: it skips every branch
    // here and keeps the path built above.
    ThrowDatabaseError(kErrNoLinkTarget);
  }
  // Comes last, so that it covers the parts from every source.
  path.Bind(Names());
  return path;
}

// The target path is finished before the link node is made, so a target that raises leaves no node
// behind.
void MakeLink(const T_Address& link, const T_Address& target, bool absolute) {
  T_Path path = LinkTargetPath(link, target, absolute);
  InsertAtAddress(link, NodeHolder(new T_LinkNode(path)), nullptr);
}

}  // namespace

// With no target iterator, `absolute` has no effect: the path is made from the target path and
// text alone.
int Veltra_MakeLink_tpsps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          Veltra_Path target_path, const char* target_text) {
  return RaisingExport(0, [&] {
    MakeLink(AddressOf(iterator, path, text), AddressOf(nullptr, target_path, target_text), false);
    return 1;
  });
}

// `absolute` counts only together with a target iterator. When `target` is null, LinkTargetPath
// never looks at it.
int Veltra_MakeLink_tpstpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                            Veltra_Iterator target, Veltra_Path target_path,
                            const char* target_text, int absolute) {
  return RaisingExport(0, [&] {
    MakeLink(AddressOf(iterator, path, text), AddressOf(target, target_path, target_text),
             absolute != 0);
    return 1;
  });
}

int Veltra_WriteLink_tpstpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             Veltra_Iterator target, Veltra_Path target_path,
                             const char* target_text, int absolute) {
  return RaisingExport(0, [&] {
    const T_Address link = AddressOf(iterator, path, text);
    // Built before the link is resolved for writing, so a target that cannot be named raises while
    // the link still has its old path.
    T_Path target_path_built =
        LinkTargetPath(link, AddressOf(target, target_path, target_text), absolute != 0);
    AddressedPosition at = ResolveForWriting(link, nullptr);
    WriteLinkPath(*at.Get(), &target_path_built);
    return 1;
  });
}

// `size` counts the terminating zero. T_LinkNode::ReadRequest raises kErrBufferTooSmall instead of
// cutting the text short: a text of 4 characters needs a size of 5.
int Veltra_ReadLink_tpssi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          char* buffer, int size) {
  return RaisingExport(
      0,
      [&] {
        AddressedPosition at = ResolveAddress(AddressOf(iterator, path, text), nullptr);
        ReadLinkText(*at.Get(), buffer, size);
        return 1;
      },
      [&] {
        // Leaves the caller an empty string instead of stale text. The test keeps a null buffer,
        // or one without room for a single character, from being written.
        if (buffer != nullptr && size > 0) buffer[0] = '\0';
      });
}

// The interface fixes the parameter list; "keep" changes nothing.
int Veltra_Copy_tpsiitpsiiiiii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                               int index, int mode, Veltra_Iterator iterator2, Veltra_Path path2,
                               const char* text2, int index2, int mode2, int count,
                               [[maybe_unused]] int keep, int overwrite, int recursive) {
  return RaisingExport(0, [&] {
    PositionHolder copied =
        CopyNodes(AddressOf(iterator, path, text), T_Placement{index, mode},
                  AddressOf(iterator2, path2, text2), T_Placement{index2, mode2}, count,
                  T_CopyFlags{overwrite != 0, recursive != 0});
    // A null result is passed over without a touch, and the call still answers 1.
    if (copied != nullptr) copied->Touch();
    return 1;
  });
}

// Short form for one node: index and mode are 0 on both sides and the count is 1. It needs no
// boundary of its own, since the full form converts the handles and catches what is raised.
int Veltra_Copy_tpstpsiii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                          Veltra_Iterator iterator2, Veltra_Path path2, const char* text2,
                          int keep, int overwrite, int recursive) {
  return Veltra_Copy_tpsiitpsiiiiii(iterator, path, text, 0, 0, iterator2, path2, text2, 0, 0, 1,
                                    keep, overwrite, recursive);
}

// Takes no recursive flag, and unlike the copy it touches nothing afterwards.
int Veltra_Move_tpsiitpsiiii(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                             int index, int mode, Veltra_Iterator iterator2, Veltra_Path path2,
                             const char* text2, int index2, int mode2, int count, int overwrite) {
  return RaisingExport(0, [&] {
    MoveNodes(AddressOf(iterator, path, text), T_Placement{index, mode},
              AddressOf(iterator2, path2, text2), T_Placement{index2, mode2}, count,
              overwrite != 0);
    return 1;
  });
}

int Veltra_Move_tpstpsi(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                        Veltra_Iterator iterator2, Veltra_Path path2, const char* text2,
                        int overwrite) {
  return Veltra_Move_tpsiitpsiiii(iterator, path, text, 0, 0, iterator2, path2, text2, 0, 0, 1,
                                  overwrite);
}

// Takes no index, mode or count: each side is one addressed node.
int Veltra_Swap_tpstps(Veltra_Iterator iterator, Veltra_Path path, const char* text,
                       Veltra_Iterator iterator2, Veltra_Path path2, const char* text2) {
  return RaisingExport(0, [&] {
    SwapNodes(AddressOf(iterator, path, text), AddressOf(iterator2, path2, text2));
    return 1;
  });
}

Veltra_Base Veltra_AllocBase() {
  // The result type is spelled out because a bare nullptr does not name it.
  return RaisingExport<Veltra_Base>(nullptr, [&] { return HandOutBase(NewBase()); });
}

void Veltra_Free_b(Veltra_Base base) {
  ClearingExport(0, [&] {
    T_BaseNode* record = FromHandle(base);
    // Not while a node of its tree is being destroyed (a destroy callback
    // freeing the base it runs in): code 1, the base stays.
    RefuseTakingOut(record);
    // The order matters: a refusal above leaves the handle live and the base whole, and the entry
    // is gone before the memory is, so no freed address stays registered.
    RemoveLiveHandle(record);
    FreeBase(record);
    return 0;
  });
}

Veltra_Iterator Veltra_AllocIterator_b(Veltra_Base base) {
  return RaisingExport<Veltra_Iterator>(nullptr, [&] {
    // FromHandle lets null through, and the call below would then be made on a null pointer.
    if (base == nullptr) ThrowDatabaseError(kErrGeneral);
    // A base is the top of its tree, so there is no position to enter it from. The call goes on to
    // the mounted directory.
    PositionHolder position = FromHandle(base)->OpenPosition(nullptr);
    // Null comes back when nothing is mounted or the mounted node cannot be entered.
    if (position == nullptr) ThrowDatabaseError(kErrCannotEnter);
    return ToHandle(NewIteratorHandle(std::move(position)));
  });
}
