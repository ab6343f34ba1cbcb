// Lotus and Quattro record readers: the cell sources for Lotus 1-2-3 release
// 2 (WK1, WKS) and Quattro DOS worksheets, Lotus release 3/4 (WK3, WK4) and
// Quattro Pro notebooks; and the row-order rewrite of Quattro files.
//
// Each reader reads one little-endian record (type, length, data) per call.
// Quattro files keep their cells column by column; before reading they are
// copied into a private file with each sheet's cells regrouped by row.
#include <climits>
#include <cmath>
#include <unordered_map>

#include "formats/worksheet/wks.h"

namespace dcv {

// What a reader must remember from one record to the next. The record readers fill it as style and
// format records go by, and the format checkers look cells up in it later, so a format record
// counts only for cells checked after it was read. lotus_install makes a fresh one for each
// reader.
struct lotus_state {
  std::vector<uint8_t> styles;  // Quattro Pro style bytes, numbered from 1
  // 0x71 is type 7, detail 1, which classify_wk1_fmt turns into the general format without
  // decimals.
  int default_fmt = 0x71;
  // Release 3/4 cell formats, collected only when asked for: one block of
  // format bytes (one per column) per row; rows may share a block.
  std::vector<std::vector<uint8_t>> fmt_blocks;
  // Sheet 2, row 5 has key 0x20005. Row numbers come from 16-bit fields, so they cannot run into
  // the sheet bits.
  std::unordered_map<uint32_t, size_t> row_block;  // sheet << 16 | row -> block
};

namespace {

// Passed to the unique_ptr as its deleter, since the delete has to be compiled where lotus_state
// is a complete type.
void free_lotus(lotus_state *l) { delete l; }

// Zero-ended text at offset `from` of the record, cut to the wanted length.
int give_text(wks_reader *r, unsigned from, int want, void *out, int maxlen, bool drop_first) {
  // 0 means no value: text asked for as a number is not converted.
  if (want != WANT_TEXT) return 0;
  // A record too short to reach its text gives an empty string, not a read past its end.
  if (from > r->rlen) from = r->rlen;
  const char *p = reinterpret_cast<const char *>(r->data.data()) + from;
  size_t n = strnlen(p, r->rlen - from);
  // The byte dropped is the count that file kind 1 stores before the text. A count of zero already
  // ends the string, so there is nothing to drop then.
  if (drop_first && n) p++, n--;
  if (maxlen < 0) maxlen = 0;
  // The cut comes before the trimming of blanks, so "ab  cd" cut to 4 gives "ab". The buffer must
  // hold maxlen + 1 bytes, because the closing zero is not counted.
  if (n > static_cast<size_t>(maxlen)) n = static_cast<size_t>(maxlen);
  while (n && p[n - 1] == ' ') n--;
  memcpy(out, p, n);
  static_cast<char *>(out)[n] = 0;
  return 1;
}

// The answer tells the caller what `out` now holds: 1 is text, 2 is a double. For a double maxlen
// is not looked at, so `out` must have room for 8 bytes whatever it says.
int give_number(wks_reader *r, double x, int want, void *out, int maxlen) {
  if (want == WANT_TEXT) {
    coerce_to_string(r, x, static_cast<char *>(out), maxlen);
    return 1;
  }
  memcpy(out, &x, 8);
  return 2;
}

// n counts from the start of the record's data, cell head included: a double at offset 5 needs 13
// bytes.
void need(wks_reader *r, unsigned n) {
  if (r->rlen < n) Put_err(r->env, "Error reading worksheet", nullptr);
}

// A formula value of class 1 or 2 is an error unless errors are tolerated.
int formula_value(wks_reader *r, const uint8_t *v, int want, void *out, int maxlen, int tolerated_answer) {
  switch (test_dbl(v)) {
    case 1:
      if (!r->ignore_errors) Put_err(r->env, "An uncomputed numeric formula was detected", nullptr);
      // Set even when errors are tolerated, so the caller can tell a failed formula from an empty
      // cell. The read functions clear it at the start of each cell.
      r->cell_error = 1;
      return tolerated_answer;
    case 2:
      if (!r->ignore_errors) Put_err(r->env, "A formula with the value of ERR was detected", nullptr);
      r->cell_error = 1;
      return tolerated_answer;
    case 4:
      return 0;
    default:
      return give_number(r, rle_double(v), want, out, maxlen);
  }
}

// ---------------------------------------------------------------- release 2

int rd_wk1_hdr(wks_reader *r) {
  if (r->pushed) {
    // The pushed-back record is still in r with its kind and position, so giving it out again only
    // takes clearing the flag.
    r->pushed = 0;
    return 0;
  }
  int rr = wks_read_record(r, INT_MAX, nullptr);
  if (rr != 0) Put_err(r->env, "Error reading worksheet", nullptr);
  if (r->rlen > 8224) Put_err(r->env, "worksheet record too long", nullptr);
  const uint8_t *d = r->data.data();
  // Cleared before the switch because many cases return early; only the cell records that break
  // out of it reach the line that sets it again.
  r->is_cell = 0;
  switch (r->rtype) {
    case 1: r->kind = WK_EOF; return 0;
    case 6:
      need(r, 8);
      r->kind = WK_DIM;
      // The record holds the last column and row numbered from 0, so a last column of 9 means 10
      // columns.
      r->ncols = static_cast<int>(rle_uint2(d + 4)) + 1;
      r->nrows = static_cast<int>(rle_uint2(d + 6)) + 1;
      r->nsheets = 1;
      return 0;
    case 7:
      if (r->rlen >= 8) r->lotus->default_fmt = d[4] | 0x80, r->def_width = static_cast<int>(rle_uint2(d + 6));
      r->kind = WK_OTHER;
      return 0;
    case 8:
      if (r->rlen >= 3 && rle_uint2(d) < 256) r->colw[rle_uint2(d)] = d[2];
      r->kind = WK_OTHER;
      return 0;
    case 11: case 71: {
      need(r, 24);
      r->kind = WK_RANGE;
      named_range nr{};
      // File kind 1 puts a count byte before the name, which leaves at most 15 characters of the
      // 16-byte field; the others end the name with a zero or at the field's end.
      if (r->file_kind == 1) nr.name.assign(reinterpret_cast<const char *>(d + 1), std::min<unsigned>(d[0], 15));
      else nr.name.assign(reinterpret_cast<const char *>(d), strnlen(reinterpret_cast<const char *>(d), 16));
      nr.first_col = static_cast<int>(rle_uint2(d + 16));
      nr.first_row = static_cast<int>(rle_uint2(d + 18));
      nr.last_col = static_cast<int>(rle_uint2(d + 20));
      nr.last_row = static_cast<int>(rle_uint2(d + 22));
      r->cur_range = nr;
      if (r->collect_ranges) r->ranges.push_back(nr);
      return 0;
    }
    case 12: r->kind = WK_BLANK; break;
    case 13: case 14: r->kind = WK_NUMBER; break;
    case 15: r->kind = WK_LABEL; break;
    case 16: r->kind = WK_FORMULA; break;
    case 51: r->kind = WK_FSTRING; break;
    case 50:
      if (r->rlen >= 24) r->lotus->default_fmt = d[20] | 0x80, r->def_width = static_cast<int>(rle_uint2(d + 22));
      r->kind = WK_OTHER;
      return 0;
    default: r->kind = WK_OTHER; return 0;
  }
  // Cells share a 5-byte head: format byte, column, row. The values read by rd_wk1_rec start right
  // behind it.
  need(r, 5);
  r->col = static_cast<int>(rle_uint2(d + 1));
  r->row = static_cast<int>(rle_uint2(d + 3));
  r->sheet = 0;
  if (r->col >= 256) Put_err(r->env, "Internal Error: Column out of range", nullptr);
  r->is_cell = 1;
  return 0;
}

int rd_info(wks_reader *) { return 0; }

int rd_wk1_rec(wks_reader *r, int want, void *out, int maxlen) {
  r->cell_error = 0;
  const uint8_t *d = r->data.data();
  switch (r->rtype) {
    case 13: need(r, 7); return give_number(r, rle_int2(d + 5), want, out, maxlen);
    case 14: need(r, 13); return give_number(r, rle_double(d + 5), want, out, maxlen);
    // Byte 5 of a label is its alignment prefix, so the text starts at 6. A formula's string has
    // no prefix and starts at 5.
    case 15: return give_text(r, 6, want, out, maxlen, r->file_kind == 1);
    case 51: return give_text(r, 5, want, out, maxlen, r->file_kind == 1);
    case 16: need(r, 13); return formula_value(r, d + 5, want, out, maxlen, 0);
    default: return 0;
  }
}

// The format byte leads the record; an empty record counts as general.
void check_wk1_fmt(wks_reader *r) { classify_wk1_fmt(r->rlen ? r->data[0] : 0x71, &r->fkind, &r->dec, &r->fflags); }

// ---------------------------------------------------------------- release 3/4

// A cell-format record: the format bytes of one row (subtype 0), or the row
// sharing the block of another row (subtype 2).
void take_wk3_fmts(wks_reader *r) {
  lotus_state *l = r->lotus.get();
  const uint8_t *d = r->data.data();
  unsigned n = r->rlen;
  if (n < 4) return;
  uint32_t key = static_cast<uint32_t>(d[0]) << 16 | rle_uint2(d + 2);
  if (d[1] == 0) {
    std::vector<uint8_t> fm;
    // each 4-byte group gives one format byte; bit 7 of its fourth byte
    // announces a count of further repeats in the byte after the group
    for (unsigned p = 4; p + 4 <= n && fm.size() < 256;) {
      uint8_t f = d[p];
      bool repeats = d[p + 3] & 0x80;
      p += 4;
      fm.push_back(f);
      // A group whose fourth byte has bit 7 set, followed by a count of 3, covers 1 + 3 = 4
      // columns. One count can overshoot the 256 columns the loop checks for, hence the cut below.
      if (repeats && p < n) fm.insert(fm.end(), d[p++], f);
    }
    if (fm.size() > 256) fm.resize(256);  // columns end at 255
    // The index is taken before the push, so it names the block about to be added. A row given
    // twice moves to its new block; the old one stays, since other rows may share it.
    l->row_block[key] = l->fmt_blocks.size();
    l->fmt_blocks.push_back(std::move(fm));
  } else if (d[1] == 2 && n >= 8) {
    // Only a row already seen can be shared. The index is copied, not the format bytes.
    auto it = l->row_block.find(static_cast<uint32_t>(rle_uint2(d + 4)) << 16 | rle_uint2(d + 6));
    if (it != l->row_block.end()) l->row_block[key] = it->second;
  }
}

int rd_wk3_hdr(wks_reader *r) {
  if (r->pushed) {
    r->pushed = 0;
    return 0;
  }
  int rr = wks_read_record(r, INT_MAX, nullptr);
  if (rr != 0) Put_err(r->env, "Error reading worksheet", nullptr);
  if (r->rlen > 8224) Put_err(r->env, "Internal Error - Worksheet record too long", nullptr);
  const uint8_t *d = r->data.data();
  r->is_cell = 0;
  switch (r->rtype) {
    case 0:
      r->kind = WK_DIM;
      if (r->rlen >= 12) {
        // First and last sheet are both included: 0 to 2 makes 3 sheets.
        r->nsheets = d[10] - d[6] + 1;
        r->ncols = d[11] + 1;
        r->nrows = static_cast<int>(rle_uint2(d + 8)) + 1;
      }
      return 0;
    case 1: case 256: r->kind = WK_EOF; return 0;
    case 6:
      if (r->rlen >= 5 && d[0] == 0) r->def_width = d[4];
      r->kind = WK_OTHER;
      return 0;
    // After a 4-byte head come pairs of column and width. Only the widths of sheet 0 are taken,
    // because r keeps one width table for all sheets.
    case 7:
      if (r->rlen >= 4 && d[0] == 0)
        for (unsigned i = 4; i + 1 < r->rlen; i += 2) r->colw[d[i]] = d[i + 1];
      r->kind = WK_OTHER;
      return 0;
    case 9: {
      r->kind = WK_RANGE;
      if (r->rlen < 26 || d[0] == 1) return 0;
      named_range nr{};
      nr.name.assign(reinterpret_cast<const char *>(d + 2), strnlen(reinterpret_cast<const char *>(d + 2), 16));
      nr.first_row = static_cast<int>(rle_uint2(d + 18));
      nr.first_sheet = d[20];
      nr.first_col = d[21];
      nr.last_row = static_cast<int>(rle_uint2(d + 22));
      nr.last_sheet = d[24];
      nr.last_col = d[25];
      r->cur_range = nr;
      if (r->collect_ranges) r->ranges.push_back(nr);
      return 0;
    }
    case 19:
      r->kind = WK_OTHER;
      if (r->collect_fmts) take_wk3_fmts(r);
      return 0;
    case 22: r->kind = WK_LABEL; break;
    case 23: case 24: r->kind = WK_NUMBER; break;
    case 25: r->kind = WK_FORMULA; break;
    case 26: r->kind = WK_FSTRING; break;
    case 27:
      r->kind = WK_OTHER;
      if (r->rlen >= 5 && rle_uint2(d) == 14000 && r->collect_names) {
        unsigned s = rle_uint2(d + 2);
        if (s < 256) {
          // Names may come in any order; the list grows to the highest sheet number so far, and
          // sheets not yet named hold empty strings.
          if (r->sheet_names.size() <= s) r->sheet_names.resize(s + 1);
          r->sheet_names[s].assign(reinterpret_cast<const char *>(d + 4),
                                   strnlen(reinterpret_cast<const char *>(d + 4), r->rlen - 4));
        }
      }
      return 0;
    default: r->kind = WK_OTHER; return 0;
  }
  // The head here is row, sheet, column, with no format byte, which is why formats have to be
  // collected from their own records.
  need(r, 4);
  r->row = static_cast<int>(rle_uint2(d));
  r->sheet = d[2];
  r->col = d[3];
  r->is_cell = 1;
  return 0;
}

int rd_wk3_rec(wks_reader *r, int want, void *out, int maxlen) {
  r->cell_error = 0;
  const uint8_t *d = r->data.data();
  switch (r->rtype) {
    case 23: need(r, 14); return give_number(r, x87_to_double(d + 4), want, out, maxlen);
    case 24: need(r, 6); return give_number(r, wk3_small(rle_int2(d + 4)), want, out, maxlen);
    case 25: {
      need(r, 14);
      const uint8_t *v = d + 4;
      // Sign and exponent bits all set mark a special result, told apart by v[7]. The codes listed
      // give no value and, unlike formula_value, raise no error; other codes go on to
      // x87_to_double and become infinite or NaN.
      if (v[8] == 0xFF && v[9] == 0xFF) {
        unsigned b = v[7];
        if (b == 0xC0 || b == 0xD0 || b == 0xE0 || b == 0) return 0;
      }
      return give_number(r, x87_to_double(v), want, out, maxlen);
    }
    case 22: return give_text(r, 5, want, out, maxlen, false);
    case 26: return give_text(r, 4, want, out, maxlen, false);
    default: return 0;
  }
}

// A cell's format is its row's format byte for its column; without a
// collected block it is general.
void check_wk3_fmt(wks_reader *r) {
  r->fkind = FK_GENERAL;
  r->dec = -1;
  r->fflags = 0;
  lotus_state *l = r->lotus.get();
  // General is set beforehand, so each early return leaves a complete answer.
  if (!r->collect_fmts || !l) return;
  auto it = l->row_block.find(static_cast<uint32_t>(r->sheet) << 16 | static_cast<uint32_t>(r->row));
  if (it == l->row_block.end()) return;
  const std::vector<uint8_t> &fm = l->fmt_blocks[it->second];
  if (r->col >= 0 && static_cast<size_t>(r->col) < fm.size()) classify_wk1_fmt(fm[static_cast<size_t>(r->col)], &r->fkind, &r->dec, &r->fflags);
}

// ---------------------------------------------------------------- Quattro Pro

int rd_qpw_hdr(wks_reader *r) {
  if (r->pushed) {
    r->pushed = 0;
    return 0;
  }
  if (wks_read_record(r, INT_MAX, nullptr) != 0) return -1;
  const uint8_t *d = r->data.data();
  r->is_cell = 0;
  // An overlong record is passed over here, where the other two readers report an error.
  if (r->rlen >= 8225) {
    r->kind = WK_OTHER;
    return 0;
  }
  switch (r->rtype) {
    // Sheets are counted, not read from the cells: the file's start sets -1, and each record 202
    // steps on, so the first sheet is 0.
    case 0: r->sheet = -1; r->kind = WK_OTHER; return 0;
    case 202: r->sheet++; r->kind = WK_OTHER; return 0;
    case 1: r->kind = WK_EOF; return 0;
    case 6:
      r->kind = WK_DIM;
      if (r->rlen >= 8) {
        r->ncols = d[4] + 1;
        r->nsheets = d[5] + 1;
        r->nrows = static_cast<int>(rle_uint2(d + 6)) + 1;
      }
      return 0;
    case 206:
      if (r->rlen >= 1 && r->lotus->styles.size() < 1011) r->lotus->styles.push_back(d[0]);
      r->kind = WK_OTHER;
      return 0;
    case 212:
      if (r->rlen >= 4) r->def_width = static_cast<int>((rle_uint2(d + 2) & 0x7FFF) / 100);
      r->kind = WK_OTHER;
      return 0;
    case 216:
      // Bit 15 is masked off and the rest divided by 100, so 900 gives 9. The largest result, 327,
      // would not fit the byte, hence the cap.
      if (r->rlen >= 4 && rle_uint2(d) < 256) r->colw[rle_uint2(d)] = static_cast<uint8_t>(std::min(255u, (rle_uint2(d + 2) & 0x7FFF) / 100));
      r->kind = WK_OTHER;
      return 0;
    case 12: r->kind = WK_BLANK; break;
    case 13: case 14: r->kind = WK_NUMBER; break;
    case 15: r->kind = WK_LABEL; break;
    case 16: r->kind = WK_FORMULA; break;
    case 51: r->kind = WK_FSTRING; break;
    default: r->kind = WK_OTHER; return 0;
  }
  if (r->rlen < 6) return -1;
  // A cell belongs to the sheet begun by the last sheet record; one before
  // any (after a BOF) has no sheet.
  if (r->sheet < 0) Put_err(r->env, "Error reading worksheet - corrupted file (a cell outside any sheet)", nullptr);
  r->col = d[0];
  r->row = static_cast<int>(rle_uint2(d + 2));
  r->is_cell = 1;
  return 0;
}

int rd_qpw_rec(wks_reader *r, int want, void *out, int maxlen) {
  r->cell_error = 0;
  const uint8_t *d = r->data.data();
  switch (r->rtype) {
    case 13: need(r, 8); return give_number(r, rle_int2(d + 6), want, out, maxlen);
    case 14: need(r, 14); return give_number(r, rle_double(d + 6), want, out, maxlen);
    case 15: return give_text(r, 7, want, out, maxlen, false);
    case 51: return give_text(r, 6, want, out, maxlen, false);
    // an ERR result is a missing value, in the store and in stream mode alike
    case 16: need(r, 14); return formula_value(r, d + 6, want, out, maxlen, 0);
    default: return 0;
  }
}

void check_qpw_fmt(wks_reader *r) {
  // The style number sits above the low 3 bits of the word: 0x18 gives style 3, kept at index 2.
  unsigned idx = r->rlen >= 6 ? rle_uint2(r->data.data() + 4) >> 3 : 0;
  const auto &st = r->lotus->styles;
  r->fkind = FK_GENERAL;
  r->dec = -1;
  r->fflags = 0;
  if (idx < 1 || idx > st.size()) return;  // styles are numbered from 1; others are general
  unsigned c = st[idx - 1];
  // The high four bits choose the kind and the low four the decimals: 0x12 is fixed with 2
  // decimals. The range test keeps the index within the six kinds.
  if (c >= 16 && c <= 111) {
    r->dec = static_cast<int>(c & 15);
    static const int kinds[] = {FK_FIXED, FK_SCI, FK_CURRENCY, FK_PERCENT, FK_COMMA, FK_DATE};
    r->fkind = kinds[(c - 16) / 16];
  } else if (c >= 5 && c <= 9) {
    r->fkind = FK_DATE;
  }
  if (r->dec != -1) r->fflags |= FF_DEC;
  if (r->fkind == FK_DATE) r->fflags |= FF_DATE;
}

}  // namespace

// Bit 7 is ignored, bits 4 to 6 are the type and the low four bits the decimals or, for type 7,
// the detail. 0xA2 is type 2, so currency with 2 decimals.
void classify_wk1_fmt(int f, int *kind, int *dec, int *flags) {
  int t = (f >> 4) & 7, d = f & 15;
  *flags = 0;
  if (t <= 4) {
    static const int kinds[] = {FK_FIXED, FK_SCI, FK_CURRENCY, FK_PERCENT, FK_COMMA};
    *kind = kinds[t];
    *dec = d;
  } else if (t <= 6) {
    *kind = FK_GENERAL;
    *dec = d;
  } else {
    *dec = -1;
    // The order matters: details 5 to 8 also lie within the date range 2 to 10 and must be picked
    // out first.
    if (d == 0 || d == 5 || d == 6) *kind = FK_SPECIAL;
    else if (d == 7 || d == 8) *kind = FK_DATETIME, *flags = FF_DATE | FF_TIME;
    else if (d == 11 || d == 12) *kind = FK_TIME;
    else if (d >= 2 && d <= 10) *kind = FK_DATE;
    else *kind = FK_GENERAL;
  }
  if (*dec != -1) *flags |= FF_DEC;
  if (*kind == FK_DATE) *flags |= FF_DATE;
  if (*kind == FK_TIME) *flags |= FF_TIME;
}

double wk3_small(int w) {
  // Bit 0 clear means a plain integer in the upper bits: 14 is 7. Otherwise bits 1 to 3 choose a
  // factor for the number above them: 405 is 25 with factor 2, so 25 * 0.05 = 1.25.
  if (!(w & 1)) return static_cast<double>(w >> 1);
  static const double m[] = {5000, 500, 0.05, 0.005, 0.0005, 0.00005, 0.0625, 0.015625};
  return static_cast<double>(w >> 4) * m[(w >> 1) & 7];
}

double x87_to_double(const uint8_t *p) {
  uint64_t mant = 0;
  for (int i = 7; i >= 0; i--) mant = (mant << 8) | p[i];
  unsigned se = rle_uint2(p + 8);
  int e = static_cast<int>(se & 0x7FFF);
  double sign = (se & 0x8000) ? -1 : 1;
  if (e == 0 && mant == 0) return 0 * sign;
  // The shift drops the mantissa's explicit integer bit; infinity has nothing else set.
  if (e == 0x7FFF) return mant << 1 ? NAN : sign * INFINITY;
  // The mantissa is an integer scaled by 2^63, hence the extra 63. For 1.0 it is 2^63 with
  // exponent 16383, and ldexp(2^63, -63) gives 1.
  return sign * ldexp(static_cast<double>(mant), e - 16383 - 63);
}

// Sorts a stored double by its special bit patterns. With all exponent bits set and the low six
// bytes zero, the sign tells class 1 (negative) from class 2; a positive one with other low bytes
// is class 4. Finite numbers are class 0.
int test_dbl(const uint8_t *p) {
  unsigned hi = rle_uint2(p + 6);
  if ((hi & 0x7FF0) != 0x7FF0) return 0;
  bool z = true;
  for (int i = 0; i < 6; i++) z &= p[i] == 0;
  bool sign = hi & 0x8000;
  if (z) return sign ? 1 : 2;
  return sign ? 0 : 4;
}

// Must run before the first record is read, since the readers use r->lotus and are called through
// the pointers set here.
void lotus_install(wks_reader *r) {
  r->lotus = std::unique_ptr<lotus_state, void (*)(lotus_state *)>(new lotus_state, free_lotus);
  switch (r->file_kind) {
    case 2: r->next = rd_wk3_hdr, r->read = rd_wk3_rec, r->fmt = check_wk3_fmt; break;
    case 5: r->next = rd_qpw_hdr, r->read = rd_qpw_rec, r->fmt = check_qpw_fmt; break;
    default: r->next = rd_wk1_hdr, r->read = rd_wk1_rec, r->fmt = check_wk1_fmt; break;
  }
  r->info = rd_info;
}

// ---------------------------------------------------------------- row-order rewrite

int write_transwks(td *t, wks_reader *r, io_stream *out) {
  // Holds the raw cell records of the current sheet, one string per row. Cells A1, A2, B1, B2
  // leave as A1, B1, A2, B2, as each row keeps the order in which its cells arrived.
  std::vector<std::string> rows;
  auto raw = [&](std::string &dst) {
    uint8_t h[4];
    wle_uint2(r->rtype, h);
    wle_uint2(r->rlen, h + 2);
    dst.append(reinterpret_cast<char *>(h), 4);
    dst.append(reinterpret_cast<const char *>(r->data.data()), r->rlen);
  };
  auto write_rows = [&]() -> bool {
    for (auto &s : rows) {
      if (!s.empty() && io_write(out, s.data(), static_cast<int64_t>(s.size())) != static_cast<int64_t>(s.size()))
        return false;
      // The strings are emptied but the row count stays, ready for the next sheet.
      s.clear();
    }
    return true;
  };
  std::string rec;
  for (;;) {
    if (r->next(r) != 0) Put_err(t, "Error writing", nullptr);
    rec.clear();
    raw(rec);
    if (r->is_cell) {
      // a cell beyond the dimension record's rows gets its row all the same
      if (static_cast<size_t>(r->row) >= rows.size()) rows.resize(static_cast<size_t>(r->row) + 1);
      rows[static_cast<size_t>(r->row)] += rec;
      continue;
    }
    if (r->kind == WK_EOF || r->rtype == 1) {
      // Rows still held belong to the last sheet and must go out before the end record.
      if (!write_rows()) Put_err(t, "Error writing", nullptr);
      r->sheet = 0;
      r->pushed = 0;
      if (io_write(out, rec.data(), static_cast<int64_t>(rec.size())) != static_cast<int64_t>(rec.size())) return -1;
      return 0;
    }
    if (r->rtype == 6) {
      if (rows.size() < static_cast<size_t>(r->nrows) + 1) rows.resize(static_cast<size_t>(r->nrows) + 1);
    } else if (r->rtype == 201 || r->rtype == 202) {
      // A sheet boundary: the finished sheet's rows are written ahead of this record, or its cells
      // would fall into the next sheet.
      if (!write_rows()) Put_err(t, "Error writing", nullptr);
    }
    // Records other than cells go out at once, so those inside a sheet end up before its cells.
    if (io_write(out, rec.data(), static_cast<int64_t>(rec.size())) != static_cast<int64_t>(rec.size())) return -1;
  }
}

}  // namespace dcv
