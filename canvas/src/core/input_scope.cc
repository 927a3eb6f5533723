#include "canvas/input_scope.h"

#include <new>

#include "core/canvas_log.h"

namespace canvas_ns {
namespace {

struct T_PendingEnd {
  T_PendingEnd* next;
  T_InputEnd end;
  void* object;
};

// Input is dispatched on the thread whose windows get it; each thread keeps
// its own depth and ends.
thread_local int32_t t_depth = 0;
thread_local T_PendingEnd* t_first = nullptr;
thread_local T_PendingEnd* t_last = nullptr;

}  // namespace

T_InputScope::T_InputScope() { ++t_depth; }

T_InputScope::~T_InputScope() {
  if (t_depth > 1) {
    --t_depth;
    return;
  }
  // Still inside while the ends run: an end that closes a window gets that
  // window's last messages through its procedure, whose scope must not
  // start over on the ends still waiting.
  while (T_PendingEnd* pending = t_first) {
    t_first = pending->next;
    if (t_first == nullptr) t_last = nullptr;
    const T_InputEnd end = pending->end;
    void* object = pending->object;
    delete pending;
    end(object);
  }
  --t_depth;
}

bool T_InputScope::Active() { return t_depth > 0; }

void EndAfterInput(T_InputEnd end, void* object) {
  if (end == nullptr) return;
  if (t_depth == 0) {
    end(object);
    return;
  }
  auto* pending = new (std::nothrow) T_PendingEnd{nullptr, end, object};
  if (pending == nullptr) {
    // Ending it now would free what the input still uses: it stays.
    CANVAS_LOG("\aInputScope: no memory to put off the end of %p; it stays", object);
    return;
  }
  (t_last != nullptr ? t_last->next : t_first) = pending;
  t_last = pending;
}

int32_t PendingInputEnds() {
  int32_t count = 0;
  for (const T_PendingEnd* p = t_first; p != nullptr; p = p->next) ++count;
  return count;
}

}  // namespace canvas_ns
