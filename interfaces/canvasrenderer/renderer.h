// Our declarations of the canvas library's outside immediate-mode renderer.
//
// Every drawing call takes the render target first. A target is an opaque
// handle of the renderer.
#ifndef CANVASRENDERER_RENDERER_H
#define CANVASRENDERER_RENDERER_H

#include <cstdint>

#ifdef CANVASRENDERER_BUILDING
#define CANVASRENDERER_API extern "C" __declspec(dllexport)
#else
#define CANVASRENDERER_API extern "C" __declspec(dllimport)
#endif

typedef struct RndTarget RndTarget;

// --- drawing a laid-out object at a place
// Saves the target's drawing state (transform, layout binding).
CANVASRENDERER_API void Rnd_PushState(RndTarget* target);
// Multiplies the current transform by a 4x4 column-major matrix.
CANVASRENDERER_API void Rnd_MultMatrix(RndTarget* target, const double* matrix16);
// Binds the laid-out object (a handle of the layout library) to draw next.
CANVASRENDERER_API void Rnd_BindLayout(RndTarget* target, void* layout);
// The point at which the bound object is drawn.
CANVASRENDERER_API void Rnd_MoveTo(RndTarget* target, double x, double y);
// Draws the bound object at the point through the current transform.
CANVASRENDERER_API void Rnd_DrawBound(RndTarget* target);
// Restores the state saved by the matching Rnd_PushState.
CANVASRENDERER_API void Rnd_PopState(RndTarget* target);

// --- render targets (the canvas preview)
// What a target reports to its owner: event type and data; the answer is
// the event's.
struct RndCallbackRecord {
  void* owner;
  intptr_t (*callback)(RndCallbackRecord* record, int32_t type, void* data);
};

// A target's description: the caller fills size (24), mask (7) and the
// width and height it wants; the renderer answers the size it can serve, its
// format word (the pixel class in bits 12-15: 0x1000 images handed over,
// 0x3000 the renderer's own surface) and the bytes per pixel.
struct RndDescription {
  int32_t size;
  int32_t mask;
  int32_t width;
  int32_t height;
  int32_t format;
  int32_t bytes_per_pixel;
};

// An image handed to the renderer: planar (three planes, red, green, blue,
// bytes_per_pixel 0) or packed; rows `stride` pixels apart.
struct RndImage {
  uint32_t width;
  uint32_t height;
  int32_t stride;
  int32_t bytes_per_pixel;
  uint8_t* planes[3];
};

// One vertex of a strip: position, colour (0 to 1) and alpha.
struct RndVertex {
  float x;
  float y;
  float red;
  float green;
  float blue;
  float alpha;
};

// A target of `kind` (0 or 1) for a window (null: off-screen), reporting
// through `callback` (may be null); null when none can be made.
CANVASRENDERER_API RndTarget* Rnd_CreateTarget(int32_t kind, void* window, RndCallbackRecord* callback);
// The target's command interface. Command 2 releases the target (the
// handle is then gone); the others are the renderer's own.
CANVASRENDERER_API intptr_t Rnd_Command(RndTarget* target, int32_t command, void* data);
// Fills the answer part of the description; 0 on success.
CANVASRENDERER_API int32_t Rnd_Describe(RndTarget* target, RndDescription* description);
CANVASRENDERER_API void Rnd_SetScale(RndTarget* target, double x, double y);
CANVASRENDERER_API void Rnd_SetClearColour(RndTarget* target, uint8_t red, uint8_t green, uint8_t blue,
                                           uint8_t alpha);
CANVASRENDERER_API void Rnd_Buffer(RndTarget* target, int32_t which);
CANVASRENDERER_API void Rnd_Begin(RndTarget* target);
// The clip rectangle (inclusive edges) and whether it applies.
CANVASRENDERER_API void Rnd_SetClip(RndTarget* target, int32_t left, int32_t top, int32_t right, int32_t bottom);
CANVASRENDERER_API void Rnd_EnableClip(RndTarget* target, int32_t on);
CANVASRENDERER_API void Rnd_SetBlend(RndTarget* target, int32_t mode);
// Draws (or, for a 0x1000 target, draws into) the image at (x, y).
CANVASRENDERER_API void Rnd_DrawImage(RndTarget* target, const RndImage* image, int32_t x, int32_t y,
                                      int32_t format);
CANVASRENDERER_API void Rnd_DrawStrip(RndTarget* target, const RndVertex* vertices, int32_t count);
// The library's global release: drops what it keeps for the process between
// uses (no arguments; targets stay valid).
CANVASRENDERER_API void Rnd_ReleaseGlobal();

#endif  // CANVASRENDERER_RENDERER_H
