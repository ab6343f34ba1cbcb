// Worksheet input and output: the reader state shared by every record reader
// (Lotus, Quattro Pro, Excel BIFF, Office Open XML), the cell store that holds
// a whole workbook, and the entry points the conversion core dispatches to.
//
// A record reader is a cell source: four operations (next cell, information,
// read value, format check) over a `wks_reader`.  The core builds the cell
// store from them; the Office Open XML reader fills the same store directly
// from the package, so every later step (dictionary, records, ranges, the
// cell-level interface) is one code path for all formats.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dcv.h"

namespace dcv {

// Cell kinds of the next-cell operation.
enum {
  WK_EOF = 0, WK_BLANK = 1, WK_INTEGER = 2, WK_NUMBER = 4, WK_LABEL = 8, WK_FSTRING = 16,
  WK_FORMULA = 32, WK_DIM = 64, WK_RANGE = 128, WK_OTHER = 256
};
// Format kinds and flags of the format check.
enum {
  FK_GENERAL = 0, FK_FIXED = 1, FK_SCI = 2, FK_CURRENCY = 4, FK_PERCENT = 8, FK_COMMA = 16,
  FK_DATE = 32, FK_TIME = 64, FK_DATETIME = 65, FK_TEXT = 66, FK_SPECIAL = 67
};
enum { FF_DEC = 1, FF_DATE = 2, FF_TIME = 4, FF_TEXT = 64, FF_ERROR = 128 };
// Wanted forms of a value request.
enum { WANT_TEXT = 1, WANT_NUMBER = 2, WANT_DATE = 4 };

// Excel's 1900 date system takes 1900 for a leap year: serials 1 to 59 are
// 1 January to 28 February 1900, one below the library day numbers; 60 is
// the 29 February that never was (read as 28 February, the time kept); from
// 61, 1 March 1900, serials and day numbers agree.  Before 1 January 1900
// Excel has no dates: serials below 1 stay day numbers, as LibreOffice
// reads them, and 31 December 1899 is written as serial 0, the day Excel
// shows as 0 January 1900.  Only dates and date-times are converted; a time
// of day is the fraction of serial 0 in both.
inline double excel_serial_to_day(double serial) { return serial >= 1 && serial < 60 ? serial + 1 : serial; }
inline double day_to_excel_serial(double day) { return day >= 1 && day < 61 ? day - 1 : day; }

// Memory that lives as long as one open worksheet: texts and cell arrays.
struct wks_arena {
  std::vector<std::unique_ptr<char[]>> blocks;
  size_t used = 0, cap = 0;
  char *alloc(size_t n);
  const char *dup(const char *s, size_t n);
};

struct stored_cell {
  uint8_t content;  // 0 empty, 1 text, 2 number
  uint8_t fkind;
  uint8_t dec;      // 255: none
  uint8_t flags;
  uint32_t len;
  const char *text;
  double num;
};

// A row holds ncells columns.  Its cells are an array of ncells (the cell
// of column c at c), or, when `cols` is set (a sparse row of an Office
// Open XML sheet, whose cells may lie far apart), only the nstored cells
// that hold something, with their columns in `cols` in ascending order.
struct stored_row {
  int row = 0;
  int flags = 0;   // bit 0: last row of its sheet
  int ncells = 0;
  int nvalues = 0;
  stored_cell *cells = nullptr;
  const uint16_t *cols = nullptr;
  int nstored = 0;
};

// The cell of column col of a row, or null when the row holds none there.
inline stored_cell *row_cell(const stored_row *sr, int col) {
  if (!sr || !sr->cells || col < 0 || col >= sr->ncells) return nullptr;
  if (!sr->cols) return &sr->cells[col];
  int lo = 0, hi = sr->nstored;
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (sr->cols[mid] < col) lo = mid + 1;
    else hi = mid;
  }
  return lo < sr->nstored && sr->cols[lo] == col ? &sr->cells[lo] : nullptr;
}

// The same, with an empty cell where the row holds none.
inline const stored_cell &row_cell_or_empty(const stored_row *sr, int col) {
  static const stored_cell empty{};
  const stored_cell *c = row_cell(sr, col);
  return c ? *c : empty;
}

struct sheet_entry {
  int first_index = 0, last_index = -1;
  int first_row = 0, nrows = 0;
  std::string name;
  bool has_name = false;
  std::vector<uint16_t> widths;  // longest text per column
};

struct named_range {
  int first_sheet, last_sheet, first_col, last_col, first_row, last_row;
  std::string name;
};

struct wks_reader;
using wks_next_fn = int (*)(wks_reader *);
using wks_info_fn = int (*)(wks_reader *);
using wks_read_fn = int (*)(wks_reader *, int want, void *out, int maxlen);
using wks_fmt_fn = void (*)(wks_reader *);

struct biff_state;
struct lotus_state;

struct wks_reader {
  int kind = 0;
  int row = 0, col = 0, sheet = 0;
  std::string cur_sheet_name;
  bool has_sheet_name = false;
  int is_cell = 0;
  int ignore_errors = 0;
  int collect_ranges = 0, collect_names = 0, collect_fmts = 0;
  td *env = nullptr;
  io_stream *s = nullptr;
  int fkind = 0, dec = -1, fflags = 0;
  int def_width = 9;
  uint8_t colw[256] = {0};
  int nsheets = 0;
  int ncols = 0, nrows = 0;
  named_range cur_range{};
  int file_kind = 0;  // 0 Lotus 2, 1 Quattro DOS, 2 Lotus 3/4, 3 Excel, 5 Quattro Pro, 6 XML
  wks_next_fn next = nullptr;
  wks_info_fn info = nullptr;
  wks_read_fn read = nullptr;
  wks_fmt_fn fmt = nullptr;
  int reclimit = 8224;
  int version = 0;
  int date1904 = 0;
  int pushed = 0;
  int cell_error = 0;  // the value read was an error value
  int64_t item_pos = 0;  // stream position of the current item
  std::vector<named_range> ranges;
  std::vector<std::string> sheet_names;
  unsigned rtype = 0, rlen = 0;
  std::vector<uint8_t> data;  // current record
  std::unique_ptr<biff_state, void (*)(biff_state *)> biff{nullptr, nullptr};
  std::unique_ptr<lotus_state, void (*)(lotus_state *)> lotus{nullptr, nullptr};
  std::string transfile;  // reordering file of a Quattro input (removed at close)
  // The cell store.
  wks_arena arena;
  std::vector<sheet_entry> sheets;
  std::vector<stored_row> store;
  unsigned read_pos = 0, last_read = 0;
  int max_cols = 0;  // widest row in the store
  ~wks_reader();
};

// A place in a worksheet stream with the reader state it was read in.
struct stream_mark {
  int64_t pos = 0;
  int sheet = 0;
  bool has_name = false;
  std::string name;
  int substream = 0;
  bool valid = false;
};

// Per-environment worksheet settings and the open reader.
struct wks_env {
  int range_set = 0, r1 = 0, c1 = 0, r2 = -1, c2 = 255;
  int sheet_selected = 0, cur_sheet = 0;
  int preselected = 0;
  int names_mode = 0, names_mode_set = 0, names_mode_saved = 0;
  int name_row = 0, name_row_index = -1;
  std::vector<uint8_t> evidence;  // 5 rows of ev_cols bytes
  int ev_cols = 256;
  int min_str_width = 0, keep_empty = 0, ret_all_rows = 0, from_bottom = 0;
  int bottom_first = -1;  // first data row found by the search from the bottom
  int first_data_row = 0, data_start_sheet = 0;
  int64_t saved_pos = 0;
  int saved_row = 0;            // last row to read of the current sheet
  int dict_sheet = 0, dict_last = 0;  // sheet and last row of the dictionary, for a second pass
  int no_collect = 0;
  int records_read = 0;
  std::unique_ptr<wks_reader> rd;
  // Output side: widths set by the caller, per variable; the writer's state.
  uint8_t out_colw[256] = {0};
  std::shared_ptr<void> writer;
  // Stream mode state: the first cell found at opening, the data start, the
  // variable of each column and a text area.
  int stream_row = 0;
  int streaming = 0;  // the dictionary was made in read mode 0
  int label_started = 0;  // DCV_GetWksLabel has begun reading the cells
  stream_mark open_mark, data_mark;
  std::vector<dict_var *> col_vars;
  std::vector<char> text = std::vector<char>(32770);
};

wks_env &wks_of(td *t);

// ---------------------------------------------------------------- opener (recognition and cell text)
int open_worksheet(td *t, std::unique_ptr<wks_reader> &out, const char *path);
// Frees the reader's tables and the reader and closes its stream (the
// private row-order copy of a Quattro file goes with it).
void close_worksheet(std::unique_ptr<wks_reader> &r);
// Plain worksheet files opened after this get a 512-byte stream buffer
// instead of 8,192 bytes (process-wide).
void set_small_worksheet_buffer();
void push_back(wks_reader *r);
int64_t wks_tell(wks_reader *r);
void wks_seek(wks_reader *r, int64_t pos);
// Back to the start of the file: sheet, row and column 0, nothing pushed back.
void wks_reset(wks_reader *r);
int check_form(wks_reader *r);
int coerce_to_string(wks_reader *r, double x, char *out, int maxlen);
int really_coerce_to_string(td *t, double x, char *out, int len, int fkind, int dec, int flags);
int coerce_to_string_from_cell(td *t, const stored_cell *c, char *out, int len);
int read_wtext(wks_reader *r, char *out, int maxlen);
// Reads a whole record header and body: 0, or -1 at a read failure (1 at a clean end).
int wks_read_record(wks_reader *r, int limit, const char *too_long_fmt);

// ---------------------------------------------------------------- record readers
void biff_install(wks_reader *r);
void biff_reset_run(wks_reader *r);
int biff_substream(wks_reader *r);
void biff_set_substream(wks_reader *r, int substream);
// The built-in Excel style sheet: a BIFF8 workbook stream.
const std::vector<uint8_t> &wks_style_sheet();
int check_vtype(const char *text, int n, int *dec);
void built_in_fmts(int index, int *kind, int *dec);
double rk_todoub(uint32_t rk);
void lotus_install(wks_reader *r);
void classify_wk1_fmt(int f, int *kind, int *dec, int *flags);
double wk3_small(int w);
double x87_to_double(const uint8_t *p);
int test_dbl(const uint8_t *p);
int write_transwks(td *t, wks_reader *r, io_stream *out);
int open_xlx_file(td *t, wks_reader *r, const char *path);

// ---------------------------------------------------------------- core
int open_worksheet_file(td *t, const char *path);
int get_wdbdict(td *t);
int get_wksdb(td *t);
void wks_save_posn(td *t);
void wks_restore_posn(td *t);
void close_dcv_worksheet(td *t);
void init_wks_range(td *t);
int set_wks_range(td *t, int r1, int c1, int r2, int c2);
int set_wks_sheet(td *t, int sheet);
int set_wks_page_by_name(td *t, const char *name);
int set_range_name(td *t, int index, const char *text, int by_index);
int parse_range_spec(td *t, const char *text);
int build_cell_store(td *t);
// Settings of the reader, the work of the DCV_SetWks and DCV_GetWks calls.
int set_wks_nrow(td *t, int mode, int row);
int dcv_wks_names_madeup(td *t);
void set_wks_min_str_width(td *t, int width);
void set_wks_all_columns(td *t, int flag);
void return_all_rows(td *t, int flag);
void set_start_from_bottom(td *t, int rows);
int get_wks_start_row(td *t);
int get_data_start_sheet(td *t);
// Sheets and named ranges: counts, and the n-th one's name or extent copied
// (at most DCV_MAX_NAME bytes) with its length; 0 and an empty text when
// there is none, -1 without a worksheet.
int get_page_count(td *t);
int get_page_names(td *t, int index, char *buf);
int get_range_count(td *t);
int get_range_name(td *t, int index, char *buf);
int get_range_range(td *t, int index, char *buf);
int get_label(td *t, char *buf, int size);
// The cell-level interface over the cell store: -2 for a bad sheet or row
// handle, -1 for a row or column past the end.
int cell_get_nrows(td *t, int sheet);
int cell_get_rowhandle(td *t, int sheet, int row);
int cell_get_ncols_in_row(td *t, int handle);
int cell_get_data_str(td *t, int handle, int col, char *buf);
int cell_getvardata(td *t, int handle, int col, void **value, const char **text, int *type);
int cell_get_col_widths(td *t, unsigned char *buf);
int wks_is_numeric_NA(td *t, const char *text);
// Stream mode (read mode 0) of record-stream worksheets.
void goto_mark(wks_reader *r, const stream_mark &m);
void mark_data_start(td *t, wks_reader *r);
int get_wdbdict_stream(td *t);
int get_wksdb_stream(td *t);
void stream_restore(td *t);

// Column letters and cell names.
int from_excel_col(const char *text, int *letters);
int to_excel_col(int col, char *out);
int parse_excel_coord(const char *text, int *col, int *row);
int make_cell(int col, int row, char *out);

// ---------------------------------------------------------------- writers
int set_wks_mode(td *t, int code);
int write_123_string(td *t, const char *text, int col, int right);
int inc_123_row(td *t, int n);
int wr_lot_vnames(td *t);
int wrxclvname(td *t);
int write_xls_string(td *t, const char *text, int col, int right);
int inc_xls_row(td *t, int n);
// Width of an output column by the width rules shared by the writers.
int wks_out_width(td *t, const dict_var *v);

// Excel style sheets: the records the workbook writer copies and the pattern
// cells of each part (keyword) and style type (column A to I).
enum { PART_DEFAULT, PART_COLHEADS, PART_SUBHEAD, PART_DATALINE, PART_SUBTOT, PART_TOTALS, PART_HEADSMALL,
       PART_HEADLARGE, PART_COLTOP, PART_DEFAULT_RIGHT };
enum { ST_TEXT, ST_ALPHA, ST_NUMBG, ST_NUMB0, ST_NUMB1, ST_NUMB2, ST_DATE, ST_TIME, ST_DATETIME };
struct pattern_cell {
  int kind = -1;  // the reader's cell kind; -1: no pattern
  int xf = 15;
  uint8_t attr[3] = {0, 0, 0};  // a BIFF2 cell's attribute bytes (its XF in the low bits of the first)
  int fkind = FK_GENERAL, dec = -1, fflags = 0;  // the cell's number format as the reader classes it
};
struct style_record {
  std::vector<uint8_t> globals;  // records from the start through the globals' EOF
  std::vector<uint8_t> front;    // the first sheet from its BOF to its first cell
  pattern_cell pat[10][9];
  uint8_t colw[256] = {0};
  int def_width = 9;
  int file_kind = 3;  // the reader's file kind: 3 for Excel, the Lotus kinds otherwise
  int version = 8;    // Excel: the BIFF version (2 to 5, 8); BIFF7 reads as 5
};
extern const char *const style_part_names[10];
extern const char *const style_type_names[9];
int style_read_sheet(td *t, const char *path, style_record &out);
int type_to_style(const dict_var *v);
// The style sheet's width, in characters, of the column that serves a style
// type (the default width where the sheet gives less than 2).
int style_get_width_bystyle(const style_record &st, int style_type);
// The pattern cell of (part, style type); without one the conversion stops
// with "Missing Style for: PART - TYPE - substituting default text".
void style_get_CC(td *t, const style_record &st, int part, int style_type, pattern_cell *cell);

// The shared-string table of the Excel writers.
struct xstring_table {
  struct entry { uint32_t len; const char *text; };
  std::vector<entry> items;
  std::vector<std::vector<uint32_t>> chains = std::vector<std::vector<uint32_t>>(256);
  uint64_t refs = 0;
  wks_arena arena;
};
unsigned hash_string(const char *s, size_t n);
uint32_t store_xstring(xstring_table *t, const char *text, size_t n);
// The number of distinct strings, and through refs the number of stores (0
// for a null table).
uint32_t get_xstring_count(const xstring_table *t, uint64_t *refs);
// The index-th string and its length; an empty text and 0 beyond the table.
const char *get_xstring_string_len(const xstring_table *t, uint32_t index, uint32_t *len);
int write_xstrings(xstring_table *t, io_stream *out);
// SST, CONTINUE and EXTSST records appended to `out`, which holds the stream from its start.
void sst_records(xstring_table *t, std::vector<uint8_t> &out);
uint32_t double_to_rk(double x, int *ok);
void register_lotus_writer();
void register_biff2_writer();
void register_xlsx_writer();
void register_biff8_writer();

}  // namespace dcv
