// The one guard around a call into code built by Microsoft's compiler (the
// outside libraries, interfaces/).
//
// That code raises its C++ exceptions in its own form (ms_exception.h), which
// our compiler's frames do not see: it would pass over every frame of ours,
// their destructors and catch blocks included, up to an entry guard that
// takes it for a fault. The guard sits directly around the outside call, so
// no frame of ours lies between it and the thrower: it takes such an
// exception there, ends the thrown object once (as the catch that takes an
// exception of that form must), writes what it took to the protocol, and
// answers a failure that our code handles as any other. Every other
// exception (a fault, one of ours) passes on untouched.
//
// A rethrow (`throw;` in that code) is raised by that compiler's runtime
// without throw information: the record names neither the object nor its
// type. The guard takes it as a failure like any other, but ends nothing:
// the object belongs to the catch that rethrew it, and its protocol line
// says that a rethrown exception was taken and its object not ended.
//
// The call given is a lambda that makes the one outside call and nothing
// else: a holder it passes is made before it (a destructor inside it would
// be passed over as well). Every call into outside code stands in such a
// lambda; the suite's check (interfaces/check/outside_calls_check.py) finds
// one that does not. The holders (IDC_AutoSPtr, T_ComRef) of a module that
// links the guard end their objects through it as well.
#ifndef BASE_OUTSIDE_CALL_H
#define BASE_OUTSIDE_CALL_H

#include <optional>
#include <type_traits>
#include <utility>

#include "base/seh.h"

namespace seh_ns {

// Runs work(context); false when outside code raised a C++ exception of its
// form (taken as described above).
bool RunOutsideCall(GuardedWork work, void* context);

// What CallOutside throws in our code for an outside call that raised.
struct T_OutsideException {};

// The outside call's answer, or nothing when it raised (for a call without
// an answer: whether it returned).
template <class Call>
auto TryOutside(Call&& call) {
  using Fn = std::remove_reference_t<Call>;
  using R = std::invoke_result_t<Fn&>;
  if constexpr (std::is_void_v<R>) {
    return RunOutsideCall([](void* context) { (*static_cast<Fn*>(context))(); },
                          const_cast<void*>(static_cast<const void*>(&call)));
  } else {
    struct Slot {
      Fn* call;
      std::optional<R> answer;
    } slot{&call, std::nullopt};
    RunOutsideCall([](void* context) {
      auto* at = static_cast<Slot*>(context);
      at->answer.emplace((*at->call)());
    }, &slot);
    return std::move(slot.answer);
  }
}

// The outside call's answer; when it raised, T_OutsideException is thrown
// in our code, so that our own cleanups and catch blocks see the failure.
template <class Call>
std::invoke_result_t<std::remove_reference_t<Call>&> CallOutside(Call&& call) {
  auto answer = TryOutside(std::forward<Call>(call));
  if (!answer) throw T_OutsideException();
  if constexpr (!std::is_same_v<decltype(answer), bool>) return std::move(*answer);
}

}  // namespace seh_ns

#endif  // BASE_OUTSIDE_CALL_H
