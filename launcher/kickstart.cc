#include "kickstart.h"

#include "base/seh.h"
#include "rzlibbase/rzlibbase.h"
#include "veltratandem/veltratandem.h"

namespace launcher_ns {

HINSTANCE g_instance = nullptr;

namespace {

// The order of these calls is what the outside libraries rely on.
bool StartApplication() {
  Veltra_SetApplicationType(kApplicationType);
  Slie(3, 0x5556, 0);
  IDC_AutoSPtr<main_ns::T_Kickstart> kickstart = main_ns::NewKickstart1();
  if (!kickstart) return false;
  kickstart->SetStartValues(12, 1);
  kickstart->SetVersionText(kVersionText);
  kickstart->Run();
  kickstart.Reset();
  return true;
}

}  // namespace

int RunKickstart() {
  bool started = false;
  const bool completed = seh_ns::Guarded([&] { started = StartApplication(); }, seh_ns::ReportAndEndProcess);
  return completed && started ? 0 : 1;
}

}  // namespace launcher_ns
