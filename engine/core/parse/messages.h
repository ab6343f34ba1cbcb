/*
 * messages.h — wrapped messages and the locale entry points.
 *
 * The message printer writes a text so that it fits the page width: it
 * breaks lines at blanks, starts continuation lines with a tab, and splits
 * a word that cannot fit with a backslash.  S code sets and queries the
 * locale categories and reads the numeric and monetary conventions.
 */
#ifndef VOREL_CORE_PARSE_MESSAGES_H
#define VOREL_CORE_PARSE_MESSAGES_H

#include <string>

#include "core/memory/object.h"

struct s_evaluator;
struct S_newio_FILE;

S_EXPORT long print_message2(const char *text, long col, S_newio_FILE *stream, long width, long indent, s_evaluator *ev);
S_EXPORT long print_message(const char *text, long col, S_newio_FILE *stream, s_evaluator *ev);
S_EXPORT long print_err_message(const char *text, long col, S_newio_FILE *stream, s_evaluator *ev);
S_EXPORT void S_setlocale(char **category, char **locale);
S_EXPORT s_object *S_localeconv(void);
S_EXPORT void deparse_initCleanup(void);

/* The wrapped text that print_message2 writes, and the column where it ends. */
std::string wrap_message(const char *text, long col, long width, long indent, long *end_col);
/* The 18 conventions of the current locale, in the order of S_localeconv. */
void locale_conventions(std::string values[18]);
extern const char *const localeconv_names[18];

#endif
