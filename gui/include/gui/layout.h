// Box-layout groups: children in one row or one column, spare space shared
// by weight with exact integer arithmetic (error diffusion, so cells stay
// contiguous and no pixel is lost), minimum and maximum sizes honoured.
//
// A group owns the children it holds: destroying the group destroys them and
// gives their memory back to the default pool (so a heap child must come
// from there: every element's operator new does that). A child that is a
// member of some other object must be destroyed, and so removed, before the
// group goes.
#ifndef GUI_LAYOUT_H_
#define GUI_LAYOUT_H_

#include <cstdint>

#include "base/export_boundary.h"
#include "base/list.h"
#include "base/mempool.h"
#include "gui/child_call.h"
#include "gui/element_lifetime.h"
#include "gui/gui_interface.h"
#include "gui/live_token.h"

namespace intui_gui {

// Attachment flags of a child's node.
constexpr int32_t kAttachTop = 0x1;
constexpr int32_t kAttachLeft = 0x2;
constexpr int32_t kAttachRight = 0x4;
constexpr int32_t kAttachBottom = 0x8;
// Fill across the axis beyond the child's maximum.
constexpr int32_t kFillAcross = 0x10;

// Size flags of a group.
constexpr int32_t kSizeMaxWidthUnbounded = 0x100;
constexpr int32_t kSizeMinWidthZero = 0x200;
constexpr int32_t kSizeMaxHeightUnbounded = 0x400;
constexpr int32_t kSizeMinHeightZero = 0x800;

// Keeps a child's preferred size from shrinking while its texts change: the
// preferred size is the largest seen plus the extra.
struct IDC_SizeMemo {
  int32_t largest_width;
  int32_t largest_height;
  int32_t extra_width;
  int32_t extra_height;
};

// One per child; the group's property. Sizes include the margins.
struct IDC_LayoutNode : T_ListNode {
  float weight;
  int32_t flags;
  int32_t margin_left;
  int32_t margin_top;
  int32_t margin_right;
  int32_t margin_bottom;
  IDC_SizePair min_size;
  IDC_SizePair pref_size;
  IDC_SizePair max_size;
  IDC_Box cell;
  int64_t tag;        // not read by the box layout
  int64_t user_word;  // not read by the box layout
  IDC_GuiInterface* child;
  IDC_SizeMemo* memo;
  bool active;
};

// The parameters and the algorithms of the row/column layout. The child
// list belongs to the caller (the group).
class IDC_LayoutMethod_HV {
 public:
  enum SizeKind { kMinimum, kPreferred, kMaximum };

  bool sizes_valid = false;
  bool vertical = true;
  bool uniform = false;
  bool from_preferred = true;
  bool cap_cross = false;
  int32_t spacing = 0;
  int32_t border_left = 0;
  int32_t border_top = 0;
  int32_t border_right = 0;
  int32_t border_bottom = 0;
  IDC_Box last_box{};
  float gap_weight = 0.0f;
  float lead_weight = 0.0f;
  float trail_weight = 0.0f;
  float default_weight = 1.0f;
  int32_t default_flags = kAttachTop | kAttachLeft | kAttachRight | kAttachBottom;

  // Asks every active child for its sizes once, until sizes_valid is
  // cleared; false when a child fails a query.
  bool ComputeNodeSizes(T_List* children);
  // The group's size of one kind: the children along the axis, the largest
  // across it, plus borders and spacing.
  bool SumSizes(T_List* children, SizeKind which, IDC_SizePair* size);
  // Places the children into `box` and gives each its box; false (nothing
  // moved) when a size query fails.
  bool PlaceChildren(T_List* children, const IDC_Box& box);

 private:
  struct Pass;
  void DistributeGaps(T_List* children, Pass* pass);
  void Resize(T_List* children, Pass* pass, SizeKind lower_bound);
  void FinalPlacement(T_List* children);
};

// The state of a group beside its layout part.
struct IDC_GroupState {
  IDC_Box box{};
  int32_t size_flags = 0;
  bool open = false;
  bool shown = false;
  bool enabled = true;
};

// The layout part over a base class: the method's parameters, the child
// list and the pool the nodes come from. The group operations are offered
// as plain members so that both the plain group and the group window (two
// different bases) serve their table slots from one body.
template <class Method, class Base, class PoolRef>
class IDC_LayoutInterface : public Base {
 public:
  template <class... Args>
  explicit IDC_LayoutInterface(Args&&... args)
      : Base(static_cast<Args&&>(args)...), pool_(DefaultPool()->Pool()) {
    children_.Init();
  }

  Method& Layout() { return method_; }
  IDC_GroupState& GroupState() { return state_; }

  // A zero-filled node from the pool with every field but the links copied
  // from the template; null when the pool is exhausted.
  IDC_LayoutNode* NewNode(const IDC_LayoutNode& from) {
    auto* node = static_cast<IDC_LayoutNode*>(pool_.Alloc(sizeof(IDC_LayoutNode), kMemClear));
    if (node == nullptr) return nullptr;
    *node = from;
    node->succ = nullptr;
    node->pred = nullptr;
    return node;
  }

  IDC_LayoutNode* GroupNextChild(IDC_LayoutNode* node) {
    return static_cast<IDC_LayoutNode*>(children_.Next(node));
  }
  IDC_LayoutNode* GroupFindChildNode(IDC_GuiInterface* element) {
    for (IDC_LayoutNode* node = GroupNextChild(nullptr); node != nullptr;
         node = GroupNextChild(node)) {
      if (node->child == element) return node;
    }
    return nullptr;
  }

  bool GroupAddChild(IDC_GuiInterface* element) {
    if (element == nullptr) return false;
    IDC_LayoutNode from{};
    from.weight = method_.default_weight;
    from.flags = method_.default_flags;
    from.tag = -1;
    from.child = element;
    from.active = true;
    IDC_LayoutNode* node = NewNode(from);
    if (node == nullptr) return false;
    element->SetParent(this);
    children_.AddTail(node);
    AttachSteps(element);
    return true;
  }

  bool GroupRemoveChild(IDC_GuiInterface* element) {
    IDC_LayoutNode* node = GroupFindChildNode(element);
    if (node == nullptr) return false;
    T_List::Remove(node);
    pool_.Free(node);
    method_.sizes_valid = false;
    if (state_.open) {
      if (state_.shown) ChildCall([&] { element->Activate(false); });
      ChildCall([&] { return element->Close(); });
      // The parent pointer is still set, so the request reaches this group.
      ChildCall([&] { return element->RequestLayout(false); });
    }
    element->SetParent(nullptr);
    return true;
  }

  // Activation and deactivation of one child; elements that are no child
  // are ignored.
  void SetChildActive(IDC_GuiInterface* element, bool active) {
    IDC_LayoutNode* node = GroupFindChildNode(element);
    if (node == nullptr || node->active == active) return;
    method_.sizes_valid = false;
    if (active) {
      node->active = true;
      AttachSteps(element);
      return;
    }
    if (state_.open) {
      if (state_.shown) ChildCall([&] { element->Activate(false); });
      ChildCall([&] { return element->Close(); });
    }
    node->active = false;
    ChildCall([&] { return element->RequestLayout(false); });
  }

  void GroupResetSizes() {
    for (IDC_LayoutNode* node = GroupNextChild(nullptr); node != nullptr;
         node = GroupNextChild(node)) {
      if (IDC_GuiInterface* child = node->child) ChildCall([&] { child->ResetSizes(); });
      if (node->memo != nullptr) {
        node->memo->largest_width = 0;
        node->memo->largest_height = 0;
      }
    }
    method_.sizes_valid = false;
  }

  bool GroupUpdateSizes() {
    bool changed = false;
    for (IDC_LayoutNode* node = GroupNextChild(nullptr); node != nullptr;
         node = GroupNextChild(node)) {
      IDC_GuiInterface* child = node->child;
      if (child != nullptr && ChildCall([&] { return child->UpdateSizes(); })) changed = true;
    }
    if (changed) return true;
    for (IDC_LayoutNode* node = GroupNextChild(nullptr); node != nullptr;
         node = GroupNextChild(node)) {
      IDC_GuiInterface* child = node->child;
      if (node->memo == nullptr || child == nullptr) continue;
      IDC_SizePair pref{0, 0};
      if (!ChildCall([&] { return child->GetPrefSize(&pref); })) continue;
      if (pref.width > node->memo->largest_width) {
        node->memo->largest_width = pref.width;
        changed = true;
      }
      if (pref.height > node->memo->largest_height) {
        node->memo->largest_height = pref.height;
        changed = true;
      }
    }
    return changed;
  }

  bool GroupGetMinSize(IDC_SizePair* size) {
    if (!method_.SumSizes(&children_, Method::kMinimum, size)) return false;
    if (state_.size_flags & kSizeMinWidthZero) size->width = 0;
    if (state_.size_flags & kSizeMinHeightZero) size->height = 0;
    return true;
  }
  bool GroupGetPrefSize(IDC_SizePair* size) {
    return method_.SumSizes(&children_, Method::kPreferred, size);
  }
  bool GroupGetMaxSize(IDC_SizePair* size) {
    if (!method_.SumSizes(&children_, Method::kMaximum, size)) return false;
    if (state_.size_flags & kSizeMaxWidthUnbounded) size->width = kUnbounded;
    if (state_.size_flags & kSizeMaxHeightUnbounded) size->height = kUnbounded;
    return true;
  }
  bool GroupSetBox(const IDC_Box* box) {
    if (!method_.PlaceChildren(&children_, *box)) return false;
    state_.box = *box;
    return true;
  }

  // Destroys the children head first and frees them into the default pool;
  // each child's destructor removes its own node. Stops when the head no
  // longer moves (a child that would not leave), then frees what is left.
  void DestroyChildren() {
    for (;;) {
      IDC_LayoutNode* head = GroupNextChild(nullptr);
      if (head == nullptr) break;
      IDC_GuiInterface* child = head->child;
      ChildCall([&] { return child->DeletingDestructor(1); });
      if (GroupNextChild(nullptr) == head) break;
    }
    while (T_ListNode* node = children_.RemHead()) pool_.Free(node);
  }

 protected:
  // Brings a new or newly active child up to the group's state.
  void AttachSteps(IDC_GuiInterface* element) {
    method_.sizes_valid = false;
    if (!state_.open) return;
    ChildCall([&] { return element->Open(); });
    this->RequestLayout(false);
    if (state_.shown) {
      const bool enabled = state_.enabled;
      ChildCall([&] { return element->Enable(enabled); });
      ChildCall([&] { return element->Show(true); });
      ChildCall([&] { element->Activate(true); });
    }
  }

  Method method_;
  T_List children_;
  PoolRef pool_;
  IDC_GroupState state_;
};

// The plain group: the layout part over the group interface.
template <class Method>
class IDC_GuiLayoutGroup
    : public IDC_LayoutInterface<Method, IDC_GuiGroupInterface, IDC_MemPoolReference> {
  using Part = IDC_LayoutInterface<Method, IDC_GuiGroupInterface, IDC_MemPoolReference>;

 public:
  IDC_GuiLayoutGroup() = default;
  // Destroys the remaining children, then detaches from the parent.
  virtual ~IDC_GuiLayoutGroup() {
    EndLiveTokens(this);
    this->DestroyChildren();
  }
  void* DeletingDestructor(uint32_t flags) override {
    return seh_ns::CalledOperation<void*>(nullptr, [&]() -> void* { return DeleteElement(this, flags); });
  }

  bool Show(bool show) override {
    return seh_ns::CalledOperation(false, [&]() -> bool {
      this->state_.shown = show;
      this->EveryChild([show](IDC_GuiInterface* c) {
        ChildCall([&] { return c->Show(show); });
        return true;
      });
      return true;
    });
  }
  bool Enable(bool enable) override {
    return seh_ns::CalledOperation(false, [&]() -> bool {
      this->state_.enabled = enable;
      return this->EveryChild([enable](IDC_GuiInterface* c) { return ChildCall([&] { return c->Enable(enable); }); });
    });
  }
  bool GetBox(IDC_Box* box) override {
    *box = this->state_.box;
    return true;
  }
  bool SetBox(const IDC_Box* box) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupSetBox(box); });
  }
  bool GetMinSize(IDC_SizePair* size) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupGetMinSize(size); });
  }
  bool GetPrefSize(IDC_SizePair* size) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupGetPrefSize(size); });
  }
  bool GetMaxSize(IDC_SizePair* size) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupGetMaxSize(size); });
  }
  void ResetSizes() override {
    seh_ns::CalledOperation([&] { this->GroupResetSizes(); });
  }
  bool UpdateSizes() override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupUpdateSizes(); });
  }
  IDC_LayoutNode* NextChild(IDC_LayoutNode* node) override {
    return seh_ns::CalledOperation<IDC_LayoutNode*>(nullptr,
                                                    [&]() -> IDC_LayoutNode* { return this->GroupNextChild(node); });
  }
  IDC_GuiInterface* ChildOfNode(IDC_LayoutNode* node) override {
    return node != nullptr ? node->child : nullptr;
  }
  IDC_LayoutNode* FindChildNode(IDC_GuiInterface* element) override {
    return seh_ns::CalledOperation<IDC_LayoutNode*>(
        nullptr, [&]() -> IDC_LayoutNode* { return this->GroupFindChildNode(element); });
  }
  bool AddChild(IDC_GuiInterface* element) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupAddChild(element); });
  }
  bool RemoveChild(IDC_GuiInterface* element) override {
    return seh_ns::CalledOperation(false, [&]() -> bool { return this->GroupRemoveChild(element); });
  }
  bool Open() override {
    return seh_ns::CalledOperation(false, [&]() -> bool {
      if (!this->EveryChild([](IDC_GuiInterface* c) { return ChildCall([&] { return c->Open(); }); })) return false;
      this->state_.open = true;
      return true;
    });
  }
  bool Close() override {
    return seh_ns::CalledOperation(false, [&]() -> bool {
      if (!this->EveryChild([](IDC_GuiInterface* c) { return ChildCall([&] { return c->Close(); }); })) return false;
      this->state_.open = false;
      return true;
    });
  }
  // The children pass runs twice: the first may change sizes that the
  // second then draws.
  bool Redraw(bool flag) override {
    return seh_ns::CalledOperation(false, [&]() -> bool {
      IDC_GuiInterface::Redraw(flag);
      return IDC_GuiInterface::Redraw(flag);
    });
  }
  bool IsVertical() override { return this->method_.vertical; }
};

// The group that gadgets embed: Enable is gated by enablePermitted.
class IDC_Group : public IDC_GuiLayoutGroup<IDC_LayoutMethod_HV> {
 public:
  IDC_Group() = default;
  // Makes an empty group and adds it to `parent`.
  explicit IDC_Group(IDC_GuiInterface* parent);

  bool Enable(bool enable) override;

  void SetEnablePermitted(bool permitted) { enable_permitted_ = permitted; }
  bool EnablePermitted() const { return enable_permitted_; }

 private:
  bool enable_permitted_ = true;
};

}  // namespace intui_gui

#endif  // GUI_LAYOUT_H_
