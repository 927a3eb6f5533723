// The interaction controller's event record: one per controller, filled
// with positions, an action code, keys and modifiers and offered to the
// elements under the pointer. The listeners and the documents read and
// write its first fields; the rest is the controller's.
#ifndef CANVAS_CANVAS_EVENT_H_
#define CANVAS_CANVAS_EVENT_H_

#include <cstdint>

#include "canvas/matrix4.h"
#include "canvas/scene_counted.h"

namespace canvas_ns {

enum T_EventAction : int32_t {
  kActionPress = 1,
  kActionDrag = 2,
  kActionRelease = 3,
  kActionReleaseAfterMove = 4,
  kActionDoublePress = 5,
  kActionHoverEnter = 7,
  kActionHoverLeave = 8,
  kActionRawKey = 9,
  kActionKey = 10,
  kActionMenuPrepare = 15,
  kActionMenuEnd = 16,
  kActionMenuBuild = 17,
  kActionDropEnter = 18,
  kActionDropLeave = 19,
  kActionDropOver = 20,
  kActionDrop = 21,
  kActionCapturePress = 22,
  kActionCaptureEnd = 23,
  kActionCaptureDropped = 24,
};

class T_ElementSet;
class IDC_ContextMenuBuilder;
class IDC_CanvasWindowState;

// The flag bytes of the record.
enum T_EventFlag : int {
  kEventFlagShift = 3,
  kEventFlagControl = 4,
  kEventFlagRepeat = 6,
  kEventFlagKeyUp = 7,
};

struct T_CanvasEvent {
  int32_t action;      // T_EventAction
  int32_t key_action;  // the key's action, 0 when it has none
  int32_t character;   // 0 when none
  void* user;          // the listener's user value, written before each call
  void* source;        // the document that dispatches

  // --- the controller's part
  IDC_CanvasWindowState* window = nullptr;
  IDC_ContextMenuBuilder* menu = nullptr;
  T_Point3 press_view{0, 0, 0};
  T_Point3 event_view{0, 0, 0};
  uint64_t stored_hit[3] = {0, 0, 0};
  uint64_t current_hit[3] = {0, 0, 0};
  T_Point3 press_document{0, 0, 0};
  T_Point3 event_document{0, 0, 0};
  int32_t source_code = 0;
  int32_t hit_part_index = -1;
  // Counted by hand: the record is a plain aggregate that listeners copy.
  IDC_Unknown* drop_data = nullptr;  // counted
  IDC_Unknown* drag_data = nullptr;  // counted
  uint8_t flags[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int32_t loaded_index = -1;
  T_ElementSet* served_set = nullptr;
  int32_t served_item = -1;

  // The served element's stored hit information (the set's item, as its
  // last refresh left it) and its hit part's current one, loaded on the
  // first request for the served part.
  const uint64_t* StoredHit();
  const uint64_t* CurrentHit();
  bool Flag(int index) const { return index >= 0 && index < 8 && flags[index] != 0; }
  // A new reference to the data being dropped, or null.
  IDC_Unknown* DropData();
  // An element asks for a drag-and-drop of the object (counted here).
  void SetDragData(IDC_Unknown* data);
  // Takes the references the record holds out of it.
  void ReleaseData();

 private:
  void LoadHitInfo();
};

// What an element set's element is to the controller: the receiver of the
// record (a scene document hands it to its listeners). Non-zero answers
// "handled"; a positive answer also accepts a press or dragged data.
class IDC_CanvasEventTarget : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x6c1e07a6, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x06}},
      "canvas_ns::IDC_CanvasEventTarget"};
  virtual int32_t HandleCanvasEvent(T_CanvasEvent* event) = 0;
};

}  // namespace canvas_ns

#endif  // CANVAS_CANVAS_EVENT_H_
