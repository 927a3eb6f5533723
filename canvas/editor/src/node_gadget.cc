/*
 * Ties a canvas gadget's life to its node: making it links node, gadget and view, and dropping it
 * undoes those links before disposal.
 */
#include "node_gadget.h"

#include <new>

#include "canvas/canvas_gadget.h"
#include "core/canvas_log.h"

namespace canvas_editor_ns {

bool MakeNodeGadget(CanvasNodeData* data) {
  canvas_ns::CanvasGadget* gadget = new (std::nothrow) canvas_ns::CanvasGadget(data->base, data->view);
  if (gadget == nullptr) {
    CANVAS_LOG("\aCanvasEditor: node %p: no memory for a canvas gadget", static_cast<void*>(data));
    return false;
  }
  data->gadget = gadget;
  // The gadget clears the node's word when it ends on its own.
  gadget->SetOwnerSlot(&data->gadget);
  if (data->view != nullptr) {
    data->view->AttachDocument(gadget);
    data->view->Commit();
  }
  return true;
}

void DropNodeGadget(CanvasNodeData* data) {
  canvas_ns::CanvasGadget* gadget = data->gadget;
  if (gadget == nullptr) return;
  // Cut before Dispose, so the ending gadget no longer writes to the node's word.
  gadget->SetOwnerSlot(nullptr);
  data->gadget = nullptr;
  if (data->view != nullptr) {
    data->view->Commit();
    // Detaches only if the view still holds this gadget.
    if (data->view->Gadget() == gadget) data->view->DetachDocument();
  }
  gadget->Dispose();
}

void* NodeGadgetWindowObject(CanvasNodeData* data) {
  // The cast fixes which base address the void pointer carries.
  return data->gadget != nullptr ? static_cast<intui_gui::IDC_NativeGadget*>(data->gadget->CanvasWindow()) : nullptr;
}

void* NodeGadgetObject(CanvasNodeData* data) { return data->gadget; }

}  // namespace canvas_editor_ns
