// RenderSlot: where the host's render calls of one frame meet. The host
// splits a frame into several calls (one per field) on several threads; each
// call takes an entry of the slot's frame-order queue, every call but the
// last waits on its entry's event, and the last one renders the whole frame
// and wakes the others.
#ifndef EDIUS_RENDER_SLOT_H
#define EDIUS_RENDER_SLOT_H

#include <windows.h>

#include <cstdint>

#include "base/critsec.h"
#include "base/thread_annotations.h"

namespace edius_ns {

constexpr int kQueueEntries = 128;
// How long a call waits for the last call of its frame.
constexpr DWORD kQueueWaitMilliseconds = 7000;

// The number of calls of a frame and the call's field index.
inline int32_t CallCount(int64_t order) { return static_cast<int32_t>(static_cast<uint64_t>(order) >> 32); }
inline int32_t FieldIndex(int64_t order) { return static_cast<int32_t>(static_cast<uint64_t>(order) & 0xFFFFFFFFu); }

class RenderSlot {
 public:
  // What an arriving call does next.
  enum Arrival {
    kReleased = -1,  // the slot is not (or no longer) busy: answer at once
    kWaited = 0,     // the last call rendered the frame: answer
    kLast = 1,       // this call renders the frame
    kTimedOut = 2,   // nobody rendered in time: the entry is out of the queue
  };

  // A call of the frame as the queue keeps it.
  struct Call {
    void* destination = nullptr;
    int64_t order = 0;
  };

  RenderSlot() = default;
  ~RenderSlot();
  RenderSlot(const RenderSlot&) = delete;
  RenderSlot& operator=(const RenderSlot&) = delete;

  // Makes a free slot busy with an empty queue; false when it is busy.
  bool TryAcquire();
  void Release() { InterlockedExchange(&busy_, 0); }
  bool busy() const { return busy_ != 0; }

  // Queues a call; a call that is not the last of its frame waits at most
  // `wait` milliseconds. One that nobody woke takes its own entry out, so
  // that a late renderer does not write its destination.
  Arrival Arrive(int64_t order, void* destination, DWORD wait = kQueueWaitMilliseconds);

  // The slot's protection: the rendering call holds it from reading the
  // frame's calls to waking them.
  T_CriticalSection& lock() RETURN_CAPABILITY(lock_) { return lock_; }
  // The call queued for field 0 or 1; false when there is none.
  bool FieldCall(int field, Call* call) const REQUIRES(lock_);
  // Wakes every waiting call and empties the queue; the slot stays busy.
  void WakeAll() REQUIRES(lock_);

 private:
  struct Entry {
    HANDLE event = nullptr;  // auto-reset, made on first use
    bool waiting = false;
    Call call;
  };

  T_CriticalSection lock_;
  volatile LONG busy_ = 0;
  Entry entries_[kQueueEntries] GUARDED_BY(lock_);
  int32_t arrivals_ GUARDED_BY(lock_) = -1;
  int32_t fieldEntries_[2] GUARDED_BY(lock_) = {-1, -1};
  // Counts the frames woken, so that a call that timed out knows whether
  // its frame was rendered meanwhile.
  uint32_t frame_ GUARDED_BY(lock_) = 0;
};

// The rendering call's hold of its slot: the slot's lock from reading the
// frame's calls until they are woken, which happens on every way out (a host
// that raised included), so that no call of the frame waits in vain.
class SCOPED_CAPABILITY RenderSlotFrame {
 public:
  explicit RenderSlotFrame(RenderSlot& slot) ACQUIRE(slot.lock()) : slot_(slot) { slot_.lock().Enter(); }
  ~RenderSlotFrame() RELEASE() {
    slot_.lock().AssertHeld();
    slot_.WakeAll();
    slot_.lock().Leave();
  }
  RenderSlotFrame(const RenderSlotFrame&) = delete;
  RenderSlotFrame& operator=(const RenderSlotFrame&) = delete;

 private:
  RenderSlot& slot_;
};

}  // namespace edius_ns

#endif  // EDIUS_RENDER_SLOT_H
