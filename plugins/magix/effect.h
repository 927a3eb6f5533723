// T_MagixEffect: the effect object the host creates through the class
// object, a filter or a transition, with its three interfaces. It keeps the
// support-library instance, the state read from the host's state object and
// the sources of the next render.
#ifndef MAGIX_EFFECT_H
#define MAGIX_EFFECT_H

#include <cstdint>

#include "base/comref.h"
#include "magix/magix_interfaces.h"
#include "plugin_state.h"
#include "qllib/ql_records.h"
#include "state_blob.h"

namespace magix_ns {

class T_MagixEffect final : public magix::IEffect, public magix::IEffectSetup, public magix::IEffectSite {
 public:
  // Binds the support library (one more use) and sends the settings; holds
  // one of the server's locks while it lives.
  T_MagixEffect();
  T_MagixEffect(const T_MagixEffect&) = delete;
  T_MagixEffect& operator=(const T_MagixEffect&) = delete;

  // IUnknown, shared by the three interfaces.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // The primary interface.
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved4() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved5() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEffectProperty(uint32_t type, int32_t value) override;
  HRESULT STDMETHODCALLTYPE Reserved7() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetEffectInput(int32_t zero, magix::IBitmap* image) override;
  HRESULT STDMETHODCALLTYPE Reserved9() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RenderDispatch(const GUID* format, int32_t zero, magix::IBitmap** output) override;
  void* STDMETHODCALLTYPE DeletingDestructor(uint32_t flags) override;
  // Frees the instance, gives the library use back and releases every host
  // object.
  ~T_MagixEffect();

  // The second interface.
  HRESULT STDMETHODCALLTYPE InitializeEffect(int32_t value) override;
  HRESULT STDMETHODCALLTYPE QueryCapability(int32_t zero, magix::PropertyRequest* request) override;
  HRESULT STDMETHODCALLTYPE EditEffect(int32_t mode, void* reserved) override;
  HRESULT STDMETHODCALLTYPE Reserved6() override { return S_OK; }

  // The third interface.
  HRESULT STDMETHODCALLTYPE SetSite(IUnknown* site) override;

 private:
  int32_t effectKind() const { return (value_ & 1) ? QlEffect_Filter : QlEffect_Transition; }
  bool filter() const { return (value_ & 1) != 0; }

  // Asks the host's frame and property service; 0 when that fails. Here and
  // below, a host call that raised throws seh_ns::T_OutsideException, which
  // the entry (MagixEntry) answers as a failure.
  double PropertyDouble(uint32_t number) const;
  int32_t PropertyInt(uint32_t number) const;
  bool PropertySize(int32_t* width, int32_t* height) const;

  bool LoadStateBlob();
  bool LoadInstanceProject(const T_QlLib& lib);
  bool RefreshProjectInfo(const T_QlLib& lib);
  bool SaveStateBlob(const T_QlLib& lib);
  HRESULT RenderDispatchWork(const GUID* format, magix::IBitmap** output);
  HRESULT RenderFrame(double position, magix::IBitmap* a, magix::IBitmap* b, magix::IBitmap* output)
      REQUIRES(gMagixLock);
  HRESULT EditEffectWork();
  void ReleaseSources();

  // The edit, without the lock: S_OK when a changed project was stored,
  // S_FALSE when nothing changed, E_FAIL when the change could not be stored.
  HRESULT RunEditSession(QlGuiHandle gui, HWND parent);
  magix::IBitmap* GetSourceFrame(double time, int32_t input);
  static int32_t EditImageCallback(QlImageRequest* request);
  int32_t AnswerImageRequest(QlImageRequest* request);

  // Born with the creator's reference (base/comref.h).
  volatile LONG references_ = 1;
  bool libraryUse_ = false;
  int32_t value_ = 0;
  QlInstanceHandle instance_ = nullptr;
  T_StateRecord state_;
  uint32_t loadedGeneration_ = 0;
  QlPrjInfo projectInfo_ = {};
  bool projectInfoValid_ = false;
  QlGuiHandle gui_ = nullptr;
  T_ComRef<magix::IWindowService> windowService_;
  T_ComRef<magix::IFrameService> frameService_;
  T_ComRef<magix::IStateObject> stateObject_;
  T_ComRef<magix::IBitmap> editImages_[2];
  T_ComRef<magix::IBitmap> sources_[2];
  int32_t position_ = 0;
  int32_t length_ = 0;
  // The edit's timing, as its image callback answers it.
  double editFrameRate_ = 0.0;
  int32_t editLength_ = 0;
};

}  // namespace magix_ns

#endif  // MAGIX_EFFECT_H
