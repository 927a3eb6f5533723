// Video memory figures through DirectDraw 7, loaded at run time so that a
// machine without DirectDraw only loses these figures.
#include <windows.h>
#include <ddraw.h>

#include "base/handles.h"
#include "base/protocol.h"

namespace {

// IID_IDirectDraw7.
constexpr GUID kDirectDraw7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};
constexpr DWORD kLocalVideoMemory = 0x10000000;
constexpr DWORD kNonLocalVideoMemory = 0x20000000;

// Lets QueryVideoMemory reset its outputs without testing each optional pointer itself.
void Clear(uint32_t* value) {
  if (value) *value = 0;
}

// On failure both outputs keep the zeros written by QueryVideoMemory, so one kind of memory can
// stay at zero while the other is filled.
void Available(IDirectDraw7* draw, DWORD caps, uint32_t* total, uint32_t* free_bytes) {
  DDSCAPS2 request = {};
  request.dwCaps = caps;
  DWORD all = 0, left = 0;
  if (FAILED(draw->GetAvailableVidMem(&request, &all, &left))) return;
  if (total) *total = all;
  if (free_bytes) *free_bytes = left;
}

}  // namespace

// The outputs are zeroed before the first step that can fail, so a false result comes with zeros.
// True says only that the DirectDraw object was created.
bool QueryVideoMemory(uint32_t* local_total, uint32_t* local_free, uint32_t* nonlocal_total,
                      uint32_t* nonlocal_free) {
  Clear(local_total);
  Clear(local_free);
  Clear(nonlocal_total);
  Clear(nonlocal_free);
  T_ModuleHandle ddraw(LoadLibraryA("ddraw.dll"));
  auto create = BIND_ENTRY_POINT(ddraw.get(), DirectDrawCreateEx);
  if (!create) return false;
  void* object = nullptr;
  if (FAILED(create(nullptr, &object, kDirectDraw7, nullptr)) || !object) return false;
  auto* draw = static_cast<IDirectDraw7*>(object);
  Available(draw, kLocalVideoMemory, local_total, local_free);
  Available(draw, kNonLocalVideoMemory, nonlocal_total, nonlocal_free);
  // The object's code lives in ddraw.dll, so it has to be released while that module is still
  // loaded.
  draw->Release();
  return true;
}
