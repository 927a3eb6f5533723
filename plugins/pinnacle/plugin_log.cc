/*
 * Formats a printf-style message in a stack buffer and hands it to the debugger; null is ignored.
 */
#include "plugin_log.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace pinnacle_ns {

void PluginLog(const char* format, ...) {
  if (!format) return;
  char text[4000];
  va_list args;
  va_start(args, format);
  vsprintf_s(text, sizeof(text), format, args);
  va_end(args);
  OutputDebugStringA(text);
}

}  // namespace pinnacle_ns
