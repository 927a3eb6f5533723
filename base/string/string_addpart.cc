// T_String::AddPart lives apart so that only its users need the path helpers
// of the file area (which itself builds on strings).
#include <cstring>

#include "base/paths.h"
#include "base/string.h"

bool T_String::AddPart(const char* component) {
  if (component == nullptr) return false;
  if (buffer_ == nullptr) return Set(component) != nullptr;
  uint64_t wanted = string_textlen(*this) + std::strlen(component) + 2;
  if (string_reserve(*this, wanted) == nullptr) return false;
  return IDL_AddPart(buffer_->text(), component, static_cast<size_t>(buffer_->capacity));
}
