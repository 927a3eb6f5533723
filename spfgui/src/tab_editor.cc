/*
 * Shows the pages of a tab in a list box and lets the user change them with buttons. Button
 * presses and double clicks arrive in static callbacks that lead to RunCommand, which carries out
 * one command and then sets the buttons' enabled state anew; a mere change of selection only does
 * the latter. The tab's item list is the real data and is asked for afresh by each operation,
 * while the list box holds a copy of the titles. FillList therefore has to follow each change, and
 * row i must stand for item i. SetUp has to run before any command.
 */
#include "tab_editor.h"

#include <string>
#include <vector>

#include "base/outside_call.h"
#include "components.h"
#include "editor_support.h"
#include "language_text.h"

namespace spfgui_ns {
namespace {

using interface_kcom_ns::IDC_Unknown;
using Ref = IDC_AutoSPtr<IDC_Unknown>;

// A value for the label's SetText, not a Win32 code page, where UTF-8 is 65001.
constexpr int32_t kCodePageUtf8 = 2;

}  // namespace

// The raw pointer's reference is taken here and given back in the destructor. Controls are left to
// SetUp, because it can fail and a constructor can't answer that.
T_ImpSpfGuiTab_EditGui::T_ImpSpfGuiTab_EditGui(IDC_Unknown* tab)
    : tab_(tab), texts_(ContextOf(LanguageContext::kTabEditGui)) {
  tab_->AddRef();
}

bool T_ImpSpfGuiTab_EditGui::SetUp() {
  if (BaseOf(tab_) == nullptr) return false;
  heading_.SetText(EditorText(texts_, 4).c_str(), kCodePageUtf8);
  // `this` is handed to the list and the buttons as the value that the static callbacks cast back
  // to the editor.
  SetUpEditorList(item_list_, 34, 10, intui_gui::kListReportDoubleClick, &OnListNotify, this);
  // The command number becomes the button's id, and OnButton passes that id to RunCommand
  // unchanged.
  SetUpEditorButton(add_, EditorText(texts_, 2).c_str(), kAdd, &OnButton, this);
  SetUpEditorButton(remove_, EditorText(texts_, 3).c_str(), kRemove, &OnButton, this);
  SetUpEditorButton(preview_, EditorText(texts_, 1).c_str(), kPreview, &OnButton, this);
  SetUpEditorButton(edit_, EditorText(texts_, 0).c_str(), kEdit, &OnButton, this);
  SetUpEditorButton(up_, EditorText(texts_, 8).c_str(), kMoveUp, &OnButton, this);
  SetUpEditorButton(down_, EditorText(texts_, 9).c_str(), kMoveDown, &OnButton, this);

  ArrangeListWithButtons(list_group_, button_row_, item_list_, {&edit_, &add_, &remove_, &up_, &down_});
  Arrange(grid_, true, {&heading_, &list_group_, &preview_});

  // Filling comes first, since the buttons are enabled by the position selected in the list.
  FillList(false);
  UpdateButtons();
  return true;
}

T_ImpSpfGuiTab_EditGui::~T_ImpSpfGuiTab_EditGui() {
  // The groups' children are members of this object and not the groups' own, so they are taken out
  // before the members are destroyed.
  for (intui_gui::IDC_Group* group : {&grid_, &list_group_, &button_row_}) DetachChildren(*group);
  kcom::ReleaseThrough(tab_);
}

intui_gui::IDC_NativeDrawButton& T_ImpSpfGuiTab_EditGui::Button(Command command) {
  switch (command) {
    case kAdd:
      return add_;
    case kRemove:
      return remove_;
    case kPreview:
      return preview_;
    case kEdit:
      return edit_;
    case kMoveUp:
      return up_;
    case kMoveDown:
      // Leads to the return below, which also gives the function an answer for a value outside the
      // enumeration.
      break;
  }
  return down_;
}

// The answer is empty when the tab offers no item list; each caller tests for that before using
// it.
IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> T_ImpSpfGuiTab_EditGui::Items() {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTab> panel = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTab>(tab_);
  if (!panel) return IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList>();
  Ref list = Out([&](IDC_Unknown** out) { panel->GetTabItemList(out); });
  return kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItemList>(list.Get());
}

void T_ImpSpfGuiTab_EditGui::FillList(bool select_last) {
  std::vector<std::string> titles;
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> list = Items();
  const int32_t count = list ? list->Count() : 0;
  const std::string untitled = EditorText(texts_, 5);
  for (int32_t i = 0; i < count; ++i) {
    Ref item = Out([&](IDC_Unknown** out) { list->Get(static_cast<uint32_t>(i), out); });
    IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItem> page = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item.Get());
    char title[256] = {};
    // An item that is no tab item, gives no title or has an empty one is shown with the substitute
    // text.
    const bool titled = page && page->GetTitle(title, sizeof(title)) && title[0] != 0;
    // No item is skipped, even an unreadable one: a missing row would shift those after it, and
    // Remove, Get and Move would then hit the wrong page.
    titles.push_back(titled ? std::string(title) : untitled);
  }
  RefillList(item_list_, titles, select_last);
}

void T_ImpSpfGuiTab_EditGui::UpdateButtons() {
  // add_ is left out, so a page can be added to an empty panel too.
  PermitListButtons(item_list_, remove_, preview_, up_, down_);
  PermitEnable(edit_, SelectedPosition(item_list_) >= 0);
}

void T_ImpSpfGuiTab_EditGui::RunCommand(int32_t command) {
  // Edit takes a hold of its own while this one is still in force, so holds on one editor nest.
  const T_CommandHold hold(this);
  switch (command) {
    case kAdd:
      Add();
      break;
    case kRemove: {
      IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> list = Items();
      const int32_t position = SelectedPosition(item_list_);
      if (!list || position < 0) return;
      list->Remove(static_cast<uint32_t>(position));
      FillList(false);
      break;
    }
    case kPreview:
      PreviewInDialog(tab_, EditorText(texts_, 7), EditorText(texts_, 1));
      break;
    case kEdit:
      Edit(false);
      break;
    case kMoveUp:
      Move(-1);
      break;
    case kMoveDown:
      Move(1);
      break;
    default:
      return;
  }
  UpdateButtons();
}

// The new page is put into the tab's list before its dialog opens, because Edit works on the
// selected item of that list.
void T_ImpSpfGuiTab_EditGui::Add() {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTab> panel = kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTab>(tab_);
  if (!panel) return;
  Ref kinds = Out([&](IDC_Unknown** out) { panel->GetAvailTabItemList(out); });
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> list = Items();
  if (!kinds || !list) return;
  Ref item = Out([&](IDC_Unknown** out) { list->New(out); });
  if (!kcom::QueryAs<main_ns::kcom_ns::T_SpfGuiTabItem>(item.Get())) return;
  // Selects the last row, which is the new page: with one page present it is position 1.
  FillList(true);
  // A new page that the user does not confirm goes again.
  if (!Edit(true)) {
    const int32_t position = SelectedPosition(item_list_);
    if (position >= 0) list->Remove(static_cast<uint32_t>(position));
    FillList(false);
  }
}

bool T_ImpSpfGuiTab_EditGui::Edit(bool new_item) {
  const T_CommandHold hold(this);
  main_ns::T_Base* base = BaseOf(tab_);
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> list = Items();
  const int32_t position = SelectedPosition(item_list_);
  if (base == nullptr || !list || position < 0) return false;
  Ref item = Out([&](IDC_Unknown** out) { list->Get(static_cast<uint32_t>(position), out); });
  if (!item) return false;
  const std::string title = EditorText(texts_, 7);
  const std::string second_text = EditorText(texts_, 6);
  // Only a new page gets a cancel button, as only there does cancelling undo anything; its dialog
  // also has no title.
  T_ObjectHolder<main_ns::T_DialogWindow> dialog =
      new_item ? NewEditorDialog(base, ModelGui(item.Get(), kcom_ns::GUID_ModelSettings.guid), nullptr,
                                 second_text.c_str(),
                                 {main_ns::kDialogSizable, main_ns::kDialogConfirmButton, main_ns::kDialogCancelButton})
               : NewEditorDialog(base, ModelGui(item.Get(), kcom_ns::GUID_ModelSettings.guid), title.c_str(),
                                 second_text.c_str(), {main_ns::kDialogSizable, main_ns::kDialogConfirmButton});
  if (!dialog) return false;
  // The dialog is the application base's: a run that raised counts as not
  // confirmed (through the border's guard).
  main_ns::T_DialogWindow* window = dialog.Get();
  const bool confirmed = seh_ns::TryOutside([&] { return window->RunModal(); }).value_or(0) != 0;
  // What the user typed into an existing page is kept whichever way the
  // dialog ended.
  if (new_item && !confirmed) return false;
  // Commit has to run while the dialog still holds the editor, and before FillList reads the
  // titles again.
  if (main_ns::T_Gui* editor = seh_ns::TryOutside([&] { return window->GetChild(0); }).value_or(nullptr))
    seh_ns::TryOutside([&] { editor->Commit(); });
  FillList(false);
  return true;
}

void T_ImpSpfGuiTab_EditGui::Move(int32_t by) {
  IDC_AutoSPtr<main_ns::kcom_ns::T_SpfGuiTabItemList> list = Items();
  const int32_t position = SelectedPosition(item_list_);
  // The lower end must be checked before the cast, which would turn -1 into 4294967295. At the
  // upper end the list's own Move refuses, and nothing changes.
  if (!list || position < 0 || position + by < 0) return;
  if (!list->Move(static_cast<uint32_t>(position), static_cast<uint32_t>(position + by))) return;
  FillList(false);
  // The refill doesn't know that the page moved, so the selection is set after it: moving position
  // 0 by 1 selects row 1.
  SelectPosition(item_list_, position + by);
}

bool T_ImpSpfGuiTab_EditGui::OnListNotify(uint64_t self, intui_gui::IDC_EntryEvent* event) {
  auto* editor = reinterpret_cast<T_ImpSpfGuiTab_EditGui*>(self);
  // Kind 3 is the double click and kind 0 a change of selection; other events are answered as not
  // handled.
  if (event->kind == 3) {
    editor->RunCommand(kEdit);
    return true;
  }
  if (event->kind != 0) return false;
  editor->UpdateButtons();
  return true;
}

bool T_ImpSpfGuiTab_EditGui::OnButton(uint64_t self, intui_gui::IDC_ControlNotify* record) {
  reinterpret_cast<T_ImpSpfGuiTab_EditGui*>(self)->RunCommand(static_cast<int32_t>(record->id));
  return true;
}

int32_t AnswerTabEditor(IDC_Unknown* tab, IDC_Unknown** out) { return T_ImpSpfGuiTab_EditGui::Answer(tab, out); }

}  // namespace spfgui_ns
