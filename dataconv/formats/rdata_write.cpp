// R workspaces (file-type code 51): the writer.  The output table becomes a
// data frame in an ASCII workspace (serialisation version 2) beside a NULL
// ".Traceback"; since every vector's length comes before its elements, the
// values are kept in memory and the file is written at the close.
//
// Texts are written with the ASCII encoding's escapes and their exact byte
// counts, so that they read back as written; a missing text is R's NA
// string; doubles that are not finite are written as Inf, -Inf and NaN; the
// label tables of string variables are character vectors.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "formats/rdata_reader.h"

namespace dcv {

namespace {

struct column {
  dict_var *var;
  std::vector<std::string> texts;     // strings
  std::vector<uint8_t> missing;       // strings: R's NA string
  std::vector<int32_t> ints;          // int8 to int32 and dates (days since 1970)
  std::vector<double> dbls;           // float, double, time, date-time
  std::vector<uint8_t> dmiss;         // doubles: missing
};

struct rdata_writer {
  std::string name;
  bool has_name = false;
  bool labels = false;
  int n_labelled = 0;
  bool discard = false;
  int64_t rows = 0;
  std::vector<column> columns;
};

std::map<const td *, std::unique_ptr<rdata_writer>> &writers() {
  static std::map<const td *, std::unique_ptr<rdata_writer>> m;
  return m;
}

rdata_writer *writer(td *t) {
  auto it = writers().find(t);
  return it == writers().end() ? nullptr : it->second.get();
}

bool is_int_type(int st) { return st == 2 || st == 3 || st == 4; }

void report(td *t, const std::string &text) {
  if (t->info_fn) t->info_fn(2, text.c_str(), 0, t->info_user);
}

void write_error(td *t, int code, int step) {
  char buf[DCV_MAX_ERRMSG + 200] = {0};
  dcv_get_error_message(t, 2, code, step, buf, 1, sizeof buf);
  set_msg(t, "%s", buf);
}

// The file, one element a line.
struct out_text {
  std::string s;
  void line(const std::string &x) { s += x, s += '\n'; }
  void line(int64_t x) { line(std::to_string(x)); }
  // A string item: flags, byte count, the bytes with escapes.
  void str(const std::string &x) {
    line("9");
    line(static_cast<int64_t>(x.size()));
    std::string e;
    for (unsigned char c : x) {
      if (c <= 0x20 || c >= 0x7F || c == '\\' || c == '"') {
        char b[8];
        snprintf(b, sizeof b, "\\%03o", c);
        e += b;
      } else {
        e += static_cast<char>(c);
      }
    }
    line(e);
  }
  void na_string() { line("9"), line("-1"); }
  void tag(const char *name) {
    line("1026"), line("1"), line("4105"), line(static_cast<int64_t>(strlen(name))), line(name);
  }
  void dbl(double x, bool missing) {
    if (missing) return line("NA");
    if (std::isnan(x)) return line("NaN");
    if (std::isinf(x)) return line(x > 0 ? "Inf" : "-Inf");
    char b[64];
    dcv_gfmt(b, x);
    line(b);
  }
};

// The object name from the output path: its file part without extension.
std::string base_name(const std::string &path) {
  std::string p = path;
  if (p.size() >= 2 && p[1] == ':') p = p.substr(2);
  size_t k = p.find_last_of("/\\");
  if (k != std::string::npos) p = p.substr(k + 1);
  size_t dot = p.rfind('.');
  if (dot != std::string::npos) p = p.substr(0, dot);
  return p;
}

// A label text: leading blanks dropped.
std::string clean_label(const char *text) {
  const char *p = text ? text : "";
  while (*p == ' ') p++;
  return p;
}

}  // namespace

int write_rdata_dict(td *t) {
  if (writer(t)) {
    write_error(t, 23, 1);
    return -1;
  }
  auto w = std::make_unique<rdata_writer>();
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (v->label && *v->label) w->labels = true;
    if (v->n_vlabels) w->n_labelled++;
    column c;
    c.var = v;
    w->columns.push_back(std::move(c));
  }
  writers()[t] = std::move(w);
  return 0;
}

int write_rdata_data(td *t) {
  rdata_writer *w = writer(t);
  if (!w) {
    write_error(t, 20, 2);
    return -2;
  }
  for (column &c : w->columns) {
    dict_var *v = c.var;
    char *slot = t->fp.rec + v->offset;
    if (v->stype == 1) {
      if (!v->miss && !slot[0]) v->miss = 1;
      const char *p = slot;
      while (*p == ' ') p++;
      bool na = v->miss || !*p;
      size_t room = v->slot_width ? v->slot_width - 1 : strlen(p);
      std::string buf;  // R takes unmarked text in its own code, UTF-8: text in another is converted
      c.texts.push_back(na ? std::string() : std::string(input_text(t, p, strnlen(p, room), buf)));
      c.missing.push_back(na ? 1 : 0);
      continue;
    }
    double d = 0;
    memcpy(&d, slot, 8);
    if (is_int_type(v->stype) || v->stype == 7) {
      double x = std::trunc(d) - (v->stype == 7 ? 25569 : 0);
      bool na = v->miss || !(x >= -2147483647.0 && x <= 2147483647.0);   // NaN fails both tests
      c.ints.push_back(na ? INT32_MIN : static_cast<int32_t>(x));
    } else {
      c.dbls.push_back(d);
      c.dmiss.push_back(v->miss || is_missing_value(d) ? 1 : 0);
    }
  }
  w->rows++;
  return 0;
}

int set_rdata_table_name(td *t, const char *name) {
  rdata_writer *w = writer(t);
  if (!w || !name || !*name) return -1;
  w->name = name;
  w->has_name = true;
  return 0;
}

int set_rdata_discard(td *t, int on) {
  rdata_writer *w = writer(t);
  if (!w) return -1;
  w->discard = on != 0;
  return 0;
}

int close_rdata_w(td *t) {
  auto it = writers().find(t);
  if (it == writers().end()) return 20;
  std::unique_ptr<rdata_writer> w = std::move(it->second);
  writers().erase(it);
  if (w->discard) return 0;
  out_text o;
  o.line("RDA2"), o.line("A"), o.line("2"), o.line("131585"), o.line("66560");
  o.line("1026"), o.line("1"), o.line("4105"), o.line("10"), o.line(".Traceback"), o.line("254");
  std::string name = w->has_name ? w->name : base_name(t->out_path);
  o.tag(name.c_str());
  o.line("787"), o.line(static_cast<int64_t>(w->columns.size()));
  const int64_t rows = w->rows;
  for (column &c : w->columns) {
    dict_var *v = c.var;
    switch (v->stype) {
      case 1:
        o.line("16"), o.line(rows);
        for (int64_t r = 0; r < rows; r++) c.missing[r] ? o.na_string() : o.str(c.texts[r]);
        break;
      case 2: case 3: case 4:
        o.line("13"), o.line(rows);
        for (int32_t x : c.ints) x == INT32_MIN ? o.line("NA") : o.line(static_cast<int64_t>(x));
        break;
      case 7:
        o.line("782"), o.line(rows);
        for (int32_t x : c.ints) x == INT32_MIN ? o.line("NA") : o.line(static_cast<int64_t>(x));
        o.tag("class"), o.line("16"), o.line("1"), o.str("Date"), o.line("254");
        break;
      case 8:
      case 9: {
        o.line("782"), o.line(rows);
        for (int64_t r = 0; r < rows; r++) {
          double d = c.dbls[r];
          if (c.dmiss[r] || !std::isfinite(d)) {
            o.dbl(d, c.dmiss[r] != 0);
            continue;
          }
          double secs;
          // whole seconds, taken from the time rounded to the millisecond so
          // that a time stored a hair under a second keeps that second
          if (v->stype == 8) {
            secs = std::trunc(std::round(86400000.0 * d) / 1000.0);
          } else {
            double x = d - 25569, whole = std::floor(x);
            secs = 86400.0 * whole + std::trunc(std::round(86400000.0 * (x - whole)) / 1000.0);
          }
          o.dbl(secs, false);
        }
        o.tag("class"), o.line("16"), o.line("2"), o.str("POSIXt"), o.str("POSIXct");
        o.tag("tzone"), o.line("16"), o.line("1"), o.str(""), o.line("254");
        break;
      }
      default:
        o.line("14"), o.line(rows);
        for (int64_t r = 0; r < rows; r++) o.dbl(c.dbls[r], c.dmiss[r] != 0);
        break;
    }
    report(t, std::string("Var[") + v->name + "] was put in the file.");
  }
  o.tag("names");
  o.line("16"), o.line(static_cast<int64_t>(w->columns.size()));
  for (column &c : w->columns) {
    if (!t->preserve_case)
      for (char *p = c.var->name; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    std::string buf;
    o.str(std::string(input_text(t, c.var->name, strlen(c.var->name), buf)));
  }
  report(t, "Attribute[names] was put in the file.");
  bool vlab = t->fp.vlab_present && w->n_labelled > 0;
  if (vlab) {
    o.tag("val.labels");
    o.line("16"), o.line(static_cast<int64_t>(w->columns.size()));
    for (column &c : w->columns) {
      if (!c.var->n_vlabels) {
        o.str("");
        continue;
      }
      const char *n = c.var->name;
      o.str(std::string(islower(static_cast<unsigned char>(n[0])) ? "vl_" : "VL_") + n);
    }
  }
  if (w->labels) {
    o.tag("var.labels");
    o.line("16"), o.line(static_cast<int64_t>(w->columns.size()));
    for (column &c : w->columns) {
      if (c.var->label && *c.var->label) o.str(clean_label(c.var->label));
      else o.str("");
    }
    report(t, "Attribute[var.labels] was put in the file.");
  }
  o.tag("row.names");
  o.line("16"), o.line(rows);
  for (int64_t k = 1; k <= rows; k++) o.str(std::to_string(k));
  o.tag("class"), o.line("16"), o.line("1"), o.str("data.frame");
  report(t, "Attribute[row.names] was put in the file.");
  if (vlab) {
    o.tag("label.table");
    o.line("531"), o.line(static_cast<int64_t>(w->columns.size()));
    for (column &c : w->columns) {
      dict_var *v = c.var;
      if (!v->n_vlabels) {
        o.line("254");
        continue;
      }
      if (v->stype == 1) {
        o.line("528"), o.line(static_cast<int64_t>(v->n_vlabels));
        for (int k = 0; k < v->n_vlabels; k++) {
          const value_label &l = v->vlabels[k];
          o.str(l.svalue ? std::string(l.svalue, l.value_len > 0 ? static_cast<size_t>(l.value_len)
                                                                 : strlen(l.svalue))
                         : std::string());
        }
      } else {
        o.line("526"), o.line(static_cast<int64_t>(v->n_vlabels));
        for (int k = 0; k < v->n_vlabels; k++) o.dbl(v->vlabels[k].value, false);
      }
      o.tag("names"), o.line("16"), o.line(static_cast<int64_t>(v->n_vlabels));
      for (int k = 0; k < v->n_vlabels; k++) o.str(clean_label(v->vlabels[k].text));
      o.line("254");
    }
    report(t, "Attribute[val.names] was put in the file.");
  }
  for (int k = 0; k < 7; k++) o.line("254");
  io_write(t->fp.out, o.s.data(), static_cast<int64_t>(o.s.size()));
  return t->fp.out->error ? -1 : 0;
}

namespace {
const bool registered = (register_format_writer(51, write_rdata_dict, write_rdata_data, close_rdata_w), true);
}

}  // namespace dcv
