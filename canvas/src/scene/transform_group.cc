/*
 * Keeps an ordered list of reference-counted children under one 4 x 4 matrix and passes links,
 * drawing, layout and hit tests on to them. The list runs between two sentinel nodes that are
 * members of the group, so inserting and unlinking need no special case for an empty list or its
 * ends. The current links are remembered and given to children that join later. Each change of the
 * matrix also renews the stored inverse, and the links point at both matrices.
 */
#include "canvas/transform_group.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/canvas_log.h"

namespace canvas_ns {

T_TransformGroup::T_TransformGroup() {
  head_ = {&tail_, nullptr, {}};
  tail_ = {nullptr, &head_, {}};
  SetIdentity4(m_);
  SetIdentity4(inverse_);
}

// Deleting a node drops its reference to the child. The loop stops at tail_, which is a member and
// must not be deleted, and reads next before the node is gone.
T_TransformGroup::~T_TransformGroup() {
  Node* n = head_.next;
  while (n != &tail_) {
    Node* next = n->next;
    delete n;
    n = next;
  }
}

// Children stand in descending key order, and an equal key goes behind those already present. With
// keys 5, 3, 3 in the list, a new 4 lands after the 5 and a new 3 at the end. The key is read here
// once, so a later change of it does not move the child.
void T_TransformGroup::AddChild(IDC_GroupChild* child) {
  if (child == nullptr) return;
  Node* node = new (std::nothrow) Node{nullptr, nullptr, {}};
  if (node == nullptr) {
    CANVAS_LOG("\aTransformGroup %p: no memory for child %p", static_cast<void*>(this), static_cast<void*>(child));
    return;
  }
  node->child = T_ComRef<IDC_GroupChild>::Retain(child);
  const int32_t key = child->ChildOrderKey();
  Node* before = head_.next;
  while (before != &tail_ && before->child->ChildOrderKey() >= key) before = before->next;
  node->next = before;
  node->previous = before->previous;
  before->previous->next = node;
  before->previous = node;
  // A late child catches up with the links the group already has: link B first, then link A, then
  // the refresh, which thus runs with both in place.
  if (link_b_ != nullptr) child->ChildSetLinkB(link_b_);
  if (link_a_ != nullptr) {
    child->ChildSetLinkA(link_a_);
    child->ChildRefresh();
  }
}

void T_TransformGroup::RemoveChild(IDC_GroupChild* child) {
  Node* node = head_.next;
  while (node != &tail_ && node->child.get() != child) node = node->next;
  if (node == &tail_) {
    CANVAS_LOG("\aTransformGroup %p: child %p is not in the group", static_cast<void*>(this),
               static_cast<void*>(child));
    return;
  }
  // The child hears that it is leaving while link A is still set, and loses the link afterwards.
  if (link_a_ != nullptr) {
    child->ChildLeaving();
    child->ChildSetLinkA(nullptr);
  }
  if (link_b_ != nullptr) child->ChildSetLinkB(nullptr);
  node->previous->next = node->next;
  node->next->previous = node->previous;
  // Deleting the node releases the group's reference, which may be the last one, so the calls on
  // the child come before it.
  delete node;
}

void T_TransformGroup::SetLinkA(T_ViewContext* link) {
  link_a_ = link;
  if (link != nullptr) {
    // The link receives pointers to the group's own arrays, not copies. Later matrix changes show
    // through it without another call, and the group has to outlive any use of them.
    link->transform = m_;
    link->inverse = inverse_;
  }
  EachChild([link](IDC_GroupChild* c) { c->ChildSetLinkA(link); });
}

void T_TransformGroup::SetLinkB(T_ElementHost* link) {
  link_b_ = link;
  if (link != nullptr) {
    link->transform = m_;
    link->inverse = inverse_;
  }
  EachChild([link](IDC_GroupChild* c) { c->ChildSetLinkB(link); });
}

bool T_TransformGroup::AnyChildBusyA() {
  for (Node* n = head_.next; n != &tail_; n = n->next)
    if (n->child->ChildBusyA()) return true;
  return false;
}

bool T_TransformGroup::AnyChildBusyB() {
  for (Node* n = head_.next; n != &tail_; n = n->next)
    if (n->child->ChildBusyB()) return true;
  return false;
}

void T_TransformGroup::RealizeChildren() {
  EachChild([](IDC_GroupChild* c) { c->ChildRealize(); });
}
void T_TransformGroup::UpdateChildrenActive() {
  EachChild([](IDC_GroupChild* c) { c->ChildUpdateActive(); });
}
void T_TransformGroup::LayoutChildren() {
  EachChild([](IDC_GroupChild* c) { c->ChildLayout(); });
}
void T_TransformGroup::RefreshChildren() {
  EachChild([](IDC_GroupChild* c) { c->ChildRefreshAll(); });
}
void T_TransformGroup::DrawChildren() {
  EachChild([](IDC_GroupChild* c) { c->ChildDraw(); });
}

// With linked false the children lose link A but are still given link B; the group's own link_a_
// stays as it is.
void T_TransformGroup::PushLinks(bool linked) {
  EachChild([this, linked](IDC_GroupChild* c) {
    if (link_b_ != nullptr) c->ChildSetLinkB(link_b_);
    if (linked && link_a_ != nullptr) {
      c->ChildSetLinkA(link_a_);
      c->ChildRefresh();
    } else {
      c->ChildSetLinkA(nullptr);
    }
  });
}
void T_TransformGroup::SetChildrenMode(const int32_t* mode) {
  EachChild([mode](IDC_GroupChild* c) { c->ChildSetMode(mode); });
}

void T_TransformGroup::CollectHits(T_HitQuery* query) {
  if (link_b_ == nullptr || query == nullptr) return;
  for (Node* n = head_.next; n != &tail_; n = n->next) {
    // The collector can end the search between two children, so it is asked again before each one,
    // in mode 1.
    if (query->mode == 1 && query->collector != nullptr && !query->collector->Continue()) return;
    n->child->ChildHitTest(link_b_, query);
  }
}

// The box holds the two minima, then the two maxima. The first visible child is copied, not
// merged, since box may hold anything on entry. Children (0, 0, 10, 10) and (5, -2, 20, 8) give
// (0, -2, 20, 10); with no visible child the result is four zeros.
void T_TransformGroup::GroupBounds(double* box) {
  bool any = false;
  for (Node* n = head_.next; n != &tail_; n = n->next) {
    if (!n->child->ChildVisible()) continue;
    double b[4];
    n->child->ChildBounds(b);
    if (!any) {
      std::memcpy(box, b, sizeof b);
      any = true;
      continue;
    }
    box[0] = std::min(box[0], b[0]);
    box[1] = std::min(box[1], b[1]);
    box[2] = std::max(box[2], b[2]);
    box[3] = std::max(box[3], b[3]);
  }
  if (!any) box[0] = box[1] = box[2] = box[3] = 0.0;
}

void T_TransformGroup::UpdateInverse() {
  std::memcpy(inverse_, m_, sizeof m_);
  // A scale of 0 on one axis, for example, leaves no inverse; this is logged and the caller gets
  // no sign of it.
  if (!InvertMatrix4(inverse_, inverse_))
    CANVAS_LOG("\aTransformGroup %p: the matrix cannot be inverted", static_cast<void*>(this));
}

void T_TransformGroup::TranslateGroup(const double* v) {
  // The shift is taken along the group's own axes, so the present scale applies to it: with an x
  // scale of 2, a shift of 3 adds 6 to m_[12].
  for (int r = 0; r < 4; ++r) m_[12 + r] += m_[r] * v[0] + m_[4 + r] * v[1] + m_[8 + r] * v[2];
  UpdateInverse();
}

// Starts from the identity, so an earlier translation is lost. To have both, set the scale first
// and translate afterwards.
void T_TransformGroup::SetGroupScale(const double* v) {
  SetIdentity4(m_);
  m_[0] = v[0], m_[5] = v[1], m_[10] = v[2];
  UpdateInverse();
}

int32_t T_TransformGroup::ChildCount() const {
  int32_t count = 0;
  EachChild([&count](IDC_GroupChild*) { ++count; });
  return count;
}

// Counts down along the list. A negative index never meets 0 and ends in null, as does one past
// the last child.
IDC_GroupChild* T_TransformGroup::ChildAt(int32_t index) const {
  for (Node* n = head_.next; n != &tail_; n = n->next)
    if (index-- == 0) return n->child.get();
  return nullptr;
}

}  // namespace canvas_ns
