// Delimited, fixed-column and HTML output, text schema files and the
// fixed-column reader.
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

#include "dcv.h"

namespace dcv {

namespace {

void out_str(td *t, const char *s, size_t n) { io_write(t->fp.out, s, static_cast<int64_t>(n)); }
void out_str(td *t, const std::string &s) { out_str(t, s.data(), s.size()); }

// The output flag for extended missing values (second byte of option 79).
bool out_extended(td *t) { return (t->opt_val[79 - 48] >> 8) & 0xff; }

std::string extended_text(int code) {
  std::string s = ".";
  if (code >= 2 && code <= 28) s += static_cast<char>(95 + code);
  else if (code > 28) s += '_';
  return s;
}

// A text field of delimited output: between quotes with the quote doubled.
// A text holding the delimiter, a quote or a line end is quoted even when no
// quote character is set, so that the line still splits into its fields.
void put_quoted(std::string &line, td *t, const char *s, size_t n) {
  char q = t->txt.out_quote;
  if (!q) {
    bool risky = false;
    for (size_t i = 0; i < n && !risky; i++)
      risky = s[i] == t->txt.out_delimiter || s[i] == '"' || s[i] == '\n' || s[i] == '\r';
    if (!risky) {
      line.append(s, n);
      return;
    }
    q = '"';
  }
  line += q;
  for (size_t i = 0; i < n; i++) {
    if (s[i] == q) line += q;
    line += s[i];
  }
  line += q;
}

int date_kind(int stype) { return stype - 6; }

std::string number_text(td *t, double d) {
  char buf[64];
  dcv_gfmt(buf, d);
  if (t->txt.dec_point != '.')
    for (char *p = buf; *p; p++)
      if (*p == '.') *p = t->txt.dec_point;
  return buf;
}

// The text of a date value of v in the output's pattern; a fraction of a
// second that the pattern drops is said, naming `file`.
std::string date_text(td *t, dict_var *v, double d, const char *file) {
  char buf[104];
  int kind = date_kind(v->stype);
  const char *pattern = get_date_fmt(t, kind);
  if (fmt_dcvdate(&d, pattern, date_names(t), kind - 1, buf, 101) < 0) return "";
  say_fraction_cut(t, v, d, pattern, file);
  return buf;
}

bool is_num(int stype) { return stype >= 2 && stype <= 6; }
bool is_date(int stype) { return stype >= 7 && stype <= 9; }

double slot_num(td *t, dict_var *v) { return get_double(t->fp.rec + v->offset); }

const char *slot_str(td *t, dict_var *v) { return t->fp.rec + v->offset; }

void html_escape(std::string &out, const char *s) {
  for (; *s; s++) {
    switch (*s) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *s;
    }
  }
}

}  // namespace

const char *get_date_fmt(td *t, int kind) {
  if (kind < 1 || kind > 3) kind = 1;
  const std::string &s = t->date_pat[4 + kind - 1];
  if (!s.empty()) return s.c_str();
  if (kind == 1) return t->txt.write_cent ? "%m/%02d/%Y" : "%m/%02d/%y";
  if (kind == 2) return "%0H:%0M:%0S";
  return "%m/%02d/%Y %0H:%0M:%0S";
}

int to_print(int c) {
  c &= 0xff;
  if ((c >= 31 && c <= 125) || (c >= 128 && c <= 175 && c != 169 && c != 170) || c >= 224) return c;
  return ' ';
}

int format_date(td *t, double value, char *out, size_t room) {
  date_parts p;
  out[0] = 0;
  if (from_dcvdate(value, &p) != 0) return -1;
  char m[16], d[16], y[16];
  snprintf(m, sizeof m, "%02d", p.month + 1);
  snprintf(d, sizeof d, "%02d", p.day);
  if (t->txt.write_cent) snprintf(y, sizeof y, "%4d", p.year);
  else snprintf(y, sizeof y, "%02d", ((p.year % 100) + 100) % 100);
  char c = t->txt.date_punct;
  if (t->txt.date_order == 1) snprintf(out, room, "%s%c%s%c%s", m, c, d, c, y);
  else if (t->txt.date_order == 3) snprintf(out, room, "%s%c%s%c%s", y, c, m, c, d);
  else snprintf(out, room, "%s%c%s%c%s", d, c, m, c, y);
  return 0;
}

// ---------------------------------------------------------------- delimited
// Text for a text output, which names no encoding: UTF-8, what its readers
// now take (the input's text converted from the code it names, or else from
// Windows-1252, recode.cpp).
std::string_view out_text(td *t, const char *s, size_t n, std::string &buf) { return input_text(t, s, n, buf); }

int write_vname_row(td *t) {
  std::string line;
  bool first = true;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!first) line += t->txt.out_delimiter;
    first = false;
    std::string buf;
    std::string_view name = out_text(t, v->name, strlen(v->name), buf);
    put_quoted(line, t, name.data(), name.size());
  }
  line += line_end(t);
  out_str(t, line);
  return t->fp.out->error & 1;
}

int open_delim_out(td *t) {
  if (t->txt.dec_point == t->txt.out_delimiter)
    put_err_ext(t, "The decimal point (%c) cannot also be the delimiter", t->txt.dec_point);
  if (t->fp.out_type == 18) write_schema(t, t->out_path.c_str(), 18);
  if (t->txt.write_vnames && t->fp.out_type != 55 && write_vname_row(t))
    put_write_err(t, t->out_path, t->fp.out);
  return 0;
}

int write_delim(td *t) {
  std::string line, buf;
  line.reserve(256);
  bool first = true;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!first) line += t->txt.out_delimiter;
    first = false;
    if (v->stype == 1) {
      const char *s = v->miss ? "" : slot_str(t, v);
      if (t->txt.out_quote || *s) {
        std::string_view text = out_text(t, s, strlen(s), buf);
        put_quoted(line, t, text.data(), text.size());
      }
      continue;
    }
    double d = v->miss ? 0 : slot_num(t, v);
    if (v->miss || infinite_as_missing(t, v, d)) {
      if (t->out_na_string[0]) line += t->out_na_string;
      else if (out_extended(t)) line += extended_text(v->miss ? v->miss : 1);
      continue;
    }
    line += is_date(v->stype) ? date_text(t, v, d, "delimited text file") : number_text(t, d);
  }
  // A record whose only value is written as nothing would be an empty line,
  // which ends the data for a delimited reader (ours, and pandas skips it):
  // it is written as an empty quoted field, which reads back as missing.
  if (line.empty() && !first) {
    const char q = t->txt.out_quote ? t->txt.out_quote : '"';
    line.assign(2, q);
  }
  out_str(t, line);
  io_line_end(t->fp.out, t, 1);
  return (t->fp.out->error & 1) ? -1 : 0;
}

// ---------------------------------------------------------------- HTML
// The document is complete from the start: the table head is written when the
// file opens and the trailer when it closes, so an output without records is
// still a whole table.

// Appends one cell to a table row, breaking the row's line once it has
// passed 80 characters.
static void html_append_cell(std::string &s, size_t &count, const std::string &cell) {
  if (count > 80) {
    s += "\n     ";
    count = 6;
  }
  s += cell;
  count += cell.size();
}

// The heading row, the names of the selected variables, appended to s; a
// cell starts a new line once the line holds more than 80 characters, count
// being those already on it.
static void html_write_vname_row(td *t, std::string &s, size_t count) {
  s += "<TR ALIGN=RIGHT> ";
  count += 17;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string cell = v->stype == 1 ? "<TH ALIGN=LEFT> " : "<TH> ";
    html_escape(cell, v->name);
    cell += " </TH>";
    html_append_cell(s, count, cell);
  }
  s += "</TR>\n";
}

int open_html_out(td *t) {
  std::string s = "<HTML>\n<TABLE BORDER=4 CELLPADDING=5 CELLSPACING=1>\n";
  if (t->txt.write_vnames) html_write_vname_row(t, s, 0);
  out_str(t, s);
  return (t->fp.out->error & 1) ? -1 : 0;
}

int html_write(td *t) {
  std::string s = "<TR ALIGN=RIGHT> ";
  size_t count = 17;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string cell;
    if (v->stype == 1) {
      const char *str = v->miss ? "" : slot_str(t, v);
      if (*str) {
        cell = "<TD ALIGN=LEFT> ";
        html_escape(cell, str);
      } else {
        cell = "<TD> &nbsp;";
      }
    } else if (v->miss || infinite_as_missing(t, v, slot_num(t, v))) {
      cell = "<TD> &nbsp;";
    } else {
      double d = slot_num(t, v);
      cell = "<TD> ";
      if (is_date(v->stype)) {
        html_escape(cell, date_text(t, v, d, "HTML table").c_str());
      } else {
        char buf[64];
        dcv_gfmtx(buf, nullptr, d);
        cell += buf;
      }
    }
    cell += " </TD>";
    html_append_cell(s, count, cell);
  }
  s += "</TR>\n";
  out_str(t, s);
  t->fp.html_rows++;
  return (t->fp.out->error & 1) ? -1 : 0;
}

int html_close(td *t) {
  if (!t->fp.out) return 0;
  out_str(t, "</TABLE>\n</HTML>\n");
  return t->fp.out->error & 1;
}

// ---------------------------------------------------------------- schema files
int get_dchar(const char *text) {
  while (*text == ' ' || *text == '\t') text++;
  if (!*text || *text == '\r' || *text == '\n') return ' ';
  if (text[0] == '\\') {
    if (text[1] == 't') return '\t';
    if (text[1] == 'b') return ' ';
    if (text[1] == '0') return 0;
    return '\\';  // a backslash before anything else is the backslash itself
  }
  if (isdigit(static_cast<unsigned char>(text[0]))) return atoi(text) & 0xff;
  return static_cast<unsigned char>(text[0]);
}

std::string make_dstring(int c) {
  if (c == 0) return "\\0";
  if (c == 8) return "\\b";
  if (c == 9) return "\\t";
  return std::string(1, static_cast<char>(c));
}

int lookup_type(const char *word) {
  switch (tolower(static_cast<unsigned char>(word[0]))) {
    case 'c': return 1;
    case 'd': return 7;
    case 'f': return 5;
    case 'l': return 4;
    case 'n': return 3;
    case 't': return strcmpi(word, "time") == 0 ? 8 : 9;
    default: return 1;
  }
}

// The schema beside a text file: its name with ".SCH"; `base` takes the
// name without folder and extension.
static std::string schema_path(const std::string &path, std::string *base) {
  std::string drive, dir, name, ext;
  splitpath(path, &drive, &dir, &name, &ext);
  if (base) *base = name;
  return _makepath(drive, dir, name, ".SCH");
}

// Opens the schema to read ("r"), or makes it for writing as an output is
// made (a link is not followed; an existing regular file is replaced).
FILE *open_schema(const std::string &path, const char *mode, std::string *base) {
  std::string p = schema_path(path, base);
  if (mode[0] == 'r') return fopen(p.c_str(), mode);
  return create_companion(p, nullptr);
}

void check_dbtypes(td *t, int stype, int *width, int *dec) {
  switch (stype) {
    case 1:
      if (*width > 254) *width = 254;
      *dec = 0;
      break;
    case 2: *width = 4, *dec = 0; break;
    case 3: *width = 6, *dec = 0; break;
    case 4: *width = 11, *dec = 0; break;
    case 5:
    case 6:
      *width = t->old_version ? 19 : 20;
      if (t->old_version && *dec == 0) *dec = 4;
      break;
    case 7:
    case 8:
    case 9:
      if (*width < 8) *width = 8;
      *dec = 0;
      break;
    default:
      if (*dec < 0) *dec = 0;
  }
}

namespace {

const char *type_word(int stype) {
  if (is_num(stype)) return "Float";
  switch (stype) {
    case 7: return "Date";
    case 8: return "Time";
    case 9: return "Timestamp";
    default: return "Char";
  }
}

// Width of a text-output field: the fixed layout has chosen it already; the
// delimited one is fitted here.
void delim_width(td *t, dict_var *v, int *width, int *dec) {
  *dec = v->decimals > 0 ? v->decimals : 0;
  if (v->stype == 1) {
    *width = v->print_width ? v->print_width : 1;
    if (*width > 254) *width = 254;
    *dec = 0;
  } else if (is_num(v->stype)) {
    *width = v->print_width;
    check_dbtypes(t, v->stype, width, dec);
  } else {
    *width = v->stype == 7 ? 10 : v->stype == 8 ? 8 : 19;
    *dec = 0;
  }
}

}  // namespace

const char *get_date_fmt_read(td *t, int kind) {
  static const char *defaults[] = {"%m/%d/%y", "%H:%M:%S", "%m/%d/%y %H:%M:%S"};
  if (kind < 1 || kind > 3) return nullptr;
  const std::string &p = t->date_pat[kind - 1];
  return p.empty() ? defaults[kind - 1] : p.c_str();
}

namespace {

// A variable's name as a schema's Field line holds it.  The line's name ends
// at its first comma and the line at a line break: each of them (and any
// other control character) becomes "_" there, said once a name, so that the
// fields after it keep their columns when the file is read back.  The name
// in the data file itself is left as it is.
std::string schema_name(td *t, const dict_var *v) {
  std::string name = v->name;
  bool changed = false;
  for (char &c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u == ',' || u < 0x20 || u == 0x7f) c = '_', changed = true;
  }
  if (changed) {
    char m[700];
    snprintf(m, sizeof m, "Warning: variable name %s cannot be written in a text schema; it is written there as %s",
             v->name, name.c_str());
    info_msg(t, 0xffffff0u, "", m);
  }
  return name;
}

// The reading patterns of a schema: one line per kind.
void write_schema_patterns(FILE *f, td *t) {
  static const char *keys[] = {"Date-Format", "Time-Format", "DateTime-Format"};
  for (int k = 0; k < 3; k++) fprintf(f, "%s=%s\n", keys[k], get_date_fmt_read(t, k + 1));
}

// Makes the schema beside the output and notes it, so that it goes with a
// failed output.  A schema that cannot be made fails the output: without it
// fixed-column data cannot be read back, and a schema asked for and not
// written would be a failure passed off as success.
FILE *make_schema(td *t, const char *path, std::string *base) {
  std::string why, p = schema_path(path, base);
  FILE *f = create_companion(p, &why);
  if (!f) put_err_ext(t, "Cannot open output file: %s: %s", p.c_str(), why.c_str());
  note_made_file(t, p);
  return f;
}

// Closes a written schema; a schema not written whole fails the output.
int close_schema(td *t, FILE *f, const char *path) {
  int e = 0;
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0) {
    bad = true;
    e = errno;
  }
  if (bad) {
    std::string p = schema_path(path, nullptr);
    put_err_ext(t, "Error writing output file: %s%s%s", p.c_str(), e ? ": " : "", e ? strerror(e) : "");
  }
  return 0;
}

}  // namespace

int write_schema(td *t, const char *path, int type) {
  // The schema is an aid beside a file: none beside a device or a pipe.
  if (!t->txt.schema_out || !t->fp.out_beside_ok) return 0;
  std::string base;
  FILE *f = make_schema(t, path, &base);
  auto &o = t->txt;
  fprintf(f, "[%s]\n", base.c_str());
  fprintf(f, "Filetype=%s\n", type == 18 ? "Varying" : "Fixed");
  if (type == 18) {
    fprintf(f, "Delimiter=%s\n", make_dstring(static_cast<unsigned char>(o.quote)).c_str());
    fprintf(f, "Separator=%s\n", make_dstring(static_cast<unsigned char>(o.delimiter)).c_str());
    fprintf(f, "Names=%s\n", o.write_vnames ? "in-file" : "not-in-file");
  }
  if (o.date_punct_set) {
    static const char *orders[] = {"MDY", "MDY", "DMY", "YMD"};
    fprintf(f, "Date-Order=%s\n", orders[o.date_order <= 3 ? o.date_order : 0]);
    fprintf(f, "Date-Punctuation=%c\n", o.date_punct);
    fprintf(f, "Dec-Point=%c\n", o.dec_point);
  } else {
    write_schema_patterns(f, t);
  }
  fprintf(f, "CharSet=ascii\n");
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int width, dec;
    if (type == 19) {
      width = v->out_width;
      dec = is_num(v->stype) && v->decimals > 0 ? v->decimals : 0;
    } else {
      delim_width(t, v, &width, &dec);
      v->out_width = static_cast<uint16_t>(width);
    }
    fprintf(f, "Field%d=%s,%s,%d,%d", ++n, schema_name(t, v).c_str(), type_word(v->stype), width, dec);
    if (type == 19) fprintf(f, ",%u", v->out_pos);
    fputc('\n', f);
  }
  return close_schema(t, f, path);
}

// The schema of fixed-column data after a storage-type pass over the input
// (strings at their longest value, numbers at their widest shortest text);
// each field starts where the one before it ends.  0, or -1 when the pass
// or the file fails.
int write_fixed_schema(td *t, const char *path, int type) {
  int h = -1;
  for (int i = 0; i < env_handles_n; i++)
    if (env_handles[i] == t) h = i;
  if (h < 0 || !DCV_OptimizeInit(h, 4)) return -1;
  if (DCV_OptimizeDo(h, 0) < 0) return -1;
  std::string base;
  FILE *f = open_schema(path, "w", &base);
  if (!f) return -1;
  note_made_file(t, schema_path(path, nullptr));
  fprintf(f, "[%s]\n", base.c_str());
  fprintf(f, "Filetype=Fixed\n");
  write_schema_patterns(f, t);
  int n = 0;
  unsigned start = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int width = v->stype == 7 ? 10 : v->stype == 8 ? 8 : v->stype == 9 ? 19 : v->out_width;
    fprintf(f, "Field%d=%s,%s,%d,0", ++n, schema_name(t, v).c_str(), type_word(v->stype), width);
    if (type == 19) fprintf(f, ",%u", start);
    fputc('\n', f);
    start += static_cast<unsigned>(width);
  }
  bool bad = ferror(f) != 0;
  if (fclose(f) != 0) bad = true;
  return bad ? -1 : 0;
}

int read_schema(td *t, const char *path) {
  std::string base;
  FILE *f = open_schema(path, "r", &base);
  if (!f) return -1;
  auto &o = t->txt;
  int max = o.max_width > 0 ? o.max_width : 4096;
  std::vector<char> buf(static_cast<size_t>(max) + 2);
  int nfields = 0;
  dict_var *last = nullptr;
  int widest = 0;
  try {
    for (;;) {
      int len = 0;
      int r = get_line(buf.data(), max, f, &len);
      if (r == -2) break;
      buf[static_cast<size_t>(len)] = 0;
      char *s = buf.data();
      while (*s == ' ' || *s == '\t') s++;
      bool at_end = r < 0 || (len == 0 && feof(f));
      if (*s && *s != '[') {
        char *eq = strchr(s, '=');
        if (eq) {
          char *ke = eq;
          while (ke > s && (ke[-1] == ' ' || ke[-1] == '\t')) ke--;
          std::string key(s, static_cast<size_t>(ke - s));
          char *val = eq + 1;
          while (*val == ' ') val++;
          std::string value = val;
          while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
          auto is = [&](const char *k, size_t n) { return key.size() >= n && strnicmp(key.c_str(), k, n) == 0; };
          if (is("field", 5)) {
            dict_var *v = nullptr;
            if (dictbynumb(t, nfields, &v) < 0 || !v) v = add_new_var(t, last);
            last = v;
            size_t comma = value.find(',');
            std::string name = value.substr(0, comma);
            if (name.size() > 256) name.resize(256);
            snprintf(v->name, sizeof v->name, "%s", name.c_str());
            std::string rest = comma == std::string::npos ? "" : value.substr(comma + 1);
            std::vector<std::string> parts;
            std::string cur;
            for (char c : rest) {
              if (c == ',' || c == ' ' || c == '\t') {
                if (!cur.empty()) parts.push_back(cur);
                cur.clear();
              } else {
                cur += c;
              }
            }
            if (!cur.empty()) parts.push_back(cur);
            v->stype = static_cast<uint16_t>(parts.empty() ? 1 : lookup_type(parts[0].c_str()));
            int width = parts.size() > 1 ? atoi(parts[1].c_str()) : 0;
            if (width < 0) width = 0;
            if (width > 65535) width = 65535;
            v->in_width = v->print_width = static_cast<uint16_t>(width);
            v->decimals = 0;
            if (parts.size() > 2 && is_num(v->stype)) v->decimals = static_cast<int8_t>(atoi(parts[2].c_str()));
            long start = parts.size() > 3 ? atol(parts[3].c_str()) : 0;
            if (start < 0) start = 0;
            v->in_pos = static_cast<uint32_t>(start);
            v->aux_pos = 0;
            v->selected = 1;
            if (static_cast<long>(width) + start > widest) widest = static_cast<int>(width + start);
            nfields++;
          } else if (is("date-format", 11) && key.size() == 11) {
            set_date_fmt(t, 1, 0, value.c_str());
          } else if (strcmpi(key.c_str(), "time-format") == 0) {
            set_date_fmt(t, 1, 1, value.c_str());
          } else if (strcmpi(key.c_str(), "datetime-format") == 0) {
            set_date_fmt(t, 1, 2, value.c_str());
          } else if (is("date-o", 6)) {
            order_by_str(t, value.c_str());
          } else if (is("date-p", 6)) {
            o.date_punct = static_cast<char>(get_dchar(value.c_str()));
          } else if (is("del", 3)) {
            o.quote = static_cast<char>(get_dchar(value.c_str()));
          } else if (is("sep", 3)) {
            o.delimiter = static_cast<char>(get_dchar(value.c_str()));
            o.sense_delimiter = 0;
          } else if (is("dec", 3)) {
            o.dec_point = static_cast<char>(get_dchar(value.c_str()));
          } else if (strcmpi(key.c_str(), "names") == 0) {
            o.vname_row = tolower(static_cast<unsigned char>(value[0])) == 'i' ? 1 : 0;
          }
        }
      }
      if (at_end || r == -1) break;
    }
  } catch (const Jump &) {
    fclose(f);
    throw;
  }
  fclose(f);
  if (nfields == 0) return -1;
  trim_dict(t, nfields);
  t->fp.n_alloc_vars = nfields;
  // The line buffer holds the widest record the schema describes.
  if (widest + 1 > o.max_width) {
    o.max_width = widest + 1;
    t->fp.line_buf = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(o.max_width) + 4, 1, -1));
  }
  return 0;
}

// ---------------------------------------------------------------- fixed-column input
int get_fixed_dict(td *t) {
  if (opt_int(t, 9) == 1 && t->fp.dict) return 0;
  if (read_schema(t, t->in_path.c_str()) < 0)
    Put_err(t, "Schema (file layout) is required to read fixed format files", nullptr);
  return 0;
}

int rd_line_fixed(td *t, char *buf, int *len) {
  int max = t->txt.max_width;
  int reclen = opt_int(t, 12);
  if (reclen <= 0) reclen = max;
  memset(buf, ' ', static_cast<size_t>(max));
  int n = 0;
  bool any = false;
  io_stream *s = t->fp.in;
  while (n < reclen) {
    int c = io_getc(s);
    if (c == -1) break;
    any = true;
    if (c == '\n') break;
    if (c == '\r' || c == 26) continue;
    if (n >= max) return -3;
    if (c != 0) buf[n] = static_cast<char>(c);
    n++;
  }
  if (!any) return -1;
  buf[n] = 0;
  *len = n;
  return 1;
}

namespace {

// One case of fixed-column records.  The installed reader skips empty
// lines, reads fixed-length records with option 12 and numbers with the
// text number parser; the variant (`gen`) reads every line, numbers with the
// dBASE field conversion and always cuts trailing blanks of strings.
int fixed_case(td *t, bool gen) {
  auto &fp = t->fp;
  int o6 = opt_int(t, 6), o9 = opt_int(t, 9), o12 = gen ? 0 : opt_int(t, 12);
  for (;;) {
    int line_index = -1;
    char *buf = fp.line_buf;
    int len = 0;
    // The record's next line into buf and len (the installed reader skips
    // empty lines); below 0 at the end of the file or on a fault.
    auto next_line = [&]() {
      int r;
      do {
        buf = fp.line_buf;
        r = o12 ? rd_line_fixed(t, buf, &len) : rd_line(t, buf, &len);
        if (r < 0) return r;
      } while (len == 0 && !gen);
      return 0;
    };
    bool all_missing = true;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected) continue;
      while (static_cast<int>(v->aux_pos) > line_index) {
        if (int r = next_line(); r < 0) return r;
        line_index++;
      }
      char *slot = fp.rec + v->offset;
      v->miss = 0;
      // The field is cut to the part of it that the line holds.
      int pos = static_cast<int>(v->in_pos);
      int avail = len - pos;
      if (avail <= 0) {
        v->miss = 1;
        memset(slot, 0, v->stype == 1 ? 1 : 8);
        continue;
      }
      const char *field = buf + pos;
      if (is_num(v->stype)) {
        int w = v->in_width < avail ? v->in_width : avail;
        double d = 0;
        if (gen) {
          v->miss = static_cast<uint16_t>(db_stod(field, w, &d));
        } else {
          int implied = v->implied_dec > 0 ? v->implied_dec : v->decimals;
          v->miss = static_cast<uint16_t>(smart_n_atof(t, field, w, implied, &d));
        }
        memcpy(slot, &d, 8);
      } else if (is_date(v->stype)) {
        int w = v->print_width < avail ? v->print_width : avail;
        double d = 0;
        int type = v->stype;
        v->miss = static_cast<uint16_t>(get_date(t, &d, field, w, &type) == 0 ? 0 : 1);
        memcpy(slot, &d, 8);
      } else {
        int w = v->in_width < avail ? v->in_width : avail;
        int room = v->slot_width ? v->slot_width - 1 : 0;
        if (w > room) w = room;
        if (gen || o9 != 1)
          while (w > 0 && field[w - 1] == ' ') w--;
        memcpy(slot, field, static_cast<size_t>(w));
        slot[w] = 0;
        if (w == 0) v->miss = 1;
      }
      if (!v->miss) all_missing = false;
    }
    if (line_index < 0) {
      // No variable is selected: the case still takes its line, so that
      // skipping it moves on and the end of the data is reached.
      if (int r = next_line(); r < 0) return r;
    }
    if (all_missing && (gen || o6 != 2)) continue;
    return 0;
  }
}

}  // namespace

int get_fixed(td *t) { return fixed_case(t, false); }

int get_fixed_gen(td *t) { return fixed_case(t, true); }

// ---------------------------------------------------------------- fixed-column output
int alloc_out_ascii(td *t) {
  auto &fp = t->fp;
  uint32_t pos = 0;
  bool keep = opt_int(t, 9) == 1;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int width = v->print_width, dec = v->decimals > 0 ? v->decimals : 0;
    if (!keep) {
      if (v->stype == 1) {
        // Fixed text has no field limit: strings keep their whole width.
        if (width < 1) width = 1;
      } else if (is_num(v->stype)) {
        check_dbtypes(t, v->stype, &width, &dec);
      } else {
        width = v->stype == 7 ? (fp.out_type == 6 ? 8 : 10) : v->stype == 8 ? 8 : 19;
      }
    }
    if (width < 1) width = 1;
    v->out_width = static_cast<uint16_t>(width);
    v->out_pos = pos;
    pos += static_cast<uint32_t>(width);
  }
  fp.out_reclen = static_cast<int>(pos);
  fp.out_rec = static_cast<char *>(Pool_alloc(t, pos + 4u, 1, -1));
  return 0;
}

int open_fixed_out(td *t) {
  alloc_out_ascii(t);
  write_schema(t, t->out_path.c_str(), 19);
  return 0;
}

namespace {

// The text of a number without exponent: the shortest exact digits, or the
// value rounded to `dec` places when dec >= 0.
std::string plain_number(double x, int dec, char point) {
  char buf[400];
  if (dec >= 0) {
    snprintf(buf, sizeof buf, "%.*f", dec > 59 ? 59 : dec, x);
  } else {
    // shortest exact digits, then written without exponent
    char e[64];
    dcv_gfmt(e, x);
    if (!strchr(e, 'e') && !strchr(e, 'E')) {
      if (point != '.')
        for (char *p = e; *p; p++)
          if (*p == '.') *p = point;
      return e;
    }
    for (int p = 1; p <= 17; p++) {
      snprintf(e, sizeof e, "%.*e", p - 1, x);
      if (strtod(e, nullptr) == x) break;
    }
    bool neg = e[0] == '-';
    const char *m = e + (neg ? 1 : 0);
    std::string digits;
    const char *q = m;
    for (; *q && *q != 'e'; q++)
      if (isdigit(static_cast<unsigned char>(*q))) digits += *q;
    int exp10 = *q == 'e' ? atoi(q + 1) : 0;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    std::string s = neg ? "-" : "";
    if (digits == "0") {
      s = "0";
    } else if (exp10 < 0) {
      s += "0.";
      s.append(static_cast<size_t>(-exp10 - 1), '0');
      s += digits;
    } else {
      int intlen = exp10 + 1;
      if (static_cast<int>(digits.size()) <= intlen) {
        s += digits;
        s.append(static_cast<size_t>(intlen) - digits.size(), '0');
      } else {
        s += digits.substr(0, static_cast<size_t>(intlen));
        s += '.';
        s += digits.substr(static_cast<size_t>(intlen));
      }
    }
    snprintf(buf, sizeof buf, "%s", s.c_str());
  }
  if (point != '.')
    for (char *p = buf; *p; p++)
      if (*p == '.') *p = point;
  return buf;
}

void warn_too_long(td *t, dict_var *v, const char *text) {
  char m[400];
  snprintf(m, sizeof m, "Warning: the value %s does not fit the %d columns of variable %s", text,
           v->out_width, v->name);
  info_msg(t, 0xffffff0u, "", m);
}

// Places a number right-aligned in its field.  A number whose exact text is
// wider than the field is written with as many decimals as fit, with a
// warning; in fixed-column text, when even its integer part does not fit the
// field stays blank, again with a warning (dBASE fields: below).
void put_numb(td *t, dict_var *v, double x, int dbase) {
  char *field = t->fp.out_rec + v->out_pos;
  int w = v->out_width;
  char point = dbase ? '.' : t->txt.dec_point;
  std::string s;
  if (infinite_as_missing(t, v, x) || std::isnan(x)) return;
  if (dbase) {
    // Floating fields take the %g text (14 digits, 13 when negative; one
    // fewer in the old version), written without exponent when that form
    // fits the field; integer fields their digits.  A value too large or too
    // small for plain digits in its field keeps an exponent form (1e+300,
    // 4.9406564584125e-324), with fewer digits when the field is narrow,
    // rather than be blanked or rounded to 0; one that fits no form is
    // refused, for a blank field would read back as missing.
    int digits = (x >= 0 ? 14 : 13) - (t->old_version ? 1 : 0);
    auto g_text = [&](int n) {
      char buf[64];
      snprintf(buf, sizeof buf, "%.*g", n, x);
      return std::string(buf);
    };
    std::string plain = plain_number(x, -1, '.');
    if (v->stype == 5 || v->stype == 6) {
      s = g_text(digits);
      if (s.find('e') != std::string::npos && static_cast<int>(plain.size()) <= w) s = plain;
    } else {
      s = plain;
    }
    if (static_cast<int>(s.size()) > w) {
      size_t pp = s.find('.');
      int intlen = static_cast<int>(pp == std::string::npos ? s.size() : pp);
      if (s.find('e') == std::string::npos && intlen <= w) {
        // the integer part fits: as many decimals as the field holds
        warn_too_long(t, v, s.c_str());
        s = plain_number(x, std::max(0, w - intlen - 1), '.');
      } else {
        s.clear();
        for (int n = digits; n >= 1 && s.empty(); n--) {
          std::string e = g_text(n);
          if (static_cast<int>(e.size()) <= w) s = e;
        }
      }
      if (s.empty() || static_cast<int>(s.size()) > w) {
        char shortest[64];
        dcv_gfmt(shortest, x);
        put_err_ext(t, "The value %s of variable %s fits no form of its %d-column dBASE field", shortest, v->name, w);
      }
    }
    // The field's text keeps fewer digits than a double has: a value it
    // does not give back is said once a variable.
    if (!(v->range_said & 8) && std::strtod(s.c_str(), nullptr) != x) {
      v->range_said |= 8;
      char shortest[64], m[700];
      dcv_gfmt(shortest, x);
      snprintf(m, sizeof m,
               "Warning: a value of variable %s has more digits than its dBASE field keeps (%d significant); %s is "
               "written as %s",
               v->name, digits, shortest, s.c_str());
      info_msg(t, 0xffffff0u, "", m);
    }
    memcpy(field + (w - static_cast<int>(s.size())), s.data(), s.size());
    return;
  }
  s = plain_number(x, opt_int(t, 9) == 1 ? (v->decimals > 0 ? v->decimals : 0) : -1, point);
  // A field read back with implied decimals needs the point written.
  if (v->decimals > 0 && s.find(point) == std::string::npos) s += point;
  if (static_cast<int>(s.size()) > w) {
    warn_too_long(t, v, s.c_str());
    size_t pp = s.find(point);
    if (pp == std::string::npos || static_cast<int>(pp) > w) return;
    int dec = w - static_cast<int>(pp) - 1;
    s = plain_number(x, dec < 0 ? 0 : dec, point);
    if (static_cast<int>(s.size()) > w) return;
  }
  memcpy(field + (w - static_cast<int>(s.size())), s.data(), s.size());
}

}  // namespace

// Copies a string into its columns of a line of fixed-column text.  A line
// feed or carriage return there would end the record early and shift every
// later field, so each is written as a space, with a warning.
void put_fixed_text(td *t, dict_var *v, char *field, const char *s, size_t n) {
  bool broke = false;
  for (size_t i = 0; i < n; i++) {
    char c = s[i];
    if (c == '\n' || c == '\r') c = ' ', broke = true;
    field[i] = c;
  }
  if (broke) {
    char m[400];
    snprintf(m, sizeof m, "Warning: a value of variable %s holds a line break, written as a space in its fixed columns",
             v->name);
    info_msg(t, 0xffffff0u, "", m);
  }
}

int wr_fixed_dat(td *t, int dbase) {
  auto &fp = t->fp;
  memset(fp.out_rec, ' ', static_cast<size_t>(fp.out_reclen));
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected || v->miss) continue;
    char *field = fp.out_rec + v->out_pos;
    int w = v->out_width;
    if (is_num(v->stype)) {
      put_numb(t, v, slot_num(t, v), dbase);
    } else if (v->stype == 1) {
      const char *s = slot_str(t, v);
      size_t n = whole_chars(s, strnlen(s, static_cast<size_t>(w)), strnlen(s, v->slot_width));
      if (dbase) memcpy(field, s, n);
      else put_fixed_text(t, v, field, s, n);
    } else {
      double d = slot_num(t, v);
      std::string s;
      if (dbase && v->stype == 7) {
        date_parts p;
        if (from_dcvdate(d, &p) == 0) {
          char b[48];
          snprintf(b, sizeof b, "%04d%02d%02d", p.year, p.month + 1, p.day);
          s = b;
        }
      } else {
        s = date_text(t, v, d, dbase ? "dBASE table" : "fixed-format text file");
      }
      if (static_cast<int>(s.size()) > w) {
        warn_too_long(t, v, s.c_str());
        s.clear();
      }
      memcpy(field, s.data(), s.size());
    }
  }
  io_write(fp.out, fp.out_rec, fp.out_reclen);
  if (!dbase) io_write(fp.out, "\n", 1);
  if (fp.out->error & 1) {
    set_write_msg(t, t->out_path, fp.out);
    return -1;
  }
  return 0;
}

int write_fixed(td *t) { return wr_fixed_dat(t, 0); }

}  // namespace dcv
