// A small driver for the setup's window tests, run as a process of its own
// beside the program under test:
//
//   setup_window_driver.exe <caption> <button id | close> [<png path>]
//
// It waits (up to 30 s) for a visible top-level window with exactly that
// caption (or, for "*" and a text, a caption that ends with the text), saves a PNG of it when a path is given, then presses the button
// of that id or the window's close box. Exit code 0 when it did, 2 when no
// such window came, 3 when the PNG could not be saved.
//
// A window whose content changes (the wizard's pages) is driven by steps
// instead, run in order once the window is there:
//
//   setup_window_driver.exe <caption> <step> <step> ...
//
//   wait:<text>    waits (up to 30 s) for a visible, enabled button of that
//                  text (the page that shows it)
//   press:<text>   wait:<text>, then presses that button
//   toggle:<text>  wait:<text>, then clicks that check box
//   png:<path>     saves a PNG of the window
//   dump:<path>    writes one line per visible button: its text, left and
//                  top in the window's client area, enabled (0/1) and
//                  checked (0/1), separated by '|'
//   type:<text>    puts the text into the first writable one-line edit field
//                  and presses Return there
//   fill:<text>    the same without Return (typed and left in the field)
//   text:<text>    waits (up to 30 s) for a visible control whose text
//                  holds that text
//   close          the close box
//   @<path>        the steps of a UTF-8 file, one a line (texts that the
//                  command line's code page cannot carry)
//
// Exit code 4 when a waited-for button or text did not come, 5 when a dump
// could not be written, 6 when the window has no edit field to type into, 7
// when a steps file could not be read.
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct CaptionSearch {
  const char* suffix;
  HWND found;
};

BOOL CALLBACK FindBySuffix(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<CaptionSearch*>(context);
  char text[512];
  const int length = GetWindowTextA(window, text, sizeof(text));
  const int wanted = static_cast<int>(strlen(search->suffix));
  if (IsWindowVisible(window) && length >= wanted && strcmp(text + length - wanted, search->suffix) == 0) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A caption, or "*" and the end of one.
HWND FindCaption(const char* caption) {
  if (caption[0] != '*') return FindWindowA(nullptr, caption);
  CaptionSearch search{caption + 1, nullptr};
  EnumWindows(FindBySuffix, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitForWindow(const char* caption) {
  for (int tries = 0; tries < 600; ++tries) {
    HWND window = FindCaption(caption);
    if (window != nullptr && IsWindowVisible(window)) {
      Sleep(100);  // let it paint once
      return window;
    }
    Sleep(50);
  }
  return nullptr;
}

// Releases a COM interface when it goes.
template <class T>
struct ComRef {
  T* p = nullptr;
  ~ComRef() {
    if (p != nullptr) p->Release();
  }
};

// True when every pixel of the bitmap (selected into `memory` in place of
// `old`, which it must leave while its pixels are read) is black.
bool AllBlack(HDC memory, HGDIOBJ old, HBITMAP bitmap, int width, int height) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  SelectObject(memory, old);
  const int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
  SelectObject(memory, bitmap);
  if (rows == 0) return false;
  for (uint32_t pixel : pixels) {
    if ((pixel & 0xFFFFFFu) != 0) return false;
  }
  return true;
}

bool SavePng(HWND window, const char* path) {
  RECT box;
  if (!GetWindowRect(window, &box)) return false;
  const int width = box.right - box.left;
  const int height = box.bottom - box.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The screen shows what the window drew (PrintWindow asks the window to
  // print itself, which the toolkit's windows do not do). On a busy machine
  // a window just shown may not have reached the screen yet: a capture that
  // is black all over is taken again, for three seconds at most.
  bool painted = false;
  for (int attempt = 0; attempt < 30; ++attempt) {
    painted = BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY) != FALSE ||
              PrintWindow(window, memory, 0) != FALSE;
    if (!painted || !AllBlack(memory, old, bitmap, width, height)) break;
    Sleep(100);
    if (!GetWindowRect(window, &box) || box.right - box.left != width || box.bottom - box.top != height) break;
  }
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  bool saved = false;
  if (painted && SUCCEEDED(CoInitialize(nullptr))) {
    {
      ComRef<IWICImagingFactory> factory;
      ComRef<IWICBitmap> image;
      ComRef<IWICStream> stream;
      ComRef<IWICBitmapEncoder> encoder;
      ComRef<IWICBitmapFrameEncode> frame;
      wchar_t wide_path[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, path, -1, wide_path, MAX_PATH);
      saved = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&factory.p))) &&
              SUCCEEDED(factory.p->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, &image.p)) &&
              SUCCEEDED(factory.p->CreateStream(&stream.p)) &&
              SUCCEEDED(stream.p->InitializeFromFilename(wide_path, GENERIC_WRITE)) &&
              SUCCEEDED(factory.p->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder.p)) &&
              SUCCEEDED(encoder.p->Initialize(stream.p, WICBitmapEncoderNoCache)) &&
              SUCCEEDED(encoder.p->CreateNewFrame(&frame.p, nullptr)) && SUCCEEDED(frame.p->Initialize(nullptr)) &&
              SUCCEEDED(frame.p->WriteSource(image.p, nullptr)) && SUCCEEDED(frame.p->Commit()) &&
              SUCCEEDED(encoder.p->Commit());
    }
    CoUninitialize();
  }
  DeleteObject(bitmap);
  return saved;
}

// A window's text as UTF-8.
std::string WindowTextUtf8(HWND button) {
  wchar_t wide[512];
  const int length = GetWindowTextW(button, wide, 512);
  char text[1024];
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, text, sizeof(text) - 1, nullptr, nullptr);
  return std::string(text, bytes > 0 ? bytes : 0);
}

bool IsClass(HWND window, const char* wanted) {
  char name[32];
  return GetClassNameA(window, name, sizeof(name)) > 0 && lstrcmpiA(name, wanted) == 0;
}
bool IsButton(HWND window) { return IsClass(window, "Button"); }

// A visible, enabled button of exactly the text, or (`button` false) any
// visible control whose text holds the text.
struct ChildSearch {
  const char* text;
  bool button;
  HWND found;
};

BOOL CALLBACK FindChild(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ChildSearch*>(context);
  if (!IsWindowVisible(child)) return TRUE;
  const std::string text = WindowTextUtf8(child);
  const bool matches = search->button ? IsButton(child) && IsWindowEnabled(child) && text == search->text
                                      : text.find(search->text) != std::string::npos;
  if (!matches) return TRUE;
  search->found = child;
  return FALSE;
}

// Waits up to 30 s for the child; null when it did not come.
HWND WaitForChild(HWND window, const char* text, bool button) {
  for (int tries = 0; tries < 600; ++tries) {
    ChildSearch search{text, button, nullptr};
    EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) return search.found;
    Sleep(50);
  }
  return nullptr;
}

// Returns once the window's thread is back in its message loop: whatever
// handler was building a page when we looked has ended (a sent message is
// taken only between handlers). Bounded, for a thread in a long job.
void WaitUntilHandled(HWND window) {
  DWORD_PTR ignored = 0;
  SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
}

// Before the window's state is read: its page is complete, has been painted
// and has reached the screen (Wine shows a window's drawing when its thread
// next waits for messages). The second round catches a paint that began
// after the first; the short pause covers the way to the screen.
void WaitUntilShown(HWND window) {
  WaitUntilHandled(window);
  WaitUntilHandled(window);
  Sleep(100);
}

struct DumpContext {
  HWND window;
  std::string lines;
};

BOOL CALLBACK DumpButton(HWND child, LPARAM context) {
  auto* dump = reinterpret_cast<DumpContext*>(context);
  if (!IsButton(child) || !IsWindowVisible(child)) return TRUE;
  RECT box;
  GetWindowRect(child, &box);
  POINT corner{box.left, box.top};
  ScreenToClient(dump->window, &corner);
  const bool checked = SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED;
  dump->lines += WindowTextUtf8(child) + "|" + std::to_string(corner.x) + "|" + std::to_string(corner.y) + "|" +
                 (IsWindowEnabled(child) ? "1" : "0") + "|" + (checked ? "1" : "0") + "\n";
  return TRUE;
}

bool Dump(HWND window, const char* path) {
  DumpContext dump{window, ""};
  EnumChildWindows(window, DumpButton, reinterpret_cast<LPARAM>(&dump));
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = fwrite(dump.lines.data(), 1, dump.lines.size(), file) == dump.lines.size();
  return fclose(file) == 0 && written;
}


// Set while typed keys the driver posted may not have been taken yet.
bool g_posted_input = false;

BOOL CALLBACK FindTypingField(HWND child, LPARAM context) {
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  if (IsClass(child, "Edit") && IsWindowVisible(child) && IsWindowEnabled(child) &&
      (style & (ES_MULTILINE | ES_READONLY)) == 0) {
    *reinterpret_cast<HWND*>(context) = child;
    return FALSE;
  }
  return TRUE;
}

// The text as the user types it: the field's owner hears the change, and
// Return when asked.
bool Type(HWND window, const std::string& text, bool press_return) {
  HWND field = nullptr;
  EnumChildWindows(window, FindTypingField, reinterpret_cast<LPARAM>(&field));
  if (field == nullptr) return false;
  wchar_t wide[1024];
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide, 1024);
  if (length <= 0) return false;
  // A click puts the focus into the field, where the window's key handling
  // looks for Return.
  PostMessageA(field, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  PostMessageA(field, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  g_posted_input = true;
  Sleep(100);
  SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide));
  if (press_return) {
    PostMessageA(field, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(field, WM_CHAR, '\r', 1);
    PostMessageA(field, WM_KEYUP, VK_RETURN, 0xC0000001);
  }
  return true;
}

// The clicks the window's thread has handled, by number (set by the
// click's reply, which comes while this thread looks at its messages).
unsigned g_clicks_sent = 0;
unsigned g_clicks_handled = 0;

void CALLBACK ClickHandled(HWND, UINT, ULONG_PTR number, LRESULT) {
  if (number > g_clicks_handled) g_clicks_handled = static_cast<unsigned>(number);
}

// The button's own click: its parent hears BN_CLICKED as from the user. The
// driver goes on once the click was handled (the next page is there), or
// after two seconds when its handler runs longer (a modal window, a job).
// The message itself is never withdrawn, however late its thread takes it.
// A click sent would be taken before keys still waiting in the queue: after
// typing, it is posted behind them and given its time instead.
void Click(HWND button) {
  if (g_posted_input) {
    g_posted_input = false;
    PostMessageA(button, BM_CLICK, 0, 0);
    Sleep(200);
    return;
  }
  const unsigned number = ++g_clicks_sent;
  if (!SendMessageCallbackA(button, BM_CLICK, 0, 0, ClickHandled, number)) return;
  const DWORD start = GetTickCount();
  for (DWORD waited = 0; g_clicks_handled < number && waited < 2000; waited = GetTickCount() - start) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
}

// The steps of the command line, a steps file's lines in place of its "@".
bool CollectSteps(int count, char** arguments, std::vector<std::string>* steps) {
  for (int i = 0; i < count; ++i) {
    if (arguments[i][0] != '@') {
      steps->push_back(arguments[i]);
      continue;
    }
    FILE* file = fopen(arguments[i] + 1, "rb");
    if (file == nullptr) return false;
    std::string text;
    char block[4096];
    for (size_t got; (got = fread(block, 1, sizeof(block), file)) > 0;) text.append(block, got);
    fclose(file);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) steps->push_back(line);
      start = end + 1;
    }
  }
  return true;
}

BOOL CALLBACK PrintVisibleChild(HWND child, LPARAM) {
  if (!IsWindowVisible(child)) return TRUE;
  char name[32] = "";
  GetClassNameA(child, name, sizeof(name));
  fprintf(stderr, "  %s%s: \"%s\"\n", name, IsWindowEnabled(child) ? "" : " (disabled)",
          WindowTextUtf8(child).c_str());
  return TRUE;
}

// A step that failed, with what the window showed then: the controls'
// texts say whether the wanted one came late, never, or with another text.
int StepFailed(HWND window, const std::string& step, int code) {
  fprintf(stderr, "window driver: step \"%s\" failed (%d); the window shows:\n", step.c_str(), code);
  EnumChildWindows(window, PrintVisibleChild, 0);
  fflush(stderr);
  return code;
}

int RunSteps(HWND window, const std::vector<std::string>& steps) {
  for (const std::string& step : steps) {
    const size_t colon = step.find(':');
    const std::string verb = step.substr(0, colon);
    const std::string operand = colon == std::string::npos ? "" : step.substr(colon + 1);
    if (verb == "close") {
      PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (verb == "png") {
      WaitUntilShown(window);
      if (!SavePng(window, operand.c_str())) return 3;
    } else if (verb == "dump") {
      WaitUntilShown(window);
      if (!Dump(window, operand.c_str())) return 5;
    } else if (verb == "type" || verb == "fill") {
      if (!Type(window, operand, verb == "type")) return StepFailed(window, step, 6);
      Sleep(200);
    } else if (verb == "text") {
      if (WaitForChild(window, operand.c_str(), false) == nullptr) return StepFailed(window, step, 4);
    } else if (verb == "wait" || verb == "press" || verb == "toggle") {
      HWND button = WaitForChild(window, operand.c_str(), true);
      if (button == nullptr) return StepFailed(window, step, 4);
      if (verb != "wait") Click(button);
    } else {
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  HWND window = WaitForWindow(argv[1]);
  if (window == nullptr) return 2;
  if (strchr(argv[2], ':') != nullptr || argv[2][0] == '@') {
    std::vector<std::string> steps;
    if (!CollectSteps(argc - 2, argv + 2, &steps)) return 7;
    return RunSteps(window, steps);
  }
  if (argc >= 4 && !SavePng(window, argv[3])) return 3;
  if (strcmp(argv[2], "close") == 0) {
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    const int id = atoi(argv[2]);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  return 0;
}
