/*
 * marks.cpp — the plotting symbols 0 to 18 drawn as polylines and filled
 * polygons through the frame-marking wrappers.
 *
 * In an object file of their own, so that a program with symbols of its own
 * (the window program draws them with the X server) defines dmarkz_ itself
 * and this object is not taken from the static library.
 */
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

namespace {

void lines2(float x0, float y0, float x1, float y1) {
  float x[2] = {x0, x1}, y[2] = {y0, y1};
  const f_int two = 2;
  linesz_(x, y, &two);
}

}  // namespace

/* Plotting symbols 0 to 18 at n points. */
void dmarkz_(const float *x, const float *y, const f_int *n, const f_int *k) {
  static const int strokes[19][2] = {{1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},
                                     {1, 5},  {4, 5},  {4, 6},  {2, 4},  {3, 7},  {1, 4},  {2, 5},
                                     {8, 0},  {-1, 0}, {-2, 0}, {-3, 0}, {-6, 0}};
  if (*k < 0 || *k > 18) return;
  float s = AM(G_MKH) > 0 ? AM(G_MKH) : 0.4f * AM(G_CIN + 1);
  float hx = s / (2 * AM(G_UIN)), hy = s / (2 * AM(G_UIN + 1)), qx = hx / 2, qy = hy / 2;
  for (f_int i = 0; i < *n; i++) {
    float X = x[i], Y = y[i];
    for (int j = 0; j < 2; j++) {
      int st = strokes[*k][j];
      if (st == 0) continue;
      bool fill = st < 0;
      std::vector<float> px, py;
      auto P = [&](float a, float b) { px.push_back(a), py.push_back(b); };
      switch (st < 0 ? -st : st) {
        case 1: P(X - hx, Y + hy), P(X + hx, Y + hy), P(X + hx, Y - hy), P(X - hx, Y - hy), P(X - hx, Y + hy); break;
        case 2:
          P(X - qx, Y + hy), P(X + qx, Y + hy), P(X + hx, Y + qy), P(X + hx, Y - qy), P(X + qx, Y - hy);
          P(X - qx, Y - hy), P(X - hx, Y - qy), P(X - hx, Y + qy), P(X - qx, Y + hy);
          break;
        case 3: P(X, Y + hy), P(X + hx, Y - hy), P(X - hx, Y - hy), P(X, Y + hy); break;
        case 4: lines2(X + hx, Y, X - hx, Y), lines2(X, Y + hy, X, Y - hy); continue;
        case 5: lines2(X - hx, Y + hy, X + hx, Y - hy), lines2(X - hx, Y - hy, X + hx, Y + hy); continue;
        case 6: P(X, Y + hy), P(X + hx, Y), P(X, Y - hy), P(X - hx, Y), P(X, Y + hy); break;
        case 7: P(X - hx, Y + hy), P(X + hx, Y + hy), P(X, Y - hy), P(X - hx, Y + hy); break;
        case 8:
          P(X - hx, Y - hy), P(X - hx, Y + hy), P(X + hx, Y + hy), P(X + hx, Y - hy), P(X - hx, Y - hy);
          P(X, Y + hy), P(X + hx, Y - hy);
          break;
      }
      f_int m = (f_int)px.size();
      if (fill) {
        m -= 1;  // corners without the closing point
        polyz_(px.data(), py.data(), &m);
      } else {
        linesz_(px.data(), py.data(), &m);
      }
    }
  }
}
