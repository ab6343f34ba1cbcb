/*
 * driver.h — the parse driver.
 *
 * Connects the lexers and the grammar to the engine's input: it sets up
 * the source, hands the lexer its characters, decides how many expressions
 * to read and cleans up after every parse, normal or unwound.  S_parse
 * returns an expression vector; do_parse_lines describes how far a piece of
 * text parses ("complete", "incomplete", "continue string", "error").
 */
#ifndef VOREL_CORE_PARSE_DRIVER_H
#define VOREL_CORE_PARSE_DRIVER_H

#include <string>
#include <vector>

#include "core/memory/object.h"
#include "core/parse/source.h"

struct s_evaluator;

S_EXPORT s_object *S_parse(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT int do_parse(int mode, long count, s_object *out, s_evaluator *ev);
S_EXPORT s_object *do_parse_lines(s_object *source, s_object *previous, s_object *n, s_object *ignored,
                                  s_object *test);
S_EXPORT void clear_parse(void);
S_EXPORT void drop_new_lines(int kind, int c);

/* ---- C++ conveniences ---- */

/* Parses up to n expressions (all when n < 0) of the text into an
 * expression vector; a syntax error unwinds with the report. */
s_object *parse_text(const char *text, long n, s_evaluator *ev);
/* Parses expressions from a source set up by the caller. */
s_object *parse_source_exprs(parse_source &src, long n, s_evaluator *ev, const char *prompt = nullptr,
                             std::string *unread = nullptr);

/* What do_parse_lines finds in lines of text. */
struct parse_lines_result {
  std::string result;          // "complete", "incomplete", "continue string" or "error"
  s_object *expr = nullptr;    // the tree when complete
  std::vector<std::string> text;
  std::string message;
};
parse_lines_result parse_lines(const std::vector<std::string> &previous, const std::vector<std::string> &lines,
                               s_evaluator *ev);

#endif
