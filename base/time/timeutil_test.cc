/*
 * Checks the time conversions against fixed calendar dates and the live clocks against Windows'
 * own readings. Live readings are compared within tolerances or between a reading taken before and
 * one taken after, because time moves on between two calls. The tick clock is instead driven
 * through global fake sources, so a counter wrap can be played without waiting for one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/timeutil.h"

namespace {

// Splits the count through uint64_t, so that the shift and the mask work on plain bits and the two
// halves join again to the same 64-bit value.
FILETIME FileTimeOf(int64_t ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

TEST(TimeTest, FileTimesCountFrom1970) {
  struct Case {
    WORD year, month, day, hour, minute, second, millisecond;
    int64_t ticks;
  };
  // Ticks are 100 ns units from 1970: one day is 86400 s * 10^7 = 864000000000, and half a second
  // before 1970 is -5000000.
  const Case cases[] = {
      {1970, 1, 1, 0, 0, 0, 0, 0},
      {1970, 1, 2, 0, 0, 0, 0, 864000000000LL},
      {2001, 9, 9, 1, 46, 40, 0, 10000000000000000LL},
      {2038, 1, 19, 3, 14, 8, 0, 21474836480000000LL},
      {1969, 12, 31, 23, 59, 59, 500, -5000000LL},
  };
  for (const Case& c : cases) {
    // The third field is the day of the week, which SystemTimeToFileTime ignores, so 0 serves for
    // every date.
    SYSTEMTIME st = {c.year, c.month, 0, c.day, c.hour, c.minute, c.second, c.millisecond};
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(FileTimeToUnix100ns(ft), c.ticks) << c.year;
    EXPECT_DOUBLE_EQ(FileTimeToUnixSeconds(ft), c.ticks * 1e-7) << c.year;

    // And back: the ticks name the same calendar time.
    SYSTEMTIME back;
    FILETIME again = FileTimeOf(c.ticks + kUnixEpochFileTime);
    ASSERT_TRUE(FileTimeToSystemTime(&again, &back));
    EXPECT_EQ(back.wYear, c.year);
    EXPECT_EQ(back.wDay, c.day);
    EXPECT_EQ(back.wSecond, c.second);
    EXPECT_EQ(back.wMilliseconds, c.millisecond);
  }
  EXPECT_EQ(FileTimeToUnix100ns(FileTimeOf(0)), -kUnixEpochFileTime);
  EXPECT_DOUBLE_EQ(IDL_TicksToSeconds(15000000), 1.5);
  EXPECT_DOUBLE_EQ(IDL_TicksToSeconds(-5000000), -0.5);
}

// Local time counted as if it were UTC: the system time moved by the time
// zone's bias.
TEST(TimeTest, LocalTimeIsTheWallClockCountedAsUtc) {
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  FILETIME local;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  double expected = FileTimeToUnixSeconds(local);
  EXPECT_NEAR(IDL_LocalTimeDouble(), expected, 2.0);
}

TEST(TimeTest, LocalTimeSecondsRoundsToTheNearestSecond) {
  for (int i = 0; i < 20; ++i) {
    double before = IDL_LocalTimeDouble();
    int64_t stored = -1;
    int64_t seconds = IDL_LocalTimeSeconds(&stored);
    double after = IDL_LocalTimeDouble();
    EXPECT_EQ(stored, seconds);
    // Rounding never decreases as time grows, so the result must lie between the rounded readings
    // taken before and after it.
    EXPECT_GE(seconds, static_cast<int64_t>(std::floor(before + 0.5)));
    EXPECT_LE(seconds, static_cast<int64_t>(std::floor(after + 0.5)));
    // Twenty pauses of 27 ms span about 540 ms, so the readings fall on varied fractions of a
    // second.
    Sleep(27);
  }
  EXPECT_GT(IDL_LocalTimeSeconds(), 0);
}

TEST(TimeTest, TickAndClockSeconds) {
  double ticks = IDL_TickSeconds();
  EXPECT_NEAR(ticks, GetTickCount() * 0.001, 0.1);

  double first = IDL_ClockSeconds();
  double second = IDL_ClockSeconds();
  EXPECT_GE(second, first);
  Sleep(30);
  double third = IDL_ClockSeconds();
  // The lower bound stays well under the 30 ms slept, since the tick count fallback moves in
  // coarse steps.
  EXPECT_GT(third - first, 0.01);
  EXPECT_LT(third - first, 10.0);
}

TEST(TimeTest, LastErrorIsGetLastError) {
  SetLastError(1234);
  EXPECT_EQ(IDL_LastError(), 1234u);
}

// Sources that the tick-clock test drives by hand.
DWORD g_fake_ticks = 0;
double g_fake_local_time = 0.0;
int g_local_time_reads = 0;

DWORD WINAPI FakeTicks() { return g_fake_ticks; }
double FakeLocalTime() {
  ++g_local_time_reads;
  return g_fake_local_time;
}

TEST(TickClockTest, FollowsTheTicksAndRebasesWhenTheyWrap) {
  struct Step {
    DWORD ticks;
    double local_time;
    double expected;
    int local_reads;  // readings of the local time so far
  };
  // One clock runs through all the steps, so their order matters. At 8000 the reading is below the
  // previous 0xFFFFFFF0, so the base becomes 3000 - 8 = 2992 and 9000 then gives 3001.
  const Step steps[] = {
      {5000, 1000.0, 1000.0, 1},        // first reading: base = 1000 - 5
      {6500, 2000.0, 1001.5, 1},        // the local time is not read again
      {0xFFFFFFF0u, 2000.0, 995.0 + 4294967.28, 1},
      {8000, 3000.0, 3000.0, 2},        // wrapped, above the first reading: rebased
      {9000, 9000.0, 3001.0, 2},
      {0xFFFFFF00u, 9000.0, 2992.0 + 4294967.04, 2},
      {100, 4000.0, 4000.0, 3},         // wrapped again: base = 4000 - 0.1
      {100, 5000.0, 4000.0, 3},         // an equal reading is no wrap
      {1100, 5000.0, 4001.0, 3},
  };
  T_TickClock clock(FakeTicks, FakeLocalTime);
  g_local_time_reads = 0;
  for (const Step& s : steps) {
    g_fake_ticks = s.ticks;
    g_fake_local_time = s.local_time;
    EXPECT_NEAR(clock.Seconds(), s.expected, 1e-6) << s.ticks;
    EXPECT_EQ(g_local_time_reads, s.local_reads) << s.ticks;
  }
}

TEST(TickClockTest, LibraryClockStartsAtTheLocalTime) {
  double local = IDL_LocalTimeDouble();
  double first = TickClockSeconds();
  EXPECT_NEAR(first, local, 2.0);
  Sleep(20);
  // Equality is allowed because the tick count may not have advanced yet.
  EXPECT_GE(TickClockSeconds(), first);
}

}  // namespace
