// SPSS portable files (.por): writer for output code 13.  Everything goes
// through one character routine that breaks the text into 80-column lines.
#include <cctype>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

struct por_wstate {
  int col;  // characters on the current line
  bool said_charset;  // the warning of characters outside the set given
};

por_wstate *wstate(td *t) { return static_cast<por_wstate *>(t->fp.fmt_wstate); }

void wcard(td *t, int c) {
  por_wstate *s = wstate(t);
  if (s->col == 80) {
    io_putc('\r', t->fp.out);
    io_putc('\n', t->fp.out);
    s->col = 0;
  }
  io_putc(c, t->fp.out);
  s->col++;
}

void wtext(td *t, const char *p) {
  for (; *p; p++) wcard(t, static_cast<unsigned char>(*p));
}

const char DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRST";

void wthint(td *t, int64_t n) {
  if (n < 0) {
    wcard(t, '-');
    n = -n;
  }
  int64_t p = 1;
  while (p <= n / 30) p *= 30;
  for (; p >= 1; p /= 30) {
    wcard(t, DIGITS[n / p]);
    n %= p;
  }
  wcard(t, '/');
}

// A string: its length, then its characters.  A line feed or carriage
// return in a label or value would end the 80-column line early, after
// which readers take the padding for the file's text, so each is written
// as a space, with a warning naming the variable it belongs to.
// The longest string the file holds: readers refuse a longer length.
constexpr size_t MAX_TEXT = 255;

void wstring(td *t, const std::string &s, bool upper, const char *owner = nullptr) {
  wthint(t, static_cast<int64_t>(s.size()));
  bool broke = false, outside = false;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == '\n' || u == '\r') u = ' ', broke = true;
    else if (u < 0x20 || u >= 0x7f) outside = true;
    wcard(t, upper ? toupper(u) : u);
  }
  // The file's character table holds the printable ASCII characters only:
  // other readers cut a text at a tab, a control character or a non-ASCII
  // byte.  The bytes are kept (this library reads them back as written).
  if (outside && owner && !wstate(t)->said_charset) {
    wstate(t)->said_charset = true;
    char m[400];
    snprintf(m, sizeof m,
             "Warning: a text of variable %s holds a tab, a control character or a non-ASCII character, which the "
             "portable file's character set lacks; other programs may read the text only up to it",
             owner);
    info_msg(t, 0xffffff0u, "", m);
  }
  if (broke) {
    char m[400];
    snprintf(m, sizeof m, "Warning: a text of variable %s holds a line break, written as a space in the portable file",
             owner ? owner : "");
    info_msg(t, 0xffffff0u, "", m);
  }
}

double pow30(int e) {
  double r = 1;
  for (int k = 0; k < e; k++) r *= 30;
  return r;
}

// Brings x into [1, 30); returns the power of 30 taken out.
int thnorm(double &x) {
  int e = 0;
  if (x >= 0.99999999999999) {
    x += 1e-15;
    if (x >= 30)
      for (int i = 7; i >= 0; i--) {
        double p = pow30(1 << i);
        if (x >= p) {
          x /= p;
          e += 1 << i;
        }
      }
  } else {
    for (int i = 7; i >= 0; i--) {
      double p = pow30(1 << i);
      if (x < 1 / p) {
        x *= p;
        e -= 1 << i;
      }
    }
    x *= 30;
    e -= 1;
  }
  return e;
}

void wthfloat(td *t, double v) {
  if (!std::isfinite(v)) put_err_ext(t, "A value label's value is infinite or not a number, which an SPSS portable file cannot hold.");
  if (v == 0) {
    wtext(t, "0/");
    return;
  }
  bool neg = v < 0;
  double x = std::fabs(v);
  int e = thnorm(x);
  x += 15 / pow30(10);
  if (x >= 30) e += thnorm(x);
  if (neg) wcard(t, '-');
  int dig[10];
  for (int &d : dig) {
    d = static_cast<int>(x);
    if (d > 29) d = 29;
    x = (x - d) * 30;
  }
  int n = 10;
  while (n > 1 && dig[n - 1] == 0) n--;
  if (e < 0) {
    wcard(t, '.');
    for (int k = 0; k < n; k++) wcard(t, DIGITS[dig[k]]);
    e++;
  } else if (e > 8) {
    wcard(t, DIGITS[dig[0]]);
    wcard(t, '.');
    for (int k = 1; k < n; k++) wcard(t, DIGITS[dig[k]]);
  } else {
    wcard(t, DIGITS[dig[0]]);
    bool point = false;
    for (int k = 1; k < n; k++) {
      if (e > 0) e--;
      else if (!point) {
        wcard(t, '.');
        point = true;
      }
      wcard(t, DIGITS[dig[k]]);
    }
  }
  if (e == 0) {
    wcard(t, '/');
  } else if (e > 0) {
    wcard(t, '+');
    wthint(t, e);
  } else {
    wthint(t, e);
  }
}

void wxpthdr(td *t) {
  for (int k = 0; k < 5; k++) wtext(t, "ASCII SPSS PORT FILE                    ");
  std::string table(64, '0');
  table += "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  table += " .<(+0&[]!$*);^-/|,%_>?`:#@'=\"000000~";
  table += std::string(21, '0') + "{}\\" + std::string(69, '0');
  wtext(t, table.c_str());
  wtext(t, "SPSSPORT");
  wcard(t, 'A');
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char date[32];
  snprintf(date, sizeof date, "%d%2.2d%2.2d", 2000 + lt.tm_year % 100, lt.tm_mon + 1, lt.tm_mday);
  wstring(t, date, false);
  // readers refuse a blank time, so the current time goes in as HHMMSS
  char clock[32];
  snprintf(clock, sizeof clock, "%2.2d%2.2d%2.2d", lt.tm_hour, lt.tm_min, lt.tm_sec);
  wstring(t, clock, false);
  wcard(t, '1');
  wstring(t, "DATACONV", true);
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  wcard(t, '4');
  wthint(t, n);
  wcard(t, '5');
  wthint(t, 10);
}

// A string's width in the file: at most 255, the portable format's limit.
int str_width(const dict_var *v) {
  int w = v->print_width;
  if (v->out_width && v->out_width < w) w = v->out_width;
  return w < 1 ? 1 : w > 255 ? 255 : w;
}

// Tells, through the message callback, which strings are cut to the limit.
void say_cut_strings(td *t) {
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected || v->stype != 1) continue;
    int w = v->out_width && v->out_width < v->print_width ? v->out_width : v->print_width;
    say_string_cut(t, v, w, "SPSS portable file", 255);
  }
}

// A date, time or date-time value as SPSS seconds.
double spss_seconds(const dict_var *v, double d) {
  if (v->stype < 7 || v->stype > 9) return d;
  double whole = std::floor(d), frac = d - whole;
  return v->stype == 8 ? day_seconds(frac) : (whole + 115859.0) * 86400.0 + day_seconds(frac, d);
}

// The variable's user-missing values as missing-value records: "8" a value,
// "9" that value and below, "A" that value and above, "B" a range.  Up to
// three values, or a range and one value, as SPSS holds them; slots beyond
// that are said and no longer missing.  A string's values (as 8 bytes) are
// written for strings of up to 8 characters.  The slots hold the values as
// SPSS files do (dates as SPSS seconds), as the data are compared with them
// before any conversion.  Answers whether the variable has user-missing
// values (the input must then deliver them as values: those not written are
// no longer missing, as said).
bool write_missing(td *t, dict_var *v, int nslots) {
  std::vector<double> single;
  int range_tag = 0;
  double lo = 0, hi = 0;
  bool dropped = false, any = false;
  const bool text = v->stype == 1;
  for (int k = 0; k < nslots && k < 3; k++) {
    double a = v->miss_val[k];
    int kind = v->miss_kind[k];
    any |= kind >= 1 && kind <= 4;
    if (kind == 1) {
      single.push_back(a);
      continue;
    }
    if (kind < 2 || kind > 4) continue;
    if (text) {
      dropped = true;
      continue;
    }
    int tag = kind == 2 ? 'A' : kind == 3 ? '9' : 'B';
    double b = a;
    if (kind == 4) {
      if (k + 1 >= nslots || k + 1 >= 3 || v->miss_kind[k + 1] != 4) {
        dropped = true;
        continue;
      }
      b = v->miss_val[++k];
    }
    if (range_tag) dropped = true;
    else range_tag = tag, lo = a, hi = b;
  }
  const size_t room = range_tag ? 1 : 3;
  if (text && (single.empty() || str_width(v) > 8)) {
    if (!single.empty()) dropped = true;
    single.clear();
  }
  if (single.size() > room) {
    single.resize(room);
    dropped = true;
  }
  if (dropped)
    info_msg(t, 16, "WARNING:",
             (std::string(" Variable ") + v->name +
              " has more missing values than an SPSS portable file holds (three values, or a range and one value); the others are no longer missing.")
                 .c_str());
  if (range_tag) {
    wcard(t, range_tag);
    wthfloat(t, lo);
    if (range_tag == 'B') wthfloat(t, hi);
  }
  for (double a : single) {
    wcard(t, '8');
    if (text) {
      char b[8];
      memcpy(b, &a, 8);
      std::string value(b, strnlen(b, 8));
      value.resize(static_cast<size_t>(str_width(v)), ' ');
      wstring(t, value, false, v->name);
    } else {
      wthfloat(t, a);
    }
  }
  return any;
}

}  // namespace

void check_spss_name(td *t) {
  // the names as given and as repaired, so that a change the repair makes is
  // said (the uniqueness pass says its own)
  std::vector<std::string> given, repaired;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    given.push_back(v->name);
    // a "$" first marks SPSS's own system variables: pspp refuses a file
    // whose variable is named so
    int c = static_cast<unsigned char>(v->name[0]);
    if (!isalpha(c) && c != '@') prepend_char(v->name, '@');
    fix_chars(v->name, 8, "A-Za-z0-9_$@.#");
    size_t len = strlen(v->name);
    while (len > 1 && (v->name[len - 1] == '_' || v->name[len - 1] == '.')) v->name[--len] = 0;
    v->name_len = static_cast<uint16_t>(len);
    repaired.push_back(v->name);
  }
  if (zap_dups(t, 8) != 0) Put_err(t, "Cannot make the variable names valid SPSS names", nullptr);
  size_t k = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const std::string &was = given[k], &rep = repaired[k++];
    if (strcmpi(was.c_str(), rep.c_str()) == 0 || strcmpi(rep.c_str(), v->name) != 0) continue;
    info_msg(t, 16, "WARNING:",
             ("The original name of var.[" + was + "][" + std::to_string(was.size()) + "] was changed to [" +
              v->name + "][" + std::to_string(strlen(v->name)) + "]")
                 .c_str());
  }
}

int wxptdict(td *t) {
  auto &fp = t->fp;
  fp.fmt_wstate = Pool_alloc(t, sizeof(por_wstate), 1, 13);
  wstate(t)->col = 0;
  wstate(t)->said_charset = false;
  wxpthdr(t);
  if (fp.out->error) return -1;
  check_spss_name(t);
  say_cut_strings(t);
  // User-missing values: the input's specification is written, so the input
  // must then deliver those values as they are (option 4 at 2).  Option 4 at
  // 1 keeps the first slot only, at 2 (values not missing) none.
  const int o4 = opt_int(t, 4);
  const int nslots = o4 == 2 ? 0 : o4 == 1 ? 1 : 3;
  bool any_missing = false;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    wcard(t, '7');
    wthint(t, v->stype == 1 ? str_width(v) : 0);
    wstring(t, v->name, true);
    for (int k = 0; k < 2; k++) {
      if (v->stype == 1) {
        wtext(t, "1/");
        wthint(t, str_width(v));
        wtext(t, "0/");
      } else if (v->stype == 7) {
        // SPSS's own format types (DATE11, TIME5, DATETIME20: 20, 21, 22),
        // which SPSS and pspp read as dates and times
        wtext(t, "K/B/0/");
      } else if (v->stype == 8) {
        wtext(t, "L/5/0/");
      } else if (v->stype == 9) {
        wtext(t, "M/K/0/");
      } else {
        wtext(t, "5/9/2/");
      }
    }
    if (nslots && write_missing(t, v, nslots)) any_missing = true;
    if (v->label && *v->label) {
      wcard(t, 'C');
      wstring(t, held_label(t, v, v->label, MAX_TEXT, "SPSS portable file", nullptr), true, v->name);
    }
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected || !v->n_vlabels) continue;
    wcard(t, 'D');
    wthint(t, 1);
    wstring(t, v->name, true);
    wthint(t, v->n_vlabels);
    bool cut_said = false;
    for (int j = 0; j < v->n_vlabels; j++) {
      const value_label &e = v->vlabels[j];
      if (v->stype == 1) {
        std::string val(e.svalue ? e.svalue : "", static_cast<size_t>(e.value_len < 0 ? 0 : e.value_len));
        // blank-padded to the width (at most 8), as readers compare it with
        // the data, which keep their case
        val.resize(static_cast<size_t>(std::min(8, str_width(v))), ' ');
        wstring(t, val, false, v->name);
      } else {
        wthfloat(t, e.value);
      }
      wstring(t, held_label(t, v, e.text, MAX_TEXT, "SPSS portable file", &cut_said), true, v->name);
    }
  }
  wcard(t, 'F');
  if (any_missing) t->opt_val[4] = 2;  // the reader now delivers the missing values as they are
  return fp.out->error ? -1 : 0;
}

int wxptdata(td *t) {
  auto &fp = t->fp;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *slot = fp.rec + v->offset;
    if (v->stype == 1) {
      size_t room = std::max<size_t>(v->slot_width, static_cast<size_t>(v->print_width) + 1);
      size_t width = static_cast<size_t>(str_width(v));
      size_t full = v->miss ? 0 : strnlen(slot, room);
      size_t len = whole_chars(slot, std::min(full, width), full);
      // Blank-padded to the variable's width: readers (pspp among them) take
      // a shorter string field as the start of a full-width value and fill
      // the rest from whatever they read before.
      std::string value(slot, len);
      value.resize(width, ' ');
      wstring(t, value, false, v->name);
      continue;
    }
    if (v->miss) {
      say_missing_kind(t, v, "SPSS portable file");
      // "*." : readers that take the character after the asterisk as its
      // terminator refuse any other
      wtext(t, "*.");
      continue;
    }
    double d;
    memcpy(&d, slot, 8);
    if (!std::isfinite(d))  // the format has no infinity and no NaN
      put_err_ext(t, "The value of variable %s is infinite or not a number, which an SPSS portable file cannot hold.", v->name);
    wthfloat(t, spss_seconds(v, d));  // converted in a copy: the record keeps the caller's value
  }
  return fp.out->error ? -1 : 0;
}

int closexpt(td *t) {
  if (!wstate(t)) return 10;
  do wcard(t, 'Z');
  while (wstate(t)->col < 80);
  return t->fp.out->error ? -1 : 0;
}

namespace {
const bool registered = (register_format_writer(13, wxptdict, wxptdata, closexpt), true);
}

}  // namespace dcv
