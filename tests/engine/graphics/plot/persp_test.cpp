// The perspective plot over the recording stand-in: the raster stepping of a
// masked line and its skipping of what it need not visit, the user coordinates and the projection of further points
// (expected raster points from a separate single-precision re-implementation
// of the projection), the exchange of line styles and the refusals.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "../grz/recorder.h"
#include "core/evaluator/startup.h"
#include "graphics/plot/persp.h"

extern "C" {
void persp_(float *z, const float *xr, const float *yr, const float *ex, const float *ey, const float *ez,
            const f_int *nx, const f_int *ny, const f_int *width, const f_int *height);
void perspp_(const float *x, const float *y, const float *z, const f_int *n, f_int *X, f_int *Y);
void peropt_(f_int *lty, f_int *col, f_int *lwd);
void vantag_(float *z, const f_int *nrow, const f_int *ncol, f_int *nrow_out, f_int *ncol_out, float *ex,
             float *ey, f_int *orient, const float *xr, const float *yr);
void nmask_(const f_int *x1, const f_int *y1, const f_int *x2, const f_int *y2);
void point_(const f_int *x, const f_int *y, const f_int *flag);
void flsegs3_(const f_int *kind);
}

namespace {

class Persp : public testing::Test {
 protected:
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
    rec.clear();
  }
  // A 3 x 3 bump seen from (-6, -8, 5), on a raster of 1000 by 800.
  void draw(float ey = -8) {
    float z[9] = {0, 1, 0, 1, 2, 1, 0, 1, 0}, r = 1, ex = -6, ez = 5;
    const f_int n = 3, w = 1000, h = 800;
    persp_(z, &r, &r, &ex, &ey, &ez, &n, &n, &w, &h);
  }
  long segments() {
    long k = 0;
    for (auto &p : rec)
      if (p.op == "segs") k += (long)p.x.size() / 2;
    return k;
  }
};

TEST_F(Persp, MaskedLineStepsAlongTheRaster) {
  std::vector<std::pair<long, long>> got;
  std::vector<int> flags;
  persp::mask_steps(5, 5, 15, 8, [&](long x, long y, int f) {
    got.push_back({x, y});
    flags.push_back(f);
  });
  std::vector<std::pair<long, long>> want = {{5, 5},  {6, 5},  {7, 6},  {8, 6},  {9, 6}, {10, 7},
                                             {11, 7}, {12, 7}, {13, 8}, {14, 8}, {15, 8}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(flags.front(), 0);
  EXPECT_EQ(flags.back(), 2);
}

// A masked line skips the points outside the raster's columns and takes a steep line's points in one column
// a block of one class at a time; what it draws and leaves in the horizons is that of testing every point of
// the stepping in turn.  Random lines, steep and flat, many reaching beyond the raster on every side, after a
// plot has filled the horizons, hidden lines drawn too: the same segments either way.
TEST_F(Persp, MaskedLineSkipsOnlyWhatChangesNothing) {
  f_int lty[3] = {1, 2, 1}, col[3] = {1, 2, 3}, lwd[3] = {1, 1, 1};
  peropt_(lty, col, lwd);
  std::mt19937_64 rng(20261231);
  std::uniform_int_distribution<long> far(-2500, 3500), near(-3, 3), pick(0, 3);
  std::vector<std::array<f_int, 4>> lines;
  for (int k = 0; k < 3000; k++) {
    f_int x1 = far(rng), y1 = far(rng), x2, y2;
    switch (pick(rng)) {
      case 0: x2 = x1 + near(rng), y2 = far(rng); break;  // steep, often far off the raster
      case 1: x2 = far(rng), y2 = y1 + near(rng); break;  // flat
      case 2: x2 = x1 + near(rng), y2 = y1 + near(rng); break;  // short, or a single point
      default: x2 = far(rng), y2 = far(rng);
    }
    lines.push_back({x1, y1, x2, y2});
  }
  auto drawn = [&](bool every_point) {
    draw(0.2f);
    rec.clear();
    for (auto &l : lines) {
      if (every_point)
        persp::mask_steps(l[0], l[1], l[2], l[3], [](long x, long y, int flag) {
          const f_int X = x, Y = y, F = flag;
          point_(&X, &Y, &F);
        });
      else
        nmask_(&l[0], &l[1], &l[2], &l[3]);
    }
    for (f_int k = 1; k <= 3; k++) flsegs3_(&k);
    std::vector<std::vector<float>> segs;
    for (auto &p : rec)
      if (p.op == "segs") {
        segs.push_back(p.x), segs.push_back(p.y);
        segs.push_back({p.col});
      }
    return segs;
  };
  auto want = drawn(true), got = drawn(false);
  peropt_(lty, col, lwd);
  EXPECT_GT(want.size(), 300u);
  EXPECT_TRUE(want == got);
}

// A line far longer than the raster is answered without visiting its points; positions beyond the raster's
// 64-bit range (or not finite) cannot be drawn and become NA, as points that cannot be projected.
TEST_F(Persp, LinesFarOffTheRasterCostNothing) {
  draw();
  rec.clear();
  const f_int big = 1L << 61;
  const f_int ends[][4] = {{-big, -big, big, big}, {500, -big, 501, big}, {-big, 400, big, 401},
                           {big, big, big - 7, -big}, {3, -big, 3, big}};
  for (auto &l : ends) nmask_(&l[0], &l[1], &l[2], &l[3]);
  for (f_int k = 1; k <= 3; k++) flsegs3_(&k);
  EXPECT_GT(segments(), 0);
  EXPECT_EQ(persp::raster(1e30f), 0x7fffffff7fffffffL);
  EXPECT_EQ(persp::raster(-INFINITY), 0x7fffffff7fffffffL);
  EXPECT_EQ(persp::raster(NAN), 0x7fffffff7fffffffL);
  EXPECT_EQ(persp::raster(-12.7f), -12);
  EXPECT_EQ(persp::raster(0x1p61f), 1L << 61);
}

TEST_F(Persp, UserCoordinatesAreTheRasterAndExtraPointsProjectAsDrawn) {
  draw();
  EXPECT_FLOAT_EQ(AM(G_USR), 1);
  EXPECT_FLOAT_EQ(AM(G_USR + 1), 1001);
  EXPECT_FLOAT_EQ(AM(G_USR + 2), 0);
  EXPECT_FLOAT_EQ(AM(G_USR + 3), 800);
  float x[4] = {0.5f, 1, -0.3f, 0}, y[4] = {-0.25f, 1, 0.6f, 0}, z[4] = {1.5f, 0, 0.7f, grz::na_real()};
  f_int X[4], Y[4];
  const f_int n = 4;
  perspp_(x, y, z, &n, X, Y);
  EXPECT_EQ(X[0], 664);
  EXPECT_EQ(Y[0], 648);
  EXPECT_EQ(X[1], 546);
  EXPECT_EQ(Y[1], 383);
  EXPECT_EQ(X[2], 316);
  EXPECT_EQ(Y[2], 442);
  EXPECT_EQ(X[3], 0x7fffffff7fffffffL);
  EXPECT_GT(segments(), 0);
}

TEST_F(Persp, HiddenLinesDrawnOnlyWhenTheirClassHasAWidth) {
  draw();
  long visible = segments();
  f_int lty[3] = {1, 2, 1}, col[3] = {1, 2, 1}, lwd[3] = {1, 1, 1};
  peropt_(lty, col, lwd);
  EXPECT_EQ(lwd[0], 1);
  EXPECT_EQ(lwd[1], 0);
  EXPECT_EQ(lwd[2], 1);
  rec.clear();
  draw(0.2f);  // an eye over the grid's middle row: two passes
  long with_hidden = segments();
  peropt_(lty, col, lwd);  // the defaults back
  rec.clear();
  draw(0.2f);
  EXPECT_GT(with_hidden, segments());
  EXPECT_GT(visible, 0);
}

TEST_F(Persp, EyeAtTheFarEdgeStaysOnTheGrid) {
  draw(1);  // the start row would be one past the last
  EXPECT_GT(segments(), 0);
}

TEST_F(Persp, EyeOverTheGridMovesOutwards) {
  float z[4] = {1, 2, 3, 4}, ex = 0, ey = 0, r = 1;
  f_int n = 2, no, nc, orient = 1;
  vantag_(z, &n, &n, &no, &nc, &ex, &ey, &orient, &r, &r);
  // (1.5, 1.5) lies in quadrant 3: two quarter turns bring the eye to (-1.5, -1.5)
  EXPECT_EQ(orient, 3);
  EXPECT_FLOAT_EQ(ex, -1.5f);
  EXPECT_FLOAT_EQ(ey, -1.5f);
  EXPECT_FLOAT_EQ(z[0], 4);
}

TEST_F(Persp, RefusesGridsItCannotDraw) {
  float z[8] = {0}, r = 1, ex = -6, ey = -8, ez = 5;
  const f_int one = 1, four = 4, w = 1000, h = 800, big = 4001;
  EXPECT_ANY_THROW(persp_(z, &r, &r, &ex, &ey, &ez, &four, &one, &w, &h));
  EXPECT_ANY_THROW(persp_(z, &r, &r, &ex, &ey, &ez, &big, &one, &w, &h));
  float na[4];
  for (float &v : na) v = grz::na_real();
  const f_int two = 2;
  EXPECT_ANY_THROW(persp_(na, &r, &r, &ex, &ey, &ez, &two, &two, &w, &h));
}

}  // namespace
