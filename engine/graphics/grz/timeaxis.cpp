/*
 * timeaxis.cpp — time axes: nice limits of a time range (ztintz_), the
 * set-up (timaxz_), the major ticks with year and period labels (tsaxpz_)
 * and the drawing with minor ticks (taxisz_).
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT void ztintz_(float *a, float *b, f_int *n, const float *f);
S_EXPORT void timaxz_(const f_int *axis, const char *style, const float *start, const float *end, const float *f,
                      const f_int *mode, f_charlen len);
S_EXPORT void taxisz_(const f_int *side, const f_int *ticks, const f_int *labels);
S_EXPORT void tsaxpz_(const f_int *side, const float *labline, const float *axline, const float *t1,
                      const float *t2, const f_int *k, const float *f, const f_int *width, const f_int *code);
}

/* Nice limits of a time range; n is the wanted and then the actual count of intervals. */
void ztintz_(float *a, float *b, f_int *n, const float *f) {
  // a range without a finite length has no limits (the scale set from
  // them is refused); one that no integer counts keeps its own
  float span = std::fabs(*b - *a);
  if (!std::isfinite(span) || !std::isfinite(*f)) {
    *a = *b = NAN;
    return;
  }
  if (!(span < 1e15f) || !(std::fabs(*f) * span < 1e15f)) return;
  long c = (long)(std::fabs(*b - *a) + 0.99f);
  float step;
  if (*f > 1 && c < *n) {
    long d = std::max(1L, (long)(*f * (*b - *a) / (float)*n + 0.5f));
    long q = *f <= 4 ? 4 : 3;
    long cand[5] = {12, 6, q, 2, 1}, s = 1;
    for (long v : cand)
      if (v <= d) {
        s = v;
        break;
      }
    float lo = *a * *f, hi = *b * *f, st = (float)s, l2, h2;
    zulimz_(&lo, &hi, &st, &l2, &h2, n);
    *a = l2 / *f, *b = h2 / *f;
    return;
  }
  f_int want = 20 * *n < c ? *n : 4 * *n < c ? (f_int)((c + 9) / 10) : (f_int)c;
  zdistz_(a, b, &want, &step);
  step = std::max(step, 1 / *f);
  float l2, h2;
  zulimz_(a, b, &step, &l2, &h2, n);
  *a = l2, *b = h2;
}

/* Set up (and draw) a time axis for start .. end at frequency f. */
void timaxz_(const f_int *axis, const char *style, const float *start, const float *end, const float *f,
             const f_int *mode, f_charlen) {
  bool xa = *axis % 2 != 0;
  int ts = xa ? G_XAXT : G_YAXT, ss = xa ? G_XAXS : G_YAXS, tk = xa ? G_XAXP : G_YAXP;
  f_int n = (f_int)(xa ? AM(G_LAB) : AM(G_LAB + 1));
  int type = (int)AM(ts) == 'n' ? 'n' : 't';
  float a = *start, b = *end;
  if (*start == *end) a = *start - 1 / *f, b = *end + 1 / *f;
  f_int cur = (f_int)AM(ss), req = style ? (unsigned char)style[0] : ' ', st, kase;
  zstylz_(&cur, &req, &st, &kase);
  float u1, u2, t1, t2;
  f_int k = n;
  switch (kase) {
    case 1: {
      t1 = a, t2 = b;
      ztintz_(&t1, &t2, &k, f);
      u1 = std::min(*start, t1), u2 = std::max(*end, t2);
      break;
    }
    case 2:
    case 7: {
      float p = kase == 2 ? 0 : 0.04f * (*end - *start);
      // ticks inside the padded range: nice limits of the reversed pair come out inside
      t1 = b + p, t2 = a - p;
      ztintz_(&t1, &t2, &k, f);
      if (t1 > t2) std::swap(t1, t2);
      u1 = std::min(*start - p, t1), u2 = std::max(*end + p, t2);
      break;
    }
    case 3: {
      float h = 0.5f * (*end - *start) * (xa ? AM(G_CIN) / AM(G_PIN) : AM(G_CIN + 1) / AM(G_PIN + 1));
      t1 = a, t2 = b;
      ztintz_(&t1, &t2, &k, f);
      u1 = std::min(a - h, t1), u2 = std::max(b + h, t2);
      break;
    }
    case 4:
      t1 = a, t2 = b;
      k = (f_int)((*end - *start) * *f + 0.99f);
      u1 = *start, u2 = *end;
      break;
    case 5: AM(ss) = (float)st; return;
    default: return;
  }
  AM(ts) = (float)type;
  AM(ss) = (float)st;
  AM(tk) = t1, AM(tk + 1) = t2, AM(tk + 2) = (float)k;
  if (*mode == 2 || *mode == 3) {
    AM(G_TSP) = *start, AM(G_TSP + 1) = *end, AM(G_TSP + 2) = *f;
    if (xa) grz::set_usr(u1, u2, AM(G_USR + 2), AM(G_USR + 3));
    else grz::set_usr(AM(G_USR), AM(G_USR + 1), u1, u2);
  }
  if ((*mode == 1 || *mode == 3) && type != 'n') {
    const f_int one = 1;
    taxisz_(axis, &one, &one);
  }
}

/* Major ticks of a time axis, labelled with the year and the quarter or month. */
void tsaxpz_(const f_int *side, const float *labline, const float *axline, const float *t1, const float *t2,
             const f_int *k, const float *f, const f_int *width, const f_int *code) {
  long P = *f == 4 ? 4 : 12;
  std::vector<float> at;
  if (*k > 1) {
    for (f_int i = 0; i < *k; i++) at.push_back(*t1 + (float)i * (*t2 - *t1) / (float)*k);
    at.push_back(*t2);
  } else {
    at = {*t1, *t2};
  }
  f_int cd = *code;
  std::vector<f_int> labs;
  float step = at.size() > 1 ? at[1] - at[0] : 1;
  if (step <= 0.99f && cd % 10 != 0) {
    static const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec", letters[] = "JFMAMJJASOND";
    for (float t : at) {
      std::string s;
      if (*t1 > 0 && *t2 > 0 && t < 1e15f) s = std::to_string((long)(t + 0.01f)) + "\n";
      // the period of a time before 0 counts from its year's start, as a
      // later one does; a time beyond an integer's range takes the first
      double whole = std::floor((double)(t * (float)P + 0.5f));
      long idx = std::isfinite(whole) && std::fabs(whole) < 1e15 ? (long)(whole - P * std::floor(whole / P)) + 1 : 1;
      if (P == 4) s += std::to_string(idx) + "Q";
      else if (*width > 4) s += std::string(months + 3 * (idx - 1), 3);
      else s += letters[idx - 1];
      const f_int n = (f_int)s.size();
      labs.push_back(istrng_(s.c_str(), &n, n));
    }
    cd = cd < 0 ? -3 : 3;
  }
  f_int n = (f_int)at.size();
  vaxisz_(side, labline, axline, at.data(), at.data(), labs.empty() ? nullptr : labs.data(), &n, width, &cd);
}

/* Draws a time axis from its slots, with minor ticks where they fit. */
void taxisz_(const f_int *side, const f_int *ticks, const f_int *labels) {
  f_int code = *ticks && *labels ? 11 : *ticks ? 0 : *labels ? -11 : 99;
  if (code == 99) return;
  bool xa = *side % 2 != 0;
  int ts = xa ? G_XAXT : G_YAXT, ss = xa ? G_XAXS : G_YAXS, tk = xa ? G_XAXP : G_YAXP;
  if ((int)AM(ts) != 't') return;
  float labline, axline, oldadj, oldsrt;
  f_int width;
  setaxz_(side, &labline, &axline, &width, &oldadj, &oldsrt);
  float start = AM(G_TSP), end = AM(G_TSP + 1), f = AM(G_TSP + 2);
  long L = (long)(xa ? AM(G_LAB) : AM(G_LAB + 1));
  float t1 = AM(tk), t2 = AM(tk + 1), iv = AM(tk + 2);
  // No ticks without finite limits and a number of intervals: a value
  // without a number (left by a plot that failed setting up its scale)
  // has no integer to convert to.
  if (!std::isfinite(t1) || !std::isfinite(t2) || !std::isfinite(iv) || iv < 0 || iv > 1e15f) {
    AM(G_SRT) = AM(G_CRT) = oldsrt;
    zcsizz_();
    AM(G_ADJ) = oldadj;
    return;
  }
  f_int k = (f_int)iv;
  tsaxpz_(side, &labline, &axline, &t1, &t2, &k, &f, &width, &code);
  float inv = 1 / f;
  if (*ticks && std::isfinite(f) && f >= 0.5f && std::fabs(inv - std::round(inv)) < 1e-4f && std::isfinite(start * f) &&
      std::isfinite(end * f) && std::fabs(start * f) < 1e15f && std::fabs(end * f) < 1e15f) {
    float a = start * f, b = end * f;
    long span = (long)(b - a + 0.5f), step = 0;
    long t = (long)(f + 0.5f);
    if (3 * L >= span) step = 1;
    else if (t > 0 && 3 * L >= (span + t - 1) / t) step = t;
    else if (t > 0 && 3 * L >= ((span + t - 1) / t + 4) / 5) step = 5 * t;
    if (step > 0) {
      float a2 = std::ceil(a / (float)step) * (float)step, b2 = std::floor(b / (float)step) * (float)step;
      long minor = (long)std::lround((b2 - a2) / (float)step);
      if (minor > k && !(AM(G_TCK) > 0.9f)) {
        float keep[5] = {AM(ts), AM(ss), AM(tk), AM(tk + 1), AM(tk + 2)}, tck = AM(G_TCK);
        AM(ts) = 's', AM(ss) = 'd';
        AM(tk) = a2 / f, AM(tk + 1) = b2 / f, AM(tk + 2) = (float)minor;
        AM(G_TCK) = 0.75f * tck;
        const f_int one = 1, zero = 0;
        saxisz_(side, &one, &zero);
        AM(ts) = keep[0], AM(ss) = keep[1], AM(tk) = keep[2], AM(tk + 1) = keep[3], AM(tk + 2) = keep[4];
        AM(G_TCK) = tck;
      }
    }
  }
  AM(G_SRT) = AM(G_CRT) = oldsrt;
  zcsizz_();
  AM(G_ADJ) = oldadj;
}
