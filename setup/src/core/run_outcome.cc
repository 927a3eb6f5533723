/*
 * Keeps one run's result as file-level state and folds it into a single exit code; the notes only
 * accumulate until ResetRunOutcome restores the starting values.
 */
#include "setup/run_outcome.h"

namespace setup_ns {
namespace {

int g_outcome = kExitCancelled;
bool g_restart_needed = false;
bool g_removal_failed = false;
bool g_record_refused = false;

}  // namespace

void SetRunOutcome(int exit_code) { g_outcome = exit_code; }

void NoteRestartNeeded() { g_restart_needed = true; }

bool IsRestartNeeded() { return g_restart_needed; }

void NoteRemovalFailed() { g_removal_failed = true; }

bool IsRemovalFailed() { return g_removal_failed; }

void NoteRecordRefused() { g_record_refused = true; }

bool IsRemovalIncomplete() { return g_restart_needed || g_removal_failed; }

int RunExitCode() {
  // An outcome other than kExitDone hides the notes; after kExitDone, a failed removal or refused
  // record outranks a needed restart.
  if (g_outcome != kExitDone) return g_outcome;
  if (g_removal_failed || g_record_refused) return kExitFailed;
  return g_restart_needed ? kExitRestartNeeded : kExitDone;
}

void ResetRunOutcome() {
  g_outcome = kExitCancelled;
  g_restart_needed = false;
  g_removal_failed = false;
  g_record_refused = false;
}

}  // namespace setup_ns
