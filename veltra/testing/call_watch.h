// Test support for export tests that let callers' code loose on the library:
// FaultWatch counts the faults raised in the process with a vectored
// handler, which sees them before an export's guard turns them into code 1
// (the guard of the DLL, which a test cannot replace); CallWatchdog bounds
// the time of each library call, so that a library left damaged fails the
// test program instead of hanging the suite.
#ifndef VELTRA_TESTING_CALL_WATCH_H_
#define VELTRA_TESTING_CALL_WATCH_H_

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace veltra_test {

class FaultWatch {
 public:
  FaultWatch() : handler_(AddVectoredExceptionHandler(1, Count)) { count_ = 0; }
  ~FaultWatch() { RemoveVectoredExceptionHandler(handler_); }
  FaultWatch(const FaultWatch&) = delete;
  FaultWatch& operator=(const FaultWatch&) = delete;

  // Faults seen since the last Take, and then forgotten.
  int Take() { return count_.exchange(0); }
  // The first fault seen: its code, and its module and offset there.
  static std::string First() {
    char module[MAX_PATH] = "?";
    HMODULE handle = nullptr;
    const void* address = first_address_.load();
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<const char*>(address), &handle)) {
      GetModuleFileNameA(handle, module, sizeof module);
    }
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "code 0x%08lX in %s at +0x%llX", first_code_.load(), module,
                  static_cast<unsigned long long>(static_cast<const char*>(address) -
                                                  reinterpret_cast<const char*>(handle)));
    return text;
  }

 private:
  static LONG CALLBACK Count(EXCEPTION_POINTERS* pointers) {
    // Error-severity codes only: access violations and their kind. A C++
    // throw and the debugger output are exceptions too, of other severities.
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if ((record->ExceptionCode & 0xF0000000u) == 0xC0000000u && count_++ == 0) {
      first_code_ = record->ExceptionCode;
      first_address_ = record->ExceptionAddress;
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  static inline std::atomic<int> count_{0};
  static inline std::atomic<unsigned long> first_code_{0};
  static inline std::atomic<const void*> first_address_{nullptr};
  void* handler_;
};

// Runs each call on the caller's thread (the library is used from one thread
// at a time) while a thread of its own watches the clock: a call that has
// not returned when its time is up ends the process at once with exit code
// 3, after saying which call it was. Nothing else can be done for a thread
// that spins inside the library; a normal exit would run the library's
// cleanup on the damaged tree.
class CallWatchdog {
 public:
  explicit CallWatchdog(std::chrono::milliseconds limit) : limit_(limit), watcher_([this] { Watch(); }) {}
  ~CallWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    watcher_.join();
  }
  CallWatchdog(const CallWatchdog&) = delete;
  CallWatchdog& operator=(const CallWatchdog&) = delete;

  template <class Call>
  auto operator()(const std::string& what, Call&& call) -> decltype(call()) {
    Arm(what);
    struct Disarm {
      CallWatchdog* dog;
      ~Disarm() { dog->Arm(std::string()); }
    } disarm{this};
    return call();
  }

 private:
  // An empty text disarms.
  void Arm(const std::string& what) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      what_ = what;
      deadline_ = std::chrono::steady_clock::now() + limit_;
      ++call_;
    }
    changed_.notify_all();
  }

  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      if (what_.empty()) {
        changed_.wait(lock);
        continue;
      }
      const unsigned long long call = call_;
      if (changed_.wait_until(lock, deadline_, [&] { return stop_ || call_ != call; })) continue;
      std::fprintf(stderr, "\nA library call did not return within %lld ms: %s\n",
                   static_cast<long long>(limit_.count()), what_.c_str());
      std::fflush(stderr);
      std::fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 3);
    }
  }

  const std::chrono::milliseconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::string what_;
  std::chrono::steady_clock::time_point deadline_;
  unsigned long long call_ = 0;
  std::thread watcher_;
};

}  // namespace veltra_test

#endif  // VELTRA_TESTING_CALL_WATCH_H_
