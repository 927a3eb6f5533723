// Helpers shared by the registry readers of this folder.
#ifndef BASE_REGISTRY_REGTEXT_H
#define BASE_REGISTRY_REGTEXT_H

#include <cstdint>

// Terminates text data of `length` bytes read into a buffer of `size` bytes.
// Registry data come from outside and need not end in a terminator; when
// they fill the buffer exactly and do not end in one, there is no room for
// it: the buffer is emptied, the failure recorded like a buffer too small
// for the value (RegQueryValueEx, ERROR_MORE_DATA), and the answer is false.
bool TerminateRegistryText(char *buffer, uint64_t size, uint64_t length);

// Compares two texts through the library's lower-case table: negative,
// 0 or positive like strcmp.
int CompareNoCase(const char *a, const char *b);

#endif
