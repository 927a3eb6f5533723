#include "handled.h"

#include <windows.h>

namespace gpucheck_ns {
namespace {

// The guard sees only exceptions raised in functions it calls.
__attribute__((noinline)) void CallWork(HandledWork work, void* context) { work(context); }

}  // namespace

bool RunHandled(HandledWork work, void* context) {
  bool ran = false;
  __try {
    CallWork(work, context);
    ran = true;
  } __except (EXCEPTION_EXECUTE_HANDLER) {
    ran = false;
  }
  return ran;
}

}  // namespace gpucheck_ns
