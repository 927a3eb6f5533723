// What the copy and undo tests share: a product key of their own for the
// uninstall records, "$VER:" files, and an answerer that presses the
// requesters of the test's own thread and keeps their texts.
#ifndef SETUP_SRC_COPY_TEST_UTIL_H_
#define SETUP_SRC_COPY_TEST_UTIL_H_

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/registry.h"
#include "setup/application.h"
#include "setup/jobs.h"
#include "setup/product_key.h"
#include "setup/texts.h"
#include "testing/setup_test_util.h"

namespace setup_ns {

// Presses every message box that the given thread opens: Yes (or No when
// told), else OK; keeps each box's text.
class BoxAnswerer {
 public:
  // A question of OK and Cancel answered OK or Cancel. The copy's error
  // summary offers a support mail: OK sends it through the machine's own
  // mail client, another program whose start (on a busy machine it may
  // fail, and the setup then tells so in a box of its own) no test of the
  // copy decides. Those tests decline the offer.
  enum class OkCancel { kOk, kCancel };
  explicit BoxAnswerer(bool yes = true, OkCancel ok_cancel = OkCancel::kOk)
      : thread_id_(GetCurrentThreadId()), yes_(yes), ok_cancel_(ok_cancel) {
    worker_ = std::thread([this] {
      while (!stop_) {
        EnumThreadWindows(thread_id_, Press, reinterpret_cast<LPARAM>(this));
        Sleep(10);
      }
    });
  }
  ~BoxAnswerer() {
    stop_ = true;
    worker_.join();
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(mutex_);
    return texts_;
  }

 private:
  static BOOL CALLBACK Press(HWND window, LPARAM self_word) {
    auto* self = reinterpret_cast<BoxAnswerer*>(self_word);
    char class_name[16] = "";
    GetClassNameA(window, class_name, sizeof(class_name));
    if (std::string(class_name) != "#32770" || !IsWindowVisible(window)) return TRUE;
    if (GetPropA(window, "answered") != nullptr) return TRUE;
    SetPropA(window, "answered", reinterpret_cast<HANDLE>(1));
    wchar_t text[4096] = L"";
    GetDlgItemTextW(window, 0xFFFF, text, 4096);
    char utf8[8192] = "";
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->texts_.push_back(utf8);
    }
    int button = IDOK;
    if (GetDlgItem(window, IDYES) != nullptr) {
      button = self->yes_ ? IDYES : IDNO;
    } else if (GetDlgItem(window, IDCANCEL) != nullptr && self->ok_cancel_ == OkCancel::kCancel) {
      button = IDCANCEL;
    }
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(window, button)));
    return TRUE;
  }

  DWORD thread_id_;
  bool yes_;
  OkCancel ok_cancel_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::string> texts_;
  std::thread worker_;
};

class CopyTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    app_ = NewSetupApplication();
    ASSERT_TRUE(app_);
    product_ = "copy-test-" + std::to_string(GetCurrentProcessId());
    SetVariableText(kVarProductName, product_.c_str(), kCodePageSystem);
    SetVariableText(kVarPathVersion, "1.0", kCodePageSystem);
    SetVariableNumber(kVarDoModify, 1);
    StoreTextTable(EnglishWizardTexts());
    StoreTextTable(EnglishJobTexts());
  }
  void TearDown() override {
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ("SOFTWARE\\Korval\\" + product_).c_str(), 1);
    app_.Release();
    SetupTest::TearDown();
  }

  std::string Records() { return Text(ReadUninstallRecords(*app_, kRecordCopy)); }
  // The records sorted: the walk follows the folder's own order.
  std::vector<std::string> SortedRecords() {
    std::vector<std::string> items;
    const std::string list = Records();
    if (list == "<unset>") return items;
    size_t start = 0;
    for (size_t end; (end = list.find(';', start)) != std::string::npos; start = end + 1) {
      items.push_back(list.substr(start, end - start));
    }
    items.push_back(list.substr(start));
    std::sort(items.begin(), items.end());
    return items;
  }
  void ClearRecords() {
    IDL_RegisteryRemoveDir(REGROOT_LOCAL_MACHINE, ("SOFTWARE\\Korval\\" + product_).c_str(), 1);
  }
  // A file with a version text (the reader skips a file's last 128 bytes).
  static std::string Versioned(const std::string& version) {
    return "MZ\n$VER: x " + version + " (1.1.2026)\n" + std::string(200, '.');
  }
  bool RunJob(SetupJob& job) {
    SilentProgress progress;
    return job.Run(progress);
  }

  SetupApplicationHolder app_;
  std::string product_;
};

}  // namespace setup_ns

#endif  // SETUP_SRC_COPY_TEST_UTIL_H_
