// printf-style formatting of the stand-ins' trace lines.
#ifndef STANDINS_VELTRATANDEM_TRACE_FORMAT_H_
#define STANDINS_VELTRATANDEM_TRACE_FORMAT_H_

#include <cstdarg>
#include <cstdio>
#include <string>

namespace standin_trace {

inline std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  return buffer;
}

}  // namespace standin_trace

#endif  // STANDINS_VELTRATANDEM_TRACE_FORMAT_H_
