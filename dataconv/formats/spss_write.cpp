// SPSS system files (.sav): header, record writer and finisher for output
// code 22.  Data are always written compressed.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

// A written variable record: a whole variable, or one segment of a string
// longer than 255 bytes.
struct sav_item {
  dict_var *var;
  char short_name[9];
  int width;     // 0 number, else string width of this record
  int units;     // 8-byte units
  int seg;       // segment number (-1: not split)
  int seg_from;  // first byte of the value this segment carries
};

struct sav_wstate {
  int swap;
  unsigned char block[72];
  int data_len;  // bytes gathered behind the codes
  int code_pos;
  int case_units;
  sav_item *items;
  int n_items;
};

sav_wstate *state(td *t) { return static_cast<sav_wstate *>(t->fp.fmt_wstate); }

void wr(td *t, const void *p, size_t n) { io_write(t->fp.out, p, static_cast<int64_t>(n)); }

// The code page number of a character encoding that is not UTF-8, by its
// name ("windows-1252", "ISO-8859-1", ...); 0 for UTF-8, no name or one
// without a number.
int sav_code_page(const std::string &name) {
  std::string n;
  for (char c : name) n += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (n.empty() || n == "UTF-8" || n == "UTF8") return 0;
  auto number = [&](size_t from) {
    int v = 0;
    for (size_t i = from; i < n.size(); i++) {
      if (!isdigit(static_cast<unsigned char>(n[i])) || v > 100000) return 0;
      v = v * 10 + (n[i] - '0');
    }
    return v;
  };
  if (n.rfind("WINDOWS-", 0) == 0) return number(8);
  if (n.rfind("CP", 0) == 0) return number(2);
  if (n.rfind("ISO-8859-", 0) == 0) {
    int k = number(9);
    return k >= 1 && k <= 16 ? 28590 + k : 0;
  }
  static const struct { const char *name; int cp; } known[] = {
      {"US-ASCII", 20127}, {"ASCII", 20127}, {"SHIFT_JIS", 932}, {"GBK", 936}, {"GB2312", 936},
      {"BIG5", 950},       {"EUC-KR", 949},  {"EUC-JP", 20932},  {"KOI8-R", 20866}};
  for (auto &k : known)
    if (n == k.name) return k.cp;
  return 0;
}

void spss_wr_spint(td *t, int32_t v) {
  unsigned char b[4];
  set_uint4_bo(static_cast<uint32_t>(v), b, state(t)->swap);
  wr(t, b, 4);
}

void spss_wr_spdbl(td *t, double v) {
  unsigned char b[8];
  set_double_bo(b, state(t)->swap, v);
  wr(t, b, 8);
}

void spss_copy_blank(td *t, const std::string &s, size_t width) {
  std::string f = s.substr(0, width);
  f.resize(width, ' ');
  wr(t, f.data(), width);
}

[[noreturn]] void header_fail(td *t, int code) {
  put_err_ext(t, "SPSS dataset (%s) \nWriting SPSS dataset was stopped because of the error (%d).",
              t->out_path.c_str(), code);
}

bool in_set(int c, const char *set) {
  for (const char *p = set; *p; p++) {
    if (p[1] == '-' && p[2]) {
      if (c >= p[0] && c <= p[2]) return true;
      p += 2;
    } else if (c == *p) {
      return true;
    }
  }
  return false;
}

const char *const reserved[] = {"AND", "BY", "EQ", "GE", "GT", "LE", "LT", "NE", "NOT", "OR", "TO", "WITH", "ADD", "ALL"};

// Repairs one name: a letter first, the allowed characters inside and last.
std::string repair(std::string n, size_t limit, bool upper, const char *last_set) {
  if (n.size() > limit) n.resize(limit);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (n.empty()) n.assign(1, 'v');
  for (const char *r : reserved)
    if (strcmpi(n.c_str(), r) == 0) n = std::string("variabl0").substr(0, limit < 8 ? limit : 8);
  if (!isalpha(static_cast<unsigned char>(n[0]))) {
    bool digits = true;
    for (char c : n) digits = digits && isdigit(static_cast<unsigned char>(c));
    if (digits) {
      n = "V" + n;
      if (n.size() > limit) n.resize(limit);
    } else {
      n[0] = n.size() > 1 && isupper(static_cast<unsigned char>(n[1])) ? 'V' : 'v';
    }
  }
  for (size_t k = 1; k < n.size(); k++)
    if (!in_set(static_cast<unsigned char>(n[k]), "_A-Za-z0-9$@.#")) n[k] = '_';
  if (n.size() > 1 && !in_set(static_cast<unsigned char>(n.back()), last_set)) n.back() = last_set[0];
  if (upper)
    for (auto &c : n) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return n;
}

// The n-th suffix of an alphabet, in bijective numbering: 0..9, 00..99, ...
std::string suffix(int n, const std::string &alpha) {
  int k = static_cast<int>(alpha.size());
  std::string s(1, alpha[static_cast<size_t>(n % k)]);
  n /= k;
  while (n > 0) {
    s.insert(s.begin(), alpha[static_cast<size_t>((n - 1) % k)]);
    n = (n - 1) / k;
  }
  return s;
}

std::string unique(const std::string &base, size_t limit, const std::string &alpha,
                   std::unordered_set<std::string> &taken) {
  // the names given so far are kept in lower case: a lookup, not a walk of
  // them all for each name (32767 variables took seconds)
  auto folded = [](std::string n) {
    for (auto &c : n) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return n;
  };
  auto is_taken = [&](const std::string &n) { return taken.count(folded(n)) != 0; };
  std::string cand = base;
  for (int n = 0; is_taken(cand); n++) {
    std::string suf = suffix(n, alpha);
    cand = (base.size() + suf.size() > limit ? base.substr(0, limit - suf.size()) : base) + suf;
  }
  taken.insert(folded(cand));
  return cand;
}

int out_width(const dict_var *v) {
  int w = v->print_width;
  if (v->out_width && v->out_width < w) w = v->out_width;
  return w;
}

int fmt_word(int type, int width, int dec) {
  return ((type & 0xff) << 16) | ((width & 0xff) << 8) | (dec & 0xff);
}

void put_code(td *t, int code, const unsigned char *data, bool number) {
  sav_wstate *s = state(t);
  if (s->code_pos == 8) {
    wr(t, s->block, static_cast<size_t>(8 + s->data_len));
    memset(s->block, 0, 8);
    s->code_pos = 0;
    s->data_len = 0;
  }
  s->block[s->code_pos++] = static_cast<unsigned char>(code);
  if (code == 253) {
    unsigned char *d = s->block + 8 + s->data_len;
    if (number && s->swap) swapto(d, data, 8);
    else memcpy(d, data, 8);
    s->data_len += 8;
  }
}

void put_text_units(td *t, const char *text, size_t len, int units) {
  std::string buf(text, len);
  buf.resize(static_cast<size_t>(units) * 8, ' ');
  for (int u = 0; u < units; u++) {
    const char *p = buf.data() + 8 * u;
    bool blank = true;
    for (int k = 0; k < 8; k++) blank = blank && p[k] == ' ';
    put_code(t, blank ? 254 : 253, reinterpret_cast<const unsigned char *>(p), false);
  }
}

// The missing-value specification of a numeric variable as the file holds
// it: a count (1 to 3 single values, -2 a range, -3 a range and one value)
// and its values.  Open ends are LOWEST and HIGHEST.  Slots the file
// cannot hold (a second range, a single value beside a range beyond the
// first) are dropped, and *dropped tells it.
int miss_spec(const dict_var *v, int nslots, double out[3], bool *dropped) {
  const double LOWEST = std::nextafter(-DBL_MAX, 0.0), HIGHEST = DBL_MAX;
  std::vector<double> single;
  bool have_range = false;
  double lo = 0, hi = 0;
  for (int k = 0; k < nslots && k < 3; k++) {
    double a = v->miss_val[k];
    switch (v->miss_kind[k]) {
      case 1: single.push_back(a); break;
      case 2: case 3: case 4: {
        double l = v->miss_kind[k] == 3 ? LOWEST : a, h = v->miss_kind[k] == 2 ? HIGHEST : a;
        if (v->miss_kind[k] == 4) {
          if (k + 1 >= nslots || k + 1 >= 3 || v->miss_kind[k + 1] != 4) {
            *dropped = true;
            break;
          }
          h = v->miss_val[++k];
        }
        if (have_range) *dropped = true;
        else have_range = true, lo = l, hi = h;
        break;
      }
      default: break;
    }
  }
  if (!have_range) {
    for (size_t k = 0; k < single.size(); k++) out[k] = single[k];
    return static_cast<int>(single.size());
  }
  out[0] = lo, out[1] = hi;
  if (single.size() > 1) *dropped = true;
  if (single.empty()) return -2;
  out[2] = single[0];
  return -3;
}

// The missing values of a string variable as the file holds them: each the
// first 8 bytes, blank-padded (a value that differs from a data value only
// in trailing blanks matches it).  Answers the count (0 to 3); `out` may be
// null to count only.
int string_missing(const dict_var *v, int nslots, double out[3]) {
  int n = 0;
  for (int k = 0; k < nslots && k < 3; k++) {
    if (v->miss_kind[k] != 1) continue;
    if (out) {
      char b[8];
      memcpy(b, &v->miss_val[k], 8);
      size_t m = strnlen(b, 8);
      memset(b + m, ' ', 8 - m);
      memcpy(&out[n], b, 8);
    }
    n++;
  }
  return n;
}

}  // namespace

int wr_spsswdict(td *t) {
  auto &fp = t->fp;
  // The case count is patched into the header at the end: an output that cannot
  // be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the SPSS system file in "
                "could be made: %s", fp.out->name.c_str(), strerror(errno));
  auto *s = static_cast<sav_wstate *>(Pool_alloc(t, sizeof(sav_wstate), 1, 22));
  fp.fmt_wstate = s;
  s->swap = t->out_byte_order == 0 || t->out_byte_order == 2 ? 0 : 1;
  std::vector<sav_item> owner;
  auto add = [&](dict_var *v, const std::string &name, int w, int seg, int from) {
    sav_item it{v, {0}, w, w ? (w + 7) / 8 : 1, seg, from};
    snprintf(it.short_name, sizeof it.short_name, "%s", name.c_str());
    owner.push_back(it);
  };

  // header
  wr(t, "$FL2", 4);
  spss_copy_blank(t, "@(#) Written by SPSS", 60);
  spss_wr_spint(t, 2);
  spss_wr_spint(t, 0);
  spss_wr_spint(t, 1);
  spss_wr_spint(t, 0);
  spss_wr_spint(t, -1);
  spss_wr_spdbl(t, 100.0);
  static const char *const mon[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char stamp[40];
  snprintf(stamp, sizeof stamp, "%02d %s %02d%02d:%02d:%02d", lt.tm_mday, mon[lt.tm_mon], lt.tm_year % 100,
           lt.tm_hour, lt.tm_min, lt.tm_sec);
  spss_copy_blank(t, stamp, 84);

  // names: long names of up to 64 characters, short names of 8 in capitals
  std::unordered_set<std::string> taken_long, taken_short;
  std::vector<std::pair<std::string, std::string>> long_names;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string ln = unique(repair(v->name, 64, false, "_0A-Za-z0-9$@#"), 64, "0123456789", taken_long);
    if (ln != v->name)
      info_msg(t, 16, "WARNING:",
               ("The original name of var.[" + std::string(v->name) + "][" + std::to_string(strlen(v->name)) +
                "] was changed to [" + ln + "][" + std::to_string(ln.size()) + "]")
                   .c_str());
    snprintf(v->name, sizeof v->name, "%s", ln.c_str());
    v->name_len = static_cast<uint16_t>(ln.size());
    std::string sn = unique(repair(ln, 8, true, "0A-Za-z0-9$@#"), 8, "0123456789ABCDEF", taken_short);
    long_names.push_back({sn, ln});
    int w = out_width(v);
    if (v->stype == 1 && w > 255) {
      int k = w / 252 + (w % 252 ? 1 : 0);
      for (int i = 0; i < k; i++) {
        int sw = i < k - 1 ? 255 : (w % 252 ? (w % 252 + 3) / 4 * 4 : 255);
        std::string name = i == 0 ? sn : unique(repair(sn.substr(0, 5), 8, true, "0A-Za-z0-9$@#"), 8,
                                                "0123456789ABCDEF", taken_short);
        if (sw == 0) header_fail(t, 19);
        add(v, name, sw, i, 255 * i);
      }
    } else if (v->stype == 1) {
      int sw = w < 1 ? 1 : w > 255 ? 255 : w;
      add(v, sn, sw, -1, 0);
    } else {
      add(v, sn, 0, -1, 0);
    }
  }

  s->n_items = static_cast<int>(owner.size());
  s->items = static_cast<sav_item *>(Pool_alloc(t, sizeof(sav_item) * (owner.size() + 1), 1, 22));
  if (!owner.empty()) memcpy(s->items, owner.data(), sizeof(sav_item) * owner.size());

  // User-missing values: the specification of the input's dictionary is
  // written, so the input must then deliver those values as they are (option
  // 4 at 2, as the program writers do).  Option 4 at 1 keeps the first slot
  // only, at 2 (values not missing) none.
  const int o4 = opt_int(t, 4);
  const int nslots = o4 == 2 ? 0 : o4 == 1 ? 1 : 3;
  bool any_missing = false;

  // variable records
  int total_labels = 0;
  for (auto &it : owner) {
    dict_var *v = it.var;
    int word;
    if (it.width) {
      // a segment's format carries its own width: readers refuse any other
      word = fmt_word(1, it.seg >= 0 ? it.width : v->print_width & 0xff, 0);
    } else {
      int type = v->stype == 7 ? 20 : v->stype == 9 ? 22 : v->stype == 8 ? 21 : 5;
      // Two decimals for a number whose input gave none; an SPSS input's own
      // format (F8.0 among them) is kept.
      int dec = v->decimals <= 0 && (v->stype == 5 || v->stype == 6) && !(v->flags & VF_OWN_FORMAT) ? 2
                                                                                                : v->decimals;
      if (dec < 0) dec = 0;
      int width = v->print_width;
      if (type != 5 && width < 12) width = 12;
      if (type == 22 && width < 20) width = 20;
      if (type == 5 && width < 1) width = 8;
      if (type != 5) dec = 0;
      // the two decimals added to a double need room in the field
      if (type == 5 && width < dec + 2) width = dec + 2;
      // SPSS's F format holds at most 16 decimals in at most 40 columns;
      // readers refuse a wider one (a text input's 2.2250738585072014e-308
      // asked for 19 decimals).  Only the display changes: the value is kept.
      if (type == 5) dec = std::min(dec, 16), width = std::min(width, 40);
      word = fmt_word(type, width, dec);
    }
    bool has_label = v->label && *v->label;
    double mv[3];
    bool dropped = false;
    int nmiss = it.width || !nslots ? 0 : miss_spec(v, nslots, mv, &dropped);
    // A string of up to 8 bytes has its missing values here, as 8 bytes
    // each; a wider one has them in their own record, after the dictionary.
    int nstr = it.width && it.seg < 0 && it.width <= 8 ? string_missing(v, nslots, mv) : 0;
    if (it.width && it.seg <= 0 && string_missing(v, nslots, nullptr)) any_missing = true;
    if (dropped)
      info_msg(t, 16, "WARNING:",
               (std::string(" Variable ") + v->name +
                " has more missing values than an SPSS system file holds (three values, or a range and one value); the others are no longer missing.")
                   .c_str());
    any_missing |= nmiss != 0;
    spss_wr_spint(t, 2);
    spss_wr_spint(t, it.width);
    spss_wr_spint(t, has_label ? 1 : 0);
    spss_wr_spint(t, nstr ? nstr : nmiss);
    spss_wr_spint(t, word);
    spss_wr_spint(t, word);
    spss_copy_blank(t, std::string(it.short_name), 8);
    if (has_label) {
      std::string lab = held_label(t, v, v->label, 120, "SPSS system file");
      spss_wr_spint(t, static_cast<int32_t>(lab.size()));
      spss_copy_blank(t, lab, (lab.size() + 3) / 4 * 4);
    }
    for (int k = 0; k < (nmiss < 0 ? -nmiss : nmiss); k++) spss_wr_spdbl(t, mv[k]);
    for (int k = 0; k < nstr; k++) wr(t, &mv[k], 8);  // string bytes: never byte-reversed
    for (int u = 1; u < it.units; u++) {
      spss_wr_spint(t, 2);
      spss_wr_spint(t, -1);
      spss_wr_spint(t, 0);
      spss_wr_spint(t, 0);
      spss_wr_spint(t, word & 0xffff);
      spss_wr_spint(t, word & 0xffff);
      spss_copy_blank(t, "", 8);
    }
    s->case_units += it.units;
    if (it.seg <= 0) total_labels += v->n_vlabels;
  }

  // value labels, one pair of records per labelled variable
  if (total_labels) {
    int index = 1;
    for (auto &it : owner) {
      dict_var *v = it.var;
      int here = index;
      index += it.units;
      if (it.seg > 0 || !v->n_vlabels) continue;
      if (v->stype == 1 && out_width(v) > 8) {
        info_msg(t, 16, "WARNING:",
                 (std::string("Variable ") + v->name + " has lost the assigned format due to its length - SPSS limitation").c_str());
        continue;
      }
      spss_wr_spint(t, 3);
      spss_wr_spint(t, v->n_vlabels);
      bool said = false;
      for (int j = 0; j < v->n_vlabels; j++) {
        const value_label &e = v->vlabels[j];
        if (v->stype == 1) {
          std::string val(e.svalue ? e.svalue : "", static_cast<size_t>(e.value_len < 0 ? 0 : e.value_len));
          if (val.size() > v->print_width) val.resize(v->print_width);
          spss_copy_blank(t, val, 8);
        } else {
          spss_wr_spdbl(t, e.value);
        }
        std::string text = held_label(t, v, e.text, 60, "SPSS system file", &said);
        unsigned char len = static_cast<unsigned char>(text.size());
        wr(t, &len, 1);
        wr(t, text.data(), text.size());
        static const char zeros[8] = {0};
        wr(t, zeros, static_cast<size_t>((8 - (1 + text.size()) % 8) % 8));
      }
      spss_wr_spint(t, 4);
      spss_wr_spint(t, 1);
      spss_wr_spint(t, here);
    }
  }

  if (any_missing) t->opt_val[4] = 2;  // the reader now delivers the missing values as they are

  // Text in another code than UTF-8 (the input's, kept as it was read) is
  // named by its code page in the machine-information record as well, the
  // place where other readers look for it: without it they take the text
  // as UTF-8.
  if (int cp = sav_code_page(fp.in_encoding)) {
    spss_wr_spint(t, 7);
    spss_wr_spint(t, 3);
    spss_wr_spint(t, 4);
    spss_wr_spint(t, 8);
    const int32_t info[8] = {1, 0, 0, -1, 1, 1, s->swap ? 1 : 2, cp};  // release, machine, IEEE, compressed, order
    for (int32_t x : info) spss_wr_spint(t, x);
    if (fp.out->error) header_fail(t, 13);
  }

  // long names
  std::string text;
  for (auto &p : long_names) {
    if (!text.empty()) text.push_back('\t');
    text += p.first + "=" + p.second;
  }
  spss_wr_spint(t, 7);
  spss_wr_spint(t, 13);
  spss_wr_spint(t, 1);
  spss_wr_spint(t, static_cast<int32_t>(text.size()));
  wr(t, text.data(), text.size());
  if (fp.out->error) header_fail(t, 13);

  // strings longer than 255 bytes
  std::string vls;
  int entries = 0;
  for (auto &it : owner)
    if (it.seg == 0) {
      char w[16];
      snprintf(w, sizeof w, "%05d", out_width(it.var));
      vls += std::string(it.short_name) + "=" + w;
      vls.push_back('\0');
      vls.push_back('\t');
      entries++;
    }
  if (entries >= 2) vls.pop_back();
  if (entries) {
    spss_wr_spint(t, 7);
    spss_wr_spint(t, 14);
    spss_wr_spint(t, 1);
    spss_wr_spint(t, static_cast<int32_t>(vls.size()));
    wr(t, vls.data(), vls.size());
    if (fp.out->error) header_fail(t, 13);
  }

  // The missing values of strings wider than 8 bytes, after the names that
  // readers resolve them by: the long name, the count as one byte, and each
  // value as its length (8) and 8 bytes.
  {
    std::string rec;
    auto put_int = [&](int32_t x) {
      unsigned char b[4];
      memcpy(b, &x, 4);
      if (s->swap) std::reverse(b, b + 4);
      rec.append(reinterpret_cast<const char *>(b), 4);
    };
    for (auto &it : owner) {
      if (!it.width || it.seg > 0 || (it.seg < 0 && it.width <= 8)) continue;
      double sv[3];
      int n = string_missing(it.var, nslots, sv);
      if (!n) continue;
      std::string name = it.var->name;
      put_int(static_cast<int32_t>(name.size()));
      rec += name;
      rec.push_back(static_cast<char>(n));
      for (int k = 0; k < n; k++) {
        put_int(8);
        rec.append(reinterpret_cast<const char *>(&sv[k]), 8);
      }
    }
    if (!rec.empty()) {
      spss_wr_spint(t, 7);
      spss_wr_spint(t, 22);
      spss_wr_spint(t, 1);
      spss_wr_spint(t, static_cast<int32_t>(rec.size()));
      wr(t, rec.data(), rec.size());
    }
  }

  // The character encoding of the text: the input's when it names one, else
  // the library's own (its records hold UTF-8).
  {
    const std::string enc = fp.in_encoding.empty() ? std::string("UTF-8") : fp.in_encoding;
    spss_wr_spint(t, 7);
    spss_wr_spint(t, 20);
    spss_wr_spint(t, 1);
    spss_wr_spint(t, static_cast<int32_t>(enc.size()));
    wr(t, enc.data(), enc.size());
  }
  if (fp.out->error) header_fail(t, 13);

  spss_wr_spint(t, 999);
  spss_wr_spint(t, 0);
  s->code_pos = 0;
  s->data_len = 0;
  if (fp.out->error) header_fail(t, 11);
  return 0;
}

int spssw_wrrec(td *t) {
  auto &fp = t->fp;
  sav_wstate *s = state(t);
  for (int k = 0; k < s->n_items; k++) {
    const sav_item &it = s->items[k];
    dict_var *v = it.var;
    const char *slot = fp.rec + v->offset;
    if (it.width) {
      // the record reserves the whole print width of a string
      size_t room = std::max<size_t>(v->slot_width, static_cast<size_t>(v->print_width) + 1);
      size_t len = v->miss ? 0 : strnlen(slot, room);
      if (it.seg < 0) {
        if (len > 255) {
          len = 255;
          char msg[600];
          snprintf(msg, sizeof msg, "%s<%s:<%.0f>::%s:<%s>::%s>", "WARNING:", "Rec", fp.n_read, "VarName",
                   v->name, "String was cut to 255 bytes.");
          info_msg(t, 16, "", msg);
        }
        put_text_units(t, slot, len, it.units);
      } else {
        size_t from = static_cast<size_t>(it.seg_from);
        size_t n = from < len ? std::min<size_t>(255, len - from) : 0;
        put_text_units(t, slot + (n ? from : 0), n, it.units);
      }
      continue;
    }
    if (v->miss) {
      say_missing_kind(t, v, "SPSS system file");
      put_code(t, 255, nullptr, true);
      continue;
    }
    double d;
    memcpy(&d, slot, 8);
    if (v->stype >= 7 && v->stype <= 9) {
      // converted in a copy: the record keeps the caller's value
      double whole = std::floor(d), frac = d - whole;
      d = v->stype == 8 ? day_seconds(frac) : (whole + 115859.0) * 86400.0 + day_seconds(frac, d);
    } else if (d == std::floor(d) && d >= -99 && d <= 151 && !(d == 0 && std::signbit(d))) {
      // a whole number of the compression codes; -0 is written whole, as a
      // code would bring it back as +0
      put_code(t, static_cast<int>(d) + 100, nullptr, true);
      continue;
    }
    if (d == -DBL_MAX) {
      // the file's system-missing value itself: every reader takes it as
      // missing, so it is written as missing and said once a variable
      if (!(v->range_said & 1)) {
        v->range_said |= 1;
        char m[700];
        snprintf(m, sizeof m,
                 " Variable %s holds %.17g, which an SPSS system file cannot hold (it is the file's system-missing "
                 "value); such values are written as missing.",
                 v->name, d);
        info_msg(t, 16, "WARNING:", m);
      }
      put_code(t, 255, nullptr, true);
      continue;
    }
    unsigned char b[8];
    memcpy(b, &d, 8);
    put_code(t, 253, b, true);
  }
  if (fp.out->error) {
    put_err_ext(t, "SPSS dataset (%s) \nWriting data to SPSS file was stopped because of the error (0).",
                t->out_path.c_str());
  }
  return 0;
}

int close_spssw(td *t) {
  auto &fp = t->fp;
  sav_wstate *s = state(t);
  if (!s) return 10;
  if (s->code_pos == 8) {
    wr(t, s->block, static_cast<size_t>(8 + s->data_len));
    memset(s->block, 0, 8);
    s->code_pos = 0;
    s->data_len = 0;
  }
  s->block[s->code_pos] = s->code_pos == 7 ? 0 : 252;
  for (int k = s->code_pos + 1; k < 8; k++) s->block[k] = 0;
  // in the eighth slot the end code is a filler: the case count ends the data
  wr(t, s->block, static_cast<size_t>(8 + s->data_len));
  io_seek(fp.out, 68, SEEK_SET);
  spss_wr_spint(t, s->case_units);
  io_seek(fp.out, 80, SEEK_SET);
  spss_wr_spint(t, static_cast<int32_t>(fp.n_moved));
  io_seek(fp.out, 0, SEEK_END);
  if (fp.out->error) return -1;
  return 0;
}

namespace {
const bool registered = (register_format_writer(22, wr_spsswdict, spssw_wrrec, close_spssw), true);
}

}  // namespace dcv
