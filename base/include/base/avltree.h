// Intrusive AVL tree.
//
// The tree head is a node of the same shape as the tree's nodes and stands for
// every missing child: a node without a left child has `left` pointing at the
// head. In the head itself, `left` and `parent` point to the head, `right`
// holds the root (the head when the tree is empty) and the key slot holds the
// comparison function. Nodes are embedded in the records they order; the tree
// never allocates.
#ifndef BASE_AVLTREE_H_
#define BASE_AVLTREE_H_

#include <cstdint>

struct T_AvlTree;

// Orders `node_key` (a key already in the tree) against `new_key`: negative
// when the node's key orders before the new one, 0 when equal, positive after.
typedef int64_t (*T_AvlCompare)(T_AvlTree* tree, const void* node_key,
                                const void* new_key);

struct T_AvlNode {
  T_AvlNode* left;
  T_AvlNode* right;
  T_AvlNode* parent;
  int8_t balance;  // height(right) - height(left), -1..+1 between operations
  union {
    const void* key;       // a tree node's key
    T_AvlCompare compare;  // only in the tree head
  };
};

struct T_AvlTree {
  T_AvlNode head;

  // Makes an empty tree ordered by `compare`.
  void Init(T_AvlCompare compare);
  bool IsEmpty() const { return head.right == &head; }
  // The root node, or null for an empty tree.
  T_AvlNode* Root() const {
    return IsEmpty() ? nullptr : head.right;
  }
  // The head as the "no child" marker, for callers that walk the links.
  const T_AvlNode* Nil() const { return &head; }
};

// Inserts `node`. Returns null when inserted, or the node already in the tree
// whose key compares equal (then nothing is inserted; only the new node's
// left, right and balance fields have been written).
T_AvlNode* AVL_Insert(T_AvlTree* tree, T_AvlNode* node);
// Restores a node whose balance is +2 or -2 by one or two rotations and
// returns the node now at the top of that subtree.
T_AvlNode* AVL_Rebalance(T_AvlTree* tree, T_AvlNode* node);
// Unlinks `node` and rebalances; the removed node's own fields are left as
// they are.
void AVL_Remove(T_AvlTree* tree, T_AvlNode* node);
// The node with the lowest key; null for an empty tree.
T_AvlNode* AVL_First(T_AvlTree* tree);
// The node after `node` in key order (null after the last); null `node`
// gives AVL_First.
T_AvlNode* AVL_Next(T_AvlTree* tree, T_AvlNode* node);

#endif  // BASE_AVLTREE_H_
