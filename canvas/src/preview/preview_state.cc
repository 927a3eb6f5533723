/*
 * Holds the geometry, colours, decoded video frame and render targets of a canvas preview, and
 * draws it into images that go to a sink. Construction resets the look, lays out and loads the
 * settings; RenderSetup can then bind a lasting window target, without which DrawPreview makes a
 * target for a single picture. Both routes meet in DrawInMode, where the target's pixel format
 * decides between a planar image (software path) and a packed one (renderer path). The renderer
 * talks back through the callback record, and OnRendererEvent answers with contexts, scales,
 * layouts and repaints.
 */
#include "canvas/preview_state.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "base/outside_call.h"
#include "canvas/transform_group.h"
#include "core/canvas_log.h"
#include "kcom/component.h"
#include "rzlibbase/settings.h"
#include "veltratandem/tandem_settings.h"
#include "veltratandem/veltratandem.h"

namespace canvas_ns {
namespace {

using canvas_settings_ns::IDC_ZoomSettings;

// The application type whose renderer path draws into the image (style A).
constexpr int kStyleAApplicationType = 2;
// The capability the base is asked before video frames are shown.
constexpr int32_t kVideoCapability = 2;

// A stored integer of the application's settings store, through the
// border's guard: the default when the store raised.
int32_t ReadSetting(main_ns::T_SettingsSection* section, const char* key, int32_t default_value) {
  // The default serves twice: the store gets it for its own use, and value_or supplies it when the
  // guarded call gives no value.
  return seh_ns::TryOutside([&] { return section->ReadInt(key, default_value); }).value_or(default_value);
}

// A COLORREF (red in the lowest byte) as a preview colour.
T_PreviewColour FromColorRef(int32_t value) {
  // The value goes through unsigned so that the shifts work on plain bits. 0x00332211 gives red
  // 0x11, green 0x22 and blue 0x33; the top byte is dropped.
  const auto v = static_cast<uint32_t>(value);
  return T_PreviewColour::Rgb(static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16));
}

// Describes the image without copying pixels: the plane pointers still belong to the
// T_ImageBuffer, which has to outlive the result. A planar image reports 0 bytes per pixel, a
// packed one its real count.
RndImage AsRendererImage(const T_ImageBuffer& image) {
  RndImage out{image.width, image.height, image.Stride(),
               image.kind == kImagePacked ? image.packed.bytes_per_pixel : 0,
               {image.planes[0], image.planes[1], image.planes[2]}};
  return out;
}

// The before- and after-drawers of the software path, by overlay mode x 2 +
// mode: the surround in the mode's colour with the picture, then the margin
// overlay the overlay mode asks for (none, bounded, wide).
using T_PlanarDrawer = void (*)(T_ImageBuffer*, const T_PreviewScene&, int32_t, int32_t);

// Used for mode 0, where the target is not clipped to the picture.
void SurroundFull(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  DrawSurroundPlanar(image, scene, ox, oy, kColourSurroundB);
}
// Used for mode 1, the clipped drawing, which has a surround colour of its own.
void SurroundClipped(T_ImageBuffer* image, const T_PreviewScene& scene, int32_t ox, int32_t oy) {
  DrawSurroundPlanar(image, scene, ox, oy, kColourSurroundA);
}

// Even entries serve mode 0 and odd ones mode 1. Overlay mode 2 in mode 1 gives 2 * 2 + 1 = 5, the
// last entry, so the six entries suffice only while the overlay mode stays within 0..2 and the
// mode within 0..1.
constexpr T_PlanarDrawer kBeforeDrawers[6] = {SurroundFull, SurroundClipped, SurroundFull,
                                              SurroundClipped, SurroundFull, SurroundClipped};
// Indexed like kBeforeDrawers. Entries 0 and 1 are null because overlay mode 0 has no margin
// overlay, so the caller tests the entry before calling it.
constexpr T_PlanarDrawer kAfterDrawers[6] = {nullptr,
                                             nullptr,
                                             DrawMarginOverlayBounded,
                                             DrawMarginOverlayBounded,
                                             DrawMarginOverlayWide,
                                             DrawMarginOverlayWide};

// Strips of the renderer: a rectangle of four vertices, a ring of ten
// between an outer and an inner rectangle (left, top, right, bottom).
struct T_FRect {
  float left;
  float top;
  float right;
  float bottom;
};

// Scales the colour bytes from 0..255 to 0..1; alpha is passed on as given, already in that range
// at the calls here.
RndVertex Vertex(float x, float y, T_PreviewColour colour, float alpha) {
  return RndVertex{x, y, colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f, alpha};
}

// The corners zigzag (both top ones, then both bottom ones), so that each run of three
// neighbouring vertices covers one half of the rectangle.
void DrawRectStrip(RndTarget* target, const T_FRect& r, T_PreviewColour colour, float alpha) {
  const RndVertex v[4] = {Vertex(r.left, r.top, colour, alpha), Vertex(r.right, r.top, colour, alpha),
                          Vertex(r.left, r.bottom, colour, alpha), Vertex(r.right, r.bottom, colour, alpha)};
  Rnd_DrawStrip(target, v, 4);
}

// Outer and inner corners alternate clockwise from the top left. Four corners make eight vertices,
// and the first pair is repeated to close the left side, which gives ten.
void DrawRing(RndTarget* target, const T_FRect& outer, const T_FRect& inner, T_PreviewColour colour, float alpha) {
  const RndVertex v[10] = {
      Vertex(outer.left, outer.top, colour, alpha),     Vertex(inner.left, inner.top, colour, alpha),
      Vertex(outer.right, outer.top, colour, alpha),    Vertex(inner.right, inner.top, colour, alpha),
      Vertex(outer.right, outer.bottom, colour, alpha), Vertex(inner.right, inner.bottom, colour, alpha),
      Vertex(outer.left, outer.bottom, colour, alpha),  Vertex(inner.left, inner.bottom, colour, alpha),
      Vertex(outer.left, outer.top, colour, alpha),     Vertex(inner.left, inner.top, colour, alpha)};
  Rnd_DrawStrip(target, v, 10);
}

// Keeps the coordinates unchanged; the strips use the same picture coordinates as the integer
// rectangles.
T_FRect Edges(const T_EdgeRect& r) {
  return T_FRect{static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                 static_cast<float>(r.bottom)};
}

// The preview shape's object: draws through the view's preview state.
class T_PreviewBinding final : public IDC_PreviewObject, public intui_msg::IDC_SimplePoolObject {
 public:
  // The state is borrowed, not owned: it has to outlive the binding and the shape that draws
  // through it.
  explicit T_PreviewBinding(T_PreviewState* state) : state_(state) {}
  void RenderPreview(const T_PreviewRequest& request, IDC_ImageSink* sink) override {
    state_->DrawPreview(request, sink);
  }
  // The object deletes itself, so it has to come from new, as in NewPreviewObject.
  void Dispose() override { delete this; }

 private:
  T_PreviewState* state_;
};

}  // namespace

// The callback record carries this object's address, and the renderer is later given the record's
// address, so a state must stay where it was built.
T_PreviewState::T_PreviewState(main_ns::T_Base* base) : callback_{this, &RendererEventCallback}, base_(base) {
  // Elements laid out on the view read the playback time through the link.
  link_.clock = this;
  ResetLook();
  // A settings store that raises here leaves no view to make: the failure
  // ends the construction (the view's makers answer no view).
  if (IDC_AutoSPtr<main_ns::T_SettingsSection> section =
          seh_ns::CallOutside([&] { return main_ns::OpenSettingsSection(base_, kPreviewSection); })) {
    // An unknown kind falls back to 0 instead of being limited to the nearest value: a stored 7
    // gives 0, not 1.
    const int32_t kind = ReadSetting(section.Get(), kKeyRendererKind, 0);
    renderer_kind_ = (kind == 0 || kind == 1) ? kind : 0;
  }
  // No settings object has been handed over at this point, so the picture keeps its initial size
  // here. A caller that sets one calls LayoutPreview again.
  LayoutPreview();
  LoadPreviewSettings();
}

// Frees what the state owns: the settings reference, frame buffer, reader, layout box, own context
// and both targets. A context received through kEventGiveContext is borrowed and stays with its
// giver.
T_PreviewState::~T_PreviewState() {
  SetSettingsObject(nullptr);
  frame_buffer_.Release();
  CloseSource();
  layout_box_.Release();
  if (own_context_ != nullptr) Pbk_Free(own_context_);
  own_context_ = nullptr;
  ReleaseTarget(window_target_);
  ReleaseTarget(temp_target_);
}

// Takes a reference of its own and gives back the one held before; null just gives it back. The
// layout is not recomputed here.
void T_PreviewState::SetSettingsObject(interface_kcom_ns::IDC_Unknown* settings) {
  settings_ = T_ComRef<interface_kcom_ns::IDC_Unknown>::Retain(settings);
}

// These values also stand when the settings store cannot be opened. They differ from the read
// defaults of LoadPreviewSettings: with a section present and nothing stored, full window is on,
// and so is video if the base has the capability, while here both are off.
void T_PreviewState::ResetLook() {
  colours_[kColourPicture] = T_PreviewColour::Rgb(140, 140, 140);
  colours_[kColourMargin] = T_PreviewColour::Rgb(70, 70, 70);
  colours_[kColourSurroundA] = T_PreviewColour::Rgb(13, 13, 13);
  colours_[kColourSurroundB] = T_PreviewColour::Rgb(105, 105, 105);
  colours_[kColourMarks] = T_PreviewColour::Rgb(13, 13, 13);
  pattern_ = true;
  show_video_ = false;
  full_window_ = false;
  overlay_mode_ = 2;
}

// A null rectangle asks for the whole window to be repainted. Without a gadget there is no window
// to tell.
void T_PreviewState::TellWindowLayout() {
  if (link_.gadget != nullptr) link_.gadget->InvalidateHostRect(nullptr);
}

// Takes the member by reference and clears it, so releasing the same member again does nothing.
void T_PreviewState::ReleaseTarget(RndTarget*& target) {
  if (target != nullptr) Rnd_Command(target, kReleaseCommand, nullptr);
  target = nullptr;
}

// Leaves the frame buffer and the current index alone; a caller that wants the frame forgotten as
// well resets them itself.
void T_PreviewState::CloseSource() {
  if (reader_ != nullptr) Mdr_Close(reader_);
  reader_ = nullptr;
}

// ---------------------------------------------------------------------------
// Layout and settings

void T_PreviewState::LayoutPreview() {
  // Once frozen, the picture, the scales of the layout and the layout box all keep their last
  // values.
  if (frozen_) return;
  T_ComRef<IDC_ZoomSettings> zoom;
  interface_kcom_ns::IDC_Unknown* offered = nullptr;
  // The settings are the application base's: asked through the border's
  // guard (sizes of 0 when a read raised).
  if (kcom::QueryThrough(settings_.get(), IDC_ZoomSettings::kId.guid, &offered) == 0)
    zoom.reset(static_cast<IDC_ZoomSettings*>(offered));
  if (IDC_ZoomSettings* const sizes = zoom.get()) {
    // The scale is remembered as layout_scale_, against which a later kEventScale is compared to
    // decide whether a new layout is due.
    const double* scale = ScaleInUse();
    layout_scale_[0] = scale[0];
    layout_scale_[1] = scale[1];
    int32_t w = 0, h = 0;
    seh_ns::TryOutside([&] { sizes->ReadFrameSize(&w, &h); });
    // The frame rectangle stays unscaled, while picture_ and inner_ are scaled. It is what the
    // playback context and the pattern commands receive.
    frame_rect_[0] = frame_rect_[1] = 0;
    frame_rect_[2] = w;
    frame_rect_[3] = h;
    picture_ = T_EdgeRect{0, 0, static_cast<int32_t>(w * layout_scale_[0]), static_cast<int32_t>(h * layout_scale_[1])};
    int32_t iw = 0, ih = 0;
    seh_ns::TryOutside([&] { sizes->ReadInnerSize(&iw, &ih); });
    // dx and dy are the whole margin per axis, split evenly below. A 200 wide frame and a 180 wide
    // inner area at 1.5 give 300 - 270 = 30, so 15 on either side. With an odd margin the halves
    // round down and the inner rectangle comes out one pixel larger.
    const int32_t dx = picture_.right - static_cast<int32_t>(iw * layout_scale_[0]);
    const int32_t dy = picture_.bottom - static_cast<int32_t>(ih * layout_scale_[1]);
    inner_ = T_EdgeRect{dx / 2, dy / 2, picture_.right - dx / 2, picture_.bottom - dy / 2};
    TellWindowLayout();
  }
  // Rebuilt even when no zoom interface was found, from the picture rectangle as it then stands,
  // because a redraw event in mode 1 invalidates this box.
  layout_box_ = T_GadRect::CreateRect(picture_.left, picture_.top, picture_.right, picture_.bottom);
}

// Can be called again at any time. It also drops the decoded frame and the reader, so a pointer
// taken from CurrentFrameImage earlier is no longer valid.
void T_PreviewState::LoadPreviewSettings() {
  // Starting from the defaults lets an override that has since been switched off disappear instead
  // of lingering.
  ResetLook();
  // Later (the application's command) a store that raises leaves the
  // defaults.
  std::optional<IDC_AutoSPtr<main_ns::T_SettingsSection>> opened =
      seh_ns::TryOutside([&] { return main_ns::OpenSettingsSection(base_, kPreviewSection); });
  if (main_ns::T_SettingsSection* section = opened ? opened->Get() : nullptr) {
    // The limit keeps the index into the drawer tables in range: 7 becomes 2 and -1 becomes 0.
    overlay_mode_ = std::clamp(ReadSetting(section, kKeyOverlayMode, 2), 0, 2);
    // Without the capability the stored flag is not read, and show_video_ stays false from
    // ResetLook.
    if (seh_ns::TryOutside([&] { return main_ns::QueryCapability(base_, kVideoCapability, 0); }).value_or(false))
      show_video_ = ReadSetting(section, kKeyShowVideoFrame, 1) != 0;
    pattern_ = ReadSetting(section, kKeyPattern, 1) != 0;
    full_window_ = ReadSetting(section, kKeyFullWindow, 1) != 0;
    struct T_Override {
      const char* key;
      T_PreviewColourIndex colour;
    };
    static constexpr T_Override kOverrides[] = {{kKeyPictureColour, kColourPicture},
                                                {kKeyMarginColour, kColourMargin},
                                                {kKeySurroundColour, kColourSurroundB},
                                                {kKeyClippedSurroundColour, kColourSurroundA}};
    for (const T_Override& o : kOverrides) {
      // Each colour key has a companion switch named after it with "On" appended. While the switch
      // is 0 or not stored, the stored colour is ignored.
      const std::string enable = std::string(o.key) + "On";
      if (ReadSetting(section, enable.c_str(), 0) == 0) continue;
      colours_[o.colour] = FromColorRef(ReadSetting(section, o.key, 0));
      // The marks have no key of their own: they take over an overridden margin colour and
      // otherwise keep their default.
      if (o.colour == kColourMargin) colours_[kColourMarks] = colours_[kColourMargin];
    }
    TellWindowLayout();
  }
  // Runs even when the store could not be opened. OpenFrameSource returns early while a reader is
  // open, so closing it is what makes the next frame request read the size, rate and default index
  // afresh.
  frame_buffer_.Release();
  current_index_ = -1;
  CloseSource();
}

// ---------------------------------------------------------------------------
// Frames

bool T_PreviewState::OpenFrameSource(int32_t mode) {
  if (reader_ != nullptr) return true;
  reader_ = Mdr_Open(this, mode);
  if (reader_ == nullptr) {
    CANVAS_LOG("\athe preview's media reader cannot be opened");
    return false;
  }
  Mdr_SetSource(reader_, kPreviewSourceName);
  Mdr_SetValue(reader_, 1000);
  MdrFrameInfo* info = Mdr_GetFrameInfo(reader_);
  bool ready = false;
  // The information object is needed only to copy its values out. It is released below whether or
  // not it was valid, and before the reader is closed.
  if (info != nullptr && Mdr_InfoValid(info)) {
    frame_width_ = Mdr_InfoWidth(info);
    frame_height_ = Mdr_InfoHeight(info);
    default_index_ = Mdr_InfoDefaultIndex(info);
    frame_rate_ = Mdr_InfoFrameRate(info);
    // A new buffer holds no decoded frame yet, so the index goes back to -1 with it.
    frame_buffer_.Release();
    current_index_ = -1;
    // A size the reader makes up must not wrap the plane size: negative
    // sizes are refused here, huge ones by the allocation.
    if (frame_width_ > 0 && frame_height_ > 0)
      frame_buffer_ = AllocImageBuffer(static_cast<uint32_t>(frame_width_), static_cast<uint32_t>(frame_height_));
    ready = static_cast<bool>(frame_buffer_);
  }
  if (info != nullptr) Mdr_ReleaseFrameInfo(info);
  if (!ready) CloseSource();
  return ready;
}

// Seeks and decodes straight into the frame buffer. On any failure the index becomes -1, so a
// buffer with old or partial pixels is never taken for the wanted frame and the next request tries
// again.
bool T_PreviewState::FetchFrame(int64_t index) {
  if (!OpenFrameSource(2)) {
    current_index_ = -1;
    return false;
  }
  current_index_ = Mdr_Seek(reader_, index) ? index : -1;
  MdrFrameInfo* info = Mdr_GetFrameInfo(reader_);
  if (current_index_ >= 0) {
    if (info != nullptr && Mdr_InfoValid(info)) {
      // The layout points at the planes of the frame buffer itself, so the decoder's output needs
      // no copy.
      const MdrPlaneLayout layout{{frame_buffer_->planes[0], frame_buffer_->planes[1], frame_buffer_->planes[2]},
                                  frame_buffer_->Stride(), static_cast<int32_t>(frame_buffer_->width),
                                  static_cast<int32_t>(frame_buffer_->height)};
      if (!Mdr_Decode(reader_, kDecodeFormat, &layout)) current_index_ = -1;
    } else {
      current_index_ = -1;
    }
  }
  if (info != nullptr) Mdr_ReleaseFrameInfo(info);
  return current_index_ >= 0;
}

// A context given by the renderer goes before the state's own one. Without a context, or when the
// property cannot be read, the time is 0.
double T_PreviewState::PlaybackTime() {
  PbkContext* context = given_context_ ? given_context_ : own_context_;
  double time = 0.0;
  if (context == nullptr || !Pbk_GetProperty(context, kPbkTime, &time, sizeof time)) return 0.0;
  return time;
}

// Returns a pointer into the frame buffer, which keeps ownership, or null when video is off or the
// frame cannot be had. The scene then carries no frame.
const T_ImageBuffer* T_PreviewState::CurrentFrameImage() {
  if (!show_video_ || !OpenFrameSource(2)) return nullptr;
  // The default index applies when no time can be read; a negative one means frame 0. The property
  // is read here and not through PlaybackTime, whose 0.0 cannot be told from a real time of 0.
  int64_t index = default_index_ < 0 ? 0 : default_index_;
  PbkContext* context = given_context_ ? given_context_ : own_context_;
  double time = 0.0;
  if (context != nullptr && Pbk_GetProperty(context, kPbkTime, &time, sizeof time))
    index = static_cast<int64_t>(std::trunc(time * frame_rate_));
  // Repeated draws at the same time reuse the decoded frame. At 25 frames a second, 2.50 s and
  // 2.51 s both truncate to frame 62.
  if (frame_buffer_ && current_index_ == index) return frame_buffer_.Get();
  return FetchFrame(index) ? frame_buffer_.Get() : nullptr;
}

// ---------------------------------------------------------------------------
// Renderer binding

void T_PreviewState::PushContextProperties(PbkContext* context) {
  // The context receives the values as they are now. A later layout does not reach it until the
  // next RenderSetup or kEventPushContext.
  Pbk_SetProperty(context, kPbkFrameRect, frame_rect_, sizeof frame_rect_);
  Pbk_SetProperty(context, kPbkZoom, zoom_, sizeof zoom_);
}

// The own context is created once and reused. The result is the address of a member, valid as long
// as this object, or null when the context or the target is missing.
RndCallbackRecord* T_PreviewState::RenderSetup() {
  if (own_context_ == nullptr) own_context_ = Pbk_Create();
  given_context_ = nullptr;
  RndTarget* target = Rnd_CreateTarget(renderer_kind_, link_.gadget ? link_.gadget->WindowHandle() : nullptr,
                                       &callback_);
  // The old target is released only once the new one exists, so a failed creation leaves the
  // previous target and link in place.
  if (target != nullptr) {
    ReleaseTarget(window_target_);
    window_target_ = target;
    link_.renderer = target;
  }
  if (own_context_ == nullptr || target == nullptr) {
    CANVAS_LOG("\athe preview cannot be rendered (context %p, target %p)", static_cast<void*>(own_context_),
               static_cast<void*>(target));
    return nullptr;
  }
  PushContextProperties(own_context_);
  return &callback_;
}

// The renderer knows only the record; its owner field leads back to the object.
intptr_t T_PreviewState::RendererEventCallback(RndCallbackRecord* record, int32_t type, void* data) {
  if (record == nullptr || record->owner == nullptr) return 0;
  return static_cast<T_PreviewState*>(record->owner)->OnRendererEvent(type, data);
}

// Handled events mostly answer 1. An unknown event, and kEventPushContext after its own work, goes
// on to the window target's command interface and returns that answer.
intptr_t T_PreviewState::OnRendererEvent(int32_t type, void* data) {
  switch (type) {
    case kEventTargetGone:
      ReleaseTarget(window_target_);
      // While a single picture is being drawn the link points at the temporary target, which is
      // still alive and must stay reachable.
      if (link_.renderer != temp_target_) link_.renderer = nullptr;
      render_scale_[0] = render_scale_[1] = 1.0;
      return 1;
    case kEventError:
      CANVAS_LOG("\athe renderer reports an error (%p)", data);
      return 0;
    case kEventGiveContext:
      // Borrowed: it is never freed here, and it is forgotten at the next kEventPushContext or
      // RenderSetup.
      given_context_ = static_cast<PbkContext*>(data);
      return 1;
    case kEventAskContext:
      return reinterpret_cast<intptr_t>(given_context_ ? given_context_ : own_context_);
    case kEventRedraw:
      if (link_.gadget != nullptr) {
        // In mode 1 the drawing was clipped to the picture, so repainting its box is enough;
        // otherwise the surround fills the window and all of it is invalidated.
        link_.gadget->InvalidateHostRect(mode_ == 1 ? layout_box_.Get() : nullptr);
        link_.gadget->FlushInvalidation();
      }
      return 1;
    case kEventScale: {
      if (data == nullptr) return 1;
      const double* pair = static_cast<const double*>(data);
      render_scale_[0] = pair[0];
      render_scale_[1] = pair[1];
      // Comparing with the layout's pair avoids a new layout and repaint when the renderer reports
      // an unchanged scale. From 1.0 to 2.0, a 200 wide frame is laid out again as 400.
      if (window_target_ != nullptr && (pair[0] != layout_scale_[0] || pair[1] != layout_scale_[1])) LayoutPreview();
      return 1;
    }
    case kEventPushContext:
      if (own_context_ != nullptr) PushContextProperties(own_context_);
      // Forgotten after the push, so that kEventAskContext answers with the own context again.
      given_context_ = nullptr;
      break;
    default:
      break;
  }
  return window_target_ ? Rnd_Command(window_target_, type, data) : 0;
}

// ---------------------------------------------------------------------------
// Drawing

T_Own<IDC_PreviewObject> T_PreviewState::NewPreviewObject() {
  // The object keeps a plain pointer to this state. When memory runs out the caller gets an empty
  // pointer.
  T_Own<IDC_PreviewObject> object(new T_PreviewBinding(this));
  if (!object) CANVAS_LOG("\aout of memory for a preview object");
  return object;
}

// Building a scene can open the reader and decode a frame. DrawInMode therefore calls it only once
// the target's pixel class is known to be drawable.
T_PreviewScene T_PreviewState::Scene(int32_t mode) {
  T_PreviewScene scene{picture_, inner_, {}, mode, pattern_, CurrentFrameImage()};
  for (int i = 0; i < kPreviewColourCount; ++i) scene.colours[i] = colours_[i];
  return scene;
}

void T_PreviewState::DrawPreview(const T_PreviewRequest& request, IDC_ImageSink* sink) {
  if (window_target_ != nullptr) {
    if (full_window_) {
      Rnd_EnableClip(window_target_, 0);
      DrawInMode(window_target_, 0, request, sink);
    } else {
      // (ox, oy) is the picture point shown at pixel (0, 0) of the image. Subtracting it turns
      // picture coordinates into target ones: with an origin of -8 and source x of 3, ox is -5 and
      // the picture's left edge 0 lands at 5.
      const int32_t ox = origin_x_ + request.source_x, oy = origin_y_ + request.source_y;
      Rnd_SetClip(window_target_, picture_.left - ox, picture_.top - oy, picture_.right - ox, picture_.bottom - oy);
      Rnd_EnableClip(window_target_, 1);
      DrawInMode(window_target_, 1, request, sink);
    }
    return;
  }
  // Without a window target there is nothing to clip against, so this route uses mode 0 whatever
  // full_window_ says.
  temp_target_ = Rnd_CreateTarget(renderer_kind_, nullptr, &callback_);
  if (temp_target_ == nullptr) {
    CANVAS_LOG("\ano render target for the preview");
    return;
  }
  // The content group's elements that draw through the renderer draw into
  // this target for this one picture, over the frame.
  link_.renderer = temp_target_;
  if (content_group_ != nullptr) content_group_->PushLinks(true);
  DrawInMode(temp_target_, 0, request, sink);
  // Runs after the frame so that the children come out on top, and before the release because they
  // draw into this target.
  if (content_group_ != nullptr) content_group_->DrawChildren();
  ReleaseTarget(temp_target_);
  // The link must not keep pointing at the released target.
  link_.renderer = window_target_;
}

void T_PreviewState::DrawInMode(RndTarget* target, int32_t mode, const T_PreviewRequest& request,
                                IDC_ImageSink* sink) {
  // Remembered beyond this call: the next kEventRedraw uses it to choose between the picture's box
  // and the whole window.
  mode_ = mode;
  // The description goes both ways: it carries its own size and the wanted image size in, and the
  // format comes back in it. A result other than 0 means failure.
  RndDescription description{static_cast<int32_t>(sizeof(RndDescription)), 7, request.width + 1, request.height + 1,
                             0, 0};
  if (Rnd_Describe(target, &description) != 0) {
    CANVAS_LOG("\athe render target gives no description");
    return;
  }
  // The class is the fourth hex digit of the format: 0x3007 gives 0x3000. The lower digits do not
  // affect the choice of path.
  const int32_t pixel_class = description.format & 0xF000;
  if (pixel_class == kClassSoftware) {
    DrawSoftware(target, Scene(mode), request.width, request.height, request, sink);
  } else if (pixel_class == kClassRenderer) {
    DrawRenderer(target, Scene(mode), description, request, sink);
  } else {
    CANVAS_LOG("\athe render target's format 0x%x is not drawn", static_cast<unsigned>(description.format));
  }
}

// The order makes the layers: surround and picture first, then the renderer's pass over the image,
// then the margin overlay on top.
void T_PreviewState::DrawSoftware(RndTarget* target, const T_PreviewScene& scene, int32_t width, int32_t height,
                                  const T_PreviewRequest& request, IDC_ImageSink* sink) {
  // One pixel more on each axis than requested, matching the size asked for in DrawInMode: 100 x
  // 80 gives an image of 101 x 81.
  T_Own<T_ImageBuffer> image =
      AllocImageBuffer(static_cast<uint32_t>(width) + 1, static_cast<uint32_t>(height) + 1);
  if (!image) return;
  const int32_t ox = origin_x_ + request.source_x, oy = origin_y_ + request.source_y;
  const int index = overlay_mode_ * 2 + scene.mode;
  kBeforeDrawers[index](image.Get(), scene, ox, oy);
  const double* scale = ScaleInUse();
  Rnd_SetScale(target, scale[0], scale[1]);
  const RndImage handed = AsRendererImage(*image);
  Rnd_DrawImage(target, &handed, ox, oy, kSoftwareImageFormat);
  if (kAfterDrawers[index] != nullptr) kAfterDrawers[index](image.Get(), scene, ox, oy);
  // The image already begins at the requested source point, so the sink reads it from (0, 0), in
  // the requested size without the extra pixel.
  sink->WriteImage(T_PreviewRequest{0, 0, request.dest_x, request.dest_y, width, height}, image.Get());
}

void T_PreviewState::DrawRenderer(RndTarget* target, const T_PreviewScene& scene, const RndDescription& description,
                                  const T_PreviewRequest& request, IDC_ImageSink* sink) {
  // The size comes from the target's description. The limit of 255 is there because the byte count
  // is narrowed to eight bits next, where 256 would turn into 0.
  if (description.width <= 0 || description.height <= 0 || description.bytes_per_pixel <= 0 ||
      description.bytes_per_pixel > 255)
    return;
  T_Own<T_ImageBuffer> image =
      NewPackedImage(static_cast<uint32_t>(description.width), static_cast<uint32_t>(description.height),
                     static_cast<uint8_t>(description.bytes_per_pixel));
  if (!image) return;
  const int32_t ox = origin_x_ + request.source_x, oy = origin_y_ + request.source_y;
  const double* scale = ScaleInUse();
  Rnd_SetScale(target, scale[0], scale[1]);
  const T_PreviewColour& picture = colours_[kColourPicture];
  // Clearing to the picture colour means that the strips of style B need to cover only what lies
  // outside or over the picture.
  Rnd_SetClearColour(target, picture.Red(), picture.Green(), picture.Blue(), 255);
  Rnd_Buffer(target, 2);
  Rnd_Buffer(target, 1);
  Rnd_Begin(target);
  const bool overlay = overlay_mode_ != 0;
  const RndImage handed = AsRendererImage(*image);
  // Asked for at every draw; when the call raises, the 0 in its place selects style B.
  if (seh_ns::TryOutside([] { return Veltra_GetApplicationType(); }).value_or(0) == kStyleAApplicationType) {
    DrawSurroundPacked(image.Get(), scene, ox, oy);
    DrawPicturePacked(image.Get(), scene, ox, oy);
    // In mode 1 the crosshair goes in before the image is handed over, in mode 0 after it,
    // together with the frame marks. Without an overlay there is neither crosshair nor marks.
    if (scene.mode == 1 && overlay) DrawCrosshair(image.Get(), scene, ox, oy);
    Rnd_SetBlend(target, 0);
    Rnd_DrawImage(target, &handed, ox, oy, kStyleAImageFormat);
    if (overlay) {
      DrawFrameMarks(image.Get(), scene, ox, oy);
      if (scene.mode == 0) DrawCrosshair(image.Get(), scene, ox, oy);
    }
  } else {
    // Here the shapes go to the target as strips and not into the image's pixels. DrawStyleB
    // leaves the blend state at 1 or 2, hence the reset before the image is drawn.
    DrawStyleB(target, scene, ox, oy, static_cast<int32_t>(image->width), static_cast<int32_t>(image->height));
    Rnd_SetBlend(target, 0);
    Rnd_DrawImage(target, &handed, ox, oy, kStyleBImageFormat);
  }
  sink->WriteImage(T_PreviewRequest{0, 0, request.dest_x, request.dest_y, request.width, request.height},
                   image.Get());
}

// Works in picture coordinates, with the image covering (ox, oy) to (ox + width, oy + height).
// Overlay modes 1 and 2 look the same here, unlike in the software path.
void T_PreviewState::DrawStyleB(RndTarget* target, const T_PreviewScene& scene, int32_t ox, int32_t oy,
                                int32_t width, int32_t height) {
  const T_FRect area{static_cast<float>(ox), static_cast<float>(oy), static_cast<float>(ox + width),
                     static_cast<float>(oy + height)};
  const T_FRect picture = Edges(picture_);
  const T_FRect inner = Edges(inner_);
  // One pixel inside the inner rectangle: the ring between the two forms a solid line of one
  // pixel.
  const T_FRect border{inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1};
  const T_PreviewColour margin = colours_[kColourMargin];
  const bool overlay = overlay_mode_ != 0;
  Rnd_SetBlend(target, 1);
  if (scene.mode == 0) {
    DrawRing(target, area, picture, colours_[kColourSurroundB], 1.0f);
    if (!overlay) return;
    Rnd_SetBlend(target, 2);
    // The four bands run across the whole image and not just the picture, so they also tint the
    // surround, and where a row crosses a column the margin colour is blended twice.
    DrawRectStrip(target, {area.left, picture.top, area.right, inner.top}, margin, kMarginAlpha);
    DrawRectStrip(target, {area.left, inner.bottom, area.right, picture.bottom}, margin, kMarginAlpha);
    DrawRectStrip(target, {picture.left, area.top, inner.left, area.bottom}, margin, kMarginAlpha);
    DrawRectStrip(target, {inner.right, area.top, picture.right, area.bottom}, margin, kMarginAlpha);
    DrawRing(target, inner, border, margin, 1.0f);
    return;
  }
  // Enlarged by one pixel to the right and below only, so the surround begins one pixel further
  // out there.
  const T_FRect enlarged{picture.left, picture.top, picture.right + 1, picture.bottom + 1};
  DrawRing(target, area, enlarged, colours_[kColourSurroundA], 1.0f);
  if (pattern_) {
    // The pattern pass over the frame rectangle, through the target's own
    // commands, with one transparent texel.
    uint8_t texel[4] = {0, 0, 0, 0};
    // A copy, because the command interface takes a pointer to writable memory and frame_rect_
    // should not change through it. Command 52 receives the texel, the others this rectangle.
    int32_t rect[4] = {frame_rect_[0], frame_rect_[1], frame_rect_[2], frame_rect_[3]};
    static constexpr int32_t kPatternCommands[] = {45, 52, 57, 59, 58, 44, 4, 46};
    for (int32_t command : kPatternCommands)
      Rnd_Command(target, command, command == 52 ? static_cast<void*>(texel) : static_cast<void*>(rect));
  }
  if (!overlay) return;
  Rnd_SetBlend(target, 2);
  // In mode 1 the margin is a single ring that ends at the picture, so its corners are blended
  // once, unlike the crossing bands of mode 0.
  DrawRing(target, enlarged, inner, margin, kMarginAlpha);
  DrawRing(target, inner, border, margin, 1.0f);
}

}  // namespace canvas_ns
