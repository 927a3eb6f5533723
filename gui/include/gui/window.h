// Top-level windows: the root of a layout tree and the owner of one native
// top-level window. A window answers the tree's requests (host window, top
// window, timer queue, window services), routes its controls' messages to
// their elements, fits its size to its content, keeps its track sizes, and
// runs the message loop of the GUI thread.
//
// Six kinds: 0 main, 1 and 2 dialog (2 shows without activation), 3 tool
// dialog, 4 palette popup (closes itself when it loses activation), 5 sizable
// palette popup.
#ifndef GUI_WINDOW_H_
#define GUI_WINDOW_H_

#include <windows.h>

#include <cstdint>

#include "base/string.h"
#include "gui/events.h"
#include "gui/layout.h"
#include "gui/native_gadget.h"
#include "gui/timer_queue.h"

namespace intui_gui {

constexpr UINT_PTR kWindowTimerId = 998;

enum IDC_WindowKind : int32_t {
  kWindowMain = 0,
  kWindowDialog = 1,
  kWindowDialogNoActivate = 2,
  kWindowToolDialog = 3,
  kWindowPalette = 4,
  kWindowSizablePalette = 5,
};

class IDC_NativeWindow;

// What the window's callbacks receive.
struct IDC_WindowMessage {
  int64_t id;  // -1
  IDC_NativeWindow* window;
  int32_t character;  // the character callback's character
};

struct IDC_WindowCallback {
  bool (*function)(uint64_t user_value, IDC_WindowMessage* message);
  uint64_t user_value;
};

// What the caller of RunLoop passes.
struct IDC_LoopControl {
  // The loop ends as soon as this byte is 0; null: never this way.
  uint8_t* keep_running;
  // False: handle what is pending and return (pump mode).
  bool wait;
};

// The services a window offers to the elements below it.
class IDC_WindowServices {
 public:
  explicit IDC_WindowServices(IDC_NativeWindow* window) : window_(window) {}
  virtual ~IDC_WindowServices() = default;

  // The window these services are part of (they go with it).
  IDC_NativeWindow* Window() const { return window_; }

  // True: count up, the first disables the window. False: count down; at 0
  // the window is enabled and made active.
  virtual void ModalDisable(bool disable);
  virtual void HoldCapture(bool hold);
  // Layout requests under a hold are recorded and run when the last hold
  // ends.
  virtual void HoldLayout(bool hold);
  virtual void HoldBusy(bool hold);
  virtual void ShowStatus(int64_t a, int64_t b, int64_t c);
  virtual void AddTooltip(IDC_NativeGadget* control);
  virtual void RemoveTooltip(IDC_NativeGadget* control);
  virtual void PushKeyHandler(intui_msg::IDC_EventHandler* handler);
  virtual void PopKeyHandler(intui_msg::IDC_EventHandler* handler);
  virtual void PushFocusFilter(intui_msg::IDC_EventHandler* list);
  virtual void PopFocusFilter(intui_msg::IDC_EventHandler* list);
  virtual intui_msg::IDC_Ref<intui_msg::IDC_HandlerList> NewHandlerList();
  virtual intui_msg::IDC_Ref<intui_msg::IDC_FilterHandler> NewHandler();
  virtual intui_msg::IDC_Ref<intui_msg::IDC_EventFilter> NewQualifierFilter(int32_t mask);
  virtual intui_msg::IDC_Ref<intui_msg::IDC_EventFilter> NewKeyFilter(const char* keys);
  virtual intui_msg::IDC_Ref<intui_msg::IDC_EventFilter> NewPatternFilter(const char* pattern);
  virtual intui_msg::IDC_Ref<intui_msg::IDC_EventFilter> NewCodeFilter(const int32_t* codes);

 private:
  IDC_NativeWindow* window_;
};

// What a window hands its busy holds and status texts to (the window
// services' HoldBusy and ShowStatus, and the status text of a hovered menu
// line, whose text pointer comes as the first value).
class IDC_StatusTarget {
 public:
  // True when the first hold begins, false when the last one ends.
  virtual void ShowBusy(bool busy) = 0;
  virtual void ShowStatus(int64_t a, int64_t b, int64_t c) = 0;

 protected:
  ~IDC_StatusTarget() = default;
};

struct IDC_WindowRecord;

class IDC_NativeWindow : public IDC_NativeGadget {
 public:
  IDC_NativeWindow();
  // Closes an opened window, then frees the record.
  ~IDC_NativeWindow() override;

  bool Show(bool show) override;
  bool GetBox(IDC_Box* box) override;
  bool RequestLayout(bool fit) override;
  IDC_GuiInterface* GetHostWindow() override;
  IDC_GuiInterface* GetTopWindow() override;
  IDC_TimerQueue* GetTimerQueue() override;
  IDC_WindowServices* GetWindowServices() override;
  bool Redraw(bool flag) override;
  HWND CreateNativeWindow(HWND parent) override;
  bool DestroyNativeWindow() override;
  HWND GetParentHwnd() override;

  virtual bool OnResize(const IDC_SizePair* client);
  virtual bool OnOpenRequest(IDC_WindowMessage* message);
  // A true answer keeps one layout hold for good: nothing is laid out while
  // the window closes.
  virtual bool OnCloseRequest(IDC_WindowMessage* message);
  virtual bool OnEndSession(IDC_WindowMessage* message);
  virtual bool OnTimer(IDC_WindowMessage* message);
  virtual bool OnPair4(IDC_WindowMessage* message);
  virtual bool OnChar(IDC_WindowMessage* message);
  virtual bool SetMinSize(const IDC_SizePair* size);
  virtual bool SetMaxSize(const IDC_SizePair* size);
  virtual bool SetPosition(int32_t x, int32_t y);
  virtual IDC_SizePair GetPosition();
  virtual bool SetClientSize(const IDC_SizePair* size);
  virtual IDC_SizePair GetSize();
  virtual bool SetTitle(const char* text, int32_t code_page);
  // Runs the thread's message loop; 0 when pump mode found the queue empty
  // or keep_running became 0.
  virtual int64_t RunLoop(const IDC_LoopControl* control);
  virtual void SetShowState(int32_t state);
  virtual int32_t GetShowState();
  virtual void CentreWindow(int32_t mode);
  // Answers the previous state (0 arrow, 1 wait, 2 starting).
  virtual int32_t SetBusyCursor(int32_t state);
  // The root (an IDC_MenuEntry) of the window's menu bar, or null for none;
  // the bar is built from it at once.
  virtual int64_t SetMenu(void* root);
  // Interval in microseconds; 0 stops nothing and starts nothing.
  virtual void SetTimer(int32_t interval_us);
  virtual void KillTimer();
  virtual int64_t GetTimeUs();
  virtual IDC_Box GetScreenBox();
  // Idle work when the queue is empty; true asks the loop to poll again.
  virtual bool OnIdle();

  // Creates, lays out, optionally centres and shows the window (the other
  // libraries' IDC_NativeWindow::Open).
  bool OpenWindow();
  // RunLoop that waits until the byte is 0.
  int64_t RunLoop(uint8_t* keep_running) {
    const IDC_LoopControl control{keep_running, true};
    return RunLoop(&control);
  }
  // The small (0) or big (1) icon: an image from an image list, or a
  // resource of the module (0 none, 0xFFFF no icon). Applied at once to an
  // existing window, else when it is made.
  void SetIcon(int32_t index, IDC_ImageRef image);
  void SetIconResource(int32_t index, uint16_t resource);
  // Kind 1 with the frame of kind 1.
  void MakeDialog();
  // The style and extended style of a kind.
  static DWORD GetWindowStyle(int32_t kind, bool fixed_size);
  static DWORD GetWindowExStyle(int32_t kind);

  void SetKind(int32_t kind);
  int32_t Kind() const;
  void SetOwner(HWND owner);
  void SetOwnerWindow(IDC_NativeWindow* owner);
  void SetCentreOnOpen(bool centre) { centre_on_open_ = centre; }
  void SetOpenCallback(IDC_WindowCallback callback) { callbacks_[0] = callback; }
  void SetCloseCallback(IDC_WindowCallback callback) { callbacks_[1] = callback; }
  void SetEndSessionCallback(IDC_WindowCallback callback) { callbacks_[2] = callback; }
  void SetCharCallback(IDC_WindowCallback callback) { callbacks_[4] = callback; }
  void SetTimerCallback(IDC_WindowCallback callback) { callbacks_[5] = callback; }
  // The caller's; null detaches it.
  void SetStatusTarget(IDC_StatusTarget* target) { status_target_ = target; }
  IDC_StatusTarget* StatusTarget() const { return status_target_; }
  IDC_SizePair MinSize() const;
  IDC_SizePair MaxSize() const;
  int32_t TimerInterval() const;
  bool IsOpened() const { return opened_; }
  bool IsMinimized() const;
  uint8_t LayoutHold() const { return layout_hold_; }
  intui_msg::IDC_HandlerList* KeyHandlers() const;
  intui_msg::IDC_HandlerList* FocusList() const;
  intui_msg::IDC_InputEvent* InputEvent() const;
  intui_msg::IDC_EventMessage* EventMessage() const;

  // The routing of one key message (virtual key, lparam, key down); above
  // 0 consumed, below 0 pass on, 0 not handled.
  int32_t KeyEvent(WPARAM virtual_key, LPARAM lparam, bool down);
  // The post-dispatch routing of one message for the element of its window.
  int32_t KeyEventAfter(int32_t phase, MSG* message, IDC_NativeGadget* element);

  // The window procedure of every top-level window of the module.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

 protected:
  void HoldLayout();
  // Lowers the hold; reaching 0 with a recorded request runs it.
  void ReleaseLayout();
  // A timer queue of its own (top windows).
  void EnsureTimerQueue();
  void StartNativeTimer();
  void ApplyIcon(int32_t index);
  // The largest client size that keeps the window inside the work area of
  // its screen (unbounded without a window).
  IDC_SizePair ClientRoom();
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);

  friend class IDC_WindowServices;
  friend struct IDC_WindowMessageMap;
  IDC_WindowCallback callbacks_[6];
  IDC_StatusTarget* status_target_ = nullptr;
  uint8_t layout_hold_ = 0;
  uint8_t busy_hold_ = 0;
  bool opened_ = false;
  bool centre_on_open_ = false;
  bool relayout_pending_ = false;
  bool fit_pending_ = false;
  IDC_WindowRecord* record_ = nullptr;

 private:
  int32_t RouteKeyMessage(MSG* message, IDC_NativeGadget* element);
  void DispatchLoopMessage(MSG* message);
};

// The key code of a virtual key (F1 to F12 are 1 to 12, the cursor and
// editing keys 13 to 26); 0 for any other key.
int32_t KeyCodeOfVirtualKey(WPARAM key);

// A window that is also a box-layout group.
class IDC_NativeGroupWindow
    : public IDC_LayoutInterface<IDC_LayoutMethod_HV, IDC_NativeWindow, IDC_MemPoolReference> {
 public:
  IDC_NativeGroupWindow() = default;
  // Destroys the remaining children, then the window.
  ~IDC_NativeGroupWindow() override;

  bool Show(bool show) override;
  bool Enable(bool enable) override;
  bool GetBox(IDC_Box* box) override;
  bool SetBox(const IDC_Box* box) override;
  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  void ResetSizes() override;
  bool UpdateSizes() override;
  IDC_LayoutNode* NextChild(IDC_LayoutNode* node) override;
  IDC_GuiInterface* ChildOfNode(IDC_LayoutNode* node) override;
  IDC_LayoutNode* FindChildNode(IDC_GuiInterface* element) override;
  bool AddChild(IDC_GuiInterface* element) override;
  bool RemoveChild(IDC_GuiInterface* element) override;
  bool Open() override;
  bool Close() override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool Redraw(bool flag) override;
  bool IsVertical() override;
};

// The group window that lays out again when the user resizes it and owns a
// timer queue. The program's windows derive from it.
class IDC_NativeTopWindow : public IDC_NativeGroupWindow {
 public:
  // The native timer's interval in microseconds (0: none).
  explicit IDC_NativeTopWindow(int32_t interval_us = 0);
  ~IDC_NativeTopWindow() override = default;

  bool OnResize(const IDC_SizePair* client) override;
};

}  // namespace intui_gui

#endif  // GUI_WINDOW_H_
