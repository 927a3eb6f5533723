// End to end: the companion opens the library, a canvas node gets its view
// and gadget through the node requests, the gadget's window goes into a
// plain host window, and a client draws a path through the flat interface,
// sees it on screen, sees its later changes without any input, is told of a
// click on it and hears characters typed into the canvas.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "canvas/src/testing/heap_filler.h"
#include "canvas_editor/library_names.h"
#include "editor_dll.h"
#include "gtest/gtest.h"
#include "gui/native_gadget.h"
#include "rzlibbase/base_context.h"
#include "veltra/testing/call_watch.h"
#include "veltra/veltra.h"
#include "veltratandem/canvas_identifiers_controls.h"
#include "veltratandem/tandem_controls.h"
#include "veltratandem/veltratandem.h"

namespace canvas_editor_test {
namespace {

using namespace canvas_editor_ns;

LRESULT CALLBACK HostProcedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(hwnd, message, wparam, lparam);
}

// The host away from the cursor, so that nothing but the library itself
// repaints the canvas: no pointer move reaches it.
POINT HostCorner() {
  POINT cursor{0, 0};
  GetCursorPos(&cursor);
  return POINT{cursor.x < 520 && cursor.y < 440 ? 520 : 0, 0};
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
  const POINT corner = HostCorner();
  HWND host = CreateWindowExA(0, "CanvasEditorTestHost", "canvas host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              corner.x, corner.y, 460, 380, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ShowWindow(host, SW_SHOWNORMAL);
  return host;
}

// The host's message loop, as a Unicode program runs it: what a user types
// reaches the windows as UTF-16.
void PumpOnce() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

void Pump(int rounds) {
  for (int i = 0; i < rounds; ++i) {
    PumpOnce();
    Sleep(20);
  }
}

// Pumps until `done` answers true or `seconds` passed; the seconds it took,
// or a negative number when it never did.
template <class Done>
double PumpUntil(double seconds, Done done) {
  const DWORD start = GetTickCount();
  for (;;) {
    PumpOnce();
    const double elapsed = (GetTickCount() - start) / 1000.0;
    if (done()) return elapsed;
    if (elapsed > seconds) return -1.0;
    Sleep(10);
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

// What the client's character listener heard, and the text it keeps for its
// label (UTF-8, as the label is told).
struct Typed {
  std::vector<int32_t> characters;
  std::string text;
  CanvasDocument document = nullptr;
  int32_t (*event_char)(CanvasEvent) = nullptr;
  int32_t (*set_text)(CanvasDocument, int32_t, const char*, int32_t, int32_t) = nullptr;
};

Typed* g_typed = nullptr;
constexpr int32_t kLabelId = 2;
constexpr int32_t kUtf8Text = 2;  // the text option: UTF-8

void AppendUtf8(std::string* text, int32_t c) {
  if (c < 0x80) {
    text->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    text->push_back(static_cast<char>(0xC0 | (c >> 6)));
    text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    text->push_back(static_cast<char>(0xE0 | (c >> 12)));
    text->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

int32_t TypeIntoLabel(CanvasEvent event, const void*) {
  const int32_t c = g_typed->event_char(event);
  g_typed->characters.push_back(c);
  AppendUtf8(&g_typed->text, c);
  g_typed->set_text(g_typed->document, kLabelId, g_typed->text.c_str(), 0, kUtf8Text);
  return 1;
}

constexpr char kNode[] = "/window/canvas";

int ReadRequest(int32_t request, void* data, int size) {
  return Veltra_Read_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
}

class CanvasEditorWindow : public ::testing::Test {
 protected:
  // Whatever the test left: the node, the host, the opened library.
  void TearDown() override {
    Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1);
    if (host_ != nullptr) DestroyWindow(host_);
    g_listened = nullptr;
    g_typed = nullptr;
    VeltraTandem_CloseLibraries();
    VeltraTandem_EnableTrace(0);
  }

  HWND host_ = nullptr;

  int Write(int32_t request, const void* data, int size) {
    return Veltra_Write_tpsyssi(nullptr, nullptr, kNode, nullptr, kRequestNames[request], data, size);
  }
  int Read(int32_t request, void* data, int size) { return ReadRequest(request, data, size); }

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

  // The gadget's window laid out in the host and shown; its handle.
  static void ShowGadgetWindow(intui_gui::IDC_NativeGadget* window, HWND* canvas) {
    intui_gui::IDC_Box box{0, 0, 419, 319};
    window->SetBox(&box);
    window->Show(true);
    *canvas = window->GetHwnd();
    ASSERT_NE(*canvas, nullptr);
  }

  // A document with a path in A 255, R 255, G 127, B 0 that takes input, on
  // the view's layer 1; a point of the path as the window painted it.
  static void DrawInputPath(HMODULE module, CanvasView view, HWND canvas, CanvasDocument* document, POINT* on_path) {
    *document = CANVAS_BIND(module, NewSceneDocument)();
    ASSERT_NE(*document, nullptr);
    auto begin_path = Bind<CanvasBeginPathFn>(module, "BeginPath");
    auto add_point = CANVAS_BIND(module, AddPoint);
    ASSERT_EQ(begin_path(*document, 1, 0), 1);
    add_point(*document, 40, 40);
    add_point(*document, 200, 40);
    add_point(*document, 200, 160);
    ASSERT_EQ(CANVAS_BIND(module, EndElement)(*document, 0, 0, 0), 1);
    ASSERT_EQ(CANVAS_BIND(module, SetElementColorF)(*document, 1, 1.0, 0.5, 0.0, 1.0), 1);
    CANVAS_BIND(module, SetElementWidth)(*document, 1, 5);
    CANVAS_BIND(module, SetElementFlag4)(*document, 1, 1);  // the element takes input
    ASSERT_EQ(CANVAS_BIND(module, AttachDocumentToLayer)(view, *document, 1), 1);
    ASSERT_EQ(CANVAS_BIND(module, DocumentCallA)(*document, 0, 0, 0), 1);
    ASSERT_GE(PumpUntil(8.0, [&] { return Capture::Of(canvas).Find(255, 127, 0, on_path); }), 0.0)
        << "no pixel of the path's colour";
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
  HWND canvas = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowGadgetWindow(window, &canvas));

  // The client's document, with a listener; the path on screen as the
  // window paints itself.
  CanvasDocument document = nullptr;
  POINT on_path{};
  ASSERT_NO_FATAL_FAILURE(DrawInputPath(module, view, canvas, &document, &on_path));
  Listened listened{{}, CANVAS_BIND(module, EventActionCode)};
  g_listened = &listened;
  CanvasListener listener = CANVAS_BIND(module, AddDocumentListener)(document, &RecordAction, nullptr);
  ASSERT_NE(listener, nullptr);
  EXPECT_TRUE(Capture::Of(canvas).WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_editor_window.bmp"));

  // The client changes the colour and gives no input: the canvas shows the
  // change within its refresh interval (a tenth of a second; the bound
  // leaves room for a slow machine).
  ASSERT_EQ(CANVAS_BIND(module, SetElementColorF)(document, 1, 0.0, 0.5, 1.0, 1.0), 1);
  POINT recoloured{};
  const double shown_after = PumpUntil(1.0, [&] { return Capture::Of(canvas).Find(0, 127, 255, &recoloured); });
  EXPECT_TRUE(Capture::Of(canvas).WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_editor_refresh.bmp"));
  RecordProperty("recolour_shown_after_ms", static_cast<int>(shown_after * 1000));
  EXPECT_GE(shown_after, 0.0) << "the new colour is not on screen without input";
  EXPECT_LE(shown_after, 0.5);
  POINT old_colour{};
  EXPECT_FALSE(Capture::Of(canvas).Find(255, 127, 0, &old_colour)) << "the old colour stays at " << old_colour.x
                                                                     << "," << old_colour.y;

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

// Characters typed into the canvas reach a client's text whole, also those
// outside the system code page, as a user's typing arrives: WM_CHAR posted
// to the focused canvas window and taken by the host's loop.
TEST_F(CanvasEditorWindow, CharactersTypedIntoTheCanvasReachTheClientAsUtf16) {
  Veltra_Library library = Veltra_OpenLibrary_ys(nullptr, kLibraryName);
  ASSERT_NE(library, nullptr);
  HMODULE module = LoadedEditor();
  CanvasView view = nullptr;
  intui_gui::IDC_NativeGadget* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeGadgetWindow(library, &view, &window));
  HWND canvas = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowGadgetWindow(window, &canvas));
  EXPECT_TRUE(IsWindowUnicode(canvas)) << "the canvas window class is wide";

  CanvasDocument document = CANVAS_BIND(module, NewSceneDocument)();
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(CANVAS_BIND(module, SetNextId)(document, kLabelId), 1);
  ASSERT_EQ(CANVAS_BIND(module, AddLabelEx)(document, 60, 60, "", kUtf8Text), 1);
  ASSERT_EQ(CANVAS_BIND(module, AttachDocumentToLayer)(view, document, 1), 1);
  ASSERT_EQ(CANVAS_BIND(module, DocumentCallA)(document, 0, 0, 0), 1);
  Typed typed;
  typed.document = document;
  typed.event_char = CANVAS_BIND(module, EventChar);
  typed.set_text = CANVAS_BIND(module, SetElementTextEx2);
  g_typed = &typed;
  CanvasListener listener = CANVAS_BIND(module, AddCharListener)(view, &TypeIntoLabel, nullptr, 1.0, nullptr);
  ASSERT_NE(listener, nullptr);
  Pump(5);

  // The display may be shared: another program can take the focus away
  // while the characters travel, and then they are typed again.
  const std::vector<int32_t> expected{'a', 0xFC, 0x416};
  for (int attempt = 0; attempt < 5 && typed.characters != expected; ++attempt) {
    typed.characters.clear();
    typed.text.clear();
    SetFocus(canvas);
    if (GetFocus() != canvas) continue;
    for (int32_t c : expected) PostMessageW(canvas, WM_CHAR, static_cast<WPARAM>(c), 1);
    PumpUntil(4.0, [&] { return typed.characters.size() >= expected.size(); });
  }
  EXPECT_EQ(typed.characters, expected);
  // The label shows the text (the screenshot), brought to the screen by the
  // refresh alone.
  Pump(15);
  EXPECT_TRUE(Capture::Of(canvas).WriteBitmap(CANVAS_TEST_RESULTS_DIR "canvas_editor_typing.bmp"));

  g_typed = nullptr;
  CANVAS_BIND(module, ReleaseListener)(listener);
  CANVAS_BIND(module, DetachDocumentFromLayer)(view, document, 1);
  CANVAS_BIND(module, ReleaseObject)(document);
  int32_t unused = 0;
  EXPECT_EQ(Read(kRequestDropGadget, &unused, 8), 1);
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

// A caller's listener may end what the event it hears came through: drop
// the canvas gadget, remove the canvas node (and with it the view), or let
// the document go, from inside any input the library dispatches. The host
// lives: no fault anywhere in the process, and what was ended is gone once
// the event returned. The unchanged dispatch (no ending) is the control.
enum class Input { kPress, kRelease, kDrag, kHover, kKey, kDrop };
enum class Ending { kNone, kDropGadget, kRemoveNode, kReleaseDocument };

const char* NameOf(Input input) {
  static const char* const kNames[] = {"press", "release", "drag", "hover", "key", "drop"};
  return kNames[static_cast<int>(input)];
}
const char* NameOf(Ending ending) {
  static const char* const kNames[] = {"none", "drop gadget", "remove node", "release document"};
  return kNames[static_cast<int>(ending)];
}

// Dragged data for the captured press of the drop case: lives in the test.
class T_TestDragData : public interface_kcom_ns::IDC_Unknown {
 public:
  int32_t QueryInterface(const interface_kcom_ns::IDC_GUID*, IDC_Unknown** out) override {
    *out = this;
    return 0;
  }
  uint32_t AddRef() override { return 2; }
  uint32_t Release() override { return 1; }

 private:
  void* DeletingDestructor(uint32_t) override { return this; }
};

// One case as the listeners see it.
struct Closing {
  Input input = Input::kPress;
  Ending ending = Ending::kNone;
  int32_t trigger = 0;  // the action on which the first listener ends
  bool ended = false;
  bool took_trigger = false;  // the first listener answered its trigger
  std::vector<int32_t> heard;  // by the second listener
  CanvasView view = nullptr;
  CanvasDocument document = nullptr;
  T_TestDragData drag_data;
  // Filled right after the ending.
  canvas_test::T_HeapFiller filler;
  int32_t (*action_code)(CanvasEvent) = nullptr;
  int32_t (*ask_drag)(CanvasEvent, void*) = nullptr;
  int32_t (*detach)(CanvasView, CanvasDocument, int32_t) = nullptr;
  void (*release_document)(CanvasDocument) = nullptr;
};

Closing* g_closing = nullptr;

// The first listener: takes the press (so that release and drag follow),
// asks for a drag-and-drop in the drop case, and ends at its trigger.
int32_t EndOnTrigger(CanvasEvent event, const void*) {
  Closing& c = *g_closing;
  const int32_t action = c.action_code(event);
  if (action == c.trigger && !c.ended) {
    c.ended = true;
    int32_t unused = 0;
    switch (c.ending) {
      case Ending::kNone: break;
      case Ending::kDropGadget: EXPECT_EQ(ReadRequest(kRequestDropGadget, &unused, 8), 1); break;
      case Ending::kRemoveNode: EXPECT_EQ(Veltra_Remove_tpsi(nullptr, nullptr, kNode, 1), 1); break;
      case Ending::kReleaseDocument:
        c.detach(c.view, c.document, 1);
        c.release_document(c.document);
        c.document = nullptr;
        break;
    }
    c.filler.Fill();
  }
  int32_t answer = action == 1 ? 1 : 0;
  if (action == 22 && c.input == Input::kDrop) {
    c.ask_drag(event, &c.drag_data);
    answer = 1;
  }
  if (action == c.trigger) c.took_trigger = answer != 0;
  return answer;
}

int32_t HearAction(CanvasEvent event, const void*) {
  g_closing->heard.push_back(g_closing->action_code(event));
  return 0;
}

// One case: an input kind, the action its first listener ends on, and the
// ending.
struct EndingCase {
  Input input;
  int32_t trigger;
  Ending ending;
};

// Each action an input dispatches: press: offered for capture (22), then
// pressed (1); release: the final move (2), then released (4); drag: a move
// after the drag delay (2); hover: entered (7); key: a character to the
// view's listeners (10); drop: the press captured for a drag-and-drop (22),
// which then dropped (24).
std::vector<EndingCase> EveryEndingCase() {
  const std::pair<Input, int32_t> kInputs[] = {{Input::kPress, 22},  {Input::kPress, 1},  {Input::kRelease, 2},
                                               {Input::kRelease, 4}, {Input::kDrag, 2},   {Input::kHover, 7},
                                               {Input::kKey, 10},    {Input::kDrop, 22},  {Input::kDrop, 24}};
  const Ending kEndings[] = {Ending::kNone, Ending::kDropGadget, Ending::kRemoveNode, Ending::kReleaseDocument};
  std::vector<EndingCase> cases;
  for (const auto& input : kInputs)
    for (Ending ending : kEndings) cases.push_back({input.first, input.second, ending});
  return cases;
}

class CanvasEditorListenerEnds : public CanvasEditorWindow, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(CanvasEditorListenerEnds, TheHostLives) {
  const EndingCase& row = GetParam();
  const Ending ending = row.ending;
  veltra_test::FaultWatch faults;
  Veltra_Library library = Veltra_OpenLibrary_ys(nullptr, kLibraryName);
  ASSERT_NE(library, nullptr);
  HMODULE module = LoadedEditor();
  Closing closing;
  closing.input = row.input;
  closing.ending = ending;
  closing.trigger = row.trigger;
  closing.action_code = CANVAS_BIND(module, EventActionCode);
  closing.ask_drag = CANVAS_BIND(module, EventCall3);
  closing.detach = CANVAS_BIND(module, DetachDocumentFromLayer);
  closing.release_document = CANVAS_BIND(module, ReleaseObject);
  g_closing = &closing;
  intui_gui::IDC_NativeGadget* window = nullptr;
  ASSERT_NO_FATAL_FAILURE(MakeGadgetWindow(library, &closing.view, &window));
  HWND canvas = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowGadgetWindow(window, &canvas));
  POINT on_path{};
  ASSERT_NO_FATAL_FAILURE(DrawInputPath(module, closing.view, canvas, &closing.document, &on_path));
  CanvasListener first = nullptr, second = nullptr;
  if (row.input == Input::kKey) {
    first = CANVAS_BIND(module, AddCharListener)(closing.view, &EndOnTrigger, nullptr, 2.0, nullptr);
    second = CANVAS_BIND(module, AddCharListener)(closing.view, &HearAction, nullptr, 1.0, nullptr);
  } else {
    first = CANVAS_BIND(module, AddDocumentListener)(closing.document, &EndOnTrigger, nullptr);
    second = CANVAS_BIND(module, AddDocumentListener)(closing.document, &HearAction, nullptr);
  }
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  VeltraTandem_SetDragOutcome(row.input == Input::kDrop ? 1 : -1);
  faults.Take();

  const LPARAM at = MAKELPARAM(on_path.x, on_path.y);
  switch (row.input) {
    case Input::kPress:
    case Input::kDrop:
      SendMessageA(canvas, WM_LBUTTONDOWN, MK_LBUTTON, at);
      // The drop waits for the drag delay, which starts the drag.
      PumpUntil(2.0, [&] { return closing.ended; });
      if (IsWindow(canvas)) SendMessageA(canvas, WM_LBUTTONUP, 0, at);
      break;
    case Input::kRelease:
      SendMessageA(canvas, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(canvas, WM_LBUTTONUP, 0, at);
      break;
    case Input::kDrag:
      SendMessageA(canvas, WM_LBUTTONDOWN, MK_LBUTTON, at);
      Pump(15);  // past the drag delay
      SendMessageA(canvas, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(on_path.x + 4, on_path.y));
      if (IsWindow(canvas)) SendMessageA(canvas, WM_LBUTTONUP, 0, at);
      break;
    case Input::kHover:
      SendMessageA(canvas, WM_MOUSEMOVE, 0, at);
      break;
    case Input::kKey:
      // Another program on the display may take the focus away.
      for (int attempt = 0; attempt < 5 && !closing.ended; ++attempt) {
        SetFocus(canvas);
        if (GetFocus() == canvas) SendMessageW(canvas, WM_CHAR, 'k', 1);
      }
      break;
  }
  Pump(5);
  EXPECT_EQ(faults.Take(), 0) << veltra_test::FaultWatch::First();
  EXPECT_TRUE(closing.ended) << "the first listener heard action " << row.trigger;

  intui_gui::IDC_NativeGadget* still = nullptr;
  CanvasView view_now = nullptr;
  switch (ending) {
    case Ending::kNone:
    case Ending::kReleaseDocument:
      EXPECT_EQ(Read(kRequestWindow, &still, 8), 1);
      EXPECT_TRUE(IsWindow(canvas));
      if (ending == Ending::kNone && !closing.took_trigger)
        EXPECT_NE(std::find(closing.heard.begin(), closing.heard.end(), row.trigger), closing.heard.end())
            << "the second listener heard the same event";
      break;
    case Ending::kDropGadget:
      EXPECT_EQ(Read(kRequestWindow, &still, 8), 0) << "the gadget went";
      EXPECT_FALSE(IsWindow(canvas)) << "with its window";
      break;
    case Ending::kRemoveNode:
      EXPECT_EQ(Read(kRequestView, &view_now, 8), 0) << "the node went";
      EXPECT_FALSE(IsWindow(canvas)) << "with the gadget's window";
      break;
  }

  CANVAS_BIND(module, ReleaseListener)(first);
  CANVAS_BIND(module, ReleaseListener)(second);
  if (closing.document != nullptr) {
    if (ending != Ending::kRemoveNode) closing.detach(closing.view, closing.document, 1);
    closing.release_document(closing.document);
  }
  VeltraTandem_SetDragOutcome(-1);
  g_closing = nullptr;
  TearDown();
  host_ = nullptr;
  EXPECT_EQ(faults.Take(), 0) << "after the case: " << veltra_test::FaultWatch::First();
}

INSTANTIATE_TEST_SUITE_P(EveryInputAndEnding, CanvasEditorListenerEnds, ::testing::ValuesIn(EveryEndingCase()),
                         [](const ::testing::TestParamInfo<EndingCase>& info) {
                           std::string name = std::string(NameOf(info.param.input)) +
                                              std::to_string(info.param.trigger) + "_" + NameOf(info.param.ending);
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
}  // namespace canvas_editor_test
