// File and folder requesters (the system's open, save and folder dialogs
// over a path and a list of chosen names), and the list of files dropped on
// a control.
#ifndef GUI_REQUESTER_H_
#define GUI_REQUESTER_H_

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <vector>

#include "base/string.h"
#include "gui/counted.h"
#include "gui/gui_interface.h"

namespace intui_gui {

// The longest path a requester keeps.
constexpr size_t kRequesterPathChars = 2048;

// One name per dropped file (an empty name where the query failed).
class IDC_DropFileList : public IDC_DefaultPoolObject,
                         public intui_msg::IDC_Counted<IDC_DropFileList> {
 public:
  // Null without a drop handle.
  static intui_msg::IDC_Ref<IDC_DropFileList> FromDrop(HDROP drop, uint32_t count);
  virtual ~IDC_DropFileList() = default;
  virtual void Dispose();

  std::vector<T_String> names;

 private:
  IDC_DropFileList() = default;
};

class IDC_FileRequester : public IDC_DefaultPoolObject {
 public:
  explicit IDC_FileRequester(IDC_GuiInterface* owner);
  ~IDC_FileRequester();
  IDC_FileRequester(const IDC_FileRequester&) = delete;
  IDC_FileRequester& operator=(const IDC_FileRequester&) = delete;

  // The path made canonical (null: empty); a path too long to be made
  // canonical leaves it empty.
  void SetPath(const char* text);
  // The first `length` characters as the path.
  void SetPathPart(const char* text, size_t length);
  // Replaces the chosen names by `count` zero-separated names (-1: up to
  // the empty name that ends the list).
  void SetNames(const char* names, int32_t count);
  // The directory part as the path, the file part as the one name.
  void SetFromFile(const char* file);
  // Opens the dialog; true when a file or folder was chosen (the path and
  // names then hold it); a cancelled dialog changes nothing.
  bool Run();
  // The path with the first chosen name appended.
  const char* GetPath();

  IDC_GuiInterface* Owner() const { return owner_; }
  const char* Path() const { return path_; }
  size_t NameCount() const { return names_.size(); }
  const char* Name(size_t index) const;

  // The filter: description ESC pattern ESC ..., null for "*.*".
  void SetFilter(const char* filter) { filter_.Set(filter); }
  void SetTitle(const char* title) { title_.Set(title); }
  void SetDefaultFolder(const char* folder) { default_folder_.Set(folder); }
  void SetOwnerWindow(HWND window) { owner_window_ = window; }
  void SetOpenDialog(bool open) { open_ = open; }
  void SetOverwritePrompt(bool prompt) { overwrite_prompt_ = prompt; }
  void SetMultiSelect(bool multi) { multi_select_ = multi; }
  void SetReadOnlyBox(bool box) { read_only_box_ = box; }
  void SetFileMode(bool file) { file_mode_ = file; }
  bool FileMode() const { return file_mode_; }
  void SetFoldersAllowed(bool allowed) { folders_allowed_ = allowed; }

  // Read by the browse field, not by the requester.
  int32_t request_mark = 0;

  // The filter as the dialog takes it: pairs of zero-terminated texts and a
  // closing zero.
  static T_String DialogFilter(const char* filter);

 private:
  bool RunFileDialog();
  bool RunFolderDialog();

  IDC_GuiInterface* owner_;
  char path_[kRequesterPathChars + 1] = {};
  T_String filter_;
  T_String title_;
  T_String result_;
  T_String default_folder_;
  std::vector<T_String> names_;
  HWND owner_window_ = GetDesktopWindow();
  bool open_ = true;
  bool overwrite_prompt_ = true;
  bool multi_select_ = false;
  bool read_only_box_ = true;
  bool file_mode_ = true;
  bool folders_allowed_ = false;
};

}  // namespace intui_gui

#endif  // GUI_REQUESTER_H_
