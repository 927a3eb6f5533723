/*
 * Tests that the application object owns its main window and that the window title is cut to fit
 * its buffer. A stub window raises a counter when disposed, which shows the first test when
 * ownership ends: on replacement by another window, or on release of the application. Both tests
 * store variables only after creating the application, because creating it sets the variables up
 * and releasing it frees them.
 */
#include "setup/application.h"

#include <string>

#include "testing/setup_test_util.h"

namespace setup_ns {
namespace {

// A window that counts its disposals.
class CountingWindow final : public main_ns::T_Gui {
 public:
  CountingWindow(int* disposed, HWND hwnd) : disposed_(disposed), hwnd_(hwnd) {}
  void Dispose() override {
    // Counted first, because the delete ends the life of the member that points to the counter.
    ++*disposed_;
    delete this;
  }
  HWND GetHwnd() override { return hwnd_; }

 private:
  int* disposed_;
  HWND hwnd_;
};

main_ns::T_GuiHolder NewWindow(int* disposed, HWND hwnd = nullptr) {
  return main_ns::T_GuiHolder(new CountingWindow(disposed, hwnd));
}

TEST(SetupApplication, MainWindowIsTakenOverAndDisposedWithTheObject) {
  SetupApplicationHolder app = NewSetupApplication();
  ASSERT_TRUE(app);
  EXPECT_EQ(nullptr, app->MainWindowHandle());
  int first = 0;
  int second = 0;
  main_ns::T_GuiHolder window = NewWindow(&first, reinterpret_cast<HWND>(0x1234));
  main_ns::T_Gui* raw = window.Get();
  app->SetMainWindow(std::move(window));
  EXPECT_EQ(raw, app->GetMainWindow());
  EXPECT_EQ(reinterpret_cast<HWND>(0x1234), app->MainWindowHandle());
  // The same window again changes nothing.
  main_ns::T_GuiHolder again(raw);
  app->SetMainWindow(std::move(again));
  EXPECT_EQ(0, first);
  EXPECT_EQ(raw, app->CurrentMainWindow());
  app->SetMainWindow(NewWindow(&second));
  EXPECT_EQ(1, first);
  {
    // A progress window of its own for each caller, closed.
    main_ns::T_GuiHolder progress = app->NewProgressWindow();
    ASSERT_FALSE(progress.IsEmpty());
    // The temporary window lives until the comparison is done, so both windows exist while their
    // addresses are compared.
    EXPECT_NE(progress.Get(), app->NewProgressWindow().Get());
    EXPECT_EQ(nullptr, progress->GetHwnd());
  }
  SetVariableText(kVarProductName, "x", kCodePageUtf8);
  app.Release();
  EXPECT_EQ(1, second);
  // The variables went with the object.
  EXPECT_EQ(nullptr, VariableText(kVarProductName));
}

TEST(SetupApplication, WindowTitleIsCutAtWholeCharacters) {
  SetupApplicationHolder app = NewSetupApplication();
  ASSERT_TRUE(app);
  SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
  struct Case {
    std::string view_name;
    size_t size;
    std::string title;
  };
  const std::string a61(61, 'a');
  // Size 63 leaves 62 bytes for text. In the third case the two-byte character takes bytes 62 and
  // 63, so the cut falls inside it and only the 61 letters stay. The fourth text is exactly 62
  // bytes and stays whole.
  const Case cases[] = {
      {"%k1 Setup", 63, "Mirelanta Setup"},
      {std::string(70, 'b'), 63, std::string(62, 'b')},
      {a61 + "\xC3\xA9" "c", 63, a61},  // the cut would split the "é"
      {std::string(60, 'a') + "\xC3\xA9", 100, std::string(60, 'a') + "\xC3\xA9"},
      {"%k1", 5, "Mire"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view_name);
    SetVariableText(kVarViewProductName, c.view_name.c_str(), kCodePageUtf8);
    char buffer[128];
    memset(buffer, '#', sizeof(buffer));
    ASSERT_TRUE(app->GetWindowTitle(buffer, c.size));
    EXPECT_EQ(c.title, std::string(buffer));
    // The byte just past the given size must stay untouched.
    EXPECT_EQ('#', buffer[c.size]);
  }
}

}  // namespace
}  // namespace setup_ns
