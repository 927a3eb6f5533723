// A call on another element through the shared element type: a group's
// call on its children (sizes, boxes, showing, opening, fonts), mostly.
// Such an element may be the layout part of a widget of the GUI-object
// library, which Microsoft's compiler builds and whose operations can raise
// that compiler's C++ exception; the call goes through the border's guard
// (base/outside_call.h), and one that raised answers as the operation's
// refusal does (false, null) or, without an answer, is done. Calls up to an
// element's parent are the toolkit's own and go directly.
#ifndef GUI_CHILD_CALL_H_
#define GUI_CHILD_CALL_H_

#include <type_traits>

#include "base/outside_call.h"

namespace intui_gui {

// `call` makes the one call on the element and nothing else.
template <class Call>
auto ChildCall(Call call) {
  using Answer = std::invoke_result_t<Call&>;
  if constexpr (std::is_void_v<Answer>) {
    seh_ns::TryOutside(call);
  } else {
    return seh_ns::TryOutside(call).value_or(Answer{});
  }
}

}  // namespace intui_gui

#endif  // GUI_CHILD_CALL_H_
