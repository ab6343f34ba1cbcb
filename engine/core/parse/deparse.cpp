/*
 * deparse.cpp — the deparser (see deparse.h).
 *
 * Output is produced piece by piece through dp_out, which decides from the
 * piece's first character whether blanks surround it and whether a line
 * may break before or after it, keeps the output column and the count of
 * open brackets, and indents a line when its first visible character is
 * written.  The state of one deparse is a record; a deparse started while
 * another is under way (an error message that deparses a call) saves the
 * record on a stack and restores it when done.  Numbers are formatted with
 * the "C" numeric conventions regardless of the process locale.
 */
#include "core/evaluator/signals.h"
#include "core/parse/deparse.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/parse/lexer.h"
#include "core/parse/tokens.h"
#include "core/parse/trees.h"
#include "core/parse/unlex.h"

// Set to 1 by begin and recomputed by end from the stack, so it stays 1 while an outer deparse is
// still unfinished.
int in_deparse = 0;
// Greatest number of items written per object, at each nesting level; 0 means no limit.
// deparse_one_line and clip_deparse set it for one deparse and put the old value back, also when
// an error unwinds.
long dp_limit = 0;

namespace {

// A set of bits. Bit 1 puts non-syntactic names in backquotes and recognises "::" and ":::"; bit 2
// is passed on to name_is_syntactic; bit 4 puts assignment targets and the function names of
// ordinary calls in backquotes instead of double quotes.
long which_deparser = 1;
long deparse_TRUE_as_TRUE_not_T = 1;
// When 1, a "~" call gets no parentheses from need_parens, whatever operator it stands under.
long deparse_tilde_flag = 1;

/* Indentation table: the strings, cumulative widths and the last width. */
std::vector<std::string> indentation = {" "};
// Entry i is the width of the first i + 1 indentation strings together, and entry n adds the last
// width once more. An empty vector means "not computed yet", which begin tests.
std::vector<long> indent_pos;
long last_indent = 1;
// False once the table has come from the option or from set_indent_pos; check_indentation then
// knows that it must restore the single blank when no option is set.
bool default_indent = true;

// A string starting with a tab counts as 8 columns, any other as its length. With the default
// table of one blank the result is 1, 2 and an unused 0, and last_indent is 1. Must run after each
// change of the indentation strings, or the widths no longer match what indent writes.
void compute_indent_pos() {
  size_t n = indentation.size();
  indent_pos.assign(2 * n + 1, 0);
  long sum = 0;
  for (size_t i = 0; i < n; i++) {
    const std::string &s = indentation[i];
    long w = !s.empty() && s[0] == '\t' ? 8 : static_cast<long>(s.size());
    sum += w;
    indent_pos[i] = sum;
    last_indent = w;
  }
  indent_pos[n] = sum + last_indent;
}

// The layout state of one deparse. line_pos is the output column, and 0 has a special meaning:
// nothing is written on this line yet, so the next visible character brings the indentation with
// it. dp_level counts indentation steps, while paren_level counts open "(", "[" and "{" together.
struct dp_state {
  std::string *buf = nullptr;     // the output
  int line_pos = 0;
  int page_width = 80;
  int line_limit = 79;
  int dp_level = 0;
  int paren_level = 0;
  char cprev = '\n';
  int which = 0;
  int braces = 0;                 // "{" blocks being written around the current piece
};

dp_state st;
std::vector<dp_state> deparse_stack;

/* ---- raw output ------------------------------------------------------- */

void raw(char c) { st.buf->push_back(c); }

// Levels deeper than the table repeat its last string, so a table of two strings at level 4 writes
// the first once and the second three times. The column restarts at 0 here, so the caller must
// have ended the line already.
void indent(int n) {
  st.line_pos = 0;
  for (int i = 0; i < n; i++) {
    const std::string &s = indentation[static_cast<size_t>(i) < indentation.size() ? static_cast<size_t>(i)
                                                                                  : indentation.size() - 1];
    if (!s.empty() && s[0] == '\t') {
      raw('\t');
      st.line_pos += 8;
    } else {
      st.buf->append(s);
      st.line_pos += static_cast<int>(s.size());
    }
  }
}

// The column a line must have passed before dp_out may break in front of a piece; without it a
// piece wider than the page would be moved to a new line although hardly anything stands before
// it. With the default table, levels 0 and 1 give 2 and level 2 gives 3.
long threshold() {
  long n = static_cast<long>(indentation.size());
  if (st.dp_level < n) return indent_pos[static_cast<size_t>(st.dp_level + 1)];
  return indent_pos[static_cast<size_t>(n)] + (st.dp_level - n) * last_indent;
}

/* Writes one piece with the layout rules of its first character. */
void dp_out(const char *piece, size_t len) {
  if (len == 0) return;
  char c0 = piece[0];
  enum { SPACED, TIGHT, COMMENT, QUOTED, OTHER } cls;
  static const struct piece_classes {
    unsigned char c[256];
    constexpr piece_classes() : c() {
      for (const char *p = "%&*<=>|~"; *p; p++) c[static_cast<unsigned char>(*p)] = 1;
      for (const char *p = "$(,/:[^"; *p; p++) c[static_cast<unsigned char>(*p)] = 2;
    }
  } kPiece;
  unsigned char k = kPiece.c[static_cast<unsigned char>(c0)];
  // Length tells the uses of a sign apart: "-" alone is an operator and gets blanks, "-5" is a
  // number and gets none; "!=" is spaced but a lone "!" stays against its operand.
  if (k == 1 || ((c0 == '+' || c0 == '-') && len == 1) || (c0 == '!' && len > 1)) cls = SPACED;
  else if (k == 2) cls = TIGHT;
  else if (c0 == '#') cls = COMMENT;
  else if (c0 == '"' || c0 == '\'') cls = QUOTED;
  else cls = OTHER;
  // Brackets inside a quoted string or a comment are text, so they must not change paren_level, on
  // which the newline after "}" depends.
  bool count = cls != COMMENT && cls != QUOTED;
  // A name, number or string that would reach the page width goes to a continuation line, one
  // level deeper. Since indent has already moved line_pos off 0, the loop below does not add the
  // statement's own indentation again.
  if ((cls == QUOTED || cls == OTHER) && st.line_pos + static_cast<long>(len) >= st.page_width && c0 != '\n' &&
      st.line_pos > threshold()) {
    raw('\n');
    indent(st.dp_level + 1);
    st.cprev = '\n';
  }
  // Taken before the piece is written but acted on after it: the operator, comma or bracket stays
  // at the end of the long line, so the parser sees an unfinished expression and reads on.
  bool brk = (cls == SPACED || cls == TIGHT) && st.line_pos > st.line_limit;
  if (cls == SPACED) {
    raw(' ');
    st.line_pos++;
  }
  for (size_t i = 0; i < len; i++) {
    char c = piece[i];
    if (count) {
      if (c == '(' || c == '[' || c == '{') st.paren_level++;
      else if (c == ')' || c == ']' || c == '}') st.paren_level--;
    }
    // Recorded before white space is dropped, so cprev is the last character of the piece even
    // when that character was not written.
    st.cprev = c;
    if (st.line_pos == 0) {
      // white space at the start of a line is dropped (newlines too, so a
      // line is never left empty); the indentation goes before the first
      // other character
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') continue;
      indent(st.dp_level);
    }
    raw(c);
    if (c == '\n') st.line_pos = 0;
    else st.line_pos++;
  }
  // A piece ending in a comma is followed by one blank, as in "a, b". The separator ",\n" ends in
  // a newline instead and gets none.
  if (brk) {
    raw('\n');
    indent(st.dp_level + 1);
    st.cprev = '\n';
  } else if (cls == SPACED || st.cprev == ',') {
    raw(' ');
    st.line_pos++;
  }
}

void out(const char *s) { dp_out(s, std::strlen(s)); }
void out(const std::string &s) { dp_out(s.data(), s.size()); }

/* ---- numbers ------------------------------------------------------------ */

locale_t c_locale() {
  static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// uselocale changes the calling thread's locale only, and it is put back before returning. A
// process locale with a decimal comma would otherwise give "1,5", which reads as two values.
std::string fmt_c(const char *format, double v) {
  locale_t old = uselocale(c_locale());
  char b[80];
  std::snprintf(b, sizeof b, format, v);
  uselocale(old);
  return b;
}

// NA is one particular NaN, recognised by its bits because a NaN compares unequal even to itself.
// Callers must test for NA before std::isnan, which is true for both.
bool double_is_na(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return bits == 0x7fffffff7fffffffULL;
}
// A single has its own NA pattern. Converted to double it does not become the double NA, so it
// must be tested on the float itself, before real_text gets the value.
bool single_is_na(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  return bits == 0x7ff00001U;
}

// Drops the zeros that end the fraction and gives a whole number a point: "2.50e+10" becomes
// "2.5e+10", "1.00" becomes "1." and "12" becomes "12.", while "1e+20" stays. The point sets a
// numeric 12 apart from the integer 12, which atomic writes as bare digits.
std::string clean_float(std::string s) {
  size_t e = s.find('e');
  size_t stop = e == std::string::npos ? s.size() : e;
  size_t dot = s.find('.');
  if (dot != std::string::npos && dot < stop) {
    size_t z = stop;
    while (z > dot + 1 && s[z - 1] == '0') z--;
    s.erase(z, stop - z);
  } else if (e == std::string::npos) {
    s.push_back('.');
  }
  return s;
}

/* The text "%.15g" gives for v, found without the formatter when v is a
 * decimal m / 10^k (k at most 6, m below 10^15) from 1e-4 up: that decimal
 * is the double nearest to v exactly when m / 10^k comes back as v, and a
 * number of at most 15 digits so close to v is what rounding v to 15
 * digits gives, written in fixed notation in that range.  False when the
 * formatter must do it. */
bool short_decimal_text(double v, std::string &out) {
  static const double kPow10[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  double a = v < 0 ? -v : v;
  // Written as a negated range so that a NaN would be turned away too. Zero also fails here and
  // goes to the formatter.
  if (!(a >= 1e-4 && a < 1e9)) return false;
  for (int k = 0; k <= 6; k++) {
    double m = a * kPow10[k];
    if (m >= 1e15) return false;
    // Both tests are needed, because the product may round to a whole number that is not exactly v
    // times the power. For 12.5, k = 0 gives 12.5 and is passed over; k = 1 gives 125, and 125 /
    // 10 is 12.5 again. For 0.1 + 0.2 no k passes, and the formatter does the rounding.
    if (m != std::floor(m) || m / kPow10[k] != a) continue;
    char digits[24];
    int n = 0;
    unsigned long long u = static_cast<unsigned long long>(m);
    // Digits are collected from the last to the first. For 0.05 with k = 2, m is 5 and padding
    // makes the array 5, 0, 0; written backwards with the point after index 2 it becomes "0.05".
    do {
      digits[n++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u);
    while (n <= k) digits[n++] = '0';  // a leading 0 before the point
    out.clear();
    if (v < 0) out.push_back('-');
    for (int i = n - 1; i >= 0; i--) {
      out.push_back(digits[i]);
      if (i == k && k > 0) out.push_back('.');
    }
    return true;
  }
  return false;
}

// NA, NaN and the infinities are settled first because the formatter would spell them differently.
// The quick path is tried for the 15-digit format only, since its result is proved for that
// precision and singles ask for 6 digits.
std::string real_text(double v, const char *format) {
  if (double_is_na(v)) return "NA";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  if (v == 0) v = 0;  // negative zero as 0
  std::string quick;
  if (std::strcmp(format, "%.15g") == 0 && short_decimal_text(v, quick)) return clean_float(quick);
  return clean_float(fmt_c(format, v));
}

// One NA part makes the whole value NA, then one NaN part makes it NaN, then one infinite part
// makes it Inf. Otherwise a zero real part is left out: 0 and 2 give "2i", 3 and -4 give "3-4i", 3
// and 0 give "3+0i". The parts get no final point, unlike real numbers.
std::string complex_text(s_complex_struct z) {
  if (double_is_na(z.re) || double_is_na(z.im)) return "NA";
  if (std::isnan(z.re) || std::isnan(z.im)) return "NaN";
  if (std::isinf(z.re) || std::isinf(z.im)) return "Inf";
  double re = z.re == 0 ? 0 : z.re, im = z.im == 0 ? 0 : z.im;
  if (re == 0) return fmt_c("%.15g", im) + "i";
  std::string s = fmt_c("%.15g", re);
  if (im >= 0) s += "+" + fmt_c("%.15g", im);
  else s += "-" + fmt_c("%.15g", -im);
  return s + "i";
}

/* ---- objects -------------------------------------------------------------- */

s_object *el(s_object *o, long i) { return o->value.tree[i]; }  // element i (from 0)

const char *mode_name(int mode, s_evaluator *ev) { return token_name(mode, ev); }

// A name the lexer would not take as it stands is quoted and escaped with the given quote
// character; a syntactic one is returned unchanged.
std::string name_text(const char *s, char quote) {
  if (name_is_syntactic(s, (which_deparser & 2) != 0)) return s;
  return unlex_string(s, quote);
}

void do_deparse(s_object *obj, s_object *parent, long depth, s_evaluator *ev);

// Writes elements from up to but not including to. The container is passed as parent, and that is
// what makes do_deparse write the element's tag, as in "x = 1". An empty range writes nothing.
void elements(s_object *obj, long from, long to, const char *sep, long depth, s_evaluator *ev) {
  for (long i = from; i < to; i++) {
    if (i > from) out(sep);
    do_deparse(el(obj, i), obj, depth + 1, ev);
  }
}

void atomic(s_object *obj, long limit, s_evaluator *) {
  // Indexed by the mode number, so the order of the strings must follow the numbering of the
  // modes. Raw and NULL objects have returned before the table is used.
  static const char *const empty[] = {"NULL", "logical(0)", "integer(0)", "single(0)", "numeric(0)",
                                      "character(0)", "list()", "complex(0)"};
  int mode = obj->mode;
  if (mode == S_MODE_RAW) {
    std::string s = "rawData(" + std::to_string(limit) + ",c(\"";
    const unsigned char *b = reinterpret_cast<const unsigned char *>(obj->value.Long);
    // Four bytes make one hexadecimal word, the first byte lowest: the bytes 1, 2, 3, 4, 5 give
    // rawData(5,c("4030201","5")). The byte count in front tells how much of the last word counts.
    // The text goes out as a single piece, so no line break can fall inside it.
    for (long i = 0; i < limit; i += 4) {
      if (i > 0) s += "\",\"";
      unsigned long w = 0;
      for (long k = 0; k < 4 && i + k < limit; k++) w |= static_cast<unsigned long>(b[i + k]) << (8 * k);
      char h[20];
      std::snprintf(h, sizeof h, "%lx", w);
      s += h;
    }
    s += "\"))";
    out(s);
    return;
  }
  if (mode == S_MODE_NULL) {
    out("NULL");
    return;
  }
  if (limit == 0) {
    out(empty[mode]);
    return;
  }
  // A single value is written bare; "c(" appears from two values on.
  if (limit > 1) out("c(");
  for (long i = 0; i < limit; i++) {
    // 10^7 values take seconds: an interrupt is taken between blocks of them
    if ((i & 0x3fff) == 0 && i > 0 && SignalPending) process_signal();
    if (i > 0) out(",");
    std::string s;
    switch (mode) {
      case S_MODE_LOGICAL: {
        s_int v = obj->value.Long[i];
        s = v == S_INT_NA ? "NA" : v ? (deparse_TRUE_as_TRUE_not_T ? "TRUE" : "T")
                                     : (deparse_TRUE_as_TRUE_not_T ? "FALSE" : "F");
        break;
      }
      case S_MODE_INTEGER: {
        s_int v = obj->value.Long[i];
        s = v == S_INT_NA ? "NA" : std::to_string(v);
        break;
      }
      case S_MODE_SINGLE: {
        float v = obj->value.Float[i];
        s = single_is_na(v) ? "NA" : real_text(v, "%.6g");
        break;
      }
      case S_MODE_NUMERIC: s = real_text(obj->value.Double[i], "%.15g"); break;
      case S_MODE_CHARACTER: {
        const char *c = obj->value.Char[i];
        // The missing string is recognised by its address and not by its text, so an ordinary
        // string with the letters NA is still written in quotes.
        s = c == s_na_string ? "NA" : unlex_string(c, '"');
        break;
      }
      case S_MODE_COMPLEX: s = complex_text(obj->value.Complex[i]); break;
      default: break;
    }
    out(s);
  }
  if (limit > 1) out(")");
}

/* The binding strength of an operator code as the grammar reads it: "*"
 * and "/" bind alike, and unary "!" binds looser than the comparisons. */
int level(int code, const s_object *call) {
  if (code == 17) return 160;
  if (code == 20 && call && call->length >= 1 && tree_is_name(call->value.tree[0]) &&
      !std::strcmp(call->value.tree[0]->value.name, "!"))
    return 135;
  return code * 10;
}

// Decides whether an operator call inside another call must be bracketed to read back as the same
// tree. In a * (b + c) the inner level 150 is below the outer 160, so it must. An ordinary
// function as parent has code 0 and thus level 0, so its arguments get no parentheses.
int need_parens(int code, s_object *obj, s_object *parent) {
  if (!parent || parent->mode != TK_CALL || parent->length < 1) return 0;
  s_object *pf = el(parent, 0);
  if (!tree_is_name(pf)) {
    // An operator below a call whose function is itself an expression is bracketed, except when
    // that function has the form pkg::name and bit 1 of which_deparser is set.
    if ((which_deparser & 1) && pf->mode == TK_CALL && pf->length >= 1 && tree_is_name(el(pf, 0)) &&
        (!std::strcmp(tree_name_text(el(pf, 0)), "::") || !std::strcmp(tree_name_text(el(pf, 0)), ":::")))
      return 0;
    return 1;
  }
  if (code == 11 && deparse_tilde_flag == 1) return 0;
  int p = op_action(tree_name_text(pf), parent->length);
  // a prefix operator as the right operand reads back without parentheses
  // (it takes everything to its right that binds tighter)
  if (obj->length == 2 && parent->length == 3 && el(parent, 2) == obj) return 0;
  int lc = level(code, obj), lp = level(p, parent);
  // With equal strength the side decides. Most operators group to the left, so a - (b - c) needs
  // parentheses and (a - b) - c does not. The assignments and "^" group to the right, so there the
  // left operand needs them, as in (a ^ b) ^ c.
  if (lc != lp) return lc < lp;
  if (parent->length < 3) return 0;
  if (code == 8 || code == 9 || code == 10 || code == 21) return parent->length > 1 && el(parent, 1) == obj;
  return parent->length > 2 && el(parent, 2) == obj;
}

bool is_complex_scalar(s_object *o) { return o && o->mode == S_MODE_COMPLEX && o->length == 1; }

// A complex value may be written with a sign inside, so 2 * (3-4i) without its parentheses would
// read back as a product followed by a subtraction.
void operand(s_object *x, s_object *parent, long depth, s_evaluator *ev) {
  if (is_complex_scalar(x)) {
    out("(");
    do_deparse(x, parent, depth + 1, ev);
    out(")");
  } else {
    do_deparse(x, parent, depth + 1, ev);
  }
}

void target(s_object *t, s_object *parent, long depth, s_evaluator *ev) {
  if (tree_is_name(t)) out(name_text(tree_name_text(t), (which_deparser & 4) ? '`' : '"'));
  else do_deparse(t, parent, depth + 1, ev);
}

/* Writes an object without its tag (the value of a replacement). */
void untagged(s_object *v, s_object *parent, long depth, s_evaluator *ev) {
  // A shallow copy with an empty name hides the tag, which would otherwise appear as "x[1] <-
  // value = 5". The copy shares the contents of v and lives only for this call; the original is
  // not touched.
  s_object copy = *v;
  copy.name = const_cast<char *>("");
  do_deparse(&copy, parent, depth + 1, ev);
}

// Chooses between operator notation and the form f(args). Here n counts the function too, so a
// binary operator has n = 3. It is the length after truncation by dp_limit, not necessarily
// obj->length.
void call(s_object *obj, s_object *parent, long n, long depth, s_evaluator *ev) {
  s_object *F = el(obj, 0);
  int code = 0;
  if (tree_is_name(F)) {
    unsigned char c = static_cast<unsigned char>(tree_name_text(F)[0]);
    // Names starting with a letter skip the lookup, since op_action gives 0 for them anyway. Bytes
    // from 0x80 up count as letters so that names in other scripts are treated alike.
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80;
    if (!letter) code = op_action(tree_name_text(F), n);
  }
  if (code != 0) {
    const char *op = tree_name_text(F);
    switch (code) {
      // The replacement call `[<-`(x, i, v) is written as "x[i] <- v": the elements between x and
      // the last one are the subscripts, and the last is the new value. With n = 3 there are no
      // subscripts and the result is "x[] <- v".
      case 2: case 7: {
        bool dbl = code == 7;
        do_deparse(el(obj, 1), obj, depth + 1, ev);
        out(dbl ? "[[" : "[");
        elements(obj, 2, n - 1, ",", depth, ev);
        out(dbl ? "]]" : "]");
        // Skips the bracket characters of the operator's name, leaving "<-" or "<<-" to be
        // written.
        out(op + (dbl ? 2 : 1));
        untagged(el(obj, n - 1), obj, depth, ev);
        return;
      }
      case 3:
        do_deparse(el(obj, 1), obj, depth + 1, ev);
        out("[[");
        elements(obj, 2, n, ",", depth, ev);
        out("]]");
        return;
      case 4:
        out("(");
        elements(obj, 1, n, ",", depth, ev);
        out(")");
        return;
      case 5:
        do_deparse(el(obj, 1), obj, depth + 1, ev);
        out("[");
        elements(obj, 2, n, ",", depth, ev);
        out("]");
        return;
      case 8: case 9: case 10:
        // op_action gives "=" its code for any number of arguments, so the count is tested here.
        // Other counts leave the switch and take the general operator path below.
        if (n == 3) {
          target(el(obj, 1), obj, depth, ev);
          out(op);
          do_deparse(el(obj, 2), obj, depth + 1, ev);
          return;
        }
        break;
      case 22: {
        do_deparse(el(obj, 1), obj, depth + 1, ev);
        out(op);
        s_object *c = el(obj, 2);
        // A component name stored as a string is written as a name, x$a, and is quoted only when
        // it is not syntactic.
        if (c->mode == S_MODE_CHARACTER && c->length >= 1) out(name_text(c->value.Char[0], '"'));
        else do_deparse(c, obj, depth + 1, ev);
        return;
      }
      default: break;
    }
    bool parens = need_parens(code, obj, parent);
    if (parens) out("(");
    // One argument gives prefix form, two give infix form. Any other count, such as "<" with three
    // arguments, has no operator notation and is written as a call with the operator's name
    // quoted.
    if (n == 2) {
      out(tree_name_text(F));
      do_deparse(el(obj, 1), obj, depth + 1, ev);
    } else if (n == 3) {
      operand(el(obj, 1), obj, depth, ev);
      out(tree_name_text(F));
      operand(el(obj, 2), obj, depth, ev);
      if (!std::strcmp(tree_name_text(F), "[")) out("]");
    } else {
      out(name_text(tree_name_text(F), (which_deparser & 1) ? '`' : '"'));
      out("(");
      elements(obj, 1, n, ",", depth, ev);
      out(")");
    }
    if (parens) out(")");
    return;
  }
  // ordinary form
  const char *sep = ",";
  bool brk = false;
  if (tree_is_name(F)) {
    const char *f = tree_name_text(F);
    out(name_text(f, (which_deparser & 4) ? '`' : '"'));
    // These calls get one argument per line, one level deeper. The newline is part of the
    // separator, so dp_out indents the next argument when its first character arrives.
    brk = !std::strcmp(f, "switch") || !std::strcmp(f, ".C") || !std::strcmp(f, ".Fortran");
    if (brk) sep = ",\n";
  } else if (F->mode == TK_FUNCTION) {
    // Without the parentheses the argument list would read as part of the function's body.
    out("(");
    do_deparse(F, obj, depth + 1, ev);
    out(")");
  } else {
    do_deparse(F, obj, depth + 1, ev);
  }
  out("(");
  if (brk) st.dp_level++;
  elements(obj, 1, n, sep, depth, ev);
  if (brk) st.dp_level--;
  out(")");
}

/* Writes a loop body or branch, one level deeper unless it is a block. */
void body(s_object *b, s_object *parent, long depth, s_evaluator *ev) {
  bool block = b->mode == TK_LBRACE;
  if (!block) st.dp_level++;
  do_deparse(b, parent, depth + 1, ev);
  if (!block) st.dp_level--;
}

// A comment object holds the text lines first and the commented expression second. This writes the
// lines and returns the expression unwritten, so the caller can deparse it under the parent of its
// choice. A wrong shape is an error.
s_object *comment_text(s_object *expr, s_evaluator *ev) {
  if (expr->length < 2) S_error_ev(ev, "Internal botch: comment expression has length %d (< %d)", static_cast<int>(expr->length), 2);
  s_object *c = el(expr, 0);
  if (!c || c->mode != S_MODE_CHARACTER)
    S_error_ev(ev, "Internal botch: bad text slot in comment expression (class \"%s\"", c ? token_name(c->mode, ev) : "<NIL>");
  for (long i = 0; i < c->length; i++) {
    out(c->value.Char[i]);
    out("\n");
  }
  return el(expr, 1);
}

void language(s_object *obj, s_object *parent, long n, long depth, s_evaluator *ev) {
  switch (obj->mode) {
    case TK_NAME:
      out(name_text(tree_name_text(obj), (which_deparser & 1) ? '`' : '"'));
      return;
    case 260:
      if (st.which == 2) {
        out("compiled(");
        elements(obj, 0, n, ",", depth, ev);
        out(")");
      } else if (n >= 2) {
        do_deparse(el(obj, 1), obj, depth + 1, ev);
      }
      return;
    case TK_LPAREN:
      out("(");
      elements(obj, 1, n, ",", depth, ev);
      out(")");
      return;
    case TK_LBRACKET: case TK_DOLLAR: case TK_CALL: case TK_LBB:
      call(obj, parent, n, depth, ev);
      return;
    case TK_LBRACE: {
      out("{\n");
      st.dp_level++;
      st.braces++;
      elements(obj, 0, n, "\n", depth, ev);
      st.braces--;
      st.dp_level--;
      // When the last statement was itself a block, its "}" may already have ended the line; a
      // second newline is left out so that "}" directly follows.
      if (st.line_pos != 0) out("\n");
      out("}");
      bool if_else_parent = parent && parent->mode == TK_IF && parent->length == 3;
      // the "else" of its "if" must stay on the line of the "}" (at top
      // level a newline there would end the statement)
      bool before_else = if_else_parent && parent->value.tree[1] == obj;
      // A block inside something else ends its line, so the next statement starts afresh. A block
      // deparsed on its own writes no newline here; end supplies it. paren_level no longer counts
      // this block's brace, because "}" has just been written.
      if (!before_else && (st.paren_level != 0 || (parent && !if_else_parent))) out("\n");
      return;
    }
    case TK_EQ_ASSIGN: case TK_ASSIGN: case TK_SUPER_ASSIGN:
      target(el(obj, 0), obj, depth, ev);
      out(obj->mode == TK_EQ_ASSIGN ? "=" : obj->mode == TK_ASSIGN ? "<-" : "<<-");
      do_deparse(el(obj, 1), obj, depth + 1, ev);
      return;
    case TK_REPEAT:
      out("repeat ");
      body(el(obj, 0), obj, depth, ev);
      return;
    case TK_IF: {
      out("if(");
      do_deparse(el(obj, 0), obj, depth + 1, ev);
      // a newline before "else" reads back only inside braces
      bool newline_form = parent && st.braces > 0 &&
                          (parent->mode == TK_LBRACE || (parent->mode == TK_IF && st.dp_level != 0));
      s_object *then = el(obj, 1);
      // Inside braces an unbraced branch goes on a line of its own and "else" starts the next one;
      // elsewhere the statement stays on one line as "if(a) b else c".
      bool nl = newline_form && then->mode != TK_LBRACE;
      out(nl ? ")\n" : ") ");
      body(then, obj, depth, ev);
      if (n >= 3) {
        out(nl ? "\nelse " : " else ");
        s_object *e = el(obj, 2);
        // An "else if" keeps the level of the first "if", so a long chain does not drift to the
        // right.
        bool deeper = e->mode != TK_LBRACE && e->mode != TK_IF;
        if (deeper) st.dp_level++;
        // Raised although no bracket is written: a block as the else branch of an if is excluded
        // from the parent test in the brace case, and a nonzero paren_level is what makes it end
        // its line after "}".
        st.paren_level++;
        do_deparse(e, obj, depth + 1, ev);
        st.paren_level--;
        if (deeper) st.dp_level--;
      }
      return;
    }
    case TK_ELSE:
      out("else ");
      do_deparse(el(obj, 0), obj, depth + 1, ev);
      return;
    case TK_BREAK: out("break"); return;
    case TK_NEXT: out("next"); return;
    case TK_WHILE:
      out("while(");
      do_deparse(el(obj, 0), obj, depth + 1, ev);
      out(") ");
      body(el(obj, 1), obj, depth, ev);
      return;
    case TK_FOR: {
      out("for(");
      // The loop variable is kept as the tag of the first element, not as its value.
      out(name_text(tree_tag(el(obj, 0)), '`'));
      out(" in ");
      do_deparse(el(obj, 1), obj, depth + 1, ev);
      s_object *b = el(obj, 2);
      out(b->mode == TK_LBRACE ? ") " : ")\n");
      body(b, obj, depth, ev);
      return;
    }
    case TK_DOTCALL: case TK_INTERNAL: case TK_S_CALL: {
      out(obj->mode == TK_DOTCALL ? ".Call(" : obj->mode == TK_INTERNAL ? ".Internal(" : ".S(");
      long r = 0;
      // ".Internal" and ".S" carry an expression before the routine, ".Call" does not; r is the
      // index of the routine in either case. A routine known by its tag is written as a quoted
      // string.
      if (obj->mode != TK_DOTCALL) {
        if (n >= 1) do_deparse(el(obj, 0), obj, depth + 1, ev);
        out(",");
        r = 1;
      }
      if (r < n) {
        s_object *routine = el(obj, r);
        if (*tree_tag(routine)) out(unlex_string(tree_tag(routine), '"'));
        else do_deparse(routine, obj, depth + 1, ev);
      }
      for (long i = r + 1; i < n; i++) {
        out(",");
        do_deparse(el(obj, i), obj, depth + 1, ev);
      }
      out(")");
      return;
    }
    case TK_RETURN:
      out("return(");
      for (long i = 0; i < n; i++) {
        if (i > 0) out(",");
        s_object *a = el(obj, i);
        // A returned variable whose tag is its own name is written as plain "x", not as "x = x".
        if (tree_is_name(a) && !std::strcmp(tree_tag(a), tree_name_text(a))) out(name_text(tree_name_text(a), '`'));
        else do_deparse(a, obj, depth + 1, ev);
      }
      out(")");
      return;
    // A missing argument writes nothing, and the separators around it keep its place, as in "x[,
    // 1]".
    case TK_MISSING: return;
    case TK_FUNCTION: {
      s_object *b = n >= 1 ? el(obj, n - 1) : nullptr;
      // Comments on the body are written ahead of the word "function", and b then becomes the
      // expression they belonged to, so they are not written twice.
      if (b && b->mode == TK_COMMENT) b = comment_text(b, ev);
      out("function(");
      // The last element is the body and those before it are the formal arguments. One without a
      // default has mode TK_MISSING and shows just its tag; for the others do_deparse writes tag
      // and default.
      for (long i = 0; i + 1 < n; i++) {
        if (i > 0) out(",");
        s_object *f = el(obj, i);
        if (f->mode == TK_MISSING) out(name_text(tree_tag(f), '"'));
        else do_deparse(f, obj, depth + 1, ev);
      }
      out(")\n");
      if (b) do_deparse(b, obj, depth + 1, ev);
      return;
    }
    case TK_QUIT: out("q()\n"); return;
    case TK_DOTS_CALL:
      if (n >= 1) do_deparse(el(obj, 0), parent, depth + 1, ev);
      return;
    case TK_COMMENT: {
      s_object *e = comment_text(obj, ev);
      do_deparse(e, parent, depth + 1, ev);
      return;
    }
    case TK_QUESTION: out("?"); return;
    case TK_EOF: return;
    default: break;
  }
  // generic recursive forms
  const char *head = nullptr;
  switch (obj->mode) {
    case S_MODE_LIST: head = "list("; break;
    case S_MODE_STRUCTURE: head = "structure("; break;
    case 294: head = ".Argument("; break;
    case TK_EXPRESSION: head = "expression("; break;
    case 321: head = ".Frame("; break;
    default: break;
  }
  if (head) {
    out(head);
    elements(obj, 0, n, ",", depth, ev);
    out(")");
    return;
  }
  // Any other mode is written as a call of its mode name. The elements follow only if the mode has
  // components, since the value field of the others holds no object pointers; an empty object
  // becomes vector("mode",0).
  if (n > 0) {
    out(std::string(mode_name(obj->mode, ev)) + "(");
    if (s_has_components(obj->mode)) elements(obj, 0, n, ",", depth, ev);
    out(")");
  } else {
    out("vector(" + unlex_string(mode_name(obj->mode, ev), '"') + ",0)");
  }
}

/* The least length an object of a language mode must have to be written. */
long min_length(int mode) {
  switch (mode) {
    case 257: case 283: case 300: case 301: return 1;
    case 260: case 263: case 278: case 279: case 280: case 284: case 289: case 294: case 304: case 312:
    case 315: case 316:
      return 2;
    case 290: case 321: return 3;
    default: return 0;
  }
}

// The recursive centre of the deparser: writes the tag, checks length and depth, then hands the
// object to atomic or language, which come back here for their elements. A null pointer is written
// as NULL. parent may be null at the top and decides tags, parentheses and newlines.
void do_deparse(s_object *obj, s_object *parent, long depth, s_evaluator *ev) {
  stack_guard("do_deparse");
  if (!obj) {
    out("NULL");
    return;
  }
  // The length of a name object counts the characters of its text, so it says nothing about
  // components; further down limit becomes 1 for the same reason.
  long least = obj->mode == TK_NAME ? 0 : min_length(obj->mode);  // a name's length is its text's
  if (ev && ev->_S_options && ev->_S_options->Check) {
    Sanity(obj, "deparse vector", ev);
    if (obj->length < least)
      S_error_ev(ev, "Invalid object to deparse -- length too short for mode \"%s\"", mode_name(obj->mode, ev));
    if (s_has_components(obj->mode) && obj->length > 0) rec_check(obj, "deparsing object", ev);
  }
  long limit = obj->length;
  // With dp_limit 50 a vector of 200 writes its first 50 values, and the note "<truncated from 200
  // items>" follows. Such text is for display and does not read back as the object.
  if (dp_limit > 0 && dp_limit < limit) limit = dp_limit;
  // The object's own name is written only below a parent; at the top level it is left out.
  if (parent && obj->name && obj->name[0]) {
    out(name_text(obj->name, '"'));
    out("=");
  }
  // the option "object.depth" bounds the nesting; the stack bounds it too
  long max_depth = ev && ev->_S_options && ev->_S_options->S_object_depth > 0 ? ev->_S_options->S_object_depth : 0;
  if ((max_depth > 0 && max_depth < depth) || depth > 10000)
    S_error_ev(ev, "more than %ld (options(\"object.depth\")) levels to the object or recursive pointer loop",
               max_depth > 0 && max_depth < 10000 ? max_depth : 10000L);
  if (limit < least)
    S_error_ev(ev, "Object of mode \"%s\" should have length %ld, has length %ld", mode_name(obj->mode, ev), least,
               limit);
  if (obj->mode == TK_NAME) limit = 1;
  if (s_is_atomic_mode(obj->mode)) atomic(obj, limit, ev);
  else if (obj->mode == TK_NAME) language(obj, parent, 1, depth, ev);
  else language(obj, parent, limit, depth, ev);
  if (dp_limit > 0 && dp_limit < obj->length && obj->mode != TK_NAME) {
    out("<truncated from " + std::to_string(obj->length) + " items>");
  }
}

/* Brings the indentation table in line with the option "indentation". */
void check_indentation(s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  s_object *opt = ev && ev->_S_options ? ev->_S_options->S_Indentation : nullptr;
  if (opt && opt != blt_in_NULL) {
    if (opt->mode != S_MODE_CHARACTER || opt->length < 1) S_error_ev(ev, "Indentation badly formed");
    bool same = static_cast<long>(indentation.size()) == opt->length;
    for (long i = 0; same && i < opt->length; i++) same = indentation[static_cast<size_t>(i)] == opt->value.Char[i];
    if (!same) {
      indentation.assign(opt->value.Char, opt->value.Char + opt->length);
      default_indent = false;
      compute_indent_pos();
    }
  } else if (!default_indent) {
    indentation = {" "};
    default_indent = true;
    compute_indent_pos();
  }
}

// check_indentation comes before the push, since it can raise an error: the stack must then be as
// it was. From the push on, a matching end is required. buf must outlive the deparse, because only
// its address is kept.
void begin(std::string *buf, int width, s_evaluator *ev) {
  check_indentation(ev);
  deparse_stack.push_back(st);
  in_deparse = 1;
  st = dp_state();
  st.buf = buf;
  // The widths are missing on first use and again after set_indent_posCleanup; threshold would
  // otherwise read an empty vector.
  if (indent_pos.empty()) compute_indent_pos();
  st.page_width = width > 0 ? width : deparse_width_option(ev);
  // Keeps one indentation step free of the page width: 80 columns with the default table give 79.
  st.line_limit = static_cast<int>(st.page_width - last_indent);
}

// Closes an unfinished last line, then returns to the deparse that was interrupted, if there was
// one. The newline is written raw, as the layout rules no longer matter.
void end() {
  if (st.line_pos != 0) raw('\n');
  st = deparse_stack.back();
  deparse_stack.pop_back();
  in_deparse = deparse_stack.empty() ? 0 : 1;
}

// The lines of s (a newline at its very end starts no empty line); a long
// text takes an interrupt between blocks of its lines.
std::vector<std::string> split_lines(const std::string &s) {
  std::vector<std::string> lines;
  // The list starts with one empty line, so even an empty text gives one line. The text "a\nb\n"
  // gives two.
  lines.emplace_back();
  size_t i = 0;
  while (i < s.size()) {
    size_t nl = s.find('\n', i);
    if (nl == std::string::npos) {
      lines.back().append(s, i, std::string::npos);
      break;
    }
    lines.back().append(s, i, nl - i);
    if (nl + 1 < s.size()) {
      if ((lines.size() & 0x3fff) == 0 && SignalPending) process_signal();
      lines.emplace_back();
    }
    i = nl + 1;
  }
  return lines;
}

char *frame_copy(const std::string &s, s_evaluator *ev) { return c_s_cpy(s.c_str(), ev); }

}  // namespace

/* ---- C++ conveniences ------------------------------------------------------ */

int deparse_width_option(s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (ev && ev->_S_options) {
    // The two highest bits are masked off before the value is read as a width. A result outside 1
    // to 99999 gives the default of 80.
    long w = ev->_S_options->p_width & 0x7fffffffffffffffL;
    w &= ~(1L << 62);
    if (w > 0 && w < 100000) return static_cast<int>(w);
  }
  return 80;
}

std::vector<std::string> deparse_lines(s_object *obj, s_evaluator *ev, int width) {
  std::string buf;
  // Stays outside the try block: if begin fails, nothing has been pushed, and end would pop a
  // record belonging to another deparse.
  begin(&buf, width, ev);
  try {
    do_deparse(obj, nullptr, 0, ev);
  } catch (...) {
    end();
    throw;
  }
  end();
  return split_lines(buf);
}

std::string deparse_to_string(s_object *obj, s_evaluator *ev, int width) {
  std::vector<std::string> lines = deparse_lines(obj, ev, width);
  std::string s;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i) s.push_back('\n');
    s += lines[i];
  }
  return s;
}

// Joins the lines into one text of at most limit characters; a limit below 1 stands for the page
// width. The same number also bounds the items per object, so a huge vector is not formatted just
// to be cut off.
std::string deparse_one_line(s_object *obj, s_evaluator *ev, long limit) {
  if (limit < 1) limit = deparse_width_option(ev);
  long saved = dp_limit;
  dp_limit = limit;
  std::vector<std::string> lines;
  try {
    lines = deparse_lines(obj, ev);
  } catch (...) {
    dp_limit = saved;
    throw;
  }
  dp_limit = saved;
  if (lines.size() == 1 && static_cast<long>(lines[0].size()) < limit) return lines[0];
  std::string b;
  bool left_over = false;
  for (size_t i = 0; i < lines.size(); i++) {
    const std::string &line = lines[i];
    if (i > 0) {
      // Lines are joined with two blanks, except after "{" and before "}". The lines "{", " a" and
      // "}" become "{ a}".
      bool brace = (!b.empty() && b.back() == '{') || (!line.empty() && line[0] == '}');
      // The blanks are added only if they fit. That keeps b no longer than limit, so the
      // subtraction in the substr call below cannot go below zero.
      if (!brace && static_cast<long>(b.size()) + 2 <= limit) b += "  ";
    }
    if (static_cast<long>(b.size() + line.size()) > limit) {
      b += line.substr(0, static_cast<size_t>(limit) - b.size());
      left_over = true;
      break;
    }
    b += line;
    // The text is exactly full while lines remain, so it counts as cut although this line went in
    // whole.
    if (i + 1 < lines.size() && static_cast<long>(b.size()) >= limit) {
      left_over = true;
      break;
    }
  }
  // A cut text is padded to the full limit and its last four characters become dots: with limit
  // 20, 16 characters of text and "....". At 8 or less the dots would take too much of the room,
  // and the text is just cut.
  if (left_over && limit > 8) {
    if (static_cast<long>(b.size()) < limit) b.resize(static_cast<size_t>(limit), ' ');
    b.resize(static_cast<size_t>(limit));
    b.replace(b.size() - 4, 4, "....");
  }
  return b;
}

/* ---- exported entry points ------------------------------------------------- */

s_object *deparse(s_object *obj, S_newio_FILE *stream, s_evaluator *ev) {
  std::vector<std::string> lines = deparse_lines(obj, ev);
  if (stream) {
    for (const std::string &l : lines) {
      S_newio_fputs(l.c_str(), stream);
      S_newio_fputc('\n', stream);
    }
    S_newio_fflush(stream);
    return obj;
  }
  s_object *v = alcvec(S_MODE_CHARACTER, static_cast<long>(lines.size()), ev);
  for (size_t i = 0; i < lines.size(); i++) {
    if ((i & 0x3fff) == 0 && i > 0 && SignalPending) process_signal();
    v->value.Char[i] = frame_copy(lines[i], ev);
  }
  return v;
}

// Like deparse, but with at most 50 items per object. dp_limit is global, so it is put back on the
// error path as well.
s_object *clip_deparse(s_object *obj, S_newio_FILE *stream, s_evaluator *ev) {
  long saved = dp_limit;
  dp_limit = 50;
  s_object *r;
  try {
    r = deparse(obj, stream, ev);
  } catch (...) {
    dp_limit = saved;
    throw;
  }
  dp_limit = saved;
  return r;
}

char *short_dp(s_object *obj, long limit, s_evaluator *ev) { return frame_copy(deparse_one_line(obj, ev, limit), ev); }

// max may be integer, logical or numeric, and its first value is used. A missing or NaN value, or
// another mode, is an error. A numeric value is truncated, so 0.5 becomes 0, which
// deparse_one_line takes as the page width.
s_object *s_deparse_text(s_object *obj, s_object *max, s_evaluator *ev) {
  long limit = 0;
  bool ok = false;
  if (max && max->length >= 1) {
    if ((max->mode == S_MODE_INTEGER || max->mode == S_MODE_LOGICAL) && max->value.Long[0] != S_INT_NA) {
      limit = max->value.Long[0];
      ok = true;
    } else if (max->mode == S_MODE_NUMERIC && !std::isnan(max->value.Double[0])) {
      limit = static_cast<long>(max->value.Double[0]);
      ok = true;
    }
  }
  if (!ok) S_error_ev(ev, "invalid expression for max. no. of characters");
  s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
  v->value.Char[0] = short_dp(obj, limit, ev);
  return v;
}

char *do_unlex(const char *s, s_evaluator *ev) { return frame_copy(unlex_string(s, '"'), ev); }
char *do_unlex2(const char *s, int quote, s_evaluator *ev) {
  return frame_copy(unlex_string(s, static_cast<char>(quote)), ev);
}
char *name_unlex(const char *s, int quote, s_evaluator *ev) {
  return frame_copy(name_text(s, static_cast<char>(quote)), ev);
}

// Replaces the pointers in the caller's array by pointers to new strings; the old strings are
// neither changed nor released.
void names_unlex(char **names, s_int *n) {
  for (s_int i = 0; i < *n; i++) names[i] = frame_copy(name_text(names[i], '"'), S_evaluator);
}

void names_unlex_quoted(char **names, s_int *n, char **quote) {
  char q = quote && quote[0] && quote[0][0] ? quote[0][0] : '"';
  for (s_int i = 0; i < *n; i++) names[i] = frame_copy(name_text(names[i], q), S_evaluator);
}

// The code is also the binding strength, which level multiplies by ten, so a new operator needs a
// number that sorts rightly among the others. n counts the function and its arguments: "-" gives
// 15 with n = 3 and 20 with n = 2. A result of 0 means that the call is written as an ordinary
// one.
int op_action(const char *name, long n) {
  if (!name || !*name) return 0;
  const char *r = name + 1;  // the text after the first character
  auto rest = [r](const char *s) { return std::strcmp(r, s) == 0; };
  switch (name[0]) {
    case '[':
      if ((rest("<-") || rest("<<-")) && n >= 3) return 2;
      if (rest("[") && n >= 2) return 3;
      if (!*r && n >= 2) return 5;
      if ((rest("[<-") || rest("[<<-")) && n >= 3) return 7;
      return 0;
    case '(': return !*r && n == 3 ? 4 : 0;
    case '=':
      if (!*r) return 8;
      return rest("=") ? 14 : 0;
    case '<':
      if (rest("-")) return n == 3 ? 9 : 0;
      if (rest("<-")) return n == 3 ? 10 : 0;
      if (!*r) return 14;
      return rest("=") && n == 3 ? 14 : 0;
    case ',': return (rest("<-") || rest("<<-")) && n == 3 ? 6 : 0;
    case '$': case '@': return !*r && n == 3 ? 22 : 0;
    case '~': return !*r && n >= 2 ? 11 : 0;
    case '&': return (!*r || rest("&")) && n == 3 ? 12 : 0;
    case '|': return (!*r || rest("|")) && n == 3 ? 12 : 0;
    case '>':
      if (rest("=")) return 14;
      return !*r && n == 3 ? 14 : 0;
    case '!':
      if (rest("=")) return n == 3 ? 14 : 0;
      return !*r && n >= 2 ? 20 : 0;
    case '+': case '-': case '?':
      if (*r) return 0;
      return n == 3 ? 15 : n == 2 ? 20 : 0;
    case '*':
      if (!*r) return n == 3 ? 16 : 0;
      // "**" shares code 21 with "^", so it binds as tightly and groups to the right as well.
      return rest("*") && n == 3 ? 21 : 0;
    case '/': return !*r && n == 3 ? 17 : 0;
    case '%': {
      size_t len = std::strlen(name);
      // Accepts any name enclosed in percent signs, the shortest being "%%"; a lone "%" is no
      // operator.
      return len >= 2 && name[len - 1] == '%' && n == 3 ? 18 : 0;
    }
    case ':':
      if (!*r) return n == 3 ? 19 : 0;
      // The codes 23 and 24 exist only while bit 1 of which_deparser is set; otherwise such calls
      // are written as ordinary ones.
      if ((which_deparser & 1) && n == 3) {
        if (rest(":")) return 23;
        if (rest("::")) return 24;
      }
      return 0;
    case '^': return !*r && n == 3 ? 21 : 0;
    default: return 0;
  }
}

s_object *function_comments(s_object *fun, s_evaluator *ev) {
  if (!fun || fun->mode != TK_FUNCTION || fun->length < 1) return blt_in_NULL;
  s_object *b = fun->value.tree[fun->length - 1];
  // The comment may stand before the body or be the first element of a braced body, so one level
  // of braces is looked through.
  if (b->mode == TK_LBRACE && b->length >= 1) b = b->value.tree[0];
  if (b->mode != TK_COMMENT || b->length < 1) return blt_in_NULL;
  s_object *c = b->value.tree[0];
  if (c->mode != S_MODE_CHARACTER) return blt_in_NULL;
  std::vector<std::string> lines;
  for (long i = 0; i < c->length; i++) {
    const char *s = c->value.Char[i];
    // Strips the markers from the front of the text: "## sum" gives "sum". A leading newline is
    // skipped on the first line only.
    if (i == 0 && *s == '\n') s++;
    while (*s == '#') s++;
    while (*s == ' ' || *s == '\t') s++;
    lines.emplace_back(s);
  }
  return tree_char_vector(lines, ev);
}

void set_indent_pos(char **strings, long n, s_evaluator *) {
  if (n < 1) return;
  indentation.assign(strings, strings + n);
  default_indent = false;
  compute_indent_pos();
}

// Sets the indentation and returns the previous option value, or NULL if there was none. An empty
// vector just asks for the current value. The option is stored as well as the table, because
// check_indentation restores the table from the option at the next deparse.
s_object *s_set_indent(s_object *value, s_evaluator *ev) {
  if (!ev) ev = S_evaluator;
  if (!value || value->mode != S_MODE_CHARACTER) S_error_ev(ev, "Indentation badly formed");
  s_object *previous = ev->_S_options && ev->_S_options->S_Indentation ? ev->_S_options->S_Indentation : blt_in_NULL;
  if (value->length == 0) return previous;
  // the option's value lives in the evaluator's own storage, made permanent
  long old = set_alloc(ev->_thread_storage_frame, ev);
  s_object *copy = alcvec(S_MODE_CHARACTER, value->length, ev);
  for (long i = 0; i < value->length; i++) copy->value.Char[i] = c_s_cpy(value->value.Char[i], ev);
  set_alloc(old, ev);
  if (ev->_S_options) ev->_S_options->S_Indentation = copy;
  set_indent_pos(copy->value.Char, copy->length, ev);
  return previous;
}

// Swapping with an empty vector frees the memory, which clear would keep. begin recomputes the
// widths when another deparse follows.
void set_indent_posCleanup(void) { std::vector<long>().swap(indent_pos); }

// The old setting goes back through the same pointer. Unlike the setters below, this one stores a
// negative value too, so it cannot be used just to ask.
void S_set_which_deparser(s_int *value) {
  long old = which_deparser;
  which_deparser = *value;
  *value = old;
}
// A negative value changes nothing and only fetches the current setting; the two setters that
// follow work in the same way.
void s_set_deparse_TRUE_as_TRUE_not_T(s_int *value) {
  long old = deparse_TRUE_as_TRUE_not_T;
  if (*value >= 0) deparse_TRUE_as_TRUE_not_T = *value;
  *value = old;
}
void S_set_deparse_tilde_flag(s_int *value) {
  long old = deparse_tilde_flag;
  if (*value >= 0) deparse_tilde_flag = *value;
  *value = old;
}
void S_set_use_isprint_in_deparse(s_int *value) {
  long old = S_use_isprint_in_deparse;
  if (*value >= 0) S_use_isprint_in_deparse = *value;
  *value = old;
}

/* ---- the internal routine, line reading and the debugging print ------------- */

s_object *S_deparse(s_object *, s_object *args, s_evaluator *ev) {
  s_object *obj = args && args->length >= 1 ? args->value.tree[0] : blt_in_NULL;
  s_object *second = args && args->length >= 2 ? args->value.tree[1] : nullptr;
  int index = ev ? ev->_sys_index : 0;
  // Without a positive index the result is text: the full lines, or a single string cut to the
  // page width when the second argument is true. With one, the second argument names a file to
  // write to and obj is returned.
  if (index <= 0) {
    bool short_form = second && second->length >= 1 &&
                      ((second->mode == S_MODE_LOGICAL || second->mode == S_MODE_INTEGER)
                           ? second->value.Long[0] != 0 && second->value.Long[0] != S_INT_NA
                           : second->mode == S_MODE_NUMERIC && second->value.Double[0] != 0);
    if (!short_form) return deparse(obj, nullptr, ev);
    s_object *v = alcvec(S_MODE_CHARACTER, 1, ev);
    v->value.Char[0] = short_dp(obj, deparse_width_option(ev), ev);
    return v;
  }
  // a file named by the second argument, opened for writing here
  const char *path = second && second->mode == S_MODE_CHARACTER && second->length >= 1 ? second->value.Char[0] : "";
  // An empty path is not opened, so a missing or unsuitable second argument ends in the same error
  // as a file that cannot be opened.
  S_newio_FILE *f = *path ? S_newio_fopen(path, "w") : nullptr;
  if (!f) S_error_ev(ev, "Can't open the connection \"%s\" for writing", path);
  int saved_which = st.which;
  st.which = index;
  try {
    deparse(obj, f, ev);
  } catch (...) {
    st.which = saved_which;
    S_newio_fclose(f);
    throw;
  }
  st.which = saved_which;
  S_newio_fclose(f);
  return obj;
}

// Reads one line without its newline. A null byte ends the reading just as the end of the stream
// does: text read so far is returned with a warning, and null is returned if there was none. n is
// only a guess for reserving space, so longer lines are not cut.
char *sgets(S_newio_FILE *stream, long n, s_evaluator *ev) {
  std::string line;
  line.reserve(static_cast<size_t>(n > 0 ? n : 32) + 1);
  int c;
  bool any = false;
  while ((c = S_newio_getc(stream)) != EOF && c != 0) {
    any = true;
    if (c == '\n') return frame_copy(line, ev);
    line.push_back(static_cast<char>(c));
  }
  if (!any) return nullptr;
  S_warning_ev(ev, "End of file in reading line");
  return frame_copy(line, ev);
}

// Prints a header and the clipped text of an object on standard error. An object too damaged to
// deparse raises an error inside clip_deparse; it is caught here and reported in a line, so the
// caller carries on.
void DP(s_object *obj) {
  s_evaluator *ev = S_evaluator;
  S_newio_initialize();
  S_newio_FILE *err = S_newio_stderr;
  if (!obj || !err) return;
  const char *cls = obj->Class && obj->Class->name ? obj->Class->name : "<0>";
  S_newio_fprintf(err, "%s, class: \"%s\"", obj->Type == S_HDR_REFERENCE ? "Ref. object" : "Non-ref. object", cls);
  S_newio_fprintf(err, " Length: %ld, Nalloc: %ld, Mode: %s", obj->length, obj->nalloc, token_name(obj->mode, ev));
  S_newio_fputc('\n', err);
  try {
    clip_deparse(obj, err, ev);
  } catch (const s_unwind &) {
    S_newio_fprintf(err, "Bad object: %s\n", "could not be deparsed");
  }
}

s_object *s_debug_print(s_object *obj) {
  DP(obj);
  return S_void;
}
