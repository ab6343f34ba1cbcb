/*
 * legend.cpp — a legend box (legndz_): one entry per item with an optional
 * sample box (outlined, hatched or solid), symbol, character and line
 * sample, then its label; entries dealt to columns, the first columns
 * taking the larger share.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

// Lays out and draws a legend in two passes over the same entries. The first finds the widest run
// of samples and the longest label of each column, which fix the box; background and frame are
// then drawn, and the second pass draws samples and labels over them. Both passes must use the
// same widths and conditions, or entries drift out of the box. Graphics parameters changed on the
// way are shared state, saved at the start and put back at the end.
extern "C" S_EXPORT void legndz_(const f_int *n, const float *angle, const float *density, const float *colour,
                                 const float *fill, const float *lty, const float *lwd, const float *symbol,
                                 const char *chars, const f_int *labels, const float *x, const float *y,
                                 const f_int *nxy, const f_int *columns, const float *background, f_charlen clen);

namespace {
// Zero, negative values, NaN and 99999 all mean that the entry sets no value of its own.
bool valid_line(float v) { return v > 0 && v != 99999; }
}  // namespace

void legndz_(const f_int *n, const float *angle, const float *density, const float *colour, const float *fill,
             const float *lty, const float *lwd, const float *symbol, const char *chars, const f_int *labels,
             const float *x, const float *y, const f_int *nxy, const f_int *columns, const float *background,
             f_charlen clen) {
  float col = AM(G_COL), xpd = AM(G_XPD), lt = AM(G_LTY), lw = AM(G_LWD), pch = AM(G_PCH), mkh = AM(G_MKH);
  grz::set_xpd(1);
  float cw = AM(G_CXY), ch = AM(G_CXY + 1);
  float sw = 4 * cw, gp = 1.5f * cw, mg = 2 * cw;
  float L, T;
  if (*nxy >= 2) L = std::min(x[0], x[1]), T = std::max(y[0], y[1]);
  else L = x[0], T = y[0];
  long N = *n;
  // The length is bounded by clen, as a Fortran string need not end in a null. Characters are
  // recycled: "ab" gives entries 0, 1, 2 the characters a, b, a.
  size_t nchars = chars ? strnlen(chars, (size_t)clen) : 0;
  auto entry_char = [&](long i) -> char { return nchars ? chars[(size_t)i % nchars] : ' '; };
  float widest = 0;
  bool symbols = false;
  for (long i = 0; i < N; i++) {
    float w = 0;
    if (density[i] != -99) w += sw + gp;
    if (symbol[i] >= 0) w += sw + gp, symbols = true;
    if (valid_line(lty[i]) || valid_line(lwd[i])) w += sw + gp;
    if (entry_char(i) != ' ') w += sw + gp;
    widest = std::max(widest, w);
  }
  // Drops the gap after the last sample and adds a margin: two samples give 11 cw, so sc is 11.5
  // cw. Without samples it is 0.5 cw.
  float sc = widest - gp + mg;
  if (symbols && !(AM(G_MKH) > 0)) AM(G_MKH) = 0.8f * AM(G_CIN + 1);
  // Deal the entries to the columns: each takes the ceiling of what is left over what is left.
  long ncol = std::max<long>(1, *columns);
  std::vector<long> per((size_t)ncol);
  long left = N;
  for (long c = 0; c < ncol; c++) {
    long cols_left = ncol - c;
    // Seven entries in three columns are dealt 3, 2, 2; two entries in four columns 1, 1, 0, 0.
    per[(size_t)c] = (left + cols_left - 1) / cols_left;
    left -= per[(size_t)c];
  }
  auto label_len = [&](long i) -> long { return labels ? (long)strnlen(fort_char(labels[i]), 511) : 0; };
  // The box: columns side by side, rows 1.1 ch apart.
  float right = L, start = L;
  long longest_col = 0, k = 0;
  for (long c = 0; c < ncol; c++) {
    long m = 0;
    for (long r = 0; r < per[(size_t)c]; r++, k++) m = std::max(m, label_len(k));
    // Label width is estimated as characters times cw. An empty column still takes its margins and
    // sample width.
    right = start + mg + sc + (float)m * cw + mg;
    start = right;
    longest_col = std::max(longest_col, per[(size_t)c]);
  }
  // 0.1 ch below the line that follows the last entry of the longest column
  float bottom = T - ch - 1.1f * ch * (float)longest_col - 0.1f * ch;
  // A second corner replaces only the right and bottom edges; the columns keep their computed
  // widths.
  if (*nxy >= 2) right = std::max(x[0], x[1]), bottom = std::min(y[0], y[1]);
  if (*background != -999999) {
    AM(G_COL) = *background;
    float bx[4] = {L, right, right, L}, by[4] = {bottom, bottom, T, T};
    const f_int four = 4;
    zpolyz_(bx, by, grz::mut(&four));
    AM(G_COL) = col;
  }
  if ((int)AM(G_BTY) != 'n') {
    const f_int two = 2;
    float xs[2] = {L, right}, ys[2] = {bottom, T};
    xtickz_(xs, &two, &bottom, &T);
    ytickz_(ys, &two, &L, &right);
  }
  k = 0;
  float cleft = L;
  for (long c = 0; c < ncol; c++) {
    float yy = T - ch;
    long m = 0;
    for (long r = 0; r < per[(size_t)c]; r++, k++) {
      float xx = cleft + mg;
      AM(G_COL) = colour[k];
      if (density[k] != -99) {
        float x1 = xx, x2 = xx + sw, y1 = yy - ch / 2, y2 = yy + ch / 2;
        float bx[5] = {x1, x2, x2, x1, x1}, by[5] = {y1, y1, y2, y2, y1};
        const f_int five = 5;
        linesz_(bx, by, &five);
        const float zero = 0;
        // A negative density other than -99 leaves just the outline.
        if (density[k] > 0) {
          shadez_(&angle[k], &density[k], &x1, &x2, &y1, &y2, &zero, &zero);
        } else if (density[k] == 0) {
          // The fill colour serves solid boxes only; hatching uses the entry's colour, which the
          // later samples need back.
          AM(G_COL) = fill[k];
          solbar_(&x1, &x2, &y1, &y2);
          AM(G_COL) = colour[k];
        }
        xx += sw + gp;
      }
      const f_int one = 1;
      if (symbol[k] >= 0) {
        AM(G_PCH) = symbol[k];
        float px = xx + sw / 2;
        pointz_(&px, &yy, &one);
        xx += sw + gp;
      }
      if (entry_char(k) != ' ') {
        // Through unsigned char, a byte above 127 stays a positive code: 0xE9 gives 233.
        AM(G_PCH) = (float)(unsigned char)entry_char(k);
        float px = xx + sw / 2;
        pointz_(&px, &yy, &one);
        xx += sw + gp;
      }
      if (valid_line(lty[k]) || valid_line(lwd[k])) {
        if (valid_line(lty[k])) AM(G_LTY) = lty[k];
        if (valid_line(lwd[k])) AM(G_LWD) = lwd[k];
        float lx[2] = {xx, xx + sw}, ly[2] = {yy, yy};
        const f_int two = 2;
        linesz_(lx, ly, &two);
        // Reset here so that the next entry's box outline does not inherit this line style.
        AM(G_LTY) = lt, AM(G_LWD) = lw;
        xx += sw + gp;
      }
      AM(G_COL) = col;
      if (labels) {
        // Labels start at one x per column, however few samples an entry has.
        float tx = cleft + mg + sc;
        const char *s = fort_char(labels[k]);
        textlz_(&tx, &yy, s, (f_charlen)std::strlen(s));
        m = std::max(m, label_len(k));
      }
      yy -= 1.1f * ch;
    }
    // Must match the advance used when measuring.
    cleft = cleft + mg + sc + (float)m * cw + mg;
  }
  AM(G_COL) = col;
  grz::set_xpd(xpd > 0.5f ? 1 : 0);
  AM(G_PCH) = pch, AM(G_LTY) = lt, AM(G_LWD) = lw, AM(G_MKH) = mkh;
}
