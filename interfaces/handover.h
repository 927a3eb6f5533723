// Holders passed by value across the border. Both compilers pass a holder
// argument as the address of a copy the caller makes, but Microsoft's
// compiler has the callee end that copy, ours the caller. A call into code
// built by that compiler therefore must not end the copy again: HandOver
// moves the object out of each holder argument into a plain word of our own
// that nothing ends, passes that word's address where the holder goes, and
// leaves the object to the callee.
//
//   HandOver(&main_ns::Append, base, type, std::move(handle));
//   HandOver(dialog, &main_ns::T_Gui::AddChild, std::move(content), 0);
//
// Our own operations called by such code get the same word and nobody ends
// it after them: they end the argument themselves on every path, a refusal
// included (take it, or release it).
#ifndef INTERFACES_HANDOVER_H_
#define INTERFACES_HANDOVER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

template <class T>
class IDC_AutoSPtr;
template <class T>
class T_ObjectHolder;

namespace handover_detail {

// The holder types that cross as one word; P otherwise.
template <class P>
struct Word {
  using Passed = P;
};
template <class T>
struct Word<IDC_AutoSPtr<T>> {
  using Passed = T**;
  static T* Give(IDC_AutoSPtr<T>&& holder) { return holder.Detach(); }
};
template <class T>
struct Word<T_ObjectHolder<T>> {
  using Passed = T**;
  static T* Give(T_ObjectHolder<T>&& holder) { return holder.Take(); }
};

template <class P>
inline constexpr bool kIsHolder = !std::is_same_v<typename Word<P>::Passed, P>;

// The word a holder argument leaves behind, alive to the end of the call's
// full expression.
template <class T>
struct Slot {
  T* object;
};

template <class P, class A>
decltype(auto) Unwrap(A&& argument) {
  if constexpr (kIsHolder<P>) {
    P holder(std::forward<A>(argument));
    return Slot<std::remove_pointer_t<std::remove_pointer_t<typename Word<P>::Passed>>>{
        Word<P>::Give(std::move(holder))};
  } else {
    return static_cast<A&&>(argument);
  }
}

template <class P, class S>
decltype(auto) Address(S&& slot) {
  if constexpr (kIsHolder<P>) {
    return &slot.object;
  } else {
    return static_cast<S&&>(slot);
  }
}

// The table slot of a virtual operation, read from our compiler's member
// pointer: its first word is one plus the byte offset into the table.
template <class Member>
std::size_t SlotOffset(Member operation) {
  static_assert(sizeof(Member) == 2 * sizeof(std::ptrdiff_t), "a member pointer of two words");
  std::ptrdiff_t words[2];
  std::memcpy(words, &operation, sizeof(words));
  return static_cast<std::size_t>(words[0] - 1);
}

}  // namespace handover_detail

// A free function of the other side.
template <class R, class... P, class... A>
R HandOver(R (*function)(P...), A&&... arguments) {
  static_assert(sizeof...(P) == sizeof...(A), "one argument per parameter");
  using Lowered = R (*)(typename handover_detail::Word<P>::Passed...);
  Lowered call = nullptr;
  std::memcpy(&call, &function, sizeof(call));
  return call(handover_detail::Address<P>(handover_detail::Unwrap<P>(std::forward<A>(arguments)))...);
}

// A virtual operation of an object of the other side (or of ours, called as
// the other side calls it). `operation` must be virtual and C the class that
// declares it first, at the front of the object.
template <class R, class C, class O, class... P, class... A>
R HandOver(O* object, R (C::*operation)(P...), A&&... arguments) {
  static_assert(sizeof...(P) == sizeof...(A), "one argument per parameter");
  using Lowered = R (*)(C*, typename handover_detail::Word<P>::Passed...);
  C* self = object;
  void* const* table = *reinterpret_cast<void* const* const*>(self);
  Lowered call = nullptr;
  std::memcpy(&call, table + handover_detail::SlotOffset(operation) / sizeof(void*), sizeof(call));
  return call(self, handover_detail::Address<P>(handover_detail::Unwrap<P>(std::forward<A>(arguments)))...);
}

#endif  // INTERFACES_HANDOVER_H_
