// Worksheet reading core: the cell store, the choice of sheet and range, the
// name row, the column types, and the records.
//
// Every worksheet input is loaded once into the cell store: one entry per
// row of every sheet (the rows of a sheet are contiguous and include empty
// ones), each row an array of cells up to its last used column (an Office
// Open XML row keeps only the cells that hold something, see wks.h), texts
// kept once in the reader's arena.  The store grows geometrically.  Types are
// inferred from column evidence (bits 1 text, 2 date, 4 number, 8 time) in
// one sweep over the rows to be read.
#include <algorithm>
#include <cmath>

#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

enum { EV_TEXT = 1, EV_DATE = 2, EV_NUM = 4, EV_TIME = 8 };

const char *opt_text(td *t, int code) {
  int slot = code <= 15 ? code : code - 48;
  if (slot < 0 || slot > 63 || !t->opt_is_str[slot]) return nullptr;
  return t->opt_str[slot];
}

void set_sheet_info(td *t, wks_reader *r, int sheet) {
  t->sheet_numb = sheet + 1;
  if (r && sheet >= 0 && static_cast<size_t>(sheet) < r->sheets.size() && r->sheets[sheet].has_name)
    t->sheet_name = r->sheets[sheet].name;
  else
    t->sheet_name = "Sheet" + std::to_string(sheet + 1);
}

// First and last data rows of the current sheet, by the range.
void data_rows(td *t, const sheet_entry &sh, int *first, int *last, int *last_ev) {
  wks_env &w = wks_of(t);
  *first = w.range_set ? w.r1 : w.bottom_first >= 0 ? w.bottom_first : sh.first_row;
  int sheet_last = sh.nrows - 1;
  if (w.range_set && w.r2 >= 0 && w.r2 != 65535) *last = w.r2;
  else *last = sheet_last;
  *last_ev = std::min(*last, sheet_last);
}

const stored_row *row_at(wks_reader *r, const sheet_entry &sh, int row) {
  if (row < 0 || row >= sh.nrows) return nullptr;
  size_t i = static_cast<size_t>(sh.first_index) + static_cast<size_t>(row);
  return i < r->store.size() ? &r->store[i] : nullptr;
}

void flush_row(wks_reader *r, sheet_entry &sh, int row, std::vector<stored_cell> &cells, int nvalues,
               bool last) {
  size_t i = static_cast<size_t>(sh.first_index) + static_cast<size_t>(row);
  if (i >= r->store.size()) r->store.resize(std::max(i + 1, r->store.size() * 2));
  stored_row &sr = r->store[i];
  sr.row = row;
  if (last) sr.flags |= 1;
  if (cells.empty()) return;
  int n = static_cast<int>(cells.size());
  if (sr.cells && sr.ncells > 0) {  // cells of a row met twice: merge
    int m = std::max(n, sr.ncells);
    auto *merged = reinterpret_cast<stored_cell *>(r->arena.alloc(sizeof(stored_cell) * static_cast<size_t>(m)));
    memset(merged, 0, sizeof(stored_cell) * static_cast<size_t>(m));
    memcpy(merged, sr.cells, sizeof(stored_cell) * static_cast<size_t>(sr.ncells));
    for (int c = 0; c < n; c++)
      if (cells[static_cast<size_t>(c)].content || cells[static_cast<size_t>(c)].flags) merged[c] = cells[static_cast<size_t>(c)];
    sr.cells = merged;
    sr.ncells = m;
  } else {
    sr.cells = reinterpret_cast<stored_cell *>(r->arena.alloc(sizeof(stored_cell) * static_cast<size_t>(n)));
    memcpy(sr.cells, cells.data(), sizeof(stored_cell) * static_cast<size_t>(n));
    sr.ncells = n;
  }
  sr.nvalues += nvalues;
  if (sr.ncells > r->max_cols) r->max_cols = sr.ncells;
}

// The choices read mode 0 adds: a named range "DATA" is the range when none
// is set, and the search from the bottom finds the last block of rows that
// follows an empty row.
void stream_choices(td *t, wks_reader *r) {
  wks_env &w = wks_of(t);
  if (!w.range_set)
    for (const named_range &nr : r->ranges)
      if (nr.name == "DATA") {
        set_wks_range(t, nr.first_row, nr.first_col, nr.last_row, nr.last_col);
        if (nr.first_sheet >= 0 && static_cast<size_t>(nr.first_sheet) < r->sheets.size()) w.cur_sheet = nr.first_sheet;
        break;
      }
  if (w.from_bottom <= 0 || w.cur_sheet < 0 || static_cast<size_t>(w.cur_sheet) >= r->sheets.size()) return;
  const sheet_entry &sh = r->sheets[static_cast<size_t>(w.cur_sheet)];
  int first = w.range_set ? w.r1 : sh.first_row;
  int n = w.from_bottom, m = -1;
  std::vector<int> cells;
  for (int k = 0; first + k < sh.nrows; k++) {
    if (k >= n) {
      m = n;
      break;
    }
    const stored_row *sr = row_at(r, sh, first + k);
    int c = sr ? sr->nvalues : 0;
    cells.push_back(c);
    if (c) m = k;
  }
  if (m < 0) return;
  int j = m - 1;
  while (j >= 0 && cells[static_cast<size_t>(j)] == 0) j--;
  while (j >= 0 && cells[static_cast<size_t>(j)] > 0) j--;
  if (j > 0) {
    w.bottom_first = first + j + 1;
    w.first_data_row = w.bottom_first;
  }
}

}  // namespace

int wks_is_numeric_NA(td *t, const char *text) {
  if (strcmp(text, ".") == 0) return 1;
  const char *na = opt_text(t, 98);
  return na && *na && strcmpi(text, na) == 0;
}

int build_cell_store(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (w.preselected) {
    w.sheet_selected = 1;
    w.cur_sheet = w.preselected;
    w.preselected = 0;
  }
  r->sheets.assign(static_cast<size_t>(std::max(1, r->nsheets)), sheet_entry());
  r->store.clear();
  r->store.reserve(4096);
  int open_sheet = -1, cur_row = -1, nvalues = 0, used = 0;
  std::vector<stored_cell> cells;
  static thread_local std::vector<char> text(32769);
  auto close_row = [&](bool last) {
    if (open_sheet < 0 || cur_row < 0) return;
    sheet_entry &sh = r->sheets[static_cast<size_t>(open_sheet)];
    if (!cells.empty() || last) flush_row(r, sh, cur_row, cells, nvalues, last);
    if (!cells.empty()) {
      sh.nrows = std::max(sh.nrows, cur_row + 1);
      sh.last_index = sh.first_index + sh.nrows - 1;
      used = std::max(used, sh.last_index + 1);
    }
    cells.clear();
    nvalues = 0;
  };
  for (;;) {
    if (r->next(r) != 0) return -1;
    if (r->kind == WK_EOF) break;
    if (!r->is_cell || r->kind == WK_BLANK) {
      if (!(r->is_cell && r->kind == WK_BLANK)) continue;
    }
    // The store is indexed by sheet and row: neither may be negative.
    if (r->sheet < 0 || r->row < 0 || r->col < 0)
      Put_err(t, "Error reading worksheet - corrupted file (a cell outside any sheet)", nullptr);
    if (r->sheet != open_sheet || r->row != cur_row) {
      if (r->sheet < open_sheet) continue;
      close_row(false);
      if (r->sheet != open_sheet) {
        if (r->sheet >= static_cast<int>(r->sheets.size())) r->sheets.resize(static_cast<size_t>(r->sheet) + 1);
        if (open_sheet >= 0 && r->sheets[static_cast<size_t>(open_sheet)].nrows > 0) {
          sheet_entry &prev = r->sheets[static_cast<size_t>(open_sheet)];
          size_t li = static_cast<size_t>(prev.last_index);
          if (li < r->store.size()) r->store[li].flags |= 1;
        }
        open_sheet = r->sheet;
        sheet_entry &sh = r->sheets[static_cast<size_t>(open_sheet)];
        sh.first_index = used;
        sh.first_row = r->row;
        sh.name = r->cur_sheet_name;
        sh.has_name = r->has_sheet_name;
      }
      cur_row = r->row;
    }
    if (r->kind == WK_BLANK) {
      // a blank cell carries only its format (dates show through in evidence)
      r->fmt(r);
      if (static_cast<int>(cells.size()) <= r->col) cells.resize(static_cast<size_t>(r->col) + 1, stored_cell{});
      stored_cell &c = cells[static_cast<size_t>(r->col)];
      if (!c.content) c.fkind = static_cast<uint8_t>(r->fkind), c.dec = static_cast<uint8_t>(r->dec), c.flags = static_cast<uint8_t>(r->fflags);
      continue;
    }
    r->fmt(r);
    if (static_cast<int>(cells.size()) <= r->col) cells.resize(static_cast<size_t>(r->col) + 1, stored_cell{});
    stored_cell c{};
    c.fkind = static_cast<uint8_t>(r->fkind);
    c.dec = static_cast<uint8_t>(r->dec);
    c.flags = static_cast<uint8_t>(r->fflags);
    sheet_entry &sh = r->sheets[static_cast<size_t>(open_sheet)];
    if (sh.widths.size() <= static_cast<size_t>(r->col)) sh.widths.resize(static_cast<size_t>(r->col) + 1, 0);
    if (r->kind == WK_LABEL || r->kind == WK_FSTRING) {
      int got = r->read(r, WANT_TEXT, text.data(), 32768);
      if (got < -1) return -1;
      size_t n = got > 0 ? strlen(text.data()) : 0;
      if (n) {
        c.content = 1;
        c.text = r->arena.dup(text.data(), n);
        c.len = static_cast<uint32_t>(n);
        uint16_t &wd = sh.widths[static_cast<size_t>(r->col)];
        if (n > wd) wd = static_cast<uint16_t>(std::min<size_t>(n, 65535));
        nvalues++;
      }
    } else {
      double x;
      int got = r->read(r, WANT_NUMBER, &x, 8);
      if (r->cell_error) c.flags |= FF_ERROR;
      if (got == 2) {
        if (r->date1904 && (c.flags & (FF_DATE | FF_TIME))) x += 1462;
        else if (r->file_kind == 3 && (c.flags & FF_DATE)) x = excel_serial_to_day(x);
        c.content = 2;
        c.num = x;
        if (t->wks_read_mode != 2) {
          int n = really_coerce_to_string(t, x, text.data(), 255, c.fkind, c.dec, c.flags);
          c.text = r->arena.dup(text.data(), static_cast<size_t>(n));
          c.len = static_cast<uint32_t>(n);
          uint16_t &wd = sh.widths[static_cast<size_t>(r->col)];
          if (n > wd) wd = static_cast<uint16_t>(n);
        }
        nvalues++;
      } else if (got == 1 && r->kind == WK_FORMULA) {
        // a Lotus formula may deliver text when a number is not its value
      } else if (!r->cell_error && !(c.flags & FF_ERROR)) {
        if (cells[static_cast<size_t>(r->col)].content) continue;  // a formula's STRING follows
      }
    }
    cells[static_cast<size_t>(r->col)] = c;
  }
  close_row(true);
  r->store.resize(static_cast<size_t>(used));
  r->store.shrink_to_fit();
  if (open_sheet >= 0) {
    sheet_entry &sh = r->sheets[static_cast<size_t>(open_sheet)];
    if (sh.nrows > 0 && static_cast<size_t>(sh.last_index) < r->store.size())
      r->store[static_cast<size_t>(sh.last_index)].flags |= 1;
  }
  // formats that name their sheets in records of their own (Lotus release 3/4)
  for (size_t i = 0; i < r->sheets.size() && i < r->sheet_names.size(); i++)
    if (!r->sheets[i].has_name && !r->sheet_names[i].empty()) {
      r->sheets[i].name = r->sheet_names[i];
      r->sheets[i].has_name = true;
    }
  if (opt_int(t, 9) == 1) {
    std::vector<sheet_entry> keep;
    for (auto &sh : r->sheets)
      if (sh.has_name || sh.nrows > 0) keep.push_back(std::move(sh));
    r->sheets = std::move(keep);
  }
  r->nsheets = static_cast<int>(r->sheets.size());
  return 0;
}

int open_worksheet_file(td *t, const char *path) {
  wks_env &w = wks_of(t);
  close_worksheet(w.rd);
  std::unique_ptr<wks_reader> rd;
  // A failure that left no message of its own is named by the file.
  auto failed = [&]() {
    if (!t->msg_buf[0] || t->msg != t->msg_buf) set_msg(t, "Error Reading Worksheet File: %s", path);
    return -1;
  };
  if (!open_worksheet(t, rd, path)) return failed();
  w.rd = std::move(rd);
  wks_reader *r = w.rd.get();
  w.records_read = 0;
  if (r->file_kind == 6) {
    if (w.preselected) w.sheet_selected = 1, w.cur_sheet = w.preselected, w.preselected = 0;
    bool any = false;
    for (auto &row : r->store) any |= row.nvalues > 0;
    if (!any) Put_err(t, "Worksheet is empty", nullptr);
    if (!w.sheet_selected) {
      for (size_t s = 0; s < r->sheets.size(); s++)
        if (r->sheets[s].nrows > 0) {
          w.cur_sheet = static_cast<int>(s);
          break;
        }
    }
    w.first_data_row = r->sheets[static_cast<size_t>(w.cur_sheet)].first_row;
    w.data_start_sheet = w.cur_sheet;
    return 0;
  }
  r->collect_ranges = r->collect_names = 1;
  r->ignore_errors = 1;
  for (;;) {
    if (r->next(r) != 0) return failed();
    if (r->kind == WK_EOF) Put_err(t, "Worksheet is empty", nullptr);
    if (r->is_cell && r->kind != WK_BLANK) break;
  }
  if (!w.sheet_selected) w.cur_sheet = r->sheet;
  push_back(r);
  w.saved_pos = wks_tell(r);
  mark_data_start(t, r);
  w.first_data_row = r->row;
  w.data_start_sheet = r->sheet;
  if (t->wks_read_mode != 0) {
    if (build_cell_store(t) != 0) return failed();
    if (w.cur_sheet >= static_cast<int>(r->sheets.size())) w.cur_sheet = 0;
  }
  return 0;
}

// ---------------------------------------------------------------- dictionary

int get_wdbdict(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (!r) return -1;
  w.bottom_first = -1;
  w.streaming = t->wks_read_mode == 0 && r->file_kind != 6 && r->s;
  if (w.streaming) return get_wdbdict_stream(t);
  if (t->wks_read_mode == 0) stream_choices(t, r);
  if (w.cur_sheet < 0 || static_cast<size_t>(w.cur_sheet) >= r->sheets.size()) return -1;
  sheet_entry &sh = r->sheets[static_cast<size_t>(w.cur_sheet)];
  int fd, ld, lev;
  data_rows(t, sh, &fd, &ld, &lev);
  // leading rows without values are never data
  int fv = fd;
  while (fv <= lev) {
    const stored_row *sr = row_at(r, sh, fv);
    if (sr && sr->nvalues > 0) break;
    fv++;
  }
  if (fv > lev) fv = fd;
  t->fp.n_cases = ld - fv + 1;
  if (w.range_set) {
    ld += fv - fd;
    lev = std::min(ld, sh.nrows - 1);
  }
  int c_lo = w.range_set ? w.c1 : 0;
  int c_hi = w.range_set ? w.c2 : std::max(r->max_cols - 1, 0);
  int ncol = std::max(c_hi + 1, 1);
  w.ev_cols = ncol;
  w.evidence.assign(static_cast<size_t>(ncol) * 5, 0);
  uint8_t *ev0 = w.evidence.data(), *ev1 = ev0 + ncol, *ev2 = ev1 + ncol, *ev3 = ev2 + ncol, *ev4 = ev3 + ncol;
  int nrows_seen = 0;
  int only = fv == lev;
  for (int row = fv; row <= lev; row++) {
    const stored_row *sr = row_at(r, sh, row);
    if (sr && sr->cells) {
      int hi = std::min(sr->ncells - 1, c_hi);
      for (int c = c_lo; c <= hi; c++) {
        const stored_cell &cl = row_cell_or_empty(sr, c);
        uint8_t b = 0;
        bool dt = cl.flags & (FF_DATE | FF_TIME);
        auto set_dec = [&]() {
          if (cl.fkind != FK_GENERAL && cl.dec != 255 && !ev4[c]) ev4[c] = static_cast<uint8_t>(cl.dec > 16 ? 32 : 16 + cl.dec);
        };
        if (cl.fkind == FK_TEXT && cl.content) {
          b = EV_TEXT;
        } else if (cl.content == 2 || cl.content == 0) {
          if (cl.flags & FF_DATE) b |= EV_DATE;
          if (cl.flags & FF_TIME) b |= EV_TIME;
          if (cl.content == 2) {
            b |= EV_NUM;
            if (!dt) set_dec();
          }
        } else if (wks_is_numeric_NA(t, cl.text)) {
          if (cl.flags & FF_DATE) b |= EV_DATE;
          if (cl.flags & FF_TIME) b |= EV_TIME;
          if (!dt) {
            if (cl.fkind == FK_GENERAL) b |= EV_NUM;
            else set_dec();
          }
        } else {
          b = EV_TEXT;
        }
        ev0[c] |= b;
        if (nrows_seen > 0 || only) ev1[c] |= b;
      }
    }
    nrows_seen++;
    if (nrows_seen == 1) memcpy(ev2, ev0, static_cast<size_t>(ncol));
    if (nrows_seen == 2) memcpy(ev3, ev1, static_cast<size_t>(ncol));
  }
  // names mode
  int mode = w.names_mode;
  if (mode == 0) {
    mode = 1;
    for (int c = c_lo; c < ncol; c++)
      if (ev2[c] == EV_TEXT && (ev3[c] & ~EV_TEXT)) mode = 4;
  }
  w.names_mode = mode;
  std::vector<std::string> names(static_cast<size_t>(ncol));
  std::vector<std::string> labels(static_cast<size_t>(ncol));
  std::vector<char> made(static_cast<size_t>(ncol), 0), named(static_cast<size_t>(ncol), 0);
  if (mode == 2 || mode == 4) {
    int nr = mode == 2 ? w.name_row : fv;
    w.name_row_index = sh.first_index + nr;
    const stored_row *sr = row_at(r, sh, nr);
    int hi = sr ? std::min(sr->ncells - 1, c_hi) : -1;
    for (int c = c_lo; c <= hi; c++) {
      const stored_cell &cl = row_cell_or_empty(sr, c);
      std::string nm;
      if (cl.content == 1) {
        const char *p = cl.text;
        while (*p == ' ') p++;
        nm.assign(p, std::min<size_t>(strlen(p), 256));
      } else if (cl.content == 2) {
        char b[64];
        snprintf(b, sizeof b, "%-.18g", cl.num);
        nm = b;
      } else {
        nm = "Col" + std::to_string(c + 1);
        made[static_cast<size_t>(c)] = 1;
      }
      if (opt_int(t, 8) && !made[static_cast<size_t>(c)]) {
        size_t k = nm.find(" -");
        if (k != std::string::npos) {
          std::string lab = nm.substr(k + 2);
          size_t s = lab.find_first_not_of(' ');
          labels[static_cast<size_t>(c)] = s == std::string::npos ? "" : lab.substr(s);
          nm.erase(k);
        }
      }
      while (!nm.empty() && nm.back() == ' ') nm.pop_back();
      names[static_cast<size_t>(c)] = nm;
      named[static_cast<size_t>(c)] = 1;
    }
  }
  const uint8_t *use = mode == 1 ? ev0 : ev1;
  int last_ev = -1;
  for (int c = 0; c < ncol; c++)
    if (ev0[c]) last_ev = c;
  int top = std::min(c_hi, last_ev + 1);
  if (w.keep_empty) top = std::max(top, std::min(c_hi, ncol - 1));
  struct col_var { int col, stype, width, dec, made; };
  std::vector<col_var> vars;
  for (int c = c_lo; c <= top && c < ncol; c++) {
    uint8_t e = use[c];
    bool has_name = named[static_cast<size_t>(c)] && !made[static_cast<size_t>(c)];
    bool qualifies = e || has_name || (w.keep_empty && c != top);
    if (!qualifies) continue;
    col_var v{c, 0, 0, -1, 0};
    if (names[static_cast<size_t>(c)].empty() || !named[static_cast<size_t>(c)]) {
      if (!named[static_cast<size_t>(c)]) {
        names[static_cast<size_t>(c)] = "C" + std::to_string(c + 1);
        made[static_cast<size_t>(c)] = 1;
      }
    }
    v.made = made[static_cast<size_t>(c)];
    if (e & EV_TEXT) v.stype = 1;
    else if (e & (EV_DATE | EV_TIME)) v.stype = (e & EV_DATE) && (e & EV_TIME) ? 9 : (e & EV_DATE) ? 7 : 8;
    else if (e & EV_NUM) {
      v.stype = 5;
      if (ev4[c] > 15) v.dec = ev4[c] - 16;
    } else if (w.keep_empty) v.stype = 1;
    else if (!v.made) v.stype = 5;
    else continue;
    int width = c < 256 && r->colw[c] >= 2 ? r->colw[c] + 1 : r->def_width;
    if (v.stype == 1) {
      if (static_cast<size_t>(c) < sh.widths.size() && sh.widths[static_cast<size_t>(c)]) width = sh.widths[static_cast<size_t>(c)];
      if (width < w.min_str_width) width = w.min_str_width;
    }
    v.width = width;
    vars.push_back(v);
  }
  if (vars.empty()) return -1;
  allocdict(t, static_cast<int>(vars.size()));
  dict_var *dv = t->fp.dict;
  for (auto &v : vars) {
    std::string &nm = names[static_cast<size_t>(v.col)];
    snprintf(dv->name, sizeof dv->name, "%s", nm.c_str());
    dv->name_len = static_cast<uint16_t>(strlen(dv->name));
    dv->stype = static_cast<uint16_t>(v.stype);
    dv->selected = 1;
    dv->in_pos = static_cast<uint32_t>(v.col);
    dv->in_width = dv->print_width = static_cast<uint16_t>(v.width > 32767 ? 32767 : v.width);
    dv->decimals = static_cast<int8_t>(v.dec);
    if (v.made) dv->flags |= 1;
    if (!labels[static_cast<size_t>(v.col)].empty()) dv->label = Pool_strdup(t, labels[static_cast<size_t>(v.col)].c_str());
    dv = dv->next;
  }
  // read position
  w.stream_row = mode == 4 ? fv + 1 : fv;
  w.first_data_row = fv;
  w.saved_row = ld;  // last row to read
  w.dict_sheet = w.cur_sheet;
  w.dict_last = ld;
  r->read_pos = static_cast<unsigned>(sh.first_index + w.stream_row);
  r->last_read = static_cast<unsigned>(sh.first_index + std::max(ld, 0));
  w.names_mode_saved = mode;
  w.records_read = 0;
  set_sheet_info(t, r, w.cur_sheet);
  // Mode 2: numbers of a string column are turned into text once.
  if (t->wks_read_mode == 2) {
    dv = t->fp.dict;
    for (; dv; dv = dv->next) {
      if (dv->stype != 1) continue;
      int c = static_cast<int>(dv->in_pos);
      if (!(use[c] & (EV_NUM | EV_DATE | EV_TIME))) continue;
      char buf[260];
      for (int row = fv; row <= lev; row++) {
        const stored_row *sr = row_at(r, sh, row);
        stored_cell *cl = row_cell(sr, c);
        if (!cl || cl->content != 2 || cl->text) continue;
        int n = coerce_to_string_from_cell(t, cl, buf, 255);
        cl->text = r->arena.dup(buf, static_cast<size_t>(n));
        cl->len = static_cast<uint32_t>(n);
        if (n > dv->print_width) dv->in_width = dv->print_width = static_cast<uint16_t>(n);
      }
    }
  }
  return 0;
}

// ---------------------------------------------------------------- records

namespace {

// Fills the record from one stored row; answers the number of variables found.
int fill_record(td *t, wks_reader *r, const stored_row *sr) {
  int found = 0;
  char buf[260];
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    char *slot = t->fp.rec + v->offset;
    v->miss = 1;
    if (v->stype == 1) slot[0] = 0;
    int c = static_cast<int>(v->in_pos);
    const stored_cell &cl = row_cell_or_empty(sr, c);
    if (!cl.content) continue;
    found++;
    if (v->stype == 1) {
      const char *s = cl.text;
      size_t n = cl.len;
      if (!s) {
        n = static_cast<size_t>(coerce_to_string_from_cell(t, &cl, buf, 255));
        s = buf;
      }
      size_t room = v->slot_width ? v->slot_width - 1u : 0u;
      if (n > room) n = room;
      if (n > v->print_width && v->print_width) n = v->print_width;
      memcpy(slot, s, n);
      slot[n] = 0;
      v->miss = 0;
    } else if (cl.content == 2) {
      if (cl.flags & FF_ERROR) continue;
      memcpy(slot, &cl.num, 8);
      v->miss = 0;
    } else {
      double x;
      if (smart_atof(t, cl.text, &x) == 0) {
        memcpy(slot, &x, 8);
        v->miss = 0;
      }
    }
  }
  (void)r;
  return found;
}

// Moves to the next sheet for stacked reading; false when none follows.
bool next_sheet(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (!opt_int(t, 97) || w.cur_sheet + 1 >= static_cast<int>(r->sheets.size())) return false;
  w.cur_sheet++;
  sheet_entry &sh = r->sheets[static_cast<size_t>(w.cur_sheet)];
  int fd, ld, lev;
  data_rows(t, sh, &fd, &ld, &lev);
  w.stream_row = w.names_mode_saved == 4 ? fd + 1 : fd;
  w.saved_row = ld;
  w.records_read = 0;
  set_sheet_info(t, r, w.cur_sheet);
  return true;
}

}  // namespace

int get_wksdb(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (!r) return -1;
  if (w.streaming) return get_wksdb_stream(t);
  for (;;) {
    sheet_entry &sh = r->sheets[static_cast<size_t>(w.cur_sheet)];
    if (w.names_mode_saved == 2 && w.stream_row == w.name_row) w.stream_row++;
    if (w.stream_row > w.saved_row) {
      if (next_sheet(t)) continue;
      return -1;
    }
    int row = w.stream_row++;
    if (w.range_set && row >= sh.nrows) {
      fill_record(t, r, nullptr);
      w.records_read++;
      return 0;
    }
    int found = fill_record(t, r, row_at(r, sh, row));
    if (w.range_set) {
      w.records_read++;
      return 0;
    }
    if (found) {
      w.records_read++;
      return 0;
    }
    if (!w.records_read) continue;
    if (w.ret_all_rows) return 0;
    int o6 = opt_int(t, 6);
    if (o6 == 1) continue;
    if (o6 == 2) return 0;
    w.stream_row = w.saved_row + 1;  // an empty row ends the sheet's data
  }
}

void wks_save_posn(td *t) {
  wks_env &w = wks_of(t);
  if (w.rd && w.rd->s) w.saved_pos = wks_tell(w.rd.get());
}

void wks_restore_posn(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (!r) return;
  if (w.streaming) {
    stream_restore(t);
    return;
  }
  // back to the first data row of the dictionary's sheet
  w.cur_sheet = w.dict_sheet;
  w.saved_row = w.dict_last;
  int fd = w.first_data_row;
  w.stream_row = w.names_mode_saved == 4 ? fd + 1 : fd;
  w.records_read = 0;
  set_sheet_info(t, r, w.cur_sheet);
}

void close_dcv_worksheet(td *t) {
  if (!t->wks) return;
  wks_env &w = *t->wks;
  close_worksheet(w.rd);
  w.streaming = 0;
  w.label_started = 0;
  w.col_vars.clear();
  w.from_bottom = 0;
  w.keep_empty = 0;
  w.first_data_row = 0;
  w.min_str_width = 0;
  w.names_mode = w.names_mode_set;
  init_wks_range(t);
}

void init_wks_range(td *t) {
  wks_env &w = wks_of(t);
  w.range_set = 0;
  w.r1 = w.c1 = 0;
  w.r2 = -1;
  w.c2 = 255;
  w.sheet_selected = 0;
  w.cur_sheet = 0;
  w.name_row_index = -1;
  w.names_mode = w.names_mode_set;
}

// ---------------------------------------------------------------- selection

int set_wks_range(td *t, int r1, int c1, int r2, int c2) {
  wks_env &w = wks_of(t);
  if (r1 == 0 && c1 == 0 && r2 < 0 && c2 < 0) return 0;
  w.range_set = 1;
  w.r1 = r1 < 0 ? 0 : r1;
  w.c1 = c1 < 0 ? 0 : c1;
  w.r2 = r2 < w.r1 ? 65535 : r2;
  w.c2 = c2 < w.c1 ? 255 : c2;
  return 0;
}

int set_wks_sheet(td *t, int sheet) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (!r) {
    if (sheet == 0) {
      w.sheet_selected = 0;
      w.preselected = 0;
      return -1;
    }
    w.preselected = sheet;
    return 0;
  }
  if (sheet < 0 || sheet >= static_cast<int>(r->sheets.size())) {
    w.sheet_selected = 0;
    return -1;
  }
  w.sheet_selected = 1;
  w.cur_sheet = sheet;
  w.names_mode = w.names_mode_set;
  set_sheet_info(t, r, sheet);
  return 0;
}

int set_wks_page_by_name(td *t, const char *name) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  if (!r || !name) return -1;
  for (size_t s = 0; s < r->sheets.size(); s++)
    if (r->sheets[s].has_name && strcmpi(r->sheets[s].name.c_str(), name) == 0) {
      set_wks_sheet(t, static_cast<int>(s));
      return 0;
    }
  return -1;
}

int parse_range_spec(td *t, const char *text) {
  wks_env &w = wks_of(t);
  std::string s = text;
  size_t bang = s.find('!');
  size_t colon = s.find(':');
  if (bang != std::string::npos && (colon == std::string::npos || bang < colon)) {
    std::string sheet = s.substr(0, bang);
    s = s.substr(bang + 1);
    if (!sheet.empty() && sheet.front() == '\'' && sheet.back() == '\'' && sheet.size() >= 2)
      sheet = sheet.substr(1, sheet.size() - 2);
    if (!sheet.empty() && isdigit(static_cast<unsigned char>(sheet[0]))) {
      if (set_wks_sheet(t, atoi(sheet.c_str()) - 1) != 0) return -1;
    } else if (set_wks_page_by_name(t, sheet.c_str()) != 0) {
      return -1;
    }
  }
  auto cell = [](const char *p, int *col, int *row) -> bool {
    int c = 0, n = 0;
    while (isalpha(static_cast<unsigned char>(p[n])) && n < 2) c = c * 26 + (toupper(static_cast<unsigned char>(p[n])) - 'A' + 1), n++;
    if (!n || !isdigit(static_cast<unsigned char>(p[n]))) return false;
    *col = c - 1;
    *row = atoi(p + n) - 1;
    return *row >= 0;
  };
  int c1, r1, c2 = -1, r2 = -1;
  colon = s.find(':');
  if (!cell(s.c_str(), &c1, &r1)) return -1;
  if (colon != std::string::npos) {
    std::string last = s.substr(colon + 1);
    size_t b2 = last.find('!');
    if (b2 != std::string::npos) last = last.substr(b2 + 1);
    if (!cell(last.c_str(), &c2, &r2)) return -1;
  }
  w.range_set = 0;
  return set_wks_range(t, r1, c1, r2, c2) == 0 ? 0 : -1;
}

int set_range_name(td *t, int index, const char *text, int by_index) {
  wks_env &w = wks_of(t);
  if (!by_index && text && strchr(text, ':')) return parse_range_spec(t, text);
  if (!by_index && text && strchr(text, '!')) return parse_range_spec(t, text);
  wks_reader *r = w.rd.get();
  if (!r) return -1;
  for (size_t i = 0; i < r->ranges.size(); i++) {
    const named_range &nr = r->ranges[i];
    if (by_index ? static_cast<int>(i) == index : (text && strcmpi(nr.name.c_str(), text) == 0)) {
      w.range_set = 0;
      set_wks_range(t, nr.first_row, nr.first_col, nr.last_row, nr.last_col);
      set_wks_sheet(t, nr.first_sheet);
      return 0;
    }
  }
  return -1;
}

// ---------------------------------------------------------------- column letters

int from_excel_col(const char *text, int *letters) {
  while (*text == ' ') text++;
  if (!isalpha(static_cast<unsigned char>(*text))) return -1;
  int c = 0, n = 0;
  while (n < 3 && isalpha(static_cast<unsigned char>(text[n]))) c = c * 26 + (toupper(static_cast<unsigned char>(text[n])) - 'A' + 1), n++;
  if (letters) *letters = n;
  return c - 1;
}

int to_excel_col(int col, char *out) {
  if (!out) return -1;
  int n;
  if (col < 26) {
    out[0] = static_cast<char>('A' + col);
    n = 1;
  } else if (col < 702) {
    out[0] = static_cast<char>('A' + col / 26 - 1);
    out[1] = static_cast<char>('A' + col % 26);
    n = 2;
  } else {
    int c = col - 702;
    out[0] = static_cast<char>('A' + c / 676);
    out[1] = static_cast<char>('A' + (c / 26) % 26);
    out[2] = static_cast<char>('A' + c % 26);
    n = 3;
  }
  out[n] = 0;
  return n;
}

int parse_excel_coord(const char *text, int *col, int *row) {
  int n;
  const char *p = text;
  while (*p == ' ') p++;
  int c = from_excel_col(p, &n);
  if (c < 0) return -1;
  *col = c;
  *row = atoi(p + n) - 1;
  return 0;
}

int make_cell(int col, int row, char *out) {
  char l[8];
  if (col < 0 || to_excel_col(col, l) < 1) {
    out[0] = 0;
    return 0;
  }
  return snprintf(out, 32, "%s%d", l, row);
}

}  // namespace dcv
