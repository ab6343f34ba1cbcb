/*
 * sabl.h — shared pieces of the seasonal adjustment procedure: the status
 * word, the message routine, and the prototypes of the routines the stages
 * call one another through.  Series are 4-byte reals, counts 8-byte
 * integers, every argument by reference; arrays are 1-based in comments.
 */
#ifndef VOREL_STATS_CLASSIC_SABL_H
#define VOREL_STATS_CLASSIC_SABL_H

#include <vector>

#include "core/s_types.h"

/* The status word: 0 fine, 1 an input was changed, 2 fatal, 3 the procedure
   goes on with a changed course (no revisions, power reset to 1). */
extern "C" __attribute__((visibility("default"))) f_int errcm_;

/* Messages, power transformation (sablmsg.cpp). */
S_EXPORT void ewrt_(f_int *code);
S_EXPORT void ptr_(float *x, f_int *n, float *power, float *y);
S_EXPORT void ptri_(float *y, f_int *n, float *power, float *x);

/* Weighted local smoothers (sablsmooth.cpp). */
S_EXPORT void dwls_(float *x, f_int *n, f_int *wlen, float *bw, f_int *t1, f_int *t2, f_int *rob,
                    float *rho, float *guard, f_int *lin, float *y);
S_EXPORT void linew_(float *p, float *w, f_int *m, float *t, float *v);
S_EXPORT void dwmm_(float *x, f_int *n, f_int *wlen, float *bw, f_int *ends, float *y);
S_EXPORT float segl_(float *x, f_int *n, f_int *m, float *bw, f_int *t);
S_EXPORT float athaf_(float *x, float *w, f_int *order, float *half, f_int *m);

/* Decomposition (sabldcom.cpp). */
S_EXPORT void dcom_(float *x, f_int *n, f_int *np, f_int *nt, f_int *ns, f_int *nit, float *trend,
                    float *seas, float *irreg, float *wt);
S_EXPORT void dpse_(float *seas, f_int *n, f_int *np, f_int *ns, float *proj);
S_EXPORT void drwt_(float *a, f_int *n, f_int *w, float *bw, float *rw);
S_EXPORT void dmm_(float *x, f_int *n, f_int *span, float *y);
S_EXPORT void dma_(float *x, f_int *n, f_int *span, float *y);

/* Choice of power (sablpow.cpp). */
S_EXPORT void pfit_(float *x, f_int *n, f_int *np, float *powers, f_int *npow, float *tstat,
                    float *power);
S_EXPORT void mmidn_(float *d, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *np,
                     f_int *count, float *mid);
S_EXPORT void prreg_(float *x, float *y, f_int *m, float *t);

/* Calendar adjustment (sablcal.cpp). */
S_EXPORT void sablc_(float *xt, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *nt, f_int *ns,
                     float *power, float *ignored, float *calc, float *xc);
S_EXPORT void cfit_(float *xt, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *easter,
                    float *hol, f_int *nt, f_int *ns, float *power, float *coef, float *stat,
                    float *fit, float *res);
S_EXPORT void ccom_(float *coef, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *easter,
                    float *hol, float *power, float *calc);
S_EXPORT void cday_(f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *easter, float *hol,
                    float *power, float *x, f_int *ldx);
S_EXPORT void cmp_(float *rc, float *irr, float *wt, f_int *n, f_int *nt, f_int *ns);
S_EXPORT void crreg_(float *x, float *y, f_int *m, f_int *ldx, f_int *p, f_int *nhub, f_int *nbis,
                     float *khub, float *kbis, float *b, float *stat, float *w, float *r);
S_EXPORT f_int mdow_(f_int *year, f_int *month, f_int *day);
S_EXPORT f_int mleap_(f_int *year);

/* Driver and revisions (sabl.cpp). */
S_EXPORT void sabl_(float *x, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *n, f_int *np,
                    f_int *nrev, float *powers, f_int *npow, f_int *cal, f_int *nt, f_int *ns,
                    f_int *rev, float *power, float *tstat, float *xm, float *xt, float *trend,
                    float *calc, float *seas, float *irreg, float *adj, float *wt, float *revs);
S_EXPORT void sablm_(float *x, f_int *p1, f_int *y1, f_int *p2, f_int *y2, float *xm);
S_EXPORT void sabld_(float *x, f_int *n, f_int *np, f_int *nt, f_int *ns, float *trend,
                     float *seas, float *irreg, float *adj, float *wt);
S_EXPORT void sablp_(float *x, f_int *n, f_int *np, f_int *code, float *power0, float *ignored,
                     float *power, float *xt);
S_EXPORT void sablr_(float *xc, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *np, f_int *nt,
                     f_int *ns, float *power, f_int *flag, float *revs);
S_EXPORT void rgo_(f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *np, f_int *rp, f_int *ry);
S_EXPORT void rev_(float *xc, f_int *p1, f_int *y1, f_int *p2, f_int *y2, f_int *np, f_int *nt,
                   f_int *ns, float *power, f_int *ry, f_int *flag, float *revs);

namespace vsabl {
constexpr float kTiny = 1.880791e-37f;  // 2^-122
/* Prints message CODE (fatal codes end the call). */
void msg(f_int code);
/* Window weights of length m. */
std::vector<float> bis(f_int m);
/* Phase subseries helpers: the values k, k+np, ... of x (length n). */
std::vector<float> phase_of(const float *x, f_int n, f_int k, f_int np);
void phase_in(const std::vector<float> &v, float *x, f_int k, f_int np);
/* Smooths x (length n) at targets t1..t2 with window w (bisquare weights). */
void smooth(const float *x, f_int n, f_int w, f_int t1, f_int t2, float *y, const float *rho = nullptr,
            const float *guard = nullptr, f_int lin = 1);
}  // namespace vsabl

#endif
