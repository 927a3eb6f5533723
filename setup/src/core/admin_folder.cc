#include "setup/admin_folder.h"

#include <sddl.h>

namespace setup_ns {
namespace {

// Owner Administrators; a protected list: full access for Administrators
// and SYSTEM, inherited by every file and folder below.
constexpr wchar_t kAdminOnly[] = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";

}  // namespace

bool MakeAdminOnlyDescriptor(LocalDescriptor* descriptor) {
  return ConvertStringSecurityDescriptorToSecurityDescriptorW(kAdminOnly, SDDL_REVISION_1, descriptor->out(),
                                                              nullptr) != FALSE;
}

bool CreateAdminOnlyFolder(const char* path) {
  if (path == nullptr || *path == '\0') return false;
  LocalDescriptor descriptor;
  if (!MakeAdminOnlyDescriptor(&descriptor)) return false;
  SECURITY_ATTRIBUTES attributes = {sizeof(attributes), descriptor.get(), FALSE};
  return CreateDirectoryA(path, &attributes) != FALSE;
}

}  // namespace setup_ns
