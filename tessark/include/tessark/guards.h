// The framework's locks and its stack buffer.
#ifndef TESSARK_GUARDS_H_
#define TESSARK_GUARDS_H_

#include <windows.h>

#include <cstdint>

namespace Korval::Tessark {

// The one process-wide framework critical section (the global singleton and
// other process-wide state). Taken before any spin lock, never after.
CRITICAL_SECTION* FrameworkCriticalSection();

// Holds a critical section until the end of its scope (or Unlock).
class TCriticalSectionGuard {
 public:
  explicit TCriticalSectionGuard(CRITICAL_SECTION* section);
  ~TCriticalSectionGuard();
  TCriticalSectionGuard(const TCriticalSectionGuard&) = delete;
  TCriticalSectionGuard& operator=(const TCriticalSectionGuard&) = delete;
  void Unlock();

 private:
  CRITICAL_SECTION* section_;
  bool locked_;
};

// A 32-bit lock word, 0 free and 1 held, taken by compare-exchange of 0 to 1
// until it succeeds. Not recursive: a thread never takes one twice.
class TSpinLockGuard {
 public:
  explicit TSpinLockGuard(volatile LONG* word);
  ~TSpinLockGuard();
  TSpinLockGuard(const TSpinLockGuard&) = delete;
  TSpinLockGuard& operator=(const TSpinLockGuard&) = delete;
  void Unlock();

 private:
  volatile LONG* word_;
  bool locked_;
};

// A byte buffer on the stack that goes to the heap only above 1024 bytes.
class TStackBuffer {
 public:
  static constexpr int64_t kInlineSize = 1024;

  TStackBuffer() = default;
  ~TStackBuffer() { Free(); }
  TStackBuffer(const TStackBuffer&) = delete;
  TStackBuffer& operator=(const TStackBuffer&) = delete;

  // S_OK at once when the size is the current one; E_INVALIDARG for a
  // negative size; E_OUTOFMEMORY without a heap block. A heap block of
  // another size is given back first. The contents are not kept.
  HRESULT Alloc(int64_t size);
  void Free();

  void* Data() const { return data_; }
  int64_t Size() const { return size_; }
  bool IsInline() const { return data_ == inline_; }

 private:
  unsigned char inline_[kInlineSize];
  void* data_ = nullptr;
  int64_t size_ = 0;
};

}  // namespace Korval::Tessark

#endif  // TESSARK_GUARDS_H_
