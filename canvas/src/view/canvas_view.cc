/*
 * Ties a content group, an overlay group and a preview to one canvas window, and keeps that
 * window's scroll extent and origin fitted to the content. Commands from the application base come
 * in through two handles held as members and end in RunViewCommand, which renews the zoom or the
 * preview settings. AttachDocument joins groups, preview and a free gadget to the window's host;
 * scroll updates, redraws and animation ticks do nothing on a detached view. UpdateScrollBounds
 * loads the content's box into bounds_, ClampScrollZoom turns it into extent and origin, and
 * previous_bounds_ carries the result to the next call.
 */
#include "canvas/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <utility>

#include "base/export_boundary.h"
#include "base/outside_call.h"
#include "canvas/canvas_window.h"
#include "canvas/gadget.h"
#include "canvas/matrix4.h"
#include "canvas/scene_constants.h"
#include "canvas/preview_shape.h"
#include "canvas/scene_document.h"
#include "core/canvas_log.h"
#include "handover.h"
#include "canvaslayout/layout.h"
#include "canvasrenderer/renderer.h"
#include "kcom/component.h"
#include "veltratandem/tandem_settings.h"

namespace canvas_ns {
namespace {

using canvas_settings_ns::IDC_ZoomSettings;

// Null until SetViewWrapperMaker is called; ComponentWrapper then logs and returns null for a view
// that has no wrapper yet.
T_ViewWrapperMaker g_wrapper_maker = nullptr;

// Focus, pointer inside, pressed, menu open, mode rules allowed.
constexpr uint8_t kInitialHostState[5] = {0, 1, 0, 0, 1};

void InitLink(T_ElementHost* link) {
  *link = T_ElementHost{};
  // Has to follow the reset above, which would wipe these bytes again.
  std::copy(std::begin(kInitialHostState), std::end(kInitialHostState), link->state);
}

// The image of (1, 1) under the matrix's 2-D part; (1, 1) without one.
void ScalePairOf(const double* m, double* x, double* y) {
  // The translation terms m[12] and m[13] are part of the sums: a plain scale by 2 gives (2, 2),
  // while the same matrix with an x shift of 10 gives 12 for x.
  if (m == nullptr) {
    *x = *y = 1.0;
    return;
  }
  *x = m[0] + m[4] + m[12];
  *y = m[1] + m[5] + m[13];
}

// Gives null instead of throwing when there is no memory for the group, so the view's methods test
// content_ and overlay_ before calling into them.
T_TransformGroup* NewGroup() { return new (std::nothrow) T_TransformGroup; }

// trunc(), as the scroll arithmetic is integer.
int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

}  // namespace

// A view that already holds a wrapper keeps it; a new maker affects the views that have yet to
// make theirs.
void SetViewWrapperMaker(T_ViewWrapperMaker maker) { g_wrapper_maker = maker; }

// The base's dispatcher runs this; a failure of ours leaves the out word
// as the dispatcher set it.
void ViewCmdHandle::Run(main_ns::cmd_type, Veltra_Iterator, int32_t* out) {
  // The handle answers for the type_ it holds and ignores the type the dispatcher passes. The out
  // word is assigned after RunViewCommand has returned, so a throw skips the assignment.
  seh_ns::CalledOperation([&] {
    const int32_t answer = view_->RunViewCommand(type_);
    if (out != nullptr) *out = answer;
  });
}

// ---------------------------------------------------------------------------
// Construction and destruction

T_CanvasView::T_CanvasView(main_ns::T_Base* base, Veltra_Iterator settings)
    : base_(base),
      zoom_handle_(this, kZoomCommand),
      settings_handle_(this, kPreviewSettingsCommand),
      extent_width_(kInitialViewExtent),
      extent_height_(kInitialViewExtent),
      preview_(base) {
  // The calls into the application base and the companion go through the
  // border's guard; one that raised is written down and counts as failed.
  IDC_Unknown** settings_out = settings_.out();
  // TryOutside yields an empty value when the call raised, and value_or(-1) folds that into the
  // non-zero results that count as failure.
  if (settings != nullptr &&
      seh_ns::TryOutside([&] {
        return Veltra_QueryNodeComponent_tiaa(settings, 0, &IDC_Unknown::kId.guid, settings_out);
      }).value_or(-1) != 0)
    settings_.Take();  // a failed query's out value is no reference
  // The base keeps the holders and ends them itself.
  IDC_AutoSPtr<main_ns::T_CmdHandle> zoom(&zoom_handle_);
  // The handle is a member of the view, so its address must stay registered no longer than the
  // view lives; the destructor takes both handles back in reverse order.
  seh_ns::TryOutside([&] { HandOver(&main_ns::Append, base_, kZoomCommand, std::move(zoom)); });
  IDC_AutoSPtr<main_ns::T_CmdHandle> preview_settings(&settings_handle_);
  seh_ns::TryOutside([&] { HandOver(&main_ns::Append, base_, kPreviewSettingsCommand, std::move(preview_settings)); });
  content_ = NewGroup();
  overlay_ = NewGroup();
  // Not fatal: the view goes on without the missing group, and Layer() logs each later operation
  // aimed at it.
  if (content_ == nullptr || overlay_ == nullptr)
    CANVAS_LOG("\aCanvasView %p: no memory for a layer group", static_cast<void*>(this));
  InitLink(&content_link_);
  InitLink(&overlay_link_);
}

// Null means that there was no memory for the view or that the application base raised; the second
// case is logged here. Exceptions of other types pass through to the caller.
T_CanvasView* T_CanvasView::Make(main_ns::T_Base* base, Veltra_Iterator settings) {
  try {
    return new (std::nothrow) T_CanvasView(base, settings);
  } catch (const seh_ns::T_OutsideException&) {
    CANVAS_LOG("\aCanvasView: the application base raised while a view was made");
    return nullptr;
  }
}

// The preview state goes last, with the members: the preview shape in the
// scroll host draws through it until the scroll host is gone.
T_CanvasView::~T_CanvasView() {
  // A gadget the node did not drop (the view shell's) goes on showing
  // nothing rather than a freed view.
  if (gadget_ != nullptr) std::exchange(gadget_, nullptr)->ViewEnding(this);
  Rnd_ReleaseGlobal();
  Lyh_Flush(1);
  wrapper_.reset();
  // The preview shape draws through preview_, which was given content_ at attaching, so the scroll
  // host goes before the groups are deleted.
  DropScrollHost();
  delete overlay_;
  delete content_;
  overlay_ = content_ = nullptr;
  listeners_.DetachAll();
  // Must run while the handle members still exist, as the base holds pointers to them until it has
  // removed them.
  seh_ns::TryOutside([&] { return main_ns::Remove(base_, kPreviewSettingsCommand, &settings_handle_); });
  seh_ns::TryOutside([&] { return main_ns::Remove(base_, kZoomCommand, &zoom_handle_); });
  settings_.reset();
  Veltra_Free_t(node_);
  // Still set here only if TakeCreationBase did not pass it on.
  if (creation_base_ != nullptr) Veltra_Free_b(creation_base_);
}

// ---------------------------------------------------------------------------
// Commands

int32_t T_CanvasView::RunViewCommand(main_ns::cmd_type type) {
  // If ReadZoom gets nothing, the stored pair is unchanged and the preview is laid out again at
  // the zoom it had.
  if (type == kZoomCommand) {
    ReadZoom();
    preview_.SetZoom(zoom_x_, zoom_y_);
    preview_.LayoutPreview();
  } else if (type == kPreviewSettingsCommand) {
    preview_.LoadPreviewSettings();
  }
  return 0;
}

// The pair keeps its last values when there is no settings object or it does not offer
// IDC_ZoomSettings.
void T_CanvasView::ReadZoom() {
  IDC_AutoSPtr<IDC_ZoomSettings> zoom = kcom::QueryAs<IDC_ZoomSettings>(settings_.get());
  if (zoom) seh_ns::TryOutside([&] { zoom->ReadZoom(&zoom_x_, &zoom_y_); });
}

void T_CanvasView::PostTextCommand(const char* text) {
  Veltra_Iterator message = seh_ns::TryOutside([&] { return main_ns::MessageNode(base_); }).value_or(nullptr);
  if (message == nullptr) {
    CANVAS_LOG("\aCanvasView %p: the application gives no message node", static_cast<void*>(this));
    return;
  }
  // The text is written only once the directory exists, since a zero from the first call ends the
  // condition. A null text becomes an empty one.
  if (Veltra_MakeDir_tps(message, nullptr, main_ns::kMessageDirectory) == 0 ||
      Veltra_MakeString_tpss(message, nullptr, main_ns::kMessageText, text != nullptr ? text : "") == 0)
    CANVAS_LOG("\aCanvasView %p: the text message could not be written", static_cast<void*>(this));
  // The iterator goes by address, so the receiver can take it over and clear it; one that is still
  // set afterwards is freed below.
  seh_ns::TryOutside([&] { return main_ns::SendCommand(base_, kTextCommand, &message); });
  if (message != nullptr) Veltra_Free_t(message);
}

// ---------------------------------------------------------------------------
// Attaching

void T_CanvasView::AttachDocument(IDC_CanvasViewGadget* gadget) {
  if (gadget == nullptr) return;
  ReadZoom();
  // Called before gadget_ is replaced, so a call back into the view from here still meets the
  // previous gadget_.
  gadget->ViewAttaching(this);
  gadget_ = gadget;
  IDC_CanvasWindow* window = gadget->CanvasWindow();
  preview_.SetSettingsObject(settings_.get());
  preview_.SetContentGroup(content_);
  preview_.SetOrigin(origin_x_, origin_y_);
  preview_.SetZoom(zoom_x_, zoom_y_);
  // A gadget without a window leaves this null: the links and the preview then get a null host and
  // no scroll host is made.
  IDC_GadgetHost* host = window != nullptr ? window->Object().Host() : nullptr;
  preview_.SetCanvasWindow(host);
  content_link_.gadget = host;
  overlay_link_.gadget = host;

  // A second attach without a detach in between would otherwise lose the pointer to the old free
  // gadget.
  DropScrollHost();
  if (host != nullptr) {
    T_Own<T_Gadget> scroll_host = host->CreateFreeGadget();
    // From here the view holds a bare pointer, and DropScrollHost is what disposes of the gadget.
    scroll_host_ = scroll_host.Take();
  }
  if (scroll_host_ != nullptr) {
    T_Own<T_PreviewShape> shape = CreatePreviewShape(host, preview_.NewPreviewObject());
    if (shape) {
      // Empty for now; step 9 of ClampScrollZoom sets the real box on the first update that counts
      // as a change.
      shape->SetShapeBox(T_GadRect::CreateRect(0, 0, 0, 0));
      scroll_host_->SetModel(std::move(shape));
    } else {
      CANVAS_LOG("\aCanvasView %p: no preview shape", static_cast<void*>(this));
    }
    scroll_host_->SetVisible(true);
  }

  if (content_ != nullptr) {
    content_->SetLinkB(&content_link_);
    // Only the content group gets the preview's view context; the overlay is linked to its host
    // alone.
    content_->SetLinkA(preview_.Link());
  }
  if (overlay_ != nullptr) overlay_->SetLinkB(&overlay_link_);
  UpdatePreviewScale();

  if (window != nullptr) {
    window->Object().SetExtent(extent_width_, extent_height_);
    if (HWND hwnd = window->GetHwnd()) InvalidateRect(hwnd, nullptr, TRUE);
  }
}

// The groups keep their children and are merely unlinked, so a later AttachDocument can link the
// same content to another window.
void T_CanvasView::DetachDocument() {
  for (T_TransformGroup* group : {content_, overlay_}) {
    if (group == nullptr) continue;
    group->SetLinkA(nullptr);
    group->SetLinkB(nullptr);
  }
  DropScrollHost();
  preview_.SetContentGroup(nullptr);
  gadget_ = nullptr;
}

void T_CanvasView::DropScrollHost() {
  if (scroll_host_ == nullptr) return;
  T_Gadget* host = scroll_host_;
  // Cleared before Dispose, so anything that reaches the view during the disposal finds no scroll
  // host.
  scroll_host_ = nullptr;
  host->Dispose();
}

void T_CanvasView::UpdatePreviewScale() {
  double x = 1.0, y = 1.0;
  ScalePairOf(preview_.Link()->transform, &x, &y);
  preview_.SetScalePair(x, y);
  // While no renderer window is bound the layout is redone at once: at scale 2 a picture 660 wide
  // becomes 1320. After RenderSetup has bound one, just the scale pair is passed on.
  if (preview_.WindowTarget() == nullptr) preview_.LayoutPreview();
}

// Groups with a busy child are realized first, so that the scroll bounds are then taken from the
// realized content. On a detached view both halves do nothing.
void T_CanvasView::Commit() {
  if (Attached()) {
    for (T_TransformGroup* group : {content_, overlay_})
      if (group != nullptr && group->AnyChildBusyA()) group->RealizeChildren();
  }
  UpdateScrollBounds(false, 0, false);
}

// ---------------------------------------------------------------------------
// Scroll bounds

bool T_CanvasView::UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) {
  if (!Attached()) return false;
  if (content_ != nullptr) {
    // Replaces the eased values of the last call with the content's own box; the eased ones live
    // on in previous_bounds_.
    content_->GroupBounds(bounds_);
  } else {
    std::fill(std::begin(bounds_), std::end(bounds_), 0.0);
  }
  // The origin always stays inside the area: a box of (5, 7, 900, 800) becomes (0, 0, 900, 800).
  // With the limit of 1e9 the widest span is 2,000,000,001, which still fits the int32_t
  // arithmetic of ClampScrollZoom.
  bounds_[0] = std::max(std::min(bounds_[0], 0.0), -kViewBoundsLimit);
  bounds_[1] = std::max(std::min(bounds_[1], 0.0), -kViewBoundsLimit);
  bounds_[2] = std::min(bounds_[2], kViewBoundsLimit);
  bounds_[3] = std::min(bounds_[3], kViewBoundsLimit);
  if (!user_scroll) user_scroll_marker_ = false;
  const bool changed = ClampScrollZoom(user_scroll, acceleration, grow_only, !no_easing_);
  // Easing stays off through as many updates as the area needs to settle; the first one not caused
  // by the user that changes nothing turns it on again.
  if (!user_scroll && !changed) no_easing_ = false;
  return changed;
}

// Long on purpose: the numbered steps run in order over the same bounds and
// extents, each reading what the one before left.
bool T_CanvasView::ClampScrollZoom(bool user_scroll, int32_t acceleration, bool grow_only, bool ease) {
  IDC_CanvasWindow* window = gadget_ != nullptr ? gadget_->CanvasWindow() : nullptr;
  // 1. The viewport.
  int32_t view_width = kDetachedViewport, view_height = kDetachedViewport;
  if (window != nullptr) {
    intui_gui::IDC_Box box{};
    window->GetBox(&box);
    // The box edges are inclusive, so 0 to 299 is a width of 300.
    view_width = box.right - box.left + 1;
    view_height = box.bottom - box.top + 1;
  }
  double& left = bounds_[0];
  double& top = bounds_[1];
  double& right = bounds_[2];
  double& bottom = bounds_[3];
  const double* previous = previous_bounds_;

  // 2. Easing: shrinking edges follow the content a step at a time.
  if (ease) {
    // With no acceleration the step is plain kEaseK2; each unit of acceleration adds kEaseK1 times
    // that.
    const double step = (acceleration * kEaseK1 + 1.0) * kEaseK2;
    const double step2 = step * kEaseK3;
    // Right and bottom are eased inward only and take growth at once. Far from the target the step
    // is the cap, near it the fraction of the remaining gap, so the edge slows down as it arrives.
    if (previous[2] > right) right = previous[2] - std::min(step2, (previous[2] - right) * kEaseFraction);
    if (previous[3] > bottom) bottom = previous[3] - std::min(step2, (previous[3] - bottom) * kEaseFraction);
    // Left and top are eased in both directions, hence the clamp on either side instead of a plain
    // minimum.
    if (previous[0] != left) left = previous[0] - std::clamp((previous[0] - left) * kEaseFraction, -step, step);
    if (previous[1] != top) top = previous[1] - std::clamp((previous[1] - top) * kEaseFraction, -step, step);
  }

  // 3. Room to centre the picture in the viewport.
  const T_EdgeRect& picture = preview_.Picture();
  // A viewport smaller than the picture changes nothing: 300 against 660 gives (300 - 660 - 17) /
  // 2 = -188, negated 188, and the minimum keeps the left edge, which is at most 0.
  left = std::min(left, static_cast<double>(-((view_width + picture.left - picture.right - kViewCentreAllowanceX) / 2)));
  top = std::min(top, static_cast<double>(-((view_height + picture.top - picture.bottom - kViewCentreAllowanceY) / 2)));

  // 4.
  if (grow_only) {
    // Comes after the easing, so an edge that was just eased inward returns to where the last call
    // left it.
    left = std::min(left, previous[0]);
    top = std::min(top, previous[1]);
    right = std::max(right, previous[2]);
    bottom = std::max(bottom, previous[3]);
  }

  // 5. The extent the content asks for.
  int32_t width = Trunc(right - left + 1.0);
  // The picture counts where it reaches past the content. With left -661, right 100 and a picture
  // edge of 660 the width is 762 + 560 = 1322.
  if (right < picture.right) width += picture.right - Trunc(right);
  int32_t height = Trunc(bottom - top + 1.0);
  if (bottom < picture.bottom) height += picture.bottom - Trunc(bottom);
  width += kViewInsetX;
  height += kViewInsetY;
  // The stored extent includes the growth margin, so settled content does not give 0 here: a width
  // of 3009 against a stored 3059 gives -50. The threshold in step 7 has to cover that margin, or
  // each call would report a change.
  int32_t d_width = width - extent_width_;
  int32_t d_height = height - extent_height_;

  // 6. The user's scrolling and grow-only never shrink the area. An axis
  // kept so keeps its extent as it is below: given the growth margin again
  // it would grow by the margin on every call that changes anything.
  bool keep_width = false, keep_height = false;
  if (grow_only || user_scroll) {
    if (d_width < 0) {
      width = extent_width_;
      keep_width = true;
      // Grow-only drops the difference, so a shrink is no change. Under user scrolling alone it
      // stays negative, and a large shrink still passes step 7 with the extent kept.
      if (grow_only) d_width = 0;
    }
    if (d_height < 0) {
      height = extent_height_;
      keep_height = true;
      if (grow_only) d_height = 0;
    }
  }

  // 7. Small changes are not worth a new layout.
  const int32_t origin_x = Trunc(left) - kViewInsetX;
  const int32_t origin_y = Trunc(top) - kViewInsetY;
  if (std::abs(d_width) <= kViewChangeThreshold && std::abs(d_height) <= kViewChangeThreshold &&
      std::abs(origin_x - origin_x_) <= kViewChangeThreshold &&
      std::abs(origin_y - origin_y_) <= kViewChangeThreshold) {
    // Saved although nothing is laid out: easing steps below the threshold add up over the calls
    // until they are worth a change.
    std::copy(std::begin(bounds_), std::end(bounds_), std::begin(previous_bounds_));
    return false;
  }

  // 8.
  if (window != nullptr) window->Object().UpdateHost();
  if (!keep_width) extent_width_ = width + kViewGrowthMargin;
  if (!keep_height) extent_height_ = height + kViewGrowthMargin;
  // While the user scrolls the origin is held; content whose left edge goes from 0 to -500 would
  // otherwise move it from -8 to -508 in mid-scroll.
  if (!user_scroll) {
    origin_x_ = origin_x;
    origin_y_ = origin_y;
  }
  // The inset is taken off a second time: a left edge of 0 gives the origin -8, and the preview
  // starts at -16.
  preview_.SetOrigin(origin_x_ - kViewInsetX, origin_y_ - kViewInsetY);
  preview_.SetInset(kViewInsetX, kViewInsetY);

  // 9. The preview's free gadget covers every scroll position.
  if (scroll_host_ != nullptr && scroll_host_->GetModel() != nullptr) {
    scroll_host_->GetModel()->SetShapeBox(T_GadRect::CreateRect(origin_x_ - kViewInsetX, origin_y_ - kViewInsetY,
                                                                extent_width_ + kScrollHostExtraX,
                                                                extent_height_ + kScrollHostExtraY));
  }

  // 10.
  if (window != nullptr) {
    const T_ScrollModel& model = window->Model();
    if (model.origin_x != origin_x_ || model.origin_y != origin_y_) window->SetOrigin(origin_x_, origin_y_);
    window->Object().SetExtent(extent_width_, extent_height_);
    // 11.
    window->Object().UpdateHost();
  }
  // The next call eases from these values and, under grow-only, does not go inside them.
  std::copy(std::begin(bounds_), std::end(bounds_), std::begin(previous_bounds_));
  return true;
}

// With easing off, the following updates jump straight to the content's box instead of creeping
// towards it.
RndCallbackRecord* T_CanvasView::RenderSetup() {
  no_easing_ = true;
  return preview_.RenderSetup();
}

// ---------------------------------------------------------------------------
// Layers

T_TransformGroup* T_CanvasView::Layer(int32_t layer, const char* operation, double a, double b, double c) {
  // Zero selects the overlay and any other value the content. The three numbers serve the log line
  // alone.
  T_TransformGroup* group = layer != 0 ? content_ : overlay_;
  if (group == nullptr)
    CANVAS_LOG("\aCanvasView %p: %s on the missing %s group (layer %d; %g, %g, %g)", static_cast<void*>(this),
               operation, layer != 0 ? "content" : "overlay", layer, a, b, c);
  return group;
}

void T_CanvasView::AttachToLayer(T_SceneDocument* document, int32_t layer, int32_t order_key) {
  T_TransformGroup* group =
      Layer(layer, "AttachToLayer", static_cast<double>(reinterpret_cast<uintptr_t>(document)), order_key, 0);
  if (group == nullptr || document == nullptr) return;
  // Set before AddChild, so the document already has its key when it joins the group.
  document->SetOrderKey(order_key);
  group->AddChild(document);
}

void T_CanvasView::DetachFromLayer(T_SceneDocument* document, int32_t layer) {
  T_TransformGroup* group =
      Layer(layer, "DetachFromLayer", static_cast<double>(reinterpret_cast<uintptr_t>(document)), 0, 0);
  if (group != nullptr && document != nullptr) group->RemoveChild(document);
}

void T_CanvasView::TranslateLayer(double x, double y, double z, int32_t layer) {
  if (T_TransformGroup* group = Layer(layer, "TranslateLayer", x, y, z)) {
    // The shift is subject to the group's scale: at scale 2, moving by 10 shifts the view's points
    // by 20.
    const double v[3] = {x, y, z};
    group->TranslateGroup(v);
  }
}

void T_CanvasView::ScaleLayer(double x, double y, double z, int32_t layer) {
  T_TransformGroup* group = Layer(layer, "ScaleLayer", x, y, z);
  if (group == nullptr) return;
  const double v[3] = {x, y, z};
  group->SetGroupScale(v);
  group->LayoutChildren();
  // Runs for the overlay too, but the pair comes from the preview's link, so scaling the overlay
  // by 3 leaves a content scale of 2 in place.
  UpdatePreviewScale();
  group->RefreshChildren();
}

void T_CanvasView::LayerCallA(int32_t mode, int32_t layer) {
  if (T_TransformGroup* group = Layer(layer, "LayerCallA", mode, 0, 0)) group->SetChildrenMode(&mode);
}

// The box must have room for four doubles, left, top, right and bottom; an empty group fills it
// with zeros.
void T_CanvasView::LayerCallB(double* box, int32_t layer) {
  if (T_TransformGroup* group = Layer(layer, "LayerCallB", 0, 0, 0)) {
    if (box != nullptr) group->GroupBounds(box);
  }
}

void T_CanvasView::CollectHits(T_HitQuery* query) {
  for (T_TransformGroup* group : {content_, overlay_})
    if (group != nullptr) group->CollectHits(query);
}

// ---------------------------------------------------------------------------
// Flags, notifications and points

void T_CanvasView::SetViewFlag(int32_t code) {
  // Only the content link follows the flags; the overlay's state keeps its initial bytes.
  uint8_t* state = content_link_.state;
  switch (code) {
    case kFlagFocus: state[kHostFocus] = 1; break;
    case kFlagNoFocus: state[kHostFocus] = 0; break;
    case kFlagPointerInside: state[kHostPointerInside] = 1; break;
    case kFlagPointerOutside: state[kHostPointerInside] = 0; break;
    case kFlagPressed: state[kHostPressed] = 1; break;
    case kFlagReleased: state[kHostPressed] = 0; break;
    case kFlagMenuOpen: state[kHostMenuOpen] = 1; break;
    case kFlagMenuClosed: state[kHostMenuOpen] = 0; break;
    default: CANVAS_LOG("\aCanvasView %p: unknown view flag %d", static_cast<void*>(this), code); break;
  }
  // Reached for an unknown code as well, after it has been logged.
  if (Attached()) NotifyGroups();
}

void T_CanvasView::NotifyGroups() {
  for (T_TransformGroup* group : {content_, overlay_})
    if (group != nullptr) group->UpdateChildrenActive();
}

void T_CanvasView::RequestRedraw(int32_t value) {
  if (!Attached()) return;
  for (T_TransformGroup* group : {content_, overlay_}) {
    if (group == nullptr) continue;
    group->SetChildrenMode(&value);
    group->UpdateChildrenActive();
  }
}

T_Point3 T_CanvasView::DocumentToView(const T_Point3& p) { return TransformPoint3(content_link_.transform, p); }

T_Point3 T_CanvasView::ViewToDocument(const T_Point3& p) { return TransformPoint3(content_link_.inverse, p); }

// ---------------------------------------------------------------------------
// Listeners

T_Listener* T_CanvasView::AddRawKeyListener(T_ListenerCallback callback, void* user, double priority,
                                            const uint8_t flags[3]) {
  // The caller has a reference of its own to release; the end of the view detaches the listener
  // but does not use that reference up.
  return T_FilteredListener::CreateRawKey(&listeners_, callback, user, priority, flags);
}

T_Listener* T_CanvasView::AddCharListener(T_ListenerCallback callback, void* user, double priority,
                                          const char* characters) {
  return T_FilteredListener::CreateChar(&listeners_, callback, user, priority, characters);
}

T_Listener* T_CanvasView::AddKeyListener(T_ListenerCallback callback, void* user, double priority,
                                         const int32_t* codes) {
  return T_FilteredListener::CreateKey(&listeners_, callback, user, priority, codes);
}

// Listeners are asked from the highest priority down, and the first non-zero answer ends the round
// and is returned.
int32_t T_CanvasView::KeyEvent(T_CanvasEvent* event) { return listeners_.Dispatch(event); }

// ---------------------------------------------------------------------------
// Handles the driver and the factory give

void T_CanvasView::SetNodeIterator(Veltra_Iterator* holder) {
  // Ownership moves through the holder: the view frees the iterator it had, keeps the new one and
  // clears the caller's variable.
  if (holder == nullptr) return;
  Veltra_Free_t(node_);
  node_ = *holder;
  *holder = nullptr;
}

void T_CanvasView::BindCreationBase(Veltra_Base* holder) {
  if (holder == nullptr) return;
  if (creation_base_ != nullptr) Veltra_Free_b(creation_base_);
  creation_base_ = *holder;
  *holder = nullptr;
}

// The caller becomes the owner and has to free the base; a second call gives null.
Veltra_Base T_CanvasView::TakeCreationBase() {
  Veltra_Base base = creation_base_;
  creation_base_ = nullptr;
  return base;
}

// ---------------------------------------------------------------------------
// The attached gadget and the wrapper

void T_CanvasView::SetSwitch(bool on) {
  // Without a gadget the value is dropped, not kept for a later attach.
  if (gadget_ != nullptr) gadget_->SetSwitch(on);
}

void T_CanvasView::SetDefaultCursor(int32_t kind) {
  if (gadget_ != nullptr) gadget_->SetDefaultCursor(kind);
}

IDC_Unknown* T_CanvasView::ComponentWrapper() {
  // Made on first demand and kept for the life of the view; if the maker gave nothing, the next
  // call tries again.
  if (!wrapper_ && g_wrapper_maker != nullptr) wrapper_.reset(g_wrapper_maker(this));
  if (!wrapper_) {
    CANVAS_LOG("\aCanvasView %p: no component wrapper", static_cast<void*>(this));
    return nullptr;
  }
  // The caller receives a counted reference of its own, next to the one wrapper_ keeps.
  return T_ComRef<IDC_Unknown>::Retain(wrapper_.get()).Take();
}

IDC_Unknown* T_CanvasView::SettingsForApplication() {
  return T_ComRef<IDC_Unknown>::Retain(settings_.get()).Take();
}

void T_CanvasView::Animate(int32_t tick, bool) {
  // Tick 0 stands for resting animations, so nothing is refreshed then.
  if (!Attached() || tick == 0) return;
  if (content_ != nullptr) content_->RefreshChildren();
  if (overlay_ != nullptr) overlay_->RefreshChildren();
}

}  // namespace canvas_ns
