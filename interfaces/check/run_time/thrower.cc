// The exception an outside library raises (a failed allocation, its own
// error), as this side's compiler raises it: the probe's scripted throws.
#include "ms_side.h"

namespace ms_side {
namespace {

// Whoever takes the exception must end the object once, as this side's
// catch would.
struct ScriptedError {
  int64_t code;
  ~ScriptedError() { Trace("thrown.Ended"); }
};

}  // namespace

void ThrowScripted(const char* at) {
  char line[96] = "thrown at ";
  Put(line, sizeof(line), at);
  Trace(line);
  throw ScriptedError{1};
}

}  // namespace ms_side
