/*
 * axes.cpp — axis ranges, ticks and labels.
 *
 * The set-up routines (stdaxz_, logaxz_) resolve the axis style, choose the
 * user limits and the tick range, store them in the axis slots and may draw;
 * the drawing routines (saxisz_, laxisz_) turn the tick slots into positions
 * and hand them to the general axis routine vaxisz_, which draws the ticks,
 * the axis line and the labels, leaving out labels that would overlap.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

namespace {

// ptline_ receives the length twice, once by pointer and once as the trailing Fortran string
// length. Callers put nothing after a call, relying on control not coming back.
[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::strlen(line);
  ptline_(&unit, line, &n, n);
  zzabt_();
}

// Holds indexes into the parameter array, not values. ticks is the first of three consecutive
// slots: first tick, last tick and interval count on a standard axis, but first tick, decades and
// ticks per decade on a logarithmic one.
struct AxisSlots {
  int type, style, ticks;
};
// Odd numbers select x and even ones y, so the same function serves axis numbers (1, 2) and side
// numbers (1 to 4).
AxisSlots slots_of(f_int axis) {
  return axis % 2 != 0 ? AxisSlots{G_XAXT, G_XAXS, G_XAXP} : AxisSlots{G_YAXT, G_YAXS, G_YAXP};
}

/* cin / pin of the axis: one character along it as a fraction of the plot. */
float char_fraction(f_int axis) {
  return axis % 2 != 0 ? AM(G_CIN) / AM(G_PIN) : AM(G_CIN + 1) / AM(G_PIN + 1);
}

// set_usr takes all four limits, so the pair of the other axis is read back and passed on
// unchanged. The difference is tested as well because two finite limits, such as -3e38 and 3e38,
// can still have an infinite span.
void set_axis_usr(f_int axis, float u1, float u2) {
  // Limits widened past single precision cannot be scaled: the plot is
  // refused before the device's limits change, as the library refuses it.
  if (!std::isfinite(u1) || !std::isfinite(u2) || !std::isfinite(u2 - u1))
    fail("Error: Invalid user co-ordinates -- scaling not done");
  if (axis % 2 != 0) grz::set_usr(u1, u2, AM(G_USR + 2), AM(G_USR + 3));
  else grz::set_usr(AM(G_USR), AM(G_USR + 1), u1, u2);
}

/* Puts srt, crt and adj back after drawing an axis. */
void restore_text(float srt, float adj) {
  AM(G_SRT) = AM(G_CRT) = srt;
  zcsizz_();
  AM(G_ADJ) = adj;
}

}  // namespace

/* Set up (and draw) a standard axis for data lo .. hi with about n intervals. */
void stdaxz_(const f_int *axis, const char *style, const float *lo_, const float *hi_, const f_int *n,
             const f_int *mode, f_charlen) {
  AxisSlots s = slots_of(*axis);
  float lo = *lo_, hi = *hi_;
  // A type of 'n' survives the set-up: limits and ticks are still computed and stored, but the
  // axis is not drawn below.
  int type = (int)AM(s.type) == 'n' ? 'n' : 's';
  if (lo == hi) {
    // Equal limits would give a zero span, so they are spread: 8 and 8 become 6 and 10, while 0
    // and 0 become -0.01 and 0.01.
    float g = std::max(0.01f, std::fabs(lo) / 4);
    lo -= g, hi += g;
  }
  f_int cur = (f_int)AM(s.style), req = style ? (unsigned char)style[0] : ' ', st, kase;
  zstylz_(&cur, &req, &st, &kase);
  float t1 = 0, t2 = 0, u1 = 0, u2 = 0;
  // k starts as the requested count and is replaced by the count that zuintz_ or the tick range
  // yields; case 4 keeps the request.
  f_int k = *n;
  switch (kase) {
    case 1: {
      float a = lo, b = hi, step;
      zuintz_(&a, &b, &k, &step);
      t1 = u1 = a, t2 = u2 = b;
      break;
    }
    case 2:
    // User limits are the data limits, widened by 4% in case 7, and the ticks are the multiples of
    // step inside them. For 0 to 10 with a step of 2, case 7 gives limits -0.4 and 10.4, ticks 0
    // to 10 and k = 5. The 1e-5 slack keeps a tick that rounding has put just outside a limit.
    case 7: {
      float p = kase == 2 ? 0 : 0.04f * (hi - lo);
      u1 = lo - p, u2 = hi + p;
      float step;
      zdistz_(&lo, &hi, n, &step);
      t1 = std::ceil(u1 / step - 1e-5f) * step;
      t2 = std::floor(u2 / step + 1e-5f) * step;
      k = (f_int)std::lround((t2 - t1) / step);
      break;
    }
    case 3: {
      float a = lo, b = hi, step;
      zuintz_(&a, &b, &k, &step);
      // h is half a character in data units. A data limit closer than h to its tick limit pushes
      // the user limit outward, while the ticks stay put: with data from 0, a tick limit of 0 and
      // h = 1, the axis starts at -1.
      float h = 0.5f * (hi - lo) * char_fraction(*axis);
      u1 = lo - a < h ? std::min(a, lo - h) : a;
      u2 = b - hi < h ? std::max(b, hi + h) : b;
      t1 = a, t2 = b;
      break;
    }
    case 4: t1 = u1 = lo, t2 = u2 = hi; break;
    // Only the style is recorded here; type, ticks and user limits keep their earlier values and
    // nothing is drawn.
    case 5: AM(s.style) = (float)st; return;
    default: return;
  }
  // saxisz_ reads its input from these slots and returns unless the type is 's', so they must be
  // written before the drawing call.
  AM(s.type) = (float)type;
  AM(s.style) = (float)st;
  AM(s.ticks) = t1, AM(s.ticks + 1) = t2, AM(s.ticks + 2) = (float)k;
  // Mode 2 scales, mode 1 draws and mode 3 does both. Scaling comes first because the drawing
  // routines read the user limits to place and clip ticks.
  if (*mode == 2 || *mode == 3) set_axis_usr(*axis, u1, u2);
  if ((*mode == 1 || *mode == 3) && type != 'n') {
    const f_int one = 1;
    saxisz_(axis, &one, &one);
  }
}

/* Nice limits of a logarithmic axis. */
void zlintz_(float *lo, float *hi, const f_int *n, f_int *decades, f_int *per) {
  float m1, m2;
  f_int e1, e2;
  zpowrz_(lo, &m1, &e1);
  zpowrz_(hi, &m2, &e2);
  f_int c = e2 > e1 ? e2 - e1 : e1 - e2;
  *decades = c + 1;
  // s is the direction. logaxz_ also calls with the larger limit first, and then s is -1.
  float s = *hi > *lo ? 1 : *hi < *lo ? -1 : 0;
  // f approximates the number of decades spanned. For 2 to 3000, the mantissas are 2 and 3 and the
  // exponents 0 and 3, so f = 3; with n = 5, 7.5 exceeds 6 but not 27, which selects two ticks per
  // decade.
  float f = ((m2 - m1) * s - 1) * 0.1f + (float)c;
  *per = 1;
  if (1.5f * (float)*n > 2 * f) *per = 2;
  if (1.5f * (float)*n > 9 * f) *per = 9;
  float p1 = std::pow(10.0f, (float)e1), p2 = std::pow(10.0f, (float)e2);
  float nlo, nhi;
  if (*per == 1) {
    nlo = p1, nhi = p2;
  } else if (*per == 2) {
    // With ticks at 1 and 5 times a power of ten, the low end drops to the nearest of these: 70
    // gives 50 and 30 gives 10.
    nlo = *lo >= 5 * p1 ? 5 * p1 : p1;
    nhi = 5 * p2;
  } else {
    nlo = p1;
    // Finds the largest whole multiple of the power not above the limit, with slack so that a
    // limit of 30 stays 30 despite rounding.
    for (int j = 9; j >= 1; j--)
      if ((float)j * p1 <= *lo * (1 + 1e-6f)) {
        nlo = (float)j * p1;
        break;
      }
    nhi = 9 * p2;
    for (int j = 2; j <= 9; j++)
      if ((float)j * p2 >= *hi * (1 - 1e-6f)) {
        nhi = (float)j * p2;
        break;
      }
  }
  // The top multiple can fall short of the limit: 9500 lies above 9000, so the end moves to 10000
  // and an ascending axis gains a decade.
  if (*hi > nhi * (1 + 1e-6f)) {
    nhi = p2 * 10;
    if (s > 0) ++*decades;
  }
  *lo = nlo;
  *hi = (nhi - nlo) * s < 0 ? nlo : nhi;
}

/* Set up (and draw) a logarithmic axis. */
void logaxz_(const f_int *axis, const char *style, const float *lo_, const float *hi_, const f_int *n,
             const f_int *mode, f_charlen) {
  AxisSlots s = slots_of(*axis);
  int type = (int)AM(s.type) == 'n' ? 'n' : 'l';
  float lo = *lo_, hi = *hi_;
  // Written as a negated comparison so that NaN is refused too. It must precede the divisions and
  // logarithms below.
  if (!(lo > 0) || !(hi > 0)) fail("Error: Logarithmic axis must have positive limits");
  bool equal = lo == hi;
  // Spreads by a factor, not a difference, to stay positive and symmetric on the log scale: 10
  // becomes 5 to 20.
  if (equal) lo /= 2, hi *= 2;
  f_int cur = (f_int)AM(s.style), req = style ? (unsigned char)style[0] : ' ', st, kase;
  zstylz_(&cur, &req, &st, &kase);
  float u1, u2, first;
  f_int dec, per;
  switch (kase) {
    case 1: {
      float a = lo, b = hi;
      zlintz_(&a, &b, n, &dec, &per);
      u1 = first = a, u2 = b;
      break;
    }
    case 2:
    case 4:
    case 7: {
      // The widening is a factor, here 4% of the logarithmic span: a ratio of 10000 gives about
      // 1.45. Limits that were equal get another factor of 2 at each end.
      float m = equal ? 2 : kase == 7 ? std::pow(hi / lo, 0.04f) : 1;
      u1 = lo / m, u2 = hi * m;
      // The limits go in reversed so that zlintz_ rounds the lower one upward, giving a first tick
      // inside the axis. With limits 2 and 3000 and two ticks per decade it returns 1000 and 5,
      // and first becomes 5.
      float a = u2, b = u1;
      zlintz_(&a, &b, n, &dec, &per);
      first = std::min(a, b);
      break;
    }
    case 3: {
      // t is the ratio that corresponds to half a character on the log scale, so dividing or
      // multiplying by it leaves that margin beyond the data.
      float t = std::pow(10.0f, std::log10(hi / lo) * 0.5f * char_fraction(*axis));
      float a = lo, b = hi;
      zlintz_(&a, &b, n, &dec, &per);
      first = a;
      u1 = lo / t < a ? std::min(a, lo / t) : std::min(a, lo);
      u2 = b < hi * t ? std::max(b, hi * t) : std::max(b, hi);
      break;
    }
    case 5: AM(s.style) = (float)st; return;
    default: return;
  }
  AM(s.type) = (float)type;
  AM(s.style) = (float)st;
  AM(s.ticks) = first, AM(s.ticks + 1) = (float)dec, AM(s.ticks + 2) = (float)per;
  // User limits are stored as base-10 logarithms, while the first tick in the slots stays a plain
  // value; laxisz_ depends on this difference.
  if (*mode == 2 || *mode == 3) set_axis_usr(*axis, std::log10(u1), std::log10(u2));
  if ((*mode == 1 || *mode == 3) && type != 'n') {
    const f_int one = 1;
    laxisz_(axis, &one, &one);
  }
}

/* Reads the axis slots and sets srt, crt and adj by the label style. */
void setaxz_(const f_int *side, float *labline, float *axline, f_int *width, float *oldadj, float *oldsrt) {
  *labline = AM(G_MGP + 1);
  *axline = AM(G_MGP + 2);
  *width = (f_int)AM(G_LAB + 2);
  *oldadj = AM(G_ADJ);
  *oldsrt = AM(G_SRT);
  // Rows are label styles 0 to 2 and columns sides 1 to 4. In row 1 all labels are horizontal,
  // right-justified on side 2 and left-justified on side 4. Any other style leaves rotation and
  // justification as they were.
  static const float rot[3][4] = {{0, 90, 0, 90}, {0, 0, 0, 0}, {90, 0, 90, 0}};
  static const float adj[3][4] = {{0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 1, 0.5f, 0}, {1, 1, 0, 0}};
  long las = (long)AM(G_LAS);
  f_int sd = ((*side - 1) % 4 + 4) % 4;
  if (las >= 0 && las <= 2) {
    AM(G_SRT) = AM(G_CRT) = rot[las][sd];
    zcsizz_();
    AM(G_ADJ) = adj[las][sd];
  }
}

/* Draws a standard axis from its slots. */
void saxisz_(const f_int *side, const f_int *ticks, const f_int *labels) {
  // vaxisz_ decodes this: a negative code omits the ticks, the last digit picks the label source
  // (0 none, 1 positions, 2 values, 3 strings), and 10 or more asks for one number format for all
  // labels.
  f_int code = *ticks && *labels ? 11 : *ticks ? 0 : *labels ? -11 : 99;
  if (code == 99) return;
  AxisSlots s = slots_of(*side);
  if ((int)AM(s.type) != 's') return;
  float labline, axline, oldadj, oldsrt;
  f_int width;
  setaxz_(side, &labline, &axline, &width, &oldadj, &oldsrt);
  float t1 = AM(s.ticks), t2 = AM(s.ticks + 1), k = AM(s.ticks + 2);
  // Five intervals make six ticks; a zero or negative count still leaves one, at t1.
  f_int count = (f_int)(k + 0.5f) + 1;
  if (count < 1) count = 1;
  std::vector<float> at((size_t)count);
  float big = std::max(std::fabs(t1), std::fabs(t2));
  for (f_int i = 0; i < count; i++) {
    float v = k > 0 ? t1 + (float)i * (t2 - t1) / k : t1;
    // The threshold is relative to the larger end, so it removes rounding residue without erasing
    // real ticks on an axis of very small values.
    if (std::fabs(v) < 0.00001f * big) v = 0;  // a tick at zero is labelled 0
    at[(size_t)i] = v;
  }
  vaxisz_(side, &labline, &axline, at.data(), at.data(), nullptr, &count, &width, &code);
  restore_text(oldsrt, oldadj);
}

/* Draws a logarithmic axis from its slots. */
void laxisz_(const f_int *side, const f_int *ticks, const f_int *labels) {
  if (!*ticks && !*labels) return;
  AxisSlots s = slots_of(*side);
  if ((int)AM(s.type) != 'l') return;
  float first = AM(s.ticks), dec = AM(s.ticks + 1), per = AM(s.ticks + 2);
  // The negated tests also catch NaN, and the upper bounds limit the work of the loops below.
  if (!(first >= 0) || !(dec <= 10000) || !(per <= 100))
    fail("Error: Par value xaxp or yaxp not set correctly for log axes");
  f_int code = *ticks && *labels ? 12 : *ticks ? 0 : -12;
  float labline, axline, oldadj, oldsrt;
  f_int width;
  setaxz_(side, &labline, &axline, &width, &oldadj, &oldsrt);
  bool xa = *side % 2 != 0;
  float ulo = xa ? AM(G_USR) : AM(G_USR + 2), uhi = xa ? AM(G_USR + 1) : AM(G_USR + 3);
  float m;
  f_int e;
  zpowrz_(&first, &m, &e);
  std::vector<float> at, val;
  long kper = (long)per;
  std::vector<int> mult = kper == 1 ? std::vector<int>{1} : kper == 2 ? std::vector<int>{1, 5} : std::vector<int>{};
  if (mult.empty())
    for (int j = 1; j <= kper; j++) mult.push_back(j);
  float top = 1.01f * std::pow(10.0f, uhi);
  bool done = false;
  for (long d = 0; d < (long)dec && !done; d++)
    for (int mm : mult) {
      float v = (float)mm * std::pow(10.0f, (float)(e + d));
      // The first decade starts at its power of ten, so with a first tick of 50 the multiple 10 is
      // skipped. The 1% margins here and in top absorb rounding.
      if (v < 0.99f * first) continue;
      if (v > top) {
        done = true;
        break;
      }
      val.push_back(v);
      at.push_back(std::log10(v));
    }
  // Fewer than three ticks are too few to read, so they are replaced by evenly spaced plain values
  // placed at their logarithms. For 2 to 4 with a step of 0.5 that gives 2, 2.5, 3, 3.5 and 4.
  if (at.size() < 3) {
    at.clear(), val.clear();
    float a = 0.9999f * std::pow(10.0f, ulo), b = 1.0001f * std::pow(10.0f, uhi), step;
    const f_int five = 5;
    zdistz_(&a, &b, &five, &step);
    for (long i = (long)std::ceil(a / step); (float)i * step <= b; i++) {
      float v = (float)i * step;
      if (v <= 0) continue;
      val.push_back(v);
      at.push_back(std::log10(v));
    }
  }
  f_int n = (f_int)at.size();
  // Positions are logarithms and labels the plain values, which code 12 selects.
  if (n > 0) vaxisz_(side, &labline, &axline, at.data(), val.data(), nullptr, &n, &width, &code);
  restore_text(oldsrt, oldadj);
}

/* n vertical segments from y1 to y2. */
void xtickz_(const float *x, const f_int *n, const float *y1, const float *y2) {
  // Must come before the vectors are sized, since a negative count would convert to a huge size.
  if (*n < 1) return;
  std::vector<float> a((size_t)*n, *y1), b((size_t)*n, *y2);
  segmtz_(x, a.data(), x, b.data(), n);
}

/* n horizontal segments from x1 to x2. */
void ytickz_(const float *y, const f_int *n, const float *x1, const float *x2) {
  if (*n < 1) return;
  std::vector<float> a((size_t)*n, *x1), b((size_t)*n, *x2);
  segmtz_(a.data(), y, b.data(), y, n);
}

/* Ticks and the axis line at margin line `line`. */
void vtickz_(const f_int *side, const float *line, const float *at, const f_int *n, const float *tck) {
  if (*n < 1) return;
  // Clears the setting afterwards only if it was off on entry. Within vaxisz_ it is already on, so
  // this leaves it alone for the labels that follow.
  bool forced = !(AM(G_XPD) > 0.5f);
  if (forced) grz::set_xpd(1);
  float pos;
  zmtouz_(side, line, &pos);
  f_int sd = ((*side - 1) % 4 + 4) % 4 + 1;
  bool xa = sd % 2 != 0;
  float lo = xa ? AM(G_USR) : AM(G_USR + 2), hi = xa ? AM(G_USR + 1) : AM(G_USR + 3);
  float olo = xa ? AM(G_USR + 2) : AM(G_USR), ohi = xa ? AM(G_USR + 3) : AM(G_USR + 1);
  float ouin = xa ? AM(G_UIN + 1) : AM(G_UIN);
  // Trims positions outside the limits from both ends only, so at must be in ascending order.
  f_int f = 0, l = *n - 1;
  while (f < *n && at[f] < lo) f++;
  while (l >= 0 && at[l] > hi) l--;
  // From 0.5 up, tck is a fraction of the plot's extent across the axis; below that, of its
  // shorter side. With tck = -0.02, sides 5 and 4 and 0.04 per user unit, the length is -2 user
  // units.
  float len = *tck >= 0.5f ? *tck * (ohi - olo) : *tck * std::min(AM(G_PIN), AM(G_PIN + 1)) / ouin;
  float sgn = sd <= 2 ? 1 : -1;
  float end = pos + sgn * len;
  if (l >= f) {
    f_int cnt = l - f + 1;
    if (xa) xtickz_(at + f, &cnt, &pos, &end);
    else ytickz_(at + f, &cnt, &pos, &end);
  }
  // positions all beyond one end of the axis leave no part of it to draw
  if (!(at[0] > std::max(lo, hi) || at[*n - 1] < std::min(lo, hi))) {
    // The line runs from first to last tick, clipped to the limits: ticks 0 to 100 within limits
    // -4 to 104 draw 0 to 100.
    float a = std::max(lo, at[0]), b = std::min(hi, at[*n - 1]);
    float X[2], Y[2];
    if (xa) X[0] = a, X[1] = b, Y[0] = Y[1] = pos;
    else Y[0] = a, Y[1] = b, X[0] = X[1] = pos;
    const f_int two = 2;
    linesz_(X, Y, &two);
  }
  if (forced) grz::set_xpd(0);
}

/* The general axis: ticks, the axis line and labels that do not overlap. */
void vaxisz_(const f_int *side, const float *labline, const float *axline, const float *at, const float *values,
             const f_int *labels, const f_int *n, const f_int *width, const f_int *code) {
  // A nonzero result means the device has dealt with the axis, and everything below, including the
  // closing devvaxiszdone_ call, is skipped.
  if (devvaxisz_(grz::mut(side), grz::mut(labline), grz::mut(axline), grz::mut(at), grz::mut(values),
                 grz::mut(labels), grz::mut(n), grz::mut(width), grz::mut(code)) != 0)
    return;
  bool forced = !(AM(G_XPD) > 0.5f);
  if (forced) grz::set_xpd(1);
  if (*code >= 0) {
    float tck = AM(G_TCK);
    vtickz_(side, axline, at, n, &tck);
  }
  f_int kind = (*code < 0 ? -*code : *code) % 10;
  if (kind != 0 && *width > 0 && *n > 0) {
    f_int sd = ((*side - 1) % 4 + 4) % 4 + 1;
    bool xa = sd % 2 != 0;
    float pos;
    zmtouz_(side, labline, &pos);
    // Text angle measured from the axis direction. Within 15 degrees of 0 or 180 counts as
    // parallel, within 15 degrees of a right angle as perpendicular, and the rest as oblique: 45
    // gives 60 in both tests, so it is oblique.
    float rel = AM(G_SRT) - (xa ? 0 : 90);
    bool parallel = !(std::fmod(std::fabs(rel) + 15, 180.0f) >= 30);
    bool oblique = !parallel && std::fmod(std::fabs(rel - 90) + 15, 180.0f) >= 30;
    float E = parallel ? AM(G_ADJ) : 0.5f;
    float lo = xa ? AM(G_USR) : AM(G_USR + 2), hi = xa ? AM(G_USR + 1) : AM(G_USR + 3);
    float uin = xa ? AM(G_UIN) : AM(G_UIN + 1), uacross = xa ? AM(G_UIN + 1) : AM(G_UIN);
    bool common = (*code < 0 ? -*code : *code) >= 10;
    f_int fw = 0, fd = 0, fc = F_OMITTED;
    const float *src = kind == 2 ? values : at;
    if (common && kind != 3) {
      fw = 0;
      // The format is derived from all n values, including those outside the limits, so that the
      // labels share it.
      rdtfmt_(src, n, &fw, &fd, &fc);
    }
    long style = (long)AM(G_EXP);
    float dist = 0, prev = 0, endprev = 0;
    bool firstone = true;
    char text[512];
    for (f_int i = 0; i < *n; i++) {
      float t = at[i];
      if (t < std::min(lo, hi) || t > std::max(lo, hi)) continue;
      if (kind == 3) {
        const char *s = labels ? fort_char(labels[i]) : "";
        std::strncpy(text, s, 511);
        text[511] = 0;
      } else {
        S_encode_axis_num(text, 256, fw, fd, fc, 1, (double)src[i], style);
      }
      float extent;
      if (!parallel) {
        extent = AM(G_CIN + 1);
      } else {
        float w;
        f_int m;
        lenstz_(text, &w, &m, 511);
        extent = w + AM(G_CIN);
      }
      if (!firstone) dist += (t - prev) * uin;
      prev = t;
      // The first label in range is drawn; later ones need room for their part before the tick.
      // With centred labels of extent 1 and ticks 0.4 apart, endprev is 0.5, distances 0.4 and 0.8
      // fail and 1.2 passes, so every third label appears.
      if (firstone || dist - endprev >= E * extent) {
        // Sets the current point to the tick before drawing, because the reach of a label that is
        // not parallel is measured from where gtextz_ leaves that point.
        if (xa) AM(G_NCP) = t, AM(G_NCP + 1) = pos;
        else AM(G_NCP + 1) = t, AM(G_NCP) = pos;
        gtextz_(side, labline, &t, text, (f_charlen)std::strlen(text));
        if (parallel) {
          endprev = dist + (1 - E) * extent;
        } else {
          float along = xa ? AM(G_NCP) : AM(G_NCP + 1), across = xa ? AM(G_NCP + 1) : AM(G_NCP);
          float reach = (along - t) * uin;
          if (oblique) {
            float r = rel * 0.0174533f;
            // A slanted label also blocks space along the axis in proportion to its height across
            // it. The sine cannot be zero, as angles near 0 and 180 were classed as parallel.
            reach += std::fabs(across - pos) * std::cos(r) / std::sin(r) * uacross;
          }
          endprev = dist + std::max(0.5f * AM(G_CIN + 1), reach);
        }
      }
      firstone = false;
    }
  }
  devvaxiszdone_(grz::mut(side));
  if (forced) grz::set_xpd(0);
}

/* Rewrites an exponent-form label for display by the exponent mode. */
void zffmtz_(char *text, f_charlen) { S_zffmtz(text, (long)AM(G_EXP)); }

/* The times of a regular series; the last exactly `end`. */
void tsvecz_(float *v, const float *start, const float *end, const float *f, const f_int *n) {
  for (f_int i = 0; i < *n; i++) v[i] = *start + (float)i / *f;
  // Overwrites the computed last time, so rounding in start + i / f cannot show there. With start
  // 2000 and f = 4 the earlier values are 2000, 2000.25 and so on.
  if (*n > 0) v[*n - 1] = *end;
}
