// MineSet tables, code 34: a schema file (".schema") that declares the
// fields, and a data file of the same base name (".data") with one record a
// line, the fields split by a tab and "?" for a missing value.  Tab, line
// feed and backslash inside a text are written as backslash escapes, so that
// every record stays on one line; the reader undoes them.
#include <cctype>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr const char *MS_DATETIME_OUT = "%0m/%0d/%Y %0H:%0M:%0S";
constexpr const char *MS_TIME_OUT = "%0H:%0M:%0S";
constexpr const char *MS_DATETIME_IN = "%m/%d/%y [%H:%M:%S]";
constexpr size_t MS_MAX_LINE = 255;

struct ms_state {
  char delimiter;
};

// The keywords of a schema line, in the order they are tried.
const char *const keywords[] = {"file", "input", "options", "int", "float", "double", "dataString",
                                "string", "fixedString", "date", "enum", "}"};
enum { KW_FILE, KW_INPUT, KW_OPTIONS, KW_INT, KW_FLOAT, KW_DOUBLE, KW_DSTRING, KW_STRING, KW_FSTRING,
       KW_DATE, KW_ENUM, KW_END };

int lookup_kw(const std::string &token) {
  for (int k = 0; k < static_cast<int>(sizeof keywords / sizeof *keywords); k++)
    if (token.compare(0, strlen(keywords[k]), keywords[k]) == 0) return k;
  return -1;
}

// The token at *pos after blanks and tabs, ended by any of `stops`.
std::string token(const std::string &line, size_t *pos, const char *stops) {
  size_t i = *pos;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
  size_t start = i;
  while (i < line.size() && !strchr(stops, line[i])) i++;
  *pos = i;
  return line.substr(start, i - start);
}

std::string with_ext(const std::string &path, const char *ext) {
  size_t slash = path.find_last_of('/'), dot = path.find_last_of('.');
  std::string base = path;
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  return base + ext;
}

// The file name without directory or extension.
// The data file beside the schema: the input's path with the extension
// ".data".
std::string make_spec(const td *t) { return with_ext(t->in_path, ".data"); }

std::string base_name(const std::string &path) {
  std::string b = with_ext(path, "");
  size_t slash = b.find_last_of('/');
  return slash == std::string::npos ? b : b.substr(slash + 1);
}

// One line of the input; false at the end.  The line feed (and a carriage
// return before it) is not kept.
bool read_line(io_stream *in, std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = io_getc(in)) != -1) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

ms_state *state(td *t) { return static_cast<ms_state *>(t->fp.fmt_state); }

}  // namespace

int read_mineset_schema(td *t) {
  auto &fp = t->fp;
  fp.fmt_state = Pool_alloc(t, sizeof(ms_state), 1, 34);
  ms_state *s = state(t);
  s->delimiter = '\t';
  fp.dict = nullptr;
  fp.n_alloc_vars = 0;
  dict_var *last = nullptr;
  int named = 0;
  std::string line;
  while (read_line(fp.in, line)) {
    if (line.size() > MS_MAX_LINE) line.resize(MS_MAX_LINE);
    size_t pos = 0;
    std::string first = token(line, &pos, " \t;");
    int kw = lookup_kw(first);
    if (kw < 0 || kw == KW_FILE || kw == KW_INPUT) continue;
    if (kw == KW_END) break;
    if (kw == KW_OPTIONS) {
      if (token(line, &pos, " \t;") != "separator") continue;
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\'')) pos++;
      std::string sep = token(line, &pos, " '");
      if (sep == "\\t") s->delimiter = '\t';
      else if (!sep.empty()) s->delimiter = sep[0];
      continue;
    }
    if (line.find(']') != std::string::npos) Put_err(t, "Arrays not supported", nullptr);
    if (kw == KW_ENUM) Put_err(t, "Feature not supported: %s", first.c_str());
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    // a name between grave accents runs to the closing one, blanks and all
    bool quoted = pos < line.size() && line[pos] == '`';
    if (quoted) pos++;
    std::string name = quoted ? token(line, &pos, "`") : token(line, &pos, " ;`");
    if (name.empty()) continue;
    dict_var *v = add_new_var(t, last);
    last = v;
    named++;
    snprintf(v->name, sizeof v->name, "%s", name.c_str());
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    v->selected = 1;
    v->print_width = 12;
    switch (kw) {
      case KW_INT: v->stype = 4; break;
      case KW_FLOAT: v->stype = 5; break;
      case KW_DOUBLE: v->stype = 6; break;
      case KW_DATE: v->stype = 9; break;
      case KW_FSTRING: {
        v->stype = 1;
        int w = 255;
        size_t open = first.find('(');
        if (open != std::string::npos) {
          w = atoi(first.c_str() + open + 1);
          if (w < 1 || w > 32767) Put_err(t, "Invalid text width in MineSet schema: %s", first.c_str());
        }
        v->print_width = v->in_width = static_cast<uint16_t>(w);
        break;
      }
      default: v->stype = 1, v->print_width = v->in_width = 255; break;
    }
  }
  if (named == 0) Put_err(t, "The MineSet schema declares no fields: %s", t->in_path.c_str());
  fp.n_vars = named;
  std::string data = make_spec(t);
  io_stream *in = io_std_open(t, data.c_str(), "rb", 8192);
  if (!in) put_err_ext(t, "Cannot open data file: %s", data.c_str());
  io_close(fp.in);
  fp.in = in;
  fp.saved_pos = 0;
  return named;
}

int read_mineset(td *t) {
  auto &fp = t->fp;
  ms_state *s = state(t);
  if (!s) return -1;
  std::string line;
  if (!read_line(fp.in, line)) return -1;
  size_t pos = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    // the field runs to the next delimiter; escapes are undone below
    size_t end = pos <= line.size() ? line.find(s->delimiter, pos) : std::string::npos;
    bool present = pos <= line.size();
    std::string f = present ? line.substr(pos, end == std::string::npos ? std::string::npos : end - pos) : "";
    pos = end == std::string::npos ? line.size() + 1 : end + 1;
    if (!v->selected) continue;
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    if (!present || f == "?") {
      v->miss = 1;
      memset(slot, 0, v->stype == 1 ? 1 : 8);
      continue;
    }
    if (v->stype == 1) {
      std::string text;
      for (size_t i = 0; i < f.size(); i++) {
        if (f[i] == '\\' && i + 1 < f.size() && strchr("tn\\", f[i + 1])) {
          char e = f[++i];
          text += e == 't' ? '\t' : e == 'n' ? '\n' : '\\';
        } else {
          text += f[i];
        }
      }
      size_t room = v->slot_width ? v->slot_width - 1u : 0;
      size_t n = std::min(text.size(), room);
      memcpy(slot, text.data(), n);
      slot[n] = 0;
      continue;
    }
    double d = 0;
    if (v->stype == 9) {
      date_parts p;
      size_t lead = f.find_first_not_of(' ');
      if (lead == std::string::npos ||
          parse_date(date_names(t), MS_DATETIME_IN, f.c_str() + lead, &p, t->txt.cent_cutoff_value) != 0 ||
          to_dcvdate(&p, &d) != 0)
        v->miss = 1;
    } else {
      int miss, dec, dig, reason;
      d = bnumb(t, f.c_str(), 255, &miss, &dec, &dig, &reason);
      v->miss = static_cast<uint16_t>(miss);
    }
    memcpy(slot, &d, 8);
  }
  return 0;
}

void clean_ms_spec(td *t) {
  const std::string &p = t->out_path;
  size_t slash = p.find_last_of('/'), dot = p.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) t->out_path += ".schema";
}

int wr_mineset_schema(td *t) {
  auto &fp = t->fp;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    // The schema quotes a name between grave accents and has no escape for
    // one inside it, nor a way to hold a control character: each becomes "_".
    std::string given = v->name;
    bool changed = false;
    for (char *c = v->name; *c; c++) {
      unsigned char u = static_cast<unsigned char>(*c);
      if (u == '`' || u < 0x20) *c = '_', changed = true;
      else *c = static_cast<char>(tolower(u));
    }
    if (changed) {
      char m[700];
      snprintf(m, sizeof m, "Warning: variable name %s cannot be written in a MineSet schema; it is written as %s",
               given.c_str(), v->name);
      info_msg(t, 0xffffff0u, "", m);
    }
  }
  if (zap_dups(t, 255) != 0) Put_err(t, "Cannot make the variable names unique", nullptr);
  std::string base = base_name(t->out_path);
  std::string s = "input   {\n\tfile \"" + base + ".data\";\n\n";
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string word = v->stype >= 2 && v->stype <= 4 ? "int"
                       : v->stype == 5 || v->stype == 6 ? "double"
                       : v->stype == 7 || v->stype == 9 ? "date"
                                                        : "string";
    // A string field holds 255 characters; a wider string is declared
    // with its width, so that its values are read back whole.
    if (v->stype == 1 && v->print_width > 255) word = "fixedString(" + std::to_string(v->print_width) + ")";
    s += "\t" + word + " `" + v->name + "`;\n";
  }
  s += "\t}\n";
  s += "#\n# history section, to permit drill-through\n#\n";
  s += "history {\n\tpreferences {\n\t\tdont_include_nulls, use_binary_files\n\t}\n";
  s += "\tdatafile {\n\t\tlocalserver\n\t\t\"" + base + ".schema\"\n\t}";
  s += "\t\n\ttransformations {\n\t}\t\n}\n";
  s += "# end of history section\n";
  io_write(fp.out, s.data(), static_cast<int64_t>(s.size()));
  close_output_part(t, fp.out, t->out_path);
  note_made_file(t, t->out_path);  // the schema goes when the data fail
  t->out_path = with_ext(t->out_path, ".data");
  fp.out = io_std_create_excl(t->out_path.c_str(), 1, 8192);
  if (!fp.out) put_err_ext(t, "Cannot open output file: %s", t->out_path.c_str());
  return 0;
}

int write_mineset(td *t) {
  auto &fp = t->fp;
  std::string line;
  bool first = true;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!first) line += '\t';
    first = false;
    if (v->miss) {
      line += '?';
      continue;
    }
    const char *slot = fp.rec + v->offset;
    if (v->stype == 1) {
      size_t n = strnlen(slot, v->slot_width ? v->slot_width : 0);
      for (size_t i = 0; i < n; i++) {
        char c = slot[i];
        if (c == '\t') line += "\\t";
        else if (c == '\n') line += "\\n";
        else if (c == '\\') line += "\\\\";
        else line += c;
      }
      continue;
    }
    double d;
    memcpy(&d, slot, 8);
    char buf[128];
    if (v->stype >= 7) {
      int kind = v->stype == 8 ? 1 : v->stype == 7 ? 0 : 2;
      if (fmt_dcvdate(&d, kind == 1 ? MS_TIME_OUT : MS_DATETIME_OUT, date_names(t), kind, buf, sizeof buf) < 0)
        line += '?';
      else
        line += buf;
      continue;
    }
    dcv_gfmt(buf, d);
    line += buf;
  }
  line += '\n';
  if (io_write(fp.out, line.data(), static_cast<int64_t>(line.size())) != static_cast<int64_t>(line.size()) ||
      (fp.out->error & 1)) {
    set_write_msg(t, t->out_path, fp.out);
    return -1;
  }
  return 0;
}

namespace {
const bool registered = (register_format_writer(34, wr_mineset_schema, write_mineset, nullptr), true);
}

}  // namespace dcv
