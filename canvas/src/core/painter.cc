/*
 * Collects the parts of a window that need repainting in GDI regions and gives them to Windows in
 * one flush; it also holds the cursor and a small font cache. Boxes with inclusive edges are grown
 * and added to an erase region, a no-erase region or, while painting_ is set, an after-paint
 * region. FlushInvalidation draws the box of the erase region through UpdateArea, passes the
 * regions on in a fixed order and drops them. While flushing_ is set, update_rect_ replaces the
 * visible area as the clip.
 */
#include "canvas/painter.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

static_assert(sizeof(LOGFONTA) == 60, "the default font is read as a 60-byte LOGFONT");

// Both extents start at the lower limit, so a reader gets a value in range before a window is
// recorded. They are shared by the whole process, and the last RecordExtent wins.
std::atomic<int32_t> g_extent_width{1000};
std::atomic<int32_t> g_extent_height{1000};

// The default GUI font's LOGFONT, read once per process.
const LOGFONTA& DefaultLogFont() {
  static const LOGFONTA font = [] {
    LOGFONTA lf{};
    if (GetObjectA(GetStockObject(DEFAULT_GUI_FONT), 60, &lf) == 0) {
      CANVAS_LOG("\athe default GUI font cannot be read");
    }
    return lf;
  }();
  return font;
}

int32_t Limited(int32_t value) { return value < 1000 ? 1000 : value > 8000 ? 8000 : value; }

int32_t OriginX(const T_GadPoint* origin) { return origin ? origin->X() : 0; }
int32_t OriginY(const T_GadPoint* origin) { return origin ? origin->Y() : 0; }

}  // namespace

int32_t CanvasExtentWidth() { return g_extent_width.load(); }
int32_t CanvasExtentHeight() { return g_extent_height.load(); }

// ---------------------------------------------------------------------------
// T_CursorHandle

T_Own<T_CursorHandle> T_CursorHandle::Create(IDC_GadgetHost* owner, HCURSOR cursor) {
  auto* handle = new T_CursorHandle(owner, cursor);
  if (handle == nullptr) CANVAS_LOG("\aout of memory for a cursor handle");
  return T_Own<T_CursorHandle>(handle);
}

void T_CursorHandle::Release() {
  // The cursor is destroyed with the last reference only if owns_ is set; otherwise just the
  // handle object goes.
  if (--count_ > 0) return;
  if (owns_ && cursor_ != nullptr) DestroyCursor(cursor_);
  delete this;
}

bool T_CursorHandle::Apply() { return owner_ != nullptr && owner_->ShowCursorHandle(cursor_); }

// ---------------------------------------------------------------------------
// T_CanvasPainter

T_CanvasPainter::T_CanvasPainter(IDC_CanvasWindowObject* window)
    : window_(window),
      update_rect_(T_GadRect::CreateEmptyRect()),
      default_cursor_(T_CursorHandle::Create(this, nullptr)) {}

T_CanvasPainter::~T_CanvasPainter() {
  erase_.Reset();
  no_erase_.Reset();
  after_paint_.Reset();
  scratch_.Reset();
  EmptyFontCache();
  override_cursor_.Release();
  default_cursor_.Release();
  update_rect_.Release();
}

HWND T_CanvasPainter::WindowHandle() { return window_ ? window_->WindowHandle() : nullptr; }
HDC T_CanvasPainter::AcquireDC() { return window_ ? window_->AcquireDC() : nullptr; }
void T_CanvasPainter::ReleaseDC(HDC dc) {
  if (window_ && dc) window_->ReleaseDC(dc);
}
bool T_CanvasPainter::ShowCursorHandle(HCURSOR cursor) {
  return window_ != nullptr && window_->SetWindowCursor(cursor);
}

// During a flush the clip is the rectangle last stored by SetUpdateRect. At other times it is the
// visible area, which is fetched on first need and reused while the pointer stays set.
const T_GadRect* T_CanvasPainter::ClipRect() {
  if (flushing_) return update_rect_.Get();
  if (visible_area_ == nullptr) visible_area_ = VisibleArea();
  return visible_area_;
}

void T_CanvasPainter::Beep() { MessageBeep(static_cast<UINT>(-1)); }

// An empty handle removes the override, so the default cursor shows. The cursor is applied even if
// the handle is unchanged, and the result tells whether the window took it.
bool T_CanvasPainter::SetCursor(T_Own<T_CursorHandle> cursor) {
  if (cursor.Get() != override_cursor_.Get()) {
    override_cursor_ = std::move(cursor);
  }
  // A holder of the override itself gives its reference back here.
  T_CursorHandle* shown = override_cursor_ ? override_cursor_.Get() : default_cursor_.Get();
  return shown != nullptr && shown->Apply();
}

T_Own<T_CursorHandle> T_CanvasPainter::TakeCursor() {
  if (override_cursor_) {
    // The default is shown before the override leaves, so the window does not go on showing a
    // cursor the painter no longer holds.
    if (default_cursor_) default_cursor_->Apply();
    return std::move(override_cursor_);
  }
  return T_Own<T_CursorHandle>(default_cursor_ ? default_cursor_->AddRef() : nullptr);
}

T_CursorHandle* T_CanvasPainter::CurrentCursor() {
  return override_cursor_ ? override_cursor_.Get() : default_cursor_.Get();
}

void T_CanvasPainter::AddToRegion(T_GdiObject<HRGN>& target, const T_GadRect& rect,
                                  const T_GadPoint* origin, int32_t extra_growth) {
  // Right and bottom get one more than the margin because GDI regions exclude those edges. With no
  // extra growth, 10..19 becomes 9 to 21, which covers the pixels 9..20.
  const int32_t grow = 1 + extra_growth;
  const int left = rect.Left() + OriginX(origin) - grow;
  const int top = rect.Top() + OriginY(origin) - grow;
  const int right = rect.Right() + OriginX(origin) + 1 + grow;
  const int bottom = rect.Bottom() + OriginY(origin) + 1 + grow;
  if (!target) {
    target.Reset(CreateRectRgn(left, top, right, bottom));
    return;
  }
  // The scratch region is reshaped from call to call instead of being made anew; the union leaves
  // it free for the next box.
  if (!scratch_) {
    scratch_.Reset(CreateRectRgn(left, top, right, bottom));
  } else {
    SetRectRgn(scratch_.Get(), left, top, right, bottom);
  }
  if (scratch_) CombineRgn(target.Get(), target.Get(), scratch_.Get(), RGN_OR);
}

// The rectangle is compared before the origin is added, so it must be in the same coordinates as
// the visible area. During a flush nothing is held to be outside.
bool T_CanvasPainter::Outside(const T_GadRect& rect) {
  if (flushing_) return false;
  if (visible_area_ == nullptr) visible_area_ = VisibleArea();
  // Without a known visible area nothing can be told to lie outside it.
  return visible_area_ != nullptr && !rect.Intersects(*visible_area_);
}

void T_CanvasPainter::InvalidateErase(const T_GadRect* rect, const T_GadPoint* origin) {
  // An erase asked for while painting is dropped, not put off.
  if (!enabled_ || painting_ || rect == nullptr || Outside(*rect)) return;
  AddToRegion(erase_, *rect, origin);
}

void T_CanvasPainter::Invalidate(const T_GadRect* rect, const T_GadPoint* origin) {
  if (!enabled_ || rect == nullptr || Outside(*rect)) return;
  // Requests made while painting are kept apart so that the flush can cut them out of the area it
  // erases.
  AddToRegion(painting_ ? after_paint_ : no_erase_, *rect, origin);
}

void T_CanvasPainter::InvalidateMove(const T_GadRect* old_rect, const T_GadRect* new_rect,
                                     bool whole_old, bool erase, const T_GadPoint* origin) {
  // There is no visible-area test here, so a move out of sight is recorded too.
  if (!enabled_ || painting_ || old_rect == nullptr || new_rect == nullptr) return;
  if (whole_old && old_rect->Width() > 0 && old_rect->Height() > 0) {
    // The extra growth makes two pixels on each side: 10..19 becomes 8 to 22.
    AddToRegion(erase ? erase_ : no_erase_, *old_rect, origin, 1);
  }
  // The parts that changed are taken from the boxes themselves and then
  // grown by the one-pixel margin; differences of the grown boxes would be
  // off by one column (or row) on each side and leave stale pixels.
  const int32_t ox = OriginX(origin), oy = OriginY(origin);
  T_GdiObject<HRGN> old_region(CreateRectRgn(old_rect->Left() + ox, old_rect->Top() + oy,
                                             old_rect->Right() + 1 + ox, old_rect->Bottom() + 1 + oy));
  T_GdiObject<HRGN> new_region(CreateRectRgn(new_rect->Left() + ox, new_rect->Top() + oy,
                                             new_rect->Right() + 1 + ox, new_rect->Bottom() + 1 + oy));
  // CombineRgn needs a destination region that already exists, hence the empty one.
  T_GdiObject<HRGN> part(CreateRectRgn(0, 0, 0, 0));
  if (!old_region || !new_region || !part) return;
  // The newly covered part is drawn over; the uncovered part is erased.
  if (CombineRgn(part.Get(), new_region.Get(), old_region.Get(), RGN_DIFF) > NULLREGION) {
    // For a move from 10..19 to 11..20 the new part is column 20, which grows to 19 to 22.
    AddGrownRegion(no_erase_, part.Get());
  }
  // ERROR is 0 and NULLREGION is 1, so the comparison skips a failed call as well as an empty
  // difference.
  if (CombineRgn(part.Get(), old_region.Get(), new_region.Get(), RGN_DIFF) > NULLREGION) {
    AddGrownRegion(erase ? erase_ : no_erase_, part.Get());
  }
}

void T_CanvasPainter::AddGrownRegion(T_GdiObject<HRGN>& target, HRGN part) {
  // With no buffer the call returns the size needed. A diagonal move leaves an L-shaped part, and
  // growing its rectangles one by one keeps that shape where its bounding box would cover too
  // much.
  const DWORD size = GetRegionData(part, 0, nullptr);
  std::vector<unsigned char> bytes(size);
  auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
  if (size == 0 || GetRegionData(part, size, data) != size) return;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  for (DWORD i = 0; i < data->rdh.nCount; ++i) {
    // The exclusive edges become inclusive again because AddToRegion expects them so. The origin
    // is already in these coordinates and must not be added twice.
    T_Own<T_GadRect> rect = T_GadRect::CreateRect(rects[i].left, rects[i].top, rects[i].right - 1,
                                                  rects[i].bottom - 1);
    if (rect) AddToRegion(target, *rect, nullptr);
  }
}

void T_CanvasPainter::SetUpdateRect(const RECT& window_rect) {
  if (!update_rect_) return;  // the pool refused it at construction
  T_Own<T_GadPoint> origin = Origin();
  const int32_t ox = OriginX(origin.Get()), oy = OriginY(origin.Get());
  // Turns window coordinates with exclusive edges into the painter's own with inclusive ones: with
  // a zero origin, 9 to 12 becomes 9..11.
  update_rect_->SetLeft(window_rect.left - ox);
  update_rect_->SetTop(window_rect.top - oy);
  update_rect_->SetRight(window_rect.right - ox - 1);
  update_rect_->SetBottom(window_rect.bottom - oy - 1);
}

void T_CanvasPainter::ReadUpdateRect() {
  HWND window = WindowHandle();
  if (window == nullptr) return;
  RECT rect{};
  // The pending area must be read before UpdateWindow, which sends WM_PAINT at once; ClipRect can
  // then answer with it during that paint.
  GetUpdateRect(window, &rect, FALSE);
  SetUpdateRect(rect);
  UpdateWindow(window);
}

void T_CanvasPainter::FlushInvalidation() {
  HWND window = WindowHandle();
  // Leaving here keeps the collected regions, so they are flushed once painting is enabled again.
  if (!enabled_) return;
  flushing_ = true;
  if (window != nullptr) {
    EmptyFontCache();
    bool no_erase_given = false;
    if (no_erase_) {
      InvalidateRgn(window, no_erase_.Get(), FALSE);
      no_erase_given = true;
    }
    if (erase_) {
      RECT box{};
      GetRgnBox(erase_.Get(), &box);
      SetUpdateRect(box);
      // Only UpdateArea runs with painting_ set, so requests made from within it are dropped or go
      // to after_paint_.
      painting_ = true;
      if (update_rect_) UpdateArea(*update_rect_);
      painting_ = false;
      if (after_paint_) {
        // Drawn over, not erased: what arrived while painting must survive.
        InvalidateRgn(window, erase_.Get(), FALSE);
        // What was asked for during painting is taken out of the erase region, so the erasing pass
        // below cannot wipe it.
        CombineRgn(erase_.Get(), erase_.Get(), after_paint_.Get(), RGN_DIFF);
        ReadUpdateRect();
      } else if (no_erase_given) {
        // The areas that must not be erased are painted first: an invalidation with erase marks
        // the whole pending area for erasing, not just its own region.
        ReadUpdateRect();
      }
      InvalidateRgn(window, erase_.Get(), TRUE);
      ReadUpdateRect();
    } else if (no_erase_given) {
      ReadUpdateRect();
    }
  }
  // The regions are dropped even when there was no window to receive them.
  erase_.Reset();
  no_erase_.Reset();
  after_paint_.Reset();
  scratch_.Reset();
  flushing_ = false;
}

void T_CanvasPainter::EmptyFontCache() {
  for (T_FontEntry& entry : fonts_) {
    entry.font.Reset();
    entry.key = nullptr;
  }
}

int T_CanvasPainter::FontCacheSlotOf(const IDC_FontSpec* description) const {
  for (int i = 0; i < kFontCacheSize; ++i) {
    // Slots are matched by address, not by content. The null test keeps a null description from
    // matching an empty slot, whose key is null too.
    if (description != nullptr && fonts_[i].key == description) return i;
  }
  return -1;
}

HFONT T_CanvasPainter::GuiFontCache(const IDC_FontSpec* description) {
  const LOGFONTA& base = DefaultLogFont();
  // This font is not cached, so the caller must delete it. The fonts returned below belong to the
  // cache and are good only until EmptyFontCache runs, at the latest in the next flush that has a
  // window.
  if (description == nullptr) return CreateFontIndirectA(&base);
  const int cached = FontCacheSlotOf(description);
  if (cached >= 0) return fonts_[cached].font.Get();

  int slot = 0;
  while (slot < kFontCacheSize && fonts_[slot].key != nullptr) ++slot;
  // A full cache is emptied as a whole, which deletes the fonts handed out earlier.
  if (slot == kFontCacheSize) {
    EmptyFontCache();
    slot = 0;
  }
  LOGFONTA lf = base;
  const char* face = description->FaceName();
  std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
  // The last byte stays zero from the memset, so a name of 40 characters is cut to 31 and still
  // ends properly.
  if (face != nullptr) std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  // A size that no font can have keeps the default height rather than
  // overflowing the conversion.
  const double size = description->Size();
  // The cast cuts towards zero: -13.7 gives -13 and 20.9 gives 20.
  if (std::isfinite(size) && std::fabs(size) < 1e6) lf.lfHeight = static_cast<LONG>(size);
  if (description->Bold()) lf.lfWeight = 900;
  if (description->Italic()) lf.lfItalic = 1;
  HFONT font = CreateFontIndirectA(&lf);
  if (font == nullptr) {
    CANVAS_LOG("\aCreateFontIndirectA failed for \"%s\"", lf.lfFaceName);
    return nullptr;
  }
  // Stored only after success, so a failed font is tried again at the next request.
  fonts_[slot].font.Reset(font);
  fonts_[slot].key = description;
  return font;
}

void T_CanvasPainter::RecordExtent(HWND window) {
  RECT client{};
  // Without a readable client area the earlier extents stay.
  if (window == nullptr || !GetClientRect(window, &client)) return;
  g_extent_width.store(Limited(client.right - client.left));
  g_extent_height.store(Limited(client.bottom - client.top));
}

void T_CanvasPainter::PainterSized() {
  // Recorded first, so that WindowSized already sees the new extents.
  RecordExtent(WindowHandle());
  WindowSized();
}

void T_CanvasPainter::PainterShown(bool shown) {
  RecordExtent(WindowHandle());
  WindowShown(shown);
}

}  // namespace canvas_ns
