// Input reaches the canvas through a few entries (the canvas window's
// procedure, a key callback, a timer, the drop handler), and from there the
// library runs its caller's code: listeners, menu commands, drag-and-drop.
// The frames below that code go on using what the input came through (the
// window and its object, the gadget, the controller, the view) once it
// returns. So every entry holds a T_InputScope, and whoever ends one of
// those objects asks for the end through EndAfterInput: inside input the
// end waits until the outermost scope has returned, outside it runs at once.
#ifndef CANVAS_INPUT_SCOPE_H_
#define CANVAS_INPUT_SCOPE_H_

#include <cstdint>

namespace canvas_ns {

class T_InputScope {
 public:
  T_InputScope();
  // The outermost scope runs the ends put off meanwhile, in the order they
  // were asked for (an end that asks for another has it run after it).
  ~T_InputScope();
  T_InputScope(const T_InputScope&) = delete;
  T_InputScope& operator=(const T_InputScope&) = delete;

  // Whether this thread is inside input.
  static bool Active();
};

using T_InputEnd = void (*)(void* object);

// Runs end(object) now outside input, else when the outermost scope ends.
void EndAfterInput(T_InputEnd end, void* object);
// Ends that wait for the outermost scope (what a test may look at).
int32_t PendingInputEnds();

}  // namespace canvas_ns

#endif  // CANVAS_INPUT_SCOPE_H_
