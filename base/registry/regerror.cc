// The registry error state: the first failing registry call since the last
// clear, with the Win32 code it returned.
#include "base/registry.h"

#include "base/format.h"

namespace {

struct RegistryErrorState {
  int32_t kind;
  int32_t code;
};

// One per process and unguarded: the registry functions are used from one
// thread at a time.
RegistryErrorState g_error;

const char *const kKindTexts[] = {
    "",
    "unknown",
    "no mem",
    "RegOpenKeyEx(,KEY_READ,) fails",
    "RegOpenKeyEx(,KEY_ALL_ACCESS,) fails",
    "RegCreateKeyEx() fails",
    "RegQueryValueEx() fails",
    "RegSetValueEx() fails",
    "RegEnumKeyEx() fails",
    "RegEnumValue() fails",
    "RegQueryInfoKey() fails",
    "RegDeleteKey() fails",
};

} // namespace

void IDL_RegisteryClearError() { g_error.kind = REGERR_NONE; }

void IDL_RegisterySetError(int32_t kind, int32_t win32Code) {
  if (g_error.kind != REGERR_NONE)
    return;
  g_error.kind = kind;
  g_error.code = win32Code;
}

int32_t IDL_RegisteryHasError() { return g_error.kind != REGERR_NONE; }

int32_t IDL_RegisteryErrorKind() { return g_error.kind; }

int32_t IDL_RegisteryErrorCode() {
  return g_error.kind != REGERR_NONE ? g_error.code : 0;
}

int32_t IDL_RegisteryErrorText(char *buffer, uint64_t size) {
  if (buffer == nullptr || size == 0)
    return g_error.kind != REGERR_NONE;
  buffer[0] = '\0';
  if (g_error.kind == REGERR_NONE)
    return 0;
  const int32_t count = sizeof(kKindTexts) / sizeof(kKindTexts[0]);
  const char *text = (g_error.kind > 0 && g_error.kind < count)
                         ? kKindTexts[g_error.kind]
                         : kKindTexts[REGERR_UNKNOWN];
  FormatStringN(buffer, static_cast<size_t>(size), "%s win32-error=%d", text,
                g_error.code);
  return 1;
}
