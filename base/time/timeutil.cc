// File times, local times and the seconds clocks.
#include "base/timeutil.h"

#include "base/entry_point.h"

namespace {

using TickCountFunction = decltype(&::GetTickCount);
using PerformanceFunction = decltype(&::QueryPerformanceCounter);

// GetTickCount found by name, once.
TickCountFunction TickCount() {
  static const TickCountFunction found = BIND_ENTRY_POINT(GetModuleHandleA("kernel32"), GetTickCount);
  return found;
}

int64_t LocalTimeTicks() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file_time;
  if (!SystemTimeToFileTime(&now, &file_time)) return 0;
  return FileTimeToUnix100ns(file_time);
}

// The seconds clock, chosen once: the performance counter when it and its
// frequency answer and the frequency is not 0, else the tick count.
class SecondsClock {
 public:
  SecondsClock() {
    counter_ = BIND_ENTRY_POINT(GetModuleHandleA("kernel32"), QueryPerformanceCounter);
    LARGE_INTEGER count;
    LARGE_INTEGER frequency;
    if (counter_ != nullptr && counter_(&count) && QueryPerformanceFrequency(&frequency) &&
        frequency.QuadPart != 0) {
      scale_ = 1.0 / static_cast<double>(frequency.QuadPart);
    } else {
      counter_ = nullptr;
    }
  }

  double Read() const {
    if (counter_ != nullptr) {
      LARGE_INTEGER count;
      counter_(&count);
      return static_cast<double>(static_cast<uint64_t>(count.QuadPart)) * scale_;
    }
    return GetTickCount() * 0.001;
  }

 private:
  PerformanceFunction counter_ = nullptr;
  double scale_ = 0.0;
};

const SecondsClock& Clock() {
  static const SecondsClock clock;
  return clock;
}

// Chooses the clock during start-up and reads it once, as the first reading
// of a counter can be slow.
const double g_first_clock_reading = Clock().Read();

DWORD WINAPI LibraryTicks() {
  TickCountFunction ticks = TickCount();
  return ticks != nullptr ? ticks() : 0;
}

}  // namespace

int64_t FileTimeToUnix100ns(const FILETIME& file_time) {
  uint64_t ticks = (static_cast<uint64_t>(file_time.dwHighDateTime) << 32) | file_time.dwLowDateTime;
  return static_cast<int64_t>(ticks) - kUnixEpochFileTime;
}

double FileTimeToUnixSeconds(const FILETIME& file_time) {
  return IDL_TicksToSeconds(FileTimeToUnix100ns(file_time));
}

double IDL_TicksToSeconds(int64_t ticks) { return static_cast<double>(ticks) * 1e-7; }

int64_t IDL_LocalTimeSeconds(int64_t* out) {
  int64_t seconds = (LocalTimeTicks() + kTicksPerSecond / 2) / kTicksPerSecond;
  if (out != nullptr) *out = seconds;
  return seconds;
}

double IDL_LocalTimeDouble() { return IDL_TicksToSeconds(LocalTimeTicks()); }

double IDL_TickSeconds() {
  TickCountFunction ticks = TickCount();
  return ticks != nullptr ? ticks() * 0.001 : 0.0;
}

double IDL_ClockSeconds() {
  (void)g_first_clock_reading;
  return Clock().Read();
}

uint32_t IDL_LastError() { return GetLastError(); }

double T_TickClock::Seconds() {
  DWORD ticks = ticks_();
  // Comparing with the previous reading, not with the lowest one ever seen,
  // catches every wrap: after a first wrap the lowest value is near 0 and a
  // later wrap would hardly ever fall below it, so the readings would jump
  // back by 2^32 ms and due times would lie weeks ahead.
  if (!started_ || ticks < last_) {
    // First reading, or the counter wrapped: set the base onto the local time.
    started_ = true;
    base_ = local_time_() - ticks * 0.001;
  }
  last_ = ticks;
  return base_ + ticks * 0.001;
}

double TickClockSeconds() {
  static T_TickClock clock(LibraryTicks, IDL_LocalTimeDouble);
  return clock.Seconds();
}
