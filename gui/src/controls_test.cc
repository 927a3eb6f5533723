/*
 * Tests of the native controls, run against real windows: each case sets up controls, adds them to
 * the fixture's top window, opens it and then drives the controls by Win32 messages or by their
 * own setters. What a control reports is collected through a callback or listener that holds the
 * log's address, and is compared as an ordered list, so an extra or missing report fails the case.
 * Window handles are asked for after Open, while texts, flags, kinds and callbacks are mostly set
 * before it. Posted messages take effect when the queue is pumped, which is why a Pump stands
 * between posting and checking.
 */
#include "gui/controls.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/button.h"
#include "gui_test_support.h"
#include "gui/window.h"

namespace intui_gui {
namespace {

using testing_support::PaintNow;
using testing_support::Pump;
using testing_support::SettledPixel;

// The notifications a control sent, as "kind:text".
struct NotifyLog {
  // In order of arrival; the tests compare the whole list, so order and count both matter.
  std::vector<std::string> entries;

  // Reads the control's text during the notification, so an entry shows the text as it stood at
  // that moment: typing a and then b gives "0:a" and "0:ab". A control that is not a text control
  // is logged with an empty text.
  static bool Record(uint64_t user_value, IDC_ControlNotify* record) {
    auto* log = reinterpret_cast<NotifyLog*>(user_value);
    auto* edit = dynamic_cast<IDC_NativeTextControl*>(record->control);
    log->entries.push_back(std::to_string(record->kind) + ":" +
                           (edit != nullptr ? edit->GetText() : ""));
    return false;
  }
  // The callback carries the address of this log as its user value, so the log must not be moved
  // or copied elsewhere once the callback is handed out.
  IDC_NotifyCallback Callback() { return {&NotifyLog::Record, reinterpret_cast<uint64_t>(this)}; }
};

// Returns at most 255 characters, since the last byte of the buffer holds the terminator; a longer
// text comes back cut. The buffer starts zeroed, so a failed read gives an empty string.
std::string WindowText(HWND window) {
  char text[256] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A window with controls that the test owns; they leave the window before
// it goes.
class ControlsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (IDC_GuiInterface* child : children_) window_.RemoveChild(child);
  }
  void Add(IDC_GuiInterface* child) {
    window_.AddChild(child);
    children_.push_back(child);
  }
  // The window is brought to the front and made active because several tests depend on the
  // keyboard focus. If the window does not open, the assertion leaves this method before the
  // activation.
  void Open() {
    ASSERT_TRUE(window_.OpenWindow());
    SetForegroundWindow(window_.GetHwnd());
    SetActiveWindow(window_.GetHwnd());
    Pump(&window_);
  }

  IDC_NativeTopWindow window_;
  std::vector<IDC_GuiInterface*> children_;
};

TEST_F(ControlsTest, ControlsTakeTheirIdentifiers) {
  IDC_NativeEdit first, second;
  IDC_NativeStatic label_text;
  IDC_NativeButton button;
  Add(&first);
  Add(&label_text);
  Add(&second);
  Add(&button);
  Open();
  const int id = GetDlgCtrlID(first.GetHwnd());
  // Identifiers run from 1000 to 5095, which makes 4096 of them.
  EXPECT_GE(id, 1000);
  EXPECT_LE(id, 5095);
  // Statics take no number of the counter.
  EXPECT_EQ(GetDlgCtrlID(label_text.GetHwnd()), kStaticControlId);
  // The static added between the two edits does not shift the sequence. If the first edit got
  // 5095, the second one starts again at 1000.
  EXPECT_EQ(GetDlgCtrlID(second.GetHwnd()), id == 5095 ? 1000 : id + 1);
  EXPECT_EQ(GetDlgCtrlID(button.GetHwnd()), GetDlgCtrlID(second.GetHwnd()) + 1);
  // The counter wraps after 4096 identifiers back to the same one.
  const int next = NextControlId();
  // These 4095 calls use up every other identifier, so the following call must give the first one
  // again. With next at 1004 they return 1005 to 5095 and then 1000 to 1003.
  for (int i = 0; i < 4095; ++i) NextControlId();
  EXPECT_EQ(NextControlId(), next);
}

TEST_F(ControlsTest, ProgramTextsRoundTripWithoutNotifications) {
  IDC_NativeEdit edit;
  // Three preferred lines, set before the window is opened; the style check below expects a
  // multiline field that takes Return.
  edit.Limits().pref_height_lines = 3;
  NotifyLog log;
  edit.SetNotifyCallback(log.Callback());
  // Stored while the control has no window yet. The log must still be empty after this call and
  // the two later ones.
  edit.SetText("stored\nbefore", 0);
  Add(&edit);
  Open();
  HWND hwnd = edit.GetHwnd();
  EXPECT_EQ(WindowText(hwnd), "stored\r\nbefore") << "the stored text is shown at creation";
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  EXPECT_EQ(style & (ES_MULTILINE | ES_WANTRETURN), static_cast<DWORD>(ES_MULTILINE | ES_WANTRETURN));

  edit.SetText("one\ntwo\a\rthree", 0);
  EXPECT_EQ(WindowText(hwnd), "one\r\ntwothree") << "LF as CR LF, bell and CR dropped";
  EXPECT_STREQ(edit.GetText(), "one\ntwo\a\rthree");
  // The same text a second time, which must not be reported as a change either.
  edit.SetText("one\ntwo\a\rthree", 0);
  Pump(&window_);
  // The streamed message is evaluated only when the check fails, so entries[0] is read only if
  // there is an entry.
  EXPECT_TRUE(log.entries.empty()) << log.entries[0];

  // Losing the focus reads the window text back (code page 0).
  SetFocus(hwnd);
  SetFocus(window_.GetHwnd());
  Pump(&window_);
  EXPECT_STREQ(edit.GetText(), "one\r\ntwothree");
  // Kind 6 comes as the field gains the focus and still shows the stored text with its bell and
  // bare CR. Kind 7 comes after the read-back, so it already shows the window's form with CR LF.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"6:one\ntwo\a\rthree", "7:one\r\ntwothree"}));
}

TEST_F(ControlsTest, TypingAndReturnNotifyTheOwner) {
  IDC_NativeEdit edit;
  NotifyLog log;
  edit.SetNotifyCallback(log.Callback());
  edit.SetTextFlags(kTextReturnEnds);
  edit.SetControlFlags(kEditDefaultFlags | kEditAutoHScroll);
  Add(&edit);
  Open();
  HWND hwnd = edit.GetHwnd();
  SetFocus(hwnd);
  Pump(&window_);
  ASSERT_EQ(GetFocus(), hwnd);
  // Drops what gaining the focus reported, so that the lists below hold the typing alone.
  log.entries.clear();

  PostMessageA(hwnd, WM_CHAR, 'a', 1);
  PostMessageA(hwnd, WM_CHAR, 'b', 1);
  Pump(&window_);
  // One report for each character, sent when the text already includes it.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"0:a", "0:ab"}));
  EXPECT_TRUE(edit.Changed());

  log.entries.clear();
  PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 1);
  PostMessageA(hwnd, WM_CHAR, '\r', 1);
  // The low bits are the repeat count of 1; bit 30 says the key was down before and bit 31 that it
  // is being released, as Windows sets them for a key going up.
  PostMessageA(hwnd, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
  Pump(&window_);
  // Return once, then the focus goes to the window (which reads the text
  // back); no Return character reached the field.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"4:ab", "7:ab"}));
  EXPECT_NE(GetFocus(), hwnd);
  EXPECT_EQ(WindowText(hwnd), "ab");
}

TEST_F(ControlsTest, UpAndDownNotifyOnlyWhenAsked) {
  IDC_NativeEdit edit;
  NotifyLog log;
  edit.SetNotifyCallback(log.Callback());
  edit.SetTextFlags(kTextUpDownNotify);
  Add(&edit);
  Open();
  HWND hwnd = edit.GetHwnd();
  SetFocus(hwnd);
  Pump(&window_);
  log.entries.clear();
  PostMessageA(hwnd, WM_KEYDOWN, VK_UP, 1);
  PostMessageA(hwnd, WM_KEYUP, VK_UP, 1 | (1u << 30) | (1u << 31));
  // Bit 30 is set and bit 31 is not, which marks a key that is still held. The repeat must be
  // reported as kind 2 just like a fresh press.
  PostMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 1 | (1u << 30));  // held: a repeat
  Pump(&window_);
  EXPECT_EQ(log.entries, (std::vector<std::string>{"1:", "2:"}));
}

TEST_F(ControlsTest, DroppedFileBecomesTheTextUnlessTheOwnerTakesIt) {
  IDC_NativeEdit edit;
  NotifyLog log;
  edit.SetNotifyCallback(log.Callback());
  edit.SetControlFlags(kEditDefaultFlags | kEditAcceptFiles);
  Add(&edit);
  Open();
  // A drop as the shell hands it: DROPFILES and a double-zero name list.
  auto drop = [](const char* name) {
    const size_t length = strlen(name);
    // Two bytes beyond the name end the name and then the list. Zeroed memory supplies both
    // terminators and leaves fWide at 0, which marks the names as ANSI. For the 14 characters of
    // C:\dropped.txt the list takes 16 bytes after the header.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + length + 2);
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // The offset in bytes from the start of the structure to the name list, which follows it
    // directly.
    files->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), name, length);
    GlobalUnlock(memory);
    return memory;
  };
  PostMessageA(edit.GetHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop("C:\\dropped.txt")), 0);
  Pump(&window_);
  EXPECT_STREQ(edit.GetText(), "C:\\dropped.txt");
  EXPECT_EQ(WindowText(edit.GetHwnd()), "C:\\dropped.txt");
  // A drop that becomes the text is reported once, with the same kind 0 as typing.
  EXPECT_EQ(log.entries, (std::vector<std::string>{"0:C:\\dropped.txt"}));

  // Returning true claims the drop: the field keeps its earlier text and the notify callback hears
  // nothing, so the log stays at one entry.
  edit.SetDropCallback({[](uint64_t, IDC_ControlNotify*) { return true; }, 0});
  PostMessageA(edit.GetHwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop("C:\\other.txt")), 0);
  Pump(&window_);
  EXPECT_STREQ(edit.GetText(), "C:\\dropped.txt") << "the owner took the drop";
  EXPECT_EQ(log.entries.size(), 1u);
}

TEST_F(ControlsTest, LabelRowsFollowItsLinesAndOnlyGrow) {
  IDC_NativeLabel label(nullptr);
  Add(&label);
  Open();
  IDC_SizePair one{};
  label.GetPrefSize(&one);
  label.SetTextLines("a\nb\nc", 0);
  // Two line feeds make three lines.
  EXPECT_EQ(label.Limits().pref_height_lines, 3);
  IDC_SizePair three{};
  label.GetPrefSize(&three);
  EXPECT_GT(three.height, one.height);
  label.SetTextLines("single", 0);
  EXPECT_EQ(label.Limits().pref_height_lines, 3) << "grow only";
}

TEST_F(ControlsTest, LabelPaintsItsColours) {
  IDC_NativeLabel label(nullptr);
  label.SetTextLines("Label", 0);
  Add(&label);
  Open();
  PaintNow(&window_);
  IDC_Box box{};
  ASSERT_TRUE(label.GetBox(&box));
  EXPECT_EQ(SettledPixel(&window_, window_.GetHwnd(), box.left + 1, box.top + 1, RGB(100, 100, 100)),
            RGB(100, 100, 100));
}

// ---------------------------------------------------------------------------
// Buttons

// Records every state a listener is told.
struct StateLog : IDC_ButtonListener {
  // Pairs of the button and the state it reported, in order; the buttons are not owned.
  std::vector<std::pair<IDC_NativeButton*, bool>> entries;
  void Changed(IDC_NativeButton* button, bool state) override {
    entries.emplace_back(button, state);
  }
};

TEST_F(ControlsTest, RadioGroupTakesValuesThroughItsListener) {
  StateLog group, other_group;
  IDC_NativeButton a, b, c;
  for (IDC_NativeButton* button : {&a, &b, &c}) {
    button->SetKind(kButtonRadio);
    Add(button);
  }
  a.SetListener(&group);
  b.SetListener(&group);
  c.SetListener(&other_group);
  b.SetValueId(7);
  Open();
  // Addresses a group rather than one button: the id is -1 and the group key is the listener's
  // address, with state 1 at the end. The cast to the base class yields the same pointer that
  // SetListener received, which would matter if the base did not sit at the start of StateLog.
  const IDC_ValueRecord group_on{-1, reinterpret_cast<int64_t>(static_cast<IDC_ButtonListener*>(&group)), 0, 0, 1};
  struct Case {
    IDC_NativeButton* button;
    bool applies;
  };
  // The first two share the listener named in the record and get checked. The third has another
  // listener, so SetValue refuses and its check mark stays off.
  for (const Case& k : {Case{&a, true}, Case{&b, true}, Case{&c, false}}) {
    EXPECT_EQ(k.button->SetValue(&group_on), k.applies);
    EXPECT_EQ(SendMessageA(k.button->GetHwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED, k.applies);
  }
  EXPECT_EQ(group.entries.size(), 2u);
  EXPECT_TRUE(other_group.entries.empty());
  // By id only the button with that id; an unchanged state tells nobody.
  const IDC_ValueRecord by_id{7, 0, 0, 0, 0};
  EXPECT_FALSE(a.SetValue(&by_id));
  EXPECT_TRUE(b.SetValue(&by_id));
  EXPECT_FALSE(b.State());
  // Still answers true, because the id matches, though the state is already off. The group's count
  // therefore stays at 3: two for switching on and one for switching off.
  EXPECT_TRUE(b.SetValue(&by_id));
  EXPECT_EQ(group.entries.size(), 3u);
  const IDC_ValueRecord* value = b.GetValue();
  EXPECT_EQ(value->id, 7);
  EXPECT_EQ(value->group_key, group_on.group_key);
  EXPECT_EQ(value->state, 0);
}

TEST_F(ControlsTest, ButtonClicksByKind) {
  StateLog log;
  IDC_NativeButton toggle, press;
  toggle.SetKind(kButtonCheck);
  toggle.SetButtonFlags(kButtonToggles);
  press.SetKind(kButtonPressRelease);
  toggle.SetListener(&log);
  press.SetListener(&log);
  toggle.SetButtonText("Toggle", 0);
  press.SetButtonText("Press", 0);
  Add(&toggle);
  Add(&press);
  Open();
  SendMessageA(toggle.GetHwnd(), BM_CLICK, 0, 0);
  SendMessageA(toggle.GetHwnd(), BM_CLICK, 0, 0);
  Pump(&window_);
  // A fatal check, as the two entries are indexed right after it.
  ASSERT_EQ(log.entries.size(), 2u);
  EXPECT_TRUE(log.entries[0].second);
  EXPECT_FALSE(log.entries[1].second) << "the check box inverts its own state";
  log.entries.clear();
  // Button down and up are sent separately, at a point inside the button, so that the press and
  // the release each have their own report to make.
  SendMessageA(press.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(press.GetHwnd(), WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  Pump(&window_);
  ASSERT_EQ(log.entries.size(), 2u) << "press and release, nothing for the click";
  EXPECT_TRUE(log.entries[0].second);
  EXPECT_FALSE(log.entries[1].second);
}

TEST_F(ControlsTest, FlatButtonIsFourPixelsSmaller) {
  IDC_NativeButton plain, flat;
  plain.SetButtonText("Same", 0);
  flat.SetButtonText("Same", 0);
  flat.SetButtonFlags(kButtonFlat);
  Add(&plain);
  Add(&flat);
  // Measured before Open on purpose; both buttons are measured again once they have windows.
  IDC_SizePair closed{};
  plain.GetPrefSize(&closed);
  EXPECT_EQ(closed.width, 0) << "no size without a window";
  Open();
  IDC_SizePair a{}, b{};
  plain.GetPrefSize(&a);
  flat.GetPrefSize(&b);
  EXPECT_EQ(a.width - b.width, 4);
  EXPECT_EQ(a.height - b.height, 4);
}

// A button given a wrap width keeps within it: a longer text wraps onto
// more lines, a word longer than a line keeps the width too; a text that
// fits keeps its one line. The drawn and the native button alike.
TEST_F(ControlsTest, ButtonTextWiderThanItsWrapWidthWrapsOntoMoreLines) {
  const char* const kShort = "Accept";
  const char* const kSentence = "Ik aanvaard de voorwaarden van deze licentieovereenkomst";
  const char* const kWord = "Licentieovereenkomstvoorwaardenbepalingenlijst";
  constexpr int32_t kWrapChars = 20;
  struct Case {
    const char* text;
    int32_t wrap_chars;
  };
  // The order matters, as the checks below use the indices: 0 and 1 are the short text without and
  // with a wrap width, 2 and 3 the sentence likewise, 4 the long word. The sentence has 56
  // characters and the word 46, both well over the 20 of a line, while the short text has 6.
  const Case cases[] = {{kShort, 0}, {kShort, kWrapChars}, {kSentence, 0}, {kSentence, kWrapChars},
                        {kWord, kWrapChars}};
  std::vector<std::unique_ptr<IDC_NativeButton>> buttons;
  // Drawn buttons fill places 0 to 4 and native ones 5 to 9, which the index arithmetic below
  // relies on.
  for (bool drawn : {true, false}) {
    for (const Case& c : cases) {
      if (drawn) {
        auto* button = new IDC_NativePushButton(nullptr);
        button->SetText(c.text, 0);
        buttons.emplace_back(button);
      } else {
        buttons.emplace_back(new IDC_NativeButton);
        buttons.back()->SetButtonText(c.text, 0);
      }
      buttons.back()->SetWrapChars(c.wrap_chars);
      Add(buttons.back().get());
    }
  }
  Open();
  for (size_t kind = 0; kind < 2; ++kind) {
    SCOPED_TRACE(kind == 0 ? "drawn" : "native");
    IDC_SizePair size[5];
    // For example, the wrapped sentence of the native kind is button 1 * 5 + 3 = 8.
    for (size_t i = 0; i < 5; ++i) buttons[kind * 5 + i]->GetPrefSize(&size[i]);
    EXPECT_EQ(size[1].width, size[0].width) << "a text that fits";
    EXPECT_EQ(size[1].height, size[0].height);
    EXPECT_LT(size[3].width, size[2].width) << "the sentence is narrower";
    EXPECT_GT(size[3].height, size[2].height) << "on more lines";
    EXPECT_EQ(size[4].width, size[3].width) << "the long word keeps the width";
    EXPECT_GT(size[4].height, size[0].height) << "broken inside";
    // Minimum and maximum must both equal the preferred width, so a layout can neither widen nor
    // narrow the wrapped button.
    IDC_SizePair min{}, max{};
    buttons[kind * 5 + 3]->GetMinSize(&min);
    buttons[kind * 5 + 3]->GetMaxSize(&max);
    EXPECT_EQ(min.width, size[3].width) << "nor does the layout ask for more";
    EXPECT_EQ(max.width, size[3].width);
    EXPECT_NE(GetWindowLongA(buttons[kind * 5 + 3]->GetHwnd(), GWL_STYLE) & BS_MULTILINE, 0);
  }
}

TEST_F(ControlsTest, OwnerDrawnButtonsPaintTheirColours) {
  IDC_NativeDrawButton drawn;
  drawn.SetText("Drawn", 0);
  IDC_NativePushButton push(nullptr);
  push.SetText("Push", 0);
  int clicks = 0;
  push.SetPopupMode(0);
  // Counts every notification, whatever its kind, through the counter's address in the user value.
  // It answers true for kind 0 only.
  push.SetUserCallback({[](uint64_t user, IDC_ControlNotify* record) {
                          ++*reinterpret_cast<int*>(user);
                          return record->kind == 0;
                        },
                        reinterpret_cast<uint64_t>(&clicks)});
  Add(&drawn);
  Add(&push);
  Open();
  EXPECT_NE(GetWindowLongA(drawn.GetHwnd(), GWL_STYLE) & BS_OWNERDRAW, 0);
  PaintNow(&window_);
  IDC_Box box{};
  ASSERT_TRUE(drawn.GetBox(&box));
  EXPECT_EQ(SettledPixel(&window_, window_.GetHwnd(), box.left + 2, box.top + 2, RGB(190, 190, 190)),
            RGB(190, 190, 190));
  ASSERT_TRUE(push.GetBox(&box));
  EXPECT_EQ(SettledPixel(&window_, window_.GetHwnd(), box.left + 2, box.top + 2, RGB(140, 140, 140)),
            RGB(140, 140, 140));
  SendMessageA(push.GetHwnd(), BM_CLICK, 0, 0);
  Pump(&window_);
  // Exactly one: the click is reported once, and since the callback was set before Open, creating
  // and painting the button reported nothing.
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace intui_gui
