// What the toolkit's tests share: pumping a window's queue, reading the
// screen, and input that a thread timer injects while a modal loop runs.
#ifndef GUI_SRC_GUI_TEST_SUPPORT_H_
#define GUI_SRC_GUI_TEST_SUPPORT_H_

#include <windows.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gui/module.h"
#include "gui/window.h"

namespace intui_gui {
namespace testing_support {

// Handles what is pending, a few times, so that posted and follow-up
// messages (paints, notifications) are all seen.
inline void Pump(IDC_NativeWindow* window, int rounds = 3) {
  for (int i = 0; i < rounds; ++i) {
    IDC_LoopControl pump{nullptr, false};
    window->RunLoop(&pump);
  }
}

// A window's pixel as the screen shows it (client coordinates).
inline COLORREF ScreenPixel(HWND window, int x, int y) {
  POINT point{x, y};
  ClientToScreen(window, &point);
  HDC screen = GetDC(nullptr);
  const COLORREF pixel = GetPixel(screen, point.x, point.y);
  ReleaseDC(nullptr, screen);
  return pixel;
}

// A top-level window of this process with the class `class_name` (visible
// ones only when asked), or null. Test programs share one display, so a
// plain FindWindow can answer another program's menu or owner window.
inline HWND FindOwnWindow(const char* class_name, bool visible_only = false) {
  struct Search {
    const char* name;
    bool visible_only;
    HWND found;
  } search{class_name, visible_only, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        char name[256] = "";
        if (process != GetCurrentProcessId() || GetClassNameA(window, name, sizeof(name)) == 0 ||
            lstrcmpiA(name, s->name) != 0 || (s->visible_only && !IsWindowVisible(window)))
          return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Paints a window and its children now.
inline void PaintNow(IDC_NativeWindow* window) {
  RedrawWindow(window->GetHwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(window);
}

// The pixel once the screen shows `expected` there, or the last one read
// after `timeout_ms`: the X server shows what Wine drew a little later,
// more so on a busy machine (the limit holds at twice the processors' load).
inline COLORREF SettledPixel(IDC_NativeWindow* window, HWND hwnd, int x, int y, COLORREF expected,
                             int timeout_ms = 12000) {
  COLORREF pixel = ScreenPixel(hwnd, x, y);
  for (int waited = 0; pixel != expected && waited < timeout_ms; waited += 50) {
    PaintNow(window);
    Sleep(50);
    pixel = ScreenPixel(hwnd, x, y);
  }
  return pixel;
}

// Runs the steps one per tick of a thread timer, while the caller sits in a
// modal loop (a popup menu, a file dialog); the steps end the loop. A step
// that answers false is tried again on the next tick (a dialog that is not
// there yet); after `limit` ticks the remaining steps are dropped.
class TimedSteps {
 public:
  using Step = std::function<bool()>;
  explicit TimedSteps(std::vector<Step> steps, UINT interval_ms = 100, int limit = 100)
      : steps_(std::move(steps)), limit_(limit) {
    current_ = this;
    id_ = SetTimer(nullptr, 0, interval_ms, &TimedSteps::Tick);
  }
  ~TimedSteps() {
    KillTimer(nullptr, id_);
    current_ = nullptr;
  }
  TimedSteps(const TimedSteps&) = delete;
  TimedSteps& operator=(const TimedSteps&) = delete;
  bool Done() const { return next_ >= steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    TimedSteps* self = current_;
    if (self == nullptr || self->Done()) return;
    if (--self->limit_ < 0) {
      self->next_ = self->steps_.size();
      return;
    }
    if (self->steps_[self->next_]()) ++self->next_;
  }

  static inline TimedSteps* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int limit_;
  UINT_PTR id_ = 0;
};

// A step that posts a key to the owner window of the popup menu that is up,
// whose tracking loop takes it; false while no popup is up.
inline TimedSteps::Step MenuOwnerKey(WPARAM key) {
  return [key] {
    HWND owner = FindOwnWindow(MenuOwnerClass()->name);
    if (owner == nullptr) return false;
    PostMessageA(owner, WM_KEYDOWN, key, 1);
    return true;
  };
}

// Writes 24-bit RGB rows (top first) as a PNG with stored deflate blocks.
inline bool WritePng(const char* path, int width, int height, const std::vector<uint8_t>& rgb) {
  auto crc32 = [](const uint8_t* data, size_t n, uint32_t crc) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
      crc ^= data[i];
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
  };
  std::vector<uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgb.begin() + y * width * 3, rgb.begin() + (y + 1) * width * 3);
  }
  std::vector<uint8_t> z = {0x78, 0x01};
  for (size_t pos = 0; pos < raw.size() || pos == 0;) {
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(n & 0xFF);
    z.push_back(n >> 8);
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
    if (last) break;
  }
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  const uint32_t adler = (b << 16) | a;
  for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<uint8_t>(adler >> shift));

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  auto chunk = [&png, &crc32](const char* type, const std::vector<uint8_t>& data) {
    const uint32_t n = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(n >> shift));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const uint32_t crc = crc32(body.data(), body.size(), 0);
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<uint8_t>(crc >> shift));
  };
  std::vector<uint8_t> header;
  for (uint32_t v : {static_cast<uint32_t>(width), static_cast<uint32_t>(height)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<uint8_t>(v >> shift));
  }
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", z);
  chunk("IEND", {});
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && ok;
}

// The pixel at (x, y) of a PNG, read back through the system's imaging
// component (a reader this project did not write).
inline bool ReadPngPixel(const wchar_t* path, int x, int y, COLORREF* pixel) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IWICImagingFactory* factory = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                 IID_PPV_ARGS(&factory)))) {
    IWICBitmapDecoder* decoder = nullptr;
    if (SUCCEEDED(factory->CreateDecoderFromFilename(path, nullptr, GENERIC_READ,
                                                     WICDecodeMetadataCacheOnDemand, &decoder))) {
      IWICBitmapFrameDecode* frame = nullptr;
      IWICFormatConverter* converter = nullptr;
      if (SUCCEEDED(decoder->GetFrame(0, &frame)) &&
          SUCCEEDED(factory->CreateFormatConverter(&converter)) &&
          SUCCEEDED(converter->Initialize(frame, GUID_WICPixelFormat32bppBGR,
                                          WICBitmapDitherTypeNone, nullptr, 0.0,
                                          WICBitmapPaletteTypeCustom))) {
        WICRect rect{x, y, 1, 1};
        BYTE bgr[4];
        if (SUCCEEDED(converter->CopyPixels(&rect, 4, 4, bgr))) {
          *pixel = RGB(bgr[2], bgr[1], bgr[0]);
          ok = true;
        }
      }
      if (converter != nullptr) converter->Release();
      if (frame != nullptr) frame->Release();
      decoder->Release();
    }
    factory->Release();
  }
  CoUninitialize();
  return ok;
}

// The window's client area as the screen shows it: rows top first.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

inline Capture CaptureClient(HWND window) {
  Capture capture;
  RECT client;
  GetClientRect(window, &client);
  capture.width = client.right;
  capture.height = client.bottom;
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, capture.width, capture.height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, capture.width, capture.height, screen, origin.x, origin.y, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  info.bmiHeader.biHeight = -capture.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> bgra(static_cast<size_t>(capture.width) * capture.height * 4);
  GetDIBits(memory, bitmap, 0, capture.height, bgra.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
    capture.pixels.push_back(RGB(bgra[i + 2], bgra[i + 1], bgra[i]));
  }
  return capture;
}

// Saves the window's client area as the screen shows it to a PNG file.
inline bool SaveClientPng(HWND window, const std::string& path, Capture* captured = nullptr) {
  const Capture capture = CaptureClient(window);
  std::vector<uint8_t> rgb;
  for (COLORREF c : capture.pixels) rgb.insert(rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
  if (captured != nullptr) *captured = capture;
  return WritePng(path.c_str(), capture.width, capture.height, rgb);
}

}  // namespace testing_support
}  // namespace intui_gui

#endif  // GUI_SRC_GUI_TEST_SUPPORT_H_
