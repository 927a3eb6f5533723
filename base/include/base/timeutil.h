// Times and clocks of the base library.
//
// Times are counted in 100-nanosecond ticks or in seconds since 1970-01-01
// 00:00. "Local" times are the local wall-clock time counted as if it were
// UTC (GetLocalTime converted with SystemTimeToFileTime).
#ifndef BASE_TIMEUTIL_H_
#define BASE_TIMEUTIL_H_

#include <windows.h>

#include <cstdint>

// FILETIME ticks (since 1601) at 1970-01-01 00:00.
constexpr int64_t kUnixEpochFileTime = 116444736000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

// Ticks since 1970 of a FILETIME.
int64_t FileTimeToUnix100ns(const FILETIME& file_time);
// The same in seconds (ticks x 1e-7).
double FileTimeToUnixSeconds(const FILETIME& file_time);
// ticks x 1e-7.
double IDL_TicksToSeconds(int64_t ticks);

// The current local time in whole seconds since 1970, rounded to the nearest
// second; also stored through `out` when it is given.
int64_t IDL_LocalTimeSeconds(int64_t* out = nullptr);
// The current local time in seconds since 1970.
double IDL_LocalTimeDouble();

// GetTickCount x 0.001 (GetTickCount found in kernel32 by name on the first
// call); 0 when it cannot be found.
double IDL_TickSeconds();

// Seconds from an arbitrary origin: the performance counter when it answers
// with a frequency other than 0, else GetTickCount x 0.001. The choice is made
// once, at start-up.
double IDL_ClockSeconds();

// GetLastError.
uint32_t IDL_LastError();

// A seconds clock that reads the local time only at its start and when the
// millisecond tick counter wraps: base = local time - ticks x 0.001, and
// every reading answers base + ticks x 0.001. The counter only ever goes
// down when it wraps, so a tick value lower than the previous reading first
// takes the base again from the local time. Only differences of its readings
// are meaningful. Not locked.
class T_TickClock {
 public:
  using TickSource = DWORD(WINAPI*)();
  using LocalTimeSource = double (*)();

  T_TickClock(TickSource ticks, LocalTimeSource local_time)
      : ticks_(ticks), local_time_(local_time) {}

  double Seconds();

 private:
  TickSource ticks_;
  LocalTimeSource local_time_;
  bool started_ = false;
  DWORD last_ = 0;
  double base_ = 0.0;
};

// The library clock: a T_TickClock on GetTickCount (looked up in kernel32 by
// name; reads 0 when it cannot be found) and IDL_LocalTimeDouble. It has no
// failure.
double TickClockSeconds();

#endif  // BASE_TIMEUTIL_H_
