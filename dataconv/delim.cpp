// Text options and the delimited text reader.
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "dcv.h"
#include "formats/textcode.h"

namespace dcv {

// Upper bound of the line buffer while the dictionary pass may grow it.
static constexpr int LINE_CEILING = 1 << 24;
// The longest string the library carries (its record slots hold 32767
// bytes and a terminator); a text file has no limit of its own.
static constexpr int MAX_STRING = 32767;
// Message class of warnings in the info callback's mask.
static constexpr uint32_t WARNINGS = 0x0FFFFFF0;

// The widest string column: option 83 when it asks for less than the
// library's limit.
static int string_limit(td *t) {
  int o83 = opt_int(t, 83);
  return o83 > 0 && o83 < MAX_STRING ? o83 : MAX_STRING;
}

void init_ascii_opt(td *t) {
  if (t->txt.max_width != 0 && t->names_set) return;
  t->txt = text_opts();
  t->names_set = true;
}

int set_cent_cutoff(td *t, int v) {
  t->txt.cent_cutoff_value = v;
  if ((v & 0xff) <= 99) t->txt.cent_cutoff = static_cast<uint8_t>(v);
  else t->txt.cent_cutoff = static_cast<uint8_t>((v - 108) % 256);
  return 0;
}

void set_date_order(td *t, int n) {
  auto &o = t->txt;
  switch (n) {
    case 1: o.year_pos = 2, o.month_pos = 0, o.day_pos = 1; break;
    case 2: o.year_pos = 2, o.month_pos = 1, o.day_pos = 0; break;
    case 3: o.year_pos = 0, o.month_pos = 1, o.day_pos = 2; break;
    default: return;
  }
  o.date_order = static_cast<uint8_t>(n);
}

// ---------------------------------------------------------------- text option setters
// Each is what one DCV_Txt call (or option code) does to the text options.

void set_delimiter(td *t, int c) {
  if (c > 0) {
    t->txt.delimiter = t->txt.out_delimiter = static_cast<char>(c);
    t->txt.sense_delimiter = 0;
  } else {
    t->txt.sense_delimiter = 1;
  }
}

void set_delimiter_ext(td *t, int c, int input) {
  if (!input) {
    t->txt.out_delimiter = static_cast<char>(c);
  } else if (c > 0) {
    t->txt.delimiter = static_cast<char>(c);
    t->txt.sense_delimiter = 0;
  } else {
    t->txt.sense_delimiter = 1;
  }
}

// A space as the quote character means none.
void set_quote(td *t, int c) { t->txt.quote = t->txt.out_quote = c == ' ' ? 0 : static_cast<char>(c); }

void set_quote_ext(td *t, int c, int input) {
  (input ? t->txt.quote : t->txt.out_quote) = c == ' ' ? 0 : static_cast<char>(c);
}

int get_date_order(td *t) { return t->txt.date_order; }

// An explicit separator reads text dates by position.
void set_date_punct(td *t, int c) {
  t->txt.date_punct = static_cast<char>(c);
  t->txt.date_punct_set = 1;
}

void set_currency_mark(td *t, int c) { t->txt.currency_mark = static_cast<char>(c); }
void set_dec_point(td *t, int c) { t->txt.dec_point = static_cast<char>(c); }
void set_000_punct(td *t, int c) { t->txt.punct_000 = static_cast<char>(c); }
void set_write_schema(td *t, int v) { t->txt.schema_out = static_cast<uint8_t>(v); }
void set_write_cent(td *t, int v) { t->txt.write_cent = static_cast<uint8_t>(v); }
void set_max_cols(td *t, int n) { t->txt.max_cols = n + 1; }

// -1 senses a heading row; any other value names the line of the names (0: none).
void read_first_row_vname(td *t, int v) {
  if (v == -1) {
    t->txt.sense_vnames = 1;
  } else {
    t->txt.sense_vnames = 0;
    t->txt.vname_row = v;
  }
}

void write_first_row_vname(td *t, int v) { t->txt.write_vnames = static_cast<uint8_t>(v); }
void max_rows_to_read(td *t, int n) { t->txt.look_max_lines = n < 0 ? 0 : n; }

// Widths of 128 bytes or less leave the line width as it is.
void set_max_width(td *t, int n) {
  if (n > 128) t->txt.max_width = n;
}

void set_delim_range(td *t, int first_row, int last_row, int first_col, int last_col) {
  t->txt.first_row = first_row;
  t->txt.last_row = last_row;
  t->txt.first_col = first_col;
  t->txt.last_col = last_col;
}

static int chew_rest_of_line(td *t) {
  io_stream *s = t->fp.in;
  int n = 0;
  for (;;) {
    int c = io_getc(s);
    if (c == -1 || (s->error & 1) || c == '\n') break;
    if (c == '\r') {
      int d = io_getc(s);
      if (d != '\n' && d != -1) io_ungetc(d, s);
      break;
    }
    n++;
  }
  return n;
}

// The bytes that a line's reading copies without a look: all but the line
// ends, the bytes dropped (0 and 26) and, when quotes are followed, the
// quote character, the delimiter and the space, which move the state of
// the quote scan.  One table a pair of quote character and delimiter, the
// last pair's kept.
static const bool *plain_bytes(char q, char delim) {
  static bool table[256];
  static int key = -1;
  int k = (static_cast<unsigned char>(q) << 8) | static_cast<unsigned char>(delim);
  if (k != key) {
    for (int c = 0; c < 256; c++) table[c] = true;
    for (int c : {int('\n'), int('\r'), 0, 26}) table[c] = false;
    if (q) {
      table[static_cast<unsigned char>(q)] = false;
      table[static_cast<unsigned char>(delim)] = false;
      table[' '] = false;
    }
    key = k;
  }
  return table;
}

// The end of the run of bytes from p that need no care: inside a quoted
// field (quoted_run_end) every byte but the quote character and the bytes
// dropped, 0 and 26; outside it (plain_run_end) the bytes that `plain`
// marks.  Sixteen bytes are looked at a step where SSE2 is at hand.
static const unsigned char *quoted_run_end(const unsigned char *p, const unsigned char *e, unsigned char q) {
#ifdef __SSE2__
  const __m128i vq = _mm_set1_epi8(static_cast<char>(q)), v0 = _mm_setzero_si128(), v26 = _mm_set1_epi8(26);
  for (; e - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(x, vq), _mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v26)));
    if (int bits = _mm_movemask_epi8(m)) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  while (p < e && *p != q && *p != 0 && *p != 26) p++;
  return p;
}

static const unsigned char *plain_run_end(const unsigned char *p, const unsigned char *e, const bool *plain,
                                          unsigned char q, char delim) {
#ifdef __SSE2__
  const __m128i vn = _mm_set1_epi8('\n'), vr = _mm_set1_epi8('\r'), v0 = _mm_setzero_si128(),
                v26 = _mm_set1_epi8(26);
  // Without quotes only the line ends and the dropped bytes stop a run;
  // with them the quote, the delimiter and the space too (`plain` says so).
  const __m128i vq = _mm_set1_epi8(static_cast<char>(q ? q : '\n')),
                vd = _mm_set1_epi8(q ? delim : '\n'), vs = _mm_set1_epi8(q ? ' ' : '\n');
  for (; e - p >= 16; p += 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i m = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, vn), _mm_cmpeq_epi8(x, vr)),
                             _mm_or_si128(_mm_cmpeq_epi8(x, v0), _mm_cmpeq_epi8(x, v26)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_cmpeq_epi8(x, vq), _mm_or_si128(_mm_cmpeq_epi8(x, vd), _mm_cmpeq_epi8(x, vs))));
    if (int bits = _mm_movemask_epi8(m)) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
#else
  (void)q, (void)delim;
#endif
  while (p < e && plain[*p]) p++;
  return p;
}

// Reads one line into buf (grown when the dictionary pass allows it).  The
// bytes come from the stream's buffer a run at a time where the stream
// shows it (io_window), byte by byte through io_getc otherwise; either way
// each byte is treated as the byte-at-a-time reading below says.
int rd_line(td *t, char *&buf, int *len, bool quoted) {
  io_stream *s = t->fp.in;
  // the byte-order mark that opens a UTF-8 text is no part of its data
  if (t->fp.bom_len && io_tell(s) == 0)
    for (int k = 0; k < t->fp.bom_len; k++) io_getc(s);
  int n = 0;
  bool any = false;
  // With `quoted`, a field that opens with the quote character runs to its
  // closing quote, line ends included (a doubled quote inside it is one
  // quote character); the record then ends at the first line end outside.
  const char q = quoted ? t->txt.quote : 0, delim = t->txt.delimiter;
  const unsigned char uq = static_cast<unsigned char>(q);
  const bool *plain = plain_bytes(q, delim);
  bool in_q = false, field_start = true, closed = false;
  // The window of buffered bytes: [w, e), the next byte at p; the bytes
  // before p are handed back to the stream by settle().
  const unsigned char *w = nullptr, *p = nullptr, *e = nullptr;
  bool windowed = true;
  auto settle = [&]() {
    if (p != w) io_consume(s, p - w);
    w = p;
  };
  auto next = [&]() -> int {
    if (p < e) return *p++;
    if (windowed) {
      settle();
      const unsigned char *nw = nullptr;
      int64_t k = io_window(s, &nw);
      w = p = e = nullptr;
      if (k > 0) {
        w = p = nw, e = nw + k;
        return *p++;
      }
      if (k == 0) return -1;                       // the end of the data
      windowed = false;
    }
    return io_getc(s);
  };
  auto unget = [&](int d) {
    if (windowed && p > w) p--;
    else io_ungetc(d, s);
  };
  // Room for one more byte at buf[n]: the buffer doubles while the
  // dictionary pass allows it, else the line is too long.  `taken` bytes
  // of the line beyond n have been read already.
  auto make_room = [&](int taken) {
    if (t->fp.grow_lines && t->txt.max_width < LINE_CEILING) {
      int nw = t->txt.max_width * 2;
      char *nb = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(nw) + 4, 0, -1));
      memcpy(nb, buf, static_cast<size_t>(n));
      if (buf == t->fp.line_buf) t->fp.line_buf = nb;
      buf = nb;
      t->txt.max_width = nw;
      return;
    }
    settle();
    int total = n + taken + chew_rest_of_line(t);
    put_err_ext(t,
                "Maximum line width (%d) exceeded in ASCII file\nThe offending line was %d "
                "bytes long.\n",
                t->txt.max_width, total);
  };
  for (;;) {
    // A run of bytes that change nothing but the line, copied at once.
    if (p < e) {
      const unsigned char *r = in_q ? quoted_run_end(p, e, uq) : plain_run_end(p, e, plain, uq, delim);
      if (r > p) {
        any = true;
        if (q && !in_q) closed = false, field_start = false;
        while (p < r) {
          if (n >= t->txt.max_width) {
            p++;                                   // the byte that does not fit is read
            make_room(1);
            p--;
          }
          int64_t k = std::min<int64_t>(r - p, t->txt.max_width - n);
          memcpy(buf + n, p, static_cast<size_t>(k));
          n += static_cast<int>(k), p += k;
        }
      }
    }
    int c = next();
    if (c == -1) {
      if (!any) {
        settle();
        return -1;
      }
      // A quote that never closes took every line after it into one field:
      // the records it swallowed would be lost without a word.
      if (in_q) {
        settle();
        Put_err(t, "A quoted field has no closing quote: the file ends inside it", nullptr);
      }
      break;
    }
    any = true;
    if (q) {
      if (in_q) {
        if (c == q) in_q = false, closed = true;  // closes, unless a second quote follows
      } else {
        if (c == q && (field_start || closed)) in_q = true;  // opens, or the second of a doubled quote
        closed = false;
      }
      field_start = !in_q && (c == delim || (field_start && c == ' ' && delim != ' '));
    }
    if (in_q && (c == '\n' || c == '\r')) {
      // part of the quoted field: kept below like any other character
    } else if (c == '\n') {
      break;
    } else if (c == '\r') {
      int d = next();
      if (d != '\n' && d != -1) unget(d);
      if (d == -1) s->error &= ~1;
      break;
    }
    if (c == 0 || c == 26) continue;
    if (n >= t->txt.max_width) make_room(1);
    buf[n++] = static_cast<char>(c);
  }
  settle();
  while (n > 1 && buf[n - 1] == ' ') n--;
  if (n == 1 && buf[0] == ' ') n = 1;
  buf[n] = 0;
  *len = n;
  return 1;
}

static bool is_close_quote(td *t, const char *p, const char *end) {
  const char *q = p + 1;
  if (t->txt.delimiter != ' ')
    while (q < end && *q == ' ') q++;
  return q >= end || *q == t->txt.delimiter;
}

// Each pair of quote characters in the field [start, fend) made one quote,
// in place; returns the field's new end.
static inline char *squeeze_quotes(td *t, char *start, char *fend) {
  const char quote = t->txt.quote;
  char *w = start;
  for (char *r = start; r < fend; r++) {
    *w++ = *r;
    if (*r == quote && r + 1 < fend && r[1] == quote) r++;
  }
  return w;
}

// The first byte c in [p, end), or end; sixteen bytes a step where SSE2 is
// at hand (fields are short: no call for them).
static inline char *find_byte(char *p, char *end, char c) {
#ifdef __SSE2__
  const __m128i vc = _mm_set1_epi8(c);
  for (; end - p >= 16; p += 16) {
    int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), vc));
    if (bits) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  while (p < end && *p != c) p++;
  return p;
}

// Splits the next field off [cur, end); the field is terminated in place,
// and its length given in *flen when asked for.
char *getmmfield(td *t, char *cur, char *end, char **field, int *quoted, size_t *flen) {
  char delim = t->txt.delimiter, quote = t->txt.quote;
  *quoted = 0;
  size_t unused;
  if (!flen) flen = &unused;
  *flen = 0;
  auto skip_blank = [&](char *p) {
    while (p < end && (*p == ' ' || (*p == '\t' && delim != '\t'))) p++;
    return p;
  };
  if (delim != ' ') cur = skip_blank(cur);
  if (cur >= end) {
    *field = end;
    *end = 0;
    return end;
  }
  if (*cur == delim) {
    *cur = 0;
    *field = cur;
    return cur + 1;
  }
  if (quote && *cur == quote) {
    *quoted = 1;
    char *start = cur + 1;
    if (start < end && *start == quote) {
      if (is_close_quote(t, start, end)) {
        *start = 0;
        *field = start;           // empty
        char *nx = start + 1;
        while (nx < end && *nx != delim) nx++;
        return nx < end ? (delim == ' ' ? nx + 1 : skip_blank(nx + 1)) : end;
      }
      start++;  // a literal quote begins the field
    }
    // The scan for the closing quote starts after that literal quote: it is
    // the second of its pair, and the quote after it may close the field
    // (a field holding one quote character is written as four).
    char *p = start > cur + 1 ? start + 1 : start;
    char *close = nullptr;
    while (p < end) {
      if (*p == quote) {
        if (p + 1 < end && p[1] == quote) {
          p += 2;
          continue;
        }
        if (is_close_quote(t, p, end)) {
          close = p;
          break;
        }
      }
      p++;
    }
    char *fe = squeeze_quotes(t, start, close ? close : end);
    if (close)
      while (fe > start && fe[-1] == ' ') fe--;
    *fe = 0;
    while (*start == ' ') start++;
    *field = start;
    *flen = static_cast<size_t>(fe - start);
    if (!close) return end;
    char *nx = close + 1;
    while (nx < end && *nx != delim) nx++;
    if (nx >= end) return end;
    return delim == ' ' ? nx + 1 : skip_blank(nx + 1);
  }
  char *p = find_byte(cur, end, delim);
  char *fe = p;
  while (fe > cur && fe[-1] == ' ') fe--;
  char *next = p < end ? p + 1 : end;
  *fe = 0;
  *field = cur;
  *flen = static_cast<size_t>(fe - cur);
  if (next < end && delim != ' ') next = skip_blank(next);
  return next;
}

// acc followed by the n decimal digits at p, as a whole number (which the
// caller keeps below 10^19); eight digits at a time, each step joining
// neighbours: pairs, then fours, then the eight.
static uint64_t digits_value(const unsigned char *p, int64_t n, uint64_t acc) {
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t v;
    memcpy(&v, p, 8);                              // the first digit in the low byte
    v -= 0x3030303030303030u;
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFu;        // 10 d0 + d1, ... in 16-bit lanes
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFu;      // four digits in 32-bit lanes
    v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFu;             // the eight
    acc = acc * 100000000u + v;
  }
  for (; n > 0; p++, n--) acc = acc * 10 + static_cast<unsigned>(*p - '0');
  return acc;
}

// mant * 10^e10 correctly rounded, for a whole number mant (up to 19
// digits) and a power of ten within 10^27, by way of the x87 format's
// 64-bit significand: mant and 10^|e10| (5^27 < 2^64) are exact there, so
// the one multiplication or division is rounded once, to the 64-bit
// significand nearest the exact value.  Rounding that to a double gives
// the double nearest the exact value unless the 64-bit result lies just
// on a midpoint between two doubles (its low eleven bits 10000000000):
// any midpoint between the exact value and the 64-bit result would be
// nearer the exact value than that result, so only then can the second
// rounding differ from one rounding of the exact value.  False in that
// case, and where this format is not the x87 one, for strtod to read.
static bool extended_value(uint64_t mant, long e10, double *value) {
  if constexpr (std::numeric_limits<long double>::digits != 64) {
    return false;
  } else {
    if (e10 < -27 || e10 > 27 || mant == 0) return false;
    static const long double pow10l[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                           1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                           1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    long double x = static_cast<long double>(mant);
    x = e10 >= 0 ? x * pow10l[e10] : x / pow10l[-e10];
    uint64_t sig;
    memcpy(&sig, &x, 8);   // the significand, its leading bit explicit
    if ((sig & 0x7FF) == 0x400) return false;
    *value = static_cast<double>(x);
    return true;
  }
}

// A number written plainly, as most are: an optional sign, digits with at
// most one point, and an optional exponent of digits after "E" or "e",
// with the point the decimal point and no currency mark or thousands
// mark that could stand for one of these characters.  Its value is
// exact when its digits make a whole number below 2^53 and its power of
// ten is within 10^22: one multiplication or division of exact numbers
// then gives the correctly rounded value, which is strtod's; up to 19
// digits and 10^27 it is had through the 64-bit significand
// (extended_value), as most numbers printed to 17 digits are.  True with
// the value, decimals and digits as the full scan below gives them; false
// for any other text, which the full scan reads.
static bool plain_number(td *t, const char *text, int len, double *value, int *decimals, int *digits) {
  const auto &o = t->txt;
  auto mark_clash = [](char m) { return (m >= '0' && m <= '9') || m == '.' || m == '-' || m == 'e' || m == 'E'; };
  if (o.dec_point != '.' || mark_clash(o.currency_mark) || mark_clash(o.punct_000) || len > 200) return false;
  static const double pow10[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text), *end = p + len;
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) neg = *p++ == '-';
  auto digit = [](unsigned char c) { return static_cast<unsigned>(c - '0') <= 9; };
  // The digits before the point, [ib, ie), and after it, [fb, fe).
  const unsigned char *ib = p;
  while (p < end && digit(*p)) p++;
  const unsigned char *ie = p, *fb = p, *fe = p;
  bool point = false;
  if (p < end && *p == '.') {
    point = true;
    fb = ++p;
    while (p < end && digit(*p)) p++;
    fe = p;
  }
  const int frac = static_cast<int>(fe - fb), mdig = static_cast<int>(ie - ib) + frac;
  if (mdig == 0) return false;
  // Leading zeros say nothing; the digits from the first other one make
  // the whole number, of at most 19 digits.
  const unsigned char *a = ib, *b = fb;
  while (a < ie && *a == '0') a++;
  if (a == ie)
    while (b < fe && *b == '0') b++;
  if ((ie - a) + (fe - b) > 19) return false;
  uint64_t mant = digits_value(b, fe - b, digits_value(a, ie - a, 0));
  long ex = 0;
  int edig = 0;
  if (p < end) {
    if (*p != 'e' && *p != 'E') return false;
    p++;
    bool eneg = false;
    if (p < end && (*p == '-' || *p == '+')) eneg = *p++ == '-';
    for (; p < end; p++) {
      unsigned d = *p - '0';
      if (d > 9 || ++edig > 6) return false;
      ex = ex * 10 + d;
    }
    if (edig == 0) return false;
    if (eneg) ex = -ex;
  }
  long e10 = ex - frac;
  double v;
  if (mant <= (uint64_t(1) << 53) && e10 >= -22 && e10 <= 22) {
    v = static_cast<double>(mant);
    v = e10 >= 0 ? v * pow10[e10] : v / pow10[-e10];
  } else if (!extended_value(mant, e10, &v)) {
    return false;
  }
  *value = neg ? -v : v;
  *digits = mdig + edig;
  *decimals = point ? frac + edig : 0;
  return true;
}

double bnumb(td *t, const char *text, int n, int *miss, int *decimals, int *digits, int *reason) {
  int len = n > 0 ? static_cast<int>(strnlen(text, static_cast<size_t>(n))) : 0;
  return bnumb_len(t, text, len, miss, decimals, digits, reason);
}

// bnumb over the first len bytes of the text, which hold no terminator.
double bnumb_len(td *t, const char *text, int len, int *miss, int *decimals, int *digits, int *reason) {
  *miss = 0;
  *reason = 0;
  *decimals = 0;
  *digits = 0;
  if (t->opt_val[79 - 48] & 0xff) {
    int a = 0, b = len;
    while (a < b && isspace(static_cast<unsigned char>(text[a]))) a++;
    while (b > a && isspace(static_cast<unsigned char>(text[b - 1]))) b--;
    if (b > a && text[a] == '.') {
      if (b - a == 1) {
        *miss = 1;
        return 0;
      }
      if (b - a == 2) {
        char c = text[a + 1];
        if (c == '_') {
          *miss = 29;
          return 0;
        }
        if (isalpha(static_cast<unsigned char>(c))) {
          *miss = tolower(static_cast<unsigned char>(c)) - 'a' + 2;
          return 0;
        }
      }
    }
  }
  double fast;
  if (plain_number(t, text, len, &fast, decimals, digits)) return fast;
  char clean[260];
  int cl = 0, ndig = 0, minus = 0, points = 0, exps = 0, dig_at_point = -1;
  bool neg = false, minus_after_digit = false;
  for (int i = 0; i < len; i++) {
    char c = text[i];
    if (cl >= 255) {
      *miss = 1;
      *reason = 2;
      return 0;
    }
    if (isdigit(static_cast<unsigned char>(c))) {
      clean[cl++] = c;
      ndig++;
    } else if (c == t->txt.dec_point) {
      clean[cl++] = '.';
      points++;
      dig_at_point = ndig;
    } else if (c == t->txt.currency_mark || c == t->txt.punct_000 || c == ' ' || c == '+') {
    } else if (c == '-') {
      if (cl > 0 && clean[cl - 1] == 'E') {
        clean[cl++] = '-';
      } else {
        minus++;
        if (ndig == 0) neg = true;
        else minus_after_digit = true;
      }
    } else if (c == 'E' || c == 'e') {
      if (ndig == 0) break;
      clean[cl++] = 'E';
      exps++;
    } else if (c == '.' && t->txt.punct_000 != '.') {
      clean[cl++] = '.';
      points++;
      dig_at_point = ndig;
    } else {
      *miss = 1;
      *reason = 2;
      return 0;
    }
  }
  clean[cl] = 0;
  if (ndig == 0 || minus > 1 || minus_after_digit || points > 1 || exps > 1) {
    *miss = 1;
    *reason = 1;
    return 0;
  }
  double v = dcv_atof(clean);
  if (neg) v = -v;
  int dec = dig_at_point >= 0 ? ndig - dig_at_point : 0;
  *decimals = dec;
  *digits = ndig;
  return v;
}

static const char *const month_abbr_uc[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

static int get_date_by_pattern(td *t, double *value, const char *s, int *type);

int get_date(td *t, double *value, const char *text, int n, int *type) {
  *value = 0;
  if (!t->txt.date_punct_set) {
    // The pattern form reads the text itself when it is the whole text
    // within 78 characters, else a copy of what it reads.
    const char *whole = n == 255 && strnlen(text, 79) <= 78 ? text : nullptr;
    std::string copy;
    if (!whole)
      copy = n == 255 ? std::string(text).substr(0, 78) : std::string(text, static_cast<size_t>(n));
    return get_date_by_pattern(t, value, whole ? whole : copy.c_str(), type);
  }
  std::string s = n == 255 ? std::string(text).substr(0, 78) : std::string(text, static_cast<size_t>(n));
  {
    char p = t->txt.date_punct;
    auto part = [&](int k) -> std::string {
      size_t at = 0;
      for (int i = 0; i < k; i++) {
        at = s.find(p, at);
        if (at == std::string::npos) return "";
        at++;
      }
      size_t st = at;
      while (st < s.size() && st < at + 20 && s[st] == ' ') st++;
      size_t e = s.find(p, st);
      return s.substr(st, e == std::string::npos ? std::string::npos : e - st);
    };
    auto as_int = [](const std::string &x, int *out) {
      if (x.empty()) return false;
      size_t i = 0;
      while (i < x.size() && isdigit(static_cast<unsigned char>(x[i]))) i++;
      if (i == 0) return false;
      for (size_t k = i; k < x.size(); k++)
        if (x[k] != ' ') return false;
      *out = atoi(x.c_str());
      return true;
    };
    int day, month = -1, year;
    if (!as_int(part(t->txt.day_pos), &day) || day < 1 || day > 31) return -1;
    std::string ms = part(t->txt.month_pos);
    int mnum;
    if (as_int(ms, &mnum)) {
      if (mnum < 1 || mnum > 12) return -1;
      month = mnum - 1;
    } else {
      for (int k = 0; k < 12; k++)
        if (ms.size() >= 3 && strnicmp(ms.c_str(), month_abbr_uc[k], 3) == 0) month = k;
      if (month < 0) return -1;
    }
    std::string ys = part(t->txt.year_pos);
    if (!as_int(ys, &year)) return -1;
    // a century only for a year written with one or two digits
    if (year < 100 && strspn(ys.c_str(), "0123456789") <= 2) year += year < t->txt.cent_cutoff ? 2000 : 1900;
    *type = 7;
    date_parts d{};
    d.year = year;
    d.month = month;
    d.day = day;
    d.flags = 1;
    if (to_dcvdate(&d, value) != 0) {
      *value = 0;
      return 1;
    }
    return 0;
  }
}

// The pattern form of get_date over the text s.
static int get_date_by_pattern(td *t, double *value, const char *s, int *type) {
  int slot = *type == 7 ? 0 : *type == 8 ? 1 : *type == 9 ? 2 : 3;
  date_parts d;
  if (parse_date(date_names(t), date_pattern(t, 1, slot), s, &d,
                 t->txt.cent_cutoff_value) != 0 ||
      to_dcvdate(&d, value) != 0) {
    *value = 0;
    return 1;
  }
  bool has_date = d.flags & 1, has_time = d.flags & 2;
  if (*type == 0) {
    *type = has_date && has_time ? 9 : has_date ? 7 : 8;
  } else if (((*type == 7 || *type == 9) && !has_date) || (*type == 8 && !has_time)) {
    *value = 0;
    return 1;
  }
  return 0;
}

// The first of two bytes c in a row in [p, end), or null.
static char *find_pair(char *p, char *end, char c) {
#ifdef __SSE2__
  const __m128i vc = _mm_set1_epi8(c);
  for (; end - p >= 17; p += 16) {
    __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), vc);
    __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 1)), vc);
    if (int bits = _mm_movemask_epi8(_mm_and_si128(a, b))) return p + __builtin_ctz(static_cast<unsigned>(bits));
  }
#endif
  for (; p + 1 < end; p++)
    if (p[0] == c && p[1] == c) return p;
  return nullptr;
}

// Tabs become spaces.
static void zap_tabs(char *line, int len) {
  for (int i = 0; i < len; i++)
    if (line[i] == '\t') line[i] = ' ';
}

// Runs of two or more delimiters d become one (quotes are not looked at);
// the rest of the buffer up to the old length is cleared.  Returns the new
// end of the line.
static char *combine_delim(char d, char *line, int len) {
  // Up to the first pair of delimiters the line stays as it is.
  char *end = line + len, *p = find_pair(line, end, d);
  if (!p) return end;
  int w = static_cast<int>(p + 1 - line);
  for (int r = w; r < len; r++) {
    if (line[r] == d && w > 0 && line[w - 1] == d) continue;
    line[w++] = line[r];
  }
  memset(line + w, 0, static_cast<size_t>(len - w));
  return line + w;
}

// Option 11: tabs become spaces (2) and runs of delimiters count as one.
// A blank sensed as the delimiter combines its runs too: text whose fields
// line up with blanks would otherwise read a missing value between every
// two of them.
static char *prepare_line(td *t, char *line, int len) {
  int o11 = opt_int(t, 11);
  if (o11 == 2) zap_tabs(line, len);
  if (o11 || t->fp.sensed_blank) return combine_delim(t->txt.delimiter, line, len);
  return line + len;
}

static void auto_sense_delimiter(td *t) {
  int64_t pos = io_tell(t->fp.in);
  int commas = 0, tabs = 0, semis = 0, bars = 0;
  for (int k = 0; k < 5; k++) {
    int len;
    char *buf = t->fp.line_buf;
    if (rd_line(t, buf, &len) < 0) break;
    for (int i = 0; i < len; i++) {
      char c = buf[i];
      commas += c == ',';
      tabs += c == '\t';
      semis += c == ';';
      bars += c == '|';
    }
  }
  io_seek(t->fp.in, pos, 0);
  char d;
  if (commas > tabs && commas > semis && commas > bars && t->txt.dec_point != ',') d = ',';
  else if (tabs > semis) d = '\t';
  else if (semis > 2) d = ';';
  else if (bars >= 3) d = '|';
  else d = ' ';
  t->txt.delimiter = d;
  t->fp.sensed_blank = d == ' ';
}

static void autosense_heading(td *t) {
  int64_t pos = io_tell(t->fp.in);
  std::vector<int> marks[2];
  int got = 0;
  for (int k = 0; k < 2; k++) {
    int len;
    char *buf = t->fp.line_buf;
    if (rd_line(t, buf, &len, true) < 0) break;
    got++;
    char *end = prepare_line(t, buf, len);
    char *cur = buf;
    int nf = 0;
    while (cur < end && nf < 511) {
      char *f;
      int q;
      cur = getmmfield(t, cur, end, &f, &q);
      int mark = 0;
      if (*f) {
        int miss, dec, dig, reason;
        bnumb(t, f, 255, &miss, &dec, &dig, &reason);
        mark = reason == 2 ? 1 : 5;
      }
      marks[k].push_back(mark);
      nf++;
    }
  }
  io_seek(t->fp.in, pos, 0);
  t->txt.vname_row = 0;
  if (got < 2) return;
  for (size_t j = 0; j < marks[0].size() && j < marks[1].size(); j++)
    if (marks[0][j] == 1 && marks[1][j] == 5) {
      t->txt.vname_row = t->txt.first_row ? t->txt.first_row : 1;
      return;
    }
}

static void check_atypes(td *t, dict_var *v, const char *text, int quoted) {
  int w = static_cast<int>(strlen(text));
  int lim = string_limit(t);
  if (w > lim) w = lim;  // a longer value is cut, and said, by the record pass
  if (w > v->print_width) v->print_width = static_cast<uint16_t>(w);
  // A quoted field makes the column a string; an empty one ("") says
  // nothing about the column's type.
  if (quoted && *text) {
    v->stype = 1;
    return;
  }
  if (!*text || v->stype == 1) return;
  int type = 0;
  double dv;
  if (get_date(t, &dv, text, 255, &type) == 0) {
    v->stype = static_cast<uint16_t>(type);
    return;
  }
  int miss, dec, dig, reason;
  bnumb(t, text, 255, &miss, &dec, &dig, &reason);
  if (reason) {
    v->stype = 1;
    return;
  }
  if (dec > 0 && dec > v->decimals) {
    v->stype = 5;
    v->decimals = static_cast<int8_t>(dec);
  } else if (v->decimals <= 0) {
    v->stype = 4;
  } else {
    v->stype = 5;
  }
  // print width tracks the digits of numbers
  if (dig > v->print_width) v->print_width = static_cast<uint16_t>(dig);
}

static void atrim_dict(td *t, int ncols) {
  auto &fp = t->fp;
  int first = t->txt.first_col, last = t->txt.last_col;
  int dropped = 0;
  if (first > 1) {
    for (int k = 0; k < first - 1 && fp.dict; k++) {
      fp.dict = fp.dict->next;
      dropped++;
    }
  }
  int keep_abs = ncols;
  if (last && last < keep_abs) keep_abs = last;
  int keep = keep_abs - dropped;
  if (keep < 1) keep = 1;
  trim_dict(t, keep);
  fp.n_vars = n_dict(t);
}

int get_delim_dict(td *t) {
  auto &fp = t->fp;
  auto &o = t->txt;
  fp.grow_lines = 1;
  int line = 1;
  char *buf = fp.line_buf;
  int len;
  if (o.first_row > 1) {
    for (; line < o.first_row; line++)
      if (rd_line(t, buf, &len, true) < 0) break;
  }
  if (opt_int(t, 11) == 2) o.delimiter = ' ';
  else if (o.sense_delimiter) auto_sense_delimiter(t);
  if (o.sense_vnames) autosense_heading(t);
  int highest = 0;
  bool single_byte = false;
  for (;; line++) {
    if (o.look_max_lines && line > o.look_max_lines) break;
    if (o.last_row && line > o.last_row) break;
    buf = fp.line_buf;
    if (rd_line(t, buf, &len, true) < 0) {
      fp.sense_eof = 1;
      break;
    }
    // Text that is not UTF-8 is taken as Windows-1252 (the library's rule),
    // and named so for outputs that name an encoding or hold UTF-8.
    if (!single_byte && fp.in_encoding.empty() && !utf8_valid(buf, static_cast<size_t>(len))) single_byte = true;
    char *end = prepare_line(t, buf, len);
    char *cur = buf;
    dict_var *v = fp.dict, *prev = nullptr;
    int j = 0;
    while (cur < end) {
      char *f;
      int q;
      cur = getmmfield(t, cur, end, &f, &q);
      j++;
      if (!v) {
        if (!fp.dict) Put_err(t, "Cannot grow dictionary dynamically", nullptr);
        v = add_new_var(t, prev);
      }
      if (*f && t->na_string[0] && strcmp(f, t->na_string) == 0) *f = 0;
      if (line == o.vname_row) {
        snprintf(v->name, sizeof v->name, "%s", f);
      } else {
        check_atypes(t, v, f, q);
      }
      prev = v;
      v = v->next;
    }
    if (j > highest) highest = j;
  }
  if (highest == 0) return -1;
  if (single_byte) fp.in_encoding = "windows-1252";
  int col = 1;
  int o7 = opt_int(t, 7);
  for (dict_var *v = fp.dict; v && col <= highest; v = v->next, col++) {
    if (!v->name[0]) snprintf(v->name, sizeof v->name, "Col%d", col);
    if (v->stype == 0) v->stype = o.default_type;
    if (v->print_width == 0) v->print_width = 15;
    if (v->stype == 1 && o7 && v->print_width < o7) v->print_width = static_cast<uint16_t>(o7);
    if (v->stype >= 2 && v->stype <= 6 && v->print_width && v->decimals <= 0) {
      int w = v->print_width;
      v->stype = w <= 4 ? 3 : w <= 9 ? 4 : w <= 15 ? 6 : 1;
    }
    v->selected = 1;
  }
  if (o.first_col || o.last_col) atrim_dict(t, highest);
  else trim_dict(t, highest);
  io_seek(fp.in, 0, 0);
  fp.in->error = 0;
  fp.line_no = 0;
  fp.rd_started = 0;
  fp.grow_lines = 0;
  return 0;
}

// Says, once per variable and file, that a string value is longer than its
// column: a column is as wide as the widest value of the lines that the
// dictionary pass read (option 83 or the library's limit of 32767 bytes
// at most).
static void say_cut(td *t, dict_var *v, size_t n, size_t room) {
  if (v->cut_said) return;
  v->cut_said = 1;
  char m[600];
  snprintf(m, sizeof m,
           " String variable %s has a value of %zu bytes in line %d, wider than its column of %zu bytes (the widest "
           "value of the lines read for the dictionary, at most %d bytes); the value is cut to %zu bytes.",
           v->name, n, t->fp.line_no, room, string_limit(t), room);
  info_msg(t, WARNINGS, "WARNING:", m);
}

// A column's type is set from the lines that the dictionary pass read, so a
// later value of a numeric or date column may not convert: it is read as
// missing, counted, and said once per variable when the data end.
static void note_unread(td *t, dict_var *v) {
  if (v->n_unread++ == 0) {
    v->first_unread = t->fp.text_recs;
    v->first_unread_line = t->fp.line_no;
  }
}

static void say_unread(td *t) {
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->n_unread || v->unread_said) continue;
    v->unread_said = 1;
    const bool date = v->stype >= 7 && v->stype <= 9;
    // a schema declares the types of delimited data (code 55); otherwise
    // they were sensed
    const char *why = t->fp.in_type == 18 ? "; the column's type was set from the lines read for the dictionary" : "";
    char m[700];
    if (v->n_unread == 1)
      snprintf(m, sizeof m, "Warning: a value of variable %s is not a %s and is read as missing (record %d, line %d)%s",
               v->name, date ? "date" : "number", v->first_unread, v->first_unread_line, why);
    else
      snprintf(m, sizeof m,
               "Warning: %d values of variable %s are not %s and are read as missing (the first in record %d, "
               "line %d)%s",
               v->n_unread, v->name, date ? "dates" : "numbers", v->first_unread, v->first_unread_line, why);
    v->n_unread = 0;
    info_msg(t, 0xffffff0u, "", m);
  }
}

// The end of the data: what did not convert is said first.
static int delim_end(td *t, int r) {
  say_unread(t);
  return r;
}

int get_delim(td *t) {
  auto &fp = t->fp;
  auto &o = t->txt;
  char *buf;
  int len;
  if (fp.line_no == 0) {
    // the data are read from their first line (again, after a rewind)
    fp.text_recs = 0;
    for (dict_var *v = fp.dict; v; v = v->next) v->n_unread = 0;
  }
  for (;;) {
    buf = fp.line_buf;
    int r = rd_line(t, buf, &len, true);
    if (r < 0) return delim_end(t, r);
    fp.line_no++;
    if (o.first_row && fp.line_no < o.first_row) continue;
    if (fp.line_no == o.vname_row) continue;
    break;
  }
  if (o.last_row && fp.line_no > o.last_row) return delim_end(t, -1);
  if (len == 0 && !opt_int(t, 6)) return delim_end(t, -1);
  fp.text_recs++;
  char *end = prepare_line(t, buf, len);
  char *cur = buf;
  if (o.first_col > 1)
    for (int k = 0; k < o.first_col - 1 && cur < end; k++) {
      char *f;
      int q;
      cur = getmmfield(t, cur, end, &f, &q);
    }
  for (dict_var *v = fp.dict; v; v = v->next) {
    v->miss = 0;
    char *slot = fp.rec + v->offset;
    if (cur >= end || len == 0) {
      if (v->selected) {
        v->miss = 1;
        slot[0] = 0;
      }
      continue;
    }
    char *f;
    int q;
    size_t flen;
    cur = getmmfield(t, cur, end, &f, &q, &flen);
    if (!v->selected) continue;
    if (!*f || (t->na_string[0] && strcmp(f, t->na_string) == 0)) {
      v->miss = 1;
      memset(slot, 0, v->stype == 1 ? 1 : 8);
      continue;
    }
    if (v->stype >= 2 && v->stype <= 6) {
      // The line holds no byte 0 (rd_line drops them): the field's
      // length is that of its text.
      int miss, dec, dig, reason;
      double d = bnumb_len(t, f, static_cast<int>(std::min<size_t>(flen, 255)), &miss, &dec, &dig, &reason);
      memcpy(slot, &d, 8);
      v->miss = static_cast<uint16_t>(miss);
      // a reason is given only for a text that is not a number (an
      // extended missing code such as .a has none)
      if (miss && reason) note_unread(t, v);
    } else if (v->stype == 1) {
      size_t n = strlen(f);
      size_t room = v->slot_width ? v->slot_width - 1u : 0;
      if (n > room) {
        say_cut(t, v, n, room);
        n = whole_chars(f, room, n);
      }
      memcpy(slot, f, n);
      slot[n] = 0;
    } else {
      double d = 0;
      int r;
      if (v->native_fmt[0] == '%') {
        // a date pattern given by a data-list schema
        r = get_sch_delim_date(t, v, f, &d);
      } else {
        int type = v->stype;
        r = get_date(t, &d, f, 255, &type);
      }
      memcpy(slot, &d, 8);
      v->miss = static_cast<uint16_t>(r == 0 ? 0 : 1);
      if (r != 0) note_unread(t, v);
    }
  }
  return 0;
}

}  // namespace dcv

namespace dcv {

int order_by_str(td *t, const char *text) {
  static const char *orders[] = {"MDY", "DMY", "YMD"};
  for (int k = 0; k < 3; k++)
    if (strcmpi(text, orders[k]) == 0) {
      set_date_order(t, k + 1);
      return 0;
    }
  put_err_ext(t, "Invalid date order %s", text);
}

int smart_atof(td *t, const char *text, double *value) {
  int miss, dec, dig, reason;
  double v = bnumb(t, text, 255, &miss, &dec, &dig, &reason);
  if (!miss) *value = v;
  return miss;
}

int smart_n_atof(td *t, const char *text, int n, int implied, double *value) {
  int miss, dec, dig, reason;
  double v = bnumb(t, text, n, &miss, &dec, &dig, &reason);
  if (miss) return miss;
  bool point = memchr(text, t->txt.dec_point, strnlen(text, static_cast<size_t>(n))) != nullptr;
  if (implied >= 1 && implied <= 10 && !point) v /= std::pow(10.0, implied);
  *value = v;
  return 0;
}

// A date field read with the variable's own pattern (set by a data-list
// schema); 0, or 1 with the value 0 when the text does not fit it.
int get_sch_delim_date(td *t, dict_var *v, const char *text, double *value) {
  date_parts p;
  if (parse_date(date_names(t), v->native_fmt, text, &p, t->txt.cent_cutoff) == 0 &&
      to_dcvdate(&p, value) == 0)
    return 0;
  *value = 0;
  return 1;
}

// 1 while the reader has neither sensed the end of the data nor started
// reading records: the time at which large line buffers may still be set up.
int alloc_big_ascii_buffers(td *t) { return t->fp.sense_eof == 0 && t->fp.rd_started == 0; }

int is_all_blank(const char *text, int n) {
  for (int i = 0; i < n; i++)
    if (!isspace(static_cast<unsigned char>(text[i]))) return 0;
  return 1;
}

}  // namespace dcv
