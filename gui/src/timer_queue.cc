#include "gui/timer_queue.h"

#include <cmath>
#include <limits>

#include "base/timeutil.h"

namespace intui_gui {

struct IDC_TimerEntry : T_ListNode {
  IDC_TimerHandle* handle;  // not counted: the handle removes its entry
  double interval;
  uint8_t one_shot;
  double due;
};

struct IDC_TimerList {
  T_List entries;
  IDC_MemPool* pool;
};

namespace {

constexpr size_t kListPoolHint = 4096;

IDC_TimerEntry* First(IDC_TimerList* list) {
  return static_cast<IDC_TimerEntry*>(list->entries.Next(nullptr));
}

// Inserts behind every entry due at the same time or earlier.
void InsertByDue(IDC_TimerList* list, IDC_TimerEntry* entry) {
  for (T_ListNode* node = list->entries.Next(nullptr); node != nullptr;
       node = list->entries.Next(node)) {
    if (static_cast<IDC_TimerEntry*>(node)->due > entry->due) {
      entry->succ = node;
      entry->pred = node->pred;
      node->pred->succ = entry;
      node->pred = entry;
      return;
    }
  }
  list->entries.AddTail(entry);
}

void FreeEntry(IDC_TimerList* list, IDC_TimerEntry* entry) {
  T_List::Remove(entry);
  PoolFreeMem(list->pool, entry);
}

// A repeating timer whose interval is not positive would be due again at
// once and keep the firing loop busy for ever: it comes due on the next
// call instead (the clock must have moved on).
double NextAfter(double now) { return std::nextafter(now, std::numeric_limits<double>::infinity()); }

}  // namespace

void* ListNodeData(T_ListNode** node) {
  if (node == nullptr || *node == nullptr) return nullptr;
  return reinterpret_cast<unsigned char*>(*node) + sizeof(T_ListNode);
}

IDC_TimerHandle::~IDC_TimerHandle() {
  if (!pending_ || list_ == nullptr) return;
  for (T_ListNode* node = list_->entries.Next(nullptr); node != nullptr;
       node = list_->entries.Next(node)) {
    auto* entry = static_cast<IDC_TimerEntry*>(node);
    if (entry->handle == this) {
      FreeEntry(list_, entry);
      break;
    }
  }
}

void IDC_TimerHandle::Dispose() { delete this; }
bool IDC_TimerHandle::Query() { return false; }

uint8_t IDC_TimerHandle::SetEnabled(uint8_t enabled) {
  const uint8_t previous = enabled_;
  enabled_ = enabled;
  return previous;
}

IDC_TimerQueue::IDC_TimerQueue() {
  for (IDC_TimerList*& list : lists_) {
    list = new IDC_TimerList;
    list->entries.Init();
    list->pool = NewMemPool(nullptr, kListPoolHint, 0);
  }
}

IDC_TimerQueue::~IDC_TimerQueue() {
  EndLiveTokens(this);
  for (int32_t i = kTimerListCount - 1; i >= 0; --i) {
    IDC_TimerList* list = lists_[i];
    while (T_ListNode* node = list->entries.RemHead()) {
      auto* entry = static_cast<IDC_TimerEntry*>(node);
      // The handle may be released after the queue is gone: it must not
      // look for its entry in freed memory then.
      entry->handle->pending_ = 0;
      entry->handle->list_ = nullptr;
      PoolFreeMem(list->pool, entry);
    }
    DeleteMemPool(list->pool);
    delete list;
  }
}

double IDC_TimerQueue::Now() { return IDL_ClockSeconds(); }

IDC_TimerRef* IDC_TimerQueue::AddTimer(IDC_TimerRef* holder, const IDC_TimerRequest* request) {
  holder->Reset();
  if (request->list < 0 || request->list >= kTimerListCount) return holder;
  IDC_TimerList* list = lists_[request->list];
  const double now = Now();
  auto* entry =
      static_cast<IDC_TimerEntry*>(PoolAllocMem(list->pool, sizeof(IDC_TimerEntry), kMemClear));
  if (entry == nullptr) return holder;
  auto* handle = new IDC_TimerHandle(list, request->listener);
  if (handle == nullptr) {
    PoolFreeMem(list->pool, entry);
    return holder;
  }
  entry->handle = handle;
  entry->interval = request->interval;
  entry->one_shot = request->one_shot;
  entry->due = now + request->interval;
  InsertByDue(list, entry);
  holder->Reset(handle);
  return holder;
}

uint8_t IDC_TimerQueue::FireTimers(int32_t index) {
  if (index < 0 || index >= kTimerListCount || holds_[index] != 0) return 0;
  IDC_TimerList* list = lists_[index];
  const double now = Now();
  // A listener may end the window that owns this queue, and the queue with
  // it: the walk ends there.
  const T_LiveToken alive(this);
  while (IDC_TimerEntry* entry = First(list)) {
    if (!(now >= entry->due)) break;
    IDC_TimerHandle* handle = entry->handle;
    if (handle->enabled_ && handle->listener_ != nullptr) {
      uint8_t scratch = 0;
      handle->listener_->Sync(&scratch);
      if (!alive) return 0;
      // The listener may have released its handle, and with it the entry.
      entry = First(list);
      if (entry == nullptr || entry->handle != handle) {
        if (index == kTimerListIdle) break;
        continue;
      }
    }
    if (entry->one_shot) {
      handle->pending_ = 0;
      FreeEntry(list, entry);
    } else {
      T_List::Remove(entry);
      if (entry->interval <= 0.0) {
        entry->due = NextAfter(now);
      } else if (index == kTimerListIdle) {
        entry->due = now + entry->interval;
      } else {
        // Missed periods are skipped, not fired.
        while (!(entry->due > now)) entry->due += entry->interval;
      }
      InsertByDue(list, entry);
    }
    if (index == kTimerListIdle) {
      IDC_TimerEntry* next = First(list);
      return (next != nullptr && now >= next->due) ? 1 : 0;
    }
  }
  return 0;
}

uint8_t IDC_TimerQueue::HoldTimers(const IDC_HoldRequest* request) {
  const int32_t index = request->list;
  if (index < 0 || index >= kTimerListCount) return 1;
  if (request->operation == kTimerHold) {
    ++holds_[index];
  } else if (request->operation == kTimerRelease) {
    // A release without a hold leaves the count at 0 instead of wrapping
    // it into a hold that never ends.
    if (holds_[index] == 0) return 1;
    if (--holds_[index] == 0 && index == kTimerListTick2) FireTimers(kTimerListTick2);
  }
  return 1;
}

int32_t IDC_TimerQueue::HoldCount(int32_t list) const { return holds_[list]; }

int32_t IDC_TimerQueue::EntryCount(int32_t index) const {
  int32_t count = 0;
  for (T_ListNode* node = lists_[index]->entries.Next(nullptr); node != nullptr;
       node = lists_[index]->entries.Next(node)) {
    ++count;
  }
  return count;
}

}  // namespace intui_gui
