/*
 * Provides the locks and the scratch buffer that the framework's code holds by scope. Each guard
 * acquires in its constructor and releases in its destructor, or earlier through Unlock().
 * TStackBuffer serves small sizes from inside itself and larger ones from the heap.
 */
#include "tessark/guards.h"

#include <cstdlib>

namespace Korval::Tessark {

namespace {

class FrameworkSection {
 public:
  FrameworkSection() { InitializeCriticalSection(&section_); }
  ~FrameworkSection() { DeleteCriticalSection(&section_); }
  FrameworkSection(const FrameworkSection&) = delete;
  FrameworkSection& operator=(const FrameworkSection&) = delete;
  CRITICAL_SECTION* get() { return &section_; }

 private:
  CRITICAL_SECTION section_;
};

}  // namespace

CRITICAL_SECTION* FrameworkCriticalSection() {
  // Built on the first call, so code that runs during static initialization can already use the
  // lock.
  static FrameworkSection section;
  return section.get();
}

TCriticalSectionGuard::TCriticalSectionGuard(CRITICAL_SECTION* section) : section_(section), locked_(true) {
  EnterCriticalSection(section_);
}

TCriticalSectionGuard::~TCriticalSectionGuard() { Unlock(); }

void TCriticalSectionGuard::Unlock() {
  if (!locked_) return;
  locked_ = false;
  LeaveCriticalSection(section_);
}

// Not re-entrant: a second guard on the same word in one thread would spin forever.
TSpinLockGuard::TSpinLockGuard(volatile LONG* word) : word_(word), locked_(true) {
  while (InterlockedCompareExchange(word_, 1, 0) != 0) YieldProcessor();
}

TSpinLockGuard::~TSpinLockGuard() { Unlock(); }

void TSpinLockGuard::Unlock() {
  if (!locked_) return;
  locked_ = false;
  InterlockedExchange(word_, 0);
}

HRESULT TStackBuffer::Alloc(int64_t size) {
  if (size == size_ && data_ != nullptr) return S_OK;
  if (size < 0) return E_INVALIDARG;
  // From here on the old contents are lost, even when malloc fails; a negative size returned
  // before this and left them alone.
  Free();
  if (size <= kInlineSize) {
    data_ = inline_;
  } else {
    data_ = malloc(static_cast<size_t>(size));
    if (data_ == nullptr) return E_OUTOFMEMORY;
  }
  size_ = size;
  return S_OK;
}

void TStackBuffer::Free() {
  if (data_ != nullptr && data_ != inline_) free(data_);
  data_ = nullptr;
  size_ = 0;
}

}  // namespace Korval::Tessark
