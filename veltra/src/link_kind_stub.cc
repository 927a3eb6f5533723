// Stand-in for the "link" kind until the link area lands: its factory makes
// no node. The link area replaces this file.
#include "type_registry.h"

namespace database {

T_TypeFactory* NewLinkKindFactory(T_NameAtom* type) { return new T_NoNodeFactory(type); }

}  // namespace database
