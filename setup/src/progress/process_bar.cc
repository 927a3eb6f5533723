#include "setup/process_bar.h"

#include "gui/font.h"
#include "gui/gui_timer.h"

namespace main_ns {
namespace {

constexpr int32_t kBarWidth = 360;
constexpr int32_t kBarHeight = 20;


}  // namespace

T_ProcessBarGad::T_ProcessBarGad(setup_ns::SetupApplication* app) : app_(app) {
  group_.Layout().vertical = true;
  group_.Layout().spacing = 6;
  // Lead and trail weights centre the content.
  group_.Layout().lead_weight = 2.0f;
  group_.Layout().trail_weight = 2.0f;
  group_.GroupState().size_flags |= intui_gui::kSizeMaxHeightUnbounded;
  label_ = new intui_gui::IDC_NativeStatic;
  if (label_ != nullptr) {
    label_->SetStaticFlags(intui_gui::kStaticEndEllipsis);
    label_->Limits().pref_width_chars = 50;
    group_.AddChild(label_);
  }
  bar_ = new intui_gui::IDC_Win32ProcWinGui(&group_);
  if (bar_ != nullptr) {
    bar_->Limits().min_width_pixels = kBarWidth;
    bar_->Limits().pref_width_pixels = kBarWidth;
    bar_->Limits().pref_height_pixels = kBarHeight;
    bar_->SetLimitFlags(intui_gui::kLimitMaxWidthUnbounded);
    // The percentage in the bar; the bar is measured by its text, so it
    // needs one for its size limits to count.
    bar_->SetProgressFlags(intui_gui::kProgressPercent);
    // Hidden until the first position. Its room stays reserved, so that the
    // window keeps its size when the bar comes and goes.
    bar_->SetShowPermitted(false);
  }
  group_.SetFont(intui_gui::FontPlain());
}

T_ProcessBarGad::~T_ProcessBarGad() {
  timer_.Reset();
  // The children go with the group; the label and bar pointers die here.
  label_ = nullptr;
  bar_ = nullptr;
}

bool T_ProcessBarGad::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  if (index != 0 || label_ == nullptr) return false;
  if (!group_.GroupState().open) {
    label_->SetText(text, code_page);
    return true;
  }
  deferred_ = T_String(text != nullptr ? text : "", static_cast<CodePageSelector>(code_page));
  changed_ = true;
  return true;
}

uint8_t T_ProcessBarGad::Sync(uint8_t* flag) {
  if (changed_ && label_ != nullptr) {
    changed_ = false;
    label_->SetText(deferred_.c_str(), static_cast<int32_t>(string_codepage(deferred_)));
  }
  return flag != nullptr ? *flag : 0;
}

bool T_ProcessBarGad::SetProgress(double fraction) {
  if (bar_ == nullptr) return false;
  const bool show = !(fraction < -0.01);
  bar_->SetProgress(show ? fraction : 0.0, true);
  if (show != bar_shown_) {
    bar_shown_ = show;
    bar_->SetShowPermitted(show);
    bar_->Show(group_.GroupState().shown);
    group_.RequestLayout(false);
  }
  return true;
}

bool T_ProcessBarGad::Group::Open() {
  if (!IDC_Group::Open()) return false;
  intui_gui::StartGuiTimer(&gadget_->timer_, this, gadget_, kProcessBarInterval);
  return true;
}

bool T_ProcessBarGad::Group::Close() {
  gadget_->timer_.Reset();
  // The label keeps the last text, also the one still waiting.
  gadget_->Sync(nullptr);
  return IDC_Group::Close();
}

T_GuiHolder NewProcessBar(setup_ns::SetupApplication* app) { return T_GuiHolder(new T_ProcessBarGad(app)); }

}  // namespace main_ns
