/*
 * regions.cpp — figure and plot regions, layouts, the user-to-device scale,
 * character sizes, margin-line conversion and nice intervals, computed on
 * the current device's parameter block slot by slot.
 *
 * These compute what the plotting layer's routines of the same names (less
 * the grz_ prefix) compute, so regions made here and there are one thing.
 * They differ in how they report: a region that does not fit, or a scale
 * that cannot be set, ends the S call through grz_zerrpz unless err is
 * negative, in which case the fallback of the plotting layer is used.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/evaluator/errors.h"
#include "graphlib/grzlib.h"

using namespace gr;

namespace {
float devw() { return AM(G_DIN); }
float devh() { return AM(G_DIN + 1); }
int typechar(int slot) { return (int)(float)AM(slot); }
// Finds the largest rectangle with w / h equal to ratio inside W by H. With W 6, H 4 and ratio 1
// the width is the loose side, so both become 4.
void fit(float W, float H, float ratio, float *w, float *h) {
  if (W > H * ratio) *w = H * ratio, *h = H;
  else *w = W, *h = W / ratio;
}
float devx(float u) { return AM(G_TRANS) + AM(G_TRANS + 1) * u; }
float devy(float u) { return AM(G_TRANS + 2) + AM(G_TRANS + 3) * u; }
}  // namespace

// Splits the area inside the outer margins into equal grid cells, places a figure of the current
// type in its cell, then renews the plot region and user scale that depend on it.
void grz_zzfigz(void) {
  float W = (AM(G_OMD + 1) - AM(G_OMD)) * devw() / AM(G_MFG + 3);
  float H = (AM(G_OMD + 3) - AM(G_OMD + 2)) * devh() / AM(G_MFG + 2);
  int type = typechar(G_FTY);
  float w = W, h = H, x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  bool place = true;
  switch (type) {
    case 's': fit(W, H, 1, &w, &h); break;
    case 'i':
      if (AM(G_FIN) > W + AM(G_RSZ) || AM(G_FIN + 1) > H + AM(G_RSZ + 1))
        grz_zerrpz("zzfigz", "Figure specified in inches too large");
      w = std::min(W, (float)AM(G_FIN));
      h = std::min(H, (float)AM(G_FIN + 1));
      break;
    case 'd': {
      // For 'd' the G_FIG slots are read as fractions of the area inside the outer margins and
      // become fractions of the device: with outer limits 0.1 and 0.9, 0 to 0.5 becomes 0.1 to
      // 0.5.
      float o0 = AM(G_OMD), o1 = AM(G_OMD + 1), o2 = AM(G_OMD + 2), o3 = AM(G_OMD + 3);
      x1 = o0 + (o1 - o0) * AM(G_FIG), x2 = o0 + (o1 - o0) * AM(G_FIG + 1);
      y1 = o2 + (o3 - o2) * AM(G_FIG + 2), y2 = o2 + (o3 - o2) * AM(G_FIG + 3);
      place = false;
      break;
    }
    case 'a': fit(W, H, AM(G_FIN) / AM(G_FIN + 1), &w, &h); break;
    default: break;
  }
  if (place) {
    float col = AM(G_MFG + 1), rows = AM(G_MFG + 2), row = AM(G_MFG);
    // The figure is centred in its cell. Rows count from the top while y grows upwards, hence rows
    // - row: in a 2 by 2 grid without outer margins, row 1, column 2 starts at x 0.5, y 0.5.
    x1 = std::max(0.0f, ((W - w) / 2 + (col - 1) * W) / devw() + AM(G_OMD));
    x2 = std::min(1.0f, x1 + w / devw());
    y1 = std::max(0.0f, ((H - h) / 2 + (rows - row) * H) / devh() + AM(G_OMD + 2));
    y2 = std::min(1.0f, y1 + h / devh());
  }
  // The negated test also catches limits that are not numbers.
  if (!(x1 < x2 && y1 < y2)) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "Computed figure of type %c does not fit", (char)type);
    grz_zerrpz("zzfigz", msg);
    x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  }
  AM(G_FIG) = x1, AM(G_FIG + 1) = x2, AM(G_FIG + 2) = y1, AM(G_FIG + 3) = y2;
  // This has to come before grz_zzpltz, which measures the plot in the G_DIN units that grz_zzcsmz
  // may rescale.
  long csm = (long)(AM(G_CSM) + 0.5f);
  if (csm != 0) grz_zzcsmz(csm);
  grz_zzpltz();
  set_new(1);
}

void grz_zzpltz(void) {
  float FW = (AM(G_FIG + 1) - AM(G_FIG)) * devw(), FH = (AM(G_FIG + 3) - AM(G_FIG + 2)) * devh();
  float mb = AM(G_MAI), ml = AM(G_MAI + 1), mt = AM(G_MAI + 2), mr = AM(G_MAI + 3);
  float W = FW - ml - mr, H = FH - mb - mt;
  int type = typechar(G_PTY);
  float w = W, h = H, x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  bool place = true;
  switch (type) {
    case 's': fit(W, H, 1, &w, &h); break;
    case 'i':
      if (AM(G_PIN) > W + AM(G_RSZ) || AM(G_PIN + 1) > H + AM(G_RSZ + 1))
        grz_zerrpz("grz_zzpltz", "Plot specified in inches too large");
      w = std::min(W, (float)AM(G_PIN));
      h = std::min(H, (float)AM(G_PIN + 1));
      break;
    case 'd':
      x1 = AM(G_PLT), x2 = AM(G_PLT + 1), y1 = AM(G_PLT + 2), y2 = AM(G_PLT + 3);
      place = false;
      break;
    case 'a': fit(W, H, AM(G_PIN) / AM(G_PIN + 1), &w, &h); break;
    default: break;
  }
  if (place) {
    float dx = (W - w) / 2, dy = (H - h) / 2;
    // With a figure 5 wide, margins of 1 left and 0.5 right, and a square plot 3 wide in the 3.5
    // left over, dx is 0.25 and the region runs from 0.25 to 0.85.
    x1 = (ml + dx) / FW, x2 = (FW - mr - dx) / FW;
    y1 = (mb + dy) / FH, y2 = (FH - mt - dy) / FH;
  }
  x1 = std::clamp(x1, 0.0f, 1.0f), x2 = std::clamp(x2, 0.0f, 1.0f);
  y1 = std::clamp(y1, 0.0f, 1.0f), y2 = std::clamp(y2, 0.0f, 1.0f);
  if (!(x1 < x2 && y1 < y2)) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "Computed plot of type %c  does not fit", (char)type);
    grz_zerrpz("grz_zzpltz", msg);
    x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  }
  AM(G_PLT) = x1, AM(G_PLT + 1) = x2, AM(G_PLT + 2) = y1, AM(G_PLT + 3) = y2;
  grz_zscalz();
}

void grz_zzcsmz(long flag) {
  if (AM(G_KIND) == 0) return;
  float s = 1;
  if (flag != 0 && (AM(G_MFG + 2) > 1 || AM(G_MFG + 3) > 1))
    s = std::min(AM(G_FIG + 1) - AM(G_FIG), AM(G_FIG + 3) - AM(G_FIG + 2));
  if (std::fabs(s - AM(G_CSC)) >= 0.0001f) {
    float r = AM(G_CSC) / s;
    AM(G_DIN) *= r, AM(G_DIN + 1) *= r, AM(G_RSZ) *= r, AM(G_RSZ + 1) *= r;
    AM(G_CEX) /= r;
    AM(G_CSC) = s;
  }
}

// Turns the character size into user units, so G_UIN must already be current. At 0 degrees the
// results are plain width and height; at 90 they change places.
void grz_zcsizz(void) {
  double th = (double)AM(G_CRT) * 0.017453292519943295;
  float w = AM(G_CIN), h = AM(G_CIN + 1);
  float c = (float)std::cos(th), s = (float)std::sin(th);
  AM(G_CXY) = (w * c + h * s) / AM(G_UIN);
  AM(G_CXY + 1) = (w * s + h * c) / AM(G_UIN + 1);
  float m = std::max(w, h);
  AM(G_1EM) = m / AM(G_UIN);
  AM(G_1EM + 1) = m / AM(G_UIN + 1);
  AM(G_CFR) = m / std::min((AM(G_FIG + 3) - AM(G_FIG + 2)) * devh(), (AM(G_FIG + 1) - AM(G_FIG)) * devw());
}

/* True when the user limits and their ranges are finite numbers. */
static bool finite_usr(float uw, float uh) {
  for (int i = 0; i < 4; i++)
    if (!std::isfinite((float)AM(G_USR + i))) return false;
  // Two finite limits can still have an infinite range: from -3e38 to 3e38 is 6e38, beyond the
  // largest float.
  return std::isfinite(uw) && std::isfinite(uh);
}

void grz_zscalz(void) {
  bool silenced = AM(G_ERR) < 0;
  if (silenced) AM(G_ERR) = 0;
  float fw = AM(G_FIG + 1) - AM(G_FIG), fh = AM(G_FIG + 3) - AM(G_FIG + 2);
  float pw = AM(G_PLT + 1) - AM(G_PLT), ph = AM(G_PLT + 3) - AM(G_PLT + 2);
  float uw = AM(G_USR + 1) - AM(G_USR), uh = AM(G_USR + 3) - AM(G_USR + 2);
  if (fw <= 0 || fh <= 0) grz_zerrpz("grz_zscalz", "Invalid figure region -- scaling not done");
  if (pw <= 0 || ph <= 0) grz_zerrpz("grz_zscalz", "Invalid plotting region -- scaling not done");
  // Limits or a range beyond single precision cannot be scaled either:
  // the transform and the clip box would not be numbers.
  if (uw <= 0 || uh <= 0 || !finite_usr(uw, uh))
    grz_zerrpz("grz_zscalz", "Invalid user co-ordinates -- scaling not done");
  float dw = AM(G_DX2) - AM(G_DX1), dh = AM(G_DY2) - AM(G_DY1);
  AM(G_FIN) = fw * AM(G_DIN);
  AM(G_FIN + 1) = fh * AM(G_DIN + 1);
  AM(G_PIN) = AM(G_FIN) * pw;
  AM(G_PIN + 1) = AM(G_FIN + 1) * ph;
  AM(G_UIN) = AM(G_PIN) / uw;
  AM(G_UIN + 1) = AM(G_PIN + 1) / uh;
  // With a device from 0 to 1000, a full-device figure, plot fractions 0.1 to 0.9 and user limits
  // 0 to 10, the slope is 1000 * 0.8 / 10 = 80 and the offset 100, so user 10 lands on 900.
  float xs = dw * fw * pw / uw, ys = dh * fh * ph / uh;
  AM(G_TRANS + 1) = xs;
  AM(G_TRANS) = (fw * AM(G_PLT) + AM(G_FIG)) * dw + AM(G_DX1) - xs * AM(G_USR);
  AM(G_TRANS + 3) = ys;
  AM(G_TRANS + 2) = (fh * AM(G_PLT + 2) + AM(G_FIG + 2)) * dh + AM(G_DY1) - ys * AM(G_USR + 2);
  if (AM(G_XPD) > 0.5f) {
    AM(G_CLIP) = AM(G_DX1) + dw * AM(G_FIG);
    AM(G_CLIP + 1) = AM(G_DX1) + dw * AM(G_FIG + 1);
    AM(G_CLIP + 2) = AM(G_DY1) + dh * AM(G_FIG + 2);
    AM(G_CLIP + 3) = AM(G_DY1) + dh * AM(G_FIG + 3);
  } else {
    // devx and devy read the transform slots, so the clip box has to be set after them.
    AM(G_CLIP) = devx(AM(G_USR));
    AM(G_CLIP + 1) = devx(AM(G_USR + 1));
    AM(G_CLIP + 2) = devy(AM(G_USR + 2));
    AM(G_CLIP + 3) = devy(AM(G_USR + 3));
  }
  AM(G_SCALED) = 3;
  grz_zcsizz();
  if (silenced) AM(G_ERR) = -1;
}

void grz_spfigz(double x1, double x2, double y1, double y2) {
  AM(G_FIG) = x1, AM(G_FIG + 1) = x2, AM(G_FIG + 2) = y1, AM(G_FIG + 3) = y2;
  long csm = (long)(AM(G_CSM) + 0.5f);
  if (csm != 0) grz_zzcsmz(csm);
  grz_zscalz();
}

void grz_spmarz(float b, float l, float t, float r) {
  float L = std::max((float)AM(G_CIN), (float)AM(G_CIN + 1)) * AM(G_MEX) / get_cex();
  const float v[4] = {b, l, t, r};
  for (int i = 0; i < 4; i++) AM(G_MAI + i) = std::max(0.0f, L * v[i]);
  grz_zzpltz();
}

void grz_spmexz(float v) {
  // A factor that is not finite and positive, or that would make the margins
  // undefined when applied, is refused with the device left as it was.
  float f = v / AM(G_MEX);
  if (!(v > 0) || !std::isfinite(v) || !(f > 0) || !std::isfinite(f))
    S_error("Graphical parameter mex must be finite and positive");
  // The old mex is still needed here: the inches grow by v / mex so that the margins keep their
  // number of lines, 1 inch becoming 2 when mex goes from 1 to 2.
  for (int i = 0; i < 4; i++) AM(G_MAI + i) *= v / AM(G_MEX);
  AM(G_MEX) = v;
  grz_zzpltz();
}

void grz_spptyz(char c) {
  AM(G_PTY) = (c == 'a' || c == 'd' || c == 'i' || c == 's' || c == 'm') ? c : 'm';
  grz_zzpltz();
}
void grz_mxpltz(void) { grz_spptyz('m'); }
void grz_drpltz(float x1, float x2, float y1, float y2) {
  AM(G_PLT) = x1, AM(G_PLT + 1) = x2, AM(G_PLT + 2) = y1, AM(G_PLT + 3) = y2;
  grz_spptyz('d');
}
void grz_inpltz(float w, float h) {
  AM(G_PIN) = w, AM(G_PIN + 1) = h;
  grz_spptyz('i');
}

void grz_drfigz(float x1, float x2, float y1, float y2) {
  // The grid is made a single cell first, so that grz_zzcsmz, reached through grz_spfigz, settles
  // on scale 1.
  set_mfg(1, 1, 1, 1);
  grz_spfigz(x1, x2, y1, y2);
  set_fty('d');
}
void grz_inmfgz(float row, float col, float rows, float cols, float w, float h) {
  AM(G_MFG) = row, AM(G_MFG + 1) = col, AM(G_MFG + 2) = rows, AM(G_MFG + 3) = cols;
  AM(G_FIN) = w, AM(G_FIN + 1) = h;
  set_fty('i');
}
void grz_infigz(float w, float h) {
  float used = AM(G_NEW);
  grz_inmfgz(1, 1, 1, 1, w, h);
  AM(G_NEW) = used;
}
void grz_mxmfgz(long row, long col, long rows, long cols) {
  AM(G_MFG) = (float)row, AM(G_MFG + 1) = (float)col, AM(G_MFG + 2) = (float)rows, AM(G_MFG + 3) = (float)cols;
  set_fty('m');
}
void grz_mfrowz(long rows, long cols) {
  // The last cell is made current so that the next advance in grz_nextz wraps to row 1, column 1
  // on a new frame.
  grz_mxmfgz(rows, cols, rows, cols);
  set_fty('r');
  set_new(0);
}
void grz_mfcolz(long rows, long cols) {
  grz_mxmfgz(rows, cols, rows, cols);
  set_fty('c');
  set_new(0);
}

void grz_nextz(void) {
  zinitz_c();
  float rows = AM(G_MFG + 2), cols = AM(G_MFG + 3), row = AM(G_MFG), col = AM(G_MFG + 1);
  if (rows <= 1 && cols <= 1) {
    zejecz_c();
    AM(G_FRM) = (float)((long)AM(G_FRM) + 1);
    set_new(1);
    return;
  }
  int type = typechar(G_FTY);
  if (type == 'r') {
    // The column moves fastest: in a 2 by 3 grid, row 1, column 3 goes to row 2, column 1. Only
    // running past the last row ejects the frame.
    if (++col > cols) {
      col = 1;
      if (++row > rows) {
        zejecz_c();
        AM(G_FRM) += 1;
        row = 1;
      }
    }
  } else if (type == 'c') {
    if (++row > rows) {
      row = 1;
      if (++col > cols) {
        zejecz_c();
        AM(G_FRM) += 1;
        col = 1;
      }
    }
  } else {
    return;
  }
  set_mfg(row, col, rows, cols);
}

void grz_zmtouz(long side, float line, float *v) {
  // Brings any side number into 1 to 4, so 5 becomes 1 and 0 becomes 4.
  long s = ((side - 1) % 4 + 4) % 4 + 1;
  static const int edge[4] = {G_USR + 2, G_USR, G_USR + 3, G_USR + 1};
  static const float dir[4] = {-1, -1, 1, 1};
  float em = (s % 2 != 0) ? AM(G_1EM + 1) : AM(G_1EM);
  *v = AM(edge[s - 1]) + dir[s - 1] * line * em * AM(G_MEX) / get_cex();
}

void grz_zdistz(long n, float *step, float lo, float hi) {
  float a = std::min(lo, hi), b = std::max(lo, hi);
  long k = n > 1 ? n : 1;
  // Equal ends give no step, so they are moved apart: 8 becomes 6 to 10, and the step comes out as
  // 5.
  if (a == b) {
    float g = std::max(0.25f * std::fabs(std::trunc(a)), 0.01f);
    a -= g, b += g;
    k = 1;
  }
  float raw = (b - a) / (float)k;
  long e = (long)std::log10(raw);
  // The cast truncates towards zero, so below 1 the exponent needs one less: for raw 0.3 it goes
  // from 0 to -1, m is 3 and the step 0.2.
  if (raw < 1) e -= 1;
  float p = (float)std::pow(10.0, (double)e);
  float m = raw / p;
  // The cut points are the square roots of 2, 10 and 50, midway between 1, 2, 5 and 10 on a log
  // scale. For 0 to 97 in 5 parts raw is 19.4, m is 1.94 and the step 20.
  float f = m < 1.414214f ? 1 : m < 3.162278f ? 2 : m < 7.071068f ? 5 : 10;
  *step = f * p;
}

void grz_zulimz(float *lo2, float *hi2, long *count, float lo, float hi, float step) {
  auto whole = [](float r, bool up) {
    float n = std::round(r);
    // A quotient within rounding error of a whole number counts as that number; otherwise a limit
    // already on a multiple of step could gain an extra interval.
    if (std::fabs(r - n) <= 1e-5f * std::max(1.0f, std::fabs(r))) return (long)n;
    return (long)(up ? std::ceil(r) : std::floor(r));
  };
  long c = whole(lo / step, false), f = whole(hi / step, true);
  *lo2 = (float)c * step;
  *hi2 = (float)f * step;
  // Rounding in the product can leave a limit just inside the data, so it is pulled back out.
  if (*lo2 > lo) *lo2 = lo;
  if (*hi2 < hi) *hi2 = hi;
  *count = f > c ? f - c : c - f;
}

// n goes in as the wanted number of intervals and comes out as the number obtained: 3 to 97 with 5
// wanted gives step 20, limits 0 to 100 and 5 intervals.
void grz_zuintz(float *lo, float *hi, long *n, float *step) {
  grz_zdistz(*n, step, *lo, *hi);
  float a, b;
  grz_zulimz(&a, &b, n, *lo, *hi, *step);
  *lo = a, *hi = b;
}

void grz_zobdsz(const char *name, float x, float y) {
  if ((long)AM(G_ERR) < 0) return;
  S_warning("%s, out of bounds X=%g, Y=%g\n", name, (double)x, (double)y);
}
