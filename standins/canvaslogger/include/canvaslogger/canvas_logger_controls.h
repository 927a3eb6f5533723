// Test controls of the stand-in, beside the library's own declarations in
// interfaces/canvaslogger/canvas_logger.h.
// The real library has none of these: only tests use them, and the
// import library the product links does not list them.
//
// The stand-in records each line so that a test can read them back.
#ifndef CANVASLOGGER_CANVAS_LOGGER_CONTROLS_H_
#define CANVASLOGGER_CANVAS_LOGGER_CONTROLS_H_

#include "canvaslogger/canvas_logger.h"

// Test controls of the stand-in: the records so far, a line each, into the
// buffer when it holds them whole; answers the size needed with the
// terminator. Clear forgets them.
CANVASLOGGER_API int32_t Logger_ReadRecords(char* buffer, int32_t size);
CANVASLOGGER_API void Logger_ClearRecords();

#endif  // CANVASLOGGER_CANVAS_LOGGER_CONTROLS_H_
