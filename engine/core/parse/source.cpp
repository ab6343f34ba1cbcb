/*
 * source.cpp — where the lexers' characters come from.
 *
 * A parse reads from one source at a time: lines of text given by the
 * caller (parse of text, do_parse_lines, the tests) or a line reader
 * function over a connection of the stream layer.  Every line handed to the
 * lexer ends with a newline.  The source also knows its description for the
 * syntax-error report, whether it is the engine's standard input, whether
 * prompts are shown on it, and the text left unread when a parse ends
 * (after ";" the rest of the line belongs to the next parse).
 */
#include "core/parse/source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "core/connections/connection.h"
#include "core/connections/console.h"
#include "core/connections/host_services.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/parse/input.h"
#include "core/parse/lexer.h"

parse_input_line parse_in = {nullptr, 0, 0};

namespace {
parse_source *current = nullptr;
std::string primary_prompt = "> ";
std::string continue_prompt = "+ ";
int which_parser = -1;
/* Lines read so far from the engine's standard input, over all parses (the
 * count of its read stream), for the syntax-error report. */
long stdin_lines_read = 0;
/* What a parse of the standard input left unread on its last line (the
 * statements after a ";"): the next parse of the standard input reads it
 * first, without a prompt. */
std::string stdin_unread;
size_t stdin_unread_from = 0;  // the part of it already read
// where the first newline after that part is, when known (the rest of a
// long line of statements is not searched again for each statement)
size_t stdin_unread_nl = std::string::npos;
}  // namespace

void parse_source::add_text(const char *text) {
  const char *p = text;
  while (*p) {
    const char *nl = std::strchr(p, '\n');
    if (!nl) {
      lines.emplace_back(std::string(p) + "\n");
      break;
    }
    lines.emplace_back(p, static_cast<size_t>(nl - p + 1));
    p = nl + 1;
  }
}

void parse_source::set_text(const char *t, size_t n) {
  text = t;
  text_len = n;
  text_pos = 0;
}

bool parse_source::next_line(std::string &out) {
  if (next < lines.size()) {
    out = lines[next++];
    return true;
  }
  if (reader) {
    bool got = reader(reader_data, out);
    if (got && (out.empty() || out.back() != '\n')) out.push_back('\n');
    return got;
  }
  return false;
}

void parse_set_source(parse_source *src) {
  current = src;
  parse_in = {nullptr, 0, 0};
  if (src) src->line.clear();
}

parse_source *parse_get_source() { return current; }

int next_parse_char(s_evaluator *ev) {
  if (parse_in.pos < parse_in.len) return static_cast<unsigned char>(parse_in.line[parse_in.pos++]);
  parse_source *src = current;
  if (!src) return -1;
  if (src->held) {
    // the rest of the line a statement ended in
    parse_in = {src->held, src->held_len, 0};
    src->held = nullptr;
    src->lines_read++;
    if (src->is_stdin) stdin_lines_read++;
    if (src->keep_read) src->read.emplace_back(parse_in.line, parse_in.len);
    return static_cast<unsigned char>(parse_in.line[parse_in.pos++]);
  }
  if (src->next >= src->lines.size() && src->text && src->text_pos < src->text_len) {
    // the next line of the text, read in place
    const char *start = src->text + src->text_pos;
    size_t rest = src->text_len - src->text_pos;
    const char *nl = src->text_pos == 0 && src->text_nl < rest
                         ? start + src->text_nl
                         : static_cast<const char *>(std::memchr(start, '\n', rest));
    src->text_nl = std::string::npos;
    src->lines_read++;
    if (src->is_stdin) stdin_lines_read++;
    if (nl) {
      size_t len = static_cast<size_t>(nl - start) + 1;
      src->text_pos += len;
      parse_in = {start, len, 0};
    } else {
      src->line.assign(start, rest);
      src->line.push_back('\n');
      src->text_pos = src->text_len;
      parse_in = {src->line.data(), src->line.size(), 0};
    }
    if (src->keep_read) src->read.emplace_back(parse_in.line, parse_in.len);
    return static_cast<unsigned char>(parse_in.line[parse_in.pos++]);
  }
  if (src->next >= src->lines.size() && !src->reader) return -1;
  // a prompt before reading a line that someone types
  // (not for a line pushed back earlier, nor when a prompt, such as the one
  // for a string that goes on, is already standing for this line)
  if (src->interactive) {
    if (src->n_prev_lines > 0 && src->next == src->n_prev_lines) lex_set_ltoken(TK_CONTINUE);
    if (!src->prompted && src->pushed_back == 0) prompt_for_lex(nullptr, ev);
  }
  if (src->pushed_back > 0) src->pushed_back--;
  if (!src->next_line(src->line)) {
    parse_in = {src->line.data(), 0, 0};
    return -1;
  }
  src->prompted = false;
  src->lines_read++;
  if (src->is_stdin) stdin_lines_read++;
  if (src->keep_read) src->read.push_back(src->line);
  parse_in = {src->line.data(), src->line.size(), 0};
  return static_cast<unsigned char>(parse_in.line[parse_in.pos++]);
}

int more_parse_input(int flag) {
  parse_source *src = current;
  if (parse_in.pos < parse_in.len) return 0;
  if (!src) return 2;
  if (src->next < src->n_prev_lines) return 0;
  if (flag == 0 && (src->held || src->next < src->lines.size() || (src->text && src->text_pos < src->text_len))) return 0;
  if (src->keep_read && src->n_prev_lines > 0 && src->next == src->n_prev_lines) return 1;
  return 2;
}

void push_back_parse(s_evaluator *) {
  parse_source *src = current;
  if (!src || parse_in.pos >= parse_in.len) return;
  // the rest of the line is read again by the next parse, where it lies
  // (the line's storage stays as it is until the rest has been read)
  size_t rest = parse_in.len - parse_in.pos;
  if (src->held) {
    // not met: a rest is read before any further line
    src->lines.insert(src->lines.begin() + static_cast<long>(src->next), std::string(src->held, src->held_len));
    src->pushed_back++;
  }
  src->held = parse_in.line + parse_in.pos;
  src->held_len = rest;
  if (src->keep_read && !src->read.empty()) {
    std::string &last = src->read.back();
    if (last.size() >= rest) last.resize(last.size() - rest);
  }
  src->lines_read--;
  if (src->is_stdin) stdin_lines_read--;
  parse_in.pos = parse_in.len;
}

void parse_discard_line(s_evaluator *) { parse_in.pos = parse_in.len; }

std::string parse_unread_rest() {
  if (parse_in.pos >= parse_in.len) return std::string();
  return std::string(parse_in.line + parse_in.pos, parse_in.len - parse_in.pos);
}

int S_get_which_parser(void) {
  if (which_parser < 0) {
    const char *mode = std::getenv("S_PARSE_MODE");
    which_parser = (mode && (std::strcmp(mode, "R") == 0 || std::strcmp(mode, "r") == 0)) ? 1 : 0;
  }
  return which_parser;
}

void S_set_which_parser(long *which) {
  long old = S_get_which_parser();
  if (*which >= 0) which_parser = *which ? 1 : 0;
  *which = old;
}

const char *parse_source_description() { return current ? current->description.c_str() : ""; }
bool parse_source_is_stdin() { return current && current->is_stdin; }
long parse_source_lines() {
  if (!current) return 0;
  if (current->is_stdin) return stdin_lines_read;
  return current->lines_read_total > 0 ? current->lines_read_total + current->lines_read : 0;
}

void parse_prompt(const char *text, s_evaluator *ev) {
  parse_source *src = current;
  if (!src || !src->interactive || src->prompted) return;
  if (src->prompt_hook) src->prompt_hook(src->reader_data, text);
  else Prompt(nullptr, text, ev);
  src->prompted = true;
}

void Prompt(s_connection *, const char *text, s_evaluator *ev) {
  parse_source *src = current;
  if (src && !src->interactive) return;
  set_history_prompt();
  S_newio_initialize();
  // through the echo fifos, when echoing, to the transcript as well
  if (ev) {
    stdout_flush(ev);
    stderr_flush(ev);
  }
  if (S_newio_stdout) S_newio_fflush(S_newio_stdout);
  if (S_newio_stderr) S_newio_fflush(S_newio_stderr);
  S_newio_FILE *err = S_newio_stderr;
  if (std::getenv("PROMPT_LINENO") && err) S_newio_fprintf(err, "%5ld", (src ? src->lines_read : 0) + 1);
  console_prompt_shown(text);
  if (err) {
    S_newio_fputs(text, err);
    S_newio_fflush(err);
  } else {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

int script_byte_order_mark(const char *text, size_t n) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return 3;
  // (FF FE also begins the UTF-32 little-endian mark; 00 00 FE FF the big-endian one)
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) return -1;
  if (n >= 4 && p[0] == 0 && p[1] == 0 && p[2] == 0xFE && p[3] == 0xFF) return -1;
  return 0;
}

void script_utf16_error(const std::string &what) {
  S_error("%s begins with a UTF-16 byte-order mark: scripts are read as 8-bit text (UTF-8 or Latin-1); save it in "
          "one of those",
          what.c_str());
}

namespace {
// Whether the first bytes of the standard input are still to be read: a
// byte-order mark there (a script saved by a Windows editor) is looked at.
bool stdin_at_start = true;
// A terminal's end of input (Ctrl-D at the start of a line) came after
// text typed without a line end (sent by a first Ctrl-D): that text ended
// its line, and the next read is the end of input, as it would be from a
// file; a terminal's end of input is given once, and is not read again.
bool stdin_end_pending = false;
}  // namespace

int stdin_line_piece(std::string &line, bool &nul) {
  // The buffer is cleared first, so that the bytes read can be told from
  // the rest even when they hold a NUL byte (which would otherwise end the
  // text early and join the next line to this one).
  if (stdin_end_pending) {
    stdin_end_pending = false;
    console_end_input_line();
    return -1;
  }
  char buf[4096];
  std::memset(buf, 0, sizeof buf);
  char *r = S_newio_stdin ? S_newio_fgets(buf, sizeof buf, S_newio_stdin) : std::fgets(buf, sizeof buf, stdin);
  if (!r) return -1;
  const char *nl = static_cast<const char *>(std::memchr(buf, '\n', sizeof buf - 1));
  size_t got = nl ? static_cast<size_t>(nl - buf) + 1 : sizeof buf - 1;
  if (!nl)
    while (got > 0 && buf[got - 1] == '\0') got--;
  if (stdin_at_start) {
    stdin_at_start = false;
    int mark = script_byte_order_mark(buf, got);
    if (mark > 0) {
      // a UTF-8 byte-order mark is not part of the first line
      std::memmove(buf, buf + mark, sizeof buf - static_cast<size_t>(mark));
      std::memset(buf + sizeof buf - mark, 0, static_cast<size_t>(mark));
      got -= static_cast<size_t>(mark);
      if (nl) nl -= mark;
    } else if (mark < 0) {
      // UTF-16 text read as bytes is garbage with a NUL in every other
      // byte: none of it is run, and the input is used up
      while (S_newio_stdin ? S_newio_fgets(buf, sizeof buf, S_newio_stdin) : std::fgets(buf, sizeof buf, stdin)) {
      }
      script_utf16_error("the standard input");
    }
  }
  size_t len = std::strlen(buf);
  if (!nul) line.append(buf, len);
  if (len < got) nul = true;
  if (!nl && buf[sizeof buf - 2] == '\0' && !SignalPending && isatty(0)) {
    // fgets stopped short of a full buffer without a line end: the input
    // ended (not a signal's cut wait)
    stdin_end_pending = true;
    if (nul) line += '\n';
    return 2;
  }
  if (!nl) return 0;
  if (nul) line += '\n';
  return 1;
}

void stdin_warn_nul() {
  S_warning("line %ld of the standard input holds a NUL byte; the text after it is dropped", stdin_lines_read + 1);
}

namespace {
/* Reads a line of the engine's standard input, logging it when the
 * session log (S_LOGFILE) asks for the input. */
bool stdin_reader(void *data, std::string &line) {
  parse_source *src = static_cast<parse_source *>(data);
  line.clear();
  S_newio_initialize();
  bool nul = false;
  while (stdin_line_piece(line, nul) == 0) {
  }
  if (nul) stdin_warn_nul();
  if (line.empty() && SignalPending) {
    // the wait was cut short by a signal (Ctrl-C), not by the end of input
    if (S_newio_stdin) S_newio_clearerr(S_newio_stdin);
    std::clearerr(stdin);
    process_signal();
  }
  if (line.empty()) return false;
  if (line.size() >= 2 && line[line.size() - 2] == '\r') line.erase(line.size() - 2, 1);
  if (S_newio_stdin) {
    // with the echo option on, the line is repeated on the echo stream
    std::string shown = line.back() == '\n' ? line : line + "\n";
    echo_input_line(shown.c_str(), S_newio_stdin, S_evaluator);
  }
  const char *log = std::getenv("S_LOGFILE");
  if (log && *log) {
    if (FILE *f = std::fopen(log, "a")) {
      std::fprintf(f, "%7ld: %s", src->lines_read + 1, line.c_str());
      if (line.back() != '\n') std::fputc('\n', f);
      if (std::fclose(f) != 0) std::perror(log);
    }
  }
  // the lexer is shown where the line was cut (see parse_cut_marker)
  if (nul) line.insert(line.size() - 1, 1, '\0');
  return true;
}
}  // namespace

bool stdin_shows_prompts() {
  if (isatty(0)) return true;
  s_evaluator *ev = S_evaluator;
  s_connection *in = ev ? ev->_standard_connections[0] : nullptr;
  return in && in->prompt != NEVER_PROMPT;
}

void parse_source_stdin(parse_source &src) {
  src.reader = stdin_reader;
  src.reader_data = &src;
  src.is_stdin = true;
  src.interactive = stdin_shows_prompts();
  src.description = "stdin";
  // Text pushed back on the standard input connection (the rest of a line
  // scan stopped in) is read next, after the rest of the parser's own line.
  s_evaluator *ev = S_evaluator;
  s_connection *in = ev ? ev->_standard_connections[0] : nullptr;
  if (in && in->put_back_len > 0 && in->put_back_ptr) {
    std::string back(in->put_back_ptr, static_cast<size_t>(in->put_back_len));
    pop_back_text(in, in->put_back_len, ev);
    if (back.find_first_not_of(" \t\r\n\f") != std::string::npos) {
      stdin_unread.erase(0, stdin_unread_from);
      stdin_unread_from = 0;
      stdin_unread_nl = std::string::npos;
      if (!stdin_unread.empty() && stdin_unread.back() != '\n') stdin_unread += '\n';
      stdin_unread += back;
    }
  }
  if (stdin_unread_from < stdin_unread.size()) {
    // the rest of a line read by an earlier parse, read in place with no
    // prompt (the source holds it; it counts as read from here on, so a
    // parse that fails does not read it again)
    src.owned = std::move(stdin_unread);
    src.set_text(src.owned.data() + stdin_unread_from, src.owned.size() - stdin_unread_from);
    if (stdin_unread_nl != std::string::npos && stdin_unread_nl >= stdin_unread_from)
      src.text_nl = stdin_unread_nl - stdin_unread_from;
  }
  stdin_unread.clear();
  stdin_unread_from = 0;
  stdin_unread_nl = std::string::npos;
}

void parse_stdin_keep_unread(const std::string &rest) {
  // a rest of blanks holds no statement
  if (rest.find_first_not_of(" \t\r\n\f") == std::string::npos) return;
  stdin_unread = rest;
  stdin_unread_from = 0;
  stdin_unread_nl = std::string::npos;
}

bool parse_stdin_keep_in_place(parse_source &src) {
  if (!src.text || src.owned.empty() || src.next < src.lines.size()) return false;
  uintptr_t begin = reinterpret_cast<uintptr_t>(src.owned.data()), end = begin + src.owned.size();
  uintptr_t unread_text = reinterpret_cast<uintptr_t>(src.text) + src.text_pos;  // the text not read yet
  auto in_owned = [&](uintptr_t p) { return p >= begin && p <= end; };
  uintptr_t tail;
  if (parse_in.pos < parse_in.len) {
    // the rest of the current line, which must be the text's last line read
    if (src.held || reinterpret_cast<uintptr_t>(parse_in.line) + parse_in.len != unread_text) return false;
    tail = reinterpret_cast<uintptr_t>(parse_in.line) + parse_in.pos;
  } else if (src.held) {
    // the rest after a ";", from the text's last line read
    if (reinterpret_cast<uintptr_t>(src.held) + src.held_len != unread_text) return false;
    tail = reinterpret_cast<uintptr_t>(src.held);
  } else {
    tail = unread_text;
  }
  if (!in_owned(tail) || !in_owned(unread_text)) return false;
  size_t from = static_cast<size_t>(tail - begin);
  // a rest of blanks holds no statement
  if (src.owned.find_first_not_of(" \t\r\n\f", from) == std::string::npos) return true;
  stdin_unread = std::move(src.owned);
  stdin_unread_from = from;
  // the rest of a line read in place ends at that line's newline
  stdin_unread_nl = tail < unread_text ? static_cast<size_t>(unread_text - 1 - begin) : std::string::npos;
  src.text = nullptr;
  src.text_len = src.text_pos = 0;
  return true;
}

bool parse_stdin_has_unread() { return stdin_unread_from < stdin_unread.size(); }

void parse_stdin_drop_unread() {
  stdin_unread.clear();
  stdin_unread_from = 0;
  stdin_unread_nl = std::string::npos;
}

const std::string &parse_stdin_unread_text() {
  stdin_unread.erase(0, stdin_unread_from);
  if (stdin_unread_nl != std::string::npos) stdin_unread_nl -= stdin_unread_from;
  stdin_unread_from = 0;
  return stdin_unread;
}

/* The prompts of the options ("prompt" and "continue"), when there are options. */
const char *parse_primary_prompt() {
  s_evaluator *ev = S_evaluator;
  if (ev && ev->_S_options && ev->_S_options->prompt[0]) return ev->_S_options->prompt;
  return primary_prompt.c_str();
}
const char *parse_continue_prompt() {
  s_evaluator *ev = S_evaluator;
  if (ev && ev->_S_options && ev->_S_options->c_prompt[0]) return ev->_S_options->c_prompt;
  return continue_prompt.c_str();
}

void parse_set_prompts(const char *primary, const char *cont) {
  if (primary) primary_prompt = primary;
  if (cont) continue_prompt = cont;
}
