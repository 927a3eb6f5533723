#include "links/copy_move.h"

#include <algorithm>
#include <vector>

#include "core/name_atom.h"
#include "core/node.h"
#include "core/path.h"
#include "core/root.h"
#include "core/tree_ops.h"
#include "core/tree_shape.h"

namespace database {
namespace {

// ---------------------------------------------------------------------------
// Helpers shared by the three operations

// Whether `node` is `ancestor` or lies below it (parts and bases included).
bool IsWithin(const T_Node* node, const T_Node* ancestor) {
  for (; node != nullptr; node = node->Parent()) {
    if (node == ancestor) return true;
  }
  return false;
}

// Refuses a destination container that lies inside one of the nodes.
void RefuseInside(const T_Position& destination, const std::vector<T_Node*>& sources) {
  for (T_Node* source : sources) {
    if (IsWithin(destination.Container(), source)) ThrowDatabaseError(kErrDestinationInsideSource);
  }
}

// The nodes a run of `count` siblings starting at `from` holds (the node
// `from` designates alone when it stands on no child); a run shorter than
// `count` ends early.
std::vector<T_Node*> RunNodes(const T_Position& from, int32_t count) {
  if (!from.AtChild()) return {from.DesignatedNode()};
  std::vector<T_Node*> nodes;
  PositionHolder walker = from.Clone();
  do {
    nodes.push_back(walker->CurrentNode());
  } while (static_cast<int32_t>(nodes.size()) < count && walker->Next());
  return nodes;
}

// The position inside the child a position stands on; a position on no
// child already designates its container and is taken as it is.
PositionHolder Inside(PositionHolder position) {
  if (!position->AtChild()) return position;
  PositionHolder inside = position->Enter();
  if (inside == nullptr) ThrowDatabaseError(kErrCannotEnter);
  return inside;
}

PositionHolder InsideOf(const T_Position& position) {
  return Inside(position.Clone());
}

// The destination path: the address's path object followed by the parts of
// its text, bound to the root's names.
T_Path DestinationPath(const T_Address& address) {
  T_Path path;
  if (address.path != nullptr) path = *address.path;
  if (address.text != nullptr && !path.Parse(address.text)) ThrowDatabaseError(kErrNotFound);
  if (EndsInStep(path)) ThrowDatabaseError(kErrExists);
  path.Bind(Names());
  return path;
}

// The container the destination address names as the parent of its last
// part, entered when the resolution stands on it as a child.
PositionHolder DestinationContainer(const T_Address& address) {
  PositionHolder parent = ResolveParentAddress(address);
  if (parent == nullptr) ThrowDatabaseError(kErrNotFound);
  return Inside(std::move(parent));
}

// Where a copy or a move lands in its destination container.
struct T_DestinationChoice {
  bool found;      // an entry of the name is there (the destination stands on it)
  bool anonymous;  // the kind of container the destination stands in
  bool multiname;
};

// Looks the name up in the destination container unless an entry is already
// chosen (or there is no name); with `enter_repeated`, a found entry of an anonymous or multiname
// container is entered and becomes the container to insert into.
T_DestinationChoice ChooseDestination(PositionHolder& destination, T_NameAtom* name, bool found,
                                      bool enter_repeated) {
  T_DestinationChoice choice{found, destination->IsAnonymous(), destination->IsMultiName()};
  if (!choice.found && name != nullptr && destination->Find(*name)) {
    choice.found = true;
    choice.anonymous = destination->IsAnonymous();
    choice.multiname = destination->IsMultiName();
  }
  if (enter_repeated && choice.found && (choice.anonymous || choice.multiname)) {
    destination = Inside(std::move(destination));
    choice.found = false;
  }
  return choice;
}

// Ends a node that came out of the tree with its whole subtree.
void EndNode(T_Node* node) {
  if (node == nullptr) return;
  ReleaseNodeContents(node);
  ReleaseNode(node);
}

// ---------------------------------------------------------------------------
// Copy

// What a copy made and what it replaced. A clone callback (a driver's make
// callback) is host code that may change the tree under the copy: the
// source, the destination, what was copied so far. The copy then fails
// with code 1 and takes back what it made, so that it never answers for a
// partial copy. The nodes it replaced go when it ends (their destroy
// callbacks then run on a copy that is whole), or, when it is taken back,
// return to their entries.
class CopyJournal {
 public:
  CopyJournal() = default;
  CopyJournal(const CopyJournal&) = delete;
  CopyJournal& operator=(const CopyJournal&) = delete;

  // `at` stands on the entry of a node the copy inserted.
  void Made(const T_Position& at) { made_.push_back({at.Clone(), at.CurrentNode(), nullptr}); }
  // `at` stands on the entry whose node `old` the copy replaced.
  void Replaced(const T_Position& at, NodeHolder old) {
    made_.push_back({at.Clone(), at.CurrentNode(), std::move(old)});
  }
  // Around host code: raises code 1 when it changed the tree.
  uint64_t Before() const { return TreeChanges(); }
  void After(uint64_t before) {
    if (TreeChanges() == before) return;
    changed_ = true;
    ThrowDatabaseError(kErrGeneral);
  }

  // The copy ended: the replaced nodes go (all of what it made, too, when a
  // callback changed the tree). Each entry is used only while it still
  // holds what the copy left there.
  void End() {
    const bool take_back = changed_;
    while (!made_.empty()) {
      Step step = std::move(made_.back());
      made_.pop_back();
      const bool in_place = !step.at->IsDead() && step.at->CurrentNode() == step.node;
      try {
        if (take_back && in_place) {
          if (step.old) {
            NodeHolder copy(step.at->ExchangeNode(step.old.get()));
            step.old.release();
            EndNode(copy.release());
          } else {
            step.at->Remove(true, false);
          }
        }
      } catch (const error_type&) {
        // Refused (a destroy callback runs above it): it stays.
      }
      if (step.old) EndNode(step.old.release());
    }
  }

 private:
  struct Step {
    PositionHolder at;
    T_Node* node;     // what the copy put there
    NodeHolder old;   // what was there before, for a replacement
  };
  std::vector<Step> made_;
  bool changed_ = false;
};

struct CopyContext {
  bool overwrite;
  bool recursive;
  bool no_name_check;          // insert without looking for an equal name
  bool destination_anonymous;  // insert without a name
  CopyJournal* journal;
  bool fresh;                  // the destination is a container the copy made
};

// A copy of the node `source` designates, made before any entry is: parts
// and bases cannot be copied, and must not leave an empty entry behind.
NodeHolder NodeCopy(CopyJournal& journal, const T_Position& source) {
  const uint64_t before = journal.Before();
  NodeHolder copy = source.DesignatedNode()->Clone();
  if (copy == nullptr) ThrowDatabaseError(kErrNoLinkTarget);
  journal.After(before);
  return copy;
}

// Puts a copy of the source's node in place of the node `at` stands on. A
// node that holds the source cannot be replaced: the source would end with
// it while it is still being copied.
void ReplaceWithCopy(CopyJournal& journal, T_Position& at, const T_Position& source) {
  if (!at.AtChild()) ThrowDatabaseError(kErrGeneral);
  if (IsWithin(source.DesignatedNode(), at.CurrentNode())) {
    ThrowDatabaseError(kErrDestinationInsideSource);
  }
  RefuseTakingOut(at.CurrentNode());
  NodeHolder copy = NodeCopy(journal, source);
  NodeHolder old(at.ExchangeNode(copy.get()));
  copy.release();
  journal.Replaced(at, std::move(old));
}

// Inserts a copy of the source's node under the name; the destination then
// stands on it.
void InsertCopy(const CopyContext& context, T_Position& destination, const T_Position& source,
                T_NameAtom* name) {
  NodeHolder copy = NodeCopy(*context.journal, source);
  const InternalError code =
      destination.Insert(context.destination_anonymous ? nullptr : name, std::move(copy), false);
  if (code != 0) ThrowDatabaseError(code);
  // Inside a container the copy made, taking that one back takes this too.
  if (!context.fresh) context.journal->Made(destination);
}

void CopyContents(CopyContext context, T_Position& destination, T_Position& source);

// A value or link child: replaces an equally named child only with the
// overwrite flag.
void CopyOneNode(const CopyContext& context, T_Position& destination, T_Position& source) {
  T_NameAtom* name = source.CurrentName();
  if (!context.no_name_check && destination.Find(*name)) {
    if (!context.overwrite) ThrowDatabaseError(kErrExists);
    ReplaceWithCopy(*context.journal, destination, source);
    return;
  }
  InsertCopy(context, destination, source, name);
}

// A container child: merged into an equally named container of its type,
// else copied as a new container with its contents.
void CopyContainer(const CopyContext& context, T_Position& destination, T_Position& source) {
  PositionHolder inside = InsideOf(source);
  T_NameAtom* name = source.CurrentName();
  if (!context.no_name_check && destination.Find(*name)) {
    if (!AtomsEqual(*destination.TypeAtom(), *source.TypeAtom())) {
      ThrowDatabaseError(kErrWrongKind);
    }
    PositionHolder target = InsideOf(destination);
    CopyContents(context, *target, *inside);
    return;
  }
  InsertCopy(context, destination, source, name);
  PositionHolder target = InsideOf(destination);
  CopyContents(CopyContext{context.overwrite, context.recursive, true, false, context.journal, true}, *target,
               *inside);
}

// Copies what the source holds into the container the destination
// designates (a source on a value child copies that one node).
void CopyContents(CopyContext context, T_Position& destination, T_Position& source) {
  context.destination_anonymous = destination.IsAnonymous();
  if (source.AtChild() && !source.IsContainer()) {
    CopyOneNode(context, destination, source);
    return;
  }
  if (!source.Begin()) return;
  do {
    if (!source.IsContainer()) {
      CopyOneNode(context, destination, source);
    } else if (context.recursive) {
      CopyContainer(context, destination, source);
    }
  } while (source.Next());
}

void CopyContentsOf(const CopyContext& context, const T_Position& destination,
                    const T_Position& source) {
  PositionHolder target = InsideOf(destination);
  PositionHolder from = InsideOf(source);
  CopyContents(context, *target, *from);
}

PositionHolder CopyRun(CopyJournal& journal, const T_Address& source_address, T_Placement from,
                       const T_Address& destination_address, T_Placement to, int32_t count,
                       T_CopyFlags flags) {
  PositionHolder source = ResolveAddressAt(source_address, from.index, from.mode, nullptr);
  if (source == nullptr) ThrowDatabaseError(kErrNotFound);
  PositionHolder destination = DestinationContainer(destination_address);
  T_Path path = DestinationPath(destination_address);
  CopyContext context{flags.overwrite, flags.recursive, false, false, &journal, false};

  bool found = false;
  if (path.IsEmpty()) {
    if (flags.recursive) {
      // The source's contents go into the destination container itself.
      found = true;
    } else {
      if (!source->AtChild()) source = source->ParentPosition();
      AtomRef name(NewAtomCopy(*source->CurrentName()));
      path.Append(name.Get());
    }
  }
  const T_DestinationChoice choice =
      ChooseDestination(destination, path.IsEmpty() ? nullptr : &path.LastPart(), found, to.IsGiven());
  found = choice.found;
  const bool anonymous = choice.anonymous;
  const bool multiname = choice.multiname;
  context.destination_anonymous = anonymous;
  // Only a run into an anonymous container takes the following siblings.
  const std::vector<T_Node*> run = RunNodes(*source, anonymous ? count : 1);
  RefuseInside(*destination, run);

  if (found) {
    if (source->IsEqual(*destination)) return nullptr;
    if (destination->IsContainer()) {
      if (flags.overwrite) {
        ReplaceWithCopy(journal, *destination, *source);
      } else {
        destination = Inside(std::move(destination));
        if (anonymous || multiname) context.no_name_check = true;
        RefuseInside(*destination, run);
        if (!source->IsContainer()) CopyOneNode(context, *destination, *source);
      }
    } else if (flags.overwrite) {
      ReplaceWithCopy(journal, *destination, *source);
    } else {
      ThrowDatabaseError(kErrExists);
    }
  } else {
    InsertCopy(context, *destination, *source, &path.LastPart());
  }

  int32_t index = to.index;
  if (to.IsGiven()) {
    if (to.mode == -1) index = destination->ChildCount() - index - 1;
    if (!destination->AtChild()) ThrowDatabaseError(kErrGeneral);
    destination->MoveToIndex(static_cast<uint32_t>(index), false);
  }
  if (source->IsContainer()) CopyContentsOf(context, *destination, *source);

  if (anonymous) {
    const int32_t run_count = std::min(count, source->ChildCount());
    for (int32_t i = 1; i < run_count; ++i) {
      ++index;
      if (!source->AtChild() || !source->Next()) ThrowDatabaseError(kErrPositionRange);
      NodeHolder copy = NodeCopy(journal, *source);
      const InternalError code = destination->Insert(nullptr, std::move(copy), false);
      if (code != 0) ThrowDatabaseError(code);
      journal.Made(*destination);
      if (to.IsGiven()) destination->MoveToIndex(static_cast<uint32_t>(index), false);
      if (source->IsContainer()) CopyContentsOf(context, *destination, *source);
    }
  }
  return destination;
}

}  // namespace

PositionHolder CopyNodes(const T_Address& source_address, T_Placement from,
                         const T_Address& destination_address, T_Placement to, int32_t count,
                         T_CopyFlags flags) {
  if (count < 1) return nullptr;
  CopyJournal journal;
  PositionHolder copied;
  try {
    copied = CopyRun(journal, source_address, from, destination_address, to, count, flags);
  } catch (...) {
    // What the journal ends may run host code again; the copy's own failure
    // is what the caller hears.
    try {
      journal.End();
    } catch (...) {
    }
    throw;
  }
  journal.End();
  return copied;
}

// ---------------------------------------------------------------------------
// Move

namespace {

// Takes the node out of the source's entry into a new entry of the
// destination's container, then removes the emptied source entry (with its
// remove event); the source stands on the following sibling afterwards. A
// name the container already holds fails before the node leaves.
void MoveIntoNewEntry(T_Position& source, T_Position& destination, T_NameAtom* name) {
  if (!source.AtChild()) ThrowDatabaseError(kErrGeneral);
  // Refused before the new entry is made, which would stay empty.
  RefuseTakingOut(source.CurrentNode());
  const InternalError code = destination.Insert(name, nullptr, false);
  if (code != 0) ThrowDatabaseError(code);
  destination.ExchangeNode(source.ExchangeNode(nullptr));
  source.Remove(false, true);
}

// A run moved forward inside its own container keeps its order and lands
// before the child that stands at `index` (at the end past the last child),
// where a single node moved there lands. A run that holds that child stays.
void MoveRunForward(T_Position& destination, const std::vector<T_Node*>& run, int32_t index) {
  T_Node* anchor = nullptr;
  if (index < destination.ChildCount()) {
    PositionHolder probe = destination.Clone();
    probe->GoToIndex(static_cast<uint32_t>(index));
    anchor = probe->CurrentNode();
    if (std::find(run.begin(), run.end(), anchor) != run.end()) {
      destination.GoToNode(run.back());
      return;
    }
  }
  for (T_Node* node : run) {
    uint32_t before = static_cast<uint32_t>(destination.ChildCount());
    if (anchor != nullptr) {
      destination.GoToNode(anchor);
      before = destination.CurrentIndex();
    }
    destination.GoToNode(node);
    destination.MoveToIndex(before, false);
  }
}

}  // namespace

void MoveNodes(const T_Address& source_address, T_Placement from,
               const T_Address& destination_address, T_Placement to, int32_t count,
               bool overwrite) {
  if (count < 1) return;
  PositionHolder owned_source;
  T_Position* source = nullptr;
  if (!from.IsGiven() && source_address.IsShortcut()) {
    source = source_address.Start();
  } else {
    owned_source = ResolveAddressAt(source_address, from.index, from.mode, nullptr);
    if (owned_source == nullptr) ThrowDatabaseError(kErrNotFound);
    T_Position* callers = source_address.Start();
    if (callers != nullptr && !callers->EventsEnabled()) owned_source->EnableEvents(false);
    source = owned_source.get();
  }
  PositionHolder destination = DestinationContainer(destination_address);
  int32_t first = count >= 2 ? static_cast<int32_t>(source->CurrentIndex()) : 0;
  const T_Path path = DestinationPath(destination_address);
  // Without a name there is nothing to place the node under.
  if (path.IsEmpty()) ThrowDatabaseError(kErrNotFound);
  T_NameAtom* name = &path.LastPart();

  const T_DestinationChoice choice = ChooseDestination(destination, name, false, !overwrite);
  const bool found = choice.found;
  const bool anonymous = choice.anonymous;
  if (!source->AtChild()) ThrowDatabaseError(kErrGeneral);
  const std::vector<T_Node*> run = RunNodes(*source, count);
  RefuseInside(*destination, run);

  if (!found) {
    MoveIntoNewEntry(*source, *destination, anonymous ? nullptr : name);
  } else if (source->IsEqual(*destination)) {
    // Already in place.
  } else if (!destination->IsContainer() || overwrite) {
    if (!overwrite) ThrowDatabaseError(kErrExists);
    if (IsWithin(source->CurrentNode(), destination->CurrentNode())) {
      ThrowDatabaseError(kErrDestinationInsideSource);
    }
    // Both refusals come before either node leaves its entry.
    RefuseTakingOut(destination->CurrentNode());
    NodeHolder old(destination->ExchangeNode(source->ExchangeNode(nullptr)));
    source->Remove(false, true);
    EndNode(old.release());
  } else {
    destination = Inside(std::move(destination));
    RefuseInside(*destination, run);
    MoveIntoNewEntry(*source, *destination,
                     destination->IsAnonymous() ? nullptr : source->CurrentName());
  }

  const bool same_container = source->Container() == destination->Container();
  int32_t index = to.index;
  if (to.IsGiven() && to.mode == -1) index = destination->ChildCount() - index - 1;
  if (to.IsGiven() && same_container && first < index && count >= 2) {
    if (static_cast<int32_t>(run.size()) < count) ThrowDatabaseError(kErrPositionRange);
    MoveRunForward(*destination, run, index);
    destination->Touch();
    return;
  }
  if (to.IsGiven()) {
    if (!destination->AtChild()) ThrowDatabaseError(kErrGeneral);
    destination->MoveToIndex(static_cast<uint32_t>(index), false);
  }
  for (int32_t i = 1; i < count; ++i) {
    int32_t next = index + 1;
    if (to.IsGiven() && same_container && index < first) {
      ++first;
      if (!destination->GoToIndex(static_cast<uint32_t>(first))) {
        ThrowDatabaseError(kErrPositionRange);
      }
      destination->MoveToIndex(static_cast<uint32_t>(next), false);
    } else if (to.IsGiven() && same_container && first == index) {
      next = index;
    } else {
      if (!source->AtChild()) ThrowDatabaseError(kErrPositionRange);
      MoveIntoNewEntry(*source, *destination, anonymous ? nullptr : name);
      if (to.IsGiven()) destination->MoveToIndex(static_cast<uint32_t>(next), false);
    }
    index = next;
  }
  destination->Touch();
}

// ---------------------------------------------------------------------------
// Swap

namespace {

// The position of a swap's address, made to designate a child: a position on
// a container stands for that container as a child of its own container.
struct SwapPlace {
  AddressedPosition resolved;
  PositionHolder parent;

  T_Position& Get() { return parent ? *parent : *resolved.Get(); }
};

void PrepareSwapPlace(SwapPlace& place) {
  if (!place.resolved) ThrowDatabaseError(kErrNotFound);
  T_Position& at = *place.resolved.Get();
  if (at.AtChild()) return;
  place.parent = at.ParentPosition();
  if (!at.EventsEnabled()) place.parent->EnableEvents(false);
}

}  // namespace

void SwapNodes(const T_Address& first_address, const T_Address& second_address) {
  SwapPlace first{ResolveForWriting(first_address, nullptr), nullptr};
  PrepareSwapPlace(first);
  SwapPlace second{ResolveForWriting(second_address, nullptr), nullptr};
  PrepareSwapPlace(second);
  T_Position& one = first.Get();
  T_Position& two = second.Get();
  if (one.IsEqual(two)) return;
  RefuseInside(two, {one.CurrentNode()});
  RefuseInside(one, {two.CurrentNode()});

  // Both refusals come before either node leaves its entry.
  RefuseTakingOut(one.CurrentNode());
  RefuseTakingOut(two.CurrentNode());
  T_Node* node = one.ExchangeNode(nullptr);
  one.ExchangeNode(two.ExchangeNode(node));
  one.Touch();
  two.Touch();
}

}  // namespace database
