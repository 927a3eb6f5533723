// Test helpers shared by the guard's EXE and DLL tests.
#ifndef BASE_SEH_FAULT_H
#define BASE_SEH_FAULT_H

#include <windows.h>

namespace seh_test {

// Writes through an address the optimiser cannot see, so the store stays a
// real access violation rather than a trap instruction.
inline void WriteToLowMemory() {
  volatile ULONG_PTR address = 0x10;
  *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace seh_test

#endif  // BASE_SEH_FAULT_H
