// The setup's numbered variables.
//
// Every name, path, text and number the setup works with is one of 265
// numbered variables (ids 1 to 265; id 0 exists, stays empty and answers
// every request for an id out of range). A variable holds a text with its
// code-page selector, a "given" mark (set when the value came from outside
// the defaults, so that no default or language table replaces it) and a
// signed 32-bit number. Texts refer to each other with "%k" and a number
// ("%k19\%k32" is the uninstaller's path); the references are expanded at
// the moment of use, so an args file can redirect folders and texts.
//
// The table is process-wide and used from the setup's one thread only.
#ifndef SETUP_VARIABLES_H_
#define SETUP_VARIABLES_H_

#include <cstdarg>
#include <cstdint>
#include <string>

#include "base/string.h"

namespace setup_ns {

constexpr int32_t kFirstVariable = 1;
constexpr int32_t kLastVariable = 265;

// The ids that code names; the others are reached through the text tables.
enum VariableId : int32_t {
  kVarProductName = 1,
  kVarWindowTitleInstall = 2,
  kVarPathVersion = 4,
  kVarProductAndVersion = 5,
  kVarRightsNotice = 6,
  kVarLicence = 8,
  kVarDstAppPath = 9,
  kVarDstAppSize = 10,
  kVarRegProductName = 11,
  kVarSysProductName = 12,
  kVarInstallMode = 13,
  kVarDoModify = 14,
  kVarSrcAppPath = 18,
  kVarDstEnterAppPath = 19,
  kVarStartmenuEnterPath = 24,
  kVarStartmenuAppName = 25,
  kVarKickstartExeName = 26,
  kVarWelcomeUpdateTitle = 28,
  kVarWelcomeUpdateInfo = 29,
  kVarUninstallerName = 32,
  kVarUninstallerPath = 33,
  kVarUninstallOption = 34,
  kVarHomePage = 44,
  kVarDesktopAppName = 46,
  kVarSysPersonalPath = 47,
  kVarAppPersonalPath = 48,
  kVarSrcPersonalPath = 49,
  kVarSrcPersonalPattern = 50,
  kVarSrcRawCopyPath = 51,
  kVarDstRawCopyPath = 52,
  kVarSrcRawCopyPattern = 53,
  kVarSupportMail = 54,
  kVarSupportSubject = 55,
  kVarSupportText = 56,
  kVarLanguageCode = 57,
  kVarServicePackPage = 58,
  kVarProductVersion = 60,
  kVarSysAllAppDataPath = 61,
  kVarSysAllDocumentsPath = 62,
  kVarViewProductName = 63,
  kVarDownloadPage = 71,
  kVarSrcAllAppDataPath = 73,
  kVarSrcAllDocumentsPath = 74,
  kVarDstAllAppDataPath = 75,
  kVarDstAllDocumentsPath = 76,
  kVarShortcutViewName1 = 77,
  kVarShortcutPath1 = 78,
  kVarShortcutAttr1 = 79,
  kVarSysUsrDesktopPath = 80,
  kVarSysUsrStartmenuPath = 81,
  kVarReqWinMedia = 82,
  kVarMaker = 83,
  kVarExtraPackName = 84,
  kVarKeepUndo = 85,
  kVarExtraPackMinVer = 86,
  kVarExtraPackMaxVer = 87,
  kVarMustMinVer = 88,
  kVarProductFolderName = 89,
  kVarSysUsrAppDataPath = 90,
  kVarHelpFolder = 91,
  kVarHelpFile = 92,
  kVarSidePicture = 99,
  kVarTextDeleteDirectory = 114,
  kVarTextDeleteFile = 115,
  kVarTextDeleteRegDir = 116,
  kVarTextDeleteRegKey = 117,
  kVarCodecRecommendation = 164,
};

// Values of number 13 `InstallMode`.
enum InstallMode : int32_t {
  kModeNotChosen = 0,
  kModeInstall = 1,
  kModeUninstall = 2,
  kModeUpdate = 3,
  kModeExtraPack = 4,
};

// One row of the name table that the protocol's dump walks.
struct NamedVariable {
  int32_t id;
  const char* name;
};
// The named variables in the dump's order.
const NamedVariable* NamedVariables(int32_t* count);

// The "%k<id>" text that names the variable inside texts and job scripts;
// the job expands it when it runs, so an args file can still redirect it.
std::string VarRef(VariableId id);

// Makes the 266 empty variables (code page 0, no mark, number 0); a table
// made before is freed first. False when memory is exhausted.
bool CreateVariables();
// Frees the table; nothing when there is none.
void FreeVariables();

// The stored text (as stored, normally UTF-8) or null when the variable has
// none; ids out of range give entry 0.
const char* VariableText(int32_t id);
CodePageSelector VariableCodePage(int32_t id);
bool IsVariableGiven(int32_t id);
void MarkVariableGiven(int32_t id, bool given);
int32_t VariableNumber(int32_t id);
// Ids out of range are ignored.
void SetVariableNumber(int32_t id, int32_t number);

// Stores `text` (in the `source` code page; null leaves the variable without
// text) converted to UTF-8; `given` sets the mark, else the mark is kept.
// Ids out of range are ignored.
void SetVariableText(int32_t id, const char* text, CodePageSelector source, bool given = false);
// SetVariableText only while the variable is not marked given: a default or
// a language table's text never replaces one given from outside.
void StoreDefault(int32_t id, const char* text, CodePageSelector source = kCodePageUtf8);

// Formats with the product's printf engine and the setup conversions into a
// new UTF-8 string:
//   "%k<digits>"  the text of that variable ("%k18\%k26"); an id outside
//                 1..265 or no digits gives nothing
//   "%y"          the same with the next argument (int32) as the id
//   "%K<digits>"  "%K1" gives the current local year, any other number nothing
// Any other conversion the engine does not know gives nothing.
T_String FormatSetupText(const char* format, ...);
T_String FormatSetupTextV(const char* format, va_list args);

// FormatSetupText with variable id's text as the format: "**wrong**" for an
// id outside 1..265, "**NULL**" for a variable without text. A text given
// from outside whose argument-taking conversions differ (kind or order) from
// those of its built-in English text is not trusted with the arguments: a
// warning is logged and the English text is formatted instead (a text with
// no English counterpart is then expanded without arguments).
T_String FormatVariableText(int32_t id, ...);
T_String FormatVariableTextV(int32_t id, va_list args);

// FormatSetupText stored as UTF-8 into variable id (the mark is not
// touched); ids outside 1..265 are ignored.
void SetVariableFormatted(int32_t id, const char* format, ...);

// Expands the "%k" references of a text, as UTF-8. A text without '%' is the
// result. Otherwise it is expanded again and again until a pass changes
// nothing, at most 18 passes (references nest that deep; a cycle stops
// there), or once when the text holds "%%", which one pass turns into '%'.
// Such texts come from the command line, the args files and the registry,
// so they are expanded without arguments: only "%k", "%K" and "%%" act and
// every other conversion is copied as written. A null text gives an empty
// string of code page 0.
T_String ExpandVariables(const char* text);
T_String ExpandText(const char* text);
// Converts a string of another code page to UTF-8 first.
T_String ExpandString(const T_String& text);

// ExpandVariables converted to the system code page, for ANSI Windows calls.
T_String ExpandAnsi(const char* text);

// Variable id expanded, as UTF-8; an id outside 1..265 gives the empty
// entry 0.
T_String GetVariable(int32_t id);
// GetVariable converted to the system code page, for ANSI Windows calls.
T_String GetVariableAnsi(int32_t id);

// Cuts a UTF-8 text to at most `max_bytes` bytes without splitting a
// character; answers the new length.
size_t CutUtf8(char* text, size_t max_bytes);

// The special folders, each a new string of the system code page: the
// all-users and the user's application-data folders (the Windows folder when
// the shell gives none); the system, common-files and program-files folders
// (empty when the shell gives none).
T_String CommonAppDataFolder();
T_String UserAppDataFolder();
T_String SystemFolder();
T_String CommonFilesFolder();
T_String ProgramFilesFolder();

// The start-up folder lookups of the folder variables 47, 62, 80 and 81 from
// the shell's folder key; an unset string when both values are missing.
T_String PersonalFolderLookup();
T_String AllDocumentsFolderLookup();
T_String DesktopFolderLookup();
T_String StartmenuFolderLookup();

// The defaults, in their fixed order, each only where the variable is not
// marked given: number 99, the product's names and paths, the folder
// lookups, the codec texts and the English wizard texts.
void SetDefaultVariables();

}  // namespace setup_ns

#endif  // SETUP_VARIABLES_H_
