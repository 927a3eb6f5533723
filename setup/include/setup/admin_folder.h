// Folders that only administrators and the system can change.
//
// The setup runs elevated and keeps there what it runs or restores later:
// the uninstaller's copy that restarts from the temporary folder and the
// kept files of the undo records. Their owner is the Administrators group
// and their access list, cut off from the parent's, grants Administrators
// and SYSTEM alone; files made inside inherit it.
#ifndef SETUP_ADMIN_FOLDER_H_
#define SETUP_ADMIN_FOLDER_H_

#include <windows.h>

namespace setup_ns {

// A security descriptor the system allocated (LocalFree when it goes).
class LocalDescriptor {
 public:
  LocalDescriptor() = default;
  LocalDescriptor(const LocalDescriptor&) = delete;
  LocalDescriptor& operator=(const LocalDescriptor&) = delete;
  ~LocalDescriptor() {
    if (descriptor_ != nullptr) LocalFree(descriptor_);
  }
  PSECURITY_DESCRIPTOR* out() { return &descriptor_; }
  PSECURITY_DESCRIPTOR get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// Fills `descriptor` with the owner and access list above; false when the
// system cannot build it.
bool MakeAdminOnlyDescriptor(LocalDescriptor* descriptor);
// Creates the folder (its parent must exist) with that descriptor from the
// start, so that no other process ever holds a handle to it that the list
// would refuse. False, with the system's error, when it exists already or
// cannot be made.
bool CreateAdminOnlyFolder(const char* path);

}  // namespace setup_ns

#endif  // SETUP_ADMIN_FOLDER_H_
