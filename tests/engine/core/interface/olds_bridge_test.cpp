// The old-S bridge: conversion of engine objects to the work-stack form and
// back, and an old-S fixture routine called through call_S_Version2.
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/loader.h"
#include "core/interface/olds.h"
#include "core/interface/olds_bridge.h"
#include "core/interface/xerror.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/names.h"
#include "fixture_libs.h"
#include "fortran_test_util.h"

namespace {
// Converts engine objects to the cells of the old-S work stack and back, and runs a fixture
// routine between the two conversions. make_version2 returns an index into the stack, the tests
// read the cells next to it, and from_version2 rebuilds an engine object from such an index. The
// evaluator and the stack are shared by all of the tests, so each one works from the indexes it
// has just been given and not from fixed positions.
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}
// Returns a reference, so a test can also store into a cell. For a converted object h the tests
// read the mode at h + 1, the length at h + 2 and the index of the data at h + 3.
long &W(long i) { return olds_word(i); }

s_object *num(std::initializer_list<double> v, const char *name = nullptr) {
  s_object *h = alcvec(S_MODE_NUMERIC, (long)v.size(), engine());
  long i = 0;
  for (double x : v) h->value.Double[i++] = x;
  // The name points at the text that make_name returns, without a copy, so it must not be written
  // to or freed through the object.
  if (name) h->name = const_cast<char *>(make_name(name, engine())->text);
  return h;
}
s_object *chr(const char *s, const char *name = nullptr) {
  s_object *h = alcvec(S_MODE_CHARACTER, 1, engine());
  h->value.Char[0] = c_s_cpy(s, engine());
  if (name) h->name = const_cast<char *>(make_name(name, engine())->text);
  return h;
}
}  // namespace

TEST(OldSBridge, StartupValues) {
  version2_init(engine());
  EXPECT_EQ(machfp_[0], 1.7014117e38f);
  // Powers of two are exact in a float, so plain equality is enough here.
  EXPECT_EQ(machfp_[1], std::ldexp(1.0f, -125));
  EXPECT_EQ(machfp_[2], std::ldexp(1.0f, -23));
  EXPECT_EQ(optcom_[2], 80);
  EXPECT_EQ(optcom_[5], 1000000);
  uint32_t eps;
  std::memcpy(&eps, &optcom_[19], 4);
  // Compared by its bits, so no rounding or conversion can hide a difference.
  EXPECT_EQ(eps, 0x3749539Bu);
  EXPECT_EQ(xinout_[1], 1);
}

TEST(OldSBridge, DoublesArriveAsRealsWithNA) {
  s_evaluator *ev = engine();
  // 1e39 is finite as a double but beyond the largest float, so it is treated like the infinity
  // and the NaN after it.
  f_int h = make_version2(num({1.5, 1e39, INFINITY, NAN}), 0, ev);
  EXPECT_EQ(W(h + 1), 3);
  float *r = fort_real(W(h + 3));
  EXPECT_EQ(r[0], 1.5f);
  for (int i = 1; i < 4; i++) {
    uint32_t b;
    std::memcpy(&b, &r[i], 4);
    // A NaN is unequal even to itself, so the bits are compared.
    EXPECT_EQ(b, 0x7ff00001u) << i;
  }
  s_object *back = from_version2(h, 0, ev);
  // The way back does not restore the width: a numeric vector returns as single.
  EXPECT_EQ(back->mode, S_MODE_SINGLE);
  EXPECT_EQ(back->value.Float[0], 1.5f);
}

TEST(OldSBridge, ZeroLengthAndBadModes) {
  s_evaluator *ev = engine();
  Outcome o = run_captured([&] { make_version2(alcvec(S_MODE_NUMERIC, 0, ev), 0, ev); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Can't pass zero-length vectors to old-S function");
  // With 1 as the second argument an empty vector gives index 0 and no error; a list whose only
  // component is empty does the same below.
  EXPECT_EQ(make_version2(alcvec(S_MODE_NUMERIC, 0, ev), 1, ev), 0);
  s_object *l = alcvec(S_MODE_LIST, 1, ev);
  l->value.tree[0] = alcvec(S_MODE_INTEGER, 0, ev);
  EXPECT_EQ(make_version2(l, 1, ev), 0);
  f_int e = make_version2(alcvec(S_MODE_LIST, 0, ev), 0, ev);
  // A list with no components is accepted even with 0, and its directory then counts none.
  EXPECT_EQ(W(W(e + 3) + 2), 0);
  s_object *fn = New_vector(ev);
  fn->mode = S_MODE_FUNCTION;
  o = run_captured([&] { make_version2(fn, 0, ev); });
  EXPECT_EQ(last_message(), "Can't pass data of mode \"function\" to old-S function");
}

TEST(OldSBridge, DimnamesAndResultShapes) {
  s_evaluator *ev = engine();
  s_object *dn = alcvec(S_MODE_LIST, 2, ev);
  dn->value.tree[0] = alcvec(S_MODE_NULL, 0, ev);
  dn->value.tree[1] = chr("a");
  dn->name = const_cast<char *>(make_name(".Dimnames", ev)->text);
  s_object *m = alcvec(S_MODE_STRUCTURE, 2, ev);
  m->value.tree[0] = num({1, 2}, ".Data");
  m->value.tree[1] = dn;
  f_int h = make_version2(m, 0, ev);
  EXPECT_EQ(W(W(h + 3) + 2), 1);   // the bad Dimnames left out
  // With both components of mode character the Dimnames are kept: the count rises from 1 to 2, and
  // the second component is called Label on the old-S side.
  dn->value.tree[0] = chr("x");
  h = make_version2(m, 0, ev);
  long d = W(h + 3);
  EXPECT_EQ(W(d + 2), 2);
  EXPECT_STREQ(fort_char(W(d + 12)), "Label");

  // a result with Dim and Data comes back as a structure, .Data first
  f_int two = 2, three = 3, use = 1, zero = 0;
  f_int dims[2] = {1, 2};
  float vals[2] = {5, 6};
  f_int mat = alcmasr_(&three, &dims[0], &dims[1], vals, &use);
  (void)two;
  (void)zero;
  s_object *back = from_version2(mat, 0, ev);
  EXPECT_EQ(back->mode, S_MODE_STRUCTURE);
  EXPECT_EQ(back->Class, s_common_class);
  EXPECT_STREQ(back->value.tree[0]->name, ".Data");
  EXPECT_STREQ(back->value.tree[1]->name, ".Dim");
  float tsp0 = 1, tsp1 = 4, tsp2 = 1;
  f_int ts = alctssr_(&three, &tsp0, &tsp1, &tsp2, nullptr, &zero);
  back = from_version2(ts, 0, ev);
  EXPECT_STREQ(back->value.tree[1]->name, ".Tsp");
  // The three floats return as doubles, unlike the data of a vector.
  EXPECT_EQ(back->value.tree[1]->mode, S_MODE_NUMERIC);
  EXPECT_EQ(back->value.tree[1]->value.Double[1], 4);
}

TEST(OldSBridge, FixtureRoutineReadsAbbreviatedArgumentsAndCleansUp) {
  auto &libs = FixtureLibs::get();
  ASSERT_TRUE(libs.ok);
  s_evaluator *ev = engine();
  dl_library *lib = dl_open_library(libs.c1.c_str(), nullptr, 1, ev);
  ASSERT_NE(lib, nullptr);
  auto args = [&](double factor) {
    s_object *a = alcvec(S_MODE_LIST, 3, ev);
    a->value.tree[0] = chr("zscale");
    a->value.tree[1] = num({1, 2, 3}, "x");
    a->value.tree[2] = num({factor}, "fac");
    // The list starts with the routine name; the arguments after it are matched by name, and "fac"
    // is an abbreviation the routine has to resolve.
    return a;
  };
  ev->_sys_index = 0;
  s_object *r = call_S_Version2(nullptr, args(2), ev);
  ASSERT_EQ(r->mode, S_MODE_STRUCTURE);   // it has a "Data" component
  EXPECT_STREQ(r->value.tree[0]->name, ".Data");
  EXPECT_EQ(r->value.tree[0]->mode, S_MODE_SINGLE);
  // The third element 3 times the factor 2.
  EXPECT_EQ(r->value.tree[0]->value.Float[2], 6.0f);
  EXPECT_STREQ(r->value.tree[1]->name, "Scale");

  // A variable inside the library, read through its handle, so the pointer must not be used after
  // the library is closed.
  long *cleanup = static_cast<long *>(dlsym(lib->handle, "zscale_cleanup"));
  ASSERT_NE(cleanup, nullptr);
  *cleanup = 0;
  Outcome o = run_captured([&] { call_S_Version2(nullptr, args(-1), ev); });
  EXPECT_TRUE(o.raised);
  // A negative factor makes the routine raise an error; its cleanup has to run exactly once
  // although the call is unwound.
  EXPECT_EQ(*cleanup, 1);

  s_object *bad = alcvec(S_MODE_LIST, 1, ev);
  bad->value.tree[0] = chr("znothere");
  o = run_captured([&] { call_S_Version2(nullptr, bad, ev); });
  EXPECT_EQ(last_message(), "S Version 2 interface routine \"znothere\" is not in the load table");
  dl_close_library(lib, ev);
}

TEST(OldSBridge, ObjectAccessAndCopies) {
  s_evaluator *ev = engine();
  f_int n = 12;
  const char *seed = ".Random.seed";
  // The length goes in twice, by address as an argument and by value as the hidden Fortran length,
  // and both must agree.
  f_int idx = istrng_(seed, &n, n);
  Outcome o = run_captured([&] {
    f_int h = getds_(&idx);
    // Reading the old seed only warns; the object returned still has its 12 elements.
    EXPECT_EQ(W(h + 2), 12);
  });
  EXPECT_NE(o.err.find("Attempting to read old S Random.seed"), std::string::npos);
  f_int k = 11;
  f_int rs = istrng_("Random.seed", &k, k);
  // Writing the seed is accepted silently, while the write to "abc" below brings a warning.
  o = run_captured([&] { putds_(&rs, &rs); });
  EXPECT_EQ(o.err, "");
  f_int three = 3;
  f_int other = istrng_("abc", &three, 3);
  o = run_captured([&] { putds_(&other, &other); });
  EXPECT_NE(o.err.find("Attempting to write S object \"abc\""), std::string::npos);

  float src[3] = {1, NAN, 2}, dst[3];
  f_int m3 = 3;
  qcopy_(src, dst, &three, &m3);
  uint32_t b;
  std::memcpy(&b, &dst[1], 4);
  // The copy does more than move bits: a NaN in the source arrives as the same pattern that
  // make_version2 stores.
  EXPECT_EQ(b, 0x7ff00001u);
  f_int m9 = 9;
  o = run_captured([&] { qcopy_(src, dst, &three, &m9); });
  EXPECT_EQ(last_message(), "Unrecognized mode 9 in qcopy");
  (void)ev;
}

// A result whose component names lie at negative character indexes (texts
// below the character common) keeps its names on the way back.
TEST(OldSBridge, ResultNamesAtNegativeCharacterIndexes) {
  s_evaluator *ev = engine();
  static char data_name[] = "Data";
  static char scale_name[] = "Scale";
  f_int dn = fort_char_index(data_name), sn = fort_char_index(scale_name);
  // A precondition: if the texts lay above the character common, the case under test would not
  // arise.
  ASSERT_LT(dn, 0);
  f_int zero = 0, one = 1, three = 3, count = 0;
  f_int d = alcdir_(&zero, &zero, &zero);
  float vals[3] = {2, 4, 6}, f = 2;
  f_int v = alcvesr_(&three, &three, vals, &one);
  f_int sv = alcvesr_(&three, &one, &f, &one);
  // The count goes by address and is shared by both calls, so the second component is placed after
  // the first.
  zzrtrn_(&d, &count, &v, &dn);
  zzrtrn_(&d, &count, &sv, &sn);
  f_int s = alcstx_(&zero, &zero);
  // Hooks the directory into the structure by hand, in the cell where converted objects keep their
  // data index.
  W(s + 3) = d;
  s_object *back = from_version2(s, 0, ev);
  ASSERT_EQ(back->mode, S_MODE_STRUCTURE);
  // Data comes back with a leading dot, while Scale keeps its name as it is.
  EXPECT_STREQ(back->value.tree[0]->name, ".Data");
  EXPECT_STREQ(back->value.tree[1]->name, "Scale");
}
