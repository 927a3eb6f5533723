// The four interfaces of the canvas view's component shell, which the
// canvas library hands to outside components (the library's factory answers
// the primary one). Each begins with the component model's operations; the
// shell's class and interface identifiers are in
// veltratandem/canvas_identifiers.h.
#ifndef CANVAS_EDITOR_VIEW_SHELL_H_
#define CANVAS_EDITOR_VIEW_SHELL_H_

#include <cstdint>

#include "kcom/kcom.h"
#include "veltra/veltra.h"
#include "veltratandem/canvas_identifiers.h"

namespace canvas_ns {

// The canvas gadget (a window gadget of the library), known to outside code
// only by its address.
class CanvasGadget;

class IDC_CanvasBinding : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr const interface_kcom_ns::IDC_NamedGUID& kId = canvas_ids_ns::kCanvasBinding;
  // The view's UpdateScrollBounds.
  virtual bool UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) = 0;
};

class IDC_GadgetMaker : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr const interface_kcom_ns::IDC_NamedGUID& kId = canvas_ids_ns::kGadgetMaker;
  // The view's gadget, shown; null (logged) when it exists already.
  virtual CanvasGadget* MakeGadget() = 0;
};

class IDC_ViewNode : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr const interface_kcom_ns::IDC_NamedGUID& kId = canvas_ids_ns::kViewNode;
  // A new iterator on the view's node (the caller frees it), or null.
  virtual Veltra_Iterator NodeIterator() = 0;
};

class IDC_ViewHandle : public interface_kcom_ns::IDC_Unknown {
 public:
  static constexpr const interface_kcom_ns::IDC_NamedGUID& kId = canvas_ids_ns::kViewHandle;
  // The companion's component of the view's node (counted), or null.
  virtual interface_kcom_ns::IDC_Unknown* NodeComponent() = 0;
};

}  // namespace canvas_ns

#endif  // CANVAS_EDITOR_VIEW_SHELL_H_
