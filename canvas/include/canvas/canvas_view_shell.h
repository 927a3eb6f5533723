// T_CanvasViewShell: the counted component through which a canvas view
// reaches the component world. Four interfaces share one count: the
// binding (primary), the gadget maker, the view's node and the component
// bound to that node. Releasing the last reference takes the view's node out
// of the data tree.
#ifndef CANVAS_CANVAS_VIEW_SHELL_H_
#define CANVAS_CANVAS_VIEW_SHELL_H_

#include <cstdint>

#include "canvas/canvas_gadget.h"
#include "canvas/canvas_view.h"
#include "canvas_editor/view_shell.h"
#include "veltratandem/canvas_identifiers.h"

namespace canvas_ns {

class T_CanvasViewShell
    : public kcom::TComponent<T_CanvasViewShell, IDC_CanvasBinding, IDC_GadgetMaker, IDC_ViewNode, IDC_ViewHandle> {
 public:
  static const IDC_NamedGUID& ClassRecord() { return canvas_ids_ns::kViewShellClass; }
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }

  // A shell with count 1 for the view, or null.
  static T_CanvasViewShell* Create(T_CanvasView* view);

  bool UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) override;
  CanvasGadget* MakeGadget() override;
  Veltra_Iterator NodeIterator() override;
  IDC_Unknown* NodeComponent() override;

  CanvasGadget* Gadget() const { return gadget_; }

 private:
  friend class kcom::TComponent<T_CanvasViewShell, IDC_CanvasBinding, IDC_GadgetMaker, IDC_ViewNode,
                                IDC_ViewHandle>;
  explicit T_CanvasViewShell(T_CanvasView* view) : view_(view) {}
  ~T_CanvasViewShell() override;

  T_CanvasView* view_;             // not counted
  CanvasGadget* gadget_ = nullptr;  // the gadget clears it when it ends
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_VIEW_SHELL_H_
