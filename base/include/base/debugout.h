// Debugger output of the shared libraries and plug-ins.
//
// A text is formatted with the library's own engine (format.h) into one
// process-wide buffer of 14,000 bytes and passed to OutputDebugStringA, all
// under one critical section, so that texts of different threads never mix.
// Longer texts are cut to the buffer. A text that begins with the bell
// character ("\a") marks an error.
#ifndef BASE_DEBUGOUT_H_
#define BASE_DEBUGOUT_H_

#include <cstdarg>

// Size of the shared output buffer, terminator included.
constexpr int kDebugOutputBufferSize = 14000;

void DebugPrintf(const char* format, ...);
void DebugPrintfV(const char* format, va_list args);

#endif  // BASE_DEBUGOUT_H_
