#include "render_slot.h"

namespace edius_ns {

RenderSlot::~RenderSlot() {
  for (Entry& entry : entries_)
    if (entry.event) CloseHandle(entry.event);
}

bool RenderSlot::TryAcquire() {
  T_CriticalSectionLock hold(lock_);
  if (InterlockedCompareExchange(&busy_, 1, 0) != 0) return false;
  arrivals_ = -1;
  fieldEntries_[0] = fieldEntries_[1] = -1;
  return true;
}

RenderSlot::Arrival RenderSlot::Arrive(int64_t order, void* destination, DWORD wait) {
  HANDLE event = nullptr;
  int32_t index = 0;
  uint32_t frame = 0;
  {
    T_CriticalSectionLock hold(lock_);
    index = ++arrivals_;
    if (!busy_) return kReleased;
    if (index >= kQueueEntries) {
      WakeAll();
      Release();
      return kReleased;
    }
    Entry& entry = entries_[index];
    entry.call.destination = destination;
    entry.call.order = order;
    const int32_t field = FieldIndex(order);
    if (field == 0 || field == 1) fieldEntries_[field] = index;
    // A count of 0 tells no split: the call is its frame's only one.
    const int32_t calls = CallCount(order) > 1 ? CallCount(order) : 1;
    if (index + 1 == calls) return kLast;
    if (!entry.event) entry.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!entry.event) {
      WakeAll();
      Release();
      return kReleased;
    }
    entry.waiting = true;
    event = entry.event;
    frame = frame_;
  }
  if (WaitForSingleObject(event, wait) == WAIT_OBJECT_0) return kWaited;
  T_CriticalSectionLock hold(lock_);
  // Woken right after the time-out: the frame was rendered.
  if (frame_ != frame) return kWaited;
  Entry& entry = entries_[index];
  entry.waiting = false;
  entry.call = Call();
  for (int32_t& field : fieldEntries_)
    if (field == index) field = -1;
  return kTimedOut;
}

bool RenderSlot::FieldCall(int field, Call* call) const {
  const int32_t index = fieldEntries_[field];
  if (index < 0 || index >= kQueueEntries || !entries_[index].call.destination) return false;
  *call = entries_[index].call;
  return true;
}

void RenderSlot::WakeAll() {
  // Only waiting calls are signalled: an event set for nobody would let the
  // next frame's call at that place return before its frame is rendered.
  for (Entry& entry : entries_) {
    if (entry.waiting && entry.event) SetEvent(entry.event);
    entry.waiting = false;
    entry.call = Call();
  }
  arrivals_ = -1;
  fieldEntries_[0] = fieldEntries_[1] = -1;
  ++frame_;
}

}  // namespace edius_ns
