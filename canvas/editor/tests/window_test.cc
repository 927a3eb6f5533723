// End to end: the companion opens the library, a canvas node gets its view
// and gadget through the node requests, the gadget's window goes into a
// plain host window, and a client draws a path through the flat interface,
// sees it on screen and is told of a click on it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "canvas_editor/library_names.h"
#include "editor_dll.h"
#include "gtest/gtest.h"
#include "gui/native_gadget.h"
#include "rzlibbase/base_context.h"
#include "veltra/veltra.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace canvas_editor_test {
namespace {

using namespace canvas_editor_ns;

LRESULT CALLBACK HostProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

HWND MakeHostWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA c{};
    c.lpfnWndProc = HostProcedure;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "CanvasEditorTestHost";
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    registered = RegisterClassA(&c) != 0;
  }
  HWND host = CreateWindowExA(0, "CanvasEditorTestHost", "canvas host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                              460, 380, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ShowWindow(host, SW_SHOWNORMAL);
  return host;
}

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    Sleep(20);
  }
}

// The window's client area as 32-bit pixels (blue, green, red, unused),
// top row first.
struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;

  static Capture Of(HWND window) {
    Capture capture;
    RECT client;
    GetClientRect(window, &client);
    capture.width = client.right;
    capture.height = client.bottom;
    capture.pixels.assign(static_cast<size_t>(capture.width) * capture.height, 0);
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, capture.width, capture.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, dc, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = capture.width;
    info.biHeight = -capture.height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    GetDIBits(memory, bitmap, 0, capture.height, capture.pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return capture;
  }

  // The first pixel of the colour, or false.
  bool Find(uint8_t r, uint8_t g, uint8_t b, POINT* at) const {
    const uint32_t wanted = (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if ((pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) == wanted) {
          *at = POINT{x, y};
          return true;
        }
    return false;
  }

  bool WriteBitmap(const std::string& path) const {
    FILE* out = fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = -height;
    info.biPlanes = 1;
    info.biBitCount = 32;
    const DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + bytes;
    const bool written = fwrite(&file, sizeof(file), 1, out) == 1 && fwrite(&info, sizeof(info), 1, out) == 1 &&
                         fwrite(pixels.data(), 1, bytes, out) == bytes;
    fclose(out);
    return written;
  }
};

// What the document listener heard; it declines everything (answers 0), so
// a press it is offered for capture goes on as a plain press.
struct Listened {
  std::vector<int32_t> actions;
  int32_t (*action_code)(CanvasEvent);
};

Listened* g_listened = nullptr;

int32_t RecordAction(CanvasEvent event, const void* functions) {
  EXPECT_NE(functions, nullptr) << "the library's function table";
  g_listened->actions.push_back(g_listened->action_code(event));
  return 0;
}

class CanvasEditorWindow : public ::testing::Test {
 protected:
  // Whatever the test left: the node, the host, the opened library.
  void TearDown() override {
    Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1);
    if (host_ != nullptr) DestroyWindow(host_);
    g_listened = nullptr;
    VeltraTandem_CloseLibraries();
    VeltraTandem_EnableTrace(0);
  }

  HWND host_ = nullptr;
  static constexpr char kNode[] = "/window/canvas";

  int Write(int32_t request, const void* data, int size) {
    return Veltra_Write_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
  }
  int Read(int32_t request, void* data, int size) {
    return Veltra_Read_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
  }

  // Through the opened library's function table: the node, its settings and
  // base, then its view and gadget; the gadget's window in a new host window.
  void MakeGadgetWindow(Veltra_Library library, CanvasView* view, intui_gui::IDC_NativeGadget** window) {
    void* const* table = Veltra_LibraryBase_j(library);
    ASSERT_NE(table, nullptr);
    // The node through the function table's generic slot 0.
    auto make_node = reinterpret_cast<int32_t (*)(Veltra_Iterator, Veltra_Path, const char*)>(table[8]);
    Veltra_MakeDirTree_tps(nullptr, nullptr, "/window/settings");
    ASSERT_EQ(make_node(nullptr, nullptr, kNode), 1);

    // Settings (8), base (5), gadget (1): view and gadget.
    main_ns::T_Base* base = RzLibBase_Base();
    Veltra_MakeDirTree_tps(nullptr, nullptr, "/env/application");
    ASSERT_EQ(Veltra_Set64Bit_tpsq(nullptr, nullptr, kApplicationBasePath, reinterpret_cast<intptr_t>(base)), 1);
    Veltra_Iterator settings = Veltra_AllocIterator_tps(nullptr, nullptr, "/window/settings");
    ASSERT_EQ(Write(kRequestSettings, &settings, 8), 1);
    ASSERT_EQ(Write(kRequestBase, &base, 8), 1);
    Veltra_Free_t(settings);
    int32_t unused = 0;
    ASSERT_EQ(Read(kRequestMakeGadget, &unused, 8), 1);
    ASSERT_EQ(Read(kRequestView, view, 8), 1);
    ASSERT_EQ(Read(kRequestWindow, window, 8), 1);
    ASSERT_NE(*window, nullptr);

    host_ = MakeHostWindow();
    ASSERT_NE(host_, nullptr);
    ASSERT_NE((*window)->CreateNativeWindow(host_), nullptr);
  }
};

TEST_F(CanvasEditorWindow, CompanionOpensTheLibraryAClientDrawsAPathAndHearsAClickOnIt) {
  VeltraTandem_EnableTrace(1);
  VeltraTandem_ClearTrace();
  Veltra_Library library = Veltra_OpenLibrary_ys(nullptr, kLibraryName);
  ASSERT_NE(library, nullptr);
  const std::vector<std::string> lines = veltratandem::TraceLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "tandem.Library_Open_y CanvasEditorLib -> 1"), lines.end());
  HMODULE module = LoadedEditor();
  ASSERT_NE(module, nullptr);

  CanvasView view = nullptr;
  intui_gui::IDC_NativeGadget* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeGadgetWindow(library, &view, &window));
  intui_gui::IDC_Box box{0, 0, 419, 319};
  window->SetBox(&box);
  window->Show(true);
  HWND canvas = window->GetHwnd();
  ASSERT_NE(canvas, nullptr);

  // The client's document.
  CanvasDocument document = CANVAS_BIND(module, NewSceneDocument)();
  ASSERT_NE(document, nullptr);
  auto begin_path = Bind<CanvasBeginPathFn>(module, "BeginPath");
  auto add_point = CANVAS_BIND(module, AddPoint);
  ASSERT_EQ(begin_path(document, 1, 0), 1);
  add_point(document, 40, 40);
  add_point(document, 200, 40);
  add_point(document, 200, 160);
  ASSERT_EQ(CANVAS_BIND(module, EndElement)(document, 0, 0, 0), 1);
  ASSERT_EQ(CANVAS_BIND(module, SetElementColorF)(document, 1, 1.0, 0.5, 0.0, 1.0), 1);
  CANVAS_BIND(module, SetElementWidth)(document, 1, 5);
  CANVAS_BIND(module, SetElementFlag4)(document, 1, 1);  // the element takes input
  Listened listened{{}, CANVAS_BIND(module, EventActionCode)};
  g_listened = &listened;
  CanvasListener listener = CANVAS_BIND(module, AddDocumentListener)(document, &RecordAction, nullptr);
  ASSERT_NE(listener, nullptr);
  ASSERT_EQ(CANVAS_BIND(module, AttachDocumentToLayer)(view, document, 1), 1);
  ASSERT_EQ(CANVAS_BIND(module, DocumentCallA)(document, 0, 0, 0), 1);

  InvalidateRect(canvas, nullptr, TRUE);
  UpdateWindow(host_);
  Pump(10);
  const Capture capture = Capture::Of(canvas);
  EXPECT_TRUE(capture.WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_editor_window.bmp"));
  // A 255, R 255, G 127, B 0: the path in that colour.
  POINT on_path{};
  ASSERT_TRUE(capture.Find(255, 127, 0, &on_path)) << "no pixel of the path's colour";

  // A click on the path: offered for capture (22), declined, then pressed (1).
  SendMessageA(canvas, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(on_path.x, on_path.y));
  SendMessageA(canvas, WM_LBUTTONUP, 0, MAKELPARAM(on_path.x, on_path.y));
  ASSERT_GE(listened.actions.size(), 2u);
  EXPECT_EQ(listened.actions[0], 22);
  EXPECT_EQ(listened.actions[1], 1);

  // The last-error word: 3 from a placement without neighbours, 0 again
  // after the next wrapper.
  auto last_error = CANVAS_BIND(module, QueryLastError);
  EXPECT_EQ(CANVAS_BIND(module, PlaceElementBetween)(document, 1, nullptr, 7, nullptr, -1), 0);
  EXPECT_EQ(last_error(), 3);
  EXPECT_EQ(CANVAS_BIND(module, SetNextId)(document, 2), 1);
  EXPECT_EQ(last_error(), 0);

  CANVAS_BIND(module, ReleaseListener)(listener);
  CANVAS_BIND(module, DetachDocumentFromLayer)(view, document, 1);
  CANVAS_BIND(module, ReleaseObject)(document);
  int32_t unused = 0;
  EXPECT_EQ(Read(kRequestDropGadget, &unused, 8), 1);
  EXPECT_EQ(Read(kRequestWindow, &window, 8), 0) << "the gadget went";
  EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1), 1);
}

// The library unloaded and loaded again in one process makes its windows
// again: the classes it registered went with it.
TEST_F(CanvasEditorWindow, TheLibraryLoadedAgainMakesItsWindowAgain) {
  for (int load = 0; load < 2; ++load) {
    SCOPED_TRACE(load);
    Veltra_Library library = Veltra_OpenLibrary_ys(nullptr, kLibraryName);
    ASSERT_NE(library, nullptr);
    CanvasView view = nullptr;
    intui_gui::IDC_NativeGadget* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(MakeGadgetWindow(library, &view, &window));
    int32_t unused = 0;
    EXPECT_EQ(Read(kRequestDropGadget, &unused, 8), 1);
    EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1), 1);
    DestroyWindow(host_);
    host_ = nullptr;
    EXPECT_EQ(VeltraTandem_CloseLibraries(), 1);
    EXPECT_EQ(LoadedEditor(), nullptr) << "unloaded";
  }
}

}  // namespace
}  // namespace canvas_editor_test
