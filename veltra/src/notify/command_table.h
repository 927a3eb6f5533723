// Sorted command tables: the notify pool's multicast table and each
// notification's command-enable set.
//
// Pairs {command number, flag} in ascending order of the number, in an array
// of exactly the needed length: a lookup is a binary search, and setting an
// absent number grows the array by one entry at the number's sorted place.
#ifndef VELTRA_SRC_NOTIFY_COMMAND_TABLE_H_
#define VELTRA_SRC_NOTIFY_COMMAND_TABLE_H_

#include <cstdint>

#include "base/check.h"

namespace database {

struct T_CommandFlag {
  int32_t command;
  uint8_t flag;
};

class T_CommandTable {
 public:
  T_CommandTable() = default;
  ~T_CommandTable() { Clear(); }
  T_CommandTable(const T_CommandTable&) = delete;
  T_CommandTable& operator=(const T_CommandTable&) = delete;

  bool IsEmpty() const { return count_ == 0; }
  int32_t Count() const { return count_; }
  const T_CommandFlag& At(int32_t index) const {
    BASE_DCHECK(index >= 0 && index < count_);
    return pairs_[index];
  }

  // The flag of `command`; 0 when the table does not hold it.
  uint8_t Flag(int32_t command) const;
  // True when the table holds `command`.
  bool Holds(int32_t command) const;
  // Overwrites the flag of a present number or inserts the pair. Raises
  // internal code 1 when memory cannot be had (the table is then unchanged).
  void Set(int32_t command, uint8_t flag);
  // Releases the array; the table is empty afterwards.
  void Clear();

 private:
  // Index of the first pair whose number is not below `command`.
  int32_t LowerBound(int32_t command) const;

  T_CommandFlag* pairs_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace database

#endif  // VELTRA_SRC_NOTIFY_COMMAND_TABLE_H_
