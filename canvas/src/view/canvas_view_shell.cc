#include "canvas/canvas_view_shell.h"

#include <new>

#include "base/outside_call.h"
#include "canvas/app_base.h"
#include "core/canvas_log.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_settings.h"

namespace canvas_ns {

T_CanvasViewShell* T_CanvasViewShell::Create(T_CanvasView* view) {
  T_CanvasViewShell* shell = MakeObject(view);
  if (shell == nullptr) CANVAS_LOG("\aCanvasViewShell: no memory for the shell of view %p", static_cast<void*>(view));
  return shell;
}

bool T_CanvasViewShell::UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) {
  return view_ != nullptr && view_->UpdateScrollBounds(user_scroll, acceleration, grow_only);
}

CanvasGadget* T_CanvasViewShell::MakeGadget() {
  if (gadget_ != nullptr) {
    CANVAS_LOG("\aCanvasViewShell %p: a second gadget was asked for", static_cast<void*>(this));
    return nullptr;
  }
  if (view_ == nullptr) return nullptr;
  // The base as the application keeps it now, not as it was when the view
  // was made.
  gadget_ = new (std::nothrow) CanvasGadget(ApplicationBaseAtFixedPath(), view_);
  if (gadget_ == nullptr) {
    CANVAS_LOG("\aCanvasViewShell %p: no memory for a gadget", static_cast<void*>(this));
    return nullptr;
  }
  view_->AttachDocument(gadget_);
  gadget_->SetOwnerSlot(&gadget_);
  gadget_->CanvasWindow()->Show(true);
  return gadget_;
}

Veltra_Iterator T_CanvasViewShell::NodeIterator() {
  if (view_ == nullptr || view_->NodeIterator() == nullptr) return nullptr;
  return Veltra_AllocIterator_tps(view_->NodeIterator(), nullptr, nullptr);
}

IDC_Unknown* T_CanvasViewShell::NodeComponent() {
  if (view_ == nullptr || view_->NodeIterator() == nullptr) return nullptr;
  Veltra_Iterator node = view_->NodeIterator();
  return seh_ns::TryOutside([&] { return Veltra_QueryNodeHandle_tii(node, 0, 0); }).value_or(nullptr);
}

T_CanvasViewShell::~T_CanvasViewShell() {
  // The gadget outlives the shell; it must not clear a word that is gone.
  if (gadget_ != nullptr) gadget_->SetOwnerSlot(nullptr);
  if (view_ == nullptr) return;
  view_->DetachDocument();
  // A creation base still held means the view was never placed in the
  // tree: there is no node of its own to remove.
  if (view_->HasCreationBase()) {
    Veltra_Free_b(view_->TakeCreationBase());
    view_ = nullptr;
    return;
  }
  Veltra_Iterator node = view_->NodeIterator();
  if (node == nullptr) return;
  // The node's whole path from the top: the view's iterator stands inside
  // its node, while removing addresses the node as its parent's entry.
  Veltra_Path path = Veltra_AllocResultPath_tps(node, nullptr, nullptr);
  if (path == nullptr) return;
  Veltra_Iterator found = Veltra_AllocIterator_tps(nullptr, path, nullptr);
  if (found != nullptr) {
    if (Veltra_Remove_tpsi(nullptr, path, nullptr, 1) != 1)
      CANVAS_LOG("\aCanvasViewShell %p: the view's node stays", static_cast<void*>(this));
    Veltra_Free_t(found);
  }
  Veltra_Free_p(path);
}

}  // namespace canvas_ns
