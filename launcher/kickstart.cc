#include "kickstart.h"

#include "base/outside_call.h"
#include "base/seh.h"
#include "rzlibbase/rzlibbase.h"
#include "veltratandem/veltratandem.h"

namespace launcher_ns {

HINSTANCE g_instance = nullptr;

namespace {

// The order of these calls is what the outside libraries rely on. Each
// goes through the border's guard: one that raised fails the start.
bool StartApplication() {
  using seh_ns::TryOutside;
  if (!TryOutside([] { Veltra_SetApplicationType(kApplicationType); }) || !TryOutside([] { Slie(3, 0x5556, 0); }))
    return false;
  std::optional<IDC_AutoSPtr<main_ns::T_Kickstart>> made = TryOutside([] { return main_ns::NewKickstart1(); });
  if (!made || !*made) return false;
  IDC_AutoSPtr<main_ns::T_Kickstart> kickstart = std::move(*made);
  main_ns::T_Kickstart* const application = kickstart.Get();
  return TryOutside([&] {
    application->SetStartValues(12, 1);
    application->SetVersionText(kVersionText);
    application->Run();
  });
}

}  // namespace

int RunKickstart() {
  bool started = false;
  const bool completed = seh_ns::Guarded([&] { started = StartApplication(); }, seh_ns::ReportAndEndProcess);
  return completed && started ? 0 : 1;
}

}  // namespace launcher_ns
