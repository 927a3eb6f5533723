/*
 * Gives the designer's editors their shared list, button and dialog handling, with no state of its
 * own between calls. The list functions rest on one rule: an entry's id is its position, which
 * RefillList sets and SelectedPosition and SelectPosition rely on. After a change to the entries
 * or the selection, PermitListButtons derives from that position which buttons may act. For a
 * modal preview, PreviewInDialog gets the model's base and GUI and lets NewEditorDialog build the
 * window before it runs.
 */
#include "editor_support.h"

#include <cstring>
#include <utility>

#include "base/outside_call.h"
#include "base/string.h"
#include "components.h"
#include "gui/font.h"
#include "handover.h"
#include "kcom/tree_interfaces.h"
#include "language_text.h"

namespace spfgui_ns {
namespace {

constexpr int32_t kCodePageUtf8 = 2;
// Lists may grow with the window in both directions.
constexpr int32_t kListGrows = intui_gui::kLimitMaxWidthUnbounded | intui_gui::kLimitMaxHeightUnbounded;

}  // namespace

void SetUpEditorList(intui_gui::IDC_ListBox& list, int32_t width, int32_t height, int32_t list_flags,
                     bool (*notify)(uint64_t, intui_gui::IDC_EntryEvent*), void* self) {
  list.SetFont(intui_gui::FontPlain());
  list.Limits().pref_width_chars = width;
  list.Limits().pref_height_lines = height;
  list.SetLimitFlags(kListGrows);
  list.SetListFlags(list_flags);
  // The callback gets `self` back as a plain number, so it must cast it to the very pointer type
  // that was converted, and `self` must live as long as the list can notify.
  list.SetNotifyCallback({notify, reinterpret_cast<uint64_t>(self)});
}

void SetUpEditorButton(intui_gui::IDC_NativeDrawButton& button, const char* text, int32_t command,
                       bool (*pressed)(uint64_t, intui_gui::IDC_ControlNotify*), void* self) {
  button.SetFont(intui_gui::FontPlain());
  button.SetText(text, kCodePageUtf8);
  button.SetValueId(command);
  button.SetNotifyCallback({pressed, reinterpret_cast<uint64_t>(self)});
}

void PermitEnable(intui_gui::IDC_NativeGadget& control, bool permitted) {
  control.SetEnablePermitted(permitted);
  // Enabling again with the state the control reports applies the new permission without choosing
  // another state here. The group version below passes the permission itself as the state.
  control.Enable(control.IsEnabled());
}

void PermitEnable(intui_gui::IDC_Group& group, bool permitted) {
  group.SetEnablePermitted(permitted);
  group.Enable(permitted);
}

void Arrange(intui_gui::IDC_Group& group, bool vertical,
             std::initializer_list<intui_gui::IDC_GuiInterface*> children) {
  group.Layout().vertical = vertical;
  group.Layout().spacing = 8;
  for (intui_gui::IDC_GuiInterface* child : children) group.AddChild(child);
}

void ArrangeListWithButtons(intui_gui::IDC_Group& list_group, intui_gui::IDC_Group& button_row,
                            intui_gui::IDC_ListBox& list,
                            std::initializer_list<intui_gui::IDC_GuiInterface*> buttons) {
  Arrange(button_row, false, buttons);
  button_row.Layout().uniform = true;
  Arrange(list_group, true, {&list, &button_row});
}

// With three entries and position 0, remove, preview and down are permitted and up is not; at
// position 2 it is up instead of down. With nothing selected (-1) only preview stays permitted,
// and an empty list permits none of the four.
void PermitListButtons(intui_gui::IDC_ListBox& list, intui_gui::IDC_NativeGadget& remove,
                       intui_gui::IDC_NativeGadget& preview, intui_gui::IDC_NativeGadget& up,
                       intui_gui::IDC_NativeGadget& down) {
  const int32_t count = list.Entries()->Count();
  const int32_t position = SelectedPosition(list);
  const bool selected = position >= 0;
  PermitEnable(remove, selected);
  PermitEnable(preview, count > 0);
  PermitEnable(up, position > 0);
  // `selected` is needed here: with nothing selected the position is -1, which is below count - 1
  // as soon as the list has one entry.
  PermitEnable(down, selected && position < count - 1);
}

void DetachChildren(intui_gui::IDC_Group& group) {
  // Each round asks for the first child again, since a node just removed is no place to step on
  // from. A refused removal ends the loop, which would otherwise meet the same child forever.
  while (intui_gui::IDC_LayoutNode* node = group.NextChild(nullptr)) {
    if (!group.RemoveChild(group.ChildOfNode(node))) break;
  }
}

int32_t SelectedPosition(intui_gui::IDC_ListBox& list) {
  const intui_gui::IDC_GadgetValue* value = list.GetValue();
  if (value == nullptr || value->state == 0 || value->id < 0) return -1;
  return static_cast<int32_t>(value->id);
}

void SelectPosition(intui_gui::IDC_ListBox& list, int32_t position) {
  const int32_t count = list.Entries()->Count();
  if (count == 0 || position < 0) return;
  // A position past the end (the last entry went) names the new last one.
  if (position >= count) position = count - 1;
  intui_gui::IDC_GadgetValue value{};
  value.id = position;
  value.state = 1;
  list.SetValue(&value);
}

void RefillList(intui_gui::IDC_ListBox& list, const std::vector<std::string>& texts, bool select_last) {
  // The position has to be read before the entries are cleared, because the selection is looked up
  // in the list itself.
  const int32_t remembered = SelectedPosition(list);
  list.ClearEntries(list.GetHwnd());
  for (size_t i = 0; i < texts.size(); ++i) {
    // The index becomes the entry's id, so three texts get the ids 0, 1 and 2, and a selected id
    // can be used directly as an index into `texts`.
    intui_gui::IDC_EntryDesc desc =
        intui_gui::IDC_EntryList::TextDesc(texts[i].c_str(), {static_cast<int64_t>(i), 0});
    desc.code_page = kCodePageUtf8;
    list.InsertEntry(&intui_gui::kEntryEnd, &desc);
  }
  const int32_t count = static_cast<int32_t>(texts.size());
  // An empty list with `select_last` passes -1, which SelectPosition ignores. If position 2 was
  // remembered and only two texts remain, SelectPosition moves it to 1.
  SelectPosition(list, select_last ? count - 1 : (remembered >= 0 ? remembered : 0));
}

std::string FieldTextUtf8(intui_gui::IDC_NativeEdit& field) {
  const char* text = field.GetText();
  const T_String* shown = field.CurrentText();
  // A field without a current string object is taken to hold text in the system code page.
  const CodePageSelector code_page = shown != nullptr ? string_codepage(*shown) : kCodePageSystem;
  if (code_page == kCodePageUtf8 || *text == 0) return text;
  const size_t length = std::strlen(text);
  // Three bytes of room for each source byte, and one for the closing zero: a text of 4 bytes gets
  // a buffer of 13.
  std::string converted(length * 3 + 1, '\0');
  IDL_ConvertCodePage(text, length, code_page, converted.data(), converted.size(), kCodePageUtf8);
  // The buffer was sized for the worst case, so it is cut back to the text before its first zero
  // byte.
  converted.resize(std::strlen(converted.c_str()));
  return converted;
}

std::string EditorText(Phrasel_Context texts, int number) {
  return FetchLanguageText(texts, number, "*unknown*");
}

T_ObjectHolder<main_ns::T_DialogWindow> NewEditorDialog(main_ns::T_Base* base, main_ns::T_GuiHolder content,
                                                        const char* title, const char* second_text,
                                                        std::initializer_list<int32_t> options) {
  if (base == nullptr || !content) return T_ObjectHolder<main_ns::T_DialogWindow>();
  // Every call into the application base goes through the border's guard;
  // one that raised leaves no dialog (a made one is disposed again).
  std::optional<T_ObjectHolder<main_ns::T_DialogWindow>> made =
      seh_ns::TryOutside([&] { return main_ns::NewDialogWindow(base); });
  // Two failures meet here: an empty optional when the call raised, and an empty holder when the
  // base made no window.
  if (!made || !*made) return T_ObjectHolder<main_ns::T_DialogWindow>();
  T_ObjectHolder<main_ns::T_DialogWindow> dialog = std::move(*made);
  main_ns::T_DialogWindow* window = dialog.Get();
  // The set-up runs as one guarded step, so a call that raises skips the rest and the caller never
  // gets a half-built dialog.
  const bool built = seh_ns::TryOutside([&] {
    for (int32_t option : options) window->SetOption(option);
    if (title != nullptr) window->SetTitle(title, kCodePageUtf8);
    // The dialog is the application base's, which ends the holder itself.
    HandOver(window, &main_ns::T_Gui::AddChild, std::move(content), 0);
    window->SetTextEx(second_text, 1, kCodePageUtf8);
    window->SetParentWindow(main_ns::DialogParentWindow(base));
  });
  if (!built) return T_ObjectHolder<main_ns::T_DialogWindow>();
  return dialog;
}

void PreviewInDialog(interface_kcom_ns::IDC_Unknown* model, const std::string& title,
                     const std::string& second_text) {
  main_ns::T_Base* base = BaseOf(model);
  if (base == nullptr) return;
  // A model without a GUI gives empty content, for which NewEditorDialog answers an empty holder,
  // and nothing is run below.
  T_ObjectHolder<main_ns::T_DialogWindow> dialog =
      NewEditorDialog(base, ModelGui(model, kcom_ns::GUID_ModelSpecifyGui.guid), title.c_str(),
                      second_text.c_str(), {main_ns::kDialogSizable, main_ns::kDialogConfirmButton});
  // RunModal returns only when the dialog is finished, and `dialog` owns the window until then.
  // Other code can run meanwhile, so an editor that calls this from an event needs a hold on
  // itself for the whole call.
  if (main_ns::T_DialogWindow* window = dialog.Get()) seh_ns::TryOutside([&] { return window->RunModal(); });
}

}  // namespace spfgui_ns
