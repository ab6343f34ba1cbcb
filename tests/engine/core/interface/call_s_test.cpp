// call_S: compiled code calling S functions.  The evaluator is replaced by a
// small stand-in that recognises a few test functions by name, so the data
// handling and the unwinding through compiled frames can be checked.
#include <cstring>
#include <string>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/call_s.h"
#include "core/interface/loader.h"
#include "core/interface/marshal.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "fixture_libs.h"
#include "fortran_test_util.h"

// Declared ahead, outside the unnamed namespace, because fake_eval uses it while its definition
// comes after the namespace closes; inside the namespace this line would declare a different
// function.
s_object *alc_name_for_test(s_evaluator *ev);

namespace {
// Each helper fetches the evaluator through here, so S_init runs many times in one test. The tests
// depend on a repeated S_init leaving the objects made earlier usable.
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}

// The function object has no body: its tag sits in the name field, where fake_eval reads it back
// to choose a behaviour. A tag that fake_eval doesn't list acts as a function that fails.
s_object *function(const char *tag) {
  s_object *f = New_vector(engine());
  f->mode = S_MODE_FUNCTION;
  f->name = c_s_cpy(tag, engine());
  return f;
}

// Takes its length from the list, so numeric({1, 2, 4}) gives a vector of length 3.
s_object *numeric(std::initializer_list<double> v) {
  s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), engine());
  long i = 0;
  for (double x : v) h->value.Double[i++] = x;
  return h;
}

// The stand-in evaluator: what each test function returns for its arguments.
s_object *fake_eval(s_object *call, s_evaluator *ev) {
  // A call holds the function in tree[0] and its arguments from tree[1] on, so call->length is one
  // more than the number of arguments.
  std::string tag = call->value.tree[0]->name;
  if (tag == "sum") {
    // Reads the data as doubles without looking at the mode, so "sum" may only be called with a
    // numeric first argument.
    s_object *x = call->value.tree[1];
    double s = 0;
    for (long i = 0; i < x->length; i++) s += x->value.Double[i];
    return numeric({s});
  }
  if (tag == "pair") {
    s_object *l = alcvec(S_MODE_LIST, 2, ev);
    l->value.tree[0] = numeric({1, 2});
    l->value.tree[1] = numeric({3});
    return l;
  }
  if (tag == "null") return alcvec(S_MODE_NULL, 0, ev);
  if (tag == "symbol") return alc_name_for_test(ev);
  if (tag == "names") {   // the names its arguments came with, as one string
    std::string all;
    // Each argument adds its name and a semicolon, and one without a name adds the semicolon
    // alone. The position of a name therefore shows: two arguments with only the second named
    // "scale" give ";scale;".
    for (long i = 1; i < call->length; i++) all += std::string(call->value.tree[i]->name ? call->value.tree[i]->name : "") + ";";
    s_object *c = alcvec(S_MODE_CHARACTER, 1, ev);
    c->value.Char[0] = c_s_cpy(all.c_str(), ev);
    return c;
  }
  // Reached by tags not handled above, such as "fail". S_error leaves by unwinding, so no value is
  // returned from here.
  S_error("failure inside the S function");
}

// Puts fake_eval in place for the life of the object and restores the previous evaluator in the
// destructor, so that it also comes back when an ASSERT returns early or an exception unwinds.
// Each test declares it before its first call_S.
struct FakeEvaluator {
  call_S_evaluator old;
  FakeEvaluator() : old(call_S_set_evaluator(fake_eval)) {}
  ~FakeEvaluator() { call_S_set_evaluator(old); }
};
}  // namespace

// Builds an object of mode NAME, which is neither simple data nor a list; the Refusals test uses
// it as a result that call_S must turn down. The object points at the text owned by the name
// table, so that text must not be changed through it.
s_object *alc_name_for_test(s_evaluator *ev) {
  s_object *h = New_vector(ev);
  h->mode = S_MODE_NAME;
  h->value.name = const_cast<char *>(make_name("x", ev)->text);
  return h;
}

// One double vector goes in and one comes back: 1 + 2 + 3 + 4 + 5.5 = 15.5. The result is read
// through res[0] before cleanup_call_S is given the object that call_S returned.
TEST(CallS, NumericArgumentAndResult) {
  FakeEvaluator fe;
  double x[5] = {1, 2, 3, 4, 5.5};
  void *data[1] = {x};
  char mode[] = "double";
  char *modes[1] = {mode};
  s_int len[1] = {5};
  void *res[1] = {nullptr};
  s_object *r = call_S(function("sum"), 1, data, modes, len, nullptr, 1, res);
  ASSERT_NE(res[0], nullptr);
  EXPECT_EQ(static_cast<double *>(res[0])[0], 15.5);
  cleanup_call_S(r);
}

TEST(CallS, ListResultAndEmptySlots) {
  FakeEvaluator fe;
  // The third slot starts with a non-null address on purpose. The list has only two components, so
  // finding null there afterwards shows that call_S itself cleared the slot left over.
  void *res[3] = {nullptr, nullptr, &res};
  call_S(function("pair"), 0, nullptr, nullptr, nullptr, nullptr, 3, res);
  EXPECT_EQ(static_cast<double *>(res[0])[1], 2);
  EXPECT_EQ(static_cast<double *>(res[1])[0], 3);
  EXPECT_EQ(res[2], nullptr);
}

// Each refusal is recognised by its message, and nearly the same call is also made in an accepted
// form where there is one, to show where the limit lies.
TEST(CallS, Refusals) {
  FakeEvaluator fe;
  void *res[1];
  Outcome o = run_captured([&] { call_S(function("null"), 0, nullptr, nullptr, nullptr, nullptr, 1, res); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Invalid returned data (mode NULL) in call to S");
  // The same NULL result is accepted once the caller asks for 0 results, since no slot has to be
  // filled.
  o = run_captured([&] { call_S(function("null"), 0, nullptr, nullptr, nullptr, nullptr, 0, res); });
  EXPECT_FALSE(o.raised);
  o = run_captured([&] { call_S(function("symbol"), 0, nullptr, nullptr, nullptr, nullptr, 1, res); });
  EXPECT_EQ(last_message(), "Function used in call to S must return simple data or a list");

  s_object *notfun = numeric({1});
  o = run_captured([&] { call_S(notfun, 0, nullptr, nullptr, nullptr, nullptr, 0, res); });
  EXPECT_EQ(last_message(), "First argument in call to S is not a function");

  double x = 1;
  void *data[2] = {&x, &x};
  char nul[] = "NULL", dbl[] = "double", bogus[] = "nosuchmode";
  char *m1[2] = {nul, dbl};
  // Mode NULL goes with length 0 only: {0, 1} passes, while {1, 1} below is refused for its first
  // argument.
  s_int len0[2] = {0, 1};
  o = run_captured([&] { call_S(function("names"), 2, data, m1, len0, nullptr, 1, res); });
  EXPECT_FALSE(o.raised);
  s_int len1[2] = {1, 1};
  o = run_captured([&] { call_S(function("names"), 2, data, m1, len1, nullptr, 1, res); });
  EXPECT_EQ(last_message(), "Can't have length>0 for mode NULL in call to S");
  // Arguments are counted from 1 in the messages, so the unknown mode at index 1 is reported as
  // argument 2.
  char *m2[2] = {dbl, bogus};
  o = run_captured([&] { call_S(function("names"), 2, data, m2, len1, nullptr, 1, res); });
  EXPECT_EQ(last_message(), "Mode for argument 2 in call to S not known");
  s_int lneg[2] = {1, -1};
  char *m3[2] = {dbl, dbl};
  o = run_captured([&] { call_S(function("names"), 2, data, m3, lneg, nullptr, 1, res); });
  EXPECT_EQ(last_message(), "Negative length for argument 2 in call to S");
  // A null data pointer is refused here with length 1 given for it.
  void *nodata[2] = {&x, nullptr};
  o = run_captured([&] { call_S(function("names"), 2, nodata, m3, len1, nullptr, 1, res); });
  EXPECT_EQ(last_message(), "Null pointer to argument in call to S");
}

TEST(CallS, NamedSecondArgumentOnly) {
  FakeEvaluator fe;
  double x = 1, y = 2;
  void *data[2] = {&x, &y};
  char dbl[] = "double", nm[] = "scale";
  char *modes[2] = {dbl, dbl};
  // A null entry in the names array leaves that argument without a name, and the names after it
  // keep their positions.
  char *names[2] = {nullptr, nm};
  s_int len[2] = {1, 1};
  void *res[1];
  call_S(function("names"), 2, data, modes, len, names, 1, res);
  EXPECT_STREQ(static_cast<char **>(res[0])[0], ";scale;");
}

// Goes the whole way round: S_interface calls the compiled routine cb_call, which calls back into
// S through call_S and reaches fake_eval. An error raised there has to unwind through the compiled
// frame, so the library stays open until both runs are over.
TEST(CallS, FromACompiledRoutineAndErrorsUnwindThroughIt) {
  FakeEvaluator fe;
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  s_evaluator *ev = engine();
  dl_library *lib = dl_open_library(libs.c1.c_str(), nullptr, 1, ev);
  ASSERT_NE(lib, nullptr);
  auto run = [&](const char *tag) {
    s_object *fl = alcvec(S_MODE_LIST, 1, ev);
    fl->value.tree[0] = function(tag);
    s_object *n = alcvec(S_MODE_INTEGER, 1, ev);
    n->value.Long[0] = 3;
    // Nine slots: the routine's name, its four arguments in tree[1] to tree[4], and four further
    // values in tree[5] to tree[8].
    s_object *args = alcvec(S_MODE_LIST, 4 + 5, ev);
    s_object *name = alcvec(S_MODE_CHARACTER, 1, ev);
    name->value.Char[0] = c_s_cpy("cb_call", ev);
    args->value.tree[0] = name;
    args->value.tree[1] = fl;
    args->value.tree[2] = numeric({1, 2, 4});
    args->value.tree[3] = n;
    args->value.tree[4] = numeric({0});
    args->value.tree[5] = alcvec(S_MODE_LOGICAL, 0, ev);
    args->value.tree[6] = numeric({0});
    args->value.tree[7] = alcvec(S_MODE_LOGICAL, 0, ev);
    args->value.tree[8] = alcvec(S_MODE_CHARACTER, 0, ev);
    // The operation is handed over in the evaluator and not as an argument, so it has to be set
    // before S_interface runs.
    ev->_sys_index = (int)S_INTERFACE_OP(2, 0);
    return args;
  };
  s_object *args = run("sum");
  s_object *r = S_interface(nullptr, args, ev);
  // The result list holds the routine's arguments without its name, so args' tree[4] comes back as
  // tree[3]. The sum is 1 + 2 + 4 = 7.
  EXPECT_EQ(r->value.tree[3]->value.Double[0], 7);
  args = run("fail");
  // A call that raises returns no result list, so the output vector is kept at hand beforehand. It
  // starts at 0; the -1 read later shows that the routine wrote into this very vector.
  s_object *out = args->value.tree[4];
  Outcome o = run_captured([&] { S_interface(nullptr, args, ev); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "failure inside the S function");
  EXPECT_EQ(out->value.Double[0], -1);   // the routine stopped where it called S
  dl_close_library(lib, ev);
}
