// The logo, box labels, bar names and star plots over the recording stand-in;
// every expected point is worked out by hand from each routine's geometry.
#include <gtest/gtest.h>

#include <cstring>

#include "core/evaluator/startup.h"
#include "core/interface/fortran/fortran.h"
#include "recorder.h"

extern "C" {
void slogo_(const float *x0, const float *y0, const float *scale);
void bxlabz_(const f_int *labels, const f_int *n, const f_int *numbered, const float *widths);
void bnamez_(const void *, const void *, const f_int *n, const f_int *horizontal, const float *at, const float *pos,
             const f_int *labels);
void stars_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale, const float *radii,
            const char *type, const f_int *labels, const f_int *nlab, const f_int *title, const f_int *m,
            const f_int *byrow, f_int *nrow, f_int *ncol, f_charlen tlen);
void starsy_(float *x, const f_int *n, const f_int *p, const f_int *full, const f_int *scale, const char *type,
             const float *radii, const f_int *labels, const f_int *row, f_charlen tlen);
}

namespace {

class Figures : public testing::Test {
 protected:
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
    grz::set_usr(0, 1, 0, 1);
    rec.clear();
  }
  static f_int str(const char *s) {
    const f_int n = (f_int)std::strlen(s);
    return istrng_(s, &n, n);
  }
};

TEST_F(Figures, LogoThroughThePictureTransform) {
  AM(G_1EM) = 0.1f, AM(G_1EM + 1) = 0.2f;
  float x0 = 0.5f, y0 = 0.5f, scale = 2;
  slogo_(&x0, &y0, &scale);
  // One picture unit is 2 em: 0.2 across, 0.4 up, about (0.5, 0.5).
  auto l = of("lines");
  ASSERT_EQ(l.size(), 2u);
  ASSERT_EQ(l[0].x.size(), 44u);
  struct P { int k; float x, y; } curve[] = {
      {1, 0.58628f, 0.56632f},   // ( 0.4314,  0.1658)
      {9, 0.5f, 0.681f},         // ( 0,       0.4525)
      {22, 0.44128f, 0.5f},      // (-0.2936,  0)
      {23, 0.55872f, 0.5f},      // point 22 mirrored
      {36, 0.5f, 0.319f},        // point 9 mirrored
      {44, 0.41372f, 0.43368f},  // point 1 mirrored
  };
  for (auto &c : curve) {
    EXPECT_NEAR(l[0].x[c.k - 1], c.x, 1e-5) << c.k;
    EXPECT_NEAR(l[0].y[c.k - 1], c.y, 1e-5) << c.k;
  }
  const float sx[5] = {0.4f, 0.6f, 0.6f, 0.4f, 0.4f}, sy[5] = {0.3f, 0.3f, 0.7f, 0.7f, 0.3f};
  ASSERT_EQ(l[1].x.size(), 5u);
  for (int i = 0; i < 5; i++) {
    EXPECT_NEAR(l[1].x[i], sx[i], 1e-6);
    EXPECT_NEAR(l[1].y[i], sy[i], 1e-6);
  }
}

TEST_F(Figures, BarNamesBesideAndUnder) {
  AM(G_1EM) = 0.1f, AM(G_1EM + 1) = 0.05f;
  f_int labs[2] = {str("left"), str("right")};
  float at[2] = {0.3f, 0.7f}, pos = 0.5f;
  f_int n = 2, horizontal = 1;
  AM(G_XPD) = 0;
  bnamez_(nullptr, nullptr, &n, &horizontal, at, &pos, labs);
  auto t = of("text");
  ASSERT_EQ(t.size(), 2u);
  for (int i = 0; i < 2; i++) {  // right-adjusted one em left of pos
    EXPECT_NEAR(t[i].x[0], 0.4f, 1e-6);
    EXPECT_NEAR(t[i].y[0], at[i], 1e-6);
    EXPECT_EQ(t[i].adj, 1);
  }
  EXPECT_EQ(t[0].text, "left");
  EXPECT_EQ(AM(G_XPD), 0);
  rec.clear();
  horizontal = 0;
  AM(G_XPD) = 1;
  AM(G_1EM + 1) = 0.05f;  // the rescale of the first call recomputed it
  bnamez_(nullptr, nullptr, &n, &horizontal, at, &pos, labs);
  t = of("text");
  ASSERT_EQ(t.size(), 2u);
  for (int i = 0; i < 2; i++) {  // centred two em below pos
    EXPECT_NEAR(t[i].x[0], at[i], 1e-6);
    EXPECT_NEAR(t[i].y[0], 0.4f, 1e-6);
    EXPECT_EQ(t[i].adj, 0.5f);
  }
  EXPECT_EQ(t[1].text, "right");
  EXPECT_EQ(AM(G_XPD), 1);
}

TEST_F(Figures, BoxNumbersAndLabels) {
  grz::set_usr(0, 100, 0, 1);
  AM(G_1EM + 1) = 0.05f;
  AM(G_MGP + 1) = 1;
  AM(G_MEX) = 1;
  AM(G_CEX) = AM(G_CSC);
  AM(G_XPD) = 1;  // already on: no rescale, so the em set here holds
  f_int n = 2, numbered = 1;
  float eq[2] = {0, 0};
  bxlabz_(nullptr, &n, &numbered, eq);
  auto t = of("text");
  ASSERT_EQ(t.size(), 2u);
  // Equal widths: a = 100 / 7, centres 2a and 5a; label line 1 em below the axis.
  EXPECT_NEAR(t[0].x[0], 200.0f / 7, 1e-4);
  EXPECT_NEAR(t[1].x[0], 500.0f / 7, 1e-4);
  EXPECT_NEAR(t[0].y[0], -0.05f, 1e-6);
  EXPECT_EQ(t[0].text, "1");
  EXPECT_EQ(t[1].text, "2");
  EXPECT_EQ(AM(G_XPD), 1);
  rec.clear();
  numbered = 0;
  AM(G_XPD) = 0;  // forced on for the call, then off again
  f_int labs[2] = {str("A"), str("B")};
  float w[2] = {1, 1};
  bxlabz_(labs, &n, &numbered, w);
  t = of("text");
  ASSERT_EQ(t.size(), 2u);
  // Relative widths, both 1: centres 27.78 and 72.22.
  EXPECT_NEAR(t[0].x[0], 27.7778f, 1e-3);
  EXPECT_NEAR(t[1].x[0], 72.2222f, 1e-3);
  EXPECT_EQ(t[0].text, "A");
  EXPECT_EQ(t[1].text, "B");
  EXPECT_EQ(AM(G_XPD), 0);
}

TEST_F(Figures, OneFullStarWithRaysToTheVertices) {
  // Four variables: rays at 0, 90, 180 and 270 degrees.
  float x[4] = {1, 0.5f, 1, 0.5f}, radii = 1;
  f_int n = 1, p = 4, full = 1, scale = 0, nlab = 1, m = 0, byrow = 1, nrow = 0, ncol = 0;
  f_int lab = str("obs"), title = str("");
  stars_(x, &n, &p, &full, &scale, &radii, "l", &lab, &nlab, &title, &m, &byrow, &nrow, &ncol, 1);
  const float vx[5] = {1, 0.5f, 0, 0.5f, 1}, vy[5] = {0.5f, 0.75f, 0.5f, 0.25f, 0.5f};
  auto s = of("segs");
  ASSERT_EQ(s.size(), 4u);
  for (int k = 0; k < 4; k++) {
    EXPECT_NEAR(s[k].x[0], 0.5f, 1e-6);
    EXPECT_NEAR(s[k].y[0], 0.5f, 1e-6);
    EXPECT_NEAR(s[k].x[1], vx[k], 1e-4) << k;
    EXPECT_NEAR(s[k].y[1], vy[k], 1e-4) << k;
  }
  auto l = of("lines");
  ASSERT_EQ(l.size(), 1u);
  ASSERT_EQ(l[0].x.size(), 5u);  // closed outline
  for (int k = 0; k < 5; k++) {
    EXPECT_NEAR(l[0].x[k], vx[k], 1e-4) << k;
    EXPECT_NEAR(l[0].y[k], vy[k], 1e-4) << k;
  }
  auto t = of("text");
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].text, "obs");
  EXPECT_NEAR(t[0].x[0], 0.5f, 1e-6);
  EXPECT_EQ(AM(G_USR), -0.01f);
  EXPECT_EQ(AM(G_USR + 1), 1.01f);
}

TEST_F(Figures, StarNAsBreakTheOutlineAndFullRays) {
  // Half star of three variables: rays at 0, 90, 180 degrees; the middle one NA.
  float x[3] = {1, grz::na_real(), 0.5f}, radii = 2;
  f_int n = 1, p = 3, full = 0, scale = 0, nlab = 0, m = 0, byrow = 1, nrow = 0, ncol = 0;
  f_int title = str("");
  stars_(x, &n, &p, &full, &scale, &radii, "l", nullptr, &nlab, &title, &m, &byrow, &nrow, &ncol, 1);
  auto s = of("segs");
  ASSERT_EQ(s.size(), 2u);  // no ray for the NA
  EXPECT_NEAR(s[0].x[1], 1, 1e-4);
  EXPECT_NEAR(s[1].x[1], 0, 1e-4);  // full length, not the vertex at 0.25
  EXPECT_NEAR(s[1].y[1], 0.5f, 1e-4);
  // The outline is open (three points) and broken at the NA: nothing has two points.
  EXPECT_TRUE(of("lines").empty());
  EXPECT_TRUE(of("text").empty());
}

TEST_F(Figures, KeyStarLabelsAtTheRays) {
  float x[4] = {1, 0.5f, 1, 0.5f}, radii = 1;
  f_int n = 1, p = 4, full = 1, scale = 0, row = 1;
  f_int labs[4] = {str("a"), str("b"), str("c"), str("d")};
  AM(G_ADJ) = 0.5f;
  starsy_(x, &n, &p, &full, &scale, "l", &radii, labs, &row, 1);
  auto t = of("text");
  ASSERT_EQ(t.size(), 4u);
  const float vx[4] = {1, 0.5f, 0, 0.5f}, vy[4] = {0.5f, 0.75f, 0.5f, 0.25f};
  // With the rounded constants the ray at "90" degrees leans just past it (cos < 0):
  // right-adjusted; 180 right-adjusted; 0 and "270" (cos > 0) left-adjusted.
  const float adj[4] = {0, 1, 1, 0};
  for (int k = 0; k < 4; k++) {
    EXPECT_NEAR(t[k].x[0], vx[k], 1e-4) << k;
    EXPECT_NEAR(t[k].y[0], vy[k], 1e-4) << k;
    EXPECT_EQ(t[k].adj, adj[k]) << k;
  }
  EXPECT_EQ(of("segs").size(), 4u);
  auto l = of("lines");
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].x.size(), 5u);
  EXPECT_EQ(AM(G_ADJ), 0.5f);  // put back
}

}  // namespace
