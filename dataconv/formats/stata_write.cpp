// Stata data files (.dta): header, record writer and finisher for output
// code 14, formats 104 to 114 (114 unless option 77 chooses another).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"
#include "formats/textcode.h"

namespace dcv {

namespace {

struct stw_state {
  int format;
  int se;     // Stata/SE
  int rel9;   // release 9 or later
  int byte_base, int_base;
  int32_t long_base;
  int max_labels;
  bool said_charset;  // the warning of non-ASCII text given
};

stw_state *state(td *t) { return static_cast<stw_state *>(t->fp.fmt_wstate); }

// The file formats written here name no encoding; Stata and other readers
// take their texts as Latin-1 (Stata as Windows-1252).  The library's text
// is written in Windows-1252: a character outside it becomes '?', and the
// first such text is said.  A text in Windows-1252 is never longer than its
// UTF-8 form, so a field cut to its width in UTF-8 still fits.
std::string stata_text(td *t, const char *text, size_t n) {
  bool plain = true;
  for (size_t i = 0; i < n && plain; i++) plain = static_cast<unsigned char>(text[i]) < 0x80;
  if (plain) return std::string(text, n);
  std::string buf;
  std::string_view u = input_text(t, text, n, buf);
  bool lost = false;
  std::string out = text_to_cp1252(u.data(), u.size(), &lost);
  stw_state *s = state(t);
  if (lost && s && !s->said_charset) {
    s->said_charset = true;
    info_msg(t, 16, "WARNING:",
             " Characters that a Stata file cannot hold (outside Windows-1252) were written as '?'.");
  }
  return out;
}

void set_version(td *t, stw_state *s) {
  int64_t o = opt_int(t, 77);
  if (o == 0) return;
  int rel = static_cast<int>(o & 0xff);
  s->se = (o & 0x100) ? 1 : 0;
  s->rel9 = rel >= 9 ? 1 : 0;
  if (rel == 9) rel = 8;
  if (rel == 0) s->format = 114;
  else if (rel <= 3) s->format = 104, s->se = 0;
  else if (rel <= 5) s->format = 105, s->se = 0;
  else if (rel == 6) s->format = 108, s->se = 0;
  else if (rel == 7) s->format = s->se ? 111 : 110;
  else if (rel == 8) s->format = 113;
  else s->format = 114;
}

void wr(td *t, const void *p, size_t n) { io_write(t->fp.out, p, static_cast<int64_t>(n)); }

void wr_field(td *t, const char *text, size_t width) {
  std::vector<char> f(width, 0);
  size_t n = strnlen(text, width);
  memcpy(f.data(), text, n);
  wr(t, f.data(), width);
}

void wr_i2(td *t, int v) {
  unsigned char b[2];
  wle_int2(v, b);
  wr(t, b, 2);
}

void wr_i4(td *t, int32_t v) {
  unsigned char b[4];
  wle_int4(v, b);
  wr(t, b, 4);
}

std::string lower_unless(td *t, const char *text) {
  std::string s = text ? text : "";
  if (!t->preserve_case)
    for (auto &c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

// A string's width in the file: its requested output width when that is
// below its storage width, else its storage width, held to the format's
// limit (244 with Stata/SE or release 9 and later, else 80).  A width the
// limit cuts is said.
int str_width(td *t, stw_state *s, dict_var *v) {
  int w = v->print_width;
  if (v->out_width && v->out_width < w) w = v->out_width;
  int lim = s->se || s->rel9 ? 244 : 80;
  say_string_cut(t, v, w, "Stata file", lim);
  if (w > lim) w = lim;
  if (w < 1) w = 1;
  v->out_width = static_cast<uint16_t>(w);
  return w;
}

bool is_date_string(stw_state *s, const dict_var *v) { return s->format == 104 && v->stype == 7; }

// Stata's reserved words, which no variable may be named (str1, str2, ...
// too); the writer gives names in lower case, so they are compared ignoring case.
bool stata_reserved(const std::string &n) {
  static const char *const words[] = {"_all", "_b",  "byte", "_coef", "_cons", "double", "float", "if",   "in",   "int",
                                      "long", "_n",  "_pi",  "_pred", "_rc",   "_skip",  "strl",  "using", "with"};
  for (const char *w : words)
    if (strcmpi(n.c_str(), w) == 0) return true;
  if (n.size() > 3 && strcmpi(n.substr(0, 3).c_str(), "str") == 0 &&
      std::all_of(n.begin() + 3, n.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)) != 0; }))
    return true;
  return false;
}

// Legal Stata names: a letter or underscore first, then letters, digits and
// underscores, not a reserved word, cut to 8 or 32 characters, unique ignoring
// case.
void check_stata_name(td *t, stw_state *s) {
  size_t lim = s->format < 110 ? 8 : 32;
  // the names given so far, in lower case: a lookup, not a walk of them all
  // for each name (32767 variables took 10 s)
  std::unordered_set<std::string> taken;
  auto folded = [](std::string n) {
    for (auto &c : n) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return n;
  };
  auto is_taken = [&](const std::string &n) { return taken.count(folded(n)) != 0; };
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string n = v->name;
    if (n.empty() || !(isalpha(static_cast<unsigned char>(n[0])) || n[0] == '_') || stata_reserved(n)) n = "_" + n;
    for (auto &c : n)
      if (!isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
    const bool cut = n.size() > lim;
    if (cut) n.resize(lim);
    std::string cand = n;
    for (int k = 0; is_taken(cand); k++) {
      std::string suf = std::to_string(k);
      std::string base = n.size() + suf.size() > lim ? n.substr(0, lim - suf.size()) : n;
      cand = base + suf;
    }
    taken.insert(folded(cand));
    // Every name changed is said: cut, given a suffix, or its characters
    // made legal.
    if (cut || cand != v->name) {
      char m[700];
      snprintf(m, sizeof m, "The original name of var.[%s][%d] was changed to [%s][%d]", v->name,
               static_cast<int>(strlen(v->name)), cand.c_str(), static_cast<int>(cand.size()));
      info_msg(t, 16, "WARNING:", m);
    }
    snprintf(v->name, sizeof v->name, "%s", cand.c_str());
    v->name_len = static_cast<uint16_t>(cand.size());
  }
}

int type_code(stw_state *s, dict_var *v, int width) {
  bool bytes = s->format >= 111;
  char letter;
  switch (v->stype) {
    case 1: return bytes ? width : 127 + width;
    case 2: letter = 'b'; break;
    case 3: letter = 'i'; break;
    case 4: letter = 'l'; break;
    case 7: letter = 'l'; break;
    case 8: letter = s->format == 114 ? 'l' : 'f'; break;
    case 5: letter = 'f'; break;
    default: letter = 'd'; break;
  }
  if (!bytes) return letter;
  switch (letter) {
    case 'b': return 251;
    case 'i': return 252;
    case 'l': return 253;
    case 'f': return 254;
    default: return 255;
  }
}

std::string display_format(stw_state *s, dict_var *v, int width) {
  switch (v->stype) {
    case 1: return "%" + std::to_string(width) + "s";
    case 2: case 3: return "%8.0g";
    case 4: return "%12.0g";
    case 5: return "%9.0g";
    case 7:
      if (s->format == 104) return "%8s";
      return s->format == 114 ? "%tdD_m_Y" : "%dD_m_Y";
    case 8: return s->format == 114 ? "%tcHH:MM:SS" : "%8.0g";
    case 9:
      if (s->format == 114) return "%tc";
      return s->format == 104 ? "%10.0g" : "%dD_m_Y";
    default: return "%10.0g";
  }
}

[[noreturn]] void write_failed(td *t) { put_err_ext(t, "%s\n%s", "Error writing data", "Disk Full?"); }

void put_double_missing(td *t, stw_state *s, int code) {
  unsigned char b[8];
  double m = s->format <= 107 ? std::ldexp(1.0, 333) : std::ldexp(1.0, 1023);
  wle_double(m, b);
  if (s->format > 112 && code >= 2 && code <= 27) b[5] = static_cast<unsigned char>(code - 1);
  wr(t, b, 8);
}

void put_float_missing(td *t, stw_state *s, int code) {
  unsigned char b[4];
  wle_float(std::ldexp(1.0f, 127), b);
  if (s->format > 112 && code >= 2 && code <= 27) b[1] = static_cast<unsigned char>(8 * (code - 1));
  wr(t, b, 4);
}

void put_int_missing(td *t, stw_state *s, int size, int code) {
  int64_t base = size == 1 ? s->byte_base : size == 2 ? s->int_base : s->long_base;
  int64_t v = base;
  if (s->format > 112 && code >= 2 && code <= 27) v = base + code - 1;
  if (size == 1) {
    signed char c = static_cast<signed char>(v);
    wr(t, &c, 1);
  } else if (size == 2) {
    wr_i2(t, static_cast<int>(v));
  } else {
    wr_i4(t, static_cast<int32_t>(v));
  }
}

// Stata reads every number at or above its type's first missing-value code
// (2^1023 for doubles, 2^333 in the oldest formats, 2^127 for floats, the
// integer types' codes) as missing, and holds no infinity: such a value is
// written as the missing value, said once a variable.
bool beyond_stata(td *t, dict_var *v, double x, double low, double top) {
  if (std::isnan(x) || (x < top && x >= low)) return false;
  if (!(v->range_said & 1)) {
    v->range_said |= 1;
    char m[400];
    snprintf(m, sizeof m,
             " Variable %s holds %.17g, which a Stata file cannot hold (Stata reads it as missing); such values are "
             "written as missing.",
             v->name, x);
    info_msg(t, 16, "WARNING:", m);
  }
  return true;
}

bool fits_float(double d) { return static_cast<double>(static_cast<float>(d)) == d || std::isnan(d); }

// A date-time (days since 1900, with the time as the fraction) as Stata's
// %tc: milliseconds since 1960-01-01, to the nearest millisecond.  The whole
// days and the fraction are scaled apart, so that the product of the whole
// value with 86400000 adds no error of its own.
double tc_millis(double d) {
  double days = std::floor(d);
  return (days - 21916) * 86400000.0 + std::round((d - days) * 86400000.0);
}

}  // namespace

// The release option decides the flag here as it will for the header: an
// old release clears it whatever bit 0x100 asked.
int is_stata_SE(td *t) {
  stw_state s{};
  set_version(t, &s);
  return s.se;
}

int wrstfront(td *t) {
  auto &fp = t->fp;
  // The observation count is patched into the header at the end: an output
  // that cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the Stata file in "
                "could be made: %s", fp.out->name.c_str(), strerror(errno));
  auto *s = static_cast<stw_state *>(Pool_alloc(t, sizeof(stw_state), 1, 14));
  fp.fmt_wstate = s;
  set_version(t, s);
  if (s->format == 0) s->format = 114;
  int f = s->format;
  check_stata_name(t, s);
  if (f > 112) s->byte_base = 101, s->int_base = 32741, s->long_base = 2147483621;
  else s->byte_base = 127, s->int_base = 32767, s->long_base = 2147483647;
  int nsel = 0;
  for (dict_var *v = fp.dict; v; v = v->next)
    if (v->selected) nsel++;
  unsigned char head[4] = {static_cast<unsigned char>(f), 2, 1, 0};
  wr(t, head, 4);
  wr_i2(t, nsel);
  wr_i4(t, 0);
  const int lslot = 81 - 48;  // option 81: the data label
  std::string dlabel = t->opt_is_str[lslot] && t->opt_str[lslot] ? t->opt_str[lslot] : "";
  dlabel = stata_text(t, dlabel.data(), dlabel.size());  // labels are cut in the file's own code
  const size_t dl_room = f <= 107 ? 32 : 81;
  // the field ends with its zero byte: a label that fills it is cut at a
  // whole character, as readers take the field's text up to the zero
  if (dlabel.size() > dl_room - 1) {
    char m[256];
    snprintf(m, sizeof m, " The data label is %d characters long; the Stata file holds %d, so it is cut to %d characters.",
             static_cast<int>(dlabel.size()), static_cast<int>(dl_room - 1), static_cast<int>(dl_room - 1));
    info_msg(t, 16, "WARNING:", m);
    dlabel.resize(dl_room - 1);
  }
  wr_field(t, dlabel.c_str(), dl_room);
  if (f > 104) wr_field(t, "", 18);
  int name_len = f < 110 ? 9 : 33, fmt_len = f <= 104 ? 7 : f < 114 ? 12 : 49, vlab_len = f <= 107 ? 32 : 81;
  std::vector<int> widths;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int w = v->stype == 1 ? str_width(t, s, v) : is_date_string(s, v) ? 8 : 0;
    widths.push_back(w);
    unsigned char c = static_cast<unsigned char>(is_date_string(s, v) ? 127 + 8 : type_code(s, v, w));
    wr(t, &c, 1);
  }
  for (dict_var *v = fp.dict; v; v = v->next)
    if (v->selected) wr_field(t, lower_unless(t, v->name).c_str(), static_cast<size_t>(name_len));
  std::vector<char> zeros(static_cast<size_t>(nsel + 1) * 2, 0);
  wr(t, zeros.data(), zeros.size());
  size_t k = 0;
  for (dict_var *v = fp.dict; v; v = v->next)
    if (v->selected) wr_field(t, display_format(s, v, widths[k++]).c_str(), static_cast<size_t>(fmt_len));
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    bool labelled = v->stype != 1 && v->n_vlabels;
    wr_field(t, labelled ? lower_unless(t, v->name).c_str() : "", static_cast<size_t>(name_len));
    if (labelled && v->n_vlabels > s->max_labels) s->max_labels = v->n_vlabels;
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string lab = lower_unless(t, v->label);
    lab = stata_text(t, lab.data(), lab.size());
    if (lab.size() > static_cast<size_t>(vlab_len - 1)) {
      char m[512];
      snprintf(m, sizeof m, " The label of variable %s is %d characters long; the Stata file holds %d, so it is cut to %d characters.",
               v->name, static_cast<int>(lab.size()), vlab_len - 1, vlab_len - 1);
      info_msg(t, 16, "WARNING:", m);
      lab.resize(static_cast<size_t>(vlab_len - 1));
    }
    wr_field(t, lab.c_str(), static_cast<size_t>(vlab_len));
  }
  if (f >= 105) wr_field(t, "", f >= 110 ? 5 : 3);
  if (fp.out->error) put_err_ext(t, "%s\n%s", "Error in writing file header", "Disk Full?");
  return 0;
}

int wrstdata(td *t) {
  auto &fp = t->fp;
  stw_state *s = state(t);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *slot = fp.rec + v->offset;
    int miss = v->miss;
    if (v->stype == 1) {
      // The text padded with zero bytes to the field's width; a field of
      // at most 256 bytes (every one but a long string) without an
      // allocation.
      char small[256];
      std::vector<char> large;
      char *b = small;
      if (v->out_width > sizeof small) {
        large.resize(v->out_width);
        b = large.data();
      }
      // converted whole, then cut: a Windows-1252 character is one byte
      std::string x = miss ? std::string() : stata_text(t, slot, strnlen(slot, v->slot_width));
      size_t n = std::min<size_t>(x.size(), v->out_width);
      memcpy(b, x.data(), n);
      memset(b + n, 0, v->out_width - n);
      wr(t, b, v->out_width);
      continue;
    }
    double d;
    memcpy(&d, slot, 8);
    // .a to .z from format 113 on; ._ never
    if (miss > 27 || (miss >= 2 && s->format <= 112)) say_missing_kind(t, v, "Stata file");
    if (is_date_string(s, v)) {
      char text[64] = {0}, b[8] = {0};
      if (!miss) lot_to_alpha(t, d, text, sizeof text);
      memcpy(b, text, strnlen(text, 8));
      wr(t, b, 8);
      continue;
    }
    switch (v->stype) {
      case 2: case 3: case 4: case 7: {
        int size = v->stype == 2 ? 1 : v->stype == 3 ? 2 : 4;
        if (miss) {
          put_int_missing(t, s, size, miss);
          break;
        }
        double x = v->stype == 7 ? std::floor(d) - 21916 : std::trunc(d);
        const double base = size == 1 ? s->byte_base : size == 2 ? s->int_base : s->long_base;
        const double low = size == 1 ? -127 : size == 2 ? -32767 : -2147483647.0;
        if (beyond_stata(t, v, x, low, base)) {
          put_int_missing(t, s, size, 1);
          break;
        }
        if (size == 1) {
          signed char c = static_cast<signed char>(x);
          wr(t, &c, 1);
        } else if (size == 2) {
          wr_i2(t, static_cast<int>(x));
        } else {
          wr_i4(t, static_cast<int32_t>(x));
        }
        break;
      }
      case 8:
        if (s->format == 114) {
          if (miss) put_int_missing(t, s, 4, miss);
          else wr_i4(t, static_cast<int32_t>(std::round((d - std::floor(d)) * 86400000.0)));  // nearest millisecond
          break;
        }
        [[fallthrough]];
      case 5: {
        if (miss) {
          put_float_missing(t, s, miss);
          break;
        }
        double x = v->stype == 8 ? d - std::floor(d) : d;
        // Without a storage-type pass a float variable holds only what a
        // float keeps exactly; after one, the pass chose float for values
        // that it found a float can hold (exactly with its flag 1).
        if (v->stype == 5 && (t->fp.opt_stats ? !couldbefloat(&x) : !fits_float(x))) {
          if (opt_int(t, 9) == 2)
            put_err_ext(t, ": The data in variable, %s, can not be represented in a float.  Please enable optimizaiton and have DataConv chose appropriate types for your variables.", v->name);
          put_err_ext(t, " The data in variable, %s, can not be represented in a float.\nPlease enable optimizaiton and have DataConv chose appropriate types for your variables.", v->name);
        }
        if (beyond_stata(t, v, x, -std::numeric_limits<float>::max(), std::ldexp(1.0, 127))) {
          put_float_missing(t, s, 1);
          break;
        }
        unsigned char b[4];
        wle_float(static_cast<float>(x), b);
        wr(t, b, 4);
        break;
      }
      default: {
        if (miss) {
          put_double_missing(t, s, miss);
          break;
        }
        double x = d;
        if (v->stype == 9) x = s->format == 114 ? tc_millis(d) : d - 21916;
        if (beyond_stata(t, v, x, -std::numeric_limits<double>::max(),
                         s->format <= 107 ? std::ldexp(1.0, 333) : std::ldexp(1.0, 1023))) {
          put_double_missing(t, s, 1);
          break;
        }
        unsigned char b[8];
        wle_double(x, b);
        wr(t, b, 8);
        break;
      }
    }
  }
  if (fp.out->error) write_failed(t);
  return 0;
}

int close_stata(td *t) {
  auto &fp = t->fp;
  stw_state *s = state(t);
  if (!s) return -1;
  int f = s->format;
  int name_len = f <= 109 ? 9 : 33;
  size_t text_lim = s->rel9 ? 32000 : s->se ? 80 : 244;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (v->stype == 1) {
      if (v->n_vlabels)
        info_msg(t, 16, "WARNING:",
                 (std::string(" Value labels for string variable <") + v->name + "> were not transferred").c_str());
      continue;
    }
    // integral values of 32 bits only (16 bits in the old tables)
    std::vector<std::pair<double, std::string>> labs;
    int dropped = 0;
    for (int j = 0; j < v->n_vlabels; j++) {
      double x = v->vlabels[j].value;
      double lo = f <= 107 ? -32768 : -2147483648.0, hi = f <= 107 ? 32767 : 2147483647.0;
      if (x != std::floor(x) || x < lo || x > hi) {
        dropped++;
        continue;
      }
      const char *text = v->vlabels[j].text ? v->vlabels[j].text : "";
      labs.push_back({x, stata_text(t, text, strlen(text))});
    }
    if (dropped)
      info_msg(t, 16, "WARNING:",
               (std::string(" Value labels of values that are not whole or are outside the range of the format were dropped for variable ") + v->name).c_str());
    // Label texts longer than the format holds are cut, and said once per variable.
    auto say_cut_texts = [&](size_t lim) {
      for (auto &l : labs)
        if (l.second.size() > lim) {
          char m[512];
          snprintf(m, sizeof m, " Value label texts of variable %s longer than %d characters are cut to %d (the Stata file's limit).",
                   v->name, static_cast<int>(lim), static_cast<int>(lim));
          info_msg(t, 16, "WARNING:", m);
          return;
        }
    };
    if (f <= 107) {
      if (labs.size() > 500) {
        char m[512];
        snprintf(m, sizeof m, " Variable %s has %d value labels; the Stata file holds 500, so the others were dropped.", v->name,
                 static_cast<int>(labs.size()));
        info_msg(t, 16, "WARNING:", m);
        labs.resize(500);
      }
      say_cut_texts(8);
      wr_i2(t, static_cast<int>(labs.size()));
      wr_field(t, lower_unless(t, v->name).c_str(), 9);
      wr_field(t, "", 1);
      for (auto &l : labs) wr_i2(t, static_cast<int>(l.first));
      for (auto &l : labs) {
        std::string x = lower_unless(t, l.second.c_str());
        x.resize(std::min<size_t>(x.size(), 8));
        wr_field(t, x.c_str(), 8);
      }
      continue;
    }
    if (labs.empty()) continue;
    say_cut_texts(text_lim);
    std::stable_sort(labs.begin(), labs.end(), [](auto &a, auto &b) { return a.first < b.first; });
    std::string text;
    std::vector<int32_t> offs;
    for (auto &l : labs) {
      std::string x = lower_unless(t, l.second.c_str());
      if (x.size() > text_lim) x.resize(text_lim);
      offs.push_back(static_cast<int32_t>(text.size()));
      text += x;
      text.push_back('\0');
    }
    int n = static_cast<int>(labs.size());
    wr_i4(t, static_cast<int32_t>(text.size() + 8u * static_cast<size_t>(n) + 8));
    wr_field(t, lower_unless(t, v->name).c_str(), static_cast<size_t>(name_len));
    wr_field(t, "", 3);
    wr_i4(t, n);
    wr_i4(t, static_cast<int32_t>(text.size()));
    for (int32_t o : offs) wr_i4(t, o);
    for (auto &l : labs) wr_i4(t, static_cast<int32_t>(l.first));
    wr(t, text.data(), text.size());
  }
  if (io_seek(fp.out, 6, SEEK_SET) != 0) write_failed(t);
  wr_i4(t, static_cast<int32_t>(fp.n_moved));
  io_seek(fp.out, 0, SEEK_END);
  if (fp.out->error) write_failed(t);
  return 0;
}

namespace {
const bool registered = (register_format_writer(14, wrstfront, wrstdata, close_stata), true);
}

}  // namespace dcv
