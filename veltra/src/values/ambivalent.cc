/*
 * Joins several positions into one by keeping them in a linked list and handing most calls to the
 * member at current_. Begin, Next and Find move current_ along the list; null there is the end
 * mark, at which many queries fall back to fixed answers and operations that need a child throw. A
 * new member comes in through AddAmbivalentMember, which wraps the position in a request and sends
 * it to the target's WriteRequest, where Append links it in. So members have to be added before
 * Begin, or after a walk has run to its end.
 */
#include "values/ambivalent.h"

#include <cstring>

#include "core/errors.h"
#include "core/name_atom.h"
#include "core/node.h"
#include "core/path.h"
#include "core/path_walker.h"
#include "values/value_request.h"

namespace database {

const char kAmbivalentMemberType[] = "ambivalent_itr_ptr";

T_AmbivalentPosition::~T_AmbivalentPosition() {
  while (first_ != nullptr) {
    Member* next = first_->next;
    delete first_;
    first_ = next;
  }
}

void T_AmbivalentPosition::Append(PositionHolder position) {
  Member* member = new Member;
  member->position = std::move(position);
  if (last_ != nullptr) {
    last_->next = member;
  } else {
    first_ = member;
  }
  last_ = member;
}

T_Position& T_AmbivalentPosition::Current() const {
  if (current_ == nullptr) ThrowDatabaseError(kErrGeneral);
  return *current_->position;
}

int32_t T_AmbivalentPosition::MemberCount() const {
  int32_t count = 0;
  for (Member* m = first_; m != nullptr; m = m->next) ++count;
  return count;
}

// The members are cloned in order but current_ is not carried over, so the copy stands at the end
// mark until it is moved.
PositionHolder T_AmbivalentPosition::Clone() const {
  PositionHolder copy(new T_AmbivalentPosition);
  auto* ambivalent = static_cast<T_AmbivalentPosition*>(copy.get());
  for (Member* m = first_; m != nullptr; m = m->next) {
    ambivalent->Append(m->position->Clone());
  }
  return copy;
}

bool T_AmbivalentPosition::IsEqual(const T_Position& other) const {
  return current_ != nullptr && current_->position->IsEqual(other);
}

// Asks about members, not children: with a single member that has no children this is false while
// ChildCount is 0.
bool T_AmbivalentPosition::IsContainerEmpty() const { return first_ == nullptr; }

int32_t T_AmbivalentPosition::ChildCount() const {
  int32_t count = 0;
  for (Member* m = first_; m != nullptr; m = m->next) count += m->position->ChildCount();
  return count;
}

T_Node* T_AmbivalentPosition::Container() const { return nullptr; }

bool T_AmbivalentPosition::HasParent() const {
  return current_ != nullptr && current_->position->HasParent();
}

PositionHolder T_AmbivalentPosition::ParentPosition() const {
  if (current_ == nullptr) ThrowDatabaseError(kErrNoParent);
  return current_->position->ParentPosition();
}

T_NotifyConnection* T_AmbivalentPosition::ConnectContainerWatcher(T_Notify*) { return nullptr; }

void T_AmbivalentPosition::EnableEvents(bool enable) {
  if (current_ != nullptr) current_->position->EnableEvents(enable);
}

// The setting lives in the members, and EnableEvents reaches just the current one, so moving on to
// another member can change this answer.
bool T_AmbivalentPosition::EventsEnabled() const {
  return current_ == nullptr || current_->position->EventsEnabled();
}

bool T_AmbivalentPosition::AtChild() const { return current_ != nullptr; }

void T_AmbivalentPosition::GoToNode(T_Node*) {}

bool T_AmbivalentPosition::IsContainer() const {
  return current_ == nullptr || current_->position->IsContainer();
}

bool T_AmbivalentPosition::IsLink() const {
  return current_ != nullptr && current_->position->IsLink();
}

bool T_AmbivalentPosition::IsAnonymous() const {
  return current_ != nullptr && current_->position->IsAnonymous();
}

bool T_AmbivalentPosition::IsMultiName() const {
  return current_ == nullptr || current_->position->IsMultiName();
}

bool T_AmbivalentPosition::SpareQuery() const {
  return current_ == nullptr || current_->position->SpareQuery();
}

T_CurrentKind T_AmbivalentPosition::CurrentKind() const { return Current().CurrentKind(); }

PositionHolder T_AmbivalentPosition::Enter() { return Current().Enter(); }

// current_ is itself the loop variable, so success leaves it on the member that has a child and
// failure leaves the end mark.
bool T_AmbivalentPosition::Begin() {
  for (current_ = first_; current_ != nullptr; current_ = current_->next) {
    if (current_->position->Begin()) return true;
  }
  return false;
}

// Gets there by stepping, so the cost grows with the index. With members of 2 and 4 children,
// index 3 is the second member's second child: Begin, then one Next inside the first member and
// two more in the second.
bool T_AmbivalentPosition::GoToIndex(uint32_t index) {
  if (!Begin()) return false;
  for (int32_t n = static_cast<int32_t>(index); n > 0; --n) {
    if (!Next()) return false;
  }
  return true;
}

uint32_t T_AmbivalentPosition::CurrentIndex() const { return kNoIndex; }

bool T_AmbivalentPosition::MoveToIndex(uint32_t, bool) { return false; }

bool T_AmbivalentPosition::Next() {
  if (current_ == nullptr) return false;
  if (current_->position->Next()) return true;
  // The next member has to be started with Begin, since its own position may still stand where an
  // earlier walk left it.
  for (current_ = current_->next; current_ != nullptr; current_ = current_->next) {
    if (current_->position->Begin()) return true;
  }
  return false;
}

// The search starts over from the first member whatever is current, and a miss gives up the old
// place: current_ ends null.
bool T_AmbivalentPosition::Find(T_NameAtom& name) {
  for (current_ = first_; current_ != nullptr; current_ = current_->next) {
    if (current_->position->Find(name)) return true;
  }
  return false;
}

// Starts at the current member, not at the first as Find does, so at the end mark it answers false
// at once.
bool T_AmbivalentPosition::Match(const char* pattern) {
  for (; current_ != nullptr; current_ = current_->next) {
    if (current_->position->Match(pattern)) return true;
  }
  return false;
}

bool T_AmbivalentPosition::MayRemove(bool recursive) { return Current().MayRemove(recursive); }

bool T_AmbivalentPosition::Remove(bool recursive, bool events) {
  return Current().Remove(recursive, events);
}

InternalError T_AmbivalentPosition::Insert(T_NameAtom* name, NodeHolder node, bool events) {
  if (current_ == nullptr) {
    // The holder ends the handed-over node with the refusal.
    ThrowDatabaseError(kErrGeneral);
  }
  return current_->position->Insert(name, std::move(node), events);
}

void T_AmbivalentPosition::ReadRequest(T_ValueRequest& request) {
  if (current_ == nullptr) ThrowDatabaseError(kErrNotSupported);
  current_->position->ReadRequest(request);
}

void T_AmbivalentPosition::WriteRequest(T_ValueRequest& request, bool events) {
  if (current_ != nullptr) {
    current_->position->WriteRequest(request, events);
    return;
  }
  if (request.Op() != OpValue) ThrowDatabaseError(kErrNotSupported);
  // A caller's by-type write may name the same type text; only the library's
  // own request carries a position.
  const T_NameAtom* type = request.header->type.Get();
  if (!request.header->from_library || type == nullptr ||
      std::strcmp(type->Text(), kAmbivalentMemberType) != 0) {
    ThrowDatabaseError(kErrWriteType);
  }
  // The payload may be read as a T_MemberOffer only because the checks above hold; another request
  // would carry something else here.
  T_MemberOffer& offer = request.Payload<T_MemberOffer>();
  PositionHolder candidate(offer.position);
  // Clearing the offer marks it as accepted; otherwise the sender's OfferKeeper would delete a
  // position that the new member owns. It comes before Append so that a failed allocation there
  // leaves a single owner.
  offer.position = nullptr;
  Append(std::move(candidate));
}

T_NameAtom* T_AmbivalentPosition::TypeAtom() const { return Current().TypeAtom(); }

T_NameAtom* T_AmbivalentPosition::CurrentName() { return Current().CurrentName(); }

bool T_AmbivalentPosition::MayTakeName(T_NameAtom& name) { return Current().MayTakeName(name); }

void T_AmbivalentPosition::RenameCurrent(T_NameAtom& name) { Current().RenameCurrent(name); }

T_NotifyConnection* T_AmbivalentPosition::ConnectChildWatcher(T_Notify* notify) {
  return Current().ConnectChildWatcher(notify);
}

T_Node* T_AmbivalentPosition::ExchangeNode(T_Node*) { return nullptr; }

bool T_AmbivalentPosition::IsDead() const {
  for (const Member* m = first_; m != nullptr; m = m->next) {
    if (m->position->IsDead()) return true;
  }
  return false;
}

bool T_AmbivalentPosition::Touch() { return current_ != nullptr && current_->position->Touch(); }

T_Node* T_AmbivalentPosition::CurrentNode() const {
  return current_ != nullptr ? current_->position->CurrentNode() : nullptr;
}

bool T_AmbivalentPosition::ResolveStep(PathWalker& walker) {
  // The rest of the path is walked from each member in turn; the first from
  // which it resolves wins.
  T_Path rest;
  // Takes the parts not yet consumed: with 5 to walk and 2 consumed, the 3 parts from offset 2.
  rest.AppendRange(walker.Parts(), walker.Consumed(), walker.PartsToWalk() - walker.Consumed());
  for (Member* m = first_; m != nullptr; m = m->next) {
    // Walking from a clone leaves the member, and with it an iteration in progress, where it is.
    PositionHolder start = m->position->Clone();
    PositionHolder reached;
    try {
      PathWalker member_walk(walker.Root(), start.get(), false, false);
      reached = member_walk.Walk(&rest, nullptr);
    } catch (...) {
      // A throw counts as not found from this member, so the next one still gets its turn.
      reached.reset();
    }
    if (!reached) continue;
    // The whole path is reported as walked, since member_walk has used up the rest. The method
    // returns true on failure as well; the walker holds the difference, set by Arrive or Fail.
    walker.Arrive(std::move(reached), walker.PartsToWalk());
    return true;
  }
  walker.Fail(kErrNotFound);
  return true;
}

void AddAmbivalentMember(T_Position& target, PositionHolder position) {
  if (position->AtChild()) {
    // Enter failing on a value node leaves nothing to add.
    position = position->Enter();
    if (!position) return;
  }
  // From here the raw pointer in offer is the owner until the target clears it. The keeper has to
  // exist before the atom is made and the request sent, as either may throw; after acceptance it
  // deletes null, which does nothing.
  T_MemberOffer offer{position.release(), 0};
  struct OfferKeeper {
    T_MemberOffer& offer;
    ~OfferKeeper() { delete offer.position; }
  } keep{offer};
  T_RequestHeader header{OpValue, AtomRef(NewFreeAtom(kAmbivalentMemberType)), KindByType, true};
  T_ValueRequest request{&header, &offer};
  target.WriteRequest(request, true);
}

}  // namespace database
