// Stand-in for the value kinds until their area lands: their factories make
// no node, so a make of "int" and the like fails as for "part". The value
// area replaces this file with the real factories.
#include "type_registry.h"

namespace database {

T_TypeFactory* NewValueKindFactory(BuiltinKind, T_NameAtom* type) {
  return new T_NoNodeFactory(type);
}

}  // namespace database
