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

}  // namespace canvas_ns

#endif  // CANVAS_SCENE_CONSTANTS_H_
