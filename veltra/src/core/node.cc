/*
 * Keeps a stack of the nodes whose contents are being released, so that other code can tell when a
 * node must stay where it is. ReleaseNodeContents pushes a step around the virtual call,
 * IsBeingReleased searches the steps, and the two functions after it refuse or put off work by its
 * answer. The rest is the abstract node's default answers.
 */
#include "core/node.h"

#include "core/errors.h"
#include "core/library.h"
#include "core/tree_events.h"

namespace database {
namespace {

// The nodes whose contents are being released, innermost first.
struct ReleaseStep {
  const T_Node* node;
  ReleaseStep* outer;
};
ReleaseStep* g_releasing = nullptr;

}  // namespace

void ReleaseNodeContents(T_Node* node) {
  if (node == nullptr) return;
  ReleaseStep step{node, g_releasing};
  g_releasing = &step;
  // A destructor takes the step off, so g_releasing never points into a dead stack frame, even
  // when ReleaseContents throws.
  struct Pop {
    ReleaseStep* step;
    ~Pop() { g_releasing = step->outer; }
  } pop{&step};
  node->ReleaseContents();
}

bool IsBeingReleased(const T_Node* node) {
  if (node == nullptr) return false;
  for (const ReleaseStep* step = g_releasing; step != nullptr; step = step->outer) {
    // With root/dir/leaf and leaf being released, this climb answers true for all three and false
    // for a sibling of leaf.
    for (const T_Node* at = step->node; at != nullptr; at = at->Parent()) {
      if (at == node) return true;
    }
  }
  return false;
}

void RefuseTakingOut(const T_Node* node) {
  if (IsBeingReleased(node)) ThrowDatabaseError(kErrGeneral);
}

void ReleaseTreeWhenFree(T_Node* tree) {
  if (!IsBeingReleased(tree)) return ReleaseNode(tree);
  FreeAfterCalls([](void* record) { ReleaseNode(static_cast<T_Node*>(record)); }, tree);
}

T_Node::~T_Node() { ForgetEndingNode(this); }
void T_Node::ReleaseContents() {}
bool T_Node::IsContainer() const { return false; }
bool T_Node::IsLink() const { return false; }
bool T_Node::IsPart() const { return false; }
bool T_Node::IsAnonymous() const { return false; }
bool T_Node::IsMultiName() const { return false; }
bool T_Node::IsRoot() const { return parent_ == nullptr; }
PositionHolder T_Node::OpenPosition(T_Position*) { return nullptr; }
void T_Node::ReadRequest(T_ValueRequest&) { ThrowDatabaseError(kErrNotSupported); }
void T_Node::WriteRequest(T_ValueRequest&) { ThrowDatabaseError(kErrNotSupported); }
void T_Node::Save(T_POStream&) {}
void T_Node::Load(T_PIStream&) {}
bool T_Node::DeliverEvent(T_NotifyEvent& event) {
  return PassToParent(*this, event);
}

}  // namespace database
