// Byte order and unaligned binary field access.
#include "dcv.h"

namespace dcv {

// Moves fixed-width numbers between memory and raw bytes, in families that differ in how byte
// order is settled. Calls taking a swap flag reverse the bytes when it is nonzero and otherwise
// keep host order; those built on rle and wle use little-endian bytes on any host; those built on
// load and store keep host order. Values travel through memcpy or single bytes, so addresses need
// no alignment. swapto needs separate source and destination, since it writes the front before
// reading it; swapbytes reverses in place.
void swapto(void *dst, const void *src, size_t n) {
  auto *d = static_cast<unsigned char *>(dst);
  auto *s = static_cast<const unsigned char *>(src);
  for (size_t i = 0; i < n; i++) d[i] = s[n - 1 - i];
}

template <class T>
static T read_as(const void *p, int swap) {
  T v;
  if (swap) {
    unsigned char tmp[sizeof(T)];
    swapto(tmp, p, sizeof(T));
    memcpy(&v, tmp, sizeof(T));
  } else {
    memcpy(&v, p, sizeof(T));
  }
  return v;
}

template <class T>
static void store_as(T v, void *dst, int swap) {
  // The reversal goes through tmp because swapto cannot work on one buffer in place.
  if (swap) {
    unsigned char tmp[sizeof(T)];
    memcpy(tmp, &v, sizeof(T));
    swapto(dst, tmp, sizeof(T));
  } else {
    memcpy(dst, &v, sizeof(T));
  }
}

int cast_int2(const void *p, int swap) { return read_as<int16_t>(p, swap); }
int32_t cast_int4(const void *p, int swap) { return read_as<int32_t>(p, swap); }
float cast_flt(const void *p, int swap) { return read_as<float>(p, swap); }
double cast_dbl(const void *p, int swap) { return read_as<double>(p, swap); }
// The mask keeps the low 16 bits: 0x12345 is stored as 0x2345.
void set_uint2_bo(unsigned v, void *dst, int swap) { store_as<uint16_t>(v & 0xffffu, dst, swap); }
void set_uint4_bo(uint32_t v, void *dst, int swap) { store_as<uint32_t>(v, dst, swap); }
void set_int8_bo(int64_t v, void *dst, int swap) { store_as<int64_t>(v, dst, swap); }
void set_double_bo(void *dst, int swap, double v) { store_as<double>(v, dst, swap); }

// Starting at the highest address leaves the first byte lowest: bytes 34 12 give 0x12, then
// 0x1234. n must not exceed 8, or the high bytes are shifted out.
static uint64_t rle(const void *p, int n) {
  auto *b = static_cast<const unsigned char *>(p);
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; i--) v = (v << 8) | b[i];
  return v;
}
// Byte i takes bits 8i to 8i+7, so n stops at 8: a shift by 64 would be undefined.
static void wle(uint64_t v, void *p, int n) {
  auto *b = static_cast<unsigned char *>(p);
  for (int i = 0; i < n; i++) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

void cast_bytes2(unsigned v, void *dst) { wle(v, dst, 2); }
void cast_bytes4(uint32_t v, void *dst) { wle(v, dst, 4); }
// The int16_t cast restores the sign: bytes FF FF come from rle as 65535 and leave as -1.
int rle_int2(const void *p) { return static_cast<int16_t>(rle(p, 2)); }
unsigned rle_uint2(const void *p) { return static_cast<unsigned>(rle(p, 2)); }
int32_t rle_int4(const void *p) { return static_cast<int32_t>(rle(p, 4)); }
uint32_t rle_uint4(const void *p) { return static_cast<uint32_t>(rle(p, 4)); }
int64_t rle_int8(const void *p) { return static_cast<int64_t>(rle(p, 8)); }
float rle_float(const void *p) {
  uint32_t b = rle_uint4(p);
  float f;
  memcpy(&f, &b, 4);
  return f;
}
double rle_double(const void *p) {
  uint64_t b = rle(p, 8);
  double d;
  memcpy(&d, &b, 8);
  return d;
}
void wle_int2(int v, void *p) { wle(static_cast<uint16_t>(v), p, 2); }
void wle_uint2(unsigned v, void *p) { wle(v & 0xffffu, p, 2); }
void wle_int4(int32_t v, void *p) { wle(static_cast<uint32_t>(v), p, 4); }
void wle_uint4(uint32_t v, void *p) { wle(v, p, 4); }
void wle_int8(int64_t v, void *p) { wle(static_cast<uint64_t>(v), p, 8); }
void wle_float(float v, void *p) {
  uint32_t b;
  memcpy(&b, &v, 4);
  wle_int4(static_cast<int32_t>(b), p);
}
void wle_double(double v, void *p) {
  uint64_t b;
  memcpy(&b, &v, 8);
  wle(b, p, 8);
}
// Tests the exponent bits of a host-order double: all ones means infinity or NaN and gives 0,
// while 1.0 has 0x3ff and gives 1.
int check_finite(const double *p) {
  uint64_t b;
  memcpy(&b, p, 8);
  return ((b >> 52) & 0x7ff) != 0x7ff;
}

// Host-order loads and stores of exactly their width at any address.
template <class T>
static T load(const void *p) {
  T v;
  memcpy(&v, p, sizeof v);
  return v;
}
template <class T>
static void *store(void *dst, T v) {
  memcpy(dst, &v, sizeof v);
  return dst;
}

unsigned get_byte(const void *p) { return load<uint8_t>(p); }
void *set_byte(void *dst, unsigned v) { return store<uint8_t>(dst, static_cast<uint8_t>(v)); }
// Explicitly signed, so byte FF reads as -1 even where plain char is unsigned.
signed char dcv_get_char(const void *p) { return load<signed char>(p); }
void *set_char(void *dst, int c) { return store<char>(dst, static_cast<char>(c)); }
unsigned get_uint2(const void *p) { return load<uint16_t>(p); }
void *set_uint2(void *dst, unsigned v) { return store<uint16_t>(dst, static_cast<uint16_t>(v)); }
int32_t get_int(const void *p) { return load<int32_t>(p); }
void *set_int(void *dst, int32_t v, int) { return store<int32_t>(dst, v); }
uint32_t get_uint4(const void *p) { return load<uint32_t>(p); }
void *set_uint4(void *dst, uint32_t v) { return store<uint32_t>(dst, v); }
double get_double(const void *p) { return load<double>(p); }
void *set_double(void *dst, double v) { return store<double>(dst, v); }
void *set_int8(void *dst, int64_t v) { return store<int64_t>(dst, v); }

// Swaps pairs from both ends inwards; with odd n the middle byte stays, and n of 0 or 1 changes
// nothing.
void swapbytes(void *buf, size_t n) {
  auto *b = static_cast<unsigned char *>(buf);
  for (size_t i = 0; i < n / 2; i++) std::swap(b[i], b[n - 1 - i]);
}

}  // namespace dcv
