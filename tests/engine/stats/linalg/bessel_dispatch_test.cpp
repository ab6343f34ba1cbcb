// Tests of S_internal_amos_bessel called as the evaluator calls internal
// routines, with argument vectors made by alcvec (no S evaluator runs here).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "stats/linalg/bessel_dispatch.h"

namespace {

// Drives S_internal_amos_bessel with hand-built argument lists, as the evaluator would. The
// fixture starts the evaluator and offers builders for vectors; call assembles the four arguments,
// and real and error_of wrap it to return plain values or the error text. The tests go from values
// at the edges of the domain through missing values, scaling and recycling to errors and the
// attributes of the result. Missing results are told apart by kind: 1 for NA, 2 for NaN.
class BesselDispatch : public testing::Test {
 protected:
  s_evaluator *ev = nullptr;
  void SetUp() override {
    S_init(0, nullptr);
    ev = S_evaluator;
  }
  s_object *num(std::vector<double> v) {
    s_object *o = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.Double[i] = v[i];
    return o;
  }
  s_object *cpx(std::vector<std::pair<double, double>> v) {
    s_object *o = alcvec(S_MODE_COMPLEX, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.Complex[i] = {v[i].first, v[i].second};
    return o;
  }
  s_object *ints(std::vector<s_int> v) {
    s_object *o = alcvec(S_MODE_INTEGER, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.Long[i] = v[i];
    return o;
  }
  s_object *named(s_object *o, const char *name) {
    o->name = const_cast<char *>(make_name(name, ev)->text);
    return o;
  }
  s_object *structure(s_object *data, std::vector<s_object *> attrs) {
    s_object *s = alcvec(S_MODE_STRUCTURE, 1 + static_cast<long>(attrs.size()), ev);
    s->value.tree[0] = named(data, ".Data");
    for (size_t i = 0; i < attrs.size(); i++) s->value.tree[1 + i] = attrs[i];
    return s;
  }
  // STRING_VECTOR makes a vector of one string, so the strings are built one at a time and their
  // pointers are gathered in o.
  s_object *strings(std::vector<const char *> v) {
    s_object *o = alcvec(S_MODE_CHARACTER, static_cast<long>(v.size()), ev);
    for (size_t i = 0; i < v.size(); i++) o->value.Char[i] = STRING_VECTOR(v[i], ev)->value.Char[0];
    return o;
  }
  // The routine reads its arguments by position: x, the order, the scaling flag, then the kind as
  // a string.
  s_object *call(s_object *x, s_object *nu, bool scaled, const char *kind) {
    s_object *args = alcvec(S_MODE_LIST, 4, ev);
    args->value.tree[0] = x;
    args->value.tree[1] = nu;
    args->value.tree[2] = S_LOGICAL_VECTOR(scaled ? 1 : 0, ev);
    args->value.tree[3] = STRING_VECTOR(kind, ev);
    return S_internal_amos_bessel(nullptr, args, ev);
  }
  std::vector<double> real(s_object *x, s_object *nu, const char *kind, bool scaled = false) {
    s_object *r = call(x, nu, scaled, kind);
    // An ASSERT cannot be used in a function that returns a value, so a wrong mode is recorded and
    // the copy below still runs.
    EXPECT_EQ(r->mode, S_MODE_NUMERIC);
    return std::vector<double>(r->value.Double, r->value.Double + r->length);
  }
  // Ordinary numbers and infinities give 0; test_na is asked only when the value is some NaN.
  int kind_of(double v) { return std::isnan(v) ? test_na(&v, S_MODE_NUMERIC, ev) : 0; }
  // Errors arrive as a thrown s_unwind, and the text is fetched afterwards from the last message.
  // If nothing is thrown the result is empty, so a search in it finds nothing and the caller's
  // EXPECT_NE fails.
  std::string error_of(std::vector<s_object *> args) {
    s_object *list = alcvec(S_MODE_LIST, static_cast<long>(args.size()), ev);
    for (size_t i = 0; i < args.size(); i++) list->value.tree[i] = args[i];
    try {
      S_internal_amos_bessel(nullptr, list, ev);
    } catch (const s_unwind &) {
      char *msg = nullptr;
      get_last_message(&msg);
      // The text is copied before the buffer is released, and a null message becomes an empty
      // string.
      std::string s = msg ? msg : "";
      std::free(msg);
      return s;
    }
    return "";
  }
};

TEST_F(BesselDispatch, ZeroNegativeAndRange) {
  // At x = 0 the singular kinds give a signed infinity instead of a missing value: K goes to +Inf,
  // Y to -Inf.
  EXPECT_EQ(real(num({0}), num({0}), "K")[0], INFINITY);
  EXPECT_EQ(real(num({0}), num({1.5}), "Y")[0], -INFINITY);
  EXPECT_EQ(real(num({0, 0}), num({0, 2}), "I"), (std::vector<double>{1, 0}));
  EXPECT_EQ(real(num({0, 0}), num({0, 2}), "J"), (std::vector<double>{1, 0}));
  for (const char *k : {"I", "J", "K", "Y"}) {
    // A negative x, a negative order and an x beyond the range give NaN for all four kinds,
    // without raising an error.
    EXPECT_EQ(kind_of(real(num({-1}), num({2}), k)[0]), 2) << k;
    EXPECT_EQ(kind_of(real(num({1}), num({-0.5}), k)[0]), 2) << k;
    EXPECT_EQ(kind_of(real(num({2147483648.0}), num({0}), k)[0]), 2) << k;  // above 2^30
  }
  // Tiny positive x: Y is -Inf (overflow of a negative value), K +Inf.
  EXPECT_EQ(real(num({1e-310}), num({0}), "Y")[0], -INFINITY);
  EXPECT_EQ(real(num({1e-310}), num({0}), "K")[0], INFINITY);
  // Reduced accuracy (|x| > 32768) keeps the computed value.
  EXPECT_NEAR(real(num({40000}), num({0}), "J")[0], 0.0035801470361111086, 1e-12);
}

TEST_F(BesselDispatch, MissingValues) {
  // These four lines fix the precedence: a NaN x with a good order gives NA, NaN in both gives
  // NaN, an NA x with a NaN order gives NA, and a negative order gives NaN even when x is NA.
  EXPECT_EQ(kind_of(real(num({NAN}), num({1}), "J")[0]), 1);
  EXPECT_EQ(kind_of(real(num({NAN}), num({NAN}), "J")[0]), 2);
  EXPECT_EQ(kind_of(real(num({dNA}), num({NAN}), "J")[0]), 1);
  EXPECT_EQ(kind_of(real(num({dNA}), num({-1}), "J")[0]), 2);
  s_object *r = call(cpx({{0, 0}}), num({1}), false, "K");
  ASSERT_EQ(r->mode, S_MODE_COMPLEX);
  // Complex K at the origin is NaN in both parts, whereas the numeric path returns Inf there.
  EXPECT_TRUE(std::isnan(r->value.Complex[0].re) && std::isnan(r->value.Complex[0].im));
  r = call(cpx({{1, 1}}), num({-0.5}), false, "I");
  EXPECT_TRUE(std::isnan(r->value.Complex[0].re));
  r = call(cpx({{NAN, 1}}), num({NAN}), false, "I");
  // Bit 0 of the result marks NA, so the test asks only that this bit is clear.
  EXPECT_EQ(test_na(&r->value.Complex[0], S_MODE_COMPLEX, ev) & 1, 0);  // NaN, not NA
  r = call(cpx({{NAN, 1}}), num({1}), false, "I");
  EXPECT_EQ(test_na(&r->value.Complex[0], S_MODE_COMPLEX, ev), 1);
}

TEST_F(BesselDispatch, ScalingValuesAndRecycling) {
  // I_0(1000) grows like e^1000, about 1e434 and past the double range; the scaled form carries
  // the factor e^-1000 and stays finite.
  EXPECT_EQ(real(num({1000}), num({0}), "I")[0], INFINITY);
  EXPECT_NEAR(real(num({1000}), num({0}), "I", true)[0], 0.012617240455891257, 1e-16);
  // SciPy: jv(0, 2.5), jv(1.5, 7); yve(2, 3) = yv(2, 3) for real x.
  std::vector<double> v = real(num({2.5, 7, 2.5}), num({0, 1.5}), "J");
  // The shorter order vector is recycled to the length of x, giving the pairs (2.5, 0), (7, 1.5),
  // (2.5, 0). The third value must therefore equal the first exactly, hence the zero tolerance
  // below.
  ASSERT_EQ(v.size(), 3u);
  EXPECT_NEAR(v[0], -0.04838377646819789, 1e-15);
  EXPECT_NEAR(v[1], -0.19905171329249444, 1e-14);
  EXPECT_NEAR(v[2], v[0], 0.0);
  EXPECT_NEAR(real(num({3}), num({2}), "Y", true)[0], -0.1604003934849236, 1e-14);
  s_object *c = call(cpx({{1, 2}}), num({0.5}), false, "J");
  EXPECT_NEAR(c->value.Complex[0].re, 1.9866134730419236, 1e-13);  // SciPy jv(0.5, 1+2j)
  EXPECT_NEAR(c->value.Complex[0].im, 0.0013808728354313127, 1e-15);
  // An empty x gives an empty result even though the order has two elements, and the result keeps
  // the mode of x, numeric here and complex in the next call.
  s_object *e = call(num({}), num({1, 2}), false, "J");
  EXPECT_EQ(e->mode, S_MODE_NUMERIC);
  EXPECT_EQ(e->length, 0);
  e = call(cpx({}), num({1}), false, "Y");
  EXPECT_EQ(e->mode, S_MODE_COMPLEX);
  EXPECT_EQ(e->length, 0);
  // For numeric x an unknown kind yields NaN; for complex x it is an error, as the next test
  // shows.
  EXPECT_EQ(kind_of(real(num({1}), num({1}), "Q")[0]), 2);
}

TEST_F(BesselDispatch, Errors) {
  EXPECT_NE(error_of({num({1}), num({1}), S_LOGICAL_VECTOR(0, ev)})
                .find("too few arguments (3), need at least 4"),
            std::string::npos);
  EXPECT_NE(error_of({strings({"a"}), num({1}), S_LOGICAL_VECTOR(0, ev), STRING_VECTOR("J", ev)})
                .find("x must be numeric or complex"),
            std::string::npos);
  // x is empty here, so the kind must be checked even when there is nothing to compute.
  EXPECT_NE(error_of({cpx({}), num({1}), S_LOGICAL_VECTOR(0, ev), STRING_VECTOR("Q", ev)})
                .find("unrecognized which='Q'"),
            std::string::npos);
  s_object *na = S_LOGICAL_VECTOR(0, ev);
  // Logical values are kept in the Long slot, so the flag is turned into a missing value by
  // writing the integer NA there.
  na->value.Long[0] = S_INT_NA;
  EXPECT_NE(error_of({num({1}), num({1}), na, STRING_VECTOR("J", ev)})
                .find("Missing value where logical needed"),
            std::string::npos);
}

TEST_F(BesselDispatch, Attributes) {
  auto dimnames2 = [&] {
    s_object *dn = alcvec(S_MODE_LIST, 2, ev);
    dn->value.tree[0] = strings({"a", "b"});
    dn->value.tree[1] = strings({"c", "d"});
    return dn;
  };
  // Builds a 2 by 2 matrix from four values; set_dim and set_dimnames change m in place, so their
  // return values are not needed.
  auto matrix = [&](std::vector<double> v, bool with_names) {
    s_object *m = num(v);
    set_dim(m, ints({2, 2}), ev);
    if (with_names) set_dimnames(m, dimnames2(), ev);
    return m;
  };
  s_object *r = call(matrix({1, 2, 3, 4}, true), num({0}), false, "J");
  ASSERT_EQ(r->mode, S_MODE_STRUCTURE);
  s_object *d = get_dim(r, ev);
  ASSERT_EQ(d->length, 2);
  EXPECT_EQ(d->value.Long[0], 2);
  EXPECT_EQ(get_dimnames(r, ev)->mode, S_MODE_LIST);
  // With attributes the result is a structure, so the numbers have to be fetched through its data
  // slot. The first must equal the plain call J_0(1) bit for bit.
  EXPECT_EQ(x_data_slot(r, nullptr, ev)->length, 4);
  EXPECT_EQ(x_data_slot(r, nullptr, ev)->value.Double[0], real(num({1}), num({0}), "J")[0]);
  // Names win over dim.
  s_object *both = matrix({1, 2, 3, 4}, false);
  set_names(both, strings({"w", "x", "y", "z"}), ev);
  r = call(both, num({0}), false, "I");
  // x carries both names and dim; the result keeps the four names and has no dim at all.
  EXPECT_EQ(get_names(r)->length, 4);
  EXPECT_EQ(get_dim(r, ev)->mode, S_MODE_NULL);
  // Shorter x: the full-length matrix nu lends its dim.
  r = call(num({1}), matrix({0, 1, 2, 3}, false), false, "K");
  // x has one element and the order four, so the result has four, and the dim must come from the
  // longer argument.
  EXPECT_EQ(get_dim(r, ev)->length, 2);
  // x of full length without attributes: nu's names are used.
  s_object *nu2 = num({0, 1});
  set_names(nu2, strings({"p", "q"}), ev);
  r = call(num({1, 2}), nu2, false, "I");
  EXPECT_EQ(get_names(r)->length, 2);
}

}  // namespace
