// Test support: a fresh library around each test, with the exports' guard
// filter replaced by one that counts every fault reaching it. A caught fault
// also answers code 1, so the code alone proves nothing: the count must stay
// 0.
#ifndef VELTRA_TESTING_FAULT_COUNTING_FIXTURE_H_
#define VELTRA_TESTING_FAULT_COUNTING_FIXTURE_H_

#include <windows.h>

#include "base/seh.h"
#include "veltra/testing/library_fixture.h"

namespace database {

class FaultCountingFixture : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    previous_ = seh_ns::SetEntryFilter(CountFault);
    faults() = 0;
  }
  void TearDown() override {
    seh_ns::SetEntryFilter(previous_);
    LibraryFixture::TearDown();
  }

  // Faults counted since the last reset.
  static int& faults() {
    static int count = 0;
    return count;
  }

 private:
  static LONG CountFault(EXCEPTION_POINTERS*) {
    ++faults();
    return EXCEPTION_EXECUTE_HANDLER;
  }

  seh_ns::ExceptionFilter previous_ = nullptr;
};

}  // namespace database

#endif  // VELTRA_TESTING_FAULT_COUNTING_FIXTURE_H_
