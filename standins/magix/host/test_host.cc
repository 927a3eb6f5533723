/*
 * Implements the host side of the Magix interfaces and the driver that runs one effect against it.
 * TestHost builds two source bitmaps and an output, puts the sources into its HostSite, creates
 * the effect through the class factory and passes it the site. During a render the effect can call
 * back into the site for images, properties and state, and the site records image and property
 * requests in `calls`. The host's objects are members or statics, so the effect must let go of
 * them before TestHost's members are destroyed.
 */
#include "magix_host/test_host.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace magix_host {
namespace {

// The cast to Interface picks the right base subobject before the pointer becomes void*. For
// HostSite, which has two interface bases, the two addresses differ. The added reference belongs
// to the caller.
template <class Interface, class Object>
HRESULT Answer(Object* object, void** out) {
  *out = static_cast<Interface*>(object);
  object->AddRef();
  return S_OK;
}

std::string Hex(const uint8_t* bytes, int count) {
  std::string text;
  char pair[3];
  for (int i = 0; i < count; ++i) {
    snprintf(pair, sizeof(pair), "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Bitmaps

HostBitmap::HostBitmap(const BitmapLayout& layout) : layout_(layout) {
  color_.biSize = sizeof(color_);
  color_.biWidth = layout.width;
  color_.biHeight = layout.height;
  color_.biPlanes = 1;
  color_.biBitCount = static_cast<WORD>(layout.bitsPerPixel);
  // Copied after the size fields are set, so both headers describe the same dimensions and differ
  // only in bit depth.
  mask_ = color_;
  mask_.biBitCount = 8;
  // Rows are padded to whole 32-bit units. A width of 5 at 24 bits is 120 bits: (120 + 31) / 32 =
  // 4 units, so 16 bytes with one byte of padding.
  stride_ = ((layout.width * layout.bitsPerPixel + 31) / 32) * 4;
  // A height of zero or less leaves the vector empty, and ColorPixels then answers null.
  pixels_.assign(static_cast<size_t>(stride_) * (layout.height > 0 ? layout.height : 0), 0);
  maskPixels_.assign(static_cast<size_t>((layout.width + 3) & ~3) * (layout.height > 0 ? layout.height : 0), 0xFF);
  // Every byte tells its place: the picture row and the byte in the row.
  for (int32_t row = 0; row < layout.height; ++row)
    for (int32_t i = 0; i < stride_; ++i) PictureRow(row)[i] = static_cast<uint8_t>(layout.seed + row * 0x20 + i);
}

HRESULT HostBitmap::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown) return Answer<IUnknown>(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostBitmap::SetChangedRect(const RECT* rect) {
  if (!rect) return E_POINTER;
  changed = *rect;
  return S_OK;
}

HRESULT HostBitmap::SetFlags(uint32_t flags) {
  flags_ = flags;
  return S_OK;
}

// Needs 0 <= row < height and pixels that have not been dropped. With height 4, row 0 starts at 3
// * stride and row 3 at the start of the buffer.
uint8_t* HostBitmap::PictureRow(int32_t row) {
  return pixels_.data() + static_cast<size_t>(stride_) * (layout_.height - 1 - row);
}

std::string HostBitmap::RowHex(int32_t row) {
  // Checked first because PictureRow would compute an address from an empty buffer after
  // DropPixels.
  if (pixels_.empty()) return "none";
  return Hex(PictureRow(row), stride_ < 8 ? stride_ : 8);
}

// ---------------------------------------------------------------------------
// State

HRESULT HostState::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown) return Answer<IUnknown>(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// Refused and invalid calls are counted too, but a call in which the hook raises is not. The
// pointer handed out goes into the `bytes` vector and holds only until that vector is next
// reassigned, by another NewBytes or by Load.
HRESULT HostState::NewBytes(uint32_t count, uint8_t** out) {
  raising.At(kOpNewBytes);
  ++newBytesCalls;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (refuseNewBytes) return E_OUTOFMEMORY;
  // The fill is not zero, so bytes the effect leaves unwritten stand out in the saved state.
  bytes.assign(count, 0xCD);
  *out = bytes.data();
  return S_OK;
}

HRESULT HostState::Bytes(uint8_t** out) {
  raising.At(kOpBytes);
  if (!out) return E_POINTER;
  *out = bytes.empty() ? nullptr : bytes.data();
  return S_OK;
}

HRESULT HostState::Length(uint32_t* length) {
  raising.At(kOpLength);
  if (!length) return E_POINTER;
  *length = static_cast<uint32_t>(bytes.size());
  return S_OK;
}

// A file that can't be opened returns false and keeps the current bytes; an empty file returns
// true and clears them.
bool HostState::Load(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// If the file can't be opened, the stream is already in a failed state, the write does nothing and
// the result is false.
bool HostState::Save(const std::string& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// ---------------------------------------------------------------------------
// Site

HRESULT HostSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  // IUnknown goes through the frame service each time: both bases contain an IUnknown, so a direct
  // cast would be ambiguous, and COM requires the same IUnknown pointer for every query on an
  // object.
  if (iid == IID_IUnknown || iid == magix::kIID_FrameService) return Answer<magix::IFrameService>(this, object);
  if (iid == magix::kIID_WindowService) return Answer<magix::IWindowService>(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT HostSite::SourceImage(int32_t input, int32_t, const double* time, magix::IBitmap** image) {
  raising.At(kOpSourceImage);
  char line[80];
  // The request is recorded before it is checked, so failing requests show up in `calls` too. A
  // null time is written as -1.0000.
  snprintf(line, sizeof(line), "image input=%d time=%.4f", static_cast<int>(input), time ? *time : -1.0);
  calls.push_back(line);
  if (!image) return E_POINTER;
  *image = nullptr;
  // The matching source must be set even when imageInstead replaces it; otherwise the request
  // fails before the replacement is looked at.
  if ((input != 1 && input != 2) || !sources[input - 1]) return E_FAIL;
  *image = imageInstead ? imageInstead : sources[input - 1];
  (*image)->AddRef();
  return S_OK;
}

HRESULT HostSite::StateObject(magix::IStateObject** out) {
  raising.At(kOpStateObject);
  if (!out) return E_POINTER;
  return Answer<magix::IStateObject>(&state, reinterpret_cast<void**>(out));
}

HRESULT HostSite::Property(int32_t, magix::PropertyRequest* request) {
  raising.At(kOpProperty);
  // A malformed request is refused before it is recorded, while an unknown property number is
  // recorded and then refused below. Each case also checks type and size before writing, so a
  // value never overruns the caller's buffer.
  if (!request || request->size != sizeof(*request) || !request->value) return E_POINTER;
  calls.push_back("property " + std::to_string(request->number));
  switch (request->number) {
    case magix::kPropertyFrameRate:
    case magix::kPropertyDisplayAspect:
      if (request->type != magix::kValueDouble || request->valueSize != 8) return E_INVALIDARG;
      *static_cast<double*>(request->value) =
          request->number == magix::kPropertyFrameRate ? frameRate : displayAspect;
      return S_OK;
    case magix::kPropertyLength:
      if (request->type != magix::kValueInt32 || request->valueSize != 4) return E_INVALIDARG;
      *static_cast<int32_t*>(request->value) = lengthFrames;
      return S_OK;
    case magix::kPropertyFrameSize:
      if (request->type != magix::kValueInt32Pair || request->valueSize != 8) return E_INVALIDARG;
      memcpy(request->value, frameSize, sizeof(frameSize));
      return S_OK;
    default:
      return E_INVALIDARG;
  }
}

HRESULT HostSite::ParentWindow(HWND* window) {
  raising.At(kOpParentWindow);
  if (!window) return E_POINTER;
  *window = parent;
  return S_OK;
}

// ---------------------------------------------------------------------------
// The plug-in and the effect

HRESULT HostApp::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == magix::kIID_Host) return Answer<IUnknown>(this, object);
  *object = nullptr;
  return E_NOINTERFACE;
}

// Lives until the process ends, so a plug-in may keep the pointer beyond any one TestHost.
HostApp& App() {
  static HostApp app;
  return app;
}

// A failed load leaves every member null, and a missing export leaves just its own pointer null,
// so callers must check the pointers they need. The caller also frees the module.
PluginModule LoadPlugin(const std::string& path) {
  PluginModule plugin;
  plugin.module = LoadLibraryA(path.c_str());
  if (!plugin.module) return plugin;
  auto find = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(plugin.module, name)); };
  plugin.setHost = reinterpret_cast<magix::MXSetHostFn>(find("MXSetHost"));
  plugin.getClassObject = reinterpret_cast<magix::DllGetClassObjectFn>(find("DllGetClassObject"));
  plugin.canUnloadNow = reinterpret_cast<magix::DllCanUnloadNowFn>(find("DllCanUnloadNow"));
  return plugin;
}

TestHost::TestHost(const PluginModule& plugin, bool transition, const BitmapLayout& source)
    : transition_(transition) {
  BitmapLayout second = source;
  // Sets the second picture apart from the first: seed 0x10 becomes 0x90. The cast wraps, so 0x90
  // becomes 0x10.
  second.seed = static_cast<uint8_t>(source.seed + 0x80);
  sources_[0].reset(new HostBitmap(source));
  sources_[1].reset(new HostBitmap(second));
  BitmapLayout out = source;
  out.seed = 0;
  output_.reset(new HostBitmap(out));
  site_.sources[0] = sources_[0].get();
  site_.sources[1] = sources_[1].get();
  site_.parent = window();

  IClassFactory* factory = nullptr;
  // createResult_ holds the answer of the last step reached: class object, instance, then SetSite.
  // An early return leaves the later pointers null, which the destructor allows for.
  createResult_ = plugin.getClassObject(magix::kCLSID_Effect, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(createResult_)) return;
  createResult_ = factory->CreateInstance(nullptr, magix::kIID_Effect, reinterpret_cast<void**>(&effect_));
  factory->Release();
  if (FAILED(createResult_)) return;
  effect_->QueryInterface(magix::kIID_EffectSetup, reinterpret_cast<void**>(&setup_));
  effect_->QueryInterface(magix::kIID_EffectSite, reinterpret_cast<void**>(&siteInterface_));
  createResult_ = siteInterface_->SetSite(static_cast<magix::IFrameService*>(&site_));
}

// This body runs before the members are destroyed, so the site and the bitmaps still exist while
// the effect releases its references to them.
TestHost::~TestHost() {
  if (siteInterface_) siteInterface_->Release();
  if (setup_) setup_->Release();
  if (effect_) effect_->Release();
}

HRESULT TestHost::Initialize() { return setup_->InitializeEffect(transition_ ? 0 : 1); }

HRESULT TestHost::Render(int32_t position, int32_t length) {
  effect_->SetEffectProperty(magix::kPropertyPosition, position);
  effect_->SetEffectProperty(magix::kPropertyLength, length);
  // Both sources are set with the same first argument, so a transition's outgoing and incoming
  // pictures differ only by the order of these two calls.
  effect_->SetEffectInput(0, sources_[0].get());
  if (transition_) effect_->SetEffectInput(0, sources_[1].get());
  // A local copy of the pointer is passed, so a callee that writes to it can't change what output_
  // owns.
  magix::IBitmap* out = output_.get();
  return effect_->RenderDispatch(transition_ ? &magix::kFormatTransition : &magix::kFormatFilter, 0, &out);
}

HRESULT TestHost::Edit(int32_t mode) { return setup_->EditEffect(mode, nullptr); }

HWND TestHost::window() {
  // One main window for the whole run, as a host has; it goes with the
  // process (destroying an active window costs seconds under a bare X server).
  static HWND mainWindow = CreateWindowExA(0, "STATIC", "Magix test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10,
                                           320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return mainWindow;
}

}  // namespace magix_host
