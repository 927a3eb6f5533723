/*
 * Keeps one shared module handle from InitInstance until ExitInstance.
 */
#include "module_app.h"

namespace gpucheck_ns {

T_ModuleApp& T_ModuleApp::The() {
  // Its only member starts null, so reading it before InitInstance gives null.
  static T_ModuleApp app;
  return app;
}

bool T_ModuleApp::InitInstance(HINSTANCE instance) {
  instance_ = instance;
  return true;
}

void T_ModuleApp::ExitInstance() { instance_ = nullptr; }

}  // namespace gpucheck_ns
