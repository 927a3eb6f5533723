/*
 * Answers a new T_NoNodeFactory for any container kind, ignoring which.
 */
#include "containers.h"

namespace database {

T_TypeFactory* NewContainerFactory(BuiltinKind, T_NameAtom* type) {
  return new T_NoNodeFactory(type);
}

}  // namespace database
