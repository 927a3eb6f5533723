// T_CanvasView: the component that shows a canvas. Its content group holds
// the documents whose elements are drawn, its overlay group the handles and
// guides on top, both over the video-frame preview. It keeps the scroll
// origin, the scroll extent and the zoom pair, recomputes the scrollable area
// whenever the content changes (ClampScrollZoom), and registers two command
// handles at the application base for as long as it lives: 87 (the zoom
// changed) and 111 (the preview settings changed).
#ifndef CANVAS_CANVAS_VIEW_H_
#define CANVAS_CANVAS_VIEW_H_

#include <cstdint>

#include "base/comref.h"
#include "canvas/canvas_event.h"
#include "canvas/scene_links.h"
#include "canvas/scene_listener.h"
#include "canvas/transform_group.h"
#include "canvas/preview_state.h"
#include "rzlibbase/commands.h"
#include "veltra/veltra.h"

namespace canvas_ns {

class IDC_CanvasWindow;
class T_CanvasView;
class T_Gadget;
class T_SceneDocument;

// What the view needs of the canvas gadget it is attached to.
class IDC_CanvasViewGadget {
 public:
  // The canvas window the gadget owns (never null while attached).
  virtual IDC_CanvasWindow* CanvasWindow() = 0;
  // The gadget's window learns that a view attaches.
  virtual void ViewAttaching(T_CanvasView* view) = 0;
  // Both switch bytes of the gadget's window state.
  virtual void SetSwitch(bool on) = 0;
  // The controller's default cursor kind.
  virtual void SetDefaultCursor(int32_t kind) = 0;
  // The view ends while the gadget still shows it: the gadget forgets it.
  virtual void ViewEnding(T_CanvasView*) {}

 protected:
  ~IDC_CanvasViewGadget() = default;
};

// A command handle embedded in the view: registered at the base through a
// one-word holder whose release does nothing.
class ViewCmdHandle : public main_ns::T_CmdHandle {
 public:
  ViewCmdHandle(T_CanvasView* view, main_ns::cmd_type type) : view_(view), type_(type) {}
  void Release() override {}
  void Run(main_ns::cmd_type type, Veltra_Iterator message, int32_t* out) override;
  main_ns::cmd_type Type() const { return type_; }

 private:
  T_CanvasView* view_;
  main_ns::cmd_type type_;
};

// Makes the view's component wrapper (count 1), or null.
using T_ViewWrapperMaker = IDC_Unknown* (*)(T_CanvasView* view);
void SetViewWrapperMaker(T_ViewWrapperMaker maker);

class T_CanvasView {
 public:
  static constexpr main_ns::cmd_type kZoomCommand = 87;
  static constexpr main_ns::cmd_type kPreviewSettingsCommand = 111;
  static constexpr main_ns::cmd_type kTextCommand = 145;
  // The view's notification codes (SetViewFlag).
  static constexpr int32_t kFlagPressed = 1, kFlagReleased = 3;
  static constexpr int32_t kFlagFocus = 11, kFlagNoFocus = 12;
  static constexpr int32_t kFlagPointerOutside = 13, kFlagPointerInside = 14;
  static constexpr int32_t kFlagMenuOpen = 15, kFlagMenuClosed = 16;

  // `settings` names the settings node; the view does not keep it. An
  // application base whose settings store raises fails the construction
  // (seh_ns::T_OutsideException): see Make.
  T_CanvasView(main_ns::T_Base* base, Veltra_Iterator settings);
  // A new view, or null when there is no memory for it or the application
  // base raised while it was made.
  static T_CanvasView* Make(main_ns::T_Base* base, Veltra_Iterator settings);
  virtual ~T_CanvasView();
  T_CanvasView(const T_CanvasView&) = delete;
  T_CanvasView& operator=(const T_CanvasView&) = delete;

  // --- the first operations of the table, in this order
  virtual void DetachDocument();
  virtual void AttachDocument(IDC_CanvasViewGadget* gadget);
  // Commits what the groups changed, then fits the scroll area.
  virtual void Commit();
  // Reads the zoom pair from the settings object's zoom interface.
  virtual void ReadZoom();
  // True when the scroll area changed; false while detached.
  virtual bool UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only);

  // --- further operations
  virtual void CollectHits(T_HitQuery* query);
  // Offers a key event to the view's listeners; the first non-zero answer.
  virtual int32_t KeyEvent(T_CanvasEvent* event);
  // What node request 7 hands the application: the view's settings object,
  // with a reference for the caller; null when the view has none.
  virtual IDC_Unknown* SettingsForApplication();
  virtual void SetViewFlag(int32_t code);
  // View point to document point through the content link's inverse.
  virtual T_Point3 ViewToDocument(const T_Point3& p);
  // The gadget's animation tick: the tick counter (0 while animations rest
  // after typing) and whether the view has the focus. A running tick has
  // every element of both groups refresh itself.
  virtual void Animate(int32_t tick, bool focus);
  // What node request 9 hands the application: the view's component
  // wrapper, with a reference for the caller; null when none can be made.
  virtual IDC_Unknown* ComponentForApplication() { return ComponentWrapper(); }
  virtual void BindCreationBase(Veltra_Base* holder);
  virtual void SetNodeIterator(Veltra_Iterator* holder);
  virtual void SetFixedNodeFlag(int32_t value) { fixed_node_flag_ = value; }

  T_Point3 DocumentToView(const T_Point3& p);
  // The creation base leaves the view (the caller owns it).
  Veltra_Base TakeCreationBase();
  bool HasCreationBase() const { return creation_base_ != nullptr; }
  Veltra_Iterator NodeIterator() const { return node_; }
  int32_t FixedNodeFlag() const { return fixed_node_flag_; }
  int32_t ConstantTen() const { return 10; }

  // The body of both command handles; the answer is 0.
  int32_t RunViewCommand(main_ns::cmd_type type);

  // --- the routed layer operations (layer non-zero: content group, else
  // the overlay group; a missing group is logged)
  // The document gets the layer-order key, then the group adds it.
  void AttachToLayer(T_SceneDocument* document, int32_t layer, int32_t order_key);
  void DetachFromLayer(T_SceneDocument* document, int32_t layer);
  void TranslateLayer(double x, double y, double z, int32_t layer);
  // The group's scale, then its children laid out again, the preview's
  // scale pair from the published matrix, and the children refreshed.
  void ScaleLayer(double x, double y, double z, int32_t layer);
  // The mode word to the group's documents (their one-argument broadcast).
  void LayerCallA(int32_t mode, int32_t layer);
  // The group's bounds (left, top, right, bottom) into `box`.
  void LayerCallB(double* box, int32_t layer);

  // --- listeners (records with count 1, the caller's; null on failure)
  T_Listener* AddRawKeyListener(T_ListenerCallback callback, void* user, double priority,
                                const uint8_t flags[3]);
  T_Listener* AddCharListener(T_ListenerCallback callback, void* user, double priority, const char* characters);
  T_Listener* AddKeyListener(T_ListenerCallback callback, void* user, double priority, const int32_t* codes);

  // --- the attached gadget
  void SetSwitch(bool on);
  void SetDefaultCursor(int32_t kind);

  // Before the preview is rendered: easing off for the first frame, the
  // preview's playback context and window target; the preview's callback
  // record, or null.
  RndCallbackRecord* RenderSetup();

  // A text message to the application: command 145 with the base's message
  // node holding the text.
  void PostTextCommand(const char* text);
  // Passes the value to every document of both groups, then notifies them.
  void RequestRedraw(int32_t value);
  // The view's component wrapper with a reference for the caller (made on
  // first request); null when none can be made.
  IDC_Unknown* ComponentWrapper();

  // --- state, for the gadget, the controller and tests
  bool Attached() const { return gadget_ != nullptr; }
  IDC_CanvasViewGadget* Gadget() const { return gadget_; }
  T_TransformGroup* ContentGroup() const { return content_; }
  T_TransformGroup* OverlayGroup() const { return overlay_; }
  const T_ElementHost& ContentLink() const { return content_link_; }
  const T_ElementHost& OverlayLink() const { return overlay_link_; }
  const double* CurrentBounds() const { return bounds_; }
  int32_t OriginX() const { return origin_x_; }
  int32_t OriginY() const { return origin_y_; }
  int32_t ExtentWidth() const { return extent_width_; }
  int32_t ExtentHeight() const { return extent_height_; }
  double ZoomX() const { return zoom_x_; }
  double ZoomY() const { return zoom_y_; }
  T_PreviewState& Preview() { return preview_; }
  T_Gadget* ScrollHost() const { return scroll_host_; }
  IDC_Unknown* SettingsObject() const { return settings_.get(); }
  bool UserScrollMarker() const { return user_scroll_marker_; }
  bool OwnFlag() const { return own_flag_; }
  void SetOwnFlag(bool on) { own_flag_ = on; }
  bool NoEasing() const { return no_easing_; }
  void SetNoEasing(bool on) { no_easing_ = on; }

 protected:
  bool ClampScrollZoom(bool user_scroll, int32_t acceleration, bool grow_only, bool ease);

 private:
  T_TransformGroup* Layer(int32_t layer, const char* operation, double a, double b, double c);
  void UpdatePreviewScale();
  void NotifyGroups();
  void DropScrollHost();

  Veltra_Base creation_base_ = nullptr;
  Veltra_Iterator node_ = nullptr;
  IDC_CanvasViewGadget* gadget_ = nullptr;
  T_ComRef<IDC_Unknown> settings_;
  main_ns::T_Base* base_;
  ViewCmdHandle zoom_handle_;
  ViewCmdHandle settings_handle_;
  T_EventListenerList listeners_;
  T_TransformGroup* content_ = nullptr;
  T_TransformGroup* overlay_ = nullptr;
  int32_t origin_x_ = 0, origin_y_ = 0;
  int32_t extent_width_, extent_height_;
  double zoom_x_ = 1.0, zoom_y_ = 1.0;
  T_Gadget* scroll_host_ = nullptr;
  T_PreviewState preview_;
  T_ElementHost content_link_{};
  T_ElementHost overlay_link_{};
  double bounds_[4] = {0, 0, 0, 0};
  double previous_bounds_[4] = {0, 0, 0, 0};
  bool user_scroll_marker_ = false;
  bool own_flag_ = false;
  bool no_easing_ = false;
  T_ComRef<IDC_Unknown> wrapper_;  // made on first request
  int32_t fixed_node_flag_ = 0;
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_VIEW_H_
