// The .Call entry s_dqrls, called from C++ with objects made by alcvec.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "linpack_numpy_tables.h"
#include "linpack_test_util.h"
#include "stats/linalg/s_dqrls.h"

using namespace lt;

namespace {

s_evaluator *engine() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!ev->_Frames) {
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    ev->_Frames = alcvec(S_MODE_LIST, 8, ev);
    for (long i = 0; i < 8; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
    ev->_Frames->length = 0;
    ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, 8, ev);
    set_alloc(old, ev);
  }
  return ev;
}

s_object *numeric(const Mat &v, s_evaluator *ev) {
  s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), ev);
  for (size_t i = 0; i < v.size(); i++) h->value.Double[i] = v[i];
  return h;
}

// A matrix: a structure holding its data and a ".Dim" component.
s_object *matrix(s_object *data, long nr, long nc, s_evaluator *ev) {
  s_object *m = alcvec(S_MODE_STRUCTURE, 2, ev);
  data->name = const_cast<char *>(make_name(".Data", ev)->text);
  s_object *dim = alcvec(S_MODE_INTEGER, 2, ev);
  dim->value.Long[0] = nr;
  dim->value.Long[1] = nc;
  dim->name = const_cast<char *>(make_name(".Dim", ev)->text);
  m->value.tree[0] = data;
  m->value.tree[1] = dim;
  return m;
}

Mat doubles(s_object *h) { return Mat(h->value.Double, h->value.Double + h->length); }
std::vector<s_int> ints(s_object *h) { return std::vector<s_int>(h->value.Long, h->value.Long + h->length); }

std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s(m);
  std::free(m);
  return s;
}

}  // namespace

TEST(SDqrls, RankDeficientModelGivesTheList) {
  s_evaluator *ev = engine();
  // cbind(1, 1:5, 2 * (1:5)) as an integer matrix: converted to double.
  s_object *xd = alcvec(S_MODE_INTEGER, 15, ev);
  for (long i = 0; i < 5; i++) {
    xd->value.Long[i] = 1;
    xd->value.Long[5 + i] = i + 1;
    xd->value.Long[10 + i] = 2 * (i + 1);
  }
  s_object *x = matrix(xd, 5, 3, ev);
  s_object *y = numeric(from(rd_y, 5), ev), *tol = numeric({1e-7}, ev);
  s_object *r = s_dqrls(x, y, tol);
  ASSERT_EQ(r->mode, S_MODE_LIST);
  ASSERT_EQ(r->length, 8);
  s_object **c = r->value.tree;
  EXPECT_EQ(ints(c[7]), (std::vector<s_int>{2}));
  EXPECT_EQ(ints(c[1]), (std::vector<s_int>{1, 2, 3}));
  EXPECT_EQ(c[6], tol);
  // Component 1 keeps x's attributes, its data now double and the factor.
  ASSERT_EQ(c[0]->mode, S_MODE_STRUCTURE);
  EXPECT_EQ(c[0]->value.tree[1]->value.Long[1], 3);
  s_object *f = c[0]->value.tree[0];
  EXPECT_EQ(f->mode, S_MODE_NUMERIC);
  EXPECT_NEAR(f->value.Double[0], -std::sqrt(5.0), 1e-15);
  Mat coef = doubles(c[3]);
  EXPECT_LT(reldiff(Mat(coef.begin(), coef.begin() + 2), from(rd_coef, 2)), 1e-12);
  EXPECT_EQ(coef[2], 0.0);
  EXPECT_LT(reldiff(doubles(c[4]), from(rd_resid, 5)), 1e-12);
  EXPECT_LT(reldiff(doubles(c[5]), from(rd_effects, 5)), 1e-12);
  EXPECT_EQ(c[2]->length, 3);
  EXPECT_EQ(c[2]->value.Double[2], 0.0);
}

TEST(SDqrls, PlainVectorAndRankZero) {
  s_evaluator *ev = engine();
  // A plain vector is one column: y = 2x exactly.
  s_object *x = numeric({1, 2, 3}, ev);
  s_object *r = s_dqrls(x, numeric({2, 4, 6}, ev), numeric({1e-7}, ev));
  EXPECT_EQ(r->value.tree[7]->value.Long[0], 1);
  EXPECT_NEAR(r->value.tree[3]->value.Double[0], 2.0, 1e-15);
  EXPECT_EQ(r->value.tree[0], x);  // written in place: x is not bound to a frame
  // Rank 0: coefficients, residuals and effects come back as zeros.
  s_object *r0 = s_dqrls(numeric({0, 0}, ev), numeric({1, 2}, ev), numeric({1e-7}, ev));
  EXPECT_EQ(r0->value.tree[7]->value.Long[0], 0);
  EXPECT_EQ(doubles(r0->value.tree[4]), (Mat{0, 0}));
  EXPECT_EQ(doubles(r0->value.tree[5]), (Mat{0, 0}));
  EXPECT_EQ(doubles(r0->value.tree[3]), (Mat{0}));
}

TEST(SDqrls, BadArgumentsAreRefused) {
  s_evaluator *ev = engine();
  s_object *chr = alcvec(S_MODE_CHARACTER, 2, ev);
  EXPECT_THROW(s_dqrls(chr, numeric({1, 2}, ev), numeric({1e-7}, ev)), s_unwind);
  EXPECT_EQ(last_message(), "x not numeric in .Call('s_dqrls')");
  // y with other rows than x.
  s_object *x = matrix(numeric({1, 2, 3, 4, 5, 6}, ev), 3, 2, ev);
  EXPECT_THROW(s_dqrls(x, numeric({1, 2}, ev), numeric({1e-7}, ev)), s_unwind);
  EXPECT_EQ(last_message(), "y must have as many rows as x in .Call('s_dqrls')");
  // Empty tol.
  EXPECT_THROW(s_dqrls(x, numeric({1, 2, 3}, ev), alcvec(S_MODE_NUMERIC, 0, ev)), s_unwind);
  EXPECT_NE(last_message().find("tol"), std::string::npos);
  // .Dim that does not match the data.
  s_object *bad = matrix(numeric({1, 2, 3}, ev), 2, 2, ev);
  EXPECT_THROW(s_dqrls(bad, numeric({1, 2}, ev), numeric({1e-7}, ev)), s_unwind);
}

TEST(SDqrls, IntegerResponsesAndProtectedX) {
  s_evaluator *ev = engine();
  s_object *y = alcvec(S_MODE_INTEGER, 3, ev), *tol = alcvec(S_MODE_INTEGER, 1, ev);
  for (long i = 0; i < 3; i++) y->value.Long[i] = 3 * (i + 1);
  tol->value.Long[0] = 0;
  // x bound to a frame: the factor goes into a copy, x keeps its data.
  s_object *x = numeric({1, 2, 3}, ev);
  x->frame = ev->_Frames->value.tree[0];
  s_object *r = s_dqrls(x, y, tol);
  EXPECT_NE(r->value.tree[0], x);
  EXPECT_EQ(doubles(x), (Mat{1, 2, 3}));
  EXPECT_NEAR(r->value.tree[3]->value.Double[0], 3.0, 1e-15);
  EXPECT_NEAR(r->value.tree[0]->value.Double[0], -std::sqrt(14.0), 1e-14);
  x->frame = nullptr;
}
