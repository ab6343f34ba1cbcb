/*
 * tsplot.cpp — time-series plots: tsplot (ztsplo_) scans every series for
 * the time span, the largest frequency and the value range, sets up a time
 * axis and a value axis and chains to tslines; tslines and tspoints
 * (ztslin_) draw each series with its type, character, line type and colour
 * taken in rotation, and chain to axes when asked for the extras.
 */
#include <cmath>
#include <algorithm>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/device/latin1.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int ztsplo_(f_int *w);
S_EXPORT f_int ztslin_(f_int *w);
S_EXPORT void typlot_(const float *x, const float *y, const f_int *n, const char *type, f_charlen len);
S_EXPORT void timaxz_(const f_int *axis, const char *style, const float *start, const float *end, const float *f,
                      const f_int *mode, f_charlen len);
}

using plot::W;

namespace {

plot::Saved tsplot_state, tslines_state;

bool unnamed(long e) {
  if (W(e) == 0) return true;
  const char *s = fort_char(W(e));
  if (s[0] == 0) return true;
  const char *p = s[0] == '.' ? s + 1 : s;
  if (!*p) return false;
  for (; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

/* A series argument made a real time series in place: its values and start, end, frequency. */
void series(long e, plot::Vec *data, float tsp[3]) {
  f_int p = e, d, t, mode = 3, naok = 1;
  coetss_(&p, &d, &t, &mode, &naok);
  plot::Vec tv{t};
  if (tv.mode() != 3) {
    f_int q = t, o, three = 3, no = 0;
    ssrclangcoeves_(&q, &o, &three, &no);
    tv.h = o;
  }
  for (int i = 0; i < 3; i++) tsp[i] = tv.n() > i ? tv.r()[i] : 1;
  ssrclangcoeves_(&d, &data->h, &mode, &naok);
}

}  // namespace

/* A new plot spanning every series; the series are drawn by a chained call of tslines. */
f_int ztsplo_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, tsplot_state);
  plot::Frame f(*w, tsplot_state, {"log", "xlim", "ylim"});
  std::string log = f.str_first(f.find("log", false), "");
  bool ylog = false;
  for (size_t i = 0; i < 2 && i < log.size(); i++) ylog = ylog || log[i] == 'y';
  float lo = 1e38f, hi = -1e38f, start = 1e38f, end = -1e38f, freq = -1e38f;
  for (long k = 1; k <= W(f.d + 2); k++) {
    long e = f.d + 4 * k + 4;
    if (W(e) == 1 || !unnamed(e) || W(e + 1) == 12) continue;
    plot::Vec v;
    float tsp[3];
    series(e, &v, tsp);
    // times single precision cannot hold (their coercion left them missing)
    // would leave the axis the limits it starts the search with
    if (!std::isfinite(tsp[0]) || !std::isfinite(tsp[1]) || !std::isfinite(tsp[2]) || !(tsp[2] > 0))
      return f.error("Time-series parameters beyond single precision");
    float a, b;
    f_int n = (f_int)v.n();
    narang_(v.r(), &n, &a, &b);
    lo = std::min(lo, a), hi = std::max(hi, b);
    start = std::min(start, tsp[0]), end = std::max(end, tsp[1]), freq = std::max(freq, tsp[2]);
  }
  if (lo == 1e38f) return f.error("No data");
  long e_xlim = f.find("xlim", false), e_ylim = f.find("ylim", false);
  if (e_xlim && f.vec(e_xlim, 3, false).n() < 2) return f.error("Bad Xlim");
  if (e_ylim) {
    plot::Vec v = f.vec(e_ylim, 3, false);
    if (v.n() < 2) return f.error("Bad Ylim");
    lo = v.r()[0], hi = v.r()[1];
  }
  beginz_();
  const f_int one = 1, two = 2, mode = 2;
  f_int ly = (f_int)AM(G_LAB + 1);
  if (ylog) logaxz_(&two, " ", &lo, &hi, &ly, &mode, 1);
  else stdaxz_(&two, " ", &lo, &hi, &ly, &mode, 1);
  timaxz_(&one, " ", &start, &end, &freq, &mode, 1);
  // extras = TRUE, then every argument left (the series among them) goes to tslines
  const f_int lmode = 1, len = 1, yes = 1, use = 1;
  f.append(alcvesl_(&lmode, &len, &yes, &use), "extras");
  for (long k = 1; k <= W(f.d + 2); k++) {
    long e = f.d + 4 * k + 4;
    if (W(e) != 1) f.append_entry(e);
  }
  W(f.res + 2) = f.rc;
  W(f.res + 3) = plot::stack("tslines");
  W(f.res + 5) = 31;
  f.st.set = false;
  return f.res;
}

/* Each series drawn with the next type, character, line type and colour. */
f_int ztslin_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, tslines_state);
  plot::Frame f(*w, tslines_state, {"type", "pch", "lty", "col", "extras", "PAR"});
  long e_type = f.find("type", false), e_pch = f.find("pch", false);
  long e_lty = f.find("lty", false), e_col = f.find("col", false), e_extras = f.find("extras", false);
  std::string type = e_type ? f.str_first(e_type, "") : (f.name == "tspoints" ? "p" : "l");
  std::string pch_chars = "1234567890abcdefghijklmnopqrstuvwxyz";
  std::vector<long> pch_ints;
  bool pch_given_empty = false;
  if (e_pch) {
    f_int h = e_pch;
    if (numode_(&h) == 5) {
      // one plotting character for each character of the string (a UTF-8
      // character is one), with its code in the devices' Latin-1 fonts
      std::string typed = f.str_first(e_pch, "");
      pch_chars = gr_text::to_latin1(typed.data(), typed.size(), nullptr);
      pch_given_empty = pch_chars.empty();
    } else {
      plot::Vec v = f.vec(e_pch, 2, false);
      pch_ints.assign(v.w(), v.w() + v.n());
      pch_given_empty = pch_ints.empty();
    }
  }
  std::vector<float> lty = {1, 2, 3, 4, 5}, col = {1, 2, 3, 4};
  auto reals = [&](long e, std::vector<float> &out) {
    if (!e) return;
    plot::Vec v = f.vec(e, 3, false);
    out.assign(v.r(), v.r() + v.n());
  };
  reals(e_lty, lty);
  reals(e_col, col);
  bool extras = f.int_first(e_extras, 1, 0) != 0;
  f.start_par();
  // values are taken in rotation: each needs at least one
  if (type.empty()) return f.error("type must have at least one character");
  if (pch_given_empty) return f.error("pch must have at least one value");
  if (lty.empty()) return f.error("lty must have at least one value");
  if (col.empty()) return f.error("col must have at least one value");
  float pch0 = AM(G_PCH), lty0 = AM(G_LTY), col0 = AM(G_COL);
  bool ylog = (char)(int)AM(G_YAXT) == 'l';
  size_t it = 0, ip = 0, il = 0, ic = 0;
  const size_t np = pch_ints.empty() ? pch_chars.size() : pch_ints.size();
  for (long k = 1; k <= W(f.d + 2); k++) {
    long e = f.d + 4 * k + 4;
    if (W(e) == 1 || !unnamed(e) || W(e + 1) == 12) continue;
    W(e) = 1;
    char t = type[it];
    it = (it + 1) % type.size();
    if (t == 'n') continue;
    plot::Vec v;
    float tsp[3];
    series(e, &v, tsp);
    std::vector<float> y(v.r(), v.r() + v.n()), x(y.size());
    f_int n = (f_int)y.size();
    if (ylog && n > 0) logtrn_(y.data(), &n);
    if (n > 0) tsvecz_(x.data(), &tsp[0], &tsp[1], &tsp[2], &n);
    AM(G_PCH) = pch_ints.empty() ? (float)(unsigned char)pch_chars[ip] : (float)(pch_ints[ip] & 255);
    AM(G_LTY) = lty[il];
    AM(G_COL) = col[ic];
    ip = (ip + 1) % np, il = (il + 1) % lty.size(), ic = (ic + 1) % col.size();
    typlot_(x.data(), y.data(), &n, &t, 1);
  }
  AM(G_PCH) = pch0, AM(G_LTY) = lty0, AM(G_COL) = col0;
  if (extras) return f.chain("axes");
  return f.finish();
}
