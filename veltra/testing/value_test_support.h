// Test support for the value kinds: a started library, value nodes owned by
// the test, and a plain position that stands on one of them, so that the
// value requests are tested apart from the containers.
#ifndef VELTRA_TESTING_VALUE_TEST_SUPPORT_H_
#define VELTRA_TESTING_VALUE_TEST_SUPPORT_H_

#include <cstdint>
#include <functional>
#include <vector>

#include "core/errors.h"
#include "core/name_atom.h"
#include "core/node.h"
#include "core/position.h"
#include "core/root.h"
#include "core/type_registry.h"
#include "gtest/gtest.h"
#include "veltra/veltra.h"

namespace database {

// A position whose current child is one node it does not own; a null node
// stands for a container without children. Requests and entering go to the
// node; it has no siblings, no parent and no events of its own.
class T_NodeSlotPosition : public T_Position {
 public:
  explicit T_NodeSlotPosition(T_Node* node) : node_(node) {}

  PositionHolder Clone() const override { return PositionHolder(new T_NodeSlotPosition(node_)); }
  bool IsEqual(const T_Position& other) const override { return other.CurrentNode() == node_; }
  bool IsContainerEmpty() const override { return node_ == nullptr; }
  int32_t ChildCount() const override { return node_ != nullptr ? 1 : 0; }
  T_Node* Container() const override { return nullptr; }
  bool HasParent() const override { return false; }
  PositionHolder ParentPosition() const override { ThrowDatabaseError(kErrNoParent); }
  T_NotifyConnection* ConnectContainerWatcher(T_Notify*) override { return nullptr; }
  bool ResolveStep(PathWalker&) override { return true; }
  void EnableEvents(bool) override {}
  bool EventsEnabled() const override { return true; }
  bool AtChild() const override { return node_ != nullptr; }
  void GoToNode(T_Node*) override {}
  bool IsContainer() const override { return node_ != nullptr && node_->IsContainer(); }
  bool IsLink() const override { return node_ != nullptr && node_->IsLink(); }
  bool IsAnonymous() const override { return false; }
  bool IsMultiName() const override { return false; }
  bool SpareQuery() const override { return false; }
  T_CurrentKind CurrentKind() const override { return {0, nullptr, nullptr}; }
  PositionHolder Enter() override { return node_ != nullptr ? node_->OpenPosition(this) : nullptr; }
  bool Begin() override { return node_ != nullptr; }
  bool GoToIndex(uint32_t index) override { return node_ != nullptr && index == 0; }
  uint32_t CurrentIndex() const override { return node_ != nullptr ? 0 : kNoIndex; }
  bool MoveToIndex(uint32_t, bool) override { return false; }
  bool Next() override { return false; }
  bool Find(T_NameAtom&) override { return false; }
  bool Match(const char*) override { return false; }
  bool MayRemove(bool) override { return false; }
  bool Remove(bool, bool) override { return false; }
  InternalError Insert(T_NameAtom*, NodeHolder, bool) override { return kErrNotSupported; }
  void ReadRequest(T_ValueRequest& request) override {
    if (node_ == nullptr) ThrowDatabaseError(kErrNotSupported);
    node_->ReadRequest(request);
  }
  void WriteRequest(T_ValueRequest& request, bool) override {
    if (node_ == nullptr) ThrowDatabaseError(kErrNotSupported);
    node_->WriteRequest(request);
    ++writes_accepted;
  }
  T_NameAtom* TypeAtom() const override { return node_ ? node_->TypeAtom() : nullptr; }
  T_NameAtom* CurrentName() override { return nullptr; }
  bool MayTakeName(T_NameAtom&) override { return false; }
  void RenameCurrent(T_NameAtom&) override {}
  T_NotifyConnection* ConnectChildWatcher(T_Notify*) override { return nullptr; }
  T_Node* ExchangeNode(T_Node*) override { return nullptr; }
  bool Touch() override { return false; }
  T_Node* CurrentNode() const override { return node_; }

  // Writes that reached the node and returned normally.
  int writes_accepted = 0;

 private:
  T_Node* node_;
};

class ValueTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(1, Veltra_Init()); }
  void TearDown() override {
    nodes_.clear();
    Veltra_Cleanup();
  }

  // Keeps the node (taken over) for the test and answers a position that
  // stands on it.
  PositionHolder Place(NodeHolder node) {
    T_Node* kept = node.get();
    nodes_.push_back(std::move(node));
    return PositionHolder(new T_NodeSlotPosition(kept));
  }

  std::vector<NodeHolder> nodes_;
};

// The internal code that the work raises, 0 when it completes.
inline int32_t CodeOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const error_type& error) {
    return error.code;
  }
  return 0;
}

}  // namespace database

#endif  // VELTRA_TESTING_VALUE_TEST_SUPPORT_H_
