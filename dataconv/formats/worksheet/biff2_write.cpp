// Older Excel worksheet writer: a single-sheet BIFF2 file (code 7) with 24
// number formats, an optional name row, one row per record.  DIMENSIONS is
// completed at close.  Texts are cut to the 255 bytes a BIFF2 LABEL holds.
// A cell's first attribute byte names the XF record of its number format.
#include <algorithm>

#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

const char *const biff2_formats[24] = {
    "General", "0", "0.00", "#,##0", "#,##0.00",
    "\"$\"#,##0_);\\(\"$\"#,##0\\)", "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)",
    "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)", "#.\"\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)",
    "0%", "0.00%", "0.00E+00", "m/d/yy", "d\\-mmm\\-yy", "d\\-mmm", "mmm\\-yy", "h:mm\\ AM/PM",
    "h:mm:ss\\ AM/PM", "h:mm", "h:mm:ss", "m/d/yy\\ h:m", "##0.0E+0", "mm:ss", "@"};

struct xls2_out {
  int row = 0;
  bool said_charset = false;  // the warning of non-ASCII text given
};

xls2_out &out_state(td *t) {
  if (!t->fp.fmt_wstate) t->fp.fmt_wstate = Pool_alloc(t, sizeof(xls2_out), 1, -1);
  return *static_cast<xls2_out *>(t->fp.fmt_wstate);
}

// A BIFF2 file names no code page, so other programs take its texts as
// ASCII (xlrd refuses a byte above 127) or as the system's code page; the
// bytes are written as they are (this library reads them back as written),
// and the first such text is said.
void say_charset(td *t, const char *text, size_t n) {
  xls2_out &o = out_state(t);
  if (o.said_charset) return;
  for (size_t i = 0; i < n; i++)
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      o.said_charset = true;
      info_msg(t, 0xffffff0u, "",
               "Warning: a text holds non-ASCII characters, which an Excel BIFF2 worksheet names no code page for; "
               "other programs may not read them as written");
      return;
    }
}

bool put(td *t, unsigned type, const void *body, size_t n) {
  uint8_t h[4];
  wle_uint2(type, h);
  wle_uint2(static_cast<unsigned>(n), h + 2);
  io_stream *s = t->fp.out;
  return io_write(s, h, 4) == 4 && (n == 0 || io_write(s, body, static_cast<int64_t>(n)) == static_cast<int64_t>(n)) &&
         !(s->error & 1);
}

void cell_head(uint8_t *b, int row, int col, int fmt, int align) {
  wle_uint2(static_cast<unsigned>(row), b);
  wle_uint2(static_cast<unsigned>(col), b + 2);
  b[4] = static_cast<uint8_t>(fmt);  // the XF record of that number format
  b[5] = static_cast<uint8_t>(fmt);
  b[6] = static_cast<uint8_t>(align);
}

bool label(td *t, int row, int col, const char *text, int align) {
  size_t n = strlen(text);
  if (n > 255) n = whole_chars(text, 255, n);
  say_charset(t, text, n);
  uint8_t b[264];
  cell_head(b, row, col, 0, align);
  b[7] = static_cast<uint8_t>(n);
  memcpy(b + 8, text, n);
  return put(t, 0x0004, b, n + 8);
}

bool number(td *t, int row, int col, int fmt, int align, double x) {
  uint8_t b[15];
  cell_head(b, row, col, fmt, align);
  memcpy(b + 7, &x, 8);
  return put(t, 0x0003, b, 15);
}

// A NOTE on a cell (at most 2048 characters); no note writes nothing.
bool note(td *t, int row, int col, const char *text) {
  if (!text || !*text) return true;
  size_t n = std::min<size_t>(strlen(text), 2048);
  std::vector<uint8_t> b(6 + n);
  wle_uint2(static_cast<unsigned>(row), b.data());
  wle_uint2(static_cast<unsigned>(col), b.data() + 2);
  wle_uint2(static_cast<unsigned>(n), b.data() + 4);
  memcpy(b.data() + 6, text, n);
  return put(t, 0x001C, b.data(), b.size());
}

int fmt_of(const dict_var *v) { return v->stype == 7 ? 12 : v->stype == 8 ? 16 : v->stype == 9 ? 20 : 0; }

const char *opt_text(td *t, int code) {
  int slot = code - 48;
  return t->opt_is_str[slot] ? t->opt_str[slot] : nullptr;
}

// A text cell, or a number when it starts with the number marker.
bool text_cell(td *t, int row, int col, const char *text, int align) {
  int marker = opt_int(t, 78);
  if (marker && static_cast<unsigned char>(text[0]) == marker) return number(t, row, col, 0, 3, dcv_atof(text + 1));
  return label(t, row, col, text, align);
}

int wrxclhdr(td *t) {
  // The row count is patched into the header at the end: an output that cannot
  // be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(t->fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the Excel worksheet in "
                "could be made: %s", t->fp.out->name.c_str(), strerror(errno));
  uint8_t b[16];
  wle_uint2(4, b);
  wle_uint2(0x0010, b + 2);
  if (!put(t, 0x0009, b, 4)) return -1;
  int nsel = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) nsel += v->selected ? 1 : 0;
  memset(b, 0, 8);
  wle_uint2(static_cast<unsigned>(nsel), b + 6);
  bool ok = put(t, 0x0000, b, 8);
  int col = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (v->stype == 1) say_string_cut(t, v, v->print_width, "Excel BIFF2 worksheet", 255);
    int w = wks_out_width(t, v);
    b[0] = b[1] = static_cast<uint8_t>(col++);
    wle_uint2(static_cast<unsigned>((w > 255 ? 255 : w) * 256), b + 2);
    ok = ok && put(t, 0x0024, b, 4);
  }
  wle_uint2(24, b);
  ok = ok && put(t, 0x001F, b, 2);
  for (const char *f : biff2_formats) {
    uint8_t fb[64];
    size_t n = strlen(f);
    fb[0] = static_cast<uint8_t>(n);
    memcpy(fb + 1, f, n);
    ok = ok && put(t, 0x001E, fb, n + 1);
  }
  // One font and one cell format per number format: readers that take a
  // cell's format from its XF record show dates and times as such.
  static const uint8_t font[] = {200, 0, 0, 0, 5, 'A', 'r', 'i', 'a', 'l'};
  ok = ok && put(t, 0x0031, font, sizeof font);
  for (int i = 0; i < 24; i++) {
    uint8_t xf[4] = {0, 0, static_cast<uint8_t>(i), 0};
    ok = ok && put(t, 0x0043, xf, 4);
  }
  if (!ok) return -1;
  out_state(t).row = 0;
  if (!t->wks_heading && !t->wks_no_vnames) return wrxclvname(t);
  return 0;
}

int wr_xcldb(td *t) {
  xls2_out &o = out_state(t);
  // Rows are 16-bit: the name row and heading lines come before the
  // records, so the row, not the count of records, meets the limit first
  // (a record on row 65536 would land on row 0, over the names).
  if (t->fp.n_moved > 65535 || o.row > 65535) Put_err(t, "Too many records for Excel", nullptr);
  bool first = t->fp.n_moved == 0;
  const char *na = opt_text(t, 82);
  bool have_na = na && *na;
  int col = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int c = col++;
    const char *slot = t->fp.rec + v->offset;
    int code = v->miss;
    bool ok = true;
    if (!have_na || code <= 1) {
      if (code && !first) continue;
      if (v->stype == 1) {
        ok = text_cell(t, o.row, c, code ? "" : slot, 1);
      } else if (code) {
        uint8_t b[7];
        cell_head(b, o.row, c, fmt_of(v), 0);
        ok = put(t, 0x0001, b, 7);
      } else {
        double x;
        memcpy(&x, slot, 8);
        if (v->stype == 7 || v->stype == 9) x = day_to_excel_serial(x);
        ok = number(t, o.row, c, fmt_of(v), 0, x);
      }
    } else if (code == 2) {
      uint8_t b[9];
      cell_head(b, o.row, c, 0, 0);
      b[7] = 42;
      b[8] = 1;
      ok = put(t, 0x0005, b, 9);
    } else if (code == 3) {
      ok = text_cell(t, o.row, c, na, 3);
    }
    // a pending note for the data cell is written once
    if (ok && v->cell_note2) {
      ok = note(t, o.row, c, v->cell_note2);
      v->cell_note2 = nullptr;
    }
    if (!ok) return -1;
  }
  o.row++;
  return 0;
}

int close_xcldb(td *t) {
  if (!put(t, 0x000A, nullptr, 0)) return -1;
  uint8_t b[2];
  // the 16-bit field holds at most 65535 (more would wrap to a few rows)
  wle_uint2(static_cast<unsigned>(std::min<double>(t->fp.n_moved + 2, 65535)), b);
  if (io_seek(t->fp.out, 14, 0) != 0 || io_write(t->fp.out, b, 2) != 2) return -1;
  if (io_seek(t->fp.out, 0, 2) != 0) return -1;
  return (t->fp.out->error & 1) ? -1 : 0;
}

}  // namespace

int wrxclvname(td *t) {
  xls2_out &o = out_state(t);
  int col = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *name = v->name[0] ? v->name : (v->label ? v->label : "");
    int c = col++;
    if (!label(t, o.row, c, name, v->stype == 1 ? 1 : 3)) return -1;
    if (!note(t, o.row, c, v->cell_note)) return -1;
  }
  o.row++;
  return 0;
}

int write_xls_string(td *t, const char *text, int col, int right) {
  return label(t, out_state(t).row, col, text, right ? 3 : 1) ? 0 : -1;
}

int inc_xls_row(td *t, int n) {
  out_state(t).row += n;
  return 0;
}

void register_biff2_writer() { register_format_writer(7, wrxclhdr, wr_xcldb, close_xcldb); }

}  // namespace dcv
