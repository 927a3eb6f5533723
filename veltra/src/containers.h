// Container nodes ("dir", "anonymous", "multiname") and their positions.
#ifndef VELTRA_SRC_CONTAINERS_H_
#define VELTRA_SRC_CONTAINERS_H_

#include "type_registry.h"

namespace database {

// The factory of a container kind (kDir, kAnonymous or kMultiName).
T_TypeFactory* NewContainerFactory(BuiltinKind kind, T_NameAtom* type);

}  // namespace database

#endif  // VELTRA_SRC_CONTAINERS_H_
