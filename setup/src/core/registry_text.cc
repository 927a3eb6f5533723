/*
 * Turns the last registry error into a string and reads a registry string of whatever length,
 * asking for its size first and leaving the output untouched on failure.
 */
#include "setup/registry_text.h"

#include <windows.h>

#include "base/registry.h"

namespace setup_ns {

std::string RegistryErrorText() {
  char text[128];
  return IDL_RegisteryErrorText(text, sizeof(text)) ? text : "";
}

bool ReadWholeString(int32_t root, const char* key, const char* name, std::string* out) {
  RegistryKey opened(IDL_RegisteryOpenRead(root, key));
  if (!opened) return false;
  // The value may grow between the size query and the read: ask again then.
  for (int attempt = 0; attempt < 4; ++attempt) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(opened.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return false;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
    // The extra byte keeps &data[0] usable for an empty value of size 0.
    std::string data(size + 1, '\0');
    DWORD got = size;
    const LONG result =
        RegQueryValueExA(opened.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &got);
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) return false;
    // The stored data may or may not include terminators, so cut to the bytes received, then drop
    // trailing zeros.
    data.resize(got);
    while (!data.empty() && data.back() == '\0') data.pop_back();
    *out = data;
    return true;
  }
  // The value outgrew its buffer on all four attempts.
  return false;
}

}  // namespace setup_ns
