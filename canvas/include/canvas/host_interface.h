// IDC_GadgetHost: the interface through which gadgets, shapes, the
// dispatch functions and the window layer reach a canvas window's gadget
// host and its painter.
#ifndef CANVAS_HOST_INTERFACE_H_
#define CANVAS_HOST_INTERFACE_H_

#include <windows.h>

#include <cstdint>

#include "canvas/values.h"

namespace canvas_ns {

class T_CursorHandle;

// What the painter's font cache is asked for; cached by the object's
// identity, so a font description must stay unchanged while it is cached.
class IDC_FontSpec {
 public:
  virtual const char* FaceName() const = 0;
  virtual double Size() const = 0;
  virtual bool Bold() const = 0;
  virtual bool Italic() const = 0;

 protected:
  ~IDC_FontSpec() = default;
};

class T_Gadget;
class T_GadgetLink;
class T_GadgetIter;
class T_InputEvent;
class T_HandlerSet;

// The three listener lists, one per input family.
enum class T_ListenerList : int32_t { kPointer = 0, kKey = 1, kNotification = 2 };

class IDC_GadgetHost {
 public:
  // --- the painter's part (T_CanvasPainter)
  virtual HWND WindowHandle() = 0;
  virtual HDC AcquireDC() = 0;
  virtual void ReleaseDC(HDC dc) = 0;
  // Shows a pointer shape through the window object (null: the arrow).
  virtual bool ShowCursorHandle(HCURSOR cursor) = 0;
  // The area being painted (during a flush) or the visible area; borrowed,
  // null when the window object knows no visible area.
  virtual const T_GadRect* ClipRect() = 0;
  virtual void SetPaintingEnabled(bool enabled) = 0;
  virtual void Beep() = 0;
  virtual bool SetCursor(T_Own<T_CursorHandle> cursor) = 0;
  virtual T_Own<T_CursorHandle> TakeCursor() = 0;
  virtual T_CursorHandle* CurrentCursor() = 0;
  virtual void InvalidateErase(const T_GadRect* rect, const T_GadPoint* origin) = 0;
  virtual void Invalidate(const T_GadRect* rect, const T_GadPoint* origin) = 0;
  virtual void InvalidateMove(const T_GadRect* old_rect, const T_GadRect* new_rect, bool whole_old,
                              bool erase, const T_GadPoint* origin) = 0;
  virtual void FlushInvalidation() = 0;
  virtual void ReadUpdateRect() = 0;
  virtual HFONT GuiFontCache(const IDC_FontSpec* description) = 0;

  // --- the host's part (T_GadgetHost)
  // The offset from gadget to window coordinates.
  virtual T_Own<T_GadPoint> Origin() = 0;
  // The visible part of the canvas in gadget coordinates; borrowed.
  virtual const T_GadRect* VisibleArea() = 0;
  // The update the painter asks for while it flushes the erase area.
  virtual void UpdateArea(const T_GadRect& area) = 0;
  // The window was resized or shown/hidden (after the painter recorded the
  // window's extent).
  virtual void WindowSized() = 0;
  virtual void WindowShown(bool shown) = 0;

  virtual T_Own<T_Gadget> CreateGadget(int16_t depth) = 0;
  virtual T_Own<T_Gadget> CreateFreeGadget() = 0;
  virtual void RemoveGadget(T_Gadget* gadget) = 0;
  virtual T_Own<T_GadgetLink> AddListener(T_ListenerList list) = 0;
  virtual void RemoveListener(T_GadgetLink* link) = 0;
  virtual T_Own<T_GadgetIter> Listeners(T_ListenerList list) = 0;
  virtual T_Own<T_InputEvent> CreateEvent() = 0;
  virtual T_Own<T_HandlerSet> CreateHandlerSet() = 0;
  virtual void SetSortedInsertion(bool sorted) = 0;
  virtual void PaintGadgets() = 0;
  virtual void PaintFreeGadgets() = 0;
  virtual void PaintOverlays() = 0;
  // Redraws the rectangle (the whole visible area when null) with erase.
  virtual void InvalidateHostRect(const T_GadRect* rect) = 0;
  virtual void Dispose() = 0;

 protected:
  virtual ~IDC_GadgetHost() = default;
};

}  // namespace canvas_ns

#endif  // CANVAS_HOST_INTERFACE_H_
