// The destination page: the user chooses the folder below which the product
// folder ("%k1-%k4") is made, with the drive's free space and the folder
// checked on every change. The folder reaches variables 9 and 19 only when
// the wizard leaves a valid page.
#ifndef SETUP_DESTINATION_PAGE_H_
#define SETUP_DESTINATION_PAGE_H_

#include <cstdint>

#include "base/string.h"

#include "gui/browse_field.h"
#include "gui/controls.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "setup/application.h"
#include "setup/copy_job.h"

namespace main_ns {

class T_DestinationPage final : public T_Gui {
 public:
  explicit T_DestinationPage(setup_ns::SetupApplication* app);
  // No longer the current destination page.
  virtual ~T_DestinationPage();

  void Dispose() override { delete this; }
  // The page becomes visible: the panel's buttons, the default folder checked.
  bool Run() override;
  // The wizard leaves the page: a valid folder becomes the destination.
  void Close() override;
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  // Checks `path` (UTF-8) and shows the result; Next is enabled exactly
  // when it is valid.
  void CheckDestination(const char* path);

  bool PathValid() const { return valid_; }
  intui_gui::IDC_BrowseField* BrowseField() { return browse_; }
  const char* StatusText() const { return LabelText(status_); }
  bool StatusShown() const { return status_ != nullptr && status_->IsShown(); }
  const char* DriveText() const { return LabelText(drive_); }
  const char* SpaceText() const { return LabelText(space_); }
  bool DriveGroupEnabled() const { return drive_group_enabled_; }
  // The labels themselves, for a look at what the screen shows of them.
  intui_gui::IDC_NativeStatic* StatusLabel() { return status_; }
  intui_gui::IDC_NativeStatic* DriveLabel() { return drive_; }
  intui_gui::IDC_NativeStatic* SpaceLabel() { return space_; }

 private:
  static const char* LabelText(const intui_gui::IDC_NativeStatic* label) {
    return label != nullptr && label->Text() != nullptr ? label->Text() : "";
  }
  static bool OnBrowseChanged(uint64_t self, intui_gui::IDC_ControlNotify* record);
  // The field reports a typed path only on Return; a path typed and left
  // there is checked before any panel button acts, and Next stays on an
  // invalid one.
  void TakeTypedPath();
  static void OnPanelButton(setup_ns::SetupApplication& app, int32_t button);
  // False (and the texts shown) when the drive is not a fixed or network
  // drive with more than the required bytes free.
  bool CheckDrive(const char* root);
  // False for an existing file; a path that does not exist is cut to its
  // parent at most four times and then taken as a folder to be made.
  bool CheckPathIsFolder(const char* path);
  // False (and the text shown) when the product's deepest file or folder
  // below the path would be longer than the setup's file calls take.
  bool CheckPathLength(const char* path);
  void SetStatus(int32_t text_id);
  void SetDriveLabels(const T_String& drive, const T_String& space);

  setup_ns::SetupApplication* app_;
  intui_gui::IDC_Group group_;
  intui_gui::IDC_BrowseField* browse_ = nullptr;
  intui_gui::IDC_Group* drive_group_ = nullptr;
  intui_gui::IDC_NativeStatic* drive_ = nullptr;
  intui_gui::IDC_NativeStatic* space_ = nullptr;
  intui_gui::IDC_NativeStatic* status_ = nullptr;
  bool valid_ = false;
  bool drive_group_enabled_ = false;
  // What the jobs put below the install folder, measured once the page
  // shows: the jobs are made before the wizard.
  setup_ns::InstallDepth depth_;
  bool depth_measured_ = false;
};

T_GuiHolder NewDestinationPage(setup_ns::SetupApplication* app);

}  // namespace main_ns

#endif  // SETUP_DESTINATION_PAGE_H_
