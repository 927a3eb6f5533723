// The canvas gadget of a canvas node, as the node's driver makes, asks and
// drops it.
#ifndef CANVAS_EDITOR_SRC_NODE_GADGET_H_
#define CANVAS_EDITOR_SRC_NODE_GADGET_H_

#include "registry.h"

namespace canvas_editor_ns {

// Makes the node's gadget for its view and base, attaches it to the view
// and points its back link at `data`; false when it cannot be made.
bool MakeNodeGadget(CanvasNodeData* data);
// Clears the gadget's back link, updates and detaches the view and forgets
// the gadget.
void DropNodeGadget(CanvasNodeData* data);
// The gadget's window object, and the gadget as the application uses it.
void* NodeGadgetWindowObject(CanvasNodeData* data);
void* NodeGadgetObject(CanvasNodeData* data);

}  // namespace canvas_editor_ns

#endif  // CANVAS_EDITOR_SRC_NODE_GADGET_H_
