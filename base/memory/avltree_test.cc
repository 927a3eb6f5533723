/*
 * Drives the AVL tree through its public calls and checks the resulting structure. The fixture
 * owns heap items whose nodes are linked into the tree; the tree itself only points at them.
 * Verify compares two independent readings, a recursion over the raw links and a walk with
 * AVL_First and AVL_Next, while Shape turns the tree into text for exact comparison. Tests with a
 * table of cases call Init again for each one, which forgets the earlier nodes without freeing
 * them.
 */
#include "base/avltree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Item {
  T_AvlNode node;
  int64_t value;
};

// A negative result means the node in the tree is smaller, which sends the new one to the right.
// The plain difference is enough because the test values are small and cannot overflow it.
int64_t CompareValues(T_AvlTree*, const void* node_key, const void* new_key) {
  return *static_cast<const int64_t*>(node_key) - *static_cast<const int64_t*>(new_key);
}

int64_t ValueOf(const T_AvlNode* node) { return *static_cast<const int64_t*>(node->key); }

class AvlTreeTest : public ::testing::Test {
 protected:
  void SetUp() override { tree_.Init(CompareValues); }

  // Each item lives on its own so node addresses stay put.
  Item* Make(int64_t value) {
    items_.push_back(new Item{{}, value});
    Item* item = items_.back();
    // The key points into the item itself, so an item must neither move nor be deleted while the
    // tree is in use.
    item->node.key = &item->value;
    return item;
  }
  // Frees refused duplicates, removed nodes and items of earlier cases too, since items_ keeps
  // each one made.
  ~AvlTreeTest() override {
    for (Item* item : items_) delete item;
  }

  // Answers null when the value was linked in, else the node that already holds it.
  T_AvlNode* Insert(int64_t value) { return AVL_Insert(&tree_, &Make(value)->node); }
  void InsertAll(std::initializer_list<int64_t> values) {
    for (int64_t v : values) ASSERT_EQ(Insert(v), nullptr) << v;
  }
  // Walks in key order instead of descending by comparison, so it depends on AVL_Next but not on
  // the search path.
  T_AvlNode* Find(int64_t value) {
    for (T_AvlNode* n = AVL_First(&tree_); n; n = AVL_Next(&tree_, n)) {
      if (ValueOf(n) == value) return n;
    }
    return nullptr;
  }

  // Checks links, stored balances against real heights, |balance| <= 1 and
  // key order of the subtree; returns its height.
  int Check(const T_AvlNode* node, const T_AvlNode* parent, std::vector<int64_t>* in_order) {
    const T_AvlNode* nil = tree_.Nil();
    if (node == nil) return 0;
    // For the root the expected parent is the head, which also serves as the nil node.
    EXPECT_EQ(node->parent, parent);
    const int left = Check(node->left, node, in_order);
    in_order->push_back(ValueOf(node));
    const int right = Check(node->right, node, in_order);
    // The balance is right height minus left height, so a node with only a right leaf must store
    // +1.
    EXPECT_EQ(node->balance, right - left) << "at " << ValueOf(node);
    EXPECT_LE(std::abs(node->balance), 1) << "at " << ValueOf(node);
    return 1 + std::max(left, right);
  }

  // Verifies the whole tree and answers its keys in order.
  std::vector<int64_t> Verify() {
    const T_AvlNode* nil = tree_.Nil();
    // Missing children point to the head, so a rotation or removal that wrote through such a link
    // would show up in these fields.
    EXPECT_EQ(nil->left, nil);
    EXPECT_EQ(nil->parent, nil);
    EXPECT_EQ(nil->balance, 0);
    EXPECT_EQ(nil->compare, CompareValues);
    std::vector<int64_t> keys;
    Check(nil->right, nil, &keys);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    std::vector<int64_t> walked;
    for (T_AvlNode* n = AVL_First(&tree_); n; n = AVL_Next(&tree_, n)) walked.push_back(ValueOf(n));
    EXPECT_EQ(walked, keys);
    return keys;
  }

  // The tree in pre-order as "key(left,right)", "." for a missing child of a
  // node that has the other one, and "+" or "-" after the key for balance +1
  // or -1.
  std::string Shape() { return ShapeOf(tree_.head.right); }
  // A root 2 whose only child is 3 on the right gives "2+(.,3)"; a leaf gives just its key.
  std::string ShapeOf(const T_AvlNode* node) {
    const T_AvlNode* nil = tree_.Nil();
    if (node == nil) return ".";
    std::string text = std::to_string(ValueOf(node));
    if (node->balance > 0) text += "+";
    if (node->balance < 0) text += "-";
    if (node->left != nil || node->right != nil) {
      text += "(" + ShapeOf(node->left) + "," + ShapeOf(node->right) + ")";
    }
    return text;
  }

  T_AvlTree tree_;
  std::vector<Item*> items_;
};

TEST_F(AvlTreeTest, EmptyTree) {
  EXPECT_TRUE(tree_.IsEmpty());
  EXPECT_EQ(tree_.Root(), nullptr);
  // The root hangs in the head's right field, so an empty tree points to itself there, while
  // Root() answers null.
  EXPECT_EQ(tree_.head.right, &tree_.head);
  EXPECT_EQ(AVL_First(&tree_), nullptr);
  EXPECT_EQ(AVL_Next(&tree_, nullptr), nullptr);
  Verify();
}

TEST_F(AvlTreeTest, InsertRotations) {
  struct Case {
    const char* name;
    std::vector<int64_t> order;
    int64_t root, left, right;
  };
  const Case cases[] = {
      {"right right: single left rotation", {1, 2, 3}, 2, 1, 3},
      {"left left: single right rotation", {3, 2, 1}, 2, 1, 3},
      {"left right: double rotation", {3, 1, 2}, 2, 1, 3},
      {"right left: double rotation", {1, 3, 2}, 2, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.Init(CompareValues);
    for (int64_t v : c.order) ASSERT_EQ(Insert(v), nullptr);
    T_AvlNode* root = tree_.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ValueOf(root), c.root);
    EXPECT_EQ(root->balance, 0);
    EXPECT_EQ(root->parent, &tree_.head);
    EXPECT_EQ(ValueOf(root->left), c.left);
    EXPECT_EQ(ValueOf(root->right), c.right);
    EXPECT_EQ(Verify(), (std::vector<int64_t>{1, 2, 3}));
  }
}

TEST_F(AvlTreeTest, DuplicateKeyReturnsExistingNode) {
  InsertAll({10, 5, 20});
  T_AvlNode* existing = Find(5);
  Item* twin = Make(5);
  // A marker that is not dereferenced. AVL_Insert sets the child links and balance before it
  // searches, but the parent only on linking, so a surviving marker shows that the twin was
  // refused.
  twin->node.parent = reinterpret_cast<T_AvlNode*>(0x1234);
  EXPECT_EQ(AVL_Insert(&tree_, &twin->node), existing);
  EXPECT_EQ(twin->node.parent, reinterpret_cast<T_AvlNode*>(0x1234));  // untouched
  EXPECT_EQ(Verify(), (std::vector<int64_t>{5, 10, 20}));
  EXPECT_EQ(Find(5), existing);
}

TEST_F(AvlTreeTest, RemoveChoosesNeighbourByBalance) {
  // A node with two children is replaced by its predecessor when it leans
  // left, else by its successor.
  struct Case {
    const char* name;
    std::vector<int64_t> order;
    // A right of -1 means that the new root has no right child.
    int64_t removed, root, left, right;
    std::vector<int64_t> after;
  };
  const Case cases[] = {
      {"balanced root: successor", {2, 1, 3}, 2, 3, 1, -1, {1, 3}},
      {"left-heavy root: predecessor", {5, 3, 8, 2, 4}, 5, 4, 3, 8, {2, 3, 4, 8}},
      {"right-heavy root: successor", {5, 3, 8, 7, 9}, 5, 7, 3, 8, {3, 7, 8, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.Init(CompareValues);
    for (int64_t v : c.order) ASSERT_EQ(Insert(v), nullptr);
    // In the second case 5 has balance -1, so the rightmost node of its left subtree, 4, takes its
    // place; in the third it has +1 and the leftmost node on the right, 7, does.
    AVL_Remove(&tree_, Find(c.removed));
    T_AvlNode* root = tree_.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ValueOf(root), c.root);
    EXPECT_EQ(root->parent, &tree_.head);
    EXPECT_EQ(ValueOf(root->left), c.left);
    if (c.right < 0) {
      EXPECT_EQ(root->right, &tree_.head);
    } else {
      EXPECT_EQ(ValueOf(root->right), c.right);
    }
    EXPECT_EQ(Verify(), c.after);
  }
}

TEST_F(AvlTreeTest, ExactShapes) {
  // Insertions, then at most one removal, and the whole tree with every
  // balance afterwards.
  struct Case {
    const char* name;
    std::vector<int64_t> order;
    int64_t removed;  // 0: none
    const char* shape;
  };
  // In the first case, adding 1 below 2 turns the balances of 2 and 3 to -1 and that of 5 to -2.
  // The rotation lifts 3 to the root and hangs its old right child 4 under 5. In the last case,
  // removing 4 makes 3 rotate with 2; that side loses a level, so 5 reaches +2 and rotates with
  // 10.
  const Case cases[] = {
      {"insert: single rotation at a grandparent", {5, 3, 8, 2, 4, 1}, 0, "3(2-(1,.),5(4,8))"},
      {"insert: double rotation at a grandparent", {5, 2, 8, 1, 3, 4}, 0, "3(2-(1,.),5(4,8))"},
      {"insert: growth stops at a node that evens out", {5, 3, 8, 2, 4, 7, 9, 1}, 0,
       "5-(3-(2-(1,.),4),8(7,9))"},
      {"remove left-heavy root: predecessor, rotation below it", {5, 3, 8, 2, 4, 7, 9, 1}, 5,
       "4(2(1,3),8(7,9))"},
      {"remove right-heavy root: successor is its own child", {2, 1, 3, 4}, 2, "3(1,4)"},
      {"remove leaf: rotation at a child of balance 0 stops the walk", {2, 1, 4, 3, 5}, 1,
       "4-(2+(.,3),5)"},
      {"remove leaf: a rotation that shortens leads to a second one above",
       {5, 3, 10, 2, 4, 8, 12, 1, 7, 9, 11, 13, 14}, 4,
       "10(5(2(1,3),8(7,9)),12+(11,13+(.,14)))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree_.Init(CompareValues);
    for (int64_t v : c.order) ASSERT_EQ(Insert(v), nullptr);
    if (c.removed != 0) AVL_Remove(&tree_, Find(c.removed));
    EXPECT_EQ(Shape(), c.shape);
    Verify();
  }
}

TEST_F(AvlTreeTest, RemoveDownToEmpty) {
  InsertAll({4, 2, 6, 1, 3, 5, 7});
  // Starts with the root of a full three-level tree, so the first removal already has to pull up a
  // successor.
  for (int64_t v : {4, 1, 7, 2, 6, 3, 5}) {
    AVL_Remove(&tree_, Find(v));
    Verify();
  }
  EXPECT_TRUE(tree_.IsEmpty());
  EXPECT_EQ(AVL_First(&tree_), nullptr);
  // An emptied tree must accept nodes again without another Init.
  InsertAll({9});
  EXPECT_EQ(Verify(), (std::vector<int64_t>{9}));
}

TEST_F(AvlTreeTest, RandomInsertsAndRemovesStayBalanced) {
  // The fixed seed repeats the same sequence in each run, so a failing step can be reproduced.
  std::mt19937 random(12345);
  std::vector<int64_t> present;
  for (int step = 0; step < 4000; ++step) {
    // Favouring insertion, at 60 in 100, lets the tree grow while removals still happen often.
    const bool insert = present.empty() || random() % 100 < 60;
    if (insert) {
      const int64_t value = random() % 3000;
      // The vector serves as the reference: a value it already holds must be refused by the tree.
      const bool fresh = std::find(present.begin(), present.end(), value) == present.end();
      T_AvlNode* result = Insert(value);
      EXPECT_EQ(result == nullptr, fresh);
      if (fresh) present.push_back(value);
    } else {
      const size_t at = random() % present.size();
      AVL_Remove(&tree_, Find(present[at]));
      present.erase(present.begin() + static_cast<std::ptrdiff_t>(at));
    }
    std::vector<int64_t> expected = present;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Verify(), expected) << "after step " << step;
    // The EXPECT checks inside Verify do not end the test, so this stops after the first broken
    // step instead of reporting thousands more.
    if (HasFailure()) break;
  }
  // Makes sure that the run really worked on a tree of some size.
  EXPECT_GT(present.size(), 100u);
}

}  // namespace
