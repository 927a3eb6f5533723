// The requesters on screen, answered by the window driver (a process of its
// own that finds the box by its caption, saves a picture and presses).
#include "setup/requesters.h"

#include <windows.h>

#include <string>

#include "base/handles.h"
#include "testing/requester_driver.h"
#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

using Driver = RequesterDriver;

// Gives each test a fresh application, which the requesters need for their window title and owner.
class RequestersTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    // A failed assertion here keeps the test body from running with an empty holder.
    ASSERT_TRUE(app_);
  }
  void TearDown() override {
    // The application goes before the base class clears up what it was built on.
    app_.Release();
    SetupTest::TearDown();
  }
  // The process id keeps the driver from finding a box of another test run that is open at the
  // same time.
  std::string Caption(const char* what) const {
    return std::string("Setup test ") + what + " " + std::to_string(GetCurrentProcessId());
  }

  SetupApplicationHolder app_;
};

TEST_F(RequestersTest, ErrorRequesterIsAnsweredAndLoggedAsWarning) {
  const std::string caption = Caption("error");
  const std::string picture = std::string(SETUP_TEST_RESULTS_DIR) + "setup_error_requester.png";
  // A picture left by an earlier run would let the PNG check pass without a new one.
  DeleteFileA(picture.c_str());
  main_ns::T_GuiHolder box = main_ns::NewErrorWin(app_.Get());
  ASSERT_TRUE(box);
  box->SetTitle(caption.c_str(), kCodePageUtf8);
  box->SetTextEx("Disk full", 0, kCodePageUtf8);
  // The driver must start before Show, which blocks until somebody presses a button. "1" is the id
  // of OK.
  Driver driver(caption, "1", picture);
  EXPECT_TRUE(box->Show());
  ASSERT_EQ(0, driver.Wait());
  EXPECT_FALSE(box->WasCancelled());
  const std::string protocol = Protocol();
  // Position 0 means that the warning prefix comes before everything else, even the time stamp.
  EXPECT_EQ(0u, protocol.find("warn<gui>: ")) << protocol;
  EXPECT_NE(std::string::npos,
            protocol.find("\n------ Error-Req: \"" + caption + "\" ------\nDisk full\n------>><<------\n\n"));
  // The picture is a PNG.
  FILE* file = fopen(picture.c_str(), "rb");
  ASSERT_NE(nullptr, file);
  // Zeroed so that a file that is too short fails the comparison below.
  char signature[8] = {};
  fread(signature, 1, sizeof(signature), file);
  fclose(file);
  // The length is given because the bytes read have no terminator.
  EXPECT_EQ(std::string("\x89PNG\r\n\x1A\n", 8), std::string(signature, 8));
}

TEST_F(RequestersTest, AnswersOfTheQuestionsAndTheirLines) {
  struct Case {
    const char* what;
    const char* action;  // button id or "close"
    bool with_cancel;
    int32_t answer;
    const char* logged;
  };
  const Case cases[] = {
      {"yes", "6", false, 1, "YNC-Req: \"%s\" ------\nGo on?\n------>> Ok <<------"},
      {"no", "7", false, 0, "YNC-Req: \"%s\" ------\nGo on?\n------>> NO <<------"},
      // The close box of a box with Cancel answers Cancel.
      {"close", "close", true, -1, "YNC-Req: \"%s\" ------\nGo on?\n------>> Cancel <<------"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string caption = Caption(c.what);
    main_ns::T_GuiHolder box = main_ns::NewYesNoWin(app_.Get());
    ASSERT_TRUE(box);
    box->SetTitle(caption.c_str(), kCodePageUtf8);
    box->SetTextEx("Go on?", 0, kCodePageUtf8);
    // Windows disables the close box of a Yes/No box without Cancel, so the "close" case has to
    // ask for one.
    box->SetCancelable(c.with_cancel);
    Driver driver(caption, c.action, "");
    box->Show();
    ASSERT_EQ(0, driver.Wait());
    // Answer tells No from Cancel, which the holder's general interface does not; the cast holds
    // because NewYesNoWin made the box.
    EXPECT_EQ(c.answer, static_cast<main_ns::T_YesNoWin*>(box.Get())->Answer());
    EXPECT_EQ(c.answer < 0, box->WasCancelled());
    std::string logged = c.logged;
    // Puts the caption in place of the two characters of %s.
    logged.replace(logged.find("%s"), 2, caption);
    EXPECT_NE(std::string::npos, Protocol().find(logged));
  }
}

TEST_F(RequestersTest, ShortcutsUseTheWindowTitleAndAnswerTrueOnlyForYesOrOk) {
  // The shortcuts set no caption, so the box shows the window title. This variable feeds that
  // title, and the driver searches for it.
  SetVariableText(kVarViewProductName, Caption("shortcut").c_str(), kCodePageUtf8);
  const std::string caption = Caption("shortcut");
  {
    // Each driver has its own block, so one is finished before the next looks for the same
    // caption.
    Driver driver(caption, "2", "");  // Cancel
    const T_String question("Copy %d files?", kCodePageUtf8);
    EXPECT_FALSE(AskOkCancelFormat(app_.Get(), &question, 3));
    ASSERT_EQ(0, driver.Wait());
  }
  // Shows that the number was formatted in before logging: %d became 3.
  EXPECT_NE(std::string::npos,
            Protocol().find("BOOL-Req: \"" + caption + "\" ------\nCopy 3 files?\n------>> Cancel <<------"));
  {
    Driver driver(caption, "6", "");  // Yes
    EXPECT_TRUE(AskYesNoCancel(app_.Get(), "Sure?", kCodePageUtf8));
    ASSERT_EQ(0, driver.Wait());
  }
  {
    // An error box has only OK, so the driver presses 1.
    Driver driver(caption, "1", "");
    ShowErrorFormat(app_.Get(), "Cannot open %s", "x.dat");
    ASSERT_EQ(0, driver.Wait());
  }
  EXPECT_NE(std::string::npos, Protocol().find("Error-Req: \"" + caption + "\" ------\nCannot open x.dat\n"));
}

TEST(ProgramFilesFolder, ComesFromTheRegistry) {
  char expected[MAX_PATH] = "";
  // In bytes; the call replaces it with the length it wrote.
  DWORD size = sizeof(expected);
  ASSERT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                        "ProgramFilesDir", RRF_RT_REG_SZ, nullptr, expected, &size));
  const T_String folder = GetProgramFilesFolder();
  // Compares with a direct read of the same value, so the test does not depend on where Windows is
  // installed.
  EXPECT_EQ(std::string(expected), std::string(string_text(folder)));
}

}  // namespace
}  // namespace setup_ns
