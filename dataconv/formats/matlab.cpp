// MAT-files (file-type code 29).  Reading: the first variable of a
// version 4 file, or of a version 5 or 7 file (compressed or not, either
// byte order), when it is a two-dimensional numeric or character matrix:
// its columns become variables "col1", "col2", ... (a complex matrix gives
// "col1_r", "col1_i", ...).  Writing: version 4, the whole data set as one
// double matrix "data".
//
// Version 4 type words are decoded as the number M*1000 + O*100 + P*10 + T
// in whichever byte order gives a valid one.  Compressed elements are
// inflated as a stream with a cap on their size; every element's data must
// cover rows x columns x element size; 64-bit integers become doubles.
//
// Reading is done a column at a time, not a value at a time: an
// uncompressed matrix of up to 2048 columns (and a version 4 file) stays in
// the file and each column is read a 64 KiB window of rows at a time, put
// in the host's byte order as a block; anything else (a dataset, a wider
// matrix, a compressed element, which is inflated from 1 MiB blocks of the
// file) is read whole into one buffer, whose columns are swapped in place
// on first use.  Buffers of a megabyte or more are mapped in large pages;
// a reader's windows and a writer's columns take the mapping an earlier
// reader or writer of the process left (bigbuf.h), so that its pages are
// not had again.
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "formats/bigbuf.h"
#include "formats/formats.h"
#include "formats/matlab.h"
#include "formats/td_states.h"

namespace dcv {

namespace {

const uint32_t kWarnings = 0x0FFFFFF0;
const int64_t kInflateCap = int64_t(1) << 31;      // an inflated element may not exceed 2 GiB
const int64_t kBlock = int64_t(1) << 20;           // compressed bytes read per step of the inflation

struct fail {
  int code;
  std::string text;
};

// A range of bytes inside a buffer the reader owns.
struct bytes {
  unsigned char *p = nullptr;
  size_t n = 0;
  std::string str() const { return std::string(reinterpret_cast<const char *>(p), n); }
};

// Where a variable's values come from: a column of elements in the host's
// byte order (swapped in place on first use when the file's order is the
// other one), decoded by type (version 5 data type, or version 4 precision).
//
// A column of an uncompressed file with few enough columns is not loaded:
// it is read a window of rows at a time (one read per window, the
// imaginary part beside it), so that a column costs a few large reads and
// its values pass through a buffer that stays in the cache.
struct column_src {
  unsigned char *p = nullptr;
  int type = 0;
  bool v4 = false;
  bool native = false;                 // swapped into the host's order already
  bool text = false;                   // a dataset's text column (its texts in dcols)
  bool dbl = false;                    // version 5 doubles in the host's order
  unsigned char *im = nullptr;         // version 4 complex: the imaginary column
  // windowed: where the elements begin in the file (the imaginary part's, or -1)
  int64_t off = -1, im_off = -1;
  int es = 0;
  int64_t wrows = 0, first = 0, count = 0;   // the window holds rows [first, first + count)
  uint64_t dbl_count = 0;              // count when dbl, else 0: one test for the usual case
  void settle() { dbl_count = dbl ? static_cast<uint64_t>(count) : 0; }
  unsigned char *wbase = nullptr;      // the window's storage (in the state's block, or win)
  std::unique_ptr<unsigned char[]> win;
};

const int kMaxWindowed = 2048;                     // more columns than this are loaded whole
const int64_t kWindowBudget = int64_t(8) << 20;    // bytes of windows over all columns

// The rows of a column's window: 64 KiB, less when there are many columns,
// and less for a short column: a window's memory is fresh pages the system
// must clear and map (about 2 us a 4 KiB page), a window's filling one read
// (about 1 us besides the copy), so a column of B bytes costs least with
// windows of about sqrt(2048 B) bytes (16 KiB for 10^4 doubles).
int64_t window_rows(int64_t ncols, int es, int64_t rows) {
  int64_t bytes = std::min<int64_t>(65536, kWindowBudget / std::max<int64_t>(ncols, 1));
  const double col = static_cast<double>(std::max<int64_t>(rows, 1)) * es;
  int64_t fit = 4096;
  while (fit < bytes && static_cast<double>(fit) * fit < 2048.0 * col) fit *= 2;
  bytes = std::min(bytes, fit);
  return std::max<int64_t>(1, bytes / es);
}

struct mat_state {
  bool v5 = false;
  bool rev = false;
  int64_t rows = 0, cols = 0;
  bool complex = false;
  // version 4
  int precision = 0;
  int64_t data_at = 0;
  bool loaded = false;
  // version 5
  int dtype_re = 0, dtype_im = 0;
  bytes part_re, part_im;              // the data of the real and imaginary parts
  int64_t row = 0;
  // a dataset: per variable its column (numbers or texts)
  bool dataset = false;
  struct dcol {
    int dtype = 0;
    bytes data;                        // numbers
    std::vector<std::string> texts;    // texts (Latin-1)
    bool text = false;
  };
  std::vector<dcol> dcols;
  std::vector<column_src> src;         // per variable of the dictionary
  // Rows below fast_end have every column's double at hand: the record of
  // such a row is read through `fast` (per column, its window and the row
  // the window begins with) without looking at the windows' bounds.
  struct fast_col {
    uintptr_t base;                    // where row 0 would be: the window less its first row
  };
  int64_t fast_end = 0;
  bool fast_never = false;
  std::vector<fast_col> fast;
  std::vector<gather<unsigned char>> buffers;   // what the byte ranges point into (large ones in large pages)
  // The windows of all the windowed columns in one mapping whose pages are
  // had at once (a page fault each would cost more than reading them).
  void *win_block = nullptr;
  size_t win_bytes = 0;
  bool win_tried = false;
  mat_state() = default;
  mat_state(const mat_state &) = delete;
  mat_state &operator=(const mat_state &) = delete;
  ~mat_state() {
    if (win_block) keep_block(win_block, win_bytes);   // for the next reader
  }

  unsigned char *buffer(size_t n) {
    buffers.emplace_back();
    unsigned char *p = buffers.back().resize_uninit(n ? n : 1);   // every byte is read into
    if (!p) throw std::bad_alloc();
    return p;
  }
};

std::map<const td *, std::unique_ptr<mat_state>> &states() {
  static std::map<const td *, std::unique_ptr<mat_state>> m;
  return m;
}

// The last state found, so that a record costs no search of the map.
struct state_cache {
  const td *t = nullptr;
  mat_state *s = nullptr;
};
state_cache last_state;

[[gnu::noinline]] mat_state *find_state(td *t) {
  auto it = states().find(t);
  mat_state *s = it == states().end() ? nullptr : it->second.get();
  last_state = state_cache{t, s};
  return s;
}

inline mat_state *state(td *t) { return last_state.t == t && last_state.s ? last_state.s : find_state(t); }

void drop_state(td *t) {
  last_state = state_cache{};
  states().erase(t);
}

uint32_t rev32(uint32_t v) { return __builtin_bswap32(v); }

void reverse(unsigned char *b, int n) {
  for (int i = 0; i < n / 2; i++) std::swap(b[i], b[n - 1 - i]);
}

// Reverses every `es`-byte element of a block in place.
void swap_block(unsigned char *p, int64_t count, int es) {
  switch (es) {
    case 8:
      for (int64_t i = 0; i < count; i++) {
        uint64_t v;
        memcpy(&v, p + i * 8, 8);
        v = __builtin_bswap64(v);
        memcpy(p + i * 8, &v, 8);
      }
      break;
    case 4:
      for (int64_t i = 0; i < count; i++) {
        uint32_t v;
        memcpy(&v, p + i * 4, 4);
        v = __builtin_bswap32(v);
        memcpy(p + i * 4, &v, 4);
      }
      break;
    case 2:
      for (int64_t i = 0; i < count; i++) std::swap(p[2 * i], p[2 * i + 1]);
      break;
    default: break;
  }
}

// Reads the window of a windowed column that holds row r, in the host's
// byte order; false on a stream error.
size_t window_bytes(const column_src &cs) {
  return (static_cast<size_t>(cs.wrows * cs.es * (cs.im_off >= 0 ? 2 : 1)) + 63) / 64 * 64;
}

// Gives every windowed column its window in one mapping, its pages had at
// once (the kept mapping when it is large enough); a column keeps none
// when the mapping cannot be had.
void place_windows(mat_state *s) {
  s->win_tried = true;
  size_t total = 0;
  for (column_src &cs : s->src) {
    if (cs.off < 0) continue;
    cs.wrows = std::max<int64_t>(1, std::min(cs.wrows, s->rows));   // no window longer than the matrix
    total += window_bytes(cs);
  }
  if (!total) return;
  size_t had = 0;
  void *q = take_kept_block(total, &had);          // an earlier reader's or writer's, pages at hand
  if (q) {
    total = had;
  } else {
    q = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (q == MAP_FAILED) return;
  }
  s->win_block = q, s->win_bytes = total;
  unsigned char *at = static_cast<unsigned char *>(q);
  for (column_src &cs : s->src)
    if (cs.off >= 0) cs.wbase = at, at += window_bytes(cs);
}

// n bytes of the file from offset off: a plain file's in one positioned
// read (no seek, no pass through the stream's buffer); any other stream, or
// a file that cannot be read by position (a pipe), through a seek and a
// read.  False when they cannot all be had.
bool read_at(io_stream *in, int64_t off, unsigned char *dst, int64_t n) {
  const int fd = in->kind == 1 && in->fp ? fileno(in->fp) : -1;
  if (fd >= 0 && off >= 0) {
    int64_t got = 0;
    while (got < n) {
      ssize_t k = pread(fd, dst + got, static_cast<size_t>(n - got), static_cast<off_t>(off + got));
      if (k > 0) {
        got += k;
      } else if (k < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
    if (got == n) return true;
    if (got > 0 || errno != ESPIPE) return false;
  }
  return io_seek(in, off, 0) == 0 && io_read(in, dst, n) == n;
}

bool fill_window(io_stream *in, mat_state *s, column_src &cs, int64_t r) {
  const int64_t rows = s->rows;
  const bool rev = s->rev;
  int64_t n = std::min(cs.wrows, rows - r);
  int64_t bytes = n * cs.es;
  if (!cs.wbase) {
    if (!s->win_tried) place_windows(s);
    if (!cs.wbase) {
      cs.win.reset(new unsigned char[window_bytes(cs)]);
      cs.wbase = cs.win.get();
    }
  }
  cs.count = 0;
  cs.settle();
  for (int part = 0; part < (cs.im_off >= 0 ? 2 : 1); part++) {
    unsigned char *dst = cs.wbase + part * cs.wrows * cs.es;
    if (!read_at(in, (part ? cs.im_off : cs.off) + r * cs.es, dst, bytes)) return false;
    if (rev) swap_block(dst, n, cs.es);
  }
  cs.p = cs.wbase;
  cs.im = cs.im_off >= 0 ? cs.wbase + cs.wrows * cs.es : nullptr;
  cs.first = r, cs.count = n;
  cs.settle();
  return true;
}

// The size of the input: a plain regular file's as the system keeps it
// (a seek to the end would make the stream read the file's last block),
// any other's by a seek to its end and back.
int64_t file_size(io_stream *in) {
  const int fd = in->kind == 1 && in->fp ? fileno(in->fp) : -1;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
  int64_t here = io_tell(in), size = -1;
  if (io_seek(in, 0, 2) == 0) size = io_tell(in);
  io_seek(in, here, 0);
  return size;
}

void set_var(dict_var *v, const std::string &name, int stype, int width, int dec) {
  size_t n = std::min(name.size(), sizeof v->name - 1);
  memcpy(v->name, name.data(), n);
  v->name[n] = 0;
  v->name_len = static_cast<uint16_t>(n);
  v->stype = static_cast<uint16_t>(stype);
  v->in_width = v->print_width = static_cast<uint16_t>(width);
  v->decimals = static_cast<int8_t>(dec);
  v->selected = 1;
}

// ------------------------------------------------------------ version 4

int v4_size(int p) {
  static const int sizes[] = {8, 4, 4, 2, 2, 1};
  return p >= 0 && p <= 5 ? sizes[p] : 0;
}

// Element r of a version 4 column in the host's order; doubles that are
// NaN are missing.
inline double v4_at(const unsigned char *col, int p, int64_t r, bool *missing) {
  *missing = false;
  switch (p) {
    case 0: {
      double d;
      memcpy(&d, col + r * 8, 8);
      *missing = std::isnan(d);
      return d;
    }
    case 1: {
      float f;
      memcpy(&f, col + r * 4, 4);
      return f;
    }
    case 2: {
      int32_t i;
      memcpy(&i, col + r * 4, 4);
      return i;
    }
    case 3: {
      int16_t i;
      memcpy(&i, col + r * 2, 2);
      return i;
    }
    case 4: {
      uint16_t u;
      memcpy(&u, col + r * 2, 2);
      return u;
    }
    default: return col[r];
  }
}

// The type word M*1000 + O*100 + P*10 + T: its digits, from whichever byte
// order gives a number below 5000; false when neither does.
bool v4_type(const unsigned char *b, int *m, int *o, int *p, int *tt, bool *big) {
  uint32_t le, be;
  memcpy(&le, b, 4);
  be = rev32(le);
  uint32_t w;
  if (le < 5000) w = le, *big = false;
  else if (be < 5000) w = be, *big = true;
  else return false;
  *m = static_cast<int>(w / 1000), *o = static_cast<int>(w / 100 % 10), *p = static_cast<int>(w / 10 % 10),
  *tt = static_cast<int>(w % 10);
  return true;
}

int v4_dict(td *t, mat_state *s, const unsigned char *first4) {
  io_stream *in = t->fp.in;
  int m, o, p, tt;
  bool big;
  if (!v4_type(first4, &m, &o, &p, &tt, &big) || m > 1 || o != 0) throw fail{0, "Unsupported Numeric Type"};
  if (p > 5) throw fail{0, "invalid type - corrupted file"};
  if (tt == 2) throw fail{0, "Unsupported Numeric Type"};
  if (tt != 0) throw fail{0, "Only Full Numeric Matrices are supported"};
  s->precision = p;
  s->rev = m == 1;                                 // big-endian IEEE
  unsigned char h[16];
  if (io_read(in, h, 16) != 16) throw fail{0, "invalid type - corrupted file"};
  uint32_t w[4];
  memcpy(w, h, 16);
  if (s->rev)
    for (uint32_t &x : w) x = rev32(x);
  if (static_cast<int32_t>(w[3]) >= 1025 || static_cast<int32_t>(w[3]) < 0) {
    s->rev = !s->rev;                              // the name length shows the other order
    for (uint32_t &x : w) x = rev32(x);
  }
  int64_t rows = w[0], cols = w[1], namelen = static_cast<int32_t>(w[3]);
  if (rows == 0) throw fail{0, "Input file contains 0 records"};
  if (cols == 0) throw fail{0, "Input file contains 0 variables"};
  s->complex = w[2] != 0;
  int64_t size = file_size(in);
  int64_t data_at = 20 + namelen;
  int64_t need = rows * cols * v4_size(p) * (s->complex ? 2 : 1);
  if (namelen < 1 || rows > (int64_t(1) << 40) / cols || data_at + need > size)
    throw fail{0, "invalid type - corrupted file"};
  s->rows = rows, s->cols = cols, s->data_at = data_at;
  if (s->complex) t->complex_mode = 1;
  allocdict(t, static_cast<int>(cols));
  int k = 1;
  // Doubles are declared double; the other precisions by the smallest type that holds them.
  static const int stypes[] = {6, 5, 4, 3, 4, 3};
  for (dict_var *v = t->fp.dict; v; v = v->next, k++)
    set_var(v, "col" + std::to_string(k), stypes[p], 12, p <= 1 ? 2 : 0);
  t->fp.n_cases = rows;
  s->src.clear();
  s->src.resize(static_cast<size_t>(cols));
  if (cols <= kMaxWindowed) {
    int es = v4_size(p);
    for (int64_t c = 0; c < cols; c++) {
      column_src &cs = s->src[static_cast<size_t>(c)];
      cs.v4 = true, cs.type = p, cs.es = es, cs.native = true;
      cs.off = data_at + c * rows * es;
      cs.im_off = s->complex ? data_at + (cols + c) * rows * es : -1;
      cs.wrows = window_rows(cols, es, rows);
    }
    s->loaded = true;
  }
  return 0;
}

// Loads every selected column (and its imaginary part) with one read each,
// in the host's byte order; false on a stream error, with the message set.
bool v4_load(td *t, mat_state *s) {
  io_stream *in = t->fp.in;
  int es = v4_size(s->precision);
  int64_t colbytes = s->rows * es;
  int64_t c = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, c++) {
    if (!v->selected) continue;
    column_src &cs = s->src[static_cast<size_t>(c)];
    cs.v4 = true, cs.type = s->precision, cs.native = true;
    for (int part = 0; part < (s->complex ? 2 : 1); part++) {
      unsigned char *dst = s->buffer(static_cast<size_t>(colbytes));
      int64_t at = s->data_at + (part * s->cols + c) * colbytes;
      if (io_seek(in, at, 0) != 0 || io_read(in, dst, colbytes) != colbytes) {
        set_msg(t, "MATLAB file (%s)\nReading records from the MATLAB file was stopped because of a read error.",
                t->in_path.c_str());
        return false;
      }
      if (s->rev) swap_block(dst, s->rows, es);
      (part ? cs.im : cs.p) = dst;
    }
  }
  s->loaded = true;
  return true;
}

// ------------------------------------------------------------ version 5 and 7

struct source {
  unsigned char *p;
  int64_t n, pos = 0;
};

struct element {
  uint32_t type = 0;
  bytes data;
};

uint32_t get32(const unsigned char *p, bool rev) {
  uint32_t v;
  memcpy(&v, p, 4);
  return rev ? rev32(v) : v;
}

// The Adler-32 checksum of a zlib stream (RFC 1950) carried on over n more
// bytes: s1 the sum of the bytes plus 1, s2 the sum of the s1 values, both
// modulo 65521.  Sixteen bytes a step where SSE2 is at hand: over a block
// of m steps, s1 gains the sum S of its bytes, and s2 gains block * s1 plus
// 16 times the sum over steps of the bytes before each step plus each
// step's bytes weighted 16, 15, ..., 1; blocks are small enough (5536
// bytes) that no 32-bit lane overflows.
uint32_t adler32_of(uint32_t adler, const unsigned char *p, size_t n) {
  const uint32_t kMod = 65521;
  uint32_t s1 = adler & 0xffff, s2 = adler >> 16;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  const __m128i w_lo = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9), w_hi = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (n >= 16) {
    size_t block = n < 5536 ? n & ~size_t(15) : 5536;
    n -= block;
    __m128i sum = zero, before = zero, weighted = zero;
    for (size_t j = 0; j < block / 16; j++, p += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
      before = _mm_add_epi32(before, sum);
      sum = _mm_add_epi32(sum, _mm_sad_epu8(x, zero));
      __m128i lo = _mm_unpacklo_epi8(x, zero), hi = _mm_unpackhi_epi8(x, zero);
      weighted = _mm_add_epi32(weighted, _mm_add_epi32(_mm_madd_epi16(lo, w_lo), _mm_madd_epi16(hi, w_hi)));
    }
    uint32_t S[4], B[4], W[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(S), sum);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(B), before);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(W), weighted);
    uint64_t bytes = uint64_t(S[0]) + S[2], steps = uint64_t(B[0]) + B[2];   // the sums sit in lanes 0 and 2
    uint64_t w = uint64_t(W[0]) + W[1] + W[2] + W[3];
    s2 = static_cast<uint32_t>((s2 + block * uint64_t(s1) + 16 * steps + w) % kMod);
    s1 = static_cast<uint32_t>((s1 + bytes) % kMod);
  }
#endif
  for (; n > 0; n--, p++) {
    s1 += *p;
    if (s1 >= kMod) s1 -= kMod;
    s2 += s1;
    if (s2 >= kMod) s2 -= kMod;
  }
  return (s2 << 16) | s1;
}

// Inflates the `n` compressed bytes at the stream's position, reading them
// a block at a time, into one buffer that holds the element they begin
// with (its size from its tag, within the cap); the rest of the output is
// inflated only to check the stream and the cap.  The zlib header and the
// Adler-32 trailer are checked here, as zlib checks them, and the deflate
// data between them inflated raw: the checksum is worked out sixteen bytes
// a step.  A damaged stream, or one that stops short, is code 35.
bytes inflate_element(td *t, mat_state *s, int64_t n) {
  io_stream *in = t->fp.in;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) throw fail{31, ""};
  struct ender {
    z_stream *z;
    ~ender() { inflateEnd(z); }
  } end{&z};
  std::vector<unsigned char> block(static_cast<size_t>(std::min(n, kBlock)) + 1);
  int64_t left = n;                                // compressed bytes not yet read
  auto refill = [&]() {
    int64_t k = std::min(left, kBlock);
    if (io_read(in, block.data(), k) != k) throw fail{37, ""};
    left -= k;
    z.next_in = block.data();
    z.avail_in = static_cast<uInt>(k);
  };
  // The zlib header: method 8 (deflate), a window of at most 32 KiB, the
  // check bits, no preset dictionary.
  unsigned char hdr[2];
  for (unsigned char &c : hdr) {
    if (z.avail_in == 0) {
      if (left == 0) throw fail{35, ""};
      refill();
    }
    c = *z.next_in++;
    z.avail_in--;
  }
  if ((hdr[0] & 0x0F) != 8 || (hdr[0] >> 4) > 7 || ((hdr[0] << 8) | hdr[1]) % 31 != 0 || (hdr[1] & 0x20))
    throw fail{35, ""};
  uint32_t adler = 1;
  unsigned char head[8], scratch[65536];
  unsigned char *out = head;
  size_t out_size = 8;                             // the head, then the element
  int64_t total = 0;                               // bytes inflated
  bool ended = false;
  // Inflates into out[total..out_size) (or into scratch once out is full).
  auto pump = [&](bool into_out) {
    while (!ended && (!into_out || static_cast<size_t>(total) < out_size)) {
      if (z.avail_in == 0 && left > 0) refill();
      if (into_out) {
        z.next_out = out + total;
        z.avail_out = static_cast<uInt>(std::min<size_t>(out_size - static_cast<size_t>(total), 1u << 30));
      } else {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
      }
      unsigned char *from = z.next_out;
      int r = inflate(&z, Z_NO_FLUSH);
      adler = adler32_of(adler, from, static_cast<size_t>(z.next_out - from));
      total += static_cast<int64_t>(z.next_out - from);
      if (total > kInflateCap) throw fail{34, ""};
      if (r == Z_STREAM_END) ended = true;
      else if (r != Z_OK && !(r == Z_BUF_ERROR && (z.avail_in > 0 || left > 0))) throw fail{35, ""};   // damaged, or stops short
    }
  };
  auto check_trailer = [&]() {
    uint32_t want = 0;
    for (int k = 0; k < 4; k++) {
      if (z.avail_in == 0) {
        if (left == 0) throw fail{35, ""};          // stops short of its checksum
        refill();
      }
      want = (want << 8) | *z.next_in++;
      z.avail_in--;
    }
    if (want != adler) throw fail{35, ""};
  };
  pump(true);
  size_t want = 8;
  if (total == 8) {
    uint32_t w0 = get32(head, s->rev);
    if (!(w0 >> 16)) {                             // a full tag: the element's whole size
      int64_t declared = 8 + static_cast<int64_t>(get32(head + 4, s->rev));
      // No more than the cap, nor than the stream can give (zlib expands at most about 1032 to 1).
      int64_t room = std::min<int64_t>(std::min(declared, kInflateCap), n * 1040 + 65536);
      want = static_cast<size_t>(std::max<int64_t>(room, 8));
    }
  }
  unsigned char *buf = s->buffer(want);
  memcpy(buf, head, static_cast<size_t>(total));
  out = buf, out_size = want;
  pump(true);
  int64_t held = total;
  pump(false);
  check_trailer();
  return bytes{buf, static_cast<size_t>(std::min<int64_t>(held, static_cast<int64_t>(want)))};
}

// The next data element of a byte source: its type and data.
bool next_element(source &s, bool rev, element *e) {
  if (s.pos + 8 > s.n) return false;
  uint32_t w0 = get32(s.p + s.pos, rev);
  if (w0 >> 16) {                                  // small element: data in the tag's second word
    e->type = w0 & 0xFFFF;
    uint32_t n = w0 >> 16;
    if (n > 4) throw fail{12, ""};
    e->data = bytes{s.p + s.pos + 4, n};
    s.pos += 8;
    return true;
  }
  e->type = w0;
  uint32_t n = get32(s.p + s.pos + 4, rev);
  if (static_cast<int64_t>(n) > s.n - s.pos - 8) throw fail{14, ""};
  e->data = bytes{s.p + s.pos + 8, n};
  s.pos += 8 + ((static_cast<int64_t>(n) + 7) / 8) * 8;
  if (s.pos > s.n) s.pos = s.n;
  return true;
}

int v5_element_size(int dtype) {
  switch (dtype) {
    case 1: case 2: return 1;
    case 3: case 4: return 2;
    case 5: case 6: case 7: return 4;
    case 9: case 12: case 13: return 8;
    default: return 0;
  }
}

// Element r of a column of version 5 type `dtype` in the host's order;
// singles and doubles that are NaN are missing.
inline double v5_at(const unsigned char *col, int dtype, int64_t r, bool *missing) {
  *missing = false;
  switch (dtype) {
    case 1: return static_cast<int8_t>(col[r]);
    case 2: return col[r];
    case 3: { int16_t v; memcpy(&v, col + r * 2, 2); return v; }
    case 4: { uint16_t v; memcpy(&v, col + r * 2, 2); return v; }
    case 5: { int32_t v; memcpy(&v, col + r * 4, 4); return v; }
    case 6: { uint32_t v; memcpy(&v, col + r * 4, 4); return v; }
    case 7: {
      float f;
      memcpy(&f, col + r * 4, 4);
      *missing = std::isnan(f);
      return f;
    }
    case 9: {
      double d;
      memcpy(&d, col + r * 8, 8);
      *missing = std::isnan(d);
      return d;
    }
    case 12: { int64_t v; memcpy(&v, col + r * 8, 8); return static_cast<double>(v); }
    case 13: { uint64_t v; memcpy(&v, col + r * 8, 8); return static_cast<double>(v); }
    default: *missing = true; return 0;
  }
}

// One value of type `dtype` in the file's byte order.
double v5_value(const unsigned char *b, int dtype, bool rev, bool *missing) {
  unsigned char c[8];
  int n = v5_element_size(dtype);
  memcpy(c, b, static_cast<size_t>(n));
  if (rev) reverse(c, n);
  return v5_at(c, dtype, 0, missing);
}

// One parsed array element.
struct mnode {
  int cls = 0;                         // 0: an empty element
  bool complex = false;
  std::vector<int32_t> dims;
  std::string name, objtype, classname;
  int dtype_re = 0, dtype_im = 0;
  bytes re, im;
  std::vector<mnode> kids;             // cell elements, struct field values, an object's contents
};

void parse_array(const element &e, bool rev, mnode *out, int depth);

// The elements of a byte source that are arrays.
void parse_kids(source &src, bool rev, mnode *out, int depth) {
  element k;
  while (next_element(src, rev, &k)) {
    if (k.type != 14) throw fail{39, ""};
    out->kids.emplace_back();
    parse_array(k, rev, &out->kids.back(), depth + 1);
  }
}

void parse_array(const element &e, bool rev, mnode *out, int depth) {
  if (depth > 64) throw fail{39, ""};
  if (e.data.n == 0) return;                       // an empty element
  source arr{e.data.p, static_cast<int64_t>(e.data.n)};
  element f, d, n;
  if (!next_element(arr, rev, &f) || f.data.n < 4) throw fail{39, ""};
  uint32_t fw = get32(f.data.p, rev);
  out->cls = static_cast<int>(fw & 0xFF);
  out->complex = (fw & 0x800) != 0;
  if (out->cls == 17) {                            // opaque object: name, object type, class name, contents
    element ot, cn;
    if (!next_element(arr, rev, &n) || !next_element(arr, rev, &ot) || !next_element(arr, rev, &cn))
      throw fail{46, ""};
    out->name = n.data.str(), out->objtype = ot.data.str(), out->classname = cn.data.str();
    parse_kids(arr, rev, out, depth);
    return;
  }
  if (!next_element(arr, rev, &d)) throw fail{58, ""};
  for (size_t k = 0; k + 4 <= d.data.n; k += 4) out->dims.push_back(static_cast<int32_t>(get32(d.data.p + k, rev)));
  if (!next_element(arr, rev, &n)) throw fail{46, ""};
  out->name = n.data.str();
  if (out->cls == 1) {
    parse_kids(arr, rev, out, depth);
    return;
  }
  if (out->cls == 2) {
    element len, names;
    if (!next_element(arr, rev, &len) || !next_element(arr, rev, &names)) throw fail{46, ""};
    parse_kids(arr, rev, out, depth);
    return;
  }
  if (out->cls != 4 && (out->cls < 6 || out->cls > 15)) throw fail{39, ""};
  element re, im;
  if (!next_element(arr, rev, &re)) throw fail{46, ""};
  out->dtype_re = static_cast<int>(re.type);
  out->re = re.data;
  if (out->complex) {
    if (!next_element(arr, rev, &im)) throw fail{47, ""};
    out->dtype_im = static_cast<int>(im.type);
    out->im = im.data;
  }
}

// A char array's text in ISO-8859-1 (codes above 255 become '?').
std::string mtext(const mnode &c, bool rev) {
  if (c.cls != 4) throw fail{48, ""};
  std::string out;
  int es = c.dtype_re == 3 || c.dtype_re == 4 || c.dtype_re == 17 ? 2 : c.dtype_re == 18 ? 4 : 1;
  if (c.dtype_re == 16) return c.re.str();          // UTF-8 kept as is
  for (size_t k = 0; k + es <= c.re.n; k += es) {
    uint32_t code = 0;
    const unsigned char *b = c.re.p + k;
    if (es == 1) code = b[0];
    else if (es == 2) code = rev ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
    else code = get32(b, rev);
    out += static_cast<char>(code <= 255 ? code : '?');
  }
  return out;
}

double mdouble(const mnode &c, bool rev) {
  int es = v5_element_size(c.dtype_re);
  if (!es || c.re.n < static_cast<size_t>(es)) throw fail{46, ""};
  bool miss;
  return v5_value(c.re.p, c.dtype_re, rev, &miss);
}

// A dataset object: its subsystem data is the next top-level element.
int dataset_dict(td *t, mat_state *s, source &top) {
  element sub;
  if (!next_element(top, s->rev, &sub) || sub.type != 14) throw fail{45, ""};
  mnode u;
  parse_array(sub, s->rev, &u, 0);
  if (u.cls != 9 || u.dtype_re != 2 || u.re.n < 8) throw fail{45, ""};
  source inner{u.re.p + 8, static_cast<int64_t>(u.re.n) - 8};
  element st;
  if (!next_element(inner, s->rev, &st) || st.type != 14) throw fail{59, ""};
  mnode strukt;
  parse_array(st, s->rev, &strukt, 0);
  if (strukt.cls != 2 || strukt.kids.empty()) throw fail{59, ""};
  const mnode &wrapper = strukt.kids[0];
  if (wrapper.cls != 17 || wrapper.kids.empty() || wrapper.kids[0].cls != 1) throw fail{68, ""};
  const mnode &cell = wrapper.kids[0];
  if (cell.kids.empty() || cell.kids[0].cls != 9) throw fail{69, ""};
  const std::string meta = cell.kids[0].re.str();
  static const char *known[] = {"nobs", "obsnames", "nvars", "varnames", "data", "dataset"};
  std::map<std::string, size_t> at;
  size_t pos = 40;
  for (int k = 0; k < 6 && pos < meta.size(); k++) {
    size_t z = meta.find('\0', pos);
    if (z == std::string::npos || z == pos) break;
    std::string nm = meta.substr(pos, z - pos);
    bool ok = false;
    for (const char *kn : known) ok |= nm == kn;
    if (!ok) {
      char text[300];
      snprintf(text, sizeof text, "%s%s%s%s", "ERROR: \t", "Unsupported attribute <", nm.c_str(),
               "> was found, processing will be stopped.");
      info_msg(t, 0x0FFFFFF0, "", text);
      throw fail{54, ""};
    }
    at[nm] = static_cast<size_t>(k) + 2;
    pos = z + 1;
  }
  auto prop = [&](const char *nm) -> const mnode * {
    auto it = at.find(nm);
    return it == at.end() || it->second >= cell.kids.size() ? nullptr : &cell.kids[it->second];
  };
  const mnode *nobs = prop("nobs"), *nvars = prop("nvars"), *varnames = prop("varnames"), *data = prop("data");
  const mnode *obs = prop("obsnames");
  if (!nobs) throw fail{60, ""};
  double nr = mdouble(*nobs, s->rev);
  if (!(nr >= 1) || nr > 1e12) throw fail{60, ""};
  s->rows = static_cast<int64_t>(nr);
  bool with_obs = obs && obs->cls == 1 && !obs->kids.empty();
  int64_t nv = nvars ? static_cast<int64_t>(mdouble(*nvars, s->rev)) : 0;
  if (nv < 0 || nv > 1000000) throw fail{61, ""};
  if (!data || data->cls != 1) throw fail{56, ""};
  std::vector<std::string> names;
  std::vector<mat_state::dcol> cols;
  auto add_text = [&](const std::string &nm, const mnode &c) {
    mat_state::dcol d;
    d.text = true;
    for (const mnode &k : c.kids) d.texts.push_back(k.cls == 4 ? mtext(k, s->rev) : std::string());
    if (static_cast<int64_t>(d.texts.size()) < s->rows) throw fail{46, ""};
    names.push_back(nm);
    cols.push_back(std::move(d));
  };
  if (with_obs) add_text("row_names", *obs);
  int counter = 0;
  for (int64_t j = 0; j < nv; j++) {
    std::string nm;
    if (varnames && varnames->cls == 1 && j < static_cast<int64_t>(varnames->kids.size()))
      nm = mtext(varnames->kids[static_cast<size_t>(j)], s->rev);
    if (nm.empty()) nm = "col" + std::to_string(++counter);
    if (j >= static_cast<int64_t>(data->kids.size())) throw fail{55, ""};
    const mnode &c = data->kids[static_cast<size_t>(j)];
    if (c.cls == 1) {
      add_text(nm, c);
      continue;
    }
    int es = v5_element_size(c.dtype_re);
    if (!es || static_cast<double>(c.re.n) < static_cast<double>(s->rows) * es) throw fail{46, ""};
    for (int part = 0; part < (c.complex ? 2 : 1); part++) {
      mat_state::dcol d;
      d.dtype = part ? c.dtype_im : c.dtype_re;
      d.data = part ? c.im : c.re;
      if (part && static_cast<double>(d.data.n) < static_cast<double>(s->rows) * v5_element_size(d.dtype))
        throw fail{47, ""};
      names.push_back(c.complex ? nm + (part ? "_i" : "_r") : nm);
      cols.push_back(std::move(d));
    }
  }
  if (cols.empty()) throw fail{61, ""};
  s->dcols = std::move(cols);
  s->dataset = true;
  s->v5 = true;
  allocdict(t, static_cast<int>(s->dcols.size()));
  s->src.clear();
  s->src.resize(s->dcols.size());
  size_t k = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, k++) {
    const mat_state::dcol &d = s->dcols[k];
    if (d.text) {
      size_t w = 1;
      for (const std::string &x : d.texts) w = std::max(w, x.size());
      set_var(v, names[k], 1, static_cast<int>(std::min<size_t>(w, 32767)), -1);
      s->src[k].text = true;
    } else {
      int st = d.dtype <= 2 ? 2 : d.dtype <= 4 ? 3 : d.dtype <= 6 ? 4 : d.dtype == 7 ? 5 : 6;
      set_var(v, names[k], st, 12, st >= 5 ? 2 : 0);
      s->src[k].p = d.data.p, s->src[k].type = d.dtype;
    }
  }
  t->fp.n_cases = s->rows;
  return 1;
}

// The variables of a matrix of class `cls` (its size and types in `s`):
// "col1", "col2", ... or "col1_r", "col1_i", ... for a complex one.
void matrix_dict(td *t, mat_state *s, int cls) {
  int64_t nvars = s->cols * (s->complex ? 2 : 1);
  if (nvars > 1000000) throw fail{61, ""};
  t->complex_mode = 0;                             // the parts are variables of their own
  allocdict(t, static_cast<int>(nvars));
  s->src.clear();
  s->src.resize(static_cast<size_t>(nvars));
  int64_t k = 0;
  bool chars = cls == 4;
  for (dict_var *v = t->fp.dict; v; v = v->next, k++) {
    int64_t c = s->complex ? k / 2 : k;
    bool imag = s->complex && k % 2;
    std::string nm = "col" + std::to_string(c + 1) + (s->complex ? (imag ? "_i" : "_r") : "");
    int dtype = imag ? s->dtype_im : s->dtype_re;
    int stype = dtype <= 2 ? 2 : dtype <= 4 ? 3 : dtype <= 6 ? 4 : dtype == 7 ? 5 : 6;
    if (chars && dtype <= 4) stype = 1;
    set_var(v, nm, stype, stype == 1 ? 1 : 12, stype >= 5 ? 2 : 0);
    s->src[static_cast<size_t>(k)].type = dtype;
  }
  t->fp.n_cases = s->rows;
}

// An uncompressed numeric matrix of `n` bytes at `start`, when it is a
// plain two-dimensional one of few columns: its headers are read from the
// first 64 KiB, its columns are left in the file to be read a window at a
// time.  False, with nothing set, for anything else (the element is then
// loaded whole and checked in full).
bool v5_streamed(td *t, mat_state *s, int64_t start, int64_t n) {
  io_stream *in = t->fp.in;
  // The tags and the small elements before the data are in the first few
  // kilobytes (else the element is read whole, as any other).
  const int64_t have = std::min<int64_t>(n, 8192);
  unsigned char pre[8192];
  if (!read_at(in, start, pre, have)) return false;
  const bool rev = s->rev;
  struct part {
    uint32_t type = 0;
    int64_t len = 0, at = 0;                      // the data: its length and offset in the element
  };
  int64_t pos = 0;
  auto next = [&](part *e) {
    if (pos + 8 > n) return false;
    unsigned char tg[8];
    if (pos + 8 <= have) memcpy(tg, pre + pos, 8);
    else if (io_seek(in, start + pos, 0) != 0 || io_read(in, tg, 8) != 8) return false;
    uint32_t w0 = get32(tg, rev);
    if (w0 >> 16) {                                // small element
      if ((w0 >> 16) > 4) return false;
      e->type = w0 & 0xFFFF, e->len = w0 >> 16, e->at = pos + 4;
      pos += 8;
      return true;
    }
    e->type = w0, e->len = get32(tg + 4, rev), e->at = pos + 8;
    if (e->len > n - pos - 8) return false;
    pos = std::min(n, pos + 8 + (e->len + 7) / 8 * 8);
    return true;
  };
  auto held = [&](const part &e) { return e.at + e.len <= have; };
  part f, d, nm, re, im;
  if (!next(&f) || f.len < 4 || !held(f)) return false;
  uint32_t fw = get32(pre + f.at, rev);
  int cls = static_cast<int>(fw & 0xFF);
  bool complex = (fw & 0x800) != 0;
  if (cls != 4 && (cls < 6 || cls > 15)) return false;
  if (!next(&d) || !held(d) || !next(&nm) || !held(nm) || d.len != 8) return false;
  int64_t rows = static_cast<int32_t>(get32(pre + d.at, rev));
  int64_t cols = static_cast<int32_t>(get32(pre + d.at + 4, rev));
  if (rows < 1 || cols < 1 || cols * (complex ? 2 : 1) > kMaxWindowed) return false;
  if (!next(&re) || (complex && !next(&im))) return false;
  int es = v5_element_size(static_cast<int>(re.type)), ei = complex ? v5_element_size(static_cast<int>(im.type)) : 0;
  if (!es || static_cast<double>(rows) * cols * es > static_cast<double>(re.len)) return false;
  if (complex && (!ei || static_cast<double>(rows) * cols * ei > static_cast<double>(im.len))) return false;
  s->complex = complex;
  s->dtype_re = static_cast<int>(re.type);
  s->dtype_im = static_cast<int>(im.type);
  s->rows = rows, s->cols = cols;
  s->v5 = true;
  matrix_dict(t, s, cls);
  const int64_t nvars = static_cast<int64_t>(s->src.size());
  for (int64_t k = 0; k < nvars; k++) {
    column_src &cs = s->src[static_cast<size_t>(k)];
    bool imag = complex && k % 2;
    int64_t c = complex ? k / 2 : k;
    cs.es = imag ? ei : es;
    cs.off = start + (imag ? im.at : re.at) + c * rows * cs.es;
    cs.wrows = window_rows(nvars, cs.es, rows);
    cs.native = true;                              // each window is put in the host's order as it is read
    cs.dbl = cs.type == 9;
    cs.settle();
  }
  return true;
}

int v5_dict(td *t, mat_state *s) {
  io_stream *in = t->fp.in;
  unsigned char hdr[124];
  if (io_read(in, hdr, 124) != 124) throw fail{12, ""};
  s->rev = !(hdr[122] == 'I' && hdr[123] == 'M');  // bytes 126 and 127 of the file
  int64_t size = file_size(in);
  int64_t here = io_tell(in);
  if (size < here + 8) throw fail{12, ""};
  // The first element: its tag, then its data in one read, or inflated as
  // it is read when compressed.
  unsigned char tg[8];
  if (io_read(in, tg, 8) != 8) throw fail{37, ""};
  element e;
  int64_t after;                                   // where the next top-level element begins
  uint32_t w0 = get32(tg, s->rev);
  if (w0 >> 16) {                                  // small element
    if ((w0 >> 16) > 4) throw fail{12, ""};
    if ((w0 & 0xFFFF) == 15) throw fail{35, ""};   // no zlib stream fits in four bytes
    e.type = w0 & 0xFFFF;
    unsigned char *b = s->buffer(4);
    memcpy(b, tg + 4, 4);
    e.data = bytes{b, w0 >> 16};
    after = here + 8;
  } else {
    e.type = w0;
    int64_t n = get32(tg + 4, s->rev);
    if (n > size - here - 8) throw fail{14, ""};
    after = std::min(size, here + 8 + (n + 7) / 8 * 8);
    if (e.type == 15) {
      e.data = inflate_element(t, s, n);
    } else if (e.type == 14 && n > 65536 && v5_streamed(t, s, here + 8, n)) {
      return 1;
    } else {
      if (io_seek(in, here + 8, 0) != 0) throw fail{37, ""};
      unsigned char *b = s->buffer(static_cast<size_t>(n));
      if (io_read(in, b, n) != n) throw fail{37, ""};
      e.data = bytes{b, static_cast<size_t>(n)};
    }
  }
  if (e.type == 15) {                              // compressed: the element inside
    source inner{e.data.p, static_cast<int64_t>(e.data.n)};
    if (!next_element(inner, s->rev, &e)) throw fail{36, ""};
  }
  if (e.type != 14) throw fail{e.type == 0 || e.type == 8 || e.type == 10 || e.type == 11 || e.type > 18 ? 40 : 39, ""};
  {
    mnode first;
    parse_array(e, s->rev, &first, 0);
    if (first.cls == 17) {
      if (first.classname != "dataset") throw fail{44, ""};
      // The subsystem data follows: the rest of the file in one read.
      int64_t rest = size - after;
      unsigned char *b = s->buffer(static_cast<size_t>(rest));
      if (io_seek(in, after, 0) != 0 || io_read(in, b, rest) != rest) throw fail{37, ""};
      source top{b, rest};
      return dataset_dict(t, s, top);
    }
  }
  source arr{e.data.p, static_cast<int64_t>(e.data.n)};
  element flags, dims, name, re, im;
  if (!next_element(arr, s->rev, &flags) || flags.data.n < 4) throw fail{39, ""};
  uint32_t fw = get32(flags.data.p, s->rev);
  int cls = static_cast<int>(fw & 0xFF);
  s->complex = (fw & 0x800) != 0;
  if (cls != 4 && (cls < 6 || cls > 15)) throw fail{39, ""};
  if (!next_element(arr, s->rev, &dims)) throw fail{58, ""};
  if (!next_element(arr, s->rev, &name)) throw fail{46, ""};
  if (dims.data.n < 4) throw fail{58, ""};
  const unsigned char *dp = dims.data.p;
  int64_t rows = static_cast<int32_t>(get32(dp, s->rev));
  if (rows < 1) throw fail{60, ""};
  if (dims.data.n != 8) {
    char text[200];
    snprintf(text, sizeof text, "%s%s%d%s", "WARNING:", "Only two dimensional objects are supported. The input object is ",
             static_cast<int>(dims.data.n / 4), " dimensional.");
    info_msg(t, kWarnings, "", text);
    throw fail{30, ""};
  }
  int64_t cols = static_cast<int32_t>(get32(dp + 4, s->rev));
  if (cols < 1) throw fail{61, ""};
  if (!next_element(arr, s->rev, &re)) throw fail{46, ""};
  if (s->complex && !next_element(arr, s->rev, &im)) throw fail{47, ""};
  s->dtype_re = static_cast<int>(re.type);
  s->dtype_im = static_cast<int>(im.type);
  int es = v5_element_size(s->dtype_re);
  if (!es || static_cast<double>(rows) * cols * es > static_cast<double>(re.data.n)) throw fail{46, ""};
  int ei = 0;
  if (s->complex) {
    ei = v5_element_size(s->dtype_im);
    if (!ei || static_cast<double>(rows) * cols * ei > static_cast<double>(im.data.n)) throw fail{47, ""};
  }
  s->part_re = re.data;
  s->part_im = im.data;
  s->rows = rows, s->cols = cols;
  s->v5 = true;
  matrix_dict(t, s, cls);
  for (size_t k = 0; k < s->src.size(); k++) {
    column_src &cs = s->src[k];
    bool imag = s->complex && k % 2;
    int64_t c = s->complex ? static_cast<int64_t>(k / 2) : static_cast<int64_t>(k);
    cs.p = (imag ? s->part_im.p : s->part_re.p) + c * rows * (imag ? ei : es);
  }
  return 1;
}

void compose(td *t, const fail &f, int step) {
  if (!f.text.empty()) {
    set_msg(t, "%s", f.text.c_str());
    return;
  }
  char buf[DCV_MAX_ERRMSG + 200] = {0};
  dcv_get_error_message(t, 1, f.code, step, buf, 1, sizeof buf);
  if (!buf[0])
    snprintf(buf, sizeof buf, "%s%s%s%d).", "MATLAB file (", t->in_path.c_str(),
             step == 1 ? ") \nProcessing MATLAB file dictionary was stopped because of the error ("
                       : ")\nReading records from the MATLAB file was stopped because of the error (",
             f.code);
  set_msg(t, "%s", buf);
}

}  // namespace

namespace {

// A fresh reader state for the environment, in place of any earlier one.
mat_state *new_state(td *t) {
  drop_state(t);
  auto owned = std::make_unique<mat_state>();
  mat_state *s = owned.get();
  states()[t] = std::move(owned);
  return s;
}

// A failed dictionary: the message composed, nothing of the reader kept.
int dict_failed(td *t, const fail &f) {
  compose(t, f, 1);
  t->fp.dict = nullptr;
  drop_state(t);
  return -1;
}

}  // namespace

// The dictionary of a version 5 or 7 file, whose 128-byte header starts at
// the beginning of the input; 1, or -1 with the message composed.
int get_matlab5_dict(td *t) {
  mat_state *s = new_state(t);
  try {
    io_seek(t->fp.in, 4, 0);  // the header after its first four bytes
    v5_dict(t, s);
  } catch (const fail &f) {
    return dict_failed(t, f);
  }
  t->fp.rd_rec = rd_matlab_data;
  t->fp.rd_keeps_dict = true;
  return 1;
}

int get_matlab_dict(td *t) {
  unsigned char b[4];
  io_seek(t->fp.in, 0, 0);
  if (io_read(t->fp.in, b, 4) != 4) return dict_failed(t, fail{0, "invalid type - corrupted file"});
  // a version 4 file opens with a small type word, a version 5 or 7 file
  // with the text of its header
  if (b[0] && b[1] && b[2] && b[3]) return get_matlab5_dict(t) < 0 ? -1 : 0;
  mat_state *s = new_state(t);
  try {
    v4_dict(t, s, b);
  } catch (const fail &f) {
    return dict_failed(t, f);
  }
  t->fp.rd_rec = rd_matlab_data;
  t->fp.rd_keeps_dict = true;
  return 0;
}

namespace {

// A double of the file, in the host's order, into the record's slot of v;
// NaN (MATLAB's missing value) marks v missing and leaves the slot.
inline __attribute__((always_inline)) void take_double(dict_var *v, char *slot, const void *from) {
  double x;
  memcpy(&x, from, 8);
  if (__builtin_expect(std::isnan(x), 0)) {
    v->miss = 1;
  } else {
    v->miss = 0;
    memcpy(slot, &x, 8);
  }
}

// One value of the record that is not a double at hand: a text, a window
// to read first, another type, a column not loaded.  0, or -2 after a
// read error (message composed).
[[gnu::noinline]] int rd_matlab_value(td *t, mat_state *s, dict_var *v, size_t k, int64_t r) {
  column_src &cs = s->src[k];
  char *slot = t->fp.rec + v->offset;
  bool miss = false;
  double x;
  if (cs.text) {
    const std::string &x = s->dcols[k].texts[static_cast<size_t>(r)];
    size_t room = v->slot_width ? v->slot_width - 1 : 0;
    size_t n = std::min(x.size(), room);
    memcpy(slot, x.data(), n);
    slot[n] = 0;
    v->miss = x.empty() ? 1 : 0;
    return 0;
  }
  int64_t i = r;
  if (cs.off >= 0) {                               // windowed
    if (static_cast<uint64_t>(r - cs.first) >= static_cast<uint64_t>(cs.count)) {
      if (!fill_window(t->fp.in, s, cs, r)) {
        set_msg(t, "MATLAB file (%s)\nReading records from the MATLAB file was stopped because of a read error.",
                t->in_path.c_str());
        return -2;
      }
    }
    i = r - cs.first;
  } else if (!cs.p) {                              // a column not loaded: missing
    v->miss = 1;
    return 0;
  }
  if (cs.type == 9 && !cs.v4 && cs.native && v->stype != 1) {   // doubles, the usual case
    take_double(v, slot, cs.p + i * 8);
    return 0;
  }
  if (cs.v4) {
    x = v4_at(cs.p, cs.type, i, &miss);
    if (cs.im) {
      bool mi = false;
      double y = v4_at(cs.im, cs.type, i, &mi);
      memcpy(slot + 8, &y, 8);
    }
  } else {
    if (!cs.native) {                              // the whole column into the host's order, once
      if (s->rev) swap_block(cs.p, s->rows, v5_element_size(cs.type));
      cs.native = true;
      cs.dbl = cs.type == 9;
      cs.first = 0, cs.count = s->rows;            // all its rows are at hand
      cs.settle();
    }
    x = v5_at(cs.p, cs.type, i, &miss);
    if (v->stype == 1) {
      slot[0] = miss || x < 1 || x > 255 ? 0 : static_cast<char>(x);
      slot[1] = 0;
      v->miss = 0;
      return 0;
    }
  }
  v->miss = miss ? 1 : 0;
  if (!miss) memcpy(slot, &x, 8);
  return 0;
}

}  // namespace

// The rows from r on that every column holds as doubles in the host's
// order, in a window or loaded whole (none when a column does not):
// fast_end, and each column's window in `fast`.
// A column that never holds doubles (texts, other types, a column not
// loaded) leaves every row to the loop over the columns' windows.
static void settle_fast(td *t, mat_state *s, int64_t r) {
  s->fast_end = 0;
  if (s->fast_never) return;
  if (t->fp.rd_keeps_dict && t->fp.n_by_number == 0) fill_by_number(t);
  s->fast.resize(s->src.size());
  int64_t end = s->rows;
  size_t k = 0;
  for (dict_var *v = t->fp.dict; v && k < s->src.size(); v = v->next, k++) {
    const column_src &cs = s->src[k];
    if (cs.text || cs.type != 9 || cs.v4 || (!cs.p && cs.off < 0) || v->stype == 1) {
      s->fast_never = true;
      return;
    }
    const uint64_t at = static_cast<uint64_t>(r - cs.first);
    if (at >= cs.dbl_count) return;
    end = std::min<int64_t>(end, cs.first + static_cast<int64_t>(cs.dbl_count));
    s->fast[k] = mat_state::fast_col{reinterpret_cast<uintptr_t>(cs.p) - static_cast<uint64_t>(cs.first) * 8};
  }
  if (k == s->src.size()) s->fast_end = end;
}

// The record of next row: each selected variable's value, the doubles
// whose window holds the row in the loop itself, every other value in
// rd_matlab_value.
[[gnu::noinline]] static int rd_matlab_row(td *t) {
  mat_state *s = state(t);
  if (!s) return -2;
  if (!s->v5 && !s->loaded && !v4_load(t, s)) return -2;
  if (s->row >= s->rows) return -1;
  const int64_t r = s->row;
  char *const rec = t->fp.rec;
  if (r < s->fast_end) {
    // Every column's window holds this row: each selected variable's double
    // copied; the variables taken from the table by number while it stands.
    const mat_state::fast_col *const fc = s->fast.data();
    auto one = [&](dict_var *v, size_t k) -> bool {
      if (!v->selected) return true;
      if (__builtin_expect(v->stype == 1, 0)) {
        s->fast_end = 0;
        return rd_matlab_value(t, s, v, k, r) >= 0;
      }
      take_double(v, rec + v->offset, reinterpret_cast<const void *>(fc[k].base + static_cast<uint64_t>(r) * 8));
      return true;
    };
    const size_t nfast = s->fast.size();
    if (t->fp.n_by_number > 0) {
      dict_var *const *const vs = t->fp.by_number.data();
      const size_t n = std::min(nfast, static_cast<size_t>(t->fp.n_by_number));
      for (size_t k = 0; k < n; k++)
        if (!one(vs[k], k)) return -2;
    } else {
      size_t k = 0;
      for (dict_var *v = t->fp.dict; v && k < nfast; v = v->next, k++)
        if (!one(v, k)) return -2;
    }
    s->row++;
    return 0;
  }
  column_src *const src = s->src.data(), *const src_end = src + s->src.size();
  column_src *csp = src;
  for (dict_var *v = t->fp.dict; v && csp != src_end; v = v->next, csp++) {
    if (!v->selected) continue;
    const column_src &cs = *csp;
    const uint64_t at = static_cast<uint64_t>(r - cs.first);
    if (__builtin_expect(at < cs.dbl_count && v->stype != 1, 1)) {
      // Doubles in the host's order with the row at hand, the usual case.
      take_double(v, rec + v->offset, cs.p + at * 8);
      continue;
    }
    if (rd_matlab_value(t, s, v, static_cast<size_t>(csp - src), r) < 0) return -2;
  }
  settle_fast(t, s, r + 1);
  s->row++;
  return 0;
}

// The record of the next row.  A row whose every column's double is at
// hand, with the variables in the table by number, is copied here in a
// loop that calls nothing; any other row (and a text variable met on the
// way: the row is then copied again from its start) in rd_matlab_row.
int rd_matlab_data(td *t) {
  mat_state *const s = last_state.t == t ? last_state.s : nullptr;
  if (s) {
    const int64_t r = s->row;
    const size_t n = std::min(s->fast.size(), static_cast<size_t>(std::max(t->fp.n_by_number, 0)));
    if (r < s->fast_end && n) {
      char *const rec = t->fp.rec;
      dict_var *const *const vs = t->fp.by_number.data();
      const mat_state::fast_col *const fc = s->fast.data();
      size_t k = 0;
      for (; k < n; k++) {
        dict_var *const v = vs[k];
        if (!v->selected) continue;
        if (__builtin_expect(v->stype == 1, 0)) break;
        take_double(v, rec + v->offset, reinterpret_cast<const void *>(fc[k].base + static_cast<uint64_t>(r) * 8));
      }
      if (k == n) {
        s->row = r + 1;
        return 0;
      }
    }
  }
  return rd_matlab_row(t);
}

int mlab_dataset_rewind(td *t) {
  mat_state *s = state(t);
  if (!s) return 5;
  s->row = 0;
  s->fast_end = 0;
  return 0;
}

int mlab_clean_rd_storage(td *t) {
  drop_state(t);
  return 0;
}

// ------------------------------------------------------------ version 4 writer

namespace {

// The columns gather their values (the words as they go into the file)
// until the end, when the row count for the header is known: the file
// holds each column whole, one after another, so every value is kept.
// They share one arena in large pages, filled in blocks of kChunk rows:
// each block of rows takes the next kStride words of the arena (kChunk of
// them used) for every column in turn (the real parts, then the imaginary
// ones), so that block c of stream k starts at word (c * streams + k) *
// kStride.  The memory touched is the values' own, with no copies as the
// columns grow, and a few page faults for tens of megabytes.
struct mat_writer {
  static constexpr size_t kChunk = 16384;
  // The streams' words of a block lie a cache line more than a chunk
  // apart: at a power of two apart a record's stores would all fall in
  // one set of the caches.
  static constexpr size_t kStride = kChunk + 8;
  std::vector<dict_var *> vars;
  std::vector<size_t> pos;         // each variable's place in the dictionary
  gather<uint64_t> arena;
  std::vector<uint64_t *> block;   // each stream's words of the current block
  size_t streams = 0, fill = kChunk;
  bool complex = false;
  int64_t rows = 0;
  // The library's missing number as bits (see wr_matlab_case).
  uint64_t miss_bits = 0;

  // The next block of rows for every stream; false when the arena cannot grow.
  bool next_block() {
    size_t at = arena.size();
    if (!arena.resize_uninit(at + streams * kStride)) return false;
    for (size_t k = 0; k < streams; k++) block[k] = arena.data() + at + k * kStride;
    fill = 0;
    return true;
  }
};

td_states<mat_writer> mwriters;

}  // namespace

int wr_matlab_hdr(td *t) {
  auto w = std::make_unique<mat_writer>();
  w->complex = t->complex_mode == 1;
  size_t at = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, at++) {
    if (!v->selected) continue;
    if (v->stype == 1) {
      v->selected = 0;
      char text[600];
      snprintf(text, sizeof text, "%s%s%s%s", "WARNING:", "Variable [", v->name,
               "] was skipped, because Matlab matrix does not support this data type.");
      info_msg(t, kWarnings, "", text);
      continue;
    }
    w->vars.push_back(v);
    w->pos.push_back(at);
  }
  if (w->vars.empty()) {
    set_msg(t, "%s",
            "All string variables were excluded from the transfer (Matlab matrix), the empty file can not be "
            "transferred.");
    return -1;
  }
  // A table of the variables by number for the caller that sets each
  // record's values by number (a data set written from memory: no reader
  // changes the list while the records come).
  if (!t->fp.in_open && t->fp.n_by_number == 0) fill_by_number(t);
  memcpy(&w->miss_bits, &MISSING_VALUE, 8);
  w->streams = w->vars.size() * (w->complex ? 2 : 1);
  w->block.assign(w->streams, nullptr);
  // Room for the input's records, so that the arena grows without remapping.
  int64_t expect = t->fp.n_cases;
  if (expect > 0 && expect * 8 * static_cast<int64_t>(w->streams) <= (int64_t(1) << 32)) {
    size_t blocks = (static_cast<size_t>(expect) + mat_writer::kChunk - 1) / mat_writer::kChunk;
    w->arena.reserve(blocks * w->streams * mat_writer::kStride);
  }
  mwriters.put(t, std::move(w));
  return 0;
}

namespace {

// One record into the writer's current block, which has room for it.
[[gnu::always_inline]] inline int put_row(td *t, mat_writer *w) {
  // A missing value (flagged, or the library's missing number, 2^333) is
  // written as the NaN the readers take as missing; compared as bits, as
  // the missing number has no other form that compares equal.
  static const uint64_t kMiss = 0xFFF8000000000000ULL;
  constexpr size_t kStride = mat_writer::kStride;
  const uint64_t miss_bits = w->miss_bits;
  const char *const rec = t->fp.rec;
  const size_t at = w->fill;
  const size_t n = w->vars.size();
  dict_var *const *v = w->vars.data();
  dict_var *const *const end = v + n;
  // Stream k's word of this row: the block's streams lie kStride words
  // apart (the imaginary parts' streams after the real parts').
  uint64_t *to = w->block[0] + at;
  const bool complex = w->complex;
  w->fill = at + 1;
  w->rows++;
  if (!complex) {
    // The last variable of an odd count first, then two a step (the
    // loop's count and test once for the pair).
    if (n & 1) {
      const dict_var *a = end[-1];
      uint64_t u;
      memcpy(&u, rec + a->offset, 8);
      to[(n - 1) * kStride] = a->miss || u == miss_bits ? kMiss : u;
    }
    for (dict_var *const *const pairs = end - (n & 1); v != pairs; v += 2, to += 2 * kStride) {
      const dict_var *a = v[0], *b = v[1];
      uint64_t ua, ub;
      memcpy(&ua, rec + a->offset, 8);
      memcpy(&ub, rec + b->offset, 8);
      to[0] = a->miss || ua == miss_bits ? kMiss : ua;
      to[kStride] = b->miss || ub == miss_bits ? kMiss : ub;
    }
  } else {
    for (; v != end; v++, to += kStride) {
      const char *slot = rec + (*v)->offset;
      uint64_t u;
      memcpy(&u, slot, 8);
      to[0] = (*v)->miss || u == miss_bits ? kMiss : u;
      memcpy(&u, slot + 8, 8);
      to[n * kStride] = u;
    }
  }
  return 0;
}

// A record whose writer is not the one at hand, or whose block is full:
// the writer found, a new block begun.
[[gnu::noinline]] int wr_matlab_case_new_block(td *t) {
  mat_writer *w = mwriters.get(t);
  if (!w) return -1;
  if (w->fill == mat_writer::kChunk && !w->next_block()) {
    set_msg(t, "Out of memory at position %s", "29");
    return -1;
  }
  return put_row(t, w);
}

}  // namespace

int wr_matlab_case(td *t) {
  mat_writer *w = mwriters.at_hand(t);
  if (__builtin_expect(!w || w->fill == mat_writer::kChunk, 0)) return wr_matlab_case_new_block(t);
  return put_row(t, w);
}

// A MAT-file converted to a MAT-file: the rows from the reader's next one
// that every column holds as doubles at hand (its windows', up to the
// first row whose window is still to be read) go from the windows into the
// writer's blocks a column at a time, each value as the record would have
// carried it (NaN, MATLAB's missing value, and the library's missing
// number written as the missing NaN, any other as its bits); the record is
// left as the last of those rows leaves it.  The rows moved (counted as
// read and written); 0 when there are none, or when the transfer is not one
// this serves: then the records go one by one.
int64_t mlab_move_columns(td *t) {
  auto &fp = t->fp;
  if (fp.rd_rec != rd_matlab_data || fp.wr_rec != wr_matlab_case || !fp.rec) return 0;
  mat_state *const s = state(t);
  if (!s || s->row >= s->fast_end || s->fast.size() != s->src.size()) return 0;
  mat_writer *const w = mwriters.get(t);
  if (!w || w->complex || fp.has_compute || fp.where || opt_int(t, 65) || opt_int(t, 66)) return 0;
  const int64_t first = s->row, end = s->fast_end;
  // The writer's variables are the selected ones still, each with a column.
  const size_t n = w->vars.size();
  size_t selected = 0;
  for (dict_var *v = fp.dict; v; v = v->next) selected += v->selected ? 1 : 0;
  if (selected != n) return 0;
  for (size_t k = 0; k < n; k++)
    if (!w->vars[k]->selected || w->vars[k]->stype == 1 || w->pos[k] >= s->fast.size()) return 0;
  static const uint64_t kMiss = 0xFFF8000000000000ULL;
  uint64_t miss_bits;
  memcpy(&miss_bits, &MISSING_VALUE, 8);
  int64_t r = first;
  while (r < end) {
    if (w->fill == mat_writer::kChunk && !w->next_block()) break;   // the record's way tells it
    const size_t m = static_cast<size_t>(std::min<int64_t>(end - r, static_cast<int64_t>(mat_writer::kChunk - w->fill)));
    for (size_t k = 0; k < n; k++) {
      const uint64_t *from = reinterpret_cast<const uint64_t *>(s->fast[w->pos[k]].base) + r;
      uint64_t *to = w->block[k] + w->fill;
      for (size_t i = 0; i < m; i++) {
        const uint64_t u = from[i];
        // NaN: every exponent bit set and some fraction bit.
        const bool nan = (u & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL;
        to[i] = nan || u == miss_bits ? kMiss : u;
      }
    }
    w->fill += m;
    w->rows += static_cast<int64_t>(m);
    r += static_cast<int64_t>(m);
  }
  const int64_t moved = r - first;
  if (moved == 0) return 0;
  // The record as the last row leaves it: each value missing or not as
  // that row's, the slot of a missing one holding the last value before it.
  for (size_t k = 0; k < n; k++) {
    dict_var *const v = w->vars[k];
    const uint64_t *col = reinterpret_cast<const uint64_t *>(s->fast[w->pos[k]].base);
    int64_t i = r - 1;
    while (i >= first && (col[i] & 0x7FFFFFFFFFFFFFFFULL) > 0x7FF0000000000000ULL) i--;
    v->miss = i == r - 1 ? 0 : 1;
    if (i >= first) memcpy(fp.rec + v->offset, &col[i], 8);
  }
  s->row = r;
  fp.n_read += static_cast<double>(moved);
  if (fp.mode == 1) fp.n_moved += static_cast<uint64_t>(moved);
  fp.n_moved += static_cast<uint64_t>(moved);
  return moved;
}

int close_matlab(td *t) {
  std::unique_ptr<mat_writer> w = mwriters.take(t);
  if (!w) return 0;
  if (w->arena.failed()) {
    set_msg(t, "Out of memory at position %s", "29");
    return -1;
  }
  unsigned char h[25] = {0};
  uint32_t f[4] = {static_cast<uint32_t>(w->rows), static_cast<uint32_t>(w->vars.size()), w->complex ? 1u : 0u, 5};
  memcpy(h + 4, f, 16);
  memcpy(h + 20, "data", 5);
  io_stream *const out = t->fp.out;
  const int fd = out->kind == 1 && out->fp ? fileno(out->fp) : -1;
  // Each stream's blocks in order, the last one as far as it is filled.
  const size_t chunk = mat_writer::kChunk, rows = static_cast<size_t>(w->rows);
  if (fd < 0) {
    io_write(out, h, 25);
    if (out->error) return -1;
    for (size_t k = 0; k < w->streams; k++)
      for (size_t r = 0, c = 0; r < rows; r += chunk, c++) {
        const uint64_t *p = w->arena.data() + (c * w->streams + k) * mat_writer::kStride;
        io_write(out, p, static_cast<int64_t>(std::min(chunk, rows - r) * 8));
        if (out->error) return -1;
      }
    return out->error ? -1 : 0;
  }
  // A plain file: whatever the stream holds pushed first, then the header
  // and every block in gathered writes straight to the file (a few calls
  // for the whole matrix, no copy through the stream's buffer).
  if (io_flush(out) != 0) return -1;
  std::vector<iovec> pieces;
  pieces.reserve(1 + w->streams * ((rows + chunk - 1) / chunk));
  pieces.push_back(iovec{h, 25});
  for (size_t k = 0; k < w->streams; k++)
    for (size_t r = 0, c = 0; r < rows; r += chunk, c++)
      pieces.push_back(
          iovec{w->arena.data() + (c * w->streams + k) * mat_writer::kStride, std::min(chunk, rows - r) * 8});
  size_t at = 0;
  while (at < pieces.size()) {
    const int count = static_cast<int>(std::min<size_t>(pieces.size() - at, IOV_MAX));
    ssize_t n = writev(fd, pieces.data() + at, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (!out->write_errno) out->write_errno = n < 0 && errno ? errno : EIO;
      out->error |= 1;
      return -1;
    }
    // Past the pieces written whole; a piece written in part goes on from there.
    size_t done = static_cast<size_t>(n);
    while (at < pieces.size() && done >= pieces[at].iov_len) done -= pieces[at++].iov_len;
    if (done) {
      pieces[at].iov_base = static_cast<char *>(pieces[at].iov_base) + done;
      pieces[at].iov_len -= done;
    }
  }
  return 0;
}

namespace {
const bool registered = (register_format_writer(29, wr_matlab_hdr, wr_matlab_case, close_matlab), true);
}

}  // namespace dcv
