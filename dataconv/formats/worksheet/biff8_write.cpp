// Excel workbook writer: an Excel 97-2003 workbook (BIFF8) in a compound
// file, stream "Workbook" (code 48).
//
// The workbook carries the built-in look: Arial fonts, the number formats and
// cell formats (XF records) of the header and data cells, the six built-in
// styles.  The header row uses the column-top formats (bold), the data rows
// the data-line formats chosen by each variable's style type.  Cells are
// collected in blocks of 32 rows (ROW records, the cells, a DBCELL); texts go
// to the shared-string table, written with its EXTSST at the end, when the
// whole stream is assembled in memory and copied into the compound file.
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

// Style types: the column of the pattern cell that serves a variable.
enum { ST_TEXT = 0, ST_ALPHA, ST_NUMBG, ST_NUMB0, ST_NUMB1, ST_NUMB2, ST_DATE, ST_TIME, ST_DATETIME };

int type_to_style(const dict_var *v) {
  switch (v->stype) {
    case 1: return ST_ALPHA;
    case 7: return ST_DATE;
    case 8: return ST_TIME;
    case 9: return ST_DATETIME;
    case 2: case 3: case 4: return ST_NUMB0;
    default: return v->decimals == 1 ? ST_NUMB1 : v->decimals == 2 ? ST_NUMB2 : ST_NUMBG;
  }
}

// Cell formats of the column-top (header) and data-line cells by style type.
const int head_xf[9] = {15, 26, 27, 27, 27, 27, 28, 28, 28};
const int data_xf[9] = {15, 15, 29, 30, 31, 24, 34, 32, 33};
// Column widths, in characters, of the pattern columns.
const int style_width[9] = {9, 9, 3108 / 256 + 1, 1865 / 256 + 1, 2742 / 256 + 1, 9, 2998 / 256 + 1, 2816 / 256 + 1, 5485 / 256 + 1};

struct rec_buf {
  std::vector<uint8_t> b;
  void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void f64(double x) {
    uint8_t t[8];
    memcpy(t, &x, 8);
    b.insert(b.end(), t, t + 8);
  }
  void bytes(const void *p, size_t n) { b.insert(b.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n); }
  // A record from its body.
  void rec(unsigned type, const rec_buf &body) {
    u16(type);
    u16(static_cast<unsigned>(body.b.size()));
    bytes(body.b.data(), body.b.size());
  }
  void rec(unsigned type, std::initializer_list<unsigned> words) {
    u16(type);
    u16(static_cast<unsigned>(2 * words.size()));
    for (unsigned w : words) u16(w);
  }
};

struct xls_writer {
  std::vector<dict_var *> vars;
  std::vector<int> xf;
  xstring_table strings;
  rec_buf sheet;           // the sheet stream so far
  rec_buf rows, cells;     // the current block of rows
  std::vector<size_t> row_first_cell;  // offset of each block row's first cell in `cells`
  int row = 0;
  int block_start = 0;
  size_t dim_at = 0;       // offset of DIMENSIONS' rwMac in the sheet stream
  std::string sheet_name;
};

xls_writer *state(td *t) { return static_cast<xls_writer *>(wks_of(t).writer.get()); }

void flush_block(xls_writer *w) {
  if (w->row_first_cell.empty()) return;
  size_t rows_at = w->sheet.b.size();
  w->sheet.bytes(w->rows.b.data(), w->rows.b.size());
  size_t cells_at = w->sheet.b.size();
  w->sheet.bytes(w->cells.b.data(), w->cells.b.size());
  size_t db_at = w->sheet.b.size();
  rec_buf d;
  d.u32(static_cast<uint32_t>(db_at - rows_at));
  // the first offset runs from the second ROW record to the first row's first cell
  size_t prev = rows_at + 20;
  for (size_t off : w->row_first_cell) {
    size_t at = cells_at + off;
    d.u16(static_cast<unsigned>(at - prev));
    prev = at;
  }
  w->sheet.rec(0x00D7, d);
  w->rows.b.clear();
  w->cells.b.clear();
  w->row_first_cell.clear();
}

void add_row(xls_writer *w, int row) {
  if (w->row_first_cell.size() >= 32 || row - w->block_start >= 32) {
    flush_block(w);
    w->block_start = row;
  }
  if (w->row_first_cell.empty()) w->block_start = row;
  rec_buf r;
  r.u16(static_cast<unsigned>(row));
  r.u16(0);
  r.u16(static_cast<unsigned>(w->vars.size()));
  r.u16(255);
  r.u16(0);
  r.u16(0);
  r.u16(0x0100);
  r.u16(15);
  w->rows.rec(0x0208, r);
  w->row_first_cell.push_back(w->cells.b.size());
}

void cell_head(rec_buf &r, int row, int col, int xf) {
  r.u16(static_cast<unsigned>(row));
  r.u16(static_cast<unsigned>(col));
  r.u16(static_cast<unsigned>(xf));
}

void put_text(xls_writer *w, int col, int xf, const char *text) {
  rec_buf r;
  cell_head(r, w->row, col, xf);
  r.u32(store_xstring(&w->strings, text, strlen(text)));
  w->cells.rec(0x00FD, r);
}

void put_number(xls_writer *w, int col, int xf, double x) {
  rec_buf r;
  cell_head(r, w->row, col, xf);
  int ok;
  uint32_t rk = double_to_rk(x, &ok);
  if (ok) {
    r.u32(rk);
    w->cells.rec(0x027E, r);
  } else {
    r.f64(x);
    w->cells.rec(0x0203, r);
  }
}

// Sheet name from the output file's base name.
std::string sheet_name_of(const std::string &path) {
  std::string base;
  splitpath(path, nullptr, nullptr, &base, nullptr);
  if (base.empty()) return "Sheet1";
  for (char &c : base) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || strchr("/\\*[]:?", c)) c = '_';
  }
  if (base.size() > 31) base.resize(31);
  return base;
}

int write_xcl_dict(td *t) {
  auto w = std::make_shared<xls_writer>();
  wks_of(t).writer = w;
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected) w->vars.push_back(v);
  if (w->vars.size() > 255) Put_err(t, "Sorry, Too many variables, Excel has a 255 column limit", nullptr);
  const char *style = nullptr;
  if (t->opt_is_str[101 - 48]) style = t->opt_str[101 - 48];
  if (style && *style) Put_err(t, "Cannot read style sheet: %s", style);
  w->sheet_name = sheet_name_of(t->out_path);
  rec_buf &s = w->sheet;
  rec_buf bof;
  bof.u16(0x0600), bof.u16(0x0010), bof.u16(0x0DBB), bof.u16(0x07CC), bof.u32(0), bof.u32(6);
  s.rec(0x0809, bof);
  s.rec(0x000D, {1});
  s.rec(0x000C, {100});
  s.rec(0x000F, {1});
  s.rec(0x0011, {0});
  rec_buf delta;
  delta.f64(0.001);
  s.rec(0x0010, delta);
  s.rec(0x005F, {1});
  s.rec(0x002A, {0});
  s.rec(0x002B, {0});
  s.rec(0x0082, {1});
  s.rec(0x0080, {0, 0, 0, 0});
  s.rec(0x0225, {0, 255});
  s.rec(0x0081, {0x04C1});
  s.rec(0x0083, {0});
  s.rec(0x0084, {0});
  s.rec(0x0055, {8});
  // column widths; neighbouring columns of one width share a record
  std::vector<int> widths;
  for (dict_var *v : w->vars) {
    int k = 0;
    for (dict_var *p = t->fp.dict; p && p != v; p = p->next) k++;
    int wd;
    if (k < 256 && wks_of(t).out_colw[k]) wd = wks_of(t).out_colw[k];
    else if (v->stype == 1) wd = std::min<int>(v->print_width ? v->print_width : 8, 35);
    else wd = style_width[type_to_style(v)];
    int nl = static_cast<int>(strlen(v->name));
    if (wd < nl) wd = nl + 3;
    widths.push_back(std::min(wd, 255));
  }
  for (size_t k = 0; k < widths.size();) {
    size_t e = k;
    while (e + 1 < widths.size() && widths[e + 1] == widths[k]) e++;
    s.rec(0x007D, {static_cast<unsigned>(k), static_cast<unsigned>(e), static_cast<unsigned>(widths[k] * 256), 15, 0, 2});
    k = e + 1;
  }
  rec_buf dim;
  dim.u32(0), dim.u32(0), dim.u16(0), dim.u16(static_cast<unsigned>(w->vars.size())), dim.u16(0);
  w->dim_at = s.b.size() + 8;
  s.rec(0x0200, dim);
  w->row = 0;
  if (!t->wks_no_vnames && !w->vars.empty()) {
    add_row(w.get(), 0);
    for (size_t k = 0; k < w->vars.size(); k++) put_text(w.get(), static_cast<int>(k), head_xf[type_to_style(w->vars[k])], w->vars[k]->name);
    w->row = 1;
  }
  return 0;
}

int wr_xcl_rec(td *t) {
  xls_writer *w = state(t);
  if (!w) return -1;
  if (w->row >= 65536) Put_err(t, "Sorry, Too many records, Excel has a 65536 row limit", nullptr);
  bool row_made = false;
  for (size_t k = 0; k < w->vars.size(); k++) {
    dict_var *v = w->vars[k];
    if (v->miss) continue;  // a missing value leaves its cell empty
    if (!row_made) add_row(w, w->row), row_made = true;
    const char *slot = t->fp.rec + v->offset;
    int xf = data_xf[type_to_style(v)];
    if (v->stype == 1) {
      put_text(w, static_cast<int>(k), xf, slot);
    } else {
      double x;
      memcpy(&x, slot, 8);
      if (std::isfinite(x)) put_number(w, static_cast<int>(k), xf, x);
    }
  }
  w->row++;
  return 0;
}

// ---------------------------------------------------------------- globals

void font(rec_buf &g, unsigned height, unsigned weight) {
  rec_buf f;
  f.u16(height), f.u16(0), f.u16(0x7FFF), f.u16(weight), f.u16(0), f.u8(0), f.u8(2), f.u8(0), f.u8(0);
  f.u8(5), f.u8(0), f.bytes("Arial", 5);
  g.rec(0x0031, f);
}

void format(rec_buf &g, unsigned index, const char *text) {
  rec_buf f;
  size_t n = strlen(text);
  f.u16(index), f.u16(static_cast<unsigned>(n)), f.u8(0), f.bytes(text, n);
  g.rec(0x041E, f);
}

// An XF record: font, format, style or cell, horizontal alignment.
void xf(rec_buf &g, unsigned fnt, unsigned fmt, bool style, unsigned align) {
  rec_buf x;
  x.u16(fnt), x.u16(fmt), x.u16(style ? 0xFFF5 : 0x0001), x.u8(align | 0x20), x.u8(0), x.u8(0);
  x.u8(style ? 0 : 0xF8);
  x.u32(0), x.u32(0), x.u16(0x20C0);
  g.rec(0x00E0, x);
}

std::vector<uint8_t> globals(xls_writer *w, size_t *boundsheet_pos) {
  rec_buf g;
  rec_buf bof;
  bof.u16(0x0600), bof.u16(0x0005), bof.u16(0x0DBB), bof.u16(0x07CC), bof.u32(0), bof.u32(6);
  g.rec(0x0809, bof);
  g.rec(0x00E1, {0x04B0});
  g.rec(0x00C1, {0});
  g.rec(0x00E2, {});
  g.rec(0x0042, {1200});
  g.rec(0x0161, {0});
  g.rec(0x013D, {0});
  g.rec(0x009C, {14});
  g.rec(0x0019, {0});
  g.rec(0x0012, {0});
  g.rec(0x0013, {0});
  g.rec(0x01AF, {0});
  g.rec(0x01BC, {0});
  g.rec(0x003D, {600, 210, 13020, 11445, 0x38, 0, 0, 1, 600});
  g.rec(0x0040, {0});
  g.rec(0x008D, {0});
  g.rec(0x0022, {0});
  g.rec(0x000E, {1});
  g.rec(0x01B7, {0});
  g.rec(0x00DA, {0});
  for (int i = 0; i < 4; i++) font(g, 200, 400);
  font(g, 240, 400);
  font(g, 320, 400);
  font(g, 200, 700);
  format(g, 164, "0.0");
  format(g, 165, "mm\\-dd\\-yyyy\\ hh:mm:ss;@");
  format(g, 166, "[$-409]h:mm:ss\\ AM/PM");
  format(g, 167, "h:mm:ss;@");
  format(g, 168, "dd\\-mmm\\-yyyy\\ hh:mm:ss;@");
  format(g, 169, "[$-409]dddd\\,\\ mmmm\\ dd\\,\\ yyyy");
  format(g, 170, "[$-409]d\\-mmm\\-yyyy;@");
  for (int i = 0; i < 15; i++) xf(g, 0, 0, true, 0);
  xf(g, 0, 0, false, 0);  // 15: the default cell format
  for (unsigned f : {43u, 41u, 44u, 42u, 9u}) xf(g, 1, f, true, 0);
  xf(g, 5, 0, false, 6);   // 21 small heading
  xf(g, 0, 0, false, 6);   // 22
  xf(g, 6, 0, false, 6);   // 23 large heading
  xf(g, 0, 4, false, 0);   // 24 numb2
  xf(g, 0, 0, false, 3);   // 25 default right
  xf(g, 7, 0, false, 0);   // 26 column top, alpha
  xf(g, 7, 0, false, 3);   // 27 column top, numbers
  xf(g, 7, 0, false, 3);   // 28 column top, dates and times
  xf(g, 0, 0, false, 0);   // 29 numb-g
  xf(g, 0, 1, false, 0);   // 30 numb-0
  xf(g, 0, 164, false, 0); // 31 numb-1
  xf(g, 0, 167, false, 0); // 32 time
  xf(g, 0, 168, false, 0); // 33 date-time
  xf(g, 0, 170, false, 0); // 34 date
  g.rec(0x0293, {0x8000, 0xFF00});
  g.rec(0x0293, {0x8010, 0xFF03});
  g.rec(0x0293, {0x8011, 0xFF06});
  g.rec(0x0293, {0x8012, 0xFF04});
  g.rec(0x0293, {0x8013, 0xFF07});
  g.rec(0x0293, {0x8014, 0xFF05});
  g.rec(0x0160, {0});
  rec_buf bs;
  bs.u32(0), bs.u8(0), bs.u8(0), bs.u8(static_cast<unsigned>(w->sheet_name.size())), bs.u8(0);
  bs.bytes(w->sheet_name.data(), w->sheet_name.size());
  *boundsheet_pos = g.b.size() + 4;
  g.rec(0x0085, bs);
  g.rec(0x008C, {1, 1});
  g.rec(0x01C1, {0x01C1, 0, 0x3E5C, 0x0001});
  return g.b;
}

// Windows-1252 meanings of the bytes 0x80 to 0x9F.
const uint16_t cp1252[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                             0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                             0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};

// The shared strings as SST and CONTINUE records with their EXTSST, appended
// to the globals at stream position `base`.
void sst_records(xstring_table *t, std::vector<uint8_t> &out) {
  const size_t LIMIT = 8224;
  std::vector<uint8_t> rec;
  unsigned type = 0x00FC;
  size_t rec_start = out.size();
  std::vector<std::pair<uint32_t, uint16_t>> marks;
  auto close_rec = [&]() {
    uint8_t h[4];
    wle_uint2(type, h);
    wle_uint2(static_cast<unsigned>(rec.size()), h + 2);
    out.insert(out.end(), h, h + 4);
    out.insert(out.end(), rec.begin(), rec.end());
    rec.clear();
    type = 0x003C;
    rec_start = out.size();
  };
  uint8_t head[8];
  wle_uint4(static_cast<uint32_t>(t->refs), head);
  wle_uint4(static_cast<uint32_t>(t->items.size()), head + 4);
  rec.insert(rec.end(), head, head + 8);
  for (size_t i = 0; i < t->items.size(); i++) {
    const auto &e = t->items[i];
    bool wide = false;
    for (uint32_t k = 0; k < e.len; k++) {
      unsigned char c = static_cast<unsigned char>(e.text[k]);
      wide |= c >= 0x7F && c <= 0x9F;
    }
    if (LIMIT - rec.size() <= 4) close_rec();
    if (i % 8 == 0) marks.push_back({static_cast<uint32_t>(rec_start + 4 + rec.size()), static_cast<uint16_t>(rec.size() + 4)});
    unsigned n = e.len > 65535 ? 65535 : e.len;
    rec.push_back(static_cast<uint8_t>(n & 0xFF));
    rec.push_back(static_cast<uint8_t>(n >> 8));
    rec.push_back(wide ? 1 : 0);
    for (unsigned k = 0; k < n; k++) {
      size_t size = wide ? 2 : 1;
      if (rec.size() + size > LIMIT) {
        close_rec();
        rec.push_back(wide ? 1 : 0);  // a continued string restates its width
      }
      unsigned char c = static_cast<unsigned char>(e.text[k]);
      if (wide) {
        unsigned u = c >= 0x80 && c <= 0x9F ? cp1252[c - 0x80] : c;
        rec.push_back(static_cast<uint8_t>(u & 0xFF));
        rec.push_back(static_cast<uint8_t>(u >> 8));
      } else {
        rec.push_back(c);
      }
    }
  }
  close_rec();
  unsigned per = 8;
  while ((std::max<size_t>(t->items.size() / per, 1)) * 8 + 2 > LIMIT) per *= 2;
  rec_buf x;
  x.u16(per);
  for (size_t m = 0; m < marks.size(); m += per / 8) x.u32(marks[m].first), x.u16(marks[m].second), x.u16(0);
  rec_buf all;
  all.rec(0x00FF, x);
  out.insert(out.end(), all.b.begin(), all.b.end());
}

int close_xls_file(td *t) {
  xls_writer *w = state(t);
  if (!w) return -1;
  flush_block(w);
  w->sheet.rec(0x023E, {0x0636, 0, 0, 0, 0});
  w->sheet.rec(0x000A, {});
  wle_uint4(static_cast<uint32_t>(w->row), w->sheet.b.data() + w->dim_at);
  size_t bs_pos;
  std::vector<uint8_t> g = globals(w, &bs_pos);
  sst_records(&w->strings, g);
  rec_buf eof;
  eof.rec(0x000A, {});
  g.insert(g.end(), eof.b.begin(), eof.b.end());
  wle_uint4(static_cast<uint32_t>(g.size()), g.data() + bs_pos);
  // The compound file is made in a private temporary file and copied into
  // the core's output stream, so the output path itself is never replaced.
  const char *tdir = getenv("TMPDIR");
  std::string tmpl = std::string(tdir && *tdir ? tdir : "/tmp") + "/vorel-xls-XXXXXX";
  std::vector<char> tname(tmpl.begin(), tmpl.end());
  tname.push_back(0);
  int fd = mkstemp(tname.data());
  if (fd >= 0) close(fd);
  io_stream *o = fd >= 0 ? io_ole_open(tname.data(), "Workbook", 2) : nullptr;
  if (!o) {
    if (fd >= 0) unlink(tname.data());
    wks_of(t).writer.reset();
    set_msg(t, "Cannot open file %s", t->out_path.c_str());
    return -1;
  }
  bool ok = io_write(o, g.data(), static_cast<int64_t>(g.size())) == static_cast<int64_t>(g.size()) &&
            io_write(o, w->sheet.b.data(), static_cast<int64_t>(w->sheet.b.size())) == static_cast<int64_t>(w->sheet.b.size()) &&
            !(o->error & 1);
  io_close(o);
  // the compound-file layer reports a failed close only in what it leaves: read the stream back
  if (ok) {
    io_stream *back = io_ole_open(tname.data(), "Workbook", 1);
    int64_t n = 0, k;
    char buf[65536];
    while (back && (k = io_read(back, buf, sizeof buf)) > 0) n += k;
    if (back) io_close(back);
    ok = n == static_cast<int64_t>(g.size() + w->sheet.b.size());
  }
  wks_of(t).writer.reset();
  io_stream *in = ok ? io_std_open(t, tname.data(), "rb", 65536) : nullptr;
  ok = in && io_copy(in, t->fp.out) == 0 && !(t->fp.out->error & 1);
  if (in) io_close(in);
  unlink(tname.data());
  if (!ok) {
    set_msg(t, "Error writing output worksheet: %s", t->out_path.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

uint32_t double_to_rk(double x, int *ok) {
  *ok = 1;
  uint64_t bits;
  memcpy(&bits, &x, 8);
  if ((bits & 0x3FFFFFFFFull) == 0) return static_cast<uint32_t>(bits >> 32) & ~3u;
  if (x == std::floor(x) && x >= -536870912.0 && x <= 536870911.0) return static_cast<uint32_t>(static_cast<int32_t>(x) * 4) | 2u;
  double y = x * 100;
  uint64_t yb;
  memcpy(&yb, &y, 8);
  if (yb & 0xFFFFFFFFull) {
    yb += 1;
    memcpy(&y, &yb, 8);
  }
  if ((yb & 0x3FFFFFFFFull) == 0) return (static_cast<uint32_t>(yb >> 32) & ~3u) | 1u;
  if (y == std::floor(y) && y >= -536870912.0 && y <= 536870911.0) return static_cast<uint32_t>(static_cast<int32_t>(y) * 4) | 3u;
  *ok = 0;
  return 0;
}

int write_xstrings(xstring_table *t, io_stream *out) {
  std::vector<uint8_t> b;
  sst_records(t, b);
  return io_write(out, b.data(), static_cast<int64_t>(b.size())) == static_cast<int64_t>(b.size()) ? 0 : -1;
}

const std::vector<uint8_t> &wks_style_sheet() {
  static const std::vector<uint8_t> none;
  return none;
}

void register_biff8_writer() { register_format_writer(48, write_xcl_dict, wr_xcl_rec, close_xls_file); }

}  // namespace dcv
