// T_Ql: one effect's support-library instance and, during an edit, its
// session; the project the host stores in its two parameters; and the render
// of a frame through the common render definition.
#ifndef PINNACLE_QL_EFFECT_H
#define PINNACLE_QL_EFFECT_H

#include <cstdint>

#include "plugin_state.h"
#include "qllib/ql_lib.h"
#include "rtfx/rtfx.h"

namespace pinnacle_ns {

// HRESULT of a render step without an instance.
constexpr HRESULT kNotOpen = static_cast<HRESULT>(0x80018001);

// Fields of a frame: 0 the whole frame, 1 the first field, 2 the second.
enum : int32_t { kWholeFrame = 0, kFirstField = 1, kSecondField = 2 };

// The project information the plug-in asks for.
constexpr int32_t kProjectInfoMask = 63;

// The format code of a host format of 8 bits per component (0 with a log
// line for the formats the library is not given).
int32_t GetFormat(const RTFxV2::VideoFormat& format);

// Describes a host image; `asOutput` puts the format code at offset 0,
// otherwise `index` goes there and the code at offset 4. `halve` gives one
// field of an image that holds two.
void DescribeHostImage(RTFxV2::IRTFxImage* image, int32_t field, bool halve, bool asOutput, int32_t index,
                       QlImageDesc* desc);

class T_Ql {
 public:
  explicit T_Ql(bool filter) : filter_(filter ? 1 : 0) {}
  ~T_Ql();
  T_Ql(const T_Ql&) = delete;
  T_Ql& operator=(const T_Ql&) = delete;

  bool filter() const { return filter_ != 0; }
  void set_filter(bool filter) { filter_ = filter ? 1 : 0; }
  int32_t effectKind() const { return filter_ ? QlEffect_Filter : QlEffect_Transition; }
  QlInstanceHandle instance() const { return instance_; }
  QlGuiHandle gui() const { return gui_; }

  // Makes the instance (and loads the library) on first need.
  bool OpenHandle() REQUIRES(gPluginLock);
  // Makes the edit session.
  bool OpenGui() REQUIRES(gPluginLock);
  // Removes the session's image callback and ends the session.
  void CloseGui() REQUIRES(gPluginLock);
  void RemoveImageCallback() REQUIRES(gPluginLock);

  // Loads the host's project into the instance unless the loaded one is
  // current (same ParamID_Touch); without stored bytes, the default project of
  // the effect kind. Answers the result of the ParamID_Bin reads.
  HRESULT OpenProject(RTFxV2::IRTFxParamSet* params);
  HRESULT OpenProject(RTFxV2::IRTFxParamSetOut* params);
  // Stores the session's project in the host's parameters after a changed edit.
  HRESULT SaveProject(RTFxV2::IRTFxParamSetOut* params) REQUIRES(gPluginLock);

  // Renders the frame into `output`: one pass, or a pass per field when the
  // output holds two fields. `b` is null for a filter.
  HRESULT RenderFrame(RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxImage* a, RTFxV2::IRTFxImage* b,
                      RTFxV2::IRTFxImage* output);

  // Asks the project information once; a failed ask is repeated next time.
  // Takes a level of the lock itself.
  void RefreshProjectInfo();
  const QlPrjInfo& projectInfo() const { return projectInfo_; }

 private:
  template <class Params>
  HRESULT OpenProjectGuarded(Params* params);
  template <class Params>
  HRESULT OpenProjectWork(Params* params);
  // One pass: the images and the timing described as records, then handed
  // to the library's render definition.
  HRESULT RenderPass(RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxImage* a, RTFxV2::IRTFxImage* b,
                     RTFxV2::IRTFxImage* output, int32_t field) REQUIRES(gPluginLock);
  // A render pass's image (the instance opened on need, no halving) and its
  // timing (without the project duration, which the pass fills in).
  HRESULT DescribeImage(RTFxV2::IRTFxImage* image, int32_t field, bool asOutput, int32_t index, QlImageDesc* desc)
      REQUIRES(gPluginLock);
  HRESULT DescribeTiming(RTFxV2::IRTFxSettings* settings, RTFxV2::IRTFxImage* output, QlRenderInfo* info)
      REQUIRES(gPluginLock);

  uint8_t libraryHolder_ = 0;
  QlInstanceHandle instance_ = nullptr;
  QlGuiHandle gui_ = nullptr;
  QlPrjInfo projectInfo_ = {};
  uint8_t filter_;
  int32_t lastTouch_ = 0;
  // The loaded project came under lastTouch_ as the host answered it.
  bool touchLoaded_ = false;
};

}  // namespace pinnacle_ns

#endif  // PINNACLE_QL_EFFECT_H
