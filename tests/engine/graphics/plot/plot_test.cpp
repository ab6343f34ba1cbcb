// The old-style plotting routines called as S calls them (through the old-S
// bridge, with their S-level call names), drawing into the recording
// stand-in of the device primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>

#include "../grz/recorder.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/olds.h"
#include "core/interface/olds_bridge.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/parse/trees.h"

extern "C" f_int ztext_(f_int *w);
extern "C" void pltfit_(const float *row, const f_int *nrow, const float *col, const f_int *ncol, const float *grand,
                        const float *w, const float *resid, const f_int *ldr, const float *cut, float *seg,
                        const f_int *cap, f_int *nseg, f_int *nlines);

namespace {

class Plot : public testing::Test {
 protected:
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_init(0, nullptr);
    ev = S_evaluator;
    open_device();
  }
  s_object *named(s_object *h, const char *name) {
    if (name) h->name = const_cast<char *>(make_name(name, ev)->text);
    return h;
  }
  s_object *num(std::initializer_list<double> v, const char *name = nullptr) {
    s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), ev);
    long i = 0;
    for (double x : v) h->value.Double[i++] = x;
    return named(h, name);
  }
  s_object *seq(long from, long to, const char *name = nullptr) {
    s_object *h = alcvec(S_MODE_NUMERIC, to - from + 1, ev);
    for (long i = from; i <= to; i++) h->value.Double[i - from] = (double)i;
    return named(h, name);
  }
  s_object *chr(std::initializer_list<const char *> v, const char *name = nullptr) {
    s_object *h = alcvec(S_MODE_CHARACTER, (long)v.size(), ev);
    long i = 0;
    for (auto s : v) h->value.Char[i++] = c_s_cpy(s, ev);
    return named(h, name);
  }
  s_object *mat(const std::vector<double> &v, long nrow, long ncol) {
    s_object *data = alcvec(S_MODE_NUMERIC, (long)v.size(), ev);
    for (size_t i = 0; i < v.size(); i++) data->value.Double[i] = v[i];
    named(data, ".Data");
    s_object *dim = alcvec(S_MODE_INTEGER, 2, ev);
    dim->value.Long[0] = nrow, dim->value.Long[1] = ncol;
    named(dim, ".Dim");
    s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
    s->value.tree[0] = data, s->value.tree[1] = dim;
    return s;
  }
  /* Calls routine "z<routine>" under the S-level call name. */
  s_object *call(const char *routine, const char *name, std::initializer_list<s_object *> a) {
    s_object *l = alcvec(S_MODE_LIST, (long)a.size() + 1, ev);
    l->value.tree[0] = chr({routine});
    long i = 1;
    for (auto *o : a) l->value.tree[i++] = o;
    s_object *c = alcvec(S_MODE_CALL, 1, ev);
    c->value.tree[0] = alc_name(name, ev);
    ev->_sys_index = 0;
    return call_S_Version2(c, l, ev);
  }
  /* The primitives receive user coordinates. */
  float ux(float d) { return d; }
  float uy(float d) { return d; }
  std::vector<Prim> texts() { return of("text"); }
};

TEST_F(Plot, OneToTenWithTitle) {
  call("zplot", "plot", {seq(1, 10), chr({"T"}, "main")});
  std::vector<float> px, py;
  for (auto &p : of("points")) {
    EXPECT_EQ(p.text, "O");
    px.insert(px.end(), p.x.begin(), p.x.end());
    py.insert(py.end(), p.y.begin(), p.y.end());
  }
  ASSERT_EQ(px.size(), 10u);
  for (size_t i = 0; i < 10; i++) {
    EXPECT_NEAR(ux(px[i]), (float)(i + 1), 1e-3);
    EXPECT_NEAR(uy(py[i]), (float)(i + 1), 1e-3);
  }
  // rising from lower left to upper right, in device coordinates too
  EXPECT_LT(px[0], px[9]);
  EXPECT_LT(py[0], py[9]);
  // the title: centred over the plot, above its top edge
  bool title = false;
  float top = AM(G_USR + 3), mid = (AM(G_USR) + AM(G_USR + 1)) / 2;
  for (auto &t : texts())
    if (t.text == "T") {
      title = true;
      EXPECT_NEAR(t.x[0], mid, 1e-3);
      EXPECT_GT(t.y[0], top);
      EXPECT_FLOAT_EQ(t.adj, 0.5f);
    }
  EXPECT_TRUE(title);
  // numeric tick labels on both axes: "2", "4", ... "10" at least once each
  int labels = 0;
  for (auto &t : texts())
    if (t.text == "2" || t.text == "10") labels++;
  EXPECT_GE(labels, 4);
}

TEST_F(Plot, SeriesPlottedAgainstItsTimes) {
  // a series of five values with start 1990, end 1991, frequency 4
  s_object *data = num({5, 3, 4, 1, 2}, ".Data");
  s_object *tsp = num({1990, 1991, 4}, ".Tsp");
  s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
  s->value.tree[0] = data, s->value.tree[1] = tsp;
  call("zplot", "plot", {s});
  std::vector<float> px;
  for (auto &p : of("points")) px.insert(px.end(), p.x.begin(), p.x.end());
  ASSERT_EQ(px.size(), 5u);
  const float want[5] = {1990, 1990.25f, 1990.5f, 1990.75f, 1991};
  for (size_t i = 0; i < 5; i++) EXPECT_FLOAT_EQ(ux(px[i]), want[i]);
  EXPECT_EQ(px[4], 1991.0f);  // the last time is the series' end, set exactly
}

TEST_F(Plot, LogAxesByLetters) {
  call("zplot", "plot", {seq(1, 10), seq(1, 10), chr({"yx"}, "log")});
  EXPECT_EQ((int)AM(G_XAXT), 'l');
  EXPECT_EQ((int)AM(G_YAXT), 'l');
  // user coordinates are log10 of the data: 1 .. 10 lie within 0 .. 1
  EXPECT_LE(AM(G_USR), 0.0f);
  EXPECT_GE(AM(G_USR + 1), 1.0f);
  call("zplot", "plot", {seq(1, 10), seq(1, 10), chr({"z"}, "log")});
  EXPECT_EQ((int)AM(G_XAXT), 's');
  EXPECT_EQ((int)AM(G_YAXT), 's');
}

TEST_F(Plot, MatplotMarksColumnsAndRestores) {
  AM(G_PCH) = 'O', AM(G_LTY) = 1, AM(G_COL) = 1;
  std::vector<double> m(30);
  for (int i = 0; i < 30; i++) m[(size_t)i] = i % 10 + 10 * (i / 10);
  call("zmatpl", "matplot", {seq(1, 10), mat(m, 10, 3)});
  auto pts = of("points");
  std::string marks;
  std::vector<float> cols;
  for (auto &p : pts) {
    if (marks.empty() || marks.back() != p.text[0]) marks += p.text, cols.push_back(p.col);
  }
  EXPECT_EQ(marks, "123");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0], 1);
  EXPECT_EQ(cols[1], 2);
  EXPECT_EQ(cols[2], 3);
  EXPECT_EQ(AM(G_PCH), 'O');
  EXPECT_EQ(AM(G_LTY), 1);
  EXPECT_EQ(AM(G_COL), 1);
}

TEST_F(Plot, TextColoursTakenInRotation) {
  call("zplot", "plot", {seq(1, 3), chr({"n"}, "type")});
  rec.clear();
  call("ztext", "text", {seq(1, 3), seq(1, 3), num({2, 3}, "col")});
  auto t = texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].text, "1");
  EXPECT_EQ(t[2].text, "3");
  EXPECT_EQ(t[0].col, 2);
  EXPECT_EQ(t[1].col, 3);
  EXPECT_EQ(t[2].col, 2);
  EXPECT_EQ(AM(G_COL), 1);
}

TEST_F(Plot, TextRefusesAnEmptyRotation) {
  // The bridge never passes an empty vector from S; a directory made by hand can hold one.
  s_object *l = alcvec(S_MODE_LIST, 3, ev);
  l->value.tree[0] = seq(1, 3);
  l->value.tree[1] = seq(1, 3);
  l->value.tree[2] = num({2}, "col");
  l->name = const_cast<char *>(make_name("text", ev)->text);
  f_int top = make_version2(l, 0, ev);
  f_int dir = olds_word(top + 3);
  olds_word(dir + 4 * 3 + 4 + 2) = 0;  // the col entry: length 0
  testing::internal::CaptureStderr();
  f_int r = ztext_(&dir);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 3);
  EXPECT_NE(err.find("Error in text: col has length 0"), std::string::npos);
}

TEST_F(Plot, AxisSortsPositionsWithTheirLabels) {
  call("zplot", "plot", {seq(1, 3), chr({"n"}, "type"), chr({"n"}, "xaxt"), chr({"n"}, "yaxt")});
  rec.clear();
  call("zaxis", "axis", {num({1}), num({3, 1, 2}, "at"), chr({"c", "a", "b"}, "labels")});
  std::vector<Prim> labels;
  for (auto &t : texts())
    if (t.text == "a" || t.text == "b" || t.text == "c") labels.push_back(t);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "a");
  EXPECT_EQ(labels[1].text, "b");
  EXPECT_EQ(labels[2].text, "c");
  for (int i = 0; i < 3; i++) EXPECT_NEAR(ux(labels[(size_t)i].x[0]), (float)(i + 1), 1e-3);
}

TEST_F(Plot, LegendDealsRowsToColumns) {
  call("zplot", "plot", {seq(1, 10), chr({"n"}, "type")});
  rec.clear();
  call("zlegen", "legend", {num({2}), num({9}), chr({"a", "b", "c", "d", "e"}), num({2}, "ncol")});
  std::vector<Prim> t;
  for (auto &p : texts())
    if (p.text.size() == 1 && p.text[0] >= 'a' && p.text[0] <= 'e') t.push_back(p);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_FLOAT_EQ(t[0].x[0], t[1].x[0]);
  EXPECT_FLOAT_EQ(t[0].x[0], t[2].x[0]);
  EXPECT_FLOAT_EQ(t[3].x[0], t[4].x[0]);
  EXPECT_GT(t[3].x[0], t[0].x[0]);
  // rows of the second column start again at the top
  EXPECT_FLOAT_EQ(t[3].y[0], t[0].y[0]);
  EXPECT_GT(t[0].y[0], t[2].y[0]);
}

TEST_F(Plot, PolygonRunsTakeColoursInRotation) {
  call("zplot", "plot", {seq(0, 7), chr({"n"}, "type")});
  rec.clear();
  s_object *x = num({1, 2, 3, 0, 4, 5, 6}), *y = num({1, 3, 1, 0, 1, 3, 1});
  set_na(&x->value.Double[3], S_MODE_NUMERIC, ev);
  set_na(&y->value.Double[3], S_MODE_NUMERIC, ev);
  call("zpolyg", "polygon", {x, y, num({2, 3}, "col")});
  auto polys = of("poly");
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].col, 2);
  EXPECT_EQ(polys[1].col, 3);
  EXPECT_EQ(polys[0].x.size(), 3u);
  EXPECT_NEAR(ux(polys[1].x[0]), 4, 1e-3);
  EXPECT_EQ(AM(G_COL), 1);
  // a two-point run takes the first colour and draws nothing
  rec.clear();
  s_object *x2 = num({1, 2, 0, 4, 5, 6}), *y2 = num({1, 3, 0, 1, 3, 1});
  set_na(&x2->value.Double[2], S_MODE_NUMERIC, ev);
  set_na(&y2->value.Double[2], S_MODE_NUMERIC, ev);
  call("zpolyg", "polygon", {x2, y2, num({2, 3}, "col")});
  polys = of("poly");
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].col, 3);
}

TEST_F(Plot, SegmentsAndArrows) {
  call("zplot", "plot", {seq(0, 3), chr({"n"}, "type")});
  rec.clear();
  call("zsegme", "segments", {num({0}), num({0}), seq(1, 3), num({1})});
  auto s = of("segs");
  ASSERT_EQ(s.size(), 3u);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(ux(s[(size_t)i].x[0]), 0, 1e-3);
    EXPECT_NEAR(uy(s[(size_t)i].y[0]), 0, 1e-3);
    EXPECT_NEAR(ux(s[(size_t)i].x[1]), (float)(i + 1), 1e-3);
    EXPECT_NEAR(uy(s[(size_t)i].y[1]), 1, 1e-3);
  }
  rec.clear();
  float usr[4] = {AM(G_USR), AM(G_USR + 1), AM(G_USR + 2), AM(G_USR + 3)};
  call("zsegme", "arrows", {num({1}), num({1}), num({1}), num({1})});
  EXPECT_TRUE(rec.empty());
  call("zsegme", "arrows", {num({0}), num({0}), num({2}), num({2})});
  EXPECT_FALSE(rec.empty());
  for (int i = 0; i < 4; i++) EXPECT_EQ(AM(G_USR + i), usr[i]);
}

TEST_F(Plot, InlineColourPutBackOnErrorAndInterrupt) {
  AM(G_COL) = 1;
  EXPECT_THROW(call("zplot", "plot", {seq(1, 3), num({4}, "col"), chr({"q"}, "type")}), s_unwind);
  EXPECT_EQ(AM(G_COL), 1);
  // an error in the chained axes call puts back what plot set
  EXPECT_THROW(call("zplot", "plot", {seq(1, 3), num({4}, "col"), num({1}, "main")}), s_unwind);
  EXPECT_EQ(AM(G_COL), 1);
  last_signal = 2;
  testing::internal::CaptureStderr();
  EXPECT_THROW(call("zplot", "plot", {seq(1, 3), num({5}, "col"), chr({"q"}, "type")}), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  last_signal = 0;
  EXPECT_EQ(AM(G_COL), 1);
  EXPECT_EQ(err.find("Error in plot"), std::string::npos);
}

TEST_F(Plot, ImageChainsToAxes) {
  AM(G_COL) = 1;
  call("zimage", "image", {num({1, 2, 3}), num({1, 2}), mat({1, 2, 3, 4, 5, 6}, 3, 2), chr({"T"}, "main"),
                           num({4}, "col")});
  EXPECT_EQ(of("image").size(), 1u);
  bool title = false;
  int both = 0;  // 2.5 lies within 0.5 .. 3.5 and 0.5 .. 2.5: one label on each axis
  for (auto &t : texts()) {
    if (t.text == "T") title = true;
    if (t.text == "2.5") both++;
  }
  EXPECT_TRUE(title);
  EXPECT_EQ(both, 2);
  EXPECT_EQ(AM(G_COL), 1);  // set in-line by image, put back by axes
  // added to a plot: no axes and no titles
  rec.clear();
  testing::internal::CaptureStderr();
  EXPECT_THROW(call("zimage", "image", {num({1, 2, 3}), num({1, 2}), mat({1, 2, 3, 4, 5, 6}, 3, 2),
                                        chr({"T"}, "xlab"), num({1}, "add")}),
               s_unwind);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Invalid argument name: xlab"), std::string::npos);
  EXPECT_TRUE(texts().empty());
}

TEST_F(Plot, FitSegmentsWorkedByHand) {
  // rows -1, 0, 1; columns -2, 2; grand 10; no product term; cut-off 1
  const float row[3] = {-1, 0, 1}, col[2] = {-2, 2}, grand = 10, w = 0, cut = 1;
  const float resid[6] = {0.1f, -3, 0, 0, 2.5f, -0.1f};
  const f_int nr = 3, nc = 2, ldr = 3, cap = 3 + 2 + 6;
  float seg[4 * 11];
  f_int nseg, nlines;
  pltfit_(row, &nr, col, &nc, &grand, &w, resid, &ldr, &cut, seg, &cap, &nseg, &nlines);
  ASSERT_EQ(nlines, 5);
  ASSERT_EQ(nseg, 7);
  // x1, x2, y1, y2 of each segment: two column lines, three row lines, then the
  // residuals -3 (row 2, column 1) and 2.5 (row 2, column 2)
  const float want[7][4] = {{1, 3, 7, 9},   {-3, -1, 11, 13}, {1, -3, 7, 11}, {2, -2, 8, 12},
                            {3, -1, 9, 13}, {2, 2, 8, 5},     {-2, -2, 12, 14.5f}};
  for (int k = 0; k < 7; k++)
    for (int c = 0; c < 4; c++) EXPECT_FLOAT_EQ(seg[k + c * cap], want[k][c]) << k << " " << c;
  // with a product term: the fitted value r + c + w r c + g lies at y - x = 2 c (1 + w r) + g on its line
  const float r1[1] = {2}, c1[1] = {1}, w1 = 0.5f, g1 = 0, none = -1;
  const f_int one = 1, cap1 = 2;
  float s1[8];
  pltfit_(r1, &one, c1, &one, &g1, &w1, resid, &one, &none, s1, &cap1, &nseg, &nlines);
  ASSERT_EQ(nseg, 2);
  EXPECT_FLOAT_EQ(s1[0], 0);      // x = r - c (1 + w r) = 2 - 2
  EXPECT_FLOAT_EQ(s1[0 + 4], 4);  // y = r + c (1 + w r) + g = 2 + 2: the fitted value 2 + 1 + 1
}

}  // namespace
