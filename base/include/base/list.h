// Intrusive doubly linked lists and singly linked chains.
//
// A list head is three words: head, tail (always null) and tail predecessor.
// The head field doubles as a node whose successor is the first node, and the
// tail field as a node whose successor is null and whose predecessor is the
// last node, so inserting and unlinking never test for the ends. Nodes sit at
// the start of the records they link; the list never allocates.
#ifndef BASE_LIST_H_
#define BASE_LIST_H_

struct T_ListNode {
  T_ListNode* succ;
  T_ListNode* pred;
};

struct T_List {
  T_ListNode* head;      // first node, or the address of `tail` when empty
  T_ListNode* tail;      // always null
  T_ListNode* tailpred;  // last node, or the list itself when empty

  // Makes the list empty.
  void Init();
  // True when the list holds no node.
  bool IsEmpty() const;
  // Inserts `node` before the first node.
  void AddHead(T_ListNode* node);
  // Inserts `node` behind the last node.
  void AddTail(T_ListNode* node);
  // Unlinks `node` from whatever list holds it. The node's own links are left
  // as they were.
  static void Remove(T_ListNode* node);
  // Unlinks and returns the first node; null when the list is empty.
  T_ListNode* RemHead();
  // With null: the first node (null when empty). Otherwise the node after
  // `node`, or null when `node` is the last one.
  T_ListNode* Next(T_ListNode* node) const;
};

// Exchanges the nodes of two lists; a list swapped with itself is unchanged.
void IDL_SwapLists(T_List* a, T_List* b);

// Singly linked chain: `*head` holds the first element, each element's first
// word holds the next one, null ends it.
void chain_push(void** head, void* element);
// Takes the first element; the chain must not be empty.
void* chain_pop(void** head);
void chain_clear(void** head);

#endif  // BASE_LIST_H_
