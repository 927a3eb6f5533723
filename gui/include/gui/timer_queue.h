// The timer queue of a top-level window: three lists of timers ordered by
// due time, driven by the window's run loop. On every native tick the loop
// fires list 2, then list 1 (every due timer); when idle after a tick it
// fires list 0, one timer per call. The queue owns no system timer.
//
// A timer lives from AddTimer until its one-shot firing or until the last
// reference to its handle goes; releasing that reference stops it. Handles
// may outlive the queue: the queue lets go of them when it is destroyed.
#ifndef GUI_TIMER_QUEUE_H_
#define GUI_TIMER_QUEUE_H_

#include <cstdint>

#include "base/list.h"
#include "base/mempool.h"
#include "gui/counted.h"
#include "gui/events.h"
#include "gui/gui_interface.h"
#include "gui/live_token.h"

namespace intui_gui {

constexpr int32_t kTimerListIdle = 0;
constexpr int32_t kTimerListTick1 = 1;
constexpr int32_t kTimerListTick2 = 2;
constexpr int32_t kTimerListCount = 3;

struct IDC_TimerRequest {
  double interval;  // seconds
  intui_msg::IDC_GuiSignature* listener;
  int32_t list;  // 0 to 2
  uint8_t one_shot;
};

constexpr int32_t kTimerRelease = 1;
constexpr int32_t kTimerHold = 2;

struct IDC_HoldRequest {
  int32_t list;
  int32_t operation;  // kTimerRelease or kTimerHold
};

struct IDC_TimerList;

// The caller's token of one timer (from the default pool).
class IDC_TimerHandle : public IDC_DefaultPoolObject,
                        public intui_msg::IDC_Counted<IDC_TimerHandle> {
 public:
  // A pending timer leaves its list, so the last release stops it.
  virtual ~IDC_TimerHandle();
  virtual void Dispose();
  virtual bool Query();
  // Answers the previous setting; a disabled timer keeps its schedule.
  virtual uint8_t SetEnabled(uint8_t enabled);

  bool IsPending() const { return pending_ != 0; }
  bool IsEnabled() const { return enabled_ != 0; }

 private:
  friend class IDC_TimerQueue;
  IDC_TimerHandle(IDC_TimerList* list, intui_msg::IDC_GuiSignature* listener)
      : list_(list), listener_(listener) {}

  IDC_TimerList* list_;
  intui_msg::IDC_GuiSignature* listener_;
  uint8_t pending_ = 1;
  uint8_t enabled_ = 1;
};

using IDC_TimerRef = intui_msg::IDC_Ref<IDC_TimerHandle>;

class IDC_TimerQueue : public IDC_DefaultPoolObject {
 public:
  IDC_TimerQueue();
  IDC_TimerQueue(const IDC_TimerQueue&) = delete;
  IDC_TimerQueue& operator=(const IDC_TimerQueue&) = delete;

  // Frees every entry and the lists' pools; handles still held elsewhere
  // are told that their timer is gone.
  virtual ~IDC_TimerQueue();
  // Fires the due timers of one list. A held list fires nothing. For list 0
  // one timer fires per call, and the answer is 1 when another one is due
  // already; otherwise the answer is 0.
  virtual uint8_t FireTimers(int32_t list);
  // Holds nest; the release that ends the last hold of list 2 fires it at
  // once. Always 1.
  virtual uint8_t HoldTimers(const IDC_HoldRequest* request);
  // The clock, in seconds.
  virtual double Now();
  // Stores the new timer's handle, with one reference, into `holder` and
  // answers it; the holder stays empty when memory runs out or the list
  // index is out of range.
  virtual IDC_TimerRef* AddTimer(IDC_TimerRef* holder, const IDC_TimerRequest* request);

  int32_t HoldCount(int32_t list) const;
  int32_t EntryCount(int32_t list) const;

 private:
  IDC_TimerList* lists_[kTimerListCount];
  uint16_t holds_[kTimerListCount] = {};
};

// The payload of a list node: the word after successor and predecessor;
// null for a null node.
void* ListNodeData(T_ListNode** node);

}  // namespace intui_gui

#endif  // GUI_TIMER_QUEUE_H_
