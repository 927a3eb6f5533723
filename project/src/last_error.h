// The library's last error, touched only by the handle functions.
#ifndef PROJECT_SRC_LAST_ERROR_H_
#define PROJECT_SRC_LAST_ERROR_H_

#include <cstdint>

namespace project_ns {

enum : uint32_t {
  kErrorNone = 0,
  kErrorGenerationNotWritten = 1,
};

void SetProjectError(uint32_t code);
uint32_t ProjectError();

}  // namespace project_ns

#endif  // PROJECT_SRC_LAST_ERROR_H_
