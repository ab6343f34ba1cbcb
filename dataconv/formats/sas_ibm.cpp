// IBM System/370 hexadecimal floating point, as SAS transport files store
// numbers, to and from IEEE doubles in either byte order.
#include <cmath>

#include "sas.h"

namespace dcv {

namespace {

double from_bits(uint64_t b) {
  double d;
  memcpy(&d, &b, 8);
  return d;
}

uint32_t get_be32(const unsigned char *p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void put_be32(uint32_t v, unsigned char *p) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

bool native_is_little() {
  const uint16_t one = 1;
  unsigned char c;
  memcpy(&c, &one, 1);
  return c == 1;
}

}  // namespace

// The largest limit stays below the largest IBM number; the smallest is the
// smallest normalised one.
const double XPORT_MAXIMAL_POS_NUMBER = from_bits(0x4FAFFFFFFFFFFF00ull);
const double XPORT_MAXIMAL_NEG_NUMBER = from_bits(0xCFAFFFFFFFFFFF00ull);
const double XPORT_MINIMAL_POS_NUMBER = from_bits(0x2FB0000000000000ull);
const double XPORT_MINIMAL_NEG_NUMBER = from_bits(0xAFB0000000000000ull);

void REVERSE(void *buffer, int n) {
  auto *b = static_cast<unsigned char *>(buffer);
  for (int i = 0; i < n / 2; i++) {
    unsigned char c = b[i];
    b[i] = b[n - 1 - i];
    b[n - 1 - i] = c;
  }
}

void xpt2ieee(const unsigned char *ibm, unsigned char *ieee) {
  memset(ieee, 0, 8);
  bool rest_zero = true;
  for (int i = 1; i < 8; i++) rest_zero &= ibm[i] == 0;
  if (ibm[0] && rest_zero) {  // a missing value: its character, complemented, in a NaN
    ieee[0] = ieee[1] = 0xFF;
    ieee[2] = static_cast<unsigned char>(~ibm[0]);
    return;
  }
  uint32_t hi = get_be32(ibm), lo = get_be32(ibm + 4);
  if (hi == 0 && lo == 0) return;
  int expo = static_cast<int>((hi >> 24) & 0x7F);
  uint32_t f = hi & 0x00FFFFFF;
  if ((f | lo) == 0) return;  // a zero fraction under any exponent is zero
  // An unnormalised number (first hexadecimal digit zero) is normalised here.
  while ((f & 0x00F00000) == 0) {
    f = ((f << 4) | (lo >> 28)) & 0x00FFFFFF;
    lo <<= 4;
    expo--;
  }
  int s = (f & 0x800000) ? 3 : (f & 0x400000) ? 2 : (f & 0x200000) ? 1 : 0;
  if (s) {
    lo = (lo >> s) | ((f & ((1u << s) - 1)) << (32 - s));
    f >>= s;
  }
  int e = 4 * expo + s + 763;
  if (e <= 0) {  // only reachable from unnormalised input: below the double range
    memset(ieee, 0, 8);
    ieee[0] = static_cast<unsigned char>(hi >> 24) & 0x80;
    return;
  }
  uint32_t ohi = (f & ~0x00100000u) | (static_cast<uint32_t>(e) << 20) | (hi & 0x80000000u);
  put_be32(ohi, ieee);
  put_be32(lo, ieee + 4);
}

void ieee2xpt(const unsigned char *ieee, unsigned char *ibm) {
  memset(ibm, 0, 8);
  if (ieee[0] == 0xFF && ieee[1] == 0xFF) {  // a missing value
    unsigned char m = static_cast<unsigned char>(~ieee[2]);
    ibm[0] = m == 0xD2 ? 0x6D : m;
    return;
  }
  uint32_t hi = get_be32(ieee), lo = get_be32(ieee + 4);
  if ((hi & 0x7FFFFFFF) == 0 && lo == 0) return;
  int e = static_cast<int>((hi >> 20) & 0x7FF) - 1023;
  uint32_t f = (hi & 0x000FFFFF) | 0x00100000;
  int s = e & 3;
  if (s) {
    f = (f << s) | (lo >> (32 - s));
    lo <<= s;
  }
  int q = e >= 0 ? e / 4 : -((-e + 3) / 4);
  uint32_t first = static_cast<uint32_t>(q + 65) | ((hi & 0x80000000u) ? 0x80u : 0u);
  if (e >= -260 && e <= 251) {
    put_be32(((first & 0xFF) << 24) | (f & 0x00FFFFFF), ibm);
    put_be32(lo, ibm + 4);
  } else {
    memset(ibm, 0xFF, 8);
    if (e > 251) ibm[0] = 0x7F;
  }
}

int cnxptiee(const void *from, int from_type, void *to, int to_type) {
  unsigned char work[8];
  memcpy(work, from, 8);
  if (from_type == 0) {
    from_type = native_is_little() ? 3 : 2;
    if (to_type == 1) {
      // The caller's value stays as it is; the clamped value is converted.
      double x;
      memcpy(&x, work, 8);
      uint64_t bits;
      memcpy(&bits, work, 8);
      if (std::isnan(x)) {
        // A NaN that is not a SAS missing value is the ordinary missing value.
        if ((bits >> 48) != 0xFFFF) {
          unsigned char *o = static_cast<unsigned char *>(to);
          memset(o, 0, 8);
          o[0] = '.';
          return 0;
        }
      } else if (x < 0 && x > XPORT_MINIMAL_NEG_NUMBER) {
        x = XPORT_MINIMAL_NEG_NUMBER;
      } else if (x > 0 && x < XPORT_MINIMAL_POS_NUMBER) {
        x = XPORT_MINIMAL_POS_NUMBER;
      } else if (x <= XPORT_MAXIMAL_NEG_NUMBER) {
        x = XPORT_MAXIMAL_NEG_NUMBER;
      } else if (x >= XPORT_MAXIMAL_POS_NUMBER) {
        x = XPORT_MAXIMAL_POS_NUMBER;
      }
      if (!std::isnan(x)) memcpy(work, &x, 8);
    }
  }
  if (from_type < 1 || from_type > 3) return -1;
  if (to_type == 0) to_type = native_is_little() ? 3 : 2;
  if (to_type < 1 || to_type > 3) return -2;
  if (from_type == 3 && to_type != 3) {
    REVERSE(work, 8);
    from_type = 2;
  }
  unsigned char out[8];
  if (from_type == to_type) {
    memcpy(out, work, 8);
  } else if (from_type == 1) {
    xpt2ieee(work, out);
  } else if (to_type == 1) {
    ieee2xpt(work, out);
  } else {
    memcpy(out, work, 8);  // big-endian to little-endian: reversed below
  }
  if (to_type == 3 && from_type != 3) REVERSE(out, 8);
  memcpy(to, out, 8);
  return 0;
}

}  // namespace dcv
