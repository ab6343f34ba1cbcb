// Systat data files, code 16: written as Fortran unformatted sequential
// files in the Microsoft form (a "K" byte, records in blocks of at most 128
// bytes between length bytes, an end byte); read in that form and unframed
// in the other byte order.
#include <cctype>
#include <cmath>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

// Marks a missing number, tested for equality on reading and written as a double on output.
constexpr double SYS_MISSING = -1e36;
// Both values lie above 128, the largest length a short block can announce, so neither can be
// mistaken for one.
constexpr int END_BYTE = 130, FULL_BLOCK = 129;

// Reader and writer each keep their own instance. rec holds one whole logical record, the numbers
// first and then the strings at 12 bytes each, and reclen is its exact size. The writer fills in
// only these two.
struct sys_state {
  int framed;
  int precision;  // 2: doubles, else floats
  int reclen;
  unsigned char *rec;
};

sys_state *state(td *t) { return static_cast<sys_state *>(t->fp.fmt_state); }
sys_state *wstate(td *t) { return static_cast<sys_state *>(t->fp.fmt_wstate); }

void rev(unsigned char *p, int n) {
  for (int i = 0; i < n / 2; i++) std::swap(p[i], p[n - 1 - i]);
}

// Dates and times count as text because they are written as 12-character strings. The counts, the
// name records and the data records all rely on this one test, or the fields would shift.
bool is_text(const dict_var *v) { return v->stype == 1 || (v->stype >= 7 && v->stype <= 9); }

// One logical record of n bytes: 1 read, 0 the end of the data (the end of
// the file or the end byte where a record would start), -1 a record cut
// short or a broken frame.
int rfort_record(td *t, unsigned char *dst, int n) {
  io_stream *in = t->fp.in;
  sys_state *s = state(t);
  if (!s->framed) {
    // Without frames only the byte count tells the cases apart: nothing read is a normal end, a
    // partial record is a cut one.
    int64_t got = io_read(in, dst, n);
    return got == n ? 1 : got <= 0 ? 0 : -1;
  }
  if (n <= 128) {
    // A short record is one block whose length byte must equal n both before and after the data.
    int c = io_getc(in);
    if (c < 0 || c == END_BYTE) return 0;
    if (c != n) return -1;
    if (io_read(in, dst, n) != n) return -1;
    return io_getc(in) == n ? 1 : -1;
  }
  int pos = 0;
  // A longer record is split: 300 bytes are two blocks of 128 and one of 44, while 256 bytes have
  // no remainder block. The end byte is a normal end only before the first block; later it means
  // the record was cut.
  for (; n - pos >= 128; pos += 128) {
    int c = io_getc(in);
    if (c < 0 || c == END_BYTE) return pos == 0 ? 0 : -1;
    if (io_read(in, dst + pos, 128) != 128 || io_getc(in) < 0) return -1;
  }
  if (pos < n) {
    if (io_getc(in) < 0) return -1;
    if (io_read(in, dst + pos, n - pos) != n - pos || io_getc(in) < 0) return -1;
  }
  return 1;
}

// One logical record of the dictionary; false at its end or on a broken frame.
bool rfort(td *t, unsigned char *dst, int n) { return rfort_record(t, dst, n) == 1; }

// Framed files store the low byte first, unframed ones the high byte. The cast restores the sign,
// so FF FF gives -1.
int get16(const unsigned char *p, int framed) {
  return static_cast<int16_t>(framed ? p[0] | p[1] << 8 : p[0] << 8 | p[1]);
}

// Takes the low half of a four-byte integer stored high byte first: 00 00 00 05 gives 5.
int get32as16(const unsigned char *p) {
  return static_cast<int16_t>(p[2] << 8 | p[3]);
}

}  // namespace

int getsysdict(td *t) {
  t->fp.fmt_state = Pool_alloc(t, sizeof(sys_state), 1, 16);
  sys_state *s = state(t);
  io_stream *in = t->fp.in;
  // The first byte alone decides the form. In an unframed file it is already part of the data,
  // which is why only 67 further bytes are skipped below.
  int first = io_getc(in);
  if (first < 0) return -1;
  s->framed = first == 'K';
  int nvars, precision;
  unsigned char h[72];
  if (s->framed) {
    if (!rfort(t, h, 6)) return -1;
    // A third value of 1 or more means this header already holds the variable count and precision.
    // Otherwise 72-byte comment records follow, up to one starting with '$', and then the real
    // header; wsyshdr writes this second layout.
    int third = get16(h + 4, 1);
    if (third >= 1) {
      nvars = get16(h, 1);
      precision = third;
    } else {
      do
        if (!rfort(t, h, 72)) return -1;
      while (h[0] != '$');
      if (!rfort(t, h, 6)) return -1;
      nvars = get16(h, 1);
      precision = get16(h + 4, 1);
    }
  } else {
    if (io_read(in, h, 67) != 67) return -1;
    do
      if (!rfort(t, h, 72)) return -1;
    while (h[0] != '$');
    if (!rfort(t, h, 12)) return -1;
    nvars = get32as16(h);
    precision = get32as16(h + 8);
  }
  if (nvars < 1) return -1;
  s->precision = precision;
  allocdict(t, nvars);
  int numbers = 0, strings = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    char r[13] = {0};
    if (!rfort(t, reinterpret_cast<unsigned char *>(r), 12)) return -1;
    std::string name;
    // A '$' anywhere in the 12 bytes marks a string variable. Its name is taken from the first 8
    // bytes, a number's from all 12 with parentheses dropped, so "X(1)" becomes X1. Skipping
    // blanks copes with right-aligned names.
    bool text = memchr(r, '$', 12) != nullptr;
    for (int k = 0; k < (text ? 8 : 12) && name.size() < 8; k++)
      if (r[k] && r[k] != ' ' && r[k] != '$' && (text || (r[k] != '(' && r[k] != ')'))) name.push_back(r[k]);
    snprintf(v->name, sizeof v->name, "%s", name.c_str());
    v->name_len = static_cast<uint16_t>(name.size());
    v->selected = 1;
    if (text) {
      v->stype = 1;
      v->in_width = v->print_width = 12;
      strings++;
    } else {
      // doubles are declared double, floats float
      v->stype = precision == 2 ? 6 : 5;
      v->print_width = 12;
      v->decimals = 2;
      numbers++;
    }
  }
  // For example, three doubles and two strings give 24 + 24 = 48 bytes.
  s->reclen = (precision == 2 ? 8 : 4) * numbers + 12 * strings;
  s->rec = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(s->reclen) + 56, 1, 16));
  return 0;
}

int rdsysdata(td *t) {
  auto &fp = t->fp;
  sys_state *s = state(t);
  if (!s || !s->rec) return -1;
  const int r = rfort_record(t, s->rec, s->reclen);
  if (r == 0) return -1;
  if (r < 0) return record_cut(t, "Systat");
  // In the unframed form a record of nothing but zero bytes also ends the data.
  if (!s->framed) {
    bool zero = true;
    for (int k = 0; k < s->reclen && zero; k++) zero = s->rec[k] == 0;
    if (zero) return -1;
  }
  int size = s->precision == 2 ? 8 : 4;
  // The dictionary may mix numbers and strings while the record groups them, so two offsets
  // advance separately, spos starting after the last number. Both must advance for unselected
  // variables too.
  int npos = 0, spos = 0;
  for (dict_var *v = fp.dict; v; v = v->next)
    if (v->stype != 1) spos += size;
  for (dict_var *v = fp.dict; v; v = v->next) {
    char *slot = fp.rec + v->offset;
    if (v->stype == 1) {
      const unsigned char *p = s->rec + spos;
      spos += 12;
      if (!v->selected) continue;
      int len = 12;
      // Leaves room for the terminating zero when the slot is narrower than 13 bytes.
      if (v->slot_width && len > v->slot_width - 1) len = v->slot_width - 1;
      memcpy(slot, p, static_cast<size_t>(len));
      while (len > 0 && slot[len - 1] == ' ') len--;
      slot[len] = 0;
      // A string holding just a period is read as empty.
      if (len == 1 && slot[0] == '.') slot[0] = 0;
      v->miss = 0;
      continue;
    }
    unsigned char b[8];
    memcpy(b, s->rec + npos, static_cast<size_t>(size));
    npos += size;
    if (!v->selected) continue;
    if (!s->framed) rev(b, size);
    double d;
    if (size == 8) {
      memcpy(&d, b, 8);
    } else {
      float f;
      memcpy(&f, b, 4);
      // -1e36 narrowed to a float is not equal to the double, so the comparison is made in float
      // and the exact double put back for the test below.
      d = f == static_cast<float>(SYS_MISSING) ? SYS_MISSING : f;
    }
    v->miss = d == SYS_MISSING ? 1 : 0;
    if (!v->miss) memcpy(slot, &d, 8);
  }
  return 0;
}

namespace {

// Counterpart of rfort_record: 300 bytes go out as 129, 128 bytes, 129, the same again, then 44,
// 44 bytes, 44. A record of exactly 128 bytes takes the short path, with 128 as its length byte.
void wfort(td *t, const unsigned char *p, int n) {
  io_stream *out = t->fp.out;
  if (n <= 128) {
    io_putc(n, out);
    io_write(out, p, n);
    io_putc(n, out);
    return;
  }
  int pos = 0;
  for (; n - pos >= 128; pos += 128) {
    io_putc(FULL_BLOCK, out);
    io_write(out, p + pos, 128);
    io_putc(FULL_BLOCK, out);
  }
  if (pos < n) {
    io_putc(n - pos, out);
    io_write(out, p + pos, n - pos);
    io_putc(n - pos, out);
  }
}

void put16s(td *t, int a, int b, int c) {
  unsigned char h[6];
  int v[3] = {a, b, c};
  for (int k = 0; k < 3; k++) {
    h[2 * k] = static_cast<unsigned char>(v[k] & 0xff);
    h[2 * k + 1] = static_cast<unsigned char>(v[k] >> 8 & 0xff);
  }
  wfort(t, h, 6);
}

// The day number as yyyymmdd, and the time of day as HH:MM:SS.
std::string date_text(double d, int stype) {
  double whole = std::floor(d);
  // Rounding can reach a full day: a fraction of 0.999999 gives 86400 seconds, which is carried
  // into the next day as 00:00:00.
  int64_t secs = std::llround((d - whole) * 86400.0);
  int64_t days = static_cast<int64_t>(whole) + secs / 86400;
  secs %= 86400;
  char buf[80];
  if (stype == 8) {
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
             static_cast<int>(secs % 60));
    return buf;
  }
  // Day 25569 is 1970-01-01, and 719468 moves the origin to 1 March of year 0. Years then start in
  // March, putting the leap day last. Day 25569 gives z = 719468, era 4, yoe 369, doy 306 and mp
  // 10, hence 19700101.
  int64_t z = days - 25569 + 719468;
  // Division truncates toward zero, so negative values are shifted first to round down.
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, hence the added 1.
  int64_t year = yoe + era * 400 + (month <= 2);
  snprintf(buf, sizeof buf, "%04lld%02lld%02lld", static_cast<long long>(year), static_cast<long long>(month),
           static_cast<long long>(day));
  return buf;
}

}  // namespace

void check_systat_name(td *t) {
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!isalpha(static_cast<unsigned char>(v->name[0]))) prepend_char(v->name, 'X');
    fix_chars(v->name, 8, "0-9_A-Za-z()");
    v->name_len = static_cast<uint16_t>(strlen(v->name));
  }
  // Duplicates are resolved last, since replacing characters and cutting to 8 can make different
  // names equal.
  if (zap_dups(t, 8) != 0) Put_err(t, "Cannot make the variable names valid Systat names", nullptr);
}

int wsyshdr(td *t) {
  auto &fp = t->fp;
  fp.fmt_wstate = Pool_alloc(t, sizeof(sys_state), 1, 16);
  sys_state *s = wstate(t);
  check_systat_name(t);
  int n = 0, numbers = 0, strings = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    n++;
    (is_text(v) ? strings : numbers)++;
  }
  // The 'K' stands outside the record frames; getsysdict reads it before any record.
  io_putc('K', fp.out);
  // The zero third value sends the reader on to the comment record, whose leading '$' ends the
  // comments. The next header then gives the variable count and, as its third value, precision 2
  // for doubles.
  put16s(t, 30, 0, 0);
  std::string comment(72, '$');
  wfort(t, reinterpret_cast<const unsigned char *>(comment.data()), 72);
  put16s(t, n, 1, 2);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string name = v->name;
    for (auto &c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    char r[16];
    // Always 12 bytes: the name cut to 8 and right-aligned, then '$' in the ninth place for text,
    // as in "    NAME$   ".
    snprintf(r, sizeof r, "%8.8s%s", name.c_str(), is_text(v) ? "$   " : "    ");
    wfort(t, reinterpret_cast<const unsigned char *>(r), 12);
    if (v->stype == 1) say_string_cut(t, v, v->print_width, "Systat file", 12);
  }
  s->reclen = 8 * numbers + 12 * strings;
  s->rec = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(s->reclen) + 1, 1, 16));
  return fp.out->error ? -1 : 0;
}

int wrsysdata(td *t) {
  auto &fp = t->fp;
  sys_state *s = wstate(t);
  // Two passes over the dictionary put all numbers before all texts, the order rdsysdata expects;
  // together they fill exactly reclen bytes.
  unsigned char *p = s->rec;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected || is_text(v)) continue;
    double d = SYS_MISSING;
    if (!v->miss) memcpy(&d, fp.rec + v->offset, 8);
    memcpy(p, &d, 8);
    p += 8;
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected || !is_text(v)) continue;
    std::string text;
    const char *slot = fp.rec + v->offset;
    if (!v->miss) {
      if (v->stype == 1) {
        text.assign(slot, strnlen(slot, std::max<size_t>(v->slot_width, 13)));
      } else {
        double d;
        memcpy(&d, slot, 8);
        text = date_text(d, v->stype);
      }
    }
    // The first resize limits the text to 12 bytes, the second pads it with blanks to exactly 12.
    // A missing value thus becomes 12 blanks, which read back as an empty string.
    text.resize(whole_chars(text.data(), std::min<size_t>(text.size(), 12), text.size()));
    text.resize(12, ' ');
    for (auto &c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    memcpy(p, text.data(), 12);
    p += 12;
  }
  wfort(t, s->rec, s->reclen);
  return fp.out->error ? -1 : 0;
}

// Must follow the last record: the end byte stands where a length byte would, which rfort_record
// takes as the end of the data.
int closfort(td *t) {
  if (!wstate(t)) return -1;
  io_putc(END_BYTE, t->fp.out);
  return t->fp.out->error ? -1 : 0;
}

namespace {
// The comma expression makes the registration run during static initialization, before any
// explicit call.
const bool registered = (register_format_writer(16, wsyshdr, wrsysdata, closfort), true);
}

}  // namespace dcv
