/*
 * deparse.h — turning objects back into source text.
 *
 * Data vectors, lists and structures are written as constructor calls and
 * language objects as the expressions they came from, in a layout that
 * fills the page width: a line is broken after an operator or separator
 * once it has grown past the width, and nested or continued lines are
 * indented from the indentation table (option "indentation").  Output goes
 * to a stream of the stream layer or into a buffer returned as a character
 * vector of lines.
 */
#ifndef VOREL_CORE_PARSE_DEPARSE_H
#define VOREL_CORE_PARSE_DEPARSE_H

#include <string>
#include <vector>

#include "core/memory/object.h"

struct s_evaluator;
struct S_newio_FILE;

S_EXPORT int in_deparse;
S_EXPORT long dp_limit;

/* Character vector of the output lines (stream 0), or writes to the stream
 * and returns obj. */
S_EXPORT s_object *deparse(s_object *obj, S_newio_FILE *stream, s_evaluator *ev);
S_EXPORT s_object *clip_deparse(s_object *obj, S_newio_FILE *stream, s_evaluator *ev);
S_EXPORT char *short_dp(s_object *obj, long limit, s_evaluator *ev);
S_EXPORT s_object *s_deparse_text(s_object *obj, s_object *max, s_evaluator *ev);
S_EXPORT char *do_unlex(const char *s, s_evaluator *ev);
S_EXPORT char *do_unlex2(const char *s, int quote, s_evaluator *ev);
S_EXPORT char *name_unlex(const char *s, int quote, s_evaluator *ev);
S_EXPORT void names_unlex(char **names, s_int *n);
S_EXPORT void names_unlex_quoted(char **names, s_int *n, char **quote);
S_EXPORT int op_action(const char *name, long length);
S_EXPORT s_object *function_comments(s_object *fun, s_evaluator *ev);
S_EXPORT s_object *s_set_indent(s_object *value, s_evaluator *ev);
S_EXPORT void set_indent_pos(char **strings, long n, s_evaluator *ev);
S_EXPORT void set_indent_posCleanup(void);
S_EXPORT void S_set_which_deparser(s_int *value);
S_EXPORT void s_set_deparse_TRUE_as_TRUE_not_T(s_int *value);
S_EXPORT void S_set_deparse_tilde_flag(s_int *value);
S_EXPORT void S_set_use_isprint_in_deparse(s_int *value);

S_EXPORT s_object *S_deparse(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT char *sgets(S_newio_FILE *stream, long n, s_evaluator *ev);
S_EXPORT void DP(s_object *obj);
S_EXPORT s_object *s_debug_print(s_object *obj);

/* ---- C++ conveniences ---- */

/* The deparsed lines of obj at the given page width (0: the width option). */
std::vector<std::string> deparse_lines(s_object *obj, s_evaluator *ev, int width = 0);
/* The lines joined with newlines. */
std::string deparse_to_string(s_object *obj, s_evaluator *ev, int width = 0);
/* One line of at most the width option's characters (short_dp). */
std::string deparse_one_line(s_object *obj, s_evaluator *ev, long limit = 0);
/* The width option (p_width without its top bit), 80 when there is none. */
int deparse_width_option(s_evaluator *ev);

#endif
