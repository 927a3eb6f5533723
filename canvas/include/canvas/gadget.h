// Windowless gadgets: what the gadget host paints. A gadget holds a shape
// (its model), a visible flag and a depth; scene elements give it a shape,
// then show, move, resize and hide it through the functions below.
#ifndef CANVAS_GADGET_H_
#define CANVAS_GADGET_H_

#include <cstdint>

#include "base/string.h"
#include "canvas/shape.h"
#include "canvas/values.h"

namespace canvas_ns {

class IDC_GadgetHost;
class T_GadgetHost;

class T_Gadget : public intui_msg::IDC_SimplePoolObject {
 public:
  // Asks the owner host to remove the gadget, then destroys it and its model.
  void Dispose();

  T_Shape* GetModel() const { return model_.Get(); }
  T_Own<T_Shape> TakeModel() { return std::move(model_); }
  void SetModel(T_Own<T_Shape> model) { model_ = std::move(model); }

  bool IsVisible() const { return visible_; }
  // A change shows or hides the model through its renderer (once per change).
  void SetVisible(bool visible);
  int16_t GetDepth() const { return depth_; }

  // A renderer whose origin is the host's; null without a model.
  T_Own<T_ShapeRenderer> CreateRenderer();
  T_Own<T_ShapeHitArea> CreateHitArea();

  // Set by the host that lists the gadget; cleared when it removes it.
  void SetOwner(IDC_GadgetHost* owner) { owner_ = owner; }
  IDC_GadgetHost* Owner() const { return owner_; }

 private:
  friend class T_GadgetHost;
  T_Gadget(T_GadgetHost* creator, int16_t depth) : creator_(creator), depth_(depth) {}
  ~T_Gadget() = default;

  T_Own<T_Shape> model_;
  bool visible_ = false;
  T_GadgetHost* creator_;
  int16_t depth_;
  IDC_GadgetHost* owner_ = nullptr;
};

// Places the model's box with its top-left corner at `point`, keeping its size.
void MoveGadgetTo(T_Gadget* gadget, const T_GadPoint* point);
// Gives the model's box `size`, keeping its top-left corner.
void ResizeGadget(T_Gadget* gadget, const T_GadPoint* size);
// Resizes the gadget to the natural size of its content.
void FitGadgetToContent(T_Gadget* gadget);
// Gives a text model a new text.
void SetGadgetText(T_Gadget* gadget, const char* text, CodePageSelector selector);

}  // namespace canvas_ns

#endif  // CANVAS_GADGET_H_
