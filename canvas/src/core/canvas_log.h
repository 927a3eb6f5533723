// Every failure of the canvas library is logged through the outside logger
// under the library's module tag; a text that begins with the bell
// character marks an error.
#ifndef CANVAS_SRC_CANVAS_LOG_H_
#define CANVAS_SRC_CANVAS_LOG_H_

#include "canvaslogger/canvas_logger.h"

namespace canvas_ns {
inline constexpr char kCanvasModuleTag[] = "CanvasEditor";
}  // namespace canvas_ns

#define CANVAS_LOG(...) ::Logger_Log(::canvas_ns::kCanvasModuleTag, __VA_ARGS__)

#endif  // CANVAS_SRC_CANVAS_LOG_H_
