// The stand-in's dialog window: a real toolkit dialog that shows the second
// text above the content and, below it, the "OK" and "Cancel" buttons its
// options ask for; it disables its parent while it runs. Once the window is
// on screen the script a test set (RzLibBase_ScriptDialogs) acts for the
// user: a button it presses ends the run with that button's answer, else
// the script's answer ends it. Without a script a run cancels. Each run is
// recorded.
#include "rzlibbase/dialog_window_controls.h"

#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "gui/button.h"
#include "gui/controls.h"
#include "gui/layout.h"
#include "gui/window.h"

namespace {

struct Script {
  RzLibBase_DialogScript function = nullptr;
  void* user = nullptr;
};

Script g_script;
RzLibBase_DialogRecord g_record{};
HWND g_parent = nullptr;

void CopyText(const std::string& text, char (&to)[256]) {
  std::strncpy(to, text.c_str(), sizeof(to) - 1);
  to[sizeof(to) - 1] = 0;
}

// Handles what is pending, a few times, so that the window is painted and
// follow-up messages are seen.
void Pump(intui_gui::IDC_NativeWindow* window) {
  for (int i = 0; i < 3; ++i) {
    intui_gui::IDC_LoopControl pump{nullptr, false};
    window->RunLoop(&pump);
  }
}

struct Text {
  std::string text;
  int32_t code_page = 0;
};

class DialogWindow final : public main_ns::T_DialogWindow {
 public:
  void Dispose() override { delete this; }
  bool Run() override { return RunModal() != 0; }
  bool AddChild(main_ns::T_GuiHolder child, int32_t) override {
    content_ = std::move(child);
    return static_cast<bool>(content_);
  }
  main_ns::T_Gui* GetChild(int32_t position) override { return position == 0 ? content_.Get() : nullptr; }
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override {
    if (index != 0 && index != 1) return false;
    Text& to = index == 0 ? title_ : second_;
    to.text = text != nullptr ? text : "";
    to.code_page = code_page;
    return true;
  }
  void SetOption(int32_t option) override {
    if (option_count_ < static_cast<int32_t>(sizeof(options_) / sizeof(options_[0])))
      options_[option_count_++] = option;
  }
  void SetParentWindow(HWND parent) override { parent_ = parent; }
  int32_t RunModal() override;

 private:
  void Record(int32_t answer);

  main_ns::T_GuiHolder content_;
  Text title_;
  Text second_;
  int32_t options_[8] = {};
  int32_t option_count_ = 0;
  HWND parent_ = nullptr;
};

// The buttons' answers: 1 confirms, 0 cancels; -1 while none was pressed.
struct ButtonAnswer {
  int32_t answer = -1;
  static bool Pressed(uint64_t self, intui_gui::IDC_ControlNotify* record) {
    reinterpret_cast<ButtonAnswer*>(self)->answer = static_cast<int32_t>(record->id);
    return true;
  }
};

int32_t DialogWindow::RunModal() {
  intui_gui::IDC_NativeStatic second;
  second.SetText(second_.text.c_str(), second_.code_page);
  const auto asked = [this](int32_t option) {
    for (int32_t i = 0; i < option_count_; ++i)
      if (options_[i] == option) return true;
    return false;
  };
  ButtonAnswer pressed;
  intui_gui::IDC_Group buttons;
  buttons.Layout().vertical = false;
  buttons.Layout().spacing = 8;
  intui_gui::IDC_NativeDrawButton confirm;
  intui_gui::IDC_NativeDrawButton cancel;
  for (auto [button, option, text, answer] : {std::tuple{&confirm, main_ns::kDialogConfirmButton, "OK", 1},
                                              std::tuple{&cancel, main_ns::kDialogCancelButton, "Cancel", 0}}) {
    if (!asked(option)) continue;
    button->SetText(text, 0);
    button->SetValueId(answer);
    button->SetNotifyCallback({&ButtonAnswer::Pressed, reinterpret_cast<uint64_t>(&pressed)});
    buttons.AddChild(button);
  }
  intui_gui::IDC_NativeTopWindow window;
  window.MakeDialog();
  // Without a parent the window keeps the desktop as its owner.
  if (parent_ != nullptr) window.SetOwner(parent_);
  window.SetCentreOnOpen(true);
  window.SetTitle(title_.text.c_str(), title_.code_page);
  window.Layout().spacing = 8;
  window.Layout().border_left = window.Layout().border_top = 8;
  window.Layout().border_right = window.Layout().border_bottom = 8;
  window.AddChild(&second);
  intui_gui::IDC_GuiInterface* content = main_ns::T_Gui::GuiInterfaceOf(content_.Get());
  if (content != nullptr) window.AddChild(content);
  window.AddChild(&buttons);

  // Modal: the parent takes no input while the dialog runs.
  const bool reenable = parent_ != nullptr && IsWindowEnabled(parent_);
  if (reenable) EnableWindow(parent_, FALSE);
  int32_t answer = 0;
  if (window.OpenWindow()) {
    Pump(&window);
    if (g_script.function != nullptr) answer = g_script.function(g_script.user, window.GetHwnd(), content_.Get());
    Pump(&window);
    if (pressed.answer >= 0) answer = pressed.answer;
  }
  Record(answer);
  window.RemoveChild(&buttons);
  buttons.RemoveChild(&cancel);
  buttons.RemoveChild(&confirm);
  if (content != nullptr) window.RemoveChild(content);
  window.RemoveChild(&second);
  window.Close();
  if (reenable) EnableWindow(parent_, TRUE);
  return answer;
}

void DialogWindow::Record(int32_t answer) {
  const int32_t runs = g_record.runs + 1;
  g_record = RzLibBase_DialogRecord{};
  g_record.runs = runs;
  CopyText(title_.text, g_record.title);
  CopyText(second_.text, g_record.second_text);
  std::memcpy(g_record.options, options_, sizeof(options_));
  g_record.option_count = option_count_;
  g_record.parent = parent_;
  g_record.had_content = static_cast<bool>(content_);
  g_record.answer = answer;
}

}  // namespace

namespace main_ns {

RZLIBBASE_API T_ObjectHolder<T_DialogWindow> NewDialogWindow(T_Base* base) {
  if (base == nullptr) return T_ObjectHolder<T_DialogWindow>();
  return T_ObjectHolder<T_DialogWindow>(MakeGadget<DialogWindow>().Take());
}

RZLIBBASE_API HWND DialogParentWindow(T_Base*) { return g_parent; }

}  // namespace main_ns

extern "C" RZLIBBASE_API void RzLibBase_ScriptDialogs(RzLibBase_DialogScript script, void* user) {
  g_script = Script{script, user};
}

extern "C" RZLIBBASE_API void RzLibBase_ResetDialogRecord(void) { g_record = RzLibBase_DialogRecord{}; }

extern "C" RZLIBBASE_API void RzLibBase_LastDialog(RzLibBase_DialogRecord* out) {
  if (out != nullptr) *out = g_record;
}

extern "C" RZLIBBASE_API void RzLibBase_SetDialogParent(HWND parent) { g_parent = parent; }
