// Container nodes: "dir" (unique names), "anonymous" (numbered children) and
// "multiname" (names may repeat). All three keep their children in one list
// in order, reach a child by position through a lazily built index, and are
// changed and searched only through their position classes.
#ifndef VELTRA_SRC_CORE_CONTAINERS_H_
#define VELTRA_SRC_CORE_CONTAINERS_H_

#include <cstdint>

#include "core/name_atom.h"
#include "core/name_index.h"
#include "core/node.h"
#include "core/position.h"
#include "core/type_registry.h"

namespace database {

struct T_NotifyList;

// One child: its node (owned), its name and its watchers.
struct T_ChildEntry : BlockPoolObject {
  T_ChildEntry* next = nullptr;
  T_ChildEntry* previous = nullptr;
  T_Node* node = nullptr;
  T_NameAtom name;   // embedded, count 1 of its own; empty in "anonymous"
  T_NotifyList* watchers = nullptr;

  T_ChildEntry();
  ~T_ChildEntry();
  T_ChildEntry(const T_ChildEntry&) = delete;
  T_ChildEntry& operator=(const T_ChildEntry&) = delete;
};

// Entries by position: slot i holds the entry at position i for i < used.
// Lookups extend it on demand; removals and moves reset it.
struct T_PositionIndex : BlockPoolObject {
  int32_t used = 0;
  int32_t capacity = 0;
  T_ChildEntry** array = nullptr;  // process heap
  ~T_PositionIndex();
};

// Containers with fewer children are walked; the index serves larger ones.
constexpr int32_t kIndexThreshold = 50;
constexpr int32_t kIndexStep = 100;

class T_ChildList {
 public:
  T_ChildList();
  ~T_ChildList();
  T_ChildList(const T_ChildList&) = delete;
  T_ChildList& operator=(const T_ChildList&) = delete;

  T_ChildEntry* First() const { return first_; }
  T_ChildEntry* Last() const { return last_; }
  int32_t Count() const { return count_; }

  // Links the entry in before `before` (null: at the end). Appending keeps
  // the index; inserting elsewhere resets it.
  void InsertBefore(T_ChildEntry* entry, T_ChildEntry* before);
  // Unlinks the entry and resets the index.
  void Unlink(T_ChildEntry* entry);
  // The entry at position i, or null when there is none.
  T_ChildEntry* At(int32_t i);
  // Position of an entry (entries before it).
  int32_t IndexOf(const T_ChildEntry* entry) const;
  void ResetIndex() {
    if (index_ != nullptr) index_->used = 0;
  }
  const T_PositionIndex* Index() const { return index_; }

  // The first entry whose name equals the atom, through the name index
  // (made once the list is long enough). False when the index cannot
  // answer: the caller walks the list.
  bool FindByName(const T_NameAtom& name, T_ChildEntry** found);
  // Gives the entry a new name, keeping the name index in step.
  void Rename(T_ChildEntry* entry, const T_NameAtom& name);
  // `count` named entries are about to be appended one by one, each looked
  // up first: the name index is made now, sized for them, instead of
  // growing through the sizes on the way. The count is what a stream
  // claims, so the room made for it is bounded.
  void ExpectNames(uint32_t count);
  // Forgets the name index; the next lookup that needs it makes it anew.
  void DropNameIndex();
  bool HasNameIndex() const { return names_ != nullptr; }

 private:
  // Makes the name index over the entries, with room for `expected` more;
  // false (no index) when memory ran out.
  bool MakeNameIndex(uint32_t expected);

  T_ChildEntry* first_ = nullptr;
  T_ChildEntry* last_ = nullptr;
  int32_t count_ = 0;
  T_PositionIndex* index_ = nullptr;
  T_NameIndex* names_ = nullptr;
};

class T_ContainerPosition;

class T_ContainerNode : public T_Node {
 public:
  ~T_ContainerNode() override;
  void ReleaseContents() override;
  bool IsContainer() const override { return true; }
  bool DeliverEvent(T_NotifyEvent& event) override;
  // The child count, then one record per child (stream_nodes_containers.cc).
  void Save(T_POStream& stream) override;
  void Load(T_PIStream& stream) override;

  T_ChildList& Children() { return children_; }
  T_NotifyList*& Watchers() { return watchers_; }

  // The positions that stand in this container, so that removing an entry
  // or the container itself ends the positions that stood on it instead of
  // leaving them pointing into freed memory.
  void AddPosition(T_ContainerPosition* position);
  void RemovePosition(T_ContainerPosition* position);
  // Ends the positions whose current child is the entry (null: all).
  void EndPositionsAt(const T_ChildEntry* entry);

 protected:
  T_ContainerNode() = default;
  // Removes and releases every child, children before their container.
  void ReleaseChildren();

 private:
  T_ChildList children_;
  T_NotifyList* watchers_ = nullptr;
  T_ContainerPosition* positions_ = nullptr;
};

class T_DirNode : public T_ContainerNode {
 public:
  NodeHolder Clone() override { return NodeHolder(new T_DirNode()); }
  T_NameAtom* TypeAtom() const override;
  PositionHolder OpenPosition(T_Position* at) override;
};

class T_AnonymousNode : public T_ContainerNode {
 public:
  NodeHolder Clone() override { return NodeHolder(new T_AnonymousNode()); }
  bool IsAnonymous() const override { return true; }
  T_NameAtom* TypeAtom() const override;
  PositionHolder OpenPosition(T_Position* at) override;
};

class T_MultiNameNode : public T_ContainerNode {
 public:
  NodeHolder Clone() override { return NodeHolder(new T_MultiNameNode()); }
  bool IsMultiName() const override { return true; }
  T_NameAtom* TypeAtom() const override;
  PositionHolder OpenPosition(T_Position* at) override;
};

// The position of a "dir" (and the base of the other two): a container and
// its current entry (null: none; the position then designates the container).
class T_ContainerPosition : public T_Position {
 public:
  explicit T_ContainerPosition(T_ContainerNode* container, T_ChildEntry* current = nullptr);
  ~T_ContainerPosition() override;

  PositionHolder Clone() const override;
  bool IsEqual(const T_Position& other) const override;
  bool IsContainerEmpty() const override;
  int32_t ChildCount() const override;
  T_Node* Container() const override;
  bool HasParent() const override;
  PositionHolder ParentPosition() const override;
  T_NotifyConnection* ConnectContainerWatcher(T_Notify* notify) override;
  bool ResolveStep(PathWalker& walker) override;
  void EnableEvents(bool enable) override;
  bool EventsEnabled() const override;
  bool AtChild() const override;
  void GoToNode(T_Node* node) override;
  bool IsContainer() const override;
  bool IsLink() const override;
  bool IsAnonymous() const override;
  bool IsMultiName() const override;
  bool SpareQuery() const override;
  T_CurrentKind CurrentKind() const override;
  PositionHolder Enter() override;
  bool Begin() override;
  bool GoToIndex(uint32_t index) override;
  uint32_t CurrentIndex() const override;
  bool MoveToIndex(uint32_t index, bool events) override;
  bool Next() override;
  bool Find(T_NameAtom& name) override;
  bool Match(const char* pattern) override;
  bool MayRemove(bool recursive) override;
  bool Remove(bool recursive, bool events) override;
  InternalError Insert(T_NameAtom* name, NodeHolder node, bool events) override;
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request, bool events) override;
  T_NameAtom* TypeAtom() const override;
  T_NameAtom* CurrentName() override;
  bool MayTakeName(T_NameAtom& name) override;
  void RenameCurrent(T_NameAtom& name) override;
  T_NotifyConnection* ConnectChildWatcher(T_Notify* notify) override;
  T_Node* ExchangeNode(T_Node* node) override;
  bool Touch() override;
  T_Node* CurrentNode() const override;
  bool IsDead() const override { return container_ == nullptr; }

  // Insert for a "dir" position whose Find of the same bound name has just
  // failed with nothing changed since: the uniqueness lookup is not made
  // again.
  void InsertAbsent(T_NameAtom& name, NodeHolder node, bool events);

  T_ContainerNode* ContainerNode() const { return container_; }
  T_ChildEntry* CurrentEntry() const { return current_; }

 protected:
  // Appends a new entry for the node under the name (copied) and makes it
  // current; the node's parent becomes the container.
  T_ChildEntry* AppendEntry(T_NameAtom* name, NodeHolder node);
  void SendMadeEvent(bool events);
  // The first entry from `from` on whose name equals the atom, or null.
  T_ChildEntry* FindFrom(T_ChildEntry* from, const T_NameAtom& name) const;
  // A position of the same class on (container, current).
  virtual T_ContainerPosition* NewSibling(T_ChildEntry* current) const;
  // The container, for an operation that reads it: a dead position (its
  // entry or container removed, by callers' code run inside the very
  // operation among others) raises code 1 instead.
  T_ContainerNode* Live() const;

  T_ContainerNode* container_;
  T_ChildEntry* current_;
  int16_t events_off_ = 0;

 private:
  friend class T_ContainerNode;
  // The container's list of its positions.
  T_ContainerPosition* previous_position_ = nullptr;
  T_ContainerPosition* next_position_ = nullptr;
};

class T_AnonymousPosition : public T_ContainerPosition {
 public:
  explicit T_AnonymousPosition(T_ContainerNode* container, T_ChildEntry* current = nullptr);
  ~T_AnonymousPosition() override;

  bool Find(T_NameAtom& name) override;
  bool Match(const char* pattern) override;
  InternalError Insert(T_NameAtom* name, NodeHolder node, bool events) override;
  T_NameAtom* CurrentName() override;
  bool MayTakeName(T_NameAtom& name) override;
  void RenameCurrent(T_NameAtom& name) override;

 protected:
  T_ContainerPosition* NewSibling(T_ChildEntry* current) const override;

 private:
  T_NameAtom generated_name_;  // the current index as text
};

class T_MultiNamePosition : public T_ContainerPosition {
 public:
  using T_ContainerPosition::T_ContainerPosition;

  bool Find(T_NameAtom& name) override;
  InternalError Insert(T_NameAtom* name, NodeHolder node, bool events) override;
  bool MayTakeName(T_NameAtom& name) override;
  void RenameCurrent(T_NameAtom& name) override;

 protected:
  T_ContainerPosition* NewSibling(T_ChildEntry* current) const override;
};

// The factory of a container kind (kDir, kAnonymous or kMultiName).
T_TypeFactory* NewContainerFactory(BuiltinKind kind, T_NameAtom* type);

}  // namespace database

#endif  // VELTRA_SRC_CORE_CONTAINERS_H_
