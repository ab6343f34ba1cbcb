/*
 * extras.cpp — the library's defaults, raster size and device-region
 * change; range, fill and freeing helpers; the double-precision interval
 * routines; the saddle decision of a contour cell; time-series axis ranges; typed plots of stars and the
 * remaining string helpers.  Most have no caller in the library itself:
 * they are there for S code and for the plotting entries still to come.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/heap.h"
#include "graphlib/grzlib.h"

using namespace gr;

// Derives G_RSZ, the device size G_DIN and the character size G_CIN from the two raster sizes, so
// it has to run again whenever those sizes, the device corners or G_CHW and G_CHH change.
void grz_zrdszz(void) {
  float a = AM(G_RASX), b = AM(G_RASY);
  // One size at or below zero replaces both, so a good size is dropped along with a bad one; a
  // device 1000 units wide then gets a G_DIN of 1.
  if (!(std::min(a, b) > 0)) {
    grz_zerrpz("zrdszz", "Invalid raster sizes-- will use default");
    a = b = 0.001f;
  }
  AM(G_RSZ) = a, AM(G_RSZ + 1) = b;
  AM(G_DIN) = (AM(G_DX2) - AM(G_DX1)) * a;
  AM(G_DIN + 1) = (AM(G_DY2) - AM(G_DY1)) * b;
  AM(G_CIN) = AM(G_CHW) * a;
  AM(G_CIN + 1) = AM(G_CHH) * b;
}

GRZ_EXPORT void grz_defltz(void) {
  // Slots below 40 are not cleared; of those, the table resets just 8, 9, 11, 14, 15 and 18. The
  // clearing must come before the table, or it would wipe the table's values.
  for (int i = 40; i <= 200; i++) set_am(i, 0);
  struct {
    int slot;
    float v;
  } const d[] = {{8, 1},     {9, 1},     {11, 1},     {14, 0},     {15, 79},    {18, 1},      {40, 0},
                 {41, 1},    {42, 0},    {43, 1},     {44, 0},     {45, 1},     {46, 0},      {47, 1},
                 {49, 1},    {54, 1},    {57, 5},     {58, 5},     {59, 7},     {60, 126},    {61, 0},
                 {62, 1},    {63, 0},    {64, 1},     {66, -0.02f}, {79, 1},    {80, 1},      {81, 1},
                 {82, 1},    {83, 1},    {85, 0.2f},  {89, 1},     {90, 0},     {91, 1},      {92, 0},
                 {93, 1},    {94, 1},    {100, 0.5f}, {101, -1},   {102, 115},  {103, 114},   {104, 0},
                 {105, 1},   {106, 5},   {107, 115},  {108, 114},  {109, 0},    {110, 1},     {111, 5},
                 {112, 3},   {113, 1},   {114, 0},    {119, 111},  {122, 109},  {130, 0.001f}, {131, 2},
                 {137, 255}, {141, 255}, {145, 255},  {149, 255},  {153, 255},  {157, 255},   {158, 255},
                 {159, 255}, {160, 255}, {161, 255},  {164, 1},    {165, 1},    {166, 1.5f},  {167, 1},
                 {168, 1},   {169, 1},   {170, 1},    {171, 1},    {178, 12}};
  for (const auto &e : d) set_am(e.slot, e.v);
  set_am(G_COL, 1);
  grz_zrdszz();
  set_mar(5.1f, 4.1f, 4.1f, 2.1f);
  grz_zscalz();
  grz_mxpltz();
}

// Changes the device corners while the outer-margin region keeps its absolute place. With an old
// width of 10 and fractions 0.1 and 0.2 the region runs from 1 to 8; at a new width of 20 the
// fractions become 0.05 and 0.6, which again give 1 and 8.
void grz_zzdevz(long x1, long x2, long y1, long y2) {
  // The old size and edges must be read before the corners and G_DIN are overwritten below. The
  // second and fourth fractions are measured inward from the far edge, hence the 1 minus.
  float W = AM(G_DIN), H = AM(G_DIN + 1);
  float left = AM(G_OMD) * W, right = (float)(W * (1 - (double)AM(G_OMD + 1)));
  float bottom = AM(G_OMD + 2) * H, top = (float)(H * (1 - (double)AM(G_OMD + 3)));
  AM(G_DX1) = (float)x1, AM(G_DX2) = (float)x2, AM(G_DY1) = (float)y1, AM(G_DY2) = (float)y2;
  W = (AM(G_DX2) - AM(G_DX1)) * AM(G_RASX);
  H = (AM(G_DY2) - AM(G_DY1)) * AM(G_RASY);
  AM(G_DIN) = W, AM(G_DIN + 1) = H;
  AM(G_OMD) = left / W, AM(G_OMD + 1) = 1 - right / W, AM(G_OMD + 2) = bottom / H, AM(G_OMD + 3) = 1 - top / H;
  /* The regions again, silently and without touching the shrinking of
   * characters, the frame-used flag or the scaling state. */
  float err = AM(G_ERR), csm = AM(G_CSM), used = AM(G_NEW), scaled = AM(G_SCALED);
  AM(G_ERR) = -1, AM(G_CSM) = 0;
  grz_zzfigz();
  AM(G_ERR) = err, AM(G_CSM) = csm, AM(G_NEW) = used, AM(G_SCALED) = scaled;
}

// A nonzero start seeds both limits from x[0], so x must then hold at least one element. With
// start 0 the limits are only extended, and the caller must have set them.
void grz_zrange(float *x, long n, float *lo, float *hi, long start) {
  if (start) *lo = *hi = x[0];
  for (long i = 0; i < n; i++) *lo = amin1(*lo, x[i]), *hi = amax1(*hi, x[i]);
}
void grz_rangev(float *x, long n, float *lo, float *hi) { grz_zrange(x, n, lo, hi, 1); }
void grz_rangec(float *x, long n, float *lo, float *hi) { grz_zrange(x, n, lo, hi, 0); }
// Only the first column seeds the limits. With 3 rows and a stride of 5 the columns start at 0, 5
// and 10, and elements 3 and 4 are skipped; with no columns the limits stay untouched.
void grz_rangem(float *x, long rows, long stride, long cols, float *lo, float *hi) {
  for (long j = 0; j < cols; j++) grz_zrange(x + j * stride, rows, lo, hi, j == 0);
}
void grz_rfill(float *x, long n, float v) {
  if (n < 0) S_error("no. of items < 0");
  for (long i = 0; i < n; i++) x[i] = v;
}
void grz_rfill8(float *x, long n, float v) { grz_rfill(x, n, v); }
// The value comes first here and last in grz_rfill, so the two argument lists are not
// interchangeable.
void grz_ifill(long v, long *x, long n) {
  if (n < 0) S_error("no. of items < 0");
  for (long i = 0; i < n; i++) x[i] = v;
}
// Frees the n blocks, skipping null entries, and then the array that held them; the caller's
// pointer must not be used afterwards.
void free_allocated_mem(void **p, long n) {
  if (!p) return;
  for (long i = 0; i < n; i++)
    if (p[i]) S_ok_free(p[i], S_evaluator);
  S_ok_free(p, S_evaluator);
}

/* ---- double-precision intervals ---------------------------------------- */
void grz_zdistz8(long n, float *step, float lo, float hi) {
  double a = std::min(lo, hi), b = std::max(lo, hi);
  long k = n > 1 ? n : 1;
  // Equal limits are spread by a quarter of their whole part, at least 0.01, and treated as one
  // interval: 10 becomes 7.5 to 12.5 and gives a step of 5.
  if (a == b) {
    double g = std::max(0.25 * std::fabs(std::trunc(a)), 0.01);
    a -= g, b += g, k = 1;
  }
  double raw = (b - a) / (double)k;
  long e = (long)std::log10(raw);
  // The cast truncates toward zero, so a size below 1 needs one less to bring the mantissa to 1 or
  // more. For 0.03 the exponent goes from -1 to -2, the mantissa is 3 and the step 0.02; an exact
  // 0.1 gives about 10, which the last factor covers.
  if (raw < 1) e -= 1;
  double p = std::pow(10.0, (double)e), m = raw / p;
  double f = m < 1.414214 ? 1 : m < 3.162278 ? 2 : m < 7.071068 ? 5 : 10;
  *step = (float)(f * p);
}
// Widens the limits to whole multiples of step, which must not be zero, and counts the intervals
// between them.
void grz_zulimz8(float *lo2, float *hi2, long *count, float lo, float hi, float step) {
  auto whole = [](double r, bool up) {
    double n = std::round(r);
    // A ratio within rounding error of an integer is taken as that integer. Single-precision 0.3
    // over 0.1 comes out slightly above 3, and rounding up would add a needless interval.
    if (std::fabs(r - n) <= 1e-5 * std::max(1.0, std::fabs(r))) return (long)n;
    return (long)(up ? std::ceil(r) : std::floor(r));
  };
  long c = whole((double)lo / step, false), f = whole((double)hi / step, true);
  double a = (double)c * step, b = (double)f * step;
  // Snapping to an integer can leave a multiple just inside the data, so the limits are pushed
  // back out to cover lo and hi.
  if (a > lo) a = lo;
  if (b < hi) b = hi;
  *lo2 = (float)a, *hi2 = (float)b;
  *count = f > c ? f - c : c - f;
}
// On entry n is the number of intervals wanted, on return the number obtained: 3 to 97 with n = 5
// gives a step of 20, limits 0 and 100, and 5 intervals.
void grz_zuintz8(float *lo, float *hi, long *n, float *step) {
  grz_zdistz8(*n, step, *lo, *hi);
  float a, b;
  grz_zulimz8(&a, &b, n, *lo, *hi, *step);
  *lo = a, *hi = b;
}
void grz_ztobdz(const char *text, float x, float y) {
  // The value is truncated first, so -0.5 still warns and -1 is silent.
  if ((long)get_err() < 0) return;
  S_warning("Text string: %s out of bounds at X=%g, Y=%g\n", text, (double)x, (double)y);
}

/* ---- the saddle decision of a contour cell ------------------------------ */
/* Pairs the four crossings of the saddle cell (i, j) (1-based) of the nx by
 * ny grid z (column-major, leading dimension nx) at the given level, from
 * the heights around the cell: 1 joins the top edge with the left and the
 * bottom with the right (c1 and c3 joined through the cell), 0 the left with
 * the bottom and the right with the top.  A neighbour beyond a grid of two
 * lines reads as NA; a set of four NA neighbours takes no part. */
void grz_zzspzz(float level, const float *z, long i, long j, long nx, long ny, long, long *result) {
  // Outside the grid the result is NaN, which the isna_f tests below treat as missing, so no index
  // is read beyond z.
  auto Z = [&](long a, long b) -> float {
    if (a < 1 || a > nx || b < 1 || b > ny) return std::numeric_limits<float>::quiet_NaN();
    return z[(a - 1) + (b - 1) * nx];
  };
  // The corners run around the cell, so c1 and c3 are diagonal to each other, as are c2 and c4.
  float v = level, c1 = Z(i, j), c2 = Z(i + 1, j), c3 = Z(i + 1, j + 1), c4 = Z(i, j + 1);
  // Set A stands beside c1 and c3, set B beside c2 and c4; a border side reads its opposite side.
  float A[4] = {Z(i - 1, j), Z(i + 1, j + 2), Z(i + 2, j + 1), Z(i, j - 1)};
  float B[4] = {Z(i - 1, j + 1), Z(i, j + 2), Z(i + 2, j), Z(i + 1, j - 1)};
  // Replacements are read from the grid, not from A and B, so one substitution never feeds
  // another. At i = 1 the neighbour at column 0 is replaced by the one at column 3, which is
  // itself missing when nx is 2.
  if (i == 1) A[0] = Z(i + 2, j + 1), B[0] = Z(i + 2, j);
  if (j + 1 == ny) A[1] = Z(i, j - 1), B[1] = Z(i + 1, j - 1);
  if (i + 1 == nx) A[2] = Z(i - 1, j), B[2] = Z(i - 1, j + 1);
  if (j == 1) A[3] = Z(i + 1, j + 2), B[3] = Z(i, j + 2);
  // The first present member of a set stands in for its missing ones.
  auto range = [](float *m, float *hi, float *lo) {
    // With all four missing the limits are left unset and false is returned; the decision below
    // then supplies neutral values.
    const float *first = std::find_if(m, m + 4, [](float u) { return !isna_f(u); });
    if (first == m + 4) return false;
    float f = *first;
    for (int k = 0; k < 4; k++)
      if (isna_f(m[k])) m[k] = f;
    *hi = *std::max_element(m, m + 4), *lo = *std::min_element(m, m + 4);
    return true;
  };
  float maxA = 0, minA = 0, maxB = 0, minB = 0;
  bool hasA = range(A, &maxA, &minA), hasB = range(B, &maxB, &minB);
  bool join;
  if (v < c1) {  // c1 and c3 above the level
    if (!hasA) maxA = c4;
    if (!hasB) minB = c1;
    // Neighbours all on the far side of the level settle the case; otherwise the wider gap wins
    // and a tie gives 0. With level 5, corners 8, 2, 9, 3, maxA 6 and minB 4, the gaps are 8 - 6 =
    // 2 and 4 - 3 = 1, so c1 and c3 are joined.
    if (hasA && v > maxA) join = true;
    else if (hasB && minB > v) join = false;
    else join = std::min(c1, c3) - std::max({c2, c4, maxA}) > std::min({c1, c3, minB}) - std::max(c2, c4);
  } else {  // c1 and c3 at or below it
    if (!hasA) minA = c4;
    if (!hasB) maxB = c1;
    if (hasA && minA > v) join = true;
    else if (hasB && v > maxB) join = false;
    else join = std::min({c2, c4, minA}) - std::max(c1, c3) > std::min(c2, c4) - std::max({c1, c3, maxB});
  }
  *result = join ? 1 : 0;
}

/* ---- time-series axis ranges -------------------------------------------- */
void grz_ztintz(float *low, float *high, long *count, float freq) {
  // a range without a finite length has no limits (the scale set from
  // them is refused); one that no integer counts keeps its own
  float span = std::fabs(*high - *low);
  if (!std::isfinite(span) || !std::isfinite(freq)) {
    *low = *high = NAN;
    return;
  }
  // The product is tested as well because it is converted to long further down: a span of 1e10
  // passes alone but not with a freq of 1e6.
  if (!(span < 1e15f) || !(std::fabs(freq) * span < 1e15f)) return;
  // Nearly a rounding up: a span of 3.02 counts as 4 units, but 3.005 still as 3.
  long c = (long)(std::fabs(*high - *low) + 0.99f);
  // More intervals wanted than whole units: ticks fall on fractions of a unit. With freq 12, a
  // span of 2 and a count of 5, k is 5 and the first step not above it is 3, a quarter of a unit.
  if (freq > 1 && *count > c) {
    long k = std::max(1L, (long)(freq * (*high - *low) / (float)*count + 0.5f));
    const long steps[5] = {12, 6, freq > 4 ? 3 : 4, 2, 1};
    long step = 1;
    for (long s : steps)
      if (s <= k) {
        step = s;
        break;
      }
    float a, b;
    // Limits are scaled by freq so that the step counts observations, then scaled back.
    grz_zulimz(&a, &b, count, freq * *low, freq * *high, (float)step);
    *low = a / freq, *high = b / freq;
    return;
  }
  // Short ranges aim at one interval per unit, longer ones at one per ten, very long ones at the
  // requested count. With a count of 5, a c of 12 stays 12, 50 becomes 5, 100 becomes 10 and 150
  // becomes 5.
  long want = c;
  if (20 * *count < c) want = *count;
  else if (4 * *count < c) want = (c + 9) / 10;
  float step;
  grz_zdistz(want, &step, *low, *high);
  // Ticks never come closer than one observation, 0.25 for a freq of 4.
  if (step < 1 / freq) step = 1 / freq;
  float a, b;
  grz_zulimz(&a, &b, count, *low, *high, step);
  *low = a, *high = b;
}

// Odd sides use the x settings, even ones y. The axis parameters are stored for either value of
// the mode's low bit; modes 2 and 3 also set the time-series parameters and user coordinates, and
// an odd mode draws the axis unless its type is 'n'.
void grz_timaxz(long side, char style, long freq, long mode, float low, float high) {
  long lx, ly, ll;
  get_lab(&lx, &ly, &ll);
  long count = side % 2 ? lx : ly;
  char type, cur;
  float a, b, c;
  get_axp((int)side, &type, &cur, &a, &b, &c);
  type = type == 'n' ? 'n' : 't';
  float f = (float)freq;
  // An empty range is opened by one observation each way, so 5 with freq 4 becomes 4.75 to 5.25.
  if (low == high) low -= 1 / f, high += 1 / f;
  char res;
  long kase;
  grz_zstylz(cur, style, &res, &kase);
  float alo = low, ahi = high, ulo = low, uhi = high;
  switch (kase) {
    case 1:
      grz_ztintz(&alo, &ahi, &count, f);
      ulo = std::min(alo, low), uhi = std::max(ahi, high);
      break;
    case 2:
    case 7: {
      // Case 7 adds 4 percent at each end before the ticks are chosen: 0 to 100 is treated as -4
      // to 104.
      float d = kase == 7 ? 0.04f * (high - low) : 0;
      alo = low - d, ahi = high + d;
      grz_ztintz(&alo, &ahi, &count, f);
      ulo = std::min(alo, low - d), uhi = std::max(ahi, high + d);
      break;
    }
    case 3: {
      float cw, ch, pw, ph;
      get_cin(&cw, &ch);
      get_pin(&pw, &ph);
      // Half a character expressed in data units. It widens the user coordinates only; the ticks
      // come from the unwidened range.
      float m = 0.5f * (high - low) * (side % 2 ? cw / pw : ch / ph);
      grz_ztintz(&alo, &ahi, &count, f);
      ulo = std::min(alo, low - m), uhi = std::max(ahi, high + m);
      break;
    }
    // One interval per observation, with the limits left at the data: 2 units at freq 12 give 24.
    case 4: count = (long)((high - low) * f + 0.99f); break;
    // Only the style is stored; limits, coordinates and drawing are all skipped.
    case 5: set_axs((int)side, res); return;
    default: return;
  }
  // grz_taxisz below is passed no limits, so they are stored before it is called.
  set_axp((int)side, type, res, alo, ahi, (double)count);
  if (mode / 2 == 1) {
    set_tsp(low, high, f);
    if (side % 2) set_usr_x(ulo, uhi);
    else set_usr_y(ulo, uhi);
  }
  if (mode % 2 && type == 't') grz_taxisz(side, 1, 1);
}

/* ---- drawing helpers ------------------------------------------------------ */
void grz_typlot(float *x, float *y, long n, char type, s_object *col, long ncol) {
  if (type == 'n' || n == 0) return;
  long i = 0;
  // Points with a missing coordinate split the data into runs, so no line crosses a gap. Missing
  // at index 2 of 5 gives the runs 0-1 and 3-4.
  while (i < n) {
    while (i < n && (isna_f(x[i]) || isna_f(y[i]))) i++;
    long j = i;
    while (j < n && !isna_f(x[j]) && !isna_f(y[j])) j++;
    long m = j - i;
    if (m > 0) {
      // Each run starts again from the first colour, since the per-point colours of the previous
      // run may have changed it.
      setcolor(col, 0, ncol);
      auto pts = [&] {
        if (ncol < 2) grz_pointz(x + i, y + i, m);
        else
          for (long k = i; k < j; k++) {
            // The index counts from the start of the data, not of the run, so a gap does not shift
            // the recycled colours.
            setcolor(col, k, ncol);
            grz_pointz(x + k, y + k, 1);
          }
      };
      switch (type) {
        case 'p': pts(); break;
        case 'l': grz_linesz(x + i, y + i, m); break;
        case 'b':
          pts();
          grz_dlinez(x + i, y + i, m);
          break;
        case 'o':
          pts();
          grz_linesz(x + i, y + i, m);
          break;
        case 'h': {
          s_int mm = m;
          if (bound.hdlinz) bound.hdlinz(x + i, y + i, &mm);
          break;
        }
        default: break;
      }
    }
    // A run holds at least one point unless the data has ended, so the loop always advances.
    i = j;
  }
}

// Coordinates go to the device routine unfiltered, with the current plotting character; the new
// flag is cleared even when no routine is bound.
void grz_zpntsz(float *x, float *y, long n) {
  s_int m = n, k = (s_int)get_pch();
  if (bound.dmarkz) bound.dmarkz(x, y, &m, &k);
  set_new(0);
}

// Both axes are drawn regardless of the labels; a null label just omits its text.
void grz_axes(const char *xlabel, const char *ylabel) {
  grz_saxisz(1, 1, 1);
  if (xlabel) grz_mtextz(1, xlabel, 0.5f);
  grz_saxisz(2, 1, 1);
  if (ylabel) grz_mtextz(2, ylabel, 0.5f);
}

/* ---- string helpers -------------------------------------------------------- */
void grz_strarg(const char *text, long *length, long *position, long *end) {
  // Each call yields one line and moves position past its newline. For "ab\ncd" the first call
  // gives length 2, position 3 and end -1, the second length 2, position 6 and end 0. That
  // position lies beyond the terminator, so calling must stop at end 0.
  const char *p = text + *position;
  const char *nl = std::strchr(p, '\n');
  *length = nl ? (long)(nl - p) : (long)std::strlen(p);
  *position += *length + 1;
  *end = nl ? -1 : 0;
}
void grz_zlengz(const char *text, float *width) {
  // Width is the byte count times one character width, so a two-byte UTF-8 character counts twice.
  float cx, cy;
  get_cin(&cx, &cy);
  *width = (float)std::strlen(text) * cx;
}
void grz_zcposz(float *dx, float *dy, float *step, float *cu, float *su, long *flag) {
  float cx, cy, ux, uy;
  get_cin(&cx, &cy);
  get_uin(&ux, &uy);
  double s = get_srt() * 0.017453292519943295, c = get_crt() * 0.017453292519943295;
  *cu = (float)std::cos(s), *su = (float)std::sin(s);
  *flag = 0;
  float w = cx;
  double d = s - c;
  // Characters turned against the string direction by more than 0.01 radian need another spacing:
  // the smaller of width over cosine and height over sine. At a right angle that is the height,
  // and the comparison avoids dividing by the near-zero cosine.
  if (std::fabs(d) > 0.01) {
    *flag = 1;
    double cd = std::cos(d), sd = std::sin(d);
    w = std::fabs(cd) * cy > std::fabs(sd) * cx ? (float)(cx / std::fabs(cd)) : (float)(cy / std::fabs(sd));
  }
  *step = w;
  *dx = w * *cu / ux, *dy = w * *su / uy;
}
// Removes spaces in place, leaving tabs alone; the write pointer never passes the read pointer.
void grz_eatblz(char *text) {
  if (!text) S_error("grz_eatblz(), null buffer!");
  char *o = text;
  for (char *p = text; *p; p++)
    if (*p != ' ') *o++ = *p;
  *o = 0;
}
void grz_encode(char *) {}
void grz_encs00(char *) {}

void grz_zffmtz(char *text) {
  // Text without an exponent letter is left as it is.
  if (!std::strpbrk(text, "eE")) return;
  if (bound.zffmtz) bound.zffmtz(text, (f_charlen)std::strlen(text));
}
