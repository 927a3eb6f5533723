// What the canvas tests share: window objects for a host (one over a real
// window, one over a memory context), a shape kind that records its
// drawing, and the logger's records.
#ifndef CANVAS_SRC_CANVAS_TEST_SUPPORT_H_
#define CANVAS_SRC_CANVAS_TEST_SUPPORT_H_

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "canvas/gadget_host.h"
#include "canvas/scene_document.h"
#include "canvas/scene_element.h"
#include "canvas/shape.h"
#include "testing/heap_filler.h"
#include "kcom/component.h"
#include "veltratandem/canvas_identifiers.h"

namespace canvas_test {

using namespace canvas_ns;

// A window object over a memory drawing context and no window: what the
// host paints is recorded by the shapes, not shown.
class T_MemoryWindow : public IDC_CanvasWindowObject {
 public:
  T_MemoryWindow();
  ~T_MemoryWindow();
  HWND WindowHandle() override { return nullptr; }
  HDC AcquireDC() override { return dc_; }
  void ReleaseDC(HDC) override {}
  bool SetWindowCursor(HCURSOR cursor) override {
    cursors.push_back(cursor);
    return true;
  }
  T_Own<T_GadPoint> Origin() override { return T_GadPoint::CreatePoint(origin_x, origin_y); }
  const T_GadRect* VisibleArea() override { return visible.Get(); }
  void HostUpdate(const T_GadRect&) override {}

  int32_t origin_x = 0;
  int32_t origin_y = 0;
  T_Own<T_GadRect> visible;
  std::vector<HCURSOR> cursors;

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

// One WM_PAINT or WM_ERASEBKGND the test window received.
struct T_PaintRecord {
  bool erase;  // WM_ERASEBKGND (its clip box) or WM_PAINT (rcPaint)
  RECT rect;
};

// A window object over a real top-level window (200 x 150 client pixels,
// white background) whose WM_PAINT runs the host's three paint passes.
class T_TestWindow : public IDC_CanvasWindowObject {
 public:
  T_TestWindow();
  ~T_TestWindow();
  HWND WindowHandle() override { return hwnd_; }
  HDC AcquireDC() override { return paint_dc_ ? paint_dc_ : GetDC(hwnd_); }
  void ReleaseDC(HDC dc) override {
    if (dc != paint_dc_) ::ReleaseDC(hwnd_, dc);
  }
  bool SetWindowCursor(HCURSOR cursor) override {
    ::SetCursor(cursor ? cursor : LoadCursor(nullptr, IDC_ARROW));
    return true;
  }
  T_Own<T_GadPoint> Origin() override { return T_GadPoint::CreatePoint(0, 0); }
  const T_GadRect* VisibleArea() override { return visible_.Get(); }
  void HostUpdate(const T_GadRect& area) override {
    updates.push_back({area.Left(), area.Top(), area.Right(), area.Bottom()});
    if (on_update) on_update(area);
  }

  void SetHost(IDC_GadgetHost* host) { host_ = host; }
  // Paints what is pending and forgets what was recorded.
  void Settle();
  // The client area as 24-bit BMP file.
  bool WriteBitmap(const std::string& path);
  COLORREF Pixel(int x, int y);

  std::vector<T_PaintRecord> paints;
  std::vector<RECT> updates;  // gadget coordinates, inclusive
  std::function<void(const T_GadRect&)> on_update;

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  HWND hwnd_ = nullptr;
  HDC paint_dc_ = nullptr;
  IDC_GadgetHost* host_ = nullptr;
  T_Own<T_GadRect> visible_;
};

// A shape that records each drawing into a shared list, by its name.
class T_RecordingShape : public T_Shape {
 public:
  static T_Own<T_RecordingShape> Create(IDC_GadgetHost* host, std::string name,
                                        std::vector<std::string>* drawn);
  T_Own<T_Shape> Clone() const override;
  void Draw(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;
  void DrawOverlay(const T_ShapeRenderer& renderer, const RECT& area, HDC dc) override;

  std::string name;
  std::vector<std::string>* drawn;
  RECT last_area{};

 private:
  using T_Shape::T_Shape;
};

// A scene element for the tests: a box around its points (a positioned
// kind starts with a 10 x 10 box around the drawing state's position), hit
// inside the box, shown by a recording shape named by its kind.
class T_TestElement : public T_SceneElement {
 public:
  static T_TestElement* Make(const T_DrawingState* state, const std::string& kind, bool positioned);
  T_SceneElement* Clone() override;
  void AddPoint(const T_DrawingState&, const T_Point3& p) override;
  void Finish(int32_t a, int32_t, int32_t) override { finished = a; }
  bool HitTest(const T_ElementHost*, const T_HitQuery* query) override;
  void SetPosition(const T_Point3& p) override;
  void MoveBy(const T_Point3& d) override { SetPosition({box.left + 5 + d.x, box.top + 5 + d.y, 0}); }
  bool GetLocalBounds(T_DRect* out) override;
  void GetDocumentBounds(T_DRect* out) override;
  T_Own<T_Shape> MakeShape(IDC_GadgetHost* host) override;
  T_Own<T_GadRect> ShapeRect() override;

  std::string kind;
  T_DRect box{1, 0, -1, 0};  // empty until a point comes
  int32_t finished = -1;
  std::vector<std::string> drawn;

 private:
  using T_SceneElement::T_SceneElement;
};

// Element makers that make test elements (the kind names the maker).
const T_ElementMakers* TestElementMakers();

// A document made by the given makers on a host over a real window, as the
// view gives it.
class DocumentOnWindowTest : public testing::Test {
 protected:
  explicit DocumentOnWindowTest(const T_ElementMakers* makers) : makers_(makers) {}
  void SetUp() override;
  void TearDown() override;
  // The element's answer to a hit query at (x, y) on this host.
  bool Hits(T_SceneElement* element, double x, double y) {
    T_HitQuery query{nullptr, x, y, 0, 0, 0, kFilterAll};
    return element->HitTest(&host_, &query);
  }

  const T_ElementMakers* makers_;
  T_TestWindow window_;
  T_Own<T_GadgetHost> gadgets_;
  double host_transform_[16];
  T_ElementHost host_;
  T_Ref<T_SceneDocument> doc_;
};

// The logger's records, a line each.
std::string LoggedRecords();

// The count of a counted object, read by a raise and a release.
template <class T>
uint32_t RefCount(T* object) {
  object->AddRef();
  return object->Release();
}

// Dragged data as the companion hands it over: a position on screen and a
// place for the effect.
class TestDropData : public kcom::TComponent<TestDropData, canvas_ids_ns::IDC_DropPosition,
                                             canvas_ids_ns::IDC_DropEffect> {
 public:
  static const IDC_NamedGUID& ClassRecord() {
    static const IDC_NamedGUID record = {{0x2f0a51c3, 0x1b2e, 0x4c77, {0x9d, 0x10, 0x33, 0x41, 0x7a, 0x0e, 0x52, 0x91}},
                                         "canvas_test::TestDropData"};
    return record;
  }
  static kcom::T_ClassLock& ClassLock() { return CanvasLibraryLock(); }
  void ReadPosition(int32_t* px, int32_t* py) override { *px = x, *py = y; }
  void SetEffect(int32_t e) override { effects.push_back(e); }
  int32_t Effect() override { return effects.empty() ? 0 : effects.back(); }
  int32_t x = 0, y = 0;
  std::vector<int32_t> effects;
};

bool SameRect(const RECT& a, const RECT& b);
std::string Text(const RECT& r);

}  // namespace canvas_test

#endif  // CANVAS_SRC_CANVAS_TEST_SUPPORT_H_
