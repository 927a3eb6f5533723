/*
 * Wizard page on which the user chooses the install folder. A path from the default, the browse
 * field or the keyboard ends up in CheckDestination, which tests drive, free space, folder and
 * length in turn and sets valid_, the labels and the Next button from the outcome. Run prepares
 * the button panel, shows the default folder and hooks the panel, so that OnPanelButton can check
 * text still being typed before the wizard moves on. Close hands the folder to the setup only
 * while valid_ holds. The field works in UTF-8, the checks and the setup's destination in the
 * system code page.
 */
#include "setup/destination_page.h"

#include <windows.h>

#include <string>

#include "base/env.h"
#include "base/files.h"
#include "base/protocol.h"
#include "base/string.h"
#include "gui/font.h"
#include "setup/destination.h"
#include "setup/variables.h"
#include "setup/wizard.h"
#include "setup/wizard_pages.h"

namespace main_ns {
namespace {

// Ids under which the setup's variables hold the page's texts; they have to match the ids in the
// text tables.
constexpr int32_t kTextTitle = 120;
constexpr int32_t kTextPurpose = 121;
constexpr int32_t kTextRequirement = 122;
constexpr int32_t kTextBrowse = 123;
constexpr int32_t kTextFreeBytes = 124;
constexpr int32_t kTextDrive = 125;
constexpr int32_t kTextLargerDrive = 126;
constexpr int32_t kTextNoDrive = 127;
constexpr int32_t kTextNotInternal = 128;
constexpr int32_t kTextChooseDrive = 129;
constexpr int32_t kTextNotFolder = 130;
constexpr int32_t kTextNoDriveLetter = 131;
constexpr int32_t kTextPathTooLong = 150;
// A folder that does not exist yet is made by the copy jobs: its parents are
// looked at this many times, then the path is taken as it is.
constexpr int32_t kParentTries = 4;
// Room for a usual install path in the field.
constexpr int32_t kFieldChars = 40;


// The code page has to be that of the text's bytes. The page keeps the returned pointer only for
// labels whose text changes later.
intui_gui::IDC_NativeStatic* AddLabel(intui_gui::IDC_Group& group, const char* text, int32_t code_page) {
  auto* label = new intui_gui::IDC_NativeStatic;
  if (label == nullptr) return nullptr;
  // Its rows follow its text: a text of two lines (128) is shown whole.
  label->SetTrackLines(true, false);
  label->SetTextLines(text, code_page);
  group.AddChild(label);
  return label;
}

// Stacks its labels 4 apart, closer than the 8 between the rows of the page, so that lines
// belonging together read as one block.
intui_gui::IDC_Group* AddLabelGroup(intui_gui::IDC_Group& parent) {
  auto* group = new intui_gui::IDC_Group(&parent);
  if (group != nullptr) {
    group->Layout().vertical = true;
    group->Layout().spacing = 4;
  }
  return group;
}

// Gives "" when nothing is left above, which ends the walk in CheckPathIsFolder. "C:\a\b\" gives
// "C:\a", that gives "C:\", and "C:\" gives "".
std::string ParentOf(const std::string& path) {
  // Trailing separators are skipped first; otherwise the parent of "C:\a\" would be "C:\a", the
  // same folder again.
  const size_t end = path.find_last_not_of("\\/");
  if (end == std::string::npos) return "";
  const size_t cut = path.find_last_of("\\/", end);
  if (cut == std::string::npos) return "";
  // Keep the root's separator: the parent of "C:\x" is "C:\".
  return path.substr(0, cut == 2 && path[1] == ':' ? 3 : cut);
}

// The panel's hook is a plain function that is told the application and the button but not the
// page, so it finds the page here. Null while no page has run.
T_DestinationPage*& CurrentSlot() {
  static T_DestinationPage* current = nullptr;
  return current;
}

}  // namespace

// Children appear from top to bottom in the order they are made here.
T_DestinationPage::T_DestinationPage(setup_ns::SetupApplication* app) : app_(app) {
  group_.Layout().vertical = true;
  group_.Layout().spacing = 8;
  group_.Layout().border_left = group_.Layout().border_top = 4;
  group_.Layout().border_right = group_.Layout().border_bottom = 4;
  group_.GroupState().size_flags |= intui_gui::kSizeMaxWidthUnbounded | intui_gui::kSizeMaxHeightUnbounded;
  auto* title = new intui_gui::IDC_NativeLabel(&group_);
  if (title != nullptr) title->SetText(setup_ns::VariableText(kTextTitle), setup_ns::VariableCodePage(kTextTitle));

  if (intui_gui::IDC_Group* purpose = AddLabelGroup(group_)) {
    AddLabel(*purpose, setup_ns::VariableText(kTextPurpose), setup_ns::VariableCodePage(kTextPurpose));
    // Expanded once, when the page is made: a variable changed afterwards does not reach this
    // label.
    const T_String requirement = setup_ns::ExpandVariables(setup_ns::VariableText(kTextRequirement));
    AddLabel(*purpose, requirement.c_str(), string_codepage(requirement));
  }

  browse_ = new intui_gui::IDC_BrowseField(&group_);
  if (browse_ != nullptr) {
    browse_->SetModeFlags(intui_gui::kBrowseFolders);
    browse_->SetSplitPath(false);
    // The page's address travels as a number and is cast back in OnBrowseChanged, so the page must
    // not move or go away while the field can still report.
    browse_->SetChangedCallback({&T_DestinationPage::OnBrowseChanged, reinterpret_cast<uint64_t>(this)});
    // The field takes the page's width.
    if (intui_gui::IDC_LayoutNode* node = group_.FindChildNode(browse_)) node->flags |= intui_gui::kFillAcross;
    if (browse_->Edit() != nullptr) browse_->Edit()->Limits().pref_width_chars = kFieldChars;
    if (browse_->Button() != nullptr) {
      browse_->Button()->SetText(setup_ns::VariableText(kTextBrowse), setup_ns::VariableCodePage(kTextBrowse));
    }
  }

  drive_group_ = AddLabelGroup(group_);
  if (drive_group_ != nullptr) {
    drive_ = AddLabel(*drive_group_, "", kCodePageUtf8);
    space_ = AddLabel(*drive_group_, "", kCodePageUtf8);
  }
  status_ = AddLabel(group_, "-", kCodePageUtf8);
  if (status_ != nullptr) status_->SetFont(intui_gui::FontBold());
}

T_DestinationPage::~T_DestinationPage() {
  // A slot that a newer page has already taken is left alone.
  if (CurrentSlot() == this) CurrentSlot() = nullptr;
  if (setup_ns::ButtonPanelHook() == &T_DestinationPage::OnPanelButton) setup_ns::SetButtonPanelHook(nullptr);
}

bool T_DestinationPage::Run() {
  ProtocolPrintInit("", "Choose dst-app-path\n require size %D bytes\n",
                    setup_ns::VariableNumber(setup_ns::kVarDstAppSize));
  // Has to come before CheckDestination: EnableAll would otherwise switch Next on again for a
  // folder just refused. The buttons are hidden while their texts change.
  if (T_UserButtonPage* panel = ButtonPanel()) {
    panel->EnableAll(true);
    panel->ShowAll(false);
    ResetPanelTexts();
    panel->ShowAll(true);
  }
  // Measured on each run, as the copy jobs may have changed, and before the check below, which
  // needs it for the path length.
  depth_ = setup_ns::MeasureInstallDepth(*app_);
  depth_measured_ = true;
  const T_String folder = setup_ns::DefaultDestination(*app_);
  // The field shows the folder in UTF-8, as every text of the wizard.
  T_String shown;
  shown.AssignConverted(folder.c_str(), kCodePageSystem, kCodePageUtf8);
  if (browse_ != nullptr) browse_->SetPath(shown.c_str());
  // Checks the default at once, so that Next, the status and the drive lines are right before the
  // user touches the field. A refused default does not fail the page, it only keeps Next disabled.
  CheckDestination(shown.c_str());
  CurrentSlot() = this;
  setup_ns::SetButtonPanelHook(&T_DestinationPage::OnPanelButton);
  return true;
}

// Takes over text that the field holds but has not reported yet; without pending text the last
// verdict stands. The check then reads the path back from the field, not the typed copy.
void T_DestinationPage::TakeTypedPath() {
  if (browse_ == nullptr || !browse_->Pending() || browse_->Edit() == nullptr) return;
  // A copy: setting the path shows it in the field again.
  const std::string typed = browse_->Edit()->GetText() != nullptr ? browse_->Edit()->GetText() : "";
  browse_->SetPath(typed.c_str());
  CheckDestination(browse_->GetPath());
}

void T_DestinationPage::OnPanelButton(setup_ns::SetupApplication& app, int32_t button) {
  if (T_DestinationPage* page = CurrentSlot()) {
    page->TakeTypedPath();
    // Next can be pressed while still enabled for the path before, and the text just taken may be
    // refused. Other buttons pass, so a bad path does not keep the user on the page.
    if (button == setup_ns::kActionNext && !page->valid_) return;
  }
  setup_ns::GotoPage(app, setup_ns::CurrentPageId(), button);
}

// With a refused path the destination set earlier stays as it was.
void T_DestinationPage::Close() {
  if (!valid_ || browse_ == nullptr) return;
  T_String folder;
  folder.AssignConverted(browse_->GetPath(), kCodePageUtf8, kCodePageSystem);
  setup_ns::SetDestination(*app_, folder.c_str());
}

// Sets the text only. CheckDestination decides from valid_ whether the label is seen, so a check
// that calls this must also return false.
void T_DestinationPage::SetStatus(int32_t text_id) {
  if (status_ != nullptr) status_->SetTextLines(setup_ns::VariableText(text_id), setup_ns::VariableCodePage(text_id));
}

// Both lines change together, so that neither keeps telling of the drive before.
void T_DestinationPage::SetDriveLabels(const T_String& drive, const T_String& space) {
  if (drive_ != nullptr) drive_->SetTextLines(drive.c_str(), string_codepage(drive));
  if (space_ != nullptr) space_->SetTextLines(space.c_str(), string_codepage(space));
}

// Judges a path in UTF-8, null counting as empty, and brings the whole page in line with the
// verdict. "t\dest" fails for want of a drive letter, "D:\dest" passes that step but fails in
// CheckDrive if D: is not found.
void T_DestinationPage::CheckDestination(const char* path) {
  // Refused until every check has passed, so no failing branch has to reset it.
  valid_ = false;
  if (status_ != nullptr) status_->SetTextLines("", kCodePageUtf8);
  T_String system_path;
  system_path.AssignConverted(path != nullptr ? path : "", kCodePageUtf8, kCodePageSystem);
  const std::string root = setup_ns::InstallDriveRoot(system_path.c_str());
  if (root.empty()) {
    ProtocolPrintError("", "getdrivepart %#s fail\n", system_path.c_str());
    SetStatus(kTextNoDriveLetter);
    // No drive: the lines of the drive typed before would tell of another.
    SetDriveLabels(T_String(""), T_String(""));
  } else {
    ProtocolPrintInit("", "Selected Install Path: %#s\n", system_path.c_str());
    // The first refusal stops the chain, so its status text is not overwritten by a later check.
    if (CheckDrive(root.c_str())) valid_ = CheckPathIsFolder(system_path.c_str()) && CheckPathLength(system_path.c_str());
  }
  if (status_ != nullptr) {
    status_->SetShowPermitted(!valid_);
    status_->Show(!valid_);
  }
  // Depends on the drive letter alone: for a drive that was not found the lines stay enabled,
  // because they then say so.
  drive_group_enabled_ = !root.empty();
  if (drive_group_ != nullptr) drive_group_->Enable(drive_group_enabled_);
  if (T_UserButtonPage* panel = ButtonPanel()) panel->EnableButton(setup_ns::kActionNext, valid_);
  // The texts came with sizes of their own: the page is laid out again, or
  // each label kept the room of its first text ("-", or none) and showed
  // nothing of the refusal.
  group_.RequestLayout(false);
}

// Fills the drive lines in every case, also before a refusal for lack of space, so that the user
// sees how much is free.
bool T_DestinationPage::CheckDrive(const char* root) {
  T_DriveInfo drive = {};
  drive.size = sizeof(drive);
  if (!setup_ns::FindInstallDrive(root, &drive)) {
    ProtocolPrintWarn("", "Cannot find Drive %#s\n", root);
    SetDriveLabels(setup_ns::GetVariable(kTextNoDrive), setup_ns::GetVariable(kTextNotInternal));
    SetStatus(kTextChooseDrive);
    return false;
  }
  const T_String drive_text = setup_ns::FormatVariableText(kTextDrive, drive.root);
  const T_String space_text = setup_ns::FormatVariableText(kTextFreeBytes, drive.freeBytes);
  SetDriveLabels(drive_text, space_text);
  // The page wants room to spare; the silent run takes an exact fit.
  if (drive.freeBytes > setup_ns::RequiredInstallBytes()) return true;
  ProtocolPrintWarn("", "Not enough space on Drive %#s [%LD bytes]\n", root, drive.freeBytes);
  SetStatus(kTextLargerDrive);
  return false;
}

// Looks for the nearest existing part of the path, which must be a folder: "C:\file.txt\x" is
// refused because its parent is a file.
bool T_DestinationPage::CheckPathIsFolder(const char* path) {
  std::string current = path;
  for (int32_t tries = 0; !IDL_FileExists(current.c_str()); ++tries) {
    // With only "C:\a" there, "C:\a\1\2\3\4" reaches it on the fourth parent and has it checked.
    // "C:\a\1\2\3\4\5" gets no further than "C:\a\1" and is accepted without a look at "C:\a".
    if (tries == kParentTries) return true;
    ProtocolPrint("", "%#s not exists - try parent\n", current.c_str());
    current = ParentOf(current);
    if (current.empty()) return true;
  }
  const int32_t attributes = IDL_GetAttributes(current.c_str());
  // -1 has to be ruled out first: all its bits are set, the directory bit among them.
  if (attributes != -1 && (attributes & IDL_ATTR_DIRECTORY) != 0) return true;
  SetStatus(kTextNotFolder);
  ProtocolPrintWarn("", "%#s is not a directory\n", current.c_str());
  return false;
}

bool T_DestinationPage::CheckPathLength(const char* path) {
  // Run has normally measured already; this serves a check that comes earlier. The result is kept,
  // so typing does not measure again.
  if (!depth_measured_) {
    depth_ = setup_ns::MeasureInstallDepth(*app_);
    depth_measured_ = true;
  }
  if (setup_ns::DestinationFits(path, depth_, "w")) return true;
  SetStatus(kTextPathTooLong);
  return false;
}

// Called by the browse field on a change; self is the address given in the constructor. The path
// is read from the field, not from the notification.
bool T_DestinationPage::OnBrowseChanged(uint64_t self, intui_gui::IDC_ControlNotify*) {
  auto* page = reinterpret_cast<T_DestinationPage*>(self);
  if (page->browse_ != nullptr) page->CheckDestination(page->browse_->GetPath());
  return true;
}

// The page comes back built but not run: the default folder and the panel hook are in place only
// after Run.
T_GuiHolder NewDestinationPage(setup_ns::SetupApplication* app) {
  return T_GuiHolder(new T_DestinationPage(app));
}

}  // namespace main_ns
