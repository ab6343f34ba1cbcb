/*
 * driver.cpp — the parse driver (see driver.h).
 *
 * A parse owns the process-wide source (source.cpp) from its start to its
 * exit; the exit runs also when an error unwinds the parse, through a guard
 * object on the C++ stack (the exit action of the evaluation frame), so the
 * previous source, the primary prompt and the pending comments are always
 * put back.
 */
#include "core/parse/driver.h"

#include <cstring>

#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/parse/deparse.h"
#include "core/parse/grammar.h"
#include "core/parse/input.h"
#include "core/parse/lexer.h"
#include "core/parse/trees.h"

namespace {

/* Installs a source for one parse and restores the previous one on exit. */
class source_guard {
 public:
  source_guard(parse_source *src, s_evaluator *ev)
      : prev_(parse_get_source()), saved_(parse_in), ev_(ev), yyin_(S_newio_yyin), yyout_(S_newio_yyout) {
    parse_set_source(src);
    // the lexer's streams, for the stream layer's descriptor look-up
    S_newio_yyin = src && src->is_stdin ? S_newio_stdin : nullptr;
    S_newio_yyout = S_newio_stderr;
    Slexinit(ev);
  }
  ~source_guard() {
    S_newio_yyin = yyin_;
    S_newio_yyout = yyout_;
    lex_clear_comments();
    parse_set_source(prev_);
    parse_in = saved_;
    if (restore_prompt_) std::memcpy(ev_->_S_options->prompt, saved_prompt_, sizeof saved_prompt_);
  }
  /* Replaces the primary prompt for this parse: at most 79 characters fit
   * the 80-character field. */
  void set_prompt(const char *text) {
    if (!ev_ || !ev_->_S_options || !text || !*text) return;
    std::memcpy(saved_prompt_, ev_->_S_options->prompt, sizeof saved_prompt_);
    std::strncpy(ev_->_S_options->prompt, text, 79);
    ev_->_S_options->prompt[79] = '\0';
    restore_prompt_ = true;
  }

 private:
  parse_source *prev_;
  parse_input_line saved_;
  s_evaluator *ev_;
  S_newio_FILE *yyin_, *yyout_;
  char saved_prompt_[80] = {0};
  bool restore_prompt_ = false;
};

s_object *expression_append(s_object *vec, s_object *tree, s_evaluator *ev) { return append_el(vec, -1, tree, ev); }

}  // namespace

namespace {
/* At the top level of a task, outside quick calls, the audit file records
 * each parsed expression. */
bool auditing(s_evaluator *ev) {
  return S_newio_audit_file && ev && ev->_Nframe == 1 && (!ev->_quick_name || !ev->_quick_name[0]);
}
}  // namespace

int do_parse(int mode, long count, s_object *out, s_evaluator *ev) {
  int lexmode = out ? -1 : (mode == 1 ? 1 : 0);
  if (auditing(ev)) {
    S_newio_fputs("#~\n", S_newio_audit_file);
    S_newio_fflush(S_newio_audit_file);
  }
  S_ptree = nullptr;
  for (long i = 0;; i++) {
    int r = get_token_list(lexmode, static_cast<int>(i), ev);
    if (r == 0) break;
    if (mode == 0 && ((count >= 0 && i + 1 >= count) || more_parse_input(0) == 2)) return r;
  }
  if (Syyparse(ev) == 0) {
    s_object *t = S_ptree;
    if (auditing(ev) && t && t != S_void && t->mode != TK_MISSING && t->mode != TK_EOF)
      deparse(t, S_newio_audit_file, ev);
    return 0;
  }
  if (mode == 1) Recover(lex_error_report().c_str(), nullptr, ev);
  return 258;
}

s_object *parse_source_exprs(parse_source &src, long n, s_evaluator *ev, const char *prompt, std::string *unread) {
  source_guard guard(&src, ev);
  if (prompt) guard.set_prompt(prompt);
  s_object *result = alcvec(TK_EXPRESSION, 0, ev);
  if (n == 0) return result;
  long count = 0;
  bool at_eof = false;
  while (n < 0 || count < n) {
    do_parse(1, -1, nullptr, ev);
    s_object *tree = S_ptree;
    if (!tree || tree->mode == TK_EOF) {
      at_eof = true;
      break;
    }
    count++;
    if (tree->mode != TK_MISSING && tree != S_void) result = expression_append(result, tree, ev);
    lex_clear_comments();
  }
  if (at_eof && result->length == 0) {
    // nothing collected: the standard input has ended (a quit object), any
    // other source gives the end-of-file object
    s_object *q = alcvec(src.is_stdin && lex_pending_comments().empty() ? TK_QUIT : TK_EOF, 0, ev);
    result = expression_append(result, q, ev);
  }
  if (unread) {
    // the rest of the current line or the rest held after a ";", then
    // lines put back and the text not read yet (kept where it lies when
    // the standard input's rest holds it all)
    unread->clear();
    if (!(src.is_stdin && parse_stdin_keep_in_place(src))) {
      *unread = parse_unread_rest();
      if (src.held) unread->append(src.held, src.held_len);
      for (size_t i = src.next; i < src.lines.size(); i++) *unread += src.lines[i];
      if (src.text && src.text_pos < src.text_len) unread->append(src.text + src.text_pos, src.text_len - src.text_pos);
    }
  }
  return result;
}

s_object *parse_text(const char *text, long n, s_evaluator *ev) {
  parse_source src;
  src.set_text(text, std::strlen(text));
  return parse_source_exprs(src, n, ev);
}

parse_lines_result parse_lines(const std::vector<std::string> &previous, const std::vector<std::string> &lines,
                               s_evaluator *ev) {
  parse_lines_result res;
  parse_source src;
  // An earlier line that kept its newline (the end of a line inside a
  // string that goes on) is read as it is: its newline is the string's.
  for (const std::string &l : previous) src.add_text((!l.empty() && l.back() == '\n' ? l : l + "\n").c_str());
  src.n_prev_lines = src.lines.size();
  for (const std::string &l : lines) src.add_text((l + "\n").c_str());
  src.keep_read = true;
  int r;
  {
    source_guard guard(&src, ev);
    // A syntax error comes back as 258 and is the result; an error raised
    // while building the tree (a reserved name assigned to, a token too
    // long) has been reported and has cleared the frames above its
    // restart, this call's among them, so it goes on unwinding: nothing
    // made in this call may be used after it.
    r = do_parse(0, -1, nullptr, ev);
    drop_new_lines(r, 0);
    for (size_t i = src.n_prev_lines; i < src.read.size(); i++) res.text.push_back(src.read[i]);
  }
  switch (r) {
    case 0:
      res.result = "complete";
      res.expr = S_ptree;
      break;
    case 258:
      res.result = "error";
      res.message = lex_error_report();
      break;
    case TK_CONTINUE_STRING: res.result = "continue string"; break;
    default: res.result = "incomplete"; break;
  }
  return res;
}


namespace {
std::vector<std::string> strings_of(s_object *v) {
  std::vector<std::string> out;
  if (v && v->mode == S_MODE_CHARACTER)
    for (long i = 0; i < v->length; i++) out.emplace_back(v->value.Char[i]);
  return out;
}
}  // namespace

namespace {

/* Lines of a connection for the lexers: each line the line reader hands
 * out, which ends with a newline. */
struct connection_input {
  s_connection *con;
  bool at_start;  // the next line is the first of the file
};

/* Whether a parse of the connection begins at the start of its file: the
 * parse opened it, or nothing of it has been read. */
bool at_file_start(s_connection *con, int opened) {
  if (opened) return true;
  if (con->put_back_len > 0 || !con->rfile) return false;
  return S_newio_ftell(con->rfile) == 0;
}

/* Sets up the first-line check of a script read from a connection (see
 * s_get_line_script_start) and, after the read, refuses UTF-16 text. */
struct script_start_check {
  explicit script_start_check(bool on) {
    s_get_line_script_start = on;
    s_get_line_utf16_mark = false;
  }
  ~script_start_check() { s_get_line_script_start = false; }
  static void refuse_utf16(s_connection *con) {
    if (!s_get_line_utf16_mark) return;
    s_get_line_utf16_mark = false;
    script_utf16_error(std::string("file \"") + (con->description ? con->description : "") + "\"");
  }
};

bool connection_reader(void *data, std::string &line) {
  connection_input *in = static_cast<connection_input *>(data);
  s_connection *con = in->con;
  // the line is copied at once, so its buffer starts small (it grows for
  // longer lines): a buffer per line stays in the storage frame
  // a carriage return not before the newline stays for the lexer to see
  struct keep_cr {
    bool old = s_get_line_keeps_lone_cr;
    keep_cr() { s_get_line_keeps_lone_cr = true; }
    ~keep_cr() { s_get_line_keeps_lone_cr = old; }
  } keep;
  char *l;
  {
    script_start_check check(in->at_start);
    in->at_start = false;
    l = con_get_line(con, 130, S_evaluator);
    script_start_check::refuse_utf16(con);
  }
  if (!l) return false;
  line = l;
  // the lexer is shown where a line was cut at a NUL byte
  if (s_get_line_cut_at_nul && !line.empty()) line.insert(line.size() - 1, 1, '\0');
  return true;
}

/* Opens a parse source that is a connection object or names a file; the
 * flag says whether this call opened it. */
s_connection *open_parse_connection(s_object *source, int *opened, s_evaluator *ev) {
  s_connection *con = open_connection(nullptr, source, CON_READ, opened, ev->_standard_connections[0], ev);
  if (!con || !is_open_con(con, CON_READ, 0, ev))
    S_error_ev(ev, "Can't open source \"%s\"", con && con->description ? con->description : "");
  return con;
}

bool names_stdin(s_object *source) {
  return !source || source->mode == S_MODE_NULL || source->mode == S_MODE_MISSING ||
         (source->mode == S_MODE_CHARACTER && source->length == 1 && !is_connection(source, S_evaluator) &&
          source->value.Char[0] && !source->value.Char[0][0]);
}

}  // namespace

s_object *S_parse(s_object *, s_object *args, s_evaluator *ev) {
  s_object *source = args && args->length >= 1 ? args->value.tree[0] : nullptr;
  s_object *nobj = args && args->length >= 2 ? args->value.tree[1] : nullptr;
  s_object *prompt = args && args->length >= 3 ? args->value.tree[2] : nullptr;
  parse_source src;
  long n;
  s_connection *con = nullptr;
  connection_input input = {nullptr, false};
  int opened = 0;
  // A count given in any numeric mode (or as the text of a number) is read
  // as every other whole-number argument is, NA refused in words, before
  // the source is opened so that a refusal leaves nothing open.
  bool given_n = nobj && nobj->length >= 1;
  long given = given_n ? long_value(nobj, nullptr, ev) : 0;
  if (names_stdin(source)) {
    parse_source_stdin(src);  // the engine's standard input: one expression
    n = 1;
  } else if (source->mode == S_MODE_CHARACTER || is_connection(source, ev)) {
    con = open_parse_connection(source, &opened, ev);
    input = {con, at_file_start(con, opened)};
    src.reader = connection_reader;
    src.reader_data = &input;
    src.description = con->description ? con->description : "";
    n = opened || !con->rfile ? -1 : 1;
  } else {
    S_error_ev(ev, "Can't open source \"%s\"", "");
  }
  if (given_n) n = given;
  const char *p = prompt && prompt->mode == S_MODE_CHARACTER && prompt->length >= 1 ? prompt->value.Char[0] : nullptr;
  if (!con) {
    // the standard input keeps the rest of its last line for the next parse
    std::string rest;
    s_object *r = parse_source_exprs(src, n, ev, p, &rest);
    parse_stdin_keep_unread(rest);
    return r;
  }
  s_object *result;
  std::string rest;
  try {
    result = parse_source_exprs(src, n, ev, p, &rest);
  } catch (...) {
    if (opened) close_connection(con, ev);
    throw;
  }
  // A connection opened here is closed; one that stays open keeps the
  // unread rest of its last line for the next parse.
  if (opened)
    close_connection(con, ev);
  else if (!rest.empty())
    push_back_text(rest.c_str(), con, 0, 1, ev);
  return result;
}

namespace {

/* The lines a parse source gives: the strings of a character vector, or
 * every line a connection has to give (without the final newlines). */
std::vector<std::string> source_lines(s_object *source, s_evaluator *ev) {
  if (!source || !is_connection(source, ev)) return strings_of(source);
  int opened = 0;
  s_connection *con = open_parse_connection(source, &opened, ev);
  std::vector<std::string> out;
  try {
    bool first = at_file_start(con, opened);
    for (;;) {
      char *l;
      {
        script_start_check check(first);
        first = false;
        l = con_get_line(con, 0, ev);
        script_start_check::refuse_utf16(con);
      }
      if (!l) break;
      std::string t(l);
      if (!t.empty() && t.back() == '\n') t.pop_back();
      out.push_back(t);
    }
  } catch (...) {
    if (opened) close_connection(con, ev);
    throw;
  }
  if (opened) close_connection(con, ev);
  return out;
}

/* Earlier text: a "parse" object contributes its "text" slot. */
std::vector<std::string> previous_lines(s_object *previous) {
  if (previous && previous->mode == S_MODE_LIST) {
    for (long i = 0; i < previous->length; i++) {
      s_object *c = previous->value.tree[i];
      if (c && c->name && std::strcmp(c->name, "text") == 0) return strings_of(c);
    }
    if (previous->length >= 2) return strings_of(previous->value.tree[1]);
  }
  return strings_of(previous);
}

s_object *integer_component(long v, const char *tag, s_evaluator *ev) {
  s_object *x = alcvec(S_MODE_INTEGER, 1, ev);
  x->value.Long[0] = v;
  tree_set_tag(x, tag, ev);
  return x;
}

}  // namespace

namespace {

/* The class "parse" and the positions of its slots "expr", "text" and
 * "message", counted from 1 (in this order when the class has none). */
s_class *init_parse_class(long at[3]) {
  at[0] = 1, at[1] = 2, at[2] = 3;
  return get_class_slots("parse", 1, "expr", &at[0], "text", &at[1], "message", &at[2],
                         static_cast<const char *>(nullptr));
}

/* The class "parseTest": the slots of "parse" and a test's counts, result
 * text and completions. */
s_class *init_parsetest_class(long at[7]) {
  for (long i = 0; i < 7; i++) at[i] = i + 1;
  return get_class_slots("parseTest", 1, "expr", &at[0], "text", &at[1], "message", &at[2], "expr.count", &at[3],
                         "chars.parsed", &at[4], "results", &at[5], "completions", &at[6],
                         static_cast<const char *>(nullptr));
}

/* The object describing how far the lines parsed: slots expr, text and
 * message; a test adds its counts (`pushed` is what was pushed back before
 * the parse), the result text and the completions.  Each goes to its
 * slot's position in the class's definition. */
s_object *add_parse_text(const parse_lines_result &r, bool testing, long pushed, s_evaluator *ev) {
  const char *cls = testing ? "parseTest" : "parse";
  long at[7];
  s_class *k = testing ? init_parsetest_class(at) : init_parse_class(at);
  long nslots = testing ? 7 : 3;
  if (k && k->nslots != nslots)
    S_error_ev(ev, "internal error in do_parse_lines: class \"%s\" has %d slots, not %ld", cls, k->nslots, nslots);
  s_object *obj = alcvec(S_MODE_LIST, nslots, ev);
  s_object *expr = alcvec(TK_EXPRESSION, 0, ev);
  if (r.expr) expr = append_el(expr, -1, r.expr, ev);
  s_object *text = tree_char_vector(r.text, ev);
  s_object *msg = tree_char_vector(r.result == "error" ? std::vector<std::string>{r.message} : std::vector<std::string>{}, ev);
  tree_set_tag(expr, "expr", ev);
  tree_set_tag(text, "text", ev);
  tree_set_tag(msg, "message", ev);
  obj->value.tree[at[0] - 1] = expr;
  obj->value.tree[at[1] - 1] = text;
  obj->value.tree[at[2] - 1] = msg;
  if (testing) {
    s_object *results = tree_char_vector({r.result}, ev);
    tree_set_tag(results, "results", ev);
    obj->value.tree[at[3] - 1] = integer_component(0, "expr.count", ev);
    obj->value.tree[at[4] - 1] = integer_component(pushed - 1, "chars.parsed", ev);
    obj->value.tree[at[5] - 1] = results;
    s_object *completions = tree_char_vector({""}, ev);
    tree_set_tag(completions, "completions", ev);
    obj->value.tree[at[6] - 1] = completions;
  }
  obj->Class = k ? k : make_s_class(cls, 1, ev);
  return obj;
}

}  // namespace

s_object *do_parse_lines(s_object *source, s_object *previous, s_object *, s_object *, s_object *test) {
  s_evaluator *ev = S_evaluator;
  bool testing = test && test->length > 0 && logical_value(test, nullptr, ev) == 1;
  std::vector<std::string> prev = previous_lines(previous), lines = source_lines(source, ev);
  // a test counts what was pushed back before the parse: every line and its
  // newline, less one
  long pushed = 0;
  for (const std::string &l : prev) pushed += static_cast<long>(l.size()) + 1;
  for (const std::string &l : lines) pushed += static_cast<long>(l.size()) + 1;
  parse_lines_result r = parse_lines(prev, lines, ev);
  return add_parse_text(r, testing, pushed, ev);
}

void clear_parse(void) { lex_clear_comments(); }

/* The lines the current parse read after the earlier ones lose their final
 * newline, or have it replaced by c when c is not 0; after "continue
 * string" the last keeps it, since it belongs to the string that goes on. */
void drop_new_lines(int kind, int c) {
  parse_source *src = parse_get_source();
  if (!src || !src->keep_read) return;
  size_t end = src->read.size();
  if (kind == TK_CONTINUE_STRING && end > src->n_prev_lines) end--;
  for (size_t i = src->n_prev_lines; i < end; i++) {
    std::string &t = src->read[i];
    if (t.empty() || t.back() != '\n') continue;
    if (c)
      t.back() = static_cast<char>(c);
    else
      t.pop_back();
  }
}
