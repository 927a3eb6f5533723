// The library's last error and the version exports.
#include <cstdint>

#include "last_error.h"
#include "project/project.h"

namespace project_ns {
namespace {

constexpr int kMajorVersion = 1;
constexpr int kBuild = 289;
constexpr int kGeneration = 2;

// Reading the code does not clear it: it stays until the next SetProjectError, so after a later
// call that succeeds an old code can still be found here.
uint32_t g_last_error = kErrorNone;

}  // namespace

void SetProjectError(uint32_t code) { g_last_error = code; }
uint32_t ProjectError() { return g_last_error; }

}  // namespace project_ns

int Project_Info_i(int what) {
  switch (what) {
    case 1:
      return project_ns::kMajorVersion;
    case 2:
      return project_ns::kBuild;
    // An unknown item answers 0, a value neither known item gives.
    default:
      return 0;
  }
}

int Project_GenVersion(void) { return project_ns::kGeneration; }

uint32_t Project_LastError(void) { return project_ns::ProjectError(); }

void Project_Debug(void) {}
