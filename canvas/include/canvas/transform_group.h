// T_TransformGroup: the view's content or overlay group. It keeps its
// documents in descending order of their order keys, one matrix M with its
// inverse, and hands both to its children through the two links.
#ifndef CANVAS_TRANSFORM_GROUP_H_
#define CANVAS_TRANSFORM_GROUP_H_

#include <cstdint>

#include "base/comref.h"
#include "canvas/matrix4.h"
#include "canvas/scene_links.h"

namespace canvas_ns {

class T_TransformGroup {
 public:
  T_TransformGroup();
  virtual ~T_TransformGroup();
  T_TransformGroup(const T_TransformGroup&) = delete;
  T_TransformGroup& operator=(const T_TransformGroup&) = delete;

  // Takes a reference; a child follows the children of equal or larger key.
  virtual void AddChild(IDC_GroupChild* child);
  virtual void RemoveChild(IDC_GroupChild* child);
  // The links are the caller's; the group writes its matrix addresses into
  // them (the fields are not const for that reason).
  virtual void SetLinkA(T_ViewContext* link);
  virtual void SetLinkB(T_ElementHost* link);
  virtual bool AnyChildBusyA();
  virtual bool AnyChildBusyB();
  virtual void RealizeChildren();
  virtual void UpdateChildrenActive();
  virtual void LayoutChildren();
  virtual void RefreshChildren();
  virtual void SetChildrenMode(const int32_t* mode);
  // Every child draws what it draws directly, in list order.
  virtual void DrawChildren();
  // Hands every child the group's links again: link B when set; link A,
  // followed by a refresh, when `linked` and the group has one, else no
  // link A.
  void PushLinks(bool linked);
  virtual void CollectHits(T_HitQuery* query);
  // Out: left, top, right, bottom; zeros when no child is visible.
  virtual void GroupBounds(double* box);
  // M := M x T(v), then Minv from M.
  virtual void TranslateGroup(const double* v);
  // M := diag(x, y, z, 1), then Minv from M.
  virtual void SetGroupScale(const double* v);

  const double* Matrix() const { return m_; }
  const double* Inverse() const { return inverse_; }
  int32_t ChildCount() const;
  IDC_GroupChild* ChildAt(int32_t index) const;

 private:
  struct Node {
    Node* next;
    Node* previous;
    T_ComRef<IDC_GroupChild> child;
  };
  template <class F>
  void EachChild(F&& f) const {
    for (Node* n = head_.next; n != &tail_; n = n->next) f(n->child.get());
  }
  void UpdateInverse();

  Node head_;
  mutable Node tail_;
  T_ViewContext* link_a_ = nullptr;
  T_ElementHost* link_b_ = nullptr;
  double m_[16];
  double inverse_[16];
};

}  // namespace canvas_ns

#endif  // CANVAS_TRANSFORM_GROUP_H_
