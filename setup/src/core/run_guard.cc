#include "setup/run_guard.h"

#include <cstdio>

namespace setup_ns {
namespace {

// The holder gives the guard up as soon as it sees the started program
// wait: a minute leaves room for a loaded machine.
constexpr DWORD kHandoverWaitMs = 60000;

RunGuard* g_current = nullptr;

bool Acquired(DWORD wait) { return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED; }

}  // namespace

std::string RunGuardName(const char* maker, const char* product) {
  std::string name = std::string(maker != nullptr ? maker : "") + "-" + (product != nullptr ? product : "") + "-setup";
  for (char& c : name)
    if (c == '\\') c = '_';
  return "Global\\" + name;
}

RunGuard::RunGuard(const std::string& name) : mutex_(CreateMutexA(nullptr, FALSE, name.c_str())) {
  if (!mutex_) open_error_ = GetLastError();
}

RunGuard::~RunGuard() { GiveUp(); }

void RunGuard::GiveUp() {
  if (held_) ReleaseMutex(mutex_.get());
  held_ = false;
}

RunGuard::Outcome RunGuard::Take() {
  // A handover is meant for this program alone, not for what it starts.
  char handover[128] = "";
  const DWORD handover_length = GetEnvironmentVariableA(kRunGuardHandoverVariable, handover, sizeof(handover));
  SetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr);
  if (!mutex_) {
    // A holder under another account made it for itself alone.
    return open_error_ == ERROR_ACCESS_DENIED ? Outcome::kBusy : Outcome::kUnavailable;
  }
  // An abandoned mutex is one whose holder ended without giving it up (a
  // crash, a kill): nothing holds it any more.
  held_ = Acquired(WaitForSingleObject(mutex_.get(), 0));
  if (!held_ && handover_length > 0 && handover_length < sizeof(handover)) {
    const T_Handle event(OpenEventA(EVENT_MODIFY_STATE, FALSE, handover));
    // Signalled and waited for in one step: the holder gives the mutex up
    // only once this program waits, so no third run can take it between.
    if (event) held_ = Acquired(SignalObjectAndWait(event.get(), mutex_.get(), kHandoverWaitMs, FALSE));
  }
  return held_ ? Outcome::kHeld : Outcome::kBusy;
}

namespace {

// The handover's event, named in the environment the started program
// inherits; none when there is nothing to hand over.
HANDLE MakeHandoverEvent(const RunGuard* guard) {
  if (guard == nullptr || !guard->held()) return nullptr;
  static int serial = 0;
  char name[128];
  snprintf(name, sizeof(name), "Local\\korval-setup-handover-%lu-%d", GetCurrentProcessId(), ++serial);
  const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name);
  if (event != nullptr) SetEnvironmentVariableA(kRunGuardHandoverVariable, name);
  return event;
}

}  // namespace

RunGuardHandover::RunGuardHandover(RunGuard* guard) : guard_(guard), event_(MakeHandoverEvent(guard)) {}

RunGuardHandover::~RunGuardHandover() { SetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr); }

bool RunGuardHandover::Complete(HANDLE started) {
  if (!event_ || !guard_->held()) {
    SetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr);
    return false;
  }
  DWORD wait;
  if (started != nullptr) {
    // The program signals once it waits for the guard, or ends before
    // (a command line it refused): it cannot wait for longer than it lives.
    const HANDLE objects[2] = {event_.get(), started};
    wait = WaitForMultipleObjects(2, objects, FALSE, INFINITE);
  } else {
    wait = WaitForSingleObject(event_.get(), kHandoverWaitMs);
  }
  // Read by now, or never: a program started later must not find it.
  SetEnvironmentVariableA(kRunGuardHandoverVariable, nullptr);
  if (wait != WAIT_OBJECT_0) return false;
  guard_->GiveUp();
  return true;
}

RunGuard* CurrentRunGuard() { return g_current; }
void SetCurrentRunGuard(RunGuard* guard) { g_current = guard; }

}  // namespace setup_ns
