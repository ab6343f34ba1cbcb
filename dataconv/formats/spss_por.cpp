// SPSS portable files (.por): dictionary and case reader.  The file is a
// stream of 80-column lines holding base-30 numbers and length-prefixed
// strings.
#include <cmath>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr int MAX_DIGITS = 64;

struct por_state {
  int line_col;
  int fill_mode;
  int line_no;
  int saved_col, saved_fill_mode, saved_pending;
  int pending;  // a character given back, or -2
  dict_var *next_free;
  int n_digits;
};

por_state *state(td *t) { return static_cast<por_state *>(t->fp.fmt_state); }

// One character of the stream: short lines are filled with blanks to 80
// columns, line ends are dropped.
int getcs(td *t) {
  por_state *s = state(t);
  if (s->pending != -2) {
    int c = s->pending;
    s->pending = -2;
    s->line_col++;
    return c;
  }
  if (s->fill_mode) {
    if (s->line_col < 80) {
      s->line_col++;
      return ' ';
    }
    s->fill_mode = 0;
    s->line_col = 0;
    s->line_no++;
  }
  for (;;) {
    int c = io_getc(t->fp.in);
    if (c < 0) return -1;
    if (c == '\r') {
      int d = io_getc(t->fp.in);
      if (d != '\n') {
        if (d >= 0) io_ungetc(d, t->fp.in);
        continue;
      }
      c = '\n';
    }
    if (c == '\n') {
      if (s->line_col < 80) {
        s->fill_mode = 1;
        s->line_col++;
        return ' ';
      }
      s->line_col = 0;
      s->line_no++;
      continue;
    }
    s->line_col++;
    return c;
  }
}

void ungetcs(td *t, int c) {
  por_state *s = state(t);
  s->pending = c;
  s->line_col--;
}

int digit_value(int c, bool small) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'T') return c - 'A' + 10;
  if (small && c >= 'a' && c <= 't') return c - 'a' + 10;
  return -1;
}

// 30 to the power e (e >= 0), by squaring, in long double: its range (to
// about 1e4932) holds the powers that scale the smallest and largest doubles.
long double pow30(int e) {
  long double r = 1, b = 30;
  for (; e > 0; e >>= 1, b *= b)
    if (e & 1) r *= b;
  return r;
}

// The value of a base-30 mantissa times 30 to the power e.  With at most 10
// digits and |e| at most 10 both factors are exact doubles and one division
// or product rounds correctly; otherwise the value is formed in long double
// (64-bit mantissa, wide exponent), so that values near the ends of the
// double range, down to 2^-1074, neither underflow nor overflow on the way.
double scale30(double acc, long double accl, int ndigits, int e) {
  if (accl == 0) return 0;
  if (ndigits <= 10 && e >= -10 && e <= 10) {
    double p = static_cast<double>(pow30(e < 0 ? -e : e));
    return e < 0 ? acc / p : acc * p;
  }
  return static_cast<double>(e < 0 ? accl / pow30(-e) : accl * pow30(e));
}

enum { NUM_OK = 0, NUM_MISSING = 1, NUM_END = 2, NUM_EOF = 3 };

// Reads a number up to its slash.  With integer set, small letters count as
// digits too.
int xgetnumb(td *t, double *out, bool integer) {
  int c;
  do c = getcs(t);
  while (c == ' ');
  if (c < 0) return NUM_EOF;
  if (c == '*') {
    getcs(t);
    return NUM_MISSING;
  }
  if (c == 'Z') return NUM_END;
  bool neg = false;
  if (c == '-') {
    neg = true;
    c = getcs(t);
  }
  double acc = 0;
  long double accl = 0;
  int ndigits = 0, frac = 0, exp = 0;
  bool point = false;
  for (; c != '/'; c = getcs(t)) {
    if (c < 0) return NUM_EOF;
    int d = digit_value(c, integer);
    if (d >= 0) {
      if (++ndigits > MAX_DIGITS)
        Put_err(t, "SPSS portable file: a number has more than 64 digits", nullptr);
      acc = acc * 30 + d;
      accl = accl * 30 + d;
      if (point) frac++;
    } else if (c == '.') {
      point = true;
    } else if (c == '+' || c == '-') {
      bool eneg = c == '-';
      int e = 0;
      for (c = getcs(t); c != '/'; c = getcs(t)) {
        if (c < 0) return NUM_EOF;
        int x = digit_value(c, integer);
        if (x >= 0 && e < 100000) e = e * 30 + x;
      }
      exp = eneg ? -e : e;
      break;
    }
  }
  int e = exp - frac;
  double v = scale30(acc, accl, ndigits, e);
  *out = neg ? -v : v;
  return NUM_OK;
}

int getint(td *t, int64_t *out) {
  double d;
  int r = xgetnumb(t, &d, true);
  if (r != NUM_OK) return r;
  if (!(std::fabs(d) < 9e15)) return NUM_EOF;
  *out = static_cast<int64_t>(d);
  return NUM_OK;
}

// A string of at most room - 1 characters kept; the rest is skipped.
int getfstr(td *t, char *dst, int room) {
  int64_t len;
  if (getint(t, &len) != NUM_OK || len < 0) return -1;
  int k = 0;
  for (int64_t i = 0; i < len; i++) {
    int c = getcs(t);
    if (c < 0) return -1;
    if (k < room - 1) dst[k++] = static_cast<char>(c);
  }
  if (room > 0) dst[k] = 0;
  return k;
}

char *get_fstring(td *t) {
  char buf[256];
  if (getfstr(t, buf, 255) < 0) return nullptr;
  return Pool_strdup(t, buf);
}

bool findport(td *t) {
  char win[9] = {0};
  for (int k = 0; k < 7; k++) {
    int c = getcs(t);
    if (c < 0) return false;
    win[k] = static_cast<char>(c);
  }
  for (int moves = 0; moves <= 2000; moves++) {
    int c = getcs(t);
    if (c < 0) return false;
    win[7] = static_cast<char>(c);
    if (memcmp(win, "SPSSPORT", 8) == 0) return true;
    memmove(win, win + 1, 7);
  }
  return false;
}

// SPSS's format types of dates (20, 23 to 30, 38, 39; 21 a time, 22 a
// date-time), which SPSS and pspp write, and the same types plus 82, which
// this library's writer wrote before it wrote SPSS's own.
int64_t spss_type(int64_t type) { return type >= 102 ? type - 82 : type; }
bool is_date_type(int64_t type) {
  type = spss_type(type);
  return type == 20 || (type >= 23 && type <= 30) || type == 38 || type == 39;
}

int read_var_dict(td *t) {
  por_state *s = state(t);
  dict_var *v = s->next_free;
  if (!v) return -1;
  s->next_free = v->next;
  int64_t width, f[6];
  if (getint(t, &width) != NUM_OK) return -1;
  if (getfstr(t, v->name, 9) < 0) return -1;
  for (auto &x : f)
    if (getint(t, &x) != NUM_OK) return -1;
  v->selected = 1;
  if (width == 0) {
    v->stype = 5;
    v->print_width = static_cast<uint16_t>(f[4] < 0 ? 0 : f[4] > 255 ? 255 : f[4]);
    v->decimals = static_cast<int8_t>(f[5] < 0 ? 0 : f[5] > 127 ? 127 : f[5]);
    v->flags |= VF_OWN_FORMAT;
    if (spss_type(f[3]) == 21) v->stype = 8;
    else if (spss_type(f[3]) == 22) v->stype = 9;
    else if (is_date_type(f[3])) v->stype = 7;
  } else {
    if (width < 0 || width > 32767) return -1;
    v->stype = 1;
    v->in_width = v->print_width = static_cast<uint16_t>(width);
  }
  v->name_len = static_cast<uint16_t>(strlen(v->name));
  int slot = 0;
  for (;;) {
    int c = getcs(t);
    if (c == '8' || c == '9' || c == 'A' || c == 'B') {
      double a = 0, b = 0;
      if (v->stype == 1) {
        // A string's missing value (8): its first 8 bytes, blank-padded;
        // ranges (9, A, B) mean nothing for strings and are passed over.
        char text[9];
        if (getfstr(t, text, 9) < 0) return -1;
        if (c == 'B' && getfstr(t, text, 9) < 0) return -1;
        if (c == '8' && slot < 3) {
          char b[8];
          memset(b, ' ', 8);
          memcpy(b, text, strlen(text));
          memcpy(&v->miss_val[slot], b, 8);
          v->miss_kind[slot++] = 1;
        }
        continue;
      }
      if (xgetnumb(t, &a, false) > NUM_MISSING) return -1;
      if (c == 'B' && xgetnumb(t, &b, false) > NUM_MISSING) return -1;
      if (c == 'B') {
        if (slot + 1 < 3) {
          v->miss_kind[slot] = 4, v->miss_val[slot++] = a;
          v->miss_kind[slot] = 4, v->miss_val[slot++] = b;
        }
      } else if (slot < 3) {
        v->miss_kind[slot] = static_cast<uint8_t>(c == '8' ? 1 : c == '9' ? 3 : 2);
        v->miss_val[slot++] = a;
      }
    } else if (c == 'C') {
      v->label = get_fstring(t);
      if (!v->label) return -1;
    } else {
      if (c >= 0) ungetcs(t, c);
      for (int k = slot; k < 3; k++) v->miss_kind[k] = 0;
      return 0;
    }
  }
}

int getlab(td *t) {
  int64_t nv;
  if (getint(t, &nv) != NUM_OK || nv < 0 || nv > 65535) return -1;
  std::vector<dict_var *> vars;
  bool strings = false;
  for (int64_t k = 0; k < nv; k++) {
    char name[256];
    if (getfstr(t, name, sizeof name) < 0) return -1;
    for (dict_var *v = t->fp.dict; v; v = v->next)
      if (strcmp(v->name, name) == 0) {
        vars.push_back(v);
        if (v->stype == 1) strings = true;
        break;
      }
  }
  int64_t n;
  if (getint(t, &n) != NUM_OK || n < 0 || n > 65535) return -1;
  auto *tab = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * static_cast<size_t>(n ? n : 1), 1, 13));
  for (int64_t j = 0; j < n; j++) {
    value_label &e = tab[j];
    if (strings) {
      char buf[12];
      int len = getfstr(t, buf, sizeof buf);
      if (len < 0) return -1;
      while (len > 1 && buf[len - 1] == ' ') buf[--len] = 0;
      e.svalue = Pool_strdup(t, buf);
      e.value_len = len;
    } else if (xgetnumb(t, &e.value, false) > NUM_MISSING) {
      return -1;
    }
    e.text = get_fstring(t);
    if (!e.text) return -1;
  }
  for (dict_var *v : vars) {
    v->vlabels = tab;
    v->n_vlabels = static_cast<uint16_t>(n);
    if (n) t->fp.vlab_present = 1;
  }
  return 0;
}

int por_checkmiss(td *t, const dict_var *v, double x) {
  int o4 = opt_int(t, 4);
  if (o4 == 2) return 0;
  int nslots = o4 == 1 ? 1 : 3;
  for (int k = 0; k < nslots; k++) {
    bool hit = false;
    switch (v->miss_kind[k]) {
      case 1: hit = std::fabs(x - v->miss_val[k]) < 1e-6; break;
      case 2: hit = x >= v->miss_val[k]; break;
      case 3: hit = x <= v->miss_val[k]; break;
      case 4:
        hit = k + 1 < 3 && x >= v->miss_val[k] && x <= v->miss_val[k + 1];
        if (!hit) k++;
        break;
      default: break;
    }
    if (hit) return opt_int(t, 87) && v->miss_code[k] ? v->miss_code[k] : 1;
  }
  return 0;
}

}  // namespace

int get_xpt_dict(td *t) {
  auto *s = static_cast<por_state *>(Pool_alloc(t, sizeof(por_state), 1, 13));
  t->fp.fmt_state = s;
  s->pending = s->saved_pending = -2;
  s->line_col = -1;
  if (!findport(t)) Put_err(t, "Not a SPSS Export File", nullptr);
  char buf[16];
  getcs(t);  // version
  if (getfstr(t, buf, 9) < 0 || getfstr(t, buf, 7) < 0) return -1;
  for (;;) {
    int c = getcs(t);
    int r = 0;
    switch (c) {
      case '1': case '2': case '3': case '6': {
        char text[65];
        r = getfstr(t, text, sizeof text) < 0 ? -1 : 0;
        break;
      }
      case '4': {
        int64_t n;
        if (getint(t, &n) != NUM_OK || n < 1 || n > 100000) return -1;
        allocdict(t, static_cast<int>(n));
        s->next_free = t->fp.dict;
        break;
      }
      case '5': {
        int64_t p;
        if (getint(t, &p) != NUM_OK) return -1;
        // Numbers of more digits than a double holds still read (readstat
        // writes 50); only what the digit store cannot hold is refused.
        if (p > MAX_DIGITS) Put_err(t, "Export file has more than 64 Digits of Precision", nullptr);
        break;
      }
      case '7': r = read_var_dict(t); break;
      case 'D': r = getlab(t); break;
      case 'E': {
        int64_t n;
        if (getint(t, &n) != NUM_OK || n < 0) return -1;
        for (int64_t k = 0; k < n && r == 0; k++) {
          char line[80];
          if (getfstr(t, line, sizeof line) < 0) r = -1;
        }
        break;
      }
      case 'F':
        if (s->next_free) {
          // fewer variable records than announced: drop the empty ones
          dict_var *last = nullptr;
          for (dict_var *v = t->fp.dict; v && v != s->next_free; v = v->next) last = v;
          if (!last) return -1;
          int n = 0;
          for (dict_var *v = t->fp.dict; v != s->next_free; v = v->next) n++;
          last->next = nullptr;
          t->fp.n_alloc_vars = n;
        }
        if (opt_int(t, 87)) map_user_miss_to_extended(t);
        return 0;
      default: return -1;
    }
    if (r < 0) return -1;
  }
}

[[noreturn]] static void damaged_record(td *t, const dict_var *v) {
  put_err_ext(t, "SPSS portable file is damaged or cut short: variable %s of record %lld cannot be read (%s)", v->name,
              static_cast<long long>(t->fp.n_read + 1), t->in_path.c_str());
}

int read_xpt_dat(td *t) {
  auto &fp = t->fp;
  if (!state(t)) return -1;
  for (dict_var *v = fp.dict; v; v = v->next) {
    double d = 0;
    int r = xgetnumb(t, &d, v->stype == 1);
    // The data end with the end mark 'Z' where a record would start; the
    // file ending without it, or within a record, is a file cut short or
    // damaged, not the end of the data.
    if (r == NUM_END && v == fp.dict) return -1;
    if (r == NUM_END || r == NUM_EOF) damaged_record(t, v);
    if (v->stype == 1) {
      if (r != NUM_OK || d < 0) damaged_record(t, v);
      int64_t len = static_cast<int64_t>(d);
      char *slot = v->selected ? fp.rec + v->offset : nullptr;
      int room = v->print_width;
      int k = 0;
      for (int64_t i = 0; i < len; i++) {
        int c = getcs(t);
        if (c < 0) damaged_record(t, v);
        if (slot && k < room) slot[k++] = static_cast<char>(c);
      }
      if (slot) {
        // strings are stored blank-padded to their width
        while (k > 0 && slot[k - 1] == ' ') k--;
        slot[k] = 0;
        v->miss = v->miss_kind[0] && checkmiss_str(t, v, slot) ? 1 : 0;  // a user-missing string
      }
      continue;
    }
    if (!v->selected) continue;
    if (r == NUM_MISSING) {
      v->miss = 1;
      continue;
    }
    int m = por_checkmiss(t, v, d);
    v->miss = static_cast<uint16_t>(m);
    if (m) continue;
    if (v->stype == 7 || v->stype == 9) d = d / 86400.0 - 115859.0;
    else if (v->stype == 8) d = d / 86400.0;
    memcpy(fp.rec + v->offset, &d, 8);
  }
  // The file ending inside the record's last value (a missing value's '*'
  // without its '.') is a record cut short too.
  if (fp.in->error) {
    const dict_var *last = fp.dict;
    while (last && last->next) last = last->next;
    if (last) damaged_record(t, last);
    return -1;
  }
  return 0;
}

void xpt_save_state(td *t) {
  por_state *s = state(t);
  if (!s) return;
  s->saved_col = s->line_col;
  s->saved_fill_mode = s->fill_mode;
  s->saved_pending = s->pending;
}

void xpt_restore_state(td *t) {
  por_state *s = state(t);
  if (!s) return;
  s->line_col = s->saved_col;
  s->fill_mode = s->saved_fill_mode;
  s->pending = s->saved_pending;
}

}  // namespace dcv
