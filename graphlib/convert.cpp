/*
 * convert.cpp — plotting character, line type, width, font, expansion,
 * rotation, adjustment and colour taken from S objects of any mode, one
 * element at a time (recycled over n) or a whole vector at a time.
 */
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/connections/strutil.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"
#include "core/utf8.h"
#include "graphlib/grzlib.h"

using namespace gr;
std::string scol_string(s_object *col, long i);

namespace {
long pick(long i, long n) { return i < n ? i : i % n; }

/* The plotting-character code of a string's first character: a UTF-8
 * character counts as one, with its code in the devices' Latin-1 fonts ('?'
 * beyond Latin-1); a byte that starts no UTF-8 character is its own code.
 * *more tells whether other characters follow. */
long first_char_code(const char *s, bool *more) {
  size_t n = std::strlen(s);
  if (n == 0) {
    *more = false;
    return 0;
  }
  uint32_t cp;
  size_t len = utf8::next_char(reinterpret_cast<const unsigned char *>(s), n, &cp);
  if (len == 0) len = 1, cp = (unsigned char)s[0];
  *more = len < n;
  return cp <= 0xFF ? (long)cp : '?';
}
s_object *own_mode(s_object *x) { return x ? coevec(x, S_MODE_ANY, 1, 0, S_evaluator) : nullptr; }
double element(s_object *x, long k) {
  switch (x->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: return (double)x->value.Long[k];
    case S_MODE_SINGLE: return x->value.Float[k];
    default: return x->value.Double[k];
  }
}
bool all_na(s_object *x) {
  for (long k = 0; k < x->length; k++)
    if (x->value.Long[k] != S_integer_NA) return false;
  return true;
}
bool numeric_mode(long m) { return m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC; }
}  // namespace

long setpch(s_object *obj, long i, long n) {
  if (n == 0) return ' ';
  s_object *x = own_mode(obj);
  if (!x) return ' ';
  long k = pick(i, n), code = ' ';
  bool valid = true;
  switch (x->mode) {
    case S_MODE_CHARACTER: {
      bool more;
      code = x->value.Char[k] ? first_char_code(x->value.Char[k], &more) : 0;
      break;
    }
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC: {
      // Only the low byte of the truncated value is kept, and it is taken
      // exactly whatever the size.  A missing or infinite value has no
      // truncation: it is not valid, like a value of another mode.
      double d = x->mode == S_MODE_SINGLE ? (double)x->value.Float[k] : x->value.Double[k];
      if (std::isfinite(d)) code = (long)std::fmod(std::trunc(d), 256.0);
      else valid = false;
      break;
    }
    case S_MODE_INTEGER: code = x->value.Long[k] & 255; break;
    default: valid = false;
  }
  if (!valid) {
    S_warning("Not valid pch value, setting pch to ' '");
    code = ' ';
  }
  code = (signed char)(code & 255);
  set_pch((double)code);
  return code;
}

long setlwd(s_object *obj, long i, long n) {
  if (n == 0) return 1;
  s_object *x = own_mode(obj);
  if (!x) return 1;
  long k = pick(i, n), w = 1;
  // A missing or infinite width has no truncation (converting it is
  // undefined, and came out as -2^63: a page painted black); it is taken
  // as not valid, like a width of another mode.  Finite widths beyond any
  // device's reach are held at a billion so the conversion stays defined.
  bool valid = true;
  if (x->mode == S_MODE_INTEGER) {
    if (x->value.Long[k] == S_integer_NA) valid = false;
    else w = x->value.Long[k];
  } else if (x->mode == S_MODE_SINGLE || x->mode == S_MODE_NUMERIC) {
    double d = x->mode == S_MODE_SINGLE ? (double)x->value.Float[k] : x->value.Double[k];
    if (!std::isfinite(d)) valid = false;
    else w = (long)std::fmax(-1e9, std::fmin(1e9, d));
  } else {
    valid = false;
  }
  if (!valid) {
    S_warning("Not valid lwd value, setting lwd to 1.");
    w = 1;
  }
  set_lwd((double)w);
  return w;
}

long setlty(s_object *obj, long i, long n) {
  if (n == 0) return 1;
  s_object *x = own_mode(obj);
  if (!x) return 1;
  s_object *v = s_lty_to_single_index_vector(x, S_evaluator);
  float f = v->value.Float[pick(i, n) % v->length];
  // An NA or infinite line type (an in-line lty = NA, whose lines are not
  // drawn) leaves the line type as it is: truncated it was -2^63, which
  // stayed the device's line type after a call that failed.  Finite ones
  // are held at a billion, as widths are.
  if (!std::isfinite(f)) return (long)get_lty();
  long t = (long)std::fmax(-1e9f, std::fmin(1e9f, f));
  set_lty((double)t);
  return t;
}

void setfont(s_object *obj, long i, long n) {
  if (n == 0) return;
  s_object *x = own_mode(obj);
  if (!x) return;
  long k = pick(i, n);
  double f;
  if (numeric_mode(x->mode)) f = element(x, k);
  else if (x->mode == S_MODE_CHARACTER) f = (unsigned char)(x->value.Char[0] ? x->value.Char[0][0] : 0);
  else {
    S_warning("Not valid font value, setting font to 1.0.");
    f = 1;
  }
  set_font(f);
}

namespace {
void set_number(s_object *obj, long i, long n, const char *what, const char *errname, int (*setter)(double)) {
  if (n == 0) return;
  s_object *x = own_mode(obj);
  if (!x) S_error("internal error: s_%s is not valid", what);
  // A plain NA (logical) is the numeric NA a point with an NA attribute
  // takes, not a value of the wrong mode.
  if (x->mode == S_MODE_LOGICAL && all_na(x)) x = coevec(x, S_MODE_NUMERIC, 1, 0, S_evaluator);
  if (!numeric_mode(x->mode))
    S_error("internal error in %s: bad mode (%d=%s)", errname, x->mode, token_name(x->mode, S_evaluator));
  setter(element(x, pick(i, n)));
}
}  // namespace

void setcex(s_object *obj, long i, long n) { set_number(obj, i, n, "cex", "setcex", set_cex); }
void setsrt(s_object *obj, long i, long n) { set_number(obj, i, n, "srt", "setsrt", set_srt); }
void setadj(s_object *obj, long i, long n) { set_number(obj, i, n, "adj", "adj", set_adj); }

void setcolor(s_object *obj, long i, long n) {
  if (n == 0) return;
  s_object *x = own_mode(obj);
  if (!x) S_error("internal error: s_col is not valid");
  std::string s = scol_string(x, pick(i, n) % x->length);
  set_col_fromstr(s.c_str());
}

void setcolor_fromrgb(int64_t *values, long i, long n) {
  if (!values) S_error("internal error: setcolor_fromrgb.col_array is not valid");
  if (n == 0) return;
  set_col_from_rgb(values[pick(i, n)]);
}

long set_attr_rgba_col(s_object *obj, long kind) {
  if (!obj) S_error("internal error:set_attr_rgba_col s_col is not valid");
  s_object *x = own_mode(obj);
  static const char *const names[8] = {"color", "col", "col.axis", "col.lab", "col.main", "col.sub", "bg", "fg"};
  check_colour_mode(x, names[kind >= 1 && kind <= 7 ? kind : 0]);
  std::string s = scol_string(x, 0);
  long num, r, g, b, a;
  getColorNumberAndRGBAvalues(s.c_str(), &num, &r, &g, &b, &a);
  static const int first[8] = {0, G_COLRGBA, G_COLAXIS, G_COLLAB, G_COLMAIN, G_COLSUB, G_COLBG, G_COLFG};
  if (kind >= 1 && kind <= 7) set_rgba_group(first[kind], r, g, b, a);
  return num;
}

s_object *s_pch_to_single_vector(s_object *obj, s_evaluator *ev) {
  s_object *x = obj ? coevec(obj, S_MODE_ANY, 1, 0, ev) : nullptr;
  long m = x ? x->mode : S_MODE_NULL;
  if (m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC ||
      m == S_MODE_COMPLEX) {
    s_object *v = own_copy(coevec(x, S_MODE_SINGLE, 1, 0, ev), ev);
    for (long k = 0; k < v->length; k++) {
      float f = v->value.Float[k];
      if (isna_f(f)) continue;
      if (!std::isfinite(f)) {  // no truncation: missing, like NA
        set_na3(&v->value.Float[k], S_MODE_SINGLE, 0, ev);
        continue;
      }
      double c = std::fmod(std::trunc((double)f), 256.0);  // exact, whatever the size
      if (c < 0) c += 256;
      v->value.Float[k] = (float)(c + 0.0);  // -0 (from -0.5) as 0
    }
    return v;
  }
  if (m == S_MODE_CHARACTER) {
    s_object *v = alcvec(S_MODE_SINGLE, x->length, ev);
    for (long k = 0; k < x->length; k++) {
      const char *s = x->value.Char[k];
      if (!s || !*s) set_na3(&v->value.Float[k], S_MODE_SINGLE, 0, ev);
      else {
        bool more;
        v->value.Float[k] = (float)first_char_code(s, &more);
        if (more) S_warning("Using only first character of pch string \"%s\"", s);
      }
    }
    return v;
  }
  if (m == S_MODE_LIST) S_error("pch argument cannot be a list now");
  S_error("pch argument must be character or numeric, not \"%s\"", token_name(m, ev));
}

s_object *s_lty_to_single_index_vector(s_object *obj, s_evaluator *ev) {
  s_object *x = obj ? coevec(obj, S_MODE_ANY, 1, 0, ev) : nullptr;
  long m = x ? x->mode : S_MODE_NULL;
  if (m == S_MODE_LOGICAL || m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC ||
      m == S_MODE_COMPLEX)
    return coevec(x, S_MODE_SINGLE, 1, 0, ev);
  if (m == S_MODE_CHARACTER) {
    static const char *const names[] = {"blank", "solid", "dotted", "dotdash", "dashed", "longdash", "twodash"};
    static const float codes[] = {0, 1, 2, 3, 4, 6, 7};
    s_object *v = alcvec(S_MODE_SINGLE, x->length, ev);
    for (long k = 0; k < x->length; k++) {
      const char *s = x->value.Char[k] ? x->value.Char[k] : "";
      if (!*s) S_error("Illegal empty string given for line type, use lty=0 for no line");
      int found = -1;
      if (std::strchr("bsdltBSDLT", s[0]))
        for (int j = 0; j < 7; j++)
          if (S_stricmp(s, names[j]) == 0) found = j;
      if (found >= 0) {
        v->value.Float[k] = codes[found];
        continue;
      }
      size_t len = std::strlen(s);
      bool hex = true;
      for (size_t j = 0; j < len; j++)
        if (!std::isxdigit((unsigned char)s[j])) hex = false;
      float code = -1;
      if (hex) code = len == 2 ? 4 : len == 4 ? 8 : len == 6 ? 7 : len == 8 ? 5 : -1;
      if (code < 0)
        S_error("illegal lty string (%s), use one of blank, solid, dotted, dashed, dotdash, longdash, or even number "
                "of hex digits",
                s);
      v->value.Float[k] = code;
    }
    return v;
  }
  if (m == S_MODE_LIST) S_error("lty argument cannot be a list now");
  S_error("lty argument must be character or numeric, not \"%s\"", token_name(m, ev));
}

s_object *density_integers(s_object *obj, s_evaluator *ev) {
  /* the conversion may turn the vector into integers where it lies: the
   * infinite places are noted first */
  std::vector<long> inf;
  if (obj->mode == S_MODE_NUMERIC || obj->mode == S_MODE_SINGLE)
    for (long i = 0; i < obj->length; i++)
      if (std::isinf(obj->mode == S_MODE_NUMERIC ? obj->value.Double[i] : (double)obj->value.Float[i]))
        inf.push_back(i);
  s_object *d = coevec(obj, S_MODE_INTEGER, 1, 0, ev);
  if (d && d->mode == S_MODE_INTEGER)
    for (long i : inf)
      if (i < d->length) d->value.Long[i] = S_integer_NA;
  return d;
}
