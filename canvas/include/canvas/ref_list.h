// A doubly linked list of references whose nodes come from the
// deliverable's simple pool. The list owns only its nodes, never what they
// refer to.
#ifndef CANVAS_REF_LIST_H_
#define CANVAS_REF_LIST_H_

#include <cstdint>

#include "base/list.h"

namespace canvas_ns {

struct T_RefNode {
  T_ListNode link;
  void* ref;
};

class T_RefList {
 public:
  T_RefList() { list_.Init(); }
  ~T_RefList() {
    walks_ = 0;
    Clear();
  }
  T_RefList(const T_RefList&) = delete;
  T_RefList& operator=(const T_RefList&) = delete;

  // Each answers the new node, or null (and adds nothing) when the pool
  // refuses one.
  T_RefNode* AddHead(void* ref);
  T_RefNode* AddTail(void* ref);
  T_RefNode* InsertBefore(T_RefNode* at, void* ref);

  T_RefNode* First() const { return Next(nullptr); }
  // The node after `node` (the first with null), null at the end.
  T_RefNode* Next(T_RefNode* node) const {
    return reinterpret_cast<T_RefNode*>(list_.Next(node ? &node->link : nullptr));
  }
  T_RefNode* Find(const void* ref) const;
  // Unlinks and frees the node; while the list is walked, empties it (its
  // ref null) and leaves the freeing to the end of the last walk.
  void RemoveNode(T_RefNode* node);
  // Removes the first node of `ref`; false when there is none.
  bool Remove(const void* ref);
  // Frees every node (while walked: empties them).
  void Clear();
  bool IsEmpty() const { return list_.IsEmpty(); }

  // A walk (an iterator) may stand on any node while the code it calls
  // removes nodes: the nodes stay until the last walk has ended, so that no
  // walk steps from a freed node.
  void BeginWalk() const { ++walks_; }
  void EndWalk() const;
  bool Walked() const { return walks_ > 0; }

 private:
  T_List list_;
  mutable int32_t walks_ = 0;
  mutable bool emptied_ = false;  // nodes left empty for the walks
};

}  // namespace canvas_ns

#endif  // CANVAS_REF_LIST_H_
