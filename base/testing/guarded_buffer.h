// Test buffers that end right in front of an inaccessible page.
//
// Whatever a test places in a GuardedBuffer sits at its very end: the byte
// after it belongs to a PAGE_NOACCESS page, so a parser that reads one byte
// past a terminator, or a writer that stores one byte past the size it was
// given, faults at once instead of silently touching a neighbour. The bytes
// in front of the placed region are filled with a known pattern, so a write
// in front of the start shows as a changed pattern (FrontIntact).
// FinishesWithoutFault turns such a fault into a failed check of the case at
// hand instead of the end of the test program (the program links base_seh).
#ifndef BASE_TESTING_GUARDED_BUFFER_H
#define BASE_TESTING_GUARDED_BUFFER_H

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

#include "base/seh.h"

namespace base_testing {

// Runs `work`; false when it raised an access violation or overflowed its
// stack. Other exceptions pass on.
template <class F>
bool FinishesWithoutFault(F&& work) {
  return seh_ns::Guarded(std::forward<F>(work), [](EXCEPTION_POINTERS* pointers) -> LONG {
    const DWORD code = pointers->ExceptionRecord->ExceptionCode;
    return code == EXCEPTION_ACCESS_VIOLATION || code == EXCEPTION_STACK_OVERFLOW
               ? EXCEPTION_EXECUTE_HANDLER
               : EXCEPTION_CONTINUE_SEARCH;
  });
}

class GuardedBuffer {
 public:
  static constexpr unsigned char kFrontFill = 0xA5;
  // What an output region holds before the code under test writes to it.
  static constexpr unsigned char kOutputFill = 0xCD;

  // Room for at most `capacity` bytes in front of the guard page.
  explicit GuardedBuffer(size_t capacity) {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t data_pages = (capacity + page - 1) / page + 1;
    const size_t total = (data_pages + 1) * page;
    base_ = static_cast<char*>(
        VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base_ == nullptr) return;
    DWORD old;
    if (!VirtualProtect(base_ + data_pages * page, page, PAGE_NOACCESS, &old)) {
      VirtualFree(base_, 0, MEM_RELEASE);
      base_ = nullptr;
      return;
    }
    end_ = base_ + data_pages * page;
    capacity_ = data_pages * page;
  }
  ~GuardedBuffer() {
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
  }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  bool ok() const { return base_ != nullptr; }
  size_t capacity() const { return capacity_; }
  // The first byte of the guard page.
  const char* end() const { return end_; }

  // The last `size` bytes before the guard page, filled with kOutputFill;
  // everything in front of them holds kFrontFill. A size of 0 gives the
  // guard page's own address: any write through it faults.
  char* Output(size_t size) { return Region(size, kOutputFill); }

  // `length` bytes of `data` (no terminator) at the very end.
  char* PlaceBytes(const void* data, size_t length) {
    char* at = Region(length, kOutputFill);
    if (at != nullptr && length != 0) memcpy(at, data, length);
    return at;
  }

  // A text with its terminator at the very end: reading one byte past the
  // terminator faults.
  char* PlaceText(const std::string& text) {
    return PlaceBytes(text.c_str(), text.size() + 1);
  }

  // A UTF-16 text with its terminating unit at the very end.
  wchar_t* PlaceWide(const std::wstring& text) {
    return reinterpret_cast<wchar_t*>(
        PlaceBytes(text.c_str(), (text.size() + 1) * sizeof(wchar_t)));
  }

  // Whether the bytes in front of the last region still hold kFrontFill.
  bool FrontIntact() const {
    if (region_ == nullptr) return true;
    for (const char* p = base_; p < region_; ++p) {
      if (static_cast<unsigned char>(*p) != kFrontFill) return false;
    }
    return true;
  }

  // Whether a terminator lies in the `size` bytes before the guard page.
  bool TerminatedWithin(size_t size) const {
    return size <= capacity_ && memchr(end_ - size, 0, size) != nullptr;
  }

 private:
  char* Region(size_t size, unsigned char fill) {
    if (base_ == nullptr || size > capacity_) return nullptr;
    region_ = end_ - size;
    memset(base_, kFrontFill, static_cast<size_t>(region_ - base_));
    memset(region_, fill, size);
    return region_;
  }

  char* base_ = nullptr;
  char* end_ = nullptr;
  char* region_ = nullptr;
  size_t capacity_ = 0;
};

}  // namespace base_testing

#endif  // BASE_TESTING_GUARDED_BUFFER_H
