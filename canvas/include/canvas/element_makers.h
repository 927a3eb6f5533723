// The makers of the element classes this library holds, for the scene
// document (SetElementMakers).
#ifndef CANVAS_ELEMENT_MAKERS_H_
#define CANVAS_ELEMENT_MAKERS_H_

#include "canvas/scene_document.h"

namespace canvas_ns {

const T_ElementMakers* SceneElementMakers();

}  // namespace canvas_ns

#endif  // CANVAS_ELEMENT_MAKERS_H_
