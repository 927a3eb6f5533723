/*
 * Runs the setup wizard: it opens the window, shows pages one at a time and moves between them
 * along a page sequence chosen by install mode. StartWizard creates the window, then the button
 * panel, then the first page, and loops until the window is finished. GotoPage turns a button
 * action into a page id and passes it to ViewPage, which has the registered factory build the
 * page; ids that give no page are skipped. The current page id, the panel hook, the factory and a
 * sequence override live in one shared state, and the factory must be set before the wizard
 * starts.
 */
#include "setup/wizard.h"

#include <cstddef>

#include "base/protocol.h"
#include "base/seh.h"
#include "setup/registration.h"
#include "setup/setup_protocol.h"
#include "setup/variables.h"
#include "setup/wizard_window.h"

namespace setup_ns {
namespace {

// Pages that give nothing are skipped; this many in a row end the wizard.
constexpr int kMaxPageTries = 9;

// Each entry is a page id and the page Back leads to; Next is simply the following entry. From 9,
// Next gives 13 and Back gives 8. Pages 23, 24 and 10 share 13 as their Back target, so Back does
// not step through 24 and 23. The closing -1 ends the wizard after page 5.
constexpr PageSequenceEntry kInstallSequence[] = {{1, -1},  {8, -1},  {9, 8}, {13, 9}, {23, 13},
                                                  {24, 13}, {10, 13}, {5, -1}, {-1, -1}};
constexpr PageSequenceEntry kUninstallSequence[] = {{2, -1}, {11, -1}, {6, -1}, {-1, -1}};
constexpr PageSequenceEntry kUpdateSequence[] = {{3, -1},  {8, -1},  {9, 8}, {13, 9}, {23, 13},
                                                 {24, 13}, {12, 13}, {7, -1}, {-1, -1}};
constexpr PageSequenceEntry kExtraPackSequence[] = {{19, -1}, {8, -1}, {9, 8}, {13, 9}, {21, 13}, {20, -1}, {-1, -1}};
constexpr PageSequenceEntry kModeFiveSequence[] = {{14, -1}, {-1, -1}};

// The title text of the window per mode (anything else: install).
constexpr int32_t kTitleUninstall = 17;
constexpr int32_t kTitleUpdate = 27;
constexpr int32_t kTitleInstall = 2;

struct WizardState {
  int32_t current_page = 0;
  int32_t override_mode = -1;
  const PageSequenceEntry* override_list = nullptr;
  int32_t override_count = 0;
  ButtonPanelHookFunction hook = nullptr;
  // Null until SetPageFactory is called. ResetWizardState leaves it and the override in place, so
  // both can be set before the wizard starts.
  PageFactory factory = nullptr;
};

WizardState& State() {
  static WizardState state;
  return state;
}

main_ns::T_Gui* Window(SetupApplication& app) { return app.GetMainWindow(); }

// The mode's title text and its banner line.
int32_t ChooseTitle(int32_t mode) {
  switch (mode) {
    case kModeUninstall:
      ProtocolPrintInit("", "Uninstall Mode\n");
      return kTitleUninstall;
    case kModeUpdate:
      ProtocolPrintInit("", "Update Mode\n");
      return kTitleUpdate;
    case kModeExtraPack:
      ProtocolPrintInit("", "ExtraPack Mode\n");
      return kTitleInstall;
    // Also taken by mode 5, which is therefore logged as install.
    default:
      ProtocolPrintInit("", "Install Mode\n");
      return kTitleInstall;
  }
}

void SetWizardTitle(main_ns::T_Gui& window, int32_t text_id) {
  const T_String title = ExpandVariables(VariableText(text_id));
  const T_String caption = FormatSetupText("%s  (64bit)", title.c_str());
  window.SetTitle(string_text(caption), string_codepage(caption));
}

// Takes the count from the array's type, so a table can grow without a second number to keep in
// step. The closing entry is counted: the install table gives 9.
template <size_t N>
const PageSequenceEntry* Sequence(const PageSequenceEntry (&list)[N], int32_t* count) {
  *count = static_cast<int32_t>(N);
  return list;
}

const PageSequenceEntry* BuiltInSequence(int32_t mode, int32_t* count) {
  *count = 0;
  switch (mode) {
    case kModeInstall: return Sequence(kInstallSequence, count);
    case kModeUninstall: return Sequence(kUninstallSequence, count);
    case kModeUpdate: return Sequence(kUpdateSequence, count);
    case kModeExtraPack: return Sequence(kExtraPackSequence, count);
    case 5: return Sequence(kModeFiveSequence, count);
    default: return nullptr;
  }
}

// The wizard's loop: passes until the window is finished. A window that
// cannot open has no loop to run.
void RunPasses(main_ns::T_Gui& window) {
  while (!window.IsFinished()) {
    if (!window.Show()) return;
    window.Wait();
  }
}

}  // namespace

// Replaces the sequence of one mode; a null list removes the override. Only the pointer is kept,
// so the list must outlive its use.
void OverridePageSequence(int32_t mode, const PageSequenceEntry* list, int32_t count) {
  State().override_mode = list != nullptr ? mode : -1;
  State().override_list = list;
  State().override_count = list != nullptr ? count : 0;
}

const PageSequenceEntry* PageSequenceTable(int32_t mode, int32_t* count) {
  const PageSequenceEntry* list = nullptr;
  int32_t n = 0;
  if (State().override_list != nullptr && mode == State().override_mode) {
    list = State().override_list;
    n = State().override_count;
  } else {
    list = BuiltInSequence(mode, &n);
  }
  if (count != nullptr) *count = n;
  return list;
}

void SetPageFactory(PageFactory factory) { State().factory = factory; }

// An empty holder means there is nothing to show for the id, which GotoPage answers by trying the
// next one.
main_ns::T_GuiHolder CreatePageThroughFactory(SetupApplication& app, int32_t page_id) {
  if (State().factory == nullptr) return {};
  return State().factory(app, page_id);
}

void SetButtonPanelHook(ButtonPanelHookFunction hook) { State().hook = hook; }
ButtonPanelHookFunction ButtonPanelHook() { return State().hook; }
int32_t CurrentPageId() { return State().current_page; }

void ResetWizardState() {
  State().current_page = 0;
  State().hook = nullptr;
}

// Direction 1 gives the following entry, anything else the stored Back target. In install mode
// page 13 gives 23 forward and 9 back. The result is -1 at the end of the sequence or for a mode
// without one, and 0 for an id the list does not hold.
int32_t PageSequenceLookup(SetupApplication&, int32_t page_id, int32_t direction) {
  int32_t count = 0;
  const PageSequenceEntry* list = PageSequenceTable(VariableNumber(kVarInstallMode), &count);
  if (list == nullptr) return -1;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i].id != page_id) continue;
    if (direction == 1) return i + 1 < count ? list[i + 1].id : 0;
    return list[i].previous;
  }
  return 0;
}

bool QuitWizard(SetupApplication& app) {
  main_ns::T_Gui* window = Window(app);
  return window != nullptr && window->Command(kQuitCommand);
}

bool ViewPage(SetupApplication& app, int32_t page_id) {
  ProtocolPrintInit("", "View Page #%d\n", page_id);
  // Built before anything is changed: if the id gives no page, the old page, its hook and the
  // current id stay as they were.
  main_ns::T_GuiHolder page = CreatePageThroughFactory(app, page_id);
  if (!page) return false;
  main_ns::T_Gui* window = Window(app);
  if (window == nullptr) return false;
  // Must come before Show, because a page such as T_ProcessPage installs its hook while it is
  // being shown; clearing it later would cut the new page off from the buttons.
  State().hook = nullptr;
  if (main_ns::T_Gui* old = window->GetChild(kPageArea)) old->Hide();
  State().current_page = page_id;
  page->Show();
  window->AddChild(std::move(page), kPageArea);
  return true;
}

void ShowButtonPanel(SetupApplication& app) {
  main_ns::T_Gui* window = Window(app);
  if (window == nullptr) return;
  if (main_ns::T_Gui* old = window->GetChild(kButtonPanelArea)) old->Hide();
  main_ns::T_GuiHolder panel = CreatePageThroughFactory(app, PGID_ButtonPanel);
  if (panel) panel->Show();
  window->AddChild(std::move(panel), kButtonPanelArea);
}

bool GotoPage(SetupApplication& app, int32_t page_id, int32_t action) {
  // An action other than Back, Next or Close shows page_id itself.
  int32_t target = page_id;
  if (action == kActionBack) {
    target = PageSequenceLookup(app, page_id, 2);
  } else if (action == kActionNext) {
    target = PageSequenceLookup(app, page_id, 1);
  } else if (action == kActionClose) {
    target = -1;
  }
  // Skipping goes on in the direction of the button. If 13, 23 and 24 give no page in install
  // mode, Next from 9 arrives at 10 on the fourth try, and Back from 10 falls through 13 to 9.
  const int32_t direction = action == kActionNext ? 1 : 2;
  for (int tries = 0;; ++tries) {
    if (target == -1) return QuitWizard(app);
    if (target == PGID_None) {
      ProtocolPrintError("", "Result Page: PGID_None\n");
      return QuitWizard(app);
    }
    // Tested before the page is built, so nine ids are tried and the tenth round gives up.
    if (tries == kMaxPageTries) {
      ProtocolPrintError("", "Cannot find next page\n");
      return QuitWizard(app);
    }
    if (ViewPage(app, target)) return true;
    target = PageSequenceLookup(app, target, direction);
  }
}

void StartWizard(SetupApplication& app, int32_t first_page) {
  ResetWizardState();
  const int32_t mode = VariableNumber(kVarInstallMode);
  // With kVarDoModify at 0 the runtime modules job is not queued, whatever the mode.
  if (VariableNumber(kVarDoModify) == 0) {
    ProtocolPrintWarn("", "DRY is on\n");
  } else if (mode == kModeInstall || mode == kModeUpdate) {
    AddRuntimeModulesJob(app);
  }
  main_ns::T_GuiHolder made = main_ns::NewWizardWin(&app, VariableNumber(kVarSidePicture));
  if (!made) return;
  // The raw pointer is taken before the holder moves into the application, which owns the window
  // until SetMainWindow({}) below.
  main_ns::T_Gui* window = made.Get();
  app.SetMainWindow(std::move(made));
  SetWizardTitle(*window, ChooseTitle(mode));
  // The panel has to exist before the first page, since pages set its buttons and texts while they
  // are shown.
  ShowButtonPanel(app);
  ViewPage(app, first_page);
  RunPasses(*window);
  app.SetMainWindow({});
  ResetWizardState();
}

void RunWizard(SetupApplication& app, int32_t first_page) {
  bool thrown = false;
  // C++ exceptions are caught inside the guarded call, so Guarded returns normally for them and
  // the flag has to tell the two outcomes apart. Both are tested before the wizard counts as
  // finished.
  const bool returned = seh_ns::Guarded([&] {
    try {
      StartWizard(app, first_page);
    } catch (...) {
      thrown = true;
    }
  });
  if (returned && !thrown) return;
  // The window may be half way through a pass; it goes with the wizard.
  app.SetMainWindow({});
  ResetWizardState();
  AbortProtocol();
}

}  // namespace setup_ns
