/*
 * discr.cpp — canonical linear discrimination (discr_): the directions that
 * best separate the group means relative to the within-group spread,
 * scaled so that the pooled within-group variance of each direction's
 * scores is one.
 *
 * The centred data Z are factored Z = QR by Gram-Schmidt; in the Q basis
 * the within-group spread is nearly the identity, so the singular value
 * decomposition of the weighted group means M (column k: sqrt(n_k) times the
 * mean of group k's rows of Q) gives the directions U, taken back to the
 * variables as R^-1 U.  Scratch (Q, Z, R, M) is one block of the work stack.
 *
 * A factorisation whose orthogonalisation gave up would leave the
 * directions wrong; discr_ then releases its scratch and fails with an
 * error line instead of returning them.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"
#include "stats/linalg/eispack.h"
#include "stats/linalg/gram_schmidt.h"
#include "stats/linalg/single_qr.h"

namespace {

/* Q R = Z with the controls of the discriminant set-up. */
void gs_(float *z, f_int *n, f_int *p, float *q, float *r) {
  globl_.sigma = 0.0f;
  globl_.theta = 1.4f;
  globl_.eps = 1.2e-7f;
  qrfact_(n, p, z, q, r);
}

/* M(j, k) = sqrt(n_k) * mean of Q over the rows of group k; then M = U S V'. */
void discro_(float *q, f_int n, f_int p, const f_int *gsize, f_int g, float *v, float *sv,
            float *coef, float *m) {
  f_int start = 0;
  for (f_int k = 0; k < g; ++k) {
    f_int nk = gsize[k];
    for (f_int j = 0; j < p; ++j)
      m[j + k * p] = nk > 0 ? std::sqrt((float)nk) * mean_(q + start + j * n, &nk) : 0.0f;
    start += nk;
  }
  f_int pp = p, gg = g;
  svd_(m, &pp, &gg, coef, &pp, sv, v, &gg);
}

/* Pooled within-group variances of the p columns of z (divisor n - 1). */
void discwv_(const float *z, f_int n, f_int p, const f_int *gsize, f_int g, float *w) {
  for (f_int j = 0; j < p; ++j) {
    double s = 0;
    f_int start = 0;
    for (f_int k = 0; k < g; ++k) {
      f_int nk = gsize[k];
      if (nk > 1) s += (double)(nk - 1) * var_(z + start + j * n, &nk);
      start += nk;
    }
    w[j] = (float)(s / (double)(n - 1));
  }
}

}  // namespace

void discr_(float *x, f_int *n_, f_int *p_, f_int *gsize, f_int *g_, float *v, float *coef,
            float *sv) {
  const s_arg_check check("discr");
  const f_int n = check.size(n_, "n"), p = check.size(p_, "p"), g = check.size(g_, "g");
  check(x, double(n) * p, "x");
  check(gsize, g, "gsize");
  check(v, double(g) * g, "v");
  check(coef, double(p) * p, "coef");
  check(sv, g, "sv");
  {
    double rows = 0;
    for (f_int k = 0; k < g; ++k) {
      if (gsize[k] < 0) S_error("discr: group size %ld is negative", (long)gsize[k]);
      rows += gsize[k];
    }
    if (rows > n) S_error("discr: the group sizes add to %.0f, more than the %ld rows", rows, (long)n);
  }
  const float zero = 0.0f;
  rfill_(&zero, sv, g_);
  f_int total = 0;
  for (f_int k = 0; k < g; ++k) {
    if (gsize[k] < 0) vclassic::fail("Error: discr: Bad input values");
    total += gsize[k];
  }
  if (n < 2 || p < 1 || g < 1 || total != n) vclassic::fail("Error: discr: Bad input values");
  const f_int count = p * (p + 2 * n + g), mode = 3, one = 1;
  float *q = fort_real(jstkgt_(&count, &mode));
  float *z = q + n * p, *r = z + n * p, *m = r + p * p;
  dev_(x, n_, n_, p_, z, r);
  gs_(z, n_, p_, q, r);
  if (globl_.ierr != 0) {
    jstkrl_(&one);
    vclassic::fail("Error: discr: orthogonalisation failed: the variables are too nearly collinear");
  }
  discro_(q, n, p, gsize, g, v, sv, coef, m);
  backsu_(r, p_, p_, coef, p_, coef);
  matp_(x, n_, n_, p_, coef, p_, p_, z, n_);
  discwv_(z, n, p, gsize, g, r);
  for (f_int j = 0; j < p; ++j)
    if (r[j] > 0) {
      const float s = std::sqrt(r[j]);
      for (f_int i = 0; i < p; ++i) coef[i + j * p] /= s;
    }
  jstkrl_(&one);
}
