#include "node_gadget.h"

#include "canvas_log.h"

namespace canvas_editor_ns {

bool MakeNodeGadget(CanvasNodeData* data) {
  CANVAS_LOG("\aCanvasEditor: node %p: no canvas gadget can be made", static_cast<void*>(data));
  return false;
}

void DropNodeGadget(CanvasNodeData* data) { data->gadget = nullptr; }

void* NodeGadgetWindowObject(CanvasNodeData*) { return nullptr; }
void* NodeGadgetObject(CanvasNodeData* data) { return data->gadget; }

}  // namespace canvas_editor_ns
