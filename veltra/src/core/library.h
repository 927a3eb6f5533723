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

// One library call (an export, through its guard) running on the thread.
// Callers' code that such a call runs (a driver or stream callback, a
// notification, a command, an unknown-type handler) may call Veltra_Cleanup:
// the use count drops at once, but what the leave frees (the whole library
// on the last one) goes only when the outermost call has ended, so that no
// running call reads a tree that was torn down under it.
class LibraryCall {
 public:
  LibraryCall();
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;
};

// Runs `free` on `record` when the outermost library call has ended (at
// once when none runs). For what a callback lets go of that a running call
// may still stand on: a handle the call was given (its iterator, path
// object or type handle), a tree a node of which is being destroyed. The
// handle is no live one from the moment it is let go.
void FreeAfterCalls(void (*free)(void*), void* record);

}  // namespace database

#endif  // VELTRA_SRC_CORE_LIBRARY_H_
