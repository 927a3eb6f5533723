#include "base/avltree.h"

namespace {

// Puts `replacement` where `old_child` hung below `parent`. The head works as
// a parent too: its left field points to itself, so the root is always found
// in its right field.
void ReplaceChild(T_AvlNode* parent, T_AvlNode* old_child, T_AvlNode* replacement) {
  if (parent->left == old_child) {
    parent->left = replacement;
  } else {
    parent->right = replacement;
  }
}

void SetParent(T_AvlTree* tree, T_AvlNode* child, T_AvlNode* parent) {
  if (child != &tree->head) child->parent = parent;
}

T_AvlNode* Leftmost(T_AvlTree* tree, T_AvlNode* node) {
  while (node->left != &tree->head) node = node->left;
  return node;
}

T_AvlNode* Rightmost(T_AvlTree* tree, T_AvlNode* node) {
  while (node->right != &tree->head) node = node->right;
  return node;
}

// Unlinks a node with at most one child and walks the height change up.
void RemoveWithAtMostOneChild(T_AvlTree* tree, T_AvlNode* node) {
  T_AvlNode* nil = &tree->head;
  T_AvlNode* child = node->left != nil ? node->left : node->right;
  T_AvlNode* parent = node->parent;
  SetParent(tree, child, parent);
  if (parent == nil) {
    nil->right = child;
    return;
  }
  if (parent->left == node) {
    parent->left = child;
    parent->balance += 1;
  } else {
    parent->right = child;
    parent->balance -= 1;
  }

  T_AvlNode* current = parent;
  for (;;) {
    if (current->balance == 1 || current->balance == -1) return;  // height kept
    if (current->balance == 2 || current->balance == -2) {
      current = AVL_Rebalance(tree, current);
      if (current->balance != 0) return;  // rotation kept the height
    }
    // The subtree below `current` lost one level.
    T_AvlNode* up = current->parent;
    if (up == nil) return;
    up->balance += (up->left == current) ? 1 : -1;
    current = up;
  }
}

}  // namespace

void T_AvlTree::Init(T_AvlCompare compare_function) {
  head.left = &head;
  head.right = &head;
  head.parent = &head;
  head.balance = 0;
  head.compare = compare_function;
}

T_AvlNode* AVL_Rebalance(T_AvlTree* tree, T_AvlNode* x) {
  T_AvlNode* parent = x->parent;
  T_AvlNode* top;
  // `s` is +1 for a right-heavy x, -1 for a left-heavy one; the mirror case
  // swaps the roles of the two child links.
  const int s = x->balance > 0 ? 1 : -1;
  T_AvlNode* T_AvlNode::*heavy = s > 0 ? &T_AvlNode::right : &T_AvlNode::left;
  T_AvlNode* T_AvlNode::*light = s > 0 ? &T_AvlNode::left : &T_AvlNode::right;

  T_AvlNode* y = x->*heavy;
  if (y->balance * s >= 0) {
    // Single rotation: y rises to x's place.
    x->*heavy = y->*light;
    SetParent(tree, x->*heavy, x);
    y->*light = x;
    x->parent = y;
    y->balance = static_cast<int8_t>(y->balance - s);
    x->balance = static_cast<int8_t>(-y->balance);
    top = y;
  } else {
    // Double rotation: y's inner child z rises to x's place.
    T_AvlNode* z = y->*light;
    x->*heavy = z->*light;
    SetParent(tree, x->*heavy, x);
    y->*light = z->*heavy;
    SetParent(tree, y->*light, y);
    z->*light = x;
    z->*heavy = y;
    x->parent = z;
    y->parent = z;
    x->balance = static_cast<int8_t>(z->balance == s ? -s : 0);
    y->balance = static_cast<int8_t>(z->balance == -s ? s : 0);
    z->balance = 0;
    top = z;
  }
  top->parent = parent;
  ReplaceChild(parent, x, top);
  return top;
}

T_AvlNode* AVL_Insert(T_AvlTree* tree, T_AvlNode* node) {
  T_AvlNode* nil = &tree->head;
  node->left = nil;
  node->right = nil;
  node->balance = 0;
  if (nil->right == nil) {
    node->parent = nil;
    nil->right = node;
    return nullptr;
  }

  T_AvlNode* current = nil->right;
  for (;;) {
    const int64_t order = tree->head.compare(tree, current->key, node->key);
    if (order == 0) return current;
    T_AvlNode** slot = order < 0 ? &current->right : &current->left;
    if (*slot == nil) {
      *slot = node;
      node->parent = current;
      current->balance = static_cast<int8_t>(current->balance + (order < 0 ? 1 : -1));
      break;
    }
    current = *slot;
  }
  if (current->balance == 2 || current->balance == -2) {
    AVL_Rebalance(tree, current);
    return nullptr;
  }

  // The subtree at `current` grew by one level unless it is balanced now.
  T_AvlNode* child = current;
  while (child->balance != 0) {
    T_AvlNode* up = child->parent;
    if (up == nil) break;
    up->balance = static_cast<int8_t>(up->balance + (up->right == child ? 1 : -1));
    if (up->balance == 2 || up->balance == -2) {
      AVL_Rebalance(tree, up);
      break;
    }
    child = up;
  }
  return nullptr;
}

void AVL_Remove(T_AvlTree* tree, T_AvlNode* node) {
  T_AvlNode* nil = &tree->head;
  if (node->left != nil && node->right != nil) {
    T_AvlNode* neighbour =
        node->balance < 0 ? Rightmost(tree, node->left) : Leftmost(tree, node->right);
    RemoveWithAtMostOneChild(tree, neighbour);
    // Rotations during that removal may have moved `node`; the neighbour takes
    // its place as it stands now.
    T_AvlNode* parent = node->parent;
    ReplaceChild(parent, node, neighbour);
    neighbour->parent = parent;
    neighbour->left = node->left;
    neighbour->right = node->right;
    SetParent(tree, neighbour->left, neighbour);
    SetParent(tree, neighbour->right, neighbour);
    neighbour->balance = node->balance;
  } else {
    RemoveWithAtMostOneChild(tree, node);
  }
  nil->left = nil;
  nil->parent = nil;
  nil->balance = 0;
}

T_AvlNode* AVL_First(T_AvlTree* tree) {
  if (tree->IsEmpty()) return nullptr;
  return Leftmost(tree, tree->head.right);
}

T_AvlNode* AVL_Next(T_AvlTree* tree, T_AvlNode* node) {
  if (node == nullptr) return AVL_First(tree);
  T_AvlNode* nil = &tree->head;
  if (node->right != nil) return Leftmost(tree, node->right);
  T_AvlNode* parent = node->parent;
  while (parent != nil && parent->right == node) {
    node = parent;
    parent = parent->parent;
  }
  return parent == nil ? nullptr : parent;
}
