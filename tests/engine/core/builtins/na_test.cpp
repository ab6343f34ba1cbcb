// NA, NaN and infinities: bit patterns, the test and set routines, the
// exported constants and the limits (checked against values worked out
// independently with Python's math module and NumPy, see the comments).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"

namespace {
// NaNs compare unequal even to themselves, so the tests compare bits. Copying with memcpy avoids
// reading a double through a pointer of another type.
uint64_t bits(double x) {
  uint64_t b;
  memcpy(&b, &x, 8);
  return b;
}
uint32_t bits(float x) {
  uint32_t b;
  memcpy(&b, &x, 4);
  return b;
}
// The way back from bits to a value, for patterns that cannot be written as literals.
double dbl(uint64_t b) {
  double x;
  memcpy(&x, &b, 8);
  return x;
}
float flt(uint32_t b) {
  float x;
  memcpy(&x, &b, 4);
  return x;
}

// Both set-up routines run before each test, so the constants and limits are in place whatever the
// order of the tests.
struct NaTest : testing::Test {
  void SetUp() override {
    init_na();
    comp_init();
  }
};
}  // namespace

// Integer, logical and double NA share one 64-bit pattern; as a double its exponent bits are all
// ones, so it is a NaN. The single NA has a pattern of its own.
TEST_F(NaTest, Patterns) {
  EXPECT_EQ(static_cast<uint64_t>(i_na), 0x7fffffff7fffffffULL);
  EXPECT_EQ(S_integer_NA, 9223372034707292159L);
  EXPECT_EQ(S_logical_NA, 9223372034707292159L);
  EXPECT_EQ(bits(d_na), 0x7fffffff7fffffffULL);
  EXPECT_EQ(bits(dNA), 0x7fffffff7fffffffULL);
  EXPECT_EQ(bits(c_na[0]), 0x7fffffff7fffffffULL);
  EXPECT_EQ(bits(c_na[1]), 0x7fffffff7fffffffULL);
  EXPECT_EQ(bits(f_na), 0x7ff00001U);
  EXPECT_EQ(bits(sNA), 0x7ff00001U);
  // 0.0/0.0 on x86-64 and its single conversion (NumPy: fff8000000000000, ffc00000).
  EXPECT_EQ(bits(dNaN), 0xfff8000000000000ULL);
  EXPECT_EQ(bits(sNaN), 0xffc00000U);
  EXPECT_EQ(bits(dPosInf), 0x7ff0000000000000ULL);
  EXPECT_EQ(bits(dNegInf), 0xfff0000000000000ULL);
  EXPECT_EQ(bits(sPosInf), 0x7f800000U);
  EXPECT_EQ(bits(sNegInf), 0xff800000U);
  EXPECT_STREQ(S_character_NA, "NA");
}

TEST_F(NaTest, Limits) {
  // Python: (1-2**-24)*math.log(3.4028234663852886e38) and (1-2**-53)*math.log(sys.float_info.max).
  EXPECT_DOUBLE_EQ(sExpLimit, 88.72283376377504);
  EXPECT_DOUBLE_EQ(dExpLimit, 709.7827128933839);
  // 838860.8 is 2^23 / 10 and the double limit below is 2^52 / 10.
  EXPECT_DOUBLE_EQ(sTrigLimit, 838860.8);
  EXPECT_DOUBLE_EQ(dTrigLimit, 450359962737049.6);
  // 1/34! and 1/171! are the first reciprocal factorials at or below the thresholds.
  EXPECT_EQ(sGammaLimit, 35);
  EXPECT_EQ(dGammaLimit, 172);
}

TEST_F(NaTest, TestNaKinds) {
  // The NA pattern is not the largest integer: the two differ in one bit, so big must count as an
  // ordinary number.
  s_int i = S_integer_NA, j = 5, big = 0x7fffffffffffffffL;
  EXPECT_EQ(test_na(&i, 1, nullptr), 1);
  EXPECT_EQ(test_na(&i, 2, nullptr), 1);
  EXPECT_EQ(test_na(&j, 2, nullptr), 0);
  EXPECT_EQ(test_na(&big, 2, nullptr), 0);

  // Kind 1 is NA, 2 is another NaN and 0 is neither. Only the exact pattern 0x7ff00001 is NA; the
  // neighbour 0x7ff00002 is a plain NaN, and an infinity is neither.
  struct {
    uint32_t b;
    int kind;
  } singles[] = {{0x7ff00001U, 1}, {0x7fffffffU, 2}, {0x7fc00000U, 2}, {0xffc00000U, 2},
                 {0x7f800000U, 0}, {0x3f800000U, 0}, {0x7ff00002U, 2}};
  for (auto &c : singles) {
    float x = flt(c.b);
    EXPECT_EQ(test_na(&x, 3, nullptr), c.kind) << std::hex << c.b;
  }
  // The last row is the NA pattern with its sign bit set, which already makes it a plain NaN.
  struct {
    uint64_t b;
    int kind;
  } doubles[] = {{0x7fffffff7fffffffULL, 1}, {0x7ff8000000000000ULL, 2},
                 {0xfff8000000000000ULL, 2}, {0x7ff0000000000001ULL, 2},
                 {0x7ff0000000000000ULL, 0}, {0x0ULL, 0}, {0xffffffff7fffffffULL, 2}};
  for (auto &c : doubles) {
    double x = dbl(c.b);
    EXPECT_EQ(test_na(&x, 4, nullptr), c.kind) << std::hex << c.b;
  }
  const char *text = "NA";
  EXPECT_EQ(test_na(&text, 5, nullptr), 0);  // character elements are never NA
}

TEST_F(NaTest, ComplexKinds) {
  double z[2] = {1.0, dNA};
  EXPECT_EQ(test_na(z, 7, nullptr), 1);  // NA in either part
  z[0] = dNA;
  z[1] = 2.0;
  EXPECT_EQ(test_na(z, 7, nullptr), 1);
  z[0] = 1.0;
  z[1] = dNaN;
  // For complex data 2 flags a NaN in the real part and 8 one in the imaginary part, so both
  // together give 10.
  EXPECT_EQ(test_na(z, 7, nullptr), 8);
  z[0] = dNaN;
  EXPECT_EQ(test_na(z, 7, nullptr), 10);
  z[1] = 3.0;
  EXPECT_EQ(test_na(z, 7, nullptr), 2);
  // Kind 8 is even: set_na3 reads it as NaN.
  set_na3(z, 7, 8, nullptr);
  // The flag named only the imaginary part, but set_na3 fills both parts.
  EXPECT_EQ(bits(z[0]), bits(dNaN));
  EXPECT_EQ(bits(z[1]), bits(dNaN));
}

TEST_F(NaTest, SetNa3ByKind) {
  s_int i = 0;
  // The kind is read by its lowest bit: odd asks for NA, even for NaN. Integers and logicals get
  // NA in either case.
  set_na3(&i, 2, 2, nullptr);  // integers have no NaN
  EXPECT_EQ(i, S_integer_NA);
  s_int l = 1;
  set_na3(&l, 1, 2, nullptr);
  EXPECT_EQ(l, S_logical_NA);
  float f = 0;
  // 3 is odd and gives NA, while 2 just below gives NaN.
  set_na3(&f, 3, 3, nullptr);
  EXPECT_EQ(bits(f), 0x7ff00001U);
  set_na3(&f, 3, 2, nullptr);
  EXPECT_EQ(bits(f), bits(sNaN));
  EXPECT_EQ(test_na(&f, 3, nullptr), 2);
  double d = 0;
  set_na3(&d, 4, 1, nullptr);
  EXPECT_EQ(bits(d), 0x7fffffff7fffffffULL);
  // 10, the kind test_na reports for two NaN parts, is even and is accepted for a plain double
  // too.
  set_na3(&d, 4, 10, nullptr);
  EXPECT_EQ(test_na(&d, 4, nullptr), 2);
  double z[2] = {0, 0};
  // An odd kind puts NA in both parts of a complex number.
  set_na3(z, 7, 3, nullptr);
  EXPECT_EQ(test_na(z, 7, nullptr), 1);
  EXPECT_EQ(bits(z[1]), 0x7fffffff7fffffffULL);
}

TEST_F(NaTest, SetNaAllModesAndErrors) {
  s_int i = 0;
  set_na(&i, 1, nullptr);
  EXPECT_EQ(i, S_logical_NA);
  float f = 0;
  set_na(&f, 3, nullptr);
  EXPECT_EQ(test_na(&f, 3, nullptr), 1);
  double z[2] = {0, 0};
  set_na(z, 7, nullptr);
  EXPECT_EQ(bits(z[0]), 0x7fffffff7fffffffULL);
  EXPECT_EQ(bits(z[1]), 0x7fffffff7fffffffULL);

  char *text = nullptr;
  // Modes that cannot hold the requested value raise an error, and the mode is named in the
  // message.
  struct {
    int which;
    const char *message;
  } cases[] = {{0, "Setting NA undefined for mode \"character\""},
               {1, "Setting NA in vector of mode list"},
               {2, "Setting Inf in vector of mode character"}};
  for (auto &c : cases) {
    bool raised = false;
    // Errors unwind as an s_unwind exception, and the text is fetched separately afterwards.
    try {
      if (c.which == 0) set_na(&text, 5, nullptr);
      if (c.which == 1) set_na3(&text, 6, 1, nullptr);
      if (c.which == 2) set_inf(&text, 5, 4, nullptr);
    } catch (const s_unwind &) {
      raised = true;
    }
    EXPECT_TRUE(raised) << c.message;
    char *m = get_last_message(nullptr);
    EXPECT_STREQ(m, c.message);
    // The message belongs to the caller, who has to free it.
    free(m);
  }
}

TEST_F(NaTest, Infinities) {
  double d = dPosInf;
  EXPECT_EQ(test_inf(&d, 4), 1);
  d = dNegInf;
  EXPECT_EQ(test_inf(&d, 4), -1);
  d = dNaN;
  // NaN and NA share their exponent bits with the infinities, so the test has to look at the
  // fraction as well.
  EXPECT_EQ(test_inf(&d, 4), 0);
  d = dNA;
  EXPECT_EQ(test_inf(&d, 4), 0);
  float f = sNegInf;
  EXPECT_EQ(test_inf(&f, 3), -1);
  // Integers have no infinity, so even the largest one reports 0.
  s_int i = 0x7fffffffffffffffL;
  EXPECT_EQ(test_inf(&i, 2), 0);
  double z[2] = {dNegInf, dPosInf};
  // In a complex result 4 and 0x10 flag infinite real and imaginary parts, 0x100 and 0x80 their
  // minus signs. Here 0x104 for -Inf and 0x10 for Inf add up to 0x114.
  EXPECT_EQ(test_inf(z, 7), 0x114);
  z[0] = 1;
  z[1] = dNegInf;
  // Only the imaginary part is infinite and it is negative: 0x10 + 0x80 = 0x90.
  EXPECT_EQ(test_inf(z, 7), 0x90);

  // For integers an infinity becomes the extreme value of the type, which is distinct from NA.
  set_inf(&i, 2, -1, nullptr);
  // Written as a subtraction because 9223372036854775808 does not fit a signed literal.
  EXPECT_EQ(i, -9223372036854775807L - 1);
  EXPECT_EQ(test_na(&i, 2, nullptr), 0);
  set_inf(&i, 2, 0x104, nullptr);  // the flag 4 with 0x100 reduces to -1
  EXPECT_EQ(i, -9223372036854775807L - 1);
  set_inf(&i, 2, 1, nullptr);
  EXPECT_EQ(i, 9223372036854775807L);
  EXPECT_EQ(test_na(&i, 2, nullptr), 0);
  s_int l = 0;
  // A logical can only become true, even for minus infinity.
  set_inf(&l, 1, -1, nullptr);
  EXPECT_EQ(l, 1);
  set_inf(&f, 3, 4, nullptr);
  EXPECT_EQ(bits(f), 0x7f800000U);
  set_inf(&d, 4, 0x104, nullptr);
  EXPECT_EQ(bits(d), 0xfff0000000000000ULL);

  double w[2] = {5, 6};
  set_inf(w, 7, -1, nullptr);  // -1 is read as 0x104: the real part only
  EXPECT_EQ(bits(w[0]), 0xfff0000000000000ULL);
  EXPECT_EQ(w[1], 6);
  w[0] = 5;
  // The real part was reset to 5 so that a stray write to it would show.
  set_inf(w, 7, 0x90, nullptr);  // imaginary part only, negative
  EXPECT_EQ(w[0], 5);
  EXPECT_EQ(bits(w[1]), 0xfff0000000000000ULL);
  // 0x14 is 4 + 0x10, plus infinity in both parts. It must replace the negative value left in
  // w[1], and test_inf returns the same flags.
  set_inf(w, 7, 0x14, nullptr);
  EXPECT_EQ(test_inf(w, 7), 0x14);
}

TEST_F(NaTest, Signs) {
  double d = -0.0;
  // The sign bit decides, not a comparison with 0, so -0.0 counts as negative.
  EXPECT_EQ(test_sign(&d, 4), 0x100);
  d = 0.0;
  EXPECT_EQ(test_sign(&d, 4), 0);
  d = dNaN;  // the negative NaN of 0.0/0.0
  EXPECT_EQ(test_sign(&d, 4), 0x100);
  float f = -1.0f;
  EXPECT_EQ(test_sign(&f, 3), 0x100);
  s_int i = -3;
  EXPECT_EQ(test_sign(&i, 2), 0x100);
  EXPECT_EQ(test_sign(&i, 1), 0);  // logical: never signed
  double z[2] = {1.0, -2.0};
  // The flags match those of test_inf: 0x80 for the imaginary part and 0x100 for the real part,
  // 0x180 for both.
  EXPECT_EQ(test_sign(z, 7), 0x80);
  z[0] = -1.0;
  EXPECT_EQ(test_sign(z, 7), 0x180);
}

TEST_F(NaTest, ReachableByName) {
  // dlsym searches by the plain symbol name, so these need C linkage and must be exported from the
  // running program; a mangled or hidden symbol comes back null.
  const char *names[] = {"init_na", "comp_init", "set_na", "set_na3", "test_na",
                         "test_inf", "set_inf", "test_sign", "dNA", "S_integer_NA"};
  for (const char *n : names) EXPECT_NE(dlsym(RTLD_DEFAULT, n), nullptr) << n;
}

namespace {
// Starts the engine and returns its global evaluator, which only the fill test needs for
// allocating vectors.
s_evaluator *engine() {
  S_init(0, nullptr);
  return S_evaluator;
}
}  // namespace

TEST_F(NaTest, NaFillFromAnOffset) {
  s_evaluator *ev = engine();
  s_object *i = alcvec(S_MODE_INTEGER, 5, ev);
  // Distinct values show that the elements before the offset are left as they were.
  for (long k = 0; k < 5; k++) i->value.Long[k] = k;
  na_fill(i, 2, ev);
  EXPECT_EQ(i->value.Long[1], 1);
  for (long k = 2; k < 5; k++) EXPECT_EQ(i->value.Long[k], S_integer_NA);

  s_object *f = alcvec(S_MODE_SINGLE, 3, ev);
  na_fill(f, 0, ev);
  for (long k = 0; k < 3; k++) EXPECT_EQ(bits(f->value.Float[k]), 0x7ff00001U);

  s_object *d = alcvec(S_MODE_NUMERIC, 3, ev);
  na_fill(d, 1, ev);
  EXPECT_EQ(d->value.Double[0], 0.0);
  EXPECT_EQ(test_na(&d->value.Double[2], 4, ev), 1);

  s_object *z = alcvec(S_MODE_COMPLEX, 2, ev);
  na_fill(z, 1, ev);
  EXPECT_EQ(test_na(&z->value.Complex[0], 7, ev), 0);
  // Both parts of a filled complex element become NA; the imaginary part is the one easily missed.
  EXPECT_EQ(bits(z->value.Complex[1].im), 0x7fffffff7fffffffULL);

  s_object *c = alcvec(S_MODE_CHARACTER, 2, ev);
  // The element starts as a real text, so a fill that skipped it would show.
  c->value.Char[1] = const_cast<char *>("x");
  na_fill(c, 1, ev);
  EXPECT_STREQ(c->value.Char[1], "");

  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  na_fill(l, 0, ev);
  // List elements have no NA pattern and are set to the shared S_void object.
  EXPECT_EQ(l->value.tree[0], S_void);
  EXPECT_EQ(l->value.tree[1], S_void);

  // An offset equal to the length is valid and writes nothing, whereas a negative one raises an
  // error.
  na_fill(i, 5, ev);  // nothing past the end
  bool raised = false;
  try {
    na_fill(i, -1, ev);
  } catch (const s_unwind &) {
    raised = true;
  }
  EXPECT_TRUE(raised);
  char *m = get_last_message(nullptr);
  EXPECT_STREQ(m, "internal botch: offset for na_fill is -1, must be >= 0");
  free(m);
}
