/*
 * input.h — the character source shared by the lexers and the parse driver.
 *
 * The driver reads one line at a time (every line ends with a newline) and
 * the lexers take its characters one by one.  The fast path (a character
 * left in the current line) is inline; the driver's next_parse_char fetches
 * the next line.  The lexers push back at most the characters they have
 * just read, and always within the current line, so a push-back is a step
 * back of the position.
 */
#ifndef VOREL_CORE_PARSE_INPUT_H
#define VOREL_CORE_PARSE_INPUT_H

#include <cstddef>

#include "core/s_types.h"

struct s_evaluator;

struct parse_input_line {
  const char *line;  // the current input line (null before the first)
  size_t len;        // its length, the final newline included
  size_t pos;        // index of the next character
};
extern parse_input_line parse_in;

/* Next input character (0 to 255), or -1 at the end of input; reads the
 * next line through the driver when the current one is used up. */
S_EXPORT int next_parse_char(s_evaluator *ev);

inline int parse_getc(s_evaluator *ev) {
  if (parse_in.pos < parse_in.len) return static_cast<unsigned char>(parse_in.line[parse_in.pos++]);
  return next_parse_char(ev);
}

inline void parse_ungetc(int c) {
  if (c >= 0 && parse_in.pos > 0) parse_in.pos--;
}

/* 0 when more input is at hand, 1 or 2 when not (see the driver). */
S_EXPORT int more_parse_input(int flag);
/* Pushes the unread rest of the current line back for the next parse. */
S_EXPORT void push_back_parse(s_evaluator *ev);
/* Reads and drops the rest of the current input line. */
void parse_discard_line(s_evaluator *ev);
/* Which lexer is in use: 0 the first, 1 the second. */
S_EXPORT int S_get_which_parser(void);
/* Description of the parse source for messages ("" when none) and whether
 * it is the engine's standard input; lines read from it so far. */
const char *parse_source_description();
bool parse_source_is_stdin();
long parse_source_lines();
/* Issues a prompt on the parse source when it is interactive. */
void parse_prompt(const char *text, s_evaluator *ev);
const char *parse_primary_prompt();
const char *parse_continue_prompt();

#endif
