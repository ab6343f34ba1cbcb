/*
 * docfilter.cpp — the documentation filter: help files in their small
 * markup read into a nested list (doc_input), and such a list written as
 * plain text (doc_output) or as LaTeX (doc_latex).
 *
 * In a help file, lines ending in a colon are section headings, lines of
 * the form "name: text" are entries of a section, body text is indented,
 * text between a backquote and an apostrophe is code, and backslash
 * commands with a braced argument mark words up.  What each command and
 * heading means is not built in: S code passes a command table, a 4-by-n
 * character matrix with one column per command (name, begin text, end
 * text, mode word).
 *
 * A run loads its table, registers its end as an exit action of the
 * calling frame (so an error frees the table and closes a connection the
 * run opened), works and ends itself.  The formatting state (column,
 * indent, fill or break mode) is module-level: runs do not nest.  Output
 * is written piece by piece and flushed after each, so a pipe or terminal
 * sees it at once.
 */
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/builtins/lists.h"
#include "core/connections/connection.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/options.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"

extern "C" {
S_EXPORT s_object *doc_input(s_object *connection, s_object *table);
S_EXPORT s_object *doc_output(s_object *document, s_object *connection, s_object *table);
S_EXPORT s_object *doc_latex(s_object *title1, s_object *title2, s_object *document, s_object *connection,
                             s_object *table, s_object *standalone);
}

namespace {

enum { FILL = 0, BREAK = 1 };

// The command table of a run.
long n_output = 0;
std::vector<const char *> output_name, output_begin, output_end, output_cmd;
std::unordered_map<std::string, long> output_table;  // name -> 1-based column
long newlineCmd = 0;
std::string h1_begin, h1_end, h2_begin, h2_end;
long h1_remain = 0, h2_remain = 0;

// The formatting state.
s_connection *output_con = nullptr;
S_newio_FILE *output_file = nullptr;
bool output_opened_here = false;
int current_mode = BREAK;
long output_column = 0, output_indent = 0, current_indent = 0;
std::string latex_end_of_section;

s_evaluator *evr() { return S_evaluator; }

long width_option() {
  s_evaluator *ev = evr();
  long w = ev && ev->_S_options ? (ev->_S_options->p_width & 0x7fffffffL) : 80;
  return w > 0 ? w : 80;
}

const char *str_at(s_object *t, long i) { return t->value.Char[i] ? t->value.Char[i] : ""; }

long lookup(const std::string &name) {
  auto it = output_table.find(name);
  return it == output_table.end() ? 0 : it->second;
}

// Loads a table; input tables are keyed by row 2, output tables by row 1.
void load_table(s_object *table, bool input, s_evaluator *ev) {
  s_object *t = table && table->mode == S_MODE_CHARACTER ? table : coevec(table, S_MODE_CHARACTER, 0, 63, ev);
  long len = t ? t->length : 0;
  if (len % 4 != 0)
    S_error(input ? "Input filter table should be a 4 by n  matrix of character strings, had length %d"
                  : "Output filter table should be a 4 by n  matrix of character strings, had length %d",
            static_cast<int>(len));
  n_output = len / 4;
  output_name.assign(static_cast<size_t>(n_output), "");
  output_begin = output_end = output_cmd = output_name;
  output_table.clear();
  for (long j = 0; j < n_output; j++) {
    output_name[j] = str_at(t, 4 * j);
    output_begin[j] = str_at(t, 4 * j + 1);
    output_end[j] = str_at(t, 4 * j + 2);
    output_cmd[j] = str_at(t, 4 * j + 3);
    std::string key = input ? output_begin[j] : output_name[j];
    if (output_table.count(key)) S_warning("Duplicate command, \"%s\", in output table", key.c_str());
    output_table[key] = j + 1;
  }
  if (input) return;
  h1_begin = "";
  h1_end = ":\n";
  h2_begin = "  ";
  h2_end = ": ";
  if (long k = lookup("\\h1")) h1_begin = output_begin[k - 1], h1_end = output_end[k - 1];
  if (long k = lookup("\\h2")) h2_begin = output_begin[k - 1], h2_end = output_end[k - 1];
  if (h1_begin.size() + h1_end.size() > 255)
    S_error("Level 1 header begin, end too long (%d %d)", static_cast<int>(h1_begin.size()), static_cast<int>(h1_end.size()));
  if (h2_begin.size() + h2_end.size() > 255)
    S_error("Level 2 header begin, end too long (%d %d)", static_cast<int>(h2_begin.size()), static_cast<int>(h2_end.size()));
  h1_remain = 255 - static_cast<long>(h1_begin.size() + h1_end.size());
  h2_remain = 256 - static_cast<long>(h2_begin.size() + h2_end.size());
  newlineCmd = lookup("\\newline");
}

// The output table of a writer and the input table of the reader.
void set_output_table(s_object *table, s_evaluator *ev) { load_table(table, false, ev); }
void set_input_table(s_object *table, s_evaluator *ev) { load_table(table, true, ev); }

// Ends a run: the table goes, the state starts afresh, and a connection
// the run opened is closed (once).
void clear_output_table(s_evaluator *ev) {
  n_output = 0;
  output_name.clear();
  output_begin.clear();
  output_end.clear();
  output_cmd.clear();
  output_table.clear();
  newlineCmd = 0;
  output_column = 0;
  current_mode = BREAK;
  if (output_opened_here) {
    output_opened_here = false;
    s_connection *c = output_con;
    output_con = nullptr;
    if (c) close_connection(c, ev);
  }
  output_con = nullptr;
  output_file = nullptr;
}

void start_run(s_object *table, bool input, s_evaluator *ev) {
  clear_output_table(ev);
  if (input)
    set_input_table(table, ev);
  else
    set_output_table(table, ev);
  add_error(clear_output_table, ev);
}

void end_run(s_evaluator *ev) {
  del_error(clear_output_table, ev);
  clear_output_table(ev);
}

void open_output(s_object *connection, bool reading, s_evaluator *ev) {
  connections_ready(ev);
  int opened = 0;
  long which = connection_mode(reading ? "r" : "w", 1, ev);
  s_connection *def = ev->_standard_connections[reading ? 0 : 1];
  output_con = open_connection(nullptr, connection, which, &opened, def, ev);
  output_opened_here = opened != 0;
  if (!is_open_con(output_con, reading ? CON_READ : CON_WRITE, 1, ev))
    con_err(output_con, reading ? "failed to open the connection for read" : "failed to open the connection for write");
  output_file = reading ? output_con->rfile : output_con->wfile;
}

// ---- reading ---------------------------------------------------------------

struct text_vec {
  std::string name;
  std::vector<std::string> lines;
};

struct item {
  std::string name;
  bool is_list = false;
  text_vec text;               // a section's text
  std::vector<text_vec> list;  // or its entries
};

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool empty_line(const std::string &l) { return l.empty() || l[0] == '\n'; }

void drop_trailing_empty(text_vec &t) {
  while (!t.lines.empty() && empty_line(t.lines.back())) t.lines.pop_back();
}

}  // namespace

// The code quotes of a text line: `code' becomes \Co{code}.
static std::string process_doc(const std::string &line) {
  size_t q = line.find('`');
  if (q == std::string::npos || (q > 0 && line[q - 1] == '\\')) return line;
  std::string out;
  size_t pos = 0;
  while (q != std::string::npos) {
    if (q > 0 && line[q - 1] == '\\') break;
    size_t a = q + 1;
    while (a < line.size() && !(line[a] == '\'' && line[a - 1] != '\\')) a++;
    if (a >= line.size()) break;
    out += line.substr(pos, q - pos);
    out += "\\Co{";
    out += line.substr(q + 1, a - q - 1);
    out += "}";
    pos = a + 1;
    q = line.find('`', pos);
  }
  out += line.substr(pos);
  return out;
}

namespace {

s_object *char_vector(const std::vector<std::string> &lines, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(lines.size()), ev);
  for (size_t i = 0; i < lines.size(); i++) v->value.Char[i] = c_s_cpy(lines[i].c_str(), ev);
  return v;
}

void name_it(s_object *obj, const std::string &name, s_evaluator *ev) {
  obj->name = name.empty() ? nullptr : const_cast<char *>(make_name(name.c_str(), ev)->text);
}

s_object *read_doc(s_evaluator *ev) {
  std::vector<item> doc;
  text_vec cur;
  std::vector<text_vec> entries;
  std::string list_name;
  int state = 1;
  long lineno = 0;
  auto add_current = [&](item &&it) {
    bool empty = it.is_list ? it.list.empty() : it.text.lines.empty();
    if (!empty) doc.push_back(std::move(it));
  };
  auto finish_entries = [&]() {
    drop_trailing_empty(cur);
    if (!cur.lines.empty()) entries.push_back(cur);
    item it;
    it.is_list = true;
    it.name = list_name;
    it.list = std::move(entries);
    entries.clear();
    return it;
  };
  for (;;) {
    char *raw = con_get_line(output_con, 0, ev);
    if (!raw) break;
    lineno++;
    std::string line(raw);
    // 1. white space off the end, but never the whole line
    size_t e = line.size();
    while (e > 1 && is_space(static_cast<unsigned char>(line[e - 1]))) e--;
    line.resize(e);
    if (line == "\\endDoc:") break;
    if (line == "\\beginDoc:") {
      if (lineno == 1) continue;
      S_error("Misplaced \\beginDoc at line %d of documentation", static_cast<int>(lineno));
    }
    // 3. up to current_indent columns of leading blanks
    size_t p = 0;
    long removed = 0;
    while (p < line.size() && removed < current_indent) {
      if (line[p] == ' ') removed++;
      else if (line[p] == '\t') removed = current_indent;
      else break;
      p++;
    }
    line.erase(0, p);
    // 4. a heading colon
    size_t colon = line.rfind(':');
    bool heading = false;
    if (colon != std::string::npos && line != "\n") {
      heading = true;
      for (size_t i = 0; i < colon && heading; i++) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        heading = is_space(c) || std::isalnum(c) || c == '.' || c == '<' || c == '>';
      }
      if (heading && colon + 1 < line.size() && !is_space(static_cast<unsigned char>(line[colon + 1]))) heading = false;
    }
    if (!heading || removed >= 8) {
      size_t q = 0;
      long more = removed;
      while (q < line.size() && more < 8 && (line[q] == ' ' || line[q] == '\t')) {
        more = line[q] == '\t' ? 8 : more + 1;
        q++;
      }
      if (line != "\n") line.erase(0, q);
      cur.lines.push_back(process_doc(line));
      continue;
    }
    if (colon + 1 == line.size()) {
      // a section heading
      std::string name = line.substr(0, colon);
      current_indent = 8;
      drop_trailing_empty(cur);
      if (state == 2) {
        add_current(finish_entries());
      } else {
        item it;
        it.name = cur.name;
        it.text = cur;
        add_current(std::move(it));
      }
      cur = text_vec{};
      long k = lookup(name);
      cur.name = k ? output_name[k - 1] : name;
      state = 1;
      continue;
    }
    // an entry
    size_t first = line.find(':');
    std::string name = line.substr(0, first);
    std::string text = line.substr(first + 1);
    size_t b = 0;
    while (b < text.size() && (text[b] == ' ' || text[b] == '\t')) b++;
    text.erase(0, b);
    if (state == 1) {
      list_name = cur.name;
      cur.name.clear();
    }
    drop_trailing_empty(cur);
    if (!cur.lines.empty()) entries.push_back(cur);
    cur = text_vec{};
    cur.name = name;
    cur.lines.push_back(process_doc(text));
    state = 2;
  }
  drop_trailing_empty(cur);
  if (state == 2) {
    add_current(finish_entries());
  } else {
    item it;
    it.name = cur.name;
    it.text = cur;
    add_current(std::move(it));
  }
  s_object *r = alcvec(S_MODE_LIST, static_cast<long>(doc.size()), ev);
  for (size_t i = 0; i < doc.size(); i++) {
    s_object *c;
    if (doc[i].is_list) {
      c = alcvec(S_MODE_LIST, static_cast<long>(doc[i].list.size()), ev);
      for (size_t j = 0; j < doc[i].list.size(); j++) {
        s_object *t = char_vector(doc[i].list[j].lines, ev);
        name_it(t, doc[i].list[j].name, ev);
        c->value.tree[j] = t;
      }
    } else {
      c = char_vector(doc[i].text.lines, ev);
    }
    name_it(c, doc[i].name, ev);
    r->value.tree[i] = c;
  }
  return r;
}

// ---- writing ---------------------------------------------------------------

void put(const std::string &s) {
  if (!s.empty()) ok_puts(s.c_str(), output_file, evr());
}

void flush_out() { ok_flush(output_file, evr()); }

void blanks_to_indent() {
  if (output_column < output_indent) {
    put(std::string(static_cast<size_t>(output_indent - output_column), ' '));
    output_column = output_indent;
  }
}

// Plain text, in break mode as it is, in fill mode a word at a time.
// The end of the word (a run of characters that are not white space)
// beginning at from.
long wordbreak(const char *text, long from, long len) {
  while (from < len && !is_space(static_cast<unsigned char>(text[from]))) from++;
  return from;
}

void output_text(const char *text, long len) {
  blanks_to_indent();
  if (current_mode == BREAK) {
    std::string out;
    for (long i = 0; i < len; i++) {
      out += text[i];
      output_column++;
      if (text[i] == '\n') {
        output_column = 0;
        out.append(static_cast<size_t>(output_indent), ' ');
        output_column = output_indent;
      }
    }
    put(out);
    return;
  }
  long width = width_option();
  long i = 0;
  while (i < len) {
    long w = wordbreak(text, i, len);
    long wl = w - i;
    if (wl > 0) {
      if (output_column + wl >= width && wl < width - output_indent && output_column > output_indent) {
        put("\n");
        output_column = 0;
      }
      blanks_to_indent();
      put(std::string(text + i, static_cast<size_t>(wl)));
      output_column += wl;
      i = w;
      continue;
    }
    char c = text[i++];
    if (c == ' ') {
      put(" ");
      output_column++;
    } else if (c == '\t') {
      long to = (output_column + 7) / 8 * 8;
      put(std::string(static_cast<size_t>(to - output_column), ' '));
      output_column = to;
    } else if (c == '\n') {
      put("\n");
      output_column = 0;
      while (i < len && text[i] == ' ') i++;
    }
  }
}

// The writers' pair: a heading routine and a filter routine.
typedef int (*header_fn)(const std::string &name, long level);
typedef void (*filter_fn)(long column, const char *text, long len);

void output_filter(long col, const char *text, long len) {
  if (col == 0) {
    output_text(text, len);
  } else if (col == newlineCmd) {
    put("\n");
    output_column = 0;
    output_indent = current_indent;
  } else if (col < 1 || col > n_output) {
    S_warning("Invalid index (%d) for text command, should be between 1 and %d", static_cast<int>(col),
              static_cast<int>(n_output));
  } else {
    std::string arg = len >= 2 ? std::string(text + 1, static_cast<size_t>(len - 2)) : std::string();
    std::string s = std::string(output_begin[col - 1]) + arg + output_end[col - 1];
    output_text(s.c_str(), static_cast<long>(s.size()));
    if (std::strcmp(output_cmd[col - 1], "BREAK") == 0) current_mode = BREAK;
    else if (std::strcmp(output_cmd[col - 1], "FILL") == 0) current_mode = FILL;
  }
  flush_out();
}

// A text as LaTeX shows it as typed: each of TeX's special characters in
// its escaped form (the command table's texts, which are LaTeX, and a
// command's argument, which the table's command reads, are written as they
// are).
std::string latex_escaped(const char *text, size_t len) {
  std::string out;
  out.reserve(len);
  for (size_t i = 0; i < len; i++) {
    char c = text[i];
    switch (c) {
      case '\\': out += "\\textbackslash{}"; break;
      case '{': out += "\\{"; break;
      case '}': out += "\\}"; break;
      case '%': out += "\\%"; break;
      case '#': out += "\\#"; break;
      case '&': out += "\\&"; break;
      case '$': out += "\\$"; break;
      case '_': out += "\\_"; break;
      case '^': out += "\\^{}"; break;
      case '~': out += "\\~{}"; break;
      default: out += c;
    }
  }
  return out;
}
std::string latex_escaped(const std::string &text) { return latex_escaped(text.data(), text.size()); }

// Plain text in LaTeX output: written as typed, the column advanced by its length.
void latex_text(const char *text, long len) {
  put(latex_escaped(text, static_cast<size_t>(len)));
  output_column += len;
}

void latex_filter(long col, const char *text, long len) {
  if (col == 0) {
    latex_text(text, len);
  } else if (col == newlineCmd) {
    put("\n");
    flush_out();
    output_column = 0;
  } else if (col >= 1 && col <= n_output) {
    put(std::string(output_begin[col - 1]) + std::string(text, static_cast<size_t>(len)) + output_end[col - 1]);
  }
  flush_out();
}

// The length of the command name at a backslash.
long doc_command(const char *p, long left) {
  if (left < 2) return left;
  if (std::isalpha(static_cast<unsigned char>(p[1]))) {
    long k = 2;
    while (k < left && std::isalnum(static_cast<unsigned char>(p[k]))) k++;
    return k;
  }
  return 2;
}

// The braced argument after a command: [start, end) into the text, empty
// when there is no opening brace or no matching closing one.
std::pair<long, long> doc_args(const char *text, long from, long len) {
  long p = from;
  while (p < len && is_space(static_cast<unsigned char>(text[p]))) p++;
  if (p >= len || text[p] != '{') return {from, from};
  long depth = 0;
  for (long q = p; q < len; q++) {
    if (text[q] == '\\') {
      q++;
      continue;
    }
    if (text[q] == '{') depth++;
    if (text[q] == '}' && --depth == 0) return {p, q + 1};
  }
  return {from, from};
}

void doc_filter_line(const char *text, long len, filter_fn filter) {
  long pos = 0;
  while (pos < len) {
    long b = pos, col = 0, name_len = 0;
    for (; b < len; b++) {
      if (text[b] != '\\') continue;
      name_len = doc_command(text + b, len - b);
      col = lookup(std::string(text + b, static_cast<size_t>(name_len)));
      if (col) break;
      b += name_len - 1;
    }
    if (!col) {
      filter(0, text + pos, len - pos);
      break;
    }
    if (b > pos) filter(0, text + pos, b - pos);
    std::pair<long, long> a = doc_args(text, b + name_len, len);
    filter(col, text + a.first, a.second - a.first);
    pos = a.second > b + name_len ? a.second : b + name_len;
  }
  if (current_mode == FILL && output_column > output_indent && len > 0) {
    char last = text[len - 1];
    if (last == ' ' || last == '-') return;
    const char *join = last == '.' ? "  " : " ";
    filter(0, join, static_cast<long>(std::strlen(join)));
  }
}

void filter_doc_text(s_object *t, filter_fn filter) {
  for (long i = 0; i < t->length; i++) {
    const char *s = str_at(t, i);
    if (std::strcmp(s, "\n") == 0) doc_filter_line("\\newline", 8, filter);
    doc_filter_line(s, static_cast<long>(std::strlen(s)), filter);
    if (current_mode == BREAK && output_column > output_indent) doc_filter_line("\\newline", 8, filter);
  }
}

void filter_doc(s_object *obj, long level, header_fn header, filter_fn filter, s_evaluator *ev) {
  if (!obj || obj->length == 0 || obj->mode == S_MODE_NULL) return;
  // A structure (a named list, a matrix, a factor, a classed vector) is
  // written by its data part: a list by its sections, anything else as text.
  s_object *l = obj;
  while (l && l->mode == S_MODE_STRUCTURE && l->length > 0) l = l->value.tree[0];
  if (!l || l->mode != S_MODE_LIST) {
    s_object *t = !l ? alcvec(S_MODE_CHARACTER, 0, ev)
                     : l->mode == S_MODE_CHARACTER ? l : coevec(l, S_MODE_CHARACTER, 0, 63, ev);
    filter_doc_text(t, filter);
  } else {
    // the headings are the list's names, wherever it keeps them
    s_object *names = get_names(obj);
    if (names && names->mode != S_MODE_CHARACTER) names = nullptr;
    current_indent = 8;
    for (long i = 0; i < l->length; i++) {
      s_object *c = l->value.tree[i];
      const char *n = names && i < names->length ? names->value.Char[i] : c ? c->name : nullptr;
      std::string name = n ? n : "";
      if (header(name, level)) filter_doc(c, level + 1, header, filter, ev);
    }
  }
  int mode = current_mode;
  current_mode = FILL;
  filter(0, "\n", 1);
  current_mode = mode;
}

int output_header(const std::string &name, long level) {
  std::string text = name;
  if (level == 1 && lookup(name)) {
    long k = lookup(name);
    text = output_begin[k - 1];
    const char *m = output_cmd[k - 1];
    if (std::strcmp(m, "FILL") == 0) current_mode = FILL;
    else if (std::strcmp(m, "BREAK") == 0) current_mode = BREAK;
    else if (std::strcmp(m, "TITLE") == 0) {
      output_indent = 0;
      return 1;
    } else if (std::strcmp(m, "IGNORE") == 0) {
      return 0;
    }
  } else {
    current_mode = FILL;
  }
  if (text.empty()) {
    output_filter(newlineCmd, "", 0);
    output_column = 0;
  } else {
    int mode = current_mode;
    current_mode = FILL;
    output_indent = 0;
    long remain = level == 1 ? h1_remain : h2_remain;
    if (static_cast<long>(text.size()) > remain) {
      if (level == 1)
        S_warning("level 1 header \"%10s...\" too long (%d, only %d available)", text.c_str(),
                  static_cast<int>(text.size()), static_cast<int>(remain));
      else
        S_warning("level %d header \"%10s...\" too long (%d, only %d available)", static_cast<int>(level), text.c_str(),
                  static_cast<int>(text.size()), static_cast<int>(remain));
      text.resize(remain > 1 ? static_cast<size_t>(remain - 1) : 0);
    }
    std::string h = level == 1 ? h1_begin + text + h1_end : h2_begin + text + h2_end;
    doc_filter_line(h.c_str(), static_cast<long>(h.size()), output_filter);
    current_mode = mode;
  }
  output_indent = current_indent;
  return 1;
}

int latex_header(const std::string &name, long level) {
  if (level == 1) {
    if (!latex_end_of_section.empty()) put(latex_end_of_section);
    latex_end_of_section.clear();
    if (long k = lookup(name)) {
      put(output_begin[k - 1]);
      latex_end_of_section = output_end[k - 1];
    } else {
      put("\\Paragraph{" + latex_escaped(name) + "}\n");
    }
  } else {
    put("\\item[\\Co{" + latex_escaped(name) + "}:]\n");
  }
  return 1;
}

std::string first_string(s_object *x, s_evaluator *ev) {
  if (!x || x->length < 1) return "";
  s_object *c = x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 63, ev);
  return str_at(c, 0);
}

}  // namespace

s_object *doc_input(s_object *connection, s_object *table) {
  s_evaluator *ev = S_evaluator;
  start_run(table, true, ev);
  open_output(connection, true, ev);
  current_indent = 0;
  s_object *doc = read_doc(ev);
  end_run(ev);
  return doc;
}

s_object *doc_output(s_object *document, s_object *connection, s_object *table) {
  s_evaluator *ev = S_evaluator;
  start_run(table, false, ev);
  open_output(connection, false, ev);
  current_indent = 0;
  output_indent = 0;
  output_column = 0;
  output_header("\\beginDoc", 1);
  filter_doc(document, 1, output_header, output_filter, ev);
  output_header("\\endDoc", 1);
  end_run(ev);
  return blt_in_NULL;
}

s_object *doc_latex(s_object *title1, s_object *title2, s_object *document, s_object *connection, s_object *table,
                    s_object *standalone) {
  s_evaluator *ev = S_evaluator;
  start_run(table, false, ev);
  current_mode = BREAK;
  open_output(connection, false, ev);
  current_indent = output_indent = output_column = 0;
  latex_end_of_section.clear();
  bool alone = logical_value(standalone, nullptr, ev) == 1;
  if (alone) {
    const char *home = std::getenv("SHOME");
    std::string path = std::string(home ? home : "") + "/texlib/beginDoc.tex";
    S_newio_FILE *f = S_newio_fopen(path.c_str(), "r");
    if (!f) S_error("can't open S LaTeX header file (%s): %s", path.c_str(), std::strerror(errno));
    int c;
    std::string line;
    while ((c = S_newio_getc(f)) != -1) {
      line += static_cast<char>(c);
      if (c == '\n') {
        put(line);
        line.clear();
      }
    }
    put(line);
    S_newio_fclose(f);
    put("\\begin{document}\n");
  }
  put("\\begin{Helpfile}{" + latex_escaped(first_string(title1, ev)) + "}{" + latex_escaped(first_string(title2, ev)) +
      "}\n");
  filter_doc(document, 1, latex_header, latex_filter, ev);
  if (!latex_end_of_section.empty()) put(latex_end_of_section);
  latex_end_of_section.clear();
  put("\\end{Helpfile}\n");
  if (alone) put("\\end{document}\n");
  flush_out();
  end_run(ev);
  return blt_in_NULL;
}
