// How a run ended, as the program's exit code.
//
// Installers are started by scripts and deployment tools that read the exit
// code only: the codes are those that such callers already know from the
// system's own installer service.
#ifndef SETUP_RUN_OUTCOME_H_
#define SETUP_RUN_OUTCOME_H_

namespace setup_ns {

enum ExitCode : int {
  kExitDone = 0,
  kExitCancelled = 1602,       // the user ended the run, or the wizard closed before the jobs ran
  kExitFailed = 1603,          // a job failed, or the run could not start its work
  kExitAnotherRun = 1618,      // another setup of the product was running: nothing was done
  kExitBadCommandLine = 1639,  // the command line did not parse: nothing was done
  kExitRestartNeeded = 3010,   // done, but some files go only at the next restart
};

// The run's outcome so far; a new run begins cancelled (nothing done yet).
void SetRunOutcome(int exit_code);
// Something waits for the next restart (a file in use): a run that is done
// otherwise ends with kExitRestartNeeded.
void NoteRestartNeeded();
bool IsRestartNeeded();
// Something could neither be removed nor left for a restart: a run that is
// done otherwise ends with kExitFailed.
void NoteRemovalFailed();
bool IsRemovalFailed();
// An uninstall record was refused for lying outside the product: the run
// did not do all its records asked for, so a run that is done otherwise
// ends with kExitFailed (the product itself still goes).
void NoteRecordRefused();
// Something of the product stays for now (restart needed or failed).
bool IsRemovalIncomplete();
// The exit code of the run.
int RunExitCode();
// Back to the start of a run (a new run, a test).
void ResetRunOutcome();

}  // namespace setup_ns

#endif  // SETUP_RUN_OUTCOME_H_
