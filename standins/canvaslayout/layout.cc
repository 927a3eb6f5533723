/*
 * Imitates a layout library with handles that carry fixed figures. Evaluating a handle copies its
 * figures, and the size, origin and baseline getters answer from that copy. The library calls are
 * logged before their arguments are checked, so a call with null or one made to fail still leaves
 * a line. Handles and evaluations are counted apart, and each kind has its own release function
 * that takes one off its count.
 */
#include "canvaslayout/layout_controls.h"

#include <atomic>

#include "standin/call_log.h"

struct LyhHandle {
  int32_t width, height;
  double origin_x, origin_y, baseline;
};

struct LyhEvaluated {
  // Held by value, so an evaluation keeps its figures after the handle it came from is released.
  LyhHandle figures;
  double time;
};

namespace {

standin_bytes::T_CallLog g_log("CANVASLAYOUT_FILE");
std::atomic<int32_t> g_live_handles{0};
std::atomic<int32_t> g_live_evaluated{0};

}  // namespace

CANVASLAYOUT_API LyhEvaluated* Lyh_Evaluate(LyhHandle* handle, int32_t flags, double time) {
  g_log.Add("Evaluate %p %d %.17g", static_cast<void*>(handle), flags, time);
  // A null handle returns before Failing is asked. Both checks come before the count goes up, so a
  // failed call leaves it unchanged.
  if (handle == nullptr || g_log.Failing("Evaluate")) return nullptr;
  ++g_live_evaluated;
  return new LyhEvaluated{*handle, time};
}

CANVASLAYOUT_API int32_t Lyh_GetSize(LyhEvaluated* evaluated, int32_t* width, int32_t* height) {
  g_log.Add("GetSize %p", static_cast<void*>(evaluated));
  // On failure the outputs keep whatever the caller had in them.
  if (evaluated == nullptr || width == nullptr || height == nullptr || g_log.Failing("GetSize")) return 0;
  *width = evaluated->figures.width;
  *height = evaluated->figures.height;
  return 1;
}

CANVASLAYOUT_API int32_t Lyh_GetOrigin(LyhEvaluated* evaluated, double* x, double* y) {
  g_log.Add("GetOrigin %p", static_cast<void*>(evaluated));
  if (evaluated == nullptr || x == nullptr || y == nullptr || g_log.Failing("GetOrigin")) return 0;
  *x = evaluated->figures.origin_x;
  *y = evaluated->figures.origin_y;
  return 1;
}

CANVASLAYOUT_API double Lyh_GetBaseline(LyhEvaluated* evaluated) {
  g_log.Add("GetBaseline %p", static_cast<void*>(evaluated));
  // Null answers 0.0, which a caller can't tell from a real baseline of zero.
  return evaluated != nullptr ? evaluated->figures.baseline : 0.0;
}

CANVASLAYOUT_API void Lyh_ReleaseEvaluated(LyhEvaluated* evaluated) {
  g_log.Add("ReleaseEvaluated %p", static_cast<void*>(evaluated));
  if (evaluated == nullptr) return;
  --g_live_evaluated;
  delete evaluated;
}

CANVASLAYOUT_API LyhHandle* Lyh_Clone(LyhHandle* handle) {
  g_log.Add("Clone %p", static_cast<void*>(handle));
  if (handle == nullptr || g_log.Failing("Clone")) return nullptr;
  ++g_live_handles;
  // The clone has its own copy of the figures and needs its own Lyh_Release.
  return new LyhHandle(*handle);
}

CANVASLAYOUT_API void Lyh_Release(LyhHandle* handle) {
  g_log.Add("Release %p", static_cast<void*>(handle));
  if (handle == nullptr) return;
  --g_live_handles;
  delete handle;
}

CANVASLAYOUT_API void Lyh_Flush(int32_t how) { g_log.Add("Flush %d", how); }

CANVASLAYOUT_API LyhHandle* Lyh_MakeHandle(int32_t width, int32_t height, double origin_x, double origin_y,
                                           double baseline) {
  // Counted like a clone but not logged, so a test's own setup doesn't show among the recorded
  // calls.
  ++g_live_handles;
  return new LyhHandle{width, height, origin_x, origin_y, baseline};
}

CANVASLAYOUT_API int32_t Lyh_LiveHandles() { return g_live_handles; }

CANVASLAYOUT_API int32_t Lyh_LiveEvaluated() { return g_live_evaluated; }

CANVASLAYOUT_API int32_t Lyh_ReadCalls(char* buffer, int32_t size) { return g_log.Read(buffer, size); }

CANVASLAYOUT_API void Lyh_ClearCalls() { g_log.Clear(); }

CANVASLAYOUT_API void Lyh_FailCall(const char* name, int32_t count) { g_log.Fail(name, count); }
