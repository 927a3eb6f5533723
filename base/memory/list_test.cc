/*
 * Checks the doubly linked list with its overlapping end nodes, and the singly linked chain
 * helpers. The list tests link items that live in local arrays or vectors, and Contents walks
 * forward while comparing each back link, so one call covers both directions. The swap cases then
 * add to both lists again, which shows that the ends were relinked and not merely copied.
 */
#include "base/list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The node must stay the first field, because Contents casts a node pointer straight back to an
// Item.
struct Item {
  T_ListNode node;
  int value;
};

// The head's fields are read as two nodes sharing one slot: from head on, tail is the back link;
// from tail on, tail is the forward link and tailpred the back link.
T_ListNode* HeadAsNode(T_List& list) { return reinterpret_cast<T_ListNode*>(&list.head); }
T_ListNode* TailAsNode(T_List& list) { return reinterpret_cast<T_ListNode*>(&list.tail); }

// Values in walk order; also checks every back link and both end links.
std::vector<int> Contents(T_List& list) {
  std::vector<int> values;
  T_ListNode* previous = HeadAsNode(list);
  for (T_ListNode* node = list.Next(nullptr); node; node = list.Next(node)) {
    EXPECT_EQ(node->pred, previous);
    values.push_back(reinterpret_cast<Item*>(node)->value);
    previous = node;
  }
  // After an empty walk this is still the head node, which is what an empty list holds in
  // tailpred.
  EXPECT_EQ(list.tailpred, previous);
  // This null is the forward link of the tail node, and it is how Next and RemHead recognise the
  // end.
  EXPECT_EQ(list.tail, nullptr);
  if (previous != HeadAsNode(list)) {
    EXPECT_EQ(previous->succ, TailAsNode(list));
  }
  return values;
}

TEST(ListTest, EmptyListLayout) {
  T_List list;
  list.Init();
  EXPECT_EQ(list.head, TailAsNode(list));
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.tailpred, reinterpret_cast<T_ListNode*>(&list));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Next(nullptr), nullptr);
  EXPECT_EQ(list.RemHead(), nullptr);
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.head, TailAsNode(list));
}

TEST(ListTest, AddRemoveAndWalk) {
  Item items[5] = {{{}, 1}, {{}, 2}, {{}, 3}, {{}, 4}, {{}, 5}};
  T_List list;
  list.Init();

  for (Item& item : items) list.AddTail(&item.node);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(items[0].node.pred, HeadAsNode(list));
  EXPECT_EQ(list.Next(&items[4].node), nullptr);

  // No list is passed, since unlinking only joins the two neighbours; for the first and last item
  // one of them is an end node.
  T_List::Remove(&items[2].node);  // middle
  T_List::Remove(&items[0].node);  // first
  T_List::Remove(&items[4].node);  // last
  EXPECT_EQ(Contents(list), (std::vector<int>{2, 4}));

  list.AddHead(&items[0].node);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(list.RemHead(), &items[0].node);
  EXPECT_EQ(list.RemHead(), &items[1].node);
  EXPECT_EQ(list.RemHead(), &items[3].node);
  EXPECT_EQ(list.RemHead(), nullptr);
  EXPECT_TRUE(list.IsEmpty());

  list.AddHead(&items[2].node);
  EXPECT_FALSE(list.IsEmpty());
  EXPECT_EQ(list.RemHead(), &items[2].node);
  EXPECT_TRUE(list.IsEmpty());
}

TEST(ListTest, SwapLists) {
  struct Case {
    const char* name;
    std::vector<int> a, b;
  };
  const Case cases[] = {
      {"a holds, b empty", {1, 2, 3}, {}},
      {"a empty, b holds", {}, {7}},
      {"both hold", {1, 2}, {7, 8, 9}},
      {"both empty", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All items are added before any node is linked, since a growing vector would move them and
    // leave the links dangling.
    std::vector<Item> a_items, b_items;
    for (int v : c.a) a_items.push_back({{}, v});
    for (int v : c.b) b_items.push_back({{}, v});
    T_List a, b;
    a.Init();
    b.Init();
    for (Item& item : a_items) a.AddTail(&item.node);
    for (Item& item : b_items) b.AddTail(&item.node);

    IDL_SwapLists(&a, &b);
    EXPECT_EQ(Contents(a), c.b);
    EXPECT_EQ(Contents(b), c.a);
    EXPECT_EQ(a.IsEmpty(), c.b.empty());
    EXPECT_EQ(b.IsEmpty(), c.a.empty());

    // Both heads must be fully usable afterwards.
    Item extra_a{{}, 100}, extra_b{{}, 200};
    // Adding at the tail of one list and the head of the other uses the end links that the swap
    // had to rewrite.
    a.AddTail(&extra_a.node);
    b.AddHead(&extra_b.node);
    std::vector<int> expect_a = c.b, expect_b = c.a;
    expect_a.push_back(100);
    expect_b.insert(expect_b.begin(), 200);
    EXPECT_EQ(Contents(a), expect_a);
    EXPECT_EQ(Contents(b), expect_b);
  }
}

TEST(ListTest, SwapWithItselfChangesNothing) {
  Item items[2] = {{{}, 1}, {{}, 2}};
  T_List list;
  list.Init();
  list.AddTail(&items[0].node);
  list.AddTail(&items[1].node);
  IDL_SwapLists(&list, &list);
  EXPECT_EQ(Contents(list), (std::vector<int>{1, 2}));
}

TEST(ChainTest, PushPopClear) {
  // The first pointer of each element becomes its link; the second is not touched by the chain.
  void* elements[3][2] = {};
  void* head;
  chain_clear(&head);
  EXPECT_EQ(head, nullptr);
  chain_push(&head, elements[0]);
  chain_push(&head, elements[1]);
  chain_push(&head, elements[2]);
  EXPECT_EQ(head, elements[2]);
  EXPECT_EQ(elements[2][0], elements[1]);
  EXPECT_EQ(elements[0][0], nullptr);
  EXPECT_EQ(chain_pop(&head), elements[2]);
  EXPECT_EQ(chain_pop(&head), elements[1]);
  // This takes the last element. A further pop would read through a null head, so the caller must
  // know that the chain is not empty.
  EXPECT_EQ(chain_pop(&head), elements[0]);
  EXPECT_EQ(head, nullptr);
  chain_push(&head, elements[0]);
  chain_clear(&head);
  EXPECT_EQ(head, nullptr);
}

}  // namespace
