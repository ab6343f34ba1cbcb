// The old-style image and brush routines called as S calls them (through the
// old-S bridge), drawing into the recording stand-in.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/olds.h"
#include "core/interface/olds_bridge.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "recorder.h"
#include "../../core/interface/fortran_test_util.h"

namespace {

class OldStyle : public testing::Test {
 protected:
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_init(0, nullptr);
    ev = S_evaluator;
    open_device();
  }
  s_object *num(std::initializer_list<double> v, const char *name = nullptr) {
    s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), ev);
    long i = 0;
    for (double x : v) h->value.Double[i++] = x;
    if (name) h->name = const_cast<char *>(make_name(name, ev)->text);
    return h;
  }
  s_object *chr(const char *s) {
    s_object *h = alcvec(S_MODE_CHARACTER, 1, ev);
    h->value.Char[0] = c_s_cpy(s, ev);
    return h;
  }
  s_object *lgl(bool v, const char *name) {
    s_object *h = alcvec(S_MODE_LOGICAL, 1, ev);
    h->value.Long[0] = v;
    h->name = const_cast<char *>(make_name(name, ev)->text);
    return h;
  }
  /* A numeric matrix by columns. */
  s_object *mat(std::initializer_list<double> v, long nrow, long ncol) {
    s_object *data = num(v);
    data->name = const_cast<char *>(make_name(".Data", ev)->text);
    s_object *dim = alcvec(S_MODE_INTEGER, 2, ev);
    dim->value.Long[0] = nrow, dim->value.Long[1] = ncol;
    dim->name = const_cast<char *>(make_name(".Dim", ev)->text);
    s_object *s = alcvec(S_MODE_STRUCTURE, 2, ev);
    s->value.tree[0] = data, s->value.tree[1] = dim;
    return s;
  }
  s_object *call(const char *routine, std::initializer_list<s_object *> a) {
    s_object *l = alcvec(S_MODE_LIST, (long)a.size() + 1, ev);
    l->value.tree[0] = chr(routine);
    long i = 1;
    for (auto *o : a) l->value.tree[i++] = o;
    ev->_sys_index = 0;
    return call_S_Version2(nullptr, l, ev);
  }
};

TEST_F(OldStyle, ImageSendsCellBoundaries) {
  // three centres 1, 2, 3 give boundaries 0.5 .. 3.5; two y centres 1, 2 give 0.5 .. 2.5
  call("zimage", {num({1, 2, 3}), num({1, 2}), mat({1, 2, 3, 4, 5, 6}, 3, 2), num({2, 5}, "zlim")});
  auto im = of("image");
  ASSERT_EQ(im.size(), 1u);
  ASSERT_EQ(im[0].x.size(), 4u);
  for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(im[0].x[(size_t)i], 0.5f + (float)i);
  ASSERT_EQ(im[0].y.size(), 3u);
  EXPECT_FLOAT_EQ(im[0].y[0], 0.5f);
  EXPECT_FLOAT_EQ(im[0].y[2], 2.5f);
  EXPECT_EQ(im[0].text, "6");
  EXPECT_FLOAT_EQ(im[0].adj, 2 - 10);  // the marker: low - 10
  auto v = of("image values")[0];
  // values outside zlim 2 .. 5 are sent as the marker
  std::vector<float> want = {-8, 2, 3, 4, 5, -8};
  for (size_t i = 0; i < 6; i++) EXPECT_FLOAT_EQ(v.x[i], want[i]);
  // a new plot over the boundaries: user limits 0.5 .. 3.5 in x (style kept as it was)
  EXPECT_EQ(AM(G_PTY), 'm');
}

TEST_F(OldStyle, ImageOfEqualValues) {
  call("zimage", {num({4}), num({0}), mat({7}, 1, 1)});
  auto im = of("image");
  ASSERT_EQ(im.size(), 1u);
  EXPECT_FLOAT_EQ(im[0].x[0], 2);  // a single centre 4: boundaries 2 and 6
  EXPECT_FLOAT_EQ(im[0].x[1], 6);
  EXPECT_FLOAT_EQ(im[0].y[0], -0.5f);  // a single centre 0: -0.5 and 0.5
  EXPECT_FLOAT_EQ(im[0].y[1], 0.5f);
  auto v = of("image values")[0];
  EXPECT_FLOAT_EQ(v.y[0], 6.5f);
  EXPECT_FLOAT_EQ(v.y[1], 7.5f);
  EXPECT_FLOAT_EQ(im[0].adj, -3.5f);
}

TEST_F(OldStyle, BrushReturnsChosenRows) {
  s_object *r = call("zbrush", {mat({1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 0, 1, 2, 3, 4}, 5, 3)});
  ASSERT_EQ(r->mode, S_MODE_INTEGER);
  ASSERT_EQ(r->length, 2);
  EXPECT_EQ(r->value.Long[0], 2);
  EXPECT_EQ(r->value.Long[1], 5);
  auto b = of("brush");
  ASSERT_EQ(b.size(), 1u);
  // columns scaled into -1 .. 1; a constant column (all 5) becomes 0
  EXPECT_FLOAT_EQ(b[0].x[0], -1);
  EXPECT_FLOAT_EQ(b[0].x[4], 1);
  for (int i = 5; i < 10; i++) EXPECT_FLOAT_EQ(b[0].x[(size_t)i], 0);
  // without labels the columns are Var1.. and the rows Case1..
  EXPECT_EQ(b[0].text, "Var1,Var2,Var3,Case1;Case2;Case3;Case4;Case5;");
  EXPECT_EQ(AM(G_NEW), 1);
  EXPECT_EQ(AM(G_ERR), 0);
  EXPECT_FLOAT_EQ(AM(G_CEX), 1);
}

TEST_F(OldStyle, BrushTwoColumnsWithoutSpin) {
  Outcome o = run_captured([&] { call("zbrush", {mat({1, 2, 3, 4}, 2, 2), lgl(true, "spin")}); });
  EXPECT_NE(o.err.find(": data matrix needs at least three columns"), std::string::npos)
      << o.err << "/" << o.out << "/" << last_message();
  EXPECT_TRUE(of("brush").empty());
  call("zbrush", {mat({1, 2, 3, 4}, 2, 2), lgl(false, "spin")});
  EXPECT_EQ(of("brush").size(), 1u);
}

}  // namespace

extern "C" f_int grzset_(const f_int *list, const f_int *return_old);

namespace {

long &Wd(long i) { return olds_word(i); }

TEST_F(OldStyle, ParametersByName) {
  // list(xaxs = "i", bty = "n", mgp = 1:4, zzz = 3, cex = 2) on the old-S stack
  s_object *l = alcvec(S_MODE_LIST, 5, ev);
  s_object *xs = chr("i");
  xs->name = const_cast<char *>(make_name("xaxs", ev)->text);
  s_object *bt = chr("n");
  bt->name = const_cast<char *>(make_name("bty", ev)->text);
  l->value.tree[0] = xs, l->value.tree[1] = bt;
  l->value.tree[2] = num({1, 2, 3, 4}, "mgp");
  l->value.tree[3] = num({3}, "zzz");
  l->value.tree[4] = num({2}, "cex");
  f_int h = make_version2(l, 0, ev);
  float cin = AM(G_CIN + 1);
  const f_int yes = 1;
  f_int old = 0;
  Outcome o = run_captured([&] { old = grzset_(&h, &yes); });
  ASSERT_FALSE(o.raised) << o.err;
  ASSERT_NE(old, 0);  // a work-stack index (it may lie below the stack array)
  EXPECT_EQ(Wd(old + 2), 4);  // four recognised names came back
  EXPECT_EQ(AM(G_XAXS), 105);
  EXPECT_EQ(AM(G_BTY), 110);
  EXPECT_EQ(AM(G_MGP), 1);
  EXPECT_EQ(AM(G_MGP + 2), 3);
  EXPECT_EQ(o.err, "Too many values for parameter mgp; some ignored\n");
  EXPECT_FLOAT_EQ(AM(G_CEX), 2);
  EXPECT_FLOAT_EQ(AM(G_CIN + 1), 2 * cin);
}

}  // namespace
