/*
 * Drives a canvas controller and a window state with made-up input and compares what reaches the
 * outside. Pointer, key and drop events go into the controller, which collects hits through a fake
 * view over a real document of box elements. What it sends to those elements arrives at one static
 * listener, which notes "action:id" strings and replies from a table filled by the test; that
 * reply steers the controller's next step. The fakes for the view and the window state note their
 * calls as strings, so order and count can be compared in one step. Timers do not run by
 * themselves: tests call the tick methods, and the easing tests replace the clock too.
 */
#include "canvas/canvas_controller.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "canvas/canvas_gadget.h"
#include "canvas/canvas_window.h"
#include "canvas/scene_constants.h"
#include "canvas/scene_document.h"
#include "testing/canvas_test_support.h"
#include "canvaslogger/canvas_logger_controls.h"

namespace {

using namespace canvas_ns;
using canvas_test::LoggedRecords;

// A square element around its position, hit inside; its option flags and
// its cursor request are set by the test.
class BoxElement : public T_SceneElement {
 public:
  // The comma joins both assignments under the one if, so a null state, as Clone passes it, leaves
  // the box at (0, 0).
  explicit BoxElement(const T_DrawingState* state) : T_SceneElement(state, 1) {
    if (state != nullptr) x_ = state->position[0], y_ = state->position[1];
  }
  T_SceneElement* Clone() override { return new BoxElement(nullptr); }
  // The edges count as hit: a box at 50 covers 40 to 60, a box at 55 covers 45 to 65. Tests pick
  // points such as 42, in the first but outside the second, from these ranges.
  bool HitTest(const T_ElementHost*, const T_HitQuery* q) override {
    return q->x >= x_ - 10 && q->x <= x_ + 10 && q->y >= y_ - 10 && q->y <= y_ + 10;
  }
  // Flag index 0 belongs to hit mode 1, index 1 to mode 2 and index 2 to mode 3, as the filter
  // test shows.
  void SetOptions(bool a, bool b, bool c) {
    SetOptionFlag(0, a, false), SetOptionFlag(1, b, false), SetOptionFlag(2, c, false);
  }

 private:
  double x_ = 0, y_ = 0;
};

// The table is static, so the pointer handed to the fixture's base stays valid for the whole run.
// AddBox relies on its markers being made here, because it casts the element it finds to
// BoxElement.
const T_ElementMakers* BoxMakers() {
  static const T_ElementMakers makers = {
      nullptr, nullptr, nullptr, [](const T_DrawingState& s) -> T_SceneElement* { return new BoxElement(&s); },
      nullptr, nullptr, nullptr};
  return &makers;
}

// The view: hit collection over the one document, notifications and key
// events written down; documents lie 1000 to the right of the view.
class FakeView : public IDC_ControllerView {
 public:
  // The counter lets a test prove that a repeated drag-over at one point did not start another hit
  // test.
  void CollectHits(T_HitQuery* query) override {
    ++hit_tests;
    document->HitTest(host, query);
  }
  void SetViewFlag(int32_t code) override { calls.push_back("flag " + std::to_string(code)); }
  // The offset makes a mix-up of the two coordinate systems visible: a press at view x 50 must be
  // recorded as document x 1050.
  T_Point3 ViewToDocument(const T_Point3& p) override { return {p.x + 1000, p.y, p.z}; }
  int32_t KeyEvent(T_CanvasEvent* event) override {
    calls.push_back("key " + std::to_string(event->key_action) + "/" + std::to_string(event->character));
    return key_answer;
  }
  // The document and the host are borrowed; SetUp fills in both before the controller is made.
  T_SceneDocument* document = nullptr;
  const T_ElementHost* host = nullptr;
  int hit_tests = 0;
  int32_t key_answer = 0;
  std::vector<std::string> calls;
};

// Calls whose order matters go into one list of strings. Postponements are merely counted, and
// cursors, rectangles and menu lines have lists of their own, so they don't disturb comparisons of
// that list.
class FakeWindowState : public IDC_CanvasWindowState {
 public:
  intui_gui::IDC_TimerQueue* TimerQueue() override { return &queue; }
  void PostponeEasing() override { ++postponed; }
  void SwitchEasingOff() override { calls.push_back("easing off"); }
  void SwitchEasingOn() override { calls.push_back("easing on"); }
  void ClearEasingDeadline() override { calls.push_back("deadline cleared"); }
  void SetAnimationCountdown(int8_t ticks) override { calls.push_back("countdown " + std::to_string(ticks)); }
  bool FocusFlag() override { return focus; }
  void SetFocusFlag(bool f) override { focus = f; }
  POINT LastPointerOnScreen() override { return {0, 0}; }
  void FocusNativeWindow() override { calls.push_back("focus window"); }
  void Refresh() override { calls.push_back("refresh"); }
  void ReleaseDropObjects() override { calls.push_back("drop objects released"); }
  // An empty handle is written down as null, which is how the tests recognize the return to the
  // default cursor. Just the raw handle is kept, for comparison.
  void ApplyCursor(T_Own<T_CursorHandle> cursor) override { cursors.push_back(cursor ? cursor->Cursor() : nullptr); }
  void ScrollIntoView(const T_GadRect& r) override {
    scrolled.push_back({r.Left(), r.Top(), r.Right(), r.Bottom()});
  }
  // Instead of showing the menu, reads it back item by item and then returns the identifier set by
  // the test, as if the user had chosen that line. Identifiers start at 1, so the initial 0 stands
  // for no choice.
  int32_t TrackMenu(HMENU menu) override {
    calls.push_back("menu");
    wchar_t text[64];
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
      MENUITEMINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING | MIIM_ID | MIIM_BITMAP;
      info.dwTypeData = text;
      // The buffer size has to be set anew for each item, since GetMenuItemInfoW overwrites cch
      // with the length of the text it found.
      info.cch = 64;
      GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
      // A separator has no command or label to write down, so the round ends before the text
      // buffer, which the items share, is read.
      if (info.fType & MFT_SEPARATOR) {
        menu_lines.push_back("-");
        continue;
      }
      char utf8[128] = {};
      // A source length of -1 converts up to and including the terminator, so the result can be
      // used as a C string. The expected lines are therefore spelled in UTF-8, with \xC3\xA4 for
      // one letter.
      WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof utf8, nullptr, nullptr);
      std::string line(utf8);
      if (info.fState & MFS_GRAYED) line += " (off)";
      if (info.hbmpItem != nullptr) menu_images.push_back(info.hbmpItem);
      menu_lines.push_back(line + " #" + std::to_string(info.wID));
    }
    return menu_choice;
  }
  // Screen and view coordinates coincide, so the drop tests can give their points in view
  // coordinates directly.
  POINT ScreenToView(POINT screen) override { return screen; }
  IDC_GadgetHost* CursorOwner() override { return owner; }

  T_ScrollTimerQueue queue;
  IDC_GadgetHost* owner = nullptr;
  bool focus = false;
  int postponed = 0;
  int32_t menu_choice = 0;
  std::vector<std::string> calls;
  std::vector<std::string> menu_lines;
  std::vector<HBITMAP> menu_images;
  std::vector<HCURSOR> cursors;
  std::vector<RECT> scrolled;
};

// A menu command that writes down its run.
class RecordingCommand : public T_MenuObject {
 public:
  // The list is only pointed to and must outlive any run of the command. The enabled flag decides
  // whether the line appears greyed, written down as "(off)".
  RecordingCommand(std::vector<std::string>* runs, bool enabled) : runs_(runs), enabled_(enabled) {}
  // Adds nothing itself: the tests set label and command on the builder by hand. A command meant
  // for a popup overrides this, as Line does further down.
  bool AddTo(IDC_ContextMenuBuilder*) override { return true; }
  bool IsEnabled() override { return enabled_; }
  void Execute(int64_t value) override { runs_->push_back("run " + std::to_string(value)); }

 private:
  std::vector<std::string>* runs_;
  bool enabled_;
};

class ControllerTest : public canvas_test::DocumentOnWindowTest {
 protected:
  ControllerTest() : DocumentOnWindowTest(BoxMakers()) {}
  void SetUp() override {
    DocumentOnWindowTest::SetUp();
    // Drops records left by earlier tests, so a search in the log finds what this test caused.
    Logger_ClearRecords();
    view_.document = doc_.Get();
    view_.host = &host_;
    state_.owner = gadgets_.Get();
    // The fixture is passed as user data because Listen is a static function; Listen gets it back
    // from the event.
    listener_ = doc_->AddListener(&ControllerTest::Listen, this);
    controller_ = std::make_unique<T_CanvasController>(&view_, &state_);
  }
  // Takes things down in the reverse order of SetUp: the controller goes while the listener and
  // the document still exist. A test may have reset the controller already; a second reset does
  // nothing.
  void TearDown() override {
    controller_.reset();
    if (listener_ != nullptr) listener_->Release();
    DocumentOnWindowTest::TearDown();
  }

  // An element with option flags 1, 2 and 3 as given; a higher identifier
  // lies on top (depths below 0 all stay in a hit set).
  BoxElement* AddBox(int32_t id, double x, double y, bool o1 = true, bool o2 = true, bool o3 = true) {
    doc_->AddMarker(x, y, id, 0);
    auto* box = static_cast<BoxElement*>(doc_->FindElement(id));
    box->SetOptions(o1, o2, o3);
    // Identifier 1 gets depth -99 and identifier 2 gets -98. Sets are sorted by rising depth, so
    // the higher identifier comes last and counts as topmost.
    box->SetDepth(-100.0f + static_cast<float>(id));
    return box;
  }

  // Makes an event with a new key state; a test that needs modifiers sets them before passing the
  // event on. Where the result is used as *Event(...), the owner lasts just until the end of that
  // statement.
  T_Own<T_InputEvent> Event(int32_t code, int32_t x, int32_t y) {
    T_Own<T_InputEvent> event = gadgets_->CreateEvent();
    event->SetCode(code);
    event->SetPosition(T_GadPoint::CreatePoint(x, y));
    event->SetKeyState(T_KeyState::Create());
    return event;
  }

  // Stands in for a client of the document. It notes the event first, then does the extra work of
  // the two actions that need it, and last looks up the answer.
  static int32_t Listen(T_CanvasEvent* event, const T_CanvasFunctionTable*) {
    auto* self = static_cast<ControllerTest*>(event->user);
    int32_t id = -1;
    // Without a served item the identifier stays -1, so the entry reads for example "22:-1" and
    // cannot be taken for a real element.
    if (event->served_set != nullptr && event->served_item >= 0)
      id = static_cast<T_SceneElement*>(event->served_set->GetHit(event->served_item))->Id();
    self->seen_.push_back(std::to_string(event->action) + ":" + std::to_string(id));
    self->points_.push_back(event->event_view);
    self->indexes_.push_back(event->hit_part_index);
    // The data is offered while the capture question is being answered, which lets the controller
    // find it in its record when the drag delay ends.
    if (event->action == kActionCapturePress && self->drag_data_ != nullptr) event->SetDragData(self->drag_data_);
    if (event->action == kActionMenuBuild) self->BuildMenu(event);
    // A pair that the test did not enter answers 0, which the controller takes as not handled. A
    // test therefore lists just the elements that accept.
    auto found = self->answers_.find({id, event->action});
    return found != self->answers_.end() ? found->second : 0;
  }

  // Builds one line of each sort: enabled, greyed, and without a command, which is still shown but
  // logged. The pending separator appears before the next line and uses up no identifier, so the
  // lines are numbered 1, 2 and 3 around it.
  void BuildMenu(T_CanvasEvent* event) {
    IDC_ContextMenuBuilder* menu = event->menu;
    menu->SetLabel("Cut");
    menu->SetCommand(new RecordingCommand(&runs_, true));
    menu->AddItem();
    menu->SetSeparatorPending();
    menu->SetLabel("Farbe \xC3\xA4ndern");
    menu->SetCommand(new RecordingCommand(&runs_, false));
    menu->AddItem();
    menu->SetLabel("Loose");
    menu->AddItem();
  }

  FakeView view_;
  FakeWindowState state_;
  T_Listener* listener_ = nullptr;
  // Declared after the fakes it points to, so it would be destroyed before them even without
  // TearDown.
  std::unique_ptr<T_CanvasController> controller_;
  std::vector<std::string> seen_;
  std::vector<T_Point3> points_;
  std::vector<int32_t> indexes_;  // the served hit part's index in its set
  std::map<std::pair<int32_t, int32_t>, int32_t> answers_;  // (id, action) -> answer
  // A borrowed pointer: the test keeps the object alive. While it is null, a captured press has no
  // data to drag.
  IDC_Unknown* drag_data_ = nullptr;
  std::vector<std::string> runs_;
};

// The point (53, 53) lies in all three boxes, so the option flags alone decide who is in the set.
// Mode 1 admits boxes 1 and 3, with depths -2 and -5, and the lower depth comes first: {3, 1}.
TEST_F(ControllerTest, HitTestFiltersByTheModesOptionFlagAndSortsByDepth) {
  AddBox(1, 50, 50, true, false, false);
  AddBox(2, 55, 55, false, true, false);
  AddBox(3, 52, 52, true, true, true);
  doc_->SetElementDepth(1, -2.0f);
  doc_->SetElementDepth(2, -1.0f);
  doc_->SetElementDepth(3, -5.0f);
  struct Row {
    int32_t mode;
    std::vector<int32_t> ids;  // in set order
  } rows[] = {{1, {3, 1}}, {2, {3, 2}}, {3, {3}}};
  for (const Row& row : rows) {
    T_Ref<T_ElementSet> set = controller_->HitTest(53, 53, row.mode);
    ASSERT_TRUE(set) << row.mode;
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < set->Count(); ++i) ids.push_back(static_cast<T_SceneElement*>(set->GetHit(i))->Id());
    EXPECT_EQ(ids, row.ids) << "mode " << row.mode;
  }
  // A miss gives an empty reference, not a set with a count of 0, so callers have to test the
  // reference before using it.
  EXPECT_FALSE(controller_->HitTest(300, 300, 1));
}

TEST_F(ControllerTest, DepthsAboveTheLimitKeepOnlyTheFirstItemOfTheBand) {
  AddBox(1, 50, 50);
  AddBox(2, 50, 50);
  AddBox(3, 50, 50);
  // The deepest hit (B) lies above the limit: items in [0, B) go, and of
  // those in [B, B + E] only the first stays; negative depths stay.
  doc_->SetElementDepth(1, 2000.0f);
  // Here B is 2000, the greatest depth. Box 2 at 1500 falls into [0, 2000) and goes, box 1 is the
  // first in the band from 2000 on and stays, and box 3 at -1 is below the rule's reach.
  doc_->SetElementDepth(2, 1500.0f);
  doc_->SetElementDepth(3, -1.0f);
  T_Ref<T_ElementSet> set = controller_->HitTest(50, 50, 1);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(static_cast<T_SceneElement*>(set->GetHit(0))->Id(), 3);
  EXPECT_EQ(static_cast<T_SceneElement*>(set->GetHit(1))->Id(), 1);
}

TEST_F(ControllerTest, ACapturedPressNeverSendsAPlainPressAndStartsItsDragWhenTheDelayEnds) {
  AddBox(1, 50, 50);
  answers_[{1, kActionCapturePress}] = 1;
  T_Ref<T_ElementSet> data = CreateElementSet();  // any counted object will do as data
  drag_data_ = data.Get();
  std::vector<IDC_Unknown*> dragged;
  // The runner is passed without a context argument and its lambda captures nothing, so it reaches
  // the local list through a static pointer. That pointer must be set before the drag runs.
  static std::vector<IDC_Unknown*>* s_dragged;
  s_dragged = &dragged;
  controller_->SetDragAndDropRunner([](IDC_Unknown* d) {
    s_dragged->push_back(d);
    return 1;
  });
  EXPECT_TRUE(controller_->PointerPressed(*Event(kEventLeftButton, 50, 50)));
  // Action 22 asks whether the element wants to capture the press. Since it answered 1, the plain
  // press, action 1, is not sent.
  EXPECT_EQ(seen_, (std::vector<std::string>{"22:1"}));
  EXPECT_TRUE(controller_->Captured());
  EXPECT_TRUE(controller_->DragDelayRunning());
  EXPECT_EQ(controller_->CursorKind(), 0);
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"easing off"}));
  // The record keeps the press point in view and document coordinates.
  EXPECT_EQ(controller_->Record().press_view.x, 50);
  EXPECT_EQ(controller_->Record().press_document.x, 1050);

  // No move at all: the delay's end replays the press and the drag runs.
  state_.calls.clear();
  controller_->DragDelayTick();
  EXPECT_EQ(dragged, (std::vector<IDC_Unknown*>{data.Get()}));
  // The runner returned 1, so the press ends with 24. A drag that drops nothing, or that cannot
  // run for lack of data, ends with 23 instead.
  EXPECT_EQ(seen_, (std::vector<std::string>{"22:1", "24:1"}));
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 3"}));
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"countdown 10", "drop objects released"}));
  EXPECT_EQ(controller_->PressedSet(), nullptr);
  EXPECT_EQ(controller_->Record().drag_data, nullptr);
  // One reference is left, the test's own, so neither the record nor the finished drag still holds
  // the data.
  EXPECT_EQ(canvas_test::RefCount(data.Get()), 1u);
}

TEST_F(ControllerTest, ACapturedDragThatDropsNothingEndsWith23) {
  AddBox(1, 50, 50);
  answers_[{1, kActionCapturePress}] = 1;
  controller_->SetDragAndDropRunner([](IDC_Unknown*) { return 0; });
  controller_->PointerPressed(*Event(kEventLeftButton, 50, 50));
  // Without drag data no drag runs; the press ends as not dropped.
  controller_->DragDelayTick();
  EXPECT_EQ(seen_, (std::vector<std::string>{"22:1", "23:1"}));
}

TEST_F(ControllerTest, MovesDuringTheDragDelayAreHeldBackAndOnlyTheLatestIsDispatched) {
  AddBox(1, 50, 50);
  // Just the plain press is answered. The capture question 22 still goes out first, gets 0, and
  // action 1 follows, so the press is held without being captured.
  answers_[{1, kActionPress}] = 1;
  EXPECT_TRUE(controller_->PointerPressed(*Event(kEventLeftButton, 50, 50)));
  EXPECT_EQ(seen_, (std::vector<std::string>{"22:1", "1:1"}));
  EXPECT_FALSE(controller_->Captured());
  controller_->PointerMovedWhilePressed(*Event(kEventLeftButton, 60, 52));
  controller_->PointerMovedWhilePressed(*Event(kEventLeftButton, 70, 54));
  // Both moves came during the delay and nothing new was sent. The second replaces the first, so
  // the tick below drags straight to 70 and 60 is never reported.
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_TRUE(controller_->HasHeldBackEvent());

  seen_.clear();
  points_.clear();
  controller_->DragDelayTick();
  EXPECT_EQ(seen_, (std::vector<std::string>{"2:1"}));
  EXPECT_EQ(points_[0].x, 70);
  EXPECT_EQ(points_[0].y, 54);
  // The 48 x 48 square around the pointer is scrolled into view.
  ASSERT_EQ(state_.scrolled.size(), 1u);
  // The right and bottom edges are inclusive: 70 - 24 = 46 and 46 + 47 = 93 across, 54 - 24 = 30
  // and 30 + 47 = 77 down, which makes 48 each way.
  EXPECT_TRUE(canvas_test::SameRect(state_.scrolled[0], RECT{46, 30, 93, 77}));

  // After the delay moves drag at once; the release ends the press.
  seen_.clear();
  controller_->PointerMovedWhilePressed(*Event(kEventLeftButton, 75, 54));
  controller_->PointerReleased(*Event(kEventLeftButton, 75, 54));
  EXPECT_EQ(seen_, (std::vector<std::string>{"2:1", "3:1"}));
  EXPECT_EQ(controller_->PressedSet(), nullptr);
}

TEST_F(ControllerTest, PressFinishedDragsBackToThePressPointThenReleasesWith4) {
  AddBox(1, 50, 50);
  answers_[{1, kActionPress}] = 1;
  controller_->PointerPressed(*Event(kEventLeftButton, 50, 50));
  controller_->DragDelayTick();
  seen_.clear();
  points_.clear();
  controller_->PressFinished(*Event(kEventLeftButton, 80, 80));
  EXPECT_EQ(seen_, (std::vector<std::string>{"2:1", "4:1"}));
  // The event lies at 80, yet the drag reports 50: the press point from the record is used, not
  // the position handed in. The document coordinate follows as 50 + 1000.
  EXPECT_EQ(points_[0].x, 50);
  EXPECT_EQ(controller_->Record().event_document.x, 1050);
}

TEST_F(ControllerTest, APressOnEmptyCanvasAnswersFalseAndKeepsTheDefaultCursor) {
  AddBox(1, 50, 50);
  // Nobody answers on the element either: the same outcome.
  for (int32_t x : {300, 50}) {
    view_.calls.clear();
    EXPECT_FALSE(controller_->PointerPressed(*Event(kEventLeftButton, x, 50))) << x;
    EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 3"})) << x;
    EXPECT_EQ(controller_->PressedSet(), nullptr);
  }
  EXPECT_EQ(controller_->CursorKind(), 0);
  EXPECT_EQ(controller_->CursorLoads(), 0);
  EXPECT_TRUE(state_.cursors.empty());
}

TEST_F(ControllerTest, KeysCarryTheirKeyActionOrCharacter) {
  // At most one half of a pair is set: editing and navigation keys carry a key action and
  // character 0, while text such as 0x20AC carries its code, 8364, and key action 0. F11 and F12
  // carry neither, so a receiver has to look at the source code to tell them apart.
  struct Row {
    int32_t code;
    std::string expected;  // key action / character
  } rows[] = {
      {8, "key 25/0"},       {13, "key 23/0"},     {27, "key 24/0"},     {127, "key 22/0"},
      {67000, "key 1/0"},    {67009, "key 10/0"},  {68000, "key 20/0"},  {68001, "key 19/0"},
      {68002, "key 17/0"},   {68003, "key 18/0"},  {68004, "key 13/0"},  {68005, "key 14/0"},
      {68006, "key 15/0"},   {68007, "key 16/0"},  {'a', "key 0/97"},    {0x20AC, "key 0/8364"},
      {67010, "key 0/0"},  // F11: neither
      {67011, "key 0/0"},  // F12
  };
  for (const Row& row : rows) {
    view_.calls.clear();
    EXPECT_FALSE(controller_->Key(*Event(row.code, 0, 0)));
    EXPECT_EQ(view_.calls, (std::vector<std::string>{row.expected})) << row.code;
    EXPECT_EQ(controller_->Record().action, kActionKey);
  }
  // The result of Key is the view's answer as long as no set is pressed.
  view_.key_answer = 1;
  EXPECT_TRUE(controller_->Key(*Event('b', 0, 0)));
}

TEST_F(ControllerTest, WithAPressedSetF11ReachesTheElementsAsAction9) {
  AddBox(1, 50, 50);
  answers_[{1, kActionPress}] = 1;
  answers_[{1, kActionRawKey}] = 1;
  controller_->PointerPressed(*Event(kEventLeftButton, 50, 50));
  seen_.clear();
  T_Own<T_InputEvent> f11 = Event(67010, 0, 0);
  f11->GetKeyState()->SetShift(true);
  f11->GetKeyState()->SetKeyUp(true);
  EXPECT_TRUE(controller_->Key(*f11));
  EXPECT_EQ(seen_, (std::vector<std::string>{"9:1"}));
  const T_CanvasEvent& r = controller_->Record();
  EXPECT_EQ(r.key_action, 0);
  EXPECT_EQ(r.character, 0);
  EXPECT_EQ(r.source_code, 67010);
  // Two of the eight flags are set, matching the shift and key-up states given to the event above.
  EXPECT_EQ(std::vector<uint8_t>(r.flags, r.flags + 8), (std::vector<uint8_t>{0, 0, 0, 1, 0, 0, 0, 1}));
  // While a set is pressed the key goes to its elements and not to the view, so the view has
  // nothing written down.
  EXPECT_TRUE(view_.calls.empty());
  // Switching easing off comes from the press; the countdown comes from the key.
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"easing off", "countdown 10"}));
}

TEST_F(ControllerTest, EnteringOverlappingElementsSends7ToBothAndTakesTheHigherPriorityCursor) {
  BoxElement* low = AddBox(1, 50, 50);
  BoxElement* high = AddBox(2, 55, 55);
  // The first argument is the cursor kind and the second its priority. Box 2 asks with 2.0 against
  // 1.0, so its kind 6 wins where the boxes overlap.
  low->SetCursorRequest(4, 1.0f);   // cross
  high->SetCursorRequest(6, 2.0f);  // size NW-SE
  EXPECT_EQ(controller_->PointerEnteredOrMoved(*Event(kEventPointerMove, 52, 52)), controller_.get());
  EXPECT_EQ(seen_, (std::vector<std::string>{"7:1", "7:2"}));
  EXPECT_EQ(indexes_, (std::vector<int32_t>{0, 1}));
  EXPECT_TRUE(low->IsHovered());
  EXPECT_TRUE(high->IsHovered());
  EXPECT_EQ(controller_->CursorKind(), 6);
  ASSERT_EQ(state_.cursors.size(), 1u);
  // Handles can be compared because LoadCursor returns the existing handle for a system cursor
  // that is already loaded.
  EXPECT_EQ(state_.cursors[0], LoadCursor(nullptr, IDC_SIZENWSE));

  // Moving inside both changes nothing and loads nothing again.
  seen_.clear();
  controller_->PointerEnteredOrMoved(*Event(kEventPointerMove, 53, 53));
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(controller_->CursorLoads(), 1);

  // Leaving the higher one: 8 to it alone, the cursor falls back.
  controller_->PointerEnteredOrMoved(*Event(kEventPointerMove, 42, 42));
  // The point (42, 42) is inside box 1, which begins at 40, but short of box 2, which begins at
  // 45. Box 1 stays hovered and gets no new event.
  EXPECT_EQ(seen_, (std::vector<std::string>{"8:2"}));
  EXPECT_FALSE(high->IsHovered());
  EXPECT_EQ(controller_->CursorKind(), 4);

  // Out of the window: the hover set empties, the default cursor returns.
  seen_.clear();
  controller_->PointerLeftWindow();
  EXPECT_EQ(seen_, (std::vector<std::string>{"8:1"}));
  EXPECT_EQ(controller_->HoverSet(), nullptr);
  EXPECT_EQ(controller_->CursorKind(), 0);
  EXPECT_EQ(state_.cursors.back(), nullptr);
}

TEST_F(ControllerTest, CursorKindsLoadOnceAndUnknownKindsAreLogged) {
  struct Row {
    int32_t kind;
    LPCSTR system;  // null: the library's own resource
    int32_t own;
  } rows[] = {
      {2, IDC_WAIT, 0},     {3, IDC_IBEAM, 0},    {4, IDC_CROSS, 0},  {5, IDC_HELP, 0},
      {6, IDC_SIZENWSE, 0}, {7, IDC_SIZENESW, 0}, {8, IDC_SIZEWE, 0}, {9, IDC_SIZENS, 0},
      {10, IDC_SIZEALL, 0}, {11, IDC_NO, 0},      {12, nullptr, 1},   {20, nullptr, 9},
  };
  for (const Row& row : rows) {
    // Starts out false, so the check below proves that the call itself reported the kind as known.
    bool known = false;
    HCURSOR cursor = LoadCursorKind(row.kind, &known);
    EXPECT_TRUE(known);
    ASSERT_NE(cursor, nullptr) << row.kind;
    // The library's own cursors are numbered from 1 where the kinds begin at 12, so kind 12 is
    // resource 1 and kind 20 is resource 9.
    EXPECT_EQ(cursor, row.system != nullptr ? LoadCursorA(nullptr, row.system) : LoadOwnCursor(row.own)) << row.kind;
  }
  controller_->SetCursorKind(13);
  // Setting the kind already in place is a no-op: one load and one applied cursor for the two
  // calls.
  controller_->SetCursorKind(13);
  EXPECT_EQ(controller_->CursorLoads(), 1);
  EXPECT_EQ(state_.cursors.size(), 1u);
  EXPECT_NE(state_.cursors[0], nullptr);
  controller_->SetCursorKind(21);
  // An unknown kind leaves the current one in place, so the pointer keeps a valid cursor, and the
  // log says which number was refused.
  EXPECT_EQ(controller_->CursorKind(), 13);
  EXPECT_NE(LoggedRecords().find("unknown cursor kind 21"), std::string::npos);
}

TEST_F(ControllerTest, LeavingTheWindowCancelsAPendingFocusAction) {
  controller_->SetPendingAction(1);
  controller_->WindowEvent(*Event(kEventPointerLeft, 0, 0));
  EXPECT_EQ(controller_->PendingAction(), 0);
  // The tick finds no action left to carry out, so nothing reaches the window state. Leaving
  // itself was reported at once, as notification 13.
  controller_->ReportTick();
  EXPECT_TRUE(state_.calls.empty());
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 13"}));
  // Back inside: one notification, not one per move.
  controller_->PointerEnteredOrMoved(*Event(kEventPointerMove, 5, 5));
  controller_->PointerEnteredOrMoved(*Event(kEventPointerMove, 6, 6));
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 13", "flag 14"}));
}

TEST_F(ControllerTest, FocusChangesAreReportedOnceEachThroughTheReportTimer) {
  controller_->WindowEvent(*Event(kEventFocusGained, 0, 0));
  controller_->WindowEvent(*Event(kEventFocusGained, 0, 0));
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 11"}));
  EXPECT_FALSE(controller_->WindowEvent(*Event(kEventFocusLost, 0, 0)));
  // Losing the focus is not reported at once as gaining it is: it is noted as pending action 2,
  // and notification 12 goes out with the next report tick.
  EXPECT_EQ(controller_->PendingAction(), 2);
  EXPECT_EQ(view_.calls.size(), 1u);
  controller_->ReportTick();
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 11", "flag 12"}));
  // Scroll-bar tracking switches easing off and its end on again.
  state_.calls.clear();
  for (int32_t code : {kEventHThumb, kEventHScrollEnd, kEventVThumb, kEventVScrollEnd})
    controller_->WindowEvent(*Event(code, 0, 0));
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"easing off", "easing on", "easing off", "easing on"}));
}

TEST_F(ControllerTest, AContextPressRunsTheBuiltMenuBetweenNotifications15And16) {
  AddBox(1, 50, 50);
  AddBox(2, 52, 52);
  // Box 2 is topmost and is asked first. Its answer ends the round of 17, so box 1 is not asked
  // and the menu is built once.
  answers_[{2, kActionMenuBuild}] = 1;
  state_.menu_choice = 1;  // "Cut"
  EXPECT_TRUE(controller_->ContextPress(*Event(kEventContextMenu, 51, 51)));
  // 15 topmost first (nobody answers, both get it), 17 until answered, 16
  // in index order.
  EXPECT_EQ(seen_, (std::vector<std::string>{"15:2", "15:1", "17:2", "16:1", "16:2"}));
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"flag 15", "flag 16"}));
  EXPECT_EQ(state_.menu_lines, (std::vector<std::string>{"Cut #1", "-", "Farbe \xC3\xA4ndern (off) #2", "Loose #3"}));
  EXPECT_EQ(runs_, (std::vector<std::string>{"run 0"}));
  EXPECT_NE(LoggedRecords().find("item \"Loose\" without a command"), std::string::npos);
  // The press has cleared its builder before returning, so neither the menu nor the commands
  // outlast it.
  EXPECT_EQ(controller_->MenuBuilder().Menu(), nullptr);
  EXPECT_EQ(controller_->MenuBuilder().CommandCount(), 0);
  EXPECT_FALSE(controller_->ContextPress(*Event(kEventContextMenu, 300, 300)));
}

TEST_F(ControllerTest, TheMenuRunsOnce) {
  T_ContextMenuBuilder& menu = controller_->MenuBuilder();
  // Any source other than a context press would do here; it is what brings the two refreshes
  // around the menu.
  menu.SetSourceCode(kEventLeftButton);
  menu.SetLabel("One");
  menu.SetCommand(new RecordingCommand(&runs_, true));
  menu.AddItem();
  state_.menu_choice = 1;
  EXPECT_TRUE(menu.Run());
  // The second call also answers true but shows no menu and runs no command, although the choice
  // is still 1.
  EXPECT_TRUE(menu.Run());
  EXPECT_EQ(runs_.size(), 1u);
  // Outside a context press the window is refreshed around the menu.
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"refresh", "menu", "refresh"}));
  menu.Clear();
}

// A command may start another menu, which clears this one's commands: the
// running command is held until it returns.
class ClearingCommand : public T_MenuObject {
 public:
  ClearingCommand(T_ContextMenuBuilder* menu, bool* gone, bool* alive_after)
      : menu_(menu), gone_(gone), alive_after_(alive_after) {}
  ~ClearingCommand() override { *gone_ = true; }
  bool AddTo(IDC_ContextMenuBuilder*) override { return true; }
  void Execute(int64_t) override {
    // Both pointers are copied to the stack first. If Clear did destroy this object, reading its
    // members afterwards would touch freed memory, while the locals still point at the test's
    // variables.
    bool* gone = gone_;
    bool* alive_after = alive_after_;
    menu_->Clear();
    *alive_after = !*gone;
  }

 private:
  T_ContextMenuBuilder* menu_;
  bool* gone_;
  bool* alive_after_;
};

TEST_F(ControllerTest, ACommandClearingItsMenuRunsToItsEnd) {
  T_ContextMenuBuilder& menu = controller_->MenuBuilder();
  // The second flag starts false and is set in the last step of Execute, so finding it true proves
  // both that the command ran to its end and that it still existed then.
  bool gone = false, alive_after = false;
  menu.SetLabel("Clears");
  menu.SetCommand(new ClearingCommand(&menu, &gone, &alive_after));
  menu.AddItem();
  state_.menu_choice = 1;
  EXPECT_TRUE(menu.Run());
  EXPECT_TRUE(alive_after) << "the command lived while it ran";
  EXPECT_TRUE(gone) << "and went when it returned";
}

// A client's popup on the record's builder may be kept after the controller
// has gone: it then shows nothing, and releasing it is safe.
TEST_F(ControllerTest, APopupOutlivesItsController) {
  struct RecordOwner : IDC_MenuOwner {
    IDC_ContextMenuBuilder* ContextMenuBuilder() override {
      // The reference added here belongs to the caller, which has to release it.
      builder->AddRef();
      return builder;
    }
    IDC_ContextMenuBuilder* builder;
  } owner;
  owner.builder = controller_->Record().menu;
  // A line that describes itself to the builder.
  struct Line : RecordingCommand {
    using RecordingCommand::RecordingCommand;
    // Shows the other way to fill a menu: the popup hands over the builder, and the line adds
    // itself as its own command.
    bool AddTo(IDC_ContextMenuBuilder* builder) override {
      builder->SetLabel("Kept");
      builder->SetCommand(this);
      return builder->AddItem();
    }
  };
  auto make = [&] {
    T_ComRef<T_MenuPopup> popup = T_ComRef<T_MenuPopup>::Retain(T_MenuPopup::Create(&owner));
    popup->Append(new Line(&runs_, true));
    return popup;
  };
  T_ComRef<T_MenuPopup> shown = make();
  // No choice was set, so the menu is shown and closed without picking a line.
  EXPECT_TRUE(shown->Show());
  EXPECT_EQ(state_.calls, (std::vector<std::string>{"refresh", "menu", "refresh"}));
  controller_->MenuBuilder().Clear();

  T_ComRef<T_MenuPopup> kept = make();
  // The popup was made while the controller existed and is shown after it has gone. Show still
  // answers true, so the return value does not tell whether a menu appeared.
  controller_.reset();
  state_.calls.clear();
  EXPECT_TRUE(kept->Show());
  EXPECT_TRUE(state_.calls.empty()) << "a popup of a gone controller showed a menu";
  kept.reset();
  shown.reset();
}

// A line given an image shows the bitmap; the next line starts without one.
TEST_F(ControllerTest, ImagesAreShownBesideTheirLines) {
  HBITMAP bitmap = CreateBitmap(16, 16, 1, 32, nullptr);
  ASSERT_NE(bitmap, nullptr);
  T_ContextMenuBuilder& menu = controller_->MenuBuilder();
  menu.SetSourceCode(kEventLeftButton);
  menu.SetLabel("Pictured");
  // The bitmap handle travels in the guise of an image pointer and comes back as the item's
  // hbmpItem, where it can be compared directly.
  menu.SetImage(reinterpret_cast<main_ns::T_Image*>(bitmap));
  menu.SetCommand(new RecordingCommand(&runs_, true));
  menu.AddItem();
  menu.SetLabel("Plain");
  menu.SetCommand(new RecordingCommand(&runs_, true));
  menu.AddItem();
  state_.menu_choice = 1;
  EXPECT_TRUE(menu.Run());
  EXPECT_EQ(state_.menu_lines, (std::vector<std::string>{"Pictured #1", "Plain #2"}));
  EXPECT_EQ(state_.menu_images, (std::vector<HBITMAP>{bitmap}));
  menu.Clear();
  // The bitmap belongs to the test and is deleted after Clear, when the builder no longer has a
  // line that uses it.
  DeleteObject(bitmap);
}

// --- drop handling

TEST_F(ControllerTest, DroppedDataEntersMovesOverAndDrops) {
  AddBox(1, 50, 50);
  answers_[{1, kActionDropEnter}] = 1;
  answers_[{1, kActionDrop}] = 1;
  T_Ref<T_ElementSet> data = CreateElementSet();
  controller_->DropEnter(data.Get(), POINT{50, 50});
  // The point has to differ from the one given on entering: a drag-over at an unchanged point
  // sends no action 20.
  EXPECT_TRUE(controller_->DropOver(data.Get(), POINT{51, 50}));
  EXPECT_TRUE(static_cast<BoxElement*>(doc_->FindElement(1))->HasDropMark());
  EXPECT_TRUE(controller_->Drop(data.Get(), POINT{51, 50}));
  EXPECT_EQ(seen_, (std::vector<std::string>{"18:1", "20:1", "21:1"}));
  EXPECT_FALSE(static_cast<BoxElement*>(doc_->FindElement(1))->HasDropMark());
  EXPECT_EQ(controller_->DropSet(), nullptr);
  EXPECT_EQ(controller_->Record().drop_data, nullptr);
  // Back to the test's own reference: after the drop neither the record nor the drop set still
  // holds the data.
  EXPECT_EQ(canvas_test::RefCount(data.Get()), 1u);
}

TEST_F(ControllerTest, ARefusingElementIsAskedAgainAndNeverGetsOverOrDrop) {
  AddBox(1, 50, 50);
  AddBox(2, 52, 52);
  answers_[{2, kActionDropEnter}] = 1;  // 1 refuses
  T_Ref<T_ElementSet> data = CreateElementSet();
  controller_->DropEnter(data.Get(), POINT{51, 51});
  controller_->DropOver(data.Get(), POINT{52, 51});
  controller_->Drop(data.Get(), POINT{52, 51});
  // Box 1 answers 18 with 0 and stays out of the drop set. The move first tells box 2, which
  // accepted, and then asks box 1 again. The drop comes at the point of that move, so it just
  // sends 21 to box 2.
  EXPECT_EQ(seen_, (std::vector<std::string>{"18:1", "18:2", "20:2", "18:1", "21:2"}));
}

TEST_F(ControllerTest, DragLeaveSends19ToEveryElementOfTheDropSet) {
  AddBox(1, 50, 50);
  AddBox(2, 52, 52);
  answers_[{1, kActionDropEnter}] = 1;
  answers_[{2, kActionDropEnter}] = 1;
  T_Ref<T_ElementSet> data = CreateElementSet();
  controller_->DropEnter(data.Get(), POINT{51, 51});
  seen_.clear();
  controller_->DropLeave();
  // Entering asks in index order, from the lowest box up, while leaving goes the other way,
  // topmost first.
  EXPECT_EQ(seen_, (std::vector<std::string>{"19:2", "19:1"}));
  EXPECT_EQ(controller_->DropSet(), nullptr);
}

TEST_F(ControllerTest, ADragOverAtTheSamePointDoesNotHitTestAgain) {
  AddBox(1, 50, 50);
  answers_[{1, kActionDropEnter}] = 1;
  T_Ref<T_ElementSet> data = CreateElementSet();
  controller_->DropEnter(data.Get(), POINT{50, 50});
  // Taken after entering, so the comparisons count just the hit tests made by the drag-overs.
  const int tests = view_.hit_tests;
  EXPECT_TRUE(controller_->DropOver(data.Get(), POINT{50, 50}));
  EXPECT_EQ(view_.hit_tests, tests);
  EXPECT_EQ(seen_, (std::vector<std::string>{"18:1"}));
  // Off the element: the set empties and the answer says so.
  EXPECT_FALSE(controller_->DropOver(data.Get(), POINT{200, 200}));
  EXPECT_EQ(view_.hit_tests, tests + 1);
}

}  // namespace

// --- the drop handler over the controller

TEST_F(ControllerTest, TheDropHandlerTellsTheDataItsEffectAtEachStep) {
  AddBox(1, 50, 50);
  answers_[{1, kActionDropEnter}] = 1;
  answers_[{1, kActionDrop}] = 1;
  T_Ref<canvas_test::TestDropData> data(canvas_test::TestDropData::MakeObject());
  // The count covers handlers beyond this test, so it is compared with its value at the start. The
  // block below ends the handler's life before the final check.
  const int32_t live = T_DropHandler::LiveHandlers();
  {
    T_Ref<T_DropHandler> handler = MakeDropHandler(controller_.get(), &state_);
    ASSERT_TRUE(handler);
    EXPECT_EQ(T_DropHandler::LiveHandlers(), live + 1);
    data->x = 50, data->y = 50;
    handler->DragEnter(data->PrimaryInterface());
    data->x = 51;
    handler->DragOver(data->PrimaryInterface());
    data->x = 200;  // off the element
    handler->DragOver(data->PrimaryInterface());
    data->x = 50;
    handler->DragOver(data->PrimaryInterface());
    handler->Drop(data->PrimaryInterface());
    // One effect per call: accepted on entering and at 51, 0 at 200 off the box, then accepted
    // again at 50 and on the drop. Coming back onto the box counts as entering, so it shows as a
    // second 18 and not as 20.
    EXPECT_EQ(data->effects, (std::vector<int32_t>{1, 1, 0, 1, 1}));
    EXPECT_EQ(seen_, (std::vector<std::string>{"18:1", "20:1", "19:1", "18:1", "21:1"}));
    // Leaving with the data over two elements tells both.
    AddBox(2, 52, 52);
    answers_[{2, kActionDropEnter}] = 1;
    seen_.clear();
    handler->DragEnter(data->PrimaryInterface());
    handler->DragLeave();
    // The data still lies at (50, 50), which is inside both boxes, as box 2 covers 42 to 62.
    EXPECT_EQ(seen_, (std::vector<std::string>{"18:1", "18:2", "19:2", "19:1"}));
  }
  EXPECT_EQ(T_DropHandler::LiveHandlers(), live);
  EXPECT_EQ(canvas_test::RefCount(data.Get()), 1u);
}

// --- scroll easing and animation ticks of the window state

namespace {

class EasingView : public IDC_EasingView {
 public:
  // Writes its arguments as text, "user 0" or "0 grow" for example, and returns what the test set.
  // True says that the bounds are still changing, which keeps easing going; false lets it rest.
  bool UpdateScrollBounds(bool user_scroll, int32_t acceleration, bool grow_only) override {
    calls.push_back(std::string(user_scroll ? "user " : "") + std::to_string(acceleration) +
                    (grow_only ? " grow" : ""));
    return changed;
  }
  void Animate(int32_t tick, bool focus) override { animations.push_back({tick, focus}); }
  bool changed = true;
  std::vector<std::string> calls;
  std::vector<std::pair<int32_t, bool>> animations;
};

class EasingTest : public testing::Test {
 protected:
  void SetUp() override {
    state_.SetView(&view_);
    // Time moves when a test assigns now_, so deadlines can be met exactly and nothing has to
    // wait.
    state_.SetClock([this] { return now_; });
    state_.WindowOpened(nullptr);
  }
  T_CanvasWindowState state_{nullptr};
  EasingView view_;
  double now_ = 100.0;
};

}  // namespace

TEST_F(EasingTest, AChangeWaitsForTheDelayThenAccelerates) {
  state_.EasingTick();
  // One tick makes two updates, first one for the user's scrolling and then one that may only grow
  // the bounds. As the view reports a change, the state starts waiting for the deadline.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"user 0", "0 grow"}));
  EXPECT_EQ(state_.EasingState(), kEasingWaiting);
  EXPECT_EQ(state_.Deadline(), 100.0 + kEasingDelay);

  // Input before the deadline moves it later.
  now_ = 100.0 + kEasingDelay / 2;
  state_.PostponeEasing();
  now_ = 100.0 + kEasingDelay;
  // The input at half the delay moved the deadline from 100 + 1 delay to 100 + 1.5 delays, so a
  // tick at the old deadline must still wait. A tick exactly at the new one starts the
  // acceleration.
  state_.EasingTick();
  EXPECT_EQ(state_.EasingState(), kEasingWaiting);
  now_ = 100.0 + kEasingDelay * 1.5;
  view_.calls.clear();
  state_.EasingTick();
  EXPECT_EQ(state_.EasingState(), kEasingAccelerating);
  // Once the acceleration takes over, the tick leaves out the user update and just grows the
  // bounds.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"0 grow"}));

  // Input while accelerating ends it.
  state_.PostponeEasing();
  EXPECT_EQ(state_.EasingState(), kEasingIdle);
}

TEST_F(EasingTest, AccelerationCountsUpToTheLimit) {
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    state_.AccelerationTick();
    expected.push_back(std::to_string(i));
  }
  EXPECT_EQ(view_.calls, expected);
  // The call at index i carries i up to 127 and then stays there: index 127 and index 128 both
  // read "127". With 200 ticks the limit is passed by a good margin.
  for (int i = 20; i < 200; ++i) state_.AccelerationTick();
  EXPECT_EQ(view_.calls[126], "126");
  EXPECT_EQ(view_.calls[127], "127");
  EXPECT_EQ(view_.calls[128], "127");
  EXPECT_EQ(view_.calls.back(), "127");
  EXPECT_EQ(state_.StepCount(), kAccelerationLimit);
  // No more change: easing rests.
  view_.changed = false;
  state_.AccelerationTick();
  EXPECT_EQ(state_.EasingState(), kEasingIdle);
}

TEST_F(EasingTest, SwitchedOffEasingOnlyGrows) {
  state_.SwitchEasingOff();
  EXPECT_FALSE(state_.EasingEnabled());
  state_.EasingTick();
  // With easing off the user update is skipped, and the state stays idle even though the view
  // reports a change.
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"0 grow"}));
  EXPECT_EQ(state_.EasingState(), kEasingIdle);
  state_.SwitchEasingOn();
  // Both updates are back, but with nothing left to change there is no reason to wait, so the
  // state remains idle.
  view_.changed = false;
  view_.calls.clear();
  state_.EasingTick();
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"user 0", "0 grow"}));
  EXPECT_EQ(state_.EasingState(), kEasingIdle);
}

TEST_F(EasingTest, AnimationsRestTenTicksAfterTyping) {
  state_.SetFocusFlag(true);
  state_.AnimationTick();
  state_.SetAnimationCountdown(kAnimationRest);
  for (int i = 0; i < 11; ++i) state_.AnimationTick();
  ASSERT_EQ(view_.animations.size(), 12u);
  EXPECT_EQ(view_.animations[0], std::make_pair(1, true));
  // During the rest the view gets tick 0, while the count goes on unseen. Index 0 was tick 1,
  // indexes 1 to 9 are given as 0, and index 10 resumes with 11, not with 2.
  for (int i = 1; i < 10; ++i) EXPECT_EQ(view_.animations[i].first, 0) << i;
  EXPECT_EQ(view_.animations[10].first, 11);
  EXPECT_EQ(view_.animations[11].first, 12);
}
