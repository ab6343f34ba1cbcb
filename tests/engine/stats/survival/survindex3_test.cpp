// Summary rows of survival curves at requested times, worked by hand.
#include <gtest/gtest.h>

#include <vector>

#include "stats/survival/survival.h"

namespace {

TEST(Survindex3, RowsAtRequestedTimes) {
  // Stratum 1: points 2, 4, 6; stratum 2: point 5.
  std::vector<double> stime = {2, 4, 6, 5}, nrisk = {10, 8, 5, 3};
  std::vector<s_int> strata = {1, 1, 1, 2};
  std::vector<s_int> cnt1 = {1, 2, 1, 1}, cnt2 = {0, 1, 0, 0}, cnt3 = {0, 0, 1, 0};
  std::vector<double> v1 = {.9, .7, .5, .6}, v2 = {.1, .2, .3, .4}, v3 = {.8, .6, .4, .5},
                      v4 = {.95, .75, .55, .65};
  std::vector<double> time = {1, 2, 3, 4.5, 7};
  // Two strata times five requested times; the rows of stratum 2 start at index 5.
  const int rows = 10;
  // No expected row holds -9, so an element the call leaves unwritten fails its comparison.
  std::vector<double> onrisk(rows, -9), o1(rows, -9), o2(rows, -9), o3(rows, -9), o4(rows, -9);
  std::vector<s_int> c1(rows, -9), c2(rows, -9), c3(rows, -9), scount(2, -9);
  std::vector<double> newtime(rows, -9);
  s_int n = 4, ntime = 5, extend = 1;
  double start_time = 0;
  S_survindex3(&n, stime.data(), strata.data(), &ntime, time.data(), nullptr, nrisk.data(),
               cnt1.data(), cnt2.data(), cnt3.data(), v1.data(), v2.data(), v3.data(), v4.data(),
               onrisk.data(), c1.data(), c2.data(), c3.data(), o1.data(), o2.data(), o3.data(),
               o4.data(), &start_time, &extend, scount.data(), newtime.data());
  // Stratum 1: 1 before the first point; 2 at point 0; 3 between points 0
  // and 1; 4.5 between points 1 and 2; 7 past the end (extended).
  // Stratum 2: 1, 2, 3 well before its point; 4.5 just before it; 7 extended.
  const double want_risk[] = {0, 10, 8, 5, 0, 0, 0, 0, 3, 0};
  // Counts add up within a stratum and restart at the next: cnt1 of 1, 2, 1 gives 1 at time 2, 1 +
  // 2 = 3 at 4.5 and 4 at 7, then row 5 is back to 0.
  const s_int want_c1[] = {0, 1, 1, 3, 4, 0, 0, 0, 0, 1};
  const s_int want_c2[] = {0, 0, 0, 1, 1, 0, 0, 0, 0, 0};
  const s_int want_c3[] = {0, 0, 0, 0, 1, 0, 0, 0, 0, 0};
  // A value holds from its point until the next, so time 3 repeats the .9 of time 2 and the
  // extended 7 keeps the last one, .5 or .6. Before the first point v1 gives 1 and v2 gives 0.
  const double want_v1[] = {1, .9, .9, .7, .5, 1, 1, 1, 1, .6};
  const double want_v2[] = {0, .1, .1, .2, .3, 0, 0, 0, 0, .4};
  for (int i = 0; i < rows; i++) {
    // Unlike the counts, the number at risk between two points is that of the later one: time 3
    // takes the 8 of time 4.
    EXPECT_EQ(onrisk[i], want_risk[i]) << i;
    EXPECT_EQ(c1[i], want_c1[i]) << i;
    EXPECT_EQ(c2[i], want_c2[i]) << i;
    EXPECT_EQ(c3[i], want_c3[i]) << i;
    EXPECT_EQ(o1[i], want_v1[i]) << i;
    EXPECT_EQ(o2[i], want_v2[i]) << i;
  }
  EXPECT_EQ(o3[3], .6);
  EXPECT_EQ(o4[4], .55);
  EXPECT_EQ(o4[0], 1);
  // The extended time 7 fills its row but is not counted, hence 4 and not 5.
  EXPECT_EQ(scount[0], 4);
  EXPECT_EQ(scount[1], 4);
  // These times are packed without the extended ones, so stratum 2 starts at index 4 here, not 5.
  const double want_new[] = {1, 2, 3, 4.5, 1, 2, 3, 4.5};
  for (int i = 0; i < 8; i++) EXPECT_EQ(newtime[i], want_new[i]) << i;
}

TEST(Survindex3, PointsBeforeTheStartTimeArePassed) {
  std::vector<double> stime = {1, 3}, nrisk = {4, 2}, time = {2, 3};
  std::vector<s_int> strata = {1, 1}, cnt = {1, 1}, c1(2, -9), c2(2), c3(2), scount(1);
  std::vector<double> v = {.75, .5}, onrisk(2, -9), o1(2), o2(2), o3(2), o4(2), newtime(2);
  s_int n = 2, ntime = 2, extend = 0;
  double start_time = 2;
  S_survindex3(&n, stime.data(), strata.data(), &ntime, time.data(), nullptr, nrisk.data(),
               cnt.data(), cnt.data(), cnt.data(), v.data(), v.data(), v.data(), v.data(),
               onrisk.data(), c1.data(), c2.data(), c3.data(), o1.data(), o2.data(), o3.data(),
               o4.data(), &start_time, &extend, scount.data(), newtime.data());
  // Point 1 (time 1) is passed, so 2 is before the first point considered.
  EXPECT_EQ(onrisk[0], 2);
  // The passed point leaves no trace: its count of 1 and value of .75 do not show.
  EXPECT_EQ(c1[0], 0);
  EXPECT_EQ(o1[0], 1);
  EXPECT_EQ(onrisk[1], 2);
  // Including the passed point would make this 2.
  EXPECT_EQ(c1[1], 1);
  EXPECT_EQ(o1[1], .5);
  // Time 3 falls on the last point, so both times count without extension.
  EXPECT_EQ(scount[0], 2);
}

}  // namespace
