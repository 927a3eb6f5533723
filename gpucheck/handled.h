// The probe's one frame, around its export and its loader entry alike: a
// guard that handles every structured exception, our C++ exceptions among
// them, and answers the failure. The setup only asks whether Direct3D
// works; a driver that faults says no as plainly as one that fails, so
// nothing is reported.
#ifndef GPUCHECK_HANDLED_H_
#define GPUCHECK_HANDLED_H_

#include <type_traits>

namespace gpucheck_ns {

using HandledWork = void (*)(void* context);

// Runs work(context); false when it raised.
bool RunHandled(HandledWork work, void* context);

// Convenience form: Handled(failure, [&] { ...; return answer; }).
template <class R, class Work>
R Handled(R failure, Work&& work) {
  struct Slot {
    std::remove_reference_t<Work>* work;
    R failure;
    R answer;
  } slot{&work, failure, failure};
  // Our C++ exceptions end in their own catch, before the guard.
  if (!RunHandled(
          [](void* context) {
            auto* at = static_cast<Slot*>(context);
            try {
              at->answer = (*at->work)();
            } catch (...) {
              at->answer = at->failure;
            }
          },
          &slot))
    return failure;
  return slot.answer;
}

}  // namespace gpucheck_ns

#endif  // GPUCHECK_HANDLED_H_
