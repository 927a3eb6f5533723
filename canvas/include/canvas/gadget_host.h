// The gadget host: the root of a canvas window's windowless gadgets and
// input listeners, and (as its first base) the window's painter. Everything
// else in the library reaches it through IDC_GadgetHost.
#ifndef CANVAS_GADGET_HOST_H_
#define CANVAS_GADGET_HOST_H_

#include <windows.h>

#include <cstdint>

#include "canvas/painter.h"
#include "canvas/ref_list.h"

namespace canvas_ns {

class T_GadgetHost : public T_CanvasPainter, public virtual IDC_GadgetHost {
 public:
  // Null when the pool is exhausted.
  static T_Own<T_GadgetHost> Create(IDC_CanvasWindowObject* window);

  T_Own<T_GadPoint> Origin() override;
  const T_GadRect* VisibleArea() override;
  void UpdateArea(const T_GadRect& area) override;
  void WindowSized() override {}
  void WindowShown(bool) override {}

  T_Own<T_Gadget> CreateGadget(int16_t depth) override;
  T_Own<T_Gadget> CreateFreeGadget() override;
  void RemoveGadget(T_Gadget* gadget) override;
  T_Own<T_GadgetLink> AddListener(T_ListenerList list) override;
  void RemoveListener(T_GadgetLink* link) override;
  T_Own<T_GadgetIter> Listeners(T_ListenerList list) override;
  T_Own<T_InputEvent> CreateEvent() override;
  T_Own<T_HandlerSet> CreateHandlerSet() override;
  void SetSortedInsertion(bool sorted) override { sorted_ = sorted; }
  void PaintGadgets() override;
  void PaintFreeGadgets() override;
  void PaintOverlays() override;
  void InvalidateHostRect(const T_GadRect* rect) override;
  void Dispose() override { delete this; }

 protected:
  explicit T_GadgetHost(IDC_CanvasWindowObject* window) : T_CanvasPainter(window) {}
  ~T_GadgetHost() override;

 private:
  enum class T_Pass { kPainted, kFree, kOverlay };
  void RunPass(const T_RefList& list, T_Pass pass);
  T_RefList& ListenerList(T_ListenerList list);

  T_RefList painted_;
  T_RefList free_;
  T_RefList pointer_listeners_;
  T_RefList key_listeners_;
  T_RefList notification_listeners_;
  bool sorted_ = false;
};

}  // namespace canvas_ns

#endif  // CANVAS_GADGET_HOST_H_
