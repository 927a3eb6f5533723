// The install folder: the folder the user chose (or the default) with the
// product's folder name ("%k1-%k4", variable 89) appended.
#ifndef SETUP_DESTINATION_H_
#define SETUP_DESTINATION_H_

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

// Stores `folder` (system code page) into variable 9 and, with the product's
// folder name appended, into variable 19; a variable marked given keeps its
// text. False for a null folder.
bool SetDestination(SetupApplication& app, const char* folder);
// The expanded variable 9, or the program-files folder with the maker's
// folder (variable 83); system code page.
T_String DefaultDestination(SetupApplication& app);
// The destination of a silent run: variable 19 as it stands when it has
// text, else the default when the program-files folder lies on a fixed or
// network drive with at least the required bytes (number 10) free.
bool ChooseSilentDestination(SetupApplication& app);

}  // namespace setup_ns

#endif  // SETUP_DESTINATION_H_
