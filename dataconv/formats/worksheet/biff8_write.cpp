// Excel workbook writer: an Excel 97-2003 workbook (BIFF8) in a compound
// file, stream "Workbook" (code 48).  The output follows the version of its
// style sheet: a BIFF5/7 style sheet gives an Excel 5/95 workbook (stream
// "Book", LABEL records holding their texts, no shared strings and no row
// blocks), a BIFF2 to BIFF4 one a plain single-sheet file.
//
// The workbook carries the built-in look: Arial fonts, the number formats and
// cell formats (XF records) of the header and data cells, the six built-in
// styles.  The header row uses the column-top formats (bold), the data rows
// the data-line formats chosen by each variable's style type.  Cells are
// collected in blocks of 32 rows (ROW records, the cells, a DBCELL); texts go
// to the shared-string table, written with its EXTSST at the end, when the
// whole stream is assembled in memory and copied into the compound file.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "formats/worksheet/biff_records.h"
#include "formats/textcode.h"
#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

struct xls_writer {
  std::vector<dict_var *> vars;
  std::vector<pattern_cell> pat;  // data-line pattern of each variable
  int version = 8;         // BIFF version of the output (that of the style sheet)
  style_record style;
  xstring_table strings;
  rec_buf sheet;           // the sheet stream so far
  rec_buf rows, cells;     // the current block of rows
  std::vector<size_t> row_first_cell;  // offset of each block row's first cell in `cells`
  int row = 0;
  int block_start = 0;
  size_t dim_at = 0;       // offset of DIMENSIONS' rwMac in the sheet stream
  std::string sheet_name;
  bool said_chars = false;  // the warning of characters lost was given
  std::vector<bool> said_cut;  // per column: the warning of texts cut was given
  td *env = nullptr;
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

// The records of the cells: held per row block in BIFF8, straight in the sheet otherwise.
rec_buf &cell_out(xls_writer *w) { return w->version == 8 ? w->cells : w->sheet; }

void add_row(xls_writer *w, int row) {
  if (w->version < 5) return;  // the plain files carry no ROW records
  if (w->version < 8) {
    w->sheet.rec(0x0208, {static_cast<unsigned>(row), 0, static_cast<unsigned>(w->vars.size()), 255, 0, 0, 0x0100, 15});
    return;
  }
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

// Row, column and the cell's format: an XF index, or BIFF2's three attribute bytes.
void cell_head(const xls_writer *w, rec_buf &r, int row, int col, const pattern_cell &pc) {
  r.u16(static_cast<unsigned>(row));
  r.u16(static_cast<unsigned>(col));
  if (w->version == 2) r.bytes(pc.attr, 3);
  else r.u16(static_cast<unsigned>(pc.xf));
}

void put_text(xls_writer *w, int col, const pattern_cell &pc, const char *text) {
  rec_buf r;
  cell_head(w, r, w->row, col, pc);
  std::string buf;  // the input's text made UTF-8 (recode.cpp)
  std::string_view u = input_text(w->env, text, strlen(text), buf);
  text = u.data();
  size_t n = u.size();
  if (w->version == 8) {
    r.u32(store_xstring(&w->strings, text, n));
    w->cells.rec(0x00FD, r);
    return;
  }
  // older LABEL records hold the text itself in 8 bits, at most 255 bytes
  bool lost = false;
  std::string b = text_to_cp1252(text, n, &lost);
  if (lost && !w->said_chars) {
    w->said_chars = true;
    info_msg(w->env, 16, "WARNING:",
             " Characters that the Excel 5 and older worksheet cannot hold (outside Windows-1252) were written as '?'.");
  }
  if (b.size() > 255) {
    b.resize(255);
    // said once per variable; a Windows-1252 text is never longer than its
    // UTF-8 form, so the variable is wider than 255 too
    size_t k = static_cast<size_t>(col);
    if (k < w->vars.size() && !w->said_cut[k]) {
      w->said_cut[k] = true;
      say_string_cut(w->env, w->vars[k], w->vars[k]->print_width, "Excel 5 and older worksheet", 255);
    }
  }
  if (w->version == 2) r.u8(static_cast<unsigned>(b.size()));
  else r.u16(static_cast<unsigned>(b.size()));
  r.bytes(b.data(), b.size());
  w->sheet.rec(w->version == 2 ? 0x0004 : 0x0204, r);
}

void put_number(xls_writer *w, int col, const pattern_cell &pc, double x) {
  rec_buf r;
  cell_head(w, r, w->row, col, pc);
  if (w->version == 2) {  // BIFF2 has no RK records
    r.f64(x);
    w->sheet.rec(0x0003, r);
    return;
  }
  rec_buf &out = cell_out(w);
  int ok;
  uint32_t rk = double_to_rk(x, &ok);
  if (ok) {
    r.u32(rk);
    out.rec(0x027E, r);
  } else {
    r.f64(x);
    out.rec(0x0203, r);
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
  // at most 31 characters, never cutting one in two
  size_t at = 0;
  uint32_t cp;
  for (int k = 0; k < 31 && at < base.size(); k++) at += static_cast<size_t>(text_take(base.data() + at, base.size() - at, &cp));
  base.resize(at);
  return base;
}

int write_xcl_dict(td *t) {
  auto w = std::make_shared<xls_writer>();
  w->env = t;
  wks_of(t).writer = w;
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected) w->vars.push_back(v);
  w->said_cut.assign(w->vars.size(), false);
  if (w->vars.size() > 255) Put_err(t, "Sorry, Too many variables, Excel has a 255 column limit", nullptr);
  const char *style = t->opt_is_str[101 - 48] ? t->opt_str[101 - 48] : nullptr;
  if (style && !*style) style = nullptr;
  // the style sheet is read as a workbook input, which names its own
  // encoding: the data's stays the one its texts are converted from
  const std::string data_encoding = t->fp.in_encoding;
  if (style_read_sheet(t, style, w->style) != 0) Put_err(t, "Cannot read style sheet: %s", style ? style : "(built-in)");
  t->fp.in_encoding = data_encoding;
  const style_record &st = w->style;
  // only an Excel style sheet has the records an Excel workbook is made of
  if (st.file_kind != 3) Put_err(t, "Cannot use style sheet: %s is not an Excel workbook", style ? style : "(built-in)");
  w->version = st.version;
  // the cell formats of the header (column top) and data-line patterns
  std::vector<pattern_cell> head;
  for (dict_var *v : w->vars) {
    int ty = type_to_style(v);
    pattern_cell cell;
    style_get_CC(t, st, PART_DATALINE, ty, &cell);
    w->pat.push_back(cell);
    if (!t->wks_no_vnames) style_get_CC(t, st, PART_COLTOP, ty, &cell);
    else cell = st.pat[PART_COLTOP][ty];
    head.push_back(cell);
  }
  w->sheet_name = sheet_name_of(t->out_path);
  // column widths; neighbouring columns of one width share a record
  std::vector<int> widths;
  for (dict_var *v : w->vars) {
    int k = 0;
    for (dict_var *p = t->fp.dict; p && p != v; p = p->next) k++;
    int wd;
    if (k < 256 && wks_of(t).out_colw[k]) wd = wks_of(t).out_colw[k];
    else if (v->stype == 1) wd = std::min<int>(v->print_width ? v->print_width : 8, 35);
    else wd = style_get_width_bystyle(st, type_to_style(v));
    int nl = static_cast<int>(strlen(v->name));
    if (wd < nl) wd = nl + 3;
    widths.push_back(std::min(wd, 255));
  }
  const int v = w->version;
  rec_buf colinfo;
  for (size_t k = 0; k < widths.size();) {
    size_t e = k;
    while (e + 1 < widths.size() && widths[e + 1] == widths[k]) e++;
    unsigned first = static_cast<unsigned>(k), last = static_cast<unsigned>(e), wd = static_cast<unsigned>(widths[k] * 256);
    if (v == 2) {  // BIFF2's COLWIDTH: first and last column in a byte each, the width
      rec_buf c;
      c.u8(first), c.u8(last), c.u16(wd);
      colinfo.rec(0x0024, c);
    } else {
      colinfo.rec(0x007D, {first, last, wd, 15, 0, 2});
    }
    k = e + 1;
  }
  // DIMENSIONS: 32-bit rows in BIFF8, 16-bit before; the last row is set at the end
  rec_buf dim;
  unsigned ncols = static_cast<unsigned>(w->vars.size());
  if (v == 8) dim.u32(0), dim.u32(0), dim.u16(0), dim.u16(ncols), dim.u16(0);
  else if (v == 2) dim.u16(0), dim.u16(0), dim.u16(0), dim.u16(ncols);
  else dim.u16(0), dim.u16(0), dim.u16(0), dim.u16(ncols), dim.u16(0);
  const unsigned dim_type = v == 2 ? 0x0000 : 0x0200;
  const size_t dim_field = v == 8 ? 8 : 6;  // from the record's start to its last-row field
  // the sheet front of the style sheet, its COLINFO records replaced by ours
  rec_buf &s = w->sheet;
  bool widths_done = false, dim_done = false;
  const std::vector<uint8_t> &f = st.front;
  for (size_t p = 0; p + 4 <= f.size();) {
    unsigned type = rle_uint2(f.data() + p), len = rle_uint2(f.data() + p + 2);
    if (p + 4 + len > f.size()) break;
    if (v < 5 && (type == 0x0014 || (type & 0xFF) == 0x08)) {  // the plain files drop HEADER and ROW
      p += 4 + len;
      continue;
    }
    if (type == 0x007D || type == 0x0024 || (type & 0xFF) == 0x00) {
      if (!widths_done) s.bytes(colinfo.b.data(), colinfo.b.size()), widths_done = true;
      if ((type & 0xFF) == 0x00 && !dim_done) {
        w->dim_at = s.b.size() + dim_field;
        s.rec(dim_type, dim);
        dim_done = true;
      }
    } else {
      s.bytes(f.data() + p, 4 + len);
    }
    p += 4 + len;
  }
  if (!widths_done) s.bytes(colinfo.b.data(), colinfo.b.size());
  if (!dim_done) {
    w->dim_at = s.b.size() + dim_field;
    s.rec(dim_type, dim);
  }
  w->row = 0;
  if (!t->wks_no_vnames && !w->vars.empty()) {
    add_row(w.get(), 0);
    for (size_t k = 0; k < w->vars.size(); k++) put_text(w.get(), static_cast<int>(k), head[k], w->vars[k]->name);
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
    const pattern_cell &pc = w->pat[k];
    if (v->stype == 1) {
      put_text(w, static_cast<int>(k), pc, slot);
    } else {
      double x;
      memcpy(&x, slot, 8);
      if (v->stype == 7 || v->stype == 9) x = day_to_excel_serial(x);
      if (!infinite_as_missing(t, v, x) && !std::isnan(x)) put_number(w, static_cast<int>(k), pc, x);
    }
  }
  w->row++;
  return 0;
}

}  // namespace

// The shared strings as SST and CONTINUE records with their EXTSST, appended
// to `out`, which holds the stream from its start.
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
  uint64_t refs = 0;
  uint32_t count = get_xstring_count(t, &refs);
  wle_uint4(static_cast<uint32_t>(refs), head);
  wle_uint4(count, head + 4);
  rec.insert(rec.end(), head, head + 8);
  for (uint32_t i = 0; i < count; i++) {
    uint32_t len = 0;
    const char *text = get_xstring_string_len(t, i, &len);
    std::vector<uint16_t> u = text_to_utf16(text, len);
    if (u.size() > 32767) u.resize(u.size() > 32767 && u[32766] >= 0xD800 && u[32766] <= 0xDBFF ? 32766 : 32767);
    bool wide = false;
    for (uint16_t c : u) wide |= c > 0xFF;
    if (LIMIT - rec.size() <= 4) close_rec();
    if (i % 8 == 0) marks.push_back({static_cast<uint32_t>(rec_start + 4 + rec.size()), static_cast<uint16_t>(rec.size() + 4)});
    unsigned n = static_cast<unsigned>(u.size());
    rec.push_back(static_cast<uint8_t>(n & 0xFF));
    rec.push_back(static_cast<uint8_t>(n >> 8));
    rec.push_back(wide ? 1 : 0);
    for (unsigned k = 0; k < n; k++) {
      // a surrogate pair stays in one record
      size_t size = !wide ? 1 : u[k] >= 0xD800 && u[k] <= 0xDBFF && k + 1 < n ? 4 : 2;
      if (rec.size() + size > LIMIT) {
        close_rec();
        rec.push_back(wide ? 1 : 0);  // a continued string restates its width
      }
      rec.push_back(static_cast<uint8_t>(u[k] & 0xFF));
      if (wide) rec.push_back(static_cast<uint8_t>(u[k] >> 8));
    }
  }
  close_rec();
  unsigned per = 8;
  while ((std::max<size_t>(count / per, 1)) * 8 + 2 > LIMIT) per *= 2;
  rec_buf x;
  x.u16(per);
  for (size_t m = 0; m < marks.size(); m += per / 8) x.u32(marks[m].first), x.u16(marks[m].second), x.u16(0);
  rec_buf all;
  all.rec(0x00FF, x);
  out.insert(out.end(), all.b.begin(), all.b.end());
}

namespace {

int close_xls_file(td *t) {
  xls_writer *w = state(t);
  if (!w) return -1;
  flush_block(w);
  const int v = w->version;
  if (v >= 5) w->sheet.rec(0x023E, {0x0636, 0, 0, 0, 0});
  w->sheet.rec(0x000A, {});
  if (v == 8) wle_uint4(static_cast<uint32_t>(w->row), w->sheet.b.data() + w->dim_at);
  else wle_uint2(static_cast<unsigned>(w->row), w->sheet.b.data() + w->dim_at);
  if (v < 5) {  // one worksheet, written as it is
    bool ok = io_write(t->fp.out, w->sheet.b.data(), static_cast<int64_t>(w->sheet.b.size())) ==
                  static_cast<int64_t>(w->sheet.b.size()) && !(t->fp.out->error & 1);
    wks_of(t).writer.reset();
    if (!ok) {
      set_msg(t, "Error writing output worksheet: %s", t->out_path.c_str());
      return -1;
    }
    return 0;
  }
  // the globals of the style sheet: one BOUNDSHEET for the data sheet, our
  // shared strings before its EOF; names and references to its own sheets go
  size_t bs_pos = 0;
  bool bs_done = false;
  std::vector<uint8_t> g;
  const std::vector<uint8_t> &src = w->style.globals;
  for (size_t p = 0; p + 4 <= src.size();) {
    unsigned type = rle_uint2(src.data() + p), len = rle_uint2(src.data() + p + 2);
    if (p + 4 + len > src.size()) break;
    const uint8_t *body = src.data() + p + 4;
    p += 4 + len;
    if (type == 0x0085) {
      if (bs_done) continue;
      rec_buf bs;
      bs.u32(0), bs.u8(0), bs.u8(0);
      const std::string &nm = w->sheet_name;
      if (v == 8) {  // UTF-16 characters
        std::vector<uint16_t> u = text_to_utf16(nm.data(), nm.size());
        if (u.size() > 31) u.resize(u[30] >= 0xD800 && u[30] <= 0xDBFF ? 30 : 31);
        bs.u8(static_cast<unsigned>(u.size())), bs.u8(1);
        for (uint16_t c : u) bs.u16(c);
      } else {
        bool lost = false;
        std::string b = text_to_cp1252(nm.data(), nm.size(), &lost);
        bs.u8(static_cast<unsigned>(b.size()));
        bs.bytes(b.data(), b.size());
      }
      bs_pos = g.size() + 4;
      rec_buf one;
      one.rec(0x0085, bs);
      g.insert(g.end(), one.b.begin(), one.b.end());
      bs_done = true;
      continue;
    }
    if (type == 0x00D5 || type == 0x0017 || type == 0x01AE || type == 0x0018 || type == 0x0016) continue;
    if ((type & 0xFF) == 0x0A) {
      if (v == 8) sst_records(&w->strings, g);
      rec_buf eof;
      eof.rec(0x000A, {});
      g.insert(g.end(), eof.b.begin(), eof.b.end());
      break;
    }
    std::vector<uint8_t> copy(body, body + len);
    if (type == 0x003D && len >= 16) wle_uint2(0, copy.data() + 14);  // one data sheet
    if (type == 0x0082 && len >= 2) wle_uint2(1, copy.data());
    rec_buf one;
    one.rec(type, copy.data(), copy.size());
    g.insert(g.end(), one.b.begin(), one.b.end());
  }
  if (!bs_done) {
    wks_of(t).writer.reset();
    set_msg(t, "error in style sheet");
    return -1;
  }
  wle_uint4(static_cast<uint32_t>(g.size()), g.data() + bs_pos);
  // The compound file is made in a private temporary file and copied into
  // the core's output stream, so the output path itself is never replaced.
  // The temporary is made by mkstemp (created exclusively, readable by its
  // owner only), its name removed at once, and used only through the
  // descriptor that created it.
  const char *tdir = getenv("TMPDIR");
  std::string tmpl = std::string(tdir && *tdir ? tdir : "/tmp") + "/vorel-xls-XXXXXX";
  std::vector<char> tname(tmpl.begin(), tmpl.end());
  tname.push_back(0);
  int fd = mkostemp(tname.data(), O_CLOEXEC);
  if (fd >= 0) unlink(tname.data());
  FILE *tf = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
  if (fd >= 0 && !tf) close(fd);
  const char *stream_name = v == 8 ? "Workbook" : "Book";
  io_stream *o = tf ? io_ole_open_file(tf, tname.data(), stream_name, 2) : nullptr;
  if (!o) {
    if (tf) fclose(tf);
    wks_of(t).writer.reset();
    set_msg(t, "Cannot open file %s", t->out_path.c_str());
    return -1;
  }
  bool ok = io_write(o, g.data(), static_cast<int64_t>(g.size())) == static_cast<int64_t>(g.size()) &&
            io_write(o, w->sheet.b.data(), static_cast<int64_t>(w->sheet.b.size())) == static_cast<int64_t>(w->sheet.b.size()) &&
            !(o->error & 1);
  if (io_close(o) != 0) ok = false;
  ok = ok && fflush(tf) == 0;
  // the compound-file layer reports a failed close only in what it leaves: read the stream back
  if (ok) {
    rewind(tf);
    io_stream *back = io_ole_open_file(tf, tname.data(), stream_name, 1);
    int64_t n = 0, k;
    char buf[65536];
    while (back && (k = io_read(back, buf, sizeof buf)) > 0) n += k;
    if (back) io_close(back);
    ok = n == static_cast<int64_t>(g.size() + w->sheet.b.size());
  }
  wks_of(t).writer.reset();
  io_stream *in = ok ? io_std_from_file(tf, tname.data(), 65536) : nullptr;
  if (in) {
    ok = io_copy(in, t->fp.out) == 0 && !(t->fp.out->error & 1);
    io_close(in);  // closes the temporary too
  } else {
    ok = false;
    fclose(tf);
  }
  if (!ok) {
    set_msg(t, "Error writing output worksheet: %s", t->out_path.c_str());
    return -1;
  }
  return 0;
}

}  // namespace

namespace {

// The RK forms tried in the writer's order; 0 in *ok when none applies.
uint32_t rk_candidate(double x, int *ok) {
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

}  // namespace

// An RK word is used only when it reads back as the very double: the
// hundredfold forms round, so a value one unit below a hundredth (2.58 less
// 2^-51) would come back as the hundredth, and a value whose hundredfold
// overflows would come back infinite.  Such values are written as NUMBER.
uint32_t double_to_rk(double x, int *ok) {
  uint32_t rk = rk_candidate(x, ok);
  if (*ok) {
    const double back = rk_todoub(rk);
    if (memcmp(&back, &x, sizeof x) != 0) *ok = 0;
  }
  return *ok ? rk : 0;
}

int write_xstrings(xstring_table *t, io_stream *out) {
  std::vector<uint8_t> b;
  sst_records(t, b);
  return io_write(out, b.data(), static_cast<int64_t>(b.size())) == static_cast<int64_t>(b.size()) ? 0 : -1;
}

void register_biff8_writer() { register_format_writer(48, write_xcl_dict, wr_xcl_rec, close_xls_file); }

}  // namespace dcv
