// The recording "MAPI32.DLL" as the tests drive it.
#ifndef BASE_MAIL_MAIL_TEST_UTIL_H
#define BASE_MAIL_MAIL_TEST_UTIL_H

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/handles.h"
#include "base/mail.h"
#include "standins/mapi32/mapi32_standin.h"

// This must be the first argument. main then returns before googletest is initialised, so a child
// run executes no tests.
constexpr char kMailChildSwitch[] = "--mail-child";

class StandinMapi {
 public:
  StandinMapi() : module_(LoadLibraryA("MAPI32.DLL")) {
    reset = module_.Proc<StandinMapiResetFn>("StandinMapi_Reset");
    script = module_.Proc<StandinMapiScriptFn>("StandinMapi_Script");
    log_ = module_.Proc<StandinMapiLogFn>("StandinMapi_Log");
    add_message = module_.Proc<StandinMapiAddMessageFn>("StandinMapi_AddMessage");
    set_send_folder = module_.Proc<StandinMapiSetSendFolderFn>("StandinMapi_SetSendFolder");
    open_buffers = module_.Proc<StandinMapiOpenBuffersFn>("StandinMapi_OpenBuffers");
  }
  // False when the DLL loaded is not the stand-in.
  bool ok() const { return reset && script && log_ && add_message && set_send_folder && open_buffers; }

  // The first call passes no buffer and only asks for the length. The extra byte leaves room for a
  // terminator, and the second resize cuts it off again: a log of 5 characters is read into 6
  // bytes and ends at size 5.
  std::string Log() const {
    std::string text(log_(nullptr, 0) + 1, '\0');
    text.resize(log_(&text[0], text.size()));
    return text;
  }

  StandinMapiResetFn reset = nullptr;
  StandinMapiScriptFn script = nullptr;
  StandinMapiAddMessageFn add_message = nullptr;
  StandinMapiSetSendFolderFn set_send_folder = nullptr;
  StandinMapiOpenBuffersFn open_buffers = nullptr;

 private:
  T_ModuleHandle module_;
  StandinMapiLogFn log_ = nullptr;
};

// A library on the stand-in, which starts empty for every test.
class MailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here leaves SetUp before reset is called through a null pointer, and
    // googletest then skips the test body.
    ASSERT_TRUE(mapi_.ok()) << "MAPI32.DLL is not the stand-in (WINEDLLOVERRIDES=mapi32=n?)";
    mapi_.reset();
    mail_ns::NewMapiLibrary(library_);
    ASSERT_TRUE(library_);
  }
  void TearDown() override { library_.Release(); }

  // The value the call threw, or 0.
  template <class F>
  static int32_t Thrown(F&& call) {
    // Other exception types pass through. A thrown value of 0 looks the same as no throw.
    try {
      call();
    } catch (mail_error_type error) {
      return error;
    }
    return 0;
  }

  StandinMapi mapi_;
  mail_ns::MapiLibraryHolder library_;
};

#endif  // BASE_MAIL_MAIL_TEST_UTIL_H
