// T_PreviewState: what a canvas view shows behind its elements. It keeps the
// picture rectangle (the video frame's area at the current scale) with its
// inner, centred rectangle, the margins, marks and colours, reads the video
// frame of the playback time from the media reader, binds the view to the
// immediate-mode renderer (render targets and their events) and the
// playback context, and draws one preview part on request.
#ifndef CANVAS_PREVIEW_STATE_H_
#define CANVAS_PREVIEW_STATE_H_

#include <cstdint>

#include "base/comref.h"
#include "canvas/image_buffer.h"
#include "canvas/preview_image_ops.h"
#include "canvas/preview_shape.h"
#include "canvas/scene_links.h"
#include "canvasmedia/media.h"
#include "canvasmedia/playback.h"
#include "canvasrenderer/renderer.h"
#include "kcom/kcom.h"

namespace main_ns {
class T_Base;
}

namespace canvas_ns {

class T_TransformGroup;

// The library's own settings section and keys.
inline constexpr char kPreviewSection[] = "CanvasPreview";
inline constexpr char kKeyRendererKind[] = "RendererKind";
inline constexpr char kKeyOverlayMode[] = "OverlayMode";
inline constexpr char kKeyShowVideoFrame[] = "ShowVideoFrame";
inline constexpr char kKeyPattern[] = "Pattern";
inline constexpr char kKeyFullWindow[] = "FullWindow";
// Each colour override: "<name>On" enables it, "<name>" holds a COLORREF.
inline constexpr char kKeyPictureColour[] = "PictureColour";
inline constexpr char kKeyMarginColour[] = "MarginColour";
inline constexpr char kKeySurroundColour[] = "SurroundColour";
inline constexpr char kKeyClippedSurroundColour[] = "ClippedSurroundColour";
// The media reader's source of the preview frames.
inline constexpr char kPreviewSourceName[] = "canvas.preview.video";

// Format words of the drawing calls: the planar decode, the software path's
// image and the renderer path's images in styles A and B.
constexpr int32_t kDecodeFormat = 0x1007;
constexpr int32_t kSoftwareImageFormat = 0x20001007;
constexpr int32_t kStyleAImageFormat = 0x20003007;
constexpr int32_t kStyleBImageFormat = 0x10003007;
// The renderer's pixel classes (bits 12-15 of a target's format word).
constexpr int32_t kClassSoftware = 0x1000;
constexpr int32_t kClassRenderer = 0x3000;
// The target command that releases a target.
constexpr int32_t kReleaseCommand = 2;
// The margin bands' alpha in style B.
constexpr float kMarginAlpha = 0.5f;

// The renderer events the preview answers itself.
enum T_RendererEvent : int32_t {
  kEventTargetGone = 2,
  kEventError = 3,
  kEventGiveContext = 25,
  kEventAskContext = 26,
  kEventPushContext = 27,
  kEventRedraw = 28,
  kEventScale = 43,
};

class T_PreviewState : public IDC_PlaybackClock {
 public:
  explicit T_PreviewState(main_ns::T_Base* base);
  virtual ~T_PreviewState();
  T_PreviewState(const T_PreviewState&) = delete;
  T_PreviewState& operator=(const T_PreviewState&) = delete;

  // Lays the picture and inner rectangles out from the settings object's
  // zoom interface at the scale in use; nothing while frozen.
  void LayoutPreview();
  // Restores the default colours and flags, then applies the settings
  // section; the media source is reopened at the next frame request.
  void LoadPreviewSettings();
  bool OpenFrameSource(int32_t mode);
  bool FetchFrame(int64_t index);
  // The frame of the playback time (or the default frame); null when video
  // frames are off or the source cannot be read.
  const T_ImageBuffer* CurrentFrameImage();
  // The playback context's time (the given context, else the own one); 0
  // without a context or when it has no time.
  double PlaybackTime() override;
  // The playback context and the window target for the view's rendering;
  // the callback record, or null when either cannot be made.
  RndCallbackRecord* RenderSetup();
  static intptr_t RendererEventCallback(RndCallbackRecord* record, int32_t type, void* data);
  // Produces the requested part of the picture and hands it to the sink.
  void DrawPreview(const T_PreviewRequest& request, IDC_ImageSink* sink);
  // An object for the preview shape that draws through this state (which
  // must outlive it); null when the pool is exhausted.
  T_Own<IDC_PreviewObject> NewPreviewObject();

  // ---- What the view hands over.
  // The settings object (counted; null forgets it).
  void SetSettingsObject(interface_kcom_ns::IDC_Unknown* settings);
  void SetContentGroup(T_TransformGroup* group) { content_group_ = group; }
  void SetCanvasWindow(IDC_GadgetHost* window) { link_.gadget = window; }
  void SetOrigin(int32_t x, int32_t y) { origin_x_ = x, origin_y_ = y; }
  void SetInset(int32_t x, int32_t y) { inset_x_ = x, inset_y_ = y; }
  void SetZoom(double x, double y) { zoom_[0] = x, zoom_[1] = y; }
  // The content group's scale (the image of (1, 1) under its matrix).
  void SetScalePair(double x, double y) { content_scale_[0] = x, content_scale_[1] = y; }
  // Fixes the layout for good.
  void FreezeLayout() { frozen_ = true; }
  // The preview's link A (the content group publishes its matrices here).
  T_ViewContext* Link() { return &link_; }

  // ---- State, for the view and tests.
  const T_EdgeRect& Picture() const { return picture_; }
  const T_EdgeRect& Inner() const { return inner_; }
  const int32_t* FrameRect() const { return frame_rect_; }
  const T_GadRect* LayoutBox() const { return layout_box_.Get(); }
  const T_PreviewColour& Colour(T_PreviewColourIndex which) const { return colours_[which]; }
  int32_t RendererKind() const { return renderer_kind_; }
  int32_t Mode() const { return mode_; }
  int32_t OverlayMode() const { return overlay_mode_; }
  bool ShowVideoFrame() const { return show_video_; }
  bool PatternFlag() const { return pattern_; }
  bool FullWindow() const { return full_window_; }
  const double* LayoutScale() const { return layout_scale_; }
  const double* RenderScale() const { return render_scale_; }
  const double* ZoomPair() const { return zoom_; }
  // The render scale while a window target exists, else the content scale.
  const double* ScaleInUse() const { return window_target_ ? render_scale_ : content_scale_; }
  RndTarget* WindowTarget() const { return window_target_; }
  PbkContext* OwnContext() const { return own_context_; }
  PbkContext* GivenContext() const { return given_context_; }
  RndCallbackRecord* CallbackRecord() { return &callback_; }
  int64_t CurrentIndex() const { return current_index_; }
  bool HasFrameBuffer() const { return static_cast<bool>(frame_buffer_); }

 private:
  void ResetLook();
  void TellWindowLayout();
  void ReleaseTarget(RndTarget*& target);
  void CloseSource();
  void PushContextProperties(PbkContext* context);
  intptr_t OnRendererEvent(int32_t type, void* data);
  T_PreviewScene Scene(int32_t mode);
  void DrawInMode(RndTarget* target, int32_t mode, const T_PreviewRequest& request, IDC_ImageSink* sink);
  void DrawSoftware(RndTarget* target, const T_PreviewScene& scene, int32_t width, int32_t height,
                    const T_PreviewRequest& request, IDC_ImageSink* sink);
  void DrawRenderer(RndTarget* target, const T_PreviewScene& scene, const RndDescription& description,
                    const T_PreviewRequest& request, IDC_ImageSink* sink);
  void DrawStyleB(RndTarget* target, const T_PreviewScene& scene, int32_t ox, int32_t oy, int32_t width,
                  int32_t height);

  RndCallbackRecord callback_;
  main_ns::T_Base* base_;
  T_TransformGroup* content_group_ = nullptr;
  T_EdgeRect picture_{0, 0, 660, 500};
  T_EdgeRect inner_{10, 10, 650, 490};
  int32_t frame_rect_[4] = {0, 0, 660, 500};  // x, y, width, height
  int32_t origin_x_ = 0;
  int32_t origin_y_ = 0;
  int32_t inset_x_ = 0;
  int32_t inset_y_ = 0;
  T_ViewContext link_{};
  int32_t renderer_kind_ = 0;
  RndTarget* temp_target_ = nullptr;
  RndTarget* window_target_ = nullptr;
  PbkContext* own_context_ = nullptr;
  PbkContext* given_context_ = nullptr;
  T_Own<T_GadRect> layout_box_;
  int32_t mode_ = -1;
  int32_t overlay_mode_ = 2;
  bool show_video_ = false;
  bool pattern_ = true;
  bool full_window_ = false;
  bool frozen_ = false;
  double zoom_[2] = {1.0, 1.0};
  double layout_scale_[2] = {1.0, 1.0};
  double content_scale_[2] = {1.0, 1.0};
  double render_scale_[2] = {1.0, 1.0};
  MdrReader* reader_ = nullptr;
  int32_t frame_width_ = 0;
  int32_t frame_height_ = 0;
  int64_t current_index_ = -1;
  int64_t default_index_ = -1;
  double frame_rate_ = 0.0;
  T_Own<T_ImageBuffer> frame_buffer_;
  T_PreviewColour colours_[kPreviewColourCount];
  T_ComRef<interface_kcom_ns::IDC_Unknown> settings_;
};

}  // namespace canvas_ns

#endif  // CANVAS_PREVIEW_STATE_H_
