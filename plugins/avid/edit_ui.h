// The edit UI component: runs the support library's modal edit dialog on the
// effect's stored project and writes the result back into the parameters.
#ifndef AVID_EDIT_UI_H
#define AVID_EDIT_UI_H

#include <cstdint>
#include <vector>

#include "avx_object.h"
#include "effect_project.h"

namespace avid_ns {

// Keeps its own instance, project cache and library binding, apart from those of T_AvxEffect, so
// the two share a project only through the host's parameters.
class T_AvxEditUI : public T_AvxObject<avx2::IEditUI> {
 public:
  T_AvxEditUI(IUnknown* outer, int32_t effectKind);
  ~T_AvxEditUI() override;

  void SetHost(IUnknown* host);

  AvxResult STDMETHODCALLTYPE RunEditSession(avx2::IEffectContext* context, avx2::ITimeObject* position) override;

 private:
  // One source image with the frame and input it was fetched for. The four members belong
  // together, so Clear resets them all; a leftover number would otherwise name an image that is
  // gone.
  struct SourceImage {
    T_ComRef<avx2::IImage> image;
    T_ComRef<avx2::ILayout> layout;
    // -1 marks an empty slot, since 0 is a real input index.
    int32_t frame = -1;
    int32_t input = -1;
    void Clear() {
      image.reset();
      layout.reset();
      frame = -1;
      input = -1;
    }
  };

  AvxResult Edit(avx2::IEffectContext* context, avx2::ITimeObject* position);
  // Both callbacks are static and get no object from the call. No exception may leave them into
  // the support library.
  static int32_t EditImageCallback(QlImageRequest* request);
  static int32_t EditNotifyCallback(QlNotify* notify);
  bool GetSourceImage(int32_t frame, int32_t input);
  void RenderEditPreview(double seconds);
  void ReleaseSourceImages();

  T_ComRef<IUnknown> host_;
  T_ComRef<avx2::IEditPreview> preview_;
  int32_t effectKind_;
  uint8_t bound_ = 0;
  QlInstanceHandle instance_ = nullptr;
  QlGuiHandle gui_ = nullptr;
  T_ProjectCache cache_;
  int32_t length_ = 0;
  double frameRate_ = 0.0;
  double previewTime_ = 0.0;
  avx2::IEffectContext* context_ = nullptr;  // during the edit
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t inputs_ = 0;
  double pixelAspect_ = 0.0;
  SourceImage sources_[2];
  std::vector<uint8_t> previewBuffer_;
};

}  // namespace avid_ns

#endif  // AVID_EDIT_UI_H
