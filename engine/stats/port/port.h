/*
 * port.h — the PORT optimisers: reverse-communication minimisers (with and
 * without simple bounds) and NL2SOL nonlinear least squares, their shared
 * work-array layout, kernels, step routines, assessment and updates.
 *
 * Every routine follows Fortran conventions: all arguments by pointer,
 * integers are f_int (64-bit), subscripts in comments are 1-based.  The
 * work arrays IV and V belong to the caller; every routine keeps its state
 * there, so a run can be stopped and resumed at any request.
 */
#ifndef VOREL_STATS_PORT_PORT_H
#define VOREL_STATS_PORT_PORT_H

#include "core/s_types.h"

/* Work arrays and defaults. */
S_EXPORT void divset_(const f_int *alg, f_int *iv, const f_int *liv, const f_int *lv, double *v);
S_EXPORT void dv7dfl_(const f_int *alg1, const f_int *lv, double *v);
S_EXPORT void dparck_(const f_int *alg, const double *d, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, double *v);
S_EXPORT double dr7mdc_(const f_int *k);

/* Vector, triangle and QR kernels. */
S_EXPORT double dd7tpr_(const f_int *p, const double *x, const double *y);
// The second-order term update multiplies two of these norms by its cosine threshold to judge the
// angle between the step and its weight vector; a zero product skips that test.
S_EXPORT double dv2nrm_(const f_int *p, const double *x);
S_EXPORT void dv2axy_(const f_int *p, double *w, const double *a, const double *x, const double *y);
S_EXPORT void dv7cpy_(const f_int *p, double *y, const double *x);
S_EXPORT void dv7scp_(const f_int *p, double *y, const double *s);
S_EXPORT void dv7scl_(const f_int *n, double *x, const double *a, const double *y);
// The sign of K picks the operation: Y(i) * Z(i) for K = 1, Y(i) / Z(i) for K = -1, so Z must have
// no zero entry in the second case.
S_EXPORT void dv7vmp_(const f_int *n, double *x, const double *y, const double *z, const f_int *k);
S_EXPORT void dv7ipr_(const f_int *n, f_int *ip, double *x);
// Rotates X(K)..X(N) left by one place and leaves the entries before K alone: with K = 2, (a, b,
// c, d) becomes (a, c, d, b).
S_EXPORT void dv7shf_(const f_int *n, const f_int *k, double *x);
// Unlike dv7shf_, the sign of K matters: a positive K rotates X(K)..X(N) left by one place, a
// negative K rotates X(-K)..X(N) right, which undoes it.
S_EXPORT void i7shft_(const f_int *n, const f_int *k, f_int *x);
// X becomes the inverse of permutation Y, by X(Y(i)) = i: Y = (2, 3, 1) gives X = (3, 1, 2).
S_EXPORT void i7pnvr_(const f_int *n, f_int *x, const f_int *y);
S_EXPORT void i7copy_(const f_int *p, f_int *y, const f_int *x);
S_EXPORT void ds7ipr_(const f_int *p, f_int *ip, double *h);
// S is the lower triangle packed by rows, with S(i, j), i >= j, at i(i-1)/2 + j, so S(3, 2) is the
// fifth value. Each stored off-diagonal entry has to count for both halves of the product.
S_EXPORT void ds7lvm_(const f_int *p, double *y, const double *s, const double *x);
// Solves L X = Y by forward substitution, so every diagonal entry of L must be nonzero. The secant
// update uses it to get L^-1 Y without forming an inverse.
S_EXPORT void dl7ivm_(const f_int *n, double *x, const double *l, const double *y);
// Solves L' X = Y by back substitution. Applied to the result of dl7ivm_ it completes the solution
// of (L L') X = Y.
S_EXPORT void dl7itv_(const f_int *n, double *x, const double *l, const double *y);
// Multiplies by the transpose, X = L' Y. The secant update relies on this form: with W = L' S, the
// product W'W equals S' (L L') S, the model's curvature along the step.
S_EXPORT void dl7tvm_(const f_int *n, double *x, const double *l, const double *y);
S_EXPORT void dl7vml_(const f_int *n, double *x, const double *l, const double *y);
S_EXPORT void dl7sqr_(const f_int *n, double *a, const double *l);
// The order of the factors differs from dl7sqr_: this forms L' L, that one L L'. For L with rows
// (2) and (1, 3), the packed result here is 5, 3, 9, while dl7sqr_ gives 4, 2, 10.
S_EXPORT void dl7tsq_(const f_int *n, double *a, const double *l);
S_EXPORT void dl7nvr_(const f_int *n, double *lin, const double *l);
// Computes rows N1..N of the Cholesky factor of A, so rows before N1 must already be in L. IRC is
// 0 on success, otherwise the order of the leading block found not positive definite: packed A =
// 1, 2, 1 leaves 1 - 4 = -3 under the second root and gives IRC = 2.
S_EXPORT void dl7srt_(const f_int *n1, const f_int *n, double *l, const double *a, f_int *irc);
S_EXPORT double dl7svn_(const f_int *p, const double *l, double *x, double *y);
S_EXPORT double dl7svx_(const f_int *p, const double *l, double *x, double *y);
S_EXPORT void dr7tvm_(const f_int *n, const f_int *p, double *y, const double *d, const double *u, const double *x);
S_EXPORT void dq7rad_(const f_int *n, const f_int *nn, const f_int *p, double *qtr, const f_int *qtrset, double *rmat,
                      double *w, const double *y);
S_EXPORT void dq7apl_(const f_int *nn, const f_int *n, const f_int *p, const double *j, double *r, const f_int *ierr);
S_EXPORT void dq7rsh_(const f_int *k, const f_int *p, const f_int *havqtr, double *qtr, double *r, double *w);
S_EXPORT void do7prd_(const f_int *l, const f_int *ls, const f_int *p, double *s, const double *w, const double *y,
                      const double *z);
S_EXPORT void ds7dmp_(const f_int *n, double *x, const double *y, const double *z, const f_int *k);
S_EXPORT void dd7mlp_(const f_int *n, double *x, const double *y, const double *z, const f_int *k);
S_EXPORT void dh2rfg_(double *a, const double *b, double *x, double *y, double *z);
S_EXPORT void dh2rfa_(const f_int *n, double *a, double *b, const double *x, const double *y, const double *z);

/* Step assessment, secant and scale updates. */
S_EXPORT void da7sst_(f_int *iv, const f_int *liv, const f_int *lv, double *v);
// The two maxima are taken separately, so they may come from different components. With D = (1,
// 1), X = (3, 0) and X0 = (1, 0) the result is 2 / 4 = 0.5. D is expected to be nonnegative, since
// the denominator uses it without an absolute value; the result then lies between 0 and 1. A zero
// denominator, as when both points are zero or P is 0, yields 0.
S_EXPORT double drldst_(const f_int *p, const double *d, const double *x, const double *x0);
// Overwrites W with L' S, then compares Y'S with a tenth of W'W. Below that, Y is in effect
// blended with L L' S until its curvature along S is exactly that tenth, which keeps the updated
// matrix positive definite. With W'W = 1 and Y'S = -0.8, theta is 0.9 / 1.8 = 0.5, and the blend
// has curvature 0.5 * -0.8 + 0.5 * 1 = 0.1. S must be nonzero, because both scale factors divide
// by W'W.
S_EXPORT void dw7zbf_(const double *l, const f_int *n, const double *s, double *w, const double *y, double *z);
// Takes the W and Z that dw7zbf_ leaves and changes neither. BETA, GAMMA and LAMBDA are accepted
// but not touched, as the rotations live in storage kept per thread. Rows are negated where needed
// so that the diagonal of LPLUS is not negative: for N = 1, L = 2, Z = 0.5, W = -4 the sum 2 - 4 =
// -2 is stored as 2. N below 1 returns with LPLUS untouched.
S_EXPORT void dl7upd_(double *beta, double *gamma, const double *l, double *lambda, double *lplus, const f_int *n,
                      double *w, double *z);
// When WSCALE is 1, the new A maps STEP exactly to Y. With P = 1, A = 2, SIZE = 1, STEP = 1,
// WCHMTD = 1 and Y = 5, U becomes 1.5 and A becomes 2 + 1.5 + 1.5 = 5. WSCALE falls below 1 when
// the cosine between STEP and WCHMTD is under COSMIN: a cosine of 0.1 against 0.5 gives 0.2. If
// they are orthogonal, W is zero and A is only multiplied by SIZE. U and W are overwritten.
S_EXPORT void ds7lup_(double *a, const double *cosmin, const f_int *p, const double *size, const double *step,
                      double *u, double *w, const double *wchmtd, double *wscale, const double *y);
// Leaves D alone unless IV(16) is 1 or IV(31) is not positive. V(41) limits how fast a scale may
// shrink: with V(41) = 0.6, an old scale of 10 and a diagonal of 16 or -16, the new one is max(6,
// 4) = 6. IV(59) locates N floors followed by N replacement values; a scale under its floor
// becomes the larger of the two.
S_EXPORT void dd7dup_(double *d, const double *hdiag, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
                      double *v);
// Call once per block of NN rows. A positive IV(66) starts a pass: it is negated and the P running
// maxima it locates are cleared, so the negative sign means accumulation is under way. D changes
// only on the call where N2 reaches N. IV(66) stays negative afterwards, so a fresh pass needs it
// made positive again. Unlike dd7dup_, the floor is applied before the shrink limit. When IV(62)
// is positive, the square roots of positive diagonal entries of the packed matrix there also
// compete for the maximum.
S_EXPORT void dd7upd_(double *d, const double *dr, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
                      const f_int *nd, const f_int *nn, const f_int *n2, const f_int *p, double *v);

/* Trust-region steps. */
S_EXPORT void dd7dog_(const double *dig, const f_int *lv, const f_int *n, const double *nwtstp, double *step,
                      double *v);
S_EXPORT void dg7qts_(const double *d, const double *dig, double *dihdi, f_int *ka, double *l, const f_int *p,
                      double *step, double *v, double *w);
S_EXPORT void dd7dgb_(const double *b, const double *d, double *dig, double *dst, const double *g, f_int *ipiv,
                      f_int *ka, double *l, const f_int *lv, const f_int *p, f_int *pc, double *nwtst, double *step,
                      double *td, double *tg, double *v, double *w, const double *x0);
S_EXPORT void dg7qsb_(const double *b, const double *d, double *dihdi, const double *g, f_int *ipiv, f_int *ipiv1,
                      f_int *ipiv2, f_int *ka, double *l, const f_int *lv, const f_int *p, const f_int *p0, f_int *pc,
                      double *step, double *td, double *tg, double *v, double *w, double *x, const double *x0);
S_EXPORT void dl7mst_(const double *d, const double *g, const f_int *ierr, const f_int *ipivot, f_int *ka,
                      const f_int *p, const double *qtr, const double *r, double *step, double *v, double *w);
S_EXPORT void dl7msb_(const double *b, const double *d, const double *g, const f_int *ierr, f_int *ipiv, f_int *ipiv1,
                      f_int *ipiv2, f_int *ka, double *lmat, const f_int *lv, const f_int *p, const f_int *p0,
                      f_int *pc, double *qtr, double *rmat, double *step, double *td, double *tg, double *v,
                      double *w, double *wlm, double *x, const double *x0);

/* Finite differences. */
S_EXPORT void ds7grd_(const double *alpha, const double *d, const double *eta0, double *fx, double *g, f_int *irc,
                      const f_int *n, double *w, double *x);
S_EXPORT void ds3grd_(const double *alpha, const double *b, const double *d, const double *eta0, double *fx,
                      double *g, f_int *irc, const f_int *n, double *w, double *x);
S_EXPORT void df7hes_(const double *d, double *g, f_int *irt, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *p, double *v, double *x);
S_EXPORT void df7dhb_(const double *b, const double *d, double *g, f_int *irt, f_int *iv, const f_int *liv,
                      const f_int *lv, const f_int *p, double *v, double *x);

/* General minimisers, unconstrained and bounded. */
S_EXPORT void drmng_(double *d, double *fx, double *g, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
                     double *v, double *x);
S_EXPORT void drmnf_(double *d, double *fx, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n, double *v,
                     double *x);
// H is a packed lower triangle, so LH must be at least N(N+1)/2, for example 10 for N = 4.
S_EXPORT void drmnh_(double *d, double *fx, double *g, double *h, f_int *iv, const f_int *lh, const f_int *liv,
                     const f_int *lv, const f_int *n, double *v, double *x);
S_EXPORT void drmngb_(const double *b, double *d, double *fx, double *g, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, double *v, double *x);
S_EXPORT void drmnfb_(const double *b, double *d, double *fx, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, double *v, double *x);
S_EXPORT void drmnhb_(const double *b, double *d, double *fx, double *g, double *h, f_int *iv, const f_int *lh,
                      const f_int *liv, const f_int *lv, const f_int *n, double *v, double *x);

/* NL2SOL. */
S_EXPORT void dg7lit_(double *d, double *g, f_int *iv, const f_int *liv, const f_int *lv, const f_int *p,
                      const f_int *ps, double *v, double *x, double *y);
S_EXPORT void dg7itb_(const double *b, double *d, double *g, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *p, const f_int *ps, double *v, double *x, double *y);
S_EXPORT void drn2gb_(const double *b, double *d, double *dr, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, const f_int *nd, f_int *n1, f_int *n2, const f_int *p, double *r, double *rd,
                      double *v, double *x);
S_EXPORT void drn2fb_(const double *b, double *d, double *dr, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, const f_int *nd, f_int *n1, f_int *n2, const f_int *p, double *r, double *rd,
                      double *v, double *x, f_int *jcol);
S_EXPORT void dn2lrd_(const double *dr, f_int *iv, const double *l, const f_int *lh, const f_int *liv,
                      const f_int *lv, const f_int *nd, const f_int *nn, const f_int *p, const double *r, double *rd,
                      double *v);

/* S-callable wrappers. */
S_EXPORT void mnb0_(const f_int *p, double *x, double *d, const double *b, double *fx, const f_int *liv, f_int *iv,
                    const f_int *lv, double *v);
S_EXPORT void mnb1_(const f_int *n, double *x, double *d, const double *b, double *fx, double *g, const f_int *liv,
                    f_int *iv, const f_int *lv, double *v);
S_EXPORT void mnb2_(const f_int *n, double *x, double *d, const double *b, double *fx, double *g, const f_int *lh,
                    double *h, const f_int *liv, f_int *iv, const f_int *lv, double *v);
S_EXPORT void n2b1_(const f_int *p, double *x, double *d, const double *b, const f_int *n, double *r, double *dr,
                    double *rd, const f_int *liv, f_int *iv, const f_int *lv, double *v);
S_EXPORT void n2b0_(const f_int *p, double *x, double *d, const double *b, const f_int *n, double *r, double *dr,
                    double *rd, const f_int *liv, f_int *iv, const f_int *lv, double *v, f_int *jcol);

/* Callback drivers (objective routines in the PORT calling convention). */
typedef void (*port_calcf)(const f_int *n, double *x, f_int *nf, double *f, f_int *uiparm, double *urparm,
                           void (*ufparm)());
// Fills gradient and Hessian in one call, unlike port_calcf, whose single output F also has to
// serve for gradients. By PORT convention a routine sets NF to 0 to report that it cannot evaluate
// at X.
typedef void (*port_calcgh)(const f_int *n, double *x, f_int *nf, double *g, double *h, f_int *uiparm,
                            double *urparm, void (*ufparm)());
// CALCF and CALCG share one type, so the compiler cannot catch them being swapped: CALCF writes
// one value through F, while CALCG writes N gradient entries through the same parameter.
S_EXPORT void dmng_(const f_int *n, double *d, double *x, port_calcf calcf, port_calcf calcg, f_int *iv,
                    const f_int *liv, const f_int *lv, double *v, f_int *uiparm, double *urparm, void (*ufparm)());
S_EXPORT void dmnf_(const f_int *n, double *d, double *x, port_calcf calcf, f_int *iv, const f_int *liv,
                    const f_int *lv, double *v, f_int *uiparm, double *urparm, void (*ufparm)());
S_EXPORT void msrmng_(double *d, double *fx, double *g, f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, double *v, double *x);
S_EXPORT void msrmnf_(double *d, double *fx, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
                      double *v, double *x);
S_EXPORT void msrmnh_(double *d, double *fx, double *g, double *h, f_int *iv, const f_int *lh, const f_int *liv,
                      const f_int *lv, const f_int *n, double *v, double *x);
S_EXPORT void msmnf_(const f_int *n, double *d, double *x, port_calcf calcf, f_int *iv, const f_int *liv,
                     const f_int *lv, double *v, f_int *uiparm, double *urparm, void (*ufparm)());
S_EXPORT void msmng_(const f_int *n, double *d, double *x, port_calcf calcf, port_calcf calcg, f_int *iv,
                     const f_int *liv, const f_int *lv, double *v, f_int *uiparm, double *urparm,
                     void (*ufparm)());
S_EXPORT void msmnh_(const f_int *n, double *d, double *x, port_calcf calcf, port_calcgh calcgh, f_int *iv,
                     const f_int *liv, const f_int *lv, double *v, f_int *uiparm, double *urparm,
                     void (*ufparm)());
S_EXPORT void mcalcx_(port_calcf routine, const f_int *n, double *x, f_int *nf, double *f, f_int *uiparm,
                      double *urparm, void (*ufparm)());
S_EXPORT void mcalcy_(port_calcgh routine, const f_int *n, double *x, f_int *nf, double *g, double *h,
                      f_int *uiparm, double *urparm, void (*ufparm)());

/* The trace hook of the model minimisation (does nothing unless tracing). */
S_EXPORT void mstrac_(const double *d, const double *g, const f_int *iv, const f_int *liv, const f_int *lv,
                      const f_int *n, const double *v, const double *x);

namespace port {
/* Trace hook used by the traced drivers; null means none. */
using TraceHook = void (*)(const double *d, const double *g, const f_int *iv, const f_int *liv, const f_int *lv,
                           const f_int *n, const double *v, const double *x);
}  // namespace port

#endif
