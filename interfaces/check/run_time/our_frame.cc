// A frame built as the product's are (our compiler, its unwinder), with an
// object to end and a catch of everything, between a thrower and a catch of
// the other side: the probe's control for why every call into outside code
// goes through the border's guard.
#include <cstdint>

namespace {

struct CountsItsEnd {
  int32_t* ends;
  ~CountsItsEnd() { ++*ends; }
};

}  // namespace

extern "C" __declspec(dllexport) void OurFrame(void (*call)(), int32_t* ends, int32_t* caught) {
  CountsItsEnd alive{ends};
  try {
    call();
  } catch (...) {
    ++*caught;
  }
}
