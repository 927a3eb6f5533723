/*
 * Gives a GUI element its default behaviour as a leaf without children, so derived classes
 * override just what differs. Questions a leaf cannot answer itself, such as its host window,
 * timer queue or layout node, climb through parent_ until an override answers or the chain ends in
 * null. Activation, fonts and redraws travel the other way, from a parent to its children through
 * EveryChild. On destruction an element asks its parent to remove it.
 */
#include "gui/gui_interface.h"

#include "base/export_boundary.h"
#include "base/mempool.h"
#include "gui/child_call.h"
#include "gui/layout.h"

namespace intui_gui {

// Because this is noexcept, a null from the pool makes the new expression yield null without
// running the constructor, so callers must test the pointer.
void* IDC_DefaultPoolObject::operator new(size_t size) noexcept {
  return PoolAllocMem(DefaultPool(), size, kMemClear);
}

void IDC_DefaultPoolObject::operator delete(void* block) {
  if (block != nullptr) PoolFreeMem(DefaultPool(), block);
}

// The derived destructors have already run here, so a virtual call the parent makes on this
// element reaches the defaults of this class.
IDC_GuiInterface::~IDC_GuiInterface() {
  if (parent_ != nullptr) parent_->RemoveChild(this);
}

bool IDC_GuiInterface::Show([[maybe_unused]] bool show) { return true; }
bool IDC_GuiInterface::Enable([[maybe_unused]] bool enable) { return true; }

bool IDC_GuiInterface::GetExtent(IDC_SizePair* size, [[maybe_unused]] int64_t key,
                                 [[maybe_unused]] int32_t kind) {
  // A caller that ignores the false still reads a zero size, not leftovers.
  if (size != nullptr) *size = {0, 0};
  return false;
}

bool IDC_GuiInterface::SetExtent([[maybe_unused]] const IDC_SizePair* size,
                                 [[maybe_unused]] int64_t key, [[maybe_unused]] int32_t kind) {
  return false;
}

bool IDC_GuiInterface::RequestLayout([[maybe_unused]] bool fit) {
  // The request goes up with false whatever fit was; with no parent to take it the answer is
  // false.
  return seh_ns::CalledOperation(false,
                                 [&]() -> bool { return parent_ != nullptr ? parent_->RequestLayout(false) : false; });
}

void IDC_GuiInterface::ResetSizes() {}
bool IDC_GuiInterface::UpdateSizes() { return false; }

IDC_LayoutNode* IDC_GuiInterface::NextChild([[maybe_unused]] IDC_LayoutNode* node) {
  return nullptr;
}
IDC_GuiInterface* IDC_GuiInterface::ChildOfNode([[maybe_unused]] IDC_LayoutNode* node) {
  return nullptr;
}
IDC_LayoutNode* IDC_GuiInterface::FindChildNode([[maybe_unused]] IDC_GuiInterface* element) {
  return nullptr;
}
IDC_LayoutNode* IDC_GuiInterface::GetOwnNode() {
  return seh_ns::CalledOperation<IDC_LayoutNode*>(
      nullptr, [&]() -> IDC_LayoutNode* { return parent_ != nullptr ? parent_->FindChildNode(this) : nullptr; });
}
bool IDC_GuiInterface::AddChild([[maybe_unused]] IDC_GuiInterface* element) { return false; }
bool IDC_GuiInterface::RemoveChild([[maybe_unused]] IDC_GuiInterface* element) {
  return false;
}

IDC_GuiInterface* IDC_GuiInterface::GetHostWindow() {
  return seh_ns::CalledOperation<IDC_GuiInterface*>(
      nullptr, [&]() -> IDC_GuiInterface* { return parent_ != nullptr ? parent_->GetHostWindow() : nullptr; });
}
IDC_GuiInterface* IDC_GuiInterface::GetTopWindow() {
  return seh_ns::CalledOperation<IDC_GuiInterface*>(
      nullptr, [&]() -> IDC_GuiInterface* { return parent_ != nullptr ? parent_->GetTopWindow() : nullptr; });
}
IDC_TimerQueue* IDC_GuiInterface::GetTimerQueue() {
  return seh_ns::CalledOperation<IDC_TimerQueue*>(
      nullptr, [&]() -> IDC_TimerQueue* { return parent_ != nullptr ? parent_->GetTimerQueue() : nullptr; });
}
IDC_WindowServices* IDC_GuiInterface::GetWindowServices() {
  return seh_ns::CalledOperation<IDC_WindowServices*>(
      nullptr, [&]() -> IDC_WindowServices* { return parent_ != nullptr ? parent_->GetWindowServices() : nullptr; });
}

bool IDC_GuiInterface::Open() { return true; }
bool IDC_GuiInterface::Close() { return true; }

void IDC_GuiInterface::Activate(bool active) {
  seh_ns::CalledOperation([&] {
    EveryChild([active](IDC_GuiInterface* child) {
      // The visitor answers true whatever the child did, while SetFont and Redraw pass each
      // child's own answer to EveryChild.
      ChildCall([&] { child->Activate(active); });
      return true;
    });
  });
}

bool IDC_GuiInterface::SetFont(IDC_GuiFontInterface* font) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    return EveryChild([font](IDC_GuiInterface* child) { return ChildCall([&] { return child->SetFont(font); }); });
  });
}

bool IDC_GuiInterface::Redraw(bool flag) {
  return seh_ns::CalledOperation(false, [&]() -> bool {
    return EveryChild([flag](IDC_GuiInterface* child) { return ChildCall([&] { return child->Redraw(flag); }); });
  });
}

bool IDC_GuiInterface::IsVertical() { return true; }
bool IDC_GuiInterface::WantsFill() { return false; }
bool IDC_GuiInterface::SetValue([[maybe_unused]] const IDC_ValueRecord* value) { return false; }

const IDC_ValueRecord* IDC_GuiInterface::GetValue() {
  // Elements without a value share this one constant, so the pointer is non-null and outlives
  // them.
  static const IDC_ValueRecord kNoValue{-1, 0, 0, 0, 0};
  return &kNoValue;
}

void IDC_GuiInterface::AddEventHandler([[maybe_unused]] intui_msg::IDC_EventHandler* handler) {}
void IDC_GuiInterface::RemoveEventHandler(
    [[maybe_unused]] intui_msg::IDC_EventHandler* handler) {}

// The parent may call back during AddChild, while the object is still just an IDC_Group: the parts
// of a class derived from it do not exist yet. A refused AddChild is not reported.
IDC_Group::IDC_Group(IDC_GuiInterface* parent) {
  if (parent != nullptr) parent->AddChild(this);
}

bool IDC_Group::Enable(bool enable) {
  // Disabling passes straight through. Enabling needs enable_permitted_ as well; without it
  // Enable(true) disables.
  return seh_ns::CalledOperation(
      false, [&]() -> bool { return IDC_GuiLayoutGroup<IDC_LayoutMethod_HV>::Enable(enable && enable_permitted_); });
}

}  // namespace intui_gui
