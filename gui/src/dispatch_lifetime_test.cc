// A caller's handler may end what its event came through: the element, its
// window (with the window's record and timer queue). Every dispatch site of
// the toolkit is driven here by real input on a real window, with a handler
// that deletes one of them, while a vectored handler counts every access
// violation of the process (also one a guard of ours would swallow) and the
// program runs on the page heap, so a read of a freed object faults.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/testing/fault_counter.h"
#include "base/testing/guarded_buffer.h"
#include "base/testing/page_heap.h"
#include "gui/browse_field.h"
#include "gui/button.h"
#include "gui/controls.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "gui_test_support.h"

namespace intui_gui {
namespace {

using testing_support::MenuOwnerKey;
using testing_support::TimedSteps;

using base_testing::FaultCounter;

// Where the handler runs, and the input that reaches it.
enum class Site {
  kDrawButtonNotify,  // button.cc Click, then the draw button's notify
  kButtonListener,    // button.cc Click: the push button's listener
  kCheckListener,     // button.cc ChangeState: a check button's listener
  kMenuBarLine,       // window_messages.cc OnControlMessage, menu path
  kCloseCallback,     // window.cc OnCloseRequest
  kCharCallback,      // window_messages.cc OnCharMessage
  kWindowTimer,       // window_messages.cc OnTimerMessage
  kEditReturn,        // controls.cc FilterEvent, through the key routing
  kBrowseReturn,      // browse_field.cc OnEditNotify, through FilterEvent
  kNotify,            // window_messages.cc OnNotify
  kPopupLine,         // menu.cc TrackNativePopupMenuAt
  kTickList,          // timer_queue.cc FireTimers from RunLoop, list 1
  kIdleList,          // timer_queue.cc FireTimers from RunLoop, idle list
  kKeyHandler,        // window_loop.cc KeyEvent, a pushed key handler
  kUserMessage,       // window_messages.cc OnUserMessage
  kCount
};

const char* SiteName(Site site) {
  static const char* const kNames[] = {"draw button notify", "button listener", "check listener",
                                       "menu bar line",      "close callback",  "char callback",
                                       "window timer",       "edit Return",     "browse field Return",
                                       "notify",             "popup line",      "tick list",
                                       "idle list",          "key handler",     "user message"};
  return kNames[static_cast<int>(site)];
}

// What the handler ends: the element the event came through (for the
// window's own callbacks and timers the window itself), its window (the
// window's record and timer queue with it), or nothing.
enum class Victim { kNothing, kElement, kWindow };

const char* VictimName(Victim victim) {
  return victim == Victim::kNothing ? "nothing" : victim == Victim::kElement ? "element" : "window";
}

// A window whose application messages reach a callback of the test.
class MessageWindow : public IDC_NativeTopWindow {
 public:
  std::function<void()> on_user_message;
  bool HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_APP + 7 && on_user_message) {
      on_user_message();
      return true;
    }
    return IDC_NativeTopWindow::HandleMessage(window, message, wparam, lparam);
  }
};

// A static whose notifications run a callback of the test (as a tab group's
// page change does).
class NotifyingStatic : public IDC_NativeStatic {
 public:
  std::function<void()> on_notify;
  bool HandleNotify(HWND, UINT, WPARAM, NMHDR*) override {
    if (on_notify) on_notify();
    return true;
  }
};

// One window with an element for every site. The handlers all strike
// through Strike(); the scene learns what is gone from the tokens.
class Scene final : public IDC_ButtonListener {
 public:
  Scene() {
    window = new MessageWindow;
    draw_button = new IDC_NativeDrawButton;
    push_button = new IDC_NativeButton;
    check_button = new IDC_NativeButton;
    edit = new IDC_NativeEdit;
    notifying = new NotifyingStatic;
    anchor = new IDC_NativeButton;
    browse = new IDC_BrowseField(window);
    for (IDC_GuiInterface* child : std::vector<IDC_GuiInterface*>{draw_button, push_button, check_button,
                                                                  edit, notifying, anchor}) {
      window->AddChild(child);
    }
    draw_button->SetButtonText("draw", 0);
    draw_button->SetNotifyCallback({&Scene::OnControl, reinterpret_cast<uint64_t>(this)});
    push_button->SetButtonText("push", 0);
    push_button->SetListener(this);
    check_button->SetButtonText("check", 0);
    check_button->SetKind(kButtonCheck);
    check_button->SetListener(this);
    edit->SetTextFlags(kTextReturnEnds);
    edit->SetNotifyCallback({&Scene::OnControl, reinterpret_cast<uint64_t>(this)});
    browse->SetChangedCallback({&Scene::OnControl, reinterpret_cast<uint64_t>(this)});
    notifying->SetText("notify", 0);
    notifying->on_notify = [this] { Strike(notifying); };
    anchor->SetButtonText("anchor", 0);
    window->on_user_message = [this] { Strike(window); };
    window->SetCloseCallback({&Scene::OnWindow, reinterpret_cast<uint64_t>(this)});
    window->SetCharCallback({&Scene::OnWindow, reinterpret_cast<uint64_t>(this)});
    window->SetTimerCallback({&Scene::OnWindow, reinterpret_cast<uint64_t>(this)});
    auto* file = new IDC_SubMenu;
    file->SetPopup(true);
    auto* title = new IDC_NativeMenu;
    title->SetText("File", 0);
    bar_line = new IDC_NativeMenuItem;
    bar_line->SetText("line", 0);
    bar_line->SetCallback({&Scene::OnMenuLine, reinterpret_cast<uint64_t>(this)});
    file->AddChild(title);
    file->AddChild(bar_line);
    bar_root.AddChild(file);
    window->SetMenu(&bar_root);
    popup_line = new IDC_NativeMenuItem;
    popup_line->SetText("popup line", 0);
    popup_line->SetCallback({&Scene::OnMenuLine, reinterpret_cast<uint64_t>(this)});
    popup_root.AddChild(popup_line);
    ok = window->OpenWindow();
    if (!ok) return;
    SetForegroundWindow(window->GetHwnd());
    bar_command = GetMenuItemID(GetSubMenu(GetMenu(window->GetHwnd()), 0), 0);
    queue = window->GetTimerQueue();
    const IDC_TimerRequest tick{0.0, &tick_listener_, kTimerListTick1, 0};
    const IDC_TimerRequest idle{0.0, &idle_listener_, kTimerListIdle, 0};
    queue->AddTimer(&tick_timer, &tick);
    queue->AddTimer(&idle_timer, &idle);
    key_handler = window->GetWindowServices()->NewHandler();
    key_handler->SetCallback(&Scene::OnKey, reinterpret_cast<uint64_t>(this));
    window->GetWindowServices()->PushKeyHandler(key_handler.Get());
    PumpWhileAlive();
  }

  ~Scene() {
    if (window_alive_) {
      window->GetWindowServices()->PopKeyHandler(key_handler.Get());
      window->SetMenu(nullptr);
      delete window;
    }
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Arms the next handler of `site` to end `victim`.
  void Arm(Site site, Victim victim) {
    armed_site_ = site;
    victim_ = victim;
    struck_ = false;
    reached_ = false;
  }
  bool Reached() const { return reached_; }
  bool Struck() const { return struck_; }
  bool WindowAlive() const { return window_alive_; }

  // Drives the input that reaches `site`.
  void Drive(Site site) {
    HWND hwnd = window->GetHwnd();
    auto click = [hwnd](IDC_NativeButton* button) {
      SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button->GetHwnd()), BN_CLICKED),
                   reinterpret_cast<LPARAM>(button->GetHwnd()));
    };
    switch (site) {
      case Site::kDrawButtonNotify:
        click(draw_button);
        break;
      case Site::kButtonListener:
        click(push_button);
        break;
      case Site::kCheckListener:
        SendMessageA(check_button->GetHwnd(), BM_SETCHECK, BST_CHECKED - check_state_, 0);
        check_state_ = BST_CHECKED - check_state_;
        click(check_button);
        break;
      case Site::kMenuBarLine:
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(bar_command, 0), 0);
        break;
      case Site::kCloseCallback:
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        break;
      case Site::kCharCallback:
        SendMessageA(hwnd, WM_CHAR, 'x', 1);
        break;
      case Site::kWindowTimer:
        SendMessageA(hwnd, WM_TIMER, kWindowTimerId, 0);
        break;
      case Site::kEditReturn:
      case Site::kBrowseReturn: {
        IDC_NativeEdit* target = site == Site::kEditReturn ? edit : browse->Edit();
        HWND field = target->GetHwnd();
        SetFocus(field);
        PumpWhileAlive();
        if (!window_alive_) break;
        // Something typed makes the browse field's text pending: Return
        // applies it and reports the change.
        PostMessageA(field, WM_CHAR, 'c', 1);
        PostMessageA(field, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageA(field, WM_KEYUP, VK_RETURN, 1 | (1u << 30) | (1u << 31));
        PumpWhileAlive();
        break;
      }
      case Site::kNotify: {
        NMHDR header{notifying->GetHwnd(), 0, 12345};
        SendMessageA(hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
        break;
      }
      case Site::kPopupLine: {
        TimedSteps steps({MenuOwnerKey(VK_DOWN), MenuOwnerKey(VK_RETURN)}, 30);
        ShowPopupMenu(anchor, nullptr, &popup_root);
        break;
      }
      case Site::kTickList:
        PostMessageA(hwnd, WM_TIMER, 4321, 0);
        PumpWhileAlive();
        break;
      case Site::kIdleList: {
        keep_running_ = 1;
        // Ends the loop should the idle list not.
        TimedSteps failsafe({[this] {
          keep_running_ = 0;
          return true;
        }},
                            2000);
        PostMessageA(hwnd, WM_TIMER, 4321, 0);
        const IDC_LoopControl control{&keep_running_, true};
        window->RunLoop(&control);
        break;
      }
      case Site::kKeyHandler:
        PostMessageA(hwnd, WM_KEYDOWN, VK_F5, 1);
        PostMessageA(hwnd, WM_KEYUP, VK_F5, 1 | (1u << 30) | (1u << 31));
        PumpWhileAlive();
        break;
      case Site::kUserMessage:
        SendMessageA(hwnd, WM_APP + 7, 0, 0);
        break;
      case Site::kCount:
        break;
    }
    PumpWhileAlive();
  }

  // Whether the element the site's event comes through is a window's own
  // (then "element" and "window" are one victim).
  static bool ElementIsTheWindow(Site site) {
    switch (site) {
      case Site::kMenuBarLine:
      case Site::kCloseCallback:
      case Site::kCharCallback:
      case Site::kWindowTimer:
      case Site::kTickList:
      case Site::kIdleList:
      case Site::kKeyHandler:
      case Site::kUserMessage:
        return true;
      default:
        return false;
    }
  }

  MessageWindow* window = nullptr;
  IDC_NativeDrawButton* draw_button = nullptr;
  IDC_NativeButton* push_button = nullptr;
  IDC_NativeButton* check_button = nullptr;
  IDC_NativeEdit* edit = nullptr;
  NotifyingStatic* notifying = nullptr;
  IDC_NativeButton* anchor = nullptr;
  IDC_BrowseField* browse = nullptr;
  IDC_TimerQueue* queue = nullptr;
  IDC_SubMenu bar_root;
  IDC_NativeMenuItem* bar_line = nullptr;
  UINT bar_command = 0;
  IDC_SubMenu popup_root;
  IDC_NativeMenuItem* popup_line = nullptr;
  IDC_TimerRef tick_timer, idle_timer;
  intui_msg::IDC_Ref<intui_msg::IDC_FilterHandler> key_handler;
  bool ok = false;

 private:
  // The handler of the armed site ends the victim; `element` is the one its
  // event came through.
  void Strike(IDC_GuiInterface* element) {
    if (!window_alive_) return;
    reached_ = true;
    if (struck_ || victim_ == Victim::kNothing) return;
    struck_ = true;
    if (victim_ == Victim::kWindow || element == window) {
      EndWindow();
    } else {
      // As a host takes a control out of its dialog (a group does not leave
      // its parent by itself).
      if (IDC_GuiInterface* parent = element->Parent()) parent->RemoveChild(element);
      element->DeletingDestructor(1);
    }
  }
  void StrikeAt(Site site, IDC_GuiInterface* element) {
    if (site == armed_site_) Strike(element);
  }
  void EndWindow() {
    window_alive_ = false;
    window->GetWindowServices()->PopKeyHandler(key_handler.Get());
    delete window;
  }

  void Changed(IDC_NativeButton* button, bool) override {
    StrikeAt(button == check_button ? Site::kCheckListener : Site::kButtonListener, button);
  }
  // The tick and idle lists' listeners.
  struct TimerListener : intui_msg::IDC_GuiSignature {
    TimerListener(Scene* owner, Site fired) : scene(owner), site(fired) {}
    uint8_t Sync(uint8_t* flag) override {
      if (site == Site::kIdleList) scene->keep_running_ = 0;
      scene->StrikeAt(site, scene->window);
      return *flag;
    }
    Scene* scene;
    Site site;
  };
  static bool OnControl(uint64_t self, IDC_ControlNotify* record) {
    auto* scene = reinterpret_cast<Scene*>(self);
    if (record->control == scene->draw_button) {
      scene->StrikeAt(Site::kDrawButtonNotify, scene->draw_button);
    } else if (record->control == scene->edit && record->kind == kNotifyReturn) {
      scene->StrikeAt(Site::kEditReturn, scene->edit);
    } else if (record->control == scene->browse && record->kind == kNotifyPathChanged) {
      scene->StrikeAt(Site::kBrowseReturn, scene->browse);
    }
    return true;
  }
  static bool OnWindow(uint64_t self, IDC_WindowMessage* message) {
    auto* scene = reinterpret_cast<Scene*>(self);
    const bool closing = scene->armed_site_ == Site::kCloseCallback;
    if (message->character != 0) {
      scene->StrikeAt(Site::kCharCallback, scene->window);
    } else if (closing) {
      scene->StrikeAt(Site::kCloseCallback, scene->window);
    } else {
      scene->StrikeAt(Site::kWindowTimer, scene->window);
    }
    // The window closes when its callback says so: answered true only when
    // the callback ended it.
    return closing && scene->struck_;
  }
  static bool OnMenuLine(uint64_t self, IDC_MenuNotify* record) {
    auto* scene = reinterpret_cast<Scene*>(self);
    if (record->kind != kMenuSelected) return false;
    if (record->entry == scene->bar_line) scene->StrikeAt(Site::kMenuBarLine, scene->window);
    if (record->entry == scene->popup_line) scene->StrikeAt(Site::kPopupLine, scene->anchor);
    return true;
  }
  static int32_t OnKey(intui_msg::IDC_EventMessage* message) {
    auto* scene = reinterpret_cast<Scene*>(message->GetUserValue());
    intui_msg::IDC_InputEvent* event = message->GetEvent();
    if (event != nullptr && event->GetCode() == 5) scene->StrikeAt(Site::kKeyHandler, scene->window);
    return 0;
  }

  void PumpWhileAlive() {
    if (!window_alive_) return;
    const T_LiveToken alive(window);
    for (int i = 0; i < 3 && alive; ++i) {
      IDC_LoopControl pump{nullptr, false};
      window->RunLoop(&pump);
    }
    if (!alive) window_alive_ = false;
  }

  Site armed_site_ = Site::kCount;
  Victim victim_ = Victim::kNothing;
  bool struck_ = false;
  bool reached_ = false;
  bool window_alive_ = true;
  uint8_t keep_running_ = 0;
  TimerListener tick_listener_{this, Site::kTickList};
  TimerListener idle_listener_{this, Site::kIdleList};
  WPARAM check_state_ = 0;
};

// Tracks which scene elements are gone, since a struck window takes its
// children with it.
struct Outcome {
  bool finished = false;
  bool reached = false;
  bool struck = false;
  int faults = 0;
};

Outcome RunCase(Site site, Victim victim) {
  Outcome outcome;
  FaultCounter counter;
  auto* scene = new Scene;
  if (!scene->ok) {
    delete scene;
    return outcome;
  }
  scene->Arm(site, victim);
  outcome.finished = base_testing::FinishesWithoutFault([&] { scene->Drive(site); });
  outcome.reached = scene->Reached();
  outcome.struck = scene->Struck();
  if (outcome.finished) {
    outcome.finished = base_testing::FinishesWithoutFault([&] { delete scene; });
  }
  outcome.faults = FaultCounter::Faults();
  return outcome;
}

TEST(DispatchLifetime, RunsOnThePageHeap) {
  ASSERT_TRUE(base_testing::PageHeapInstalled());
  const base_testing::PageHeapCounts counts = base_testing::PageHeapNow();
  std::printf("page heap: %zu MB reserved, %zu MB handed out, %zu blocks live, %zu freed\n",
              counts.arena_bytes >> 20, counts.used_bytes >> 20, counts.live_blocks, counts.freed_blocks);
  auto* probe = new IDC_NativeButton;
  EXPECT_TRUE(base_testing::PageHeapOwns(probe)) << "elements come from the page heap";
  delete probe;
  FaultCounter counter;
  EXPECT_FALSE(base_testing::FinishesWithoutFault([probe] {
    volatile int64_t read = reinterpret_cast<volatile int64_t*>(probe)[1];
    (void)read;
  })) << "a read of a freed element faults";
  EXPECT_EQ(FaultCounter::Faults(), 1);
}

// Every site, with each thing its handler can end: one case each, so that a
// case can be run alone (a fault leaves the process in no state for the
// next one).
struct SiteCase {
  Site site;
  Victim victim;
};

std::vector<SiteCase> AllSiteCases() {
  std::vector<SiteCase> cases;
  for (int s = 0; s < static_cast<int>(Site::kCount); ++s) {
    const auto site = static_cast<Site>(s);
    for (Victim victim : {Victim::kNothing, Victim::kElement, Victim::kWindow}) {
      if (victim == Victim::kWindow && Scene::ElementIsTheWindow(site)) continue;
      cases.push_back({site, victim});
    }
  }
  return cases;
}

class DispatchSite : public ::testing::TestWithParam<SiteCase> {};

TEST_P(DispatchSite, AHandlerThatEndsWhatItsEventCameThroughLeavesNothingRead) {
  const SiteCase c = GetParam();
  SCOPED_TRACE(std::string(SiteName(c.site)) + " ends " + VictimName(c.victim));
  const Outcome outcome = RunCase(c.site, c.victim);
  EXPECT_TRUE(outcome.reached) << "the input reached the handler";
  EXPECT_EQ(outcome.struck, c.victim != Victim::kNothing);
  EXPECT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.faults, 0);
}

std::string CaseName(const ::testing::TestParamInfo<SiteCase>& info) {
  std::string name = std::string(SiteName(info.param.site)) + "_ends_" + VictimName(info.param.victim);
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EverySite, DispatchSite, ::testing::ValuesIn(AllSiteCases()), CaseName);

// A scripted run over one scene at a time: every step drives a random site,
// whose handler ends a random one of the element, its window or nothing; a
// scene whose window went is made again. GUI_DISPATCH_SEEDS and
// GUI_DISPATCH_STEPS make the run longer (by hand).
TEST(DispatchLifetime, RandomEndsAtEveryDispatch) {
  auto from_env = [](const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
  };
  const int seeds = from_env("GUI_DISPATCH_SEEDS", 2);
  const int steps = from_env("GUI_DISPATCH_STEPS", 40);
  const int first_seed = from_env("GUI_DISPATCH_FIRST_SEED", 1);
  for (int seed = first_seed; seed < first_seed + seeds; ++seed) {
    std::mt19937 random(static_cast<uint32_t>(seed));
    FaultCounter counter;
    Scene* scene = nullptr;
    int struck = 0;
    for (int step = 0; step < steps; ++step) {
      if (scene == nullptr) {
        scene = new Scene;
        ASSERT_TRUE(scene->ok);
      }
      auto site = static_cast<Site>(random() % static_cast<uint32_t>(Site::kCount));
      // The popup takes a few ticks of a timer: one step in four at most.
      if (site == Site::kPopupLine && random() % 4 != 0) site = Site::kDrawButtonNotify;
      const auto victim = static_cast<Victim>(random() % 3);
      scene->Arm(site, victim);
      const bool finished = base_testing::FinishesWithoutFault([&] { scene->Drive(site); });
      ASSERT_TRUE(finished) << "seed " << seed << " step " << step << ": " << SiteName(site) << " ends "
                            << VictimName(victim);
      ASSERT_EQ(FaultCounter::Faults(), 0) << "seed " << seed << " step " << step << ": " << SiteName(site)
                                           << " ends " << VictimName(victim);
      if (scene->Struck()) ++struck;
      // An element that went leaves the scene short of its site: a new one.
      if (scene->Struck() || !scene->WindowAlive()) {
        delete scene;
        scene = nullptr;
      }
    }
    delete scene;
    EXPECT_EQ(FaultCounter::Faults(), 0) << "seed " << seed;
    EXPECT_GT(struck, 0) << "seed " << seed;
    std::printf("seed %d: %d steps, %d ends\n", seed, steps, struck);
  }
}

}  // namespace
}  // namespace intui_gui
