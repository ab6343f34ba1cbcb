/*
 * messages.cpp — wrapped messages and the locale entry points (see
 * messages.h).
 */
#include "core/parse/messages.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "core/connections/newio.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/parse/datadump.h"
#include "core/parse/deparse.h"
#include "core/parse/trees.h"

// Messages are folded to a page width as a string first and written afterwards: print_err_message
// hands on to print_message, which adds the option's width and an indent of 8, and print_message2
// calls wrap_message and writes the result. The column goes in as an argument and comes back as
// the result, so successive calls can continue one line. S_setlocale and S_localeconv form the
// locale half; the names below pair by position with the values of locale_conventions, so both
// must keep one order.
const char *const localeconv_names[18] = {
    "decimal_point",  "thousands_sep",     "grouping",          "int_curr_symbol", "currency_symbol",
    "mon_decimal_point", "mon_thousands_sep", "mon_grouping",   "positive_sign",   "negative_sign",
    "int_frac_digits", "frac_digits",      "p_cs_precedes",     "p_sep_by_space",  "n_cs_precedes",
    "n_sep_by_space", "p_sign_posn",       "n_sign_posn"};

std::string wrap_message(const char *text, long col, long width, long indent, long *end_col) {
  std::string out;
  // An indent as wide as the page would leave no room after a break, so it is dropped.
  if (indent >= width) indent = 0;
  const char *lb = indent > 0 ? "\n\t" : "\n";
  const char *wb = indent > 0 ? "\\\n\t" : "\\\n";
  const char *p = text ? text : "";
  while (*p == ' ') {
    out.push_back(' ');
    col++;
    p++;
  }
  if (col >= width - 2) {
    out += lb;
    col = indent;
  }
  for (;;) {
    while (*p == ' ') p++;
    long n = static_cast<long>(std::strlen(p));
    if (n == 0) break;
    const char *nl = std::strchr(p, '\n');
    if (nl && (nl - p) + col <= width) {
      out.append(p, static_cast<size_t>(nl - p));
      out += lb;
      col = indent;
      p = nl + 1;
      continue;
    }
    if (n + col <= width) {
      out += p;
      col += n;
      break;
    }
    long room = width - col;
    long bp = -1;
    // The scan runs from the end and stops at the last blank that fits; if none fits, bp is left
    // at the first blank, the end of the current word.
    for (long i = n - 1; i >= 0; i--) {
      if (p[i] == ' ') {
        bp = i;
        if (i < room) break;
      }
    }
    const char *brk = lb;
    if (bp < 0 || bp >= room) {
      if (bp < 0) bp = n;
      // A word may run up to 7 columns over the width; from 8 on it is split. At width 80 and col
      // 70 a word of 17 letters is written whole, while one of 20 gives up its first 8 and a
      // backslash. At least one character is taken, so the loop ends.
      if (col + bp - width >= 8) {
        bp = room - 2 > 1 ? room - 2 : 1;
        brk = wb;
      } else if (bp == n) {  // a last word a little too long is written whole
        out += p;
        col += n;
        break;
      }
    }
    out.append(p, static_cast<size_t>(bp));
    out += brk;
    col = indent;
    p += bp;
  }
  if (end_col) *end_col = col;
  return out;
}

long print_message2(const char *text, long col, S_newio_FILE *stream, long width, long indent, s_evaluator *) {
  long end = col;
  std::string s = wrap_message(text, col, width, indent, &end);
  // This comes before S_newio_stderr is read; if that is null, C's stderr serves.
  S_newio_initialize();
  if (!stream) stream = S_newio_stderr;
  if (stream) {
    S_newio_fputs(s.c_str(), stream);
    S_newio_fflush(stream);
  } else {
    std::fputs(s.c_str(), stderr);
  }
  return end;
}

long print_message(const char *text, long col, S_newio_FILE *stream, s_evaluator *ev) {
  return print_message2(text, col, stream, deparse_width_option(ev), 8, ev);
}

long print_err_message(const char *text, long col, S_newio_FILE *stream, s_evaluator *ev) {
  return print_message(text, col, stream, ev);
}

// locale[0] is both input and result: "GET_LOCALE" asks without changing anything, and a locale
// that setlocale refuses comes back as an empty text.
void S_setlocale(char **category, char **locale) {
  static const struct {
    const char *name;
    int cat;
  } cats[] = {{"LC_CTYPE", LC_CTYPE},     {"LC_NUMERIC", LC_NUMERIC},   {"LC_TIME", LC_TIME},
              {"LC_COLLATE", LC_COLLATE}, {"LC_MONETARY", LC_MONETARY}, {"LC_MESSAGES", LC_MESSAGES},
              {"LC_ALL", LC_ALL}};
  int cat = -1;
  for (const auto &c : cats)
    if (!std::strcmp(category[0], c.name)) cat = c.cat;
  if (cat < 0)
    S_error("locale category must be LC_CTYPE, LC_NUMERIC, LC_TIME, LC_COLLATE, LC_MONETARY, LC_MESSAGES, or LC_ALL");
  const char *r = !std::strcmp(locale[0], "GET_LOCALE") ? std::setlocale(cat, nullptr) : std::setlocale(cat, locale[0]);
  locale[0] = c_s_cpy(r ? r : "", S_evaluator);
}

void locale_conventions(std::string v[18]) {
  const struct lconv *lc = std::localeconv();
  const char *texts[10] = {lc->decimal_point, lc->thousands_sep,     lc->grouping,     lc->int_curr_symbol,
                           lc->currency_symbol, lc->mon_decimal_point, lc->mon_thousands_sep, lc->mon_grouping,
                           lc->positive_sign, lc->negative_sign};
  // A later localeconv or setlocale call may overwrite the struct, so the texts go into strings at
  // once.
  for (int i = 0; i < 10; i++) v[i] = texts[i] ? texts[i] : "";
  const char nums[8] = {lc->int_frac_digits, lc->frac_digits,    lc->p_cs_precedes, lc->p_sep_by_space,
                        lc->n_cs_precedes,   lc->n_sep_by_space, lc->p_sign_posn,   lc->n_sign_posn};
  // Going through unsigned char keeps the numbers from being negative; where char is signed, the C
  // library's mark for "not available", CHAR_MAX, reads 127.
  for (int i = 0; i < 8; i++) v[10 + i] = std::to_string(static_cast<long>(static_cast<unsigned char>(nums[i])));
}

s_object *S_localeconv(void) {
  s_evaluator *ev = S_evaluator;
  std::string v[18];
  locale_conventions(v);
  std::vector<std::string> values(v, v + 18), names(localeconv_names, localeconv_names + 18);
  // a "named" object: the values, then their names
  s_object *obj = alcvec(S_MODE_LIST, 2, ev);
  obj->value.tree[0] = tree_char_vector(values, ev);
  obj->value.tree[1] = tree_char_vector(names, ev);
  obj->Class = make_s_class("named", 1, ev);
  return obj;
}

/* At shutdown: the line buffer of the data-dump reader is given back. */
void deparse_initCleanup(void) { dump_reader_release(); }
