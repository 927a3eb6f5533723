/*
 * One binary search serves lookups and inserts. It yields either the number's index or the place
 * where it belongs, so each caller compares the pair found there before using it.
 */
#include "notify/command_table.h"

#include <cstring>

#include "core/errors.h"
#include "notify/notify_memory.h"

namespace database {

int32_t T_CommandTable::LowerBound(int32_t command) const {
  int32_t low = 0;
  int32_t high = count_;
  while (low < high) {
    // With numbers 2, 5, 9 and command 6, middle is 1, then 2, and the search ends at 2, just
    // before 9.
    int32_t middle = low + (high - low) / 2;
    if (pairs_[middle].command < command) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

bool T_CommandTable::Holds(int32_t command) const {
  int32_t at = LowerBound(command);
  return at < count_ && pairs_[at].command == command;
}

uint8_t T_CommandTable::Flag(int32_t command) const {
  int32_t at = LowerBound(command);
  return at < count_ && pairs_[at].command == command ? pairs_[at].flag : 0;
}

void T_CommandTable::Set(int32_t command, uint8_t flag) {
  int32_t at = LowerBound(command);
  if (at < count_ && pairs_[at].command == command) {
    pairs_[at].flag = flag;
    return;
  }
  auto* grown = static_cast<T_CommandFlag*>(
      NotifyMemAlloc(sizeof(T_CommandFlag) * static_cast<size_t>(count_ + 1)));
  if (grown == nullptr) ThrowDatabaseError(kErrGeneral);
  // An empty table has a null array, which memcpy must not get even for zero bytes.
  if (at > 0) std::memcpy(grown, pairs_, sizeof(T_CommandFlag) * at);
  grown[at].command = command;
  grown[at].flag = flag;
  if (at < count_) {
    std::memcpy(grown + at + 1, pairs_ + at, sizeof(T_CommandFlag) * (count_ - at));
  }
  // Both copies read the old array, so it goes only now.
  NotifyMemFree(pairs_);
  pairs_ = grown;
  ++count_;
}

void T_CommandTable::Clear() {
  NotifyMemFree(pairs_);
  pairs_ = nullptr;
  count_ = 0;
}

}  // namespace database
