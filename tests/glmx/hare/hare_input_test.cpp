// Reading the argument list of a hazard-regression fit: covariate records,
// the response with truncation, weights, print switches, step control and
// the refusals a new user meets.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "glmx/hare/hare_data.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/object.h"

namespace {

// The object helpers below allocate through S_evaluator, so every test calls this before building
// arguments. The evaluator is global: the frame list is built only while _Frames is null, and
// later calls in the same process reuse it.
s_evaluator *engine() {
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  if (!ev->_Frames) {
    // The evaluator keeps pointers to these lists after this call returns, so they are allocated
    // under S_FRAME_PERMANENT. The previous setting is held in old and put back below, so that
    // test objects do not inherit the permanent one.
    long old = set_alloc(S_FRAME_PERMANENT, ev);
    ev->_Frames = alcvec(S_MODE_LIST, 8, ev);
    for (long i = 0; i < 8; i++) ev->_Frames->value.tree[i] = alcvec(S_MODE_LIST, 0, ev);
    // The eight slots stay filled, but a length of 0 makes the list start out with no frames in
    // use.
    ev->_Frames->length = 0;
    ev->_no_free_headers_in_any_bucket = alcvec(S_MODE_INTEGER, 8, ev);
    set_alloc(old, ev);
  }
  return ev;
}

// The object points at the text of the name entry and makes no copy of its own. Returning x lets a
// helper name and return an object in one expression.
s_object *name(s_object *x, const char *n) {
  x->name = const_cast<char *>(make_name(n, S_evaluator)->text);
  return x;
}
s_object *dbl(std::vector<double> v, const char *n = nullptr) {
  s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), S_evaluator);
  for (size_t i = 0; i < v.size(); i++) h->value.Double[i] = v[i];
  return n ? name(h, n) : h;
}
s_object *intv(std::vector<long> v, const char *n = nullptr) {
  s_object *h = alcvec(S_MODE_INTEGER, (long)v.size(), S_evaluator);
  for (size_t i = 0; i < v.size(); i++) h->value.Long[i] = v[i];
  return n ? name(h, n) : h;
}
s_object *chr(std::vector<const char *> v, const char *n = nullptr) {
  s_object *h = alcvec(S_MODE_CHARACTER, (long)v.size(), S_evaluator);
  for (size_t i = 0; i < v.size(); i++) h->value.Char[i] = const_cast<char *>(make_name(v[i], S_evaluator)->text);
  return n ? name(h, n) : h;
}
// Only the child pointers are stored, so a part remains shared with whoever built it. The mode
// separates a plain list from a structure whose parts are found by name.
s_object *tree(long mode, std::vector<s_object *> parts, const char *n = nullptr) {
  s_object *h = alcvec(mode, (long)parts.size(), S_evaluator);
  for (size_t i = 0; i < parts.size(); i++) h->value.tree[i] = parts[i];
  return n ? name(h, n) : h;
}
s_object *list(std::vector<s_object *> parts, const char *n = nullptr) {
  return tree(S_MODE_LIST, parts, n);
}
// A "Surv" matrix: .Data by columns and .Dim.
s_object *surv(std::vector<double> cols, long nr, long nc) {
  // The values run down the columns and must number nr * nc. For example, {1, 2, 3, 1, 0, 1} with
  // 3 rows and 2 columns gives the rows (1, 1), (2, 0) and (3, 1).
  return tree(S_MODE_STRUCTURE, {dbl(cols, ".Data"), intv({nr, nc}, ".Dim")});
}

// The 19 arguments with every setting given.
std::vector<s_object *> baseArguments() {
  std::vector<s_object *> a(19, nullptr);
  // An argument that is not given is an object of mode NULL, not a null pointer, and each slot
  // gets its own.
  for (auto &x : a) x = alcvec(S_MODE_NULL, 0, S_evaluator);
  a[0] = list({dbl({0.5, 1.5, 2.5}, "x")});
  a[1] = surv({1, 2, 3, 1, 0, 1}, 3, 2);
  a[8] = intv({6});
  a[12] = dbl({1});
  a[13] = dbl({0.25});
  a[15] = dbl({0});
  a[16] = dbl({1});
  a[17] = dbl({0.2});
  return a;
}

// An empty result means that the arguments were accepted. A refusal comes back as its message,
// copied into the string while the exception is still alive.
std::string read(const std::vector<s_object *> &a, HareData *d, HareModel *m) {
  try {
    getHareData(list(a), d, m);
  } catch (glmxError &e) {
    return e.message;
  }
  return "";
}

TEST(HareInput, ReadsTheArguments) {
  engine();
  auto a = baseArguments();
  // A structure covariate: integer data, settings by exact name.
  s_object *z = tree(S_MODE_STRUCTURE,
                     {intv({1, 2, 2}, ".Data"), intv({3}, "order"), intv({0}, "linearLevel"),
                      intv({4, 5}, "knotsLevel"), intv({7}, "igLevel"), intv({1}, "ordered"),
                      dbl({0.5, 1.5}, "knots"), chr({"factor"}, "stype"), intv({9}, "bogus")},
                     "z");
  // A list of vectors is a covariate that varies along time, one vector per case. Here the first
  // case has two values and the second has one, which gives nValues 2 and caseData counts that
  // start with 2.
  s_object *series = list({dbl({1, 2}), dbl({3})}, "w");
  a[0] = list({dbl({0.5, 1.5, 2.5}, "x"), z, series});
  // Three columns are time, second time and status, so the rows read (1, 4, 1), (2, 5, 3) and (3,
  // 6, 0).
  a[1] = surv({1, 2, 3, 4, 5, 6, 1, 3, 0}, 3, 3);
  a[14] = surv({0.5, 0.1, 0.2, 1, 1, 1}, 3, 2);
  a[2] = intv({2, 1, 4});
  a[4] = intv({0, 1});
  // Values and names are paired by position: penalty 2, stepping 4 and f.add 0.05. The integer and
  // double entries are both accepted.
  a[5] = tree(S_MODE_STRUCTURE, {list({dbl({2}), intv({4}), dbl({0.05})}),
                                  chr({"penalty", "stepping", "f.add"}, ".Names")});
  a[7] = dbl({-0.3, 0.2});
  HareData d{};
  HareModel m{};
  ASSERT_EQ(read(a, &d, &m), "");
  EXPECT_EQ(d.n, 3);
  EXPECT_EQ(d.p, 3);
  HareDataVector *x = d.dataVectors[0], *vz = d.dataVectors[1], *vw = d.dataVectors[2];
  EXPECT_STREQ(x->name, "x");
  EXPECT_EQ(x->nValues, 3);
  EXPECT_EQ(x->data[2], 2.5);
  EXPECT_EQ(x->interpOrder, 2);
  EXPECT_EQ(x->maxKnots, 10000);
  EXPECT_EQ(x->interactions, 2);
  EXPECT_EQ(x->groupId, 1);
  EXPECT_EQ(x->linearLevel, 1);
  EXPECT_STREQ(x->stype, "NULL");
  EXPECT_EQ(vz->number, 1);
  // The data were given as integers 1, 2, 2 and are held as doubles.
  EXPECT_EQ(vz->data[1], 2.0);
  EXPECT_EQ(vz->order, 3);
  EXPECT_EQ(vz->linearLevel, 1);
  ASSERT_EQ(vz->nLevel, 1);  // the later of knotsLevel and igLevel
  EXPECT_EQ(vz->level[0], 7);
  EXPECT_EQ(vz->ordered, 1);
  ASSERT_EQ(vz->nKnots, 2);
  EXPECT_EQ(vz->knots[1], 1.5);
  EXPECT_STREQ(vz->stype, "factor");
  EXPECT_EQ(vw->timeDependent, 1);
  EXPECT_EQ(vw->order, 4);
  EXPECT_STREQ(vw->stype, "ps");
  ASSERT_EQ(vw->nValues, 2);
  EXPECT_EQ(vw->caseData[0].count, 2);
  EXPECT_EQ(vw->caseData[1].values[0], 3);

  HareSurvData *s = d.survData;
  EXPECT_EQ(s->nInterval, 1);
  EXPECT_EQ(s->time[2], 3);
  EXPECT_EQ(s->time2[1], 5);
  EXPECT_EQ(s->status[0], 1);
  EXPECT_EQ(s->status[1], 3);
  EXPECT_EQ(s->truncated, 1);
  EXPECT_EQ(s->truncTime[0], 0.5);
  EXPECT_EQ(s->truncTime2[0], 0);
  // The object's status column holds 1 and the record holds 2. Without a truncation object the
  // stored code is 1, as the defaults test below checks.
  EXPECT_EQ(s->truncStatus[2], 2);

  // Weights are kept as logarithms: 2, 1, 4 become log 2, 0 and log 4. This is why a weight of 0
  // is refused.
  EXPECT_DOUBLE_EQ(d.weights[0], std::log(2.0));
  EXPECT_EQ(d.weights[1], 0);
  EXPECT_EQ(d.frequencies[2], 1.0);
  EXPECT_EQ(m.printLevel[1], 1);
  EXPECT_EQ(m.printLevel[7], 0);  // beyond the given vector
  EXPECT_EQ(m.penalty, 2);
  EXPECT_EQ(m.stepping, 4);
  EXPECT_EQ(m.fAdd, 0.05);
  // No f.drop was among the step control names, so this is the default.
  EXPECT_EQ(m.fDrop, 100);
  // The dimension follows from the number of starting coefficients, two here. Without them beta
  // stays null and dim is 0.
  EXPECT_EQ(m.dim, 2);
  EXPECT_EQ(m.beta[0], -0.3);
  EXPECT_EQ(m.maxDim, 6);
  EXPECT_EQ(d.gaussAdapt, 1);
  EXPECT_EQ(m.minDis, 0.25);
  EXPECT_EQ(m.allpoint, 0);
  EXPECT_EQ(m.usedeltazero, 1);
  // The argument was 0.2, and the switch holds a whole number, 0.
  EXPECT_EQ(m.atdata, 0);
}

TEST(HareInput, DefaultsWithoutOptionalArguments) {
  engine();
  HareData d{};
  HareModel m{};
  ASSERT_EQ(read(baseArguments(), &d, &m), "");
  EXPECT_EQ(d.survData->truncated, 0);
  EXPECT_EQ(d.survData->truncStatus[0], 1);
  EXPECT_EQ(d.survData->time2[0], 0);
  EXPECT_EQ(d.survData->status[1], 0);
  EXPECT_EQ(m.stepping, 3);
  EXPECT_EQ(m.fAdd, 0.1);
  EXPECT_EQ(m.adjBicHare, 0);
  EXPECT_EQ(m.beta, nullptr);
  EXPECT_EQ(m.dim, 0);
  // The print argument has mode NULL here, so the whole array must be cleared, not just a leading
  // part.
  for (long i = 0; i < kHarePrintLevels; i++) EXPECT_EQ(m.printLevel[i], 0);
}

TEST(HareInput, Refusals) {
  engine();
  struct Case {
    int position;
    s_object *value;
    const char *message;
  };
  // Each row replaces one argument of a valid set, and the message must match in full. The first
  // shows that maxDim is looked up by type: the double 6 is refused where the base arguments pass
  // the integer 6.
  const Case cases[] = {
      {8, dbl({6}), "did not find maxDim"},
      {2, dbl({1, 0, 2}), "The subject weights must be positive"},
      {2, dbl({1, 2}), "The subject weights must have one value per observation"},
      {3, dbl({1, 2}), "The frequencies must have one value per observation"},
      {5, tree(S_MODE_STRUCTURE, {list({dbl({2}), intv({1})}), chr({"penalty", "steping"}, ".Names")}),
       "stepControl option not found"},
      {5, dbl({1}), "stepControl object must be a list."},
      {1, dbl({1, 2}), "No valid class \"Surv\" object found."},
      {14, dbl({1, 2, 3}), "No valid class \"Surv\" truncatio0n object found."},
      {14, surv({1, 2, 1, 1}, 2, 2), "The truncation object must have one row per observation"},
      {0, list({list({}, "e")}), "Data structure not recognized."},
      {0, list({chr({"a"}, "c")}), "Internal data structure is not recognized"},
      {12, alcvec(S_MODE_NULL, 0, S_evaluator), "did not find gaussAdapt"},
      {17, alcvec(S_MODE_NULL, 0, S_evaluator), "did not find atdata"},
  };
  for (const Case &c : cases) {
    // A fresh argument list and zeroed records for each case keep one refusal from affecting the
    // next.
    auto a = baseArguments();
    a[c.position] = c.value;
    HareData d{};
    HareModel m{};
    EXPECT_EQ(read(a, &d, &m), c.message) << c.position;
  }
}

TEST(HareInput, DataNodeLookup) {
  engine();
  s_object *i = intv({1, 2});
  s_object *c = getDoubleDataNode(i, "v", S_MODE_NUMERIC);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->mode, S_MODE_NUMERIC);
  EXPECT_EQ(c->value.Double[1], 2.0);
  // When the mode already matches, the very same object comes back. The numeric request above had
  // to produce a converted one.
  EXPECT_EQ(getDoubleDataNode(i, "v", S_MODE_INTEGER), i);
  // An empty vector yields a null pointer and no exception, so a caller has to test the result.
  EXPECT_EQ(getDoubleDataNode(dbl({}), "v", S_MODE_NUMERIC), nullptr);
  s_object *st = tree(S_MODE_STRUCTURE, {intv({3}, ".Data"), intv({1, 1}, ".Dim")});
  EXPECT_EQ(getDoubleDataNode(st, ".Data", S_MODE_NUMERIC)->value.Double[0], 3.0);
  try {
    // The part is found but holds characters, which gives a type error. The list further down has
    // no part of the requested name and fails with a different message.
    getDoubleDataNode(tree(S_MODE_STRUCTURE, {chr({"a"}, ".Data")}), ".Data", S_MODE_NUMERIC);
    ADD_FAILURE();
  } catch (glmxError &e) {
    EXPECT_STREQ(e.message, "attribute .Data is not of the correct type.");
  }
  try {
    getDoubleDataNode(list({dbl({1}, "other")}), ".Data", S_MODE_NUMERIC);
    ADD_FAILURE();
  } catch (glmxError &e) {
    EXPECT_STREQ(e.message, "Data vector is not of mode double");
  }
}

}  // namespace
