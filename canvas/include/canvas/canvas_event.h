// The interaction controller's event record, with the fields that the
// listeners and the documents read and write.
#ifndef CANVAS_CANVAS_EVENT_H_
#define CANVAS_CANVAS_EVENT_H_

#include <cstdint>

namespace canvas_ns {

enum T_EventAction : int32_t {
  kActionRawKey = 9,
  kActionKey = 10,
};

struct T_CanvasEvent {
  int32_t action;      // T_EventAction
  int32_t key_action;  // the key's action, 0 when it has none
  int32_t character;   // 0 when none
  void* user;          // the listener's user value, written before each call
  void* source;        // the document that dispatches
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_EVENT_H_
