// Bar and pie charts called as S calls them, drawing into the recording
// stand-in: the bars of heights 1, 3, 2 on one base (each of width 1 after a
// space of 0.2), and the slices of a pie
// of 1, 2, 3 spanning 60, 120 and 180 degrees.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <utility>

#include "../grz/recorder.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/olds_bridge.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/parse/trees.h"

namespace {

class Charts : public testing::Test {
 protected:
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_init(0, nullptr);
    ev = S_evaluator;
    open_device();
    rec.clear();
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
  s_object *chr(const char *s) {
    s_object *h = alcvec(S_MODE_CHARACTER, 1, ev);
    h->value.Char[0] = c_s_cpy(s, ev);
    return h;
  }
  s_object *list(std::initializer_list<s_object *> a, const char *name = nullptr) {
    s_object *l = alcvec(S_MODE_LIST, (long)a.size(), ev);
    long i = 0;
    for (auto *o : a) l->value.tree[i++] = o;
    return named(l, name);
  }
  s_object *call(const char *routine, const char *name, std::initializer_list<s_object *> a) {
    s_object *l = alcvec(S_MODE_LIST, (long)a.size() + 1, ev);
    l->value.tree[0] = chr(routine);
    long i = 1;
    for (auto *o : a) l->value.tree[i++] = o;
    s_object *c = alcvec(S_MODE_CALL, 1, ev);
    c->value.tree[0] = alc_name(name, ev);
    ev->_sys_index = 0;
    return call_S_Version2(c, l, ev);
  }
};

TEST_F(Charts, ThreeBarsOnOneBase) {
  call("zbarpl", "barplot", {num({1, 3, 2}), list({num({1}, "width")}), list({num({0.2}, "space")})});
  // horizontal lines: the base 0 across, and a top at each bar's height over its width
  std::set<std::pair<int, int>> tops;  // (height, left edge in tenths)
  bool base = false;
  for (auto &p : rec) {
    if (p.op != "lines" && p.op != "segs") continue;
    if (p.x.size() != 2 || std::fabs(p.y[0] - p.y[1]) > 1e-5) continue;
    float lo = std::min(p.x[0], p.x[1]), hi = std::max(p.x[0], p.x[1]);
    if (std::fabs(p.y[0]) < 1e-5 && lo < 0.01f && hi > 3.79f) base = true;
    if (p.y[0] > 0.5f && std::fabs(hi - lo - 1) < 1e-4)
      tops.insert({(int)std::lround(p.y[0]), (int)std::lround(lo * 10)});
  }
  EXPECT_TRUE(base);
  std::set<std::pair<int, int>> want = {{1, 2}, {3, 14}, {2, 26}};
  EXPECT_EQ(tops, want);
}

TEST_F(Charts, PieSlicesByShare) {
  call("zpie", "pie", {num({1, 2, 3}), list({num({0.5}, "size"), num({2, 3, 4}, "col")}, "style")});
  std::vector<double> spans;
  for (auto &p : of("poly")) {
    // the arc: the points away from the centre, in order
    std::vector<double> a;
    for (size_t i = 0; i < p.x.size(); i++)
      if (std::hypot(p.x[i], p.y[i]) > 1e-3) a.push_back(std::atan2(p.y[i], p.x[i]) * 180 / M_PI);
    ASSERT_GE(a.size(), 2u);
    double s = 0;
    for (size_t i = 1; i < a.size(); i++) {
      double d = a[i] - a[i - 1];
      if (d < -180) d += 360;
      if (d > 180) d -= 360;
      s += d;
    }
    spans.push_back(std::fabs(s));
  }
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_NEAR(spans[0], 60, 0.5);
  EXPECT_NEAR(spans[1], 120, 0.5);
  EXPECT_NEAR(spans[2], 180, 0.5);
}

}  // namespace
