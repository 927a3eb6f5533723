/*
 * Changes a gadget's visibility, box and text, and tells a renderer about each change so that the
 * display can follow. Renderers are made from the model for one change and then dropped. The order
 * matters throughout: a renderer needs the model in place, and it is told of a new box before the
 * model stores it.
 */
#include "canvas/gadget.h"

#include "canvas/gadget_host.h"

namespace canvas_ns {

void T_Gadget::Dispose() {
  // Taken off the owner's list before the delete, so the owner keeps no pointer to a freed gadget.
  if (owner_ != nullptr) owner_->RemoveGadget(this);
  owner_ = nullptr;
  delete this;
}

void T_Gadget::SetVisible(bool visible) {
  if (visible == visible_) return;
  // The renderer is called while visible_ still has its old value; without a model there is no
  // renderer and only the flag changes.
  if (T_Own<T_ShapeRenderer> renderer = CreateRenderer()) {
    if (visible) {
      renderer->Shown();
    } else {
      renderer->Hidden();
    }
  }
  visible_ = visible;
}

T_Own<T_ShapeRenderer> T_Gadget::CreateRenderer() {
  if (!model_) return T_Own<T_ShapeRenderer>();
  T_Own<T_ShapeRenderer> renderer = model_->CreateRenderer();
  // Without a creator the renderer keeps the origin it was made with.
  if (renderer && creator_ != nullptr) renderer->SetOrigin(creator_->Origin());
  return renderer;
}

T_Own<T_ShapeHitArea> T_Gadget::CreateHitArea() {
  return model_ ? model_->CreateHitArea() : T_Own<T_ShapeHitArea>();
}

namespace {

enum class T_BoxChange { kMove, kResize };

// The common steps of moving and resizing: a new box made from the old one,
// the change invalidated while the gadget is visible, the box stored.
void ChangeBox(T_Gadget* gadget, const T_GadPoint* value, T_BoxChange change) {
  if (gadget == nullptr || value == nullptr || gadget->GetModel() == nullptr) return;
  const T_GadRect* old_box = gadget->GetModel()->GetShapeBox();
  if (old_box != nullptr) {
    // A move compares the corner and a resize the size; if nothing differs, nothing is
    // invalidated.
    const bool unchanged =
        change == T_BoxChange::kMove
            ? old_box->Left() == value->X() && old_box->Top() == value->Y()
            : old_box->Width() == value->X() && old_box->Height() == value->Y();
    if (unchanged) return;
  }
  // The old box belongs to the model, which this local keeps alive while the box is cloned.
  T_Own<T_Shape> model = gadget->TakeModel();
  T_Own<T_GadRect> box = old_box ? old_box->Clone() : T_GadRect::CreateEmptyRect();
  if (box) {
    if (change == T_BoxChange::kMove) {
      box->MoveTo(*value);
    } else {
      box->SetSize(*value);
    }
  }
  // The model goes back first, because CreateRenderer needs it, and it goes back even when no box
  // could be made.
  gadget->SetModel(std::move(model));
  if (!box) return;
  if (gadget->IsVisible()) {
    if (T_Own<T_ShapeRenderer> renderer = gadget->CreateRenderer()) {
      // The model still holds the old box here, so the renderer can know both the old area and the
      // new one.
      renderer->InvalidateChange(true, box.Get());
    }
  }
  gadget->GetModel()->SetShapeBox(std::move(box));
}

}  // namespace

void MoveGadgetTo(T_Gadget* gadget, const T_GadPoint* point) {
  ChangeBox(gadget, point, T_BoxChange::kMove);
}

void ResizeGadget(T_Gadget* gadget, const T_GadPoint* size) {
  ChangeBox(gadget, size, T_BoxChange::kResize);
}

void FitGadgetToContent(T_Gadget* gadget) {
  if (gadget == nullptr || gadget->GetModel() == nullptr) return;
  T_Own<T_GadPoint> size;
  // Without a hit area the size stays null, and ResizeGadget then does nothing.
  if (T_Own<T_ShapeHitArea> area = gadget->CreateHitArea()) size = area->NaturalSize();
  ResizeGadget(gadget, size.Get());
}

void SetGadgetText(T_Gadget* gadget, const char* text, CodePageSelector selector) {
  if (gadget == nullptr) return;
  const bool visible = gadget->IsVisible();
  // Made before the model is taken out, since afterwards no renderer could be created. The same
  // one hides the old text and shows the new.
  T_Own<T_ShapeRenderer> renderer = gadget->CreateRenderer();
  if (visible && renderer) renderer->Hidden();
  T_Own<T_Shape> model = gadget->TakeModel();
  if (model) {
    model->SetText(text, selector);
    gadget->SetModel(std::move(model));
    if (visible && renderer) renderer->Shown();
  }
}

}  // namespace canvas_ns
