// The interface calls that steer worksheet input and output and read single
// cells.  They only dispatch: the worksheet reader registers one table of
// operations (it serves every worksheet input code), and each worksheet
// writer registers its heading operations under its output code.  Without a
// reader, or before a workbook is open, the calls answer the codes of "no
// workbook".  Texts are copied into the client's buffer through a bounded
// area, so no call writes more than the public header states.
#include "dcv.h"

namespace dcv {

namespace {

const wks_reader_ops *reader = nullptr;

struct writer_slot {
  int code;
  const wks_writer_ops *ops;
};
std::vector<writer_slot> &writers() {
  static std::vector<writer_slot> w;
  return w;
}

const wks_writer_ops *writer_of(td *t) {
  for (auto &w : writers())
    if (w.code == t->fp.out_type) return w.ops;
  return nullptr;
}

// Runs a reader operation that fills a text, with a bounded area of `room`
// bytes, and copies the text into the client's buffer; answers the
// operation's result.
template <class F>
int text_call(char *buf, int room, F op) {
  std::vector<char> area(static_cast<size_t>(room), 0);
  int r = op(area.data(), room);
  area[static_cast<size_t>(room) - 1] = 0;
  size_t n = strlen(area.data());
  memcpy(buf, area.data(), n + 1);
  return r;
}

}  // namespace

const wks_reader_ops *register_wks_reader(const wks_reader_ops *ops) {
  const wks_reader_ops *before = reader;
  reader = ops;
  return before;
}

void register_wks_writer(int code, const wks_writer_ops *ops) {
  for (auto &w : writers())
    if (w.code == code) {
      w.ops = ops;
      return;
    }
  writers().push_back({code, ops});
}

int wks_select_sheet_by_name(td *t, const char *name) {
  if (!reader || !reader->set_sheet_by_name) return -1;
  return reader->set_sheet_by_name(t, name);
}

}  // namespace dcv

using namespace dcv;

// The reader's operation `fn` with its arguments, or `none` without it.
#define WKS_READ(none, fn, ...)                                         \
  return guarded(h, -1, [&](td *t) -> int {                             \
    if (!reader || !reader->fn) return none;                            \
    return reader->fn(t, ##__VA_ARGS__);                                \
  })

extern "C" {

DCV_API int DCV_SetWksRange(int h, int first_row, int first_col, int last_row, int last_col) {
  WKS_READ(-1, set_range, first_row, first_col, last_row, last_col);
}
DCV_API int DCV_SetWksMinStrWidth(int h, int width) { WKS_READ(0, set_min_str_width, width); }
DCV_API int DCV_SetWksUseNullCol(int h, int flag) { WKS_READ(0, set_all_columns, flag); }
DCV_API int DCV_SetWksRetNullRows(int h, int flag) { WKS_READ(0, return_all_rows, flag); }
DCV_API int DCV_SetWksNameRow(int h, int mode, int row) { WKS_READ(0, set_nrow, mode, row); }
DCV_API int DCV_GetWksNameStat(int h) { WKS_READ(0, names_madeup); }
DCV_API int DCV_SetWksPage(int h, int sheet) { WKS_READ(-1, set_sheet, sheet); }
DCV_API int DCV_GetWksNPages(int h) { WKS_READ(0, page_count); }
DCV_API int DCV_GetWksNRanges(int h) { WKS_READ(0, range_count); }
DCV_API int DCV_SetWksReadFromBottom(int h, int rows) {
  if (rows < 0) return get_handle_to_td(h) ? 0 : -1;
  WKS_READ(0, set_start_from_bottom, rows);
}
DCV_API int DCV_SetWksReadMode(int h, int mode) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  t->wks_read_mode = mode;
  return 0;
}
DCV_API int DCV_GetWksStartRow(int h) { WKS_READ(0, get_start_row); }
DCV_API int DCV_GetWksStartPage(int h) { WKS_READ(0, get_start_sheet); }

// The sheet's name; "Sheet%d" (index + 1) for a sheet without one.
DCV_API int DCV_GetWksPageName(int h, int index, char *buf) {
  if (!buf) return -1;
  buf[0] = 0;
  return guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->page_name) return -1;
    int r = text_call(buf, DCV_MAX_NAME, [&](char *a, int room) { return reader->page_name(t, index, a, room); });
    if (r < 0) return r;
    if (r == 0 || !buf[0]) snprintf(buf, DCV_MAX_NAME, "Sheet%d", index + 1);
    return static_cast<int>(strlen(buf));
  });
}

DCV_API int DCV_GetWksRangeName(int h, int index, char *buf) {
  if (!buf) return -1;
  buf[0] = 0;
  return guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->range_name) return -1;
    return text_call(buf, DCV_MAX_NAME, [&](char *a, int room) { return reader->range_name(t, index, a, room); });
  });
}

DCV_API int DCV_GetWksRangeCoord(int h, int index, char *buf) {
  if (!buf) return -1;
  buf[0] = 0;
  return guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->range_range) return -1;
    return text_call(buf, DCV_MAX_NAME, [&](char *a, int room) { return reader->range_range(t, index, a, room); });
  });
}

DCV_API int DCV_SetWksRangeWithName(int h, const char *name) {
  if (!name) return -1;
  WKS_READ(-1, set_range_name, 0, name, 0);
}
DCV_API int DCV_SetWksRangeWithNumb(int h, int index) { WKS_READ(-1, set_range_name, index, nullptr, 1); }

DCV_API int DCV_GetWksLabel(int h, char *buf, int max) {
  if (!buf || max <= 0) return -1;
  buf[0] = 0;
  int room = max < DCV_MAX_DATASTR ? max : DCV_MAX_DATASTR;
  return guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->get_label) return -1;
    return text_call(buf, room, [&](char *a, int n) { return reader->get_label(t, a, n); });
  });
}

DCV_API int DCV_CellGetNRowsInSheet(int h, int sheet, int) { WKS_READ(-2, cell_nrows, sheet); }
DCV_API int DCV_CellGetRowHandle(int h, int sheet, int row) { WKS_READ(-2, cell_rowhandle, sheet, row); }
DCV_API int DCV_CellGetNColsInRow(int h, int row, int) { WKS_READ(-2, cell_ncols, row); }

DCV_API int DCV_CellGetColWidths(int h, unsigned char *widths) {
  if (!widths) return -1;
  WKS_READ(-1, col_widths, widths);
}

DCV_API int DCV_CellGetData(int h, int row, int col, double **value, char **text, int *type) {
  if (!value || !text || !type) return -1;
  *value = nullptr;
  *text = nullptr;
  *type = 0;
  return guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->cell_data) return -2;
    int r = reader->cell_data(t, row, col, value, text, type);
    return r < 0 ? r : *type;
  });
}

// The cell's text, at most DCV_MAX_DATASTR bytes with its terminator.
DCV_API int DCV_CellGetDataStr(int h, int row, int col, char *buf) {
  if (!buf) return -1;
  buf[0] = 0;
  return guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->cell_data) return -2;
    double *v = nullptr;
    char *text = nullptr;
    int type = 0;
    int r = reader->cell_data(t, row, col, &v, &text, &type);
    if (r < 0) return r;
    if (!text) return 0;
    size_t n = strnlen(text, DCV_MAX_DATASTR - 1);
    memcpy(buf, text, n);
    buf[n] = 0;
    return static_cast<int>(n);
  });
}

// The cell's value as a double (-99 for text and empty cells), its text in
// the buffer and four status bytes: empty or missing cell, type, text
// length (at most 255 counted), zero.
DCV_API double DCV_CellGetDataVB(int h, int row, int col, char *buf, unsigned char *status) {
  if (!buf || !status) return -99;
  buf[0] = 0;
  memset(status, 0, 4);
  double out = -99;
  int r = guarded(h, -1, [&](td *t) -> int {
    if (!reader || !reader->cell_data) return -2;
    double *v = nullptr;
    char *text = nullptr;
    int type = 0;
    int rr = reader->cell_data(t, row, col, &v, &text, &type);
    if (rr < 0) return rr;
    status[1] = static_cast<unsigned char>(type);
    if (text) {
      size_t n = strnlen(text, DCV_MAX_DATASTR - 1);
      memcpy(buf, text, n);
      buf[n] = 0;
      if (type == 2) status[2] = static_cast<unsigned char>(n > 255 ? 255 : n);
    }
    if (type == 0) status[0] = 1;
    if (type != 0 && type != 2 && v) out = *v;
    return 0;
  });
  if (r < 0) status[0] = 1;
  return out;
}

DCV_API int DCV_SetWksWriteHeading(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  t->wks_heading = 1;
  return 0;
}

DCV_API int DCV_SetWksNoVnames(int h, int flag) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  t->wks_no_vnames = flag;
  return 0;
}

DCV_API int DCV_WriteWksText(int h, const char *text, int col, int right) {
  if (!text) return -1;
  return guarded(h, -1, [&](td *t) -> int {
    const wks_writer_ops *w = writer_of(t);
    if (!w || !w->write_text || !t->fp.out_open) return -1;
    return w->write_text(t, text, col, right);
  });
}

DCV_API int DCV_IncHdrRow(int h, int n) {
  return guarded(h, -1, [&](td *t) -> int {
    const wks_writer_ops *w = writer_of(t);
    if (!w || !w->inc_row || !t->fp.out_open) return 0;
    return w->inc_row(t, n);
  });
}

DCV_API int DCV_WriteVnames(int h) {
  return guarded(h, -1, [&](td *t) -> int {
    const wks_writer_ops *w = writer_of(t);
    if (!w || !w->write_vnames || !t->fp.out_open) return -1;
    return w->write_vnames(t);
  });
}

DCV_API int DCV_SetWksColWidth(int h, int index, int width) {
  return guarded(h, -1, [&](td *t) -> int {
    dict_var *v;
    if (width < 0 || width > 255 || dictbynumb(t, index, &v) < 0) return -1;
    v->wks_width = static_cast<uint16_t>(width);
    return 0;
  });
}

// Kind 1: the note of the variable's heading cell; other kinds: its second
// note.  A null text clears it.
DCV_API int DCV_SetWksCellNote(int h, int index, const char *text, int kind) {
  return guarded(h, -1, [&](td *t) -> int {
    dict_var *v;
    if (dictbynumb(t, index, &v) < 0) return -1;
    const char *copy = nullptr;
    if (text) {
      if (Tpool_init(t) != 0) return -1;
      copy = Pool_strdup(t, text);
    }
    (kind == 1 ? v->cell_note : v->cell_note2) = copy;
    return 0;
  });
}

}  // extern "C"
