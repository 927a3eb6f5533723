// Loaded by unload_cycles_test.cc: a DLL that throws and catches once loaded,
// as a plug-in does when some of its work fails and it answers the host with
// an error. Whatever the exception runtime takes for the thread must go with
// the DLL.
#include <stdexcept>

extern "C" __declspec(dllexport) int ThrowAndCatch() {
  try {
    throw std::runtime_error("thrown inside the DLL");
  } catch (const std::runtime_error&) {
    return 1;
  }
}
