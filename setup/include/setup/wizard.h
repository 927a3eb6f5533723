// The wizard: the interactive road of the setup.
//
// One main window (wizard_window.h) with a page area and a button-panel
// area. Pages are made one at a time, on demand, by the stored page factory
// from a page id; which page follows or precedes another is decided by the
// install mode's page sequence. Everything here runs on the setup's one GUI
// thread; the wizard state is plain process-wide data.
#ifndef SETUP_WIZARD_H_
#define SETUP_WIZARD_H_

#include <cstdint>

#include "gui/gadget.h"
#include "setup/application.h"

namespace setup_ns {

enum PageId : int32_t {
  PGID_None = 0,
  PGID_WelcomeInstall = 1,
  PGID_WelcomeUninstall = 2,
  PGID_WelcomeUpdate = 3,
  PGID_ButtonPanel = 4,
  PGID_FinishInstall = 5,
  PGID_FinishUninstall = 6,
  PGID_FinishUpdate = 7,
  PGID_LicenseAgreement = 8,
  PGID_Destination = 9,
  PGID_ProcessInstall = 10,
  PGID_ProcessUninstall = 11,
  PGID_ProcessUpdate = 12,
  PGID_Plugins = 13,
  PGID_Reserved14 = 14,
  PGID_MissingForUpdate = 15,
  PGID_MissingForExtraPack = 16,
  PGID_WelcomeUpdateNothingInstalled = 17,
  PGID_WelcomeExtraPackNothingInstalled = 18,
  PGID_WelcomeExtraPack = 19,
  PGID_FinishExtraPack = 20,
  PGID_ProcessExtraPack = 21,
  PGID_Reserved23 = 23,
  PGID_Reserved24 = 24,
};

// The window command that ends the wizard loop.
constexpr int32_t kQuitCommand = 6;

// Actions of GotoPage; the button panel's button ids are the same numbers.
enum PageAction : int32_t {
  kActionBack = 1,
  kActionNext = 2,
  kActionClose = 3,
};

// One entry of a mode's page sequence; -1 as previous: none. A list ends
// with {-1, -1}, which counts as an entry.
struct PageSequenceEntry {
  int32_t id;
  int32_t previous;
};

// The list of an install mode (1 to 5) with its entry count, terminator
// included; null (count 0) for any other mode.
const PageSequenceEntry* PageSequenceTable(int32_t mode, int32_t* count);
// Gives one mode a list of the caller's own (kept by pointer) in place of
// the built-in one; a null list ends that. For the navigation's tests: the
// built-in lists are too short to show every rule.
void OverridePageSequence(int32_t mode, const PageSequenceEntry* list, int32_t count);

// The page factory: a new page for an id, or an empty holder.
using PageFactory = main_ns::T_GuiHolder (*)(SetupApplication& app, int32_t page_id);
void SetPageFactory(PageFactory factory);
// The stored factory's page; an empty holder without a factory.
main_ns::T_GuiHolder CreatePageThroughFactory(SetupApplication& app, int32_t page_id);

// What a page installs to take the button panel's presses (application,
// button id); null: the presses go to GotoPage.
using ButtonPanelHookFunction = void (*)(SetupApplication& app, int32_t button);
void SetButtonPanelHook(ButtonPanelHookFunction hook);
ButtonPanelHookFunction ButtonPanelHook();

// The id of the page in the page area; 0 until the first ViewPage.
int32_t CurrentPageId();

// StartWizard inside the abort guard: an exception that leaves the wizard
// ends it, and AbortProtocol saves the protocol.
void RunWizard(SetupApplication& app, int32_t first_page);
// The whole wizard; returns when the user quits.
void StartWizard(SetupApplication& app, int32_t first_page);
// True when the factory made the page and it is now shown; otherwise the
// page, the current id and the hook stay as they were.
bool ViewPage(SetupApplication& app, int32_t page_id);
// (Re)creates the button panel in its area.
void ShowButtonPanel(SetupApplication& app);
// Back, next, close, or (any other action) the id itself; pages that give
// nothing are skipped in the direction of travel, at most nine. The result
// of the last ViewPage, or the quit command's answer.
bool GotoPage(SetupApplication& app, int32_t page_id, int32_t action);
// Direction 1: the id of the entry after this id's; 2: this id's stored
// previous id. 0 when the id is not in the mode's list (or nothing
// follows), -1 when the mode has no list.
int32_t PageSequenceLookup(SetupApplication& app, int32_t page_id, int32_t direction);
// The quit command to the wizard window; false without one.
bool QuitWizard(SetupApplication& app);

// Puts the wizard state back to its start (current id 0, no hook).
void ResetWizardState();

}  // namespace setup_ns

#endif  // SETUP_WIZARD_H_
