// Writing SAS transport (XPORT) files: one library with one member, names
// made legal SAS names of at most eight characters, numbers as IBM
// hexadecimal doubles.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "sas.h"

namespace dcv {

namespace {

void put_bytes(td *t, const void *p, size_t n) { io_write(t->fp.out, p, static_cast<int64_t>(n)); }

void put_text(td *t, const std::string &s, size_t width) {
  std::string f = s.substr(0, whole_chars(s.data(), std::min(width, s.size()), s.size()));
  f.resize(width, ' ');
  put_bytes(t, f.data(), f.size());
}

// Blanks up to the next record boundary; nothing at a boundary.
void pad_record(td *t) {
  int64_t at = io_tell(t->fp.out);
  if (at < 0) return;
  int64_t rest = (80 - at % 80) % 80;
  if (rest) put_text(t, "", static_cast<size_t>(rest));
}

void header(td *t, const char *kind, const std::string &tail) {
  std::string r = "HEADER RECORD*******";
  std::string k = kind;
  k.resize(8, ' ');
  r += k + "HEADER RECORD!!!!!!!" + tail + "  ";
  put_bytes(t, r.data(), r.size());
}

std::string sas_time() {
  static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  char b[32];
  snprintf(b, sizeof b, "%02d%s%02d:%02d:%02d:%02d", tmv.tm_mday, months[tmv.tm_mon], tmv.tm_year % 100,
           tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  return b;
}

void be16(unsigned char *p, int v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}

// The writer's state: how many observations written last were all blanks
// (the file does not hold its number of observations, and such ones at its
// end cannot be told from the blank fill of its last record).
struct xpt_wstate {
  int64_t trailing_blank;
};

int nlng(const dict_var *v) {
  if (v->stype != 1) return 8;
  int w = v->print_width ? v->print_width : 1;
  return w > 200 ? 200 : w;
}

}  // namespace

int check_sas_name(td *t) {
  // The names as given and as made legal, for saying those that were cut
  // or given a suffix (a repair of characters alone is not said).
  std::vector<std::string> given, legal;
  std::vector<char> cut;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    given.push_back(v->name);
    std::string n;
    for (const char *c = v->name; *c; c++) n += static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    if (n.empty() || !isalpha(static_cast<unsigned char>(n[0]))) n = "_" + n;
    for (char &c : n)
      if (!(isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'Z') || c == '_')) c = '_';
    cut.push_back(n.size() > 8);
    n = n.substr(0, 8);
    legal.push_back(n);
    snprintf(v->name, sizeof v->name, "%s", n.c_str());
  }
  // Selected names that agree get numeric suffixes within eight characters.
  int changed = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    auto taken = [&](const std::string &name, const dict_var *self) {
      for (dict_var *u = t->fp.dict; u; u = u->next)
        if (u != self && u->selected && strcmp(u->name, name.c_str()) == 0) return true;
      return false;
    };
    bool dup = false;
    for (dict_var *u = t->fp.dict; u != v; u = u->next)
      if (u->selected && strcmp(u->name, v->name) == 0) dup = true;
    if (!dup) continue;
    std::string base = v->name;
    for (int k = 1;; k++) {
      std::string suffix = std::to_string(k);
      std::string cand = base.substr(0, 8 - suffix.size()) + suffix;
      if (!taken(cand, v)) {
        snprintf(v->name, sizeof v->name, "%s", cand.c_str());
        changed++;
        break;
      }
    }
  }
  size_t k = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, k++)
    if (v->selected && (cut[k] || legal[k] != v->name)) say_name_changed(t, given[k], v->name);
  return changed;
}

int wr_sasdict(td *t) {
  // Records are padded to 80 bytes by the position written: an output that
  // cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(t->fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the SAS transport "
                "file in could be made: %s", t->fp.out->name.c_str(), strerror(errno));
  t->fp.fmt_wstate = Pool_alloc(t, sizeof(xpt_wstate), 1, -1);
  std::string stamp = sas_time();
  std::string member;
  {
    std::string dir, name, ext;
    splitpath(t->out_path, nullptr, &dir, &name, &ext);
    for (char c : name.substr(0, 8)) member += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  }
  header(t, "LIBRARY", std::string(30, '0'));
  put_text(t, "SAS", 8), put_text(t, "SAS", 8), put_text(t, "SASLIB", 8), put_text(t, "6.06", 8);
  put_text(t, "bsd4.2", 8), put_text(t, "", 24), put_text(t, stamp, 16);
  put_text(t, stamp, 16), put_text(t, "", 64);
  header(t, "MEMBER", "000000000000000001600000000140");
  header(t, "DSCRPTR", std::string(30, '0'));
  put_text(t, "SAS", 8), put_text(t, member, 8), put_text(t, "SASDATA", 8), put_text(t, "6.06", 8);
  put_text(t, "bsd4.2", 8), put_text(t, "", 24), put_text(t, stamp, 16);
  put_text(t, stamp, 16), put_text(t, "", 64);
  check_sas_name(t);
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  char count[16];
  snprintf(count, sizeof count, "%04d", n);
  header(t, "NAMESTR", std::string("000000") + count + std::string(20, '0'));
  int k = 0, pos = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    unsigned char ns[140];
    memset(ns, 0, sizeof ns);
    int len = nlng(v);
    if (v->stype == 1) say_string_cut(t, v, v->print_width, "SAS transport file", 200);
    be16(ns, v->stype == 1 ? 2 : 1);
    be16(ns + 4, len);
    be16(ns + 6, ++k);
    auto field = [&](int at, const std::string &s, int width) {
      std::string f = s.substr(0, static_cast<size_t>(width));
      f.resize(static_cast<size_t>(width), ' ');
      memcpy(ns + at, f.data(), static_cast<size_t>(width));
    };
    field(8, v->name, 8);
    field(16, held_label(t, v, v->label, 40, "SAS transport file"), 40);
    const char *fmt = v->stype == 1 ? "" : v->stype == 7 ? "MMDDYY" : v->stype == 8 ? "TIME" : v->stype == 9 ? "DATETIME" : "BEST";
    field(56, fmt, 8);
    be16(ns + 64, v->stype == 1 ? 0 : v->stype <= 6 ? 12 : v->print_width);
    field(70, "", 2);
    field(72, "", 8);
    ns[84] = static_cast<unsigned char>(pos >> 24);
    ns[85] = static_cast<unsigned char>(pos >> 16);
    ns[86] = static_cast<unsigned char>(pos >> 8);
    ns[87] = static_cast<unsigned char>(pos);
    pos += len;
    put_bytes(t, ns, sizeof ns);
    if (t->fp.out->error & 1) return -1;
  }
  pad_record(t);
  header(t, "OBS", std::string(30, '0'));
  return (t->fp.out->error & 1) ? -1 : 0;
}

int wr_sasrec(td *t) {
  bool blank = true, any = false;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    any = true;
    const char *slot = t->fp.rec + v->offset;
    if (v->stype == 1) {
      std::string text = v->miss ? "" : std::string(slot, strnlen(slot, v->slot_width));
      if (blank) {
        size_t w = std::min(text.size(), static_cast<size_t>(nlng(v)));
        blank = text.find_first_not_of(' ') >= w;
      }
      put_text(t, text, static_cast<size_t>(nlng(v)));
      continue;
    }
    blank = false;  // a number, or the letter of a missing one
    unsigned char b[8] = {0};
    if (v->miss) {
      b[0] = v->miss == 1 ? '.' : v->miss <= 28 ? static_cast<unsigned char>(v->miss + 63) : '_';
    } else {
      double x;
      memcpy(&x, slot, 8);
      x = to_sas_date(v, x);
      // the IBM form's range: a value beyond it is written as the nearest
      // number the file holds (an infinity as the largest), said once a variable
      const double a = std::fabs(x);
      if (!(v->range_said & 1) && !std::isnan(x) && a != 0 &&
          (a < XPORT_MINIMAL_POS_NUMBER || a > XPORT_MAXIMAL_POS_NUMBER)) {
        v->range_said |= 1;
        char m[400];
        snprintf(m, sizeof m,
                 " Variable %s holds %.17g, beyond the numbers a SAS transport file holds; it is written as %.17g.",
                 v->name, x, a < XPORT_MINIMAL_POS_NUMBER ? std::copysign(XPORT_MINIMAL_POS_NUMBER, x)
                                                          : std::copysign(XPORT_MAXIMAL_POS_NUMBER, x));
        info_msg(t, 16, "WARNING:", m);
      }
      cnxptiee(&x, 0, b, 1);
    }
    put_bytes(t, b, 8);
  }
  if (auto *s = static_cast<xpt_wstate *>(t->fp.fmt_wstate)) s->trailing_blank = blank && any ? s->trailing_blank + 1 : 0;
  return (t->fp.out->error & 1) ? -1 : 0;
}

int close_sas(td *t) {
  auto *s = static_cast<xpt_wstate *>(t->fp.fmt_wstate);
  if (s && s->trailing_blank > 0) {
    char m[600];
    snprintf(m, sizeof m,
             " The last %lld observation(s) written to %s are all blank; a SAS transport file does not hold its "
             "number of observations, and readers that take trailing blanks for the fill of the last record read "
             "that many fewer.",
             static_cast<long long>(s->trailing_blank), t->out_path.c_str());
    info_msg(t, 16, "WARNING:", m);
    s->trailing_blank = 0;
  }
  pad_record(t);
  return (t->fp.out->error & 1) ? -1 : 0;
}

}  // namespace dcv
