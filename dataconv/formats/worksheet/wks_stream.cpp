// Worksheet stream mode (read mode 0): the dictionary and the records are
// made while passing through the file's cells in file order, with no cell
// kept beyond the record being built.
//
// One pass gathers the column evidence (bounded to 512 rows) and the names,
// a second delivers the records.  Positions in the stream are marks: the
// stream offset of an item with the reader state it was read in (sheet,
// sheet name, Excel substream), so a return to a mark reads on as before.
// XLSX packages have no record stream and are read from the cell store.
#include <algorithm>

#include "formats/worksheet/wks.h"

namespace dcv {

namespace {

enum { EV_TEXT = 1, EV_DATE = 2, EV_NUM = 4, EV_TIME = 8 };

stream_mark mark_here(wks_reader *r) {
  stream_mark m;
  m.pos = wks_tell(r);
  m.sheet = r->sheet;
  m.has_name = r->has_sheet_name;
  m.name = r->cur_sheet_name;
  m.substream = biff_substream(r);
  m.valid = true;
  return m;
}

[[noreturn]] void read_failed(td *t, const char *text) { Put_err(t, text, nullptr); }

// Reads past the cells of a row; the first item that is not one of them comes again.
void chewline(td *t, wks_reader *r, int row) {
  for (;;) {
    if (r->next(r) != 0) read_failed(t, "error reading worksheet file");
    if (r->kind == WK_EOF || !r->is_cell || r->row != row) {
      push_back(r);
      return;
    }
  }
}

int next_item(td *t, wks_reader *r, const char *failure) {
  if (r->next(r) != 0) read_failed(t, failure);
  return r->kind;
}

bool in_cols(const wks_env &w, int col) { return !w.range_set || (col >= w.c1 && col <= w.c2); }

// Evidence of the current cell, by its kind and format.
uint8_t cell_evidence(wks_reader *r, uint8_t *dec_entry) {
  char text[300];
  bool by_format = false;
  if (r->kind == WK_LABEL || r->kind == WK_FSTRING) {
    if (r->read(r, WANT_TEXT, text, 255) > 0 && text[0] == '.') by_format = true;
    else return EV_TEXT;
  } else if (r->kind == WK_NUMBER || r->kind == WK_INTEGER) {
    by_format = true;
  } else if (r->kind == WK_FORMULA) {
    by_format = check_form(r) == 2;
  }
  if (!by_format) return 0;
  r->fmt(r);
  if (r->fkind == FK_TEXT) return EV_TEXT;
  if (r->fflags & (FF_DATE | FF_TIME)) return static_cast<uint8_t>(((r->fflags & FF_DATE) ? EV_DATE : 0) | ((r->fflags & FF_TIME) ? EV_TIME : 0));
  if (r->fkind != FK_GENERAL && r->dec >= 0 && !*dec_entry) *dec_entry = static_cast<uint8_t>(r->dec > 16 ? 32 : 16 + r->dec);
  return EV_NUM;
}

// The search from the bottom: the data start after the last empty row among
// the first n rows below the first cell.
void bottom_search(td *t, wks_reader *r, int sheet, int first_row) {
  wks_env &w = wks_of(t);
  int n = w.from_bottom;
  std::vector<stream_mark> pos(static_cast<size_t>(n) + 1);
  std::vector<int> count(static_cast<size_t>(n) + 1, 0);
  int last_row = -1, m = -1;
  for (;;) {
    int kind = next_item(t, r, "Error reading worksheet");
    if (kind == WK_EOF || (r->is_cell && r->sheet != sheet)) {
      push_back(r);
      m = last_row >= 0 ? last_row - first_row : -1;
      break;
    }
    if (!r->is_cell || !in_cols(w, r->col)) continue;
    if (r->row > last_row) {
      int k = r->row - first_row;
      if (k >= n) {
        m = n;
        break;
      }
      push_back(r);
      pos[static_cast<size_t>(k)] = mark_here(r);
      last_row = r->row;
      next_item(t, r, "Error reading worksheet");
    }
    count[static_cast<size_t>(r->row - first_row)]++;
  }
  if (m > 0) {
    int j = m - 1;
    while (j >= 0 && count[static_cast<size_t>(j)] == 0) j--;
    while (j >= 0 && count[static_cast<size_t>(j)] > 0) j--;
    if (j > 0 && pos[static_cast<size_t>(j) + 1].valid) {
      w.data_mark = pos[static_cast<size_t>(j) + 1];
      w.first_data_row = first_row + j + 1;
    }
  }
  goto_mark(r, w.data_mark);
}

}  // namespace

void goto_mark(wks_reader *r, const stream_mark &m) {
  wks_seek(r, m.pos);
  r->sheet = m.sheet;
  r->has_sheet_name = m.has_name;
  r->cur_sheet_name = m.name;
  biff_set_substream(r, m.substream);
}

void mark_data_start(td *t, wks_reader *r) { wks_of(t).open_mark = mark_here(r); }

int get_wdbdict_stream(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  std::vector<dict_var *> &cols = w.col_vars;
  cols.assign(256, nullptr);
  if (!w.sheet_selected) w.cur_sheet = w.data_start_sheet;
  if (!w.range_set)
    for (const named_range &nr : r->ranges)
      if (nr.name == "DATA") {
        set_wks_range(t, nr.first_row, nr.first_col, nr.last_row, nr.last_col);
        break;
      }
  goto_mark(r, w.open_mark);
  // the first non-blank cell of the sheet and range
  for (;;) {
    int kind = next_item(t, r, "fsheet");
    if (kind == WK_EOF || (r->is_cell && r->sheet > w.cur_sheet))
      Put_err(t, "No cells found in file or selected range", nullptr);
    if (!r->is_cell || kind == WK_BLANK || r->sheet < w.cur_sheet) continue;
    if (w.range_set && (r->row < w.r1 || r->row > (w.r2 < 0 ? 65535 : w.r2) || !in_cols(w, r->col))) continue;
    break;
  }
  push_back(r);
  w.data_start_sheet = r->sheet;
  w.first_data_row = r->row;
  w.data_mark = w.names_mode == 2 ? w.open_mark : mark_here(r);
  t->fp.n_cases = w.range_set && w.r2 != 65535 && w.r2 >= 0 ? w.r2 - w.r1 + 1 : std::max(r->nrows - 1, 0);
  if (w.from_bottom > 0) bottom_search(t, r, w.data_start_sheet, w.first_data_row);
  // evidence
  std::vector<uint8_t> ev(256 * 5, 0);
  uint8_t *ev0 = ev.data(), *ev1 = ev0 + 256, *ev2 = ev1 + 256, *ev3 = ev2 + 256, *ev4 = ev3 + 256;
  goto_mark(r, w.data_mark);
  int first = w.first_data_row, cur = -1, rows_ended = 0;
  auto end_row = [&]() {
    rows_ended++;
    if (rows_ended == 1) {
      memcpy(ev2, ev0, 256);
      bool all_text = true;
      for (int c = 0; c < 256; c++) all_text &= ev0[c] == 0 || ev0[c] == EV_TEXT;
      if (all_text) memset(ev0, 0, 256);
    } else if (rows_ended == 2) {
      memcpy(ev3, ev1, 256);
    }
  };
  for (;;) {
    if (r->next(r) != 0) break;
    if (r->kind == WK_EOF) break;
    if (!r->is_cell) continue;
    if (r->sheet > w.data_start_sheet) break;
    if (r->sheet < w.data_start_sheet || r->row < first) continue;
    if (!in_cols(w, r->col)) continue;
    if (r->col >= 256) break;
    if (r->row - first > 511) break;
    if (rows_ended >= 2 && r->row - first > 16) {
      bool settled = true;
      for (int c = 0; c < 256; c++) settled &= !ev2[c] || ev0[c];
      if (settled) break;
    }
    if (cur >= 0 && r->row != cur) {
      for (int k = cur; k < r->row && rows_ended < 2; k++) end_row();
    }
    cur = r->row;
    if (r->kind == WK_BLANK) continue;
    uint8_t b = cell_evidence(r, &ev4[r->col]);
    if (!b) continue;
    if (!ev0[r->col]) ev0[r->col] = b;
    if (rows_ended < 2) ev1[r->col] = b;  // the latest evidence, up to the end of the second row
  }
  if (rows_ended == 0 && cur >= 0) {
    memcpy(ev2, ev0, 256);
    memcpy(ev1, ev0, 256);  // a single row is its own evidence
  }
  if (rows_ended == 1) memcpy(ev3, ev1, 256);
  // names mode
  int mode = w.names_mode;
  if (mode == 0) {
    mode = 1;
    for (int c = 0; c < 256; c++)
      if (ev2[c] == EV_TEXT && (ev3[c] & ~EV_TEXT)) mode = 4;
  }
  w.names_mode = mode;
  std::vector<std::string> names(256);
  std::vector<char> named(256, 0);
  if (mode == 2 || mode == 4) {
    int name_row = mode == 2 ? w.name_row : w.first_data_row;
    goto_mark(r, mode == 2 ? w.open_mark : w.data_mark);
    char text[300];
    for (;;) {
      if (r->next(r) != 0 || r->kind == WK_EOF) break;
      if (!r->is_cell || r->sheet != w.data_start_sheet || r->row < name_row) continue;
      if (r->row > name_row) break;
      if (!in_cols(w, r->col) || r->kind == WK_BLANK || r->col >= 256) continue;
      if (r->kind == WK_FORMULA && check_form(r) != 2) continue;
      if (r->read(r, WANT_TEXT, text, 255) <= 0) continue;
      const char *p = text;
      while (*p == ' ') p++;
      std::string nm(p, std::min<size_t>(strlen(p), 256));
      while (!nm.empty() && nm.back() == ' ') nm.pop_back();
      names[static_cast<size_t>(r->col)] = nm;
      named[static_cast<size_t>(r->col)] = 1;
    }
  }
  const uint8_t *use = mode == 1 ? ev0 : ev1;
  int last_ev = -1;
  for (int c = 0; c < 256; c++)
    if (ev0[c]) last_ev = c;
  int c_lo = w.range_set ? w.c1 : 0, c_hi = w.range_set ? std::min(w.c2, 255) : 255;
  int top = std::min(c_hi, last_ev + 1);
  struct col_var { int col, stype, width, dec, made; };
  std::vector<col_var> vars;
  for (int c = c_lo; c <= top; c++) {
    uint8_t e = use[c];
    bool has_name = named[static_cast<size_t>(c)];
    if (!e && !has_name && !(w.keep_empty && c != top)) continue;
    col_var v{c, 0, 0, -1, 0};
    if (!has_name) names[static_cast<size_t>(c)] = "C" + std::to_string(c + 1), v.made = 1;
    if (e & EV_TEXT) v.stype = 1;
    else if (e & (EV_DATE | EV_TIME)) v.stype = (e & EV_DATE) && (e & EV_TIME) ? 9 : (e & EV_DATE) ? 7 : 8;
    else if (e & EV_NUM) {
      v.stype = 5;
      if (ev4[c] > 15) v.dec = ev4[c] - 16;
    } else if (w.keep_empty) v.stype = 1;
    else if (!v.made) v.stype = 5;
    else continue;
    v.width = r->colw[c] >= 2 ? r->colw[c] + 1 : r->def_width;
    if (v.stype == 1 && v.width < w.min_str_width) v.width = w.min_str_width;
    vars.push_back(v);
  }
  if (vars.empty()) return -1;
  allocdict(t, static_cast<int>(vars.size()));
  dict_var *dv = t->fp.dict;
  for (auto &v : vars) {
    snprintf(dv->name, sizeof dv->name, "%s", names[static_cast<size_t>(v.col)].c_str());
    dv->name_len = static_cast<uint16_t>(strlen(dv->name));
    dv->stype = static_cast<uint16_t>(v.stype);
    dv->selected = 1;
    dv->in_pos = static_cast<uint32_t>(v.col);
    dv->in_width = dv->print_width = static_cast<uint16_t>(v.width);
    dv->decimals = static_cast<int8_t>(v.dec);
    if (v.made) dv->flags |= 1;
    cols[static_cast<size_t>(v.col)] = dv;
    dv = dv->next;
  }
  goto_mark(r, w.data_mark);
  w.stream_row = (w.range_set ? w.r1 : w.first_data_row) + (mode == 4 ? 1 : 0);
  w.names_mode_saved = mode;
  w.records_read = 0;
  w.dict_sheet = w.cur_sheet = w.data_start_sheet;
  t->sheet_numb = w.cur_sheet + 1;
  t->sheet_name = r->has_sheet_name ? r->cur_sheet_name : "Sheet" + std::to_string(w.cur_sheet + 1);
  return 0;
}

int get_wksdb_stream(td *t) {
  wks_env &w = wks_of(t);
  wks_reader *r = w.rd.get();
  int found = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    v->miss = 1;
    if (v->selected && v->stype == 1) t->fp.rec[v->offset] = 0;
  }
  int last = w.range_set && w.r2 >= 0 && w.r2 != 65535 ? w.r2 : -1;
  auto done = [&]() {
    if (found) w.records_read++;
    return found ? 0 : -1;
  };
  for (;;) {
    if (r->next(r) != 0) Put_err(t, "error reading worksheet file", nullptr);
    if (r->kind == WK_EOF) {
      push_back(r);
      if (last >= 0 && w.stream_row <= last) {
        w.stream_row++;
        return 0;
      }
      return done();
    }
    if (!r->is_cell) continue;
    if (r->sheet != w.data_start_sheet) {
      if (r->sheet < w.data_start_sheet) continue;
      push_back(r);
      return done();
    }
    if (r->row < w.stream_row && !(w.names_mode_saved == 2 && r->row == w.name_row)) continue;
    if (w.names_mode_saved == 2 && r->row == w.name_row && w.stream_row == w.name_row) {
      chewline(t, r, w.name_row);
      w.stream_row++;
      continue;
    }
    if (r->row < w.stream_row) continue;
    if (w.range_set) {
      if (!in_cols(w, r->col)) continue;
      if (last >= 0 && r->row > last) {
        push_back(r);
        return done();
      }
      if (r->row > w.stream_row) {
        push_back(r);
        w.stream_row++;
        w.records_read++;
        return 0;
      }
    } else if (r->row > w.stream_row) {
      if (found || w.records_read) {
        push_back(r);
        w.stream_row++;
        if (found || w.ret_all_rows) {
          w.records_read++;
          return 0;
        }
        return -1;
      }
      w.stream_row++;
      push_back(r);
      continue;
    }
    if (r->kind == WK_BLANK || r->col >= 256) continue;
    dict_var *v = w.col_vars[static_cast<size_t>(r->col)];
    if (!v || !v->selected) continue;
    char *slot = t->fp.rec + v->offset;
    int got;
    if (v->stype == 1) {
      size_t room = v->slot_width ? v->slot_width - 1u : 0u;
      if (v->print_width && room > v->print_width) room = v->print_width;
      got = r->read(r, WANT_TEXT, w.text.data(), static_cast<int>(w.text.size() - 2));
      if (got > 0) {
        size_t n = std::min(strlen(w.text.data()), room);
        memcpy(slot, w.text.data(), n);
        slot[n] = 0;
      }
    } else {
      double x;
      got = r->read(r, v->stype < 7 ? WANT_NUMBER : WANT_DATE, &x, 8);
      if (got > 0 && r->file_kind == 3 && !r->date1904) {
        r->fmt(r);  // a date cell of Excel's first two months
        if (r->fflags & FF_DATE) x = excel_serial_to_day(x);
      }
      if (got > 0) memcpy(slot, &x, 8);
    }
    if (got > 0) {
      v->miss = 0;
      found++;
    } else if (got == -2) {
      return -1;
    } else if (got < 0) {
      Put_err(t, "error reading worksheet file", nullptr);
    }
  }
}

void stream_restore(td *t) {
  wks_env &w = wks_of(t);
  goto_mark(w.rd.get(), w.data_mark);
  w.stream_row = (w.range_set ? w.r1 : w.first_data_row) + (w.names_mode_saved == 4 ? 1 : 0);
  w.records_read = 0;
}

}  // namespace dcv
