// Nice intervals, log transformation, clipping and margin lines; expected
// values worked out by hand.
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

#include <cmath>

#include "core/evaluator/startup.h"
#include "recorder.h"
#include "../../core/interface/fortran_test_util.h"

namespace {

// Checks the arithmetic beneath axes and clipping: round steps, widened limits, log10 values, cut
// segments, margin lines and equal scales. The routines take pointers and return results through
// them, and some overwrite their input, such as zuintz_ with its limits and count or logtrn_ with
// its data. Inputs are therefore set afresh before such a call is repeated. Tests that depend on
// device or user coordinates use the block that SetUp has just reset.
class Scale : public testing::Test {
 protected:
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
  }
};

TEST_F(Scale, NiceSteps) {
  // The raw step (hi - lo) / n goes to a round number: 1 / 3 becomes 0.5, and 10 / 2 stays 5.
  // Equal limits, as in 5 to 5, must still give a step above zero.
  struct { float lo, hi; long n; float step; } cases[] = {
      {0, 1, 5, 0.2f}, {0, 1, 3, 0.5f}, {5, 5, 5, 2}, {0, 1000, 5, 200}, {-3, 7, 2, 5}, {0, 0.001f, 10, 0.0001f}};
  for (auto &c : cases) {
    float s;
    zdistz_(&c.lo, &c.hi, &c.n, &s);
    // The tolerance scales with the step, so 0.0001 is checked as strictly as 200.
    EXPECT_NEAR(s, c.step, c.step * 1e-5) << c.lo << " " << c.hi << " " << c.n;
  }
}

TEST_F(Scale, WidenedLimits) {
  float lo = 0.05f, hi = 0.95f, st = 0.2f, a, b;
  f_int n;
  zulimz_(&lo, &hi, &st, &a, &b, &n);
  EXPECT_NEAR(a, 0, 1e-7);
  EXPECT_NEAR(b, 1, 1e-6);
  EXPECT_EQ(n, 5);
  // Limits already on multiples of the step must not be widened by rounding: 0.2 to 1 stays, with
  // 0.8 / 0.2 = 4 intervals.
  lo = 0.2f, hi = 1;
  zulimz_(&lo, &hi, &st, &a, &b, &n);
  EXPECT_NEAR(a, 0.2, 1e-7);
  EXPECT_NEAR(b, 1, 1e-6);
  EXPECT_EQ(n, 4);
  float l = 0.13f, h = 0.87f, step;
  f_int k = 5;
  // Works in place: k goes in as the wanted count and comes out as the actual one. Here 0.74 / 5 =
  // 0.148 becomes 0.2, and the limits widen to 0 and 1.
  zuintz_(&l, &h, &k, &step);
  EXPECT_NEAR(step, 0.2, 1e-7);
  EXPECT_NEAR(l, 0, 1e-7);
  EXPECT_NEAR(h, 1, 1e-6);
  EXPECT_EQ(k, 5);
  double dl = 0.13, dh = 0.87, ds;
  f_int dk = 5;
  zuintz8_(&dl, &dh, &dk, &ds);
  EXPECT_NEAR(ds, 0.2, 1e-12);
  EXPECT_NEAR(dh, 1, 1e-12);
  EXPECT_EQ(dk, 5);
}

TEST_F(Scale, LogTransform) {
  float v[5] = {1, 10, 0, -1, grz::na_real()};
  f_int n = 5;
  Outcome o = run_captured([&] { logtrn_(v, &n); });
  EXPECT_EQ(v[0], 0);
  EXPECT_FLOAT_EQ(v[1], 1);
  for (int i = 2; i < 5; i++) EXPECT_TRUE(std::isnan(v[i]));
  EXPECT_EQ(o.err, "Warning: Data values <=0 omitted from logarithmic plot\n");
  // A negative value in this slot silences the warning, though the zero in w would otherwise cause
  // it.
  AM(G_ERR) = -1;
  float w[1] = {0};
  // The count must drop from 5 to 1, because w has a single element.
  n = 1;
  o = run_captured([&] { logtrn_(w, &n); });
  EXPECT_EQ(o.err, "");
}

TEST_F(Scale, SegmentClipping) {
  float bx[2] = {0, 10}, by[2] = {0, 10}, ox[2], oy[2];
  f_int code;
  struct { float x[2], y[2]; long code; float ox[2], oy[2]; } cases[] = {
      {{2, 8}, {3, 4}, 0, {2, 8}, {3, 4}},          // inside
      {{-5, -1}, {2, 8}, -1, {-5, -1}, {2, 8}},     // wholly left
      {{5, 15}, {5, 5}, 1, {5, 10}, {5, 5}},        // inside to beyond the right
      {{-5, 15}, {5, 5}, 2, {0, 10}, {5, 5}},       // across the box
      {{-5, 15}, {12, 12}, -1, {-5, 15}, {12, 12}}  // parallel to an edge, outside
  };
  for (auto &c : cases) {
    lclipz_(c.x, c.y, bx, by, ox, oy, &code);
    EXPECT_EQ(code, c.code);
    // The ends are compared only when some part of the segment lies in the box.
    if (code >= 0)
      for (int i = 0; i < 2; i++) {
        EXPECT_FLOAT_EQ(ox[i], c.ox[i]);
        EXPECT_FLOAT_EQ(oy[i], c.oy[i]);
      }
  }
}

// Segments with both ends inside the box by a few millionths of its largest
// coordinate or more, in boxes near and far from the origin and given in
// either order, are not cut: code 0 and the ends unchanged.
TEST_F(Scale, SegmentsInsideTheBoxAreKept) {
  struct { float bx[2], by[2]; } boxes[] = {{{0, 800}, {0, 632}}, {{800, 0}, {632, 0}}, {{-3, -1}, {-2e-3f, 5e-3f}},
                                           {{1e6f, 1e6f + 800}, {-2e5f, -2e5f + 632}}};
  for (auto &b : boxes) {
    // Two of the boxes are given with their limits reversed, so they are sorted before points
    // inside are built.
    float x0 = std::min(b.bx[0], b.bx[1]), x1 = std::max(b.bx[0], b.bx[1]);
    float y0 = std::min(b.by[0], b.by[1]), y1 = std::max(b.by[0], b.by[1]);
    float big = std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
    std::vector<float> xs = {x0 + (x1 - x0) * 0.37f}, ys = {y0 + (y1 - y0) * 0.61f};
    for (float f : {1.0f / 16384, 1.0001f / 65536, 1.0f / 262144}) {
      float d = big * f;
      // Leaves out an inset above a quarter of either side, so that x0 + d stays below x1 - d.
      if (d * 4 > x1 - x0 || d * 4 > y1 - y0) continue;
      xs.insert(xs.end(), {x0 + d, x1 - d});
      ys.insert(ys.end(), {y0 + d, y1 - d});
    }
    // One inner point and three pairs of insets make 7 values each way, so a box gives 49 * 49 =
    // 2401 segments, including single points and both directions.
    for (float xa : xs)
      for (float ya : ys)
        for (float xb : xs)
          for (float yb : ys) {
            float x[2] = {xa, xb}, y[2] = {ya, yb}, ox[2], oy[2];
            // A starting value that is not a valid result, so a call that fails to set the code is
            // noticed.
            f_int code = 99;
            lclipz_(x, y, b.bx, b.by, ox, oy, &code);
            EXPECT_EQ(code, 0) << xa << "," << ya << " " << xb << "," << yb;
            EXPECT_TRUE(ox[0] == xa && ox[1] == xb && oy[0] == ya && oy[1] == yb);
          }
  }
}

TEST_F(Scale, MarginLinesAndEqualScales) {
  grz::set_usr(0, 1, 0, 1);
  float v = 0.7f, line;
  f_int side = 1;
  float lh = AM(G_CIN + 1);
  zutomz_(&v, &side, &line);
  // The value 0.7 is measured from the top, 0.3 of the plot height away; the line is negative
  // because it lies inside the plot. With side -1 the bottom is kept and the distance is 0.7.
  EXPECT_EQ(side, 3);
  EXPECT_NEAR(line, -0.3 * AM(G_PIN + 1) / lh, 1e-4);
  side = -1;
  zutomz_(&v, &side, &line);
  EXPECT_EQ(side, 1);
  EXPECT_NEAR(line, -0.7 * AM(G_PIN + 1) / lh, 1e-4);
  // a plot twice as wide as high in inches, both ranges 0 .. 1
  float w = 4, h = 2;
  inpltz_(&w, &h);
  f_int kind;
  float x1, x2, y1, y2, ax, bx, ay, by;
  // One unit of y takes 2 inches, so at equal scales the 4 inch width holds 4 / 2 = 2 units and x
  // runs from 0 to 2.
  escalz_(&kind, &x1, &x2, &y1, &y2, &ax, &bx, &ay, &by);
  EXPECT_EQ(kind, 1);
  EXPECT_NEAR(x1, 0, 1e-6);
  EXPECT_NEAR(x2, 2, 1e-5);
}

TEST_F(Scale, BadUserLimitsLeaveScale) {
  float t = AM(G_TRANS + 1);
  AM(G_ERR) = -1;
  // Equal limits leave a range of zero, from which no scale can be computed, so the old
  // transformation must remain.
  AM(G_USR + 1) = AM(G_USR);
  zscalz_();
  ASSERT_EQ(of("report").size(), 1u);  // reported even though err is negative
  EXPECT_EQ(of("report")[0].text, "Invalid user co-ordinates -- scaling not done (in zscalz)");
  EXPECT_EQ(AM(G_TRANS + 1), t);
  EXPECT_EQ(AM(G_ERR), -1);
}

}  // namespace
