/*
 * Plays the editor's side of the plug-in interface: it fills one instance record, points it at the
 * host's own buffers and passes it to the plug-in's handlers. The current parameter values are a
 * raw byte block with a pointer to a parameter bin inside; bins there live in COM task memory,
 * while keyframes keep their own copies as vectors. LoadPlugin comes first, then a TestHost, whose
 * Create should precede rendering or editing. The TestHost must be gone before the module is
 * deinitialised and unloaded, because its destructor still calls handlers.
 */
#include "cyberlink_host/test_host.h"

#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace cyberlink_host {
namespace {

// A count of 0 reads nothing, so Save may pass a null bin.
std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  char pair[3];
  for (size_t i = 0; i < count; ++i) {
    snprintf(pair, sizeof(pair), "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

std::vector<uint8_t> FromHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  // Takes whole pairs only; an odd last digit is dropped, so "0a1" gives the single byte 0a.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

// Copied bytewise because the offset, 4 for instance, need not be aligned for a pointer.
cyberlink::ParamBin* ReadBinPointer(const uint8_t* values, int32_t offset) {
  cyberlink::ParamBin* bin = nullptr;
  memcpy(&bin, values + offset, sizeof(bin));
  return bin;
}

void WriteBinPointer(uint8_t* values, int32_t offset, const cyberlink::ParamBin* bin) {
  memcpy(values + offset, &bin, sizeof(bin));
}

// A copy of whole bin bytes in memory the plug-in may free.
cyberlink::ParamBin* NewBin(const std::vector<uint8_t>& bytes) {
  // At least 8 bytes, the size of a bin with an empty project. The COM allocator is required,
  // since this host releases bins with CoTaskMemFree.
  auto* bin = static_cast<cyberlink::ParamBin*>(CoTaskMemAlloc(bytes.size() < 8 ? 8 : bytes.size()));
  memcpy(bin, bytes.data(), bytes.size());
  return bin;
}

std::vector<uint8_t> BytesOf(const cyberlink::ParamBin* bin) {
  if (!bin) return {};
  const auto* bytes = reinterpret_cast<const uint8_t*>(bin);
  // The size field counts the whole bin, itself included.
  return std::vector<uint8_t>(bytes, bytes + bin->size);
}

}  // namespace

std::vector<uint8_t> BinBytes(const std::vector<uint8_t>& project) {
  // Four bytes of size go before the project and four zeros after it: a project of 5 bytes gives a
  // bin of 13 whose size field says 13.
  std::vector<uint8_t> bytes(project.size() + 8, 0);
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  memcpy(bytes.data(), &size, 4);
  if (!project.empty()) memcpy(bytes.data() + 4, project.data(), project.size());
  return bytes;
}

Frame Frame::Patterned(int32_t width, int32_t height, uint8_t seed) {
  Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(static_cast<size_t>(width) * height * 4);
  // With seed 0x10, byte 2 of row 1 is 0x10 + 0x20 + 2 = 0x32. Sums above 255 wrap around.
  for (int32_t row = 0; row < height; ++row)
    for (int32_t i = 0; i < width * 4; ++i) frame.Row(row)[i] = static_cast<uint8_t>(seed + row * 0x20 + i);
  return frame;
}

std::string Frame::RowHex(int32_t row) { return Hex(Row(row), width * 4 < 8 ? width * 4 : 8); }

// ---------------------------------------------------------------------------
// Keyframes

int32_t HostKeyframes::KeyframeCount(uint64_t) {
  calls.push_back("count");
  return static_cast<int32_t>(keyframes.size());
}

HRESULT HostKeyframes::GetKeyframe(uint64_t, const cyberlink::DspInfo* info, int32_t index, uint64_t* keyframe,
                                   uint8_t* currentParameter) {
  // Recorded before the arguments are checked, so refused requests show up in the calls as well.
  calls.push_back("get " + std::to_string(index));
  if (!info || !keyframe || !currentParameter || index < 0 || index >= static_cast<int32_t>(keyframes.size()))
    return E_INVALIDARG;
  // Fails before touching the current values, so the plug-in keeps the bin it had.
  if (index == failGetAt) return E_FAIL;
  *keyframe = keyframes[index].value;
  // The keyframe's values replace the current ones, whose bin the host frees.
  cyberlink::ParamBin* old = ReadBinPointer(currentParameter, binOffset);
  // The default bin is the plug-in's static data, not task memory, and must not be freed.
  if (old && old != defaultBin) CoTaskMemFree(old);
  // A fresh copy, so the plug-in can change or free it without harming the stored keyframe. Only
  // the bin is restored; the other values stay as they are.
  WriteBinPointer(currentParameter, binOffset, NewBin(keyframes[index].bin));
  return S_OK;
}

HRESULT HostKeyframes::AddKeyframe(uint64_t* hostValue, const cyberlink::DspInfo* info, uint32_t arg,
                                   uint64_t keyframe, uint8_t* currentParameter) {
  calls.push_back("add " + std::to_string(keyframe) + " arg=" + std::to_string(arg));
  if (!hostValue || !info || !currentParameter) return E_INVALIDARG;
  // A keyframe is identified by its value: adding one that exists replaces its bin, and a new one
  // goes to the end of the list without sorting.
  for (Keyframe& stored : keyframes) {
    if (stored.value != keyframe) continue;
    stored.bin = BytesOf(ReadBinPointer(currentParameter, binOffset));
    return S_OK;
  }
  keyframes.push_back({keyframe, BytesOf(ReadBinPointer(currentParameter, binOffset))});
  return S_OK;
}

// ---------------------------------------------------------------------------
// The host

PluginModule LoadPlugin(const std::string& path) {
  PluginModule plugin;
  plugin.module = LoadLibraryA(path.c_str());
  // A failed load leaves all members null, and a missing export just its own pointer; check both
  // functions before building a TestHost.
  if (!plugin.module) return plugin;
  plugin.init = reinterpret_cast<cyberlink::InitModuleFn>(
      reinterpret_cast<void*>(GetProcAddress(plugin.module, "CES_DSP_InitModule")));
  plugin.deinit = reinterpret_cast<cyberlink::DeInitModuleFn>(
      reinterpret_cast<void*>(GetProcAddress(plugin.module, "CES_DSP_DeInitModule")));
  return plugin;
}

TestHost::TestHost(const PluginModule& plugin, bool transition, int32_t width, int32_t height)
    : transition_(transition) {
  plugin.init(&module_);
  // The module lists the filter first and the transition second.
  dsp_ = &module_->dsps[transition ? 1 : 0];
  const cyberlink::ParamInfo* params = dsp_->params;
  // The values are packed in parameter order, so the bin pointer starts right after the first
  // parameter: a size of 4 puts it at offset 4.
  keyframes.binOffset = params[0].size;
  // This entry points to a variable holding the default bin's address, hence the dereference.
  keyframes.defaultBin = *static_cast<const cyberlink::ParamBin* const*>(params[1].values[2]);
  // At the default 8 x 4 size the sources share no byte value: the first runs from 0x10 to 0x8f,
  // the second from 0x90 through the wrap to 0x0f.
  sources[0] = Frame::Patterned(width, height, 0x10);
  sources[1] = Frame::Patterned(width, height, 0x90);
  output = Frame::Patterned(width, height, 0);
  // The record points into this object's own members, so the object must stay where it is.
  record_.dspInfo = dsp_;
  record_.keyframes = &keyframes;
  record_.instData = instanceData_;
  record_.width = static_cast<uint32_t>(width);
  record_.height = static_cast<uint32_t>(height);
  record_.currentParameter = currentParameter_;
  record_.keyframeArg = 7;
  record_.changed = &changed;
  record_.keyframeValue = 0x5151;
  record_.aspectNumerator = 4;
  record_.aspectDenominator = 3;
  record_.currentTime = 10000000;  // 1 s into an effect of 4 s
  record_.duration = 40000000;
  float half = 0.5f;
  memcpy(currentParameter_, &half, sizeof(half));
}

TestHost::~TestHost() {
  // Both handlers run even if Create failed or was never called. The bin is freed last, as the
  // record still refers to it until then.
  handlers().close(&record_);
  handlers().destroy(&record_);
  FreeCurrentBin();
}

void TestHost::FreeCurrentBin() {
  cyberlink::ParamBin* bin = ReadBinPointer(currentParameter_, keyframes.binOffset);
  if (bin && bin != keyframes.defaultBin) CoTaskMemFree(bin);
  // Cleared so that a second call finds nothing to free.
  WriteBinPointer(currentParameter_, keyframes.binOffset, nullptr);
}

HRESULT TestHost::Create() {
  const HRESULT created = handlers().create(&record_);
  if (FAILED(created)) return created;
  return handlers().open(&record_);
}

HRESULT TestHost::Render() {
  record_.thumbnail = 0;
  // One buffer field serves both directions: it points at each source in turn and then at the
  // output. The first source refused ends the call before rendering.
  for (int index = 0; index < (transition_ ? 2 : 1); ++index) {
    record_.buffer = sources[index].pixels.data();
    const HRESULT hr = handlers().setSource(index, &record_);
    if (FAILED(hr)) return hr;
  }
  record_.buffer = output.pixels.empty() ? nullptr : output.pixels.data();
  return handlers().render(&record_);
}

HRESULT TestHost::Thumbnail() {
  record_.thumbnail = 1;
  record_.buffer = output.pixels.empty() ? nullptr : output.pixels.data();
  const HRESULT hr = handlers().render(&record_);
  // Reset so that a later Edit does not see the thumbnail request.
  record_.thumbnail = 0;
  return hr;
}

// The changed flag is not cleared here; a caller making several edits must zero it in between.
HRESULT TestHost::Edit() { return handlers().edit(&record_, window()); }

const cyberlink::ParamBin* TestHost::currentBin() const {
  return ReadBinPointer(currentParameter_, keyframes.binOffset);
}

std::vector<uint8_t> TestHost::CurrentProject() const {
  const cyberlink::ParamBin* bin = currentBin();
  if (!bin || bin->size < 8) return {};
  // Undoes BinBytes: a bin of size 13 yields its 5 project bytes.
  return std::vector<uint8_t>(bin->data, bin->data + bin->size - 8);
}

// Expects a whole bin with its size field, as BinBytes builds it, not bare project bytes.
void TestHost::SetCurrentBin(const std::vector<uint8_t>& bin) {
  FreeCurrentBin();
  WriteBinPointer(currentParameter_, keyframes.binOffset, NewBin(bin));
}

// Fills the list directly, so nothing appears in the recorded calls. Values start at 100 on every
// call, so a second call repeats them.
void TestHost::AddKeyframes(int count) {
  for (int i = 0; i < count; ++i)
    keyframes.keyframes.push_back({static_cast<uint64_t>(100 * (i + 1)), BytesOf(currentBin())});
}

// One line each: "current <hex>" and "keyframe <value> <hex>".
bool TestHost::Save(const std::string& path) const {
  std::ofstream file(path, std::ios::trunc);
  // Without a current bin the hex part stays empty, which Load takes as nothing to set.
  file << "current " << Hex(reinterpret_cast<const uint8_t*>(currentBin()), currentBin() ? currentBin()->size : 0)
       << "\n";
  for (const Keyframe& keyframe : keyframes.keyframes)
    file << "keyframe " << keyframe.value << " " << Hex(keyframe.bin.data(), keyframe.bin.size()) << "\n";
  return static_cast<bool>(file);
}

bool TestHost::Load(const std::string& path) {
  std::ifstream file(path);
  // A missing file leaves the host's state as it was; the keyframes are replaced only once the
  // file is open.
  if (!file) return false;
  keyframes.keyframes.clear();
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string kind, hex;
    words >> kind;
    if (kind == "current") {
      words >> hex;
      if (!hex.empty()) SetCurrentBin(FromHex(hex));
    } else if (kind == "keyframe") {
      Keyframe keyframe;
      // A keyframe saved with an empty bin has no hex word and comes back with an empty bin.
      words >> keyframe.value >> hex;
      keyframe.bin = FromHex(hex);
      keyframes.keyframes.push_back(keyframe);
    }
  }
  return true;
}

HWND TestHost::window() {
  // One main window for the whole run, as a host has; it goes with the
  // process (destroying an active window costs seconds under a bare X server).
  static HWND mainWindow = CreateWindowExA(0, "STATIC", "CyberLink test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10,
                                           10, 320, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  return mainWindow;
}

}  // namespace cyberlink_host
