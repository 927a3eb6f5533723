// What the tab and tab-item editors share: their list boxes and buttons,
// the refill of a list that keeps the selected position, the text of an
// edit field as stored titles want it, and the base's dialog window in
// which they show a gadget modally. GUI thread only.
#ifndef SPFGUI_SRC_EDITOR_SUPPORT_H_
#define SPFGUI_SRC_EDITOR_SUPPORT_H_

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui/controls.h"
#include "gui/gadget.h"
#include "gui/layout.h"
#include "kcom/component.h"
#include "phrasel/phrasel.h"
#include "rzlibbase/dialog_window.h"
#include "spfgui/controls/list_box.h"

namespace spfgui_ns {

// A list of the editors: the default GUI font, width and height hints in
// characters and rows, no upper size bound, the extra list flags and a
// notify callback to `self`.
void SetUpEditorList(intui_gui::IDC_ListBox& list, int32_t width, int32_t height, int32_t list_flags,
                     bool (*notify)(uint64_t, intui_gui::IDC_EntryEvent*), void* self);
// A button with its text (UTF-8) and command number, calling back `self`
// with the command as the record's id.
void SetUpEditorButton(intui_gui::IDC_NativeDrawButton& button, const char* text, int32_t command,
                       bool (*pressed)(uint64_t, intui_gui::IDC_ControlNotify*), void* self);

// Whether the editor's rules let the control (or every control of the
// group) be enabled; the toolkit's own enabling passes down beside it.
void PermitEnable(intui_gui::IDC_NativeGadget& control, bool permitted);
void PermitEnable(intui_gui::IDC_Group& group, bool permitted);
// The children one beside (or below) the other, 8 pixels apart.
void Arrange(intui_gui::IDC_Group& group, bool vertical,
             std::initializer_list<intui_gui::IDC_GuiInterface*> children);
// The list above its row of buttons (of equal widths), in `list_group`.
void ArrangeListWithButtons(intui_gui::IDC_Group& list_group, intui_gui::IDC_Group& button_row,
                            intui_gui::IDC_ListBox& list,
                            std::initializer_list<intui_gui::IDC_GuiInterface*> buttons);
// Lets the list's buttons act where they can: remove on a selected entry,
// preview with any entry, up and down where the selected entry can move.
void PermitListButtons(intui_gui::IDC_ListBox& list, intui_gui::IDC_NativeGadget& remove,
                       intui_gui::IDC_NativeGadget& preview, intui_gui::IDC_NativeGadget& up,
                       intui_gui::IDC_NativeGadget& down);
// Takes every child out of the group (the children stay alive).
void DetachChildren(intui_gui::IDC_Group& group);

// The position of the selected entry; -1 when none is selected.
int32_t SelectedPosition(intui_gui::IDC_ListBox& list);
// Selects the entry at `position`, or the last one for a position past the
// end; an empty list or a negative position selects nothing.
void SelectPosition(intui_gui::IDC_ListBox& list, int32_t position);
// Fills the list again with one entry per text (UTF-8, id = position) and
// selects the last entry (`select_last`) or the position selected before
// (0 when none was).
void RefillList(intui_gui::IDC_ListBox& list, const std::vector<std::string>& texts, bool select_last);

// The text of an edit field in UTF-8 (a typed text arrives in the system
// code page).
std::string FieldTextUtf8(intui_gui::IDC_NativeEdit& field);

// Text `number` of the context, copied (a fetch is valid only until the
// next one).
std::string EditorText(Phrasel_Context texts, int number);

// A dialog window of the base holding `content`, with the title (none for
// null), the second text, the options and the base's parent window; empty
// without a base or a window.
T_ObjectHolder<main_ns::T_DialogWindow> NewEditorDialog(main_ns::T_Base* base, main_ns::T_GuiHolder content,
                                                        const char* title, const char* second_text,
                                                        std::initializer_list<int32_t> options);
// Shows the run-time GUI of `model` modally in the base's dialog window
// with the two preview options; nothing without a base or a GUI.
void PreviewInDialog(interface_kcom_ns::IDC_Unknown* model, const std::string& title,
                     const std::string& second_text);

}  // namespace spfgui_ns

#endif  // SPFGUI_SRC_EDITOR_SUPPORT_H_
