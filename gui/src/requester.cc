/*
 * Runs the system's file and folder dialogs and keeps the choice as one folder path plus a list of
 * names. Callers preset path and names, Run picks the dialog, and a confirmed choice is written
 * back through the same setters, while a cancelled one leaves both as they were. The dialogs run a
 * message loop in which the requester itself may be destroyed, so a live token is tested before
 * its members are touched again. A small separate class collects the names of dropped files.
 */
#include "gui/requester.h"

#include <commdlg.h>
#include <shlobj.h>

#include <cstring>

#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "gui/live_token.h"
#include "gui/module.h"

namespace intui_gui {

using intui_msg::IDC_Ref;

// A null drop gives an empty reference. An item whose name cannot be read still gets an entry, an
// empty one, so the indexes stay in step with those of the drop.
IDC_Ref<IDC_DropFileList> IDC_DropFileList::FromDrop(HDROP drop, uint32_t count) {
  if (drop == nullptr) return {};
  IDC_Ref<IDC_DropFileList> list(new IDC_DropFileList);
  if (!list) return list;
  for (uint32_t i = 0; i < count; ++i) {
    char name[kRequesterPathChars + 1] = {};
    if (DragQueryFileA(drop, i, name, sizeof name) == 0) name[0] = '\0';
    list->names.emplace_back(name);
  }
  return list;
}

void IDC_DropFileList::Dispose() { delete this; }

IDC_FileRequester::IDC_FileRequester(IDC_GuiInterface* owner) : owner_(owner) {}

IDC_FileRequester::~IDC_FileRequester() { EndLiveTokens(this); }

void IDC_FileRequester::SetPath(const char* text) {
  // path_ is either a canonical path or empty: null, empty or unconvertible text clears it and
  // does not keep the former value.
  if (text == nullptr || text[0] == '\0' ||
      IDL_CanonicalPath(text, path_, sizeof path_) == nullptr) {
    path_[0] = '\0';
  }
}

void IDC_FileRequester::SetPathPart(const char* text, size_t length) {
  T_String part("");
  // The length is capped at the end of the text, so a caller may pass more than there is.
  if (text != nullptr) part.AppendData(text, std::min(length, std::strlen(text)));
  SetPath(string_text(part));
}

// Reads strings that lie one after another, each with its own terminator. A count of 0 or more
// takes exactly that many; a negative count reads up to the first empty string, so "a.txt",
// "b.txt" and an empty string give two names. A name without a canonical form is kept as given.
void IDC_FileRequester::SetNames(const char* names, int32_t count) {
  names_.clear();
  if (names == nullptr) return;
  for (int32_t i = 0; count < 0 || i < count; ++i) {
    if (count < 0 && names[0] == '\0') break;
    char canonical[kRequesterPathChars + 1];
    const char* name = IDL_CanonicalPath(names, canonical, sizeof canonical);
    names_.emplace_back(name != nullptr ? name : names);
    names += std::strlen(names) + 1;
  }
}

// Leaves exactly one entry in the name list, which may be empty; this is why the readers of
// names_[0] also test for an empty string. Null counts as an empty file name.
void IDC_FileRequester::SetFromFile(const char* file) {
  if (file == nullptr) file = "";
  const char* name = IDL_FilePart(file);
  SetPathPart(file, static_cast<size_t>(IDL_PathPart(file) - file));
  names_.clear();
  names_.emplace_back(name);
}

const char* IDC_FileRequester::Name(size_t index) const {
  return index < names_.size() ? string_text(names_[index]) : nullptr;
}

// Joins the path and the first name only. The text belongs to result_, so the pointer is good
// until the next call or until the requester ends.
const char* IDC_FileRequester::GetPath() {
  string_free(result_);
  T_String result = string_init_size(kRequesterPathChars, kCodePageSystem);
  char* buffer = string_text(result);
  if (buffer == nullptr) return "";
  std::strncpy(buffer, path_, kRequesterPathChars);
  if (!names_.empty() && string_text(names_[0]) != nullptr && string_text(names_[0])[0] != '\0') {
    IDL_AddPart(buffer, string_text(names_[0]), kRequesterPathChars + 1);
  }
  result_ = std::move(result);
  return string_text(result_);
}

// Callers separate the parts with escape characters, because a zero byte would end the string.
// "Text", escape, "*.txt" becomes "Text" and "*.txt", each ended by a zero, plus the extra zero
// that closes the list. The loop steps on after each replacement and so does not stop at the zeros
// it wrote.
T_String IDC_FileRequester::DialogFilter(const char* filter) {
  T_String text("");
  if (filter != nullptr && filter[0] != '\0') {
    text.Append(filter);
  } else {
    text.Append("*.*\x1b*.*");
  }
  text.Append("\x1b\x1b");
  char* c = string_text(text);
  for (; c != nullptr && *c != '\0'; ++c) {
    if (*c == '\x1b') *c = '\0';
  }
  return text;
}

bool IDC_FileRequester::Run() {
  return file_mode_ ? RunFileDialog() : RunFolderDialog();
}

bool IDC_FileRequester::RunFileDialog() {
  // With several files the dialog returns the folder and all names in this one buffer, hence the
  // larger size. The two extra bytes stay zero behind the longest preset name.
  const size_t size = multi_select_ ? 32000 : kRequesterPathChars;
  std::vector<char> file(size + 2, '\0');
  if (!names_.empty() && string_text(names_[0]) != nullptr) {
    std::strncpy(file.data(), string_text(names_[0]), size);
  }
  char folder[kRequesterPathChars + 1] = {};
  const char* start = string_text(default_folder_);
  std::strncpy(folder, start != nullptr && start[0] != '\0' ? start : path_, kRequesterPathChars);
  if (file[0] != '\0') {
    // A "name" that is a directory below the folder is where to start.
    char joined[kRequesterPathChars + 1];
    std::memcpy(joined, folder, sizeof joined);
    const int32_t attributes =
        IDL_AddPart(joined, file.data(), sizeof joined) ? IDL_GetAttributes(joined) : -1;
    if (attributes != -1 && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      std::memcpy(folder, joined, sizeof folder);
      file[0] = '\0';
    }
  }
  const T_String filter = DialogFilter(string_text(filter_));
  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_window_;
  dialog.hInstance = ModuleInstance();
  dialog.lpstrFilter = string_text(filter);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(size);
  dialog.lpstrInitialDir = folder;
  dialog.lpstrTitle = string_text(title_);
  // OFN_NOCHANGEDIR keeps browsing from changing the process's current directory. OFN_EXPLORER
  // makes a multiple choice come back separated by zero bytes, which the code after the dialog
  // relies on.
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!(read_only_box_ && open_)) dialog.Flags |= OFN_HIDEREADONLY;
  if (overwrite_prompt_) dialog.Flags |= OFN_OVERWRITEPROMPT;
  if (multi_select_) dialog.Flags |= OFN_ALLOWMULTISELECT;
  // The dialog's loop runs the caller's timers and messages: the owner of
  // this requester may end it meanwhile.
  const T_LiveToken alive(this);
  const BOOL chosen = open_ ? GetOpenFileNameA(&dialog) : GetSaveFileNameA(&dialog);
  if (!alive) return false;
  if (!chosen) {
    CommDlgExtendedError();
    return false;
  }
  // A zero before the first name means that several files were chosen. With folder "C:\dir" the
  // names start at offset 7 and byte 6 is zero; for a single "C:\dir\a.txt" the offset is also 7
  // but byte 6 is the backslash, and the whole text is split as one file.
  if (multi_select_ && dialog.nFileOffset > 0 && file[dialog.nFileOffset - 1] == '\0') {
    SetPathPart(file.data(), dialog.nFileOffset);
    SetNames(file.data() + dialog.nFileOffset, -1);
  } else {
    SetFromFile(file.data());
  }
  return true;
}

namespace {

int CALLBACK FolderDialogCallback(HWND window, UINT message, [[maybe_unused]] LPARAM lparam,
                                  LPARAM data) {
  // The start folder can be selected only once the dialog exists. data is the buffer address given
  // in lParam, and TRUE says that it is a path and not an item list.
  if (message == BFFM_INITIALIZED) SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

}  // namespace

bool IDC_FileRequester::RunFolderDialog() {
  if (!folders_allowed_) return false;
  // The buffer first holds the start folder and later receives the chosen path, for which the
  // shell call expects room for MAX_PATH characters.
  char buffer[kRequesterPathChars + MAX_PATH + 2] = {};
  const char* start = string_text(default_folder_);
  std::strncpy(buffer, start != nullptr && start[0] != '\0' ? start : path_, kRequesterPathChars);
  if (!names_.empty() && string_text(names_[0]) != nullptr && string_text(names_[0])[0] != '\0') {
    IDL_AddPart(buffer, string_text(names_[0]), kRequesterPathChars + 1);
  }
  const int32_t attributes = buffer[0] != '\0' ? IDL_GetAttributes(buffer) : -1;
  // When the preset name is a file, it is cut off so that the dialog starts in the folder around
  // it.
  if (attributes != -1 && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) *IDL_PathPart(buffer) = '\0';
  char display[MAX_PATH + 1] = {};
  BROWSEINFOA info{};
  info.hwndOwner = owner_window_;
  info.pszDisplayName = display;
  info.lpszTitle = string_text(title_);
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = FolderDialogCallback;
  info.lParam = reinterpret_cast<LPARAM>(buffer);
  const T_LiveToken alive(this);
  LPITEMIDLIST list = SHBrowseForFolderA(&info);
  if (list == nullptr) return false;
  const bool ok = SHGetPathFromIDListA(list, buffer) != FALSE;
  // The item list is the caller's to free, so this comes before the tests that may leave early.
  // Neither it nor the local buffer depends on the requester still being alive.
  CoTaskMemFree(list);
  if (!ok || !alive) return false;
  SetPath(buffer);
  // The chosen folder is now the path itself; a name left from before would be joined to it by
  // GetPath.
  names_.clear();
  return true;
}

}  // namespace intui_gui
