/*
 * Imitates a playback context that keeps properties as raw bytes under their id and hands them
 * back only when the caller asks for exactly the stored size. Contexts are counted from Pbk_Create
 * to Pbk_Free. Setting a property logs its values, while reading one leaves no line.
 */
#include "canvasmedia/playback_controls.h"

#include <map>
#include <string>

#include "standin/call_log.h"

struct PbkContext {
  std::map<int32_t, std::string> properties;
};

namespace {

standin_bytes::T_CallLog g_log("CANVASPLAYBACK_FILE");
volatile LONG g_live = 0;

// The property's values as the log shows them: doubles for 1 and 41,
// integers for the others.
std::string Shown(int32_t id, const void* data, int32_t size) {
  std::string text;
  char one[40];
  if (id == kPbkTime || id == kPbkZoom) {
    // Only whole values are shown: 20 bytes print as two doubles, and the last 4 are stored but
    // don't appear in the log.
    for (int32_t i = 0; i + 8 <= size; i += 8) {
      snprintf(one, sizeof one, " %.17g", static_cast<const double*>(data)[i / 8]);
      text += one;
    }
  } else {
    for (int32_t i = 0; i + 4 <= size; i += 4) {
      snprintf(one, sizeof one, " %d", static_cast<const int32_t*>(data)[i / 4]);
      text += one;
    }
  }
  return text;
}

}  // namespace

CANVASPLAYBACK_API PbkContext* Pbk_Create() {
  g_log.Add("Create");
  if (g_log.Failing("Create")) return nullptr;
  InterlockedIncrement(&g_live);
  return new PbkContext;
}

CANVASPLAYBACK_API void Pbk_Free(PbkContext* context) {
  g_log.Add("Free %p", static_cast<void*>(context));
  if (context == nullptr) return;
  InterlockedDecrement(&g_live);
  delete context;
}

CANVASPLAYBACK_API int32_t Pbk_SetProperty(PbkContext* context, int32_t id, const void* data, int32_t size) {
  // Checked before logging because Shown reads the data, so a refused call leaves no line.
  if (context == nullptr || data == nullptr || size < 0) return 0;
  g_log.Add("SetProperty %p %d%s", static_cast<void*>(context), id, Shown(id, data, size).c_str());
  // Copies the bytes and replaces any earlier value, even one of another size. The explicit length
  // keeps zero bytes, and size 0 stores an empty property.
  context->properties[id].assign(static_cast<const char*>(data), static_cast<size_t>(size));
  return 1;
}

CANVASPLAYBACK_API int32_t Pbk_GetProperty(PbkContext* context, int32_t id, void* out, int32_t size) {
  if (context == nullptr || out == nullptr) return 0;
  auto it = context->properties.find(id);
  // An 8-byte property asked for with size 4 fails instead of being cut, and the output stays
  // untouched.
  if (it == context->properties.end() || it->second.size() != static_cast<size_t>(size)) return 0;
  // Copies exactly the stored bytes and adds no terminator.
  it->second.copy(static_cast<char*>(out), it->second.size());
  return 1;
}

CANVASPLAYBACK_API int32_t Pbk_LiveContexts() { return g_live; }
CANVASPLAYBACK_API int32_t Pbk_ReadCalls(char* buffer, int32_t size) { return g_log.Read(buffer, size); }
CANVASPLAYBACK_API void Pbk_ClearCalls() { g_log.Clear(); }
CANVASPLAYBACK_API void Pbk_FailCall(const char* name, int32_t count) { g_log.Fail(name, count); }
