// Hit geometry shared by the elements that draw point outlines (edge
// markers, paths): the even-odd rule and nearness to an edge, on integer
// device points.
#ifndef CANVAS_SRC_OUTLINE_GEOMETRY_H_
#define CANVAS_SRC_OUTLINE_GEOMETRY_H_

#include <cstdint>

#include "canvas/shape_kinds.h"

namespace canvas_ns {

// True when (x, y) lies inside the polygon of `count` points by the
// even-odd rule; the polygon is closed from its last point to its first.
bool InsideEvenOdd(const T_GadXY* points, int32_t count, double x, double y);

// The squared distance from (x, y) to the segment from a to b.
double SquaredDistanceToSegment(const T_GadXY& a, const T_GadXY& b, double x, double y);

}  // namespace canvas_ns

#endif  // CANVAS_SRC_OUTLINE_GEOMETRY_H_
