// Excel BIFF record reader: the cell source for BIFF2 to BIFF4 worksheets and
// BIFF5/BIFF8 workbooks.
//
// One record is read per call.  The workbook globals (formats, XF records,
// sheet names, shared strings, date system) are taken on the way to the
// first worksheet; MULRK and MULBLANK records are handed out as a run of
// single cells.  Every count and offset taken from a record is checked
// against the record's length: an overrun is a corrupt file, never a read
// past the record.
#include <cmath>

#include "formats/textcode.h"
#include "formats/worksheet/wks.h"

namespace dcv {

// Turns a stream of BIFF records into cells, one per call, through function pointers that
// biff_install sets on the reader. rd_xcl_hdr leaves the record in the reader with its kind, row
// and column; rd_xcl_rec then decodes the value, and check_xcl_fmt classes the format, both from
// those same bytes, so they must run before the next header call. The state below outlives single
// calls: formats, XF records and shared strings gathered earlier are looked up by index when a
// cell refers to them. Code that repositions the input has to reset the run and substream through
// the small functions near the end.
struct biff_state {
  int substream = 1;  // 1 globals, 2 worksheet, 4 chart, 8 other
  struct fmt { int kind, dec, index; };
  std::vector<fmt> fmts;
  std::vector<uint16_t> xf;  // format index of each XF record
  struct sname { int num; uint32_t bof; std::string name; };
  std::vector<sname> names;
  // The pointers refer to copies held in the reader's arena, not owned here; sst_len gives each
  // length.
  std::vector<const char *> sst;
  std::vector<uint32_t> sst_len;
  // the run of a MULRK or MULBLANK record
  std::vector<uint8_t> mbuf;
  // A run is pending while mlast >= 0 and mnext <= mlast; mlast = -1 means none.
  int mnext = 0, mlast = -1, msize = 0, mrow = 0;
  unsigned mtype = 0;
  // Set when the last record read was an EOF, so that a failed read or zero padding right after it
  // counts as the normal end.
  int after_eof = 0;
  int frow = 0, fcol = 0;  // position of the last FORMULA, for its STRING
};

namespace {

void free_biff(biff_state *b) { delete b; }

// Does not return, so callers may read the checked bytes straight after the test.
[[noreturn]] void corrupt(wks_reader *r) {
  put_err_ext(r->env, "Corrupt worksheet file: record %x overruns its length of %u bytes", r->rtype, r->rlen);
}

// Record key for the cell kinds: the low byte of types 0x02nn, else the type.
unsigned cell_key(unsigned t) { return (t & 0xFF00) == 0x0200 ? (t & 0xFF) : t; }

// Types such as 0x0003 and 0x0203 share one case through cell_key. 0x0406 keeps its full type,
// because cell_key only folds 0x02nn. 0x02 is a cell only in BIFF2, the INTEGER record.
int kind_of(unsigned t, int version) {
  switch (cell_key(t)) {
    case 0x01: case 0xBE: return WK_BLANK;
    case 0x02: return version == 2 ? WK_NUMBER : WK_OTHER;
    case 0x03: case 0x05: case 0x7E: case 0xBD: return WK_NUMBER;
    case 0x04: case 0xFD: return WK_LABEL;
    case 0x07: return WK_FSTRING;
    case 0x06: case 0x0406: return WK_FORMULA;
    case 0x00: return WK_DIM;
    default: return WK_OTHER;
  }
}

// Text of n characters at p, 8-bit as the older versions store it; false
// when it does not fit in the bytes available.
bool take_text(const uint8_t *p, size_t avail, unsigned n, std::string &out) {
  // The count comes from the file, so it is tested before the copy; `out` stays unchanged on
  // failure.
  if (n > avail) return false;
  out.assign(reinterpret_cast<const char *>(p), n);
  return true;
}

// A BIFF8 text of n characters at p as the library's UTF-8: UTF-16 when
// `wide`, else the compressed form, whose bytes are the characters U+0000
// to U+00FF.  False when it does not fit in the bytes available.
bool take_ustr(const uint8_t *p, size_t avail, unsigned n, bool wide, std::string &out) {
  // n counts UTF-16 units, not bytes: 3 wide characters need 6 bytes, 3 compressed ones need 3.
  size_t need = wide ? 2u * n : n;
  if (need > avail) return false;
  out.clear();
  // The decoder holds state between units so that a surrogate pair becomes one character; finish()
  // must follow the last unit.
  utf16_decoder u;
  for (unsigned i = 0; i < n; i++) u.put(out, wide ? rle_uint2(p + 2 * i) : p[i]);
  u.finish(out);
  return true;
}

// The SST record and its CONTINUE records, read as one sequence of segments.
struct sst_reader {
  std::vector<std::vector<uint8_t>> seg;
  size_t si = 0, pos = 0;
  bool at_end() { return si >= seg.size(); }
  // Steps over used-up and empty segments before reading, so a number or a skipped block may
  // straddle two records. It knows nothing of the option byte that opens a continued string;
  // read_strings handles that itself.
  bool byte(uint8_t &b) {
    while (si < seg.size() && pos >= seg[si].size()) si++, pos = 0;
    if (si >= seg.size()) return false;
    b = seg[si][pos++];
    return true;
  }
  bool skip(size_t n) {
    uint8_t b;
    for (size_t i = 0; i < n; i++)
      if (!byte(b)) return false;
    return true;
  }
  bool u16(unsigned &v) {
    uint8_t a, b;
    if (!byte(a) || !byte(b)) return false;
    v = a | (b << 8u);
    return true;
  }
  bool u32(uint32_t &v) {
    unsigned lo, hi;
    if (!u16(lo) || !u16(hi)) return false;
    v = lo | (static_cast<uint32_t>(hi) << 16);
    return true;
  }
};

[[noreturn]] void sst_fail(wks_reader *r, int code) {
  char num[16];
  snprintf(num, sizeof num, "%d", code);
  Put_err(r->env, "Internal error, during processing of SST/CONTINUE record[error code: %s].", num);
}

void read_strings(wks_reader *r, biff_state *b) {
  sst_reader q;
  q.seg.emplace_back(r->data.begin(), r->data.begin() + r->rlen);
  for (;;) {  // gather the CONTINUE records that follow
    // The header is only peeked at: a record that is not a CONTINUE is given back by seeking, so
    // that the main loop reads it next.
    int64_t at = io_tell(r->s);
    uint8_t h[4];
    if (io_read(r->s, h, 4) != 4) {
      io_seek(r->s, at, 0);
      // The input may end right after the table; the short read is not to be taken for a failure
      // later.
      r->s->error = 0;
      break;
    }
    if (rle_uint2(h) != 0x3C) {
      io_seek(r->s, at, 0);
      break;
    }
    unsigned n = rle_uint2(h + 2);
    std::vector<uint8_t> body(n);
    if (n && io_read(r->s, body.data(), n) != n) sst_fail(r, -8);
    q.seg.push_back(std::move(body));
  }
  // The first count is of references from cells, the second of distinct strings; only the second
  // drives the loop.
  uint32_t total, unique;
  if (!q.u32(total) || !q.u32(unique)) sst_fail(r, -8);
  b->sst.clear();
  b->sst_len.clear();
  std::string text;
  for (uint32_t i = 0; i < unique; i++) {
    unsigned nch;
    uint8_t opt;
    // A cell that refers to a string not read here is stopped by the index test in rd_xcl_rec.
    if (!q.u16(nch) || !q.byte(opt)) break;  // fewer strings than announced: keep those read
    unsigned runs = 0;
    uint32_t ext = 0;
    // The run count and the extension size stand before the characters, in this order, while their
    // data follow the characters.
    if ((opt & 8) && !q.u16(runs)) sst_fail(r, -8);
    if ((opt & 4) && !q.u32(ext)) sst_fail(r, -8);
    bool wide = opt & 1;
    text.clear();
    utf16_decoder u;
    // The segment end is tested before each character, since byte() would cross it silently and
    // take the option byte for text. The width can change there: a string begun with 8-bit
    // characters may go on in 16-bit ones. The decoder lives outside this loop, so its state
    // survives the change of record.
    for (unsigned k = 0; k < nch; k++) {
      // a continuation restarts with its own option byte
      if (q.si < q.seg.size() && q.pos >= q.seg[q.si].size()) {
        q.si++, q.pos = 0;
        uint8_t o2;
        if (!q.byte(o2)) sst_fail(r, -8);
        wide = o2 & 1;
      }
      if (wide) {
        unsigned c;
        if (!q.u16(c)) sst_fail(r, -8);
        u.put(text, c);
      } else {
        uint8_t c;
        if (!q.byte(c)) sst_fail(r, -8);
        u.put(text, c);
      }
    }
    u.finish(text);
    // Formatting runs take 4 bytes each. Both blocks must be passed exactly, or the next string's
    // length would be read from the wrong place.
    if (!q.skip(4u * runs) || !q.skip(ext)) sst_fail(r, -8);
    b->sst.push_back(r->arena.dup(text.data(), text.size()));
    b->sst_len.push_back(static_cast<uint32_t>(text.size()));
  }
}

// The next cell of a MULRK or MULBLANK run, built as a single RK or BLANK record.
void next_of_run(wks_reader *r, biff_state *b) {
  int c = b->mnext++;
  // Entries start at offset 4, after the row and first column. For a MULRK starting at column 2,
  // column 4 lies at 4 + (4 - 2) * 6 = 16.
  size_t off = 4 + static_cast<size_t>(c - rle_uint2(b->mbuf.data() + 2)) * static_cast<size_t>(b->msize);
  r->data.assign(16, 0);
  wle_uint2(static_cast<unsigned>(b->mrow), r->data.data());
  wle_uint2(static_cast<unsigned>(c), r->data.data() + 2);
  // The entry begins with its XF index, which lands at offset 4, with an RK value at offset 6,
  // just where the single-cell records have them.
  memcpy(r->data.data() + 4, b->mbuf.data() + off, static_cast<size_t>(b->msize));
  r->rtype = b->mtype == 0xBD ? 0x027E : 0x0201;
  r->rlen = static_cast<unsigned>(4 + b->msize);
  r->kind = b->mtype == 0xBD ? WK_NUMBER : WK_BLANK;
  r->row = b->mrow;
  r->col = c;
  r->is_cell = 1;
  if (b->mnext > b->mlast) b->mlast = -1;
}

// Returns 0 with the reader's fields set, or -1 when the input fails anywhere but after an EOF
// record. A pushed-back record comes first, then the rest of a pending run, and only then is a new
// record read.
int rd_xcl_hdr(wks_reader *r) {
  biff_state *b = r->biff.get();
  if (r->pushed) {
    r->pushed = 0;
    return 0;
  }
  if (b->mlast >= 0 && b->mnext <= b->mlast) {
    next_of_run(r, b);
    return 0;
  }
  for (;;) {
    int rr = wks_read_record(r, r->reclimit, "worksheet record %x too long: %d bytes - max: %d\n");
    if (rr != 0) {
      if (b->after_eof) {
        r->kind = WK_EOF;
        r->is_cell = 0;
        return 0;
      }
      return -1;
    }
    unsigned t = r->rtype;
    // A record type with a zero low byte straight after an EOF is taken as padding, not as a
    // DIMENSIONS record.
    if (b->after_eof && (t & 0xFF) == 0) {
      r->kind = WK_EOF;
      r->is_cell = 0;
      return 0;
    }
    b->after_eof = (t & 0xFF) == 0x0A;
    if (t == 0xFC) {
      // The table is consumed whole, with its CONTINUE records, and the loop goes on, so callers
      // never see it.
      read_strings(r, b);
      continue;
    }
    break;
  }
  unsigned t = r->rtype;
  const uint8_t *d = r->data.data();
  unsigned n = r->rlen;
  r->kind = kind_of(t, r->version);
  r->is_cell = 0;
  unsigned lo = t & 0xFF;
  if (lo == 0x09 && t != 0x00BD) {  // BOF
    // A BOF too short to hold a substream type is taken as a worksheet.
    unsigned sub = n >= 4 ? rle_uint2(d + 2) : 0x10;
    if (sub == 0x0005) {
      b->substream = 1;
      // The first worksheet BOF then makes this 0.
      r->sheet = -1;
    } else if (sub == 0x0010) {
      b->substream = 2;
      r->sheet++;
      r->has_sheet_name = false;
      r->cur_sheet_name.clear();
      // A sheet is tied to its name by the stream position that its BOUNDSHEET record gave for the
      // BOF, not by its order.
      for (auto &sn : b->names)
        if (sn.bof == static_cast<uint32_t>(r->item_pos)) {
          r->cur_sheet_name = sn.name;
          r->has_sheet_name = true;
        }
    } else {
      b->substream = sub == 0x0020 ? 4 : 8;
    }
    r->kind = WK_OTHER;
    return 0;
  }
  // Cell records in globals, charts and other substreams are not data of the sheet.
  if (b->substream != 2 && r->kind != WK_DIM) r->kind = WK_OTHER;
  if (b->substream == 2 && r->kind != WK_OTHER && r->kind != WK_DIM) {
    if (r->kind == WK_FSTRING) {
      // A STRING record carries no position; it holds the text result of the FORMULA before it.
      r->row = b->frow;
      r->col = b->fcol;
    } else {
      // BIFF2 cells have three attribute bytes where later versions have a two-byte XF index, so
      // the value starts at 7 instead of 6.
      unsigned need = r->version == 2 ? 7 : 6;
      if (cell_key(t) == 0xBD || cell_key(t) == 0xBE) need = 6;
      if (n < need) corrupt(r);
      r->row = static_cast<int>(rle_uint2(d));
      r->col = static_cast<int>(rle_uint2(d + 2));
      if (r->kind == WK_FORMULA) b->frow = r->row, b->fcol = r->col;
    }
    if (r->col > 255) Put_err(r->env, "Internal Error: Column out of range", nullptr);
    if (cell_key(t) == 0xBD || cell_key(t) == 0xBE) {
      int size = cell_key(t) == 0xBD ? 6 : 2;
      // The last column stands in the final two bytes. The length must match it exactly: an RK run
      // over columns 2 to 4 takes 3 * 6 + 6 = 24 bytes. This is what lets next_of_run copy entries
      // without further checks.
      int first = r->col, last = static_cast<int>(rle_uint2(d + n - 2));
      if (last < first || last > 255 || static_cast<unsigned>((last - first + 1) * size + 6) != n)
        corrupt(r);
      // The record is copied first, because next_of_run overwrites r->data, where d points.
      b->mbuf.assign(d, d + n);
      b->mtype = cell_key(t);
      b->msize = size;
      b->mrow = r->row;
      b->mnext = first;
      b->mlast = last;
      next_of_run(r, b);
      return 0;
    }
    r->is_cell = 1;
    return 0;
  }
  // An object record of type 5 introduces an embedded chart, whose cell records must not be taken
  // for those of the sheet.
  if (b->substream == 2 && t == 0x005D && n > 5 && rle_uint2(d + 4) == 5) b->substream = 4;
  switch (lo) {
    case 0x00:
      if (r->kind != WK_DIM) break;
      if (r->version == 8) {
        if (n < 12) corrupt(r);
        r->nrows = static_cast<int>(rle_uint4(d + 4));
        r->ncols = static_cast<int>(rle_uint2(d + 10));
      } else {
        if (n < 8) corrupt(r);
        r->nrows = static_cast<int>(rle_uint2(d + 2));
        r->ncols = static_cast<int>(rle_uint2(d + 6));
      }
      if (r->version < 5) r->nsheets = 1;
      return 0;
    case 0x1E: {
      std::string text;
      bool ok;
      unsigned index = 0;
      // Up to BIFF3 the record has no index of its own; check_xcl_fmt finds such formats by their
      // order in the file.
      if (r->version <= 3) ok = n >= 1 && take_text(d + 1, n - 1, d[0], text);
      else if (r->version <= 5) ok = n >= 3 && take_text(d + 3, n - 3, d[2], text), index = rle_uint2(d);
      else ok = n >= 5 && take_ustr(d + 5, n - 5, rle_uint2(d + 2), d[4] & 1, text), index = rle_uint2(d);
      if (!ok) corrupt(r);
      int dec = 0;
      int kind = check_vtype(text.c_str(), static_cast<int>(text.size()), &dec);
      if (b->fmts.size() < 1012) b->fmts.push_back({kind, dec, static_cast<int>(index)});
      break;
    }
    case 0x43:
      if (r->version <= 4 && n >= 2) b->xf.push_back(d[1]);
      break;
    case 0xE0:
      if (r->version >= 5) {
        if (n < 4) corrupt(r);
        b->xf.push_back(static_cast<uint16_t>(rle_uint2(d + 2)));
      }
      break;
    case 0x22:
      if (n >= 2) r->date1904 = rle_uint2(d) != 0;
      break;
    case 0x24:
      if (n >= 4)
        for (unsigned c = d[0]; c <= d[1] && c < 256; c++) {
          // The width is in 1/256 of a character: 2560 gives 2560 / 256 + 1 = 11. It is capped at
          // 255 to fit the byte.
          unsigned w = rle_uint2(d + 2) / 256 + 1;
          r->colw[c] = static_cast<uint8_t>(w > 255 ? 255 : w);
        }
      break;
    case 0x7D:
      if (n >= 6)
        for (unsigned c = rle_uint2(d), e = rle_uint2(d + 2); c <= e && c < 256; c++) {
          unsigned w = rle_uint2(d + 4) / 256 + 1;
          r->colw[c] = static_cast<uint8_t>(w > 255 ? 255 : w);
        }
      break;
    case 0x55:
      if (n >= 2) r->def_width = static_cast<int>(rle_uint2(d)) + 1;
      break;
    case 0x85: {
      // Byte 5 is the sheet type; charts and other non-worksheets are left out of the names and
      // the count.
      if (n < 8 || d[5] != 0) break;
      std::string name;
      bool ok = r->version == 8 ? n >= 8 && take_ustr(d + 8, n - 8, d[6], d[7] & 1, name)
                                : take_text(d + 7, n - 7, d[6], name);
      if (!ok) corrupt(r);
      b->names.push_back({static_cast<int>(b->names.size()), rle_uint4(d), name});
      r->sheet_names.push_back(name);
      r->nsheets++;
      break;
    }
    case 0x2F:
      // The records after this one are encrypted. Put_err does not return, so no break is needed.
      Put_err(r->env, "Cannot read password protected file", nullptr);
    default:
      break;
  }
  if (r->kind != WK_DIM) r->kind = WK_OTHER;
  return 0;
}

int rd_xcl_info(wks_reader *) { return 0; }

// Delivers a number in the wanted form.
int give_number(wks_reader *r, double x, int want, void *out, int maxlen) {
  if (want == WANT_TEXT) {
    coerce_to_string(r, x, static_cast<char *>(out), maxlen);
    return 1;
  }
  // Day 0 of the 1904 date system is serial 1462 in the 1900 system. Only a value wanted as a date
  // is shifted; numbers and text keep the stored value.
  if (want == WANT_DATE && r->date1904) x += 1462;
  memcpy(out, &x, 8);
  return 2;
}

// Text is not converted to a number: any other wanted form gives 0. maxlen counts the closing
// zero, so 9 leaves room for 8 bytes, and even with maxlen 0 one byte is written. Trailing blanks
// go after the cut.
int give_text(const std::string &s, int want, void *out, int maxlen) {
  if (want != WANT_TEXT) return 0;
  size_t n = s.size();
  size_t room = maxlen > 1 ? static_cast<size_t>(maxlen - 1) : 0;
  if (n > room) n = room;
  while (n > 0 && s[n - 1] == ' ') n--;
  memcpy(out, s.data(), n);
  static_cast<char *>(out)[n] = 0;
  return 1;
}

// Returns 1 when text was stored in `out`, 2 for a double and 0 when the cell gives no value.
int rd_xcl_rec(wks_reader *r, int want, void *out, int maxlen) {
  biff_state *b = r->biff.get();
  r->cell_error = 0;
  const uint8_t *d = r->data.data();
  unsigned n = r->rlen;
  unsigned off = r->version == 2 ? 7 : 6;
  std::string text;
  switch (cell_key(r->rtype)) {
    case 0x02:
      if (n < off + 2) corrupt(r);
      return give_number(r, rle_uint2(d + off), want, out, maxlen);
    case 0x03:
      if (n < off + 8) corrupt(r);
      return give_number(r, rle_double(d + off), want, out, maxlen);
    case 0x7E:
      if (n < off + 4) corrupt(r);
      return give_number(r, rk_todoub(rle_uint4(d + off)), want, out, maxlen);
    case 0x05:
      if (n < off + 2) corrupt(r);
      // The second byte tells a boolean (0) from an error code; 0x2A is #N/A, the only error
      // flagged in cell_error.
      if (d[off + 1] == 0) return give_number(r, d[off], want, out, maxlen);
      if (d[off] == 0x2A) r->cell_error = 1;
      return 0;
    case 0x06: case 0x0406: {
      if (n < off + 8) corrupt(r);
      const uint8_t *v = d + off;
      // FFFF in the top two bytes marks a result that is not a number; as a double it would be a
      // NaN. Type 1 is a boolean held in byte 2. For the others nothing is delivered here, and a
      // text result follows in a STRING record.
      if (v[6] == 0xFF && v[7] == 0xFF) {
        if (v[0] == 1) return give_number(r, v[2], want, out, maxlen);
        return 0;
      }
      return give_number(r, rle_double(v), want, out, maxlen);
    }
    case 0x04: {
      bool ok;
      if (r->version == 2) ok = n >= 8 && take_text(d + 8, n - 8, d[7], text);
      else if (r->version < 8) ok = n >= 8 && take_text(d + 8, n - 8, rle_uint2(d + 6), text);
      else ok = n >= 9 && take_ustr(d + 9, n - 9, rle_uint2(d + 6), d[8] & 1, text);
      if (!ok) corrupt(r);
      return give_text(text, want, out, maxlen);
    }
    case 0x07: {
      bool ok;
      if (r->version == 2) ok = n >= 1 && take_text(d + 1, n - 1, d[0], text);
      else if (r->version < 8) ok = n >= 2 && take_text(d + 2, n - 2, rle_uint2(d), text);
      else ok = n >= 3 && take_ustr(d + 3, n - 3, rle_uint2(d), d[2] & 1, text);
      if (!ok) corrupt(r);
      return give_text(text, want, out, maxlen);
    }
    case 0xFD: {
      if (n < 10) corrupt(r);
      int32_t i = rle_int4(d + 6);
      if (i < 0 || static_cast<size_t>(i) >= b->sst.size())
        Put_err(r->env, "Internal error - string index out of range", nullptr);
      if (!b->sst[static_cast<size_t>(i)]) {
        give_text(".", want, out, maxlen);
        Put_err(r->env, "Requested string was not find in SST record. Processing will be stopped.", nullptr);
      }
      text.assign(b->sst[static_cast<size_t>(i)], b->sst_len[static_cast<size_t>(i)]);
      // Line breaks within a shared string become blanks; LABEL and STRING texts are passed on as
      // they are.
      for (char &c : text)
        if (c == '\n') c = ' ';
      return give_text(text, want, out, maxlen);
    }
    default:
      return 0;
  }
}

void check_xcl_fmt(wks_reader *r) {
  biff_state *b = r->biff.get();
  int index;
  if (r->version == 2) {
    index = r->data[5] & 0x3F;
  } else {
    unsigned x = rle_uint2(r->data.data() + 4);
    // An XF index out of range falls back to the first XF record, or to format 0 when there are
    // none.
    index = x < b->xf.size() ? b->xf[x] : b->xf.empty() ? 0 : b->xf[0];
  }
  int kind = 0, dec = 0;
  // Up to BIFF4 the format is found by position; from BIFF5 on by the index stored with it, a
  // later duplicate winning. An index the file does not define is looked up among the built-in
  // ones: 14 gives a date.
  if (r->version <= 4) {
    if (!b->fmts.empty()) {
      auto &f = static_cast<size_t>(index) < b->fmts.size() ? b->fmts[static_cast<size_t>(index)] : b->fmts[0];
      kind = f.kind, dec = f.dec;
    }
  } else {
    bool found = false;
    for (auto &f : b->fmts)
      if (f.index == index) kind = f.kind, dec = f.dec, found = true;
    if (!found) built_in_fmts(index, &kind, &dec);
  }
  r->fkind = kind;
  r->dec = dec;
  switch (kind) {
    case FK_TEXT: r->fflags = FF_TEXT; break;
    case FK_DATE: r->fflags = FF_DATE; break;
    case FK_TIME: r->fflags = FF_TIME; break;
    case FK_DATETIME: r->fflags = FF_DATE | FF_TIME; break;
    default: r->fflags = FF_DEC; break;
  }
}

}  // namespace

// To be called when the input is repositioned, or the next header call would still hand out cells
// of the old run.
void biff_reset_run(wks_reader *r) {
  if (r->biff) r->biff->mlast = -1;
}

int biff_substream(wks_reader *r) { return r->biff ? r->biff->substream : 0; }

void biff_set_substream(wks_reader *r, int substream) {
  if (!r->biff) return;
  r->biff->substream = substream;
  r->biff->after_eof = 0;
  r->biff->mlast = -1;
}

void biff_install(wks_reader *r) {
  // The deleter is a plain function, so code that sees biff_state only as a declared name can
  // still destroy the reader.
  r->biff = std::unique_ptr<biff_state, void (*)(biff_state *)>(new biff_state, free_biff);
  // The single-sheet versions have no workbook globals, so cells count from the start.
  if (r->version < 5) r->biff->substream = 2;
  r->next = rd_xcl_hdr;
  r->info = rd_xcl_info;
  r->read = rd_xcl_rec;
  r->fmt = check_xcl_fmt;
}

double rk_todoub(uint32_t rk) {
  double x;
  if (rk & 2) {
    // The signed shift keeps negative values: -5 is stored as -20 | 2 and comes back as -5. With
    // bit 0 also set the value is in hundredths: 1234 * 4 + 3 = 4939 reads as 1234 / 100 = 12.34.
    x = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // The upper 30 bits are those of a double whose other 34 bits are zero: 0x3FF00000 gives 1.0.
    uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFCu) << 32;
    memcpy(&x, &bits, 8);
  }
  return (rk & 1) ? x / 100 : x;
}

void built_in_fmts(int i, int *kind, int *dec) {
  *kind = FK_GENERAL;
  *dec = 0;
  switch (i) {
    case 1: case 3: *kind = FK_FIXED; break;
    case 2: case 4: case 7: case 8: case 11: case 39: case 40: case 43: case 44: *kind = FK_FIXED, *dec = 2; break;
    case 14: case 15: case 16: case 17: *kind = FK_DATE; break;
    case 18: case 19: case 20: case 21: case 45: case 46: case 47: *kind = FK_TIME; break;
    case 22: *kind = FK_DATETIME; break;
    case 49: *kind = FK_TEXT; break;
    default: break;
  }
}

// Classes a format by the characters in it and counts its decimals. "#,##0.00" has placeholders, a
// comma and two places after the point, so it gives FK_COMMA with *dec = 2.
int check_vtype(const char *text, int n, int *dec) {
  *dec = 0;
  if (n > 100) n = 100;
  if (n == 7 && memcmp(text, "General", 7) == 0) return FK_GENERAL;
  bool hours = false, month = false, dollar = false, comma = false, pct = false, expo = false;
  int digits = 0;
  bool point = false, in_dec = false, dec_done = false;
  for (int i = 0; i < n; i++) {
    char c = text[i];
    bool place = c == '0' || c == '#' || c == '?';
    // The first other character ends the count for good, so in "0.00;-0.00" the second section
    // adds nothing and *dec stays 2.
    if (in_dec && !place) in_dec = false, dec_done = true;
    if (c == '\\') {
      i++;
      continue;
    }
    if (c == '[') {
      while (i < n && text[i] != ']') i++;
      continue;
    }
    if (c == '"') {  // a quoted literal: only a currency sign in it counts
      for (i++; i < n && text[i] != '"'; i++)
        if (text[i] == '$') dollar = true;
      continue;
    }
    // An m after an hour means minutes: "hh:mm" is a time, while "dd/mm/yy hh:mm" meets its month
    // first and becomes a date with time.
    if (c == 'h' || c == 'H') hours = true;
    else if ((c == 'm' || c == 'M') && !hours) month = true;
    else if (place) {
      digits++;
      if (in_dec) (*dec)++;
    } else if (c == '%') pct = true;
    else if (c == '$') dollar = true;
    else if (c == ',') comma = true;
    else if (c == 'E') expo = true;
    else if (c == '.' && !point && !dec_done) point = true, in_dec = true;
  }
  if (month && hours) return FK_DATETIME;
  if (month) return FK_DATE;
  if (hours) return FK_TIME;
  if (!digits) return FK_GENERAL;
  // The order decides when several marks occur: "$#,##0.00" has both a dollar sign and a comma and
  // is currency.
  if (dollar) return FK_CURRENCY;
  if (comma) return FK_COMMA;
  if (pct) return FK_PERCENT;
  if (expo) return FK_SCI;
  return FK_FIXED;
}

}  // namespace dcv
