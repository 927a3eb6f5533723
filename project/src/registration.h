// The library's registration in the data tree: a selector of four names and
// numbers, the type handles of those numbers, and the directory driver of
// the project node type. One library-wide use count, shared by the process
// attachment and Library_Open_y, decides when it is made and taken down.
#ifndef PROJECT_SRC_REGISTRATION_H_
#define PROJECT_SRC_REGISTRATION_H_

#include <cstdint>

#include "veltra/veltra.h"

namespace project_ns {

// The selector numbers; 1 to 3 are also the kinds of read request a project
// node answers, 4 is the node type itself.
enum SelectorNumber : int32_t {
  kRequestGet = 1,               // "object.project.get"
  kRequestReadFromIterator = 2,  // "object.project.readfromitr"
  kRequestNewHandle = 3,         // "object.project.newhandle"
  kProjectNodeType = 4,          // "object.rz-project"
};

// Adds one use; the use that finds the count at 0 or below registers.
void TakeUse();
// Gives one use back; the use that brings the count from 1 to 0
// unregisters.
void GiveUse();
int32_t UseCount();

bool IsRegistered();
// The type handle of a selector number (1 to 4); null while unregistered.
Veltra_Type TypeOf(SelectorNumber number);
// The selector number of a type, 0 for a foreign type (and while
// unregistered).
int32_t NumberOf(Veltra_Type type);

void SetModuleHandle(void* module);

}  // namespace project_ns

#endif  // PROJECT_SRC_REGISTRATION_H_
