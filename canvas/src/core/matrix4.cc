#include "canvas/matrix4.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace canvas_ns {

void SetIdentity4(double* m) {
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

bool IsIdentity4(const double* m) {
  for (int i = 0; i < 16; ++i)
    if (m[i] != ((i % 5 == 0) ? 1.0 : 0.0)) return false;
  return true;
}

namespace {

using Row = double[8];

// Moves the row with the largest absolute entry of `column` among rows
// column..3 to place `column`; the comparison runs from the last row up and
// keeps the lower-numbered row on equal values.
void ChoosePivot(Row* rows, int column) {
  int best = 3;
  for (int r = 2; r >= column; --r)
    if (std::fabs(rows[r][column]) >= std::fabs(rows[best][column])) best = r;
  if (best != column) std::swap(rows[best], rows[column]);
}

// rows[target] -= factor * rows[pivot] from `column` on; the augmented half
// skips the places where the pivot row holds exact zeros.
void Eliminate(Row* rows, int pivot, int target, int column) {
  const double factor = rows[target][column] / rows[pivot][column];
  for (int c = column; c < 4; ++c) rows[target][c] -= factor * rows[pivot][c];
  for (int c = 4; c < 8; ++c)
    if (rows[pivot][c] != 0.0) rows[target][c] -= factor * rows[pivot][c];
}

void ScaleRow(Row& row, double by) {
  for (double& v : row) v *= by;
}

}  // namespace

bool InvertMatrix4(const double* source, double* destination) {
  Row rows[4];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      rows[r][c] = source[4 * c + r];
      rows[r][4 + c] = (r == c) ? 1.0 : 0.0;
    }
  }
  for (int column = 0; column < 3; ++column) {
    ChoosePivot(rows, column);
    if (rows[column][column] == 0.0) return false;
    for (int r = column + 1; r < 4; ++r) Eliminate(rows, column, r, column);
  }
  if (rows[3][3] == 0.0) return false;
  for (int column = 3; column >= 0; --column) {
    ScaleRow(rows[column], 1.0 / rows[column][column]);
    for (int r = column - 1; r >= 0; --r) {
      const double factor = rows[r][column];
      for (int c = 0; c < 8; ++c) rows[r][c] -= factor * rows[column][c];
    }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) destination[4 * c + r] = rows[r][4 + c];
  return true;
}

T_Point3 TransformPoint3(const double* m, const T_Point3& p) {
  if (m == nullptr) return p;
  return {p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
          p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]};
}

void TransformPoint2(const double* m, double x, double y, double* out_x, double* out_y) {
  if (m == nullptr) {
    *out_x = x, *out_y = y;
    return;
  }
  *out_x = x * m[0] + y * m[4] + m[12];
  *out_y = x * m[1] + y * m[5] + m[13];
}

void TransformOffset2(const double* m, double x, double y, double* out_x, double* out_y) {
  if (m == nullptr) {
    *out_x = x, *out_y = y;
    return;
  }
  *out_x = x * m[0] + y * m[4];
  *out_y = x * m[1] + y * m[5];
}

}  // namespace canvas_ns
