/*
 * Keeps the children of container nodes in one doubly linked list and carries out lookups,
 * inserts, moves, renames and removals on it. A position holds a container and a current entry; it
 * changes the list through T_ChildList, which keeps a position index and a name index in step or
 * drops them. Each container also lists the positions standing in it, so freeing an entry or the
 * container ends them, and Live() then raises an error. Operations that release nodes or call into
 * nodes can run callers' code, so the position is checked again afterwards, and events are raised
 * last, once the list is consistent.
 */
#include "core/containers.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "base/mempool.h"
#include "base/pattern.h"
#include "core/errors.h"
#include "core/load_block.h"
#include "core/path_walker.h"
#include "core/root.h"
#include "core/tree_events.h"
#include "core/tree_shape.h"

namespace database {
namespace {

// Digits up to the first non-digit, as atoi reads them; saturated instead of
// overflowing.
int64_t LeadingNumber(const char* text) {
  // 64 bits leave room for one more digit after the largest value that passes the check:
  // 2147483647 * 10 + 9 still fits. Text without a leading digit gives 0, "12ab" gives 12 and
  // "99999999999" gives 2147483647.
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return value;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

template <class Node>
class T_ContainerFactory : public T_TypeFactory {
 public:
  using T_TypeFactory::T_TypeFactory;
  NodeHolder Create() override { return NodeHolder(new Node()); }
};

}  // namespace

// ---------------------------------------------------------------------------
// Entries, index and list

T_ChildEntry::T_ChildEntry() { InitEmbeddedAtom(name); }

// The entry owns its node, so deleting an entry releases the node too. Whoever wants to keep the
// node has to take it out first, as ExchangeNode does.
T_ChildEntry::~T_ChildEntry() {
  DropWatchers(watchers);
  DestroyEmbeddedAtom(name);
  ReleaseNode(node);
}

T_PositionIndex::~T_PositionIndex() { IDL_FreeVec(array); }

T_ChildList::T_ChildList() = default;

// Frees the two indexes but not the entries; the owning container empties the list in
// ReleaseChildren before this runs.
T_ChildList::~T_ChildList() {
  delete index_;
  delete names_;
}

void T_ChildList::InsertBefore(T_ChildEntry* entry, T_ChildEntry* before) {
  // An append notes only a tree change; inserting in the middle, unlinking and renaming note a
  // shape change as well.
  NoteTreeChange();
  if (before == nullptr) {
    entry->previous = last_;
    entry->next = nullptr;
    if (last_ != nullptr) {
      last_->next = entry;
    } else {
      first_ = entry;
    }
    last_ = entry;
  } else {
    entry->next = before;
    entry->previous = before->previous;
    if (before->previous != nullptr) {
      before->previous->next = entry;
    } else {
      first_ = entry;
    }
    before->previous = entry;
    // Every entry from here on moves up by one, so filled index slots would name the wrong
    // children. An append leaves the filled slots right and skips this.
    ResetIndex();
    NoteShapeChange();
  }
  ++count_;
  // The name index is told whether the entry went to the end. If it can't take the entry it is
  // dropped whole, because an index that misses one entry would report an existing name as absent.
  if (names_ != nullptr && !names_->Add(entry, before == nullptr)) DropNameIndex();
}

// Takes the entry out without freeing it: the caller either deletes it or links it in again, as
// MoveToIndex does.
void T_ChildList::Unlink(T_ChildEntry* entry) {
  NoteShapeChange();
  NoteTreeChange();
  // The name index lets go of the entry while its links and its name are still intact.
  if (names_ != nullptr) names_->Remove(entry);
  if (entry->previous != nullptr) {
    entry->previous->next = entry->next;
  } else {
    first_ = entry->next;
  }
  if (entry->next != nullptr) {
    entry->next->previous = entry->previous;
  } else {
    last_ = entry->previous;
  }
  entry->next = entry->previous = nullptr;
  --count_;
  ResetIndex();
}

// Short lists are walked. In longer ones the index is filled only as far as lookups reach: with
// 200 children, At(10) fills slots 0 to 109, and a later At(150) goes on from slot 110 to the end.
// The entry pointers in the slots are borrowed, so any change of order has to reset the index.
T_ChildEntry* T_ChildList::At(int32_t i) {
  if (i < 0 || i >= count_) return nullptr;
  if (i == 0 || count_ < kIndexThreshold) {
    T_ChildEntry* entry = first_;
    while (i-- > 0) entry = entry->next;
    return entry;
  }
  if (index_ == nullptr) index_ = new T_PositionIndex();
  if (i < index_->used) return index_->array[i];
  if (index_->capacity < count_) {
    int32_t capacity = count_;
    // When the array is short by only a few slots, spare room is added so that appends mixed with
    // lookups don't reallocate each time: a capacity of 200 with 201 children grows to 251.
    if (count_ - index_->capacity < kIndexThreshold) capacity += kIndexThreshold;
    void* grown = IDL_ReAllocVec(index_->array, sizeof(T_ChildEntry*) * static_cast<size_t>(capacity), kMemClear);
    if (grown == nullptr) {
      // Nothing found, nothing raised: the lookup simply fails.
      index_->used = index_->capacity = 0;
      return nullptr;
    }
    index_->array = static_cast<T_ChildEntry**>(grown);
    index_->capacity = capacity;
  }
  const int32_t fill_to = i + kIndexStep < count_ ? i + kIndexStep : count_;
  // Filling resumes behind the last filled slot, which is right only because slots below `used`
  // match the list at this moment.
  T_ChildEntry* entry = index_->used > 0 ? index_->array[index_->used - 1]->next : first_;
  for (int32_t slot = index_->used; slot < fill_to; ++slot) {
    index_->array[slot] = entry;
    entry = entry->next;
  }
  index_->used = fill_to;
  return index_->array[i];
}

// The return value says whether the index could answer, not whether the name exists: true with a
// null `found` means the name is absent, and the caller needn't walk the list.
bool T_ChildList::FindByName(const T_NameAtom& name, T_ChildEntry** found) {
  if (!T_NameIndex::Indexable(name)) return false;
  if (names_ == nullptr) {
    if (count_ < kNameIndexThreshold || !MakeNameIndex(0)) return false;
  }
  *found = names_->Find(name);
  return true;
}

void T_ChildList::ExpectNames(uint32_t count) {
  // The sum is made in 64 bits, since a claimed count near the top of uint32_t would not fit in
  // 32. A failed build is ignored here: lookups then walk the list or try again.
  if (names_ != nullptr || int64_t{count_} + count < kNameIndexThreshold) return;
  MakeNameIndex(count < kExpectedNamesBound ? count : kExpectedNamesBound);
}

// Running out of memory isn't an error for the caller. A half-built index is thrown away, so
// names_ is either complete or null.
bool T_ChildList::MakeNameIndex(uint32_t expected) {
  try {
    names_ = new T_NameIndex();
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (names_->Build(first_, expected)) return true;
  DropNameIndex();
  return false;
}

void T_ChildList::Rename(T_ChildEntry* entry, const T_NameAtom& name) {
  NoteShapeChange();
  NoteTreeChange();
  // The entry leaves the index under its old name, before the text changes, and is added again
  // under the new one. The order of the children stays the same, so the position index is kept.
  if (names_ != nullptr) names_->Remove(entry);
  try {
    AssignAtom(entry->name, name);
  } catch (...) {
    // The old name stays; so does its place in the index.
    if (names_ != nullptr && !names_->Add(entry, false)) DropNameIndex();
    throw;
  }
  if (names_ != nullptr && !names_->Add(entry, false)) DropNameIndex();
}

void T_ChildList::DropNameIndex() {
  delete names_;
  names_ = nullptr;
}

// Walks from the head, so the cost grows with the position. An entry that isn't in the list gives
// the child count.
int32_t T_ChildList::IndexOf(const T_ChildEntry* entry) const {
  int32_t index = 0;
  for (const T_ChildEntry* e = first_; e != nullptr && e != entry; e = e->next) ++index;
  return index;
}

// ---------------------------------------------------------------------------
// Container nodes

T_ContainerNode::~T_ContainerNode() {
  ReleaseChildren();
  // Positions that stand on no child are still registered after the children are gone. Ending them
  // here clears their container pointer, so their destructors don't reach into the freed node.
  EndPositionsAt(nullptr);
}

void T_ContainerNode::AddPosition(T_ContainerPosition* position) {
  position->previous_position_ = nullptr;
  position->next_position_ = positions_;
  if (positions_ != nullptr) positions_->previous_position_ = position;
  positions_ = position;
}

void T_ContainerNode::RemovePosition(T_ContainerPosition* position) {
  if (position->previous_position_ != nullptr) {
    position->previous_position_->next_position_ = position->next_position_;
  } else {
    positions_ = position->next_position_;
  }
  if (position->next_position_ != nullptr) {
    position->next_position_->previous_position_ = position->previous_position_;
  }
  position->previous_position_ = position->next_position_ = nullptr;
}

// An ended position has neither container nor entry. Its object belongs to whoever opened it and
// is not deleted here.
void T_ContainerNode::EndPositionsAt(const T_ChildEntry* entry) {
  T_ContainerPosition* position = positions_;
  while (position != nullptr) {
    // Read first, because RemovePosition clears the links of the position it takes out.
    T_ContainerPosition* next = position->next_position_;
    if (entry == nullptr || position->current_ == entry) {
      RemovePosition(position);
      position->container_ = nullptr;
      position->current_ = nullptr;
    }
    position = next;
  }
}

void T_ContainerNode::ReleaseContents() { ReleaseChildren(); }

void T_ContainerNode::ReleaseChildren() {
  const LoadBlockReleaseScope release;
  DropWatchers(watchers_);
  // Nothing is looked up while the children go.
  children_.DropNameIndex();
  while (T_ChildEntry* first = children_.First()) {
    // The contents go while the entry is still linked, so callers' code run from here finds the
    // list whole. Only then is the entry unlinked, the positions on it ended and the entry
    // deleted, in that order, so that no position keeps a pointer to freed memory.
    ReleaseNodeContents(first->node);
    // Releasing a child may have changed the list; start again from its head.
    if (children_.First() != first) continue;
    children_.Unlink(first);
    EndPositionsAt(first);
    delete first;
  }
  children_.ResetIndex();
}

bool T_ContainerNode::DeliverEvent(T_NotifyEvent& event) {
  return OfferThenClimb(watchers_, *this, event);
}

T_NameAtom* T_DirNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kDir); }
PositionHolder T_DirNode::OpenPosition(T_Position*) {
  return PositionHolder(new T_ContainerPosition(this));
}

T_NameAtom* T_AnonymousNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kAnonymous); }
PositionHolder T_AnonymousNode::OpenPosition(T_Position*) {
  return PositionHolder(new T_AnonymousPosition(this));
}

T_NameAtom* T_MultiNameNode::TypeAtom() const { return BuiltinTypeAtom(BuiltinKind::kMultiName); }
PositionHolder T_MultiNameNode::OpenPosition(T_Position*) {
  return PositionHolder(new T_MultiNamePosition(this));
}

T_TypeFactory* NewContainerFactory(BuiltinKind kind, T_NameAtom* type) {
  switch (kind) {
    case BuiltinKind::kAnonymous:
      return new T_ContainerFactory<T_AnonymousNode>(type);
    case BuiltinKind::kMultiName:
      return new T_ContainerFactory<T_MultiNameNode>(type);
    // Covers kDir and any kind without a case of its own.
    default:
      return new T_ContainerFactory<T_DirNode>(type);
  }
}

// ---------------------------------------------------------------------------
// T_ContainerPosition

T_ContainerPosition* T_ContainerPosition::NewSibling(T_ChildEntry* current) const {
  // Overridden by each derived position, so Clone and ParentPosition return the same class. The
  // new position starts with events on, whatever the state of this one.
  return new T_ContainerPosition(Live(), current);
}

// Registers with the container, which needs the list to end this position when its entry or the
// container goes.
T_ContainerPosition::T_ContainerPosition(T_ContainerNode* container, T_ChildEntry* current)
    : container_(container), current_(current) {
  if (container != nullptr) container->AddPosition(this);
}

T_ContainerPosition::~T_ContainerPosition() {
  // An ended position has already been taken out of the container's list.
  if (container_ != nullptr) container_->RemovePosition(this);
}

T_ContainerNode* T_ContainerPosition::Live() const {
  // Callers' code that ran inside the operation (a notification, a driver
  // callback) removed the entry this position stood on or its container.
  if (container_ == nullptr) ThrowDatabaseError(kErrGeneral);
  return container_;
}

PositionHolder T_ContainerPosition::Clone() const { return PositionHolder(NewSibling(current_)); }

bool T_ContainerPosition::IsEqual(const T_Position& other) const {
  // A position that has been ended equals nothing, not even itself.
  if (container_ == nullptr || other.Container() != container_) return false;
  const auto* same = dynamic_cast<const T_ContainerPosition*>(&other);
  return same != nullptr && same->current_ == current_;
}

bool T_ContainerPosition::IsContainerEmpty() const { return Live()->Children().Count() == 0; }
int32_t T_ContainerPosition::ChildCount() const { return Live()->Children().Count(); }
T_Node* T_ContainerPosition::Container() const { return container_; }

bool T_ContainerPosition::HasParent() const {
  // In a container without a parent node, a selected child still has a parent position: this same
  // container with no child selected.
  if (Live()->Parent() == nullptr) return AtChild();
  for (T_Node* node = Live()->Parent(); node != nullptr; node = node->Parent()) {
    if (!node->IsPart()) return true;
  }
  return false;
}

// Climbs past nodes that are part of another node to the first real ancestor, and selects there
// the outermost part it passed. If container C lies in part P of directory D, the result stands in
// D on P, not on C, which D doesn't list.
PositionHolder T_ContainerPosition::ParentPosition() const {
  T_Node* remembered = Live();
  T_Node* node = Live()->Parent();
  while (node != nullptr && node->IsPart()) {
    remembered = node;
    node = node->Parent();
  }
  if (node != nullptr) {
    PositionHolder parent = node->OpenPosition(nullptr);
    if (!parent) ThrowDatabaseError(kErrNoParent);
    parent->GoToNode(remembered);
    return parent;
  }
  // At the top, going up from a child leads to the container itself; from there no parent is left
  // and the error is raised.
  if (current_ != nullptr) return PositionHolder(NewSibling(nullptr));
  ThrowDatabaseError(kErrNoParent);
}

T_NotifyConnection* T_ContainerPosition::ConnectContainerWatcher(T_Notify* notify) {
  return ConnectWatcher(Live()->Watchers(), notify);
}

bool T_ContainerPosition::ResolveStep(PathWalker& walker) { return walker.Step(); }

// A counter rather than a flag, so nested switching off works: after two calls with false, events
// return only at the second call with true.
void T_ContainerPosition::EnableEvents(bool enable) {
  if (enable) {
    --events_off_;
  } else {
    ++events_off_;
  }
}

bool T_ContainerPosition::EventsEnabled() const { return events_off_ == 0; }
bool T_ContainerPosition::AtChild() const { return current_ != nullptr; }

// If no child holds the node, the position ends up with no child selected.
void T_ContainerPosition::GoToNode(T_Node* node) {
  current_ = Live()->Children().First();
  while (current_ != nullptr && current_->node != node) current_ = current_->next;
}

T_Node* T_ContainerPosition::CurrentNode() const { return current_ ? current_->node : nullptr; }

bool T_ContainerPosition::IsContainer() const {
  T_Node* node = DesignatedNode();
  return node != nullptr && node->IsContainer();
}

bool T_ContainerPosition::IsLink() const {
  return current_ != nullptr && current_->node != nullptr && current_->node->IsLink();
}

bool T_ContainerPosition::IsAnonymous() const {
  T_Node* node = DesignatedNode();
  return node != nullptr && node->IsAnonymous();
}

bool T_ContainerPosition::IsMultiName() const {
  T_Node* node = DesignatedNode();
  return node != nullptr && node->IsMultiName();
}

bool T_ContainerPosition::SpareQuery() const { return false; }

T_CurrentKind T_ContainerPosition::CurrentKind() const {
  if (current_ == nullptr || current_->node == nullptr) return T_CurrentKind{0, nullptr, nullptr};
  T_Node* node = current_->node;
  const uint16_t flags = (node->IsContainer() ? kCurrentIsContainer : 0) |
                         (node->IsLink() ? kCurrentIsLink : 0);
  return T_CurrentKind{flags, node->TypeAtom(), nullptr};
}

// The child's node picks the class of the new position through OpenPosition. An empty holder comes
// back when no child is selected or the entry has no node.
PositionHolder T_ContainerPosition::Enter() {
  if (current_ == nullptr || current_->node == nullptr) return nullptr;
  return current_->node->OpenPosition(this);
}

bool T_ContainerPosition::Begin() {
  current_ = Live()->Children().First();
  return current_ != nullptr;
}

bool T_ContainerPosition::GoToIndex(uint32_t index) {
  // Compared before the cast, as the list counts positions in int32_t. At refuses the remaining
  // indexes that lie past the last child.
  current_ = index > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                 ? nullptr
                 : Live()->Children().At(static_cast<int32_t>(index));
  return current_ != nullptr;
}

uint32_t T_ContainerPosition::CurrentIndex() const {
  if (current_ == nullptr) return kNoIndex;
  return static_cast<uint32_t>(Live()->Children().IndexOf(current_));
}

bool T_ContainerPosition::MoveToIndex(uint32_t index, bool events) {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  T_ChildList& children = Live()->Children();
  // The target is looked up while the moved entry is still in the list; the entry goes in front of
  // the child found there. In A B C D, moving D to index 1 gives A D B C. An index at or past the
  // count moves it to the end.
  T_ChildEntry* before = index < static_cast<uint32_t>(children.Count())
                             ? children.At(static_cast<int32_t>(index))
                             : nullptr;
  children.ResetIndex();
  if (before != current_) {
    // The entry is linked in again and not freed, so other positions standing on it remain valid
    // and needn't be ended.
    children.Unlink(current_);
    children.InsertBefore(current_, before);
    children.ResetIndex();
  }
  if (!events || events_off_ != 0) return false;
  return RaiseTreeEvent(TreeEvent::kMade, *this, current_->watchers, current_->node);
}

bool T_ContainerPosition::Next() {
  if (current_ == nullptr) return false;
  current_ = current_->next;
  return current_ != nullptr;
}

T_ChildEntry* T_ContainerPosition::FindFrom(T_ChildEntry* from, const T_NameAtom& name) const {
  T_ChildList& children = Live()->Children();
  T_ChildEntry* found = nullptr;
  // The name index knows the first match in the whole list, so it can serve only a search that
  // starts at the head. A null result is final here.
  if (from == children.First() && children.FindByName(name, &found)) return found;
  T_ChildEntry* entry = from;
  if (!name.HasOwnText()) {
    // Bound names compare by their entry alone, unless a child keeps its own text.
    for (; entry != nullptr; entry = entry->next) {
      // Bound names are equal when they share the same entry pointer, which spares a text
      // comparison for most children; a child with its own text has to be compared in full.
      if (entry->name.entry == name.entry && !entry->name.HasOwnText()) return entry;
      if (entry->name.HasOwnText() && AtomsEqual(entry->name, name)) return entry;
    }
    return nullptr;
  }
  for (; entry != nullptr; entry = entry->next) {
    if (AtomsEqual(entry->name, name)) return entry;
  }
  return nullptr;
}

bool T_ContainerPosition::Find(T_NameAtom& name) {
  current_ = FindFrom(Live()->Children().First(), name);
  return current_ != nullptr;
}

// The search includes the current child: call Begin before the first Match and Next before each
// further one, or the same child is found again. When nothing matches, no child stays selected.
bool T_ContainerPosition::Match(const char* pattern) {
  for (T_ChildEntry* entry = current_; entry != nullptr; entry = entry->next) {
    if (IDL_MatchPatternList(pattern, entry->name.Text(), 0)) {
      current_ = entry;
      return true;
    }
  }
  current_ = nullptr;
  return false;
}

// Changes nothing; it only asks. A filled container is refused unless `recursive` is set, and then
// every level below is asked through its own position class, which may refuse.
bool T_ContainerPosition::MayRemove(bool recursive) {
  if (current_ == nullptr || current_->node == nullptr || !current_->node->IsContainer()) {
    return true;
  }
  PositionHolder inside = current_->node->OpenPosition(this);
  if (!inside || inside->IsContainerEmpty()) return true;
  if (!recursive) return false;
  for (bool more = inside->Begin(); more; more = inside->Next()) {
    if (!inside->MayRemove(true)) return false;
  }
  return true;
}

bool T_ContainerPosition::Remove(bool recursive, bool events) {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  T_Node* node = current_->node;
  // Both refusals, this one and the one for a container that isn't empty, come before anything is
  // released, so a refused removal leaves the child as it was.
  RefuseTakingOut(node);
  if (!recursive && node != nullptr && node->IsContainer()) {
    PositionHolder inside = node->OpenPosition(this);
    if (inside && !inside->IsContainerEmpty()) ThrowDatabaseError(kErrNotEmpty);
  }
  // Destroy callbacks may run here; the entry and the container stay (see
  // ReleaseNodeContents).
  ReleaseNodeContents(node);
  // A callback may have removed the entry itself, which clears current_; using the earlier entry
  // would then touch freed memory.
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  T_ChildEntry* removed = current_;
  // Stepping on to the next child must come first: Unlink clears the entry's links, and
  // EndPositionsAt would end this very position if it still stood on the removed entry. After
  // removing the last child none is selected.
  current_ = removed->next;
  Live()->Children().Unlink(removed);
  Live()->EndPositionsAt(removed);
  delete removed;
  if (!events || events_off_ != 0) return false;
  return RaiseTreeEvent(TreeEvent::kRemoved, *this, Live()->Watchers(), container_);
}

// A null name leaves the entry's name empty, as numbered children need. If copying the name
// throws, the entry is deleted, while the node is still owned by its holder.
T_ChildEntry* T_ContainerPosition::AppendEntry(T_NameAtom* name, NodeHolder node) {
  auto* entry = new T_ChildEntry();
  if (name != nullptr) {
    try {
      AssignAtom(entry->name, *name);
    } catch (...) {
      delete entry;
      throw;
    }
  }
  if (node != nullptr) node->SetParent(container_);
  entry->node = node.release();
  Live()->Children().InsertBefore(entry, nullptr);
  current_ = entry;
  return entry;
}

void T_ContainerPosition::SendMadeEvent(bool events) {
  // With no watcher connected anywhere, raising the event is skipped altogether.
  if (events && events_off_ == 0 && g_notify_connections != 0) {
    RaiseTreeEvent(TreeEvent::kMade, *this, Live()->Watchers(), container_);
  }
}

InternalError T_ContainerPosition::Insert(T_NameAtom* name, NodeHolder node, bool events) {
  // A missing name is reported with the same code as a name already in use.
  if (name == nullptr) return kErrExists;
  // Bound before the lookup, so that the lookup and the stored copy both use this container's name
  // table.
  BindAtom(*name, Names());
  if (FindFrom(Live()->Children().First(), *name) != nullptr) return kErrExists;
  AppendEntry(name, std::move(node));
  SendMadeEvent(events);
  return kErrNone;
}

void T_ContainerPosition::InsertAbsent(T_NameAtom& name, NodeHolder node, bool events) {
  AppendEntry(&name, std::move(node));
  SendMadeEvent(events);
}

void T_ContainerPosition::ReadRequest(T_ValueRequest& request) {
  DesignatedNode()->ReadRequest(request);
  // A driver's read callback may have removed the node or its container:
  // what it answered is not taken.
  Live();
}

void T_ContainerPosition::WriteRequest(T_ValueRequest& request, bool events) {
  DesignatedNode()->WriteRequest(request);
  // A driver's write callback may have removed the node or its container:
  // the write fails before its event reads the place.
  Live();
  if (!events || events_off_ != 0) return;
  // The event goes to the watchers of what was written: the current child, or the container when
  // no child is selected.
  if (current_ != nullptr) {
    RaiseTreeEvent(TreeEvent::kSet, *this, current_->watchers, current_->node);
  } else {
    RaiseTreeEvent(TreeEvent::kSet, *this, Live()->Watchers(), container_);
  }
}

T_NameAtom* T_ContainerPosition::TypeAtom() const { return DesignatedNode()->TypeAtom(); }

// Points into the entry itself: a rename shows through it, and it dangles once the entry is
// removed.
T_NameAtom* T_ContainerPosition::CurrentName() {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  return &current_->name;
}

bool T_ContainerPosition::MayTakeName(T_NameAtom& name) {
  if (current_ == nullptr) return false;
  T_ChildEntry* holder = FindFrom(Live()->Children().First(), name);
  // The child's own present name is allowed, so checking a rename to the same name succeeds.
  return holder == nullptr || holder == current_;
}

void T_ContainerPosition::RenameCurrent(T_NameAtom& name) {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  BindAtom(name, Names());
  T_ChildEntry* holder = FindFrom(Live()->Children().First(), name);
  // Renaming a child to the name it has is a quiet success without any change noted.
  if (holder == current_) return;
  if (holder != nullptr) ThrowDatabaseError(kErrExists);
  Live()->Children().Rename(current_, name);
}

T_NotifyConnection* T_ContainerPosition::ConnectChildWatcher(T_Notify* notify) {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  return ConnectWatcher(current_->watchers, notify);
}

// Ownership changes hands both ways: the entry takes over `node` and the caller gets the former
// one, cut off from its parent. Name, watchers and place in the list stay. Passing null leaves an
// entry without a node.
T_Node* T_ContainerPosition::ExchangeNode(T_Node* node) {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  RefuseTakingOut(current_->node);
  NoteShapeChange();
  NoteTreeChange();
  T_Node* taken = current_->node;
  current_->node = node;
  if (node != nullptr) node->SetParent(container_);
  if (taken != nullptr) taken->SetParent(nullptr);
  return taken;
}

bool T_ContainerPosition::Touch() {
  // Called for its check alone: a position that has been ended raises the error even while events
  // are off.
  Live();
  if (events_off_ != 0) return false;
  if (current_ != nullptr) {
    return RaiseTreeEvent(TreeEvent::kTouched, *this, current_->watchers, current_->node);
  }
  return RaiseTreeEvent(TreeEvent::kTouched, *this, Live()->Watchers(), container_);
}

// ---------------------------------------------------------------------------
// T_AnonymousPosition

T_AnonymousPosition::T_AnonymousPosition(T_ContainerNode* container, T_ChildEntry* current)
    : T_ContainerPosition(container, current) {
  InitEmbeddedAtom(generated_name_);
}

T_AnonymousPosition::~T_AnonymousPosition() { DestroyEmbeddedAtom(generated_name_); }

T_ContainerPosition* T_AnonymousPosition::NewSibling(T_ChildEntry* current) const {
  return new T_AnonymousPosition(Live(), current);
}

// Names here are places. With 5 children "#<" is 0, "." and ">#" are 4, "2" is 2, "-1" counts back
// from the last to 3, and a lone "-" is the last. "-9" goes below zero, "7" is past the end, and
// other text keeps the target at -1; all of these select nothing.
bool T_AnonymousPosition::Find(T_NameAtom& name) {
  const char* text = name.Text();
  const int64_t count = Live()->Children().Count();
  int64_t target = -1;
  if (std::strcmp(text, "#<") == 0) {
    target = 0;
  } else if (std::strcmp(text, ".") == 0 || std::strcmp(text, ">#") == 0) {
    target = count - 1;
  } else if (text[0] == '-') {
    target = count - 1 - LeadingNumber(text + 1);
  } else if (IsDigit(text[0])) {
    target = LeadingNumber(text);
  }
  current_ = target >= 0 ? Live()->Children().At(static_cast<int32_t>(target)) : nullptr;
  return current_ != nullptr;
}

// Numbered children store no names, so no pattern matches, and the selection is cleared as after
// any failed search.
bool T_AnonymousPosition::Match(const char*) {
  current_ = nullptr;
  return false;
}

InternalError T_AnonymousPosition::Insert(T_NameAtom* name, NodeHolder node, bool events) {
  T_ChildEntry* entry = AppendEntry(nullptr, std::move(node));
  if (name != nullptr) {
    const char* text = name->Text();
    // The new entry is already counted. With 4 children before the insert, "-1" gives 5 - 1 - 1 =
    // 3 and puts the new child next to last; "0" puts it first. A target outside the list, or text
    // that is no number, leaves it at the end.
    const int64_t count = Live()->Children().Count();
    int64_t target = -1;
    if (text[0] == '-' && IsDigit(text[1])) {
      target = count - 1 - LeadingNumber(text + 1);
    } else if (IsDigit(text[0])) {
      target = LeadingNumber(text);
    }
    if (target >= 0 && target < count) {
      T_ChildList& children = Live()->Children();
      T_ChildEntry* before = children.At(static_cast<int32_t>(target));
      children.ResetIndex();
      // The target can be the new entry itself, as with "4" in that case, and then it stays put.
      // If At ran out of memory, `before` is null and the entry simply goes back to the end.
      if (before != entry) {
        children.Unlink(entry);
        children.InsertBefore(entry, before);
      }
    }
  }
  SendMadeEvent(events);
  return kErrNone;
}

// The number is worked out by walking the list on each call and written over the previous one, so
// the returned name holds only until the next call or the end of this position.
T_NameAtom* T_AnonymousPosition::CurrentName() {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int32_t>(CurrentIndex()));
  AtomRef generated(NewFreeAtom(text));
  AssignAtom(generated_name_, *generated);
  return &generated_name_;
}

bool T_AnonymousPosition::MayTakeName(T_NameAtom&) { return false; }

// The name is just the child's number, which follows from its place; MoveToIndex is the way to
// change it.
void T_AnonymousPosition::RenameCurrent(T_NameAtom&) { ThrowDatabaseError(kErrExists); }

// ---------------------------------------------------------------------------
// T_MultiNamePosition

T_ContainerPosition* T_MultiNamePosition::NewSibling(T_ChildEntry* current) const {
  return new T_MultiNamePosition(Live(), current);
}

bool T_MultiNamePosition::Find(T_NameAtom& name) {
  // Starting behind the current child lets repeated calls step through equal names. In a, b, a,
  // finding "a" gives child 0, then 2, then nothing; the failure clears the selection, so the next
  // call starts at 0 again.
  T_ChildEntry* from = current_ != nullptr ? current_->next : Live()->Children().First();
  current_ = FindFrom(from, name);
  return current_ != nullptr;
}

// Names may repeat, so there is no lookup for an existing holder as in the base class; only a
// missing name is refused.
InternalError T_MultiNamePosition::Insert(T_NameAtom* name, NodeHolder node, bool events) {
  if (name == nullptr) return kErrExists;
  BindAtom(*name, Names());
  AppendEntry(name, std::move(node));
  SendMadeEvent(events);
  return kErrNone;
}

bool T_MultiNamePosition::MayTakeName(T_NameAtom&) { return true; }

void T_MultiNamePosition::RenameCurrent(T_NameAtom& name) {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  BindAtom(name, Names());
  // Any name is accepted, so the entry is renamed without a uniqueness check, even when another
  // child already has that name.
  Live()->Children().Rename(current_, name);
}

}  // namespace database
