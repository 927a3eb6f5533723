// Test controls of the stand-in, beside the library's own declarations in
// interfaces/rzlibbase/dialog_window.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
//
// The stand-in shows the window for real and answers what a test scripts
// (RzLibBase_ScriptDialogs); it records what each dialog was given.
#ifndef RZLIBBASE_DIALOG_WINDOW_CONTROLS_H_
#define RZLIBBASE_DIALOG_WINDOW_CONTROLS_H_

#include "rzlibbase/dialog_window.h"

// What the stand-in recorded of the last dialog run.
struct RzLibBase_DialogRecord {
  int32_t runs;  // modal runs since the last reset
  char title[256];
  char second_text[256];
  int32_t options[8];
  int32_t option_count;
  HWND parent;
  bool had_content;
  int32_t answer;
};

// Called once a dialog is shown, with its window and content; the answer
// ends the run (non-zero: confirmed). Without a script every run cancels.
typedef int32_t (*RzLibBase_DialogScript)(void* user, HWND window, main_ns::T_Gui* content);

extern "C" RZLIBBASE_API void RzLibBase_ScriptDialogs(RzLibBase_DialogScript script, void* user);
// Forgets the record and the run count.
extern "C" RZLIBBASE_API void RzLibBase_ResetDialogRecord(void);
extern "C" RZLIBBASE_API void RzLibBase_LastDialog(RzLibBase_DialogRecord* out);
// The window DialogParentWindow answers.
extern "C" RZLIBBASE_API void RzLibBase_SetDialogParent(HWND parent);

#endif  // RZLIBBASE_DIALOG_WINDOW_CONTROLS_H_
