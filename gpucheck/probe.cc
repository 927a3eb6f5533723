#include "probe.h"

#include <windows.h>
#include <d3d9.h>
#include <d3dx9core.h>

#include "base/comref.h"
#include "handled.h"

namespace gpucheck_ns {
namespace {

// A small windowed device: a hardware device with software vertex
// processing and one 256 x 256 back buffer on the desktop window.
D3DPRESENT_PARAMETERS ProbeParameters(HWND window) {
  D3DPRESENT_PARAMETERS parameters = {};
  parameters.BackBufferWidth = 256;
  parameters.BackBufferHeight = 256;
  parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
  parameters.BackBufferCount = 1;
  parameters.MultiSampleType = D3DMULTISAMPLE_NONE;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.hDeviceWindow = window;
  parameters.Windowed = TRUE;
  return parameters;
}

// The face name is the product's own text, misspelt as it always was: D3DX
// falls back to a default face, which is all the probe needs.
constexpr wchar_t kFontFace[] = L"Areal";

}  // namespace

bool ProbeDirect3D9() {
  // Left initialised: the caller's thread may well use COM after us.
  CoInitialize(nullptr);
  T_ComRef<IDirect3D9Ex> direct3d;
  if (FAILED(Direct3DCreate9Ex(D3D_SDK_VERSION, direct3d.out())) || !direct3d) return false;

  HWND desktop = GetDesktopWindow();
  T_ComRef<IDirect3DDevice9Ex> device;
  const UINT adapters = direct3d->GetAdapterCount();
  for (UINT adapter = 0; adapter < adapters && !device; ++adapter) {
    D3DPRESENT_PARAMETERS parameters = ProbeParameters(desktop);
    direct3d->CreateDeviceEx(adapter, D3DDEVTYPE_HAL, desktop, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                             nullptr, device.out());
  }
  if (!device) return false;

  T_ComRef<ID3DXFont> font;
  const HRESULT made = D3DXCreateFontW(device.get(), 10, 10, 0, 0, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                       DEFAULT_QUALITY, DEFAULT_PITCH, kFontFace, font.out());
  return SUCCEEDED(made) && font;
}

int GuardedProbe() {
  return Handled(-1, [] { return ProbeDirect3D9() ? 0 : -1; });
}

}  // namespace gpucheck_ns
