// Our declarations of the canvas library's outside logger: one call, a module
// tag, a format and its values; the caller uses nothing of its result.
#ifndef CANVASLOGGER_CANVAS_LOGGER_H
#define CANVASLOGGER_CANVAS_LOGGER_H

#include <cstdint>

#ifdef CANVASLOGGER_BUILDING
#define CANVASLOGGER_API extern "C" __declspec(dllexport)
#else
#define CANVASLOGGER_API extern "C" __declspec(dllimport)
#endif

// Writes one record "<tag>: <formatted text>".
CANVASLOGGER_API int32_t Logger_Log(const char* tag, const char* format, ...);

#endif  // CANVASLOGGER_CANVAS_LOGGER_H
