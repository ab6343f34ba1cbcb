// Epi Info data files (.rec), code 32: a header line with the field count,
// one line per field in fixed columns, then the records as fixed-width text
// cut into lines of 78 characters, each line closed by "!" (the record's
// status character, "!" kept or "?" deleted, closes the last one).
#include <cctype>
#include <cmath>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr int EPI_LINE = 78;         // value characters per record line
constexpr int EPI_MAX_WIDTH = 4096;  // widest field accepted from a header
constexpr int EPI_MAX_RECORD = 1 << 20;
constexpr int EPI_MAX_LINE = 240;

struct epi_state {
  int reclen;     // the widths and the status character
  char *record;   // the assembled record
  char *line;     // one line of the file
};

epi_state *state(td *t) { return static_cast<epi_state *>(t->fp.fmt_state); }
epi_state *wstate(td *t) { return static_cast<epi_state *>(t->fp.fmt_wstate); }

// Columns [from, from + n) of a header line, blank beyond its end.
std::string cols(const char *line, int len, int from, int n) {
  std::string s;
  for (int i = from; i < from + n; i++) s += i < len ? line[i] : ' ';
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// A whole number written in columns; false when the columns hold anything else.
bool col_int(const std::string &s, int *out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') i++;
  size_t start = i;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) i++;
  size_t digits = i;
  while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) i++;
  if (i == digits) return false;
  for (size_t k = i; k < s.size(); k++)
    if (s[k] != ' ') return false;
  *out = atoi(s.c_str() + start);
  return true;
}

// The prompt of a field: its label, or its name; the reader keeps 35
// characters of it, and a longer one would only lengthen the header line.
std::string prompt(const dict_var *v) {
  std::string p = v->label && *v->label ? v->label : v->name;
  for (char &c : p)
    if (c == '\r' || c == '\n') c = ' ';
  return p.substr(0, 35);
}

// One line of the file into buf (at most EPI_MAX_LINE characters, the line
// end not kept, trailing blanks removed); -1 at the end of the input.  The
// environment's own line-width setting is left as the caller set it; ended
// (when given) tells whether a line end closed the line.
int epi_line(td *t, char *buf, int *len, bool *ended = nullptr) {
  io_stream *in = t->fp.in;
  int n = 0, c;
  bool any = false;
  if (ended) *ended = false;
  while ((c = io_getc(in)) != -1) {
    any = true;
    if (c == '\n') {
      if (ended) *ended = true;
      break;
    }
    if (c == '\r' || c == 0 || c == 26) continue;
    if (n >= EPI_MAX_LINE)
      put_err_ext(t, "Maximum line width (%d) exceeded in ASCII file\nThe offending line was %d bytes long.\n",
                  EPI_MAX_LINE, n + 1);
    buf[n++] = static_cast<char>(c);
  }
  if (!any) return -1;
  while (n > 0 && buf[n - 1] == ' ') n--;
  buf[n] = 0;
  *len = n;
  return 1;
}

// A date as month/day/year, or day/month/year when that is the environment's
// order, with four-digit years: the two orders the reader knows.
// The shortest text that reads back as d.
std::string shortest_text(double d) {
  char b[64];
  dcv_gfmt(b, d);
  return b;
}

bool epi_date(td *t, double value, char *out, size_t room) {
  date_parts p;
  if (from_dcvdate(value, &p) != 0 || p.year < 1) return false;
  if (get_date_order(t) == 2) snprintf(out, room, "%02d/%02d/%04d", p.day, p.month + 1, p.year);
  else snprintf(out, room, "%02d/%02d/%04d", p.month + 1, p.day, p.year);
  return true;
}

[[noreturn]] void bad_type(td *t) { Put_err(t, "unrecognized type in epi-info file", nullptr); }

}  // namespace

int rd_epi_dict(td *t) {
  auto &fp = t->fp;
  t->fp.fmt_state = Pool_alloc(t, sizeof(epi_state), 1, 32);
  epi_state *s = state(t);
  s->line = static_cast<char *>(Pool_alloc(t, 255, 1, 32));
  int len;
  char *buf = s->line;
  if (epi_line(t, buf, &len) < 0) return -1;
  int count;
  // the count is the first word of the line (our writer adds " 1")
  std::string first(buf, static_cast<size_t>(len));
  size_t start = first.find_first_not_of(' ');
  if (start == std::string::npos) return -1;
  if (!col_int(first.substr(0, first.find(' ', start)), &count) || count <= 0) return -1;
  fp.dict = nullptr;
  fp.n_alloc_vars = 0;
  dict_var *last = nullptr;
  int64_t pos = 0;
  for (int k = 0; k < count; k++) {
    buf = s->line;
    if (epi_line(t, buf, &len) < 0) Put_err(t, "The Epi Info header ends before its %s fields", std::to_string(count).c_str());
    int width, type;
    if (!col_int(cols(buf, len, 36, 4), &width) || width < 0 || width > EPI_MAX_WIDTH ||
        !col_int(cols(buf, len, 32, 4), &type))
      Put_err(t, "Invalid field line in Epi Info header: %s", buf);
    if (width == 0) continue;  // a text-only line of the form
    dict_var *v = add_new_var(t, last);
    last = v;
    std::string name = rtrim(cols(buf, len, 0, 12));
    size_t lead = 0;
    while (lead < name.size() && !isalpha(static_cast<unsigned char>(name[lead]))) lead++;
    name = name.substr(lead);
    snprintf(v->name, sizeof v->name, "%s", name.c_str());
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    v->in_pos = static_cast<uint32_t>(pos);
    v->in_width = v->print_width = static_cast<uint16_t>(width);
    v->aux_pos = static_cast<uint16_t>(type < 0 ? 0 : type);  // the field type, for the record reader
    v->selected = 1;
    pos += width;
    if (pos + 1 > EPI_MAX_RECORD) Put_err(t, "Epi Info record longer than %s characters", std::to_string(EPI_MAX_RECORD).c_str());
    if (type >= 100) {
      v->stype = 5;
      v->decimals = static_cast<int8_t>(std::min(type - 100, 16));
      continue;
    }
    switch (type) {
      case 0: case 5: case 6: case 12: v->stype = width <= 2 ? 2 : width <= 4 ? 3 : 4; break;
      case 1: case 3: case 7: case 9: v->stype = 1; break;
      case 2: case 10: case 11: v->stype = 7; break;
      default: bad_type(t);
    }
    std::string label = rtrim(cols(buf, len, 45, 35));
    if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
  }
  int n = n_dict(t);
  fp.n_vars = n;
  s->reclen = static_cast<int>(pos) + 1;
  s->record = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(s->reclen) + 1, 1, 32));
  fp.saved_pos = io_tell(fp.in);
  return 0;
}

int rd_epi_rec(td *t) {
  auto &fp = t->fp;
  epi_state *s = state(t);
  if (!s) return -1;
  for (;;) {
    // assemble one record from its lines
    int got = 0;
    bool ended = true;
    while (got < s->reclen) {
      char *buf = s->line;
      int len;
      int r = epi_line(t, buf, &len, &ended);
      // The input ending after some lines of a record (lines holding more
      // than blanks) is a file cut short, not its end.
      if (r < 0) return got > 0 && !is_all_blank(s->record, got) ? record_cut(t, "Epi Info") : r;
      int left = s->reclen - got;
      int take = left > EPI_LINE + 1 ? EPI_LINE : left;
      for (int i = 0; i < take; i++) s->record[got + i] = i < len ? buf[i] : ' ';
      got += take;
    }
    char status = s->record[s->reclen - 1];
    // Every record ends with its status character; the file's last line
    // without it, and without its line end, was cut part way through.
    if (!ended && status != '!' && status != '?' && !is_all_blank(s->record, s->reclen))
      return record_cut(t, "Epi Info");
    if (status == '?' || is_all_blank(s->record, s->reclen - 1)) continue;
    break;
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *f = s->record + v->in_pos;
    int w = v->in_width;
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    if (v->stype == 1) {
      int n = std::min<int>(w, v->slot_width ? v->slot_width - 1 : 0);
      memcpy(slot, f, static_cast<size_t>(n));
      while (n > 0 && slot[n - 1] == ' ') n--;
      slot[n] = 0;
    } else if (v->stype == 7) {
      std::string text = rtrim(std::string(f, static_cast<size_t>(w)));
      date_parts p;
      double d = 0;
      const char *pattern = v->aux_pos == 11 ? "%d/%m/%y" : "%m/%d/%y";
      if (text.find_first_not_of(' ') == std::string::npos ||
          parse_date(date_names(t), pattern, text.c_str() + text.find_first_not_of(' '), &p,
                     t->txt.cent_cutoff_value) != 0 ||
          to_dcvdate(&p, &d) != 0) {
        v->miss = 1;
      } else {
        memcpy(slot, &d, 8);
      }
    } else if (v->aux_pos == 5) {
      if (f[0] == ' ') {
        v->miss = 1;
      } else {
        double d = f[0] == 'Y' ? 1.0 : 0.0;
        memcpy(slot, &d, 8);
      }
    } else {
      double d;
      if (db_stod(f, w, &d) != 0) v->miss = 1;
      else memcpy(slot, &d, 8);
    }
  }
  return 0;
}

int wr_epi_dict(td *t) {
  auto &fp = t->fp;
  t->fp.fmt_wstate = Pool_alloc(t, sizeof(epi_state), 1, 32);
  epi_state *s = wstate(t);
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (v->stype < 1 || v->stype > 9) Put_err(t, "Unsupported type", nullptr);
    for (char *c = v->name; *c; c++) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    if (!(v->name[0] >= 'A' && v->name[0] <= 'Z')) prepend_char(v->name, 'X');
    fix_chars(v->name, 10, "0-9A-Z");
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    n++;
  }
  if (zap_dups(t, 10) != 0) Put_err(t, "Cannot make the variable names valid Epi Info names", nullptr);
  char line[512];
  snprintf(line, sizeof line, "%d 1\r\n", n);
  io_write(fp.out, line, static_cast<int64_t>(strlen(line)));
  int label_col = 12;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    label_col = std::max<int>(label_col, static_cast<int>(prompt(v).size()));
  }
  int pos = 0, k = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    k++;
    int width, type;
    switch (v->stype) {
      case 1: width = v->print_width ? v->print_width : 1, type = 1; break;
      case 2: width = 4, type = 0; break;
      case 3: width = 6, type = 0; break;
      case 4: width = 11, type = 6; break;
      case 5: case 6: width = 16, type = v->decimals > 0 ? 100 + v->decimals : 6; break;
      default:
        width = 10;
        type = get_date_order(t) == 2 ? 11 : 2;
        break;
    }
    if (v->out_width && v->stype < 7) width = v->out_width;
    // the header gives a width in four columns, and a reader takes at most
    // EPI_MAX_WIDTH: a wider string is cut to it
    if (v->stype == 1) say_string_cut(t, v, width, "Epi Info file", EPI_MAX_WIDTH);
    width = std::min(width, EPI_MAX_WIDTH);
    v->out_width = static_cast<uint16_t>(width);
    v->out_pos = static_cast<uint32_t>(pos);
    v->aux_pos = static_cast<uint16_t>(type);
    pos += width;
    char name[16];
    snprintf(name, sizeof name, "%.10s", v->name);
    snprintf(line, sizeof line, "%c%-11s%4d%4d%4d%4d%4d%4d%4d%4d ", ' ', name, 1, k, 14, label_col, k, type, width, 15);
    std::string text = line + prompt(v) + "\r\n";
    io_write(fp.out, text.data(), static_cast<int64_t>(text.size()));
  }
  s->reclen = pos;
  s->record = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(pos) + 1, 1, 32));
  return fp.out->error ? -1 : 0;
}

int wr_epi_rec(td *t) {
  auto &fp = t->fp;
  epi_state *s = wstate(t);
  if (!s) return -1;
  memset(s->record, ' ', static_cast<size_t>(s->reclen));
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected || v->miss) continue;
    char *f = s->record + v->out_pos;
    int w = v->out_width;
    const char *slot = fp.rec + v->offset;
    char text[512];
    if (v->stype == 1) {
      size_t n = whole_chars(slot, strnlen(slot, static_cast<size_t>(w)), strnlen(slot, v->slot_width));
      put_fixed_text(t, v, f, slot, n);
      continue;
    }
    double d;
    memcpy(&d, slot, 8);
    if (v->stype >= 7) {
      if (!epi_date(t, d, text, sizeof text)) continue;
      memcpy(f, text, std::min<size_t>(strlen(text), static_cast<size_t>(w)));
      // a date field: a time of day is not kept, which is said once a variable
      if (v->stype != 7 && !(v->range_said & 32) && d != std::floor(d)) {
        v->range_said |= 32;
        std::string msg = std::string(" Variable <") + v->name +
                          "> holds times of day; the Epi Info file keeps the date only";
        info_msg(t, 16, "WARNING:", msg.c_str());
      }
      continue;
    }
    if (v->decimals > 0) snprintf(text, sizeof text, "%.*f", v->decimals, d);
    else snprintf(text, sizeof text, "%.12g", d);
    int n = static_cast<int>(strlen(text));
    // the field's text keeps the decimals it has room for: a value it does
    // not give back is said once a variable
    if (n <= w && !(v->range_said & 8) && std::strtod(text, nullptr) != d) {
      v->range_said |= 8;
      std::string msg = std::string(" A value of variable <") + v->name + "> has more digits than its Epi Info " +
                        "field keeps; " + shortest_text(d) + " is written as " + text;
      info_msg(t, 16, "WARNING:", msg.c_str());
    }
    if (n > w) {
      // the field stays blank, and the caller hears of it
      std::string msg = std::string(" Value ") + text + " of variable <" + v->name + "> in record " +
                        std::to_string(fp.n_moved + 1) + " does not fit its field of " + std::to_string(w) +
                        " characters and is left blank";
      info_msg(t, 16, "WARNING:", msg.c_str());
      continue;
    }
    memcpy(f + (w - n), text, static_cast<size_t>(n));
  }
  // pieces of 78 characters, each closed by "!"; the rest closed the same way
  static const char tail[] = "!\r\n";
  int done = 0;
  for (; s->reclen - done >= EPI_LINE; done += EPI_LINE) {
    io_write(fp.out, s->record + done, EPI_LINE);
    io_write(fp.out, tail, 3);
  }
  if (done < s->reclen || s->reclen == 0) {
    io_write(fp.out, s->record + done, s->reclen - done);
    io_write(fp.out, tail, 3);
  }
  if (fp.out->error & 1) {
    set_write_msg(t, t->out_path, fp.out);
    return -1;
  }
  return 0;
}

namespace {
const bool registered = (register_format_writer(32, wr_epi_dict, wr_epi_rec, nullptr), true);
}

}  // namespace dcv
