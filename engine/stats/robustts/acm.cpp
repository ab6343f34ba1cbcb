/*
 * acm.cpp — the approximate-conditional-mean (ACM) robust filter for an
 * autoregression of order p observed with additive noise and outliers,
 * the extraction of the cleaned series from its states, the least-squares
 * refit of the autoregression on a cleaned series, the fixed-interval
 * smoother over the stored states, and the average of a forward and a
 * backward filter.
 *
 * The state is the lag vector (y_t, ..., y_{t-p+1}) with the companion
 * transition matrix.  Each prediction residual is standardised and passed
 * through the two-part redescending psi (code 1), so an outlying
 * observation moves the state little or not at all; the covariance update
 * is weighted by psi(r)/r or psi'(r).  States are kept per time point as
 * columns, covariances in packed symmetric form.  Single precision with
 * products summed in double (kernels.cpp); all storage is the caller's.
 */
#include <cmath>
#include <cstdio>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"
#include "stats/robustts/robustts.h"

namespace {
// A negative variance below -0.001 is a defect of the computation: report it and abort.
void variance_defect(const char *word, long i1, long i2, bool two, float value) {
  char line[128];
  const int k = two ? std::snprintf(line, sizeof line, "%s %ld %ld %g", word, i1, i2, (double)value)
                    : std::snprintf(line, sizeof line, "%s %ld %g", word, i1, (double)value);
  const f_int out = 1, err = 2, len = k;
  ptline_(&out, line, &len, (f_charlen)k);
  const char *msg = "Error: possible code problems---get help";
  const f_int mlen = (f_int)std::strlen(msg);
  ptline_(&err, msg, &mlen, (f_charlen)mlen);
  zzabt_();
}

// The square root of |v|, after the check of a negative value; v is rewritten as |v|.
float checked_root(float *v, const char *word, long i1, long i2, bool two) {
  if (*v < -0.001f) variance_defect(word, i1, i2, two, *v);
  if (*v < 0) *v = -*v;
  return std::sqrt(*v);
}

// Packed position of diagonal element k (1-based) of a column: the diagonal comes first.
inline long diag(long k) { return k - 1; }
}  // namespace

// The robust filter over the whole series, keeping states and both covariances per time point.
void acmflt_(float *x, f_int *n_, float *ar, f_int *p_, f_int *ldp_, float *chat, float *si2, float *s02, float *a,
             float *b, f_int *psiovw, float *rm, float *za, float *zb, float *zv, float *zw, float *phim,
             float *xhats, float *phat, float *mhat) {
  const f_int n = *n_, p = *p_, ldp = *ldp_;
  f_int one = 1, code = 1;
  for (f_int i = 0; i < p; i++) zw[i] = 0;
  for (f_int i = 0; i < p * p; i++) {
    zb[i] = chat[i];
    phim[i] = 0;
  }
  for (f_int j = 0; j < p; j++) phim[j * p] = ar[j];
  for (f_int i = 1; i < p; i++) phim[i + (i - 1) * p] = 1;
  for (f_int t = 0; t < n; t++) {
    axb_(za, phim, zb, p_, p_, p_);
    axbt_(rm, za, phim, p_, p_, p_);
    rm[0] += *si2;
    putsym_(rm, p_, mhat + t * ldp);
    axb_(zv, phim, zw, p_, p_, &one);
    const float s = std::sqrt(*s02 + rm[0]);
    float r = (x[t] - zv[0]) / s;
    float g = psi_(&r, a, b, &code) / s;
    apbc_(zw, zv, &g, rm, p_, &one);
    for (f_int i = 0; i < p; i++) xhats[i + t * p] = zw[i];
    axbt_(za, rm, rm, p_, &one, p_);
    float w;
    if (r == 0) w = 1 / s;
    else if (*psiovw) w = g / r;
    else w = psiprm_(&r, a, b, &code) / s;
    w = -(w / s);
    apbc_(zb, rm, &w, za, p_, p_);
    putsym_(zb, p_, phat + t * ldp);
  }
}

// The cleaned series and its scale from the filter's states and covariances.
void acmfsv_(float *xhats, f_int *p_, f_int *n_, float *phat, float *mhat, f_int *ldp_, float *s02, f_int *bottom,
             f_int *saves1, float *filt, float *st) {
  const f_int n = *n_, p = *p_, ldp = *ldp_;
  if (!*bottom) {
    for (f_int t = 1; t <= n; t++) {
      filt[t - 1] = xhats[(t - 1) * p];
      st[t - 1] = checked_root(&phat[(t - 1) * ldp + diag(1)], "phat", t, 0, false);
    }
  } else {
    f_int k = p;
    for (f_int t = 1; t <= n; t++) {
      const f_int tau = t + k - 1;
      filt[t - 1] = xhats[(k - 1) + (tau - 1) * p];
      st[t - 1] = checked_root(&phat[(tau - 1) * ldp + diag(k)], "phat", k, tau, true);
      if (t > n - p) k--;
    }
  }
  if (*saves1) {
    for (f_int t = 1; t <= n; t++) {
      float v = mhat[(t - 1) * ldp] + *s02;
      st[t - 1] = checked_root(&v, "mhat+v0", t, 0, false);
    }
  }
}

// Least-squares refit of the autoregression on a cleaned series; chat the Toeplitz autocovariances.
void nlsest_(float *y, f_int *n_, float *r, f_int *p_, float *xmat, double *xd, f_int *ipvt, double *norms,
             double *diagv, double *yd, f_int *ierr, float *ar, float *chat, float *si2) {
  *ierr = -1;
  const f_int n = *n_, p = *p_;
  if (p <= 0 || p >= n) return;
  f_int m = n - p, minus = -1, zero = 0;
  for (f_int i = 1; i <= m; i++) grcopy_(&y[i + p - 2], &minus, &xmat[i - 1], &m, p_);
  wls_(&m, p_, xmat, y + p, &zero, r, xd, ipvt, norms, diagv, yd, ierr, ar, r);
  if (*ierr != 0) return;
  *si2 = dotv_(r, &m, r) / (float)m;
  for (f_int k = 0; k < p; k++) {
    f_int len = n - k;
    chat[k] = dotv_(y, &len, y + k) / (float)n;
  }
  for (f_int j = 1; j < p; j++)
    for (f_int i = 0; i < p; i++) chat[i + j * p] = chat[(i > j ? i - j : j - i)];
}

// Fixed-interval smoother over the filter's stored states and covariances.
void acmsmo_(float *phim, f_int *p_, float *xhats, f_int *n_, float *phat, float *mhat, f_int *ldp_, f_int *savesd,
             float *rm, float *za, float *zb, float *rminv, float *pw, float *pn, float *xhatn, float *zv, float *zw,
             float *xqr, f_int *pivot, float *sum, float *alpha, float *yy, f_int *ierr, float *smo, float *st) {
  const f_int n = *n_, p = *p_, ldp = *ldp_;
  f_int one = 1;
  double *xd = reinterpret_cast<double *>(xqr), *sd = reinterpret_cast<double *>(sum),
         *ad = reinterpret_cast<double *>(alpha), *yd = reinterpret_cast<double *>(yy);
  for (f_int i = 0; i < p; i++) xhatn[i] = xhats[i + (n - 1) * p];
  smo[n - 1] = xhatn[0];
  if (*savesd) {
    getsym_(pn, p_, phat + (n - 1) * ldp);
    st[n - 1] = std::sqrt(pn[0]);
  }
  for (f_int t = n - 1; t >= 1; t--) {
    float *xt = xhats + (t - 1) * p;
    getsym_(rm, p_, mhat + t * ldp);
    ihouse_(rm, p_, xd, pivot, sd, ad, yd, ierr, rminv);
    if (*ierr != 0) return;
    getsym_(pw, p_, phat + (t - 1) * ldp);
    axbt_(zb, pw, phim, p_, p_, p_);
    axb_(za, zb, rminv, p_, p_, p_);
    axb_(zv, phim, xt, p_, p_, &one);
    amb_(zw, xhatn, zv, p_, &one);
    axb_(zv, za, zw, p_, p_, &one);
    apb_(xhatn, xt, zv, p_, &one);
    smo[t - 1] = xhatn[0];
    if (*savesd) {
      amb_(zb, pn, rm, p_, p_);
      axbt_(pn, zb, za, p_, p_, p_);
      axb_(zb, za, pn, p_, p_, p_);
      apb_(pn, pw, zb, p_, p_);
      st[t - 1] = std::sqrt(pn[0]);
    }
  }
}

// Inverse-variance average of a forward and a backward robust filter.
void acmave_(float *x, f_int *n_, float *ar, f_int *p_, f_int *ldp_, float *chat, float *si2, float *s02, float *a,
             float *b, f_int *psiovw, float *rm, float *za, float *zb, float *zv, float *zw, float *phim,
             float *xhats, float *phat, float *mhat, float *smo, float *st) {
  const f_int n = *n_, p = *p_, ldp = *ldp_;
  f_int no = 0;
  acmflt_(x, n_, ar, p_, ldp_, chat, si2, s02, a, b, psiovw, rm, za, zb, zv, zw, phim, xhats, phat, mhat);
  acmfsv_(xhats, p_, n_, phat, mhat, ldp_, s02, &no, &no, smo, st);
  rever_(x, n_);
  acmflt_(x, n_, ar, p_, ldp_, chat, si2, s02, a, b, psiovw, rm, za, zb, zv, zw, phim, xhats, phat, mhat);
  rever_(x, n_);
  const float floor = *s02;
  for (f_int t = 1; t <= n; t++) {
    const f_int u = n - t + 1;
    float vf = st[t - 1] * st[t - 1];
    if (!(vf > floor)) vf = floor;
    float vb = phat[(u - 1) * ldp];
    if (!(vb > floor)) vb = floor;
    const float back = xhats[(u - 1) * p];
    if (vf == 0 || vb == 0) {
      // A pass with variance 0 knows the value exactly: take it (both exact: their mean).
      smo[t - 1] = vf == 0 && vb == 0 ? (smo[t - 1] + back) / 2 : (vf == 0 ? smo[t - 1] : back);
      st[t - 1] = 0;
      continue;
    }
    const float v = 1 / (1 / vf + 1 / vb);
    const float fwd = smo[t - 1] / vf;
    smo[t - 1] = (back / vb + fwd) * v;
    st[t - 1] = std::sqrt(v);
  }
}
