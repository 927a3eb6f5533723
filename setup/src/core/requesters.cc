/*
 * Shows the setup's message boxes and logs each question with its answer. The Ask and Show
 * functions format a text, have a requester made and pass both to Ask, which sets the text, shows
 * the box and reads the answer before the holder lets it go. A requester's Run picks the caption
 * and the button flags, calls the system's message box unless the run is silent, keeps the result
 * in its fields and writes the log lines. Texts carry their code page all the way, because the box
 * and the log need different ones.
 */
#include "setup/requesters.h"

#include <windows.h>

#include <string>

#include "base/format.h"
#include "base/protocol.h"
#include "base/registry.h"
#include "gui/module.h"
#include "setup/arguments.h"
#include "setup/variables.h"

namespace main_ns {
namespace {

constexpr char kChannel[] = "gui";


// A text in the given code page, converted to another one.
T_String Converted(const T_String& text, CodePageSelector target) {
  T_String result;
  result.AssignConverted(text.c_str(), string_codepage(text), target);
  string_store_codepage(result, target);
  return result;
}

// Index 0 the text, 1 the caption, each with its code page.
bool StoreRequesterText(T_String* text_field, T_String* caption_field, const char* text, int32_t index,
                        int32_t code_page) {
  // Any other index is refused and leaves both fields as they were.
  if (index != 0 && index != 1) return false;
  *(index == 0 ? text_field : caption_field) =
      T_String(text != nullptr ? text : "", static_cast<CodePageSelector>(code_page));
  return true;
}

// The caption: the requester's own, else the application's window title.
T_String CaptionOf(const T_String& own, setup_ns::SetupApplication* app) {
  if (*own.c_str() != '\0') return string_copy(own);
  // Starts empty so that a requester without an application gets an empty caption.
  char title[64] = "";
  if (app != nullptr) app->GetWindowTitle(title, sizeof(title));
  return T_String(title, kCodePageUtf8);
}

// The system's message box, wide or narrow by the toolkit's switch; the
// owner (when enabled) is disabled while the box is open.
int RunMessageBox(HWND owner, const T_String& text, const T_String& caption, UINT flags) {
  // An owner that is already disabled is left alone; otherwise the end of this function would
  // enable a window somebody else had disabled.
  const bool disable = owner != nullptr && IsWindowEnabled(owner);
  if (disable) EnableWindow(owner, FALSE);
  int result = 0;
  // The wide box can show characters the system code page lacks. The narrow one reads its bytes in
  // that page, so the texts are converted first.
  if (intui_gui::WideText()) {
    T_WString wide_text;
    T_WString wide_caption;
    wide_text.AssignString(text);
    wide_caption.AssignString(caption);
    // An empty string may have no wide buffer, hence the L"" in its place.
    result = MessageBoxW(owner, wstring_text(wide_text) ? wstring_text(wide_text) : L"",
                         wstring_text(wide_caption) ? wstring_text(wide_caption) : L"", flags);
  } else {
    // The converted temporaries live until the whole call returns, so their pointers hold while
    // the box is open.
    result = MessageBoxA(owner, Converted(text, kCodePageSystem).c_str(), Converted(caption, kCodePageSystem).c_str(),
                         flags);
  }
  if (disable) EnableWindow(owner, TRUE);
  return result;
}

// A time stamp, then the requester's lines on the "gui" channel; with a
// level, the level's line prefix comes first.
void LogRequester(const char* level, const char* format, const T_String& caption, const T_String& text,
                  const char* answer) {
  // The caption and the text may be in different code pages; the log gets both in UTF-8.
  const T_String caption_utf8 = Converted(caption, kCodePageUtf8);
  const T_String text_utf8 = Converted(text, kCodePageUtf8);
  if (level != nullptr) ProtocolPrintfClose(TheProtocol(), level, kChannel, "");
  ProtocolTimeStamp();
  ProtocolPrintfClose(TheProtocol(), level, kChannel, format, caption_utf8.c_str(), text_utf8.c_str(), answer);
}

// An unattended run shows no box: the question is logged with the answer
// that changes nothing (Cancel, No), an error only logged.
bool Unattended() { return setup_ns::Switches().silent; }

}  // namespace

bool T_OkCancelWin::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  return StoreRequesterText(&text_, &caption_, text, index, code_page);
}

// The return value says that the requester ran, not what was answered; the answer is in
// cancelled_.
bool T_OkCancelWin::Run() {
  const T_String caption = CaptionOf(caption_, app_);
  // An error has just an OK button whatever with_cancel_ says; a question gets Cancel only when it
  // is set.
  UINT flags = style_ == kError ? MB_SYSTEMMODAL | MB_ICONSTOP | MB_OK
                                : MB_TASKMODAL | MB_ICONQUESTION | (with_cancel_ ? MB_OKCANCEL : MB_OK);
  // Without a main window to belong to, the box could open behind other programs' windows.
  if (app_ == nullptr || app_->MainWindowHandle() == nullptr) flags |= MB_TOPMOST;
  // The owner is the window with the focus in this thread, or none, and not necessarily the main
  // window.
  const int result = Unattended() ? IDCANCEL : RunMessageBox(GetFocus(), text_, caption, flags);
  shown_ = true;
  // Everything but OK counts as cancelled, including the 0 of a message box that could not open. A
  // silent run therefore marks an error as cancelled too.
  cancelled_ = result != IDOK;
  if (style_ == kError) {
    // This format has no place for an answer, so the empty last argument goes unread.
    LogRequester("w", "\n------ Error-Req: %#s ------\n%s\n------>><<------\n\n", caption, text_, "");
  } else {
    // The # flag puts the caption in quotes.
    LogRequester(nullptr, "\n------ BOOL-Req: %#s ------\n%s\n------>> %s <<------\n\n", caption, text_,
                 cancelled_ ? "Cancel" : "Ok");
  }
  return true;
}

bool T_YesNoWin::SetTextEx(const char* text, int32_t index, int32_t code_page) {
  return StoreRequesterText(&text_, &caption_, text, index, code_page);
}

bool T_YesNoWin::Run() {
  const T_String caption = CaptionOf(caption_, app_);
  const UINT flags = MB_TASKMODAL | MB_ICONQUESTION | (with_cancel_ ? MB_YESNOCANCEL : MB_YESNO);
  // A silent run answers Cancel even when the box would have had no such button.
  const int result =
      Unattended() ? IDCANCEL : RunMessageBox(app_ != nullptr ? app_->MainWindowHandle() : nullptr, text_, caption, flags);
  shown_ = true;
  // 1 is Yes, 0 is No, and -1 is Cancel or a box that failed to open.
  answer_ = result == IDYES ? 1 : result == IDNO ? 0 : -1;
  // Yes is logged as "Ok", and the tests look for that word.
  LogRequester(nullptr, "\n------ YNC-Req: %#s ------\n%s\n------>> %s <<------\n\n", caption, text_,
               answer_ > 0 ? "Ok" : answer_ == 0 ? "NO" : "Cancel");
  return true;
}

// The same class serves questions and errors; the style given here decides on icon, buttons and
// log lines.
T_GuiHolder NewOkCancelWin(setup_ns::SetupApplication* app) {
  return T_GuiHolder(new T_OkCancelWin(app, T_OkCancelWin::kQuestion));
}

T_GuiHolder NewErrorWin(setup_ns::SetupApplication* app) {
  return T_GuiHolder(new T_OkCancelWin(app, T_OkCancelWin::kError));
}

T_GuiHolder NewYesNoWin(setup_ns::SetupApplication* app) { return T_GuiHolder(new T_YesNoWin(app)); }

}  // namespace main_ns

namespace setup_ns {
namespace {


// Makes the requester, sets its text, shows it, reads the answer and
// disposes it; false when it could not be made.
bool Ask(main_ns::T_GuiHolder requester, const char* text, int32_t code_page, bool with_cancel) {
  // Reads as a refusal to the caller, who cannot tell it from a real one.
  if (!requester) return false;
  requester->SetTextEx(text, 0, code_page);
  if (with_cancel) requester->SetCancelable(true);
  requester->Show();
  // The answer must be read here, since the holder is a parameter and ends with the call.
  return requester->IsConfirmed();
}

// The result takes the format's code page, but the arguments are not converted: a string among
// them has to be in that page already.
T_String FormatIn(const T_String& format, va_list args) {
  T_String text;
  text.VFormat(format.c_str(), args);
  string_store_codepage(text, string_codepage(format));
  return text;
}

}  // namespace

// The answer is dropped, as there is nothing to choose.
void ShowErrorVariable(SetupApplication* app, const T_String& text) {
  Ask(main_ns::NewErrorWin(app), text.c_str(), static_cast<int32_t>(string_codepage(text)), false);
}

// Uses the question box without asking for a Cancel button; the answer is ignored.
void ShowQuestionVariable(SetupApplication* app, const T_String& text) {
  Ask(main_ns::NewOkCancelWin(app), text.c_str(), static_cast<int32_t>(string_codepage(text)), false);
}

// True only for Yes. A caller that must tell No from Cancel needs the requester's Answer instead.
bool AskYesNoCancel(SetupApplication* app, const char* text, int32_t code_page) {
  return Ask(main_ns::NewYesNoWin(app), text, code_page, false);
}

bool AskOkCancel(SetupApplication* app, const char* text, int32_t code_page) {
  return Ask(main_ns::NewOkCancelWin(app), text, code_page, true);
}

// The format comes as a pointer because va_start may not be used on a reference parameter.
bool AskYesNoCancelFormat(SetupApplication* app, const T_String* format, ...) {
  va_list args;
  va_start(args, format);
  const T_String text = FormatIn(*format, args);
  va_end(args);
  return AskYesNoCancel(app, text.c_str(), static_cast<int32_t>(string_codepage(text)));
}

bool AskOkCancelFormat(SetupApplication* app, const T_String* format, ...) {
  va_list args;
  va_start(args, format);
  const T_String text = FormatIn(*format, args);
  va_end(args);
  return AskOkCancel(app, text.c_str(), static_cast<int32_t>(string_codepage(text)));
}

void ShowErrorFormat(SetupApplication* app, const char* format, ...) {
  va_list args;
  va_start(args, format);
  T_String text;
  text.VFormat(format, args);
  va_end(args);
  // A plain char format carries no code page, so the text is taken to be in the system's.
  string_store_codepage(text, kCodePageSystem);
  ShowErrorVariable(app, text);
}

void ShowErrorFormatString(SetupApplication* app, const T_String* format, ...) {
  va_list args;
  va_start(args, format);
  const T_String text = FormatIn(*format, args);
  va_end(args);
  ShowErrorVariable(app, text);
}

// Reads the registry, unlike ProgramFilesFolder, which asks the shell and may answer an empty
// string. Here a fixed path stands in when the value cannot be read.
T_String GetProgramFilesFolder() {
  char folder[2048];
  if (IDL_RegisteryReadString(REGROOT_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                              folder, sizeof(folder)))
    return T_String(folder, kCodePageSystem);
  return T_String("c:\\Program files", kCodePageSystem);
}

}  // namespace setup_ns
