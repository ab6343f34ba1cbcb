// Limdep data files, code 33: a block of doubles, row by row, behind the
// program's fixed header of scalars, matrices and tables.  The writer keeps
// the rows until the close, since the header holds their count.
#include <cctype>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr double LD_MISSING = -999.0;
constexpr uint32_t LD_COUNT_LIMIT = 10000;

// A row is allocated with its values behind it, so values runs to n_out doubles, not one. Nothing
// here sets next, so the end of the list rests on Pool_alloc handing out zeroed memory.
struct ld_row {
  ld_row *next;
  double values[1];
};

// One struct serves both directions: the reader uses swap, nvars and the two case counts, the
// writer first, last and n_out.
struct ld_state {
  int swap;
  int nvars;
  int64_t n_cases, n_read;
  ld_row *first, *last;
  int n_out;
};

ld_state *state(td *t) { return static_cast<ld_state *>(t->fp.fmt_state); }
ld_state *wstate(td *t) { return static_cast<ld_state *>(t->fp.fmt_wstate); }

// Callers carry on without a check after this call, so Put_err must not return here.
[[noreturn]] void refuse(td *t) { Put_err(t, "The file is not a Limdep data file", nullptr); }

void ld_read(td *t, void *dst, int64_t n) {
  if (io_read(t->fp.in, dst, n) != n) refuse(t);
}

// Skips by reading, not seeking, so a file that ends inside a skipped block is refused at that
// point.
void ld_skip(td *t, int64_t n) {
  std::vector<unsigned char> junk(4096);
  while (n > 0) {
    int64_t k = std::min<int64_t>(n, 4096);
    ld_read(t, junk.data(), k);
    n -= k;
  }
}

void rev(unsigned char *p, int n) {
  for (int i = 0; i < n / 2; i++) std::swap(p[i], p[n - 1 - i]);
}

int32_t get_int(const unsigned char *p, int swap) {
  unsigned char b[4];
  memcpy(b, p, 4);
  if (swap) rev(b, 4);
  int32_t v;
  memcpy(&v, b, 4);
  return v;
}

int32_t read_int(td *t) {
  unsigned char b[4];
  ld_read(t, b, 4);
  return get_int(b, state(t)->swap);
}

int64_t read_count(td *t) {
  // The cast makes a negative count huge, so one test refuses both kinds: -1 becomes 4294967295.
  uint32_t c = static_cast<uint32_t>(read_int(t));
  if (c > LD_COUNT_LIMIT) refuse(t);
  return c;
}

// A skip length from the file: refused when negative.
int64_t length(td *t, int64_t n) {
  if (n < 0) refuse(t);
  return n;
}

}  // namespace

int rd_limdep_dict(td *t) {
  t->fp.fmt_state = Pool_alloc(t, sizeof(ld_state), 1, 33);
  ld_state *s = state(t);
  unsigned char head[20];
  ld_read(t, head, 20);
  // The marker -61 is stored as C3 FF FF FF in little-endian order and FF FF FF C3 in big-endian.
  // A fourth byte of FF thus means no swapping on a little-endian host, and the test below
  // confirms the choice.
  s->swap = head[3] == 0xFF ? 0 : 1;
  if (get_int(head, s->swap) != -61) refuse(t);
  ld_skip(t, 16 * read_count(t) + 8);
  int32_t k = read_int(t);
  // The sign of k selects the element size further down. It is widened before negation because the
  // lowest int32 has no positive counterpart.
  int64_t m = k < 0 ? -static_cast<int64_t>(k) : k;
  if (m < 4 || m > LD_COUNT_LIMIT) refuse(t);
  int64_t p[5], q[5], r[5];
  for (int64_t i = 0; i < m; i++) {
    int64_t a = read_int(t), b = read_int(t), c = read_int(t);
    // The first four triples keep their own slots and later ones overwrite slot 4, which ends with
    // the last triple; the fourth skip below is sized from it when m exceeds 4.
    int slot = i < 4 ? static_cast<int>(i) : 4;
    p[slot] = a, q[slot] = b, r[slot] = c;
    if (i == m - 1) p[4] = a, q[4] = b, r[4] = c;
  }
  int elsize = k > 0 ? 4 : 8;
  for (int i = 0; i < 4; i++) {
    int64_t n = q[i] * r[i];
    if (i == 3 && m > 4) {
      n = q[4] * r[4];
      if (p[0] < 0) n = n - p[3] + p[4];
    }
    ld_skip(t, length(t, n) * elsize);
  }
  ld_skip(t, 784);
  if (read_int(t) != 0) {
    read_int(t);
    ld_skip(t, 12 * length(t, read_int(t)));
  }
  int64_t d = read_count(t);
  if (d) {
    unsigned char item[12];
    for (int64_t i = 0; i < d; i++) ld_read(t, item, 12);
    // item still holds the last of the d entries, whose first integer is the byte length of what
    // follows them.
    ld_skip(t, length(t, get_int(item, s->swap)));
  }
  ld_skip(t, 84);
  int64_t e = read_count(t);
  for (int64_t i = 0; i < e; i++) {
    unsigned char item[12];
    ld_read(t, item, 12);
    int64_t n = length(t, get_int(item, s->swap));
    if (n > LD_COUNT_LIMIT) refuse(t);
    for (int64_t j = 0; j < n; j++) ld_read(t, item, 12);
    // When n is 0, item is still the outer entry and its first integer is that 0, so nothing is
    // skipped.
    ld_skip(t, length(t, get_int(item, s->swap)));
    int64_t u = read_int(t);
    if (u) ld_skip(t, 8 * length(t, u));
  }
  int64_t f = read_count(t);
  for (int64_t i = 0; i < f; i++) {
    unsigned char item[12];
    ld_read(t, item, 12);
    ld_skip(t, 4 * length(t, get_int(item + 8, s->swap)));
  }
  ld_skip(t, 880);
  unsigned char counts[28];
  ld_read(t, counts, 28);
  // rows only sizes the block skipped just before the data; n_cases decides how many records are
  // read.
  int64_t rows = length(t, get_int(counts, s->swap));
  s->n_cases = length(t, get_int(counts + 8, s->swap));
  int32_t nv = get_int(counts + 12, s->swap);
  if (nv <= 0 || nv > 100000) refuse(t);
  s->nvars = nv;
  ld_skip(t, 145);
  allocdict(t, nv);
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    char name[9] = {0};
    ld_read(t, name, 8);
    int len = 8;
    while (len > 0 && (name[len - 1] == ' ' || name[len - 1] == 0)) len--;
    name[len] = 0;
    memcpy(v->name, name, static_cast<size_t>(len) + 1);
    v->name_len = static_cast<uint16_t>(len);
    v->stype = 5;
    v->print_width = 12;
    v->decimals = 2;
    v->selected = 1;
  }
  ld_skip(t, 4);
  // 100 rows give 100 / 30 * 4 + 8 = 20 bytes, the five words wr_limdep_dict writes for them. The
  // data starts right after.
  ld_skip(t, rows / 30 * 4 + 8);
  t->fp.n_cases = s->n_cases;
  return 0;
}

int rd_limdep_rec(td *t) {
  auto &fp = t->fp;
  ld_state *s = state(t);
  // the header's case count ends the data: a row of missing values is a row
  if (!s || s->n_read >= s->n_cases) return -1;
  // The whole row is read even when few variables are selected, which leaves the stream at the
  // next row.
  std::vector<unsigned char> row(static_cast<size_t>(s->nvars) * 8);
  // A file that ends before the header's count of rows was cut short: an
  // error, not a clean end with rows missing.
  if (io_read(fp.in, row.data(), static_cast<int64_t>(row.size())) != static_cast<int64_t>(row.size())) {
    set_msg(t, "Error reading Limdep data file %s: the file ends after %lld of the %lld records its header gives",
            t->in_path.c_str(), static_cast<long long>(s->n_read), static_cast<long long>(s->n_cases));
    return -2;
  }
  s->n_read++;
  int k = 0;
  // k is the column in the file, so it advances past unselected variables too.
  for (dict_var *v = fp.dict; v; v = v->next, k++) {
    if (!v->selected) continue;
    unsigned char *b = row.data() + 8 * k;
    if (s->swap) rev(b, 8);
    double d;
    memcpy(&d, b, 8);
    // The comparison is exact, so a genuine -999 also reads as missing. The record slot then keeps
    // its earlier value, and miss has to be consulted first.
    v->miss = d == LD_MISSING ? 1 : 0;
    if (!v->miss) memcpy(fp.rec + v->offset, &d, 8);
  }
  return 0;
}

int init_limdep_write(td *t) {
  t->fp.fmt_wstate = Pool_alloc(t, sizeof(ld_state), 1, 33);
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (v->selected && v->stype == 1) {
      say_string_left_out(t, v, "Limdep data file");
      // Deselecting here keeps n_out, the stored rows and the names in the header in step; the
      // selection must stay unchanged until the close.
      v->selected = 0;
    }
    if (v->selected) n++;
  }
  if (n > 900) Put_err(t, "A Limdep file holds at most 900 variables", nullptr);
  wstate(t)->n_out = n;
  return 0;
}

int write_limdep_rec(td *t) {
  ld_state *s = wstate(t);
  auto *row = static_cast<ld_row *>(
      Pool_alloc(t, sizeof(ld_row) + sizeof(double) * static_cast<size_t>(s->n_out > 0 ? s->n_out : 1), 1, 33));
  int k = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    double d = LD_MISSING;
    if (!v->miss) memcpy(&d, t->fp.rec + v->offset, 8);
    row->values[k++] = d;
  }
  if (s->last) s->last->next = row;
  else s->first = row;
  s->last = row;
  return 0;
}

namespace {

void write_int(td *t, int32_t v) { io_write(t->fp.out, &v, 4); }
void write_dbl(td *t, double v) { io_write(t->fp.out, &v, 8); }
// Names are cut or blank-padded to eight bytes with no terminator: "RHO" is followed by five
// blanks.
void write_str8(td *t, const char *s) {
  char b[8];
  size_t n = strnlen(s, 8);
  memset(b, ' ', 8);
  memcpy(b, s, n);
  io_write(t->fp.out, b, 8);
}

void check_vnames(td *t) {
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    // Upper-casing comes first, as the tests below accept capitals only: "1abc" becomes "1ABC",
    // then "_1ABC". Duplicates are handled last, since "abc" and "ABC" have become equal by then.
    for (char *c = v->name; *c; c++) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    if (!(v->name[0] >= 'A' && v->name[0] <= 'Z')) prepend_char(v->name, '_');
    fix_chars(v->name, 8, "A-Z0-9_");
    v->name_len = static_cast<uint16_t>(strlen(v->name));
  }
  if (zap_dups(t, 8) != 0) Put_err(t, "Cannot make the variable names valid Limdep names", nullptr);
}

void wr_limdep_dict(td *t, int32_t nv, int32_t n) {
  // Stands in for n as a divisor, so an empty data set does not divide by zero.
  int32_t nn = n > 0 ? n : 1;
  int32_t k = 200000;
  while (k / ((nv + 10) * nn) < 1) k += 25000;
  write_int(t, -61);
  write_int(t, n);
  write_int(t, k / nn);
  write_int(t, k);
  write_int(t, n);
  // Must equal the number of names in scalars, because rd_limdep_dict sizes its skip from it.
  write_int(t, 14);
  write_dbl(t, 12345678.0);
  static const char *const scalars[] = {"SSQRD", "RSQRD", "S",    "SUMSQDEV", "RHO",  "DEGFRDM", "SY",
                                        "YBAR",  "KREG",  "NREG", "LOGL",     "LMDA", "THETA",   "EXITCODE"};
  for (const char *name : scalars) {
    write_str8(t, name);
    write_dbl(t, 0);
  }
  // Four triples, negative for 8-byte elements; each describes a single element, hence the four
  // doubles after them.
  write_int(t, -4);
  static const int32_t triples[] = {1, 1, 1, 151, 1, 1, 22651, 1, 1, 26651, 1, 1};
  for (int32_t x : triples) write_int(t, x);
  for (int i = 0; i < 4; i++) write_dbl(t, 0);
  write_str8(t, "SIGMA");
  // With the name before them these make 792 bytes, which the reader takes as 784 skipped and two
  // zero counts.
  for (int i = 0; i < 196; i++) write_int(t, 0);
  for (int i = 0; i < 7; i++) {
    write_dbl(t, 0);
    write_int(t, 0);
  }
  // 888 bytes: two zero counts, then the 880 the reader skips.
  for (int i = 0; i < 222; i++) write_int(t, 0);
  for (int32_t x : {n, nv, n, nv, k / nn, 0, 1}) write_int(t, x);
  write_int(t, 800);
  write_int(t, 0);
  static const char zeros[129] = {0};
  io_write(t->fp.out, zeros, 129);
  write_int(t, 800);
  write_int(t, 0);
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected) write_str8(t, v->name);
  write_int(t, 3500);
  for (int32_t i = 0; i < n / 30 + 2; i++) write_int(t, 0x3FFFFFFF);
}

}  // namespace

// The rows kept, in order, after the header.
static void really_write_recs(td *t, const ld_state *s) {
  for (const ld_row *row = s->first; row; row = row->next)
    io_write(t->fp.out, row->values, static_cast<int64_t>(sizeof(double)) * s->n_out);
}

int close_limdep(td *t) {
  ld_state *s = wstate(t);
  if (!s) return -1;
  check_vnames(t);
  // The header's count comes from n_moved, not from the list, so it has to match the rows kept.
  wr_limdep_dict(t, s->n_out, static_cast<int32_t>(t->fp.n_moved));
  really_write_recs(t, s);
  return t->fp.out->error ? -1 : 0;
}

namespace {
// The comma expression runs the registration during static initialization; the constant itself
// carries no information.
const bool registered = (register_format_writer(33, init_limdep_write, write_limdep_rec, close_limdep), true);
}

}  // namespace dcv
