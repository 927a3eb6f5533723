// Texts the stand-in hosts write into their logs: identifiers in their
// registry form, wide texts narrowed, and printf-style lines.
#ifndef STANDIN_HOST_TEXT_H
#define STANDIN_HOST_TEXT_H

#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace standin_text {

inline std::string GuidText(const GUID& guid) {
  char text[40];
  snprintf(text, sizeof(text), "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
           static_cast<unsigned long>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
           guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return text;
}

// Each unit of a wide text as one byte (the hosts' texts are ASCII).
inline std::string Narrow(const wchar_t* text) {
  std::string narrow;
  for (; text && *text; ++text) narrow += static_cast<char>(*text);
  return narrow;
}

inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

}  // namespace standin_text

#endif  // STANDIN_HOST_TEXT_H
