// Numbers of the scene model that no outside party fixes; each is chosen
// here once.
#ifndef CANVAS_SCENE_CONSTANTS_H_
#define CANVAS_SCENE_CONSTANTS_H_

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
// The time at which handle elements evaluate their layout for their box.
inline constexpr double kHandleEvaluationTime = 0.0;

// Labels: the margins between the anchor and the text that placement bits
// 0x10000/0x20000 (m1), 0x40000/0x80000 (m2) and both (m3) select, and the
// factor of the text width for horizontal centring.
inline constexpr double kLabelMargin1 = 4.0;
inline constexpr double kLabelMargin2 = 8.0;
inline constexpr double kLabelMargin3 = 16.0;
inline constexpr double kLabelCentring = -0.5;

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_CONSTANTS_H_
