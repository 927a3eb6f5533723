// A stand-in library's log of the calls it was asked, guarded by its own
// lock so that the library's exports can each be one line: add a formatted
// line, read the log back, forget it, and script failures of named calls.
// The reading side (a test) splits the log into its lines.
#ifndef STANDIN_CALL_LOG_H
#define STANDIN_CALL_LOG_H

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "standin/call_record.h"

namespace standin_bytes {

class T_CallLog {
 public:
  // `file_variable`: the environment variable that may name a file to which
  // every line is appended as well.
  explicit T_CallLog(const char* file_variable) {
    InitializeCriticalSection(&lock_);
    record_.UseFileOf(file_variable);
  }
  ~T_CallLog() { DeleteCriticalSection(&lock_); }
  T_CallLog(const T_CallLog&) = delete;
  T_CallLog& operator=(const T_CallLog&) = delete;

  __attribute__((format(printf, 2, 3))) void Add(const char* format, ...) {
    char text[2048];
    va_list values;
    va_start(values, format);
    vsnprintf(text, sizeof text, format, values);
    va_end(values);
    Locked lock(this);
    record_.Add(text);
  }
  int32_t Read(char* buffer, int32_t size) {
    Locked lock(this);
    return record_.Read(buffer, size);
  }
  void Clear() {
    Locked lock(this);
    record_.Clear();
  }
  void Fail(const char* name, int32_t count) {
    Locked lock(this);
    record_.Fail(name ? name : "", count);
  }
  bool Failing(const char* name) {
    Locked lock(this);
    return record_.Failing(name);
  }

 private:
  class Locked {
   public:
    explicit Locked(T_CallLog* log) : log_(log) { EnterCriticalSection(&log_->lock_); }
    ~Locked() { LeaveCriticalSection(&log_->lock_); }

   private:
    T_CallLog* log_;
  };

  CRITICAL_SECTION lock_;
  T_CallRecord record_;
};

// The lines of a log read through a stand-in's read export (which answers
// the size it needs and fills a buffer that holds the whole log).
inline std::vector<std::string> ReadLogLines(int32_t (*read)(char* buffer, int32_t size)) {
  std::vector<std::string> lines;
  const int32_t size = read(nullptr, 0);
  if (size <= 0) return lines;
  std::string text(static_cast<size_t>(size), '\0');
  if (read(text.data(), size) != size) return lines;
  text.resize(static_cast<size_t>(size - 1));
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

}  // namespace standin_bytes

#endif  // STANDIN_CALL_LOG_H
