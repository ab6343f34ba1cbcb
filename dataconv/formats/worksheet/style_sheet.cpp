// Excel style sheets: a worksheet whose labels beginning with "!" name the
// parts of a report (!COLTOP, !DATALINE, ...) and whose next row holds the
// pattern cells, one per style type in columns A to I.  The workbook writer
// copies a style sheet's globals and first sheet's front records and takes
// the cell formats (XF records) of its header and data cells from the
// patterns of !COLTOP and !DATALINE.
//
// The built-in style sheet is a BIFF8 workbook stream made here, record by
// record: Arial fonts, the number formats and cell formats of the report
// parts, the six built-in styles, and one sheet of keyword labels and
// pattern cells.
#include <algorithm>
#include <cctype>

#include "formats/worksheet/biff_records.h"
#include "formats/worksheet/wks.h"

namespace dcv {

const char *const style_part_names[10] = {"default", "colhead", "subhead", "dataline", "subtot",
                                          "total", "SmallHead", "LargeHead", "ColTop", "Default Right"};
const char *const style_type_names[9] = {"text", "alpha", "numb-g", "numb-0", "numb-1", "numb2", "date", "time", "datetime"};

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

namespace {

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

std::vector<uint8_t> globals_records(const char *sheet, size_t *boundsheet_pos) {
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
  size_t n = strlen(sheet);
  bs.u32(0), bs.u8(0), bs.u8(0), bs.u8(static_cast<unsigned>(n)), bs.u8(0);
  bs.bytes(sheet, n);
  *boundsheet_pos = g.b.size() + 4;
  g.rec(0x0085, bs);
  g.rec(0x008C, {1, 1});
  g.rec(0x01C1, {0x01C1, 0, 0x3E5C, 0x0001});
  return g.b;
}


// The built-in style sheet's one sheet: keyword labels and pattern cells.
std::vector<uint8_t> builtin_stream() {
  size_t bs_pos;
  std::vector<uint8_t> g = globals_records("Sheet1", &bs_pos);
  xstring_table texts;
  rec_buf s;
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
  const unsigned widths[][2] = {{2, 3108}, {3, 1865}, {4, 2742}, {6, 2998}, {7, 2816}, {8, 5485}};
  for (auto &w : widths) s.rec(0x007D, {w[0], w[0], w[1], 15, 2, 0});
  rec_buf dim;
  dim.u32(0), dim.u32(14), dim.u16(0), dim.u16(9), dim.u16(0);
  s.rec(0x0200, dim);
  for (unsigned row = 0; row < 14; row++)
    s.rec(0x0208, {row, 0, 9, row == 1 ? 300u : row == 3 ? 405u : 255u, 0, 0, 0x0100, 15});
  auto label = [&](unsigned row, unsigned col, unsigned xf, const char *text) {
    rec_buf c;
    c.u16(row), c.u16(col), c.u16(xf), c.u32(store_xstring(&texts, text, strlen(text)));
    s.rec(0x00FD, c);
  };
  auto blank = [&](unsigned row, unsigned col, unsigned xf) { s.rec(0x0201, {row, col, xf}); };
  auto number = [&](unsigned row, unsigned col, unsigned xf, double x) {
    rec_buf c;
    c.u16(row), c.u16(col), c.u16(xf), c.f64(x);
    s.rec(0x0203, c);
  };
  label(0, 0, 15, "!HEADSMALL");
  label(1, 0, 21, "text");
  for (unsigned c : {1u, 3u, 4u}) blank(1, c, 22);
  label(2, 0, 15, "!HEADLARGE");
  label(3, 0, 23, "text");
  for (unsigned c : {1u, 3u, 4u}) blank(3, c, 22);
  label(4, 0, 15, "!DEFAULT");
  label(5, 0, 15, "text");
  label(6, 0, 24, "!DEFAULT_RIGHT");
  label(7, 0, 25, "text");
  label(8, 0, 15, "!COLTOP");
  label(9, 1, 26, "Alpha");
  label(9, 2, 27, "numeric-g");
  label(9, 3, 27, "Numeric0");
  label(9, 4, 27, "Numeric1");
  label(9, 5, 27, "Numeric2");
  label(9, 6, 28, "Date");
  label(9, 7, 28, "Time");
  label(9, 8, 28, "DateTime");
  label(10, 0, 15, "!SUBHEAD");
  label(11, 0, 15, "<vname");
  label(12, 0, 15, "!DATALINE");
  label(13, 1, 15, "Widgets");
  number(13, 2, 29, 9999);
  number(13, 3, 30, 9999);
  number(13, 4, 31, 9999);
  number(13, 5, 24, 9999);
  number(13, 6, 34, 33434);
  number(13, 7, 32, 0.643);
  number(13, 8, 33, 33434.6);
  s.rec(0x023E, {0x06B6, 0, 0, 0, 0, 0, 0, 0, 0});
  s.rec(0x001D, {3, 0, 0, 0, 1, 0, 0, 0, 0});
  s.rec(0x000A, {});
  sst_records(&texts, g);
  rec_buf eof;
  eof.rec(0x000A, {});
  g.insert(g.end(), eof.b.begin(), eof.b.end());
  wle_uint4(static_cast<uint32_t>(g.size()), g.data() + bs_pos);
  g.insert(g.end(), s.b.begin(), s.b.end());
  return g;
}

void raw(std::vector<uint8_t> &out, const wks_reader *r) {
  uint8_t h[4];
  wle_uint2(r->rtype, h);
  wle_uint2(r->rlen, h + 2);
  out.insert(out.end(), h, h + 4);
  out.insert(out.end(), r->data.begin(), r->data.begin() + r->rlen);
}

// The part a keyword names, by the prefixes the keywords are told apart by.
int keyword_part(const std::string &word) {
  static const struct { const char *kw; size_t n; int part; } kws[] = {
      {"!DEFAULT_RIGHT", 13, PART_DEFAULT_RIGHT}, {"!DEFAULT", 8, PART_DEFAULT}, {"!HEADSMALL", 8, PART_HEADSMALL},
      {"!HEADLARGE", 8, PART_HEADLARGE}, {"!COLHEADS", 8, PART_COLHEADS}, {"!SUBHEAD", 8, PART_SUBHEAD},
      {"!DATALINE", 8, PART_DATALINE}, {"!SUBTOT", 7, PART_SUBTOT}, {"!TOTALS", 7, PART_TOTALS},
      {"!COLTOP", 7, PART_COLTOP}};
  for (auto &k : kws)
    if (strncmp(word.c_str(), k.kw, k.n) == 0) return k.part;
  return -1;
}

// A label holding "%" or a fill-in mark is filled in, not a pattern.
bool fill_in(const char *text) {
  if (strchr(text, '%')) return true;
  for (const char *p = text; *p; p++)
    if ((*p == '<' || *p == '>' || *p == '{') && p[1] && p[1] != ' ') return true;
  return false;
}

}  // namespace

const std::vector<uint8_t> &wks_style_sheet() {
  static const std::vector<uint8_t> sheet = builtin_stream();
  return sheet;
}

std::vector<uint8_t> builtin_globals(const char *sheet, size_t *boundsheet_pos) {
  return globals_records(sheet, boundsheet_pos);
}

int style_get_width_bystyle(const style_record &st, int style_type) {
  if (style_type < 0 || style_type > 255) return st.def_width;
  int w = st.colw[style_type];
  return w >= 2 ? w : st.def_width;
}

void style_get_CC(td *t, const style_record &st, int part, int style_type, pattern_cell *cell) {
  const pattern_cell &pc = st.pat[part][style_type];
  if (pc.kind < 0)
    put_err_ext(t, "Missing Style for: %s - %s - substituting default text", style_part_names[part],
                style_type_names[style_type]);
  *cell = pc;
}

int style_read_sheet(td *t, const char *path, style_record &st) {
  std::unique_ptr<wks_reader> rd;
  try {
    if (!open_worksheet(t, rd, path)) return -1;
  } catch (const Jump &) {
    return -1;
  }
  wks_reader *r = rd.get();
  if (r->file_kind == 6) return -1;  // an XML workbook has no records to copy
  // a Lotus release 3/4 sheet keeps its cell formats in per-row blocks, read only when asked for
  r->collect_fmts = 1;
  st = style_record();
  st.file_kind = r->file_kind;
  st.version = r->file_kind == 3 ? r->version : 0;
  // BIFF5 and later open with the workbook globals; older files and Lotus
  // worksheets are one sheet from their first record
  int phase = st.file_kind == 3 && st.version >= 5 ? 0 : 1;
  int part = -1, part_row = -1, keyword_row = -1, sheet = -1;
  bool skipping = false;
  std::vector<char> text(300);
  for (;;) {
    if (r->next(r) != 0) Put_err(t, "Eror reading template worksheet", nullptr);
    if (r->kind == WK_EOF) break;
    if (phase == 0) {
      unsigned t8 = r->rtype;
      if (t8 != 0x00FF && t8 != 0x003C) raw(st.globals, r);
      if ((t8 & 0xFF) == 0x0A) phase = 1;
      continue;
    }
    if (phase == 1) {
      if (sheet < 0 && r->sheet >= 0) sheet = r->sheet;
      if (!r->is_cell) {
        unsigned lo = r->rtype & 0xFF;
        if (lo != 0x08 && lo != 0x0B && lo != 0xD7) raw(st.front, r);
        continue;
      }
      phase = 2;
    }
    if (r->sheet != sheet) break;  // the BOF of a following sheet ends the reading
    if (!r->is_cell || r->kind == WK_FSTRING) continue;
    if (r->kind == WK_LABEL) {
      int got = r->read(r, WANT_TEXT, text.data(), 256);
      std::string label = got > 0 ? text.data() : "";
      std::string up = label;
      for (char &c : up) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      size_t at = up.find_first_not_of(' ');
      std::string word = at == std::string::npos ? "" : up.substr(at, up.find(' ', at) - at);
      if (!word.empty() && word[0] == '!') {
        if (word.compare(0, 2, "!*") == 0) continue;
        if (part >= 0 && word.compare(0, 6, "!RTGLR") == 0) {
          skipping = true;
          continue;
        }
        skipping = false;
        if (word == "!") break;
        if (word.compare(0, 2, "!!") == 0) continue;
        int k = keyword_part(word);
        if (k < 0) put_err_ext(t, "Do not understand the word %s\n", label.c_str());
        part = k;
        part_row = -1;
        keyword_row = r->row;
        continue;
      }
      if (skipping || part < 0) continue;
      if (fill_in(label.c_str())) continue;
    }
    if (skipping || part < 0 || r->row <= keyword_row) continue;
    if (part_row < 0) part_row = r->row;
    if (r->row != part_row || r->col > 8) continue;
    pattern_cell &pc = st.pat[part][r->col];
    pc = pattern_cell();
    pc.kind = r->kind;
    if (st.file_kind == 3) {
      // the cell's XF: BIFF2 keeps it in the low six bits of its first attribute byte
      if (r->rlen >= 7) memcpy(pc.attr, r->data.data() + 4, 3);
      pc.xf = st.version == 2 ? pc.attr[0] & 0x3F : static_cast<int>(rle_uint2(r->data.data() + 4));
    }
    r->fmt(r);
    pc.fkind = r->fkind, pc.dec = r->dec, pc.fflags = r->fflags;
  }
  memcpy(st.colw, r->colw, 256);
  st.def_width = r->def_width;
  if (st.file_kind == 3 && (st.front.empty() || (st.version >= 5 && st.globals.empty())))
    Put_err(t, "error in style sheet", nullptr);
  return 0;
}

}  // namespace dcv
