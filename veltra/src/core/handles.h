// The exported handles and the internal records behind them: every handle is
// the address of its record, converted by one pair of overloads per type.
#ifndef VELTRA_SRC_CORE_HANDLES_H_
#define VELTRA_SRC_CORE_HANDLES_H_

#include "veltra/veltra.h"

namespace database {

class T_Path;
class T_Selector;
struct T_IteratorHandle;
struct T_Notify;
struct T_NotifyPool;
struct T_TypeHandle;

// (public handle, record) of every handle the conversions serve.
#define VELTRA_HANDLE_RECORDS(X)         \
  X(Veltra_Path, T_Path)                 \
  X(Veltra_Iterator, T_IteratorHandle)   \
  X(Veltra_Type, T_TypeHandle)           \
  X(Veltra_Selector, T_Selector)         \
  X(Veltra_Notify, T_Notify)             \
  X(Veltra_NotifyPool, T_NotifyPool)

#define VELTRA_HANDLE_CONVERSIONS(Handle, Record)                                      \
  inline Record* FromHandle(Handle handle) { return reinterpret_cast<Record*>(handle); } \
  inline Handle ToHandle(Record* record) { return reinterpret_cast<Handle>(record); }
VELTRA_HANDLE_RECORDS(VELTRA_HANDLE_CONVERSIONS)
#undef VELTRA_HANDLE_CONVERSIONS

}  // namespace database

#endif  // VELTRA_SRC_CORE_HANDLES_H_
