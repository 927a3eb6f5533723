// Buttons: the native gadget around a "BUTTON" window in its kinds (push
// button, check box, radio button, group frame, and a push button that
// reports both its press and its release), with an own check state that is
// exchanged as a value, a hover look and owner drawing through two
// appearance blocks (normal and pressed). On it stand the notifying
// owner-drawn buttons: the menu button and the push button.
#ifndef GUI_BUTTON_H_
#define GUI_BUTTON_H_

#include <windows.h>

#include <cstdint>

#include "base/string.h"
#include "gui/controls.h"
#include "gui/drawing.h"
#include "gui/native_gadget.h"

namespace intui_gui {

class IDC_NativeButton;
class IDC_MenuEntry;

// Told every change of a button's check state. Buttons that share one
// listener form a group (the listener is the group key of their values).
class IDC_ButtonListener {
 public:
  virtual void Changed(IDC_NativeButton* button, bool state) = 0;

 protected:
  ~IDC_ButtonListener() = default;
};

enum IDC_ButtonKind : int32_t {
  kButtonPush = 0,
  kButtonCheck = 1,
  kButtonRadio = 2,
  kButtonGroupFrame = 3,
  kButtonPressRelease = 4,
};

// Button flags.
constexpr int32_t kButtonToggles = 0x1;
constexpr int32_t kButtonRight = 0x2;
constexpr int32_t kButtonCentre = 0x4;
constexpr int32_t kButtonLeftText = 0x8;
constexpr int32_t kButtonBottom = 0x10;
constexpr int32_t kButtonTextAbove = 0x20;
constexpr int32_t kButtonMultiLine = 0x40;
constexpr int32_t kButtonAcceptFiles = 0x1000;
constexpr int32_t kButtonFlat = 0x2000;

// Drawing defaults of owner-drawn buttons.
namespace button_colors {
constexpr IDC_GuiColor kBackground = MakeColor(190, 190, 190);
constexpr IDC_GuiColor kText = MakeColor(40, 40, 40);
constexpr IDC_GuiColor kSelectedBackground = MakeColor(225, 174, 0);
constexpr IDC_GuiColor kHoverBackground = MakeColor(170, 170, 170);
constexpr COLORREF kHoverFrameDark = RGB(110, 110, 110);
constexpr COLORREF kHoverFrameLight = RGB(150, 150, 150);
}  // namespace button_colors

// One look of a button.
struct IDC_ButtonLook {
  HFONT font = nullptr;
  IDC_LabelLayout* label = nullptr;  // non-null in the normal block: owner-drawn
  IDC_ImageRef image{};
  IDC_ImageRef second_image{};
  T_String text{""};
  int32_t gap = 4;
  uint8_t indent = 0;
  const IDC_GuiColor* text_color = nullptr;
  const IDC_GuiColor* background_color = nullptr;
};

class IDC_NativeButton : public IDC_NativeGadget {
 public:
  IDC_NativeButton();
  ~IDC_NativeButton() override;

  bool Enable(bool enable) override;
  bool GetMinSize(IDC_SizePair* size) override;
  bool GetPrefSize(IDC_SizePair* size) override;
  bool GetMaxSize(IDC_SizePair* size) override;
  bool SetFont(IDC_GuiFontInterface* font) override;
  bool Redraw(bool flag) override;
  bool SetValue(const IDC_ValueRecord* value) override;
  const IDC_ValueRecord* GetValue() override;
  HWND CreateNativeWindow(HWND parent) override;
  bool DestroyNativeWindow() override;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool HandleNotify(HWND window, UINT message, WPARAM wparam, NMHDR* header) override;
  const T_String& GetTooltipText() override;
  virtual bool WantsHover();
  virtual void HoverEnded();

  IDC_NativeButton* UpdateWindowText();
  IDC_NativeButton* SetTooltip(const char* text, CodePageSelector code_page = kCodePageSystem);
  // The normal block's text (the button's text) and its code page.
  void SetButtonText(const char* text, int32_t code_page);
  const char* Text() const;

  void SetKind(int32_t kind) { kind_ = kind; }
  int32_t Kind() const { return kind_; }
  // A text wider than `chars` average characters of the button's font
  // wraps at its word breaks onto more lines: the button is no wider, it
  // grows in height. 0 (the default): one line as wide as the text.
  void SetWrapChars(int32_t chars) { wrap_chars_ = chars; }
  void SetButtonFlags(int32_t flags) { button_flags_ = flags; }
  int32_t ButtonFlags() const { return button_flags_; }
  void SetValueId(int64_t id);
  int64_t ValueId() const;
  void SetListener(IDC_ButtonListener* listener);
  bool State() const;
  IDC_ButtonLook& Normal() { return normal_; }
  IDC_ButtonLook& Pressed() { return pressed_; }
  bool IsOwnerDrawn() const { return normal_.label != nullptr; }
  bool HasSubclassRecord() const { return record_ != nullptr; }

  // The content (normal block plus extra size) and the frame by kind.
  IDC_SizePair GetContentSize();
  IDC_SizePair GetFrameSize();
  // The window style of the kind and flags.
  DWORD ButtonStyle() const;

 protected:
  struct SubclassRecord;
  // A click from the window (WM_COMMAND); true: handled.
  bool Click();
  // The press-and-release button's state change.
  void SetPressState(bool state);
  // Stores a new state, tells the listener and redraws an owner-drawn one.
  void ChangeState(bool state);
  void Draw(const DRAWITEMSTRUCT* item);
  void EndHover(bool release_capture);
  void Unsubclass();
  static LRESULT CALLBACK SubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  SubclassRecord* record_ = nullptr;
  int32_t kind_ = kButtonPush;
  IDC_ButtonLook pressed_;
  IDC_ButtonLook normal_;
  int32_t button_flags_ = 0;
  int32_t wrap_chars_ = 0;
};

// The owner-drawn buttons that report clicks (and dropped files) to a
// callback.
class IDC_NativeDrawButton : public IDC_NativeButton {
 public:
  IDC_NativeDrawButton();
  ~IDC_NativeDrawButton() override = default;

  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  virtual bool SetText(const char* text, int32_t code_page);
  virtual int32_t Notify(IDC_ControlNotify* record);

  void SetNotifyCallback(IDC_NotifyCallback callback) { notify_ = callback; }

 protected:
  IDC_NotifyCallback notify_{NotifyAnswersFalse, 0};
  IDC_LabelLayout normal_label_;
  IDC_LabelLayout pressed_label_;
};

// A button that shows a popup menu (popup mode with a menu root) or calls
// its user callback (popup mode 0).
class IDC_NativeMenuButton : public IDC_NativeDrawButton {
 public:
  IDC_NativeMenuButton();
  ~IDC_NativeMenuButton() override = default;

  int32_t Notify(IDC_ControlNotify* record) override;

  void SetUserCallback(IDC_NotifyCallback callback) { user_ = callback; }
  void SetMenuRoot(IDC_MenuEntry* root) { menu_root_ = root; }
  void SetPopupMode(uint8_t mode) { popup_mode_ = mode; }

 private:
  IDC_NotifyCallback user_{NotifyAnswersFalse, 0};
  IDC_MenuEntry* menu_root_ = nullptr;
  uint8_t popup_mode_ = 1;
};

// The toolkit's push button: light text on grey in both states, the shared
// native font; it adds itself to its parent.
class IDC_NativePushButton : public IDC_NativeMenuButton {
 public:
  explicit IDC_NativePushButton(IDC_GuiInterface* parent);
  ~IDC_NativePushButton() override = default;

 private:
  IDC_GuiColor text_color_ = colors::kPushButtonText;
  IDC_GuiColor background_color_ = colors::kPushButtonBackground;
};

}  // namespace intui_gui

#endif  // GUI_BUTTON_H_
