/*
 * text.cpp — text at user points and in the margins: the text and mtext
 * entries, number labels, multi-line strings, margin placement, the
 * running head of a page and the library's graphics error.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/memory/refcount.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Places strings at user coordinates or in the margins, and formats numbers as labels. The text
// and mtext entries apply argument vectors element by element through per_element, draw each
// string, then put back the parameters and colour they changed. Margin text narrows step by step:
// grz_otextz switches on outer margin mode, grz_mtextz picks position and rotation, grz_gtextz
// finds the coordinate across the side, and grz_legnpz splits the string into lines. Rotation,
// justification and clipping are shared graphics state read at drawing time, so they must be set
// before the call that draws.
void grz_zerrpz(const char *routine, const char *message) {
  if ((long)get_err() >= 0) S_error("GR-Z Error from Routine %s\n%s", routine, message);
}

// Shortens an exponent in place by dropping a plus sign and leading zeros: 1e+05 becomes 1e5 and
// 1e-05 becomes 1e-5. The last digit is kept even if it is 0. The ranges overlap, hence memmove,
// and the extra byte carries the terminator.
void shorten_g(char *b) {
  char *e = std::strpbrk(b, "eE");
  if (!e) return;
  char *p = e + 1, *q = p;
  if (*q == '+') q++;
  else if (*q == '-') *p++ = *q++;
  while (*q == '0' && q[1]) q++;
  std::memmove(p, q, std::strlen(q) + 1);
}

void encode_number(char *buffer, double x) {
  if (x != x) return (void)std::strcpy(buffer, "NA");
  if (std::isinf(x)) return (void)std::strcpy(buffer, x > 0 ? "Inf" : "-Inf");
  // Replaces negative zero by plain zero, which would otherwise print as -0.
  if (x == 0) x = 0;
  char a[64], b[64];
  std::snprintf(a, sizeof a, "%.*g", 7, x);
  std::snprintf(b, sizeof b, "%.*g", 8, x);
  shorten_g(a), shorten_g(b);
  // Seven digits win only when strictly shorter. 1234567.8 gives 1234568 rather than 1234567.8,
  // while 12345678 keeps its eight digits because 1.234568e7 is longer.
  std::strcpy(buffer, std::strlen(a) < std::strlen(b) ? a : b);
}

// Moves the point k lines at right angles to the text direction; dividing by ux and uy turns
// inches into user units. For k = -1, unrotated text moves down by one line and text at 90 degrees
// moves to the right.
void grz_zcrlfz(float *x, float *y, long k) {
  double a = get_srt() * 0.017453292519943295;
  float h = get_csi(), ux, uy;
  get_uin(&ux, &uy);
  *x += (float)(-h * std::sin(a) / ux * (double)k);
  *y += (float)(h * std::cos(a) / uy * (double)k);
}

void grz_legnpz(const char *text, float x, float y, float adj) {
  if (!text) return;
  const char *p = text;
  for (;;) {
    const char *nl = std::strchr(p, '\n');
    size_t len = nl ? (size_t)(nl - p) : std::strlen(p);
    // An empty line draws nothing but still moves the position below, so blank lines keep their
    // space.
    if (len > 0) {
      std::string line(p, len);
      s_int n = (s_int)len;
      // The drawing call takes pointers, so it gets copies and the start of the next line is
      // always worked out from x and y themselves.
      float xx = x, yy = y, aa = adj;
      ztextz_c(&xx, &yy, line.data(), &n, &aa);
    }
    if (!nl) break;
    grz_zcrlfz(&x, &y, -1);
    p = nl + 1;
  }
  set_new(0);
}

// The width is an estimate, the longest line's character count times the character width:
// "ab\nwxyz" counts 4. Null or empty text gives 0.
void grz_lenstz(const char *text, float *width, long *longest) {
  long best = 0;
  for (const char *p = text; p && *p;) {
    const char *nl = std::strchr(p, '\n');
    long len = nl ? (long)(nl - p) : (long)std::strlen(p);
    if (len > best) best = len;
    if (!nl) break;
    p = nl + 1;
  }
  float cx, cy;
  get_cin(&cx, &cy);
  *longest = best;
  *width = (float)best * cx;
}

void grz_textz(const char *text, float x, float y) {
  if (text) grz_legnpz(text, x, y, get_adj());
}
void grz_textcz(const char *text, float x, float y) {
  if (text) grz_legnpz(text, x, y, 0.5f);
}
void grz_textrz(const char *text, float x, float y) {
  if (text) grz_legnpz(text, x, y, 1.0f);
}

void grz_gtextz(long side, const char *text, float line, float position) {
  // Margin text lies outside the plot region, so xpd is switched on while drawing, and off again
  // only if it was off before.
  bool xpd = get_xpd();
  if (!xpd) set_xpd(1);
  float c;
  grz_zmtouz(side, line, &c);
  static const float offset[4] = {361, 451, 361, 451};
  static const float sgn[4] = {-1, -1, 1, 1};
  // Wraps the side into 0 to 3, also for values out of range: side 5 acts as 1 and side 0 as 4.
  long s = ((side - 1) % 4 + 4) % 4;
  // Tests whether the text runs parallel to its side, within about a degree. The offsets hold one
  // extra degree so that a rotation slightly below the exact angle does not wrap round to 179:
  // side 1 at rotation 0 gives 361, remainder 1. Parallel text is shifted by half an em, to lower
  // coordinates on sides 1 and 2 and to higher ones on 3 and 4.
  if (std::fmod(std::fabs(get_srt() + offset[s]), 180.0f) < 2) {
    float ex, ey;
    get_1em(&ex, &ey);
    c += 0.5f * (s % 2 == 0 ? ey : ex) * sgn[s];
  }
  if (s % 2 == 0) grz_legnpz(text, position, c, get_adj());
  else grz_legnpz(text, c, position, get_adj());
  if (!xpd) set_xpd(0);
}

void grz_mtextz(long side, const char *text, float line) {
  side = 1 + ((side - 1) % 4 + 4) % 4;
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  float lo = side % 2 ? u[0] : u[2], hi = side % 2 ? u[1] : u[3];
  // The justification also chooses the place along the side: 0.5 on an axis from 0 to 10 gives 5.
  // As grz_gtextz justifies with the same value, 0 starts the text at one end and 1 finishes it at
  // the other.
  float pos = lo + get_adj() * (hi - lo);
  float rot = side % 2 ? 0 : 90, old = get_srt();
  bool turn = std::fabs(old - rot) > 1;
  if (turn) set_srt(rot);
  grz_gtextz(side, text, line, pos);
  if (turn) set_srt(old);
}

void grz_otextz(long side, const char *text, float line) {
  // The mode is changed, and later reset, only if it was off, so a caller already in outer margin
  // mode stays in it.
  bool off = !get_omo();
  if (off) set_omo(1);
  grz_mtextz(side, text, line);
  if (off) set_omo(0);
}

void grz_runhd(const char *head, long page) {
  if (!head || !*head) return;
  /* The head is cut so that the line with its page number fits 264 bytes. */
  char line[264];
  char tail[40] = "";
  if (page > 0) std::snprintf(tail, sizeof tail, "  - Page %ld ", page);
  // For page 12 the tail takes 12 characters, which leaves 251 for the head. memcpy writes no
  // terminator; the strcpy of the tail supplies it, even when the tail is empty.
  size_t room = sizeof line - 1 - std::strlen(tail);
  size_t n = std::min(room, std::strlen(head));
  std::memcpy(line, head, n);
  std::strcpy(line + n, tail);
  grz_otextz(3, line, 0.5f);
}

GRZ_EXPORT void S_grz_runhd(char **head, s_int *page) { grz_runhd(head[0], *page); }

/* ---- the text and mtext entries -------------------------------------------- */

namespace {
// One optional vector per parameter, with null meaning not given, so apply leaves that parameter
// alone. Vectors stored here must not be empty, since nan_at takes the index modulo the length;
// nonempty ensures this by turning empty vectors into null.
struct per_element {
  s_object *col = nullptr, *cex = nullptr, *srt = nullptr, *adj = nullptr, *font = nullptr, *pch = nullptr;
  void apply(long i) const {
    if (pch) setpch(pch, i, pch->length);
    if (col) setcolor(col, i, col->length);
    if (srt) setsrt(srt, i, srt->length);
    if (cex) setcex(cex, i, cex->length);
    if (adj) setadj(adj, i, adj->length);
    if (font) setfont(font, i, font->length);
  }
  bool nan_at(long i) const {
    // These four are coerced to single by the callers, so Float can be read. col and pch are kept
    // in the mode they came in and are not tested.
    for (s_object *v : {cex, srt, adj, font})
      if (v && isna_f(v->value.Float[i % v->length])) return true;
    return false;
  }
};
s_object *single_of(s_object *x, s_evaluator *ev) { return coevec(x, S_MODE_SINGLE, 1, 0, ev); }
s_object *nonempty(s_object *x) { return x && x->length > 0 ? x : nullptr; }
}  // namespace

GRZ_EXPORT s_object *S_text(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "text");
  static const char *const own[] = {"x", "y", nullptr}, *const prefix[] = {"labels", nullptr};
  check_arg_names(args, own, prefix);
  s_object *saved = S_process_par(call, args, ev, 1);
  s_object *x = nullptr, *y = nullptr, *labels = nullptr;
  per_element pe;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    // The coordinates are copied because grz_setup_axis receives pointers into them, and the
    // caller's vectors must stay untouched.
    if (!std::strcmp(t, "x")) x = own_copy(S_graph_inf_to_na(single_of(a, ev), ev), ev);
    else if (!std::strcmp(t, "y")) y = own_copy(S_graph_inf_to_na(single_of(a, ev), ev), ev);
    else if (!*t || check_argkey(t, "labels")) {
      if (labels) S_warning("argument \"labels\" specified more than once");
      else labels = a;
    } else if (!std::strcmp(t, "col")) pe.col = nonempty(a);
    else if (!std::strcmp(t, "cex")) pe.cex = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "srt")) pe.srt = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "adj")) pe.adj = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "font")) pe.font = nonempty(single_of(a, ev));
  }
  set_new(0);
  if (!x || !y || x->length == 0 || y->length == 0) {
    S_process_par(call, arg_el(saved, 0), ev, 0);
    kc.put_back();
    return S_void;
  }
  long n = std::max(x->length, y->length);
  if (!labels) {
    // Without labels, a single TRUE is cycled over the points, and the logical case below then
    // draws each point's number.
    labels = alcvec(S_MODE_LOGICAL, 1, ev);
    labels->value.Long[0] = 1;
  }
  long lm = labels->mode;
  if (lm == S_MODE_NULL || (lm != S_MODE_LOGICAL && lm != S_MODE_INTEGER && lm != S_MODE_SINGLE &&
                            lm != S_MODE_NUMERIC && lm != S_MODE_CHARACTER && lm != S_MODE_LIST &&
                            lm != S_MODE_COMPLEX))
    S_error("Illegal mode for labels argument, %s", token_name(lm, ev));
  if (lm == S_MODE_SINGLE) labels = coevec(labels, S_MODE_NUMERIC, 1, 0, ev), lm = S_MODE_NUMERIC;
  if (lm == S_MODE_LIST) {
    // Only the first component of a list is used, as strings, and it must cover every x.
    s_object *first = labels->length > 0 ? coevec(arg_el(labels, 0), S_MODE_CHARACTER, 1, 0, ev) : nullptr;
    if (!first || first->length < x->length)
      S_error("the first component of a list of labels holds %ld strings; %ld are needed",
              first ? first->length : 0L, x->length);
    labels = first;
    lm = S_MODE_CHARACTER;
  }
  if (labels->length == 0) {  // no labels to cycle over: nothing to draw, as for empty x or y
    S_process_par(call, arg_el(saved, 0), ev, 0);
    kc.put_back();
    return S_void;
  }
  // Shorter vectors are reused: 3 points with 5 labels give 5 strings, the fourth at the first
  // point again.
  n = std::max(n, labels->length);
  grz_setup_axis(x->value.Float, y->value.Float, x->length, y->length);
  float keep[5] = {get_font(), get_adj(), get_srt(), get_cex(), (float)get_xpd()};
  set_xpd(1);
  for (long i = 0; i < n; i++) {
    float xi = x->value.Float[i % x->length], yi = y->value.Float[i % y->length];
    if (isna_f(xi) || isna_f(yi) || pe.nan_at(i)) continue;
    long k = i % labels->length;
    char buf[360];
    std::string text;
    switch (lm) {
      case S_MODE_LOGICAL: {
        s_int v = labels->value.Long[k];
        // TRUE draws the position counted from 1, while FALSE and NA draw nothing. Vector c(T, F,
        // T) thus labels the points 1 and 3.
        if (v == S_integer_NA || v == 0) continue;
        std::snprintf(buf, sizeof buf, "%ld", i + 1);
        text = buf;
        break;
      }
      case S_MODE_INTEGER: {
        s_int v = labels->value.Long[k];
        if (v == S_integer_NA) continue;
        std::snprintf(buf, sizeof buf, "%ld", (long)v);
        text = buf;
        break;
      }
      case S_MODE_NUMERIC: {
        double v = labels->value.Double[k];
        if (v != v) continue;
        encode_number(buf, v);
        text = buf;
        break;
      }
      case S_MODE_COMPLEX: {
        s_complex_struct z = labels->value.Complex[k];
        if (z.re != z.re || z.im != z.im) continue;
        char c[704];
        encode_number(buf, z.re);
        text = buf;
        // A zero imaginary part leaves just the real number. A negative one brings its own minus
        // sign, so a plus is added only for positive values: 1.5 and 2 give 1.5+2i.
        if (z.im != 0) {
          encode_number(c, z.im);
          text += z.im > 0 ? "+" : "";
          text += c;
          text += "i";
        }
        break;
      }
      default: text = labels->value.Char[k] ? labels->value.Char[k] : "";
    }
    // Must come before grz_textz, which reads the justification that this may just have set.
    pe.apply(i);
    grz_textz(text.c_str(), xi, yi);
  }
  set_font(keep[0]), set_adj(keep[1]), set_srt(keep[2]), set_cex(keep[3]), set_xpd(keep[4] != 0);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return S_void;
}

GRZ_EXPORT s_object *S_mtext(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "mtext");
  static const char *const prefix[] = {"text", "side", "line", "outer", "at", nullptr};
  check_arg_names(args, nullptr, prefix);
  s_object *saved = S_process_par(call, args, ev, 1);
  s_object *text = nullptr, *at = nullptr;
  long side = 3, outer = 0;
  float line = 0;
  per_element pe;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (!*t) continue;
    if (check_argkey(t, "text")) text = coevec(a, S_MODE_CHARACTER, 1, 0, ev);
    else if (check_argkey(t, "side")) side = (long)get_dvalue(a);
    else if (check_argkey(t, "line")) line = (float)get_dvalue(a);
    else if (check_argkey(t, "outer")) outer = get_flag(a, outer);
    else if (check_argkey(t, "at")) at = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "pch")) pe.pch = nonempty(a);
    else if (!std::strcmp(t, "col")) pe.col = nonempty(a);
    else if (!std::strcmp(t, "font")) pe.font = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "cex")) pe.cex = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "srt")) pe.srt = nonempty(single_of(a, ev));
    else if (!std::strcmp(t, "adj")) pe.adj = nonempty(single_of(a, ev));
  }
  if (!text) S_error("internal error: text not specified");
  if (side < 1 || side > 4) S_error("side should be between 1 and 4");
  float keep[6] = {get_font(), get_pch(), get_adj(), get_srt(), get_cex(), (float)get_xpd()};
  // With at, each string has its own position and its own settings. Without it only the first
  // string is drawn, placed along the side by its justification.
  if (at) {
    if (at->length != text->length) S_error("Lengths of text and 'at' should be the same");
    bool off = outer && !get_omo();
    if (off) set_omo(1);
    // The log transform below writes into the vector, so it works on a copy. Odd sides follow the
    // x axis and even sides the y axis.
    at = own_copy(at, ev);
    bool logaxis = side % 2 ? (get_xaxt() == 'l' || get_xlog()) : (get_yaxt() == 'l' || get_ylog());
    if (logaxis) grz_logtrn(at->value.Float, at->length);
    for (long i = 0; i < at->length; i++) {
      pe.apply(i);
      grz_gtextz(side, text->value.Char[i], line, at->value.Float[i]);
    }
    if (off) set_omo(0);
  } else if (text->length > 0) {
    // Settings go first because grz_mtextz derives the position from the justification in force.
    pe.apply(0);
    if (outer) grz_otextz(side, text->value.Char[0], line);
    else grz_mtextz(side, text->value.Char[0], line);
  }
  set_pch(keep[1]), set_adj(keep[2]), set_srt(keep[3]), set_cex(keep[4]), set_xpd(keep[5] != 0),
      set_font(keep[0]);
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return S_void;
}
