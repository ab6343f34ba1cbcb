// Software primitives, symbols, figures and axes over the recording
// stand-in; expected values worked out by hand from each routine's geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/evaluator/startup.h"
#include "core/interface/fortran/fortran.h"
#include "recorder.h"
#include "../../core/interface/fortran_test_util.h"

extern "C" void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen len);

namespace {

class Draw : public testing::Test {
 protected:
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
    grz::set_usr(0, 1, 0, 1);
    // Comes last, so that tests expecting an empty record do not see calls made while the device
    // was being opened.
    rec.clear();
  }
};

TEST_F(Draw, PointsWithPlusSymbolAndDot) {
  float x[2] = {0.5f, 0.25f}, y[2] = {0.5f, 0.75f};
  f_int n = 2;
  AM(G_PCH) = 3;
  bpntsz_(x, y, &n);
  EXPECT_EQ(of("lines").size(), 4u);  // a plus is two two-point lines per point
  rec.clear();
  // The slot takes symbol numbers and characters alike; the dot goes in as its character code and
  // is drawn as a seek and a line, not as a numbered symbol.
  AM(G_PCH) = '.';
  // Set to something other than a solid line so that the last check can show the routine leaves
  // the line type as it found it.
  AM(G_LTY) = 3;
  bpntsz_(x, y, &n);
  auto seeks = of("seek"), lines = of("line");
  ASSERT_EQ(seeks.size(), 2u);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(seeks[0].x[0], lines[0].x[0]);  // a one-raster dot
  EXPECT_EQ(AM(G_LTY), 3);
}

TEST_F(Draw, PolylineCountsAndClipping) {
  // The third point lies outside the limits. The segment from (0.5,0.8) to (2,0.8) must be cut at
  // the edge and not dropped, so two lines are expected together with the message.
  float x[3] = {0.5f, 0.5f, 2}, y[3] = {0.5f, 0.8f, 0.8f};
  f_int one = 1, three = 3;
  blinsz_(x, y, &one);
  ASSERT_EQ(of("report").size(), 1u);
  EXPECT_EQ(of("report")[0].text, "Needs at least 2 points (in zlinsz)");
  EXPECT_TRUE(of("line").empty());
  rec.clear();
  Outcome o = run_captured([&] { blinsz_(x, y, &three); });
  EXPECT_NE(o.err.find("Lines out of bounds X="), std::string::npos);
  auto lines = of("line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NEAR(lines[1].x[0], AM(G_CLIP + 1), 1);  // cut at the right edge of the plot
}

TEST_F(Draw, SegmentOutsideIsReportedAndSkipped) {
  // Both ends lie beyond the upper right corner. Unlike the polyline above, there is no visible
  // part to keep, so the message is all that remains.
  float x0[1] = {2}, y0[1] = {2}, x1[1] = {3}, y1[1] = {3};
  f_int n = 1;
  Outcome o = run_captured([&] { bsegsz_(x0, y0, x1, y1, &n); });
  EXPECT_NE(o.err.find("Line segments out of bounds X="), std::string::npos);
  EXPECT_TRUE(of("line").empty());
}

TEST_F(Draw, PolygonColourZeroDrawsNothing) {
  float x[3] = {0, 1, 0.5f}, y[3] = {0, 0, 1};
  f_int n = 3;
  AM(G_COL) = 0;
  bpolyz_(x, y, &n);
  // The whole record must be empty, so not even a preparatory call may reach the device.
  EXPECT_TRUE(rec.empty());
}

TEST_F(Draw, ReadPenStopsAtNegativeButton) {
  float x[3], y[3];
  f_int count, n = 3;
  locator_buttons = {1, -1, 1};
  brdpnz_(x, y, &count, &n);
  EXPECT_EQ(count, 1);
  // The script is shared by the tests, so it must not be left behind for the next one.
  locator_buttons.clear();
}

TEST_F(Draw, SymbolsOutOfRangeAndFilledOctagon) {
  float x[1] = {0.5f}, y[1] = {0.5f};
  // 19 and -1 lie beyond the two ends of the symbol range. Both are passed over silently, without
  // an error.
  f_int n = 1, k = 19;
  dmarkz_(x, y, &n, &k);
  k = -1;
  dmarkz_(x, y, &n, &k);
  EXPECT_TRUE(rec.empty());
  k = 16;
  dmarkz_(x, y, &n, &k);
  auto p = of("poly");
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].x.size(), 8u);
}

TEST_F(Draw, GappedLinesAndBars) {
  float x[2] = {0.5f, 0.5f + 0.01f}, y[2] = {0.5f, 0.5f};
  f_int n = 2;
  dlinez_(x, y, &n);  // closer than a character height
  EXPECT_TRUE(rec.empty());
  grz::set_usr(0, 1, -1, 1);
  // One point is above zero and one below, so the base is the first end of one segment and the
  // second end of the other.
  float bx[2] = {0.2f, 0.4f}, by[2] = {0.5f, -0.5f};
  hdlinz_(bx, by, &n);
  auto s = of("segs");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].y[0], 0);     // from the base up to the point
  EXPECT_EQ(s[1].y[1], 0);     // from the point down to the base
  // Zero is now off the plot, so the bars are measured from the lower limit, 2, instead.
  grz::set_usr(0, 1, 2, 5);
  rec.clear();
  hdlinz_(bx, by, &n);
  EXPECT_EQ(of("segs")[0].y[0], 2);
}

TEST_F(Draw, ArrowWithEqualEndsDrawsNothing) {
  // With both ends at (0.5,0.5) the shaft has no length and therefore no direction for the head,
  // so nothing may be drawn.
  float a = 0.5f, s = 0.1f;
  f_int open = 1, rel = 0;
  zarowz_(&a, &a, &a, &a, &s, &open, &rel);
  EXPECT_TRUE(rec.empty());
}

TEST_F(Draw, ThreeBoxesOneRasterApart) {
  AM(G_BTY) = 'o';
  f_int n = 3;
  bboxz_(&n);
  auto l = of("lines");
  ASSERT_EQ(l.size(), 3u);
  // Dividing the raster size by G_UIN turns it into user units, in which the outlines are
  // recorded.
  float dx = AM(G_RSZ) / AM(G_UIN), dy = AM(G_RSZ + 1) / AM(G_UIN + 1);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(l[i].x.size(), 5u);
    // An outline starts at the upper left corner, goes down and then right, and takes five points
    // to close. Box i lies i rasters further in on each side, so the third starts at (2 dx, 1 - 2
    // dy).
    EXPECT_NEAR(l[i].x[0], 0 + i * dx, 1e-5);
    EXPECT_NEAR(l[i].x[2], 1 - i * dx, 1e-5);
    EXPECT_NEAR(l[i].y[1], 0 + i * dy, 1e-5);
    EXPECT_NEAR(l[i].y[0], 1 - i * dy, 1e-5);
  }
  EXPECT_EQ(AM(G_USR + 1), 1);  // user limits back after the outer-margin mode
  rec.clear();
  AM(G_BTY) = 'n';
  bboxz_(&n);
  EXPECT_TRUE(of("lines").empty());
}

TEST_F(Draw, BoxPlacement) {
  float c, h;
  f_int nb = 1, k = 1;
  bxxfz_(&nb, &k, &c, &h);
  EXPECT_FLOAT_EQ(c, 50);
  EXPECT_FLOAT_EQ(h, 25);
  nb = 2;
  bxxfz_(&nb, &k, &c, &h);
  // The values fit an axis of 0 to 100 cut into sevenths: margin 1, box 2, gap 1, box 2, margin 1.
  // The first centre is then 2 sevenths along, 28.57. One box gives quarters in the same way:
  // centre 50, half width 25.
  EXPECT_NEAR(c, 200.0 / 7, 1e-4);
  float w[2] = {1, 1};
  f_int started = 0;
  bxxvz_(&nb, &k, w, &started, &c, &h);
  // Here the axis divides into ninths: margin 1, box 3, gap 1, box 3, margin 1. The centres fall
  // at 2.5 and 6.5 ninths, 27.78 and 72.22, and the half width is 1.5 ninths, 16.67.
  EXPECT_NEAR(c, 27.78, 0.005);
  EXPECT_NEAR(h, 16.67, 0.005);
  // Boxes are placed in order, with started 0 for the first call and 1 for the one after it.
  k = 2, started = 1;
  bxxvz_(&nb, &k, w, &started, &c, &h);
  EXPECT_NEAR(c, 72.22, 0.005);
}

TEST_F(Draw, HistogramClassesAndBreaks) {
  float x[10];
  for (float &v : x) v = 3;
  // nclass 0 leaves the choice to the routine. The expected 5 agrees with log2(10) + 1 = 4.32
  // rounded up, and must come out although all the values are equal.
  f_int n = 10, nclass = 0;
  // A marker value: the routine must leave it untouched in this case.
  float extra = -7;
  hhdonz_(x, &n, &nclass, &extra);
  EXPECT_EQ(nclass, 5);
  EXPECT_EQ(extra, -7);
  float y[5] = {1, 2, 3, 4, 5}, br[20];
  f_int nb, five = 5, nc = 5;
  hhbrkz_(y, &five, &nc, &nb, br);
  // the widened limit is lowered below 1 (step 1 from 0), then shifted by half a step
  EXPECT_NEAR(br[0], -0.5, 1e-5);
  EXPECT_NEAR(br[1] - br[0], 1, 1e-5);
  // Steps of 1 from -0.5 end at 5.5, the first break above the largest value 5. The check on the
  // break before it rules out an empty class at the top.
  EXPECT_GT(br[nb - 1], 5);
  EXPECT_LE(br[nb - 2], 5);
}

TEST_F(Draw, ArcRoomIsCheckedOnPoints) {
  float cx = 0, cy = 0, r = 0.4f, a1 = 0, a2 = 360, X[400], Y[400];
  // m goes in as the room in X and Y and comes back as the number of points written, so it must be
  // set again before the second call.
  f_int m = 3;
  Outcome o = run_captured([&] { gnarcz_(&cx, &cy, &r, &a1, &a2, X, Y, &m); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: not enough storage for arc segments\n");
  m = 400;
  gnarcz_(&cx, &cy, &r, &a1, &a2, X, Y, &m);
  ASSERT_GT(m, 2);
  EXPECT_NEAR(X[m - 1], 0.4, 1e-5);  // the end point at 360 degrees
  for (f_int i = 0; i < m; i++) EXPECT_NEAR(std::hypot(X[i], Y[i]), 0.4, 1e-5);
}

TEST_F(Draw, SeriesByType) {
  float x[3] = {0.1f, 0.2f, 0.3f}, y[3] = {0.1f, grz::na_real(), 0.3f};
  f_int n = 3;
  typlot_(x, y, &n, "l", 1);
  EXPECT_TRUE(of("lines").empty());  // two runs of one point
  float ny[3] = {grz::na_real(), grz::na_real(), grz::na_real()};
  // No point is complete here, and the bad type goes unnoticed. The same type with usable data
  // raises the error.
  Outcome o = run_captured([&] { typlot_(x, ny, &n, "q", 1); });
  EXPECT_FALSE(o.raised);
  o = run_captured([&] { typlot_(x, x, &n, "q", 1); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: Invalid type\n");
}

TEST_F(Draw, StandardAxisSetUp) {
  float lo = 0.13f, hi = 0.87f;
  f_int axis = 1, n = 5, mode = 2;
  // Blanked before each request because a style held in this slot can override the argument, as
  // 'd' does further down.
  AM(G_XAXS) = ' ';
  stdaxz_(&axis, "s", &lo, &hi, &n, &mode, 1);
  // The limits are rounded outwards to 0 and 1, and the third G_XAXP value counts the intervals,
  // five of 0.2.
  EXPECT_NEAR(AM(G_USR), 0, 1e-6);
  EXPECT_NEAR(AM(G_USR + 1), 1, 1e-6);
  EXPECT_NEAR(AM(G_XAXP + 2), 5, 0);
  AM(G_XAXS) = ' ';
  stdaxz_(&axis, "r", &lo, &hi, &n, &mode, 1);
  // This style adds 4 percent of the range at each end: 0.04 * 0.74 = 0.0296, so 0.13 becomes
  // 0.1004 and 0.87 becomes 0.8996. Ticks stay at round values inside the limits, 0.2 to 0.8 in
  // three intervals.
  EXPECT_NEAR(AM(G_USR), 0.1004, 1e-6);
  EXPECT_NEAR(AM(G_USR + 1), 0.8996, 1e-6);
  EXPECT_NEAR(AM(G_XAXP), 0.2, 1e-6);
  EXPECT_NEAR(AM(G_XAXP + 1), 0.8, 1e-6);
  EXPECT_EQ(AM(G_XAXP + 2), 3);
  AM(G_XAXS) = ' ';
  stdaxz_(&axis, "i", &lo, &hi, &n, &mode, 1);
  // This style takes the data limits exactly; the ticks are still the round ones within them.
  EXPECT_NEAR(AM(G_USR), 0.13, 1e-6);
  EXPECT_EQ(AM(G_XAXP + 2), 3);
  // a locked axis ignores other requests
  AM(G_XAXS) = 'd';
  float u0 = AM(G_USR);
  stdaxz_(&axis, "s", &lo, &hi, &n, &mode, 1);
  EXPECT_EQ(AM(G_USR), u0);
  AM(G_XAXS) = ' ';
  lo = hi = 0;
  stdaxz_(&axis, "i", &lo, &hi, &n, &mode, 1);
  // Equal limits would make an axis of no length, so they are moved apart.
  EXPECT_NEAR(AM(G_USR), -0.01, 1e-7);
}

TEST_F(Draw, LogAxisSetUp) {
  float lo = 1, hi = 1000;
  f_int axis = 2, n = 2, mode = 2;
  AM(G_YAXS) = ' ';
  logaxz_(&axis, "s", &lo, &hi, &n, &mode, 1);
  // User limits of a logarithmic axis are kept as base 10 logarithms: 1 and 1000 become 0 and 3.
  EXPECT_NEAR(AM(G_USR + 2), 0, 1e-6);
  EXPECT_NEAR(AM(G_USR + 3), 3, 1e-5);
  EXPECT_EQ(AM(G_YAXP), 1);
  EXPECT_EQ(AM(G_YAXP + 1), 4);
  EXPECT_EQ(AM(G_YAXP + 2), 1);
  n = 5;
  logaxz_(&axis, "s", &lo, &hi, &n, &mode, 1);
  // Asking for 5 ticks instead of 2 changes the tick code from 1 to 2 and carries the upper limit
  // on to 5000, stored as 3.699.
  EXPECT_EQ(AM(G_YAXP + 2), 2);
  EXPECT_NEAR(AM(G_USR + 3), std::log10(5000.0), 1e-5);
  // Zero has no logarithm, so the call has to fail before a limit is stored.
  lo = 0;
  Outcome o = run_captured([&] { logaxz_(&axis, "s", &lo, &hi, &n, &mode, 1); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(o.err, "Error: Logarithmic axis must have positive limits\n");
}

TEST_F(Draw, ExponentDisplay) {
  // Mode 2 writes a power of ten, leaves out a mantissa of 1 but keeps its sign, and reduces zero
  // to a plain 0. Mode 0 moves the exponent to a second line, and mode 1 changes nothing. Text
  // without an exponent comes back as it was.
  struct { long mode; const char *in, *out; } cases[] = {
      {2, "1.5e+03", "1.5*10^+03"}, {2, "1.0e-05", "10^-05"}, {2, "-1e+02", "-10^+02"},
      {2, "0e+00", "0"},            {0, "1.5e+03", "1.5\ne+03"}, {1, "1.5e+03", "1.5e+03"}, {2, "150", "150"}};
  for (auto &c : cases) {
    // The text is rewritten in place and may grow, as from 1.5e+03 to 1.5*10^+03, so the buffer
    // needs spare room and its full size is passed.
    char t[64];
    std::strcpy(t, c.in);
    AM(G_EXP) = (float)c.mode;
    zffmtz_(t, 64);
    EXPECT_STREQ(t, c.out) << c.in << " mode " << c.mode;
  }
}

TEST_F(Draw, AxisLabelsAreThinned) {
  // ten labels 1 .. 10 on an axis about 1.5 inch long: labels that would start
  // inside the previous one are left out
  float w = 1.5f, h = 3;
  inpltz_(&w, &h);
  grz::set_usr(1, 10, 0, 1);
  float at[10];
  for (int i = 0; i < 10; i++) at[i] = (float)(i + 1);
  f_int side = 1, n = 10, width = 7, code = 11;
  float lab = 1, ax = 0;
  // The same array goes in twice, so each tick is labelled with its own position.
  vaxisz_(&side, &lab, &ax, at, at, nullptr, &n, &width, &code);
  auto t = of("text");
  ASSERT_FALSE(t.empty());
  EXPECT_LT(t.size(), 10u);
  EXPECT_EQ(t[0].text, "1");
  // kept labels are at least one label extent apart (width of "10" + one character at most)
  for (size_t i = 1; i < t.size(); i++)
    EXPECT_GE((t[i].x[0] - t[i - 1].x[0]) * AM(G_UIN), 0.5 * 2 * AM(G_CIN) - 1e-5);
  // ticks: one segment per tick
  EXPECT_EQ(of("segs").size(), 10u);
}

TEST_F(Draw, MiddleTickLabelledZero) {
  AM(G_XAXT) = 's';
  // Four intervals from -1 to 1 give ticks at -1, -0.5, 0, 0.5 and 1. The middle one must print as
  // 0.0, with no minus sign and no tiny remainder from the arithmetic.
  AM(G_XAXP) = -1, AM(G_XAXP + 1) = 1, AM(G_XAXP + 2) = 4;
  grz::set_usr(-1, 1, 0, 1);
  f_int side = 1, one = 1;
  saxisz_(&side, &one, &one);
  bool zero = false;
  for (auto &p : of("text"))
    if (p.text == "0.0") zero = true;  // the common one-decimal format of -1 .. 1 by 0.5
  EXPECT_TRUE(zero);
}

}  // namespace

extern "C" void legndz_(const f_int *n, const float *angle, const float *density, const float *colour,
                        const float *fill, const float *lty, const float *lwd, const float *symbol, const char *chars,
                        const f_int *labels, const float *x, const float *y, const f_int *nxy, const f_int *columns,
                        const float *background, f_charlen clen);

namespace {

TEST_F(Draw, LegendThreeEntriesInTwoColumns) {
  float angle[3] = {0, 0, 0}, dens[3] = {-99, -99, -99}, col[3] = {1, 2, 3}, fill[3] = {0, 0, 0};
  float lty[3] = {1, 2, 3}, lwd[3] = {0, 0, 0}, sym[3] = {-1, -1, -1};
  f_int lab[3];
  const char *names[3] = {"one", "two", "three"};
  for (int i = 0; i < 3; i++) {
    const f_int n = (f_int)std::strlen(names[i]);
    // Labels are passed as the numbers istrng_ returns. The length is given twice, by pointer as
    // an argument and by value as the trailing character length.
    lab[i] = istrng_(names[i], &n, n);
  }
  float x = 0.1f, y = 0.9f, bg = -999999;
  f_int n = 3, nxy = 1, cols = 2;
  AM(G_BTY) = 'n';
  legndz_(&n, angle, dens, col, fill, lty, lwd, sym, " ", lab, &x, &y, &nxy, &cols, &bg, 1);
  auto t = of("text");
  ASSERT_EQ(t.size(), 3u);
  // first column: "one" and "two" at one x, 1.1 character heights apart; "three" beside them
  EXPECT_EQ(t[0].text, "one");
  EXPECT_EQ(t[1].text, "two");
  EXPECT_EQ(t[2].text, "three");
  EXPECT_FLOAT_EQ(t[0].x[0], t[1].x[0]);
  EXPECT_NEAR(t[0].y[0] - t[1].y[0], 1.1 * AM(G_CXY + 1), 1e-5);
  EXPECT_GT(t[2].x[0], t[0].x[0]);
  EXPECT_FLOAT_EQ(t[2].y[0], t[0].y[0]);
  EXPECT_EQ(of("poly").size(), 0u);  // no background
  EXPECT_EQ(AM(G_XPD), 0);
}

TEST_F(Draw, MapOutlinesWalkThenEnd) {
  // 44 points is the longest outline, so the arrays must have at least that room.
  float x[44], y[44];
  f_int count, index = 0;
  long total = 0;
  for (int k = 1; k <= 75; k++) {
    // index is both input and output: the caller's variable holds the place in the walk, and each
    // call moves it on by one.
    usabdy_(x, y, &count, &index);
    EXPECT_EQ(index, k);
    EXPECT_LE(count, 44);
    EXPECT_GT(count, 1);
    if (k == 1) {
      EXPECT_EQ(count, 44);
      EXPECT_NEAR(x[0], -82.968, 1e-3);
      EXPECT_NEAR(y[0], 42.315, 1e-3);
    }
    if (k == 75) {
      EXPECT_EQ(count, 5);
      EXPECT_FLOAT_EQ(x[0], -127);
      EXPECT_FLOAT_EQ(y[2], 32.5f);
    }
    for (f_int i = 0; i < count; i++) {
      EXPECT_TRUE(x[i] > -127.5 && x[i] < -66) << x[i];
      EXPECT_TRUE(y[i] > 24 && y[i] < 50) << y[i];
    }
    total += count;
  }
  EXPECT_EQ(total, 1562);
  // After the last outline the count is 0 and the index returns to 0, ready for another walk.
  usabdy_(x, y, &count, &index);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(index, 0);
  // Wider than the coordinate ranges checked above, so clipping cannot change the number of lines.
  grz::set_usr(-130, -60, 20, 55);
  rec.clear();
  // A negative index has the routine draw the map itself.
  index = -2;
  usabdy_(x, y, &count, &index);
  EXPECT_EQ(of("lines").size(), 24u);
}

}  // namespace

extern "C" {
void ztintz_(float *a, float *b, f_int *n, const float *f);
void tsaxpz_(const f_int *side, const float *labline, const float *axline, const float *t1, const float *t2,
             const f_int *k, const float *f, const f_int *width, const f_int *code);
void rotarr_(float *a, const f_int *nrow, const f_int *ncol, const f_int *k, f_int *nrow_out, f_int *ncol_out);
}

namespace {

TEST_F(Draw, TimeAxisLimits) {
  float a = 1990, b = 1991.5f, f = 12;
  f_int n = 5;
  ztintz_(&a, &b, &n, &f);  // 4 periods per tick wanted: every 3 months
  EXPECT_FLOAT_EQ(a, 1990);
  EXPECT_FLOAT_EQ(b, 1991.5f);
  // 1.5 years are 18 months, and steps of 3 make six intervals although five were asked for.
  EXPECT_EQ(n, 6);
  // The call writes to the limits and the count, so they are set afresh for each case.
  a = 1990, b = 2010, f = 1, n = 5;
  ztintz_(&a, &b, &n, &f);
  EXPECT_EQ(n, 20);  // every year
  a = 1990, b = 2030, n = 5;
  ztintz_(&a, &b, &n, &f);
  EXPECT_EQ(n, 4);  // every ten years
}

TEST_F(Draw, QuarterAndMonthLabels) {
  grz::set_usr(1990, 1991, 0, 1);
  float lab = 1, ax = 0, t1 = 1990, t2 = 1991, f = 4;
  f_int side = 1, k = 4, width = 7, code = 11;
  tsaxpz_(&side, &lab, &ax, &t1, &t2, &k, &f, &width, &code);
  auto t = of("text");
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t[0].text, "1990");  // the year, then on the next line the quarter
  EXPECT_EQ(t[1].text, "1Q");
  rec.clear();
  // Twelve periods a year replace the quarter numbers with month names.
  f = 12, k = 12;
  tsaxpz_(&side, &lab, &ax, &t1, &t2, &k, &f, &width, &code);
  t = of("text");
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[1].text, "Jan");
}

TEST_F(Draw, QuarterTurns) {
  float a[6] = {1, 4, 2, 5, 3, 6};  // rows (1 2 3) and (4 5 6) by columns
  f_int nr = 2, nc = 3, k = 1, r, c;
  // One turn is anticlockwise: the last column, 3 over 6, becomes the first row. The array is
  // changed in place, and its new shape comes back in r and c.
  rotarr_(a, &nr, &nc, &k, &r, &c);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(c, 2);
  float want1[6] = {3, 2, 1, 6, 5, 4};  // rows (3 6) (2 5) (1 4)
  for (int i = 0; i < 6; i++) EXPECT_EQ(a[i], want1[i]);
  float b[6] = {1, 4, 2, 5, 3, 6};
  // Two turns amount to reversing the storage order, 1 4 2 5 3 6 into 6 3 5 2 4 1.
  k = 2;
  rotarr_(b, &nr, &nc, &k, &r, &c);
  float want2[6] = {6, 3, 5, 2, 4, 1};  // rows (6 5 4) (3 2 1)
  for (int i = 0; i < 6; i++) EXPECT_EQ(b[i], want2[i]);
}

}  // namespace

extern "C" {
void piez_(const float *x, const f_int *n, const f_int *labels, const float *scale, const float *dmin,
           const float *dmax, const f_int *explode, const float *angles, const float *densities, const float *colours,
           const f_int *rotate);
void nbxnz_(const float *st, const float *x, const float *h, const float *fill, const f_int *medline,
            const f_int *medpoint, const float *medlwd, const float *medcol, const float *medpch, const f_int *notch,
            const float *notchcol, const float *notchangle, const float *notchden, const f_int *polynotch,
            const float *g, const float *wlty, const float *slty, const float *staple, const float *hook);
}

namespace {

TEST_F(Draw, PieSliceOfZeroIsALine) {
  float x[3] = {1, 0, 1}, scale = 0.8f, dmin = 1.1f, dmax = 1.5f, ang[3] = {0, 0, 0}, den[3] = {0, 0, 0};
  float col[3] = {1, 2, 3};
  f_int n = 3, expl[3] = {0, 0, 0}, rot = 0, lab[3];
  const char *names[3] = {"a", "b", "c"};
  for (int i = 0; i < 3; i++) {
    const f_int one = 1;
    lab[i] = istrng_(names[i], &one, 1);
  }
  // Kept for the checks at the end: text rotation and adjustment must be the same after the pie as
  // before it.
  float srt = AM(G_SRT), adj = AM(G_ADJ);
  piez_(x, &n, lab, &scale, &dmin, &dmax, expl, ang, den, col, &rot);
  EXPECT_EQ(of("poly").size(), 2u);  // the two halves filled
  auto l = of("lines");
  ASSERT_EQ(l.size(), 1u);  // the empty slice: from the centre to one arc point
  EXPECT_EQ(l[0].x.size(), 2u);
  EXPECT_FLOAT_EQ(l[0].x[0], 0);
  EXPECT_FLOAT_EQ(l[0].y[0], 0);
  auto t = of("text");
  ASSERT_EQ(t.size(), 2u);  // no label for the empty slice
  EXPECT_EQ(t[0].text, "a");
  EXPECT_EQ(t[1].text, "c");
  auto p = of("poly");
  // The pie is centred on (0,0), and its radius is half the shorter side of the plot times the
  // scale of 0.8.
  float r = std::min(AM(G_PIN), AM(G_PIN + 1)) / 2 * 0.8f;
  EXPECT_NEAR(p[0].x[1], r, 1e-4);  // the first arc point at angle 0
  EXPECT_NEAR(p[0].x.back(), -r, 1e-4);  // unexploded: open at the end radius (no closing centre)
  EXPECT_EQ(AM(G_SRT), srt);
  EXPECT_EQ(AM(G_ADJ), adj);
}

TEST_F(Draw, OneBoxWithoutNotch) {
  grz::set_usr(0, 100, 0, 10);
  // st runs from top to bottom: whisker end 9, box edge 7, then 6, the median 5, 4, box edge 3 and
  // whisker end 1. With the notch off, 6 and 4 appear in no line. h is half the box width, so x =
  // 50 and h = 10 give edges at 40 and 60.
  float st[7] = {9, 7, 6, 5, 4, 3, 1}, x = 50, h = 10, fill[2] = {-1, -1}, lwd = 2, mcol = 1, mpch = 1, ncol = -1;
  float na = 0, nd = -1, g = 0, wl = 2, sl = 1, staple = 0, hook = 0;
  f_int ml = 1, mp = 0, notch = 0, pn = 0;
  nbxnz_(st, &x, &h, fill, &ml, &mp, &lwd, &mcol, &mpch, &notch, &ncol, &na, &nd, &pn, &g, &wl, &sl, &staple, &hook);
  auto s = of("segs");
  ASSERT_EQ(s.size(), 3u);  // the median, then two whiskers
  EXPECT_FLOAT_EQ(s[0].y[0], 5);
  EXPECT_FLOAT_EQ(s[0].x[0], 40);
  EXPECT_FLOAT_EQ(s[0].x[1], 60);
  // Each whisker is drawn from its far end towards the box.
  EXPECT_FLOAT_EQ(s[1].y[0], 9);
  EXPECT_FLOAT_EQ(s[1].y[1], 7);
  EXPECT_FLOAT_EQ(s[2].y[0], 1);
  EXPECT_FLOAT_EQ(s[2].y[1], 3);
  auto l = of("lines");
  ASSERT_EQ(l.size(), 1u);  // the closed outline from the upper left corner
  std::vector<float> wx = {40, 40, 60, 60, 40}, wy = {7, 3, 3, 7, 7};
  EXPECT_EQ(l[0].x, wx);
  EXPECT_EQ(l[0].y, wy);
  EXPECT_TRUE(of("poly").empty());
}

}  // namespace
