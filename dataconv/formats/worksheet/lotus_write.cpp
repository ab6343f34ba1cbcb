// Lotus worksheet writer (WK1 records; Quattro-flavoured labels for code 11):
// one sheet with an optional row of names, one row per record, one column
// per selected variable.  The RANGE record's last row is filled in at close.
#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

struct lotus_out {
  int quattro = 0;
  int row = 0;
  bool said_charset = false;  // the warning of characters outside ASCII text given
};

lotus_out &out_state(td *t) {
  if (!t->fp.fmt_wstate) t->fp.fmt_wstate = Pool_alloc(t, sizeof(lotus_out), 1, -1);
  return *static_cast<lotus_out *>(t->fp.fmt_wstate);
}

bool put(td *t, unsigned type, const void *body, size_t n) {
  uint8_t h[4];
  wle_uint2(type, h);
  wle_uint2(static_cast<unsigned>(n), h + 2);
  io_stream *s = t->fp.out;
  return io_write(s, h, 4) == 4 && (n == 0 || io_write(s, body, static_cast<int64_t>(n)) == static_cast<int64_t>(n)) &&
         !(s->error & 1);
}

void cell_head(uint8_t *b, int fmt, int col, int row) {
  b[0] = static_cast<uint8_t>(fmt);
  wle_uint2(static_cast<unsigned>(col), b + 1);
  wle_uint2(static_cast<unsigned>(row), b + 3);
}

bool label(td *t, int col, int row, const char *text, int prefix) {
  lotus_out &o = out_state(t);
  size_t n = strlen(text);
  if (n > 240) n = whole_chars(text, 240, n);  // the longest label a release 2 worksheet holds
  // The worksheet's own character set is not UTF-8 and a label holds no
  // line break or tab: other programs drop or change them.  The bytes are
  // written as they are (this library reads them back as written), and the
  // first such text is said.
  for (size_t i = 0; i < n && !o.said_charset; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7f) {
      o.said_charset = true;
      info_msg(t, 0xffffff0u, "",
               o.quattro ? "Warning: a text holds a tab, a line break, a control character or a non-ASCII character, "
                           "which a Quattro worksheet's labels cannot hold; other programs may not read it as written"
                         : "Warning: a text holds a tab, a line break, a control character or a non-ASCII character, "
                           "which a Lotus worksheet's labels cannot hold; other programs may not read it as written");
    }
  }
  uint8_t b[256];
  cell_head(b, 0xFF, col, row);
  b[5] = static_cast<uint8_t>(prefix);
  if (o.quattro) {
    b[6] = static_cast<uint8_t>(n);
    memcpy(b + 7, text, n);
  } else {
    memcpy(b + 6, text, n);
    b[6 + n] = 0;
  }
  return put(t, 15, b, n + 7);
}

int fmt_byte(const dict_var *v) {
  if (v->stype == 7 || v->stype == 9) return 0xF2;
  if (v->stype == 8) return 0xFB;
  if (v->decimals < 0) return 0xF1;  // general
  return 0x80 | (v->decimals > 15 ? 15 : v->decimals);
}

int var_index(td *t, const dict_var *v) {
  int k = 0;
  for (dict_var *p = t->fp.dict; p && p != v; p = p->next) k++;
  return k;
}

}  // namespace

int wks_out_width(td *t, const dict_var *v) {
  int k = var_index(t, v);
  if (k < 256 && t->wks && t->wks->out_colw[k]) return t->wks->out_colw[k];
  int w = v->print_width ? v->print_width : 8;
  if (opt_int(t, 24) != 2) {
    if (v->stype == 1) w = w == 255 ? 16 : w + 1;
    else w += 2;
  }
  return w;
}

int set_wks_mode(td *t, int code) {
  out_state(t).quattro = code == 11;
  return out_state(t).quattro;
}

int wr_lot_vnames(td *t) {
  lotus_out &o = out_state(t);
  int col = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!label(t, col++, o.row, v->name, v->stype == 1 ? 39 : 34)) return -1;
  }
  o.row++;
  return 0;
}

namespace {

int wrlotdbhdr(td *t) {
  // The row count is patched into the header at the end: an output that cannot
  // be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(t->fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the worksheet in "
                "could be made: %s", t->fp.out->name.c_str(), strerror(errno));
  lotus_out &o = out_state(t);
  set_wks_mode(t, t->fp.out_type);
  uint8_t b[16];
  wle_uint2(o.quattro ? 0x5120 : 0x0404, b);
  bool ok = put(t, 0, b, 2);
  int nsel = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) nsel += v->selected ? 1 : 0;
  memset(b, 0, 8);
  wle_uint2(static_cast<unsigned>(nsel > 0 ? nsel - 1 : 0), b + 4);
  ok = ok && put(t, 6, b, 8);
  int col = 0;
  for (dict_var *v = t->fp.dict; v && ok; v = v->next) {
    if (!v->selected) continue;
    if (v->stype == 1) say_string_cut(t, v, v->print_width, o.quattro ? "Quattro worksheet" : "Lotus worksheet", 240);
    int w = wks_out_width(t, v);
    int k = var_index(t, v);
    if (v->stype >= 7 && !(k < 256 && t->wks && t->wks->out_colw[k])) w = 11;
    wle_uint2(static_cast<unsigned>(col++), b);
    b[2] = static_cast<uint8_t>(w > 255 ? 255 : w);
    ok = put(t, 8, b, 3);
  }
  if (!ok) return -1;
  o.row = 0;
  if (!t->wks_no_vnames && !t->wks_heading) return wr_lot_vnames(t);
  return 0;
}

int wr_lotdb(td *t) {
  lotus_out &o = out_state(t);
  if (t->fp.n_moved > 8192) Put_err(t, "Too many records for output worksheet format", nullptr);
  bool first = t->fp.n_moved == 0;
  int col = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int c = col++;
    const char *slot = t->fp.rec + v->offset;
    bool ok = true;
    if (v->miss == 1 && !first) continue;
    if (v->stype == 1) {
      ok = label(t, c, o.row, v->miss ? "" : slot, 39);
    } else if (v->miss) {
      uint8_t b[5];
      cell_head(b, fmt_byte(v), c, o.row);
      ok = put(t, 12, b, 5);
    } else {
      uint8_t b[13];
      cell_head(b, fmt_byte(v), c, o.row);
      memcpy(b + 5, slot, 8);
      ok = put(t, 14, b, 13);
    }
    if (!ok) return -1;
  }
  o.row++;
  return 0;
}

int close_lotdb(td *t) {
  if (!put(t, 1, nullptr, 0)) return -1;
  uint8_t b[2];
  wle_uint2(static_cast<unsigned>(t->fp.n_moved + 2), b);
  if (io_seek(t->fp.out, 16, 0) != 0 || io_write(t->fp.out, b, 2) != 2) return -1;
  if (io_seek(t->fp.out, 0, 2) != 0) return -1;
  return (t->fp.out->error & 1) ? -1 : 0;
}

}  // namespace

int write_123_string(td *t, const char *text, int col, int right) {
  return label(t, col, out_state(t).row, text, right ? 34 : 39) ? 0 : -1;
}

int inc_123_row(td *t, int n) {
  out_state(t).row += n;
  return 0;
}

void register_lotus_writer() {
  for (int code : {0, 1, 11, 15}) register_format_writer(code, wrlotdbhdr, wr_lotdb, close_lotdb);
}

}  // namespace dcv
