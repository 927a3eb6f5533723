// A small CyberLink host around one effect: it loads the DSP module, takes
// its descriptors, keeps the instance record with the plug-in's 48 bytes,
// the current parameter values and the keyframes (each with a copy of its
// parameter bin, as the host stores them with its project), hands frames to
// the handlers and runs the edit on a window of its own.
#ifndef CYBERLINK_HOST_TEST_HOST_H
#define CYBERLINK_HOST_TEST_HOST_H

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cyberlink/dsp_interface.h"

namespace cyberlink_host {

struct PluginModule {
  HMODULE module = nullptr;
  cyberlink::InitModuleFn init = nullptr;
  cyberlink::DeInitModuleFn deinit = nullptr;
};
PluginModule LoadPlugin(const std::string& path);

// A frame of the host: 32-bit pixels, top row first, rows of width x 4 bytes.
struct Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;

  // Every byte tells its place: the row and the byte in the row.
  static Frame Patterned(int32_t width, int32_t height, uint8_t seed);
  uint8_t* Row(int32_t row) { return pixels.data() + static_cast<size_t>(row) * width * 4; }
  // The first bytes (at most 8) of a row as hex.
  std::string RowHex(int32_t row);
};

// One stored keyframe: its value and the bytes of its parameter bin.
struct Keyframe {
  uint64_t value = 0;
  std::vector<uint8_t> bin;
};

class HostKeyframes final : public cyberlink::IKeyframeHost {
 public:
  HRESULT AddKeyframe(uint64_t* hostValue, const cyberlink::DspInfo* info, uint32_t arg, uint64_t keyframe,
                      uint8_t* currentParameter) override;
  HRESULT Reserved1() override { return E_NOTIMPL; }
  HRESULT Reserved2() override { return E_NOTIMPL; }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  int32_t KeyframeCount(uint64_t hostValue) override;
  HRESULT GetKeyframe(uint64_t hostValue, const cyberlink::DspInfo* info, int32_t index, uint64_t* keyframe,
                      uint8_t* currentParameter) override;

  std::vector<Keyframe> keyframes;
  std::vector<std::string> calls;  // "count", "get 0", "add 100 arg=7"
  int32_t failGetAt = -1;          // GetKeyframe of this index fails
  // The offset of the bin pointer in the current values, and the plug-in's
  // static default bin (never freed).
  int32_t binOffset = 4;
  const cyberlink::ParamBin* defaultBin = nullptr;
};

class TestHost {
 public:
  // Takes the module's descriptors and chooses the filter's DSP or the
  // transition's; frames of `width` x `height`.
  TestHost(const PluginModule& plugin, bool transition, int32_t width = 8, int32_t height = 4);
  // Closes and destroys the effect (handlers 7 and 2) and frees the bins.
  ~TestHost();
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  const cyberlink::DspModuleInfo* module() const { return module_; }
  const cyberlink::DspInfo* dsp() const { return dsp_; }
  const cyberlink::DspHandlers& handlers() const { return dsp_->handlers; }
  cyberlink::DspInstance& record() { return record_; }
  uint8_t* instanceData() { return instanceData_; }

  // Handler 1 (the default bin and the instance), then handler 6.
  HRESULT Create();
  // The sources through handler 3 (one for a filter), then handler 4 into
  // the output frame.
  HRESULT Render();
  // Handler 4 asking the thumbnail into the output frame.
  HRESULT Thumbnail();
  // Handler 5 on the host's window; `changed` tells what the plug-in set.
  HRESULT Edit();

  // The current bin (its whole bytes), or none.
  const cyberlink::ParamBin* currentBin() const;
  // The project bytes of the current bin.
  std::vector<uint8_t> CurrentProject() const;
  // Puts the bytes of a whole bin in as the current one (host memory).
  void SetCurrentBin(const std::vector<uint8_t>& bin);
  // Keyframes with values 100, 200, ..., each with a copy of the current bin.
  void AddKeyframes(int count);

  bool Save(const std::string& path) const;
  bool Load(const std::string& path);

  static HWND window();

  HostKeyframes keyframes;
  Frame sources[2];
  Frame output;
  int32_t changed = 0;

 private:
  void FreeCurrentBin();

  cyberlink::DspModuleInfo* module_ = nullptr;
  const cyberlink::DspInfo* dsp_ = nullptr;
  bool transition_;
  cyberlink::DspInstance record_ = {};
  alignas(8) uint8_t instanceData_[cyberlink::kInstanceDataSize] = {};
  uint8_t currentParameter_[16] = {};
};

// The bytes of a whole bin holding `project` (size, bytes, four zeros).
std::vector<uint8_t> BinBytes(const std::vector<uint8_t>& project);

}  // namespace cyberlink_host

#endif  // CYBERLINK_HOST_TEST_HOST_H
