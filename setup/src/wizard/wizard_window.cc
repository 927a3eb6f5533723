/*
 * Builds the setup wizard's main window and runs it as a modal pass. The window stacks a content
 * row, with the side image and the page area, above the button panel; each of the two areas is a
 * T_PageHolder that owns at most one page. Run opens the window if needed and clears the state of
 * the last pass, then WasCancelled runs the message loop until a quit command arrives. The close
 * box uses that same command, so both ways of ending set the same flags.
 */
#include "setup/wizard_window.h"

#include <utility>

#include "gui/font.h"
#include "gui/gui_timer.h"
#include "gui/module.h"
#include "setup/driver.h"
#include "setup/wizard.h"

namespace main_ns {
namespace {

constexpr int32_t kContentSpacing = 8;
constexpr COLORREF kSideImageBackground = 0x7F7F7F;
constexpr int kSideImagesInitial = 4;
constexpr int kSideImagesGrowBy = 8;
// The key filter sits below every handler of the window's own controls.
constexpr double kKeyFilterPriority = -100.0;

constexpr int32_t kFunctionKeyCommands = 67000;
constexpr int32_t kMoveKeyCommands = 68000;
constexpr int32_t kDeleteKeyCommand = 127;

// Falls back to the module of the running executable when the setup has not stored an instance
// handle.
HINSTANCE ProgramInstance() {
  return setup_ns::g_instance != nullptr ? setup_ns::g_instance : GetModuleHandleA(nullptr);
}

}  // namespace

int32_t WizardKeyCommand(int32_t key_code) {
  if (key_code >= intui_msg::kKeyF1 && key_code < intui_msg::kKeyF1 + 12) {
    return kFunctionKeyCommands + key_code - intui_msg::kKeyF1;
  }
  // The position in this array is the command's offset, so Left at index 4 gives 68004. Reordering
  // the entries would change the commands.
  constexpr int32_t kMoveKeys[] = {intui_msg::kKeyPageUp, intui_msg::kKeyPageDown, intui_msg::kKeyHome,
                                   intui_msg::kKeyEnd,    intui_msg::kKeyLeft,     intui_msg::kKeyRight};
  for (int32_t i = 0; i < 6; ++i) {
    if (kMoveKeys[i] == key_code) return kMoveKeyCommands + i;
  }
  return key_code == intui_msg::kKeyDelete ? kDeleteKeyCommand : 0;
}

T_PageHolder::~T_PageHolder() { Detach(); }

// The page is disposed last, because its interface is still needed to take it out of the group. An
// empty holder is left alone.
void T_PageHolder::Detach() {
  if (!page_) return;
  page_->SetOwner(nullptr);
  RemoveChild(page_->GetGuiInterface());
  page_.Release();
}

// Takes ownership of the page whatever the result. The old page goes even when the new one is null
// or has no interface, so a false result can leave the area empty.
bool T_PageHolder::Put(T_GuiHolder page) {
  intui_gui::IDC_WindowServices* services = window_ != nullptr ? window_->GetWindowServices() : nullptr;
  if (services != nullptr) services->HoldLayout(true);
  Detach();
  bool placed = false;
  if (page && page->GetGuiInterface() != nullptr) {
    page->SetOwner(context_);
    page_ = std::move(page);
    placed = AddChild(page_->GetGuiInterface());
  }
  // A page without an interface was not moved into page_ and is disposed here, still inside the
  // layout hold.
  page.Release();
  if (services != nullptr) services->HoldLayout(false);
  return placed;
}

// Unlike Detach, this hands the page to the caller alive, with its owner cleared and its interface
// out of the group.
T_GuiHolder T_PageHolder::Take() {
  if (!page_) return {};
  page_->SetOwner(nullptr);
  RemoveChild(page_->GetGuiInterface());
  return std::move(page_);
}

// Only builds the parts and opens nothing. A part that could not be made leaves its member null,
// which NewWizardWin checks afterwards.
T_WizardWin::T_WizardWin(setup_ns::SetupApplication* app, int32_t bitmap_number) : app_(app) {
  // Every language's texts are UTF-8: windows and controls go wide.
  intui_gui::SetWideWindowsPermitted(true);
  intui_gui::SetWideText(true);

  window_ = new intui_gui::IDC_NativeTopWindow(kWizardTimerUs);
  if (window_ == nullptr) return;
  window_->SetKind(intui_gui::kWindowMain);
  window_->SetCentreOnOpen(true);
  // The callback carries a bare pointer to this object, so the window must not outlive it; the
  // destructor deletes the window.
  window_->SetCloseCallback({&T_WizardWin::OnCloseBox, reinterpret_cast<uint64_t>(this)});
  window_->Layout().vertical = true;

  content_ = new intui_gui::IDC_Group(window_);
  if (content_ != nullptr) {
    content_->Layout().vertical = false;
    content_->Layout().spacing = kContentSpacing;
    side_ = new intui_gui::IDC_NativeStatic;
    if (side_ != nullptr) {
      side_->SetText("", 0);
      side_->SetExtraSize(2 * 8, 2 * 4);
      content_->AddChild(side_);
    }
    pages_ = new T_PageHolder(window_, this);
    if (pages_ != nullptr) content_->AddChild(pages_);
  }
  panel_ = new T_PageHolder(window_, this);
  if (panel_ != nullptr) window_->AddChild(panel_);

  side_images_.list = ImageList_Create(kSideImageWidth, kSideImageHeight, ILC_COLOR32 | ILC_MASK,
                                       kSideImagesInitial, kSideImagesGrowBy);
  side_images_.width = kSideImageWidth;
  side_images_.height = kSideImageHeight;
  if (side_images_.list != nullptr) {
    ImageList_SetBkColor(side_images_.list, kSideImageBackground);
    // A resource number has 16 bits, so higher bits are dropped: 65637 becomes 101.
    const WORD resource = static_cast<WORD>(bitmap_number & 0xFFFF);
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageA(ProgramInstance(), MAKEINTRESOURCEA(resource), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap != nullptr) {
      // Black is the mask colour and turns transparent. The list keeps its own copy of the image,
      // so the bitmap can be deleted right after.
      side_image_added_ = ImageList_AddMasked(side_images_.list, bitmap, RGB(0, 0, 0)) >= 0;
      DeleteObject(bitmap);
    }
    if (side_image_added_ && side_ != nullptr) side_->SetImages({&side_images_, 0}, {});
  }
}

T_WizardWin::~T_WizardWin() {
  // Ending the tokens first lets a WasCancelled call still on the stack see that the object is
  // gone. Close and the timer's reset follow while the window they use still exists.
  intui_gui::EndLiveTokens(this);
  Close();
  tick_timer_.Reset();
  // The areas go with the window's groups and dispose their pages.
  delete window_;
  window_ = nullptr;
  // The side control was given a pointer to side_images_, so the list is destroyed only after the
  // window.
  if (side_images_.list != nullptr) ImageList_Destroy(side_images_.list);
}

void T_WizardWin::Dispose() {
  Close();
  delete this;
}

HWND T_WizardWin::GetHwnd() { return opened_ && window_ != nullptr ? window_->GetHwnd() : nullptr; }

void T_WizardWin::Open() {
  if (window_ == nullptr || !window_->OpenWindow()) return;
  opened_ = true;
  intui_gui::IDC_WindowServices* services = window_->GetWindowServices();
  key_filter_ = services->NewHandler();
  if (key_filter_) {
    intui_msg::IDC_Ref<intui_msg::IDC_EventFilter> filter = services->NewCodeFilter(nullptr);
    if (filter) {
      filter->SetAcceptPre(1);
      key_filter_->SetFilter(&filter);
    }
    key_filter_->SetPriority(kKeyFilterPriority);
    key_filter_->SetCallback(&T_WizardWin::OnKey, reinterpret_cast<uint64_t>(this));
    services->PushKeyHandler(key_filter_.Get());
  }
  // Close does not stop the timer, so opening the window again keeps the one already running.
  if (!tick_timer_) intui_gui::StartGuiTimer(&tick_timer_, window_, this, kWizardTickSeconds);
}

// Prepares a pass but does not wait for it. False means the window could not be opened.
bool T_WizardWin::Run() {
  if (!opened_) Open();
  if (!opened_) return false;
  pass_result_ = false;
  pass_done_ = false;
  quit_ = false;
  command_ = 0;
  return true;
}

// May be called repeatedly, as Dispose and then the destructor do; only the first call after an
// Open has an effect.
void T_WizardWin::Close() {
  if (!opened_) return;
  opened_ = false;
  if (key_filter_) {
    window_->GetWindowServices()->PopKeyHandler(key_filter_.Get());
    key_filter_.Reset();
  }
  window_->Close();
}

bool T_WizardWin::AddChild(T_GuiHolder child, int32_t area) {
  T_PageHolder* holder = Area(area);
  if (holder == nullptr) {
    child.Release();
    return false;
  }
  return holder->Put(std::move(child));
}

T_Gui* T_WizardWin::GetChild(int32_t area) {
  T_PageHolder* holder = Area(area);
  return holder != nullptr ? holder->Page() : nullptr;
}

bool T_WizardWin::WasCancelled() {
  if (pass_done_) return pass_result_;
  if (modal_ && window_ != nullptr) {
    // Set again for each wait, because the quit command of an earlier pass left it at 0.
    keep_running_ = 1;
    // The loop runs the pages' handlers, which may dispose the wizard: a
    // wizard gone counts as cancelled.
    const intui_gui::T_LiveToken alive(this);
    window_->RunLoop(&keep_running_);
    // No member may be read after this point when the object is gone, not even pass_result_.
    if (!alive) return true;
  }
  return pass_result_;
}

bool T_WizardWin::SetTitle(const char* text, int32_t code_page) {
  return window_ != nullptr && window_->SetTitle(text, code_page);
}

bool T_WizardWin::Command(int32_t command) {
  command_ = command;
  if (command != setup_ns::kQuitCommand) return false;
  quit_ = true;
  // Covers a quit that arrives after Run but before WasCancelled: the wait then returns at once
  // instead of starting a loop.
  pass_done_ = true;
  pass_result_ = true;
  keep_running_ = 0;
  return true;
}

uint8_t T_WizardWin::Sync(uint8_t* flag) {
  ++ticks_;
  return flag != nullptr ? *flag : 0;
}

bool T_WizardWin::OnCloseBox(uint64_t self, intui_gui::IDC_WindowMessage*) {
  reinterpret_cast<T_WizardWin*>(self)->Command(setup_ns::kQuitCommand);
  return false;
}

int32_t T_WizardWin::OnKey(intui_msg::IDC_EventMessage* message) {
  intui_msg::IDC_InputEvent* event = message->GetEvent();
  // The setup's application translates no key command: the key is left to
  // the toolkit's own handling.
  if (event != nullptr) WizardKeyCommand(event->GetCode());
  return 0;
}

// Returns an empty holder unless the top window and both areas exist. The side image is not
// checked, so the wizard also works without its picture.
T_GuiHolder NewWizardWin(setup_ns::SetupApplication* app, int32_t bitmap_number) {
  T_WizardWin* window = new T_WizardWin(app, bitmap_number);
  if (window == nullptr) return {};
  if (window->TopWindow() == nullptr || window->Area(kPageArea) == nullptr || window->Area(kButtonPanelArea) == nullptr) {
    window->Dispose();
    return {};
  }
  return T_GuiHolder(window);
}

}  // namespace main_ns
