// Reading and applying the setup's arguments.
#include "setup/arguments.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/args.h"
#include "base/env.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr char kArgsFileName[] = "ops.txt";

// One set for the whole process. Every source is applied on top of it, and only ResetSwitches
// brings the defaults back.
SetupSwitches g_switches;

// The text keywords and the variables they fill.
struct TextArgument {
  ArgumentIndex index;
  int32_t variable;
};
// Plain texts that ApplyArgs copies into their variable and marks as given. Keywords that need
// more than a copy, such as DIR or ShortcutAttr0, have their own lines there.
const TextArgument kTextArguments[] = {
    {kArgProductName, kVarViewProductName},
    {kArgProductVersion, kVarProductVersion},
    {kArgUpdateWelcomeTitle, kVarWelcomeUpdateTitle},
    {kArgUpdateWelcomeInfo, kVarWelcomeUpdateInfo},
    {kArgSrcAppPath, kVarSrcAppPath},
    {kArgPersonalPath, kVarSrcPersonalPath},
    {kArgSrcCopy, kVarSrcRawCopyPath},
    {kArgDstCopy, kVarDstRawCopyPath},
    {kArgCopyPattern, kVarSrcRawCopyPattern},
    {kArgUpdateUrl, kVarServicePackPage},
    {kArgPathVersion, kVarPathVersion},
    {kArgSrcAllAppData, kVarSrcAllAppDataPath},
    {kArgSrcAllDocuments, kVarSrcAllDocumentsPath},
    {kArgDstAllAppData, kVarDstAllAppDataPath},
    {kArgDstAllDocuments, kVarDstAllDocumentsPath},
    {kArgShortcutViewName1, kVarShortcutViewName1},
    {kArgShortcutPath1, kVarShortcutPath1},
    {kArgShortcutAttr1, kVarShortcutAttr1},
    {kArgMainName, kVarProductName},
    {kArgExtraPackName, kVarExtraPackName},
    {kArgExtraPackMinVer, kVarExtraPackMinVer},
    {kArgExtraPackMaxVer, kVarExtraPackMaxVer},
    {kArgMustMinVer, kVarMustMinVer},
};

// The switches that each only switch on.
struct SwitchArgument {
  ArgumentIndex index;
  bool SetupSwitches::*flag;
};
// NO3DCHECK has no row because it clears its flag. Neither ofx_hosts nor cyberlink has one either:
// ApplyArgs sets them only through ALLPLUGS or ALLPKT.
const SwitchArgument kSwitchArguments[] = {
    {kArgSpcp, &SetupSwitches::restart_uninstaller},
    {kArgCopyApp, &SetupSwitches::copy_app_files},
    {kArgPremiere, &SetupSwitches::premiere},
    {kArgCorel, &SetupSwitches::corel},
    {kArgRexEdit, &SetupSwitches::rex_edit},
    {kArgHideUpdateUrl, &SetupSwitches::hide_update_url},
    {kArgDirectShow, &SetupSwitches::direct_show},
    {kArgSilent, &SetupSwitches::silent},
    {kArgPinEdition, &SetupSwitches::pinnacle_edition},
    {kArgPinStudio, &SetupSwitches::pinnacle_studio},
    {kArgRemRefImages, &SetupSwitches::remove_ref_images},
    {kArgEdius, &SetupSwitches::edius},
    {kArgRegisterProject, &SetupSwitches::register_project_type},
    {kArgAdmin, &SetupSwitches::admin_test},
    {kArgAvidXpress, &SetupSwitches::avid_xpress},
    {kArgAskCustomer, &SetupSwitches::ask_customer},
    {kArgHideStartButton, &SetupSwitches::hide_start_button},
    {kArgAfterEffects, &SetupSwitches::after_effects},
    {kArgMovieMaker, &SetupSwitches::movie_maker},
    {kArgMagix, &SetupSwitches::magix},
};

// The host searches that ALLPLUGS and ALLPKT switch on.
constexpr bool SetupSwitches::*kAllHosts[] = {
    &SetupSwitches::premiere,    &SetupSwitches::after_effects,   &SetupSwitches::corel,
    &SetupSwitches::rex_edit,    &SetupSwitches::edius,           &SetupSwitches::ofx_hosts,
    &SetupSwitches::pinnacle_studio, &SetupSwitches::avid_xpress, &SetupSwitches::magix,
    &SetupSwitches::cyberlink,
};

// The modes in the order in which they are applied: the later one wins.
struct ModeArgument {
  ArgumentIndex index;
  int32_t mode;
};
// The order of the rows decides, not the order of the words: "UPDATE UNINSTALL INSTALL" ends as
// kModeUpdate, because its row comes after the other two.
const ModeArgument kModeArguments[] = {
    {kArgUninstall, kModeUninstall},
    {kArgInstall, kModeInstall},
    {kArgUpdate, kModeUpdate},
    {kArgExtraPack, kModeExtraPack},
};

// A zero slot means the keyword was not given. A text given as "" still has a nonzero slot, which
// points to an empty string.
bool Present(const ArgumentSlots& result, ArgumentIndex index) { return result.slot[index] != 0; }

// The slot holds the address of the text as an integer. Use the text before ArgsFree releases the
// parse result, and only after Present.
const char* TextOf(const ArgumentSlots& result, ArgumentIndex index) {
  return reinterpret_cast<const char*>(static_cast<intptr_t>(result.slot[index]));
}

// A number's slot holds the address of a 64-bit value, not the value itself, so an absent argument
// would be read through a null pointer. Check Present first. The value is cut to 32 bits.
int32_t NumberOf(const ArgumentSlots& result, ArgumentIndex index) {
  return static_cast<int32_t>(*reinterpret_cast<const int64_t*>(static_cast<intptr_t>(result.slot[index])));
}

// "ops.txt" of the current folder, else the one beside the program, whose
// folder then becomes the current folder.
void ReadDefaultArgsFile() {
  // A file in the current folder wins, and the one beside the program is then not looked at.
  if (IDL_FileExists(kArgsFileName)) {
    ReadArgsFile(kArgsFileName);
    return;
  }
  char folder[2048];
  char beside[2048];
  if (!IDL_ModuleDir(folder, sizeof(folder))) return;
  strcpy(beside, folder);
  if (!IDL_AddPart(beside, kArgsFileName, sizeof(beside)) || !IDL_FileExists(beside)) return;
  ProtocolPrint("", "Change dir to %#s\n", folder);
  // The folder must change before the read, since the file is opened by its bare name. Later
  // relative paths, such as a SCRIPT on the command line, then start from here too.
  IDL_SetCurrentDir(folder);
  ReadArgsFile(kArgsFileName);
}

// The word the parser stopped at, then the whole line for its context.
void ReportBadCommandLine(const char* line) {
  // This is the state of the latest failed parse, so report it before anything else is parsed.
  const T_ArgsFailure& failure = ArgsLastFailure();
  switch (failure.kind) {
    case ArgsFailureKind::kUnknownWord:
      ProtocolPrintError("", "Bad command line: unknown word %#s in %#s\n", failure.word, line);
      break;
    case ArgsFailureKind::kMissingValue:
      ProtocolPrintError("", "Bad command line: %#s without its value in %#s\n", failure.word, line);
      break;
    case ArgsFailureKind::kBadValue:
      ProtocolPrintError("", "Bad command line: %#s with a value other than ON, OFF, TOGGLE or a digit in %#s\n",
                         failure.word, line);
      break;
    case ArgsFailureKind::kMissingKeyword:
      ProtocolPrintError("", "Bad command line: %#s missing in %#s\n", failure.word, line);
      break;
    default:
      ProtocolPrintError("", "Bad command line: %#s\n", line);
      break;
  }
}

// Applies the sources from weakest to strongest: the default file, the script named on the command
// line, then the command line itself. If the line cannot be parsed, the default file's values
// stay, and neither the script nor any part of the line is applied. A null line stands for the
// process's own command line.
bool ReadSources(T_ArgsResult* (*parse_command_line)(const char* line, ArgumentSlots* slots),
                 const char* line) {
  ReadDefaultArgsFile();
  ArgumentSlots command_line = {};
  T_ArgsResult* parsed = parse_command_line(line, &command_line);
  if (parsed == nullptr) {
    char rest[2048] = "";
    // Only the message needs this text: the parser fetched the process's line itself.
    if (line == nullptr) IDL_SplitCommandLine(nullptr, 0, rest, sizeof(rest));
    ReportBadCommandLine(line != nullptr ? line : rest);
    return false;
  }
  // The script goes first so that the line can override it. Its result is ignored: an unreadable
  // script leaves an error in the protocol and the line still applies.
  if (Present(command_line, kArgScript)) ReadArgsFile(TextOf(command_line, kArgScript));
  ApplyArgs(command_line);
  // Freed only now, because the slots point to texts and numbers that ApplyArgs and the script
  // path still needed.
  ArgsFree(parsed);
  return true;
}

}  // namespace

// Built once, so the pointer stays valid. The items are joined by commas in list order, and this
// order must match ArgumentIndex, because the parser fills the slots by position.
const char* ArgumentTemplate() {
  static const std::string text = [] {
    std::string joined;
#define SETUP_ARGUMENT_TEXT(index, item) joined.append(joined.empty() ? "" : ",").append(item);
    SETUP_ARGUMENT_TEMPLATE(SETUP_ARGUMENT_TEXT)
#undef SETUP_ARGUMENT_TEXT
    return joined;
  }();
  return text.c_str();
}

// The reference stays good across ResetSwitches, which assigns to the same object.
SetupSwitches& Switches() { return g_switches; }

void ResetSwitches() { g_switches = SetupSwitches(); }

// Absent arguments leave their settings alone, which is what lets several sources build on each
// other. A SCRIPT slot is not looked at here, so a script named inside an args file is not
// followed.
void ApplyArgs(const ArgumentSlots& result) {
  SetupSwitches& switches = g_switches;
  if (Present(result, kArgAppSize)) SetVariableNumber(kVarDstAppSize, NumberOf(result, kArgAppSize));
  if (Present(result, kArgDry)) SetVariableNumber(kVarDoModify, 0);
  // Takes effect at once: a DIR in the default file also moves the place where a relative SCRIPT
  // path of the command line is looked up.
  if (Present(result, kArgDir)) IDL_SetCurrentDir(TextOf(result, kArgDir));
  for (const ModeArgument& mode : kModeArguments)
    if (Present(result, mode.index)) SetVariableNumber(kVarInstallMode, mode.mode);
  if (Present(result, kArgPage)) switches.first_page = NumberOf(result, kArgPage);
  if (Present(result, kArgLanguage)) switches.language_code = NumberOf(result, kArgLanguage);
  if (Present(result, kArgEdiusMinVer)) switches.edius_min_version = NumberOf(result, kArgEdiusMinVer);
  for (const SwitchArgument& item : kSwitchArguments)
    if (Present(result, item.index)) switches.*item.flag = true;
  if (Present(result, kArgAllPlugs) || Present(result, kArgAllPackage))
    for (bool SetupSwitches::*host : kAllHosts) switches.*host = true;
  if (Present(result, kArgAllPackage)) switches.copy_app_files = true;
  if (Present(result, kArgEnableUndo)) SetVariableNumber(kVarKeepUndo, 1);
  if (Present(result, kArgNo3DCheck)) switches.check_3d = false;
  // Once given, the letters decide all three items: "sd" switches desktop and start menu on and
  // help off, and an empty text switches all three off. Only lower-case letters match.
  if (Present(result, kArgShortcutAttr0)) {
    const char* letters = TextOf(result, kArgShortcutAttr0);
    switches.desktop_item = strchr(letters, 'd') != nullptr;
    switches.startmenu_item = strchr(letters, 's') != nullptr;
    switches.help_item = strchr(letters, 'm') != nullptr;
  }
  for (const TextArgument& item : kTextArguments)
    if (Present(result, item.index)) SetVariableText(item.variable, TextOf(result, item.index), kCodePageSystem, true);
  // The default must not replace a value from an earlier source. If "ops.txt" gave ShortcutAttr1
  // and the command line does not, the given mark keeps the file's value. The default itself stays
  // unmarked.
  if (!Present(result, kArgShortcutAttr1) && !IsVariableGiven(kVarShortcutAttr1))
    SetVariableText(kVarShortcutAttr1, "s,d,m", kCodePageUtf8);
}

// A file that cannot be read or parsed applies nothing and returns false.
bool ReadArgsFile(const char* path) {
  ProtocolPrintInit("", "Read Args-File %#S\n", path);
  ArgumentSlots result = {};
  T_ArgsResult* parsed = ArgsParseFile(path, ArgumentTemplate(), result.slot, sizeof(result.slot));
  if (parsed == nullptr) {
    ProtocolPrintError("", "Cannot read args from %s\n", path);
    return false;
  }
  ApplyArgs(result);
  ArgsFree(parsed);
  return true;
}

// False only for a command line that cannot be parsed. A missing default file or script does not
// change the answer.
bool ReadArgsAndCommandLine() {
  return ReadSources(
      [](const char*, ArgumentSlots* slots) {
        // This parser takes no text, hence the unused line parameter and the null passed below.
        return ArgsParseCommandLine(ArgumentTemplate(), slots->slot, sizeof(slots->slot));
      },
      nullptr);
}

// The same steps for a text handed in by the caller.
bool ReadArgsAndCommandLine(const char* command_line) {
  return ReadSources(
      [](const char* line, ArgumentSlots* slots) {
        return ArgsParseLine(line, ArgumentTemplate(), slots->slot, sizeof(slots->slot));
      },
      command_line);
}

}  // namespace setup_ns
