#include "canvasrenderer/renderer.h"

#include <string>

#include "standin/call_log.h"

namespace {

standin_bytes::T_CallLog g_log("CANVASRENDERER_FILE");

// Numbers as the log prints them: exact, shortest where the value allows.
std::string Numbers(const double* values, int count) {
  std::string text;
  char one[32];
  for (int i = 0; i < count; ++i) {
    snprintf(one, sizeof one, " %.17g", values[i]);
    text += one;
  }
  return text;
}

}  // namespace

CANVASRENDERER_API void Rnd_PushState(RndTarget* target) { g_log.Add("PushState %p", static_cast<void*>(target)); }

CANVASRENDERER_API void Rnd_MultMatrix(RndTarget* target, const double* matrix16) {
  if (matrix16 == nullptr) {
    g_log.Add("MultMatrix %p null", static_cast<void*>(target));
    return;
  }
  g_log.Add("MultMatrix %p%s", static_cast<void*>(target), Numbers(matrix16, 16).c_str());
}

CANVASRENDERER_API void Rnd_BindLayout(RndTarget* target, void* layout) {
  g_log.Add("BindLayout %p %p", static_cast<void*>(target), layout);
}

CANVASRENDERER_API void Rnd_MoveTo(RndTarget* target, double x, double y) {
  const double point[2] = {x, y};
  g_log.Add("MoveTo %p%s", static_cast<void*>(target), Numbers(point, 2).c_str());
}

CANVASRENDERER_API void Rnd_DrawBound(RndTarget* target) { g_log.Add("DrawBound %p", static_cast<void*>(target)); }

CANVASRENDERER_API void Rnd_PopState(RndTarget* target) { g_log.Add("PopState %p", static_cast<void*>(target)); }

CANVASRENDERER_API int32_t Rnd_ReadCalls(char* buffer, int32_t size) { return g_log.Read(buffer, size); }

CANVASRENDERER_API void Rnd_ClearCalls() { g_log.Clear(); }

CANVASRENDERER_API void Rnd_FailCall(const char* name, int32_t count) { g_log.Fail(name, count); }
