// The directory driver of the project node type: it keeps a T_ProjectObject
// in each project node's 8-byte user area and answers the node's read
// requests (get the object, reset it from a source, make a handle).
#ifndef PROJECT_SRC_PROJECT_DRIVER_H_
#define PROJECT_SRC_PROJECT_DRIVER_H_

#include "veltra/veltra.h"

namespace project_ns {

// Registers the driver for the type (Veltra_AllocDirDriver_ysi6); null when
// the data tree refuses it.
Veltra_Driver AllocProjectDriver(Veltra_Type type);

}  // namespace project_ns

#endif  // PROJECT_SRC_PROJECT_DRIVER_H_
