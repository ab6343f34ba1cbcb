// The engine's object files (file-type code 17).  Reading: the file's one
// object (data frame, matrix, factor, vector or named vector) becomes a
// rectangular data set; atomic vectors are not loaded: each column is read
// ahead a window (64 KiB, less when there are many columns: 8 MiB over
// all) at a time as its rows are delivered, by positioned reads into one
// mapping.  A record follows a plan made at each window's start: the
// columns of doubles in a loop that calls nothing, straight from their
// windows (swapped into the host's order as they are loaded), then the
// texts read directly, then the other variables.  A character vector is kept
// as its block of texts with where each ends, found sixteen bytes at a
// time; the large blocks live in memory that asks for large pages.  Writing:
// the data set becomes one data.frame in the old header form with 4-byte
// longs, the row names from a variable called "rownames" when there is one.
//
// The header, the long width and the byte order are recognised by the
// engine's own rules (core/databases/object_header.h): versions 1 and 2
// have a 4-byte mode, version 3 a long mode after padding, and padding
// exists only from version 2.  Missing values are the engine's: integer
// and logical 0x7fffffff7fffffff (0x7FF00001 in a 4-byte long), double
// 0x7fffffff7fffffff and any other NaN, single 0x7ff00001 and any other
// NaN; infinities are values.  Every count, length and offset is checked
// against the file before it is used, and nesting is bounded.
#include <cerrno>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/databases/object_header.h"
#include "formats/bigbuf.h"
#include "formats/formats.h"
#include "formats/sobject.h"
#include "formats/td_states.h"

namespace dcv {

namespace {

const uint32_t kWarnings = 0x0FFFFFF0, kErrors = 0xF;
const int kMaxDepth = 200;
const int64_t kWindowRows = 65536 / 8;       // the rows of a column's read-ahead window, at most
const int64_t kWindowBudget = int64_t(8) << 20;   // bytes of the windows of doubles over all columns
const uint64_t kNA8 = 0x7fffffff7fffffffULL;
const uint32_t kNA4 = 0x7FF00001u;

// The texts of a character vector: the file's block of NUL-ended texts
// kept whole, with where each ends (a text missing from the block's end is
// empty), so that a long vector costs no string per element.  The ends are
// found sixteen bytes at a time, and kept as 32-bit offsets when the block
// is under 4 GiB.
// A short text into its slot, NUL-ended: up to 16 bytes without a call.
inline void put_text(char *slot, const char *s, size_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a, z;
    memcpy(&a, s, 8), memcpy(&z, s + n - 8, 8);
    memcpy(slot, &a, 8), memcpy(slot + n - 8, &z, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, z;
    memcpy(&a, s, 4), memcpy(&z, s + n - 4, 4);
    memcpy(slot, &a, 4), memcpy(slot + n - 4, &z, 4);
  } else if (n < 4) {
    for (size_t k = 0; k < n; k++) slot[k] = s[k];
  } else {
    memcpy(slot, s, n);
  }
  slot[n] = 0;
}

// Bytes read from the file, not cleared first.
using rawbytes = gather<char>;

class svec {
 public:
  svec() = default;
  // The first `n` texts of `block`; false when there is no memory for them.
  bool assign(rawbytes block, int64_t n) {
    block_ = std::move(block);
    n_ = static_cast<size_t>(n);
    wide_ = block_.size() > UINT32_MAX;
    ends32_ = gather<uint32_t>(), ends64_ = gather<uint64_t>();
    return wide_ ? fill(ends64_) : fill(ends32_);
  }
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  size_t end(size_t k) const { return wide_ ? ends64_[k] : ends32_[k]; }
  // Text k runs from the end of text k - 1 (past its NUL) to its own end.
  std::string_view operator[](size_t k) const {
    size_t b = k ? std::min(end(k - 1) + 1, block_.size()) : 0;
    return std::string_view(block_.data() + b, end(k) - b);
  }
  size_t longest() const { return longest_; }
  // The block and where each text ends, under 4 GiB (else null).
  const uint32_t *ends32() const { return wide_ ? nullptr : ends32_.data(); }
  const char *bytes() const { return block_.data(); }
  size_t block_size() const { return block_.size(); }
  bool any_empty() const { return any_empty_; }
  // Text k into `slot` with room for `room` bytes and a NUL; false (and
  // nothing written) when it is empty or "NA", a missing value.
  bool put(size_t k, char *slot, size_t room) const;

 private:
  // Finds where each text ends, then the longest and whether any is empty.
  template <class E>
  bool fill(gather<E> &ends) {
    E *out = ends.resize_uninit(n_);
    if (!out && n_) return false;
    const size_t size = block_.size();
    const unsigned char *d = reinterpret_cast<const unsigned char *>(block_.data());
    size_t k = 0, p = 0;
    // The longest and the shortest text as the ends are found.
    size_t longest = 0, shortest = SIZE_MAX, begin = 0;
    auto end_at = [&](size_t e) {
      out[k++] = static_cast<E>(e);
      const size_t len = e - begin;
      longest = std::max(longest, len);
      shortest = std::min(shortest, len);
      begin = e + 1;
    };
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; k < n_ && p + 16 <= size; p += 16) {
      unsigned m = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + p)), zero)));
      for (; m && k < n_; m &= m - 1) end_at(p + static_cast<size_t>(__builtin_ctz(m)));
    }
#endif
    for (; k < n_ && p < size; p++)
      if (d[p] == 0) end_at(p);
    // The last text may lack its NUL; later ones are empty.
    if (k < n_) {
      const size_t len = size > begin ? size - begin : 0;
      longest = std::max(longest, len);
      shortest = std::min(shortest, len);
      if (n_ - k > 1) shortest = 0;
      for (; k < n_; k++) out[k] = static_cast<E>(size);
    }
    longest_ = longest;
    any_empty_ = n_ > 0 && shortest == 0;
    return true;
  }

  rawbytes block_;
  gather<uint32_t> ends32_;
  gather<uint64_t> ends64_;
  size_t n_ = 0;
  size_t longest_ = 0;
  bool any_empty_ = false;
  bool wide_ = false;
};

[[gnu::always_inline]] inline bool svec::put(size_t k, char *slot, size_t room) const {
  size_t e, b;
  if (wide_) {
    e = ends64_[k], b = k ? ends64_[k - 1] + 1 : 0;
  } else {
    e = ends32_[k], b = k ? ends32_[k - 1] + 1u : 0;
  }
  if (b >= e) return false;                       // empty, or past the block's end
  const char *s = block_.data() + b;
  const size_t n = e - b;
  if (n == 2 && s[0] == 'N' && s[1] == 'A') return false;
  const size_t m = std::min(n, room);
  if (m < 8 && room >= 7 && b + 8 <= block_.size()) {
    // A short text into a slot of 8 bytes or more: 8 bytes copied at once
    // (what follows the text's end in the slot is no part of its value).
    memcpy(slot, s, 8);
    slot[m] = 0;
    return true;
  }
  put_text(slot, s, m);
  return true;
}

struct snode {
  std::string name, cls;
  int mode = 0;
  int64_t length = 0;
  int64_t pos = -1;                   // where an atomic vector's values begin
  svec strs;                          // character vectors
  std::vector<snode *> parts;
  snode *parent = nullptr;
  bool factor = false;
};

// A read-ahead window over an atomic vector: elements [first, first + n).
struct rcache {
  const snode *node = nullptr;
  std::vector<unsigned char> bytes;
  int64_t first = -1, n = 0;
};

enum { V_PLAIN = 0, V_FACTOR, V_DATE, V_TIMEDATE, V_CELL, V_ROWNAMES };

struct varrec {
  // Doubles read directly: rows [wfirst, wfirst + wn) of the column are at
  // wdata, in the host's order.
  const unsigned char *wdata = nullptr;
  int64_t wfirst = 0, wn = 0;
  unsigned char *wbase = nullptr;     // the window's storage (in the reader's block)
  rcache cache, cache2;               // read-ahead of the object and of the second object
  snode *obj = nullptr;
  snode *second = nullptr;            // factor: levels; timeDate: milliseconds
  int how = V_PLAIN;
  int64_t column = 0;                 // matrix cells
  int fast = 0;                       // 1 doubles, 2 texts, read directly; 0 element by element
  int64_t base = 0;                   // doubles read directly: the element of row 0
  double origin = 0;                  // dates: the library day number of the origin
};

struct sreader {
  sreader() = default;
  sreader(const sreader &) = delete;
  sreader &operator=(const sreader &) = delete;
  ~sreader() {
    if (win_block) keep_block(win_block, win_bytes);   // for the next reader
  }
  // The windows of the columns of doubles read directly, in one mapping
  // whose pages are had at once; wrows rows each.
  void *win_block = nullptr;
  size_t win_bytes = 0;
  bool win_tried = false;
  int64_t wrows = 0;
  std::unique_ptr<unsigned char[]> win_heap;   // when no mapping could be had
  int64_t size = 0;
  int width = 4;
  bool rev = false;
  int version = 0;
  int64_t nodes = 0;
  std::vector<std::unique_ptr<snode>> all;
  snode *top = nullptr;
  int kind = 0;                       // 1 matrix, 2 data frame, 16 vector or factor, 32 named vector
  int64_t row = 0, rows = 0;
  int rownames = 0;
  std::vector<varrec> vars;
  // The record plan: the variables in dictionary order split into doubles
  // read directly, with where row 0's value would lie in the column's
  // window (its row r 8r bytes on), and the rest; valid for rows [pfirst,
  // pend) of that dictionary.  Each variable's type and selection as the
  // plan found them (`word`, see type_word): a record whose variable still
  // has them takes the short way.
  struct pdouble {
    dict_var *v;
    varrec *rec;
    uintptr_t base;
    uint32_t word;
  };
  struct pother {
    dict_var *v;
    varrec *rec;
    uint32_t word;
    // texts read directly: the vector's texts, where each ends (null for a
    // block of 4 GiB or more), how many there are
    const char *bytes;
    const uint32_t *ends;
    uint64_t n, size;
  };
  std::vector<pdouble> pd;
  std::vector<pother> pt, po;         // texts read directly; the rest
  int64_t pfirst = 0, pend = 0;
  const dict_var *phead = nullptr;
};

struct fail {
  int code;
};

td_states<sreader> readers;

void drop_reader(td *t) { readers.drop(t); }

int64_t remaining(td *t, sreader *r) {
  int64_t p = io_tell(t->fp.in);
  return p < 0 || p > r->size ? 0 : r->size - p;
}

void read_exact(td *t, void *dst, int64_t n, int code) {
  if (n < 0 || (n > 0 && io_read(t->fp.in, dst, n) != n)) throw fail{code};
}

uint64_t bswap(uint64_t v, int n) {
  return n == 8 ? __builtin_bswap64(v) : __builtin_bswap32(static_cast<uint32_t>(v));
}

// One S integer: a long of the file's width in its byte order, kept whole.
int64_t read_Sint(td *t, sreader *r, int code) {
  unsigned char b[8];
  read_exact(t, b, r->width, code);
  if (r->width == 8) {
    uint64_t v;
    memcpy(&v, b, 8);
    if (r->rev) v = bswap(v, 8);
    return static_cast<int64_t>(v);
  }
  uint32_t v;
  memcpy(&v, b, 4);
  if (r->rev) v = __builtin_bswap32(v);
  return static_cast<int32_t>(v);
}

void align(td *t, sreader *r, int64_t size) {
  if (r->version < 2) return;
  int64_t p = io_tell(t->fp.in);
  int64_t rem = p % size;
  if (rem && io_seek(t->fp.in, p + size - rem, 0) != 0) throw fail{5};
}

bool is_atomic(int mode) { return mode == 1 || mode == 2 || mode == 3 || mode == 4 || mode == 7 || mode == 9; }

int64_t element_size(td *, sreader *r, int mode) {
  switch (mode) {
    case 1: case 2: return r->width;
    case 3: return 4;
    case 4: return 8;
    case 7: return 16;
    case 9: return 1;
    default: return 0;
  }
}

// A block of NUL-ended texts, `n` of them, bounded by the block.
std::vector<std::string> split(const std::string &block, int64_t n) {
  std::vector<std::string> out;
  size_t p = 0;
  for (int64_t k = 0; k < n; k++) {
    if (p >= block.size()) {
      out.emplace_back();
      continue;
    }
    size_t z = block.find('\0', p);
    if (z == std::string::npos) z = block.size();
    out.push_back(block.substr(p, z - p));
    p = z + 1;
  }
  return out;
}

rawbytes read_raw_block(td *t, sreader *r, int64_t count_code, int64_t data_code, bool allow_empty) {
  int64_t k = read_Sint(t, r, static_cast<int>(count_code));
  if (k < 0 || k > remaining(t, r) || (!allow_empty && k < 1)) throw fail{static_cast<int>(count_code)};
  rawbytes b;
  if (k && !b.resize_uninit(static_cast<size_t>(k))) throw fail{static_cast<int>(data_code)};
  read_exact(t, b.data(), k, static_cast<int>(data_code));
  return b;
}

std::string read_block(td *t, sreader *r, int64_t count_code, int64_t data_code, bool allow_empty) {
  rawbytes b = read_raw_block(t, r, count_code, data_code, allow_empty);
  return std::string(b.data() ? b.data() : "", b.size());
}

snode *new_node(sreader *r) {
  if (++r->nodes > r->size + 64) throw fail{61};   // parts sharing their values cannot expand a file without end
  r->all.push_back(std::make_unique<snode>());
  return r->all.back().get();
}

// The values of an object by its mode: texts and names loaded, the place of
// atomic vectors kept, the parts of a list or structure read in turn.
void tov_read_values(td *t, sreader *r, snode *o, int depth) {
  if (depth > kMaxDepth) throw fail{60};
  int mode = o->mode;
  if (mode == 0 || mode == 1280) return;
  if (mode == 5) {                                   // character
    if (o->length == 0) return;
    rawbytes block = read_raw_block(t, r, 11, 10, false);
    if (o->length > static_cast<int64_t>(block.size())) throw fail{10};
    if (!o->strs.assign(std::move(block), o->length)) throw fail{10};
    return;
  }
  if (mode == 257) {                                 // name
    rawbytes block = read_raw_block(t, r, 12, 13, false);
    if (!o->strs.assign(std::move(block), 1)) throw fail{13};
    return;
  }
  if (is_atomic(mode)) {
    int64_t es = element_size(t, r, mode);
    if (mode != 9) align(t, r, es);
    o->pos = io_tell(t->fp.in);
    if (o->length > remaining(t, r) / es) throw fail{10};
    return;
  }
  if (o->length == 0) return;
  int64_t n = o->length;
  if (n > remaining(t, r) / (3 * r->width)) throw fail{3};
  std::vector<std::string> classes(static_cast<size_t>(n)), names(static_cast<size_t>(n));
  if (r->version >= 1) classes = split(read_block(t, r, 15, 17, true), n);
  names = split(read_block(t, r, 12, 13, true), n);
  std::vector<int64_t> modes(n), lengths(n), offsets(n);
  for (auto &m : modes) m = read_Sint(t, r, 3);
  for (auto &l : lengths) l = read_Sint(t, r, 3);
  for (auto &p : offsets) p = read_Sint(t, r, 5);
  for (int64_t k = 0; k < n; k++) {
    if (modes[k] < 0 || modes[k] > 1280) throw fail{4};
    if (lengths[k] < 0 || lengths[k] > r->size) throw fail{3};
    if (offsets[k] < 0 || offsets[k] > r->size) throw fail{5};
    snode *p = new_node(r);
    p->mode = static_cast<int>(modes[k]);
    p->length = lengths[k];
    p->name = names[k];
    p->cls = classes[k];
    p->parent = o;
    o->parts.push_back(p);
  }
  for (int64_t k = 0; k < n; k++) {
    if (io_seek(t->fp.in, offsets[k], 0) != 0) throw fail{5};
    tov_read_values(t, r, o->parts[k], depth + 1);
  }
}

// The part of `o` (or `o` itself) named or classed `what`: `o` first, then
// its direct parts, passing over empty ones.
snode *tov_find_comp_by_name(snode *o, const char *what, bool any = false) {
  if (!o) return nullptr;
  if (o->name == what || o->cls == what) return o;
  if (o->mode != 6 && o->mode != 21 && !any) return nullptr;
  for (snode *p : o->parts)
    if (!(p->mode == 0 && p->length == 0) && (p->name == what || p->cls == what)) return p;
  return nullptr;
}

// The first string of the "class" part.
std::string class_part(snode *o) {
  snode *c = o ? tov_find_comp_by_name(o, "class") : nullptr;
  return c && c != o && c->mode == 5 && !c->strs.empty() ? std::string(c->strs[0]) : std::string();
}

// The bytes of element i of an atomic vector of `es`-byte elements, read
// ahead a window at a time so that a column costs a few reads, not a seek
// per element.
const unsigned char *element_bytes(td *t, const snode *o, int64_t i, int64_t es, rcache *c) {
  if (c->node != o || i < c->first || i >= c->first + c->n) {
    const int64_t window = std::max<int64_t>(1, 65536 / es);
    int64_t n = std::min(window, o->length - i);
    c->bytes.resize(static_cast<size_t>(n * es));
    c->node = o;
    if (io_seek(t->fp.in, o->pos + i * es, 0) != 0 || io_read(t->fp.in, c->bytes.data(), n * es) != n * es) {
      c->first = -1, c->n = 0;
      return nullptr;
    }
    c->first = i, c->n = n;
  }
  return c->bytes.data() + (i - c->first) * es;
}

// Element i of an atomic vector: present, its value as a double (or text).
bool tov_get_vector_data_int(td *t, sreader *r, snode *o, int64_t i, double *x, std::string *s,
                             rcache *cache = nullptr) {
  if (!o || i < 0 || i >= o->length) return false;
  rcache local;
  rcache *c = cache ? cache : &local;
  switch (o->mode) {
    case 5: {
      if (i >= static_cast<int64_t>(o->strs.size())) return false;
      std::string_view v = o->strs[static_cast<size_t>(i)];
      if (v.empty() || v == "NA") return false;
      if (s) *s = v;
      return true;
    }
    case 1:
    case 2: {
      const unsigned char *b = element_bytes(t, o, i, r->width, c);
      if (!b) return false;
      if (r->width == 8) {
        uint64_t v;
        memcpy(&v, b, 8);
        if (r->rev) v = bswap(v, 8);
        if (v == kNA8) return false;
        *x = static_cast<double>(static_cast<int64_t>(v));
      } else {
        uint32_t v;
        memcpy(&v, b, 4);
        if (r->rev) v = __builtin_bswap32(v);
        if (v == kNA4) return false;
        *x = static_cast<int32_t>(v);
      }
      return true;
    }
    case 3: {
      const unsigned char *b = element_bytes(t, o, i, 4, c);
      if (!b) return false;
      uint32_t v;
      memcpy(&v, b, 4);
      if (r->rev) v = __builtin_bswap32(v);
      float f;
      memcpy(&f, &v, 4);
      if (v == kNA4 || std::isnan(f)) return false;
      *x = f;
      return true;
    }
    case 4: {
      const unsigned char *b = element_bytes(t, o, i, 8, c);
      if (!b) return false;
      uint64_t v;
      memcpy(&v, b, 8);
      if (r->rev) v = bswap(v, 8);
      double d;
      memcpy(&d, &v, 8);
      if (v == kNA8 || std::isnan(d)) return false;
      *x = d;
      return true;
    }
    default: {
      char text[80];
      snprintf(text, sizeof text, "%s%s%d%s", "ERROR: \t", "Unknown type ", o->mode, " of vector");
      info_msg(t, kErrors, "", text);
      return false;
    }
  }
}

void warn(td *t, const std::string &text) { info_msg(t, kWarnings, "WARNING:", text.c_str()); }

size_t longest(const snode *o) {
  size_t w = 1;
  w = std::max(w, o->strs.longest());
  if (o->strs.any_empty()) w = std::max(w, size_t(2));   // an empty text counts 2
  return std::min<size_t>(w, 32767);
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

// The origin of a dates object as a library day number.
double tov_get_date_origin(td *t, sreader *r, snode *o) {
  snode *origin = tov_find_comp_by_name(o, "origin", true), *data = tov_find_comp_by_name(o, ".Data", true);
  if (!origin) throw fail{55};
  if (!data) throw fail{54};
  int mdy[3] = {0, 0, 0};
  auto place = [&](const std::string &name, double value) {
    if (name.empty()) return;
    int slot = name[0] == 'm' ? 0 : name[0] == 'd' ? 1 : name[0] == 'y' ? 2 : -1;
    if (slot >= 0) mdy[slot] = static_cast<int>(value);
  };
  snode *names = tov_find_comp_by_name(o, ".Names", true);
  if (names && names != o) {
    if (names->length != 3 || data->length != 3) throw fail{57};
    for (int k = 0; k < 3; k++) {
      double x = 0;
      tov_get_vector_data_int(t, r, data, k, &x, nullptr);
      place(k < static_cast<int>(names->strs.size()) ? std::string(names->strs[k]) : "", x);
    }
  } else {
    if (origin->parts.size() != 2) throw fail{59};
    snode *vals = origin->parts[0], *nm = origin->parts[1];
    if (!vals || !nm || vals->length != 3 || nm->length != 3) throw fail{58};
    for (int k = 0; k < 3; k++) {
      double x = 0;
      tov_get_vector_data_int(t, r, vals, k, &x, nullptr);
      place(k < static_cast<int>(nm->strs.size()) ? std::string(nm->strs[k]) : "", x);
    }
  }
  double day;
  if (DCV_MdyToIdate(mdy[0], mdy[1], mdy[2], &day) != 0) throw fail{56};
  return day;
}

// Types variable v from object o; 35 when unsupported.
int tov_assign_variable_type(td *t, sreader *r, dict_var *v, varrec &rec, snode *o, const std::string &name) {
  rec.obj = o;
  switch (o->mode) {
    case 1: set_var(v, name, 3, 3, 0); return 0;
    case 2: set_var(v, name, 4, 10, 0); return 0;
    case 3: set_var(v, name, 5, 12, 2); return 0;
    case 4: set_var(v, name, 6, 12, 2); return 0;
    case 5: set_var(v, name, 1, static_cast<int>(longest(o)), -1); return 0;
    default: break;
  }
  std::string cls = o->cls.empty() ? class_part(o) : o->cls;
  if (o->mode == 21 && o->length >= 2 && (cls == "ordered" || cls == "factor")) {
    snode *levels = tov_find_comp_by_name(o, ".Label"), *codes = tov_find_comp_by_name(o, "integer");
    if (!levels) return 42;
    if (!codes) return 43;
    o->factor = true;
    rec.how = V_FACTOR;
    rec.obj = codes;
    rec.second = levels;
    if (opt_int(t, 91)) {
      set_var(v, name, 1, static_cast<int>(longest(levels)), -1);
      return 0;
    }
    set_var(v, name, 4, 10, 0);
    auto *tab = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * (levels->strs.size() + 1), 1, 17));
    if (!tab) return 46;
    for (size_t k = 0; k < levels->strs.size() && k < 65535; k++) {
      tab[k].value = static_cast<double>(k + 1);
      std::string_view level = levels->strs[k];
      char *text = static_cast<char *>(Pool_alloc(t, level.size() + 1, 0, 17));
      memcpy(text, level.data(), level.size());
      text[level.size()] = 0;
      tab[k].text = text;
    }
    v->vlabels = tab;
    v->n_vlabels = static_cast<uint16_t>(std::min<size_t>(levels->strs.size(), 65535));
    t->fp.vlab_present = 1;
    return 0;
  }
  if (o->mode == 21 && cls == "dates") {
    rec.how = V_DATE;
    rec.origin = tov_get_date_origin(t, r, o);
    rec.obj = o->parts.empty() ? nullptr : o->parts[0];
    if (!rec.obj) return 54;
    set_var(v, name, 7, 10, 0);
    return 0;
  }
  if (o->mode == 6 && !strcasecmp(cls.c_str(), "timeDate")) {
    snode *first = o->parts.empty() ? nullptr : o->parts[0];
    if (!first || first->parts.size() != 2) return 48;
    rec.how = V_TIMEDATE;
    rec.obj = first->parts[0];
    rec.second = first->parts[1];
    set_var(v, name, 9, 20, 0);
    return 0;
  }
  if (o->mode != 21) {
    char text[600];
    snprintf(text, sizeof text, "%s[%s] %s - %d %s", "Variable", name.c_str(), "has unsupported type", o->mode,
             "and will be excluded from the transfer");
    warn(t, text);
  }
  return 35;
}

dict_var *next_var(td *t, dict_var *last) { return add_new_var(t, last); }

// The number of rows a column holds: a factor's codes, a dates object's
// day counts, a timeDate's days, else the column's length.
int64_t column_rows(snode *c) {
  if (!c) return 0;
  std::string cls = c->cls.empty() ? class_part(c) : c->cls;
  if (c->mode == 21 && (cls == "factor" || cls == "ordered")) {
    snode *codes = tov_find_comp_by_name(c, "integer");
    return codes && codes != c ? codes->length : 0;
  }
  if (c->mode == 21 && cls == "dates") return c->parts.empty() ? 0 : c->parts[0]->length;
  if (c->mode == 6 && !strcasecmp(cls.c_str(), "timeDate"))
    return !c->parts.empty() && !c->parts[0]->parts.empty() ? c->parts[0]->parts[0]->length : 0;
  return c->length;
}

std::string name_at(snode *names, snode *col, int64_t c) {
  if (names) return c < static_cast<int64_t>(names->strs.size()) ? std::string(names->strs[c]) : std::string();
  return col ? col->name : std::string();
}

void build_frame(td *t, sreader *r, snode *top) {
  r->kind = 2;
  snode *names = tov_find_comp_by_name(top, ".Names");
  if (names == top) names = nullptr;
  snode *data = tov_find_comp_by_name(top, ".Data");
  if (!data || data == top) throw fail{29};
  if (data->parts.empty()) throw fail{28};
  if (!data->parts[0]) throw fail{30};
  r->rows = column_rows(data->parts[0]);
  snode *rn = tov_find_comp_by_name(top, "row.names");
  if (rn == top) rn = nullptr;
  r->rownames = rn ? 1 : 0;
  std::string first = name_at(names, data->parts[0], 0);
  if (!strcasecmp(first.c_str(), "rownames")) {
    if (r->rownames) warn(t, "Variable \"rownames\" is aready present in the input file");
    r->rownames = 0;
  }
  dict_var *last = nullptr;
  t->fp.dict = nullptr;
  if (r->rownames) {
    dict_var *v = next_var(t, last);
    varrec rec;
    int code = tov_assign_variable_type(t, r, v, rec, rn, "rownames");
    if (code) throw fail{code};
    rec.how = V_ROWNAMES;
    r->vars.push_back(rec);
    last = v;
  }
  int64_t k = r->rownames;
  for (size_t c = 0; c < data->parts.size(); c++) {
    snode *col = data->parts[c];
    std::string name = name_at(names, col, static_cast<int64_t>(c));
    if (name.empty()) {
      name = "COL" + std::to_string(k);
      char text[400];
      snprintf(text, sizeof text, "%s[%d] %s%s", "Variable ", static_cast<int>(c), "has no name. The assigned name is ",
               name.c_str());
      warn(t, text);
    }
    dict_var probe{};
    varrec rec;
    int code = tov_assign_variable_type(t, r, &probe, rec, col, name);
    if (code == 35) continue;
    if (code) throw fail{code};
    dict_var *v = next_var(t, last);
    dict_var *link = v->next;
    *v = probe;
    v->next = link;
    r->vars.push_back(rec);
    last = v;
    k++;
  }
  if (static_cast<int>(r->vars.size()) == r->rownames) throw fail{40};
}

void build_matrix(td *t, sreader *r, snode *top) {
  r->kind = 1;
  snode *dim = tov_find_comp_by_name(top, ".Dim");
  if (!dim || dim == top) dim = tov_find_comp_by_name(top, "integer");
  if (!dim || dim->mode != 2 || dim->length < 2) throw fail{41};
  double nr = 0, nc = 0;
  if (!tov_get_vector_data_int(t, r, dim, 0, &nr, nullptr) || !tov_get_vector_data_int(t, r, dim, 1, &nc, nullptr))
    throw fail{23};
  if (nr < 0 || nc < 1) throw fail{41};
  r->rows = static_cast<int64_t>(nr);
  snode *dn = tov_find_comp_by_name(top, ".Dimnames");
  if (!dn || dn == top) dn = tov_find_comp_by_name(top, "list");
  if (dn == top) dn = nullptr;
  snode *rn = dn && !dn->parts.empty() && dn->parts[0]->length > 0 ? dn->parts[0] : nullptr;
  snode *cn = dn && dn->parts.size() > 1 && dn->parts[1]->length > 0 ? dn->parts[1] : nullptr;
  snode *values = tov_find_comp_by_name(top, ".Data");
  if (!values || values == top) values = top->parts.empty() ? nullptr : top->parts[0];
  if (!values) throw fail{36};
  // The dimensions must describe the values exactly: a damaged .Dim would
  // otherwise ask for columns the file does not hold.
  if (nr * nc != static_cast<double>(values->length) || nc > 1000000) throw fail{36};
  r->rownames = rn ? 1 : 0;
  dict_var *last = nullptr;
  t->fp.dict = nullptr;
  if (rn) {
    if (rn->mode != 2 && rn->mode != 5) throw fail{34};
    dict_var *v = next_var(t, last);
    varrec rec;
    tov_assign_variable_type(t, r, v, rec, rn, "rownames");
    if (rn->mode == 2) v->in_width = v->print_width = 12;
    rec.how = V_ROWNAMES;
    r->vars.push_back(rec);
    last = v;
  }
  for (int64_t c = 0; c < static_cast<int64_t>(nc); c++) {
    std::string name = cn && c < static_cast<int64_t>(cn->strs.size()) ? std::string(cn->strs[c]) : std::string();
    if (name.empty()) name = "COL" + std::to_string(r->rownames + c);
    dict_var probe{};
    varrec rec;
    int code = tov_assign_variable_type(t, r, &probe, rec, values, name);
    if (code == 35) continue;
    if (code) throw fail{code};
    dict_var *v = next_var(t, last);
    dict_var *link = v->next;
    *v = probe;
    v->next = link;
    rec.how = V_CELL;
    rec.column = c;
    r->vars.push_back(rec);
    last = v;
  }
  if (static_cast<int>(r->vars.size()) == r->rownames) throw fail{41};
}

// Which kind the top object is (data frame, matrix, factor, vector, named
// vector), and its dictionary.
void tov_check_object_type(td *t, sreader *r) {
  snode *top = r->top;
  auto named = [&](const char *what) { return tov_find_comp_by_name(top, what) || class_part(top) == what; };
  if (named("data.frame")) return build_frame(t, r, top);
  snode *dim = tov_find_comp_by_name(top, ".Dim");
  if (named("matrix") || (dim && dim != top)) return build_matrix(t, r, top);
  t->fp.dict = nullptr;
  if (top->name == "factor" || top->cls == "factor" || class_part(top) == "factor") {
    r->kind = 16;
    snode *codes = tov_find_comp_by_name(top, "integer");
    if (!codes || codes == top) throw fail{44};
    snode *levels = tov_find_comp_by_name(top, ".Label");
    if (!levels || levels == top) throw fail{45};
    dict_var *v = next_var(t, nullptr);
    varrec rec;
    int code = tov_assign_variable_type(t, r, v, rec, top, "COL_1");
    if (code) throw fail{code};
    r->rows = codes->length;
    r->vars.push_back(rec);
    return;
  }
  if ((top->mode >= 1 && top->mode <= 5) || top->mode == 7) {
    r->kind = 16;
    dict_var *v = next_var(t, nullptr);
    varrec rec;
    int code = tov_assign_variable_type(t, r, v, rec, top, "COL_1");
    if (code) throw fail{code};
    r->rows = top->length;
    r->vars.push_back(rec);
    return;
  }
  if (top->mode == 21 && tov_find_comp_by_name(top, "named")) {
    r->kind = 32;
    snode *values = top->parts.empty() ? nullptr : top->parts[0];
    if (!values) throw fail{51};
    snode *names = top->parts.size() > 1 ? top->parts[1] : nullptr;
    if (!names) throw fail{52};
    r->rows = values->length;
    dict_var *v = next_var(t, nullptr);
    varrec rn;
    int code = tov_assign_variable_type(t, r, v, rn, names, "rownames");
    if (code) throw fail{code};
    r->vars.push_back(rn);
    dict_var *w = next_var(t, v);
    varrec rec;
    code = tov_assign_variable_type(t, r, w, rec, values, "COL_1");
    if (code) throw fail{code};
    r->vars.push_back(rec);
    return;
  }
  throw fail{35};
}

void compose(td *t, int code, int step) {
  char buf[DCV_MAX_ERRMSG + 200] = {0};
  dcv_get_error_message(t, 1, code, step, buf, 1, sizeof buf);
  if (!buf[0])
    snprintf(buf, sizeof buf, "%s%s%s%d).", "TOVAN object ", t->in_path.c_str(),
             step == 1 ? " \nReading TOVAN object (dictionary error) was stopped because of the error ("
                       : " \nReading TOVAN object (data error) was stopped because of the error (",
             code);
  set_msg(t, "%s", buf);
}

// The file's first eight bytes: the form (old, or a new form's version)
// and the integer width.
void tov_read_shdr(td *t, sreader *r) {
  unsigned char h[8];
  read_exact(t, h, 8, 49);
  int width = 4;
  int version = s_objhdr_version(h, &width);
  if (version == 0) throw fail{50};
  r->width = width;
  r->version = version < 0 ? 0 : version;
}

// The new form's class name, which names the top object and its class:
// its 32-bit length (whose byte order tells the file's) and its bytes.
void tov_chew_header(td *t, sreader *r, snode *top) {
  uint32_t l;
  read_exact(t, &l, 4, 2);
  if (s_objhdr_reversed(l)) r->rev = true, l = __builtin_bswap32(l);
  if (l > static_cast<uint32_t>(remaining(t, r))) throw fail{15};
  std::string cls(l, '\0');
  read_exact(t, cls.data(), l, 17);
  cls.resize(strnlen(cls.c_str(), cls.size()));
  top->cls = top->name = cls;
}

}  // namespace

int read_sdict(td *t) {
  sreader *r = readers.put(t, std::make_unique<sreader>());
  try {
    io_stream *in = t->fp.in;
    int64_t here = io_tell(in);
    if (io_seek(in, 0, 2) == 0) r->size = io_tell(in);
    io_seek(in, here < 0 ? 0 : here, 0);
    tov_read_shdr(t, r);
    r->top = new_node(r);
    if (r->version >= 1) tov_chew_header(t, r, r->top);
    int64_t mode;
    if (r->version <= 2) {
      uint32_t m;
      read_exact(t, &m, 4, 49);
      if (r->rev) m = __builtin_bswap32(m);
      else if (s_objhdr_reversed(m)) r->rev = true, m = __builtin_bswap32(m);
      mode = static_cast<int32_t>(m);
    } else {
      align(t, r, r->width);
      int64_t p = io_tell(in);
      uint32_t low;
      read_exact(t, &low, 4, 49);
      if (!r->rev && s_objhdr_reversed(low)) r->rev = true;
      io_seek(in, p, 0);
      mode = read_Sint(t, r, 49);
    }
    int64_t length = read_Sint(t, r, 3);
    if (mode < 0 || mode > 1280 || (mode == 0 && r->top->cls != "NULL")) throw fail{4};
    if (length < 0 || length > r->size) throw fail{3};
    r->top->mode = static_cast<int>(mode);
    r->top->length = length;
    tov_read_values(t, r, r->top, 0);
    tov_check_object_type(t, r);
    for (varrec &rec : r->vars) {
      int mode = rec.obj ? rec.obj->mode : 0;
      rec.fast = (rec.how == V_PLAIN || rec.how == V_CELL) && mode == 4         ? 1
                 : (rec.how == V_PLAIN || rec.how == V_ROWNAMES) && mode == 5 ? 2
                                                                               : 0;
      rec.base = rec.how == V_CELL ? rec.column * r->rows : 0;
    }
  } catch (const fail &f) {
    if (f.code == 50) {
      char buf[DCV_MAX_ERRMSG + 200] = {0};
      dcv_get_error_message(t, 1, 50, 1, buf, 1, sizeof buf);
      set_msg(t, "%s", buf[0] ? buf : "Not an S file.");
    } else {
      compose(t, f.code, 1);
    }
    t->fp.dict = nullptr;
    return -1;
  }
  t->fp.n_cases = r->rows;
  r->row = 0;
  t->fp.rd_rec = rd_sdata;
  t->fp.rd_keeps_dict = true;
  return 0;
}

namespace {

// n bytes of the input from offset `at`: a plain file's by positioned reads
// (no seek, nothing through the stream's buffer), any other stream's by a
// seek and a read; false when they cannot all be had.
bool read_at(io_stream *in, int64_t at, unsigned char *dst, int64_t n) {
  const int fd = in->kind == 1 && in->fp ? fileno(in->fp) : -1;
  if (fd >= 0 && at >= 0) {
    int64_t got = 0;
    while (got < n) {
      const ssize_t k = pread(fd, dst + got, static_cast<size_t>(n - got), static_cast<off_t>(at + got));
      if (k > 0) got += k;
      else if (k < 0 && errno == EINTR) continue;
      else break;
    }
    if (got == n) return true;
    if (got > 0 || errno != ESPIPE) return false;
  }
  return io_seek(in, at, 0) == 0 && io_read(in, dst, n) == n;
}

// Gives every column of doubles read directly its window: together at most
// kWindowBudget bytes (and no longer than the columns), in one mapping
// whose pages are had at once (the kept one when it is large enough; a
// page fault each would cost more than reading them), else on the heap.
void place_windows(sreader *r) {
  r->win_tried = true;
  size_t cols = 0;
  for (const varrec &rec : r->vars) cols += rec.fast == 1 ? 1 : 0;
  if (!cols) return;
  const int64_t budget_rows = kWindowBudget / 8 / static_cast<int64_t>(cols);
  r->wrows = std::max<int64_t>(1, std::min({kWindowRows, budget_rows, r->rows}));
  const size_t each = (static_cast<size_t>(r->wrows) * 8 + 63) / 64 * 64;
  size_t total = each * cols, had = 0;
  unsigned char *at = nullptr;
  if (void *q = take_kept_block(total, &had)) {
    r->win_block = q, r->win_bytes = had;
  } else {
    void *m = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (m != MAP_FAILED) r->win_block = m, r->win_bytes = total;
  }
  if (r->win_block) {
    at = static_cast<unsigned char *>(r->win_block);
  } else {
    r->win_heap.reset(new (std::nothrow) unsigned char[total]);
    at = r->win_heap.get();
  }
  if (!at) return;
  for (varrec &rec : r->vars)
    if (rec.fast == 1) rec.wbase = at, at += each;
}

// Loads the window of doubles holding `row` of a column read directly,
// swapped into the host's order; false when the row is past the column
// or the file cannot be read (the value is then missing).
[[gnu::noinline]] bool fill_doubles(td *t, sreader *r, varrec &rec, int64_t row) {
  const snode *o = rec.obj;
  const int64_t i = rec.base + row;
  rec.wn = 0;
  if (row < 0 || i >= o->length) return false;
  if (!r->win_tried) place_windows(r);
  if (!rec.wbase) return false;
  const int64_t n = std::min<int64_t>(r->wrows, o->length - i);
  unsigned char *b = rec.wbase;
  if (!read_at(t->fp.in, o->pos + i * 8, b, n * 8)) return false;
  if (r->rev)
    for (int64_t k = 0; k < n; k++) {
      uint64_t u;
      memcpy(&u, b + 8 * k, 8);
      u = __builtin_bswap64(u);
      memcpy(b + 8 * k, &u, 8);
    }
  rec.wdata = b, rec.wfirst = row, rec.wn = n;
  return true;
}


// A text of a vector read directly (row names, character columns) into
// its slot, straight from the vector's block.
[[gnu::always_inline]] inline void put_row_text(dict_var *v, const varrec &rec, char *slot, int64_t row) {
  const snode *o = rec.obj;
  const size_t room = v->slot_width ? v->slot_width - 1u : 0u;
  if (static_cast<uint64_t>(row) < o->strs.size() && o->strs.put(static_cast<size_t>(row), slot, room)) {
    v->miss = 0;
  } else {
    v->miss = 1;
    slot[0] = 0;
  }
}

// One variable of a record by every other route: factors, dates,
// timeDates, integers, singles, a column whose type was changed, and the
// doubles of a row outside the window at hand.
[[gnu::noinline]] void fill_slow(td *t, sreader *r, dict_var *v, varrec &rec, int64_t row) {
  char *slot = t->fp.rec + v->offset;
  if (rec.fast == 1 && v->stype != 1) {
    double d;
    if (fill_doubles(t, r, rec, row)) memcpy(&d, rec.wdata + (row - rec.wfirst) * 8, 8);
    else d = NAN;
    if (std::isnan(d)) {
      v->miss = 1;
    } else {
      v->miss = 0;
      memcpy(slot, &d, 8);
    }
    return;
  }
  double x = 0;
  std::string s;
  bool present = false;
  v->miss = 0;
  switch (rec.how) {
    case V_CELL:
      present = tov_get_vector_data_int(t, r, rec.obj, rec.column * r->rows + row, &x, &s, &rec.cache);
      break;
    case V_FACTOR: {
      present = tov_get_vector_data_int(t, r, rec.obj, row, &x, nullptr, &rec.cache);
      if (present && opt_int(t, 91)) {
        int64_t code = static_cast<int64_t>(x);
        present = code >= 1 && code <= static_cast<int64_t>(rec.second->strs.size());
        if (present) s = rec.second->strs[static_cast<size_t>(code - 1)];
      }
      break;
    }
    case V_DATE:
      present = tov_get_vector_data_int(t, r, rec.obj, row, &x, nullptr, &rec.cache);
      x = rec.origin + std::trunc(x);
      break;
    case V_TIMEDATE: {
      double ms = 0;
      present = tov_get_vector_data_int(t, r, rec.obj, row, &x, nullptr, &rec.cache) &&
                tov_get_vector_data_int(t, r, rec.second, row, &ms, nullptr, &rec.cache2);
      double whole = std::floor(ms / 86400000.0);
      x = 21916 + x + whole + (ms - whole * 86400000.0) / 86400000.0;
      break;
    }
    default: present = tov_get_vector_data_int(t, r, rec.obj, row, &x, &s, &rec.cache); break;
  }
  if (!present) {
    v->miss = 1;
    if (v->stype == 1) slot[0] = 0;
    return;
  }
  if (v->stype == 1) {
    int room = v->slot_width ? v->slot_width - 1 : 0;
    int n = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(room)));
    if (s.empty() && rec.obj && rec.obj->mode != 5) {
      char b[64];
      dcv_gfmt(b, x);
      s = b;
      n = static_cast<int>(std::min<size_t>(s.size(), static_cast<size_t>(room)));
    }
    memcpy(slot, s.data(), static_cast<size_t>(n));
    slot[n] = 0;
  } else {
    memcpy(slot, &x, 8);
  }
}

}  // namespace

namespace {

// A variable's type and whether it is selected, in one word: what a record
// looks at first for each variable.
static_assert(offsetof(dict_var, selected) == offsetof(dict_var, stype) + 2, "type and selection side by side");
inline uint32_t type_word(const dict_var *v) {
  uint32_t w;
  memcpy(&w, reinterpret_cast<const unsigned char *>(v) + offsetof(dict_var, stype), 4);
  return w;
}
inline uint32_t word_of(uint16_t stype, int16_t selected) {
  dict_var probe{};
  probe.stype = stype, probe.selected = selected;
  return type_word(&probe);
}
const uint32_t kNoWord = 0xFFFFFFFFu;   // no type has this word: the long way always

// Makes the record plan from `row`: each column of doubles gets the window
// holding the row (the columns' windows begin at the same rows, so they
// end together), and the plan lasts until the first of them ends.  A
// variable takes the short way while it stays selected with the type it
// has now: a number (a double copied) or, read directly, a text.
[[gnu::noinline]] void make_plan(td *t, sreader *r, int64_t row) {
  r->pd.clear(), r->pt.clear(), r->po.clear();
  r->pfirst = row, r->pend = r->rows;
  r->phead = t->fp.dict;
  size_t k = 0;
  for (dict_var *v = t->fp.dict; v && k < r->vars.size(); v = v->next, k++) {
    varrec &rec = r->vars[k];
    const bool held = rec.fast == 1 && ((static_cast<uint64_t>(row - rec.wfirst) < static_cast<uint64_t>(rec.wn)) ||
                                        fill_doubles(t, r, rec, row));
    if (held) {
      const uintptr_t base = reinterpret_cast<uintptr_t>(rec.wdata) - static_cast<uint64_t>(rec.wfirst) * 8;
      r->pd.push_back({v, &rec, base, v->stype == 1 ? kNoWord : word_of(v->stype, 1)});
      r->pend = std::min(r->pend, rec.wfirst + rec.wn);
    } else if (rec.fast == 2) {
      const svec &texts = rec.obj->strs;
      r->pt.push_back({v, &rec, word_of(1, 1), texts.bytes(), texts.ends32(), texts.size(), texts.block_size()});
    } else {
      r->po.push_back({v, &rec, kNoWord, nullptr, nullptr, 0, 0});
    }
  }
}

// A double of the plan whose variable is no longer as the plan found it:
// not selected (nothing read), made a text, or selected otherwise.
[[gnu::noinline]] void other_double(td *t, sreader *r, const sreader::pdouble &e, int64_t row) {
  dict_var *v = e.v;
  if (!v->selected) return;
  if (v->stype == 1) {
    fill_slow(t, r, v, *e.rec, row);
    return;
  }
  double d;
  memcpy(&d, reinterpret_cast<const void *>(e.base + static_cast<uint64_t>(row) * 8), 8);
  if (std::isnan(d)) {
    v->miss = 1;
  } else {
    v->miss = 0;
    memcpy(t->fp.rec + v->offset, &d, 8);
  }
}

// The doubles of a record by the plan from its k-th on (a NaN is a missing
// value: its slot keeps what it had), then the other variables.
[[gnu::noinline]] void plan_record_from(td *t, sreader *r, int64_t row, size_t k, size_t kt = 0) {
  char *const buf = t->fp.rec;
  const uint64_t at = static_cast<uint64_t>(row) * 8;
  for (size_t n = r->pd.size(); k < n; k++) {
    const sreader::pdouble &e = r->pd[k];
    dict_var *v = e.v;
    if (type_word(v) != e.word) {
      other_double(t, r, e, row);
      continue;
    }
    double d;
    memcpy(&d, reinterpret_cast<const void *>(e.base + at), 8);
    if (std::isnan(d)) {
      v->miss = 1;
      continue;
    }
    v->miss = 0;
    memcpy(buf + v->offset, &d, 8);
  }
  for (size_t n = r->pt.size(); kt < n; kt++) {
    const sreader::pother &e = r->pt[kt];
    dict_var *v = e.v;
    if (type_word(v) == e.word) {
      put_row_text(v, *e.rec, buf + v->offset, row);
    } else if (v->selected) {
      if (v->stype == 1) put_row_text(v, *e.rec, buf + v->offset, row);
      else fill_slow(t, r, v, *e.rec, row);
    }
  }
  for (const sreader::pother &e : r->po) {
    dict_var *v = e.v;
    if (v->selected) fill_slow(t, r, v, *e.rec, row);
  }
}

// A record by the long way: the reader found, the end of the rows, a new
// plan when the row is not in the one at hand.
[[gnu::noinline]] int rd_sdata_new_plan(td *t) {
  sreader *const r = readers.get(t);
  if (!r) {
    compose(t, 37, 2);
    return -2;
  }
  if (r->row >= r->rows) {
    r->row++;
    return -1;
  }
  const int64_t row = r->row;
  if (row < r->pfirst || row >= r->pend || r->phead != t->fp.dict) make_plan(t, r, row);
  plan_record_from(t, r, row, 0);
  r->row = row + 1;
  return 0;
}

// The record from the plan's k-th double on.
[[gnu::noinline]] int rd_sdata_rest(td *t, sreader *r, size_t k) {
  const int64_t row = r->row;
  plan_record_from(t, r, row, k);
  r->row = row + 1;
  return 0;
}

// A text of 1 to 7 bytes into a slot of 8 or more (8 bytes copied at once:
// what follows its end in the slot is no part of its value), not "NA";
// false (nothing done) for any other text, and for a variable no longer as
// the plan found it.
[[gnu::always_inline]] inline bool short_text(const sreader::pother &p, char *buf, uint64_t i) {
  dict_var *const v = p.v;
  if (__builtin_expect(type_word(v) != p.word || !p.ends || i >= p.n, 0)) return false;
  const uint32_t e = p.ends[i], b = i ? p.ends[i - 1] + 1 : 0;
  const uint32_t len = e - b;
  if (__builtin_expect(b >= e || len > 7 || v->slot_width < 8 || static_cast<uint64_t>(b) + 8 > p.size, 0))
    return false;
  const char *const text = p.bytes + b;
  if (__builtin_expect(len == 2 && text[0] == 'N' && text[1] == 'A', 0)) return false;
  char *const slot = buf + v->offset;
  memcpy(slot, text, 8);
  slot[len] = 0;
  v->miss = 0;
  return true;
}

// The texts and the rest of a record whose doubles are copied: the texts
// read directly without a call while they are as the plan found them.
[[gnu::noinline]] int rd_sdata_texts(td *t, sreader *r) {
  const int64_t row = r->row;
  char *const buf = t->fp.rec;
  const sreader::pother *p = r->pt.data(), *const end = p + r->pt.size();
  const uint64_t i = static_cast<uint64_t>(row);
  for (; p != end; ++p) {
    // A text of 1 to 7 bytes into a slot of 8 or more (8 bytes copied at
    // once: what follows its end in the slot is no part of its value), not
    // "NA"; any other text, and a variable no longer as the plan found it,
    // the long way.
    if (!short_text(*p, buf, i)) break;
  }
  if (__builtin_expect(p != end || !r->po.empty(), 0))
    plan_record_from(t, r, row, r->pd.size(), static_cast<size_t>(p - r->pt.data()));
  r->row = row + 1;
  return 0;
}

}  // namespace

// One record, by the plan: the doubles straight from their windows in a
// loop that calls nothing while each variable is as the plan found it and
// its value is not missing; the rest of the record (from the first other
// double on, then the texts and what else there is) out of line.  The
// selection and types are looked at for every record, as a caller may
// change them between records.
int rd_sdata(td *t) {
  sreader *const r = readers.at_hand(t);
  if (__builtin_expect(r != nullptr, 1)) {
    const int64_t row = r->row;
    if (__builtin_expect(row >= r->pfirst && row < r->pend && r->phead == t->fp.dict, 1)) {
      const sreader::pdouble *const first = r->pd.data(), *const end = first + r->pd.size();
      const sreader::pdouble *e = first;
      char *const buf = t->fp.rec;
      const uint64_t at = static_cast<uint64_t>(row) * 8;
      for (; e != end; ++e) {
        dict_var *const v = e->v;
        if (__builtin_expect(type_word(v) != e->word, 0)) break;
        double d;
        memcpy(&d, reinterpret_cast<const void *>(e->base + at), 8);
        if (__builtin_expect(std::isnan(d), 0)) break;
        v->miss = 0;
        memcpy(buf + v->offset, &d, 8);
      }
      if (__builtin_expect(e == end, 1)) {
        // No texts, or the one of a data frame's row names.
        const sreader::pother *const texts = r->pt.data(), *const texts_end = texts + r->pt.size();
        if (__builtin_expect(texts == texts_end && r->po.empty(), 1) ||
            (texts + 1 == texts_end && r->po.empty() && short_text(texts[0], buf, static_cast<uint64_t>(row)))) {
          r->row = row + 1;
          return 0;
        }
        return rd_sdata_texts(t, r);
      }
      return rd_sdata_rest(t, r, static_cast<size_t>(e - first));
    }
  }
  return rd_sdata_new_plan(t);
}

int tov_rewind(td *t) {
  sreader *r = readers.get(t);
  if (r) r->row = 0;
  return 0;
}

int close_sobject(td *t) {
  drop_reader(t);
  return 0;
}

}  // namespace dcv

// ---------------------------------------------------------------- writer
namespace dcv {

namespace {

struct wcolumn {
  dict_var *var;
  int mode;                           // 2 integer, 4 double, 5 character
  std::string bytes;                  // the values as they go into the file
};

struct swriter {
  bool high_first = false;
  int rownames = -1;                  // index into columns of the row-names variable
  int64_t rows = 0;
  std::vector<wcolumn> columns;
};

td_states<swriter> swriters;

// A 32-bit integer in the output's byte order.
void write_Sint(std::string &b, uint32_t v, bool high_first) {
  if (high_first) v = __builtin_bswap32(v);
  b.append(reinterpret_cast<const char *>(&v), 4);
}

void put8(std::string &b, uint64_t v, bool high_first) {
  if (high_first) v = __builtin_bswap64(v);
  b.append(reinterpret_cast<const char *>(&v), 8);
}

}  // namespace

int wr_sdict(td *t) {
  auto w = std::make_unique<swriter>();
  w->high_first = t->out_byte_order == 1;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    bool is_rn = !strcasecmp(v->name, "rownames");
    if (!v->selected && !is_rn) continue;
    if (is_rn && w->rownames >= 0) continue;        // the first one only
    if (is_rn) v->selected = 1;                     // its values are collected either way
    wcolumn c;
    c.var = v;
    switch (v->stype) {
      case 1: c.mode = 5; break;
      case 2: case 3: case 4: c.mode = 2; break;
      case 7: case 8: case 9:
        c.mode = 5;
        v->out_width = static_cast<uint16_t>(get_date_width(t, v->stype));
        break;
      default: c.mode = 4; break;
    }
    if (is_rn) w->rownames = static_cast<int>(w->columns.size());
    w->columns.push_back(std::move(c));
  }
  swriters.put(t, std::move(w));
  return 0;
}

int wr_sdata(td *t) {
  swriter *w = swriters.get(t);
  if (!w) return -1;
  for (wcolumn &c : w->columns) {
    dict_var *v = c.var;
    const char *slot = t->fp.rec + v->offset;
    double d = 0;
    if (v->stype != 1) memcpy(&d, slot, 8);
    bool miss = v->miss != 0 || (v->stype != 1 && is_missing_value(d));
    if (c.mode == 5) {
      if (miss) {
        c.bytes.push_back('\0');
      } else if (v->stype == 1) {
        size_t room = v->slot_width ? v->slot_width - 1 : strlen(slot);
        size_t n = strnlen(slot, room);
        std::string buf;  // the engine's text is UTF-8: text in another code is converted
        c.bytes.append(input_text(t, slot, n, buf));
        c.bytes.push_back('\0');
      } else {
        char text[128] = {0};
        format_out_date(t, v, d, text);
        say_fraction_cut(t, v, d, date_pattern(t, 2, v->stype == 8 ? 1 : 2), "S object file");
        c.bytes.append(text, strnlen(text, sizeof text - 1));
        c.bytes.push_back('\0');
      }
    } else if (c.mode == 2) {
      double x = std::trunc(d);
      uint32_t u = miss || !(x >= -2147483647.0 && x <= 2147483647.0) ? kNA4
                                                                        : static_cast<uint32_t>(static_cast<int32_t>(x));
      write_Sint(c.bytes, u, w->high_first);
    } else {
      uint64_t u;
      memcpy(&u, &d, 8);
      put8(c.bytes, miss ? kNA8 : u, w->high_first);
    }
  }
  w->rows++;
  return 0;
}

int really_write_sdata(td *t) {
  std::unique_ptr<swriter> w = swriters.take(t);
  if (!w) return 0;
  const bool hf = w->high_first;
  std::string f(reinterpret_cast<const char *>(s_objhdr_old), 8);
  std::vector<wcolumn *> cols;
  for (size_t k = 0; k < w->columns.size(); k++)      // the row names are not a column
    if (static_cast<int>(k) != w->rownames) cols.push_back(&w->columns[k]);
  wcolumn *rn = w->rownames >= 0 ? &w->columns[static_cast<size_t>(w->rownames)] : nullptr;
  write_Sint(f, 21, hf), write_Sint(f, 3, hf), write_Sint(f, 22, hf);
  f.append(".Data\0row.names\0class\0", 22);
  write_Sint(f, 6, hf), write_Sint(f, rn ? static_cast<uint32_t>(rn->mode) : 2u, hf), write_Sint(f, 5, hf);
  write_Sint(f, static_cast<uint32_t>(cols.size()), hf), write_Sint(f, static_cast<uint32_t>(w->rows), hf);
  write_Sint(f, 1, hf);
  size_t part_offsets = f.size();
  write_Sint(f, 0, hf), write_Sint(f, 0, hf), write_Sint(f, 0, hf);
  auto patch = [&](size_t at, size_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    if (hf) v = __builtin_bswap32(v);
    memcpy(&f[at], &v, 4);
  };
  auto values = [&](const wcolumn &c) {
    if (c.mode == 5) write_Sint(f, static_cast<uint32_t>(c.bytes.size()), hf);
    f += c.bytes;
  };
  // The column list.
  size_t data_at = f.size();
  std::string names;
  for (wcolumn *c : cols) {
    if (!t->preserve_case)
      for (char *p = c->var->name; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    std::string buf;
    names += input_text(t, c->var->name, strlen(c->var->name), buf);
    names += '\0';
  }
  write_Sint(f, static_cast<uint32_t>(names.size()), hf);
  f += names;
  for (wcolumn *c : cols) write_Sint(f, static_cast<uint32_t>(c->mode), hf);
  for (size_t k = 0; k < cols.size(); k++) write_Sint(f, static_cast<uint32_t>(w->rows), hf);
  size_t col_offsets = f.size();
  for (size_t k = 0; k < cols.size(); k++) write_Sint(f, 0, hf);
  for (size_t k = 0; k < cols.size(); k++) {
    patch(col_offsets + 4 * k, f.size());
    values(*cols[k]);
  }
  // The row names.
  size_t rn_at = f.size();
  if (rn) {
    values(*rn);
  } else {
    for (int64_t k = 1; k <= w->rows; k++) write_Sint(f, static_cast<uint32_t>(k), hf);
  }
  size_t class_at = f.size();
  write_Sint(f, 11, hf);
  f.append("data.frame\0", 11);
  patch(part_offsets, data_at);
  patch(part_offsets + 4, rn_at);
  patch(part_offsets + 8, class_at);
  io_write(t->fp.out, f.data(), static_cast<int64_t>(f.size()));
  return t->fp.out->error ? -1 : 0;
}

namespace {
const bool registered = (register_format_writer(17, wr_sdict, wr_sdata, really_write_sdata), true);
}

}  // namespace dcv
