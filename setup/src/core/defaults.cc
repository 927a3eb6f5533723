// The defaults of the variables and the names the protocol's dump uses.
#include <iterator>

#include "setup/build_settings.h"
#include "setup/texts.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

// Pairs a variable's id with the name printed for it. Not every variable has a row:
// SetDefaultVariables also stores kVarLanguageCode and kVarMaker, for example, which are absent
// here.
const NamedVariable kNamedVariables[] = {
    {kVarProductName, "ProductName"},
    {kVarViewProductName, "ViewProductName"},
    {kVarPathVersion, "PathVersion"},
    {kVarProductVersion, "ProductVersion"},
    {kVarProductAndVersion, "ProductAndVersion"},
    {kVarDstAppPath, "DstAppPath"},
    {kVarDstAppSize, "DstAppSize"},
    {kVarRegProductName, "RegProductName"},
    {kVarSysProductName, "SysProductName"},
    {kVarInstallMode, "InstallMode"},
    {kVarDoModify, "DoModify"},
    {kVarSrcAppPath, "SrcAppPath"},
    {kVarDstEnterAppPath, "DstEnterAppPath"},
    {kVarStartmenuEnterPath, "StartmenuEnterPath"},
    {kVarStartmenuAppName, "StartmenuAppName"},
    {kVarKickstartExeName, "KickstartExeName"},
    {kVarWelcomeUpdateTitle, "WelcomeUpdateTitle"},
    {kVarUninstallOption, "UninstallOption"},
    {kVarDesktopAppName, "DesktopAppName"},
    {kVarSysPersonalPath, "SysPersonalPath"},
    {kVarAppPersonalPath, "AppPersonalPath"},
    {kVarSysAllAppDataPath, "SysAllAppDataPath"},
    {kVarSysUsrAppDataPath, "SysUsrAppDataPath"},
    {kVarSysAllDocumentsPath, "SysAllDocumentsPath"},
    {kVarSysUsrDesktopPath, "SysUsrDesktopPath"},
    {kVarSysUsrStartmenuPath, "SysUsrStartmenuPath"},
    {kVarSrcRawCopyPath, "SrcRawCopyPath"},
    {kVarDstRawCopyPath, "DstRawCopyPath"},
    {kVarSrcRawCopyPattern, "SrcRawCopyPattern"},
    {kVarSrcPersonalPath, "SrcPersonalPath"},
    {kVarSrcPersonalPattern, "SrcPersonalPattern"},
    {kVarSrcAllAppDataPath, "SrcAllAppDataPath"},
    {kVarDstAllAppDataPath, "DstAllAppDataPath"},
    {kVarSrcAllDocumentsPath, "SrcAllDocumentsPath"},
    {kVarDstAllDocumentsPath, "DstAllDocumentsPath"},
    {kVarShortcutViewName1, "ShortcutViewName1"},
    {kVarShortcutPath1, "ShortcutPath1"},
    {kVarShortcutAttr1, "ShortcutAttr1"},
    {kVarReqWinMedia, "ReqWinMedia"},
    {kVarExtraPackName, "ExtraPackName"},
    {kVarExtraPackMinVer, "ExtraPackMinVer"},
    {kVarExtraPackMaxVer, "ExtraPackMaxVer"},
    {kVarMustMinVer, "MustMinVer"},
};

// The maker's rights notice, two lines in Windows-1252.
constexpr char kRightsNotice[] = "Copyright \xA9 2020 Korval. All rights reserved.\nMirelanta is a trademark of Korval.";

// Keeps a folder that was given beforehand. The lookup has already run, since its result is the
// argument; only the store is skipped. The paths come from narrow shell and registry reads, hence
// the system code page.
void StoreFolder(int32_t id, const T_String& folder) {
  if (!IsVariableGiven(id)) SetVariableText(id, string_text(folder), kCodePageSystem);
}

}  // namespace

// Hands out the static table itself, so the caller must not free it, and count must point to a
// variable. The count is taken from the array, so a new row needs no other change.
const NamedVariable* NamedVariables(int32_t* count) {
  *count = static_cast<int32_t>(std::size(kNamedVariables));
  return kNamedVariables;
}

// References such as %k1 are passed on as written; this function does not expand them itself.
void SetDefaultVariables() {
  // Stored without the IsVariableGiven test that StoreFolder makes.
  SetVariableNumber(kVarSidePicture, 2);
  StoreDefault(kVarProductName, "MyProgram");
  StoreDefault(kVarPathVersion, "1.0");
  StoreDefault(kVarProductVersion, "1.0");
  // A fixed text: GetLanguageCode does not consult it when it picks the language.
  StoreDefault(kVarLanguageCode, "de");
  StoreDefault(kVarStartmenuEnterPath, "%k83");
  StoreDefault(kVarKickstartExeName, "unknown.exe");
  StoreDefault(kVarUninstallerName, "uninstall.exe");
  // The inner quotes keep each value a single argument even when it contains a space.
  StoreDefault(kVarUninstallOption, "uninstall spcp PATHVERSION \"%k4\" MAINNAME \"%k1\"");
  StoreDefault(kVarSupportMail, MIRELANTA_SETUP_SUPPORT_MAIL);
  StoreDefault(kVarMaker, "Korval");
  StoreDefault(kVarRightsNotice, kRightsNotice, kCodePage1252);
  StoreDefault(kVarProductAndVersion, "%k63 64bit [%k60]");
  StoreDefault(kVarRegProductName, "%k83-%k1-%k4");
  StoreDefault(kVarSysProductName, "%k83 %k63 %k4 (64bit)");
  StoreDefault(kVarDesktopAppName, "%k63 %k4");
  StoreDefault(kVarUninstallerPath, "%k19\\%k32");
  StoreDefault(kVarProductFolderName, "%k1-%k4");
  StoreDefault(kVarViewProductName, "%k1");
  // The two application-data folders come from the shell and fall back to the Windows folder. The
  // other four are read from the registry and are unset strings when neither of their two values
  // can be read.
  StoreFolder(kVarSysPersonalPath, PersonalFolderLookup());
  StoreFolder(kVarSysAllAppDataPath, CommonAppDataFolder());
  StoreFolder(kVarSysUsrAppDataPath, UserAppDataFolder());
  StoreFolder(kVarSysAllDocumentsPath, AllDocumentsFolderLookup());
  StoreFolder(kVarSysUsrDesktopPath, DesktopFolderLookup());
  StoreFolder(kVarSysUsrStartmenuPath, StartmenuFolderLookup());
  StoreDefault(kVarDstAllAppDataPath, "%k61\\%k1");
  StoreDefault(kVarDstAllDocumentsPath, "%k62\\%k1");
  StoreDefault(kVarAppPersonalPath, "%k47\\%k1");
  StoreDefault(kVarSupportText, "Install-Support");
  StoreDefault(kVarSupportSubject, "Install-Support :: %k63 %k60");
  StoreTextTable(EnglishCodecTexts());
  // The extra-pack texts follow the install texts.
  const SetupText following[] = {{68, "%k35"}, {69, "%k36"}, {70, "%k37"}, {64, "%k3"},
                                 {65, "%k7"},  {66, "%k20"}, {67, "%k21"}};
  // Each of these texts is a lone reference, so 68 gets %k35 and no words of its own. They are
  // plain ASCII, so no code page is named.
  for (const SetupText& row : following) StoreDefault(row.id, row.text);
  // Job texts get no default here; they are stored once SelectSetupTexts has picked a language.
  StoreTextTable(EnglishWizardTexts());
}

}  // namespace setup_ns
