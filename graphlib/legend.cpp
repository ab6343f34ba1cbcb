/*
 * legend.cpp — legend boxes: entries dealt column by column, each with up
 * to four samples (a hatched or solid box, a plotting symbol, a plotting
 * character and a line) and its text, on a filled background.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Turns the arguments of a legend call into drawing on the current device. S_legend sorts the
// arguments into slots, coerces them and stretches them to one value per entry, then passes plain
// arrays to grz_legndz. That routine measures the texts with grz_get_numlines_maxlen_maxdigits,
// fixes the column and box sizes, and only then draws background, border and entries, so later
// steps paint over earlier ones. Both routines work through the device's shared parameter block,
// so they keep colour, line type and width on entry and put them back at the end.
extern "C" S_EXPORT void zpolyz_c(float *x, float *y, s_int *n);

// The two maxima are taken separately and may come from different lines: "ab1\n2345" gives 2
// lines, longest 4, digits 4. Lengths are in bytes, and a trailing newline counts as one more,
// empty line. Null or empty text gives three zeros.
void grz_get_numlines_maxlen_maxdigits(const char *text, long *lines, long *longest, long *digits) {
  *lines = 0, *longest = 0, *digits = 0;
  if (!text || !*text) return;
  *lines = 1;
  long len = 0, dig = 0;
  for (const char *p = text;; p++) {
    // The terminator is handled like a newline so that the last line also enters the maxima before
    // the loop ends.
    if (*p == '\n' || !*p) {
      *longest = std::max(*longest, len), *digits = std::max(*digits, dig);
      if (!*p) break;
      ++*lines, len = 0, dig = 0;
    } else {
      len++;
      if (*p >= '0' && *p <= '9') dig++;
    }
  }
}

// Special values select the samples: density -99 means no box, 0 a solid one, above 0 a hatched
// one, and other values only the outline; a negative symbol means none. With k below 2, (x[0],
// y[0]) is the top left corner and the box grows to fit; otherwise the first two points are
// opposite corners. The per-entry arrays must hold n values; fill is cycled over nfill.
void grz_legndz(long n, const float *angle, const float *density, const int64_t *fill, long nfill,
                const int64_t *colours, const float *lty, const float *lwd, const float *symbols,
                const std::string &chars, char *const *texts, const float *x, const float *y, long k, long ncol,
                int64_t background) {
  kept_colour kc;
  kc.keep();
  int xpd = get_xpd();
  float keep_lty = get_lty(), keep_lwd = get_lwd(), keep_pch = get_pch(), keep_mkh = get_am(G_MKH);
  set_xpd(1);
  float x0 = x[0], y0 = y[0];
  // Corners may come in either order: (5,1) and (2,8) start the layout at (2,8).
  if (k >= 2) x0 = std::min(x[0], x[1]), y0 = std::max(y[0], y[1]);
  float cw = get_am(G_CXY), ch = get_am(G_CXY + 1);
  auto char_of = [&](long i) { return chars.empty() ? ' ' : chars[(size_t)(i % (long)chars.size())]; };
  // The value 99999 passes this test, so such an entry has a line, drawn with the type or width
  // already in force.
  auto has_line = [&](long i) { return lty[i] > 0 && lwd[i] > 0; };
  float S = 0;
  bool any_symbol = false;
  for (long i = 0; i < n; i++) {
    // Each sample is 4 character widths wide plus a gap of 1.5. The entry with the most samples
    // sets the room for all, which keeps the texts of a column aligned.
    int slots = (density[i] != -99) + (symbols[i] >= 0) + has_line(i) + (char_of(i) != ' ');
    any_symbol = any_symbol || symbols[i] >= 0;
    S = std::max(S, slots * 5.5f * cw);
  }
  // The gap after the last sample is replaced by one of 2 widths before the text: two samples give
  // 11 - 1.5 + 2 = 11.5 widths.
  float W = S - 1.5f * cw + 2 * cw;
  if (any_symbol && get_am(G_MKH) <= 0) set_am(G_MKH, 0.8 * get_csi());
  if (ncol < 1) ncol = 1;
  /* entries dealt into the columns in order */
  std::vector<long> first(ncol + 1, 0);
  for (long c = 0, left = n; c < ncol; c++) {
    // Rounding up over the columns still to fill puts the larger shares first: 7 entries in 3
    // columns become 3, 2, 2, so first holds 0, 3, 5, 7. With more columns than entries the last
    // ones stay empty but still take up width.
    long take = (left + (ncol - c) - 1) / (ncol - c);
    first[c + 1] = first[c] + take;
    left -= take;
  }
  std::vector<long> L(n), width(n);
  for (long i = 0; i < n; i++) {
    long lines, longest, digits;
    grz_get_numlines_maxlen_maxdigits(texts[i], &lines, &longest, &digits);
    // An empty text still takes one line, otherwise the next entry would be drawn on top of its
    // samples.
    L[i] = std::max(1L, lines), width[i] = longest;
  }
  std::vector<float> start(ncol + 1);
  start[0] = x0;
  long most_lines = 0;
  for (long c = 0; c < ncol; c++) {
    long lines = 0, longest = 0;
    for (long i = first[c]; i < first[c + 1]; i++) lines += L[i], longest = std::max(longest, width[i]);
    most_lines = std::max(most_lines, lines);
    // With one sample (W = 6) and a longest text of 6 characters, a column is 2 + 6 + 6 + 2 = 16
    // character widths.
    start[c + 1] = start[c] + 2 * cw + W + (float)longest * cw + 2 * cw;
  }
  float bx1 = x0, bx2 = start[ncol], by1 = y0 - ch - 1.1f * ch * (float)most_lines - 0.1f * ch, by2 = y0;
  // Given corners replace only the box edges; the columns keep the widths computed above.
  if (k >= 2) {
    bx1 = std::min(x[0], x[1]), bx2 = std::max(x[0], x[1]);
    by1 = std::min(y[0], y[1]), by2 = std::max(y[0], y[1]);
  }
  if (background != -999999) {
    set_col_from_rgb(background);
    float px[4] = {bx1, bx2, bx2, bx1}, py[4] = {by1, by1, by2, by2};
    s_int four = 4;
    zpolyz_c(px, py, &four);
    // The border below must use the caller's colour, not the background's.
    kc.put_back();
  }
  if (get_bty() != 'n') {
    float xs[2] = {bx1, bx2}, ys[2] = {by1, by2};
    grz_xtickz(xs, 2, by1, by2);
    grz_ytickz(ys, 2, bx1, bx2);
  }
  for (long c = 0; c < ncol; c++) {
    float yy = y0 - ch;
    for (long i = first[c]; i < first[c + 1]; i++) {
      float xx = start[c] + 2 * cw;
      // This colour serves the outline, hatching, symbol, character and line. A solid box switches
      // to colours[i], which then stays for the entry's remaining samples.
      if (nfill > 0) set_col_from_rgb(fill[i % nfill]);
      else set_col_from_rgb(colours[i]);
      if (density[i] != -99) {
        float bxs[5] = {xx, xx + 4 * cw, xx + 4 * cw, xx, xx};
        float bys[5] = {yy - 0.475f * ch, yy - 0.475f * ch, yy + 0.475f * ch, yy + 0.475f * ch, yy - 0.475f * ch};
        grz_linesz(bxs, bys, 5);
        if (density[i] > 0) grz_shadez(angle[i], density[i], xx, xx + 4 * cw, bys[0], bys[2], 0, 0);
        else if (density[i] == 0) {
          set_col_from_rgb(colours[i]);
          grz_solbar(xx, xx + 4 * cw, bys[0], bys[2]);
        }
        xx += 5.5f * cw;
      }
      if (symbols[i] >= 0) {
        set_pch(symbols[i]);
        float px = xx + 2 * cw, py = yy;
        grz_pointz(&px, &py, 1);
        xx += 5.5f * cw;
      }
      if (char_of(i) != ' ') {
        // Going through unsigned char keeps bytes above 127 positive where char is signed: 0xE9
        // gives 233, not -23.
        set_pch((float)(unsigned char)char_of(i));
        float px = xx + 2 * cw, py = yy;
        grz_pointz(&px, &py, 1);
        xx += 5.5f * cw;
      }
      if (has_line(i)) {
        if (lty[i] != 99999) set_lty(lty[i]);
        if (lwd[i] != 99999) set_lwd(lwd[i]);
        float lx[2] = {xx, xx + 4 * cw}, ly[2] = {yy, yy};
        grz_linesz(lx, ly, 2);
        // Put back at once, so that the next entry's box outline does not inherit this line's
        // style.
        set_lty(keep_lty), set_lwd(keep_lwd);
        xx += 5.5f * cw;
      }
      long r, g, b, a;
      get_rgba_group(G_COLLAB, &r, &g, &b, &a);
      set_col_from_rgb(getColor(a, r, g, b));
      grz_legnpz(texts[i], start[c] + 2 * cw + W, yy, 0);
      // Moves down by the text's own height: three lines take 3.3 character heights.
      yy -= (float)L[i] * 1.1f * ch;
    }
  }
  set_xpd(xpd), set_pch(keep_pch), set_lty(keep_lty), set_lwd(keep_lwd), set_am(G_MKH, keep_mkh);
  kc.put_back();
}

namespace {

/* A vector of n floats from v, repeated cyclically, or filled with d when absent. */
std::vector<float> per_entry(s_object *v, long n, float d) {
  // Reads value.Float, so v must already be in single mode. An empty vector counts as absent, and
  // values beyond n are ignored.
  std::vector<float> out(n, d);
  if (v && v->length > 0)
    for (long i = 0; i < n; i++) out[i] = v->value.Float[i % v->length];
  return out;
}

}  // namespace

GRZ_EXPORT s_object *S_legend(s_object *call, s_object *args0, s_evaluator *ev) {
  gr::colour_warnings_once once;
  kept_colour kc;
  kc.keep();
  float keep_lty = get_lty(), keep_lwd = get_lwd();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "legend");
  static const char *const own[] = {"x", "y", "marks", "ncol", nullptr},
                           *const prefix[] = {"legend", "angle", "density", "fill", "background", nullptr};
  check_arg_names(args, own, prefix);
  // The order must match the keys table below, and it is also the order in which untagged
  // arguments are assigned.
  enum { X, Y, LEGEND, ANGLE, DENSITY, FILL, COL, LTY, LWD, MARKS, PCH, NCOL, BACKGROUND, NKEY };
  static const struct {
    const char *key;
    bool abbrev;
  } keys[NKEY] = {{"x", false},    {"y", false},   {"legend", true}, {"angle", true}, {"density", true},
                  {"fill", true},  {"col", false}, {"lty", false},   {"lwd", false},  {"marks", false},
                  {"pch", false},  {"ncol", false}, {"background", true}};
  s_object *v[NKEY] = {};
  std::vector<s_object *> untagged;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (!*t) {
      untagged.push_back(a);
      continue;
    }
    size_t lt = std::strlen(t);
    // The first matching key wins, so "den" reaches density, while lty or ncol must be spelled
    // out. A repeated tag replaces the earlier value.
    for (int k = 0; k < NKEY; k++)
      if (!std::strcmp(t, keys[k].key) || (keys[k].abbrev && std::strncmp(t, keys[k].key, lt) == 0)) {
        v[k] = a;
        break;
      }
  }
  // Runs after all tagged arguments are placed: with x tagged, the first two untagged ones become
  // y and legend.
  for (s_object *a : untagged)
    for (int k = 0; k < NKEY; k++)
      if (!v[k]) {
        v[k] = a;
        break;
      }
  s_object *xs = nullptr, *ys = nullptr;
  if (v[X] && v[X]->mode == S_MODE_LIST) {
    for (long i = 0; i < v[X]->length; i++) {
      s_object *c = v[X]->value.tree[i];
      if (!std::strcmp(tag_of(c), "x")) xs = c;
      else if (!std::strcmp(tag_of(c), "y")) ys = c;
    }
  } else {
    xs = v[X];
  }
  // An explicit y takes precedence over the y element of a list given as x.
  if (v[Y]) ys = v[Y];
  // Copied because the log transform further down rewrites the coordinates in place.
  xs = xs ? copy_data(coevec(xs, S_MODE_SINGLE, 1, 0, ev), nullptr, ev) : nullptr;
  ys = ys ? copy_data(coevec(ys, S_MODE_SINGLE, 1, 0, ev), nullptr, ev) : nullptr;
  s_object *texts = v[LEGEND] ? coevec(v[LEGEND], S_MODE_CHARACTER, 1, 0, ev) : nullptr;
  if (!texts || texts->length < 1) S_error("internal error: need to have at least one legend to plot");
  long n = texts->length;
  s_object *angle = v[ANGLE] ? coevec(v[ANGLE], S_MODE_SINGLE, 1, 0, ev) : nullptr;
  s_object *density = v[DENSITY] ? coevec(v[DENSITY], S_MODE_SINGLE, 1, 0, ev) : nullptr;
  s_object *fill = v[FILL] && v[FILL]->length > 0 ? v[FILL] : nullptr;
  s_object *col = v[COL] && v[COL]->length > 0 ? v[COL] : nullptr;
  s_object *lty = v[LTY] ? s_lty_to_single_index_vector(v[LTY], ev) : nullptr;
  s_object *lwd = v[LWD] ? coevec(v[LWD], S_MODE_SINGLE, 1, 0, ev) : nullptr;
  s_object *marks = v[MARKS] ? coevec(v[MARKS], S_MODE_SINGLE, 1, 0, ev) : nullptr;
  s_object *pch = v[PCH] ? coevec(v[PCH], S_MODE_CHARACTER, 1, 0, ev) : nullptr;
  long ncol = 1;
  if (v[NCOL] && v[NCOL]->length > 0) {
    /* a missing count read as an integer would be 9.2e18 columns; room is
       kept for at most 10^7 (each beyond the entries only widens the box) */
    s_object *d = coevec(v[NCOL], S_MODE_NUMERIC, 1, 0, ev);
    double c = d && d->mode == S_MODE_NUMERIC ? d->value.Double[0] : 1;
    if (!std::isfinite(c)) S_error("ncol must be a number of columns, not NA or infinite");
    // Fractions are cut off, 2.7 giving 2; counts below 1 are raised to 1 in grz_legndz.
    ncol = c > 1e7 ? 10000000L : (long)c;
  }
  // Used when no density is given: an angle implies hatching at density 5, fill alone a solid box,
  // neither no box.
  float ddensity = angle ? 5.0f : fill ? 0.0f : -99.0f;
  bool lines = lty || lwd;
  s_object *saved = S_process_par(call, args, ev, 1);
  long nx = xs ? xs->length : 0, ny = ys ? ys->length : 0;
  if (nx != ny) S_error("internal error: lengths of x and y do not match (%ld != %ld)", nx, ny);
  if (nx < 1) S_error("internal error: At least 1 point is required to form legend (num points = %ld)", nx);
  std::vector<float> A = per_entry(angle, n, 45), D = per_entry(density, n, ddensity);
  // Giving either lty or lwd asks for lines, the other coming from the device value read before
  // the in-line parameters were applied. With neither, both are 0 and no line is drawn.
  std::vector<float> LT = per_entry(lty, n, lines ? keep_lty : 0), LW = per_entry(lwd, n, lines ? keep_lwd : 0);
  std::vector<float> M = per_entry(marks, n, -1);
  std::vector<int64_t> C(n), F;
  if (col) get_rgba_colors(col, C.data(), n);
  else std::fill(C.begin(), C.end(), getColor(255, 0, 0, 0));
  if (fill) {
    F.resize(fill->length);
    get_rgba_colors(fill, F.data(), fill->length);
    /* fill colours colour the whole entry: without colours of its own,
       a solid box takes its fill colour too, not black */
    if (!col)
      for (long i = 0; i < n; i++) C[i] = F[i % (long)F.size()];
  }
  std::string chars;
  if (pch && pch->length == 1 && pch->value.Char[0] && std::strlen(pch->value.Char[0]) > 1) {
    // One longer string is spread over the entries and cycled when short: "ab" for three entries
    // gives a, b, a.
    chars = std::string(pch->value.Char[0]).substr(0, (size_t)n);
  } else if (pch) {
    for (long i = 0; i < n; i++) {
      // Otherwise each string supplies its first character, an empty one means no character, and
      // entries past the end get "P": "x", "" for three entries gives "x P".
      const char *s = i < pch->length ? pch->value.Char[i] : "P";
      chars += s && *s ? s[0] : ' ';
    }
  }
  int64_t bg;
  if (v[BACKGROUND] && v[BACKGROUND]->length > 0) get_rgba_colors(v[BACKGROUND], &bg, 1);
  else {
    long r, g, b, a;
    get_rgba_group(G_COLBG, &r, &g, &b, &a);
    bg = getColor(a, r, g, b);
  }
  if (get_xaxt() == 'l' || get_xlog()) grz_logtrn(xs->value.Float, nx);
  if (get_yaxt() == 'l' || get_ylog()) grz_logtrn(ys->value.Float, ny);
  // Undoes any colour and line settings made by the in-line parameters, so that values meant for
  // the samples do not affect the border.
  kc.put_back();
  set_lty(keep_lty), set_lwd(keep_lwd);
  grz_legndz(n, A.data(), D.data(), F.empty() ? nullptr : F.data(), (long)F.size(), C.data(), LT.data(), LW.data(),
             M.data(), chars, texts->value.Char, xs->value.Float, ys->value.Float, std::min(nx, 2L), ncol, bg);
  // Mode 0 with the first element of the saved list puts back the in-line parameters, so it must
  // follow the drawing.
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return blt_in_NULL;
}
