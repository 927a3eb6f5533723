// The command line and the program's name.
#include <windows.h>

#include <cctype>
#include <cstring>

#include "base/env.h"
#include "cmdline_internal.h"

namespace {

constexpr size_t kLineSize = 2048;

// Copies at most size - 1 characters of [text, text + length) and terminates.
void CopyBounded(char* buffer, size_t size, const char* text, size_t length) {
  if (!buffer || size == 0) return;
  if (length > size - 1) length = size - 1;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
}

bool IsBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void IDL_CommandLine(char* buffer, size_t size) {
  const char* line = GetCommandLineA();
  CopyBounded(buffer, size, line, strlen(line));
}

void SplitCommandLineText(const char* text, char* program, size_t program_size,
                          char* rest, size_t rest_size) {
  char line[kLineSize];
  CopyBounded(line, sizeof(line), text, strlen(text));
  CopyBounded(program, program_size, "", 0);
  CopyBounded(rest, rest_size, "", 0);

  // A line that is one quoted text as a whole needs no step of its own: the
  // quoted form below already yields the text inside the quotes as the
  // program's path and an empty rest.
  const char* p = line;
  const char* program_start;
  size_t program_length;
  if (*p == '"') {
    program_start = ++p;
    const char* close = strchr(p, '"');
    program_length = close ? static_cast<size_t>(close - p) : strlen(p);
    p += program_length;
    if (*p == '"') ++p;
  } else {
    program_start = p;
    while (*p && !IsBlank(*p)) ++p;
    program_length = static_cast<size_t>(p - program_start);
  }
  CopyBounded(program, program_size, program_start, program_length);
  while (*p && IsBlank(*p)) ++p;
  CopyBounded(rest, rest_size, p, strlen(p));
}

void IDL_SplitCommandLine(char* program, size_t program_size, char* rest,
                          size_t rest_size) {
  SplitCommandLineText(GetCommandLineA(), program, program_size, rest, rest_size);
}

char* IDL_ProgramName(char* buffer, size_t size) {
  IDL_SplitCommandLine(buffer, size, nullptr, 0);
  return buffer;
}
