// What the view hands the documents of its layer groups, and what a hit test
// carries. A group publishes the addresses of its matrix and inverse in the
// links it is given: link A (the view context) in its third and fourth words,
// link B (the element host) in its second and third.
#ifndef CANVAS_SCENE_LINKS_H_
#define CANVAS_SCENE_LINKS_H_

#include <cstddef>
#include <cstdint>

#include "canvas/host_interface.h"
#include "canvas/scene_counted.h"

namespace canvas_ns {

class T_SceneDocument;
class T_SceneElement;

// Link A: where elements drawn directly (handle elements) draw.
// Where the view's playback time can be read (seconds).
class IDC_PlaybackClock {
 public:
  virtual double PlaybackTime() = 0;

 protected:
  ~IDC_PlaybackClock() = default;
};

struct T_ViewContext {
  void* renderer;
  IDC_GadgetHost* gadget;
  const double* transform;  // document to device; null = identity
  const double* inverse;
  IDC_PlaybackClock* clock;  // null: time 0
};

// The host state bytes.
enum T_HostState : int {
  kHostFocus = 0,          // the view has the focus
  kHostPointerInside = 1,  // the pointer is inside the view
  kHostPressed = 2,        // a press is under way
  kHostMenuOpen = 3,       // a context menu is open
  kHostModeRules = 4,      // mode-dependent rules allowed
};

// Link B: the gadget host in which elements make their visuals.
struct T_ElementHost {
  IDC_GadgetHost* gadget;
  const double* transform;  // null = identity
  const double* inverse;
  uint8_t state[5];
};

static_assert(offsetof(T_ViewContext, transform) == 2 * sizeof(void*), "link A: M in the third word");
static_assert(offsetof(T_ElementHost, transform) == 1 * sizeof(void*), "link B: M in the second word");

// Receives the hits of a hit test.
class IDC_HitCollector {
 public:
  virtual void AddHit(T_SceneDocument* document, T_SceneElement* element) = 0;
  // False stops a hit test of mode 1.
  virtual bool Continue() = 0;

 protected:
  ~IDC_HitCollector() = default;
};

enum T_HitFilter : int32_t { kFilterAll = 0, kFilterOption1 = 1, kFilterOption2 = 2, kFilterOption3 = 3 };

struct T_HitQuery {
  IDC_HitCollector* collector;
  double x;  // document coordinates
  double y;
  float lowest_depth;   // lowered to the smallest depth among the hits
  float highest_depth;  // raised to the largest
  int32_t mode;         // 1: ask the collector after each hit
  int32_t filter;       // T_HitFilter
};

// A child of a transform group (the view's documents).
class IDC_GroupChild : public IDC_Unknown {
 public:
  static constexpr IDC_NamedGUID kId = {
      {0x6c1e07a2, 0x51d3, 0x4b0e, {0x9a, 0x47, 0x20, 0x8f, 0x3c, 0x61, 0xd5, 0x02}}, "canvas_ns::IDC_GroupChild"};

  virtual int32_t ChildOrderKey() = 0;
  virtual void ChildSetLinkA(const T_ViewContext* link) = 0;
  virtual void ChildSetLinkB(const T_ElementHost* link) = 0;
  virtual void ChildRefresh() = 0;
  virtual void ChildLeaving() = 0;
  // Out: left, top, right, bottom.
  virtual void ChildBounds(double* box) = 0;
  virtual bool ChildVisible() = 0;
  virtual bool ChildBusyA() = 0;
  virtual bool ChildBusyB() = 0;
  virtual void ChildHitTest(const T_ElementHost* host, T_HitQuery* query) = 0;
  // Draws what the child draws directly on its view context's renderer.
  virtual void ChildDraw() = 0;
  // The broadcasts.
  virtual void ChildRealize() = 0;
  virtual void ChildUpdateActive() = 0;
  virtual void ChildLayout() = 0;
  virtual void ChildRefreshAll() = 0;
  virtual void ChildSetMode(const int32_t* mode) = 0;
};

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_LINKS_H_
