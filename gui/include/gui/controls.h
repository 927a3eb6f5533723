// Native controls: subclassed EDIT windows (the text control and the edit
// field), STATIC windows drawn through a label record, and the coloured
// label. Each keeps its texts, flags and font while its window is closed,
// so it can be closed and opened again.
//
// Only user changes are reported: every text the program sets into an edit
// field runs with the notification-suppression counter raised.
#ifndef GUI_CONTROLS_H_
#define GUI_CONTROLS_H_

#include <windows.h>
#include <shellapi.h>

#include <cstdint>

#include "base/string.h"
#include "gui/counted.h"
#include "gui/drawing.h"
#include "gui/events.h"
#include "gui/native_gadget.h"

namespace intui_gui {

// STATIC windows, the bar and the progress window share this identifier.
constexpr int kStaticControlId = 999;

// The next EDIT or BUTTON identifier: 1001 up to 5095, then 1000 again.
int NextControlId();

// Sets a window's text: "" for an empty one, UTF-16 converted from the code
// page under the wide-text switch (a code page of 0 stays narrow), the
// narrow text otherwise. The window keeps its text when no conversion
// buffer can be had.
void SetWindowTextInCodePage(HWND window, const char* text, int32_t code_page);

// The window procedure a control's window had before it was subclassed,
// and in which width: it is put back and called in that same width.
struct IDC_SubclassHook {
  WNDPROC previous = nullptr;
  bool wide = false;

  // Subclasses with the wide setter under the wide-text switch.
  void Install(HWND window, WNDPROC procedure);
  // Puts the previous procedure back (nothing when not subclassed).
  void Restore(HWND window);
  LRESULT CallPrevious(HWND window, UINT message, WPARAM wparam, LPARAM lparam) const;
};

// Registers a control's tooltip with its window services when `text` is
// set and it is not registered yet, removes a registered one when `text` is
// empty; `registered` follows.
void SyncTooltip(IDC_NativeGadget* control, const T_String& text, bool* registered);
// Removes a registered tooltip (a window that goes).
void DropTooltip(IDC_NativeGadget* control, bool* registered);

// Notification kinds of a control.
enum IDC_NotifyKind : int32_t {
  kNotifyChanged = 0,
  kNotifyUp = 1,
  kNotifyDown = 2,
  kNotifyDoubleClick = 3,
  kNotifyReturn = 4,
  kNotifyPathChanged = 4,  // the browse field's path
  kNotifyRequester = 5,
  kNotifyFocusGained = 6,
  kNotifyFocusLost = 7,
  kNotifyFilesDropped = 9,
};

struct IDC_ControlNotify {
  int64_t id;
  IDC_GuiInterface* control;
  int32_t kind;
};

// A callback pair: a plain function and its user value.
struct IDC_NotifyCallback {
  bool (*function)(uint64_t user_value, IDC_ControlNotify* record);
  uint64_t user_value;

  bool Call(IDC_ControlNotify* record) const {
    return function != nullptr && function(user_value, record);
  }
};

// The default callback: answers false.
bool NotifyAnswersFalse(uint64_t user_value, IDC_ControlNotify* record);

// EDIT control flags.
constexpr int32_t kEditRight = 0x1;
constexpr int32_t kEditCentre = 0x2;
constexpr int32_t kEditAutoHScroll = 0x4;
constexpr int32_t kEditAutoVScroll = 0x8;
constexpr int32_t kEditReadOnly = 0x10;
constexpr int32_t kEditPassword = 0x20;
constexpr int32_t kEditVScroll = 0x40;
constexpr int32_t kEditAcceptFiles = 0x80;
constexpr int32_t kEditMultiLine = 0x100;
constexpr int32_t kEditReportDoubleClick = 0x200;
constexpr int32_t kEditSwallowReturn = 0x400;
constexpr int32_t kEditSelectAllOnFocus = 0x10000;
constexpr int32_t kEditDefaultFlags = 0x100000;

// Text-control flags.
constexpr int32_t kTextReturnEnds = 0x1;
constexpr int32_t kTextUpDownNotify = 0x2;

// The EDIT style of a set of control flags and the row counts.
DWORD EditStyle(int32_t flags, int32_t rows, int32_t max_lines);

// An LF text as an edit field shows it: CR LF line ends, no bell and no CR
// characters.
T_String EditWindowText(const char* text);

class IDC_NativeControl : public IDC_NativeGadget {
 public:
  IDC_NativeControl();
  // Puts the previous window procedure back before the window goes.
  ~IDC_NativeControl() override;

  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  void AddEventHandler(intui_msg::IDC_EventHandler* handler) override;
  void RemoveEventHandler(intui_msg::IDC_EventHandler* handler) override;
  HWND CreateNativeWindow(HWND parent) override;
  bool DestroyNativeWindow() override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  const T_String& GetTooltipText() override;

  void SetControlFlags(int32_t flags) { control_flags_ = flags; }
  int32_t ControlFlags() const { return control_flags_; }
  // A non-empty text is kept with its code page (and registered while the
  // window exists); an empty or null one removes the tooltip.
  void SetTooltip(const char* text, CodePageSelector code_page = kCodePageSystem);
  // The text the window showed when last read back (code page 0 then).
  const T_String* CurrentText() const;
  bool HasSubclassRecord() const { return record_ != nullptr; }

 protected:
  struct SubclassRecord;
  // The EDIT window under `parent`, subclassed and filled from the stored
  // state; null when it cannot be made.
  HWND CreateEditWindow(HWND parent);
  void SetEditWindowText(const char* text);
  IDC_SizePair MeasureText(int32_t mode);
  void ReadWindowText();
  intui_msg::IDC_HandlerList* HandlerList();
  void Unsubclass();
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  int32_t control_flags_ = kEditDefaultFlags;
  SubclassRecord* record_ = nullptr;
};

class IDC_NativeTextControl : public IDC_NativeControl {
 public:
  IDC_NativeTextControl();
  ~IDC_NativeTextControl() override;

  bool Open() override;
  bool Close() override;
  virtual bool SetText(const char* text, int32_t code_page) = 0;
  virtual const char* GetText() = 0;
  virtual void Notify(IDC_ControlNotify* record);
  virtual bool QueryDrop(IDC_ControlNotify* record);

  // Adds the key filter to the control's own handler list; once.
  void HookEvents();
  static int32_t FilterEvent(intui_msg::IDC_EventMessage* message);

  void SetNotifyCallback(IDC_NotifyCallback callback) { notify_ = callback; }
  void SetDropCallback(IDC_NotifyCallback callback) { drop_query_ = callback; }
  void SetNotifyId(int64_t id) { notify_id_ = id; }
  int64_t NotifyId() const { return notify_id_; }
  void SetTextFlags(int32_t flags) { text_flags_ = flags; }
  int32_t TextFlags() const { return text_flags_; }
  bool Changed() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }

 protected:
  // Notify with a record of this control.
  void NotifyKind(int32_t kind);
  // Moves the focus to the host window (or drops it).
  void GiveUpFocus();

  IDC_NotifyCallback notify_{NotifyAnswersFalse, 0};
  IDC_NotifyCallback drop_query_{NotifyAnswersFalse, 0};
  int64_t notify_id_ = -1;
  intui_msg::IDC_Ref<intui_msg::IDC_FilterHandler> hooked_;
  int32_t text_flags_ = 0;
  bool changed_ = false;
};

class IDC_NativeEdit : public IDC_NativeTextControl {
 public:
  IDC_NativeEdit() = default;
  ~IDC_NativeEdit() override = default;

  HWND CreateNativeWindow(HWND parent) override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool SetText(const char* text, int32_t code_page) override;
  const char* GetText() override;
};

// The drop handle of the WM_DROPFILES call under way (null otherwise).
HDROP CurrentDrop();
void SetCurrentDrop(HDROP drop);

// Static flags.
constexpr int32_t kStaticRight = 0x2;
constexpr int32_t kStaticCentre = 0x4;
constexpr int32_t kStaticEndEllipsis = 0x1000;
constexpr int32_t kStaticPrefix = 0x2000;

// The label record's placement bits of static or button flags: 0x4 centred,
// else 0x2 right; 0x20 text above, 0x10 image above.
int32_t LabelPlacement(int32_t flags);

// The label record that statics share unless they are given their own.
IDC_LabelLayout* SharedLabelLayout();

class IDC_NativeStatic : public IDC_NativeGadget {
 public:
  IDC_NativeStatic();
  ~IDC_NativeStatic() override;

  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  HWND CreateNativeWindow(HWND parent) override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  virtual bool SetText(const char* text, int32_t code_page);

  // SetText, then the row count follows the text's lines (trackLines).
  IDC_NativeStatic* SetTextLines(const char* text, int32_t code_page);
  void UpdateWindowText();
  const char* Text() const;

  void SetStaticFlags(int32_t flags) { static_flags_ = flags; }
  void SetLabelLayout(IDC_LabelLayout* label) { label_ = label; }
  void SetColors(const IDC_GuiColor* text, const IDC_GuiColor* background) {
    text_color_ = text;
    background_color_ = background;
  }
  void SetImages(IDC_ImageRef image, IDC_ImageRef second) {
    image_ = image;
    second_image_ = second;
  }
  void SetGap(int32_t gap) { gap_ = gap; }
  void SetIndent(uint8_t indent) { indent_ = indent; }
  void SetTrackLines(bool track, bool grow_only) {
    track_lines_ = track;
    grow_only_ = grow_only;
  }

 protected:
  IDC_SizePair Measure(int32_t mode);
  // Fills a label record with this static's content for measuring or
  // drawing.
  void FillLabel(IDC_LabelLayout* label);

  HFONT font_ = nullptr;
  IDC_LabelLayout* label_ = nullptr;
  IDC_ImageRef image_{};
  IDC_ImageRef second_image_{};
  T_String text_;
  int32_t gap_ = 4;
  uint8_t indent_ = 0;
  const IDC_GuiColor* text_color_ = nullptr;
  const IDC_GuiColor* background_color_ = nullptr;
  int32_t static_flags_ = 0;
  bool track_lines_ = false;
  bool grow_only_ = false;
};

class IDC_NativeLabel : public IDC_NativeStatic {
 public:
  // Detached; InitDetached gives it the label settings.
  IDC_NativeLabel();
  // Added to `parent` with an empty text.
  explicit IDC_NativeLabel(IDC_GuiInterface* parent);
  ~IDC_NativeLabel() override = default;

  // Keeps its own font.
  bool SetFont(IDC_GuiFontInterface* font) override;
  void InitDetached();

 private:
  IDC_GuiColor label_text_ = MakeColor(220, 220, 220);
  IDC_GuiColor label_background_ = MakeColor(100, 100, 100);
};

}  // namespace intui_gui

#endif  // GUI_CONTROLS_H_
