// Our declarations of the CyberLink editor's DSP module interface, shared by
// the CyberLink plug-in and the test host: the module and DSP descriptors,
// the parameter table, the stored parameter bin, the host's instance record
// and its keyframe interface. Every offset is the host's; the checks below
// pin them.
#ifndef CYBERLINK_DSP_INTERFACE_H
#define CYBERLINK_DSP_INTERFACE_H

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace cyberlink {

struct DspInfo;
struct DspInstance;

// The module descriptor that CES_DSP_InitModule hands out.
struct DspModuleInfo {
  uint64_t version;  // 11
  const char* name;
  const char* name2;
  const char* author;
  const char* company;
  HMODULE module;          // written at process attach
  HMODULE resourceModule;  // the host may put a module of its own here
  uint64_t dspCount;       // 2
  const DspInfo* dsps;     // filter first
  uint64_t reserved72;
};

// The stored project: a block from CoTaskMemAlloc that the host keeps. `size`
// is the data length + 8; the data follows it, and four bytes that are never
// read end the block.
struct ParamBin {
  uint32_t size;
  uint8_t data[4];
};
constexpr uint32_t kParamBinMinSize = 8;
constexpr uint32_t kParamBinMaxSize = 0xFFFFF;

// One entry of the parameter table. `size` is m_nSize: the byte size of the
// parameter's value, and the offset at which the next parameter's value
// starts in the current parameter values.
struct ParamInfo {
  const char* name;
  const char* fxName;
  const char* fxDesc;
  // Six pointers to values (P1: floats; P2: pointers to the default bin);
  // the third is the default that a new effect copies.
  const void* values[6];
  uint64_t reserved72;
  int32_t word80;
  int32_t type;  // 5 for P1, 19 for P2
  int32_t word88;
  int32_t size;
  int32_t word96;
  int32_t words100[3];
  int32_t word112;
  int32_t word116;  // -1
};

using DspHandler = HRESULT (*)(DspInstance* fData);
using DspSourceHandler = HRESULT (*)(int32_t index, DspInstance* fData);
using DspEditHandler = HRESULT (*)(DspInstance* fData, HWND parent);

// The handler table of one DSP, slots 1 to 9.
struct DspHandlers {
  DspHandler create;           // 1
  DspHandler destroy;          // 2
  DspSourceHandler setSource;  // 3
  DspHandler render;           // 4
  DspEditHandler edit;         // 5
  DspHandler open;             // 6
  DspHandler close;            // 7
  void* reserved8;             // 8, null
  DspHandler check;            // 9
};

// One DSP descriptor.
struct DspInfo {
  const char* id;
  const char* nameId;
  const char* descriptionId;
  const char* author;
  const char* company;
  int32_t words[13];  // offsets 40 to 88
  int32_t twos[5];    // offsets 92 to 108
  const ParamInfo* params;
  DspModuleInfo* module;
  uint64_t instanceDataSize;  // 48
  DspHandlers handlers;
  const char* subclass;
};

// The host's keyframes of one effect. Not a COM interface: eight virtual
// operations and nothing before them.
class IKeyframeHost {
 public:
  // Stores the current parameter values as the keyframe `keyframe`.
  virtual HRESULT AddKeyframe(uint64_t* hostValue, const DspInfo* info, uint32_t arg, uint64_t keyframe,
                              uint8_t* currentParameter) = 0;
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  virtual HRESULT Reserved3() = 0;
  virtual HRESULT Reserved4() = 0;
  virtual HRESULT Reserved5() = 0;
  virtual int32_t KeyframeCount(uint64_t hostValue) = 0;
  // Fills the current parameter values of keyframe `index` and gives its value.
  virtual HRESULT GetKeyframe(uint64_t hostValue, const DspInfo* info, int32_t index, uint64_t* keyframe,
                              uint8_t* currentParameter) = 0;
};

// Field modes of an instance record.
enum : int32_t { kFieldFirst = 1, kFieldSecond = 2 };

// The host's instance record, handed to every handler (`fData`).
struct DspInstance {
  uint64_t reserved0;
  const DspInfo* dspInfo;
  uint64_t reserved16;
  IKeyframeHost* keyframes;
  void* instData;  // the 48 bytes the host keeps for the plug-in
  uint8_t* buffer;
  uint64_t reserved48;
  int32_t fieldMode;
  uint8_t reserved60[56];
  uint32_t width;
  uint32_t height;
  uint8_t reserved124[20];
  uint8_t* currentParameter;
  uint32_t keyframeArg;
  uint32_t reserved156;
  int32_t* changed;  // set to 1 after an edit stored a changed project
  uint64_t keyframeValue;
  uint32_t aspectNumerator;
  uint32_t aspectDenominator;
  int64_t currentTime;  // 100-ns units
  int64_t duration;     // 100-ns units
  int32_t thumbnail;    // nonzero: the thumbnail picture is asked
  uint32_t reserved204;
};

// The plug-in's data in the instance's 48 bytes.
constexpr size_t kInstanceDataSize = 48;

using InitModuleFn = HRESULT (*)(DspModuleInfo** out);
using DeInitModuleFn = HRESULT (*)();

static_assert(sizeof(void*) == 8, "the host's records are laid out for 64-bit pointers");
static_assert(sizeof(DspModuleInfo) == 80 && offsetof(DspModuleInfo, module) == 40 &&
                  offsetof(DspModuleInfo, resourceModule) == 48 && offsetof(DspModuleInfo, dspCount) == 56 &&
                  offsetof(DspModuleInfo, dsps) == 64,
              "DspModuleInfo");
static_assert(sizeof(DspInfo) == 216 && offsetof(DspInfo, words) == 40 && offsetof(DspInfo, twos) == 92 &&
                  offsetof(DspInfo, params) == 112 && offsetof(DspInfo, module) == 120 &&
                  offsetof(DspInfo, instanceDataSize) == 128 && offsetof(DspInfo, handlers) == 136 &&
                  offsetof(DspInfo, handlers.reserved8) == 192 && offsetof(DspInfo, handlers.check) == 200 &&
                  offsetof(DspInfo, subclass) == 208,
              "DspInfo");
static_assert(sizeof(ParamInfo) == 120 && offsetof(ParamInfo, values) == 24 && offsetof(ParamInfo, reserved72) == 72 &&
                  offsetof(ParamInfo, type) == 84 && offsetof(ParamInfo, size) == 92 &&
                  offsetof(ParamInfo, word96) == 96 && offsetof(ParamInfo, word112) == 112 &&
                  offsetof(ParamInfo, word116) == 116,
              "ParamInfo");
static_assert(offsetof(ParamBin, data) == 4, "ParamBin");
static_assert(sizeof(DspInstance) == 208 && offsetof(DspInstance, dspInfo) == 8 &&
                  offsetof(DspInstance, keyframes) == 24 && offsetof(DspInstance, instData) == 32 &&
                  offsetof(DspInstance, buffer) == 40 && offsetof(DspInstance, fieldMode) == 56 &&
                  offsetof(DspInstance, width) == 116 && offsetof(DspInstance, height) == 120 &&
                  offsetof(DspInstance, currentParameter) == 144 && offsetof(DspInstance, keyframeArg) == 152 &&
                  offsetof(DspInstance, changed) == 160 && offsetof(DspInstance, keyframeValue) == 168 &&
                  offsetof(DspInstance, aspectNumerator) == 176 && offsetof(DspInstance, aspectDenominator) == 180 &&
                  offsetof(DspInstance, currentTime) == 184 && offsetof(DspInstance, duration) == 192 &&
                  offsetof(DspInstance, thumbnail) == 200,
              "DspInstance");

}  // namespace cyberlink

#endif  // CYBERLINK_DSP_INTERFACE_H
