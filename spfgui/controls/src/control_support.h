// What the panels' list controls share inside the library.
#ifndef SPFGUI_CONTROLS_SRC_CONTROL_SUPPORT_H_
#define SPFGUI_CONTROLS_SRC_CONTROL_SUPPORT_H_

#include <windows.h>

#include "gui/module.h"
#include "spfgui/controls/entry_list.h"

namespace intui_gui {

// Adds or inserts an entry's text into a list window (CB_ or LB_ message),
// as UTF-16 to a wide window, else in the system code page; the index the
// window answers.
inline LRESULT AddWindowString(HWND window, UINT message, WPARAM index, const IDC_ListEntry* entry) {
  if (IsWindowUnicode(window)) {
    const T_WString wide = EntryTextWide(entry);
    return SendMessageW(window, message, index, reinterpret_cast<LPARAM>(wstring_text(wide)));
  }
  const T_String narrow = EntryTextNarrow(entry);
  return SendMessageA(window, message, index, reinterpret_cast<LPARAM>(string_text(narrow)));
}

}  // namespace intui_gui

#endif  // SPFGUI_CONTROLS_SRC_CONTROL_SUPPORT_H_
