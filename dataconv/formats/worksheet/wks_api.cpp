// The exported worksheet calls: sheet, range and name-row choices for input,
// the cell-level interface over the cell store, and the heading calls of the
// worksheet writers.
#include <algorithm>
#include <climits>

#include "formats/worksheet/wks.h"

namespace dcv {

namespace {
// The worksheet writers join the table of output formats.
const bool writers_registered = (register_lotus_writer(), register_biff2_writer(), register_xlsx_writer(),
                                 register_biff8_writer(), true);
}  // namespace

// Entry of DCV_OpenInputFile for the worksheet codes.
int open_worksheet_input(td *t, const char *path) {
  t->fp.n_moved = 0;
  t->fp.n_cases = 0;
  t->fp.pct_per_case = 0;
  if (open_worksheet_file(t, path) != 0) return -1;
  t->fp.in_open = 1;
  return 0;
}

void wks_transfer_starts(td *t) {
  (void)writers_registered;
  if (t->wks) return_all_rows(t, 0);
}

namespace {

wks_reader *rd_of(td *t) { return t->wks ? t->wks->rd.get() : nullptr; }

// The stored row of a row handle, or null (with the answer -2).
stored_row *row_of(td *t, int handle) {
  wks_reader *r = rd_of(t);
  if (!r || handle < 0) return nullptr;
  size_t limit = t->fp.dict_read ? static_cast<size_t>(r->last_read) + 1 : r->store.size();
  if (limit > r->store.size()) limit = r->store.size();
  if (static_cast<size_t>(handle) >= limit) return nullptr;
  return &r->store[static_cast<size_t>(handle)];
}

const double *missing_value() { return &MISSING_VALUE; }

void range_coord(const named_range &nr, char *buf) {
  char a[8], b[8];
  to_excel_col(nr.first_col, a);
  to_excel_col(nr.last_col, b);
  snprintf(buf, 64, "%c:%s%d..%c:%s%d", 'A' + (nr.first_sheet % 26), a, nr.first_row + 1,
           'A' + (nr.last_sheet % 26), b, nr.last_row + 1);
}

}  // namespace

// ---------------------------------------------------------------- settings

int set_wks_nrow(td *t, int mode, int row) {
  wks_env &w = wks_of(t);
  if (mode != 0 && mode != 1 && mode != 2) return -1;
  w.names_mode = w.names_mode_set = mode;
  if (mode == 2) w.name_row = row < 0 ? 0 : row;
  return 0;
}

int dcv_wks_names_madeup(td *t) { return wks_of(t).names_mode == 1 ? 1 : 0; }

void set_wks_min_str_width(td *t, int width) { wks_of(t).min_str_width = width < 0 ? 0 : width; }

void set_wks_all_columns(td *t, int flag) { wks_of(t).keep_empty = flag != 0; }

void return_all_rows(td *t, int flag) { wks_of(t).ret_all_rows = flag != 0; }

void set_start_from_bottom(td *t, int rows) {
  if (rows >= 0) wks_of(t).from_bottom = rows;
}

int get_wks_start_row(td *t) { return wks_of(t).first_data_row; }

int get_data_start_sheet(td *t) { return wks_of(t).data_start_sheet; }

// ---------------------------------------------------------------- sheets and ranges

int get_page_count(td *t) {
  wks_reader *r = rd_of(t);
  return r ? static_cast<int>(r->sheets.size()) : 0;
}

int get_page_names(td *t, int index, char *buf) {
  wks_reader *r = rd_of(t);
  buf[0] = 0;
  if (!r) return -1;
  if (index < 0 || static_cast<size_t>(index) >= r->sheets.size()) return 0;
  const sheet_entry &sh = r->sheets[static_cast<size_t>(index)];
  if (!sh.has_name || sh.name.empty()) return 0;
  return snprintf(buf, DCV_MAX_NAME, "%s", sh.name.c_str());
}

int get_range_count(td *t) {
  wks_reader *r = rd_of(t);
  return r ? static_cast<int>(r->ranges.size()) : 0;
}

int get_range_name(td *t, int index, char *buf) {
  wks_reader *r = rd_of(t);
  buf[0] = 0;
  if (!r) return -1;
  if (index < 0 || static_cast<size_t>(index) >= r->ranges.size()) return 0;
  return snprintf(buf, DCV_MAX_NAME, "%s", r->ranges[static_cast<size_t>(index)].name.c_str());
}

int get_range_range(td *t, int index, char *buf) {
  wks_reader *r = rd_of(t);
  buf[0] = 0;
  if (!r) return -1;
  if (index < 0 || static_cast<size_t>(index) >= r->ranges.size()) return 0;
  range_coord(r->ranges[static_cast<size_t>(index)], buf);
  return static_cast<int>(strlen(buf));
}

// The next label cell of the file, from the first cell on: its text (at most
// size - 1 bytes) and length; -1 at the end (XLSX packages have no cell stream).
int get_label(td *t, char *buf, int size) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  buf[0] = 0;
  if (!r || !r->s || w.streaming) return -1;
  if (!w.label_started) {
    goto_mark(r, w.open_mark);
    w.label_started = 1;
  }
  for (;;) {
    if (r->next(r) != 0 || r->kind == WK_EOF) {
      push_back(r);
      return -1;
    }
    if (r->is_cell && r->kind == WK_LABEL && r->read(r, WANT_TEXT, w.text.data(), static_cast<int>(w.text.size() - 2)) > 0) {
      size_t n = std::min(strlen(w.text.data()), static_cast<size_t>(std::min(size, DCV_MAX_DATASTR) - 1));
      memcpy(buf, w.text.data(), n);
      buf[n] = 0;
      return static_cast<int>(n);
    }
  }
}

// ---------------------------------------------------------------- cells

int cell_get_nrows(td *t, int sheet) {
  wks_reader *r = rd_of(t);
  if (!r || sheet < 0 || static_cast<size_t>(sheet) >= r->sheets.size()) return -2;
  return r->sheets[static_cast<size_t>(sheet)].nrows;
}

int cell_get_rowhandle(td *t, int sheet, int row) {
  wks_reader *r = rd_of(t);
  if (!r || sheet < 0 || static_cast<size_t>(sheet) >= r->sheets.size()) return -2;
  const sheet_entry &sh = r->sheets[static_cast<size_t>(sheet)];
  if (row < 0 || row >= sh.nrows) return -1;
  return sh.first_index + row;
}

int cell_get_ncols_in_row(td *t, int handle) {
  stored_row *sr = row_of(t, handle);
  return sr ? sr->ncells : -2;
}

int cell_get_data_str(td *t, int handle, int col, char *buf) {
  stored_row *sr = row_of(t, handle);
  buf[0] = 0;
  if (!sr) return -2;
  if (col < 0 || col >= sr->ncells) return -1;
  const stored_cell &c = row_cell_or_empty(sr, col);
  if (c.content == 1 || (c.content == 2 && c.text)) {
    size_t n = std::min<size_t>(c.len, DCV_MAX_DATASTR - 1);
    memcpy(buf, c.text, n);
    buf[n] = 0;
    return static_cast<int>(n);
  }
  if (c.content == 2) return coerce_to_string_from_cell(t, &c, buf, 255);
  return 0;
}

int cell_getvardata(td *t, int handle, int col, void **value, const char **text, int *type) {
  stored_row *sr = row_of(t, handle);
  if (!sr) return -2;
  if (col < 0 || col >= sr->ncells) return -1;
  const stored_cell &c = row_cell_or_empty(sr, col);
  const void *v = missing_value();
  const char *s = "";
  int ty = 0;
  if (c.flags & FF_ERROR) {
    ty = 1;
    s = "#NA";
  } else if (c.content == 1) {
    ty = 2;
    s = c.text;
  } else if (c.content == 2) {
    v = &c.num;
    ty = c.fkind == FK_DATE ? 4 : c.fkind == FK_TIME ? 8 : c.fkind == FK_DATETIME ? 16 : 1;
    if (c.text) s = c.text;
  }
  if (value) *value = const_cast<void *>(v);
  if (text) *text = s;
  if (type) *type = ty;
  return 0;
}

int cell_get_col_widths(td *t, unsigned char *buf) {
  wks_reader *r = rd_of(t);
  if (!r) return -1;
  for (int c = 0; c < 256; c++) {
    if (r->file_kind == 6) {
      const sheet_entry &sh = r->sheets[static_cast<size_t>(std::max(0, wks_of(t).cur_sheet))];
      buf[c] = static_cast<unsigned char>(static_cast<size_t>(c) < sh.widths.size() ? std::min<int>(sh.widths[static_cast<size_t>(c)], 255) : 0);
    } else {
      buf[c] = static_cast<unsigned char>(r->colw[c] >= 2 ? r->colw[c] : r->def_width);
    }
  }
  return 0;
}

}  // namespace dcv

using namespace dcv;

extern "C" {

DCV_API int DCV_SetWksRange(int h, int first_row, int first_col, int last_row, int last_col) {
  return guarded(h, -1, [&](td *t) { return set_wks_range(t, first_row, first_col, last_row, last_col); });
}
DCV_API int DCV_SetWksMinStrWidth(int h, int width) {
  return guarded(h, -1, [&](td *t) { set_wks_min_str_width(t, width); return 0; });
}
DCV_API int DCV_SetWksUseNullCol(int h, int flag) {
  return guarded(h, -1, [&](td *t) { set_wks_all_columns(t, flag); return 0; });
}
DCV_API int DCV_SetWksRetNullRows(int h, int flag) {
  return guarded(h, -1, [&](td *t) { return_all_rows(t, flag); return 0; });
}
DCV_API int DCV_SetWksNameRow(int h, int mode, int row) {
  return guarded(h, -1, [&](td *t) { return set_wks_nrow(t, mode, row); });
}
DCV_API int DCV_GetWksNameStat(int h) {
  return guarded(h, -1, [&](td *t) { return dcv_wks_names_madeup(t); });
}
DCV_API int DCV_SetWksPage(int h, int sheet) {
  return guarded(h, -1, [&](td *t) { return set_wks_sheet(t, sheet); });
}
DCV_API int DCV_GetWksNPages(int h) {
  return guarded(h, -1, [&](td *t) { return get_page_count(t); });
}
// A sheet without a name (or beyond the sheets) is "Sheet" and its number from 1.
DCV_API int DCV_GetWksPageName(int h, int index, char *buf) {
  return guarded(h, -1, [&](td *t) {
    if (!buf) return -1;
    int n = get_page_names(t, index, buf);
    if (n != 0) return n;
    return snprintf(buf, DCV_MAX_NAME, "Sheet%d", index + 1);
  });
}
DCV_API int DCV_GetWksNRanges(int h) {
  return guarded(h, -1, [&](td *t) { return get_range_count(t); });
}
DCV_API int DCV_GetWksRangeName(int h, int index, char *buf) {
  return guarded(h, -1, [&](td *t) { return buf ? get_range_name(t, index, buf) : -1; });
}
DCV_API int DCV_GetWksRangeCoord(int h, int index, char *buf) {
  return guarded(h, -1, [&](td *t) { return buf ? get_range_range(t, index, buf) : -1; });
}
DCV_API int DCV_SetWksRangeWithName(int h, const char *name) {
  return guarded(h, -1, [&](td *t) { return name ? set_range_name(t, 0, name, 0) : -1; });
}
DCV_API int DCV_SetWksRangeWithNumb(int h, int index) {
  return guarded(h, -1, [&](td *t) { return set_range_name(t, index, nullptr, 1); });
}
DCV_API int DCV_SetWksReadFromBottom(int h, int rows) {
  return guarded(h, -1, [&](td *t) { set_start_from_bottom(t, rows); return 0; });
}
DCV_API int DCV_SetWksReadMode(int h, int mode) {
  return guarded(h, -1, [&](td *t) { t->wks_read_mode = mode; return 0; });
}
DCV_API int DCV_GetWksStartRow(int h) {
  return guarded(h, -1, [&](td *t) { return get_wks_start_row(t); });
}
DCV_API int DCV_GetWksStartPage(int h) {
  return guarded(h, -1, [&](td *t) { return get_data_start_sheet(t); });
}
DCV_API int DCV_GetWksLabel(int h, char *buf, int size) {
  return guarded(h, -1, [&](td *t) { return buf && size >= 1 ? get_label(t, buf, size) : -1; });
}

// ---------------------------------------------------------------- cells

DCV_API int DCV_CellGetNRowsInSheet(int h, int sheet, int) {
  return guarded(h, -2, [&](td *t) { return cell_get_nrows(t, sheet); });
}
DCV_API int DCV_CellGetRowHandle(int h, int sheet, int row) {
  return guarded(h, -2, [&](td *t) { return cell_get_rowhandle(t, sheet, row); });
}
DCV_API int DCV_CellGetNColsInRow(int h, int handle, int) {
  return guarded(h, -2, [&](td *t) { return cell_get_ncols_in_row(t, handle); });
}
DCV_API int DCV_CellGetData(int h, int handle, int col, void **value, const char **text, int *type) {
  return guarded(h, -2, [&](td *t) { return cell_getvardata(t, handle, col, value, text, type); });
}
DCV_API int DCV_CellGetDataStr(int h, int handle, int col, char *buf) {
  return guarded(h, -2, [&](td *t) { return buf ? cell_get_data_str(t, handle, col, buf) : -1; });
}
DCV_API double DCV_CellGetDataVB(int h, int handle, int col, char *buf, unsigned char *status) {
  td *t = get_handle_to_td(h);
  if (status) memset(status, 0, 4);
  if (buf) buf[0] = 0;
  if (!t) return -99;
  void *v = nullptr;
  const char *s = nullptr;
  int ty = 0;
  int r = DCV_CellGetData(h, handle, col, &v, &s, &ty);
  if (r < 0 || ty == 0) {
    if (status) status[0] = 1;
    return -99;
  }
  if (status) status[1] = static_cast<unsigned char>(ty);
  if (buf && s) snprintf(buf, DCV_MAX_DATASTR, "%s", s);
  if (ty == 2) {
    if (status) status[2] = static_cast<unsigned char>(std::min<size_t>(strlen(s), 255));
    return -99;
  }
  if (ty == 1 && s && strcmp(s, "#NA") == 0) return -99;
  return *static_cast<const double *>(v);
}
DCV_API int DCV_CellGetColWidths(int h, unsigned char *buf) {
  return guarded(h, -1, [&](td *t) { return buf ? cell_get_col_widths(t, buf) : -1; });
}

// ---------------------------------------------------------------- output

DCV_API int DCV_SetWksWriteHeading(int h) {
  return guarded(h, -1, [&](td *t) { t->wks_heading = 1; return 0; });
}
DCV_API int DCV_SetWksNoVnames(int h, int flag) {
  return guarded(h, -1, [&](td *t) { t->wks_no_vnames = flag; return 0; });
}
DCV_API int DCV_SetWksColWidth(int h, int index, int width) {
  return guarded(h, -1, [&](td *t) {
    dict_var *v;
    if (dictbynumb(t, index, &v) < 0 || width < 0 || width > 255) return -1;
    int k = 0;
    for (dict_var *p = t->fp.dict; p && p != v; p = p->next) k++;
    if (k > 255) return -1;
    wks_of(t).out_colw[k] = static_cast<uint8_t>(width);
    return 0;
  });
}
DCV_API int DCV_WriteWksText(int h, const char *text, int col, int right) {
  return guarded(h, -1, [&](td *t) {
    if (!t->fp.out_open || !text) return -1;
    switch (t->fp.out_type) {
      case 0: case 1: case 11: case 15: return write_123_string(t, text, col, right);
      case 7: return write_xls_string(t, text, col, right);
      default: return -1;
    }
  });
}
DCV_API int DCV_IncHdrRow(int h, int n) {
  return guarded(h, -1, [&](td *t) {
    switch (t->fp.out_type) {
      case 0: case 1: case 11: case 15: return inc_123_row(t, n);
      case 7: return inc_xls_row(t, n);
      default: return 0;
    }
  });
}
DCV_API int DCV_WriteVnames(int h) {
  return guarded(h, -1, [&](td *t) {
    if (!t->fp.out_open) return -1;
    switch (t->fp.out_type) {
      case 0: case 1: case 11: case 15: return wr_lot_vnames(t);
      case 7: return wrxclvname(t);
      default: return -1;
    }
  });
}

}  // extern "C"
