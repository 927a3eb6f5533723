// The table of handles the library has handed out and not yet taken back,
// with the kind of each. Every handle a caller passes is looked up before
// its record is touched, so a freed, forged or wrong-kind handle answers an
// error code instead of reading memory that is not what the caller claims.
#ifndef VELTRA_SRC_CORE_LIVE_HANDLES_H_
#define VELTRA_SRC_CORE_LIVE_HANDLES_H_

#include <cstdint>

namespace database {

enum class HandleKind : uint8_t {
  kPath = 1,
  kIterator,
  kType,
  kSelector,
  kNotify,
  kNotifyPool,
  kDriverHandle,
  kTypeQuery,
  kBase,
  // Outlives the library's cleanup, like the handler cell it names.
  kTypeHandler,
};

// A record becomes a live handle of `kind` (again, when the address was one
// of another kind before).
void AddLiveHandle(const void* record, HandleKind kind);
// The record is no handle any longer; an address that is none is ignored.
void RemoveLiveHandle(const void* record);
// Raises code 1 for an address that is no live handle and code 18 (wrong
// kind) for a handle of another kind. Null is the caller's to judge.
void CheckLiveHandle(const void* record, HandleKind kind);
// Whether the address is a live handle of `kind`.
bool IsLiveHandle(const void* record, HandleKind kind);
// Every handle dies with the library, but for the unknown-type handlers.
void ForgetLiveHandles();
// Makes the table at the library's start, where it does not keep the heap's
// pages committed behind blocks of a tree long gone.
void PrepareLiveHandles();
// The table's buckets shrink to the handles live now (handles made by the
// thousand leave them at their peak); they stay when memory runs out.
void ShrinkLiveHandles();
// The table goes, handlers and all: for the module's unload by its host, after
// the library's cleanup. Not at process exit, where handles freed by other
// modules' ends still look it up.
void DestroyLiveHandles();

// A record that is a live handle of `kind` for as long as this lives (the
// records callbacks receive for the length of the call).
class ScopedLiveHandle {
 public:
  ScopedLiveHandle(const void* record, HandleKind kind) : record_(record) {
    AddLiveHandle(record, kind);
  }
  ~ScopedLiveHandle() { RemoveLiveHandle(record_); }
  ScopedLiveHandle(const ScopedLiveHandle&) = delete;
  ScopedLiveHandle& operator=(const ScopedLiveHandle&) = delete;

 private:
  const void* record_;
};

}  // namespace database

#endif  // VELTRA_SRC_CORE_LIVE_HANDLES_H_
