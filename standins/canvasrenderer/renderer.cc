/*
 * Draws nothing: the drawing exports write their name, the target's address and their arguments as
 * one line to a shared log, which a test reads back with Rnd_ReadCalls. Targets are small heap
 * records made by Rnd_CreateTarget and freed by command 2 of Rnd_Command, and g_live_targets
 * counts those still alive. A test prepares answers beforehand with Rnd_SetTargetDescription and
 * Rnd_FailCall, and Rnd_RaiseEvent plays the renderer calling back into its user.
 */
#include "canvasrenderer/renderer_controls.h"

#include <string>

#include "standin/call_log.h"

namespace {

// The environment variable is read once, when this object is constructed, so it must be set before
// the library loads.
standin_bytes::T_CallLog g_log("CANVASRENDERER_FILE");

// Numbers as the log prints them: exact, shortest where the value allows.
std::string Numbers(const double* values, int count) {
  std::string text;
  // The longest value, such as -1.2345678901234567e-308, takes 24 characters; with the leading
  // space and the terminator that makes 26.
  char one[32];
  for (int i = 0; i < count; ++i) {
    // 17 significant digits identify a double exactly: 0.5 prints as 0.5, but 0.1 as
    // 0.10000000000000001.
    snprintf(one, sizeof one, " %.17g", values[i]);
    text += one;
  }
  return text;
}

// What Rnd_Describe answers. A width or height of 0 leaves the caller's own value in place.
struct T_TargetDescription {
  int32_t format = 0x1007;
  int32_t bytes_per_pixel = 3;
  int32_t width = 0;
  int32_t height = 0;
};

T_TargetDescription g_description;
volatile LONG g_live_targets = 0;

}  // namespace

// Holds the callback record by pointer, not as a copy, so the record must stay valid for as long
// as events are raised on the target.
struct RndTarget {
  int32_t kind;
  void* window;
  RndCallbackRecord* callback;
};

CANVASRENDERER_API void Rnd_PushState(RndTarget* target) { g_log.Add("PushState %p", static_cast<void*>(target)); }

CANVASRENDERER_API void Rnd_MultMatrix(RndTarget* target, const double* matrix16) {
  // Numbers would read sixteen values through the pointer, so null gets a line of its own.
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

CANVASRENDERER_API RndTarget* Rnd_CreateTarget(int32_t kind, void* window, RndCallbackRecord* callback) {
  // Each check uses up one scripted failure: after Rnd_FailCall("CreateTarget", 2) two creations
  // return null and the third succeeds.
  if (g_log.Failing("CreateTarget")) {
    g_log.Add("CreateTarget %d %p failed", kind, window);
    return nullptr;
  }
  auto* target = new RndTarget{kind, window, callback};
  InterlockedIncrement(&g_live_targets);
  g_log.Add("CreateTarget %d %p -> %p", kind, window, static_cast<void*>(target));
  return target;
}

CANVASRENDERER_API intptr_t Rnd_Command(RndTarget* target, int32_t command, void* data) {
  // Logged before anything else, so that calls on a null target and the deleting command leave a
  // line too.
  g_log.Add("Command %p %d %p", static_cast<void*>(target), command, data);
  if (target == nullptr) return 0;
  // Command 2 ends the target's life; the pointer must not be used in a later command or event.
  if (command == 2) {
    InterlockedDecrement(&g_live_targets);
    delete target;
    return 1;
  }
  // Recognisable answers, so that a test can tell whose answer came back.
  return 0x100 + command;
}

CANVASRENDERER_API int32_t Rnd_Describe(RndTarget* target, RndDescription* description) {
  // Width and height are logged as the caller passed them in, before the answer overwrites them.
  g_log.Add("Describe %p %d %d %d %d", static_cast<void*>(target), description ? description->size : 0,
            description ? description->mask : 0, description ? description->width : 0,
            description ? description->height : 0);
  // The scripted failure is tested last, so a call refused for its arguments does not use one up.
  if (target == nullptr || description == nullptr || description->size != sizeof(RndDescription) ||
      g_log.Failing("Describe"))
    return -1;
  if (g_description.width != 0) description->width = g_description.width;
  if (g_description.height != 0) description->height = g_description.height;
  description->format = g_description.format;
  description->bytes_per_pixel = g_description.bytes_per_pixel;
  return 0;
}

CANVASRENDERER_API void Rnd_SetScale(RndTarget* target, double x, double y) {
  const double pair[2] = {x, y};
  g_log.Add("SetScale %p%s", static_cast<void*>(target), Numbers(pair, 2).c_str());
}

CANVASRENDERER_API void Rnd_SetClearColour(RndTarget* target, uint8_t red, uint8_t green, uint8_t blue,
                                           uint8_t alpha) {
  g_log.Add("SetClearColour %p %u %u %u %u", static_cast<void*>(target), red, green, blue, alpha);
}

CANVASRENDERER_API void Rnd_Buffer(RndTarget* target, int32_t which) {
  g_log.Add("Buffer %p %d", static_cast<void*>(target), which);
}

CANVASRENDERER_API void Rnd_Begin(RndTarget* target) { g_log.Add("Begin %p", static_cast<void*>(target)); }

CANVASRENDERER_API void Rnd_SetClip(RndTarget* target, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  g_log.Add("SetClip %p %d %d %d %d", static_cast<void*>(target), left, top, right, bottom);
}

CANVASRENDERER_API void Rnd_EnableClip(RndTarget* target, int32_t on) {
  g_log.Add("EnableClip %p %d", static_cast<void*>(target), on);
}

CANVASRENDERER_API void Rnd_SetBlend(RndTarget* target, int32_t mode) {
  g_log.Add("SetBlend %p %d", static_cast<void*>(target), mode);
}

CANVASRENDERER_API void Rnd_DrawImage(RndTarget* target, const RndImage* image, int32_t x, int32_t y,
                                      int32_t format) {
  g_log.Add("DrawImage %p %d %d 0x%x %ux%u/%d", static_cast<void*>(target), x, y, static_cast<unsigned>(format),
            image ? image->width : 0, image ? image->height : 0, image ? image->bytes_per_pixel : 0);
}

CANVASRENDERER_API void Rnd_DrawStrip(RndTarget* target, const RndVertex* vertices, int32_t count) {
  // The count, then each vertex as x,y colour alpha.
  std::string text;
  char one[96];
  // Null vertices still log the count, with no vertex after it.
  for (int32_t i = 0; vertices != nullptr && i < count; ++i) {
    const RndVertex& v = vertices[i];
    // Colours from 0 to 1 are rounded to a byte: 0.5 gives 127.5 + 0.5 = 128, printed as 80, and 1
    // gives ff.
    snprintf(one, sizeof one, " %g,%g #%02x%02x%02x/%g", v.x, v.y, static_cast<unsigned>(v.red * 255 + 0.5f),
             static_cast<unsigned>(v.green * 255 + 0.5f), static_cast<unsigned>(v.blue * 255 + 0.5f), v.alpha);
    text += one;
  }
  g_log.Add("DrawStrip %p %d%s", static_cast<void*>(target), count, text.c_str());
}

CANVASRENDERER_API void Rnd_SetTargetDescription(int32_t format, int32_t bytes_per_pixel, int32_t width,
                                                 int32_t height) {
  g_description = T_TargetDescription{format, bytes_per_pixel, width, height};
}

CANVASRENDERER_API void Rnd_ReleaseGlobal() { g_log.Add("ReleaseGlobal"); }

CANVASRENDERER_API int32_t Rnd_LiveTargets() { return g_live_targets; }

// Runs the callback on the calling thread and returns its answer; without a target or callback the
// answer is 0. Nothing is logged here.
CANVASRENDERER_API intptr_t Rnd_RaiseEvent(RndTarget* target, int32_t type, void* data) {
  if (target == nullptr || target->callback == nullptr || target->callback->callback == nullptr) return 0;
  return target->callback->callback(target->callback, type, data);
}

// Call with a null buffer to learn the size, then again with that much room; a smaller buffer is
// left untouched.
CANVASRENDERER_API int32_t Rnd_ReadCalls(char* buffer, int32_t size) { return g_log.Read(buffer, size); }

// Forgets the lines only; scripted failures stay in force.
CANVASRENDERER_API void Rnd_ClearCalls() { g_log.Clear(); }

// Only "CreateTarget" and "Describe" are ever looked up. A new count replaces the old one, and 0
// cancels it.
CANVASRENDERER_API void Rnd_FailCall(const char* name, int32_t count) { g_log.Fail(name, count); }
