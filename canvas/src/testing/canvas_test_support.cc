/*
 * Gives the canvas tests their surroundings: a memory window, a real window, a shape that notes
 * its drawings, a simple box element and the fixture that joins them. The fixture registers
 * element makers, creates a gadget host on the real window and hands that host to a new document.
 * Painting then runs from WM_PAINT through the host to the shapes. Several objects hold plain
 * pointers to one another, so the order of setup and teardown matters.
 */
#include "testing/canvas_test_support.h"

#include <algorithm>
#include <cstdio>

#include "canvaslogger/canvas_logger_controls.h"

namespace canvas_test {

T_MemoryWindow::T_MemoryWindow()
    : visible(T_GadRect::CreateRect(0, 0, 199, 149)), dc_(CreateCompatibleDC(nullptr)) {
  HDC screen = GetDC(nullptr);
  // The bitmap is made from the screen's context, because a fresh memory context holds a
  // monochrome bitmap and would pass that format on.
  bitmap_ = CreateCompatibleBitmap(screen, 200, 150);
  ::ReleaseDC(nullptr, screen);
  previous_ = SelectObject(dc_, bitmap_);
}

T_MemoryWindow::~T_MemoryWindow() {
  // The bitmap must be selected out of the context before it can be deleted, so the original
  // object goes back first.
  SelectObject(dc_, previous_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

namespace {

constexpr char kClassName[] = "canvasTestWindow";

void RegisterTestClass() {
  // The static initialiser runs once per process; registering the same class name a second time
  // would fail.
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

T_TestWindow::T_TestWindow() : visible_(T_GadRect::CreateRect(0, 0, 199, 149)) {
  RegisterTestClass();
  hwnd_ = CreateWindowExA(WS_EX_TOPMOST, kClassName, "canvas", WS_POPUP, 40, 40, 200, 150, nullptr,
                          nullptr, GetModuleHandleA(nullptr), nullptr);
  // The object pointer must be stored before Procedure is installed, since Procedure uses it
  // without a null check. Messages sent during creation go to DefWindowProcA, the class's own
  // procedure.
  SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
  // Shows the window without activating it, so the user's active window keeps the focus.
  ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
  Settle();
}

T_TestWindow::~T_TestWindow() { DestroyWindow(hwnd_); }

LRESULT CALLBACK T_TestWindow::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<T_TestWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // For this message wparam is the device context. The clip box is recorded, and DefWindowProcA
  // below then fills the background with the class brush.
  if (message == WM_ERASEBKGND) {
    RECT box{};
    GetClipBox(reinterpret_cast<HDC>(wparam), &box);
    self->paints.push_back({true, box});
  } else if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    // While paint_dc_ is set, AcquireDC() returns it instead of a new context, so the host paints
    // into the context of this WM_PAINT. It is cleared again after EndPaint, when the handle is no
    // longer valid.
    self->paint_dc_ = BeginPaint(hwnd, &ps);
    self->paints.push_back({false, ps.rcPaint});
    // Without a host the window is still validated by BeginPaint and EndPaint; otherwise WM_PAINT
    // would keep coming.
    if (self->host_ != nullptr) {
      self->host_->PaintFreeGadgets();
      self->host_->PaintGadgets();
      self->host_->PaintOverlays();
    }
    EndPaint(hwnd, &ps);
    self->paint_dc_ = nullptr;
    return 0;
  }
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// RDW_UPDATENOW makes the window erase and paint before the call returns, and the loop then
// handles what is waiting in the thread's queue. The records are cleared last because both steps
// can add to them.
void T_TestWindow::Settle() {
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  paints.clear();
  updates.clear();
}

COLORREF T_TestWindow::Pixel(int x, int y) {
  HDC dc = GetDC(hwnd_);
  const COLORREF colour = GetPixel(dc, x, y);
  ::ReleaseDC(hwnd_, dc);
  return colour;
}

bool T_TestWindow::WriteBitmap(const std::string& path) {
  RECT client{};
  GetClientRect(hwnd_, &client);
  const int width = client.right, height = client.bottom;
  // Rows of a DIB are padded to a multiple of 4 bytes. A width of 200 gives 600 as it is; a width
  // of 199 gives 597, rounded up to 600.
  const int stride = (width * 3 + 3) & ~3;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  std::vector<unsigned char> pixels(static_cast<size_t>(stride) * height);
  HDC dc = GetDC(hwnd_);
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context.
  SelectObject(memory, previous);
  const int rows = GetDIBits(memory, bitmap, 0, height, pixels.data(),
                             reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ::ReleaseDC(hwnd_, dc);
  // Checked after the GDI objects are released, so a failure leaks nothing.
  if (rows != height) return false;
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool ok = std::fwrite(&file, sizeof file, 1, out) == 1 && std::fwrite(&info, sizeof info, 1, out) == 1 &&
            std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
  // fclose comes first in the expression so that the file is closed even after a failed write. Its
  // own result counts too, because buffered data may fail to reach the disk only then.
  return std::fclose(out) == 0 && ok;
}

// The shape keeps the list by pointer and does not own it, so the list must outlive the shape and
// its clones.
T_Own<T_RecordingShape> T_RecordingShape::Create(IDC_GadgetHost* host, std::string name,
                                                 std::vector<std::string>* drawn) {
  T_Own<T_RecordingShape> shape(new T_RecordingShape(host));
  shape->name = std::move(name);
  shape->drawn = drawn;
  return shape;
}

// The copy writes into the same list under the same name, so its entries cannot be told from the
// original's. last_area starts empty again.
T_Own<T_Shape> T_RecordingShape::Clone() const {
  T_Own<T_RecordingShape> copy = Create(Host(), name, drawn);
  copy->CopyCommon(*this);
  return T_Own<T_Shape>(std::move(copy));
}

void T_RecordingShape::Draw(const T_ShapeRenderer&, const RECT& area, HDC) {
  last_area = area;
  drawn->push_back(name);
}

void T_RecordingShape::DrawOverlay(const T_ShapeRenderer&, const RECT&, HDC) {
  drawn->push_back("overlay " + name);
}

// The first call, without a buffer, returns the size needed; the second fills the string. That
// size includes a closing byte, which the resize drops, so it has to be at least 1.
std::string LoggedRecords() {
  std::string text(static_cast<size_t>(Logger_ReadRecords(nullptr, 0)), '\0');
  Logger_ReadRecords(text.data(), static_cast<int32_t>(text.size()));
  text.resize(text.size() - 1);
  return text;
}

bool SameRect(const RECT& a, const RECT& b) { return EqualRect(&a, &b) != FALSE; }

std::string Text(const RECT& r) {
  char text[64];
  std::snprintf(text, sizeof text, "(%ld, %ld, %ld, %ld)", r.left, r.top, r.right, r.bottom);
  return text;
}


// Clone() passes a null state, so the position is read only when there is one. A positioned
// element at (50, 40) starts with the box 45, 35, 55, 45.
T_TestElement* T_TestElement::Make(const T_DrawingState* state, const std::string& kind, bool positioned) {
  T_TestElement* element = new T_TestElement(state, 4);
  element->kind = kind;
  if (positioned && state != nullptr) element->SetPosition({state->position[0], state->position[1], 0});
  return element;
}

T_SceneElement* T_TestElement::Clone() {
  T_TestElement* copy = Make(nullptr, kind, false);
  CopyAppearanceTo(copy);
  // The box is copied directly, since SetPosition() would replace the box of a path with a 10 x 10
  // one. The drawn list and the finished value stay behind.
  copy->box = box;
  return copy;
}

void T_TestElement::AddPoint(const T_DrawingState&, const T_Point3& p) {
  // right < left marks the empty box. The first point makes a box of no size, which already counts
  // as filled; (3, 4) followed by (1, 9) gives 1, 4, 3, 9.
  if (box.right < box.left) {
    box = {p.x, p.y, p.x, p.y};
    return;
  }
  box.left = std::min(box.left, p.x), box.right = std::max(box.right, p.x);
  box.top = std::min(box.top, p.y), box.bottom = std::max(box.bottom, p.y);
}

// Edges count as inside. An empty box can never be hit, as no x is both at least left and at most
// right. The element's transform is not applied here.
bool T_TestElement::HitTest(const T_ElementHost*, const T_HitQuery* query) {
  return query->x >= box.left && query->x <= box.right && query->y >= box.top && query->y <= box.bottom;
}

void T_TestElement::SetPosition(const T_Point3& p) {
  // MoveBy() finds the centre again by adding 5 to left and top, so the two must change together.
  box = {p.x - 5, p.y - 5, p.x + 5, p.y + 5};
  MoveVisual(box.left, box.top);
}

bool T_TestElement::GetLocalBounds(T_DRect* out) {
  *out = box;
  return box.right >= box.left;
}

// An empty box is passed on untransformed, so the caller can still recognise it by right < left.
void T_TestElement::GetDocumentBounds(T_DRect* out) {
  *out = box.right >= box.left ? TransformRect(transform_, box) : box;
}

T_Own<T_Shape> T_TestElement::MakeShape(IDC_GadgetHost* host) {
  // The shape records into this element's own list, so the element must live as long as the shape
  // draws.
  T_Own<T_RecordingShape> shape = T_RecordingShape::Create(host, kind, &drawn);
  return T_Own<T_Shape>(shape.Take());
}

T_Own<T_GadRect> T_TestElement::ShapeRect() {
  // The casts drop the fraction towards zero, so 10.7 becomes 10 and -2.5 becomes -2.
  return MakeIntRect(static_cast<int32_t>(box.left), static_cast<int32_t>(box.top), static_cast<int32_t>(box.right),
                     static_cast<int32_t>(box.bottom));
}

const T_ElementMakers* TestElementMakers() {
  // The entries are matched to the struct's fields by their order alone. Path kinds and the edge
  // marker start empty and grow by AddPoint(); the others start with a box at the state's
  // position.
  static const T_ElementMakers makers = {
      [](const T_DrawingState& s) -> T_SceneElement* { return T_TestElement::Make(&s, "edge marker", false); },
      [](const T_DrawingState& s, bool closed) -> T_SceneElement* {
        return T_TestElement::Make(&s, closed ? "closed path" : "path", false);
      },
      [](const T_DrawingState& s) -> T_SceneElement* { return T_TestElement::Make(&s, "free path", false); },
      [](const T_DrawingState& s) -> T_SceneElement* { return T_TestElement::Make(&s, "marker", true); },
      [](const T_DrawingState& s) -> T_SceneElement* { return T_TestElement::Make(&s, "label", true); },
      [](const T_DrawingState& s, void*, bool owned) -> T_SceneElement* {
        return T_TestElement::Make(&s, owned ? "owned handle" : "handle", true);
      },
      [](const T_DrawingState& s, const void*) -> T_SceneElement* { return T_TestElement::Make(&s, "text", true); },
  };
  return &makers;
}

void DocumentOnWindowTest::SetUp() {
  SetElementMakers(makers_);
  gadgets_ = T_GadgetHost::Create(&window_);
  // A failure here leaves SetUp() before a document exists; TearDown() still runs and then resets
  // an empty reference.
  ASSERT_TRUE(gadgets_);
  window_.SetHost(gadgets_.Get());
  SetIdentity4(host_transform_);
  // The host record refers to gadgets_ and host_transform_ without owning them, and the document
  // gets its address, so all three have to outlive the document's use of them.
  host_ = {gadgets_.Get(), host_transform_, nullptr, {0, 1, 0, 0, 1}};
  doc_ = T_SceneDocument::Create();
  doc_->SetHost(&host_);
}

void DocumentOnWindowTest::TearDown() {
  // The document goes first, while its host and window still exist. The window then forgets the
  // host, because window_ is destroyed after gadgets_ and could otherwise paint through a dead
  // pointer.
  doc_.Reset();
  window_.SetHost(nullptr);
  SetElementMakers(nullptr);
}

}  // namespace canvas_test
