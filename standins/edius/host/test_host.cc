/*
 * Loads a plug-in DLL, starts it with a shared HostServices object and drives the effects made
 * from it. TestHost searches the infos registered in that object for a prototype, creates a
 * renderer from it and hands the renderer to a HostEffect, which then renders, saves settings or
 * runs the edit. MakeEffect therefore finds only what is registered by then. Effects must be reset
 * or destroyed before Unload, because releasing them runs code inside the DLL.
 */
#include "edius_host/test_host.h"

#include <thread>

namespace edius_host {

HostEffect::HostEffect(edius::ICtsPlugInRenderer* renderer, bool transition) { Attach(renderer, transition); }

// Takes over the caller's reference to the renderer: there is no AddRef here, and Reset releases
// it. Any earlier effect is dropped first, so one object can be attached repeatedly. Acquire,
// ReleaseSlot and RenderCall use mixer_ or filter_ unchecked, so they need an Attach whose
// interface query succeeded.
void HostEffect::Attach(edius::ICtsPlugInRenderer* renderer, bool transition) {
  Reset();
  renderer_ = renderer;
  transition_ = transition;
  if (!renderer_) return;
  void* video = nullptr;
  if (transition) {
    if (SUCCEEDED(renderer_->QueryInterface(edius::kIID_PlugInVideoMixer, &video)))
      mixer_ = static_cast<edius::ICtsPlugInVideoMixer*>(video);
  } else if (SUCCEEDED(renderer_->QueryInterface(edius::kIID_PlugInVideoFilter, &video))) {
    filter_ = static_cast<edius::ICtsPlugInVideoFilter*>(video);
  }
}

HostEffect::~HostEffect() { Reset(); }

// Clearing the pointers after the releases makes a second Reset do nothing, which matters because
// both Attach and the destructor call it.
void HostEffect::Reset() {
  if (filter_) filter_->Release();
  if (mixer_) mixer_->Release();
  if (renderer_) renderer_->Release();
  filter_ = nullptr;
  mixer_ = nullptr;
  renderer_ = nullptr;
}

HRESULT HostEffect::Acquire(int32_t* slot) {
  return transition_ ? mixer_->AcquireRenderSlot(slot) : filter_->AcquireRenderSlot(slot);
}

HRESULT HostEffect::ReleaseSlot(int32_t slot) {
  return transition_ ? mixer_->ReleaseRenderSlot(slot, 0, 0) : filter_->ReleaseRenderSlot(slot, 0, 0);
}

HRESULT HostEffect::RenderCall(HostImage* a, HostImage* b, HostImage* destination, int32_t length, int32_t frame,
                               int64_t order, int32_t slot, int64_t copyArgument) {
  if (transition_) return mixer_->Render(a, b, destination, copyArgument, 0, length, frame, order, 0, slot);
  return filter_->Render(a, destination, copyArgument, length, frame, order, 0, slot);
}

// The first answer is that of acquiring the slot; the others follow in field order, not in the
// order the threads finish. With calls = 2 the result has three entries, with calls = 0 still two,
// and after a failed acquire just one.
std::vector<HRESULT> HostEffect::RenderFrame(HostImage* a, HostImage* b, HostImage* destination, int32_t length,
                                             int32_t frame, int32_t calls) {
  std::vector<HRESULT> answers;
  int32_t slot = -1;
  answers.push_back(Acquire(&slot));
  if (FAILED(answers[0])) return answers;
  // Sized before any thread starts, so each thread writes its own element and the vector never
  // reallocates underneath them.
  std::vector<HRESULT> results(static_cast<size_t>(calls > 0 ? calls : 1), E_UNEXPECTED);
  std::vector<std::thread> threads;
  for (int32_t field = 0; field < static_cast<int32_t>(results.size()); ++field)
    threads.emplace_back([&, field] {
      results[field] = RenderCall(a, b, destination, length, frame, edius::OrderValue(calls, field), slot);
    });
  // The threads hold references to this frame's locals, so all must have ended before the results
  // are copied and the slot is given back.
  for (std::thread& thread : threads) thread.join();
  answers.insert(answers.end(), results.begin(), results.end());
  ReleaseSlot(slot);
  return answers;
}

// The bytes are copied out before the block is released. A failed save, a null block or a null
// data pointer gives an empty vector, so pass `result` to tell these apart from empty settings.
std::vector<uint8_t> HostEffect::Save(HRESULT* result) {
  edius::IHostMemory* memory = nullptr;
  const HRESULT answer = renderer_->SaveSettingsBlock(&memory);
  if (result) *result = answer;
  std::vector<uint8_t> bytes;
  if (SUCCEEDED(answer) && memory) {
    const auto* data = static_cast<const uint8_t*>(memory->Bytes());
    if (data) bytes.assign(data, data + memory->Size());
  }
  if (memory) memory->Release();
  return bytes;
}

bool PumpMessagesUntil(bool (*done)(void*), void* context, DWORD milliseconds) {
  const DWORD start = GetTickCount();
  while (!done(context)) {
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 0x20,
    // that is 32 ms.
    if (GetTickCount() - start > milliseconds) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Waits at most 20 ms, so `done` and the time limit are checked again even if no message
    // arrives.
    if (!done(context)) MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

HRESULT HostEffect::Edit(HostServices* host, HWND parent, DWORD milliseconds) {
  HRESULT result = renderer_->OpenEdit(parent);
  if (FAILED(result)) return result;
  // The count is taken before StartEdit, so an edit that ends inside that call is noticed too.
  struct Wait {
    HostServices* host;
    LONG ended;
  } wait = {host, host->editsEnded()};
  result = renderer_->StartEdit(1);
  if (SUCCEEDED(result) &&
      !PumpMessagesUntil([](void* context) {
        auto* wait = static_cast<Wait*>(context);
        return wait->host->editsEnded() != wait->ended;
      }, &wait, milliseconds))
    result = E_ABORT;
  // Once OpenEdit has succeeded the edit is closed on every path, including a failed start and a
  // timeout. The earlier failure takes precedence over the answer of CloseEdit.
  const HRESULT closed = renderer_->CloseEdit();
  return FAILED(result) ? result : closed;
}

TestHost::TestHost(const std::string& pluginPath) : services_(new HostServices()) {
  module_ = LoadLibraryA(pluginPath.c_str());
  if (!module_) return;
  startup_ = reinterpret_cast<edius::StartupFn>(reinterpret_cast<void*>(GetProcAddress(module_, "Startup")));
  shutdown_ = reinterpret_cast<edius::ShutdownFn>(reinterpret_cast<void*>(GetProcAddress(module_, "Shutdown")));
}

// Shuts the plug-in down if that is still due, but does not free the module; only Unload does.
TestHost::~TestHost() {
  if (started_) Shutdown();
}

int32_t TestHost::Startup() {
  // Set before the call, so the destructor calls Shutdown even when Startup answers with an error.
  started_ = true;
  return startup_(services_.get());
}

int32_t TestHost::Shutdown() {
  started_ = false;
  return shutdown_ ? shutdown_() : 0;
}

void TestHost::Unload() {
  // The infos are released while the DLL is still mapped, since their Release is code in it.
  for (edius::ICtsPlugInInfo* info : services_->registered()) info->Release();
  services_->registered().clear();
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

// Returns the first match as a borrowed pointer; the registered list keeps the reference.
edius::ICtsPlugInInfo* TestHost::prototype(bool transition) {
  const int32_t type = transition ? edius::kEffectTypeTransition : edius::kEffectTypeFilter;
  for (edius::ICtsPlugInInfo* info : services_->registered())
    if (info->GetEffectType() == type) return info;
  return nullptr;
}

HRESULT TestHost::MakeEffect(bool transition, const std::vector<uint8_t>* settings, HostEffect* effect,
                             uint64_t context) {
  edius::ICtsPlugInInfo* info = prototype(transition);
  if (!info) return E_NOINTERFACE;
  Ref<HostMemory> memory;
  if (settings) memory = Ref<HostMemory>(new HostMemory(*settings));
  void* renderer = nullptr;
  const HRESULT result = info->CreateInstance(memory.get(), context, &renderer);
  // A failed creation attaches null, which also drops the effect held before. Without a prototype
  // the function returns earlier and leaves `effect` as it was.
  effect->Attach(SUCCEEDED(result) ? static_cast<edius::ICtsPlugInRenderer*>(renderer) : nullptr, transition);
  return result;
}

HWND MakeHostWindow() {
  static const wchar_t kClass[] = L"EdiusTestHostWindow";
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kClass;
  // From the second call on registration fails because the class exists; the result is ignored and
  // the window uses the class already there.
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, kClass, L"Edius test host", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                         windowClass.hInstance, nullptr);
}

}  // namespace edius_host
