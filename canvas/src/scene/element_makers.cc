/*
 * Hands out one shared table of small functions, each of which turns a drawing state into a scene
 * element by calling an element class's Make. Whoever holds the table can create elements without
 * naming their classes.
 */
#include "canvas/element_makers.h"

#include "canvas/edge_marker.h"
#include "canvas/handle_element.h"
#include "canvas/path_element.h"
#include "canvas/point_marker.h"
#include "canvas/text_elements.h"

namespace canvas_ns {

const T_ElementMakers* SceneElementMakers() {
  static const T_ElementMakers makers = {
      [](const T_DrawingState& s) -> T_SceneElement* { return T_EdgeMarkerElement::Make(s); },
      [](const T_DrawingState& s, bool closed) -> T_SceneElement* { return T_PathElement::Make(s, closed); },
      [](const T_DrawingState& s) -> T_SceneElement* { return T_FreePathElement::Make(s); },
      [](const T_DrawingState& s) -> T_SceneElement* { return T_PointMarkerElement::Make(s); },
      [](const T_DrawingState& s) -> T_SceneElement* { return T_LabelElement::Make(s); },
      [](const T_DrawingState& s, void* handle, bool owned) -> T_SceneElement* {
        // The handle comes untyped, and static_cast takes the caller's word that it points to an
        // LyhHandle.
        return T_HandleElement::Make(s, static_cast<LyhHandle*>(handle), owned);
      },
      [](const T_DrawingState& s, const void* data) -> T_SceneElement* {
        return T_TextElement::Make(s, static_cast<const T_TextElementData*>(data));
      },
  };
  return &makers;
}

}  // namespace canvas_ns
