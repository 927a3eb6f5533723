// The setup's requesters: a question or error box and a Yes/No box on the
// system's message box, and the one-call shortcuts around them. Every answer
// is written to the protocol on the channel "gui", so the protocol shows
// each question the user was asked and the answer.
#ifndef SETUP_REQUESTERS_H_
#define SETUP_REQUESTERS_H_

#include <cstdarg>
#include <cstdint>

#include "base/string.h"
#include "gui/gadget.h"
#include "setup/application.h"

namespace main_ns {

// A question (OK, or OK and Cancel with the cancel option) or an error box
// (always OK only, system-modal).
class T_OkCancelWin final : public T_Gui {
 public:
  enum Style { kQuestion = 0, kError = 1 };
  T_OkCancelWin(setup_ns::SetupApplication* app, Style style) : app_(app), style_(style) {}

  void Dispose() override { delete this; }
  // Runs the box; true once it was shown.
  bool Run() override;
  // Index 0 the text, 1 the caption (empty: the application's window title).
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  // The Cancel button of a question.
  void SetCancelable(bool cancelable) override { with_cancel_ = cancelable; }
  void SetOption2(bool option) override { option2_ = option; }
  // The box did not end with OK.
  bool WasCancelled() override { return cancelled_; }
  bool SetTitle(const char* text, int32_t code_page) override { return SetTextEx(text, 1, code_page); }

 private:
  setup_ns::SetupApplication* app_;
  Style style_;
  T_String caption_;
  T_String text_;
  bool shown_ = false;
  bool with_cancel_ = false;
  bool option2_ = false;
  bool cancelled_ = false;
};

// Yes and No, and Cancel with the cancel option. The answer is 1 Yes, 0 No,
// -1 Cancel or the close box.
class T_YesNoWin final : public T_Gui {
 public:
  explicit T_YesNoWin(setup_ns::SetupApplication* app) : app_(app) {}

  void Dispose() override { delete this; }
  bool Run() override;
  bool SetTextEx(const char* text, int32_t index, int32_t code_page) override;
  void SetCancelable(bool cancelable) override { with_cancel_ = cancelable; }
  void SetOption2(bool option) override { option2_ = option; }
  bool WasCancelled() override { return answer_ < 0; }
  // Yes.
  bool IsConfirmed() override { return answer_ > 0; }
  bool SetTitle(const char* text, int32_t code_page) override { return SetTextEx(text, 1, code_page); }
  int32_t Answer() const { return answer_; }

 private:
  setup_ns::SetupApplication* app_;
  T_String caption_;
  T_String text_;
  bool shown_ = false;
  bool with_cancel_ = false;
  bool option2_ = false;
  int32_t answer_ = -1;
};

T_GuiHolder NewOkCancelWin(setup_ns::SetupApplication* app);
T_GuiHolder NewErrorWin(setup_ns::SetupApplication* app);
T_GuiHolder NewYesNoWin(setup_ns::SetupApplication* app);

}  // namespace main_ns

namespace setup_ns {

// An error requester, and a question requester with OK only, showing the
// string's text in its code page.
void ShowErrorVariable(SetupApplication* app, const T_String& text);
void ShowQuestionVariable(SetupApplication* app, const T_String& text);

// A Yes/No box (no Cancel): true for Yes.
bool AskYesNoCancel(SetupApplication* app, const char* text, int32_t code_page);
// A question with OK and Cancel: true for OK.
bool AskOkCancel(SetupApplication* app, const char* text, int32_t code_page);
// The same with the template formatted by the product's engine; the text
// keeps the template's code page.
bool AskYesNoCancelFormat(SetupApplication* app, const T_String* format, ...);
bool AskOkCancelFormat(SetupApplication* app, const T_String* format, ...);
// Error requesters with a formatted text: of the system code page, and of
// the template's code page.
void ShowErrorFormat(SetupApplication* app, const char* format, ...);
void ShowErrorFormatString(SetupApplication* app, const T_String* format, ...);

// The value "ProgramFilesDir" of HKLM "SOFTWARE\Microsoft\Windows\
// CurrentVersion", or "c:\Program files" when it cannot be read.
T_String GetProgramFilesFolder();

}  // namespace setup_ns

#endif  // SETUP_REQUESTERS_H_
