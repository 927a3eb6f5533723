/*
 * Checks the file requester's path handling and then the browse field with real windows, dialogs
 * and popup menus. Dialogs and menus hold up the test body until they close, so TimedSteps objects
 * are set up beforehand to act on them meanwhile. Their steps return false while the awaited
 * window is missing and true once they have acted. ChangeLog records the field's reports, so the
 * tests can check both what was reported and how often.
 */
#include "gui/browse_field.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "gui/module.h"
#include "gui_test_support.h"
#include "gui/window.h"

namespace intui_gui {
namespace {

using testing_support::Pump;
using testing_support::FindOwnWindow;
using testing_support::TimedSteps;

TEST(FileRequester, FilterPathsAndNames) {
  const T_String plain = IDC_FileRequester::DialogFilter(nullptr);
  // The length is passed because a string built from the literal alone would end at its first
  // null. Nine covers two "*.*" entries with a null after each and the one that closes the list.
  EXPECT_EQ(std::string(string_text(plain), 9), std::string("*.*\0*.*\0\0", 9));
  // The literal is cut in two before "All" because A is a hexadecimal digit and would otherwise
  // become part of the \x1b escape.
  const T_String given = IDC_FileRequester::DialogFilter("Texts\x1b*.txt\x1b" "All\x1b*.*");
  EXPECT_EQ(std::string(string_text(given), 23), std::string("Texts\0*.txt\0All\0*.*\0\0", 23));

  IDC_FileRequester requester(nullptr);
  // Forward slashes become backslashes, the doubled one is reduced to one, and the last part is
  // split off as the name.
  requester.SetFromFile("c:/work//projects/a.prj");
  EXPECT_STREQ(requester.Path(), "c:\\work\\projects");
  ASSERT_EQ(requester.NameCount(), 1u);
  EXPECT_STREQ(requester.Name(0), "a.prj");
  EXPECT_STREQ(requester.GetPath(), "c:\\work\\projects\\a.prj");
  // With -1 as the length the list runs to its double null, which gives two names here. GetPath
  // then uses only the first.
  requester.SetNames("one\0two\0\0", -1);
  EXPECT_EQ(requester.NameCount(), 2u);
  EXPECT_STREQ(requester.GetPath(), "c:\\work\\projects\\one");
  requester.SetPath(nullptr);
  requester.SetNames(nullptr, 0);
  EXPECT_STREQ(requester.GetPath(), "");
}

// The changed notifications of a field, as "kind:path".
struct ChangeLog {
  IDC_BrowseField* field = nullptr;
  std::vector<std::string> entries;
  // The path is read from the field while the callback runs, so the requester must hold the new
  // path before the report goes out. An applied path appears as "4:" and the path, 4 being the
  // value of kNotifyPathChanged.
  static bool Record(uint64_t user, IDC_ControlNotify* record) {
    auto* log = reinterpret_cast<ChangeLog*>(user);
    log->entries.push_back(std::to_string(record->kind) + ":" + log->field->GetPath());
    return true;
  }
};

class BrowseFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    field_ = new IDC_BrowseField(&window_);
    // Set before the callback is registered, because Record reads the path through this pointer.
    log_.field = field_;
    field_->SetChangedCallback({&ChangeLog::Record, reinterpret_cast<uint64_t>(&log_)});
    ASSERT_TRUE(window_.OpenWindow());
    SetForegroundWindow(window_.GetHwnd());
    Pump(&window_);
    // A real file to choose, under the prefix's temporary folder.
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    folder_ = std::string(folder) + "browse_field_test";
    CreateDirectoryA(folder_.c_str(), nullptr);
    file_ = folder_ + "\\chosen.txt";
    // CREATE_ALWAYS also copes with a file left by an earlier run. The handle is closed at once,
    // so that it does not stand in the way of the dialog or of the deletion in TearDown.
    HANDLE file = CreateFileA(file_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
  }
  void TearDown() override {
    // The file goes first, since RemoveDirectoryA only removes an empty folder.
    DeleteFileA(file_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  HWND EditHwnd() { return field_->Edit()->GetHwnd(); }

  IDC_NativeTopWindow window_;  // destroys the field
  IDC_BrowseField* field_ = nullptr;
  ChangeLog log_;
  std::string folder_;
  std::string file_;
};

// The open dialog of this thread, once it is shown.
HWND FindFileDialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM data) {
        char name[16] = {};
        GetClassNameA(window, name, sizeof name);
        // "#32770" is the class of standard Windows dialogs. Only windows of this thread are
        // listed, so dialogs of other programs cannot match, and returning FALSE ends the search
        // at the first hit.
        if (std::string(name) == "#32770" && IsWindowVisible(window)) {
          *reinterpret_cast<HWND*>(data) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(BrowseFieldTest, ButtonOpensTheFileDialogAndTakesTheChoice) {
  std::string dialog_title;
  const std::string file = file_;
  TimedSteps steps({[&dialog_title, file] {
    HWND dialog = FindFileDialog();
    if (dialog == nullptr) return false;
    char title[64] = {};
    GetWindowTextA(dialog, title, sizeof title);
    dialog_title = title;
    // The file name box of the dialog, then OK.
    SetDlgItemTextA(dialog, 0x47c, file.c_str());
    // Posted rather than sent, so the step can return before the dialog handles OK and closes.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    return true;
  }});
  // File-only mode: one offer, so the click opens the requester at once.
  SendMessageA(field_->Button()->GetHwnd(), BM_CLICK, 0, 0);
  EXPECT_TRUE(steps.Done());
  EXPECT_FALSE(dialog_title.empty());
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"4:" + file_}));
  char shown[MAX_PATH] = {};
  GetWindowTextA(EditHwnd(), shown, sizeof shown);
  EXPECT_EQ(std::string(shown), file_);
}

TEST_F(BrowseFieldTest, CancelledDialogChangesNothing) {
  field_->SetPath("c:\\before.txt");
  TimedSteps steps({[] {
    HWND dialog = FindFileDialog();
    if (dialog == nullptr) return false;
    PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    return true;
  }});
  // Nothing follows the placeholder, so the requester starts from the path set above. SetPath
  // reports nothing either, which is why the log must be empty.
  field_->ApplyText("<file>");
  EXPECT_TRUE(steps.Done());
  EXPECT_TRUE(log_.entries.empty());
  EXPECT_STREQ(field_->GetPath(), "c:\\before.txt");
}

// "<file>" splits its rest into folder and name only when the rest is an
// existing folder; an existing file (writable or not) is the start path whole.
TEST_F(BrowseFieldTest, FileRequestSplitsOnlyAnExistingFolder) {
  struct Case {
    std::string rest;
    bool split;
  };
  const Case cases[] = {
      {file_, false},
      {folder_ + "\\missing.txt", false},
      {folder_, true},
  };
  for (const Case& c : cases) {
    // Every case opens a dialog of its own and needs a new step to cancel it. The cancel leaves
    // the start path in the requester, and that is what the checks below read.
    TimedSteps steps({[] {
      HWND dialog = FindFileDialog();
      if (dialog == nullptr) return false;
      PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      return true;
    }});
    field_->ApplyText(("<file>" + c.rest).c_str());
    EXPECT_TRUE(steps.Done()) << c.rest;
    const IDC_FileRequester* requester = field_->Requester();
    const char* name = requester->Name(0);
    if (c.split) {
      // The folder's own last part becomes the name, with its parent as the path.
      EXPECT_STREQ(name, "browse_field_test") << c.rest;
    } else {
      EXPECT_EQ(std::string(requester->Path()), c.rest);
      EXPECT_TRUE(name == nullptr || name[0] == '\0') << c.rest << " named " << name;
    }
  }
}

TEST_F(BrowseFieldTest, DroppedFileSetsThePath) {
  const std::string name = file_;
  // A drop block is a DROPFILES header followed by names, each ending in a null, and one more null
  // to end the list. The two extra bytes are those nulls, and GMEM_ZEROINIT fills them in. It also
  // leaves fWide at 0, which marks the names as single-byte text.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + name.size() + 2);
  auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), name.c_str(), name.size());
  GlobalUnlock(memory);
  // Not freed here: WM_DROPFILES hands the block to the receiving window, which by convention
  // releases it with DragFinish.
  PostMessageA(EditHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
  Pump(&window_);
  EXPECT_STREQ(field_->GetPath(), file_.c_str());
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"4:" + file_}));
  EXPECT_STREQ(field_->Edit()->GetText(), file_.c_str());
  EXPECT_FALSE(field_->Pending());
}

TEST_F(BrowseFieldTest, TypedPathAppliesOnceOnReturn) {
  SetFocus(EditHwnd());
  Pump(&window_);
  for (char c : std::string("c:/x/y.txt")) PostMessageA(EditHwnd(), WM_CHAR, c, 1);
  Pump(&window_);
  EXPECT_TRUE(field_->Pending());
  EXPECT_TRUE(log_.entries.empty()) << "typing only marks the text pending";
  auto press_return = [this] {
    // Puts the focus back in the edit field before each Return, in case handling the previous one
    // moved it.
    SetFocus(EditHwnd());
    Pump(&window_);
    PostMessageA(EditHwnd(), WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(EditHwnd(), WM_CHAR, '\r', 1);
    Pump(&window_);
  };
  press_return();
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"4:c:\\x\\y.txt"}));
  char shown[MAX_PATH] = {};
  GetWindowTextA(EditHwnd(), shown, sizeof shown);
  EXPECT_STREQ(shown, "c:\\x\\y.txt") << "the edit shows the applied path";
  // The first Return cleared the pending mark, so ApplyPending now leaves early and the log keeps
  // its single entry.
  press_return();
  EXPECT_EQ(log_.entries.size(), 1u) << "nothing typed since";
}

TEST_F(BrowseFieldTest, UpKeyOpensThePopupAtTheEditField) {
  // The owner offers an earlier path; the keys choose it.
  field_->SetPopupCallback({[](uint64_t user, IDC_ControlNotify*) {
                              auto* field = reinterpret_cast<IDC_BrowseField*>(user);
                              auto* line = new IDC_NativeMenuItem;
                              // The line gets no command value, so choosing it makes OnPopupLine
                              // take its text as the path.
                              line->SetText("c:\\earlier\\one.txt", 0);
                              // PopupRoot is filled in only while OpenPopup runs, so lines can be
                              // added here but not ahead of time.
                              field->PopupRoot()->AddChild(line);
                              return true;
                            },
                            reinterpret_cast<uint64_t>(field_)});
  TimedSteps steps({[] {
                      HWND owner = FindOwnWindow(MenuOwnerClass()->name);
                      if (owner == nullptr) return false;
                      // The first step moves the highlight onto the only line and the second
                      // chooses it. A single line still gives a menu here, because the shortcut to
                      // the requester does not apply to the keys.
                      PostMessageA(owner, WM_KEYDOWN, VK_DOWN, 1);
                      return true;
                    },
                    [] {
                      HWND owner = FindOwnWindow(MenuOwnerClass()->name);
                      if (owner == nullptr) return false;
                      PostMessageA(owner, WM_KEYDOWN, VK_RETURN, 1);
                      return true;
                    }});
  SetFocus(EditHwnd());
  Pump(&window_);
  PostMessageA(EditHwnd(), WM_KEYDOWN, VK_UP, 1);
  // Bits 30 and 31 say that the key was down and is now being released, as in a real key-up
  // message.
  PostMessageA(EditHwnd(), WM_KEYUP, VK_UP, 1 | (1u << 30) | (1u << 31));
  Pump(&window_);
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(log_.entries, (std::vector<std::string>{"4:c:\\earlier\\one.txt"}));
}

// A double click into the empty field opens the popup as the button does,
// the button looking pressed while the popup is up; into a filled field it
// is left to the edit field.
TEST_F(BrowseFieldTest, DoubleClickIntoTheEmptyFieldPressesTheButtonForItsPopup) {
  // Two kinds give two lines and therefore a menu; with one kind the double click would open the
  // file dialog instead.
  field_->SetModeFlags(kBrowseFiles | kBrowseFolders);
  const HWND button = field_->Button()->GetHwnd();
  auto pushed = [button] { return (SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; };
  auto double_click = [this] {
    PostMessageA(EditHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 4));
    PostMessageA(EditHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    Pump(&window_);
  };
  int popups = 0;
  bool pushed_during_popup = false;
  TimedSteps steps({[&] {
    if (FindOwnWindow(MenuOwnerClass()->name) == nullptr) return false;
    ++popups;
    // Read while the menu is still up, because OpenPopup releases the button before the double
    // click is fully handled.
    pushed_during_popup = pushed();
    // Closes the menu without a choice, so ApplyText is not reached and the log stays empty.
    EndMenu();
    return true;
  }});
  EXPECT_FALSE(pushed());
  double_click();
  EXPECT_TRUE(steps.Done());
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(pushed_during_popup);
  EXPECT_FALSE(pushed()) << "released once the popup is gone";
  EXPECT_TRUE(log_.entries.empty()) << "nothing chosen";

  SetWindowTextA(EditHwnd(), "c:\\typed");
  // This step is expected to find no menu. Should one open after all, it counts it and closes it,
  // so the test fails on the count instead of waiting in the menu.
  TimedSteps none({[&] {
    if (FindOwnWindow(MenuOwnerClass()->name) == nullptr) return false;
    ++popups;
    EndMenu();
    return true;
  }}, 100, 5);
  double_click();
  EXPECT_EQ(popups, 1) << "no popup for a filled field";
  EXPECT_FALSE(pushed());
}

}  // namespace
}  // namespace intui_gui
