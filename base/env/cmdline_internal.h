#ifndef BASE_ENV_CMDLINE_INTERNAL_H
#define BASE_ENV_CMDLINE_INTERNAL_H

#include <cstddef>

// IDL_SplitCommandLine of a given line (at most 2047 characters are looked at).
void SplitCommandLineText(const char* line, char* program, size_t program_size,
                          char* rest, size_t rest_size);

#endif  // BASE_ENV_CMDLINE_INTERNAL_H
