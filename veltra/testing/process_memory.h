// Test and benchmark support: the memory the process holds, for figures
// that must stay flat over many rounds or come back after a teardown.
#ifndef VELTRA_TESTING_PROCESS_MEMORY_H_
#define VELTRA_TESTING_PROCESS_MEMORY_H_

#include <windows.h>
// windows.h first: psapi.h needs its types.
#include <psapi.h>

#include <cstddef>

namespace veltra_test {

struct ProcessMemory {
  size_t private_bytes;  // committed memory of the process alone
  size_t working_set;    // pages resident
};

inline ProcessMemory CurrentProcessMemory() {
  PROCESS_MEMORY_COUNTERS_EX counters = {};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                       sizeof counters);
  return {counters.PrivateUsage, counters.WorkingSetSize};
}

}  // namespace veltra_test

#endif  // VELTRA_TESTING_PROCESS_MEMORY_H_
