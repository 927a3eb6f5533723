// The module's application object: made when the process attaches the
// library and ended when it detaches, it keeps the module's instance handle.
// It stands where the library's application framework used to be; the probe
// needs nothing else of a framework (no window, no message loop, no state).
#ifndef GPUCHECK_MODULE_APP_H_
#define GPUCHECK_MODULE_APP_H_

#include <windows.h>

namespace gpucheck_ns {

class T_ModuleApp {
 public:
  static T_ModuleApp& The();

  // At process attach; false fails the load.
  bool InitInstance(HINSTANCE instance);
  // At process detach.
  void ExitInstance();

  HINSTANCE instance() const { return instance_; }

 private:
  HINSTANCE instance_ = nullptr;
};

}  // namespace gpucheck_ns

#endif  // GPUCHECK_MODULE_APP_H_
