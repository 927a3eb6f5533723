// Shell links of the setup: the launcher in the start menu and on the
// desktop, and the extra shortcut named by variables 77 to 79.
#ifndef SETUP_SHORTCUTS_H_
#define SETUP_SHORTCUTS_H_

#include <cstdint>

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

// Shows the shell's start failure `code` (ShellExecute's answer, 0 to 32) for
// `file` in an error requester with the system's text for it. Answers 1 when
// a requester was shown, 0 for codes above 32 (a start, not a failure).
int32_t ReportShellExecuteError(SetupApplication& app, const char* file, int32_t code);

}  // namespace setup_ns

#endif  // SETUP_SHORTCUTS_H_
