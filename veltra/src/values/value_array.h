// The storage of the vector kinds: an exact-size array of elements in the
// default pool. Every change of length takes a new block of exactly the new
// count and gives the old one back, so no pointer into the elements survives
// such a change; overwriting inside the array works in place.
#ifndef VELTRA_SRC_VALUES_VALUE_ARRAY_H_
#define VELTRA_SRC_VALUES_VALUE_ARRAY_H_

#include <cstdint>
#include <cstring>
#include <new>

#include "base/mempool.h"
#include "core/errors.h"

namespace database {

template <class E>
class T_ValueArray {
 public:
  T_ValueArray() : pool_(DefaultPool()) {}
  ~T_ValueArray() { Clear(); }
  T_ValueArray(const T_ValueArray&) = delete;
  T_ValueArray& operator=(const T_ValueArray&) = delete;

  int32_t Count() const { return count_; }
  const E* Data() const { return data_; }

  // n elements from data (zeros when data is null) before the element at
  // position; n of 0 or less does nothing.
  void Insert(int32_t position, const E* data, int32_t n) {
    if (n <= 0) return;
    E* block = NewBlock(int64_t{count_} + n);
    Copy(block, data_, position);
    Fill(block + position, data, n);
    Copy(block + position + n, data_ + position, count_ - position);
    Replace(block, count_ + n);
  }
  void InsertZeros(int32_t position, int32_t n) { Insert(position, nullptr, n); }

  // Elements position to position + n - 1 become the n elements from data
  // (zeros when null); the array grows to exactly position + n when that
  // exceeds the count.
  void Overwrite(int32_t position, const E* data, int32_t n) {
    if (n <= 0) return;
    const int64_t end = int64_t{position} + n;
    if (end <= count_) {
      Fill(data_ + position, data, n);
      return;
    }
    E* block = NewBlock(end);
    Copy(block, data_, position);
    Fill(block + position, data, n);
    Replace(block, static_cast<int32_t>(end));
  }
  void OverwriteZeros(int32_t position, int32_t n) { Overwrite(position, nullptr, n); }

  // Removes n elements from position.
  void Erase(int32_t position, int32_t n) {
    if (n <= 0 || count_ == 0) return;
    const int32_t rest = count_ - n;
    if (rest <= 0) {
      Clear();
      return;
    }
    E* block = NewBlock(rest);
    Copy(block, data_, position);
    Copy(block + position, data_ + position + n, count_ - position - n);
    Replace(block, rest);
  }

  void Clear() {
    if (data_ != nullptr) pool_->Free(data_);
    data_ = nullptr;
    count_ = 0;
  }

  // The n elements from data (zeros when null) replace the whole value; n of
  // 0 or less leaves the array empty.
  void Assign(const E* data, int32_t n) {
    if (n <= 0) {
      Clear();
      return;
    }
    E* block = NewBlock(n);
    Fill(block, data, n);
    Replace(block, n);
  }

 private:
  // A block for count elements; counts beyond the 32-bit count field lie
  // outside any vector.
  E* NewBlock(int64_t count) {
    if (count > INT32_MAX) ThrowDatabaseError(kErrVectorRange);
    void* block = pool_->Alloc(static_cast<size_t>(count) * sizeof(E), 0);
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<E*>(block);
  }
  static void Copy(E* to, const E* from, int64_t n) {
    if (n > 0) std::memcpy(to, from, static_cast<size_t>(n) * sizeof(E));
  }
  static void Fill(E* to, const E* from, int32_t n) {
    if (from != nullptr) {
      std::memmove(to, from, static_cast<size_t>(n) * sizeof(E));
    } else {
      std::memset(to, 0, static_cast<size_t>(n) * sizeof(E));
    }
  }
  void Replace(E* block, int32_t count) {
    if (data_ != nullptr) pool_->Free(data_);
    data_ = block;
    count_ = count;
  }

  const IDC_MemPoolReference* pool_;
  E* data_ = nullptr;
  int32_t count_ = 0;
};

}  // namespace database

#endif  // VELTRA_SRC_VALUES_VALUE_ARRAY_H_
