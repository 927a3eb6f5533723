// One setup run of a product at a time on the machine.
//
// Two runs side by side take each other's work for their own: one finds the
// files the other is copying "up to date", and when the other then fails,
// its take-back removes what the first registered as installed. A run
// therefore holds a named kernel mutex (in the machine-wide namespace, so
// that a run in another session counts too) for its whole life. The system
// gives the mutex up whenever its owner ends, by a crash too: a mutex left
// abandoned is free for the next run.
//
// The installed uninstaller and the copy of itself it starts are one run:
// the uninstaller hands the mutex to the copy (`RunGuardHandover`) before it
// ends or waits for the copy's result.
#ifndef SETUP_RUN_GUARD_H_
#define SETUP_RUN_GUARD_H_

#include <windows.h>

#include <string>

#include "base/handles.h"

namespace setup_ns {

// The name of the guard of the maker's product, "Global\<maker>-<product>-
// setup" ("\" inside a name, which the namespace would read as a folder,
// becomes "_").
std::string RunGuardName(const char* maker, const char* product);

// The guard a run holds while it lives; given up when the object goes. Taken
// and given up on one thread (a mutex belongs to the thread that took it).
class RunGuard {
 public:
  // Opens (or makes) the guard `name`; takes nothing yet.
  explicit RunGuard(const std::string& name);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

  enum class Outcome {
    kHeld,         // this run holds the guard now
    kBusy,         // another run holds it: this run must change nothing
    kUnavailable,  // the system made no guard: the run goes on unguarded
  };
  // Takes the guard. A run started by a holder that hands it over (the
  // environment names the handover) waits for it a minute at most; any
  // other run only tries.
  Outcome Take();
  bool held() const { return held_; }

 private:
  friend class RunGuardHandover;
  void GiveUp();

  T_Handle mutex_;
  DWORD open_error_ = ERROR_SUCCESS;
  bool held_ = false;
};

// Hands the guard of this run over to a program it starts. Made before the
// start: it names an event of its own in this process's environment, which
// the started program inherits (the started program's `RunGuard::Take`
// signals it and waits for the guard in one step). `Complete` waits until
// the program waits for the guard or has ended, and in the first case gives
// the guard to it. The name leaves the environment then (or when the object
// goes), so that no later program of this run inherits it.
class RunGuardHandover {
 public:
  // Nothing to hand over without a guard held (null).
  explicit RunGuardHandover(RunGuard* guard);
  ~RunGuardHandover();
  RunGuardHandover(const RunGuardHandover&) = delete;
  RunGuardHandover& operator=(const RunGuardHandover&) = delete;

  // `started` is the started program's process (or any object that is
  // signalled when it has ended); true when the guard went over.
  bool Complete(HANDLE started);

 private:
  RunGuard* guard_;
  T_Handle event_;
};

// The environment variable that names a handover to a started program.
constexpr char kRunGuardHandoverVariable[] = "KORVAL_SETUP_HANDOVER";

// The guard of the running setup, held by the driver for the whole run;
// null while none is held (a run that only starts, a test of one function).
RunGuard* CurrentRunGuard();
void SetCurrentRunGuard(RunGuard* guard);

}  // namespace setup_ns

#endif  // SETUP_RUN_GUARD_H_
