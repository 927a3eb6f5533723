/*
 * Runs a small dialog that a busy operation polls, with a title, a status line, room for one child
 * gadget and a row of four buttons. Run starts the wait, and WasCancelled, called again and again,
 * opens the window once the delay has passed and from then on pumps its messages. The handlers for
 * buttons, keys and the close box just record an answer and leave the window open. The caller
 * reads that answer from the next poll and finishes with Close, which also gives the disabled
 * owner back to the user.
 */
#include "setup/progress_window.h"

#include "base/timeutil.h"
#include "gui/font.h"
#include "setup/variables.h"

namespace main_ns {
namespace {

constexpr int32_t kTextOk = 112;
constexpr int32_t kTextCancel = 113;


}  // namespace

T_ProgressWin::T_ProgressWin(setup_ns::SetupApplication* app) : app_(app), title_("") {
  window_ = new intui_gui::IDC_NativeTopWindow(kProgressTimerUs);
  if (window_ == nullptr) return;
  window_->SetKind(intui_gui::kWindowDialog);
  window_->SetCentreOnOpen(true);
  window_->SetCloseCallback({&T_ProgressWin::OnCloseBox, reinterpret_cast<uint64_t>(this)});
  window_->Layout().vertical = true;
  window_->Layout().spacing = 10;
  window_->Layout().border_left = window_->Layout().border_right = 14;
  window_->Layout().border_top = window_->Layout().border_bottom = 12;

  status_ = new intui_gui::IDC_NativeStatic;
  if (status_ != nullptr) {
    status_->SetText("", 0);
    status_->SetFont(intui_gui::FontPlain());
    window_->AddChild(status_);
  }
  content_ = new intui_gui::IDC_Group(window_);
  button_row_ = new intui_gui::IDC_Group(window_);
  if (button_row_ == nullptr) return;
  button_row_->Layout().vertical = false;
  button_row_->Layout().spacing = 8;
  // The buttons stand together at the right.
  button_row_->Layout().lead_weight = 1.0f;
  button_row_->Layout().default_weight = 0.0f;
  const T_String ok = setup_ns::GetVariable(kTextOk);
  const T_String cancel = setup_ns::GetVariable(kTextCancel);
  for (int32_t i = 0; i < 4; ++i) {
    // The button keeps the address of its slot as a plain number, so slots_ must stay in place as
    // long as a button can notify. From the slot OnButton gets both the window and the index.
    slots_[i] = {this, i};
    buttons_[i] = new intui_gui::IDC_NativePushButton(button_row_);
    if (buttons_[i] == nullptr) continue;
    buttons_[i]->SetPopupMode(0);
    buttons_[i]->SetUserCallback({&T_ProgressWin::OnButton, reinterpret_cast<uint64_t>(&slots_[i])});
    // For i = 0 to 3 the ids are 1, 2, kOptionalButtonFirst and kOptionalButtonFirst + 1.
    buttons_[i]->SetValueId(i < 2 ? i + 1 : kOptionalButtonFirst + i - 2);
    buttons_[i]->Limits().min_width_chars = 10;
    // An empty variable falls back to the English word, so that the button is not left blank.
    if (i == 0) buttons_[i]->SetText(*ok.c_str() != '\0' ? ok.c_str() : "OK", kCodePageUtf8);
    if (i == 1) buttons_[i]->SetText(*cancel.c_str() != '\0' ? cancel.c_str() : "Cancel", kCodePageUtf8);
    // The optional buttons are hidden until they are given a text.
    if (i >= 2) {
      buttons_[i]->SetShowPermitted(false);
      button_row_->SetChildActive(buttons_[i], false);
    }
  }
}

// The live tokens end first, so that a WasCancelled still on the stack sees that its object is
// gone before it reads answer_. The child's interface must leave content_ before the child is
// released and the window deleted.
T_ProgressWin::~T_ProgressWin() {
  intui_gui::EndLiveTokens(this);
  Close();
  if (child_ && content_ != nullptr) content_->RemoveChild(child_->GetGuiInterface());
  child_.Release();
  delete window_;
}

HWND T_ProgressWin::GetHwnd() { return opened_ && window_ != nullptr ? window_->GetHwnd() : nullptr; }

// Takes the child over even when it refuses it: a refused one is released here, and the caller
// must not use it again. There is one place, position 0, and a new child replaces the one that
// stood there.
bool T_ProgressWin::AddChild(T_GuiHolder child, int32_t position) {
  if (!child || position != 0 || content_ == nullptr || child->GetGuiInterface() == nullptr) {
    child.Release();
    return false;
  }
  if (child_) content_->RemoveChild(child_->GetGuiInterface());
  child_ = std::move(child);
  return content_->AddChild(child_->GetGuiInterface());
}

T_Gui* T_ProgressWin::GetChild(int32_t position) { return position == 0 ? child_.Get() : nullptr; }

// Index -1 is the status line and index 0 the window title; another index is refused. The title is
// also kept in title_.
bool T_ProgressWin::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  if (index == -1) {
    if (status_ != nullptr) status_->SetText(text, code_page);
    return true;
  }
  if (index != 0) return false;
  title_ = T_String(text != nullptr ? text : "", static_cast<CodePageSelector>(code_page));
  if (window_ != nullptr) window_->SetTitle(title_.c_str(), code_page);
  return true;
}

// Index 0 and 1 mean the optional buttons, buttons_[2] and buttons_[3], while index 2 renames the
// OK button, buttons_[0]. For an optional button a null text hides it and takes it out of the
// row's layout.
bool T_ProgressWin::SetButton(int32_t index, const char* text, int32_t code_page) {
  if (index < 0 || index > 2 || button_row_ == nullptr) return false;
  intui_gui::IDC_NativePushButton* button = buttons_[index == 2 ? 0 : index + 2];
  if (button == nullptr) return false;
  if (index == 2) return button->SetText(text, code_page);
  if (text != nullptr) button->SetText(text, code_page);
  button->SetShowPermitted(text != nullptr);
  button_row_->SetChildActive(button, text != nullptr);
  return true;
}

// Forgets the last answer, so the same window can be run again. A window still open stays as it is
// and just loses its answer; a closed one waits for the delay unless show_at_once_ is set.
bool T_ProgressWin::Run() {
  finished_ = false;
  answer_ = 0;
  pressed_ = -1;
  if (!opened_) {
    requested_ = IDL_ClockSeconds();
    pending_ = true;
    if (show_at_once_) OpenNow();
  }
  return true;
}

void T_ProgressWin::ShowNow() {
  if (pending_ && !opened_) OpenNow();
}

void T_ProgressWin::OpenNow() {
  if (window_ == nullptr) return;
  intui_gui::IDC_GuiInterface* owner = T_Gui::GuiInterfaceOf(owner_);
  if (owner != nullptr) {
    disabled_owner_ = owner->GetWindowServices();
    if (disabled_owner_ != nullptr) disabled_owner_->ModalDisable(true);
    window_->SetOwner(owner_->GetHwnd());
  }
  // The first two buttons appear together or not at all: with OK disabled and Cancel enabled both
  // are shown, OK greyed.
  const bool any = button_enabled_[0] || button_enabled_[1];
  for (int32_t i = 0; i < 2; ++i) {
    if (buttons_[i] != nullptr) buttons_[i]->Enable(button_enabled_[i]);
  }
  if (button_row_ != nullptr) {
    for (int32_t i = 0; i < 2; ++i) {
      if (buttons_[i] == nullptr) continue;
      buttons_[i]->SetShowPermitted(any);
      button_row_->SetChildActive(buttons_[i], any);
    }
  }
  // If the window fails to open, the owner must be usable again, and clearing pending_ keeps later
  // polls from trying once more.
  if (!window_->OpenWindow()) {
    if (disabled_owner_ != nullptr) disabled_owner_->ModalDisable(false);
    disabled_owner_ = nullptr;
    pending_ = false;
    return;
  }
  // Return answers OK and Escape cancel, whichever control has the focus.
  intui_gui::IDC_WindowServices* services = window_->GetWindowServices();
  const int32_t keys[] = {intui_msg::kKeyReturn, intui_msg::kKeyEscape, 0};
  intui_msg::IDC_Ref<intui_msg::IDC_EventFilter> filter = services->NewCodeFilter(keys);
  key_filter_ = services->NewHandler();
  if (filter && key_filter_) {
    filter->SetAcceptPre(1);
    key_filter_->SetFilter(&filter);
    key_filter_->SetCallback(&T_ProgressWin::OnKey, reinterpret_cast<uint64_t>(this));
    services->PushKeyHandler(key_filter_.Get());
  }
  // Set before the modal pump, because handlers running in it may call GetHwnd or Close, and both
  // go by opened_. The pump comes last, as after it this object may be gone.
  opened_ = true;
  pending_ = false;
  if (modal_) Pump();
}

void T_ProgressWin::Pump() {
  if (window_ == nullptr) return;
  intui_gui::IDC_LoopControl pump{nullptr, false};
  window_->RunLoop(&pump);
}

// Returns false both while the operation runs and after OK, so false alone does not tell that the
// user has answered. After an answer the open window is still pumped, which keeps it painted until
// Close.
bool T_ProgressWin::WasCancelled() {
  // The pump runs the buttons' and keys' handlers, which may dispose this
  // window: one gone counts as cancelled.
  const intui_gui::T_LiveToken alive(this);
  if (finished_) {
    if (opened_) Pump();
  } else if (!opened_) {
    if (pending_ && IDL_ClockSeconds() - requested_ > kProgressOpenDelay) OpenNow();
  } else {
    Pump();
  }
  if (!alive) return true;
  return answer_ != 0;
}

// Clearing pending_ first also calls off a window that has not opened yet. The owner is enabled
// before the window closes, since Windows would otherwise activate some other window in place of a
// disabled owner. A second call finds opened_ false and stops there.
void T_ProgressWin::Close() {
  pending_ = false;
  if (!opened_) return;
  opened_ = false;
  if (disabled_owner_ != nullptr) disabled_owner_->ModalDisable(false);
  disabled_owner_ = nullptr;
  if (key_filter_) {
    window_->GetWindowServices()->PopKeyHandler(key_filter_.Get());
    key_filter_.Reset();
  }
  window_->Close();
}

void T_ProgressWin::Answer(int32_t answer) {
  answer_ = answer;
  finished_ = true;
}

// OK gives answer 0 and Cancel answer 1. The optional buttons also give 0 but set pressed_ to 0 or
// 1, so index 3 leaves pressed_ = 1; for OK and Cancel it stays -1.
bool T_ProgressWin::OnButton(uint64_t slot, intui_gui::IDC_ControlNotify*) {
  const ButtonSlot* button = reinterpret_cast<const ButtonSlot*>(slot);
  if (button->index >= 2) button->window->pressed_ = button->index - 2;
  button->window->Answer(button->index == 1 ? 1 : 0);
  return true;
}

// Counts as Cancel. The window itself stays until Close is called.
bool T_ProgressWin::OnCloseBox(uint64_t self, intui_gui::IDC_WindowMessage*) {
  reinterpret_cast<T_ProgressWin*>(self)->Answer(1);
  return false;
}

// The filter set in OpenNow lets Return and Escape through, so a code other than Escape is Return.
int32_t T_ProgressWin::OnKey(intui_msg::IDC_EventMessage* message) {
  intui_msg::IDC_InputEvent* event = message->GetEvent();
  if (event == nullptr) return 0;
  // The key goes down once; its release and repeats are only swallowed.
  if ((event->GetQualifiers() & (intui_msg::kQualKeyUp | intui_msg::kQualRepeat)) == 0) {
    reinterpret_cast<T_ProgressWin*>(message->GetUserValue())
        ->Answer(event->GetCode() == intui_msg::kKeyEscape ? 1 : 0);
  }
  return 1;
}

T_GuiHolder NewProgressWin(setup_ns::SetupApplication* app) { return T_GuiHolder(new T_ProgressWin(app)); }

}  // namespace main_ns
