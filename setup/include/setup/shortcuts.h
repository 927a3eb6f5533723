// Shell links of the setup: the launcher in the start menu and on the
// desktop, and the extra shortcut named by variables 77 to 79.
#ifndef SETUP_SHORTCUTS_H_
#define SETUP_SHORTCUTS_H_

#include <cstdint>

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

// Makes the link "<folder>\<name>.lnk" to "<target>\<file>" (to `target`
// alone when `file` is empty, to `file` when `target` is empty). All four
// texts may hold "%k" references. Web targets ("http:", "ftp:") keep their
// text; file targets and the link path get canonical separators. A dry run
// only logs "DRY link ..."; a real one makes the missing folders and records
// the link as a "copy" uninstall entry. Failures are protocol error lines:
// a missing shortcut never stops an installation, so the answer is true.
bool CreateShortcut(SetupApplication& app, const char* name, const char* folder, const char* file,
                    const char* target);

// The jobs around CreateShortcut. The launcher items are added only when
// the launcher ("%k18\%k26") is in the source folder; the shortcut-1 jobs
// follow the letters of variable 79 ("s" start menu, "d" desktop).
void AddStartmenuAppItemJob(SetupApplication& app);
void AddDesktopAppItemJob(SetupApplication& app);
void AddShortcut1Jobs(SetupApplication& app, const char* title);

// The manual in the source folder: "%k18\%k91\<language folder>\%k92",
// else the same in "english-default". On success `full_path` (system code
// page) is that file and `relative_folder` its folder below the source
// folder, unexpanded ("%k91\english-default"); false when neither exists
// (the outputs are then untouched).
bool FindHelpFile(SetupApplication& app, T_String* full_path, T_String* relative_folder);
// The start-menu item "%k93" for the manual, inside the install folder;
// added only when FindHelpFile finds it.
void AddHelpItemJob(SetupApplication& app);

// Shows the shell's start failure `code` (ShellExecute's answer, 0 to 32) for
// `file` in an error requester with the system's text for it. Answers 1 when
// a requester was shown, 0 for codes above 32 (a start, not a failure).
int32_t ReportShellExecuteError(SetupApplication& app, const char* file, int32_t code);

}  // namespace setup_ns

#endif  // SETUP_SHORTCUTS_H_
