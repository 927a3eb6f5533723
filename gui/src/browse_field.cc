/*
 * Joins a label, an edit field and a Browse button into one path field, with a file requester that
 * holds the current path. Text reaches the requester by typing, dropping a file, choosing a popup
 * line or calling SetPath, and owners hear of changes through ReportChanged. Typed text is only
 * marked pending until Return or a focus notification applies it. The popup yields either a ready
 * path or a placeholder, and ApplyText turns a placeholder into a requester run. Owner callbacks
 * may destroy the field, so code that goes on using it afterwards checks a T_LiveToken first.
 */
#include "gui/browse_field.h"

#include <cstring>

#include "base/files.h"
#include "gui/font.h"
#include "gui/window.h"

namespace intui_gui {

namespace {

// These mark a request at the start of a text given to ApplyText. Their addresses count as well:
// popup lines carry them as user values, and ApplyText compares pointers to tell which one
// matched.
constexpr char kFilePlaceholder[] = "<file>";
constexpr char kPathPlaceholder[] = "<path>";
constexpr char kFolderPlaceholder[] = "<folder>";

bool IsDirectory(const char* path) {
  const int32_t attributes = IDL_GetAttributes(path);
  // The test for -1 must come first: a failed query has all bits set and would otherwise pass for
  // a folder. A missing path is thus not a directory.
  return attributes != -1 && (static_cast<uint32_t>(attributes) & IDL_ATTR_DIRECTORY) != 0;
}

}  // namespace

IDC_BrowseField::IDC_BrowseField(IDC_GuiInterface* parent) {
  Layout().vertical = false;
  Layout().spacing = 4;
  if (parent != nullptr) parent->AddChild(this);
  label_ = new IDC_NativeStatic;
  edit_ = new IDC_NativeEdit;
  if (label_ != nullptr) AddChild(label_);
  if (edit_ != nullptr) AddChild(edit_);
  button_ = new IDC_NativePushButton(this);
  if (button_ != nullptr) button_->SetText("Browse", 0);
  // The edit field takes the spare width.
  for (IDC_LayoutNode* node = NextChild(nullptr); node != nullptr; node = NextChild(node)) {
    // Only the edit field has weight and is attached on both sides, so the label and the button
    // keep their width when the field grows.
    node->weight = node->child == edit_ ? 1.0f : 0.0f;
    if (node->child == edit_) node->flags = kAttachLeft | kAttachRight;
  }
  requester_ = new IDC_FileRequester(this);
  if (requester_ != nullptr) requester_->SetFoldersAllowed(true);
  if (edit_ != nullptr) {
    edit_->SetControlFlags(kEditDefaultFlags | kEditAutoHScroll | kEditAcceptFiles |
                           kEditReportDoubleClick | kEditSwallowReturn);
    edit_->SetTextFlags(kTextReturnEnds | kTextUpDownNotify);
    edit_->Limits().pref_width_chars = 10;
    // The callbacks are static functions that get the field's address as a number, so the field
    // must stay at one address for as long as its gadgets can call back.
    edit_->SetNotifyCallback({&IDC_BrowseField::OnEditNotify, reinterpret_cast<uint64_t>(this)});
    edit_->SetDropCallback({&IDC_BrowseField::OnEditDrop, reinterpret_cast<uint64_t>(this)});
    edit_->SetFont(FontPlain());
  }
  if (button_ != nullptr) {
    button_->SetPopupMode(0);
    button_->SetUserCallback({&IDC_BrowseField::OnButton, reinterpret_cast<uint64_t>(this)});
    button_->SetFont(FontPlain());
  }
  if (label_ != nullptr) label_->SetFont(FontBold());
}

IDC_BrowseField::~IDC_BrowseField() {
  // The requester was not added as a child, so it is deleted here. With the pointer null, GetPath
  // gives an empty string and SetPath, ApplyText and ApplyPending return at once.
  delete requester_;
  requester_ = nullptr;
  // The group part destroys the label, the edit field and the button.
}

// The record lives on the stack, so a receiver must not keep its address. Nothing is touched after
// the call, because the receiver may have destroyed the field.
void IDC_BrowseField::ReportChanged(int32_t kind) {
  IDC_ControlNotify record{edit_ != nullptr ? edit_->NotifyId() : -1, this, kind};
  changed_.Call(&record);
}

void IDC_BrowseField::ShowPathInEdit() {
  if (edit_ != nullptr) edit_->SetText(GetPath(), 0);
}

void IDC_BrowseField::SetPath(const char* text) {
  if (requester_ == nullptr) return;
  requester_->SetPath(text);
  // GetPath joins the folder with the first name, so a name left from an earlier choice would be
  // appended to the new path.
  requester_->SetNames(nullptr, 0);
  if (mirror_path_) ShowPathInEdit();
}

const char* IDC_BrowseField::GetPath() {
  return requester_ != nullptr ? requester_->GetPath() : "";
}

// Callers check requester_ beforehand. With split_path_ set, "c:/work//projects/a.prj" becomes the
// folder "c:\work\projects" and the name "a.prj"; otherwise the text is kept as one path without
// names.
void IDC_BrowseField::TakePath(const char* path) {
  if (split_path_) {
    requester_->SetFromFile(path);
  } else {
    requester_->SetPath(path);
    requester_->SetNames(nullptr, 0);
  }
}

// Takes a plain path at once, or opens the requester for a text that begins with a placeholder.
// Null counts as empty, and an empty text changes nothing and reports nothing.
void IDC_BrowseField::ApplyText(const char* text) {
  if (requester_ == nullptr) return;
  if (text == nullptr) text = "";
  const char* placeholder = nullptr;
  for (const char* p : {kFilePlaceholder, kPathPlaceholder, kFolderPlaceholder}) {
    if (std::strncmp(text, p, std::strlen(p)) == 0) {
      placeholder = p;
      break;
    }
  }
  if (placeholder == nullptr) {
    if (text[0] == '\0') return;
    TakePath(text);
    if (mirror_path_) ShowPathInEdit();
    // Cleared after the edit field was written, so a mark set by that write would not survive
    // either.
    pending_ = false;
    ReportChanged(kNotifyPathChanged);
    return;
  }
  const bool folder = placeholder == kFolderPlaceholder;
  const char* rest = text + std::strlen(placeholder);
  requester_->SetFileMode(!folder);
  const T_LiveToken alive(this);
  if (!folder && report_request_ && requester_->request_mark == 0) ReportChanged(kNotifyRequester);
  if (!alive) return;
  if (rest[0] != '\0') {
    const bool split = placeholder != kFilePlaceholder || IsDirectory(rest);
    if (split) {
      requester_->SetFromFile(rest);
    } else {
      requester_->SetPath(rest);
      requester_->SetNames(nullptr, 0);
    }
  }
  IDC_GuiInterface* top = GetTopWindow();
  auto* window = dynamic_cast<IDC_NativeGadget*>(top);
  if (window != nullptr && window->GetHwnd() != nullptr) requester_->SetOwnerWindow(window->GetHwnd());
  const bool chosen = requester_->Run();
  // The token is tested before anything else of the field is read. After a cancel nothing is
  // reported and pending_ stays as it was, but a start path taken from the text remains in the
  // requester.
  if (!alive || !chosen) return;
  if (update_edit_after_request_) ShowPathInEdit();
  pending_ = false;
  ReportChanged(kNotifyPathChanged);
}

bool IDC_BrowseField::OnPopupLine(uint64_t self, IDC_MenuNotify* record) {
  auto* field = reinterpret_cast<IDC_BrowseField*>(self);
  auto* line = dynamic_cast<IDC_NativeMenu*>(record->entry);
  if (line == nullptr) return false;
  // The field's own lines carry a placeholder's address as their user value; a line without one
  // offers its text as the path. The choice is only noted here, and OpenPopup applies it once the
  // menu is closed.
  field->chosen_ = line->UserValue() != 0 ? reinterpret_cast<const char*>(line->UserValue())
                                          : line->Text();
  return true;
}

// Returns false only when a popup is already open, and true otherwise, even if nothing was shown
// or chosen. Opened by keys, it leaves out the standard lines and offers just what the prepare
// callback adds.
bool IDC_BrowseField::OpenPopup(bool from_button, bool from_keys) {
  if (popup_ != nullptr) return false;
  // Opened as the button opens it (also by a double click into the empty
  // field): the button looks pressed until its popup or requester is done.
  const HWND pressed = from_button && button_ != nullptr ? button_->GetHwnd() : nullptr;
  if (pressed != nullptr) SendMessageA(pressed, BM_SETSTATE, TRUE, 0);
  // The prepare callback, a line's command and the requester are the
  // caller's: the field may be gone after each.
  const T_LiveToken alive(this);
  IDC_MenuItem root;
  // Points to a local object, which gives the prepare callback a root to add lines to and blocks a
  // second popup meanwhile.
  popup_ = &root;
  chosen_ = nullptr;
  struct Offer {
    uint8_t mode;
    const char* placeholder;
    const T_String* text;
  };
  const Offer offers[] = {{kBrowseFolders, kFolderPlaceholder, &folder_text_},
                          {kBrowseFiles, kFilePlaceholder, &file_text_}};
  if (!from_keys) {
    for (const Offer& offer : offers) {
      if (!(mode_flags_ & offer.mode)) continue;
      auto* line = new IDC_NativeMenuItem;
      if (line == nullptr) continue;
      line->SetText(string_text(*offer.text), 0);
      line->SetCommandId(-1, reinterpret_cast<uint64_t>(offer.placeholder));
      root.AddChild(line);
    }
  }
  IDC_ControlNotify prepare{edit_ != nullptr ? edit_->NotifyId() : -1, this, kNotifyChanged};
  popup_prepare_.Call(&prepare);
  if (!alive) return true;
  int32_t lines = 0;
  for (IDC_MenuNode* node = root.NextChild(nullptr); node != nullptr; node = root.NextChild(node)) {
    if (auto* line = dynamic_cast<IDC_NativeMenuItem*>(node->entry)) {
      // Done after the prepare callback, so that lines added by the owner report their choice to
      // OnPopupLine as well.
      line->SetCallback({&IDC_BrowseField::OnPopupLine, reinterpret_cast<uint64_t>(this)});
    }
    ++lines;
  }
  const char* apply = nullptr;
  if (!from_keys && lines <= 1) {
    // One kind only: its requester opens at once.
    apply = (mode_flags_ & kBrowseFiles) ? kFilePlaceholder
            : (mode_flags_ & kBrowseFolders) ? kFolderPlaceholder
                                             : nullptr;
  } else if (lines > 0) {
    IDC_NativeGadget* at = from_keys ? static_cast<IDC_NativeGadget*>(edit_) : button_;
    const bool shown = at != nullptr && ShowPopupMenu(at, nullptr, &root);
    if (!alive) return true;
    if (shown && chosen_ != nullptr) {
      apply = chosen_;
      if (edit_ != nullptr && edit_->GetHwnd() != nullptr) {
        SendMessageA(edit_->GetHwnd(), EM_SETSEL, 0, -1);
        SetFocus(edit_->GetHwnd());
      }
    }
  }
  // A chosen line's own text goes with the root: it is copied first.
  T_String apply_text(apply != nullptr ? apply : "");
  // Reset before ApplyText, because its callbacks may open another popup and root is about to go.
  popup_ = nullptr;
  chosen_ = nullptr;
  if (apply != nullptr) ApplyText(string_text(apply_text));
  // The token covers the field and IsWindow the button's window, which may have been destroyed
  // separately while the requester was up.
  if (alive && pressed != nullptr && IsWindow(pressed)) SendMessageA(pressed, BM_SETSTATE, FALSE, 0);
  return true;
}

void IDC_BrowseField::ApplyPending() {
  if (!pending_ || edit_ == nullptr || requester_ == nullptr) return;
  // Cleared first, so a nested call made while the text is taken or reported finds nothing left to
  // do.
  pending_ = false;
  if (apply_typed_text_) {
    TakePath(edit_->GetText());
    ShowPathInEdit();
  }
  ReportChanged(kNotifyPathChanged);
}

bool IDC_BrowseField::OnEditNotify(uint64_t self, IDC_ControlNotify* record) {
  auto* field = reinterpret_cast<IDC_BrowseField*>(self);
  switch (record->kind) {
    case kNotifyChanged:
      field->pending_ = true;
      return true;
    case kNotifyUp:
    case kNotifyDown:
      return field->OpenPopup(false, true);
    case kNotifyDoubleClick:
      // A filled field returns false, which leaves the double click to the edit field itself.
      if (field->edit_->GetText()[0] != '\0') return false;
      return field->OpenPopup(true, false);
    case kNotifyReturn:
    case kNotifyFocusGained:
      field->ApplyPending();
      return true;
    default:
      return false;
  }
}

bool IDC_BrowseField::OnEditDrop(uint64_t self, IDC_ControlNotify* record) {
  auto* field = reinterpret_cast<IDC_BrowseField*>(self);
  // The owner's drop query may end the field.
  const T_LiveToken alive(field);
  // A drop query that returns true has dealt with the drop itself. The call comes before the token
  // test, since it is the call that may end the field.
  if (field->drop_query_.Call(record) || !alive) return true;
  HDROP drop = CurrentDrop();
  char name[kRequesterPathChars + 1] = {};
  if (drop == nullptr || field->requester_ == nullptr ||
      DragQueryFileA(drop, 0, name, sizeof name) == 0) {
    return true;
  }
  if (field->split_path_) field->requester_->SetFromFile(name);
  if (field->mirror_path_) field->edit_->SetText(name, 0);
  field->pending_ = false;
  field->ReportChanged(kNotifyPathChanged);
  return true;
}

bool IDC_BrowseField::OnButton(uint64_t self, [[maybe_unused]] IDC_ControlNotify* record) {
  return reinterpret_cast<IDC_BrowseField*>(self)->OpenPopup(true, false);
}

}  // namespace intui_gui
