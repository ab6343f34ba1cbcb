/*
 * lexnum.h — conversion of the lexers' number texts.
 *
 * Decimal texts are read under the "C" numeric conventions (a locale
 * object, so the process locale is never switched); "d" and "D" exponents
 * read as "e".  Hexadecimal texts are accumulated in extended precision and
 * scaled by their binary exponent.  The result says which vector the
 * constant becomes: 2 integer, 4 numeric, 7 complex (real part 0).
 */
#ifndef VOREL_CORE_PARSE_LEXNUM_H
#define VOREL_CORE_PARSE_LEXNUM_H

struct s_evaluator;

struct lex_number {
  int kind;     // 2, 4 or 7
  long ival;    // kind 2
  double re;    // kind 4, and the real part of kind 7
  double im;    // kind 7
};

/* kind: 2 a plain integer text, 'L' an integer with its "L" removed, 4 a
 * real text, 7 a complex text with its "i" removed. */
void lex_scan_decimal(const char *text, int kind, lex_number *out, s_evaluator *ev);
/* Reads a "0x" text (suffix removed); kind 2 (with L), 4 or 7. */
void lex_scan_hex(const char *text, int kind, lex_number *out, s_evaluator *ev);
/* The exact value of an unsigned decimal text digits [. digits]
 * [e [+-] digits] that needs no strtod (see lexnum.cpp); false sends the
 * text to strtod. */
bool fast_decimal(const char *p, double *out);
/* strtod under the "C" numeric conventions. */
double c_strtod(const char *text, char **end);

#endif
