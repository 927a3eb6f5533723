// A timer callback record of the canvas gadget and its controller: the
// owner, the owner's operation and an id (-1), and the counted handle of
// the running timer. Releasing the handle stops the timer.
#ifndef CANVAS_MEMBER_TIMER_H_
#define CANVAS_MEMBER_TIMER_H_

#include <cstdint>

#include "canvas/input_scope.h"
#include "gui/timer_queue.h"

namespace canvas_ns {

template <class Owner>
class T_MemberTimer : public intui_msg::IDC_GuiSignature {
 public:
  using T_Callback = void (Owner::*)();
  T_MemberTimer(Owner* owner, T_Callback callback) : owner_(owner), callback_(callback) {}

  uint8_t Sync(uint8_t* flag) override {
    if (one_shot_) handle_.Reset();
    const uint8_t answer = flag != nullptr ? *flag : 0;
    // The queue may be a toolkit window's: this is then the entry of input.
    T_InputScope scope;
    (owner_->*callback_)();
    return answer;
  }
  // Replaces a running timer; false (and nothing running) without a queue
  // or when the queue cannot take the timer.
  bool Start(intui_gui::IDC_TimerQueue* queue, double interval, bool one_shot) {
    handle_.Reset();
    one_shot_ = one_shot;
    if (queue == nullptr) return false;
    intui_gui::IDC_TimerRequest request{interval, this, intui_gui::kTimerListTick1,
                                        static_cast<uint8_t>(one_shot ? 1 : 0)};
    queue->AddTimer(&handle_, &request);
    return static_cast<bool>(handle_);
  }
  void Stop() { handle_.Reset(); }
  bool Running() const { return static_cast<bool>(handle_); }
  int32_t Id() const { return id_; }

 private:
  Owner* owner_;
  T_Callback callback_;
  int32_t id_ = -1;
  bool one_shot_ = false;
  intui_gui::IDC_TimerRef handle_;
};

}  // namespace canvas_ns

#endif  // CANVAS_MEMBER_TIMER_H_
