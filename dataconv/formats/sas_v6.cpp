// SAS version 6 data sets (code 20) in the Windows, SunOS and Alpha host
// styles: the writer and the reader.  A file is a header, then pages; page 1
// ends with the data-set descriptor (XOEH) and carries the variable
// descriptors below it, their pointer table growing up from the page
// header; records follow the table's end marker and fill records-only pages
// after it.  The reader also recognises SAS 7 to 9 and PC DOS 6.04 data sets
// by their headers and hands them to their own readers.
#include <cmath>

#include "sas.h"

namespace dcv {

namespace {

// The host style of version 6 output: 0 unset, 1 Windows, 2 SunOS, 4 Alpha.
int v6_style = 0;

// Thrown on a failed write anywhere below the three entry points wr_saswdict, wr_saswrec and
// close_sasw; each of them catches it, sets the write message and returns -1.
struct wfail {
  int code;
};

// Lives from wr_saswdict to close_sasw. wr_saswdict assigns only part of it, so the counts and
// flags rely on the allocation being zeroed.
struct v6_writer {
  int style;
  bool be, b64, windows;
  int dsize, xsize, phead, entry;
  int64_t psize, hlen;
  int reclen, threshold;
  unsigned char *page;
  // Free room of the page is top - bottom: pointer entries and records push bottom up, descriptors
  // push top down, and the two must not cross.
  int64_t bottom, top;
  int64_t page_no;
  int descs, recs;  // on the current page
  int64_t nrec;
  int nvars;
  bool any_written, rec_page_seen, f_fixed;
  // F is the first page with records, P the last page with descriptors once records exist, L the
  // last page written. All three are gathered as pages go out and stored by close_sasw.
  int64_t F, P, L;
  // D and R are the descriptor and record counts of the first page that holds records; E is the
  // entry count of the last page written.
  int D, R, E;
  unsigned char *hdr, *xoeh;  // copies rewritten at close
};

v6_writer *w6(td *t) { return static_cast<v6_writer *>(t->fp.fmt_wstate); }

// Stores the low n bytes of v, n at most 8. For example 0x1234 with n = 2 gives 12 34 when be is
// set and 34 12 otherwise.
void put_n(unsigned char *p, uint64_t v, int n, bool be) {
  for (int i = 0; i < n; i++) p[be ? n - 1 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}
// Inverse of put_n. The result is unsigned and not sign-extended; i4 below does that for the
// reader's signed fields.
uint64_t get_n(const unsigned char *p, int n, bool be) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v |= uint64_t(p[be ? n - 1 - i : i]) << (8 * i);
  return v;
}

// A blank-padded text field; a null or empty text gives all blanks.
void wr_sasstr(unsigned char *field, const char *text, int width) {
  int n = text ? static_cast<int>(whole_chars(text, strnlen(text, static_cast<size_t>(width)), strlen(text))) : 0;
  memcpy(field, text ? text : "", static_cast<size_t>(n));
  memset(field + n, ' ', static_cast<size_t>(width - n));
}

// Pages of 8192 bytes for records up to 272 bytes, else about 30 records
// or 16 KB of records.
int64_t compute_block_size(int64_t r) {
  // Examples: r = 300 gives k = 30 and 9000 bytes, rounded up to 9216; r = 1000 gives k = 16 and
  // 16000 bytes, rounded up to 16384; r = 20000 gives one record in a page of 20480.
  if (r <= 272) return 8192;
  int64_t k = r < 512 ? 30 : r > 16383 ? 1 : 16384 / r;
  int64_t size = (k * r + 7) / 8 * 8;
  return (size + 511) / 512 * 512;
}

// Stored width of one variable. Text on Windows may be narrowed by a requested out_width; the
// other styles round up to an even width, so 5 becomes 6. Text stops at 200 bytes.
int out_len(const v6_writer *o, const dict_var *v) {
  if (v->stype == 1) {
    int pw = v->print_width ? v->print_width : 1;
    int n = o->windows ? (v->out_width && v->out_width < pw ? v->out_width : pw) : (pw + 1) / 2 * 2;
    return n > 200 ? 200 : n;
  }
  // Only the Windows style shortens numbers. A width below 8 means wr_saswrec keeps that many of
  // the most significant bytes of the double.
  if (!o->windows) return 8;
  switch (v->stype) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 6;
    default: return 8;
  }
}

// Lays the selected variables out back to back and derives the page size from the total, so it has
// to run before the page buffer is allocated.
void calculate_parms(td *t, v6_writer *o) {
  int pos = 0, n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    v->out_pos = static_cast<uint32_t>(pos);
    if (v->stype == 1) {
      int pw = v->print_width ? v->print_width : 1;
      say_string_cut(t, v, o->windows && v->out_width && v->out_width < pw ? v->out_width : pw, "SAS version 6 data set", 200);
    }
    // Overwrites the requested width with the stored one. out_len and the cut message above both
    // need the requested value, so they come first.
    v->out_width = static_cast<uint16_t>(out_len(o, v));
    pos += v->out_width;
    n++;
  }
  o->reclen = pos;
  o->nvars = n;
  o->psize = compute_block_size(pos);
  // Least free room a page must have before wr_saswrec adds another record. It always exceeds the
  // record length: 160 for 8-byte records, 72 for 40-byte ones.
  o->threshold = pos <= 8 ? 160 : pos <= 16 ? 128 : pos <= 24 ? 96 : pos + 32;
}

// Sets only the non-zero fields and expects a zeroed buffer. In the Windows style bytes 112 to 115
// stay zero, which is how get_sasw_dict tells that style from the other two.
void wr_sashdr(v6_writer *o, unsigned char *h) {
  auto text = [&](int at, const char *s, int width) { wr_sasstr(h + at, s, width); };
  text(0, "SAS", 8);
  if (o->windows) {
    static const unsigned char stamp[8] = {0x00, 0x00, 0xC0, 0x4C, 0x0F, 0x3B, 0xD1, 0x41};
    static const unsigned char f80[12] = {0x95, 0x63, 0x91, 0x14, 0x54, 0x32, 0xC6, 0x1B, 0x23, 0x0E, 0x38, 0xDB};
    static const unsigned char f128[12] = {0x77, 0x6D, 0x25, 0x1F, 0x77, 0xAD, 0xA9, 0x5C, 0xB7, 0x21, 0xEA, 0x68};
    text(8, "6.08.04", 8), text(16, "WIN", 8), text(24, " 3.10", 8), text(32, "", 32);
    text(64, "DATACONV", 8);
    memcpy(h + 72, stamp, 8);
    memcpy(h + 80, f80, 12);
    put_n(h + 92, static_cast<uint64_t>(o->psize), 4, false);
    // Page count, provisionally 1; close_sasw puts the real number here, at 116 in the 32-bit
    // styles and at 120 for Alpha.
    put_n(h + 116, 1, 4, false);
    memcpy(h + 120, stamp, 8);
    memcpy(h + 128, f128, 12);
    return;
  }
  text(8, "6.11.00", 8), text(16, "DATACONV", 8), text(24, "DATA", 8);
  bool be = o->be;
  if (!o->b64) {
    text(32, "SunOS", 8), text(40, "4.1", 8), text(48, "SUN", 8), text(56, "SUN 4", 8);
    memcpy(h + 64, "SPARC", 5);
    put_n(h + 104, 1, 4, be);
    put_n(h + 108, 2, 2, be);
    put_n(h + 112, static_cast<uint64_t>(o->psize), 4, be);
    put_n(h + 116, 1, 4, be);
    static const unsigned char f120[8] = {0x32, 0xA1, 0x86, 0xB2, 0x32, 0xA1, 0x86, 0xB3};
    memcpy(h + 120, f120, 8);
    // Length of this header, which the reader uses to find page 1. It must agree with hlen in
    // wr_saswdict; the Alpha style keeps it at 144.
    put_n(h + 128, 8192, 4, be);
    for (int i = 0; i < 3; i++) memcpy(h + 132 + 4 * i, "\x7E\xEF\xE9\xD7", 4);
    return;
  }
  text(32, "DEC OSF1", 8), text(40, "V3.2C", 8), text(48, "DEC", 8), text(56, "AXP", 8);
  // The reader recognises the 64-bit layout by the first five letters of this field.
  text(64, "Alpha AXP OSF/1", 16);
  put_n(h + 96, 1, 4, false);
  h[107] = 1;
  h[109] = 5;
  h[110] = 1;
  put_n(h + 112, static_cast<uint64_t>(o->psize), 4, false);
  put_n(h + 120, 1, 4, false);
  memcpy(h + 128, "\x5D\x1E\xB4\x32", 4);
  memcpy(h + 136, "\x5D\x1E\xB4\x32", 4);
  put_n(h + 144, 8192, 4, false);
  for (int at : {152, 160, 168}) memcpy(h + at, "\x38\x71\xFA\x7E", 4);
}

// The data-set descriptor at the end of page 1; the counts only the close
// knows stay zero.
void wr_sas_ftr(v6_writer *o, unsigned char *x) {
  bool b = o->b64, be = o->be;
  // Stores a 4-byte field given its offset in the 32-bit layout and then in the 64-bit one.
  auto i4 = [&](int a32, int a64, uint64_t v) { put_n(x + (b ? a64 : a32), v, 4, be); };
  memcpy(x, "XOEH", 4);
  i4(4, 8, 1);
  i4(8, 16, static_cast<uint64_t>(o->nvars));
  memset(x + (b ? 60 : 32), ' ', 48);
  memcpy(x + (b ? 108 : 80), "DATASTEP", 8);
  memset(x + (b ? 116 : 88), ' ', 8);
  memcpy(x + (b ? 152 : 120), "YZRH", 4);
  i4(124, 160, 101);
  i4(128, 168, static_cast<uint64_t>(o->nvars));
  i4(136, 184, 228);
  i4(140, 192, static_cast<uint64_t>(o->reclen));
  i4(152, 216, static_cast<uint64_t>(o->psize));
  i4(160, 232, 1);
  put_n(x + (b ? 240 : 164), 2, 2, be);
  if (o->style == 1) memcpy(x + 200, "\x0F\x3B\x11\x0D", 4);
  else if (o->style == 2) memcpy(x + 200, "\xCD\x51\x5C\x5F", 4);
  else memcpy(x + 314, "\x40\x77\x05\x61\xD1\x41", 6);
  // The reader refuses a data set as compressed unless this field begins with NONE.
  memcpy(x + (b ? 368 : 232), "NONE    EL", 10);
  // Provisional; close_sasw sets the final value, which tells the reader how far past the end
  // marker the first record starts.
  x[b ? 387 : 251] = 1;
  if (b) {
    x[389] = 2;
    memset(x + 390, ' ', 8);
  }
}

// Offset of the page type byte in the page header; initialize_first_read looks at the same three
// places.
int type_at(const v6_writer *o) { return o->b64 ? 19 : o->be ? 10 : 11; }

// Finishes the current page: its header, bookkeeping, the write, a new page.
// Finishes the page's header: its entry count and type, and on page 1 the
// room and offsets of the descriptors, whose XOEH copy is kept.
void write_block_hdr(v6_writer *o) {
  unsigned char *p = o->page;
  o->L = o->page_no;
  // Type 2 is a page with descriptors and records, 0 one with descriptors only, 1 one with records
  // only.
  int type = o->descs && o->recs ? 2 : o->descs ? 0 : 1;
  // A records-only page counts nothing but its records, which lets load_buffer take this number as
  // the record count. Page 1 with 5 descriptors and 20 records gets 28.
  int e = o->descs + o->recs + (o->page_no == 1 ? 3 : o->descs ? 1 : 0);
  o->E = e;
  put_n(p + (o->b64 ? 16 : 8), static_cast<uint64_t>(e), 2, o->be);
  p[type_at(o)] = static_cast<unsigned char>(type);
  // Runs once, for the first page with records. If that page has no descriptors, the last ones are
  // on the page before it: records starting on a records-only page 3 give P = 2.
  if (o->recs && !o->rec_page_seen) {
    o->rec_page_seen = true;
    o->D = o->descs;
    o->R = o->recs;
    o->P = o->page_no - (o->descs ? 0 : 1);
  }
  if (o->page_no == 1) {
    if (!o->b64) {
      put_n(p + 16, static_cast<uint64_t>(o->psize - 160), 4, o->be);
      put_n(p + 20, 160, 4, o->be);
      // Offset of the XOEH descriptor, which get_sasw_dict follows to find it; the 64-bit layout
      // has it at 48.
      put_n(p + 28, static_cast<uint64_t>(o->psize - 280), 4, o->be);
    } else {
      p[8] = 0x51, p[9] = 0x17;
      put_n(p + 24, static_cast<uint64_t>(o->psize - 264), 4, false);
      put_n(p + 32, 264, 4, false);
      put_n(p + 48, static_cast<uint64_t>(o->psize - 416), 4, false);
    }
    // The copy is needed because write_block clears the page buffer, while close_sasw still has to
    // fill in the totals and write the descriptor again.
    memcpy(o->xoeh, p + o->psize - o->xsize, static_cast<size_t>(o->xsize));
  }
}

// Writes the page and starts the next one empty.
void write_block(td *t, v6_writer *o) {
  write_block_hdr(o);
  unsigned char *p = o->page;
  if (io_write(t->fp.out, p, o->psize) != o->psize || (t->fp.out->error & 1)) throw wfail{-1};
  o->any_written = true;
  // F: the first page that holds records (the last page written while none does).
  if (!o->f_fixed) {
    o->F = o->page_no;
    o->f_fixed = o->recs > 0;
  }
  o->page_no++;
  // Later code counts on zeros here: the end marker sets a single byte, and the page header only
  // some of its fields.
  memset(p, 0, static_cast<size_t>(o->psize));
  o->bottom = o->phead;
  o->top = o->psize;
  o->descs = o->recs = 0;
}

// One pointer entry, in the 32-bit or the 64-bit layout: the length code and
// the descriptor's offset, or the short form of only the offset for a
// descriptor ending at the page end.
void write_dict_hdr(v6_writer *o, int code, int64_t off, bool shortform) {
  unsigned char *p = o->page + o->bottom;
  if (shortform) {
    put_n(p, static_cast<uint64_t>(off), 4, o->be);
    o->bottom += o->b64 ? 8 : 4;
    return;
  }
  put_n(p, static_cast<uint64_t>(code), 4, o->be);
  put_n(p + (o->b64 ? 16 : 8), static_cast<uint64_t>(off), 4, o->be);
  o->bottom += o->entry;
}

// Places one descriptor below the previous one and its pointer entry above the previous entry. It
// may write out the full page first, so the descriptor can land on a new page.
void write_dict_entry(td *t, v6_writer *o, const unsigned char *desc, bool is_last) {
  if (o->top - o->bottom < o->dsize + 42) write_block(t, o);
  o->top -= o->dsize;
  memcpy(o->page + o->top, desc, static_cast<size_t>(o->dsize));
  bool first = o->page_no == 1 && o->descs == 0;
  int code = o->b64 ? (first ? 152 : 144) : (first ? 120 : 112);
  // True only for the first descriptor of a page after page 1, since only there does top start at
  // the very end of the page.
  bool shortform = o->page_no > 1 && o->top + o->dsize == o->psize;
  write_dict_hdr(o, code, o->top, shortform);
  // Closes the table after the last variable or when another descriptor would not fit. The bound
  // is tied to the test at the top: once a table is closed for lack of room, the room left is
  // below dsize + 42, so the next call starts a new page rather than writing past the marker.
  if (is_last || o->top - (o->bottom + o->entry) < o->dsize + 42) {
    // The table's last entry is stored twice, with the same code and offset, ahead of the end
    // marker.
    write_dict_hdr(o, code, o->top, shortform);
    unsigned char *m = o->page + o->bottom;
    m[o->b64 ? 8 : 4] = 1;  // the end marker
    o->bottom += o->b64 ? 16 : 8;
    // Records start on a multiple of 8. With two variables in the SunOS style on page 1, the table
    // runs from 32 to 68, the marker ends at 76 and the first record goes to 80.
    o->bottom = (o->bottom + 7) / 8 * 8;
  }
  o->descs++;
}

}  // namespace

// Applies to data sets started afterwards. An unknown style resets the choice to 0, which
// wr_saswdict treats as SunOS.
int set_sas_style(td *, int style) {
  v6_style = style == 1 || style == 2 || style == 4 ? style : 0;
  return 0;
}

// Writes the file header and places the descriptors. The last page stays in the buffer when this
// returns, so that records can continue on it after the pointer table.
int wr_saswdict(td *t) {
  auto *o = static_cast<v6_writer *>(Pool_alloc(t, sizeof(v6_writer), 1, -1));
  t->fp.fmt_wstate = o;
  o->style = v6_style ? v6_style : 2;
  o->windows = o->style == 1;
  o->be = o->style == 2;
  o->b64 = o->style == 4;
  o->dsize = o->b64 ? 144 : 112;
  o->xsize = o->b64 ? 416 : 280;
  o->phead = o->b64 ? 24 : 16;
  o->entry = o->b64 ? 24 : 12;
  o->hlen = o->windows ? 256 : 8192;
  o->page_no = 1;
  check_sas_name(t);
  calculate_parms(t, o);
  if (o->nvars == 0 || o->reclen == 0) {
    set_msg(t, "%s", "SAS dataset: no variable is selected for output");
    return -1;
  }
  o->page = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(o->psize), 1, -1));
  o->hdr = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(o->hlen), 1, -1));
  o->xoeh = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(o->xsize), 1, -1));
  wr_sashdr(o, o->hdr);
  try {
    if (io_write(t->fp.out, o->hdr, o->hlen) != o->hlen) throw wfail{-1};
    // On page 1 the pointer table starts higher than on later pages, because write_block_hdr puts
    // sizes and offsets between the page header and the table.
    o->bottom = o->b64 ? 56 : 32;
    o->top = o->psize - o->xsize;
    wr_sas_ftr(o, o->page + o->top);
    int k = 0;
    // Found in a pass of its own because write_dict_entry must know which descriptor is the last
    // in order to end the pointer table.
    dict_var *last = nullptr;
    for (dict_var *v = t->fp.dict; v; v = v->next)
      if (v->selected) last = v;
    for (dict_var *v = t->fp.dict; v; v = v->next) {
      if (!v->selected) continue;
      // Sized for the 64-bit layout; the 32-bit one uses the first 112 bytes.
      unsigned char d[144];
      memset(d, 0, sizeof d);
      bool b = o->b64;
      memcpy(d, "NAME", 4);
      wr_sasstr(d + 4, v->name, 8);
      // Type code 2 is text and 1 a number; decode_desc maps them back to 1 and 5.
      d[12] = v->stype == 1 ? 2 : 1;
      wr_sasstr(d + 20, held_label(t, v, v->label, 40, "SAS version 6 data set").c_str(), 40);
      put_n(d + (b ? 72 : 64), v->out_pos, 4, o->be);
      put_n(d + (b ? 80 : 68), v->out_width, 2, o->be);
      // Variables are numbered from 1 in output order, skipping those not selected.
      put_n(d + (b ? 82 : 70), static_cast<uint64_t>(++k), 2, o->be);
      const char *fmt = v->stype == 7 ? "MMDDYY" : v->stype == 9 ? "DATETIME" : v->stype == 8 ? "TIME" : "";
      wr_sasstr(d + (b ? 84 : 72), fmt, 8);
      put_n(d + (b ? 92 : 80), v->stype == 7 ? 10 : (v->stype == 8 || v->stype == 9) ? 18 : 0, 2, o->be);
      wr_sasstr(d + (b ? 96 : 84), "", 8);
      write_dict_entry(t, o, d, v == last);
    }
  } catch (const wfail &) {
    set_write_msg(t, t->out_path, t->fp.out);
    t->fp.fmt_wstate = nullptr;
    return -1;
  }
  return 0;
}

int wr_saswrec(td *t) {
  v6_writer *o = w6(t);
  if (!o) return -1;
  try {
    // Starts a new page when the room has run out. With 8-byte records, a records-only page of
    // 8192 bytes in a 32-bit style takes 1003 records and ends at byte 8040.
    if (o->top - o->bottom < o->threshold || o->top - o->bottom < o->reclen) write_block(t, o);
  } catch (const wfail &) {
    set_write_msg(t, t->out_path, t->fp.out);
    return -1;
  }
  unsigned char *r = o->page + o->bottom;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    unsigned char *f = r + v->out_pos;
    const char *slot = t->fp.rec + v->offset;
    int n = v->out_width;
    if (v->stype == 1) {
      std::string s = v->miss ? "" : std::string(slot, strnlen(slot, v->slot_width));
      wr_sasstr(f, s.c_str(), n);
      continue;
    }
    uint64_t bits;
    if (v->miss) {
      int c = v->miss;
      unsigned plain = o->windows ? 0xD1 : 0xFE;
      // Codes 2 to 27 become 190 down to 165 on Windows and 253 down to 228 elsewhere; other codes
      // get the plain byte, which lies outside both ranges. sasw_missing reverses this.
      unsigned b = c >= 2 && c <= 27 ? (o->windows ? 192 - c : 255 - c) : plain;
      // The code sits in the third most significant byte, so it survives even the 3-byte numbers
      // of the Windows style.
      bits = 0xFFFF000000000000ull | (uint64_t(b) << 40);
    } else {
      double x;
      memcpy(&x, slot, 8);
      x = to_sas_date(v, x);
      memcpy(&bits, &x, 8);
    }
    // The most significant bytes, in the style's byte order.
    unsigned char b8[8];
    // The sign and exponent come first in big-endian order and last in little-endian order, hence
    // the two ends. 1.0 cut to 3 bytes on Windows is 00 F0 3F; the low bits are dropped without
    // rounding.
    put_n(b8, bits, 8, o->be);
    if (o->be) memcpy(f, b8, static_cast<size_t>(n));
    else memcpy(f, b8 + 8 - n, static_cast<size_t>(n));
  }
  o->bottom += o->reclen;
  o->recs++;
  o->nrec++;
  return 0;
}

// Writes the remaining page, then goes back to fill in the totals that were unknown when the
// header and page 1 went out.
int close_sasw(td *t) {
  v6_writer *o = w6(t);
  if (!o) return 0;
  // Detaches the state first, so a second close returns 0 and a later wr_saswrec returns -1.
  t->fp.fmt_wstate = nullptr;
  try {
    // A data set without observations still gets its page 1.
    if (o->recs || !o->any_written) write_block(t, o);
    if (o->any_written) {
      // page_no already names the page after the last one written, hence the minus 1.
      put_n(o->hdr + (o->b64 ? 120 : 116), static_cast<uint64_t>(o->page_no - 1), 4, o->be);
      if (io_seek(t->fp.out, 0, 0) != 0 || io_write(t->fp.out, o->hdr, 256) != 256) throw wfail{-1};
    }
    unsigned char *x = o->xoeh;
    bool b = o->b64, be = o->be;
    auto i4 = [&](int a32, int a64, int64_t v) { put_n(x + (b ? a64 : a32), static_cast<uint64_t>(v), 4, be); };
    i4(144, 200, o->nrec);
    i4(176, 264, o->F);
    i4(168, 248, o->P);
    i4(184, 280, o->L);
    i4(156, 224, o->R);
    put_n(x + (b ? 288 : 188), static_cast<uint64_t>(o->E), 2, be);
    int A, B;
    // The first case is records that begin on page 1, below all descriptors' pointers. Otherwise
    // the counts come from the page where records begin, and D is 0 if that page holds no
    // descriptors.
    if (o->P == 1 && o->F == 1) A = o->nvars + 2, B = o->nvars + 4;
    else A = o->D, B = o->D == 0 ? 1 : o->D + 2;
    put_n(x + (b ? 256 : 172), static_cast<uint64_t>(A), 2, be);
    put_n(x + (b ? 272 : 180), static_cast<uint64_t>(B), 2, be);
    // Records whether write_dict_entry had to pad 4 bytes after the marker: 5 if so, 1 if not. On
    // page 1 two variables give B = 6 and flag 5, one variable gives B = 5 and flag 1. The 64-bit
    // layout has entries and marker in multiples of 8 and needs no padding.
    x[b ? 387 : 251] = b ? 1 : B == 1 ? (o->nvars % 2 ? 1 : 5) : (B % 2 ? 1 : 5);
    // The descriptor ends page 1, which directly follows the file header. For a SunOS file with
    // 8192-byte pages that is offset 8192 + 8192 - 280 = 16104.
    if (io_seek(t->fp.out, o->hlen + o->psize - o->xsize, 0) != 0 || io_write(t->fp.out, x, o->xsize) != o->xsize ||
        io_seek(t->fp.out, 0, 2) != 0 || (t->fp.out->error & 1))
      throw wfail{-1};
  } catch (const wfail &) {
    set_write_msg(t, t->out_path, t->fp.out);
    return -1;
  }
  // The value labels as a SAS format program beside the data set.
  // The data set stays complete when its format program cannot be written.
  if (opt_int(t, 0) && write_sas_fmts(t) != 0)
    info_msg(t, 0xF, "ERROR: \t", ("The SAS format program beside " + t->out_path + " was not written").c_str());
  return 0;
}

// ---------------------------------------------------------------- reader
namespace {

// Holds one page at a time. swap means the file is big-endian, and the save fields keep the place
// of the first record for sas_rewind.
struct v6_reader {
  int64_t psize, hlen;
  unsigned char *page;
  bool swap, unix_style, b64;
  int dsize;
  int64_t nobs, first_recs;
  int flag, reclen;
  int64_t recs_left, rec_ptr, nread;
  int64_t page_pos;  // file position of the page in the buffer
  int64_t save_pos, save_left, save_ptr;
};

v6_reader *r6(td *t) { return static_cast<v6_reader *>(t->fp.fmt_state); }

// Adds the text from the file header's version fields to the message. Callers carry on without a
// return, so Put_err must not come back.
[[noreturn]] void print_format_err(td *t, const char *detail) {
  char rel[41] = {0};
  if (io_seek(t->fp.in, 8, 0) == 0) io_read(t->fp.in, rel, 40);
  rel[36] = 0;
  for (int n = static_cast<int>(strlen(rel)); n > 0 && rel[n - 1] == ' '; n--) rel[n - 1] = 0;
  std::string msg = std::string(detail) + " - Format error reading SAS file - Version " + rel;
  Put_err(t, "%s", msg.c_str());
}

// Reads the page at `pos` into the buffer; false on a short read.
bool read_block(td *t, v6_reader *s, int64_t pos) {
  if (io_seek(t->fp.in, pos, 0) != 0) return false;
  if (io_read(t->fp.in, s->page, s->psize) != s->psize) return false;
  // Updated only after a full read, since load_buffer finds the next page from it.
  s->page_pos = pos;
  return true;
}

// Sign-extends, so a damaged count or offset with its top bit set turns negative and fails the
// range checks.
int64_t i4(const v6_reader *s, const unsigned char *p) {
  return static_cast<int32_t>(get_n(p, 4, s->swap));
}

// The next records page: records from the page header, as many as its entry count.
bool load_buffer(td *t, v6_reader *s) {
  if (!read_block(t, s, s->page_pos + s->psize)) return false;
  s->rec_ptr = s->b64 ? 24 : 16;
  s->recs_left = static_cast<int64_t>(get_n(s->page + (s->b64 ? 16 : 8), 2, s->swap));
  return true;
}

// Fills one dictionary entry from a descriptor. The record length must already be in s, because
// the position and width are checked against it.
void decode_desc(td *t, v6_reader *s, const unsigned char *d, dict_var *v) {
  bool b = s->b64;
  std::string name(reinterpret_cast<const char *>(d + 4), 8);
  while (!name.empty() && (name.back() == ' ' || name.back() == 0)) name.pop_back();
  snprintf(v->name, sizeof v->name, "%s", name.c_str());
  v->stype = d[12] == 1 ? 5 : 1;
  std::string fmt(reinterpret_cast<const char *>(d + (b ? 84 : 72)), 8);
  while (!fmt.empty() && (fmt.back() == ' ' || fmt.back() == 0)) fmt.pop_back();
  snprintf(v->native_fmt, sizeof v->native_fmt, "%s", fmt.c_str());
  // A recognised date format replaces the plain number type, and from_sas_date later receives the
  // variable with that type.
  int dt = is_sas_date_fmt(fmt.c_str());
  if (dt) v->stype = static_cast<uint16_t>(dt);
  int64_t pos = i4(s, d + (b ? 72 : 64));
  int len = static_cast<int>(get_n(d + (b ? 80 : 68), 2, s->swap));
  // Every value lies inside the record; a number is 2 to 8 bytes.
  if (pos < 0 || len < 1 || pos + len > s->reclen || (v->stype != 1 && len > 8))
    print_format_err(t, "Variable outside the record");
  v->in_pos = static_cast<uint32_t>(pos);
  v->in_width = v->print_width = static_cast<uint16_t>(len);
  v->decimals = static_cast<int8_t>(get_n(d + (b ? 94 : 82), 2, s->swap) & 0xFF);
  // A label that starts with a blank counts as no label.
  if (d[20] != ' ') {
    std::string label(reinterpret_cast<const char *>(d + 20), 40);
    while (!label.empty() && (label.back() == ' ' || label.back() == 0)) label.pop_back();
    if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
  }
  v->selected = 1;
}

// Decodes descriptors downward from `at`; the count decoded, with `done`
// set when the page has no further descriptor.
int get_block_names(td *t, v6_reader *s, int64_t at, dict_var **cur, bool *done) {
  int n = 0;
  *done = false;
  for (;;) {
    if (at < 0 || at + s->dsize > s->psize) {
      *done = true;
      return n;
    }
    decode_desc(t, s, s->page + at, *cur);
    n++;
    *cur = (*cur)->next;
    // The dictionary is full, so stop before looking for another descriptor; the null cur also
    // ends the caller's loop.
    if (!*cur) return n;
    at -= s->dsize;
    // In the 64-bit layout the descriptor may begin one byte higher than the step down predicts;
    // the NAME check that follows decides.
    if (s->b64 && at >= 0 && s->page[at] != 'N') at++;
    if (at < 0 || at + 4 > s->psize || memcmp(s->page + at, "NAME", 4) != 0) {
      *done = true;
      return n;
    }
  }
}

// Finds the first record. It relies on the buffer still holding the last page of descriptors,
// either because records follow on it or because they start on the page after it.
void initialize_first_read(td *t, v6_reader *s) {
  int type = s->page[s->b64 ? 19 : s->unix_style ? 10 : 11];
  if (type == 2) {
    // The end marker of the pointer table: zeros with a 1 at byte 4 (64-bit
    // layout: byte 8), at an entry boundary; no entry has that form.
    int step = s->b64 ? 8 : 4, mlen = s->b64 ? 16 : 8;
    // The table begins after the page header, or after the extra offsets on page 1, matching the
    // writer's starting values of bottom.
    int64_t at = s->page_pos == s->hlen ? (s->b64 ? 56 : 32) : (s->b64 ? 24 : 16);
    auto marker = [&](int64_t a) {
      for (int i = 0; i < mlen; i++)
        if (s->page[a + i] != (i == mlen / 2 ? 1 : 0)) return false;
      return true;
    };
    while (at + mlen <= s->psize && !marker(at)) at += step;
    if (at + mlen > s->psize) print_format_err(t, "No end of the descriptor pointers");
    int64_t start = at + mlen;
    // The descriptor's flag gives the padding after the marker. A marker ending at 76 with flag 5
    // puts the first record at 80.
    if (s->flag == 5) start += 4;
    else if (s->flag != 1) start = (start + 7) / 8 * 8;
    s->rec_ptr = start;
  } else if (s->nobs > 0) {
    if (!load_buffer(t, s)) Put_err(t, "error reading file", nullptr);
  }
  // The descriptor's own count for this page replaces the one from load_buffer, because a mixed
  // page's entry count includes more than records.
  s->recs_left = std::min(s->first_recs, s->nobs);
  s->save_pos = s->page_pos;
  s->save_left = s->recs_left;
  s->save_ptr = s->rec_ptr;
}

// Looks at the three most significant bytes: two of FF mark a missing value and the third selects
// its code. On Unix styles 253 gives 2 and 228 gives 27; a byte outside the range gives 1.
bool sasw_missing(const unsigned char *b, int len, bool be, bool unix_style, int *state) {
  if (len < 3) return false;
  unsigned c0 = be ? b[0] : b[len - 1], c1 = be ? b[1] : b[len - 2], c = be ? b[2] : b[len - 3];
  if (c0 != 0xFF || c1 != 0xFF) return false;
  if (unix_style) *state = c >= 228 && c <= 253 ? 255 - static_cast<int>(c) : 1;
  else *state = c >= 165 && c <= 190 ? 192 - static_cast<int>(c) : 1;
  return true;
}

}  // namespace

// Identifies the kind of data set from its header, sets the matching record reader, and for
// version 6 loads the dictionary and moves to the first record.
int get_sasw_dict(td *t) {
  unsigned char h[256];
  io_stream *in = t->fp.in;
  if (io_seek(in, 0, 0) != 0 || io_read(in, h, 256) != 256) Put_err(t, "error reading file", nullptr);
  static const unsigned char magic7[10] = {0xC2, 0xEA, 0x81, 0x60, 0xB3, 0x14, 0x11, 0xCF, 0xBD, 0x92};
  if (memcmp(h + 12, magic7, 10) == 0) {
    io_seek(in, 0, 0);
    t->fp.rd_rec = read_sas_data;
    t->fp.in_type = 38;
    return read_sas_dict(t);
  }
  if (t->in_path.find("sas7bdat") != std::string::npos) {
    set_msg(t, "%s", "");
    return -1;
  }
  if (memcmp(h, "SAS", 3) != 0) Put_err(t, "Not a SAS Version 6.x file", nullptr);
  char rel[9] = {0};
  memcpy(rel, h + 8, 8);
  // atof stops at the second point, so 6.08.04 compares as 6.08.
  double release = atof(rel);
  if (release < 6.03) Put_err(t, "Wrong Version -- SAS versions older than 6.03 are not supported\n", nullptr);
  if (release < 6.07) {
    t->fp.rd_rec = rd_sas_pcdos;
    t->fp.in_type = 52;
    return read_sas_pcdoc_dict(t);
  }
  t->fp.rd_rec = rd_sasw;
  auto *s = static_cast<v6_reader *>(Pool_alloc(t, sizeof(v6_reader), 1, -1));
  t->fp.fmt_state = s;
  s->unix_style = get_n(h + 112, 4, false) != 0;
  s->b64 = s->unix_style && (memcmp(h + 64, "Alpha", 5) == 0 || memcmp(h + 64, "Comp", 4) == 0);
  const unsigned char *ps = h + (s->unix_style ? 112 : 92);
  uint64_t native = get_n(ps, 4, false);
  // The page size doubles as the byte-order test. A big-endian 8192 read as little-endian is
  // 2097152, above the limit, so the file is taken as swapped; the size is then read again and
  // checked.
  s->swap = !(native >= 1025 && native <= 1048576);
  s->psize = static_cast<int64_t>(get_n(ps, 4, s->swap));
  if (s->psize < 1025 || s->psize > 1048576) print_format_err(t, "Bad page size");
  s->dsize = s->b64 ? 144 : 112;
  s->page = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(s->psize), 1, -1));
  s->hlen = s->unix_style ? i4(s, h + (s->b64 ? 144 : 128)) : 256;
  if (s->hlen < 256 || s->hlen > (int64_t(1) << 30)) print_format_err(t, "Bad header length");
  if (!read_block(t, s, s->hlen)) Put_err(t, "error reading file", nullptr);
  int xsize = s->b64 ? 416 : 280;
  int64_t xo = i4(s, s->page + (s->b64 ? 48 : 28));
  // Allows the descriptor to start one byte after the stored offset.
  if (xo >= 0 && xo < s->psize && s->page[xo] != 'X') xo++;
  if (xo < 0 || xo + xsize > s->psize || memcmp(s->page + xo, "XOEH", 4) != 0) print_format_err(t, "No XOEH");
  // Points into the page buffer, so every field has to be taken from it before the loop below
  // reads another page.
  const unsigned char *x = s->page + xo;
  bool b = s->b64;
  s->flag = x[b ? 387 : 251];
  int64_t nvars = i4(s, x + (b ? 16 : 8));
  if (nvars <= 0) print_format_err(t, "No Variables");
  s->first_recs = i4(s, x + (b ? 224 : 156));
  int64_t reclen = i4(s, x + (b ? 192 : 140));
  if (reclen <= 0) print_format_err(t, "Record length < 1");
  if (reclen > s->psize) print_format_err(t, "Record length beyond the page");
  s->reclen = static_cast<int>(reclen);
  s->nobs = i4(s, x + (b ? 200 : 144));
  if (s->nobs < 0 || s->first_recs < 0) print_format_err(t, "Bad observation count");
  if (memcmp(x + (b ? 368 : 232), "NONE", 4) != 0) Put_err(t, "Compressed SAS files are not supported", nullptr);
  // Bounds the count before allocdict allocates a dictionary of that size.
  if (nvars > s->psize) print_format_err(t, "No Variables");
  t->fp.n_cases = s->nobs;
  allocdict(t, static_cast<int>(nvars));
  // The first variable lies directly under the XOEH descriptor, and the following ones go down
  // from there.
  int64_t at = xo - s->dsize;
  if (at < 0 || memcmp(s->page + at, "NAME", 4) != 0) print_format_err(t, "Cannot find name string");
  dict_var *cur = t->fp.dict;
  int64_t got = 0;
  while (cur) {
    bool done;
    int n = get_block_names(t, s, at, &cur, &done);
    if (n < 0) print_format_err(t, "No Variables Read");
    got += n;
    if (!cur) break;
    if (!read_block(t, s, s->page_pos + s->psize)) Put_err(t, "error reading file", nullptr);
    // On later pages the first descriptor ends at the page end, where write_dict_entry puts it.
    at = s->psize - s->dsize;
    if (memcmp(s->page + at, "NAME", 4) != 0) print_format_err(t, "No Variables Read");
  }
  initialize_first_read(t, s);
  s->nread = 0;
  return 0;
}

// Delivers one record into the variables' slots: 0 for a record, -1 after the last one, -2 on an
// error.
int rd_sasw(td *t) {
  v6_reader *s = r6(t);
  if (!s) return -2;
  if (s->nread >= s->nobs) return -1;
  if (s->recs_left <= 0 && !load_buffer(t, s)) {
    set_msg(t, "SAS dataset (%s): a page of records cannot be read", t->in_path.c_str());
    return -2;
  }
  // Checked for each record, since the start and the count per page come from the file.
  if (s->rec_ptr < 0 || s->rec_ptr + s->reclen > s->psize) {
    set_msg(t, "SAS dataset (%s): a record lies outside its page", t->in_path.c_str());
    return -2;
  }
  s->nread++;
  s->recs_left--;
  const unsigned char *r = s->page + s->rec_ptr;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const unsigned char *src = r + v->in_pos;
    char *slot = t->fp.rec + v->offset;
    int len = v->in_width;
    if (v->stype == 1) {
      // Leaves a byte for the terminating zero, so longer text is cut to the slot.
      int n = v->slot_width ? std::min(len, v->slot_width - 1) : 0;
      memcpy(slot, src, static_cast<size_t>(n));
      slot[n] = 0;
      while (n > 0 && slot[n - 1] == ' ') slot[--n] = 0;
      v->miss = 0;
      continue;
    }
    bool be = s->swap;  // a swapped file is big-endian
    int state = 0;
    // A missing value sets only miss; the slot keeps its former content and must not be read.
    if (sasw_missing(src, len, be, s->unix_style, &state)) {
      v->miss = static_cast<uint16_t>(state);
      continue;
    }
    // Widens a shortened number by putting its bytes at the significant end and leaving the rest
    // zero: the 3 bytes 00 F0 3F become 1.0 again.
    unsigned char b8[8] = {0};
    if (be)
      for (int i = 0; i < len; i++) b8[7 - i] = src[i];
    else memcpy(b8 + 8 - len, src, static_cast<size_t>(len));
    double x;
    memcpy(&x, b8, 8);
    x = from_sas_date(v, x);
    memcpy(slot, &x, 8);
    v->miss = 0;
  }
  s->rec_ptr += s->reclen;
  return 0;
}

// Returns to the first record without decoding the descriptors again. The page is read anew
// because the buffer may by now hold a later one.
int sas_rewind(td *t) {
  v6_reader *s = r6(t);
  if (!s) return 0;
  s->nread = 0;
  if (!read_block(t, s, s->save_pos)) return 0;
  s->recs_left = s->save_left;
  s->rec_ptr = s->save_ptr;
  return 0;
}

namespace {
// The constructor runs at static initialisation and registers the three writer functions for
// format code 20.
struct registrar {
  registrar() { register_format_writer(20, wr_saswdict, wr_saswrec, close_sasw); }
} const registered;
}  // namespace

}  // namespace dcv
