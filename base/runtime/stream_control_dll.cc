// Built only for the check of the runtime's pieces (cmake/module_runtime.cmake):
// a DLL that makes one string stream at each call, as a DLL of the build must
// not. The check must find the stream's pieces in it, or it proves nothing
// for the others.
#include <sstream>
#include <string>

extern "C" __declspec(dllexport) int MakeOneStream() {
  std::ostringstream stream;
  stream << "made " << 1;
  return stream.str() == "made 1" ? 1 : 0;
}
