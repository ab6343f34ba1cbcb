/*
 * na.cpp — NA, NaN and infinity of every atomic mode (see na.h), and the
 * numeric limits the mathematical functions consult.
 *
 * The constants also start with their values, so code that runs before the
 * start-up sequence reaches init_na and comp_init already sees them; the two
 * routines write the same values again.  Element access goes through memcpy
 * so that no signalling pattern is ever loaded as a floating value before
 * its bits are compared.
 */
#include "core/builtins/na.h"

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "core/parse/tokens.h"

namespace {
constexpr uint64_t kNegInfBits = 0xfff0000000000000ULL;
constexpr uint64_t kPosInfBits = 0x7ff0000000000000ULL;
constexpr uint64_t kSignBit64 = 0x8000000000000000ULL;
constexpr uint32_t kSignBit32 = 0x80000000U;

// Bit casts in constant expressions give the constants below their exact patterns at compile time,
// without depending on the order in which static objects are initialised.
constexpr double bits_to_double(uint64_t b) { return std::bit_cast<double>(b); }
constexpr float bits_to_float(uint32_t b) { return std::bit_cast<float>(b); }

uint64_t load64(const void *p) {
  uint64_t b;
  memcpy(&b, p, sizeof b);
  return b;
}
uint32_t load32(const void *p) {
  uint32_t b;
  memcpy(&b, p, sizeof b);
  return b;
}
void store64(void *p, uint64_t b) { memcpy(p, &b, sizeof b); }
void store32(void *p, uint32_t b) { memcpy(p, &b, sizeof b); }

// Shifting left by 12 drops the sign and the 11 exponent bits, so a nonzero rest means a nonzero
// fraction. Infinity, 0x7ff0000000000000, shifts to 0 and is rejected. The NA pattern passes as
// well, so callers must compare with NA first.
bool double_is_nan(uint64_t b) { return (b & 0x7ff0000000000000ULL) == kPosInfBits && (b << 12) != 0; }
bool float_is_nan(uint32_t b) { return (b & 0x7f800000U) == 0x7f800000U && (b << 9) != 0; }

// The name of a mode, for messages; the data modes are named even before
// the token tables exist.
const char *mode_name(long mode, s_evaluator *ev) {
  switch (mode) {
    case S_MODE_NULL: return "NULL";
    case S_MODE_LOGICAL: return "logical";
    case S_MODE_INTEGER: return "integer";
    case S_MODE_SINGLE: return "single";
    case S_MODE_NUMERIC: return "numeric";
    case S_MODE_CHARACTER: return "character";
    case S_MODE_LIST: return "list";
    case S_MODE_COMPLEX: return "complex";
    case S_MODE_RAW: return "raw";
    case S_MODE_STRUCTURE: return "structure";
    default: return token_name(mode, ev);
  }
}

// The quiet NaN of the processor's 0.0/0.0, computed at run time.
double runtime_nan() {
  // The volatile read keeps the compiler from folding the division, so the sign of the NaN is
  // whatever the processor gives. The NaN tests ignore the sign bit.
  volatile double zero = 0.0;
  return zero / zero;
}

// One more than the first n with 1/n! no larger than the threshold.
double gamma_limit(double threshold) {
  double d = 1.0;
  double k = 1.0;
  // After n passes d is 1/n! and k is n + 1. With a threshold of 0.1, d goes 1, 0.5, 0.167, 0.042
  // and the result is 5. The threshold must not be negative, since d never falls below 0.
  while (d > threshold) {
    d /= k;
    k += 1.0;
  }
  return k;
}
}  // namespace

extern "C" {
// The top bit of the pattern is clear, so as an integer NA is a large positive number, not a
// negative one. It compares and adds like any other value unless it is tested for first.
s_int i_na = static_cast<s_int>(S_NA_BITS);
double d_na = bits_to_double(S_NA_BITS);
double c_na[2] = {bits_to_double(S_NA_BITS), bits_to_double(S_NA_BITS)};
float f_na = bits_to_float(S_SINGLE_NA_BITS);

s_int S_logical_NA = static_cast<s_int>(S_NA_BITS);
s_int S_integer_NA = static_cast<s_int>(S_NA_BITS);
double dNA = bits_to_double(S_NA_BITS);
float sNA = bits_to_float(S_SINGLE_NA_BITS);
double dNaN = bits_to_double(0xfff8000000000000ULL);
float sNaN = bits_to_float(0xffc00000U);
double dPosInf = bits_to_double(kPosInfBits);
double dNegInf = bits_to_double(kNegInfBits);
float sPosInf = bits_to_float(0x7f800000U);
float sNegInf = bits_to_float(0xff800000U);
const char *S_character_NA = "NA";

double sExpLimit = 88.72283376377504;
double dExpLimit = 709.7827128933839;
double sTrigLimit = 838860.8;
double dTrigLimit = 450359962737049.6;
double sGammaLimit = 35;
double dGammaLimit = 172;
}

void init_na(void) {
  i_na = static_cast<s_int>(S_NA_BITS);
  store64(&d_na, S_NA_BITS);
  store64(&c_na[0], S_NA_BITS);
  store64(&c_na[1], S_NA_BITS);
  store32(&f_na, S_SINGLE_NA_BITS);
}

void comp_init(void) {
  // The factor just under 1 puts each limit slightly below the logarithm of the largest finite
  // value, so that exp of the limit does not overflow.
  sExpLimit = (1.0 - std::ldexp(1.0, -24)) * std::log(static_cast<double>(FLT_MAX));
  dExpLimit = (1.0 - std::ldexp(1.0, -53)) * std::log(DBL_MAX);
  // These come to 8388608 / 10 = 838860.8 here and 450359962737049.6 for doubles.
  sTrigLimit = std::ldexp(1.0, 23) / 10.0;
  dTrigLimit = std::ldexp(1.0, 52) / 10.0;
  // 1/33! is about 1.2e-37, still above the threshold, and 1/34! is about 3.4e-39, so the loop
  // stops at n = 34 and gives 35. The double limit stops at n = 171 and gives 172.
  sGammaLimit = gamma_limit(2.938736052218037e-38);
  dGammaLimit = gamma_limit(5.562684646268004e-308);
  store64(&dPosInf, kPosInfBits);
  store64(&dNegInf, kNegInfBits);
  store32(&sPosInf, 0x7f800000U);
  store32(&sNegInf, 0xff800000U);
  dNaN = runtime_nan();
  // The single NaN is converted from dNaN, so dNaN has to be set first.
  sNaN = static_cast<float>(dNaN);
  // The null evaluator is only passed on in the error branch of set_na, which modes 1 to 4 do not
  // reach.
  set_na(&dNA, 4, nullptr);
  set_na(&sNA, 3, nullptr);
  set_na(&S_logical_NA, 1, nullptr);
  set_na(&S_integer_NA, 2, nullptr);
}

void set_na(void *element, long mode, s_evaluator *ev) {
  // The mode decides how many bytes are written: 8 for logical, integer and numeric (1, 2, 4), 4
  // for single (3) and 16 for complex (7). The element must have that much room.
  switch (mode) {
    case 1: case 2: case 4: store64(element, S_NA_BITS); return;
    case 3: store32(element, S_SINGLE_NA_BITS); return;
    case 7:
      store64(element, S_NA_BITS);
      store64(static_cast<char *>(element) + 8, S_NA_BITS);
      return;
    default:
      S_error_ev(ev, "Setting NA undefined for mode \"%s\"", mode_name(mode, ev));
  }
}

void set_na3(void *element, long mode, long kind, s_evaluator *ev) {
  // Only the lowest bit counts. Operands of kinds 1 and 2 combine to 3 and give NA, while 2 and 8
  // combine to 10 and give NaN. Kind 0 also writes NaN.
  bool na = (kind & 1) != 0;
  switch (mode) {
    // Integers have no NaN pattern, so an undefined result becomes NA here whatever the kind.
    case 1: case 2: store64(element, S_NA_BITS); return;
    case 3:
      if (na) store32(element, S_SINGLE_NA_BITS);
      else memcpy(element, &sNaN, sizeof sNaN);
      return;
    case 4:
      if (na) store64(element, S_NA_BITS);
      else memcpy(element, &dNaN, sizeof dNaN);
      return;
    case 7:
      // Both parts get the same value, so a kind of 8, NaN in the imaginary part alone, still
      // makes both parts NaN.
      for (int part = 0; part < 2; part++) {
        char *p = static_cast<char *>(element) + 8 * part;
        if (na) store64(p, S_NA_BITS);
        else memcpy(p, &dNaN, sizeof dNaN);
      }
      return;
    default:
      S_error_ev(ev, "Setting NA in vector of mode %s", mode_name(mode, ev));
  }
}

int test_na(const void *element, long mode, s_evaluator *) {
  switch (mode) {
    case 1: case 2: return load64(element) == S_NA_BITS;
    case 3: {
      uint32_t b = load32(element);
      // NA is itself a NaN pattern, so it must be recognised before the general test, which would
      // report it as 2.
      if (b == S_SINGLE_NA_BITS) return 1;
      return float_is_nan(b) ? 2 : 0;
    }
    case 4: {
      uint64_t b = load64(element);
      if (b == S_NA_BITS) return 1;
      return double_is_nan(b) ? 2 : 0;
    }
    case 7: {
      uint64_t re = load64(element);
      uint64_t im = load64(static_cast<const char *>(element) + 8);
      // One NA part makes the whole element NA and hides a NaN in the other part. Without NA, two
      // NaN parts give 2 | 8 = 10.
      if (re == S_NA_BITS || im == S_NA_BITS) return 1;
      return (double_is_nan(re) ? 2 : 0) | (double_is_nan(im) ? 8 : 0);
    }
    default: return 0;
  }
}

int test_inf(const void *element, long mode) {
  switch (mode) {
    case 3: {
      uint32_t b = load32(element);
      return b == 0x7f800000U ? 1 : b == 0xff800000U ? -1 : 0;
    }
    case 4: {
      uint64_t b = load64(element);
      return b == kPosInfBits ? 1 : b == kNegInfBits ? -1 : 0;
    }
    case 7: {
      uint64_t re = load64(element);
      uint64_t im = load64(static_cast<const char *>(element) + 8);
      // Complex results are flag bits, not the 1 or -1 of the real modes. A negative infinite real
      // part with a positive infinite imaginary part gives 0x104 | 0x10 = 0x114.
      int flags = 0;
      if (re == kPosInfBits) flags |= 4;
      else if (re == kNegInfBits) flags |= 0x104;
      if (im == kPosInfBits) flags |= 0x10;
      else if (im == kNegInfBits) flags |= 0x90;
      return flags;
    }
    default: return 0;
  }
}

void set_inf(void *element, long mode, long flags, s_evaluator *ev) {
  // Real modes accept either a sign or the flag form, which is reduced to a sign here: 0x104
  // becomes -1 and 4 becomes 1. A value of 0 later counts as positive.
  if ((mode == 2 || mode == 3 || mode == 4) && (flags & 4)) flags = (flags & 0x100) ? -1 : 1;
  switch (mode) {
    case 1: store64(element, 1); return;
    case 2: {
      // Integers have no infinity, so the extreme values stand in. LONG_MAX differs from the NA
      // word in bit 31, so test_na does not take it for NA.
      s_int v = flags >= 0 ? LONG_MAX : LONG_MIN;
      memcpy(element, &v, sizeof v);
      return;
    }
    case 3: store32(element, flags < 0 ? 0xff800000U : 0x7f800000U); return;
    case 4: store64(element, flags < 0 ? kNegInfBits : kPosInfBits); return;
    case 7: {
      // Plain signs must become flags before the bit tests. Left alone, -1 has every bit set and
      // would make both parts negative infinity, while 1 would set neither.
      if (flags == 1) flags = 4;
      else if (flags == -1) flags = 0x104;
      // A part whose infinite flag is clear is not written, so the caller must already have stored
      // its value.
      if (flags & 4) store64(element, (flags & 0x100) ? kNegInfBits : kPosInfBits);
      if (flags & 0x10)
        store64(static_cast<char *>(element) + 8, (flags & 0x80) ? kNegInfBits : kPosInfBits);
      return;
    }
    default:
      S_error_ev(ev, "Setting Inf in vector of mode %s", mode_name(mode, ev));
  }
}

long test_sign(const void *element, long mode) {
  switch (mode) {
    // The sign bit is read, not compared with zero, so -0.0 counts as negative, and so does a NaN
    // whose sign bit is set. Integers keep their sign in the same bit.
    case 2: case 4: return (load64(element) & kSignBit64) ? 0x100 : 0;
    case 3: return (load32(element) & kSignBit32) ? 0x100 : 0;
    case 7: {
      long flags = (load64(element) & kSignBit64) ? 0x100 : 0;
      if (load64(static_cast<const char *>(element) + 8) & kSignBit64) flags |= 0x80;
      return flags;
    }
    default: return 0;
  }
}

void na_fill(s_object *vector, long offset, s_evaluator *ev) {
  // The offset is checked before the null test, so a negative offset is an error even without a
  // vector. An offset at or past the end fills nothing.
  if (offset < 0) S_error_ev(ev, "internal botch: offset for na_fill is %ld, must be >= 0", offset);
  if (vector == nullptr) return;
  long n = vector->length;
  int mode = vector->mode;
  switch (mode) {
    case S_MODE_LOGICAL: case S_MODE_INTEGER:
      for (long i = offset; i < n; i++) vector->value.Long[i] = i_na;
      return;
    case S_MODE_SINGLE:
      for (long i = offset; i < n; i++) store32(&vector->value.Float[i], S_SINGLE_NA_BITS);
      return;
    case S_MODE_NUMERIC:
      for (long i = offset; i < n; i++) store64(&vector->value.Double[i], S_NA_BITS);
      return;
    case S_MODE_COMPLEX:
      for (long i = offset; i < n; i++) set_na(&vector->value.Complex[i], S_MODE_COMPLEX, ev);
      return;
    case S_MODE_CHARACTER: {
      // Leaving here keeps the arena call below from touching a vector that has nothing to fill.
      if (offset >= n) return;
      if (S_is_env_removable_char(ev)) S_set_arena_why(vector, 2, ev);
      // All filled elements share this one pointer, so the text must not be changed or freed
      // through any of them. The literal serves while Empty_name is not yet set.
      char *empty = const_cast<char *>(Empty_name ? Empty_name->text : "");
      for (long i = offset; i < n; i++) vector->value.Char[i] = empty;
      return;
    }
    default:
      // Modes without components are left unchanged and raise no error, unlike in set_na.
      if (s_has_components(mode))
        for (long i = offset; i < n; i++) vector->value.tree[i] = S_void;
      return;
  }
}
