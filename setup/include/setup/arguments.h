// The setup's arguments: one keyword template for the args file "ops.txt",
// a further args file named by SCRIPT and the command line.
//
// A package configures the setup through the "ops.txt" beside it, a run
// through its command line; the installed uninstaller finds its settings in
// the "ops.txt" that the installation wrote into its folder. Text keywords
// fill variables and mark them given; switches fill the process-wide
// switches below.
#ifndef SETUP_ARGUMENTS_H_
#define SETUP_ARGUMENTS_H_

#include <cstdint>

namespace setup_ns {

// The template's items in their fixed order: index, keyword and kind.
#define SETUP_ARGUMENT_TEMPLATE(X)                 \
  X(kArgScript, "SCRIPT/K")                        \
  X(kArgAppSize, "APPSIZE/K/N")                    \
  X(kArgDry, "DRY/S")                              \
  X(kArgDir, "DIR/K")                              \
  X(kArgSpcp, "SPCP/S")                            \
  X(kArgUninstall, "UNINSTALL/S")                  \
  X(kArgInstall, "INSTALL/S")                      \
  X(kArgUpdate, "UPDATE/S")                        \
  X(kArgPage, "PAGE/K/N")                          \
  X(kArgCopyApp, "CPAPP/S")                        \
  X(kArgPremiere, "PREMIERE/S")                    \
  X(kArgCorel, "COREL/S")                          \
  X(kArgAllPackage, "ALLPKT/S")                    \
  X(kArgProductName, "PRODUCTNAME/K")              \
  X(kArgProductVersion, "PRODUCTVERSION/K")        \
  X(kArgUpdateWelcomeTitle, "UPDATEWELCOMETITLE/K") \
  X(kArgUpdateWelcomeInfo, "UPDATEWELCOMEINFO/K")  \
  X(kArgSrcAppPath, "SRCAPPPATH/K")                \
  X(kArgRexEdit, "REXEDIT/S")                      \
  X(kArgPersonalPath, "PERSONALPATH/K")            \
  X(kArgAllPlugs, "ALLPLUGS/S")                    \
  X(kArgSrcCopy, "SRCCOPY/K")                      \
  X(kArgDstCopy, "DSTCOPY/K")                      \
  X(kArgCopyPattern, "COPYPATTERN/K")              \
  X(kArgLanguage, "LAGID/K/N")                     \
  X(kArgUpdateUrl, "UPDATEURL/K")                  \
  X(kArgHideUpdateUrl, "HIDEUPDATEURL/S")          \
  X(kArgPathVersion, "PATHVERSION/K")              \
  X(kArgExtraPack, "EXTRAPACK/S")                  \
  X(kArgSrcAllAppData, "SRCALLAPPDATAPATH/K")      \
  X(kArgSrcAllDocuments, "SRCALLDOCUMENTSPATH/K")  \
  X(kArgDstAllAppData, "DSTALLAPPDATAPATH/K")      \
  X(kArgDstAllDocuments, "DSTALLDOCUMENTSPATH/K")  \
  X(kArgShortcutViewName1, "ShortcutViewName1/K")  \
  X(kArgShortcutPath1, "ShortcutPath1/K")          \
  X(kArgShortcutAttr1, "ShortcutAttr1/K")          \
  X(kArgDirectShow, "DIRECTSHOW/S")                \
  X(kArgSilent, "SILENT/S")                        \
  X(kArgPinEdition, "PINEDITION/S")                \
  X(kArgPinStudio, "PINSTUDIO/S")                  \
  X(kArgRemRefImages, "REMREFIMAGES/S")            \
  X(kArgEdius, "EDIUS/S")                          \
  X(kArgRegisterProject, "REGHPRJ/S")              \
  X(kArgMainName, "MAINNAME/K")                    \
  X(kArgAdmin, "ADMIN/S")                          \
  X(kArgShortcutAttr0, "ShortcutAttr0/K")          \
  X(kArgEnableUndo, "ENABLEUNDO/S")                \
  X(kArgAvidXpress, "AVIDXPRESS/S")                \
  X(kArgExtraPackName, "ExtraPackName/K")          \
  X(kArgExtraPackMinVer, "ExtraPackMinVer/K")      \
  X(kArgExtraPackMaxVer, "ExtraPackMaxVer/K")      \
  X(kArgMustMinVer, "MustMinVer/K")                \
  X(kArgAskCustomer, "AskCustomer/S")              \
  X(kArgHideStartButton, "HIDESTARTBUTTON/S")      \
  X(kArgNo3DCheck, "NO3DCHECK/S")                  \
  X(kArgAfterEffects, "AFTEREFFECTS/S")            \
  X(kArgMovieMaker, "MOVIEMAKER/S")                \
  X(kArgMagix, "MAGIXDELUX/S")                     \
  X(kArgEdiusMinVer, "EdiusMinVer/N")

enum ArgumentIndex : int {
#define SETUP_ARGUMENT_INDEX(index, item) index,
  SETUP_ARGUMENT_TEMPLATE(SETUP_ARGUMENT_INDEX)
#undef SETUP_ARGUMENT_INDEX
  kArgumentCount
};

// The template text ("SCRIPT/K,APPSIZE/K/N,...").
const char* ArgumentTemplate();

// One parse result: a 64-bit slot per template item, null when the keyword
// is absent, else pointing at the value text or the 64-bit number (a switch
// holds 1).
struct ArgumentSlots {
  int64_t slot[kArgumentCount];
};

// The process-wide switches that the arguments set.
struct SetupSwitches {
  bool silent = false;
  bool admin_test = false;
  bool restart_uninstaller = false;  // SPCP
  bool copy_app_files = false;       // CPAPP
  bool hide_update_url = false;
  bool hide_start_button = false;
  bool remove_ref_images = false;
  bool register_project_type = false;  // REGHPRJ
  bool ask_customer = false;
  bool direct_show = false;  // read by nothing
  // Host searches.
  bool premiere = false;
  bool after_effects = false;
  bool corel = false;
  bool rex_edit = false;  // read by no detection
  bool edius = false;
  bool ofx_hosts = false;  // only through ALLPLUGS / ALLPKT
  bool pinnacle_studio = false;
  bool pinnacle_edition = false;
  bool avid_xpress = false;
  bool movie_maker = false;
  bool magix = false;
  bool cyberlink = false;  // only through ALLPLUGS / ALLPKT
  // The letters of ShortcutAttr0: 'd', 's', 'm'.
  bool desktop_item = true;
  bool startmenu_item = true;
  bool help_item = true;
  bool check_3d = true;  // cleared by NO3DCHECK; read by nothing
  int32_t first_page = -1;
  int32_t language_code = 0;  // LAGID
  int32_t edius_min_version = 0;
};

SetupSwitches& Switches();
// Back to the initial state (a new run, a test).
void ResetSwitches();

// Applies one parse result to the variables and switches. Switches only
// switch on (DRY, NO3DCHECK and the ShortcutAttr0 letters excepted); of the
// mode keywords UNINSTALL, INSTALL, UPDATE, EXTRAPACK the later one wins;
// text keywords store their value (system code page) as UTF-8 and mark the
// variable given; SCRIPT is not applied here.
void ApplyArgs(const ArgumentSlots& result);

// Parses an args file and applies it; an error line when it cannot be
// parsed. False then.
bool ReadArgsFile(const char* path);

// Reads every source in order: "ops.txt" in the current folder (or, when
// only the program's folder holds one, that folder becomes the current
// folder first), then the command line, whose SCRIPT file is read before the
// command line itself is applied last. A command line that does not parse
// (an unknown keyword, a missing value) applies nothing: an error line names
// it and the answer is false.
bool ReadArgsAndCommandLine();
// The same with a given command line in place of the process's (without
// the program name).
bool ReadArgsAndCommandLine(const char* command_line);

}  // namespace setup_ns

#endif  // SETUP_ARGUMENTS_H_
