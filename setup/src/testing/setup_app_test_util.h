// A SetupTest with the application object and the default variables, the
// product named "Mirelanta".
#ifndef SETUP_SRC_SETUP_APP_TEST_UTIL_H_
#define SETUP_SRC_SETUP_APP_TEST_UTIL_H_

#include "setup/application.h"
#include "testing/setup_test_util.h"

namespace setup_ns {

class SetupAppTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    SetDefaultVariables();
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
  }
  void TearDown() override {
    app_.Release();
    SetupTest::TearDown();
  }

  SetupApplicationHolder app_;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_SETUP_APP_TEST_UTIL_H_
