// Numbers of the scene model that no outside party fixes; each is chosen
// here once.
#ifndef CANVAS_SCENE_CONSTANTS_H_
#define CANVAS_SCENE_CONSTANTS_H_

#include <cstdint>

namespace canvas_ns {

// Turns an element's float depth into the integer layer of its visual in the
// gadget host: depths in steps of a hundredth stay apart while the largest
// useful depth (about +-327) still fits the host's 16-bit layer.
inline constexpr double kLayerFactor = 100.0;

// How far (in document units) a point may lie outside an element's outline
// and still hit it: a thin line is meant to be clickable with a mouse.
inline constexpr double kHitTolerance = 3.0;
// The same for the small handles of markers, which are aimed at on purpose.
inline constexpr double kMarkerHitTolerance = 5.0;

// The extent of "no bounds": right below left. Anything valid has
// right >= left, so a union started from it takes the first real box whole.
inline constexpr double kEmptyExtentLeft = 1.0;
inline constexpr double kEmptyExtentRight = -1.0;
// The far corner (c, c) of the bounds an element answers while it has no
// host: (0, 0, c, c) is such an empty extent, which the document's union
// skips.
inline constexpr double kEmptyExtent = kEmptyExtentRight;

// Paths: a quadratic curve is cut into straight pieces about this long (in
// document units), so its corners stay under a pixel at common sizes.
inline constexpr double kFlatteningStep = 4.0;
// An open path is hit within this reach of a segment; the box test reaches
// one pixel further right and down, where the line's width is drawn.
inline constexpr double kPathHitToleranceNear = 3.0;
inline constexpr double kPathHitToleranceFar = 4.0;

// A handle element ignores moves smaller than this in both x and y: the
// redraw and re-evaluation would show no change.
inline constexpr double kHandleMoveThreshold = 0.01;

// Labels: the margins between the anchor and the text that placement bits
// 0x10000/0x20000 (m1), 0x40000/0x80000 (m2) and both (m3) select, and the
// factor of the text width for horizontal centring.
inline constexpr double kLabelMargin1 = 4.0;
inline constexpr double kLabelMargin2 = 8.0;
inline constexpr double kLabelMargin3 = 16.0;
inline constexpr double kLabelCentring = -0.5;

// --- The view's scroll area (what the view's clamp uses).
// Horizontal and vertical allowance taken off the viewport before the
// picture is centred in it.
inline constexpr int32_t kViewCentreAllowanceX = 17;
inline constexpr int32_t kViewCentreAllowanceY = 41;
// Left and top inset of the scroll area around the content.
inline constexpr int32_t kViewInsetX = 8;
inline constexpr int32_t kViewInsetY = 20;
// Added to the extent on every change, so that small growth needs none.
inline constexpr int32_t kViewGrowthMargin = 50;
// Added to the extent for the area of the scroll host (the preview's free
// gadget), which must cover every scroll position.
inline constexpr int32_t kScrollHostExtraX = 6160;
inline constexpr int32_t kScrollHostExtraY = 6184;
// The viewport assumed while no window is attached.
inline constexpr int32_t kDetachedViewport = 2000;
inline constexpr int32_t kInitialViewExtent = 16000;
// Content bounds beyond this are cut: the scroll arithmetic is 32-bit.
inline constexpr double kViewBoundsLimit = 1e9;

// Scroll easing: each tick moves a shrinking edge at most
// (acceleration x K1 + 1) x K2 pixels (left and top) or K3 times that (right
// and bottom), and at most the fraction F of the remaining distance; after
// about 127 ticks of acceleration a step is some 260 pixels.
inline constexpr double kEaseK1 = 0.25;
inline constexpr double kEaseK2 = 8.0;
inline constexpr double kEaseK3 = 2.0;
inline constexpr double kEaseFraction = 0.25;  // F, in (0, 1)
// Changes of extent and origin up to T pixels are not applied. T is at least
// the growth margin: after a change the extent is W + margin, and a smaller
// T would report a change on every later call.
inline constexpr int32_t kViewChangeThreshold = 64;
static_assert(kViewChangeThreshold >= kViewGrowthMargin, "a settled view must stay settled");
static_assert(kEaseFraction > 0.0 && kEaseFraction < 1.0, "easing approaches its goal");

// The interaction controller's hit test: the query starts its depth range
// at (lowest, highest) and the collection widens it. Above the depth limit
// only the first item within the band above the deepest hit stays, so a
// part raised on purpose (a handle over its element) is served alone.
inline constexpr float kHitQueryLowest = 1.0e30f;
inline constexpr float kHitQueryHighest = 0.0f;
inline constexpr float kHitDepthLimit = 1000.0f;  // C
inline constexpr float kHitDepthBand = 1.0f;      // E
// A press waits this long (seconds) before moves drag: a click with a
// shaking hand stays a click.
inline constexpr double kDragDelay = 0.2;
// The report timer (focus and focus reports) fires on the next tick.
inline constexpr double kReportDelay = 0.02;
// Pointer shapes: pixels scrolled into view around the pointer while
// dragging (a square of twice the reach).
inline constexpr int32_t kDragScrollReach = 24;

// Scroll easing of the canvas gadget (seconds): the easing tick (I1), the
// animation tick (I2), the acceleration tick (I3) and the delay after the
// last input before acceleration starts (D).
inline constexpr double kEasingTickInterval = 0.1;        // I1
inline constexpr double kAnimationTickInterval = 0.05;    // I2
inline constexpr double kAccelerationTickInterval = 0.03;  // I3
inline constexpr double kEasingDelay = 0.5;               // D
// The canvas window brings the scene's changes to the screen on the easing
// tick's beat: a client's change shows without input.
inline constexpr double kCanvasRefreshInterval = kEasingTickInterval;
// The acceleration step count stops here; the view is passed one less.
inline constexpr int32_t kAccelerationLimit = 128;
// Animation ticks that rest after typing or before a drag-and-drop.
inline constexpr int8_t kAnimationRest = 10;

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_CONSTANTS_H_
