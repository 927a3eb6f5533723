// T_HandleElement: a handle of the outside layout-handle library (laid-out
// text and the like) placed in the scene. It keeps no visual: the view
// context's immediate-mode renderer draws it on every relayout. Its box
// comes from evaluating the handle.
#ifndef CANVAS_HANDLE_ELEMENT_H_
#define CANVAS_HANDLE_ELEMENT_H_

#include "canvas/scene_element.h"
#include "canvaslayout/layout.h"

namespace canvas_ns {

class T_HandleElement : public T_SceneElement {
 public:
  // A new element (count 0) at the drawing state's position that borrows
  // the handle, or owns it (releases it with itself, clones it with itself).
  static T_HandleElement* Make(const T_DrawingState& state, LyhHandle* handle, bool owned);

  T_SceneElement* Clone() override;
  // Drawn by the renderer on relayout: no visual in the host.
  void Realize() override {}
  void Relayout() override;
  bool SetFlag5(bool flag) override;
  bool IsVisible() override { return visible_ != 0; }
  void SetPosition(const T_Point3& p) override;
  void MoveBy(const T_Point3& d) override;
  bool GetLocalBounds(T_DRect* out) override;
  void GetDocumentBounds(T_DRect* out) override;

  LyhHandle* Handle() const { return handle_; }
  bool OwnsHandle() const { return owns_; }
  bool BoxValid() const { return box_valid_; }
  // The cached box as it stands, without evaluating.
  const T_DRect& CachedBox() const { return box_; }
  double X() const { return x_; }
  double Y() const { return y_; }

 private:
  T_HandleElement(const T_DrawingState* state, LyhHandle* handle, bool owned);
  ~T_HandleElement() override;
  void Evaluate();
  void EnsureBox() {
    if (!box_valid_) Evaluate();
  }
  void InvalidateBox();
  void MoveTo(double x, double y);

  LyhHandle* handle_;
  double x_ = 0, y_ = 0;
  T_DRect box_ = {0, 0, 0, 0};
  bool box_valid_ = false;
  bool owns_;
};

}  // namespace canvas_ns

#endif  // CANVAS_HANDLE_ELEMENT_H_
