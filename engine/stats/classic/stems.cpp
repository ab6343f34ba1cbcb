/*
 * stems.cpp — stem-and-leaf display.  stems_ sorts the data, prints the
 * header (count, median, quartiles), chooses the scale power G (values in
 * units of 10^-G) and the line step H (10, 5 or 2 leaves per stem line),
 * lists the values beyond the fences on "Low:" and "High:" lines, and has
 * stemw_ write the stem lines.  Everything goes through the encode buffer
 * to the caller's unit; lines are printed without trailing blanks.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {

const f_int kFree = F_OMITTED;  // free-format width marker of the encoders

void text(const char *s) {
  const f_int n = (f_int)std::strlen(s), no = 0;
  encs00_(s, &n, &no, n);
}

/* Puts a line of the given length, trailing blanks dropped, and prints the buffer. */
void put_line(const char *line, f_int len, f_int unit) {
  while (len > 0 && line[len - 1] == ' ') len--;
  if (len > 0) {
    const f_int no = 0;
    encs00_(line, &len, &no, len);
  }
  prtfil_(&unit);
}

/* Prints X(from..to) (1-based) after the label, in one common format, wrapping at WIDTH. */
void outliers(const char *label, float *x, f_int from, f_int to, f_int width, f_int unit) {
  f_int n = to - from + 1, w = 0, d = 0, code = 0;  // width 0: rdtfmt_ picks the narrowest
  rdtfmt_(x + from - 1, &n, &w, &d, &code);
  const f_int u = unit;
  text(label);
  for (f_int i = from; i <= to; i++) {
    if (encbfl_ + 1 + w >= width) {
      prtfil_(&u);
      text(label);
    }
    encbfl_ += 1;  // one blank before each value
    encr00_(&x[i - 1], &w, &d, &code);
  }
  prtfil_(&u);
}

/* The scale and line step of the previous call, reused when KEEP is nonzero. */
f_int kept_g = 0, kept_h = 0;
bool have_kept = false;

}  // namespace

void stemw_(float *x, f_int *np, f_int *unitp, f_int *lo, f_int *hi, f_int *gp, f_int *hp,
            f_int *widthp, f_int *twodig, f_int *depth) {
  const f_int n = *np, unit = *unitp, h = *hp;
  if (n < 0) vclassic::fail("Error: stemw: n less than zero");
  if (n == 0) {
    const f_int two = 2;
    const char *w = "Warning: stemw: no action taken";
    const f_int len = (f_int)std::strlen(w);
    ptline_(&two, w, &len, len);
    return;
  }
  // A caller reaching stemw_ directly could pass a range outside X or a line
  // step that never advances; both are refused rather than read past X or loop.
  if (*lo < 1 || *hi > n || *lo > *hi || h < 1) vclassic::fail("Error: stemw: bad arguments");
  const double d = std::pow(10.0, (double)(*gp + 1));
  const double e = std::fmax(std::fabs(x[*lo - 1]), std::fabs(x[*hi - 1])) * d;
  // A forced scale far finer than the data would give one line per stem across
  // an enormous range (or leaf numbers beyond the integers): refuse it.
  if (!(e < 1e15) || (d * ((double)x[*hi - 1] - x[*lo - 1])) / h > 10000)
    vclassic::fail("Error: stemw: scale too fine for the data");
  const f_int p = (f_int)(std::log10(std::fmax(1.0, e)) + 6);
  f_int l = *widthp - p - (*depth ? 10 : 0);
  if (l < 1) l = 1;
  if (p + l + 1 > 134) l = 134 - p - 1;
  char line[135];
  std::memset(line, ' ', sizeof line);
  f_int u = 0, pos = 0, count = 0;
  auto emit = [&](f_int dep) {  // the finished line, with depth and count when asked
    if (*depth) {
      const f_int five = 5;
      if (dep >= 0) enci00_(&dep, &five);
      else text("     ");
      enci00_(&count, &five);
    }
    put_line(line + 1, p + pos, unit);
  };
  for (f_int i = *lo; i <= *hi; i++) {
    const float xv = x[i - 1];
    double b = d * xv + (*twodig ? 0.0499 : 0.499);
    if (xv < 0) b -= *twodig ? 10.1 : 11;
    const f_int dd = (f_int)b;  // truncated toward zero
    const char leaf = xv == 0 ? 'z' : (char)('0' + std::llabs(dd - 10 * (dd / 10)));
    if (i == *lo) u = 10 * (dd / 10) - h;
    while (xv < 0 ? dd >= u + h - 9 : dd >= u + h) {
      if (i != *lo) {  // finish the current line
        const f_int j = i - 1;
        emit(i <= n / 2 + 1 ? (j <= n / 2 ? j : -1) : (n - i + count + 1 <= n / 2 ? n - i + count + 1 : -1));
      }
      std::memset(line, ' ', sizeof line);
      line[p - 1] = ':';
      u += h;
      const f_int s = u >= 0 ? u / 10 : (u - 9) / 10 + 1;
      f_int mag = std::llabs(s), c = p - 3;
      do {
        line[c--] = (char)('0' + mag % 10);
        mag /= 10;
      } while (mag > 0 && c >= 1);
      if (u < 0 && c >= 1) line[c] = '-';
      pos = 0;
      count = 0;
    }
    const bool first = pos == 0;
    pos = pos + 1 < l ? pos + 1 : l;
    count++;
    if (!*twodig) line[p + pos] = leaf;
    else {
      if (!first) {
        line[p + pos] = ',';
        pos = pos + 1 < l ? pos + 1 : l;
      }
      line[p + pos] = leaf;
      pos = pos + 1 < l ? pos + 1 : l;
      line[p + pos] = xv == 0 ? 'z' : (char)('0' + std::llabs((long long)(10 * b) % 10));
    }
    if (pos >= l) line[p + l] = 'x';  // a full line ends in "x"
  }
  const f_int last = n - *hi + count;
  if (*depth) {
    const f_int five = 5;
    enci00_(&last, &five);
    enci00_(&count, &five);
  }
  put_line(line + 1, p + pos, unit);
}

/* KEEP nonzero reuses the scale and line step of the previous call (when
   there was one and the line step is positive); SCALE and LPS still win. */
void stems_(float *x, f_int *np, f_int *unitp, f_int *nl, f_int *widthp, f_int *lps,
            float *factor, f_int *keep, f_int *twodig, f_int *nohead, f_int *scale, float *fence,
            f_int *intdat, f_int *depth) {
  {
    const s_arg_check check("stems");
    check(x, check.size(np, "n"), "x");
    const f_int *sizes[] = {unitp, nl, widthp, lps, keep, twodig, nohead, scale, intdat, depth};
    const char *names[] = {"unit", "nl", "width", "lps", "keep", "twodig", "nohead", "scale",
                           "intdat", "depth"};
    for (int i = 0; i < 10; ++i) check(sizes[i], 1, names[i]);
    check(factor, 1, "factor");
    check(fence, 1, "fence");
  }
  const f_int n = *np, unit = *unitp;
  if (n < 0) vclassic::fail("Error: stems: n less than zero");
  if (n == 0) {
    const f_int two = 2;
    const char *w = "Warning: stems: no action taken";
    const f_int len = (f_int)std::strlen(w);
    ptline_(&two, w, &len, len);
    return;
  }
  f_int width = *widthp;
  if (width < 1 || width > 110) width = 110;
  sort_(x, np);
  auto X = [&](f_int i) { return x[i - 1]; };
  const f_int a = (n + 1) / 2, c = (n + 3) / 4;
  // Midpoints of two values are taken in double: their single-precision sum
  // overflows for values above half the largest single (the median of 2e38
  // and 3e38 would print as Inf).
  auto mid = [](float u, float v) { return (float)(((double)u + v) / 2); };
  const float med = mid(X(a), X(n + 1 - a));
  float q1 = mid(X(n / 4 + 1), X(c)), q3 = mid(X(n - n / 4), X(n + 1 - c));
  if (*nohead == 0) {
    prtfil_(&unit);
    text("N =");
    enci00_(&n, &kFree);
    text("   Median =");
    encr00_(&med, &kFree, &kFree, &kFree);
    prtfil_(&unit);
    text("Quartiles =");
    encr00_(&q1, &kFree, &kFree, &kFree);
    text(",");
    encr00_(&q3, &kFree, &kFree, &kFree);
    prtfil_(&unit);
  }
  if (q1 == q3) {  // spread the fences from the nearest differing values
    f_int t = 1, u = n;
    if (X(c) != q1) t = c;
    else
      for (f_int i = c - 1; i >= 1; i--)
        if (X(i) != q1) {
          t = i;
          break;
        }
    const f_int r = n + 1 - c;
    if (X(r) != q3 || r >= n) u = r;
    else
      for (f_int i = r + 1; i <= n; i++)
        if (X(i) != q3) {
          u = i;
          break;
        }
    const f_int k = (n + t - u + 1) / 4 + 1;
    q1 = X(k);
    q3 = X(n + 1 - k);
  }
  const float lf = q1 - *fence * (q3 - q1), uf = q3 + *fence * (q3 - q1);
  f_int lo = 1, hi = n;
  while (lo < n && X(lo) < lf) lo++;
  while (hi > 1 && X(hi) > uf) hi--;
  if (hi < lo) hi = lo;
  f_int g, h = 0;
  const bool reuse = *keep != 0 && have_kept && kept_h > 0;
  if (*scale >= -15 && *scale <= 15) g = *scale;
  else if (reuse) g = kept_g;
  else {
    double r = (double)X(hi) - (double)X(lo);
    if (!(r > 0)) r = 10;
    f_int k = n - 2 >= 30 ? 30 : (n - 2 > 10 ? n - 2 : 10);
    if (*nl >= 1) k = *nl;
    double m = std::log10((double)k / r);
    if (m < 0) m -= 1;
    g = (f_int)m;
    if (*intdat) g = g < 0 ? g : 0;
  }
  if (*lps > 0) h = *lps;
  if (!(*lps == 2 || *lps == 5 || *lps == 10)) {
    if (reuse) h = kept_h;
    else {
      const double f = *factor * (*twodig ? 3 : 1);
      const double o = (double)(f_int)(std::pow(10.0, (double)g) * ((double)X(hi) - X(lo))) + 1;
      const double v = f * (double)n / (o * o);
      h = 10;
      if (v > 3) h = 5;
      if (v > 20) h = 2;
      if (*intdat && g == 0 && *lps == 0) h = 10;
    }
  }
  kept_g = g;
  kept_h = h;
  have_kept = true;
  prtfil_(&unit);
  if (g == 0) text("Decimal point is at the colon");
  else {
    const f_int ag = g < 0 ? -g : g;
    text("Decimal point is");
    enci00_(&ag, &kFree);
    text(ag == 1 ? " place to the " : " places to the ");
    text(g > 0 ? "left" : "right");
    text(" of the colon");
  }
  prtfil_(&unit);
  if (lo > 1) {
    prtfil_(&unit);
    outliers("Low: ", x, 1, lo - 1, width, unit);
  }
  prtfil_(&unit);
  stemw_(x, np, unitp, &lo, &hi, &g, &h, &width, twodig, depth);
  if (hi < n) {
    prtfil_(&unit);
    outliers("High:", x, hi + 1, n, width, unit);
  }
  prtfil_(&unit);
}
