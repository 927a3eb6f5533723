/*
 * Keeps the gadgets, listener links and factories of one canvas window and runs the paint passes
 * over them. Gadgets go into either the painted list, in depth or creation order, or the free
 * list, and those lists refer to gadgets that the caller owns. A pass walks one list, picks the
 * visible gadgets whose box meets the clip, and has a fresh renderer draw each one. Calls about
 * position and area go to the window, with fallbacks when there is none.
 */
#include "canvas/gadget_host.h"

#include "canvas/dispatch.h"
#include "canvas/gadget.h"
#include "core/canvas_log.h"

namespace canvas_ns {

T_Own<T_GadgetHost> T_GadgetHost::Create(IDC_CanvasWindowObject* window) {
  auto* host = new T_GadgetHost(window);
  if (host == nullptr) CANVAS_LOG("\aout of memory for a gadget host");
  return T_Own<T_GadgetHost>(host);
}

T_GadgetHost::~T_GadgetHost() {
  pointer_listeners_.Clear();
  key_listeners_.Clear();
  notification_listeners_.Clear();
  free_.Clear();
  painted_.Clear();
}

T_Own<T_GadPoint> T_GadgetHost::Origin() {
  T_Own<T_GadPoint> origin = window() ? window()->Origin() : T_Own<T_GadPoint>();
  return origin ? std::move(origin) : T_GadPoint::CreatePoint(0, 0);
}

const T_GadRect* T_GadgetHost::VisibleArea() { return window() ? window()->VisibleArea() : nullptr; }

void T_GadgetHost::UpdateArea(const T_GadRect& area) {
  if (window()) window()->HostUpdate(area);
}

T_Own<T_Gadget> T_GadgetHost::CreateGadget(int16_t depth) {
  T_Own<T_Gadget> gadget(new T_Gadget(this, depth));
  if (!gadget) {
    CANVAS_LOG("\aout of memory for a gadget");
    return gadget;
  }
  // A null position appends at the tail, which is the case for unsorted hosts and for a depth that
  // no listed gadget exceeds.
  T_RefNode* at = nullptr;
  if (sorted_) {
    // Before the first deeper gadget: equal depths keep creation order.
    for (at = painted_.First(); at; at = painted_.Next(at)) {
      if (static_cast<T_Gadget*>(at->ref)->GetDepth() > depth) break;
    }
  }
  // The owner is set only once the gadget is listed, so a failed insertion drops a gadget that has
  // no owner yet.
  if (painted_.InsertBefore(at, gadget.Get()) == nullptr) return T_Own<T_Gadget>();
  gadget->SetOwner(this);
  return gadget;
}

T_Own<T_Gadget> T_GadgetHost::CreateFreeGadget() {
  T_Own<T_Gadget> gadget(new T_Gadget(this, 0));
  if (!gadget) {
    CANVAS_LOG("\aout of memory for a gadget");
    return gadget;
  }
  if (free_.AddTail(gadget.Get()) == nullptr) return T_Own<T_Gadget>();
  gadget->SetOwner(this);
  return gadget;
}

void T_GadgetHost::RemoveGadget(T_Gadget* gadget) {
  if (gadget == nullptr) return;
  // Hiding comes first, while the gadget still has its owner, so that its area is erased on this
  // host.
  gadget->SetVisible(false);
  if (painted_.Remove(gadget) || free_.Remove(gadget)) gadget->SetOwner(nullptr);
}

T_RefList& T_GadgetHost::ListenerList(T_ListenerList list) {
  switch (list) {
    case T_ListenerList::kKey: return key_listeners_;
    case T_ListenerList::kNotification: return notification_listeners_;
    case T_ListenerList::kPointer: break;
  }
  // The pointer list also serves any value outside the enumeration, so the reference returned is
  // valid in every case.
  return pointer_listeners_;
}

T_Own<T_GadgetLink> T_GadgetHost::AddListener(T_ListenerList list) {
  T_Own<T_GadgetLink> link(new T_GadgetLink(this));
  if (!link) {
    CANVAS_LOG("\aout of memory for a listener link");
    return link;
  }
  // Adding at the head makes iteration run from the newest listener to the oldest.
  if (ListenerList(list).AddHead(link.Get()) == nullptr) {
    link->ClearOwner();
    link.Release();
  }
  return link;
}

void T_GadgetHost::RemoveListener(T_GadgetLink* link) {
  if (link == nullptr) return;
  // The link does not say which list holds it, so each is tried; a link is added to one list only,
  // and the search ends at the first hit.
  for (T_RefList* list : {&pointer_listeners_, &key_listeners_, &notification_listeners_}) {
    if (list->Remove(link)) {
      link->ClearOwner();
      return;
    }
  }
}

T_Own<T_GadgetIter> T_GadgetHost::Listeners(T_ListenerList list) {
  return T_GadgetIter::Create(&ListenerList(list), T_GadgetIter::T_Kind::kLinks);
}

T_Own<T_InputEvent> T_GadgetHost::CreateEvent() {
  T_Own<T_InputEvent> event(new T_InputEvent(this));
  if (!event) CANVAS_LOG("\aout of memory for an input event");
  return event;
}

T_Own<T_HandlerSet> T_GadgetHost::CreateHandlerSet() {
  T_Own<T_HandlerSet> set(new T_HandlerSet(this));
  if (!set) CANVAS_LOG("\aout of memory for a handler set");
  return set;
}

void T_GadgetHost::RunPass(const T_RefList& list, T_Pass pass) {
  const T_GadRect* clip = ClipRect();
  for (T_RefNode* node = list.First(); node; node = list.Next(node)) {
    auto* gadget = static_cast<T_Gadget*>(node->ref);
    T_Shape* model = gadget->GetModel();
    if (!gadget->IsVisible() || model == nullptr) continue;
    // Without a clip every boxed gadget passes the test below; without a box only the free pass
    // goes on.
    const T_GadRect* box = model->GetShapeBox();
    // A free gadget without a box is painted over the whole clip rectangle.
    if (box == nullptr ? pass != T_Pass::kFree : (clip != nullptr && !box->Intersects(*clip))) continue;
    T_Own<T_ShapeRenderer> renderer = gadget->CreateRenderer();
    if (!renderer) continue;
    if (pass == T_Pass::kOverlay) {
      renderer->PaintOverlay();
      continue;
    }
    renderer->SetClip(clip);
    if (pass == T_Pass::kFree && box == nullptr) renderer->SetBounds(clip);
    renderer->Paint();
  }
}

void T_GadgetHost::PaintGadgets() { RunPass(painted_, T_Pass::kPainted); }
void T_GadgetHost::PaintFreeGadgets() { RunPass(free_, T_Pass::kFree); }
void T_GadgetHost::PaintOverlays() { RunPass(painted_, T_Pass::kOverlay); }

void T_GadgetHost::InvalidateHostRect(const T_GadRect* rect) {
  // A null rectangle stands for the whole visible area, and without a window there is nothing to
  // invalidate.
  const T_GadRect* area = rect ? rect : VisibleArea();
  if (area == nullptr) return;
  T_Own<T_GadPoint> origin = Origin();
  InvalidateErase(area, origin.Get());
}

}  // namespace canvas_ns
