// The job scripts: each turns the mode, the variables and the switches into
// jobs of the list and changes nothing itself.
//
// Install, update and extra pack build on shared pieces (the program files,
// the replacement of application files, the raw and data copies, the
// uninstaller with its "ops.txt"); the uninstall script undoes an
// installation from the records it left; every mode but uninstall ends with
// the common jobs. Host plug-in jobs come later from the host deployment.
#ifndef SETUP_JOB_SCRIPTS_H_
#define SETUP_JOB_SCRIPTS_H_

#include "base/string.h"
#include "setup/application.h"

namespace setup_ns {

// The pieces. A piece whose condition fails adds nothing and says nothing.
// A condition on a variable tests its stored text, unexpanded, as a path
// that must exist; only AddApplicationFileJobs expands its path first.
void AddApplicationFileJobs(SetupApplication& app);
void AddProgramFilesJob(SetupApplication& app);
void AddConfigureFileJob(SetupApplication& app);
void AddReplaceAppFilesJob(SetupApplication& app);
void AddRawCopyJob(SetupApplication& app, int32_t title);
void AddPersonalFilesJob(SetupApplication& app, int32_t title);
void AddAllUsersAppDataJob(SetupApplication& app, int32_t title);
void AddAllUsersDocumentsJob(SetupApplication& app, int32_t title);
void AddUninstallerJobs(SetupApplication& app, int32_t title);

void BuildInstallJobs(SetupApplication& app);
// Program files (and, unless `extra_pack`, the uninstaller) only with CPAPP.
void BuildUpdateJobs(SetupApplication& app, bool extra_pack);
// The update without the uninstaller, and the extra pack's registry value.
void BuildExtraPackJobs(SetupApplication& app);

// The uninstaller's settings: "ops.txt" in the install folder with the
// product's names and versions unexpanded, so that the uninstaller expands
// them as the installation did. Logged in every case, written only in a
// real run. Always true: a missing file is an error line, not a failure.
bool WriteUninstallOps(SetupApplication& app);

// The uninstall from the installation's records: none at all without an
// installation.
void BuildUninstallJobs(SetupApplication& app);
// The jobs of every mode but uninstall: reference images, the project-file
// type, the customer page (last of all) and the codec.
void AddCommonPostJobs(SetupApplication& app);
// ".mprj" as "MPRJFile"; its icon and open command when the launcher is in
// the source folder.
void AddProjectFileAssociationJobs(SetupApplication& app);
// Opens the maker's customer page of this product version. Always true.
bool OpenCustomerPage(SetupApplication& app);
// The customer page's address, all in lower case.
T_String CustomerPageAddress();

}  // namespace setup_ns

#endif  // SETUP_JOB_SCRIPTS_H_
