#include "setup/application.h"

#include <cstring>
#include <string>

#include "setup/jobs.h"
#include "setup/progress_window.h"
#include "setup/variables.h"

namespace setup_ns {

// Caption bytes before the terminator.
constexpr size_t kWindowTitleBytes = 62;

void SetupApplication::Dispose() {
  FreeJobList();
  FreeVariables();
  delete this;
}

HWND SetupApplication::MainWindowHandle() {
  return main_window_ ? main_window_->GetHwnd() : nullptr;
}

void SetupApplication::SetMainWindow(main_ns::T_GuiHolder window) {
  // The window held already stays, and stays ours: the second holder of it
  // must not dispose it when it goes.
  if (window.Get() == main_window_.Get()) {
    window.Take();
    return;
  }
  main_window_ = std::move(window);
}

bool SetupApplication::GetWindowTitle(char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return false;
  const T_String title = GetVariable(kVarViewProductName);
  std::string text = title.c_str();
  const size_t limit = size - 1 < kWindowTitleBytes ? size - 1 : kWindowTitleBytes;
  if (text.size() > limit) {
    // CutUtf8 looks at the byte behind the cut to keep whole characters.
    text.resize(limit + 1);
    text.resize(CutUtf8(&text[0], limit));
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

main_ns::T_GuiHolder SetupApplication::NewProgressWindow() { return main_ns::NewProgressWin(this); }

SetupApplicationHolder NewSetupApplication() {
  if (!CreateVariables()) return {};
  SetupApplicationHolder application(new SetupApplication());
  if (!application) FreeVariables();
  return application;
}

}  // namespace setup_ns
