// The ambivalent position: several positions joined into one iteration.
//
// Begin and next walk the children of the first member, then of the second,
// and so on, skipping members without children; find takes the first member
// that has the name; a resolution from it takes the first member from which
// the rest of the path resolves. Members are added through a write request
// that only the library itself can send (AddAmbivalentMember), and only while
// no member is current.
#ifndef VELTRA_SRC_VALUES_AMBIVALENT_H_
#define VELTRA_SRC_VALUES_AMBIVALENT_H_

#include <cstdint>

#include "core/position.h"

namespace database {

class T_AmbivalentPosition : public T_Position {
 public:
  T_AmbivalentPosition() = default;
  ~T_AmbivalentPosition() override;

  PositionHolder Clone() const override;
  bool IsEqual(const T_Position& other) const override;
  bool IsContainerEmpty() const override;
  int32_t ChildCount() const override;
  T_Node* Container() const override;
  bool HasParent() const override;
  PositionHolder ParentPosition() const override;
  T_NotifyConnection* ConnectContainerWatcher(T_Notify* notify) override;
  bool ResolveStep(PathWalker& walker) override;
  void EnableEvents(bool enable) override;
  bool EventsEnabled() const override;
  bool AtChild() const override;
  void GoToNode(T_Node* node) override;
  bool IsContainer() const override;
  bool IsLink() const override;
  bool IsAnonymous() const override;
  bool IsMultiName() const override;
  bool SpareQuery() const override;
  T_CurrentKind CurrentKind() const override;
  PositionHolder Enter() override;
  bool Begin() override;
  bool GoToIndex(uint32_t index) override;
  uint32_t CurrentIndex() const override;
  bool MoveToIndex(uint32_t index, bool events) override;
  bool Next() override;
  bool Find(T_NameAtom& name) override;
  bool Match(const char* pattern) override;
  bool MayRemove(bool recursive) override;
  bool Remove(bool recursive, bool events) override;
  InternalError Insert(T_NameAtom* name, NodeHolder node, bool events) override;
  void ReadRequest(T_ValueRequest& request) override;
  void WriteRequest(T_ValueRequest& request, bool events) override;
  T_NameAtom* TypeAtom() const override;
  T_NameAtom* CurrentName() override;
  bool MayTakeName(T_NameAtom& name) override;
  void RenameCurrent(T_NameAtom& name) override;
  T_NotifyConnection* ConnectChildWatcher(T_Notify* notify) override;
  T_Node* ExchangeNode(T_Node* node) override;
  bool Touch() override;
  T_Node* CurrentNode() const override;
  // Dead as soon as one member is: every operation may reach any member.
  bool IsDead() const override;

  int32_t MemberCount() const;

 private:
  // One member; the cell owns its position.
  struct Member : BlockPoolObject {
    PositionHolder position;
    Member* next = nullptr;
  };

  void Append(PositionHolder position);
  // The current member's position; code 1 when there is none.
  T_Position& Current() const;

  Member* first_ = nullptr;
  Member* last_ = nullptr;
  Member* current_ = nullptr;  // null: the end mark
};

// What the add-member request carries: the candidate, which the ambivalent
// position takes (and clears here) when it accepts it. The size field keeps
// the record readable as a data buffer by any node it reaches instead.
struct T_MemberOffer {
  T_Position* position;
  int32_t size;
};

// The type text of the add-member request.
extern const char kAmbivalentMemberType[];

// Adds the position (taken over) to the ambivalent position behind `target`:
// a position at a child is replaced by the position inside it (nothing is
// added when the child cannot be entered). The request goes to `target` like
// any write, so a target that is no ambivalent position, or one with a
// current member, refuses it through its designated node.
void AddAmbivalentMember(T_Position& target, PositionHolder position);

}  // namespace database

#endif  // VELTRA_SRC_VALUES_AMBIVALENT_H_
