// What the view keeps of its preview until the preview state joins it: the
// picture rectangle, the origin and inset the clamp writes, the zoom and
// scale pairs, and the link through which the content group publishes its
// matrix.
#ifndef CANVAS_VIEW_PREVIEW_H_
#define CANVAS_VIEW_PREVIEW_H_

#include <cstdint>

#include "canvas/scene_links.h"

namespace canvas_ns {

class IDC_CanvasWindow;
class T_TransformGroup;

class T_ViewPreview {
 public:
  // Left, top, right, bottom (inclusive).
  int32_t picture[4] = {0, 0, 660, 500};
  int32_t origin_x = 0, origin_y = 0, inset_x = 0, inset_y = 0;
  double zoom_x = 1.0, zoom_y = 1.0;
  double scale_x = 1.0, scale_y = 1.0;
  T_TransformGroup* content_group = nullptr;
  IDC_CanvasWindow* window = nullptr;
  IDC_Unknown* settings = nullptr;  // counted
  T_ViewContext link{};
  int32_t layouts = 0;
  int32_t settings_loads = 0;

  ~T_ViewPreview() {
    if (settings != nullptr) settings->Release();
  }
  void LayoutPreview() { ++layouts; }
  void LoadPreviewSettings() { ++settings_loads; }
  bool HasWindowTarget() const { return false; }
};

}  // namespace canvas_ns

#endif  // CANVAS_VIEW_PREVIEW_H_
