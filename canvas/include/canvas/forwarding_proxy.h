// The adaptors through which the view's interfaces are handed to outside
// callers. A forwarding proxy calls the same operation on the current
// target its owner names, and answers 0 (a value-initialised answer) when
// there is none. Each call holds the target counted, so a target that its
// owner drops while a call runs (a re-entry through the outside caller)
// lives until the last call returns; then it is told to finish and ends.
#ifndef CANVAS_FORWARDING_PROXY_H_
#define CANVAS_FORWARDING_PROXY_H_

#include <cstdint>
#include <type_traits>
#include <utility>

namespace canvas_ns {

// What a proxy's target offers besides the operations it forwards.
class T_ProxyTarget {
 public:
  void Enter() { ++depth_; }
  // At 0 the target finishes and ends.
  void Leave() {
    if (--depth_ == 0) {
      Finish();
      delete this;
    }
  }
  int32_t Depth() const { return depth_; }

 protected:
  // The owner's hold is the first count.
  T_ProxyTarget() = default;
  virtual ~T_ProxyTarget() = default;
  virtual void Finish() {}

 private:
  int32_t depth_ = 1;
};

template <class Target>
class ForwardingProxy {
 public:
  // Names the current target (null: none).
  using TargetOf = Target* (*)(void* owner);
  ForwardingProxy(void* owner, TargetOf target_of) : owner_(owner), target_of_(target_of) {}

  template <class R, class... P, class... A>
  R Forward(R (Target::*operation)(P...), A&&... args) {
    Target* target = target_of_(owner_);
    if (target == nullptr) return R();
    target->Enter();
    if constexpr (std::is_void_v<R>) {
      (target->*operation)(std::forward<A>(args)...);
      target->Leave();
    } else {
      R answer = (target->*operation)(std::forward<A>(args)...);
      target->Leave();
      return answer;
    }
  }

 private:
  void* owner_;
  TargetOf target_of_;
};

// The one-line adaptors of the same kind.
// Hands the holder's content on (the holder is emptied) and answers false.
template <class Holder, class Operation>
bool PassHolderContent(Holder& holder, Operation&& operation) {
  operation(holder.Take());
  return false;
}
template <class... A>
bool AnswerFalse(A&&...) {
  return false;
}
template <class Operation>
bool Negated(Operation&& operation) {
  return !operation();
}
template <class Operation>
auto Forwarded(Operation&& operation) {
  return operation();
}
// The group's element operation with 0 as its middle argument.
template <class Group, class R, class A, class M, class B>
R GroupElementCall(Group* group, R (Group::*operation)(A, M, B), A a, B b) {
  return (group->*operation)(a, M(0), b);
}

}  // namespace canvas_ns

#endif  // CANVAS_FORWARDING_PROXY_H_
