/*
 * grz.h — the GR-Z plotting layer: device-independent regions, scaling,
 * clipping, software primitives, text, axes, hatching, figures and contours.
 *
 * Every routine follows the Fortran convention (lower-case name ending in an
 * underscore, every argument by reference, integers 64-bit, reals single
 * precision, hidden character lengths last).  The layer keeps its state in
 * the current device's parameter block bgrp_ (slots numbered from 1; AM(i)
 * below) and draws through the device layer's primitives (graphics.h), which
 * each program the layer is built into provides.
 */
#ifndef VOREL_GRAPHICS_GRZ_H
#define VOREL_GRAPHICS_GRZ_H

#include <functional>

#include "core/s_types.h"
#include "graphics/device/device.h"
#include "graphics/device/graphics.h"

/* The parameter block of the current device (device.h): slot n is AM(n). */
#define AM(i) (bgrp_[(i) - 1])

/* Slot numbers the layer uses by name. */
enum {
  G_KIND = 1, G_PENX = 6, G_PENY = 7, G_LTY = 8, G_LWD = 9, G_COL = 10, G_CTY = 11, G_SRT = 14,
  G_PCH = 15, G_ASK = 16, G_SCALED = 17, G_CEX = 18, G_CHW = 20, G_CHH = 21, G_DX1 = 22, G_DX2 = 23,
  G_DY1 = 24, G_DY2 = 25, G_CFX = 26, G_CFY = 27, G_RASX = 28, G_RASY = 29, G_DEVCODE = 30, G_CROT = 31,
  G_CLIP = 32, G_TRANS = 36, G_PLT = 40, G_FIG = 44, G_CRT = 48, G_FRM = 49, G_MAI = 50, G_MEX = 54,
  G_PIN = 55, G_LAB = 57, G_BLK = 60, G_USR = 61, G_XPD = 65, G_TCK = 66, G_CXY = 67, G_CSM = 69,
  G_RSZ = 70, G_1EM = 72, G_CIN = 74, G_UIN = 76, G_FONT = 79, G_MFG = 80, G_CFR = 84, G_NCP = 86,
  G_CSC = 89, G_OMD = 90, G_SMO = 94, G_ERR = 96, G_PTY = 97, G_DIN = 98, G_ADJ = 100, G_XAXT = 102,
  G_XAXS = 103, G_XAXP = 104, G_YAXT = 107, G_YAXS = 108, G_YAXP = 109, G_MGP = 112, G_LAS = 115,
  G_TSP = 116, G_BTY = 119, G_OMO = 120, G_NEW = 121, G_FTY = 122, G_FIN = 123, G_MKH = 128, G_ACC = 130,
  G_EXP = 131
};

/* ---- device primitives: the device layer's drawing entry points ---- */
extern "C" {
/* Ends the current routine with an engine error (the message line is already out). */
S_EXPORT [[noreturn]] void zzabt_(void);
}

/* ---- the layer ---- */
extern "C" {
/* defaults (state.cpp) */
S_EXPORT void defltz_(void);
S_EXPORT void tracez_(const f_int *k);

/* regions (regions.cpp) */
S_EXPORT void zzfigz_(void);
S_EXPORT void zzpltz_(void);
S_EXPORT void spfigz_(const float *x1, const float *x2, const float *y1, const float *y2);
S_EXPORT void drfigz_(const float *x1, const float *x2, const float *y1, const float *y2);
S_EXPORT void infigz_(const float *w, const float *h);
S_EXPORT void inmfgz_(const f_int *row, const f_int *col, const f_int *rows, const f_int *cols, const float *w,
                      const float *h);
S_EXPORT void mxmfgz_(const f_int *row, const f_int *col, const f_int *rows, const f_int *cols);
S_EXPORT void mfrowz_(const f_int *rows, const f_int *cols);
S_EXPORT void mfcolz_(const f_int *rows, const f_int *cols);
S_EXPORT void nextz_(void);
S_EXPORT void setmf_(const f_int *n, const float *aspect, const f_int *m, f_int *rows, f_int *cols,
                     const f_int *byrows);
S_EXPORT void rsetmf_(void);
S_EXPORT void spptyz_(const char *type, f_charlen len);
S_EXPORT void drpltz_(const float *x1, const float *x2, const float *y1, const float *y2);
S_EXPORT void inpltz_(const float *w, const float *h);
S_EXPORT void arpltz_(const float *ratio);
S_EXPORT void mxpltz_(void);
S_EXPORT void setscr_(const float *scr, const f_int *n);
S_EXPORT void spmarz_(const float *b, const float *l, const float *t, const float *r);
S_EXPORT void spmexz_(const float *v);
S_EXPORT void spomaz_(const float *b, const float *l, const float *t, const float *r);
S_EXPORT void spomiz_(const float *b, const float *l, const float *t, const float *r);
S_EXPORT void quomaz_(float *b, float *l, float *t, float *r);
S_EXPORT void quomiz_(float *b, float *l, float *t, float *r);
S_EXPORT void spomoz_(const f_int *flag);
S_EXPORT void spcexz_(const float *cex);
S_EXPORT void spcsiz_(const float *height);
S_EXPORT void zcsizz_(void);
S_EXPORT void zrdszz_(void);
S_EXPORT void zzcsmz_(const f_int *flag);

/* scaling and clipping (scale.cpp) */
S_EXPORT void zscalz_(void);
S_EXPORT void escalz_(f_int *kind, float *x1, float *x2, float *y1, float *y2, float *ax, float *bx, float *ay,
                      float *by);
S_EXPORT void zutomz_(const float *v, f_int *side, float *line);
S_EXPORT void zmtouz_(const f_int *side, const float *line, float *v);
S_EXPORT void zdistz_(const float *lo, const float *hi, const f_int *n, float *step);
S_EXPORT void zulimz_(const float *lo, const float *hi, const float *step, float *lo2, float *hi2, f_int *count);
S_EXPORT void zuintz_(float *lo, float *hi, f_int *n, float *step);
S_EXPORT void zdistz8_(const double *lo, const double *hi, const f_int *n, double *step);
S_EXPORT void zulimz8_(const double *lo, const double *hi, const double *step, double *lo2, double *hi2,
                       f_int *count);
S_EXPORT void zuintz8_(double *lo, double *hi, f_int *n, double *step);
S_EXPORT void logtrn_(float *v, const f_int *n);
S_EXPORT void lclipz_(const float *x, const float *y, const float *bx, const float *by, float *ox, float *oy,
                      f_int *code);
S_EXPORT void zobdsz_(const char *name, const float *x, const float *y, f_charlen len);
S_EXPORT void ztobdz_(const char *text, const f_int *n, const float *x, const float *y, f_charlen len);

/* software primitives and markers (soft.cpp) */
S_EXPORT void bpntsz_(const float *x, const float *y, const f_int *n);
S_EXPORT void blinsz_(const float *x, const float *y, const f_int *n);
S_EXPORT void bsegsz_(const float *x0, const float *y0, const float *x1, const float *y1, const f_int *n);
S_EXPORT void bpolyz_(const float *x, const float *y, const f_int *n);
S_EXPORT void brdpnz_(float *x, float *y, f_int *count, f_int *n);
S_EXPORT void bquxyz_(f_int *ix, f_int *iy, f_int *status);
S_EXPORT void blengz_(const char *s, float *w, f_charlen len);
S_EXPORT void bhookz_(const void *, const void *, const void *, const void *, f_int *result);
S_EXPORT void linesz_(const float *x, const float *y, const f_int *n);
S_EXPORT void pointz_(const float *x, const float *y, const f_int *n);
S_EXPORT void polyz_(const float *x, const float *y, const f_int *n);
S_EXPORT void segmtz_(const float *x0, const float *y0, const float *x1, const float *y1, const f_int *n);
S_EXPORT void dmarkz_(const float *x, const float *y, const f_int *n, const f_int *k);
S_EXPORT void dlinez_(const float *x, const float *y, const f_int *n);
S_EXPORT void hdlinz_(const float *x, const float *y, const f_int *n);
S_EXPORT void linesp_(const float *x, const float *y, const f_int *n);
S_EXPORT void crclsz_(const float *x, const float *y, const float *r, const f_int *n);
S_EXPORT void zarowz_(const float *x0, const float *y0, const float *x1, const float *y1, const float *size,
                      const f_int *open, const f_int *relative);

/* hatching (hatch.cpp) */
S_EXPORT void hatch_(const float *x, const float *y, const f_int *n, const float *spacing, const float *angle);
S_EXPORT void hatch2_(const float *x, const float *y, const f_int *m, const float *d, const float *angle,
                      float *wx, float *wy);
S_EXPORT void shadez_(const float *angle, const float *density, const float *x1, const float *x2,
                      const float *y1, const float *y2, const float *x0, const float *y0);
S_EXPORT void solbar_(const float *x1, const float *x2, const float *y1, const float *y2);
/* The closest spacing, in inches, that hatch lines are drawn at on the
 * current device: one raster of the device (the finer of x and y), or a
 * thousandth of an inch where its rasters are coarser.  Lines closer than
 * that fall on the same rasters and show as no more than a fill. */
S_EXPORT float hatch_gap(void);
/* True when a hatching loop should stop: a signal waits for the evaluator
 * (never in a program without one). */
S_EXPORT int hatch_stop(void);
S_EXPORT void bhtchz_(const float *tops, const f_int *rows, const f_int *bars, const float *centres,
                      const float *widths, const f_int *horizontal, const void *ignored, const float *colours,
                      const float *angles, const float *densities);

/* text (text.cpp) */
S_EXPORT void textz_(const float *x, const float *y, const char *s, f_charlen len);
S_EXPORT void textcz_(const float *x, const float *y, const char *s, f_charlen len);
S_EXPORT void textlz_(const float *x, const float *y, const char *s, f_charlen len);
S_EXPORT void textrz_(const float *x, const float *y, const char *s, f_charlen len);
S_EXPORT void gtextz_(const f_int *side, const float *line, const float *at, const char *s, f_charlen len);
S_EXPORT void mtextz_(const f_int *side, const float *line, const char *s, f_charlen len);
S_EXPORT void otextz_(const f_int *side, const float *line, const char *s, f_charlen len);
S_EXPORT void realz_(const float *x, const float *y, const float *v);
S_EXPORT void intz_(const float *x, const float *y, const f_int *v);
S_EXPORT void runhd_(const char *title, const f_int *page, f_charlen len);
S_EXPORT void btextz_(const float *x, const float *y, const char *s, const f_int *n, const float *adj,
                      f_charlen len);
S_EXPORT void zcposz_(float *dx, float *dy, float *w, float *cu, float *su, f_int *rot);
S_EXPORT void zcrlfz_(float *x, float *y, const f_int *k);
S_EXPORT void strarg_(const char *s, char *line, f_int *len, f_int *pos, f_int *more, f_charlen ls,
                      f_charlen ll);
S_EXPORT void eatblz_(char *s, f_charlen len);
S_EXPORT void lenstz_(const char *s, float *w, f_int *m, f_charlen len);
S_EXPORT void zstylz_(const f_int *a, const f_int *b, f_int *style, f_int *kase);
S_EXPORT void legnpz_(const float *x, const float *y, const char *s, const float *adj, f_charlen len);
S_EXPORT void legnhz_(const float *x, const float *y, const char *text, const f_int *n, const float *adj,
                      f_charlen len);

/* axes (axes.cpp) */
S_EXPORT void stdaxz_(const f_int *axis, const char *style, const float *lo, const float *hi, const f_int *n,
                      const f_int *mode, f_charlen len);
S_EXPORT void logaxz_(const f_int *axis, const char *style, const float *lo, const float *hi, const f_int *n,
                      const f_int *mode, f_charlen len);
S_EXPORT void saxisz_(const f_int *side, const f_int *ticks, const f_int *labels);
S_EXPORT void laxisz_(const f_int *side, const f_int *ticks, const f_int *labels);
S_EXPORT void vaxisz_(const f_int *side, const float *labline, const float *axline, const float *at,
                      const float *values, const f_int *labels, const f_int *n, const f_int *width,
                      const f_int *code);
S_EXPORT void vtickz_(const f_int *side, const float *line, const float *at, const f_int *n, const float *tck);
S_EXPORT void xtickz_(const float *x, const f_int *n, const float *y1, const float *y2);
S_EXPORT void ytickz_(const float *y, const f_int *n, const float *x1, const float *x2);
S_EXPORT void setaxz_(const f_int *side, float *labline, float *axline, f_int *width, float *oldadj,
                      float *oldsrt);
S_EXPORT void zlintz_(float *lo, float *hi, const f_int *n, f_int *decades, f_int *per);
S_EXPORT void zffmtz_(char *text, f_charlen len);
S_EXPORT void tsvecz_(float *v, const float *start, const float *end, const float *f, const f_int *n);

/* figures (figures.cpp) */
S_EXPORT void bboxz_(const f_int *n);
S_EXPORT void boxz_(void);
S_EXPORT void bxxfz_(const f_int *nbox, const f_int *k, float *centre, float *half);
S_EXPORT void bxxvz_(const f_int *nbox, const f_int *k, const float *w, const f_int *started, float *centre,
                     float *half);
S_EXPORT void gnarcz_(const float *cx, const float *cy, const float *r, const float *a1, const float *a2,
                      float *X, float *Y, f_int *m);
S_EXPORT void plarcz_(const float *cx, const float *cy, const float *r, const float *a1, const float *a2);
S_EXPORT void hhbrkz_(const float *x, const f_int *n, const f_int *nclass, f_int *nbreaks, float *breaks);
S_EXPORT void hhdonz_(const float *x, const f_int *n, f_int *nclass, float *extra);
S_EXPORT void usabdy_(float *x, float *y, f_int *count, f_int *index);

/* parameters by name (grzset.cpp) */
S_EXPORT f_int grzset_(const f_int *list, const f_int *return_old);
}

/* Helpers shared inside the layer. */
namespace grz {
/* The device layer's entry points take every argument by plain pointer; they do not write
 * through the ones this layer hands over as input. */
template <class T>
T *mut(const T *p) {
  return const_cast<T *>(p);
}
/* Reports through zerrpz_ (a warning unless err is negative). */
void report(const char *routine, const char *message);
/* Device value of user x or y. */
inline float devx(float u) { return AM(G_TRANS) + AM(G_TRANS + 1) * u; }
inline float devy(float u) { return AM(G_TRANS + 2) + AM(G_TRANS + 3) * u; }
/* A device value as a whole raster (plus 0.5, truncated). */
inline f_int whole(float v) { return (f_int)(v + 0.5f); }
/* True when a single value is missing (any NaN). */
inline bool missing(float v) { return v != v; }
float na_real();
/* Sets usr and rescales. */
void set_usr(float x1, float x2, float y1, float y2);
/* Sets xpd to 0 or 1 and rescales. */
void set_xpd(float v);
/* A margin line height in inches. */
float line_height();
/* Joins n/2 buffered segments into polylines (tolerances tx, ty) and hands each to emit. */
void join_segments(const float *X, const float *Y, long n, float tx, float ty,
                   const std::function<void(const float *, const float *, long)> &emit);
}  // namespace grz

#endif
