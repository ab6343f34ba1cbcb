/*
 * axes.cpp — axes: ticks, the axis line and labels that do not overlap,
 * drawn in the foreground colour and the axis colour, expansion and font;
 * standard, logarithmic and time-series axes; the axis ranges of a new
 * plot and their style table; and the logarithmic transform of data.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "graphlib/grzlib.h"

using namespace gr;

namespace {
// Stands in for the format code given to S_encode_axis_num when the labels have no common format,
// and is the starting value of fc before rdtfmt_ may set one.
constexpr long kOmitted = 2139095143L;
// When this holds, the axis routines leave colour, expansion and font as the caller set them
// instead of switching to the axis settings.
bool single_col() { return graph_get_ptr()->single_col_par_mode != 0; }
// Makes a stored colour group the current colour. G_COL is written with set_am because set_col
// raises an error.
void use_group(int first) {
  long r, g, b, a;
  get_rgba_group(first, &r, &g, &b, &a);
  set_colrgba(r, g, b, a);
  set_am(G_COL, 1);
}
// Changes colour, expansion and font and restores none of them; grz_vaxisz saves the old values
// before calling it.
void axis_text_style() {
  if (single_col()) return;
  use_group(G_COLAXIS);
  set_cex(get_cexaxis());
  set_font(get_fontaxis());
}
}  // namespace

// Draws one segment per position, from (x[i], y0) to (x[i], y1). n sizes the vectors, so it must
// not be negative.
void grz_xtickz(float *x, long n, float y0, float y1) {
  std::vector<float> a(n, y0), b(n, y1);
  grz_segmtz(x, a.data(), x, b.data(), n);
}
void grz_ytickz(float *y, long n, float x0, float x1) {
  std::vector<float> a(n, x0), b(n, x1);
  grz_segmtz(a.data(), y, b.data(), y, n);
}

// Draws the ticks and the axis line of one side. The positions must be in ascending order, because
// those outside the limits are trimmed from the two ends and the axis line runs from the first to
// the last.
void grz_vtickz(long side, float *at, long n, float axline, float tck) {
  bool xpd = get_xpd();
  // Axis line and ticks may lie outside the plot region, so drawing there is allowed for the
  // moment; the last line puts the flag back if it was off on entry.
  if (!xpd) set_xpd(1);
  float b;
  grz_zmtouz(side, axline, &b);
  // Brings any side number into 1 to 4: 5 becomes 1 and 0 becomes 4. The double remainder is
  // needed because % keeps the sign of a negative operand.
  long s = ((side - 1) % 4 + 4) % 4 + 1;
  bool xa = s % 2 != 0;
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  float lo = xa ? u[0] : u[2], hi = xa ? u[1] : u[3];
  float across = xa ? u[3] - u[2] : u[1] - u[0];
  float px, py, ux, uy;
  get_pin(&px, &py);
  get_uin(&ux, &uy);
  // From 0.5 up, tck is a share of the whole user range across the axis, so 1 gives full grid
  // lines. Below that it is a share of the shorter plot side in inches, divided by inches per user
  // unit: 0.02 on a 5 by 4 inch plot with 0.4 inches per unit gives 0.2 units.
  float len = tck >= 0.5f ? tck * across : tck * std::min(px, py) / (xa ? uy : ux);
  // Up or right from the axis for sides 1 and 2, down or left for 3 and 4, which is into the plot.
  // A negative tck makes len negative and turns the ticks outward.
  float dir = s <= 2 ? 1 : -1;
  float end = b + dir * len;
  // With limits 0 to 10 and positions -1, 0, 5, 11, first ends at 1 and last at 2, and two ticks
  // are drawn. If nothing is left, last is below first and the ticks are skipped.
  long first = 0, last = n - 1;
  while (first < n && at[first] < std::min(lo, hi)) first++;
  while (last >= 0 && at[last] > std::max(lo, hi)) last--;
  if (last >= first) {
    if (xa) grz_xtickz(at + first, last - first + 1, b, end);
    else grz_ytickz(at + first, last - first + 1, b, end);
  }
  // positions all beyond one end of the axis leave no part of it to draw
  if (n > 0 && !(at[0] > std::max(lo, hi) || at[n - 1] < std::min(lo, hi))) {
    // The line spans the positions, cut to the limits, and not the whole side: positions -1 to 11
    // on limits 0 to 10 give a line from 0 to 10, positions 2 to 8 one from 2 to 8.
    float a0 = std::max(at[0], std::min(lo, hi)), a1 = std::min(at[n - 1], std::max(lo, hi));
    float xs[2], ys[2];
    if (xa) xs[0] = a0, xs[1] = a1, ys[0] = ys[1] = b;
    else ys[0] = a0, ys[1] = a1, xs[0] = xs[1] = b;
    grz_linesz(xs, ys, 2);
  }
  if (!xpd) set_xpd(0);
}

// Draws a complete axis from explicit positions. The sign and digits of code choose what appears:
// negative leaves out the ticks, 0 leaves out the labels, and the units digit takes label text
// from the positions (1), from values (2) or from strings (3). Ten more asks for one number format
// for all labels. The positions must ascend, since labels are placed against the last one drawn.
void grz_vaxisz(long side, float *at, float *values, char **strings, long n, long length, float labline,
                float axline, long code) {
  kept_colour kc;
  kc.keep();
  s_int sd = side;
  if (strings) {
    /* The whole axis is offered to the device first, its labels as text references. */
    static char empty[1] = "";
    std::vector<s_int> refs(n > 0 ? n : 1);
    // A null string is replaced by an empty one, since each entry has to become a reference. refs
    // has at least one element, so its data pointer is valid for n = 0 too.
    for (long i = 0; i < n; i++) refs[i] = S_char_ptr_to_fortran_interface_long(strings[i] ? strings[i] : empty);
    s_int nn = n, len = length, cd = code;
    // A nonzero result means the device has taken over the axis; nothing else has been changed by
    // then but the colour record, which is put back.
    if (devvaxisz_(&sd, &labline, &axline, at, values, refs.data(), &nn, &len, &cd) != 0) {
      kc.put_back();
      return;
    }
  }
  // Taken before any style is changed; these four values and the colour are restored at the end.
  float keep[4] = {get_font(), get_adj(), get_srt(), get_cex()};
  // The foreground colour is for the ticks and the line. axis_text_style switches to the axis
  // colour afterwards, so the ticks have to be drawn before it runs.
  if (!single_col()) use_group(G_COLFG);
  bool xpd = get_xpd();
  if (!xpd) set_xpd(1);
  if (code >= 0) grz_vtickz(side, at, n, axline, get_tck());
  axis_text_style();
  long kind = std::labs(code);
  if (kind != 0 && length > 0 && n > 0) {
    long s = ((side - 1) % 4 + 4) % 4 + 1;
    bool xa = s % 2 != 0;
    float p;
    grz_zmtouz(side, labline, &p);
    float cw, ch, ux, uy, u[4];
    // Read after axis_text_style, so that the character size is the one the labels are drawn with.
    get_cin(&cw, &ch);
    get_uin(&ux, &uy);
    get_usr(&u[0], &u[1], &u[2], &u[3]);
    float lo = xa ? u[0] : u[2], hi = xa ? u[1] : u[3];
    // Inches per user unit along the axis and across it. Overlap is judged in inches, so positions
    // are multiplied by the first.
    float along = xa ? ux : uy, across_u = xa ? uy : ux;
    s_int fw = 0, fd = 0, fc = kOmitted;
    bool common = kind > 9;
    if (common) kind %= 10;
    if (common && (kind == 1 || kind == 2)) {
      s_int nn = n;
      fw = length;
      // The whole array is handed over at once, with the permitted label length as the starting
      // width, to find one format that all labels share.
      rdtfmt_(kind == 2 ? values : at, &nn, &fw, &fd, &fc);
    }
    // The text angle relative to the axis, so that the tests below hold for both directions. On
    // side 2, srt 90 gives 0, which is parallel, and srt 0 gives -90, which is perpendicular.
    float a = get_srt() - (xa ? 0 : 90);
    // Less than 15 degrees from the axis direction, either way round, counts as parallel: 10 gives
    // 25 and 170 gives 5, both under 30, while 20 gives 35. The next line tests for the
    // perpendicular in the same way.
    bool parallel = std::fmod(std::fabs(a) + 15, 180.0f) < 30;
    bool oblique = !parallel && !(std::fmod(std::fabs(a - 90) + 15, 180.0f) < 30);
    // The share of the label that lies before its position: the justification for parallel text,
    // half the character height otherwise.
    float E = parallel ? get_adj() : 0.5f;
    double ar = a * 0.017453292519943295;
    // The cotangent turns a distance across the axis into the distance that slanted text travels
    // along it, in inches.
    float g = oblique ? (float)(across_u * std::cos(ar) / std::sin(ar)) : 0;
    // t is the distance in inches from the first position within the limits, and G the point up to
    // which the axis is already occupied by text.
    float t = 0, G = 0, prev = 0;
    bool first = true;
    for (long i = 0; i < n; i++) {
      float pos = at[i];
      if (pos < std::min(lo, hi) || pos > std::max(lo, hi)) continue;
      char text[512];
      if (kind == 3) {
        std::snprintf(text, sizeof text, "%s", strings && strings[i] ? strings[i] : "");
      } else {
        // On a logarithmic axis the positions are logarithms and values holds the plain numbers,
        // so the text has to come from values.
        double v = kind == 2 ? values[i] : at[i];
        S_encode_axis_num(text, 256, common ? fw : 0, common ? fd : 0, common ? fc : kOmitted, 1, v,
                          (long)get_am(G_EXP));
      }
      float w;
      if (parallel) {
        long m;
        grz_lenstz(text, &w, &m);
        // One character width is added as the gap between neighbouring labels.
        w += cw;
      } else {
        w = ch;
      }
      // t advances for positions whose label is skipped as well, because prev moves on with each
      // position within the limits.
      if (!first) t += (pos - prev) * along;
      prev = pos;
      // Draws the label if it would begin at or after G. With labels 1 inch wide including the
      // gap, adj 0.5 and positions 0.6 inches apart, the first sets G to 0.5; the second has 0.1
      // inches of the 0.5 it needs and is skipped; the third, at 1.2, has 0.7 and is drawn.
      if (first || t - G >= E * w) {
        // Puts the current point at the label's anchor, so that its place after drawing shows how
        // far the text reached.
        if (xa) set_ncp(pos, p);
        else set_ncp(p, pos);
        grz_gtextz(side, text, labline, pos);
        if (parallel) {
          G = t + (1 - E) * w;
        } else {
          float nx, ny;
          get_ncp(&nx, &ny);
          float nal = xa ? nx : ny, nac = xa ? ny : nx;
          float reach = (nal - pos) * along;
          if (oblique) reach += std::fabs(nac - p) * g;
          // Text across the axis occupies at least half a character height; slanted text occupies
          // as far along the axis as it ran.
          G = t + std::max(0.5f * ch, reach);
        }
      }
      first = false;
    }
  }
  set_font(keep[0]), set_adj(keep[1]), set_srt(keep[2]), set_cex(keep[3]);
  kc.put_back();
  if (!xpd) set_xpd(0);
  devvaxiszdone_(&sd);
}

// Hands back the current angle and justification and then replaces them by those that las asks
// for, so the caller has to restore them. The lines and the length come from mgp and lab.
void grz_setaxz(long side, float *labline, float *axline, long *length, float *adj, float *srt) {
  *srt = get_srt(), *adj = get_adj();
  long lx, ly, ll;
  get_lab(&lx, &ly, &ll);
  *length = ll;
  float m1, m2, m3;
  get_mgp(&m1, &m2, &m3);
  *labline = m2, *axline = m3;
  long las = (long)get_las();
  // Outside 0 to 2 the user's own angle and justification stay in force.
  if (las < 0 || las > 2) return;
  // Rows are sides and columns are las: 0 is parallel to the axis, 1 horizontal, 2 perpendicular.
  // Side 2 with las 1 takes angle 0 and justification 1, so horizontal labels end at the axis.
  static const float S[4][3] = {{0, 0, 90}, {90, 0, 0}, {0, 0, 90}, {90, 0, 0}};
  static const float A[4][3] = {{0.5f, 0.5f, 1}, {0.5f, 1, 1}, {0.5f, 0.5f, 0}, {0.5f, 0, 0}};
  long s = ((side - 1) % 4 + 4) % 4;
  set_srt(S[s][las]);
  set_adj(A[s][las]);
}

// Draws the axis described by the stored axis parameters. Those must have been set before, as
// grz_stdaxz does, and any type other than 's' draws nothing.
void grz_saxisz(long side, long ticks, long labels) {
  if (!ticks && !labels) return;
  long code = !labels ? 0 : ticks ? 11 : -11;
  char type, style;
  float first, last, iv;
  get_axp((int)side, &type, &style, &first, &last, &iv);
  if (type != 's') return;
  // No ticks without a number of intervals: a plot that failed setting up
  // its scale leaves it NaN, whose conversion made a negative count and
  // ended the session.
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(iv) || iv + 1.5f < 1) return;
  kept_colour kc;
  kc.keep();
  // Saved before grz_setaxz replaces the angle and justification, so the values it hands back are
  // not needed here.
  float keep[4] = {get_font(), get_adj(), get_srt(), get_cex()};
  float labline, axline, adj, srt;
  long length;
  grz_setaxz(side, &labline, &axline, &length, &adj, &srt);
  // One more position than intervals, rounded to the nearest: 5 intervals give 6.5, cut to 6.
  long np = (long)(iv + 1.5f);
  float step = (last - first) / iv, tiny = std::max(std::fabs(first), std::fabs(last)) * 1e-5f;
  std::vector<float> pos(np > 0 ? np : 1);
  for (long k = 0; k < np; k++) {
    pos[k] = first + (float)k * step;
    // Rounding can leave a tiny residue where zero belongs. With limits -1 and 1 anything under
    // 0.00001 becomes 0, so the label does not read as something like 3e-8.
    if (std::fabs(pos[k]) < tiny) pos[k] = 0;
  }
  // The null strings are not used as label text with these codes; a non-null array is what makes
  // grz_vaxisz offer the axis to the device.
  std::vector<char *> empty(np, nullptr);
  grz_vaxisz(side, pos.data(), pos.data(), empty.data(), np, length, labline, axline, code);
  set_font(keep[0]), set_adj(keep[1]), set_srt(keep[2]), set_cex(keep[3]);
  kc.put_back();
}

void grz_laxisz(long side, long ticks, long labels) {
  char type, style;
  float first, decades, per;
  get_axp((int)side, &type, &style, &first, &decades, &per);
  if ((!ticks && !labels) || type == 'n' || (!get_xlog() && !get_ylog() && type != 'l')) return;
  // The upper bounds also keep the two loops below to a reasonable number of rounds.
  if (first < 0 || decades > 10000 || per > 100) S_error("grz_laxisz: par xaxp or yaxp not set correctly for log axes.");
  long code = !labels ? 0 : ticks ? 12 : -12;
  float labline, axline, adj, srt;
  long length;
  grz_setaxz(side, &labline, &axline, &length, &adj, &srt);
  float m;
  long e;
  grz_zpowrz(first, &m, &e);
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  float uhigh = side % 2 ? u[1] : u[3], ulow = side % 2 ? u[0] : u[2];
  // One percent of slack at each end keeps a tick that rounding has moved just past the limit. The
  // user limits are logarithms and first is not, so only the upper one is raised to a power of
  // ten.
  double lower = 0.99 * m * std::pow(10.0, (double)e), upper = 1.01 * std::pow(10.0, (double)uhigh);
  // With two ticks per decade the multipliers are 1 and 5; otherwise they count 1, 2, 3 and so on,
  // up to 9 when per is 9.
  long mult = per == 2 ? 4 : 1;
  std::vector<float> vals;
  for (long dd = 0; dd < (long)decades; dd++) {
    double p = std::pow(10.0, (double)(e + dd));
    // For first = 20, two decades and two ticks each, the candidates are 10, 50, 100 and 500; 10
    // falls below the lower bound of 19.8 and the others stay if the upper limit allows.
    for (long j = 0; j < (long)per; j++) {
      double v = (1 + mult * j) * p;
      if (v < lower) continue;
      if (v > upper) break;
      vals.push_back((float)v);
    }
  }
  // Fewer than three ticks say little about the scale, so evenly spaced values over the actual
  // limits are used instead. Any that fall outside are dropped later by grz_vaxisz and grz_vtickz.
  if (vals.size() < 3) {
    vals.clear();
    float lo = (float)(0.9999 * std::pow(10.0, (double)ulow)), hi = (float)(1.0001 * std::pow(10.0, (double)uhigh));
    long k = 5;
    float step;
    grz_zuintz(&lo, &hi, &k, &step);
    for (long j = 0; j <= k; j++) vals.push_back(lo + (float)j * step);
  }
  long n = (long)vals.size();
  std::vector<float> pos(n);
  // Ticks are placed by logarithm, while vals goes along for the text, as code 12 asks.
  for (long j = 0; j < n; j++) pos[j] = std::log10(vals[j]);
  grz_vaxisz(side, pos.data(), vals.data(), nullptr, n, length, labline, axline, code);
  if (!single_col()) use_group(G_COLFG);
  set_srt(srt), set_adj(adj);
  if (!single_col()) set_cex(get_cexaxis()), set_font(get_fontaxis());
}

/* Labels and ticks of a time axis: c + 1 positions from first to last, named
 * by quarter or month when the interval is under a period and labels are on. */
void grz_tsaxpz(long side, long count, long length, long code, float labline, float axline, float first, float last,
                float freq) {
  // At least one interval, so that the division for the step is defined when count is 0 or
  // negative.
  long c = std::max(1L, count);
  float step = (last - first) / (float)c;
  std::vector<float> pos(c + 1);
  for (long k = 0; k < c; k++) pos[k] = first + (float)k * step;
  // Set directly, so that the last position is exact and carries no rounding from the
  // multiplication.
  pos[c] = last;
  std::vector<char *> ptrs;
  long period = freq == 4 ? 4 : 12;
  if (step <= 0.99f && period > 1 && code != 0) {
    static const char *const q[] = {"1Q", "2Q", "3Q", "4Q"};
    static const char *const m1[] = {"J", "F", "M", "A", "M", "J", "J", "A", "S", "O", "N", "D"};
    static const char *const m3[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // With period 4, 1990.25 gives 7961 quarters, remainder 1, hence "2Q"; -0.25 gives -1, which
    // counts as 3, hence "4Q".
    for (long k = 0; k <= c; k++) {
      // the nearest period, counted from its year's start also before time
      // 0 (taken in 0 .. period - 1); a time no integer holds takes the first
      double w = std::floor((double)(pos[k] * (float)period + 0.5f));
      long j = std::fabs(w) < 1e15 ? (long)(w - (double)period * std::floor(w / (double)period)) : 0;
      ptrs.push_back(const_cast<char *>(period <= 5 ? q[j] : length > 4 ? m3[j] : m1[j]));
    }
    // Switches the label source to the strings while the sign still says whether ticks are drawn.
    code = code < 0 ? -3 : 3;
  }
  grz_vaxisz(side, pos.data(), pos.data(), ptrs.empty() ? nullptr : ptrs.data(), c + 1, length, labline, axline,
             code);
}

void grz_taxisz(long side, long ticks, long labels) {
  char type, style;
  float first, last, iv;
  get_axp((int)side, &type, &style, &first, &last, &iv);
  if ((!ticks && !labels) || type != 't') return;
  // No ticks without finite limits and a number of intervals: a plot that
  // failed setting up its scale leaves them without a number, which has no
  // integer to convert to (as on the standard axis).
  if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(iv) || iv < 0 || iv > 1e15f) return;
  long code = !labels ? 0 : ticks ? 11 : -11;
  float labline, axline, adj, srt;
  long length;
  grz_setaxz(side, &labline, &axline, &length, &adj, &srt);
  float a, b, freq;
  get_tsp(&a, &b, &freq);
  // Rounds to the nearest whole number of intervals, since the slot is a float.
  long c = (long)(iv + 0.5f);
  grz_tsaxpz(side, c, length, code, labline, axline, first, last, freq);
  /* Minor ticks at whole periods, thinned to at most three times the label count. */
  float inv = 1 / freq, tck = get_tck();
  if (ticks && std::isfinite(freq) && freq >= 0.5f && tck <= 0.9f && std::fabs(inv - std::round(inv)) < 1e-6f &&
      std::fabs(a * freq) < 1e15f && std::fabs(b * freq) < 1e15f) {
    float start = a * freq, end = b * freq;
    long w = (long)(end - start + 0.5f), k = 1;
    long lx, ly, ll;
    get_lab(&lx, &ly, &ll);
    // lab holds the number of labels wanted for x and for y; three ticks for each is the most
    // allowed.
    long limit = 3 * (side % 2 ? lx : ly);
    const long factors[3] = {(long)(freq + 0.5f), 5, 2};
    int f = 0;
    // Ticks are thinned by one frequency, then by 5, then by 2, until they fit. With freq 1, 100
    // periods and a limit of 15, w goes 100, 20, 10 and k ends at 10.
    while (w > limit && f < 3) {
      k *= factors[f];
      w = (long)std::ceil((double)w / (double)factors[f]);
      f++;
    }
    if (w <= limit) {
      // Minor ticks are drawn only if there are more of them than labelled intervals.
      if (w > c) {
        // Moves both ends inward to multiples of k, so that ticks fall on round periods: with k =
        // 10, 1903 to 2003 becomes 1910 to 2000 with 9 intervals.
        start = (float)k * std::ceil((double)(long)(start + 0.5f) / (double)k);
        end = (float)k * std::floor((double)(long)(end + 0.5f) / (double)k);
        w = (long)(end - start + 0.5f) / k;
        char t0, s0;
        float p0, p1, p2;
        get_axp((int)side, &t0, &s0, &p0, &p1, &p2);
        // The stored axis parameters are borrowed to have grz_saxisz draw the ticks, which needs
        // type 's'. The saved values and the full tick length must go back afterwards, as later
        // calls read them.
        set_axp((int)side, 's', 'd', start / freq, end / freq, (double)w);
        set_tck(0.75 * tck);
        grz_saxisz(side, 1, 0);
        set_axp((int)side, t0, s0, p0, p1, p2);
        set_tck(tck);
      }
    }
  }
  set_srt(srt), set_adj(adj);
}

// Turns a user position into a side and a margin line. An odd *side measures up from side 1, an
// even one across from side 2. From 0 up the nearer side is chosen; -1 and -2 hold it to side 1 or
// 2, and anything below -2 to the opposite one. Lines inside the plot are negative: 2 on limits 0
// to 10, with a plot 25 lines high, gives side 1 and line -5.
void grz_zutomz(long *side, float *line, float pos) {
  long s0 = *side, k = std::labs(s0) % 2;
  *side = k == 1 ? 1 : 2;
  float u[4];
  get_usr(&u[0], &u[1], &u[2], &u[3]);
  float lo = k ? u[2] : u[0], hi = k ? u[3] : u[1];
  float f = (pos - lo) / (hi - lo);
  float px, py;
  get_pin(&px, &py);
  float scale = (k ? py : px) * get_cex() / (get_csi() * get_mex());
  // The small excess over one half leaves a position in the middle with the lower side despite
  // rounding.
  if (s0 < -2 || (s0 >= 0 && f > 0.5001f)) {
    *side += 2;
    f = 1 - f;
  }
  *line = -f * scale;
}

// Replaces the data in place, so a second call would take logarithms of logarithms. Missing values
// stay as they are; zero and negative ones become missing, with one warning for the whole array
// unless err is negative.
void grz_logtrn(float *x, long n) {
  bool dropped = false;
  for (long i = 0; i < n; i++) {
    if (isna_f(x[i])) continue;
    if (x[i] <= 0) {
      x[i] = sNA;
      dropped = true;
    } else {
      x[i] = std::log10(x[i]);
    }
  }
  if (dropped && (long)get_err() >= 0) S_warning("Data values <=0 omitted from logarithmic plot");
}

// Either sign of a logarithmic axis is enough, the axis type or the flag, so both must be settled
// first, for instance by grz_logplot.
void grz_setup_axis(float *x, float *y, long nx, long ny) {
  if (get_xaxt() == 'l' || get_xlog()) grz_logtrn(x, nx);
  if (get_yaxt() == 'l' || get_ylog()) grz_logtrn(y, ny);
}

void grz_logplot(s_object *log) {
  if (!log) {
    set_xlog(0), set_ylog(0);
    return;
  }
  if (log->mode != S_MODE_CHARACTER) S_error("log mode should be S_MODE_CHAR");
  // A vector without elements and a null string are both treated as the empty string, which turns
  // both flags off.
  const char *s = log->length > 0 && log->value.Char[0] ? log->value.Char[0] : "";
  if (!*s) {
    set_xlog(0), set_ylog(0);
    return;
  }
  /* a value naming neither axis (log = "q", a slip) still leaves the axes
     as it reads them, but not without a word */
  if (std::strspn(s, "xyXY") != std::strlen(s))
    S_warning("invalid value specified for graphics parameter \"%s\"", "log");
  // Looks at the first two characters, in either case; 32 is the ASCII distance between the cases.
  // The second is read only when the first is not the terminator.
  auto has = [&](char c) { return (s[0] == c || s[0] == c - 32) || (s[0] && (s[1] == c || s[1] == c - 32)); };
  if (has('x')) set_xaxt('l'), set_xlog(1);
  else set_xlog(0);
  if (has('y')) set_yaxt('l'), set_ylog(1);
  else set_ylog(0);
}

/* ---- axis ranges ------------------------------------------------------------ */

void grz_zstylz(char current, char requested, char *result, long *kase) {
  static const char list[] = {' ', 's', 'i', 'e', 'r', 'd'};
  // Rows are the current style, columns the requested one, the last of each for characters not in
  // the list. The tens digit is the resulting style and the units digit the case for the callers
  // to act on. Blank followed by a request for 'r' gives 57: style 'r', case 7. A current 'd'
  // gives 66 for requests other than 'd', a case the callers answer by changing nothing.
  static const int table[7][7] = {{13, 21, 32, 43, 57, 64, 74}, {21, 21, 32, 43, 57, 64, 74},
                                  {32, 21, 32, 43, 57, 64, 74}, {43, 21, 32, 43, 57, 64, 74},
                                  {57, 21, 32, 43, 57, 64, 74}, {66, 66, 66, 66, 66, 64, 66},
                                  {15, 25, 35, 45, 55, 64, 75}};
  auto idx = [&](char c) {
    for (int j = 0; j < 6; j++)
      if (list[j] == c) return j;
    return 6;
  };
  int v = table[idx(current)][idx(requested)];
  // Tens digit 7 means the requested character itself, since the list has six entries.
  int k = v / 10;
  *kase = v % 10;
  *result = k == 7 ? requested : list[k - 1];
}

void grz_zpowrz(float x, float *mantissa, long *exponent) {
  if (x == 0 || !std::isfinite(x)) {  // no decade to scale an infinity to
    *mantissa = x, *exponent = 0;
    return;
  }
  double l = std::log10(std::fabs((double)x));
  long e = (long)l;
  // The cast cuts toward zero, so negative logarithms need one less. For exactly 0.01 that gives
  // -3 and a mantissa of 10, which the loops below bring back to 1 and -2.
  if (l < 0) e -= 1;
  double m = std::fabs((double)x) / std::pow(10.0, (double)e);
  while (m >= 10) m /= 10, e++;
  while (m < 1) m *= 10, e--;
  *mantissa = (float)(x < 0 ? -m : m);
  *exponent = e;
}

// Finds how many decades the ticks touch and how dense they are: 1, 2 or 9 in each. For n = 5 and
// 1 to 1000, r is 2.9; 7.5 exceeds 5.8 but not 26.1, so the style is 2 with 4 decades. Limits may
// come in descending order, as grz_logaxz passes them.
void grz_zlintz(long n, float low, float high, long *decades, long *style) {
  float ml, mh;
  long el, eh;
  grz_zpowrz(low, &ml, &el);
  grz_zpowrz(high, &mh, &eh);
  *decades = std::labs(eh - el) + 1;
  float s = high >= low ? 1 : -1;
  float r = ((mh - ml) * s - 1) * 0.1f + (float)(*decades - 1);
  *style = 1;
  if (1.5f * n > 2 * r) *style = 2;
  if (1.5f * n > 9 * r) *style = 9;
  // top is the last tick compared with the upper limit in its decade. For 1 to 7000 and style 2 it
  // is 5000, and as 7000 lies beyond it one more decade is counted. Descending limits get no extra
  // decade.
  double p = std::pow(10.0, (double)eh), top = p;
  if (*style == 2) top = 5 * p;
  else if (*style == 9) {
    top = 8 * p;
    for (int j = 2; j <= 8; j++)
      if (!(j * p < high)) {
        top = j * p;
        break;
      }
  }
  if (high > top && s > 0) *decades += 1;
}

// Widens the four bounds, which the caller must have initialised. A point counts for both axes or
// for neither, so one missing coordinate, or one not positive on a logarithmic axis, keeps the
// other out too.
void grz_naxy2(float *x, float *y, long n, float *xmin, float *xmax, float *ymin, float *ymax, long xlog, long ylog) {
  for (long i = 0; i < n; i++) {
    float a = x[i], b = y[i];
    if (bad_f(a) || bad_f(b)) continue;
    if ((xlog && a <= 0) || (ylog && b <= 0)) continue;
    if (a > *xmax) *xmax = a;
    if (a < *xmin) *xmin = a;
    if (b > *ymax) *ymax = b;
    if (b < *ymin) *ymin = b;
  }
}

// Chooses limits and ticks for a linear axis and stores them. mode 1 draws the axis, 2 sets the
// user limits and 3 does both.
void grz_stdaxz(long side, char style, long n, long mode, float low, float high) {
  char type, cur;
  float a, b, c;
  get_axp((int)side, &type, &cur, &a, &b, &c);
  type = type == 'n' ? 'n' : 's';
  if (low == high) {
    // Equal limits are widened by a quarter of their size, at least 0.01: 10 becomes 7.5 to 12.5
    // and 0 becomes -0.01 to 0.01.
    float g = std::max(0.25f * std::fabs(low), 0.01f);
    low -= g, high += g;
  }
  char res;
  long kase;
  grz_zstylz(cur, style, &res, &kase);
  float ulo = low, uhi = high, alo = low, ahi = high;
  long count = n;
  float step;
  switch (kase) {
    case 1:
      grz_zuintz(&alo, &ahi, &count, &step);
      ulo = alo, uhi = ahi;
      break;
    case 2:
    case 7: {
      // Case 7 adds 4 percent at each end, so 0 to 10 becomes -0.4 to 10.4; case 2 keeps the data
      // range exactly.
      float d = kase == 7 ? 0.04f * (high - low) : 0;
      ulo = low - d, uhi = high + d;
      // The ends go in swapped; what comes back is put in order and cut to the limits, so no tick
      // lies outside the axis.
      alo = uhi, ahi = ulo;
      grz_zuintz(&alo, &ahi, &count, &step);
      if (alo > ahi) std::swap(alo, ahi);
      alo = std::max(alo, ulo), ahi = std::min(ahi, uhi);
      break;
    }
    case 3: {
      float cw, ch, pw, ph;
      get_cin(&cw, &ch);
      get_pin(&pw, &ph);
      // Half a character in user units: a range of 10 on 5 inches with characters 0.1 inches wide
      // gives 0.1. Data closer than that to the outer tick get this margin, and the limits then
      // stretch to take in the tick.
      float m = 0.5f * (high - low) * (side % 2 ? cw / pw : ch / ph);
      grz_zuintz(&alo, &ahi, &count, &step);
      ulo = (low - alo < m) ? low - m : low;
      if (alo < ulo) ulo = alo;
      uhi = (ahi - high < m) ? high + m : high;
      if (ahi > uhi) uhi = ahi;
      break;
    }
    case 4: break;
    case 5: set_axs((int)side, res); return;
    default: return;
  }
  // Must precede the drawing, since grz_saxisz reads its ticks back from these slots.
  set_axp((int)side, type, res, alo, ahi, (double)count);
  if (mode / 2 == 1) {
    if (side % 2) set_usr_x(ulo, uhi);
    else set_usr_y(ulo, uhi);
  }
  if (mode % 2 && type == 's') grz_saxisz(side, 1, 1);
}

// The counterpart of grz_stdaxz with the same modes. low and high are plain values, not
// logarithms, and have to be positive.
void grz_logaxz(long side, char style, long n, long mode, float low, float high) {
  char type, cur;
  float a, b, c;
  get_axp((int)side, &type, &cur, &a, &b, &c);
  type = type == 'n' ? 'n' : 'l';
  if (low <= 0 || high <= 0) S_error("Logarithmic axis must have positive limits");
  bool equal = low == high;
  // Equal limits are spread by a factor of two each way, so 10 becomes 5 to 20.
  if (equal) low /= 2, high *= 2;
  char res;
  long kase, dec = 1, sty = 1;
  grz_zstylz(cur, style, &res, &kase);
  float ulo = low, uhi = high;
  switch (kase) {
    case 1: grz_zlintz(n, low, high, &dec, &sty); break;
    case 2:
    case 4:
    case 7: {
      // The widening is a factor, which is a constant distance on the logarithmic scale: for 1 to
      // 1000 in case 7 it is about 1.32, giving roughly 0.76 to 1318.
      float f = equal ? 2 : kase == 7 ? std::pow(high / low, 0.04f) : 1;
      ulo = low / f, uhi = high * f;
      if (!std::isfinite(f) || !(ulo > 0) || !std::isfinite(uhi)) {
        // the ratio of the limits beyond single precision (1e-30 to 1e30):
        // taken in double, and the widened limits kept within the range
        double g = std::pow((double)high / low, 0.04);
        ulo = (float)std::max((double)low / g, (double)FLT_MIN);
        uhi = (float)std::min((double)high * g, (double)FLT_MAX);
      }
      grz_zlintz(n, uhi, ulo, &dec, &sty);
      break;
    }
    case 3: {
      float cw, ch, pw, ph;
      get_cin(&cw, &ch);
      get_pin(&pw, &ph);
      // Half a character as a share of the axis length, applied to the logarithmic range and
      // turned back into a factor.
      float t = std::pow(10.0f, 0.5f * std::log10(high / low) * (side % 2 ? cw / pw : ch / ph));
      grz_zlintz(n, low, high, &dec, &sty);
      ulo = std::min(low / t, low), uhi = std::max(high * t, high);
      if (!std::isfinite(t) || !(ulo > 0) || !std::isfinite(uhi)) {  // as in case 7
        double u = std::pow(10.0, 0.5 * (std::log10((double)high) - std::log10((double)low)) *
                                      (side % 2 ? cw / pw : ch / ph));
        ulo = (float)std::max(std::min((double)low / u, (double)low), (double)FLT_MIN);
        uhi = (float)std::min(std::max((double)high * u, (double)high), (double)FLT_MAX);
      }
      break;
    }
    case 5: set_axs((int)side, res); return;
    default: return;
  }
  // Stores the lower limit, the decades and the ticks per decade, the three numbers grz_laxisz
  // reads back.
  set_axp((int)side, type, res, ulo, (double)dec, (double)sty);
  if (mode / 2 == 1) {
    // The user limits of a logarithmic axis are kept as logarithms, matching the data that
    // grz_logtrn has transformed.
    if (side % 2) set_usr_x(std::log10(ulo), std::log10(uhi));
    else set_usr_y(std::log10(ulo), std::log10(uhi));
  }
  if (mode % 2 && type == 'l') grz_laxisz(side, 1, 1);
}
