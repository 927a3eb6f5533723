/*
 * Checks the two error maps code by code and then the export wrappers: which value they answer and
 * which last error they leave after success, a raised error, a foreign exception or a memory
 * fault. The last error is one global, so the tests set it to an odd value first where they must
 * see that it was overwritten.
 */
#include "core/errors.h"

#include "base/seh.h"
#include "core/export_boundary.h"
#include "gtest/gtest.h"

namespace database {
namespace {

TEST(ErrorMapTest, InternalToPublic) {
  // Written out again here and not taken from the library, so that a changed table entry fails the
  // test.
  const int32_t expected[] = {0, 1, 4,  4,  3,  4,  4, 5,  6,  3,  1,  1,  7,
                              8, 9, 10, 11, 12, 4, 13, 14, 15, 16, 17, 18};
  for (int32_t code = 0; code <= 24; ++code) {
    EXPECT_EQ(InternalToPublicError(code), expected[code]) << code;
  }
  // 25 is the first code past the table; the negative ones must not be used as an index.
  for (int32_t code : {25, -1, 1000, INT32_MIN}) EXPECT_EQ(InternalToPublicError(code), 1) << code;
}

TEST(ErrorMapTest, PublicToInternal) {
  const int32_t expected[] = {0, 1, 1, 4, 18, 7, 8, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24};
  for (int32_t code = 0; code <= 18; ++code) {
    EXPECT_EQ(PublicToInternalError(code), expected[code]) << code;
  }
  for (int32_t code : {19, -1, 1000}) EXPECT_EQ(PublicToInternalError(code), 1) << code;
}

TEST(ErrorMapTest, RoundTripKeepsEveryPublicCodeButTwo) {
  for (int32_t code = 0; code <= 18; ++code) {
    // Public 2 has no internal code of its own: it goes in as kErrGeneral and comes out as 1.
    EXPECT_EQ(InternalToPublicError(PublicToInternalError(code)), code == 2 ? 1 : code) << code;
  }
}

TEST(ExportBoundaryTest, RaisingFormMapsWhatArrives) {
  // A value no export would leave, so the 0 below must come from the successful call.
  SetLastPublicError(99);
  EXPECT_EQ(RaisingExport(0, [] { return 5; }), 5);
  EXPECT_EQ(LastPublicError(), 0);

  bool emptied = false;
  EXPECT_EQ(RaisingExport(-1, []() -> int { ThrowDatabaseError(kErrExists); },
                          [&] { emptied = true; }),
            -1);
  EXPECT_EQ(LastPublicError(), 7);
  EXPECT_TRUE(emptied);

  // An int is not the library's error object, so it gives the general code 1.
  EXPECT_EQ(RaisingExport(0, []() -> int { throw 3; }), 0);
  EXPECT_EQ(LastPublicError(), 1);
}

TEST(ExportBoundaryTest, StatusFormSetsTheStatusInEveryCase) {
  // A status set by the work changes only the last error; the answer is still the work's own 0,
  // not the -1 kept for exceptions.
  EXPECT_EQ(StatusExport(-1, [](int32_t& status) {
              status = kErrNotFound;
              return 0;
            }),
            0);
  EXPECT_EQ(LastPublicError(), 3);
  // The untouched status of 0 also overwrites the 3 left by the call before.
  EXPECT_EQ(StatusExport(-1, [](int32_t&) { return 4; }), 4);
  EXPECT_EQ(LastPublicError(), 0);
  EXPECT_EQ(StatusExport(-1, [](int32_t&) -> int { ThrowDatabaseError(kErrCannotEnter); }), -1);
  EXPECT_EQ(LastPublicError(), 4);
}

TEST(ExportBoundaryTest, ClearingFormsClearFirst) {
  SetLastPublicError(9);
  // The work reads the last error itself and sees 0 instead of 9, so the clearing happened before
  // it ran.
  EXPECT_EQ(ClearingExport(-1, [] { return LastPublicError(); }), 0);
  SetLastPublicError(9);
  EXPECT_EQ(ClearingExport([] { return LastPublicError() + 2; }), 2);
  SetLastPublicError(9);
  bool ran = false;
  ClearingExport([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_EQ(LastPublicError(), 0);
  SetLastPublicError(9);
  EXPECT_EQ(ClearThenRaisingExport(0, [] { return LastPublicError() + 1; }), 1);
}

// Faults inside an export are reported through the entry filter and turned
// into the failure value; the library goes on.
int* NullCell() {
  // The pointer is volatile, so the compiler cannot assume it is null and drop the access that has
  // to fault.
  static int* volatile cell = nullptr;
  return cell;
}

TEST(ExportBoundaryTest, AFaultBecomesTheFailureValue) {
  bool emptied = false;
  // A fault takes the same way out as a raised error: the failure value is answered and the
  // failure action still runs.
  EXPECT_EQ(RaisingExport(-1, [] { return *NullCell(); }, [&] { emptied = true; }), -1);
  EXPECT_EQ(LastPublicError(), 1);
  EXPECT_TRUE(emptied);
  EXPECT_EQ(StatusExport(-2, [](int32_t&) { return *NullCell(); }), -2);
  EXPECT_EQ(LastPublicError(), 1);
  EXPECT_EQ(ClearingExport(-3, [] { return *NullCell(); }), -3);
  EXPECT_EQ(LastPublicError(), 1);
}

// Once the crash reporter has made its reports it declines every further
// fault; an export still answers its failure value instead of passing the
// fault on to end the host.
TEST(ExportBoundaryTest, AFaultIsHandledAfterTheReporterDeclines) {
  // Stands in for a reporter that declines from the first fault on. The filter is shared, so the
  // old one is kept and put back at the end.
  const seh_ns::ExceptionFilter before = seh_ns::SetEntryFilter(
      [](EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; });
  for (int call = 0; call < 12; ++call) {
    EXPECT_EQ(RaisingExport(-1, [] { return *NullCell(); }), -1);
    EXPECT_EQ(LastPublicError(), 1);
  }
  // Void work has no failure value, so the last error is the only sign of the fault.
  ClearingExport([] { *NullCell() = 1; });
  EXPECT_EQ(LastPublicError(), 1);
  seh_ns::SetEntryFilter(before);
}

}  // namespace
}  // namespace database
