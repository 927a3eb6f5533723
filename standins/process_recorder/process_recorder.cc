// Stands in for the programs the setup starts or stops (installers, the
// uninstaller, the editor's background processes): tests copy it under their
// names. Each start appends "start|<own path>|<current folder>|<command
// line>" to the file named by PROCESS_RECORDER_LOG, and "end|<own path>"
// when it ends on its own. Scripted through the environment, which its
// children inherit:
//   PROCESS_RECORDER_SLEEP_MS  how long it stays before ending (default 0)
//   PROCESS_RECORDER_WINDOW    "1": shows a visible top-level window meanwhile
//   PROCESS_RECORDER_CHILD     a program it starts first (cleared for that
//                              child, so the child starts none of its own)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Environment(const char* name) {
  char value[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
  return length == 0 || length >= sizeof(value) ? std::string() : std::string(value, length);
}

void Record(const std::string& line) {
  const std::string log = Environment("PROCESS_RECORDER_LOG");
  if (log.empty()) return;
  // Several recorders may append at once: retry while another holds the file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    HANDLE file = CreateFileA(log.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      const std::string text = line + "\n";
      DWORD written = 0;
      WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
      CloseHandle(file);
      return;
    }
    Sleep(10);
  }
}

void StartChild(const std::string& program) {
  SetEnvironmentVariableA("PROCESS_RECORDER_CHILD", nullptr);
  std::string command = "\"" + program + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

// Keeps a visible window for the given time.
void ShowWindowFor(DWORD milliseconds) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "ProcessRecorderWindow";
  RegisterClassA(&window_class);
  HWND window = CreateWindowA("ProcessRecorderWindow", "recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 200, 100,
                              nullptr, nullptr, window_class.hInstance, nullptr);
  ShowWindow(window, SW_SHOWNORMAL);
  const DWORD end = GetTickCount() + milliseconds;
  for (DWORD now = GetTickCount(); static_cast<int32_t>(end - now) > 0; now = GetTickCount()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
}

}  // namespace

int main() {
  char own[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, own, sizeof(own));
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(sizeof(folder), folder);
  Record(std::string("start|") + own + "|" + folder + "|" + GetCommandLineA());

  const std::string child = Environment("PROCESS_RECORDER_CHILD");
  if (!child.empty()) StartChild(child);
  const DWORD sleep = static_cast<DWORD>(strtoul(Environment("PROCESS_RECORDER_SLEEP_MS").c_str(), nullptr, 10));
  if (Environment("PROCESS_RECORDER_WINDOW") == "1") {
    ShowWindowFor(sleep);
  } else {
    Sleep(sleep);
  }
  Record(std::string("end|") + own);
  return 0;
}
