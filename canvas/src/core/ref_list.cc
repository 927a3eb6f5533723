/*
 * Keeps pointers in a linked list of pool nodes and allows removal during a walk. While walks_ is
 * above zero, removing only nulls the node's ref and sets emptied_; the EndWalk that closes the
 * last walk unlinks and frees such nodes. What the refs point to is never freed here.
 */
#include "canvas/ref_list.h"

#include "base/mempool.h"
#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

T_RefNode* NewNode(void* ref) {
  auto* node = static_cast<T_RefNode*>(SimplePoolAlloc(SimplePool(), sizeof(T_RefNode), kMemClear));
  if (node == nullptr) {
    CANVAS_LOG("\aout of memory for a list node");
    return nullptr;
  }
  node->ref = ref;
  return node;
}

}  // namespace

T_RefNode* T_RefList::AddHead(void* ref) {
  T_RefNode* node = NewNode(ref);
  if (node) list_.AddHead(&node->link);
  return node;
}

T_RefNode* T_RefList::AddTail(void* ref) {
  T_RefNode* node = NewNode(ref);
  if (node) list_.AddTail(&node->link);
  return node;
}

T_RefNode* T_RefList::InsertBefore(T_RefNode* at, void* ref) {
  if (at == nullptr) return AddTail(ref);
  T_RefNode* node = NewNode(ref);
  if (node == nullptr) return nullptr;
  T_ListNode* after = &at->link;
  // The new node is linked first, because after->pred is the only way to the previous node and is
  // overwritten last.
  node->link.succ = after;
  node->link.pred = after->pred;
  after->pred->succ = &node->link;
  after->pred = &node->link;
  return node;
}

T_RefNode* T_RefList::Find(const void* ref) const {
  for (T_RefNode* node = First(); node; node = Next(node)) {
    if (node->ref == ref) return node;
  }
  return nullptr;
}

void T_RefList::RemoveNode(T_RefNode* node) {
  if (walks_ > 0) {
    node->ref = nullptr;
    emptied_ = true;
    return;
  }
  T_List::Remove(&node->link);
  SimplePoolFree(SimplePool(), node);
}

bool T_RefList::Remove(const void* ref) {
  T_RefNode* node = Find(ref);
  if (node == nullptr) return false;
  RemoveNode(node);
  return true;
}

// RemHead's link is freed as the node itself, so link must stay the first member of T_RefNode.
void T_RefList::Clear() {
  if (walks_ > 0) {
    for (T_RefNode* node = First(); node; node = Next(node)) RemoveNode(node);
    return;
  }
  while (T_ListNode* node = list_.RemHead()) SimplePoolFree(SimplePool(), node);
}

void T_RefList::EndWalk() const {
  if (walks_ > 0) --walks_;
  if (walks_ > 0 || !emptied_) return;
  emptied_ = false;
  auto* self = const_cast<T_RefList*>(this);
  for (T_RefNode* node = First(); node;) {
    // Fetched first, since walks_ is zero now and RemoveNode frees the node.
    T_RefNode* next = Next(node);
    if (node->ref == nullptr) self->RemoveNode(node);
    node = next;
  }
}

}  // namespace canvas_ns
