// .C and .Fortran marshalling through S_interface, with argument objects
// made by alcvec and the fixture libraries built by the test.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/loader.h"
#include "core/interface/marshal.h"
#include "core/interface/registry.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/refcount.h"
#include "fixture_libs.h"
#include "fortran_test_util.h"

namespace {
// Sends engine objects through S_interface as .C and .Fortran arguments and checks what comes
// back: data changed in place or copied, special values refused, strings, structures and coerced
// classes. Small builders make the vectors, dotC packs them with the control values into one list,
// and Libs keeps the fixture libraries open for the length of a test. They share one evaluator,
// fetched through a helper that runs S_init each time, so S_init has to tolerate repeated calls.
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}

s_object *num(std::vector<double> v) {
  s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), engine());
  for (size_t i = 0; i < v.size(); i++) h->value.Double[i] = v[i];
  return h;
}
s_object *ints(std::vector<long> v) {
  s_object *h = alcvec(S_MODE_INTEGER, (long)v.size(), engine());
  for (size_t i = 0; i < v.size(); i++) h->value.Long[i] = v[i];
  return h;
}
s_object *lgl(std::vector<long> v) {
  s_object *h = ints(v);
  // Logicals use the same long cells as integers, so changing the mode is enough.
  h->mode = S_MODE_LOGICAL;
  return h;
}
s_object *chr(std::vector<const char *> v) {
  s_object *h = alcvec(S_MODE_CHARACTER, (long)v.size(), engine());
  for (size_t i = 0; i < v.size(); i++) h->value.Char[i] = c_s_cpy(v[i], engine());
  return h;
}

// A field left null makes dotC supply the default: an empty logical for naok and copy, 0 for
// special, an empty character vector for classes.
struct Controls {
  s_object *naok = nullptr, *special = nullptr, *copy = nullptr, *classes = nullptr;
};

// Calls .C (kind 2) or .Fortran (kind 1) the way the S functions build the list.
s_object *dotC(long kind, const char *routine, std::vector<s_object *> a, Controls c = {}) {
  s_evaluator *ev = engine();
  long n = (long)a.size();
  // Cell 0 holds the routine name, cells 1 to n the arguments and the last four the controls in
  // fixed order. With two arguments that makes seven cells, with the controls in 3 to 6.
  s_object *args = alcvec(S_MODE_LIST, n + 5, ev);
  args->value.tree[0] = chr({routine});
  for (long i = 0; i < n; i++) args->value.tree[i + 1] = a[i];
  args->value.tree[n + 1] = c.naok ? c.naok : lgl({});
  args->value.tree[n + 2] = c.special ? c.special : num({0});
  args->value.tree[n + 3] = c.copy ? c.copy : lgl({});
  args->value.tree[n + 4] = c.classes ? c.classes : chr({});
  // The kind is passed nowhere else, so the index has to be set before each call.
  ev->_sys_index = (int)S_INTERFACE_OP(kind, 0);
  return S_interface(nullptr, args, ev);
}

// Opens both libraries for one test and closes them in the destructor, which also runs when an
// ASSERT returns early. The pointers stay null if the build failed, so tests assert on them first.
struct Libs {
  dl_library *c = nullptr, *f = nullptr;
  Libs() {
    auto &l = FixtureLibs::get();
    if (!l.ok) return;
    engine();
    c = dl_open_library(l.c1.c_str(), nullptr, 1, nullptr);
    f = dl_open_library(l.ftn.c_str(), nullptr, 1, nullptr);
  }
  ~Libs() {
    if (c) dl_close_library(c, nullptr);
    if (f) dl_close_library(f, nullptr);
  }
};
}  // namespace

TEST(DotC, UnsharedChangesInPlaceSharedIsCopied) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  s_evaluator *ev = engine();
  s_object *x = num({1, 2, 3});
  // Kept to tell a change in place from a copy with equal values.
  double *data = x->value.Double;
  s_object *r = dotC(2, "fixfun", {x, ints({3})});
  EXPECT_EQ(r->length, 2);
  EXPECT_EQ(r->value.tree[0]->value.Double, data);   // the same data, not a copy
  EXPECT_EQ(x->value.Double[2], 6);

  // the same vector held by two variables is copied first
  s_object *y = num({1, 2, 3});
  // A count of 2 is what marks the vector as shared; the call must leave that count as it found
  // it.
  set_ref_count(y, 2, ev);
  r = dotC(2, "fixfun", {y, ints({3})});
  EXPECT_EQ(y->value.Double[2], 3);
  EXPECT_EQ(r->value.tree[0]->value.Double[2], 6);
  EXPECT_EQ(get_ref_count(y, ev), 2);

  // copy = FALSE: no copy even when shared
  Controls c;
  c.copy = lgl({0});
  r = dotC(2, "fixfun", {y, ints({3})}, c);
  // The copying call above left 3 here, so 6 shows that this call doubled the shared vector
  // itself.
  EXPECT_EQ(y->value.Double[2], 6);
  EXPECT_EQ(r->value.tree[0], y);
}

TEST(DotC, ArgumentCountsAndLimits) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  std::vector<s_object *> a;
  for (int i = 0; i < 128; i++) a.push_back(ints({0}));
  s_object *r = dotC(2, "touch128", a);
  // Each argument receives its own position, so a shifted or lost argument shows up at its index.
  for (int i = 0; i < 128; i++) EXPECT_EQ(r->value.tree[i]->value.Long[0], i + 1);
  a.push_back(ints({0}));
  // touch129 does not exist, and with no count recorded for that name the failed lookup is what
  // gets reported.
  Outcome o = run_captured([&] { dotC(2, "touch129", a); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "\"touch129\" is not a symbol in the load table");
  o = run_captured([&] { dotC(2, "touch128", a); });
  EXPECT_TRUE(o.raised);
  // The count recorded by the first call is compared before the limit of 128 is looked at. Only
  // after the records are cleared does the same call reach the limit message.
  EXPECT_EQ(last_message(), "C routine \"touch128\" called with 129 arguments, previously called with 128");
  s_clear_entry_points();
  o = run_captured([&] { dotC(2, "touch128", a); });
  EXPECT_EQ(last_message(), "Sorry, no more than 128 arguments allowed in dynamic call");
}

TEST(DotC, MissingNaNAndInfinite) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  double na;
  uint64_t bits = 0x7fffffff7fffffffull;
  // NA is a NaN with one particular bit pattern, so it is copied in as bits. Tests for NaN alone
  // could not tell the two apart.
  std::memcpy(&na, &bits, 8);
  Outcome o = run_captured([&] { dotC(2, "fixfun", {num({1, na}), ints({2})}); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "subroutine fixfun: Missing values in argument 1");

  Controls c;
  c.naok = lgl({1});
  s_object *r = dotC(2, "fixfun", {num({1, na}), ints({2})}, c);   // an NA alone passes
  EXPECT_EQ(r->value.tree[0]->value.Double[0], 2);
  o = run_captured([&] { dotC(2, "fixfun", {num({NAN, 1, NAN, NAN}), ints({4})}, c); });
  // Only the NaN values are counted, 3 of the 4 elements.
  EXPECT_EQ(last_message(), "subroutine fixfun: 3 NaN value(s) in argument 1");
  o = run_captured([&] { dotC(2, "fixfun", {num({INFINITY}), ints({1})}, c); });
  EXPECT_EQ(last_message(), "subroutine fixfun: 1 Inf value(s) in argument 1");
  // An infinite control lets infinities through but still stops NaN, as the call after the next
  // shows; the value 1 further down lets both through.
  c.special = num({INFINITY});
  r = dotC(2, "fixfun", {num({INFINITY}), ints({1})}, c);
  EXPECT_TRUE(std::isinf(r->value.tree[0]->value.Double[0]));
  o = run_captured([&] { dotC(2, "fixfun", {num({NAN}), ints({1})}, c); });
  EXPECT_EQ(last_message(), "subroutine fixfun: 1 NaN value(s) in argument 1");
  c.special = num({1});
  r = dotC(2, "fixfun", {num({NAN, INFINITY}), ints({2})}, c);
  EXPECT_EQ(r->length, 2);
  // The control value is checked as well: NaN is refused here although the argument is clean.
  c.special = num({NAN});
  o = run_captured([&] { dotC(2, "fixfun", {num({1}), ints({1})}, c); });
  EXPECT_EQ(last_message(), "Missing value where number needed");
}

// Clean double vectors skip the NA, NaN and Inf checks after one quick
// pass; a special value must be found wherever it sits in a long vector
// (first, middle, the last of an odd length, beside another), and the
// extremes of the finite doubles must pass.
TEST(DotC, SpecialValuesAnywhereInLongVectors) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  double na;
  uint64_t bits = 0x7fffffff7fffffffull;
  std::memcpy(&na, &bits, 8);
  const long len = 37;
  // Without naok, NaN is reported as missing just like NA, whereas an infinity gets its own count
  // either way. With naok, NA passes and NaN is counted.
  struct {
    std::vector<long> at;
    double value;
    bool naok;
    const char *message;
  } cases[] = {
      {{0}, NAN, true, "subroutine fixfun: 1 NaN value(s) in argument 1"},
      {{18}, -NAN, true, "subroutine fixfun: 1 NaN value(s) in argument 1"},
      {{36}, NAN, true, "subroutine fixfun: 1 NaN value(s) in argument 1"},
      {{35, 36}, INFINITY, true, "subroutine fixfun: 2 Inf value(s) in argument 1"},
      {{1}, -INFINITY, false, "subroutine fixfun: 1 Inf value(s) in argument 1"},
      {{36}, na, false, "subroutine fixfun: Missing values in argument 1"},
      {{17}, NAN, false, "subroutine fixfun: Missing values in argument 1"},
      {{5}, INFINITY, true, "subroutine fixfun: 1 Inf value(s) in argument 1"},
      {{31}, -INFINITY, true, "subroutine fixfun: 1 Inf value(s) in argument 1"},
      {{32}, NAN, true, "subroutine fixfun: 1 NaN value(s) in argument 1"},
      {{7, 30}, NAN, true, "subroutine fixfun: 2 NaN value(s) in argument 1"},
  };
  for (auto &k : cases) {
    std::vector<double> v(len, 0.5);
    for (long a : k.at) v[a] = k.value;
    Controls c;
    if (k.naok) c.naok = lgl({1});
    // The routine is told to work on 3 elements, but the checks must cover all 37, so a bad value
    // at index 36 still stops the call.
    Outcome o = run_captured([&] { dotC(2, "fixfun", {num(v), ints({3})}, c); });
    EXPECT_TRUE(o.raised) << k.message;
    EXPECT_EQ(last_message(), k.message);
  }
  // An NA alone passes with NAOK; the extremes of the doubles always pass.
  Controls c;
  c.naok = lgl({1});
  std::vector<double> v(len, 1.0);
  v[36] = na;
  s_object *r = dotC(2, "fixfun", {num(v), ints({3})}, c);
  EXPECT_EQ(r->value.tree[0]->value.Double[0], 2);
  // DBL_MIN / 4 and -1e-320 are subnormal. No naok is set for these values, so the strict checks
  // have to accept them.
  std::vector<double> ends = {DBL_MAX, -DBL_MAX, DBL_MIN / 4, -0.0, DBL_MIN, 1e308, -1e-320};
  r = dotC(2, "fixfun", {num(ends), ints({3})});
  // Special values are refused on the way in only; an infinity produced by the routine is
  // returned.
  EXPECT_EQ(r->value.tree[0]->value.Double[0], INFINITY);  // DBL_MAX doubled by the routine
  // The length passed is 3, so element 6 is not doubled and must come back exactly, not flushed to
  // zero.
  EXPECT_EQ(r->value.tree[0]->value.Double[6], -1e-320);
}

TEST(DotC, CharacterAndStrings) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  s_object *r = dotC(2, "nchars", {chr({"ab", "cde"}), ints({2}), ints({0})});
  // 2 characters of ab plus 3 of cde, written by the routine into its third argument.
  EXPECT_EQ(r->value.tree[2]->value.Long[0], 5);
  r = dotC(2, "own_strings", {chr({"x"})});
  // The routine puts its own string into the cell, and the result has to show that one and not the
  // x passed in.
  EXPECT_STREQ(r->value.tree[0]->value.Char[0], "from the routine");
  // a character vector of the session frame gets engine copies of the routine's strings
  s_evaluator *ev = engine();
  // set_alloc returns the frame in use before; it is restored right after the string is made, so
  // later objects do not land in the session frame.
  long old = set_alloc(S_FRAME_SESSION, ev);
  s_object *s = chr({"y"});
  set_alloc(old, ev);
  r = dotC(2, "own_strings", {s});
  EXPECT_STREQ(r->value.tree[0]->value.Char[0], "from the routine");
}

TEST(DotFortran, IntegersStringsAndChecks) {
  Libs libs;
  ASSERT_NE(libs.f, nullptr);
  // The plain name is enough here: for kind 1 the Fortran symbol is derived on the way.
  s_object *r = dotC(1, "fsum", {num({1, 2, 3.5}), ints({3}), num({0})});
  EXPECT_EQ(r->value.tree[2]->value.Double[0], 6.5);
  r = dotC(1, "fbig", {ints({5000000000L})});
  EXPECT_EQ(r->value.tree[0]->value.Long[0], 20000000000L);
  r = dotC(1, "fstrlen", {chr({"hello"}), chr({"abc"}), ints({0}), ints({0})});
  // The list holds no lengths; the marshalling adds the hidden ones, so 5 and 3 show that each
  // string got its own.
  EXPECT_EQ(r->value.tree[2]->value.Long[0], 5);
  EXPECT_EQ(r->value.tree[3]->value.Long[0], 3);
  // More than one string is a warning, not an error. The call goes ahead with "four" alone, hence
  // the length 4.
  Outcome o = run_captured([&] {
    s_object *rr = dotC(1, "fstrlen", {chr({"four", "other"}), chr({"z"}), ints({0}), ints({0})});
    EXPECT_EQ(rr->value.tree[2]->value.Long[0], 4);
  });
  EXPECT_FALSE(o.raised);
  EXPECT_NE(o.err.find("Only passing first element of vector of strings to Fortran subroutine"), std::string::npos);

  o = run_captured([&] { dotC(1, "fbig", {alcvec(S_MODE_LIST, 1, engine())}); });
  EXPECT_EQ(last_message(), "subroutine fbig: Argument 1 is not a Fortran mode");
  // An empty vector is refused, as it has no element whose address could be passed.
  o = run_captured([&] { dotC(1, "fbig", {ints({})}); });
  EXPECT_EQ(last_message(), "subroutine fbig: Argument 1 has zero length");
}

TEST(DotC, ErrorInsideTheRoutineUnwinds) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  s_object *flag = ints({0});
  Outcome o = run_captured([&] { dotC(2, "raise_error", {flag}); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "raised from compiled code with 1");
  // The flag is not shared, so the routine wrote into the object itself, and the change survives
  // the unwinding.
  EXPECT_EQ(flag->value.Long[0], 1);
}

TEST(DotC, StructureArgumentPassesItsData) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  s_evaluator *ev = engine();
  s_object *m = alcvec(S_MODE_STRUCTURE, 2, ev);
  // The routine gets the first component only. The result is again a structure, with the data
  // doubled (4 becomes 8) and the dimensions unchanged.
  m->value.tree[0] = num({1, 2, 3, 4});
  m->value.tree[1] = ints({2, 2});
  s_object *r = dotC(2, "fixfun", {m, ints({4})});
  s_object *back = r->value.tree[0];
  EXPECT_EQ(back->mode, S_MODE_STRUCTURE);
  EXPECT_EQ(back->value.tree[0]->value.Double[3], 8);
  EXPECT_EQ(back->value.tree[1]->value.Long[1], 2);
}

TEST(DotC, DeclaredClassesCoerce) {
  Libs libs;
  ASSERT_NE(libs.c, nullptr);
  // Other tests call fixfun too, and what they registered would otherwise carry over into this
  // one.
  s_clear_entry_points();
  Controls c;
  c.classes = chr({"double", "integer"});
  s_object *x = ints({1, 2, 3});
  s_object *r = dotC(2, "fixfun", {x, ints({3})}, c);
  s_object *got = r->value.tree[0];
  EXPECT_EQ(got->mode, S_MODE_NUMERIC);
  EXPECT_EQ(got->value.Double[2], 6);
  // Coercion builds a new numeric vector for the routine, so the doubling reaches the result only.
  EXPECT_EQ(x->value.Long[2], 3);   // the integer argument itself is untouched
  c.classes = chr({"double"});
  Outcome o = run_captured([&] { dotC(2, "fixfun", {num({1}), ints({1})}, c); });
  // One class for two arguments is an error; it is not reused for the second.
  EXPECT_EQ(last_message(), "Supplied 1 classes for routine \"fixfun\", not 2, the number of arguments registered");
}
