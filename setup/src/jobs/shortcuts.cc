/*
 * Puts links to the program, its manual and one configurable target into the start menu and on the
 * desktop, and reports failed ShellExecute calls. The Add functions decide at queue time whether a
 * job is added, while the job callbacks build their arguments from variable references, so the
 * values in force when the job runs count. The link callbacks all end in CreateShortcut, which
 * expands the texts, stops early on a dry run, makes the folder, writes the link and records it
 * for uninstall. The launcher and the manual are looked for in the source folder, but their links
 * point into the install folder.
 */
#include "setup/shortcuts.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/doserror.h"
#include "base/env.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/protocol.h"
#include "base/shelllink.h"
#include "texts/code_texts.h"
#include "setup/jobs.h"
#include "setup/product_key.h"
#include "setup/requesters.h"
#include "setup/run_journal.h"
#include "setup/texts.h"
#include "setup/undo_records.h"
#include "setup/variables.h"

namespace setup_ns {
namespace {

constexpr int32_t kTextAddToStartMenu = 179;
constexpr int32_t kTextCreateDesktopIcon = 180;

std::string Expanded(const char* text) {
  const T_String expanded = ExpandAnsi(text);
  return expanded.c_str();
}

// Falls back to the path as given when IDL_CanonicalPath answers null, so a link is still tried.
std::string Canonical(const std::string& path) {
  char buffer[2048];
  return IDL_CanonicalPath(path.c_str(), buffer, sizeof(buffer)) != nullptr ? buffer : path;
}

bool IsWebAddress(const std::string& target) {
  return _strnicmp(target.c_str(), "http:", 5) == 0 || _strnicmp(target.c_str(), "ftp:", 4) == 0;
}

// The shell's failure codes and their texts; other codes up to 32 are
// "Unknown error".
#define SHELL_EXECUTE_ERRORS(X)                                                                                   \
  X(0, "The operating system is out of memory or resources.")                                                     \
  X(2, "The specified file was not found.")                                                                       \
  X(3, "The specified path was not found.")                                                                       \
  X(5, "The operating system denied access to the specified file.")                                               \
  X(8, "There was not enough memory to complete the operation.")                                                  \
  X(11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image).")                                      \
  X(26, "A sharing violation occurred.")                                                                          \
  X(27, "The filename association is incomplete or invalid.")                                                     \
  X(28, "The DDE transaction could not be completed because the request timed out.")                              \
  X(29, "The DDE transaction failed.")                                                                            \
  X(30, "The DDE transaction could not be completed because other DDE transactions were being processed.")        \
  X(31, "There is no application associated with the given filename extension.")                                  \
  X(32, "The specified dynamic-link library was not found.")

constexpr CodeText kShellErrors[] = SETUP_CODE_TEXTS(SHELL_EXECUTE_ERRORS);

// Looks in the source rather than the install folder, so the answer does not depend on files
// having been copied already.
bool LauncherInSource() {
  const std::string launcher = Expanded(JoinPath(VarRef(kVarSrcAppPath), VarRef(kVarKickstartExeName)).c_str());
  return IDL_GetAttributes(launcher.c_str()) != -1;
}

// Joins variable references, not their values; CreateShortcut expands them when the link is made.
std::string StartmenuFolder() { return JoinPath(VarRef(kVarSysUsrStartmenuPath), VarRef(kVarStartmenuEnterPath)); }

bool MakeStartmenuAppItem(SetupApplication& app) {
  return CreateShortcut(app, VarRef(kVarStartmenuAppName).c_str(), StartmenuFolder().c_str(),
                        VarRef(kVarKickstartExeName).c_str(), VarRef(kVarDstEnterAppPath).c_str());
}
bool MakeDesktopAppItem(SetupApplication& app) {
  return CreateShortcut(app, VarRef(kVarDesktopAppName).c_str(), VarRef(kVarSysUsrDesktopPath).c_str(),
                        VarRef(kVarKickstartExeName).c_str(), VarRef(kVarDstEnterAppPath).c_str());
}
bool MakeShortcut1Startmenu(SetupApplication& app) {
  // No file part is passed because the variable holds the whole target, which may be a web
  // address.
  return CreateShortcut(app, VarRef(kVarShortcutViewName1).c_str(), StartmenuFolder().c_str(), nullptr,
                        VarRef(kVarShortcutPath1).c_str());
}
bool MakeShortcut1Desktop(SetupApplication& app) {
  return CreateShortcut(app, VarRef(kVarShortcutViewName1).c_str(), VarRef(kVarSysUsrDesktopPath).c_str(), nullptr,
                        VarRef(kVarShortcutPath1).c_str());
}

// The callback gets nothing but the application, so it searches again instead of using what
// AddHelpItemJob found. A manual that has gone since then means no link, but not a failed job.
bool MakeHelpItem(SetupApplication& app) {
  T_String full_path;
  T_String relative_folder;
  if (!FindHelpFile(app, &full_path, &relative_folder)) return true;
  // The folder found in the source is carried over to the install folder: source
  // "al\english-default" becomes "al\english-default" below the installed program.
  const std::string target = JoinPath(VarRef(kVarDstEnterAppPath), relative_folder.view());
  return CreateShortcut(app, "%k93", StartmenuFolder().c_str(), VarRef(kVarHelpFile).c_str(), target.c_str());
}

}  // namespace

// Tries the folder of the user's language first and "english-default" second. Both results are
// written only when a file is found. full_path is expanded, while relative_folder keeps the help
// folder as a variable reference, as in "%k91\german-default".
bool FindHelpFile(SetupApplication&, T_String* full_path, T_String* relative_folder) {
  const std::string root = Expanded(JoinPath(VarRef(kVarSrcAppPath), VarRef(kVarHelpFolder)).c_str());
  if (IDL_GetAttributes(root.c_str()) == -1) return false;
  const std::string help_file = Expanded(VarRef(kVarHelpFile).c_str());
  // For languages whose help folder already is "english-default" both rounds test the same path,
  // which changes nothing in the result.
  for (const char* language : {HelpLanguageFolderName(GetLanguageCode()), "english-default"}) {
    const std::string path = JoinPath(JoinPath(root, language), help_file);
    if (IDL_GetAttributes(path.c_str()) == -1) continue;
    *full_path = T_String(path.c_str(), kCodePageSystem);
    *relative_folder = T_String(JoinPath(VarRef(kVarHelpFolder), language).c_str(), kCodePageSystem);
    return true;
  }
  return false;
}

// Only the yes or no of the search matters here; the paths are dropped and found anew by
// MakeHelpItem.
void AddHelpItemJob(SetupApplication& app) {
  T_String full_path;
  T_String relative_folder;
  if (!FindHelpFile(app, &full_path, &relative_folder)) return;
  AddJob(app, "", 0,
         NewCallbackJob(app, "@Startmenu_MakeHelpItem", "Startmenu_MakeHelpItem", MakeHelpItem, 1, false));
}

// Answers true on every path: a folder or link that cannot be made is written to the protocol and
// does not fail the job. Callers therefore cannot tell from the result whether the link exists.
bool CreateShortcut(SetupApplication& app, const char* name, const char* folder, const char* file,
                    const char* target) {
  // Expanding in the system code page converts for the ANSI shell calls too.
  const std::string link_name = Expanded(name);
  const std::string link_folder = Expanded(folder);
  const std::string target_file = Expanded(file);
  std::string link_target = JoinPath(Expanded(target), target_file);
  std::string link_path = JoinPath(link_folder, link_name);
  if (!IsWebAddress(link_target)) link_target = Canonical(link_target);
  link_path = Canonical(link_path);
  // Either kind of slash ends the folder part. Without a slash the parent is empty and the folder
  // step below is skipped.
  const size_t last = link_path.find_last_of("\\/");
  const std::string parent = last == std::string::npos ? std::string() : link_path.substr(0, last);

  // A dry run must leave before the first change, so this stands ahead of the folder, the link and
  // the uninstall record. The paths are already final here, so the protocol shows what a real run
  // would use.
  if (VariableNumber(kVarDoModify) == 0) {
    ProtocolPrintWarn("", "DRY link %#s -> %#s\n", link_path.c_str(), link_target.c_str());
    return true;
  }
  if (!parent.empty() && IDL_GetAttributes(parent.c_str()) == -1 && !MakeFolderTree(parent.c_str())) {
    ProtocolPrintError("", "Cannot create dir %s\n %s\n ", parent.c_str(), FolderErrorText().c_str());
    return true;
  }
  bool made;
  {
    // The link writer gets the path without ".lnk", but the file on disk carries it, so the note
    // and the uninstall record add it. The block ends the note as soon as the write is done.
    const NotedFileWrite noted(link_path + ".lnk");
    made = IDL_CreateShellLink(link_target.c_str(), link_path.c_str());
  }
  // Only a link that was made is recorded, so the uninstall list names no file that this call
  // failed to write.
  if (made) {
    AddUninstall(app, kRecordCopy, (link_path + ".lnk").c_str());
  } else {
    ProtocolPrintError("", "Cannot create softlink %#s -> %#s\n %s\n ", link_path.c_str(), link_target.c_str(),
                       IDL_IoErrText());
  }
  return true;
}

// ShellExecute reports success with a value above 32. Such a code answers 0 and shows nothing; any
// other code shows a requester and answers 1. Code 2 gives "2: The specified file was not found.",
// and code 7, which has no row, gives "7: Unknown error".
int32_t ReportShellExecuteError(SetupApplication& app, const char* file, int32_t code) {
  if (code > 32) return 0;
  const char* text = FindCodeText(kShellErrors, static_cast<uint32_t>(code), "Unknown error");
  ShowErrorFormat(&app, "ShellExecute:\n%#s\n%d: %s\n", file != nullptr ? file : "", code, text);
  return 1;
}

void AddStartmenuAppItemJob(SetupApplication& app) {
  // Without a launcher in the source no link is offered, as this setup would bring no program for
  // it to start.
  if (!LauncherInSource()) return;
  AddJob(app, "", 0,
         NewCallbackJob(app, VariableText(kTextAddToStartMenu), "Startmenu_MakeAppItem", MakeStartmenuAppItem, 1,
                        false));
}

void AddDesktopAppItemJob(SetupApplication& app) {
  if (!LauncherInSource()) return;
  AddJob(app, "", 0,
         NewCallbackJob(app, VariableText(kTextCreateDesktopIcon), "Desktop_MakeAppItem", MakeDesktopAppItem, 1,
                        false));
}

// The attribute letters choose the places: "s" queues the start menu link, "d" the desktop link,
// "sd" both, and a text with neither letter queues nothing. The letters are case-sensitive.
void AddShortcut1Jobs(SetupApplication& app, const char* title) {
  // An empty title keeps the jobs out of the job overview ("@").
  const std::string base = title != nullptr && *title != '\0' ? title : "@";
  const char* letters = VariableText(kVarShortcutAttr1);
  // strchr needs a real string, so a null text becomes one without letters.
  if (letters == nullptr) letters = "";
  if (strchr(letters, 's') != nullptr) {
    AddJob(app, "", 0,
           NewCallbackJob(app, (base + " Startmenu").c_str(), "MakeShortcut1-Startmenu", MakeShortcut1Startmenu, 1,
                          false));
  }
  if (strchr(letters, 'd') != nullptr) {
    AddJob(app, "", 0,
           NewCallbackJob(app, (base + " Desktop").c_str(), "MakeShortcut1-Desktop", MakeShortcut1Desktop, 1, false));
  }
}

}  // namespace setup_ns
