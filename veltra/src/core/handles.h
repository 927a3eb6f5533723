// The exported handles and the internal objects behind them.
#ifndef VELTRA_SRC_CORE_HANDLES_H_
#define VELTRA_SRC_CORE_HANDLES_H_

#include "core/iterator.h"
#include "core/path.h"
#include "veltra/veltra.h"

namespace database {

class T_Selector;
struct T_TypeHandle;

inline T_Path* FromHandle(Veltra_Path path) { return reinterpret_cast<T_Path*>(path); }
inline Veltra_Path ToHandle(T_Path* path) { return reinterpret_cast<Veltra_Path>(path); }

inline T_IteratorHandle* FromHandle(Veltra_Iterator iterator) {
  return reinterpret_cast<T_IteratorHandle*>(iterator);
}
inline Veltra_Iterator ToHandle(T_IteratorHandle* iterator) {
  return reinterpret_cast<Veltra_Iterator>(iterator);
}

inline T_TypeHandle* FromHandle(Veltra_Type type) { return reinterpret_cast<T_TypeHandle*>(type); }
inline Veltra_Type ToHandle(T_TypeHandle* type) { return reinterpret_cast<Veltra_Type>(type); }

inline T_Selector* FromHandle(Veltra_Selector selector) {
  return reinterpret_cast<T_Selector*>(selector);
}
inline Veltra_Selector ToHandle(T_Selector* selector) {
  return reinterpret_cast<Veltra_Selector>(selector);
}

}  // namespace database

#endif  // VELTRA_SRC_CORE_HANDLES_H_
