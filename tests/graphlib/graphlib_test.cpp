// The graphics library over a recording device: every points, lines,
// segments and text call of the device is logged with its first points and
// the drawing colour of the parameter block at the time of the call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "graphlib/grzlib.h"
#include "tests/engine/graphics/device/test_devices.h"

using namespace gr_test;

extern "C" {
// These prototypes are written out by hand. Names with C linkage carry no parameter types, so a
// signature that drifts from its definition still links and then misreads its arguments. Change
// both together.
s_object *S_plot(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_points(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_text(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_axis(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_mtext(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_graph_palette(s_object *call, s_object *args, s_evaluator *ev);
void S_grz_runhd(char **head, s_int *page);
void S_rgb(char **out, s_int *n, double *v);
void S_hsv(double *h, double *s, double *v, double *gamma, double *alpha, s_int *n, char **out);
long S_find_par_instr(const char *name);
void defltz_(void);
s_object *S_polygon(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_segments(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_legend(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_bxp(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_pie(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_symbols(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_stars(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_usa(s_object *call, s_object *args, s_evaluator *ev);
s_object *S_barplot(s_object *call, s_object *args, s_evaluator *ev);
void grz_gnarcz(float x, float y, float r, float a0, float a1, float *xs, float *ys, s_int *cap_m);
void grz_barset(float *h, long nstack, long nbars, long ngroup, const float *space, long nspace, const float *width,
                long nwidth, float *sp, float *wd, float *hmin, float *hmax, float *pmin, float *pmax, float *meanw,
                float *mid, long blocks, float origin);
void grz_bhtchz(const float *h, long nstack, long nbars, const float *mid, const float *wd, long horiz,
                int64_t *rgba, long ncol, const float *angle, const float *density);
void grz_shadez(float angle, float density, float x1, float x2, float y1, float y2, float x0, float y0);
void grz_tsaxpz(long side, long count, long length, long code, float labline, float axline, float first, float last,
                float freq);
void grz_zzspzz(float level, const float *z, long i, long j, long nx, long ny, long unused, long *result);
}

namespace {

// The device callbacks are plain functions without a context of their own, so what they record
// lives in these namespace-level vectors. SetUp empties them before each test; a test that draws
// in stages clears the ones it compares again.
std::vector<std::string> calls;
std::vector<float> text_x;

// Joins four neighbouring entries of the parameter block with slashes; %g drops trailing zeros, so
// an opaque red reads "255/0/0/255". Tests compare this text literally.
std::string colour() {
  char b[64];
  std::snprintf(b, sizeof b, "%g/%g/%g/%g", bgrp_[133], bgrp_[134], bgrp_[135], bgrp_[136]);
  return b;
}
// Coordinates are rounded to whole numbers and just the first three points are written, while the
// count is the full one. A four-point polygon thus logs "polygon 4:" followed by three pairs.
// Tests that need exact or later points read segs, plines or polys instead.
void log_xy(const char *what, float *x, float *y, s_int n) {
  std::string s = std::string(what) + " " + std::to_string(n) + ":";
  for (s_int i = 0; i < n && i < 3; i++) s += " " + std::to_string((int)std::lround(x[i])) + "," +
                                               std::to_string((int)std::lround(y[i]));
  calls.push_back(s + " " + colour());
}
// The device operations get user coordinates.
std::vector<float> pchs;
// One plotting character is kept per call, not per point, so pchs lines up with the "points"
// entries of the log rather than with the data.
void my_points(float *x, float *y, s_int *n, gr_device *) {
  log_xy("points", x, y, *n);
  pchs.push_back(bgrp_[14]);
}
void my_lines(float *x, float *y, s_int *n, gr_device *);
// One straight stroke in the units the device received, which are user coordinates or inches
// depending on the routine that drew it.
struct seg {
  float x0, y0, x1, y1;
};
std::vector<seg> segs;
// The log gets the count alone; the end points go to segs, one entry per stroke even when a single
// call brings several.
void my_segments(float *x0, float *y0, float *x1, float *y1, s_int *n, gr_device *) {
  calls.push_back("segments " + std::to_string(*n));
  for (s_int i = 0; i < *n; i++) segs.push_back({x0[i], y0[i], x1[i], y1[i]});
}
// The full, unrounded points of each polyline, one inner vector per lines call.
std::vector<std::vector<std::pair<float, float>>> plines;
// A polyline of two points is also stored as a stroke in segs. Tests of hatching and outliers can
// then look in one place, whether the library chose the lines or the segments operation.
void my_lines(float *x, float *y, s_int *n, gr_device *) {
  log_xy("lines", x, y, *n);
  plines.emplace_back();
  for (s_int i = 0; i < *n; i++) plines.back().push_back({x[i], y[i]});
  if (*n == 2) segs.push_back({x[0], y[0], x[1], y[1]});
}
std::vector<std::vector<std::pair<float, float>>> polys;
void my_polygon(float *x, float *y, s_int *n, gr_device *) {
  log_xy("polygon", x, y, *n);
  polys.emplace_back();
  for (s_int i = 0; i < *n; i++) polys.back().push_back({x[i], y[i]});
}
// These run parallel to text_x: entry i of each belongs to the same text call. The rotation is
// read from the parameter block during the call, because it is not passed as an argument.
std::vector<float> text_y, text_adj, text_srt;
// The length comes from n, so exactly that many characters are logged and a terminator is not
// relied on.
void my_text(float *x, float *y, char *s, s_int *n, float *adj, gr_device *) {
  calls.push_back("text " + std::string(s, (size_t)*n));
  text_x.push_back(*x);
  text_y.push_back(*y);
  text_adj.push_back(*adj);
  text_srt.push_back(bgrp_[13]);
}
s_object *my_clear() {
  calls.push_back("clear");
  return nullptr;
}

// Gives each test a fresh device with known parameters and empty logs. Tests that use the plain
// TEST macro do not get this and must start what they need themselves.
struct Library : testing::Test {
  void SetUp() override {
    fresh_table();
    // The template is static and therefore built once, on the first test; later tests make their
    // own device from the same operations. This works because the callbacks hold no state beyond
    // the namespace vectors.
    static gr_device t = [] {
      gr_device d = recorder_template();
      d.ops.points = my_points;
      d.ops.lines = my_lines;
      d.ops.segments = my_segments;
      d.ops.polygon = my_polygon;
      d.ops.text = my_text;
      d.ops.clear = my_clear;
      return d;
    }();
    gr_device *d = new_device(&t, 0);
    set_device(d->number);
    // The parameter block is global and outlives a test, so the leading entries are zeroed first
    // and the few that must not be zero are set after that. Both steps come before defltz_; a test
    // that changes such an entry calls defltz_ again.
    for (int i = 0; i < 39; i++) bgrp_[i] = 0;
    bgrp_[0] = 1, bgrp_[19] = 37.916668f, bgrp_[20] = 70, bgrp_[22] = 3300, bgrp_[24] = 2550;
    bgrp_[27] = bgrp_[28] = 1.0f / 300, bgrp_[29] = 5, bgrp_[30] = 1;
    defltz_();
    // The logs are emptied last, so that calls made while the device is being set up are not
    // counted by a test.
    calls.clear();
    text_x.clear();
    segs.clear();
    pchs.clear();
    polys.clear();
    plines.clear();
    text_y.clear(), text_adj.clear(), text_srt.clear();
  }
};

// Builds a tagged single-precision argument. The tag comes from the name table through make_name;
// the cast is needed because the object's name field is not const.
s_object *singles(std::initializer_list<float> v, const char *name) {
  s_object *x = alcvec(S_MODE_SINGLE, (long)v.size(), S_evaluator);
  long i = 0;
  for (float f : v) x->value.Float[i++] = f;
  x->name = const_cast<char *>(make_name(name, S_evaluator)->text);
  return x;
}
// A null name leaves the object without a tag, so it is matched by position or serves as an
// element of another list.
s_object *strings(std::initializer_list<const char *> v, const char *name) {
  s_object *x = alcvec(S_MODE_CHARACTER, (long)v.size(), S_evaluator);
  long i = 0;
  for (const char *s : v) x->value.Char[i++] = c_s_cpy(s, S_evaluator);
  if (name) x->name = const_cast<char *>(make_name(name, S_evaluator)->text);
  return x;
}
// The list holds the given pointers themselves, not copies. A test may therefore keep a pointer to
// an argument, and an object placed in two lists is shared between them. No arguments give a list
// of length 0.
s_object *arglist(std::initializer_list<s_object *> args) {
  s_object *list = alcvec(S_MODE_LIST, (long)args.size(), S_evaluator);
  long i = 0;
  for (s_object *a : args) list->value.tree[i++] = a;
  return list;
}
// Matches by prefix and keeps the order of the calls. "text" finds all text calls, while "text a"
// would also find "text abc".
std::vector<std::string> only(const char *kind) {
  std::vector<std::string> out;
  for (auto &c : calls)
    if (c.rfind(kind, 0) == 0) out.push_back(c);
  return out;
}
// Passed to the plotting functions so that axis lines and tick labels do not mix with the calls a
// test counts.
s_object *no_axes() {
  s_object *a = alcvec(S_MODE_LOGICAL, 1, S_evaluator);
  a->value.Long[0] = 0;
  a->name = const_cast<char *>(make_name("axes", S_evaluator)->text);
  return a;
}

TEST_F(Library, StateIsFilledOnFirstUseAndAgainAfterItsEnd) {
  graph_color_state *g = graph_get_ptr();
  EXPECT_EQ(g->n_colors, 2);
  EXPECT_EQ(g->n_palette, 2);
  EXPECT_EQ(g->n_image_palette, 2);
  EXPECT_STREQ(g->color_names[1], "white");
  S_graph_end();
  // The pointer is fetched again after S_graph_end; the tables reached through the earlier one
  // must not be read any more.
  g = graph_get_ptr();  // filled again, not freed tables
  ASSERT_EQ(g->n_palette, 2);
  EXPECT_STREQ(g->palette_strings[0], "#000000FF");
}

// The missing y at the third point ends one run and the fifth point ends the next: points 1 to 2
// and 4 to 5 remain, two polylines of two points. The first 17 characters cover the count and both
// points but leave the colour out of the comparison.
TEST_F(Library, LinesBreakAtMissingValues) {
  float na = sNA;
  S_plot(nullptr, arglist({singles({1, 2, 3, 4, 5}, "x"), singles({1, 2, na, 4, 5}, "y"),
                           strings({"l"}, "type"), no_axes()}),
         S_evaluator);
  auto l = only("lines");
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].substr(0, 17), "lines 2: 1,1 2,2 ");
  EXPECT_EQ(l[1].substr(0, 17), "lines 2: 4,4 5,5 ");
}

// The palette has to be set first, since the colours 1 and 2 are indices into it: red and green.
// Over four points they repeat as 1, 2, 1, 2. The stroke from point 2 to point 3 starts at a green
// point and so is green.
TEST_F(Library, EachSegmentTakesTheColourOfItsFirstPoint) {
  S_graph_palette(nullptr, arglist({strings({"#FF0000", "#00FF00"}, nullptr)}), S_evaluator);
  s_object *col = singles({1, 2}, "col");
  S_plot(nullptr, arglist({singles({1, 2, 3, 4}, "x"), singles({1, 2, 3, 4}, "y"), strings({"o"}, "type"), col,
                           no_axes()}),
         S_evaluator);
  auto p = only("points"), l = only("lines");
  ASSERT_EQ(p.size(), 4u);  // one run per point: the colours alternate
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0], "lines 2: 1,1 2,2 255/0/0/255");
  EXPECT_EQ(l[1], "lines 2: 2,2 3,3 0/255/0/255");
  EXPECT_EQ(l[2], "lines 2: 3,3 4,4 255/0/0/255");
}

// An expansion of 0 in the middle splits three points into two runs of one. The second half checks
// the opposite case: with a single expansion for 1000 points nothing varies, so they must reach
// the device in one call.
TEST_F(Library, ZeroExpansionSkipsAPointAndScalarsCostOneCall) {
  S_plot(nullptr, arglist({singles({1, 2, 3}, "x"), singles({1, 2, 3}, "y"), singles({1, 0, 1}, "cex"), no_axes()}),
         S_evaluator);
  auto p = only("points");
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].substr(0, 13), "points 1: 1,1");
  EXPECT_EQ(p[1].substr(0, 13), "points 1: 3,3");
  calls.clear();
  s_object *x = alcvec(S_MODE_SINGLE, 1000, S_evaluator), *y = alcvec(S_MODE_SINGLE, 1000, S_evaluator);
  for (int i = 0; i < 1000; i++) x->value.Float[i] = (float)i, y->value.Float[i] = (float)(i % 7);
  x->name = const_cast<char *>(make_name("x", S_evaluator)->text);
  y->name = const_cast<char *>(make_name("y", S_evaluator)->text);
  S_points(nullptr, arglist({x, y, singles({2}, "cex")}), S_evaluator);
  EXPECT_EQ(only("points").size(), 1u);
}

// Covers two incomplete calls, limits without data and x without y. Both must raise an error that
// names x and y, and no points may have been drawn by then.
TEST_F(Library, PlotWithLimitsButNoDataIsRefused) {
  Outcome o = run_captured([] {
    S_plot(nullptr, arglist({singles({0, 1}, "xlim"), singles({0, 1}, "ylim")}), S_evaluator);
  });
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(has(last_message(), "x and y")) << last_message();
  o = run_captured([] { S_points(nullptr, arglist({singles({1, 2}, "x")}), S_evaluator); });
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(has(last_message(), "x and y")) << last_message();
  EXPECT_TRUE(only("points").empty());
}

TEST_F(Library, ANewPlotOnAFullLayoutEjectsAPage) {
  auto plot = [] { S_plot(nullptr, arglist({singles({1, 2}, "x"), singles({1, 2}, "y"), no_axes()}), S_evaluator); };
  plot();
  // Read after the first plot, which already occupies the single figure of the layout. The second
  // plot must raise the entry by exactly one.
  float frm = bgrp_[48];
  calls.clear();
  plot();
  EXPECT_EQ(bgrp_[48], frm + 1);
  ASSERT_FALSE(calls.empty());
  // The clear has to be the very first call; drawing anything ahead of it would put that on the
  // old page.
  EXPECT_EQ(calls[0], "clear");
}

// The 400 characters are cut before the page number is added, so the number survives. Of the 263
// characters drawn, 11 are the page suffix, which leaves 252 for the head.
TEST_F(Library, ALongRunningHeadIsCut) {
  std::string head(400, 'h');
  char *h = head.data();
  s_int page = 3;
  S_grz_runhd(&h, &page);
  auto t = only("text");
  ASSERT_EQ(t.size(), 1u);
  // Drops the five characters of "text " that the log puts in front.
  std::string drawn = t[0].substr(5);
  EXPECT_EQ(drawn.size(), 263u);
  EXPECT_EQ(drawn.substr(drawn.size() - 11), "  - Page 3 ");
}

// One string in the list faces three points. The mismatch must be found before the first label is
// drawn, hence the check that no text call was made.
TEST_F(Library, AListLabelNeedsAStringForEveryPoint) {
  S_plot(nullptr, arglist({singles({1, 3}, "x"), singles({1, 3}, "y"), no_axes()}), S_evaluator);
  s_object *labels = alcvec(S_MODE_LIST, 1, S_evaluator);
  labels->value.tree[0] = strings({"a"}, nullptr);
  Outcome o = run_captured([&] {
    S_text(nullptr, arglist({singles({1, 2, 3}, "x"), singles({1, 2, 3}, "y"), labels}), S_evaluator);
  });
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(only("text").empty());
}

TEST_F(Library, AxisLabelsFollowTheirSortedPositions) {
  S_plot(nullptr, arglist({singles({0, 4}, "x"), singles({0, 4}, "y"), no_axes()}), S_evaluator);
  // Both logs are cleared together, because the test pairs t[i] with text_x[i] and leftovers in
  // one would shift the pairs.
  calls.clear(), text_x.clear();
  // Positions 3, 1, 2 carry the labels c, a, b. After sorting, the labels must have moved along: a
  // at 1 first and c at 3 last. Sorting the positions alone would put c at 1.
  S_axis(nullptr, arglist({singles({1}, "side"), singles({3, 1, 2}, "at"), strings({"c", "a", "b"}, "labels")}),
         S_evaluator);
  auto t = only("text");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0], "text a");
  EXPECT_FLOAT_EQ(text_x[0], 1);
  EXPECT_EQ(t[2], "text c");
  EXPECT_FLOAT_EQ(text_x[2], 3);
}

TEST_F(Library, TheMiddleTickOfASymmetricAxisIsZero) {
  S_plot(nullptr, arglist({singles({-1, 1}, "x"), singles({-1, 1}, "y"), no_axes()}), S_evaluator);
  // Set after the plot, so that these values and not those of the plot are in force for the axis.
  // From -1 to 1 in 4 intervals the step is 0.5, which gives five labels, and the third is -1 + 2
  // * 0.5 = 0.
  bgrp_[101] = 's', bgrp_[103] = -1, bgrp_[104] = 1, bgrp_[105] = 4;  // xaxt, xaxp
  calls.clear();
  S_axis(nullptr, arglist({singles({1}, "side")}), S_evaluator);
  auto t = only("text");
  ASSERT_EQ(t.size(), 5u);
  // the labels share one format (-1.0 ... 1.0): an exact zero, not a residue
  EXPECT_EQ(t[1], "text -0.5");
  EXPECT_EQ(t[2], "text 0.0");
}

TEST_F(Library, NumberLabels) {
  S_plot(nullptr, arglist({singles({0, 5}, "x"), singles({0, 5}, "y"), no_axes()}), S_evaluator);
  calls.clear();
  s_object *num = alcvec(S_MODE_NUMERIC, 3, S_evaluator);
  // Chosen for three edge cases: a fraction that must be cut to seven digits, a power of ten that
  // must be written with an exponent, and a negative zero that must lose its sign.
  num->value.Double[0] = 1.0 / 3, num->value.Double[1] = 1e10, num->value.Double[2] = -0.0;
  S_text(nullptr, arglist({singles({1, 2, 3}, "x"), singles({1, 2, 3}, "y"), num}), S_evaluator);
  // Complex labels need a vector of their own mode, hence a second call. The negative imaginary
  // part brings its own sign, giving "1-2i" and not "1+-2i".
  s_object *z = alcvec(S_MODE_COMPLEX, 1, S_evaluator);
  z->value.Complex[0] = {1, -2};
  S_text(nullptr, arglist({singles({4}, "x"), singles({4}, "y"), z}), S_evaluator);
  auto t = only("text");
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "text 0.3333333");
  EXPECT_EQ(t[1], "text 1e10");
  EXPECT_EQ(t[2], "text 0");
  EXPECT_EQ(t[3], "text 1-2i");
}

// Three texts against two positions: the positions are not repeated to fit, the call is refused.
TEST_F(Library, MarginTextNeedsAPositionForEveryText) {
  S_plot(nullptr, arglist({singles({0, 5}, "x"), singles({0, 5}, "y"), no_axes()}), S_evaluator);
  Outcome o = run_captured([] {
    S_mtext(nullptr, arglist({strings({"a", "b", "c"}, "text"), singles({1, 2}, "at")}), S_evaluator);
  });
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(has(last_message(), "Lengths of text and 'at' should be the same")) << last_message();
}

TEST_F(Library, ASingleUntaggedInlineArgument) {
  // Restoring in-line parameters: a lone untagged list stands for its elements.
  bgrp_[18] = bgrp_[89];
  // The parameter sits one list deeper than usual. Entry 18 is set equal to entry 89 first, so a
  // result of twice entry 89 can only come from the expansion of 2 inside the inner list.
  s_object *inner = arglist({singles({2}, "cex")});
  S_process_par(nullptr, arglist({inner}), S_evaluator, 0);
  EXPECT_FLOAT_EQ(bgrp_[18], 2 * bgrp_[89]);
  // An empty list and character names set nothing; a number is no parameter set.
  bgrp_[18] = bgrp_[89];
  EXPECT_FALSE(run_captured([] { S_process_par(nullptr, arglist({arglist({})}), S_evaluator, 0); }).raised);
  EXPECT_FALSE(run_captured([] { S_process_par(nullptr, arglist({strings({"cex"}, nullptr)}), S_evaluator, 0); }).raised);
  EXPECT_FLOAT_EQ(bgrp_[18], bgrp_[89]);
  Outcome o = run_captured([] { S_process_par(nullptr, arglist({singles({2}, "")}), S_evaluator, 0); });
  EXPECT_TRUE(o.raised);
  EXPECT_TRUE(has(last_message(), "S_query(), bad par mode!")) << last_message();
}

// An axis with count intervals has count + 1 labels. Half a year at frequency 12 in 6 intervals
// steps by one month, January to July. With a label length of 4 instead of 7 the month names
// shrink to their first letters. Four years in 2 intervals step by two whole periods, so plain
// numbers are used.
TEST_F(Library, TimeAxisLabelsNameQuartersAndMonths) {
  struct {
    long count, length;
    float first, last, freq;
    std::vector<std::string> want;
  } cases[] = {
      {6, 7, 1990, 1990.5f, 12, {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul"}},
      {6, 4, 1990, 1990.5f, 12, {"J", "F", "M", "A", "M", "J", "J"}},
      {4, 7, 1990, 1991, 4, {"1Q", "2Q", "3Q", "4Q", "1Q"}},
      {2, 7, 1990, 1994, 1, {"1990", "1992", "1994"}},  // an interval of a period or more: numbers
  };
  for (auto &c : cases) {  // on a plot just wide enough for the axis
    S_plot(nullptr, arglist({singles({c.first, c.last}, "x"), singles({0, 1}, "y"), no_axes()}), S_evaluator);
    // The plot is redrawn for each case; clearing here leaves only the text calls of the axis
    // itself.
    calls.clear();
    grz_tsaxpz(1, c.count, c.length, 11, 1, 0, c.first, c.last, c.freq);
    std::vector<std::string> got;
    for (auto &t : only("text")) got.push_back(t.substr(5));
    EXPECT_EQ(got, c.want) << c.count << " " << c.length;
  }
}

// In a saddle cell the two corners of each diagonal lie on the same side of the level, so the
// corners alone cannot tell how the contour lines pair up. The surrounding grid values decide: the
// result is 1 when c1 and c3 are joined and 0 when they are cut apart.
TEST(Contours, TheSaddleCellIsPairedFromItsNeighbours) {
  // NaN stands for a neighbour that is missing, and it also fills the four corners of the grid,
  // which no case sets.
  const float N = std::nanf("");
  // A 4 x 4 grid around the saddle cell (2, 2); A stands beside c1 and c3, B beside c2 and c4.
  auto grid = [&](float c1, float c2, float c3, float c4, std::vector<float> A, std::vector<float> B) {
    std::vector<float> z(16, N);
    // Indices count from 1 and the first one runs fastest: (2, 2) is element 1 + 1 * 4 = 5 of the
    // vector.
    auto at = [&](long a, long b) -> float & { return z[(size_t)((a - 1) + (b - 1) * 4)]; };
    // The corners go round the cell, so c1 faces c3 and c2 faces c4 across the diagonals.
    at(2, 2) = c1, at(3, 2) = c2, at(3, 3) = c3, at(2, 3) = c4;
    at(1, 2) = A[0], at(3, 4) = A[1], at(4, 3) = A[2], at(2, 1) = A[3];
    at(1, 3) = B[0], at(2, 4) = B[1], at(4, 2) = B[2], at(3, 1) = B[3];
    return z;
  };
  struct {
    float c1, c2, c3, c4;
    std::vector<float> A, B;
    long want;
  } cases[] = {
      {1, 0, 1, 0, {.2f, .2f, .2f, .2f}, {.3f, .3f, .3f, .3f}, 1},  // the level above every A: join
      {1, 0, 1, 0, {.9f, .9f, .9f, .9f}, {.8f, .8f, .8f, .8f}, 0},  // every B above the level: cut
      {1, 0, 1, 0, {.6f, N, N, N}, {.3f, .3f, .3f, .3f}, 1},        // margins 1 - .6 against .3 - 0: join
      {1, 0, 1, 0, {.7f, N, N, N}, {.3f, .3f, .3f, .3f}, 0},        // 1 - .7 against .3: a tie, no join
      {1, 0, 1, 0, {N, .2f, .9f, N}, {N, N, N, N}, 0},              // B missing: min B counts as c1
      {0, 1, 0, 1, {.8f, .8f, .8f, .8f}, {.3f, .3f, .3f, .3f}, 1},  // c1, c3 below: every A above the level
      {0, 1, 0, 1, {.4f, .4f, .4f, .4f}, {.2f, .2f, .2f, .2f}, 0},  // every B below the level
  };
  for (auto &c : cases) {
    auto z = grid(c.c1, c.c2, c.c3, c.c4, c.A, c.B);
    // Starts at -1, a value no case expects, so a routine that left the result untouched would
    // fail.
    long r = -1;
    grz_zzspzz(0.5f, z.data(), 2, 2, 4, 4, 0, &r);
    EXPECT_EQ(r, c.want) << c.c1 << " " << c.A[0] << " " << c.B[0];
  }
  // A 2 x 2 grid has no neighbours: both sets missing, the margins tie, so no join.
  float z2[4] = {1, 0, 0, 1};  // z(1,1)=1, z(2,1)=0, z(1,2)=0, z(2,2)=1
  long r = -1;
  grz_zzspzz(0.5f, z2, 1, 1, 2, 2, 0, &r);
  EXPECT_EQ(r, 0);
}

TEST(Colours, ComponentsOutsideTheRangeAreClamped) {
  // This test has no fixture, so it starts the engine itself before calling into the library.
  engine();
  char *out = nullptr;
  s_int n = 3;
  // One value above the range, one below and one inside: 2 becomes FF, -1 becomes 00, and 0.5 *
  // 255 = 127.5 rounds up to 128, which is 80. The count n is the number of components, so three
  // of them yield one string.
  double v[3] = {2, -1, 0.5};
  S_rgb(&out, &n, v);
  EXPECT_STREQ(out, "#FF0080");
  // The value of 1.5 is cut to 1, which leaves full red. The count here is the number of colours,
  // not of components.
  double h = 0, s = 1, val = 1.5, gamma = 1, alpha = 1;
  s_int one = 1;
  S_hsv(&h, &s, &val, &gamma, &alpha, &one, &out);
  EXPECT_STREQ(out, "#FF0000");
}

// The three names stand next to each other in alphabetical order and so do their results, the
// order a binary search depends on. The unknown name gives 78, not a negative number.
TEST(Query, BinarySearchOverTheTable) {
  EXPECT_EQ(S_find_par_instr("mfcol"), 42);
  EXPECT_EQ(S_find_par_instr("mfg"), 43);
  EXPECT_EQ(S_find_par_instr("mfrow"), 44);
  EXPECT_EQ(S_find_par_instr("zzz"), 78);
}

}  // namespace

namespace {
// A frame of user coordinates 0 .. 4 on both axes, nothing drawn.
void frame04() {
  // Type "n" sets up the coordinate system without drawing the data, so the routines under test
  // have a frame to work in.
  S_plot(nullptr, arglist({singles({0, 4}, "x"), singles({0, 4}, "y"), strings({"n"}, "type"), no_axes()}),
         S_evaluator);
  // Only calls and segs are emptied here. The other logs keep growing across several frames within
  // one test.
  calls.clear();
  segs.clear();
}
// Builds a call whose first element is a name object. S_segments serves both segments and arrows
// and tells them apart by this name, so tests of it must pass a real call and not null.
s_object *call_of(const char *fname) {
  s_object *c = alcvec(S_MODE_LIST, 1, S_evaluator);
  s_object *n = New_vector(S_evaluator);
  n->mode = S_MODE_NAME;
  n->value.name = const_cast<char *>(make_name(fname, S_evaluator)->text);
  c->value.tree[0] = n;
  return c;
}
}  // namespace

// Colours are counted by piece, including an empty one. In the second case the leading missing
// value ends an empty first piece, which uses up red, so the only polygon drawn takes the second
// colour.
TEST_F(Library, PolygonPiecesSplitAtMissingValuesTakeColoursInTurn) {
  float na = sNA;
  struct {
    std::initializer_list<float> x;
    std::vector<std::string> fills;
  } cases[] = {
      {{0, 1, na, 2, 3, 4}, {"polygon 2: 0,1 1,1 255/0/0/255", "polygon 3: 2,1 3,1 4,1 255/0/255/255"}},
      {{na, 0, 1, 2}, {"polygon 3: 0,1 1,1 2,1 255/0/255/255"}},
      {{0, 1, 2, 3}, {"polygon 4: 0,1 1,1 2,1 255/0/0/255"}},
  };
  for (auto &c : cases) {
    frame04();
    std::vector<float> y(c.x.size(), 1);
    // Built with six values and then shortened to the number of x values, since the two lengths
    // have to agree. Six is the longest case.
    s_object *ys = singles({1, 1, 1, 1, 1, 1}, "y");
    ys->length = (long)c.x.size();
    S_polygon(nullptr, arglist({singles(c.x, "x"), ys, strings({"#FF0000", "#FF00FF"}, "col")}), S_evaluator);
    EXPECT_EQ(only("polygon"), c.fills);
    // each drawn piece is outlined and closed
    EXPECT_EQ(only("lines").size(), c.fills.size());
    EXPECT_EQ(only("segments").size(), c.fills.size());
  }
}

// An angle on its own must switch from filling to hatching at the default density. Five lines per
// inch means neighbours 0.2 inches apart, measured at right angles to the lines.
TEST_F(Library, PolygonAngleWithoutDensityHatchesFivePerInch) {
  frame04();
  S_polygon(nullptr, arglist({singles({0, 4, 4, 0}, "x"), singles({0, 0, 4, 4}, "y"), singles({30}, "angle")}),
            S_evaluator);
  EXPECT_TRUE(only("polygon").empty());
  // the hatching is drawn in inches from the corner of the plot region
  float ux = 1, uy = 1;
  std::vector<seg> h;
  // The stroke that closes the outline, from (0, 4) back to (0, 0), also lands in segs. It is
  // vertical, so dropping strokes without horizontal extent leaves the hatching.
  for (auto &s : segs)
    if (std::fabs(s.x1 - s.x0) > 1e-4f) h.push_back(s);
  ASSERT_GE(h.size(), 3u);
  // Adding 360 and reducing by 180 makes the direction of drawing irrelevant: a line run backwards
  // measures -150 degrees, and 210 reduced by 180 is 30.
  for (auto &s : h)  // lines run either way
    EXPECT_NEAR(std::fmod(std::atan2((s.y1 - s.y0) * uy, (s.x1 - s.x0) * ux) * 180 / M_PI + 360, 180), 30, 0.01);
  // distance between neighbouring lines, across them, in inches
  double nx = -std::sin(M_PI / 6), ny = std::cos(M_PI / 6);
  // Projecting one end of a line on the unit normal (-0.5, 0.866) gives its distance from the
  // origin, the same for whichever end is used. The distances are sorted because the order of
  // drawing is not part of the check.
  std::vector<double> off;
  for (auto &s : h) off.push_back(s.x0 * ux * nx + s.y0 * uy * ny);
  std::sort(off.begin(), off.end());
  for (size_t i = 1; i < off.size(); i++) EXPECT_NEAR(off[i] - off[i - 1], 0.2, 1e-3);
}

TEST_F(Library, PolygonLengthsMustAgree) {
  frame04();
  Outcome o = run_captured(
      [] { S_polygon(nullptr, arglist({singles({0, 1, 2}, "x"), singles({0, 1}, "y")}), S_evaluator); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Error in polygon: Lengths of x and y do not match");
}

// With y fixed at 2 and the end at x = 2, a start at x = 1 gives a stroke of length 1 and a start
// at x = 2 gives one of length 0. The second has no direction to aim a head in.
TEST_F(Library, SegmentsDrawNoHeadsAndAZeroArrowNothing) {
  struct {
    const char *fname;
    std::initializer_list<float> x1;
    size_t segments, lines;
  } cases[] = {
      {"segments", {1}, 1, 0},  // no heads even with a size
      {"arrows", {1}, 0, 1},    // closed head: one polyline of five points
      {"arrows", {2}, 0, 0},    // zero length: nothing, not even the shaft
  };
  for (auto &c : cases) {
    frame04();
    S_segments(call_of(c.fname), arglist({singles(c.x1, "x1"), singles({2}, "y1"), singles({2}, "x2"),
                                          singles({2}, "y2"), singles({0.3f}, "size")}),
               S_evaluator);
    EXPECT_EQ(only("segments").size(), c.segments) << c.fname;
    auto l = only("lines");
    EXPECT_EQ(l.size(), c.lines) << c.fname;
    // Without this guard l[0] would be read from an empty vector in the cases that expect no
    // polyline.
    if (c.lines) {
      EXPECT_EQ(l[0].substr(0, 8), "lines 5:");
    }
  }
}

TEST_F(Library, SegmentsSubsetMustLieInsideTheCoordinates) {
  frame04();
  for (float f : {-1.0f, 2.0f}) {
    s_object *sub = alcvec(S_MODE_INTEGER, 2, S_evaluator);
    sub->value.Long[0] = (long)f, sub->value.Long[1] = 0;
    sub->name = const_cast<char *>(make_name("subset", S_evaluator)->text);
    Outcome o = run_captured([&] {
      S_segments(call_of("segments"),
                 arglist({singles({1, 2, 3}, "x1"), singles({1, 2, 3}, "y1"), singles({2, 3, 4}, "x2"), sub}),
                 S_evaluator);
    });
    EXPECT_TRUE(o.raised) << f;
  }
  // The log is not cleared between the two cases, so this one check shows that neither of them
  // drew a stroke.
  EXPECT_TRUE(only("segments").empty());
}

TEST_F(Library, HatchedRectangles) {
  frame04();
  // Entries 75 and 76 turn user units into inches. Density and angle are defined on the paper, so
  // strokes must be scaled before they are measured.
  float ux = bgrp_[75], uy = bgrp_[76];
  auto lines_of = [&](float angle, float density) {
    segs.clear();
    // The rectangle is given as both x limits and then both y limits; the last two arguments are
    // the point the pattern has to pass through.
    grz_shadez(angle, density, 0, 4, 0, 4, 0, 0);
    std::vector<seg> out = segs;
    for (auto &s : out) {  // in inches, each from its lower end
      s = {s.x0 * ux, s.y0 * uy, s.x1 * ux, s.y1 * uy};
      // Turns each stroke so that it starts at its lower end, or at its left end when it is level.
      // Otherwise the same line drawn at 45 and at 225 degrees would compare as different.
      if (s.y1 < s.y0 || (s.y1 == s.y0 && s.x1 < s.x0)) s = {s.x1, s.y1, s.x0, s.y0};
    }
    std::sort(out.begin(), out.end(), [](const seg &a, const seg &b) { return a.y0 + a.x0 < b.y0 + b.x0; });
    return out;
  };
  auto h = lines_of(0, 2);
  ASSERT_GE(h.size(), 2u);
  for (size_t i = 0; i < h.size(); i++) {
    EXPECT_NEAR(h[i].y1, h[i].y0, 1e-4);
    EXPECT_NEAR(std::remainder(h[i].y0, 0.5), 0, 1e-3);  // through the pattern point (0, 0)
    if (i) {
      EXPECT_NEAR(h[i].y0 - h[i - 1].y0, 0.5, 1e-3);
    }
  }
  auto v = lines_of(90, 2);
  ASSERT_GE(v.size(), 2u);
  for (auto &s : v) EXPECT_NEAR(s.x1, s.x0, 1e-3);
  // Angles half a turn apart describe the same set of lines, so after sorting both lists must
  // agree stroke by stroke.
  auto a = lines_of(45, 2), b = lines_of(225, 2);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) {
    EXPECT_NEAR(a[i].x0, b[i].x0, 1e-4);
    EXPECT_NEAR(a[i].y1, b[i].y1, 1e-4);
  }
  // A density of zero or below draws no lines at all.
  for (float d : {0.0f, -1.0f}) EXPECT_TRUE(lines_of(0, d).empty());
  segs.clear();
  grz_shadez(45, 2, 1, 1, 0, 4, 0, 0);  // no width
  EXPECT_TRUE(segs.empty());
}

// Three entries in two columns fill downwards: two in the first column, one in the second. Hence
// the first two labels share an x and the third lies further right. A single plotting string of
// two characters is used character by character and starts over: a, b, a.
TEST_F(Library, LegendColumnsAndCharacters) {
  frame04();
  S_legend(nullptr,
           arglist({singles({1}, "x"), singles({3}, "y"), strings({"one", "two", "six"}, "legend"),
                    singles({2}, "ncol"), strings({"ab"}, "pch")}),
           S_evaluator);
  ASSERT_EQ(text_x.size(), 3u);
  EXPECT_EQ(text_x[0], text_x[1]);
  EXPECT_GT(text_x[2], text_x[0]);
  EXPECT_EQ(pchs, (std::vector<float>{'a', 'b', 'a'}));
  EXPECT_TRUE(only("polygon").size() == 1u);  // the background only: no box samples
  // Cleared between the legends, because these vectors are compared or indexed from the start.
  pchs.clear();
  text_x.clear();
  S_legend(nullptr, arglist({singles({1}, "x"), singles({3}, "y"), strings({"one", "two", "six"}, "legend"),
                             strings({"a", "b"}, "pch")}),
           S_evaluator);
  // Given as two separate strings, the characters do not start over: the third entry gets 'P' and
  // not 'a'. Without a column count the labels stand in one column, so the first and last share an
  // x.
  EXPECT_EQ(pchs, (std::vector<float>{'a', 'b', 'P'}));
  EXPECT_EQ(text_x[0], text_x[2]);
}

TEST_F(Library, StackedBarBlocksAreShadedFromTheirRunningLevels) {
  frame04();
  float h[3] = {2, -1, 3}, space = 0.2f, width = 1, sp, wd, hmin, hmax, pmin, pmax, meanw, mid;
  // Replaces the heights in place by running levels, with separate sums above and below zero: 2,
  // then -1, then 2 + 3 = 5. The bar starts after a space of 0.2 and is 1 wide, so its centre is
  // at 0.7, and 0.2 + 1 + 0.2 gives the upper limit of 1.4.
  grz_barset(h, 3, 1, 1, &space, 1, &width, 1, &sp, &wd, &hmin, &hmax, &pmin, &pmax, &meanw, &mid, 1, 0);
  EXPECT_EQ(std::vector<float>(h, h + 3), (std::vector<float>{2, -1, 5}));
  EXPECT_EQ(hmin, -1);
  EXPECT_EQ(hmax, 5);
  EXPECT_FLOAT_EQ(mid, 0.7f);
  EXPECT_FLOAT_EQ(pmax, 1.4f);
  int64_t black = 0xFF000000;
  float angle[3] = {45, 45, 45}, density[3] = {0, 0, 0};
  // a user range that holds the whole stack
  bgrp_[62] = -2, bgrp_[63] = 6;
  // Expects the running levels that grz_barset left in h, not the raw heights. The blocks then
  // reach from 0 to 2, from 0 to -1 and from 2 to 5. The bar's edges at 0.2 and 1.2 are logged as
  // 0 and 1 after rounding.
  grz_bhtchz(h, 3, 1, &mid, &wd, 0, &black, 1, angle, density);
  auto p = only("polygon");
  ASSERT_EQ(p.size(), 3u);
  // corners (xl, lo), (xr, lo), (xr, hi), rounded
  EXPECT_EQ(p[0].substr(0, 20), "polygon 4: 0,0 1,0 1");
  EXPECT_EQ(p[0].substr(20, 2), ",2");
  EXPECT_EQ(p[1].substr(0, 22), "polygon 4: 0,-1 1,-1 1");
  EXPECT_EQ(p[1].substr(22, 2), ",0");
  EXPECT_EQ(p[2].substr(0, 20), "polygon 4: 0,2 1,2 1");
  EXPECT_EQ(p[2].substr(20, 2), ",5");
}

// The 15 values form a 5 x 3 matrix stored by column, five summary numbers for each box: 1 to 5, 2
// to 6 and 3 to 7. The outlier of 9 belongs to group 2, the middle box, whose centre is at half of
// the 100-unit axis.
TEST_F(Library, AnOutlierStandsAtTheCentreOfItsBox) {
  s_object *m = alcvec(S_MODE_STRUCTURE, 2, S_evaluator);
  s_object *data = singles({1, 2, 3, 4, 5, 2, 3, 4, 5, 6, 3, 4, 5, 6, 7}, ".Data");
  s_object *dim = alcvec(S_MODE_INTEGER, 2, S_evaluator);
  dim->value.Long[0] = 5, dim->value.Long[1] = 3;
  dim->name = const_cast<char *>(make_name(".Dim", S_evaluator)->text);
  m->value.tree[0] = data, m->value.tree[1] = dim;
  m->name = const_cast<char *>(make_name("stats", S_evaluator)->text);
  s_object *z = arglist({m, singles({9}, "out"), singles({2}, "group")});
  z->name = const_cast<char *>(make_name("z", S_evaluator)->text);
  s_object *r = S_bxp(nullptr, arglist({z, no_axes()}), S_evaluator);
  // three boxes of width 1: gap 3/8, scale 100 / (3 + 4 * 3/8)
  double f = 100 / 4.5, g = 0.375 * f;
  ASSERT_EQ(r->length, 3);
  // With f = 22.222 and g = 8.333 the first centre is 8.333 + 11.111 = 19.444, and each further
  // one lies 30.556 to the right, so the second is at 50.
  for (int i = 0; i < 3; i++) EXPECT_NEAR(r->value.Float[i], g + i * (f + g) + f / 2, 1e-3);
  // Guards the call of back() below, which is undefined on an empty vector. The outlier is drawn
  // after the boxes, so its stroke is the last one.
  ASSERT_FALSE(segs.empty());
  const seg &o = segs.back();  // the outlier's line, at its value, across the second box
  EXPECT_EQ(o.y0, 9);
  EXPECT_NEAR((o.x0 + o.x1) / 2, 50, 1e-3);
  EXPECT_NEAR(o.x1 - o.x0, f, 1e-3);
}

namespace {
// Wraps the density in a list tagged "style", the form in which S_pie takes it. The tests pass 0
// for slices drawn as polygons and -1 for a pie that is judged by its labels.
s_object *pie_style(std::initializer_list<float> density) {
  s_object *d = singles(density, "density");
  s_object *st = arglist({d});
  st->name = const_cast<char *>(make_name("style", S_evaluator)->text);
  return st;
}
// Brings an angle from atan2, which may be negative, into the range from 0 to below 360: -90
// degrees becomes 270.
double deg(double a) { return std::fmod(a * 180 / M_PI + 360, 360); }
}  // namespace

// The shares 1, 1 and 2 of a total of 4 take 90, 90 and 180 degrees, counter-clockwise from the
// right. Each polygon begins and ends at the slice's own centre, so the arc runs from point 1 to
// the last but one.
TEST_F(Library, PieSlicesSpanTheirShareOfTheCircleAndMoveOut) {
  S_pie(nullptr, arglist({singles({1, 1, 2}, "x"), pie_style({0})}), S_evaluator);
  ASSERT_EQ(polys.size(), 3u);
  float pinx = bgrp_[54], piny = bgrp_[55];
  // The radius is three eighths of the shorter side of the plot region: 1.5 inches when that side
  // measures 4.
  double r = std::min(pinx, piny) * 0.5 * 0.75;
  double from[3] = {0, 90, 180}, to[3] = {90, 180, 360};
  for (int i = 0; i < 3; i++) {
    auto &p = polys[i];
    auto o = p[0];  // the slice's centre, out by a tenth of the radius along its middle
    double mid = (from[i] + to[i]) / 2 * M_PI / 180;
    EXPECT_NEAR(o.first, 0.1 * r * std::cos(mid), 1e-4);
    EXPECT_NEAR(o.second, 0.1 * r * std::sin(mid), 1e-4);
    auto a = p[1];
    auto b = p[p.size() - 2];  // the last point of the arc, before the closing centre
    EXPECT_NEAR(std::hypot(a.first - o.first, a.second - o.second), r, 1e-4);
    EXPECT_NEAR(deg(std::atan2(a.second - o.second, a.first - o.first)), from[i], 1e-3);
    // The last slice ends at 360 degrees, which deg returns as 0. Then 0 - 360 + 720 = 360 is
    // reduced to 0 and the comparison holds.
    EXPECT_NEAR(std::fmod(deg(std::atan2(b.second - o.second, b.first - o.first)) - to[i] + 720, 360), 0, 1e-3);
  }
}

TEST_F(Library, PieLabelsStandOutsideTheirSlices) {
  S_pie(nullptr, arglist({singles({1, 1, 1, 1, 0}, "x"), strings({"a", "b", "c", "d", "e"}, "names"),
                          pie_style({-1})}),
        S_evaluator);
  ASSERT_EQ(text_x.size(), 4u);  // the zero slice has no label
  // The middles of four equal slices. Labels on the right start at their point (0) and those on
  // the left end there (1). On the left the text is turned by half a circle to stay readable: 135
  // - 180 = -45 and 225 - 180 = 45.
  double want[4] = {45, 135, 225, 315}, adj[4] = {0, 1, 1, 0}, srt[4] = {45, -45, 45, 315};
  for (int i = 0; i < 4; i++) {
    // the label's offset from its slice's centre points along the slice's middle
    double t = want[i] * M_PI / 180;
    float pinx = bgrp_[54], piny = bgrp_[55];
    double r = std::min(pinx, piny) * 0.5 * 0.75;
    // The slice itself is moved out by a tenth of the radius, so that shift is taken off before
    // the direction of the label is measured.
    double dx = text_x[i] - 0.1 * r * std::cos(t), dy = text_y[i] - 0.1 * r * std::sin(t);
    EXPECT_NEAR(deg(std::atan2(dy, dx)), want[i], 1e-3);
    EXPECT_EQ(text_adj[i], adj[i]);
    EXPECT_NEAR(text_srt[i], srt[i], 1e-3);
  }
}

TEST_F(Library, ArcPointsAreCheckedAgainstTheArrays) {
  frame04();
  // Larger than the capacity of 360 announced below. The arc is stored from index 1, so m points
  // reach up to index m and need m + 1 elements.
  float xs[400], ys[400];
  s_int m = 0;
  // The last argument is read as the capacity and overwritten with the number of points, so it
  // must be set again before each call. A radius of 0 yields no points, and even a capacity of 0
  // is then enough.
  grz_gnarcz(0, 0, 0, 0, 90, xs, ys, &m);
  EXPECT_EQ(m, 0);
  m = 360;
  grz_gnarcz(0, 0, 1, 0, 100, xs, ys, &m);
  s_int points = m;  // the points of the arc, at indices 1 .. m
  ASSERT_GT(points, 3);
  // room for the arc and one appended point: capacity points - 1 holds, points - 2 does not,
  // though the whole steps of the arc are only points - 2
  m = points - 1;
  grz_gnarcz(0, 0, 1, 0, 100, xs, ys, &m);
  EXPECT_EQ(m, points);
  Outcome o = run_captured([&] {
    // A local copy holds the capacity for the failing call, so m keeps the count found before.
    s_int c = points - 2;
    grz_gnarcz(0, 0, 1, 0, 100, xs, ys, &c);
  });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "not enough storage for arc segments");
}

TEST_F(Library, PieNeedsItsValuesAndALabelForEach) {
  s_object *labels = alcvec(S_MODE_LIST, 1, S_evaluator);
  labels->value.tree[0] = strings({"a", "b"}, nullptr);
  labels->name = const_cast<char *>(make_name("labels", S_evaluator)->text);
  // The first list has names but no values; the second has three values but a label list with two
  // strings. Both must fail before a slice is drawn.
  for (auto args : {arglist({strings({"a"}, "names")}), arglist({singles({1, 2, 3}, "x"), labels})}) {
    Outcome o = run_captured([&] { S_pie(nullptr, args, S_evaluator); });
    EXPECT_TRUE(o.raised);
  }
  EXPECT_TRUE(polys.empty());
}

// Radii are relative: the largest, 2, is scaled to one inch and 1 becomes half an inch. Half the
// horizontal extent of each polygon is its radius.
TEST_F(Library, CirclesAreSizedInInches) {
  S_symbols(nullptr, arglist({singles({0, 1}, "x"), singles({0, 0}, "y"), singles({1, 2}, "circles"), no_axes()}),
            S_evaluator);
  ASSERT_EQ(polys.size(), 2u);
  double want[2] = {0.5, 1};  // the largest radius measures one inch
  double centre_x[2];
  for (int i = 0; i < 2; i++) {
    float lo = 1e9f, hi = -1e9f;
    for (auto &p : polys[i]) lo = std::min(lo, p.first), hi = std::max(hi, p.first);
    EXPECT_NEAR((hi - lo) / 2, want[i], 1e-3);  // drawn in inches
    centre_x[i] = (hi + lo) / 2;
  }
  // the centres one user unit apart, in inches per unit of the new plot
  EXPECT_NEAR(centre_x[1] - centre_x[0], bgrp_[75], 1e-3);
}

TEST_F(Library, SymbolKindsAndChecks) {
  // "s" is squares: a filled and outlined square of side 1 inch
  S_symbols(nullptr, arglist({singles({0, 1}, "x"), singles({0, 1}, "y"), singles({1, 1}, "s"), no_axes()}),
            S_evaluator);
  ASSERT_EQ(polys.size(), 2u);
  ASSERT_EQ(polys[0].size(), 5u);
  EXPECT_NEAR(polys[0][1].first - polys[0][0].first, 1, 1e-4);
  EXPECT_NEAR(polys[0][1].second - polys[0][2].second, 1, 1e-4);
  // stars with a value above 1 are refused before anything is drawn
  calls.clear();
  // One ray length of 1.2 is enough to refuse the whole call. The log was emptied just before, so
  // even a new frame would show up in it.
  Outcome o = run_captured([] {
    S_symbols(nullptr, arglist({singles({0, 1}, "x"), singles({0, 1}, "y"), singles({0.5f, 1.2f}, "stars")}),
              S_evaluator);
  });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "parameters not properly scaled between 0 and 1");
  EXPECT_TRUE(calls.empty());
}

// A matrix of 1 row and 4 columns is one star with four equal rays, which therefore stand 90
// degrees apart, starting at the right.
TEST_F(Library, StarRaysFollowCounterClockwise) {
  s_object *z = alcvec(S_MODE_STRUCTURE, 2, S_evaluator);
  s_object *data = singles({1, 1, 1, 1}, ".Data");
  s_object *dim = alcvec(S_MODE_INTEGER, 2, S_evaluator);
  dim->value.Long[0] = 1, dim->value.Long[1] = 4;
  dim->name = const_cast<char *>(make_name(".Dim", S_evaluator)->text);
  z->value.tree[0] = data, z->value.tree[1] = dim;
  z->name = const_cast<char *>(make_name("stars", S_evaluator)->text);
  S_symbols(nullptr, arglist({singles({0}, "x"), singles({0}, "y"), z, no_axes()}), S_evaluator);
  ASSERT_EQ(plines.size(), 4u);
  double want[4] = {0, 1.5708, 3.1416, 4.7124};
  for (int j = 0; j < 4; j++) {
    auto &l = plines[j];
    ASSERT_EQ(l.size(), 3u);  // centre, tip, next tip
    double a = std::atan2(l[1].second - l[0].second, l[1].first - l[0].first);
    // Moves negative angles up by a full turn, so that the last ray reads 4.7124 and not -1.5708.
    // The small tolerance keeps a first ray that comes out just below zero from becoming a full
    // turn.
    if (a < -1e-3) a += 2 * M_PI;
    EXPECT_NEAR(a, want[j], 1e-4);
  }
}

namespace {
// Builds an n x m matrix of 0.5, one row per star and one column per ray, tagged "x". na_at counts
// from 0 through the values in column order; the default of -1 matches no element.
s_object *star_data(long n, long m, float na_at = -1) {
  s_object *z = alcvec(S_MODE_STRUCTURE, 2, S_evaluator);
  s_object *data = alcvec(S_MODE_SINGLE, n * m, S_evaluator);
  for (long i = 0; i < n * m; i++) data->value.Float[i] = i == (long)na_at ? sNA : 0.5f;
  data->name = const_cast<char *>(make_name(".Data", S_evaluator)->text);
  s_object *dim = alcvec(S_MODE_INTEGER, 2, S_evaluator);
  dim->value.Long[0] = n, dim->value.Long[1] = m;
  dim->name = const_cast<char *>(make_name(".Dim", S_evaluator)->text);
  z->value.tree[0] = data, z->value.tree[1] = dim;
  z->name = const_cast<char *>(make_name("x", S_evaluator)->text);
  return z;
}
// The stars on each page: pages begin with a clear, each star draws one segment per ray.
std::vector<int> stars_per_page(int rays) {
  std::vector<int> pages;
  int segments = 0;
  for (auto &c : calls) {
    if (c == "clear") {
      // A clear ends the page before it. The one that opens the first page is skipped as nothing
      // precedes it, but a later clear counts even when its page is empty. With four rays, the
      // sequence clear, 16 strokes, clear, 8 strokes gives 4 and 2.
      if (segments || !pages.empty()) pages.push_back(segments / rays);
      segments = 0;
    } else if (c.rfind("segments", 0) == 0) {
      segments++;
    }
  }
  // No clear follows the last page, so it is added here.
  pages.push_back(segments / rays);
  return pages;
}
}  // namespace

// A maximum of 2 stands for a layout of 2 x 2, four stars to a page, so ten stars need pages of 4,
// 4 and 2.
TEST_F(Library, StarsRunOverPagesOfMaxSquaredFigures) {
  bgrp_[22] = 2550;  // a square device
  defltz_();
  calls.clear();
  s_object *head = strings({""}, "head");
  // The vector is cut to length 0, which passes a head argument that holds no string at all.
  head->length = 0;
  S_stars(nullptr, arglist({star_data(10, 4), head, singles({2}, "max")}), S_evaluator);
  auto pages = stars_per_page(4);
  // A page cleared before any star was drawn would count as empty at the front; it is dropped so
  // that only the pages with stars are compared.
  if (!pages.empty() && pages[0] == 0) pages.erase(pages.begin());
  EXPECT_EQ(pages, (std::vector<int>{4, 4, 2}));
}

// Element 2 of the 3 x 4 matrix, counted from 0 down the first column, is the first ray of star 3.
// Values are checked star by star, so the first two stars are already on the page when the error
// is raised.
TEST_F(Library, AMissingStarValueStopsAfterTheStarsBeforeIt) {
  s_object *head = strings({""}, "head");
  head->length = 0;
  Outcome o = run_captured([&] { S_stars(nullptr, arglist({star_data(3, 4, 2), head}), S_evaluator); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "cgrz_stars, NaN value");
  EXPECT_EQ(only("segments").size(), 8u);  // stars 1 and 2, four rays each
}

TEST_F(Library, TheMapDrawsItsOutlinesOnAPlotAtTheMapAspect) {
  s_object *no = alcvec(S_MODE_LOGICAL, 1, S_evaluator);
  no->value.Long[0] = 0;
  no->name = const_cast<char *>(make_name("coast", S_evaluator)->text);
  s_object *yes = alcvec(S_MODE_LOGICAL, 1, S_evaluator);
  yes->value.Long[0] = 1;
  yes->name = const_cast<char *>(make_name("fifty", S_evaluator)->text);
  struct {
    s_object *args;
    // Leaving out the coast takes 73 - 49 = 24 outlines away; asking for fifty adds two.
    size_t outlines;
  } cases[] = {{arglist({}), 73}, {arglist({no}), 49}, {arglist({yes}), 75}};
  for (auto &c : cases) {
    calls.clear();
    S_usa(nullptr, c.args, S_evaluator);
    EXPECT_EQ(only("lines").size(), c.outlines);
    // The limits are read back after the call. They may be wider than the map, because the plot is
    // stretched to keep the aspect, so they are compared with bounds and not with exact values.
    float u[4] = {bgrp_[60], bgrp_[61], bgrp_[62], bgrp_[63]};
    EXPECT_LE(u[0], -130);
    EXPECT_GE(u[1], -65);
    EXPECT_LE(u[2], 24);
    EXPECT_GE(u[3], 50);
    // a degree of longitude is 0.8 of a degree of latitude on the page
    EXPECT_NEAR((bgrp_[54] / (u[1] - u[0])) / (bgrp_[55] / (u[3] - u[2])), 0.8, 1e-4);
  }
  // An x range needs two values; a single one is refused with its own message.
  s_object *bad = singles({1}, "xlim");
  Outcome o = run_captured([&] { S_usa(nullptr, arglist({bad}), S_evaluator); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Bad Xlim");
}

TEST_F(Library, UnshadedBarsHaveNoLegend) {
  // Reuses the matrix builder for three bars of height 0.5 and then swaps the tag, since S_barplot
  // expects "height".
  s_object *h = star_data(3, 1);
  h->name = const_cast<char *>(make_name("height", S_evaluator)->text);
  s_object *r = S_barplot(nullptr,
                          arglist({h, singles({-1}, "density"), strings({"a", "b", "c"}, "legend"), no_axes()}),
                          S_evaluator);
  ASSERT_EQ(r->length, 3);
  // Each bar is 1 wide with a space of 0.2 before it, so the centres are 0.7, 1.9 and 3.1.
  for (int i = 0; i < 3; i++) EXPECT_NEAR(r->value.Float[i], 0.2 * (i + 1) + i + 0.5, 1e-6);
  EXPECT_TRUE(only("polygon").empty());  // no fill, no legend background
  // A legend explains shading. With a density of -1 there is none, so the legend must be left out
  // although its strings were supplied.
  for (const char *t : {"text a", "text b", "text c"}) EXPECT_TRUE(only(t).empty());
  EXPECT_FALSE(only("lines").empty());  // the outlines
}
