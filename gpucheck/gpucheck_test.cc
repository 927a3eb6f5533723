// The probe loaded as the setup loads it: at run time, in this process and
// in child processes of this program whose Wine settings take Direct3D or
// D3DX away.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "base/entry_point.h"
#include "base/handles.h"
#include "base/testing/test_tree.h"
#include "gpucheck/gpucheck.h"
#include "gpucheck/handled.h"
#include "base/testing/process_start.h"
#include "base/testing/time_limits.h"

namespace {

constexpr char kProbeSwitch[] = "--probe";

// What loading the library and asking it gave: "fnZ <answer>",
// "load-error <code>" or "no-fnZ".
std::string LoadAndProbe(const char* path) {
  T_ModuleHandle library(LoadLibraryA(path));
  if (!library) return "load-error " + std::to_string(GetLastError());
  auto probe = BIND_ENTRY_POINT(library.get(), fnZ);
  if (probe == nullptr) return "no-fnZ";
  return "fnZ " + std::to_string(probe());
}

// The child side: the outcome into the file named on the command line.
int RunProbeChild(const char* dll, const char* result_file) {
  const std::string outcome = LoadAndProbe(dll);
  FILE* out = fopen(result_file, "wb");
  if (out == nullptr) return 2;
  fputs(outcome.c_str(), out);
  fclose(out);
  return 0;
}

// Whether this machine gives a hardware Direct3D 9 device at all, asked
// through the plain Direct3D 9 interface rather than the probe's 9Ex one.
bool MachineHasDirect3D9Device() {
  IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (direct3d == nullptr) return false;
  D3DPRESENT_PARAMETERS parameters = {};
  parameters.BackBufferWidth = 64;
  parameters.BackBufferHeight = 64;
  parameters.BackBufferFormat = D3DFMT_UNKNOWN;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, GetDesktopWindow(), D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                         &parameters, &device);
  const bool made = device != nullptr;
  if (device != nullptr) device->Release();
  direct3d->Release();
  return made;
}

TEST(Probe, AnswersWhetherDirect3D9Works) {
  const std::string expected = MachineHasDirect3D9Device() ? "fnZ 0" : "fnZ -1";
  // No state between calls: a second load and call answers the same.
  EXPECT_EQ(expected, LoadAndProbe(GPUCHECK_DLL_PATH));
  EXPECT_EQ(expected, LoadAndProbe(GPUCHECK_DLL_PATH));
}

// Wine's settings for one program only, under "AppDefaults\<program>";
// taken away again when the owner goes.
class ScopedProgramSetting {
 public:
  ScopedProgramSetting(const std::string& program, const char* subkey, const char* name, const char* value)
      : key_("Software\\Wine\\AppDefaults\\" + program) {
    const std::string path = key_ + "\\" + subkey;
    written_ = RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_SZ, value,
                               static_cast<DWORD>(strlen(value) + 1)) == ERROR_SUCCESS;
  }
  ~ScopedProgramSetting() { RegDeleteTreeA(HKEY_CURRENT_USER, key_.c_str()); }
  bool written() const { return written_; }

 private:
  std::string key_;
  bool written_ = false;
};

// A copy of this program, started as a child under a name of its own with one
// Wine setting for that name; the child's outcome.
std::string ProbeInChild(const char* subkey, const char* name, const char* value) {
  TestTree tree;
  static int serial = 0;
  const std::string program =
      "gpucheck-child-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) + ".exe";
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof(self));
  const std::string copy = tree.Path(program);
  if (!CopyFileA(self, copy.c_str(), FALSE)) return "not copied";
  ScopedProgramSetting setting(program, subkey, name, value);
  if (!setting.written()) return "setting not written";

  std::string command = "\"" + copy + "\" " + kProbeSwitch + " \"" + GPUCHECK_DLL_PATH + "\" \"" +
                        tree.Path("result.txt") + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION started = {};
  if (!StartTestProcess(copy.c_str(), &command[0], FALSE, 0, nullptr, &startup, &started))
    return "not started";
  T_Handle thread(started.hThread);
  T_Handle process(started.hProcess);
  if (WaitForSingleObject(process.get(), test_limits::kChildRunMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), 99);
    return "stopped";
  }
  return tree.Read("result.txt");
}

TEST(Probe, MachinesWithoutDirect3D9) {
  struct Case {
    const char* what;
    const char* subkey;
    const char* name;
    const char* value;
    const char* outcome;
  };
  const Case cases[] = {
      // The library imports D3DX 9: without it (load order "" disables a
      // library) the load itself fails, before anyone can ask fnZ.
      {"no D3DX 9 runtime", "DllOverrides", "d3dx9_43", "", "load-error 126"},
      // Wine without a 3D renderer: the adapter gives no hardware device.
      {"no hardware device", "Direct3D", "renderer", "no3d", "fnZ -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.outcome, ProbeInChild(c.subkey, c.name, c.value));
  }
}

// The frame of the export and the loader entry: whatever the work raises,
// a fault or one of our C++ exceptions, answers the failure and nothing
// leaves it; the frame serves the next call as before.
TEST(ProbeFrame, AnswersTheFailureForWhatTheWorkRaises) {
  const struct {
    const char* name;
    int (*work)();
  } cases[] = {
      {"bad_alloc", [] () -> int { throw std::bad_alloc(); }},
      {"length_error", [] () -> int { throw std::length_error("long"); }},
      {"access violation", [] () -> int {
         RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
         return 7;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      int answer = 0;
      EXPECT_NO_THROW(answer = gpucheck_ns::Handled(-1, c.work));
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(gpucheck_ns::Handled(-1, [] { return 0; }), 0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && strcmp(argv[1], kProbeSwitch) == 0) return RunProbeChild(argv[2], argv[3]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
