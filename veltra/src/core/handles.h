// The exported handles and the internal records behind them: every handle is
// the address of its record, converted by one set of overloads per type.
//
// FromHandle checks a handle against the table of live handles: null passes
// as null (the callers that accept none judge it), anything else must be a
// live handle of that kind (code 1, or 18 for another kind). RecordOf also
// refuses null with code 1, for the operations that need the record.
#ifndef VELTRA_SRC_CORE_HANDLES_H_
#define VELTRA_SRC_CORE_HANDLES_H_

#include "core/errors.h"
#include "core/live_handles.h"
#include "veltra/veltra.h"

namespace database {

class T_Path;
class T_Selector;
struct T_IteratorHandle;
struct T_Notify;
struct T_NotifyPool;
struct T_TypeHandle;

// (public handle, record, kind) of every handle the conversions serve.
#define VELTRA_HANDLE_RECORDS(X)                           \
  X(Veltra_Path, T_Path, kPath)                            \
  X(Veltra_Iterator, T_IteratorHandle, kIterator)          \
  X(Veltra_Type, T_TypeHandle, kType)                      \
  X(Veltra_Selector, T_Selector, kSelector)                \
  X(Veltra_Notify, T_Notify, kNotify)                      \
  X(Veltra_NotifyPool, T_NotifyPool, kNotifyPool)

// Records that can die while their handle lives refuse to be used (code 1);
// for the others a live handle is enough.
template <class Record>
void CheckRecordUsable(Record*) {}
// An iterator whose position's node or container was removed.
void CheckRecordUsable(T_IteratorHandle* handle);

#define VELTRA_HANDLE_CONVERSIONS(Handle, Record, Kind)                        \
  inline Record* FromHandle(Handle handle) {                                   \
    if (handle == nullptr) return nullptr;                                     \
    CheckLiveHandle(handle, HandleKind::Kind);                                 \
    CheckRecordUsable(reinterpret_cast<Record*>(handle));                      \
    return reinterpret_cast<Record*>(handle);                                  \
  }                                                                            \
  inline Record& RecordOf(Handle handle) {                                     \
    if (handle == nullptr) ThrowDatabaseError(kErrGeneral);                    \
    return *FromHandle(handle);                                                \
  }                                                                            \
  inline Handle ToHandle(Record* record) { return reinterpret_cast<Handle>(record); }
VELTRA_HANDLE_RECORDS(VELTRA_HANDLE_CONVERSIONS)
#undef VELTRA_HANDLE_CONVERSIONS

// A path object made for a caller becomes a live handle (the other records
// register where they are made: paths are also used inside the library).
inline Veltra_Path HandOutPath(T_Path* path) {
  AddLiveHandle(path, HandleKind::kPath);
  return ToHandle(path);
}

}  // namespace database

#endif  // VELTRA_SRC_CORE_HANDLES_H_
