// What a test of a host whose objects raise their C++ exceptions checks
// when it ends: the host raised, each thrown object was taken where it was
// raised (ended once), and no crash report was written meanwhile.
#ifndef PLUGINS_TESTING_HOST_RAISES_H
#define PLUGINS_TESTING_HOST_RAISES_H

#include <gtest/gtest.h>
#include <windows.h>

#include "plugins/testing/host_process.h"
#include "plugins/testing/hostile_objects.h"

namespace plugins_testing {

class HostRaisesTaken {
 public:
  // `program`: the test program's name, as its crash dumps begin.
  explicit HostRaisesTaken(const char* program) : program_(program) {
    GetSystemTimeAsFileTime(&started_);
    dumps_ = CrashDumpsSince(program_, started_);
    raised_ = HostExceptionsRaised();
  }

  void Expect() const {
    EXPECT_LT(raised_, HostExceptionsRaised());
    EXPECT_EQ(HostExceptionsRaised(), HostExceptionsEnded());
    EXPECT_EQ(dumps_, CrashDumpsSince(program_, started_));
  }

 private:
  const char* program_;
  FILETIME started_ = {};
  int dumps_ = 0;
  LONG raised_ = 0;
};

}  // namespace plugins_testing

#endif  // PLUGINS_TESTING_HOST_RAISES_H
