/*
 * source.h — the input source of a parse (see source.cpp).
 */
#ifndef VOREL_CORE_PARSE_SOURCE_H
#define VOREL_CORE_PARSE_SOURCE_H

#include <string>
#include <vector>

#include "core/s_types.h"

struct s_evaluator;

struct parse_source {
  std::vector<std::string> lines;  // lines still to be read (each ends with a newline)
  size_t next = 0;                 // index of the next line in `lines`
  size_t n_prev_lines = 0;         // earlier lines pushed in front of the input
  // a reader for further lines (a connection); false at the end of input
  bool (*reader)(void *data, std::string &line) = nullptr;
  void *reader_data = nullptr;
  void (*prompt_hook)(void *data, const char *text) = nullptr;
  std::string description;         // for the syntax-error report
  bool is_stdin = false;
  bool interactive = false;        // prompts are shown
  bool prompted = false;           // a prompt was shown and no line has been read since
  size_t pushed_back = 0;          // lines at `next` read without a prompt (an earlier parse's rest)
  // The rest of the current line after the ";" that ended a statement
  // (push_back_parse), read next, where it lies (in `line` or the text),
  // before `lines[next]`: no copy of the rest per statement, so a line of
  // many statements is read in time and memory linear in its length.
  const char *held = nullptr;
  size_t held_len = 0;
  bool keep_read = false;          // keep the lines read (do_parse_lines)
  std::vector<std::string> read;   // the lines read, when kept
  long lines_read = 0;
  long lines_read_total = 0;       // lines the underlying stream read before this parse
  std::string line;                // storage of the current line
  const char *text = nullptr;      // text read in place after `lines` (not owned, unless in `owned`)
  std::string owned;               // the text, when the source holds it (the standard input's rest)
  size_t text_nl = std::string::npos;  // where the text's first newline is, when known
  size_t text_len = 0, text_pos = 0;

  /* Appends the lines of a text (copied). */
  void add_text(const char *text);
  /* Reads the text in place, after any lines added; it must outlive the parse. */
  void set_text(const char *text, size_t n);
  bool next_line(std::string &out);
};

/* Makes src the source of the lexers (null: none). */
void parse_set_source(parse_source *src);
parse_source *parse_get_source();
/* The unread rest of the current line. */
std::string parse_unread_rest();
void parse_set_prompts(const char *primary, const char *cont);

/* Makes src read the engine's standard input (prompted when it is a
 * terminal), starting with what the last parse of it left unread. */
void parse_source_stdin(parse_source &src);
/* Whether prompts are shown before reading the engine's standard input: it
 * is a terminal, or its connection is set to prompt (ALWAYS_PROMPT). */
bool stdin_shows_prompts();
/* Reads the next piece (at most 4095 bytes) of a line of the engine's
 * standard input onto line: -1 at the end of input, 1 when the piece ends
 * the line, 0 when more of it follows, 2 when a terminal's input ended
 * after the piece (the next call gives -1 without reading).  A NUL byte sets nul, and the text
 * from it to the line's end is dropped; stdin_warn_nul then says so. */
int stdin_line_piece(std::string &line, bool &nul);
/* What a script's first bytes say of its encoding: the length of a UTF-8
 * byte-order mark there (3), which is skipped; -1 for a UTF-16 or UTF-32
 * byte-order mark, which the parser cannot read; else 0. */
int script_byte_order_mark(const char *text, size_t n);
/* The error for a script that begins with a UTF-16 byte-order mark; `what`
 * names it ("the standard input", "file \"f.S\""). */
[[noreturn]] void script_utf16_error(const std::string &what);
void stdin_warn_nul();
/* Keeps the unread rest of a parse of the standard input (the statements
 * after a ";") for the next parse of it; a rest of blanks is dropped. */
void parse_stdin_keep_unread(const std::string &rest);
/* The same for a rest that lies at the end of the text src read in place
 * (the rest an earlier parse kept): it is kept where it lies, with no copy,
 * so a line of many statements is read in time linear in its length.
 * False (nothing kept) when the rest is not all there. */
bool parse_stdin_keep_in_place(parse_source &src);
/* Whether such a rest waits to be read. */
bool parse_stdin_has_unread();
void parse_stdin_drop_unread();
/* That rest itself (empty when none). */
const std::string &parse_stdin_unread_text();

struct s_connection;
/* Prints a prompt for the parse source: flushes the standard streams and
 * writes the text on the standard error stream, after the line number when
 * PROMPT_LINENO is set; nothing for a source that is not interactive. */
S_EXPORT void Prompt(s_connection *con, const char *text, s_evaluator *ev);

/* Stores the old choice of lexer in *which and, when *which is not
 * negative, selects the lexer it names (0 first, 1 second). */
S_EXPORT void S_set_which_parser(long *which);

#endif
