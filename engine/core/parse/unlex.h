/*
 * unlex.h — quoting of strings and names as the lexers read them back.
 *
 * A string is written between quotes with the escapes the lexer knows:
 * "\b", "\t", "\n", "\r", a backslash before a double quote and before a
 * backslash, three octal digits for any other byte that is not printable.
 * Printability follows the platform's classification unless the switch
 * S_use_isprint_in_deparse is 0, when only the bytes 32 to 126 count.  A
 * name is written as it stands when it is syntactic and not reserved.
 */
#ifndef VOREL_CORE_PARSE_UNLEX_H
#define VOREL_CORE_PARSE_UNLEX_H

#include <cstddef>
#include <string>

#include "core/s_types.h"

struct s_evaluator;

S_EXPORT long S_use_isprint_in_deparse;

bool unlex_printable(int c);
/* Appends the quoted form of s (quote 0: no quotes) to out. */
void unlex_append(std::string &out, const char *s, char quote);
std::string unlex_string(const char *s, char quote);
/* 1 for the reserved words that cannot be names. */
S_EXPORT int is_reserve(const char *s, s_evaluator *ev);
/* Whether the name can stand unquoted ("_" counts as a name character when
 * underscore is true). */
bool name_is_syntactic(const char *s, bool underscore);
/* Length of the escaped text without the quotes. */
S_EXPORT long unlex_len(const char *s);

#endif
