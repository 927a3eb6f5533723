// What the wizard's tests share: an application with a wizard window as its
// main window (not opened unless a test opens it), a page spy that logs
// what the wizard does with it, and a fake page factory over a set of ids.
#ifndef SETUP_SRC_WIZARD_TEST_UTIL_H_
#define SETUP_SRC_WIZARD_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/registry.h"
#include "setup/registry_text.h"
#include "setup/texts.h"
#include "testing/setup_run.h"
#include "testing/wizard_driver.h"

#include "gui/layout.h"
#include "setup/application.h"
#include "setup/wizard.h"
#include "setup/wizard_window.h"
#include "testing/setup_test_util.h"

namespace setup_ns {

// The spy's log, shared by every spy page of a test.
inline std::vector<std::string>& SpyLog() {
  static std::vector<std::string> log;
  return log;
}

// A page that logs its activation, leaving and disposal, and at disposal
// whether the window held its updates and how many pages stood in the area.
class PageSpy final : public main_ns::T_Gui {
 public:
  explicit PageSpy(int32_t id) : id_(id) { group_.Layout().vertical = true; }
  void Dispose() override {
    std::string line = "dispose " + std::to_string(id_);
    if (watched_window_ != nullptr) {
      intui_gui::IDC_GuiInterface* area = watched_window_->Area(kPageArea);
      int pages = 0;
      for (auto* node = area->NextChild(nullptr); node != nullptr; node = area->NextChild(node)) ++pages;
      line += " hold=" + std::to_string(watched_window_->TopWindow()->LayoutHold()) +
              " pages=" + std::to_string(pages);
    }
    SpyLog().push_back(line);
    delete this;
  }
  bool Run() override {
    SpyLog().push_back("activate " + std::to_string(id_));
    if (id_ == throwing_id_) throw std::runtime_error("page fault");
    return true;
  }
  void Close() override { SpyLog().push_back("leave " + std::to_string(id_)); }
  intui_gui::IDC_GuiInterface* GetGuiInterface() override { return &group_; }

  // The window whose area the spy reports at its disposal.
  static inline main_ns::T_WizardWin* watched_window_ = nullptr;
  // The id of a page that throws when it is activated.
  static inline int32_t throwing_id_ = -1;

 private:
  int32_t id_;
  intui_gui::IDC_Group group_;
};

// The ids the fake factory gives pages for.
inline std::set<int32_t>& FakePages() {
  static std::set<int32_t> pages;
  return pages;
}

inline main_ns::T_GuiHolder FakeFactory(SetupApplication&, int32_t page_id) {
  if (FakePages().count(page_id) == 0) return {};
  return main_ns::T_GuiHolder(new PageSpy(page_id));
}

// The shell opens http and https addresses with the url recorder (its log
// in the test's tree) while this lives.
class UrlRecorder {
 public:
  explicit UrlRecorder(const TestTree& tree) : tree_(tree) {
    SetEnvironmentVariableA("URL_RECORDER_LOG", tree_.Path("opened.txt").c_str());
    const std::string command = std::string("\"") + SETUP_URL_RECORDER_PATH + "\" \"%1\"";
    for (int i = 0; i < 2; ++i) {
      ReadWholeString(REGROOT_LOCAL_MACHINE, Key(i).c_str(), nullptr, &saved_[i]);
      IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, Key(i).c_str(), nullptr, command.c_str());
    }
  }
  ~UrlRecorder() {
    for (int i = 0; i < 2; ++i)
      IDL_RegisteryWriteDirectString(REGROOT_LOCAL_MACHINE, Key(i).c_str(), nullptr, saved_[i].c_str());
    SetEnvironmentVariableA("URL_RECORDER_LOG", nullptr);
  }
  UrlRecorder(const UrlRecorder&) = delete;
  UrlRecorder& operator=(const UrlRecorder&) = delete;

  // The first recorded line (the recorder runs on its own: waits up to 10 s).
  std::string Opened() const {
    for (int i = 0; i < 200; ++i) {
      if (tree_.Exists("opened.txt")) {
        const std::string text = tree_.Read("opened.txt");
        if (text.find('\n') != std::string::npos) return text.substr(0, text.find('\n'));
      }
      Sleep(50);
    }
    return "";
  }

 private:
  static std::string Key(int i) {
    return std::string("SOFTWARE\\Classes\\") + (i == 0 ? "http" : "https") + "\\shell\\open\\command";
  }
  const TestTree& tree_;
  std::string saved_[2];
};

// Variable `id` expanded; "" without text.
inline std::string TextOfVariable(int32_t id) {
  const T_String text = GetVariable(id);
  return text.c_str();
}

// A picture of the test results folder.
inline std::string ResultPicture(const char* name) {
  CreateDirectoryA(SETUP_TEST_RESULTS_DIR, nullptr);
  return std::string(SETUP_TEST_RESULTS_DIR) + name;
}

// An application whose main window is a wizard window; the wizard state,
// the spy log and the fake pages start empty.
class WizardTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    ResetWizardState();
    SpyLog().clear();
    FakePages().clear();
    PageSpy::watched_window_ = nullptr;
    PageSpy::throwing_id_ = -1;
  }
  void TearDown() override {
    if (app_) app_->SetMainWindow({});
    app_.Release();
    SetPageFactory(nullptr);
    OverridePageSequence(0, nullptr, 0);
    ResetWizardState();
    SetupTest::TearDown();
  }

  // A new application (and variables) in the mode, with a wizard window.
  void MakeWizard(int32_t mode, PageFactory factory = &FakeFactory) {
    MakeApplication(mode, factory);
    main_ns::T_GuiHolder window = main_ns::NewWizardWin(app_.Get(), 0);
    ASSERT_TRUE(window);
    window_ = static_cast<main_ns::T_WizardWin*>(window.Get());
    app_->SetMainWindow(std::move(window));
  }

  // A new application (and variables) in the mode, without a window.
  void MakeApplication(int32_t mode, PageFactory factory) {
    window_ = nullptr;
    if (app_) app_->SetMainWindow({});
    app_.Release();
    ResetWizardState();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    SetDefaultVariables();
    SelectSetupTexts();
    // What the driver stores before a wizard runs.
    SetVariableText(kVarProductName, "Mirelanta", kCodePageUtf8);
    SetVariableText(kVarPathVersion, "1.0", kCodePageUtf8);
    SetVariableText(kVarServicePackPage, "https://www.example.com/gb/mirelanta-service-pack.html", kCodePageUtf8);
    SetVariableText(kVarDownloadPage, "https://www.example.com/%k57/download.html", kCodePageUtf8);
    SetVariableNumber(kVarDoModify, 1);
    SetVariableNumber(kVarInstallMode, mode);
    SetPageFactory(factory);
  }

  // The protocol from here on: Mark, then Since.
  void Mark() { mark_ = Protocol().size(); }
  std::string Since() const { return Protocol().substr(mark_); }
  // The ids of the "View Page #n" lines since the mark.
  std::vector<int32_t> ViewedSince() const {
    std::vector<int32_t> ids;
    const std::string text = Since();
    const std::string key = "View Page #";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      ids.push_back(std::stoi(text.substr(at + key.size())));
    }
    return ids;
  }

  SetupApplicationHolder app_;
  main_ns::T_WizardWin* window_ = nullptr;
  size_t mark_ = 0;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_WIZARD_TEST_UTIL_H_
