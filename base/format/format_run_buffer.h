// Gathers what one conversion sends into runs, so that a sink with a run form
// is called once per conversion rather than once per character.
#ifndef BASE_FORMAT_FORMAT_RUN_BUFFER_H_
#define BASE_FORMAT_FORMAT_RUN_BUFFER_H_

#include <cstring>

#include "base/format.h"

namespace format_detail {

class RunBuffer {
 public:
  explicit RunBuffer(T_FormatContext* context) : context_(context) {}
  ~RunBuffer() { Flush(); }
  RunBuffer(const RunBuffer&) = delete;
  RunBuffer& operator=(const RunBuffer&) = delete;

  void Put(char c) {
    if (used_ == sizeof bytes_) Flush();
    bytes_[used_++] = c;
  }
  void Put(const char* bytes, size_t n) {
    if (n > sizeof bytes_ - used_) {
      Flush();
      if (n >= sizeof bytes_) {
        context_->PutRun(bytes, n);
        return;
      }
    }
    std::memcpy(bytes_ + used_, bytes, n);
    used_ += n;
  }
  void Repeat(char c, size_t n) {
    while (n) {
      if (used_ == sizeof bytes_) Flush();
      const size_t room = sizeof bytes_ - used_;
      const size_t k = n < room ? n : room;
      std::memset(bytes_ + used_, c, k);
      used_ += k;
      n -= k;
    }
  }
  // Sends what has gathered; needed before the context is used directly.
  void Flush() {
    context_->PutRun(bytes_, used_);
    used_ = 0;
  }

 private:
  T_FormatContext* context_;
  size_t used_ = 0;
  char bytes_[128];
};

}  // namespace format_detail

#endif  // BASE_FORMAT_FORMAT_RUN_BUFFER_H_
