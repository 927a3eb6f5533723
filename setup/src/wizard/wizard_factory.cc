// The page factory: which page, with which texts, for a page id in the
// current install mode.
#include <string>

#include "base/protocol.h"
#include "base/version.h"
#include "setup/arguments.h"
#include "setup/destination_page.h"
#include "setup/hosts.h"
#include "setup/process_page.h"
#include "setup/run_outcome.h"
#include "setup/variables.h"
#include "setup/wizard.h"
#include "setup/wizard_pages.h"
#include "setup/wizard_plugin_page.h"

namespace setup_ns {

// Rows follow the kRow constants and columns the install mode, so both orders are fixed. 0 means
// no text, as in the columns for modes 0 and 5. The finish title of mode 2 is variable 22.
const int32_t PageTextTable[kPageTextRows][kPageTextModes] = {
    {0, 3, 15, 28, 64, 0},   // welcome title
    {0, 7, 16, 29, 65, 0},   // welcome text
    {0, 20, 22, 30, 66, 0},  // finish title
    {0, 21, 23, 31, 67, 0},  // finish text
    {0, 35, 38, 41, 68, 0},  // processing title
    {0, 36, 39, 42, 69, 0},  // processing text
    {0, 37, 40, 43, 70, 0},  // processing third text
};

namespace {

constexpr int32_t kTextFinishExtra = 202;
constexpr int32_t kTextMissingTitle = 166;
constexpr int32_t kTextMissingUpdate = 167;
constexpr int32_t kTextMissingExtraPack = 203;
constexpr int32_t kTextPluginsTitle = 168;
constexpr int32_t kTextPluginsText = 169;
constexpr int32_t kTextRemovedAtRestart = 213;
constexpr int32_t kTextNotRemoved = 214;
// The %k19 part is expanded when the version is tested, so the path follows the variables of that
// moment.
constexpr char kInstalledVersionFile[] = "%k19\\korvalver0x1.dll";

// Update and extra-pack share this page and differ only in the body text. The download link and
// the support mail option are added after creation, hence the early return on an empty holder.
main_ns::T_GuiHolder MissingInstallationPage(SetupApplication& app, int32_t body_id) {
  main_ns::T_GuiHolder page = main_ns::NewJobOverviewPage(&app, kTextMissingTitle, body_id, 0);
  if (!page) return {};
  main_ns::SetDownloadLink(&app, page.Get());
  page->SetOption(main_ns::kOptionSupportMail);
  return page;
}

main_ns::T_GuiHolder MissingForUpdate(SetupApplication& app) {
  ProtocolPrintError("", "Missing installation for update\n");
  return MissingInstallationPage(app, kTextMissingUpdate);
}

// An uninstall that left files behind says so instead of "removed".
int32_t FinishTextId(int32_t mode) {
  // Failure is tested before restart: when both are reported, the text must not say that a restart
  // will finish the removal.
  if (mode == kModeUninstall && IsRemovalFailed()) return kTextNotRemoved;
  if (mode == kModeUninstall && IsRestartNeeded()) return kTextRemovedAtRestart;
  return PageTextId(kRowFinishText, mode);
}

// Title and text come from the mode. The -1 means no next page, so the wizard ends here.
main_ns::T_GuiHolder FinishPage(SetupApplication& app, int32_t mode) {
  main_ns::T_GuiHolder page = main_ns::NewInfoPage(&app, PageTextId(kRowFinishTitle, mode), FinishTextId(mode), -1,
                                                   kTextFinishExtra);
  if (!page) return {};
  if ((mode == kModeInstall || mode == kModeUpdate) && !Switches().hide_update_url) {
    // Only install and update get the link, and only while the switch does not hide it.
    const T_String link = GetVariable(kVarServicePackPage);
    page->SetTextEx(string_text(link), main_ns::kTextIndexLink, string_codepage(link));
  }
  if (mode == kModeInstall && !Switches().hide_start_button) page->SetOption(main_ns::kOptionLaunch);
  return page;
}

// The processing page of the mode: its title, text and Next button's text.
main_ns::T_GuiHolder ProcessingPage(SetupApplication& app, int32_t mode) {
  // The third text becomes the button text that the page's Run hands to the panel. For mode 3 the
  // variables are 41, 42 and 43.
  return main_ns::NewProcessingPage(&app, GetVariable(PageTextId(kRowProcessTitle, mode)),
                                    GetVariable(PageTextId(kRowProcessText, mode)),
                                    GetVariable(PageTextId(kRowProcessThirdText, mode)));
}

}  // namespace

// Gives 0 for a row or mode outside the table and for an entry that is no valid variable number,
// so callers can pass the raw install mode.
int32_t PageTextId(int32_t row, int32_t mode) {
  if (row < 0 || row >= kPageTextRows || mode < 0 || mode >= kPageTextModes) return 0;
  const int32_t id = PageTextTable[row][mode];
  return id >= kFirstVariable && id <= kLastVariable ? id : 0;
}

bool InstalledVersionSuffices() {
  const char* required_text = VariableText(kVarMustMinVer);
  // No stated minimum means no test; the installed file is not even looked at.
  if (required_text == nullptr || *required_text == '\0') return true;
  // The parser wants something behind the revision, as a version text in a
  // file always has; "2.1" at the end of the variable is 2.1.0 all the same.
  const std::string terminated = std::string(required_text) + " ";
  // Starts at 0.0.0 and stays there if the text does not parse, a minimum that any installation
  // meets.
  T_Version required{0, 0, 0};
  IDL_ParseVersionString(terminated.c_str(), &required);
  const T_String path = ExpandAnsi(kInstalledVersionFile);
  // Also starts at 0.0.0, so a file that cannot be read counts as too old for any higher minimum.
  T_Version installed{0, 0, 0};
  IDL_ReadVersion(string_text(path), &installed);
  // An equal version passes. A minimum of "2.1" is read as 2.1.0: an installed 2.1.0 suffices,
  // while 2.0.9 is logged and refused.
  if (required.Compare(installed) <= 0) return true;
  ProtocolPrintError("", "Wrong version of installation: %d.%d.%d\n", installed.version, installed.revision,
                     installed.build);
  return false;
}

// The id picks the kind of page, but the texts of the welcome, finish and processing pages follow
// the mode. An empty holder is a normal answer and makes GotoPage skip the id.
main_ns::T_GuiHolder CreateWizardPage(SetupApplication& app, int32_t page_id) {
  const int32_t mode = VariableNumber(kVarInstallMode);
  switch (page_id) {
    case PGID_WelcomeInstall:
    case PGID_WelcomeUninstall:
    case PGID_WelcomeUpdate:
    case PGID_WelcomeExtraPack:
      // The first 0 leaves the next page to the sequence.
      return main_ns::NewInfoPage(&app, PageTextId(kRowWelcomeTitle, mode), PageTextId(kRowWelcomeText, mode), 0, 0);
    case PGID_ButtonPanel:
      return main_ns::NewUserButtonPage(&app);
    case PGID_FinishInstall:
    case PGID_FinishUninstall:
    case PGID_FinishUpdate:
    case PGID_FinishExtraPack:
      return FinishPage(app, mode);
    case PGID_LicenseAgreement:
      return main_ns::NewLicenseAgreementPage(&app);
    case PGID_Destination: {
      if (mode == kModeInstall) return main_ns::NewDestinationPage(&app);
      const char* folder = VariableText(kVarDstEnterAppPath);
      // The folder is already known, so there is nothing to ask and the page is skipped. In update
      // mode Next from 8 then goes on to 13.
      if (folder != nullptr && *folder != '\0') return {};
      return MissingForUpdate(app);
    }
    case PGID_ProcessInstall:
    case PGID_ProcessUninstall:
    case PGID_ProcessUpdate:
    case PGID_ProcessExtraPack:
      // Uninstall is exempt, so an installation older than the minimum can still be removed. In
      // the other modes a version that is too old replaces the processing page.
      if (mode != kModeUninstall && !InstalledVersionSuffices()) return MissingForUpdate(app);
      return ProcessingPage(app, mode);
    case PGID_Plugins:
      // The host scan runs with the first list; later lists reuse it.
      return main_ns::NewPluginPage(&app, MakeHostList(app), kTextPluginsTitle, kTextPluginsText);
    case PGID_MissingForUpdate:
      return MissingForUpdate(app);
    case PGID_MissingForExtraPack:
      ProtocolPrintError("", "Missing installation for extra-pack\n");
      return MissingInstallationPage(app, kTextMissingExtraPack);
    case PGID_WelcomeUpdateNothingInstalled:
      // This page is in none of the built-in sequences, so a lookup would not find it; its next
      // page has to be named here.
      return main_ns::NewInfoPage(&app, kVarWelcomeUpdateTitle, kVarWelcomeUpdateInfo, PGID_MissingForUpdate, 0);
    case PGID_WelcomeExtraPackNothingInstalled:
      // 64 and 65 are the welcome title and text of the extra-pack column, given directly so that
      // they do not depend on the mode.
      return main_ns::NewInfoPage(&app, 64, 65, PGID_MissingForExtraPack, 0);
    // Ids that have no case give an empty holder, so a sequence may list them and the wizard
    // passes over them.
    default:
      return {};
  }
}

}  // namespace setup_ns
