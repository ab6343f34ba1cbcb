// The seasonal-adjustment smoothers, calendar helpers and power
// transformation: weighted medians, repeated-median lines, local fits at and
// beyond the ends, days of the week (against Python's datetime, black box),
// the regressors of January and February 2000, running medians and means.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/classic/classic2.h"
#include "stats/classic/sabl.h"

namespace {

TEST(Sabl, WeightedMedian) {
  std::vector<float> x = {1, 2, 3, 4}, w = {1, 1, 1, 1};
  std::vector<f_int> order = {1, 2, 3, 4};
  f_int four = 4, three = 3;
  float half = 2, half3 = 1.5f;
  EXPECT_FLOAT_EQ(athaf_(x.data(), w.data(), order.data(), &half, &four), 2.5f);
  // 0.5*2 + 0.25*1 + 0.25*3
  EXPECT_FLOAT_EQ(athaf_(x.data(), w.data(), order.data(), &half3, &three), 2.0f);
  // values not in order: the order vector walks them ascending
  std::vector<float> y = {30, 10, 20};
  std::vector<f_int> o = {2, 3, 1};
  EXPECT_FLOAT_EQ(athaf_(y.data(), w.data(), o.data(), &half3, &three), 20.0f);
}

TEST(Sabl, RepeatedMedianLineContinuesALine) {
  std::vector<float> x(12);
  for (int i = 0; i < 12; i++) x[i] = 1 + 0.5f * (float)(i + 1);
  f_int n = 12, m = 9, t = 1, tr = 12;
  std::vector<float> bw(9);
  biswt_(&m, bw.data());
  EXPECT_NEAR(segl_(x.data(), &n, &m, bw.data(), &t), 1.5f, 1e-5);
  EXPECT_NEAR(segl_(x.data(), &n, &m, bw.data(), &tr), 7.0f, 1e-5);
}

TEST(Sabl, LocalLinearFitBeyondTheEnds) {
  std::vector<float> x(20), y(24);
  for (int i = 0; i < 20; i++) x[i] = 3 + 2 * (float)(i + 1);
  f_int n = 20, w = 7, t1 = -1, t2 = 22, zero = 0, one = 1;
  std::vector<float> bw(7);
  biswt_(&w, bw.data());
  dwls_(x.data(), &n, &w, bw.data(), &t1, &t2, &zero, nullptr, nullptr, &one, y.data());
  for (int t = -1; t <= 22; t++) EXPECT_NEAR(y[t + 1], 3 + 2 * t, 1e-4) << "target " << t;
  // a series shorter than the window: all points at every target
  f_int n5 = 5, w11 = 11, a = 0, b = 6;
  std::vector<float> bw11(11), y7(7);
  biswt_(&w11, bw11.data());
  dwls_(x.data(), &n5, &w11, bw11.data(), &a, &b, &zero, nullptr, nullptr, &one, y7.data());
  for (int t = 0; t <= 6; t++) EXPECT_NEAR(y7[t], 3 + 2 * t, 1e-4) << "target " << t;
}

TEST(Sabl, ZeroRobustnessWeightsGiveWeightedMedians) {
  std::vector<float> x = {1, 9, 2, 8, 3, 7, 4, 6, 5}, rho(9, 0.0f), guard(9, 1.0f), y(9);
  f_int n = 9, w = 3, t1 = 2, t2 = 8, one = 1;
  std::vector<float> bw = {1, 1, 1};
  dwls_(x.data(), &n, &w, bw.data(), &t1, &t2, &one, rho.data(), guard.data(), &one, y.data());
  // medians of three equal weights: half the middle value and a quarter of each other
  const float want[] = {3.5f, 6.75f, 4, 6.25f, 4.5f, 5.75f, 5};
  for (int i = 0; i < 7; i++) EXPECT_FLOAT_EQ(y[i], want[i]);
}

TEST(Sabl, DaysOfTheWeek) {
  long s = 0;
  for (f_int y = 1583; y < 5000; y += 7)
    for (f_int m = 1; m <= 12; m++)
      for (f_int d : {1, 13, 28}) {
        f_int yy = y, mm = m, dd = d;
        s += mdow_(&yy, &mm, &dd) * ((y + m + d) % 11 + 1);
      }
  EXPECT_EQ(s, 422289);  // Python's date.isoweekday over the same dates
  f_int y = 2000, m = 1, d = 1, y48 = 4800, m3 = 3;
  EXPECT_EQ(mdow_(&y, &m, &d), 6);
  EXPECT_EQ(mdow_(&y48, &m3, &d), 3);
  f_int y1900 = 1900, y2000 = 2000, y2024 = 2024, y2023 = 2023;
  EXPECT_EQ(mleap_(&y1900), 0);
  EXPECT_EQ(mleap_(&y2000), 1);
  EXPECT_EQ(mleap_(&y2024), 1);
  EXPECT_EQ(mleap_(&y2023), 0);
}

TEST(Sabl, CalendarRegressorsOfJanuaryAndFebruary2000) {
  f_int p1 = 1, y1 = 2000, p2 = 2, y2 = 2000, no = 0, ld = 2;
  float hol[7] = {-1, 0, 0, 0, 0, 0, 0}, power = 1;
  std::vector<float> x(2 * 8);
  errcm_ = 0;
  cday_(&p1, &y1, &p2, &y2, &no, hol, &power, x.data(), &ld);
  // January: five Saturdays, Sundays, Mondays; New Year's Day on the Saturday.
  const float jan[7] = {5, 4, 4, 4, 4, 4, 5}, feb[7] = {4, 5, 4, 4, 4, 4, 4};
  for (int j = 0; j < 7; j++) {
    EXPECT_NEAR(x[0 + 2 * j], jan[j] * 30.4375f / 31, 1e-5) << "January column " << j + 1;
    EXPECT_NEAR(x[1 + 2 * j], feb[j] * 30.4375f / 29, 1e-5) << "February column " << j + 1;
  }
}

TEST(Sabl, PowerTransformation) {
  std::vector<float> x = {1, 4, 16}, y(3);
  f_int n = 3;
  float p = -0.5f;
  ptr_(x.data(), &n, &p, y.data());
  EXPECT_FLOAT_EQ(y[0], -1.0f);
  EXPECT_FLOAT_EQ(y[1], -0.5f);
  EXPECT_FLOAT_EQ(y[2], -0.25f);
  std::vector<float> back(3);
  ptri_(y.data(), &n, &p, back.data());
  for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], x[i], 1e-5);
  p = -1;
  ptr_(x.data(), &n, &p, y.data());
  EXPECT_FLOAT_EQ(y[1], -0.25f);
}

TEST(Sabl, RunningMediansAndMeans) {
  std::vector<float> x = {5, 1, 4, 2, 3, 9}, y(6);
  f_int n = 6, three = 3, four = 4, big = 10;
  dmm_(x.data(), &n, &three, y.data());
  const float med[] = {4, 2, 3, 3};
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(y[i], med[i]);
  dmm_(x.data(), &n, &four, y.data());  // even span: mean of the middle two
  EXPECT_FLOAT_EQ(y[0], 3.0f);
  dma_(x.data(), &n, &big, y.data());  // the span is cut to N
  EXPECT_FLOAT_EQ(y[0], 4.0f);
}

TEST(Sabl, ConstantSeriesDecomposes) {
  std::vector<float> x(48, 7.5f), tr(48), se(60), ir(48), adj(48), wt(48);
  f_int n = 48, np = 12, nt = 0, ns = 0;
  sabld_(x.data(), &n, &np, &nt, &ns, tr.data(), se.data(), ir.data(), adj.data(), wt.data());
  for (int i = 0; i < 48; i++) {
    EXPECT_NEAR(tr[i], 7.5f, 1e-5);
    EXPECT_EQ(se[i], 0.0f);
    EXPECT_EQ(ir[i], 0.0f);
    EXPECT_EQ(wt[i], 0.0f);
    EXPECT_FLOAT_EQ(adj[i], 7.5f);
  }
  for (int i = 48; i < 60; i++) EXPECT_EQ(se[i], 0.0f);
}

}  // namespace
