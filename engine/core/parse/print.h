/*
 * print.h — printing of vectors, matrices and regular time series.
 *
 * Atomic values are laid out as text: a vector in lines of equal-width
 * columns led by the index of the line's first element, a matrix as a grid
 * under its column labels split into blocks of columns that fit the line
 * width, a regular time series as a table of cycles by periods.  Numbers of
 * one vector (or matrix column) share one width and one choice of fixed or
 * scientific notation, worked out from option "digits" significant digits.
 */
#ifndef VOREL_CORE_PARSE_PRINT_H
#define VOREL_CORE_PARSE_PRINT_H

#include <string>

#include "core/memory/object.h"

struct s_evaluator;

/* What is needed to print the numbers of a vector or column alike. */
struct numsize {
  int neg;    // some number is negative
  int sig;    // most significant digits
  int left;   // most digits left of the point
  int right;  // most digits right of the point in fixed notation
  int expw;   // digits of the widest exponent
  char kind;  // 'f' fixed, 'e' scientific
  char width; // common width
};

S_EXPORT int print_TRUE_as_TRUE_not_T;

/* ---- entry points reached by name ---- */
S_EXPORT void pratom(s_object **x, s_object **out, s_int *quote);
S_EXPORT s_object *s_pratom(s_object *x, s_object *print, s_object *quote, s_evaluator *ev);
S_EXPORT void prmatrix(s_object **x, s_object **row_labels, s_object **col_labels, s_int *quote, s_int *right);
S_EXPORT void prts(s_object **x, s_int *quote);
S_EXPORT void S_print_rts(s_object **x, char **col_labels, s_int *n, s_int *width, s_int *offset, s_int *digits,
                          s_int *quote, double *tsp, double *eps);
S_EXPORT void s_set_print_TRUE_as_TRUE_not_T(s_int *value);

/* ---- helpers ---- */
S_EXPORT int numstat(int digits, numsize *ns, double x);
S_EXPORT void zero_numsize(numsize *ns, int count);
S_EXPORT double frac(double x);
S_EXPORT long S_pr_round(double x);
S_EXPORT void window_size(long *width, long *length, s_evaluator *ev);

/* ---- layouts into a text (what the entry points write) ---- */
struct print_settings {
  int width = 80;              // line width W
  long page = 0x7fffffff;      // page length P
  int digits = 7;              // significant digits
  bool quote = true;
  bool right = false;          // texts right-justified
  // the numbers of all columns share one number-size record, so one width
  // and one notation (a named vector laid out as a row under its names)
  bool one_numsize = false;
};
print_settings print_settings_from(s_evaluator *ev);
std::string print_vector_text(s_object *x, const print_settings &ps, s_evaluator *ev);
std::string print_matrix_text(s_object *data, long nrow, long ncol, s_object *row_labels, s_object *col_labels,
                              const print_settings &ps, s_evaluator *ev);
/* A matrix with no rows or no columns (which print_matrix_text leaves out). */
std::string print_empty_matrix_text(s_object *data, long nrow, long ncol, s_object *row_labels,
                                    s_object *col_labels, const print_settings &ps);
std::string print_ts_text(s_object *data, double start, double end, double frequency, const print_settings &ps,
                          s_evaluator *ev);
/* Each element formatted into the common width (no quotes). */
std::string format_element(s_object *x, long i, int width, numsize *ns, bool quote, bool right, s_evaluator *ev);

#endif
