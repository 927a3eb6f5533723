#include "gui/live_token.h"

namespace intui_gui {
namespace {

// The innermost token first. A token leaves the chain when its dispatch
// unwinds, in any order (tokens of one frame end in reverse, but a frame may
// hold several on one object).
thread_local T_LiveToken* t_innermost = nullptr;

}  // namespace

T_LiveToken::T_LiveToken(const void* object)
    : object_(object), next_(t_innermost), previous_(nullptr) {
  if (next_ != nullptr) next_->previous_ = this;
  t_innermost = this;
}

T_LiveToken::~T_LiveToken() {
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    t_innermost = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
}

void EndLiveTokens(const void* object) {
  if (object == nullptr) return;
  for (T_LiveToken* token = t_innermost; token != nullptr; token = token->next_) {
    if (token->object_ == object) token->object_ = nullptr;
  }
}

int LiveTokenCount() {
  int count = 0;
  for (const T_LiveToken* token = t_innermost; token != nullptr; token = token->next_) ++count;
  return count;
}

}  // namespace intui_gui
