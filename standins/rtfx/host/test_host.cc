/*
 * Loads a plug-in and takes one effect through its calls, while a separate part records what the
 * process writes to the debugger. The constructor builds the settings, clips and data store, then
 * asks the plug-in for the effect and its dialog interface. Create, Render and Edit hand those
 * same objects to the effect, so parameter changes made by one call are there for the next. The
 * debug capture keeps its state in file-level globals guarded by one lock, so only one capture may
 * exist at a time.
 */
#include "rtfx_host/test_host.h"

#include <cstdio>

namespace rtfx_host {

// A failed load returns with module still unset; a missing export leaves just its own pointer
// null, so callers test create before using the plug-in.
PluginModule LoadPlugin(const std::string& path) {
  PluginModule plugin;
  plugin.module = LoadLibraryA(path.c_str());
  if (!plugin.module) return plugin;
  plugin.create = reinterpret_cast<RTFxV2::CreateEffectInstanceFn>(
      reinterpret_cast<void*>(GetProcAddress(plugin.module, "CreateEffectInstance")));
  plugin.shutdown =
      reinterpret_cast<RTFxV2::ShutdownFn>(reinterpret_cast<void*>(GetProcAddress(plugin.module, "Shutdown")));
  return plugin;
}

TestHost::TestHost(RTFxV2::CreateEffectInstanceFn create, const GUID& cls, int sources, const ImageLayout& source)
    : settings_(new HostSettings), app_(new HostApp), store_(new HostDataStore) {
  // The input list takes the settings pointer, so the settings must exist first. Clip ids start at
  // 1: two sources give ids 1 and 2.
  inputs_.reset(new HostInputList(settings_.get()));
  for (int id = 1; id <= sources; ++id) inputs_->Add(new HostClip(id, source, settings_->sequence.framesPerSecond));
  createResult_ = create(RTFxV2::IID_IRTFxEffect, reinterpret_cast<void**>(effect_.out()),
                         RTFxV2::kCategoryVideoEffect, cls);
  if (effect_)
    effect_->QueryInterface(RTFxV2::IID_IRTFxEffectDialog, reinterpret_cast<void**>(dialog_.out()));
}

TestHost::~TestHost() {
  // The references are dropped here, while the plug-in is still loaded; the caller must unload the
  // module only after this destructor has run.
  result_.reset();
  dialog_.reset();
  effect_.reset();
}

HRESULT TestHost::Create() { return effect_->Create(params_.inParam()); }

HRESULT TestHost::Render() {
  Ref<RTFxV2::IRTFxResult> result;
  HRESULT hr = effect_->ProcessBegin(result.out(), inputs_.get(), params_.inParam(), store_.get(), settings_.get(),
                                     app_.get());
  // On failure result_ is left alone, so it still holds the frame of an earlier successful
  // ProcessBegin, if there was one.
  if (FAILED(hr)) return hr;
  result_ = std::move(result);
  return effect_->Process(result_.get(), inputs_.get(), params_.inParam(), store_.get(), settings_.get(),
                          app_.get());
}

HRESULT TestHost::Edit() {
  settings_->window = window();
  return dialog_->DisplayCustomDialog(params_.outParam(), inputs_.get(), settings_.get(), app_.get());
}

HWND TestHost::window() {
  // One main window for the whole run, as a host has; it goes with the
  // process (destroying an active window costs seconds under a bare X server).
  static HWND mainWindow = CreateWindowExA(0, "STATIC", "RTFx test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                           320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return mainWindow;
}

// ---------------------------------------------------------------------------
// Debugger output

namespace {

CRITICAL_SECTION g_captureLock;
std::vector<std::string>* g_captured = nullptr;
bool g_echo = false;

// OutputDebugStringA raises DBG_PRINTEXCEPTION_C with the text's length
// (terminator included) and address; a vectored handler sees it first.
LONG CALLBACK CaptureDebugText(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode == DBG_PRINTEXCEPTION_C && record->NumberParameters >= 2) {
    const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    const size_t length = record->ExceptionInformation[0];
    EnterCriticalSection(&g_captureLock);
    // The reported length counts the terminator: "abc" arrives as 4 and is stored as 3 characters.
    // Zero is tested first because the unsigned subtraction would wrap.
    if (g_captured) g_captured->emplace_back(text, length ? length - 1 : 0);
    if (g_echo) {
      printf("debug: %.*s", static_cast<int>(length ? length - 1 : 0), text);
      fflush(stdout);
    }
    LeaveCriticalSection(&g_captureLock);
  }
  // Passing the exception on lets a debugger or OutputDebugStringA's own handler finish it.
  return EXCEPTION_CONTINUE_SEARCH;
}

void* g_handler = nullptr;

}  // namespace

DebugCapture::DebugCapture() {
  InitializeCriticalSection(&g_captureLock);
  g_captured = new std::vector<std::string>;
  // Registered last, since the handler may run on any thread at once and needs the lock and list
  // ready; the destructor undoes this in reverse.
  g_handler = AddVectoredExceptionHandler(1, CaptureDebugText);
}

DebugCapture::~DebugCapture() {
  RemoveVectoredExceptionHandler(g_handler);
  delete g_captured;
  g_captured = nullptr;
  DeleteCriticalSection(&g_captureLock);
}

std::vector<std::string> DebugCapture::texts() const {
  EnterCriticalSection(&g_captureLock);
  std::vector<std::string> copy = *g_captured;
  LeaveCriticalSection(&g_captureLock);
  return copy;
}

void DebugCapture::Clear() {
  EnterCriticalSection(&g_captureLock);
  g_captured->clear();
  LeaveCriticalSection(&g_captureLock);
}

void DebugCapture::EchoToStdout(bool echo) { g_echo = echo; }

}  // namespace rtfx_host
