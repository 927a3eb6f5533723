// Stand-in for the outside application base library
// "Mirelanta40rzLibBaseexp.dll": `Slie` and a kickstart object whose run
// ends at once, as an application that the user closes straight away.
//
// Every call goes to the data-tree companion's call trace (tandem_controls.h),
// so a test sees the launcher's calls into both libraries in one order:
//   base.Slie 3 21846 0 -> 0
//   base.NewKickstart1 -> kickstart
//   kickstart.SetStartValues 12 1
//   kickstart.SetVersionText "Mirelanta 4.0.288 (25.11.2020)"
//   kickstart.Run -> 0
//   kickstart.Release
// Through the companion's scripted failures, "base.NewKickstart1" answers an
// empty holder, "kickstart.Run" faults with an access violation inside the
// run, as an application that crashes, and "kickstart.RunThrow" lets a C++
// exception escape the run.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "kcom/component.h"
#include "trace_format.h"
#include "rzlibbase/base_context.h"
#include "rzlibbase/rzlibbase.h"
#include "veltratandem/tandem_controls.h"

namespace {

using standin_trace::Format;

void Trace(const std::string& line) { VeltraTandem_Trace(line.c_str()); }

bool Fails(const char* call) { return VeltraTandem_TakeFailure(call) != 0; }

// Writes through an address the optimiser cannot see, so that the store is a
// real access violation.
__attribute__((noinline)) void FaultLikeACrashingApplication() {
  volatile ULONG_PTR address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

class Kickstart final : public main_ns::T_Kickstart {
 public:
  void Release() override {
    Trace("kickstart.Release");
    delete this;
  }
  int32_t Run() override {
    if (Fails("kickstart.Run")) {
      Trace("kickstart.Run faults");
      FaultLikeACrashingApplication();
    }
    if (Fails("kickstart.RunThrow")) {
      Trace("kickstart.RunThrow");
      throw std::runtime_error("the application's run failed");
    }
    Trace("kickstart.Run -> 0");
    return 0;
  }
  void SetVersionText(const char* text) override {
    Trace(text ? Format("kickstart.SetVersionText \"%s\"", text) : "kickstart.SetVersionText (null)");
  }
  void SetStartValues(int32_t first, int32_t second) override {
    Trace(Format("kickstart.SetStartValues %d %d", first, second));
  }
};

}  // namespace

extern "C" RZLIBBASE_API int32_t Slie(int32_t kind, int32_t key, int32_t value) {
  Trace(Format("base.Slie %d %d %d -> 0", kind, key, value));
  return 0;
}

namespace main_ns {

RZLIBBASE_API IDC_AutoSPtr<T_Kickstart> NewKickstart1() {
  if (Fails("base.NewKickstart1")) {
    Trace("base.NewKickstart1 -> null");
    return IDC_AutoSPtr<T_Kickstart>();
  }
  Trace("base.NewKickstart1 -> kickstart");
  return IDC_AutoSPtr<T_Kickstart>(new Kickstart);
}

}  // namespace main_ns

namespace main_ns {
// The stand-in's base object: nothing behind it yet.
class T_Base {
 public:
  int tag = 0;
};
}  // namespace main_ns

namespace {

kcom::T_ClassLock g_context_lock;
constexpr interface_kcom_ns::IDC_NamedGUID kContextRecord = {main_ns::kcom_ns::T_GetBase::kId.guid,
                                                            "rzlibbase::T_BaseContext"};

class T_BaseContext : public kcom::TComponent<T_BaseContext, main_ns::kcom_ns::T_GetBase> {
 public:
  static const interface_kcom_ns::IDC_NamedGUID& ClassRecord() { return kContextRecord; }
  static kcom::T_ClassLock& ClassLock() { return g_context_lock; }
  main_ns::T_Base* GetBase() override { return RzLibBase_Base(); }
};

}  // namespace

extern "C" RZLIBBASE_API main_ns::T_Base* RzLibBase_Base(void) {
  static main_ns::T_Base base;
  return &base;
}

extern "C" RZLIBBASE_API interface_kcom_ns::IDC_Unknown* RzLibBase_NewBaseContext(void) {
  T_BaseContext* context = T_BaseContext::MakeObject();
  return context != nullptr ? context->Unknown() : nullptr;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
