#include "base/list.h"

// The list head is read as two overlapping nodes (the head field and the tail
// field). Every link is therefore read and written as a plain pointer slot,
// never through a member of one struct type, so that the overlap stays
// visible to the optimiser.
namespace {

T_ListNode*& Succ(T_ListNode* node) { return reinterpret_cast<T_ListNode**>(node)[0]; }
T_ListNode*& Pred(T_ListNode* node) { return reinterpret_cast<T_ListNode**>(node)[1]; }

T_ListNode* HeadNode(const T_List* list) {
  return reinterpret_cast<T_ListNode*>(const_cast<T_ListNode**>(&list->head));
}
T_ListNode* TailNode(const T_List* list) {
  return reinterpret_cast<T_ListNode*>(const_cast<T_ListNode**>(&list->tail));
}
T_ListNode*& First(T_List* list) { return Succ(HeadNode(list)); }
T_ListNode*& Last(T_List* list) { return Pred(TailNode(list)); }

// Points the end nodes of a non-empty list back at its own head and tail.
void RelinkEnds(T_List* list) {
  Pred(First(list)) = HeadNode(list);
  Succ(Last(list)) = TailNode(list);
}

}  // namespace

void T_List::Init() {
  First(this) = TailNode(this);
  Succ(TailNode(this)) = nullptr;
  Last(this) = HeadNode(this);
}

bool T_List::IsEmpty() const {
  return Pred(TailNode(this)) == HeadNode(this);
}

void T_List::AddHead(T_ListNode* node) {
  T_ListNode* first = First(this);
  Succ(node) = first;
  Pred(node) = HeadNode(this);
  Pred(first) = node;
  First(this) = node;
}

void T_List::AddTail(T_ListNode* node) {
  T_ListNode* last = Last(this);
  Succ(node) = TailNode(this);
  Pred(node) = last;
  Succ(last) = node;
  Last(this) = node;
}

void T_List::Remove(T_ListNode* node) {
  T_ListNode* succ = Succ(node);
  T_ListNode* pred = Pred(node);
  Pred(succ) = pred;
  Succ(pred) = succ;
}

T_ListNode* T_List::RemHead() {
  T_ListNode* first = First(this);
  if (Succ(first) == nullptr) return nullptr;
  Remove(first);
  return first;
}

T_ListNode* T_List::Next(T_ListNode* node) const {
  T_ListNode* next = node ? Succ(node) : Succ(HeadNode(this));
  return Succ(next) == nullptr ? nullptr : next;
}

void IDL_SwapLists(T_List* a, T_List* b) {
  if (a == b) return;
  const bool a_empty = a->IsEmpty();
  const bool b_empty = b->IsEmpty();
  if (a_empty && b_empty) return;
  T_ListNode* a_first = First(a);
  T_ListNode* a_last = Last(a);
  if (b_empty) {
    a->Init();
  } else {
    First(a) = First(b);
    Last(a) = Last(b);
    RelinkEnds(a);
  }
  if (a_empty) {
    b->Init();
  } else {
    First(b) = a_first;
    Last(b) = a_last;
    RelinkEnds(b);
  }
}

void chain_push(void** head, void* element) {
  *static_cast<void**>(element) = *head;
  *head = element;
}

void* chain_pop(void** head) {
  void* element = *head;
  *head = *static_cast<void**>(element);
  return element;
}

void chain_clear(void** head) { *head = nullptr; }
