// 4x4 matrices of doubles in column-major order: element (row r, column c)
// at index 4c + r. A point (x, y, z) maps to
//   x' = m0 x + m4 y + m8 z + m12,  y' = m1 x + m5 y + m9 z + m13,
//   z' = m2 x + m6 y + m10 z + m14; the fourth row is not used for points.
// A null matrix stands for the identity wherever one is read.
#ifndef CANVAS_MATRIX4_H_
#define CANVAS_MATRIX4_H_

namespace canvas_ns {

struct T_Point3 {
  double x, y, z;
};

void SetIdentity4(double* m);
bool IsIdentity4(const double* m);

// Writes the inverse of `source` into `destination` (they may be one matrix)
// and answers true; answers false and writes nothing when it is singular.
bool InvertMatrix4(const double* source, double* destination);

// The point through all three rows (null: unchanged).
T_Point3 TransformPoint3(const double* m, const T_Point3& p);
// The 2-D part only: m0, m1, m4, m5, m12 and m13.
void TransformPoint2(const double* m, double x, double y, double* out_x, double* out_y);
// An offset through the 2-D linear part (m0, m1, m4, m5), no translation:
// how an offset from a point that was mapped itself reaches the device.
void TransformOffset2(const double* m, double x, double y, double* out_x, double* out_y);

}  // namespace canvas_ns

#endif  // CANVAS_MATRIX4_H_
