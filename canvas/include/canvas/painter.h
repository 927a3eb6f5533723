// The canvas painter: the part of a canvas window's gadget host that talks
// to GDI. Gadgets never draw or invalidate on their own; they report
// rectangles here, which are gathered in regions and handed to the window in
// one flush. The painter also keeps the pointer shape and a small cache of
// the fonts that text shapes ask for.
#ifndef CANVAS_PAINTER_H_
#define CANVAS_PAINTER_H_

#include <windows.h>

#include <cstdint>

#include "base/handles.h"
#include "canvas/host_interface.h"
#include "canvas/values.h"

namespace canvas_ns {

// The services of the window layer's window object that the host and its
// painter pass through.
class IDC_CanvasWindowObject {
 public:
  virtual HWND WindowHandle() = 0;
  // The drawing context of the window (the paint context while painting);
  // null when there is none. Each one is given back with ReleaseDC.
  virtual HDC AcquireDC() = 0;
  virtual void ReleaseDC(HDC dc) = 0;
  // Stores and shows the pointer shape (null: the arrow).
  virtual bool SetWindowCursor(HCURSOR cursor) = 0;
  // The scroll offset from gadget to window coordinates.
  virtual T_Own<T_GadPoint> Origin() = 0;
  // The visible part of the canvas in gadget coordinates; it stays at this
  // address while the window object lives. Null when unknown.
  virtual const T_GadRect* VisibleArea() = 0;
  // Runs the host's update for `area` (gadget coordinates) while the
  // painter flushes its erase area.
  virtual void HostUpdate(const T_GadRect& area) = 0;

 protected:
  ~IDC_CanvasWindowObject() = default;
};

// A counted pointer shape. A holder (T_Own) holds one reference; AddRef
// answers the same object with one more.
class T_CursorHandle : public intui_msg::IDC_SimplePoolObject {
 public:
  // A handle with one reference that does not own `cursor` (null: none).
  static T_Own<T_CursorHandle> Create(IDC_GadgetHost* owner, HCURSOR cursor);

  T_CursorHandle* AddRef() {
    ++count_;
    return this;
  }
  // The last release destroys an owned cursor and frees the object.
  void Release();
  void Dispose() { Release(); }
  // Asks the owner painter to show the cursor.
  bool Apply();

  void SetOwned(bool owns) { owns_ = owns; }
  HCURSOR Cursor() const { return cursor_; }
  int32_t RefCount() const { return count_; }

 private:
  T_CursorHandle(IDC_GadgetHost* owner, HCURSOR cursor) : owner_(owner), cursor_(cursor) {}
  IDC_GadgetHost* owner_;
  int32_t count_ = 1;
  bool owns_ = false;
  HCURSOR cursor_;
};

// The width and height of the canvas window that reported last, each in
// 1000..8000: the bounds of the canvas's drawing buffers.
int32_t CanvasExtentWidth();
int32_t CanvasExtentHeight();

class T_CanvasPainter : public virtual IDC_GadgetHost {
 public:
  static constexpr int kFontCacheSize = 8;

  HWND WindowHandle() override;
  HDC AcquireDC() override;
  void ReleaseDC(HDC dc) override;
  bool ShowCursorHandle(HCURSOR cursor) override;
  const T_GadRect* ClipRect() override;
  void SetPaintingEnabled(bool enabled) override { enabled_ = enabled; }
  void Beep() override;
  bool SetCursor(T_Own<T_CursorHandle> cursor) override;
  T_Own<T_CursorHandle> TakeCursor() override;
  T_CursorHandle* CurrentCursor() override;
  void InvalidateErase(const T_GadRect* rect, const T_GadPoint* origin) override;
  void Invalidate(const T_GadRect* rect, const T_GadPoint* origin) override;
  void InvalidateMove(const T_GadRect* old_rect, const T_GadRect* new_rect, bool whole_old,
                      bool erase, const T_GadPoint* origin) override;
  void FlushInvalidation() override;
  void ReadUpdateRect() override;
  HFONT GuiFontCache(const IDC_FontSpec* description) override;

  // Stores the client size of `window` in the process-wide extent.
  static void RecordExtent(HWND window);
  // The window notifications: the window's extent is recorded first, then
  // the host hears of it.
  void PainterSized();
  void PainterShown(bool shown);

  // What a test may look at: the collected regions (null when none), the
  // update rectangle and the font cache slot of a font description (-1 when
  // it is not cached).
  HRGN EraseRegion() const { return erase_.Get(); }
  HRGN NoEraseRegion() const { return no_erase_.Get(); }
  HRGN AfterPaintRegion() const { return after_paint_.Get(); }
  const T_GadRect* UpdateRect() const { return update_rect_.Get(); }
  int FontCacheSlotOf(const IDC_FontSpec* description) const;
  bool IsPainting() const { return painting_; }

 protected:
  explicit T_CanvasPainter(IDC_CanvasWindowObject* window);
  ~T_CanvasPainter() override;
  IDC_CanvasWindowObject* window() const { return window_; }

 private:
  struct T_FontEntry {
    T_GdiObject<HFONT> font;
    const IDC_FontSpec* key = nullptr;
  };

  // Adds the window rectangle of `rect` (shifted by `origin`, grown by one
  // pixel on every side) to `target`.
  void AddToRegion(T_GdiObject<HRGN>& target, const T_GadRect& rect, const T_GadPoint* origin,
                   int32_t extra_growth = 0);
  // Adds `part` (window coordinates) grown by one pixel on every side.
  void AddGrownRegion(T_GdiObject<HRGN>& target, HRGN part);
  bool Outside(const T_GadRect& rect);
  void SetUpdateRect(const RECT& window_rect);
  void EmptyFontCache();

  IDC_CanvasWindowObject* window_;
  T_Own<T_GadRect> update_rect_;
  const T_GadRect* visible_area_ = nullptr;
  T_Own<T_CursorHandle> default_cursor_;
  T_Own<T_CursorHandle> override_cursor_;
  bool painting_ = false;
  bool flushing_ = false;
  bool enabled_ = true;
  T_GdiObject<HRGN> erase_;
  T_GdiObject<HRGN> no_erase_;
  T_GdiObject<HRGN> after_paint_;
  T_GdiObject<HRGN> scratch_;
  T_FontEntry fonts_[kFontCacheSize];
};

}  // namespace canvas_ns

#endif  // CANVAS_PAINTER_H_
