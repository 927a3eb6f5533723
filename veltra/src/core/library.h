// Library-wide state of the frame: the use count, the debug setting and the
// library's own module handle.
#ifndef VELTRA_SRC_CORE_LIBRARY_H_
#define VELTRA_SRC_CORE_LIBRARY_H_

#include <cstdint>

namespace database {

constexpr int32_t kMajorVersion = 1;
constexpr int32_t kBuildNumber = 21;

// Init calls not yet matched by Cleanup.
int32_t UseCount();
// The value last given to Veltra_Debug.
int32_t DebugSetting();

// The shared library's entry holds one use of the library of its own, for
// as long as it is loaded; the callers' uses come on top of it.
void NoteOwnUse();

// The library's instance handle, stored at process attach (null when the
// library is linked statically).
void SetModuleHandle(void* module);
void* ModuleHandle();

}  // namespace database

#endif  // VELTRA_SRC_CORE_LIBRARY_H_
