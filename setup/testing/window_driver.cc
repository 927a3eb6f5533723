// A small driver for the setup's window tests, run as a process of its own
// beside the program under test:
//
//   setup_window_driver.exe <caption> <button id | close> [<png path>]
//
// It waits (up to 30 s) for a visible top-level window with exactly that
// caption, saves a PNG of it when a path is given, then presses the button
// of that id or the window's close box. Exit code 0 when it did, 2 when no
// such window came, 3 when the PNG could not be saved.
#include <windows.h>
#include <wincodec.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

HWND WaitForWindow(const char* caption) {
  for (int tries = 0; tries < 600; ++tries) {
    HWND window = FindWindowA(nullptr, caption);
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
  const bool painted = PrintWindow(window, memory, 0) != FALSE ||
                       BitBlt(memory, 0, 0, width, height, screen, box.left, box.top, SRCCOPY) != FALSE;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  HWND window = WaitForWindow(argv[1]);
  if (window == nullptr) return 2;
  if (argc >= 4 && !SavePng(window, argv[3])) return 3;
  if (strcmp(argv[2], "close") == 0) {
    PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  } else {
    const int id = atoi(argv[2]);
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
  }
  return 0;
}
