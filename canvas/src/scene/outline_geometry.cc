#include "scene/outline_geometry.h"

namespace canvas_ns {

bool InsideEvenOdd(const T_GadXY* points, int32_t count, double x, double y) {
  bool inside = false;
  for (int32_t i = 0, j = count - 1; i < count; j = i++) {
    const double xi = points[i].x, yi = points[i].y;
    const double xj = points[j].x, yj = points[j].y;
    // Each edge counts once where it crosses the horizontal ray to the
    // right; the half-open test keeps shared vertices from counting twice.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

double SquaredDistanceToSegment(const T_GadXY& a, const T_GadXY& b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / length2 : 0.0;
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double px = a.x + t * dx - x, py = a.y + t * dy - y;
  return px * px + py * py;
}

}  // namespace canvas_ns
