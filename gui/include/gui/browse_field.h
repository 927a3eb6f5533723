// The path field: a label, an edit field and a "Browse" button in a row. The
// user types a path, drops a file on the field, or chooses one through a
// file or folder requester that the button (or a placeholder typed at the
// start of the text: "<file>", "<path>", "<folder>") opens. Every change of
// the path is reported to the owner's changed callback (kind 4).
#ifndef GUI_BROWSE_FIELD_H_
#define GUI_BROWSE_FIELD_H_

#include <cstdint>

#include "gui/button.h"
#include "gui/controls.h"
#include "gui/layout.h"
#include "gui/menu.h"
#include "gui/requester.h"

namespace intui_gui {

// Mode flags: what the popup offers.
constexpr uint8_t kBrowseFiles = 0x1;
constexpr uint8_t kBrowseFolders = 0x2;

class IDC_BrowseField : public IDC_Group {
 public:
  // Added to `parent` (may be null), with its label, edit field and button.
  explicit IDC_BrowseField(IDC_GuiInterface* parent);
  ~IDC_BrowseField() override;

  void SetPath(const char* text);
  // The requester's path with its first name; "" without a requester.
  const char* GetPath();
  // False while a popup is open.
  bool OpenPopup(bool from_button, bool from_keys);
  void ApplyText(const char* text);

  void SetModeFlags(uint8_t flags) { mode_flags_ = flags; }
  void SetUpdateEditAfterRequest(bool on) { update_edit_after_request_ = on; }
  void SetApplyTypedText(bool on) { apply_typed_text_ = on; }
  void SetMirrorPath(bool on) { mirror_path_ = on; }
  void SetSplitPath(bool on) { split_path_ = on; }
  void SetReportRequest(bool on) { report_request_ = on; }
  void SetChangedCallback(IDC_NotifyCallback callback) { changed_ = callback; }
  void SetDropCallback(IDC_NotifyCallback callback) { drop_query_ = callback; }
  // Runs before a popup shows; it may add entries to PopupRoot().
  void SetPopupCallback(IDC_NotifyCallback callback) { popup_prepare_ = callback; }
  // The popup being built (null outside OpenPopup). A line chosen from it
  // applies the placeholder its user value points at, else its text.
  IDC_MenuItem* PopupRoot() { return popup_; }

  IDC_NativeStatic* Label() { return label_; }
  IDC_NativeEdit* Edit() { return edit_; }
  IDC_NativePushButton* Button() { return button_; }
  IDC_FileRequester* Requester() { return requester_; }
  bool Pending() const { return pending_; }

 private:
  static bool OnEditNotify(uint64_t self, IDC_ControlNotify* record);
  static bool OnEditDrop(uint64_t self, IDC_ControlNotify* record);
  static bool OnButton(uint64_t self, IDC_ControlNotify* record);
  static bool OnPopupLine(uint64_t self, IDC_MenuNotify* record);
  void ReportChanged(int32_t kind);
  void ShowPathInEdit();
  // A path typed or dropped: split or whole, as the options say.
  void TakePath(const char* path);
  void ApplyPending();

  IDC_NativeStatic* label_ = nullptr;
  IDC_NativeEdit* edit_ = nullptr;
  IDC_NativePushButton* button_ = nullptr;
  T_String folder_text_{"Folder ..."};
  T_String file_text_{"File ..."};
  IDC_MenuItem* popup_ = nullptr;
  const char* chosen_ = nullptr;
  IDC_FileRequester* requester_ = nullptr;
  bool pending_ = false;
  bool update_edit_after_request_ = true;
  bool apply_typed_text_ = true;
  bool mirror_path_ = true;
  bool split_path_ = true;
  uint8_t mode_flags_ = kBrowseFiles;
  bool report_request_ = false;
  IDC_NotifyCallback changed_{NotifyAnswersFalse, 0};
  IDC_NotifyCallback drop_query_{NotifyAnswersFalse, 0};
  IDC_NotifyCallback popup_prepare_{NotifyAnswersFalse, 0};
};

}  // namespace intui_gui

#endif  // GUI_BROWSE_FIELD_H_
