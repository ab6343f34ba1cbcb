/*
 * regions.cpp — figure, plot and outer regions.
 *
 * Regions nest from the device inwards: outer region (omd, fractions of the
 * device), layout cells, figure (fig, fractions of the device, placed by the
 * figure type fty), plot (plt, fractions of the figure, placed by the plot
 * type pty inside the margins mai).  Every setter stores what it owns and
 * recomputes what depends on it, ending in a rescale (zscalz_).
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

using grz::report;

namespace {

/* What setmf_ saved for rsetmf_: margins and outer margins in lines, and the plot type. */
struct {
  float mar[4];
  float oma[4];
  f_int pty;
} mfmar;

/* Saved inner-plot state while the outer margins are in use. */
struct {
  float isnew, plt[4], fig[4], usr[4];
} omode;

float devw() { return AM(G_DIN); }
float devh() { return AM(G_DIN + 1); }
int typechar(int slot) { return (int)AM(slot); }

/* The outer-margin line height: as a margin line, with csc as the divisor while csm is on. */
float outer_line() {
  float m = std::max(AM(G_CIN), AM(G_CIN + 1));
  float r = AM(G_CEX) / AM(G_CSC);
  if (AM(G_CSM) != 0) return m * AM(G_MEX) / (AM(G_CSC) * r);
  return m * AM(G_MEX) / r;
}

/* Fits width w and height h of ratio w:h = ratio inside W x H. */
void fit(float W, float H, float ratio, float *w, float *h) {
  if (W > H * ratio) {
    *w = H * ratio;
    *h = H;
  } else {
    *w = W;
    *h = W / ratio;
  }
}

/* The "does not fit" message in its fixed template. */
void nofit(const char *routine, const char *what, int type) {
  char msg[64];
  // A type not yet set (a device just opened) is no character to show.
  if (type > 32 && type < 127) std::snprintf(msg, sizeof msg, "Computed %s of type %c does not fit", what, (char)type);
  else std::snprintf(msg, sizeof msg, "Computed %s does not fit", what);
  report(routine, msg);
}

}  // namespace

/* Figure region from the figure type, then the plot region. */
void zzfigz_(void) {
  float W = (AM(G_OMD + 1) - AM(G_OMD)) * devw() / AM(G_MFG + 3);
  float H = (AM(G_OMD + 3) - AM(G_OMD + 2)) * devh() / AM(G_MFG + 2);
  int type = typechar(G_FTY);
  float w = W, h = H, x1, x2, y1, y2;
  bool place = true;
  switch (type) {
    case 's': fit(W, H, 1, &w, &h); break;
    case 'i':
      if (AM(G_FIN) > W + AM(G_RSZ) || AM(G_FIN + 1) > H + AM(G_RSZ + 1))
        report("zzfigz", "Figure specified in inches too large");
      w = std::min(W, AM(G_FIN));
      h = std::min(H, AM(G_FIN + 1));
      break;
    case 'd':
      x1 = AM(G_OMD) + (AM(G_OMD + 1) - AM(G_OMD)) * AM(G_FIG);
      x2 = AM(G_OMD) + (AM(G_OMD + 1) - AM(G_OMD)) * AM(G_FIG + 1);
      y1 = AM(G_OMD + 2) + (AM(G_OMD + 3) - AM(G_OMD + 2)) * AM(G_FIG + 2);
      y2 = AM(G_OMD + 2) + (AM(G_OMD + 3) - AM(G_OMD + 2)) * AM(G_FIG + 3);
      place = false;
      break;
    case 'a': fit(W, H, AM(G_FIN) / AM(G_FIN + 1), &w, &h); break;
    default: break;
  }
  if (place) {
    float col = AM(G_MFG + 1), rows = AM(G_MFG + 2), row = AM(G_MFG);
    // A layout of no rows or no columns has cells of no size: the edges
    // come out NaN and must stay so, to be reported as not fitting below
    // (std::max and std::min would make them 0 and 1 without a word).
    auto above0 = [](float v) { return std::isnan(v) ? v : std::max(0.0f, v); };
    auto below1 = [](float v) { return std::isnan(v) ? v : std::min(1.0f, v); };
    x1 = above0(((W - w) / 2 + (col - 1) * W) / devw() + AM(G_OMD));
    x2 = below1(x1 + w / devw());
    y1 = above0(((H - h) / 2 + (rows - row) * H) / devh() + AM(G_OMD + 2));
    y2 = below1(y1 + h / devh());
  }
  if (!(x1 < x2 && y1 < y2)) {
    nofit("zzfigz", "figure", type);
    x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  }
  AM(G_FIG) = x1, AM(G_FIG + 1) = x2, AM(G_FIG + 2) = y1, AM(G_FIG + 3) = y2;
  f_int csm = (f_int)(AM(G_CSM) + 0.5f);
  if (csm != 0) zzcsmz_(&csm);
  zzpltz_();
  AM(G_NEW) = 0;
}

/* Plot region from the plot type, then the scale. */
void zzpltz_(void) {
  float FW = (AM(G_FIG + 1) - AM(G_FIG)) * devw(), FH = (AM(G_FIG + 3) - AM(G_FIG + 2)) * devh();
  float mb = AM(G_MAI), ml = AM(G_MAI + 1), mt = AM(G_MAI + 2), mr = AM(G_MAI + 3);
  float W = FW - ml - mr, H = FH - mb - mt;
  int type = typechar(G_PTY);
  float w = W, h = H, x1, x2, y1, y2;
  bool place = true;
  switch (type) {
    case 's': fit(W, H, 1, &w, &h); break;
    case 'i':
      if (AM(G_PIN) > W + AM(G_RSZ) || AM(G_PIN + 1) > H + AM(G_RSZ + 1))
        report("zzpltz", "Plot specified in inches too large");
      w = std::min(W, AM(G_PIN));
      h = std::min(H, AM(G_PIN + 1));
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
    x1 = std::max(0.0f, (ml + dx) / FW);
    x2 = std::min(1.0f, (FW - mr - dx) / FW);
    y1 = std::max(0.0f, (mb + dy) / FH);
    y2 = std::min(1.0f, (FH - mt - dy) / FH);
  }
  if (!(x1 < x2 && y1 < y2)) {
    nofit("zzpltz", "plot", type);
    x1 = 0, x2 = 1, y1 = 0, y2 = 1;
  }
  AM(G_PLT) = x1, AM(G_PLT + 1) = x2, AM(G_PLT + 2) = y1, AM(G_PLT + 3) = y2;
  zscalz_();
}

/* Characters shrink with the figure (flag non-zero in a multi-figure layout) or are restored. */
void zzcsmz_(const f_int *flag) {
  if (AM(G_KIND) == 0) return;
  float s = 1;
  if (*flag != 0 && (AM(G_MFG + 2) > 1 || AM(G_MFG + 3) > 1))
    s = std::min(AM(G_FIG + 1) - AM(G_FIG), AM(G_FIG + 3) - AM(G_FIG + 2));
  if (std::fabs(s - AM(G_CSC)) >= 0.0001f) {
    float r = AM(G_CSC) / s;
    AM(G_DIN) *= r, AM(G_DIN + 1) *= r, AM(G_RSZ) *= r, AM(G_RSZ + 1) *= r;
    AM(G_CEX) /= r;
    AM(G_CSC) = s;
  }
}

/* Raster size, device size and character size in inches from the device. */
void zrdszz_(void) {
  float a = AM(G_RASX), b = AM(G_RASY);
  if (!(std::min(a, b) > 0)) {
    report("zrdszz", "Invalid raster sizes -- will use default");
    a = b = 0.001f;
  }
  AM(G_RSZ) = a, AM(G_RSZ + 1) = b;
  AM(G_DIN) = (AM(G_DX2) - AM(G_DX1)) * a;
  AM(G_DIN + 1) = (AM(G_DY2) - AM(G_DY1)) * b;
  AM(G_CIN) = AM(G_CHW) * a;
  AM(G_CIN + 1) = AM(G_CHH) * b;
}

/* Character sizes in user units and the character-to-figure ratio. */
void zcsizz_(void) {
  float th = AM(G_CRT) * 0.0174533f, w = AM(G_CIN), h = AM(G_CIN + 1);
  float c = std::cos(th), s = std::sin(th);
  AM(G_CXY) = (w * c + h * s) / AM(G_UIN);
  AM(G_CXY + 1) = (w * s + h * c) / AM(G_UIN + 1);
  float m = std::max(w, h);
  AM(G_1EM) = m / AM(G_UIN);
  AM(G_1EM + 1) = m / AM(G_UIN + 1);
  AM(G_CFR) = m / std::min((AM(G_FIG + 3) - AM(G_FIG + 2)) * devh(), (AM(G_FIG + 1) - AM(G_FIG)) * devw());
}

/* Refuses a character size or margin-line factor that is not finite and
 * positive before anything is changed: the sizes derived from it would be
 * undefined on the device for good. */
static void need_positive(const char *name, float v) {
  if (v > 0 && std::isfinite(v)) return;
  std::string line = std::string("Error: Graphical parameter ") + name + " must be finite and positive";
  const f_int unit = 2, n = (f_int)line.size();
  ptline_(&unit, line.data(), &n, n);
  zzabt_();
}

void spcexz_(const float *c) {
  if (AM(G_KIND) == 0) return;
  need_positive("cex", *c);
  float n = *c * AM(G_CSC);
  need_positive("cex", n / AM(G_CEX));
  AM(G_CIN) *= n / AM(G_CEX);
  AM(G_CIN + 1) *= n / AM(G_CEX);
  AM(G_CEX) = n;
  zcsizz_();
}

void spcsiz_(const float *h) {
  if (AM(G_KIND) == 0) return;
  need_positive("csi", *h);
  float f = *h / AM(G_CIN + 1);
  need_positive("csi", f * AM(G_CEX));
  need_positive("csi", f * AM(G_CIN));
  AM(G_CEX) *= f;
  AM(G_CIN) *= f;
  AM(G_CIN + 1) = *h;
  zcsizz_();
}

void spfigz_(const float *x1, const float *x2, const float *y1, const float *y2) {
  AM(G_FIG) = *x1, AM(G_FIG + 1) = *x2, AM(G_FIG + 2) = *y1, AM(G_FIG + 3) = *y2;
  f_int csm = (f_int)(AM(G_CSM) + 0.5f);
  if (csm != 0) zzcsmz_(&csm);
  zscalz_();
}

void drfigz_(const float *x1, const float *x2, const float *y1, const float *y2) {
  AM(G_MFG) = AM(G_MFG + 1) = AM(G_MFG + 2) = AM(G_MFG + 3) = 1;
  zzfigz_();
  spfigz_(x1, x2, y1, y2);
  AM(G_FTY) = 'd';
  zzfigz_();
}

void inmfgz_(const f_int *row, const f_int *col, const f_int *rows, const f_int *cols, const float *w,
             const float *h) {
  AM(G_MFG) = (float)*row, AM(G_MFG + 1) = (float)*col, AM(G_MFG + 2) = (float)*rows, AM(G_MFG + 3) = (float)*cols;
  AM(G_FIN) = *w, AM(G_FIN + 1) = *h;
  AM(G_FTY) = 'i';
  zzfigz_();
}

void infigz_(const float *w, const float *h) {
  float used = AM(G_NEW);
  const f_int one = 1;
  inmfgz_(&one, &one, &one, &one, w, h);
  AM(G_NEW) = used;
}

void mxmfgz_(const f_int *row, const f_int *col, const f_int *rows, const f_int *cols) {
  AM(G_MFG) = (float)*row, AM(G_MFG + 1) = (float)*col, AM(G_MFG + 2) = (float)*rows, AM(G_MFG + 3) = (float)*cols;
  AM(G_FTY) = 'm';
  zzfigz_();
}

void mfrowz_(const f_int *rows, const f_int *cols) {
  mxmfgz_(rows, cols, rows, cols);
  AM(G_FTY) = 'r';
  zzfigz_();
  AM(G_NEW) = 1;
}

void mfcolz_(const f_int *rows, const f_int *cols) {
  mxmfgz_(rows, cols, rows, cols);
  AM(G_FTY) = 'c';
  zzfigz_();
  AM(G_NEW) = 1;
}

/* The next figure of the layout, with a new page when the layout is full. */
void nextz_(void) {
  zinitz_();
  long rows = (long)AM(G_MFG + 2), cols = (long)AM(G_MFG + 3);
  long row = (long)AM(G_MFG), col = (long)AM(G_MFG + 1);
  if (rows <= 1 && cols <= 1) {
    zejecz_();
    AM(G_FRM) += 1;
    AM(G_NEW) = 0;
    return;
  }
  int type = typechar(G_FTY);
  if (type == 'r') {
    if (++col > cols) {
      col = 1;
      if (++row > rows) {
        zejecz_();
        AM(G_FRM) += 1;
        row = 1;
      }
    }
  } else if (type == 'c') {
    if (++row > rows) {
      row = 1;
      if (++col > cols) {
        zejecz_();
        AM(G_FRM) += 1;
        col = 1;
      }
    }
  }
  AM(G_MFG) = (float)row, AM(G_MFG + 1) = (float)col;
  zzfigz_();
}

/* Chooses and sets a layout for n plots; rows and columns are in and out. */
void setmf_(const f_int *n, const float *aspect, const f_int *m, f_int *rows, f_int *cols, const f_int *byrows) {
  quomaz_(&mfmar.oma[0], &mfmar.oma[1], &mfmar.oma[2], &mfmar.oma[3]);
  float L = grz::line_height();
  for (int i = 0; i < 4; i++) mfmar.mar[i] = AM(G_MAI + i) / L;
  mfmar.pty = (f_int)AM(G_PTY);
  f_int k = std::min(*n, *m * *m);
  if (k < 1) k = 1;
  if (*rows > 0 && *cols > 0) {
  } else if (*rows > 0) {
    *cols = (k + *rows - 1) / *rows;
  } else if (*cols > 0) {
    *rows = (k + *cols - 1) / *cols;
  } else {
    f_int r = (f_int)(std::sqrt(devh() * *aspect * (float)k / devw()) + 0.999f);
    *rows = std::clamp<f_int>(r, 1, k);
    *cols = (k + *rows - 1) / *rows;
  }
  arpltz_(aspect);
  const float b = 2, l = 2, t = 0.5f, r = 0.5f;
  spmarz_(&b, &l, &t, &r);
  if (*byrows) mfrowz_(rows, cols);
  else mfcolz_(rows, cols);
  float ob = std::max(0.0f, mfmar.oma[0]), ol = std::max(0.0f, mfmar.oma[1]);
  float ot = std::max(1.5f, mfmar.oma[2]), orr = std::max(0.0f, mfmar.oma[3]);
  spomaz_(&ob, &ol, &ot, &orr);
}

void rsetmf_(void) {
  const f_int one = 1;
  mxmfgz_(&one, &one, &one, &one);
  char t[2] = {(char)mfmar.pty, 0};
  spptyz_(t, 1);
  spomaz_(&mfmar.oma[0], &mfmar.oma[1], &mfmar.oma[2], &mfmar.oma[3]);
  spmarz_(&mfmar.mar[0], &mfmar.mar[1], &mfmar.mar[2], &mfmar.mar[3]);
  AM(G_NEW) = 1;
}

void spptyz_(const char *s, f_charlen) {
  char c = s ? s[0] : 0;
  AM(G_PTY) = (c == 'a' || c == 'd' || c == 'i' || c == 's') ? c : 'm';
  zzpltz_();
}

void drpltz_(const float *x1, const float *x2, const float *y1, const float *y2) {
  AM(G_PLT) = *x1, AM(G_PLT + 1) = *x2, AM(G_PLT + 2) = *y1, AM(G_PLT + 3) = *y2;
  AM(G_PTY) = 'd';
  zzpltz_();
}

void inpltz_(const float *w, const float *h) {
  AM(G_PIN) = *w, AM(G_PIN + 1) = *h;
  AM(G_PTY) = 'i';
  zzpltz_();
}

void arpltz_(const float *r) {
  AM(G_PIN) = *r, AM(G_PIN + 1) = 1;
  AM(G_PTY) = 'a';
  zzpltz_();
}

void mxpltz_(void) {
  AM(G_PTY) = 'm';
  zzpltz_();
}

/* Plot aspect from user-unit scale ratios. */
void setscr_(const float *scr, const f_int *n) {
  if (*n <= 0) return;
  float sx = scr[0], sy = *n >= 2 ? scr[1] : 1;
  if (!(sx > 0) || !(sy > 0)) {
    const char *m = "scale ratio terms <= 0 so scr ignored";
    const f_int unit = 1, len = (f_int)std::strlen(m);
    ptline_(&unit, m, &len, len);
    return;
  }
  AM(G_PIN) = (AM(G_USR + 1) - AM(G_USR)) * sx;
  AM(G_PIN + 1) = (AM(G_USR + 3) - AM(G_USR + 2)) * sy;
  AM(G_PTY) = 'a';
  zzpltz_();
}

void spmarz_(const float *b, const float *l, const float *t, const float *r) {
  float L = grz::line_height();
  const float *v[4] = {b, l, t, r};
  for (int i = 0; i < 4; i++) AM(G_MAI + i) = std::max(0.0f, L * *v[i]);
  zzpltz_();
}

void spmexz_(const float *v) {
  need_positive("mex", *v);
  need_positive("mex", *v / AM(G_MEX));
  for (int i = 0; i < 4; i++) AM(G_MAI + i) *= *v / AM(G_MEX);
  AM(G_MEX) = *v;
  zzpltz_();
}

void spomaz_(const float *b, const float *l, const float *t, const float *r) {
  float L = outer_line();
  float ib = L * *b, il = L * *l, it = L * *t, ir = L * *r;
  spomiz_(&ib, &il, &it, &ir);
}

void spomiz_(const float *b, const float *l, const float *t, const float *r) {
  float used = AM(G_NEW);
  AM(G_OMD) = *l / devw();
  AM(G_OMD + 1) = 1 - *r / devw();
  AM(G_OMD + 2) = *b / devh();
  AM(G_OMD + 3) = 1 - *t / devh();
  zzfigz_();
  AM(G_NEW) = used;
}

void quomiz_(float *b, float *l, float *t, float *r) {
  *b = devh() * AM(G_OMD + 2);
  *l = devw() * AM(G_OMD);
  *t = devh() * (1 - AM(G_OMD + 3));
  *r = devw() * (1 - AM(G_OMD + 1));
}

void quomaz_(float *b, float *l, float *t, float *r) {
  quomiz_(b, l, t, r);
  float L = outer_line();
  *b /= L, *l /= L, *t /= L, *r /= L;
}

/* Enters (flag non-zero) or leaves outer-margin mode; user coordinates carry on into the margins. */
void spomoz_(const f_int *flag) {
  if (*flag != 0) {
    if (AM(G_OMO) >= 0.5f) return;
    omode.isnew = AM(G_NEW);
    for (int i = 0; i < 4; i++) {
      omode.plt[i] = AM(G_PLT + i);
      omode.fig[i] = AM(G_FIG + i);
      omode.usr[i] = AM(G_USR + i);
    }
    float ext[4];
    for (int a = 0; a < 2; a++) {
      float f1 = AM(G_FIG + 2 * a), f2 = AM(G_FIG + 2 * a + 1);
      float P1 = f1 + (f2 - f1) * AM(G_PLT + 2 * a), P2 = f1 + (f2 - f1) * AM(G_PLT + 2 * a + 1);
      float u1 = AM(G_USR + 2 * a), u2 = AM(G_USR + 2 * a + 1);
      float k = (u2 - u1) / (P2 - P1);
      ext[2 * a] = u1 + (AM(G_OMD + 2 * a) - P1) * k;
      ext[2 * a + 1] = u2 + (AM(G_OMD + 2 * a + 1) - P2) * k;
    }
    const float z = 0, o = 1;
    spfigz_(&z, &o, &z, &o);
    for (int i = 0; i < 4; i++) AM(G_PLT + i) = AM(G_OMD + i);
    zscalz_();
    grz::set_usr(ext[0], ext[1], ext[2], ext[3]);
    AM(G_OMO) = 1;
  } else {
    if (AM(G_OMO) < 0.5f) return;
    AM(G_NEW) = omode.isnew;
    spfigz_(&omode.fig[0], &omode.fig[1], &omode.fig[2], &omode.fig[3]);
    for (int i = 0; i < 4; i++) AM(G_PLT + i) = omode.plt[i];
    zscalz_();
    grz::set_usr(omode.usr[0], omode.usr[1], omode.usr[2], omode.usr[3]);
    AM(G_OMO) = 0;
  }
}
