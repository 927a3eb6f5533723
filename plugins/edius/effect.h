// CCtsSample: one effect of the plug-in, a video filter or a video
// transition, behind the host's info, video and renderer interfaces. The
// host registers two prototypes at Startup and makes the effects it renders
// through the prototypes' CreateInstance; each such effect holds one use of
// the support library, one instance and its settings record.
#ifndef EDIUS_EFFECT_H
#define EDIUS_EFFECT_H

#include <windows.h>

#include <cstdint>

#include "base/comref.h"
#include "edius/edius_interfaces.h"
#include "plugin_state.h"
#include "qllib/ql_records.h"
#include "render_slot.h"
#include "settings_block.h"

namespace edius_ns {

class CCtsDlg;

enum EffectKind : int32_t { kVideoFilter = 0, kVideoTransition = 1 };

// Flags of the effect.
enum : LONG {
  kFlagProjectLoaded = 0x200,  // the instance holds the current project bytes
  kFlagsClearedPerSlot = 0x2 | 0x4,
};

constexpr int kRenderSlots = 4;
constexpr int kSlotBusyPolls = 10000;
constexpr int32_t kProjectInfoMask = 63;

// What a render call of either video interface brings.
struct RenderCall {
  edius::IHostImage* sourceA;
  edius::IHostImage* sourceB;
  edius::IHostImage* destination;
  int64_t copyArgument;
  int32_t length;
  int32_t frame;
  int64_t order;
  int32_t slot;
};

class CCtsSample {
 public:
  explicit CCtsSample(EffectKind kind) : kind_(kind) {}
  // The effect's end: its edit closed, its instance and services freed, its
  // library use given back.
  virtual ~CCtsSample();
  CCtsSample(const CCtsSample&) = delete;
  CCtsSample& operator=(const CCtsSample&) = delete;

  virtual edius::ICtsPlugInRenderer* RendererInterface() = 0;
  virtual IUnknown* Self() = 0;

  // A new effect of the kind, with no reference; null without memory.
  static CCtsSample* New(EffectKind kind);

  EffectKind kind() const { return kind_; }
  int32_t effectKind() const { return kind_ == kVideoFilter ? QlEffect_Filter : QlEffect_Transition; }
  uint64_t context() const { return context_; }
  QlInstanceHandle instance() const { return instance_; }
  bool madeByCreateInstance() const { return madeByCreateInstance_ != 0; }

  // IUnknown, for every interface of the object.
  HRESULT QueryInterfaceImpl(REFIID iid, void** out, void* info, void* video, void* renderer);
  ULONG AddRefImpl();
  ULONG ReleaseImpl();

  // The info interface.
  const wchar_t* LongName() const;
  const wchar_t* ShortName() const;
  HRESULT GetIconImpl(edius::IHostImage** out);
  HRESULT CreateInstanceImpl(edius::IHostMemory* settings, uint64_t context, void** out);

  // The video interfaces.
  HRESULT AcquireRenderSlotImpl(int32_t* slot);
  HRESULT RenderImpl(const RenderCall& call);
  HRESULT ReleaseRenderSlotImpl(int32_t slot);

  // The renderer interface (the edit's operations are in edit_dialog.cc).
  HRESULT OpenEditImpl(HWND parent);
  HRESULT StartEditImpl(int32_t flag);
  HRESULT CloseEditImpl();
  HRESULT HasEditImpl();
  HRESULT SaveSettingsBlockImpl(edius::IHostMemory** out);
  HRESULT EditStartedImpl();

  // Takes the stored block (or empties the project without one); the next
  // use loads the project into the instance.
  void LoadSettingsBlock(edius::IHostMemory* settings) REQUIRES(gPluginLock);
  // Loads the project bytes into the instance unless it holds them, and asks
  // the project information.
  void LoadInstanceProject() REQUIRES(gPluginLock);
  // The host's copy of `source` into `destination` (the render during an
  // edit, and a failed pass).
  void CopyThroughHost(edius::IHostImage* destination, edius::IHostImage* source, int64_t copyArgument);

  // What the edit dialog works on.
  SettingsRecord& settings() REQUIRES(gPluginLock) { return settings_; }
  const QlPrjInfo& projectInfo() const REQUIRES(gPluginLock) { return projectInfo_; }
  bool projectInfoValid() const REQUIRES(gPluginLock) { return projectInfoValid_ != 0; }
  void ClearFlag(LONG flag) { InterlockedAnd(&flags_, ~flag); }
  CCtsDlg* dialog() const REQUIRES(gPluginLock) { return dialog_; }

 private:
  // The work of a frame's last call: both fields' passes under the lock.
  HRESULT RenderFrame(const RenderCall& call, RenderSlot& slot) REQUIRES(gPluginLock);
  void DestroyDialog() REQUIRES(gPluginLock);

  // Born with the creator's reference (base/comref.h).
  volatile LONG references_ = 1;
  uint64_t context_ = 0;
  CCtsDlg* dialog_ GUARDED_BY(gPluginLock) = nullptr;
  SettingsRecord settings_ GUARDED_BY(gPluginLock);
  // Asked for once; a failed ask leaves it missing.
  T_ComRef<edius::ICopyService> copyService_ GUARDED_BY(gPluginLock);
  uint8_t copyServiceAsked_ GUARDED_BY(gPluginLock) = 0;
  QlPrjInfo projectInfo_ GUARDED_BY(gPluginLock) = {};
  uint8_t projectInfoValid_ GUARDED_BY(gPluginLock) = 0;
  uint8_t madeByCreateInstance_ = 0;
  // Whether the bind of CreateInstance took a use of the library.
  bool holdsLibrary_ = false;
  RenderSlot slots_[kRenderSlots];
  volatile LONG ring_ = 0;
  QlInstanceHandle instance_ = nullptr;
  volatile LONG flags_ = 0;
  EffectKind kind_;

  friend class CCtsDlg;
};

}  // namespace edius_ns

#endif  // EDIUS_EFFECT_H
