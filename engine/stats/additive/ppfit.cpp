/*
 * ppfit.cpp — the projection pursuit fitting driver.  Responses are
 * standardised, terms are added one at a time (forward stage), all terms
 * are refitted by backfitting, and the least important term is dropped
 * repeatedly down to the minimum number (backward stage).  The model
 * lives in one single-precision vector smod:
 *   1..4 ml, p, q, n; 5 M; 6..q+5 response means; q+6 response scale;
 *   then a (p x ml), b (q x ml), f (n x ml), t (n x ml) and asr.
 * The work vector sp holds r (q x n), sc (n x 15), bt (q) and g (p x 3).
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/additive/pp.h"

// Fits a sum of ridge-function terms to centred, scaled responses held as a residual matrix shared
// by the stages. smartr_ checks its arguments and calls smart1_, which lays out smod and sp, adds
// terms through subfit_, then alternates fulfit_ with dropping the weakest term until mu remain.
// Both stages go through onetrm_, and each stored term is kept subtracted from the residuals
// between steps. The two global settings structs steer the work, so they must be filled before a
// fit, and fulfit_ changes one of them while it runs. Ridge values stay in observation order until
// fsort_ runs at the very end.
pp_parms ppregparms_ = {2, 0.0f, 0.0f, 1e20f};
pp_iter z00001_ = {20, 20, 0.005f, 0.1f, 0.02f, 0.001f, 1};

namespace {

// Everything the stages share about one fit.
struct Fit {
  f_int ml, mu, p, q, n;
  float *w, *x, *ww;
  float sw;
  float *a, *b, *f, *t;  // model sections
  float *asr;
  float *r, *sc, *bt, *g;  // work sections
  double *dp;
  float *allalpha, *allbeta, *esq;  // records (null: none kept)
  // The accessors take 1-based term, response and observation numbers, matching the Fortran
  // layout; the pointers they return are indexed from 0.
  float *A(f_int l) { return a + (l - 1) * p; }
  float *B(f_int l) { return b + (l - 1) * q; }
  float *F(f_int l) { return f + (l - 1) * n; }
  float *T(f_int l) { return t + (l - 1) * n; }
  float &R(f_int i, f_int j) { return r[(i - 1) + (j - 1) * q]; }
  float *SC(int c) { return sc + (c - 1) * n; }
};

// Backfits the first lm terms at level lbf (records esq, allalpha, allbeta).
void fulfit_(Fit &m, f_int lm, f_int lbf) {
  if (lbf <= 0) return;
  const float cutsv = z00001_.cutmin;
  const f_int itsv = z00001_.mitone;
  // Level 1 runs with mitone 0 and level 2 with mitone 1, both with cutmin 1; level 3 keeps the
  // front end's values. The saved settings must be put back before returning, because later
  // onetrm_ calls read the same global.
  if (lbf <= 2) {
    z00001_.cutmin = 1;
    z00001_.mitone = lbf - 1;
  }
  f_int pass = 0, one = 1;
  float asr = *m.asr;
  // The candidate direction lives in the third column of g and its loadings in bt, so a refit that
  // brings no improvement leaves the stored term intact.
  float *g3 = m.g + 2 * m.p;
  for (;;) {
    const float asrold = asr;
    ++pass;
    for (f_int lp = 1; lp <= lm; ++lp) {
      for (f_int i = 1; i <= m.q; ++i) m.bt[i - 1] = m.B(lp)[i - 1];
      for (f_int i = 1; i <= m.p; ++i) g3[i - 1] = m.A(lp)[i - 1];
      // Adding the term's own contribution back gives the residuals of all the other terms, which
      // is what this term is refitted to.
      for (f_int j = 1; j <= m.n; ++j)
        for (f_int i = 1; i <= m.q; ++i) m.R(i, j) += m.bt[i - 1] * m.F(lp)[j - 1];
      float asri;
      onetrm_(&one, &m.p, &m.q, &m.n, m.w, &m.sw, m.x, m.r, m.ww, g3, m.bt, m.SC(14), m.SC(15),
              &asri, m.sc, m.g, m.dp);
      // The reference is the criterion at the start of the pass, not the one left by the previous
      // term.
      if (asri < asrold) {
        asr = asri;
        for (f_int i = 0; i < m.q; ++i) m.B(lp)[i] = m.bt[i];
        for (f_int i = 0; i < m.p; ++i) m.A(lp)[i] = g3[i];
        for (f_int j = 0; j < m.n; ++j) {
          m.F(lp)[j] = m.SC(14)[j];
          m.T(lp)[j] = m.SC(15)[j];
        }
      } else {
        asr = asrold;
      }
      // Subtracts whichever version is now stored, new or old, so the residuals again match the
      // whole model.
      for (f_int j = 1; j <= m.n; ++j)
        for (f_int i = 1; i <= m.q; ++i) m.R(i, j) -= m.B(lp)[i - 1] * m.F(lp)[j - 1];
    }
    // Another pass needs a relative drop of at least conv: with 0.005, going from 0.2000 to 0.1995
    // is a drop of 0.0025 and ends the loop. Since pass is compared after its increment, up to
    // maxit + 1 passes can run.
    if (!(pass <= z00001_.maxit && asr > 0 && (asrold - asr) / asrold >= z00001_.conv)) break;
  }
  *m.asr = asr;
  z00001_.cutmin = cutsv;
  z00001_.mitone = itsv;
  // Slice lm - 1 holds the model with lm terms, and a later backfit at the same size overwrites
  // it. With ml = 3 and p = 2, the first coefficient of term 2 in the three-term model lands at 1
  // + 0 + 2 * 6 = 13.
  if (m.esq) {
    m.esq[lm - 1] = asr;
    for (f_int k = 1; k <= lm; ++k) {
      for (f_int i = 1; i <= m.p; ++i)
        m.allalpha[(k - 1) + (i - 1) * m.ml + (lm - 1) * m.ml * m.p] = m.A(k)[i - 1];
      for (f_int i = 1; i <= m.q; ++i)
        m.allbeta[(k - 1) + (i - 1) * m.ml + (lm - 1) * m.ml * m.q] = m.B(k)[i - 1];
    }
  }
}

// Forward stage: adds terms up to ml; returns the number fitted.
f_int subfit_(Fit &m) {
  *m.asr = ppregparms_.big;
  f_int lm = 0, zero = 0;
  for (f_int l = 1; l <= m.ml; ++l) {
    ++lm;
    const float asrold = *m.asr;
    newb_(&lm, &m.q, m.ww, m.b);
    onetrm_(&zero, &m.p, &m.q, &m.n, m.w, &m.sw, m.x, m.r, m.ww, m.A(lm), m.B(lm), m.F(lm),
            m.T(lm), m.asr, m.sc, m.g, m.dp);
    for (f_int j = 1; j <= m.n; ++j)
      for (f_int i = 1; i <= m.q; ++i) m.R(i, j) -= m.B(lm)[i - 1] * m.F(lm)[j - 1];
    // The first term has no others to be backfitted with and skips the stopping test.
    if (lm == 1) continue;
    if (ppregparms_.level > 0) {
      // No light backfit is needed at full size, because smart1_ backfits the result at the
      // requested level straight away.
      if (lm == m.ml) return lm;
      fulfit_(m, lm, 1);
    }
    // A term that improves the criterion by less than conv ends the stage but is itself kept and
    // counted.
    if (*m.asr <= 0 || (asrold - *m.asr) / asrold < z00001_.conv) return lm;
  }
  return lm;
}

// The responses afresh: y itself, or class indicators.
void responses(Fit &m, bool classify, const float *y) {
  // Adding 0.1 before truncation keeps a class code stored slightly below its integer from falling
  // into the class beneath.
  for (f_int j = 1; j <= m.n; ++j)
    for (f_int i = 1; i <= m.q; ++i)
      m.R(i, j) = classify ? ((f_int)(y[j - 1] + 0.1f) == i ? 1.0f : 0.0f) : y[(i - 1) + (j - 1) * m.q];
}

}  // namespace

// Starting loadings of term lm.
void newb_(f_int *lm_, f_int *q_, float *ww, float *b) {
  const f_int lm = *lm_, q = *q_;
  const float sml = 1 / ppregparms_.big;
  auto Bv = [&](f_int i, f_int l) -> float & { return b[(i - 1) + (l - 1) * q]; };
  if (q == 1) {
    Bv(1, lm) = 1;
    return;
  }
  if (lm == 1) {
    for (f_int i = 1; i <= q; ++i) Bv(i, 1) = (float)i;
    return;
  }
  // Responses that earlier terms loaded lightly start with larger loadings. With unit weights and
  // earlier absolute sums 3 and 1, the total is 4 and the starting values are 1 and 3.
  float total = 0;
  for (f_int i = 1; i <= q; ++i) {
    float s = 0;
    for (f_int l = 1; l < lm; ++l) s += std::fabs(Bv(i, l));
    Bv(i, lm) = s;
    total += s;
  }
  for (f_int i = 1; i <= q; ++i) Bv(i, lm) = ww[i - 1] * (total - Bv(i, lm));
  for (f_int l = std::max<f_int>(1, lm - q + 1); l < lm; ++l) {
    float s = 0, t = 0;
    for (f_int i = 1; i <= q; ++i) {
      s += ww[i - 1] * Bv(i, lm) * Bv(i, l);
      t += ww[i - 1] * Bv(i, l) * Bv(i, l);
    }
    if (t <= 0) continue;  // a zero column has no direction to remove
    s /= std::sqrt(t);
    for (f_int i = 1; i <= q; ++i) Bv(i, lm) -= s * Bv(i, l);
  }
  // One neighbouring pair that differs is enough to keep the loadings; a flat vector, all zeros
  // included, is replaced by 1..q.
  for (f_int i = 2; i <= q; ++i)
    if (std::fabs(Bv(i - 1, lm) - Bv(i, lm)) > sml) return;
  for (f_int i = 1; i <= q; ++i) Bv(i, lm) = (float)i;
}

// One term: direction, ridge function and loadings.
void onetrm_(f_int *jfl, f_int *p, f_int *q_, f_int *n_, float *w, float *sw, float *x, float *r,
             float *ww, float *a, float *b, float *f, float *t, float *asr, float *sc, float *g,
             double *dp) {
  const f_int q = *q_, n = *n_;
  // Column 13 of sc, clear of columns 14 and 15, which fulfit_ passes in as f and t.
  float *z = sc + 12 * n;
  *asr = ppregparms_.big;
  for (f_int iter = 1;; ++iter) {
    const float asrold = *asr;
    // With the loadings held fixed, the q residual series collapse into one weighted target per
    // observation, to which oneone_ fits direction and ridge function.
    for (f_int j = 0; j < n; ++j) {
      float s = 0;
      for (f_int i = 0; i < q; ++i) s += ww[i] * b[i] * r[i + j * q];
      z[j] = s;
    }
    // From the forward stage ist runs 0, 1, 2 and so on; from backfitting, where jfl is 1, it runs
    // 1, 1, 2.
    f_int ist = std::max<f_int>(*jfl, iter - 1);
    float asr1;
    oneone_(&ist, p, n_, w, sw, z, x, a, f, t, &asr1, sc, g, dp);
    // Dividing by sw alone gives the least-squares loading when f has weighted mean square 1.
    for (f_int i = 0; i < q; ++i) {
      double s = 0;
      for (f_int j = 0; j < n; ++j) s += w[j] * r[i + j * q] * f[j];
      b[i] = (float)(s / *sw);
    }
    double e = 0;
    for (f_int i = 0; i < q; ++i) {
      double s = 0;
      for (f_int j = 0; j < n; ++j) {
        const double d = r[i + j * q] - b[i] * f[j];
        s += w[j] * d * d;
      }
      e += ww[i] * s;
    }
    *asr = (float)(e / *sw);
    // A single response has no loadings to balance against each other, so one round is enough.
    if (q == 1 || iter > z00001_.maxit || *asr <= 0 || (asrold - *asr) / asrold < z00001_.conv)
      return;
  }
}

// Orders each term's projections ascending, its ridge values alike.
void fsort_(f_int *lm, f_int *n_, float *f, float *t, float *sp) {
  const f_int n = *n_;
  f_int one = 1;
  for (f_int l = 0; l < *lm; ++l) {
    float *fl = f + l * n, *tl = t + l * n;
    // Each tag j + 1.1 truncates back to its 1-based position after the sort. For projections 0.5,
    // 0.2 the tags come out as 2.1, 1.1, so the second ridge value moves first. The work area must
    // hold 2n values, and yhat_ relies on the ascending order for its binary search.
    for (f_int j = 0; j < n; ++j) {
      sp[j] = (float)(j + 1) + 0.1f;
      sp[n + j] = fl[j];
    }
    ppsort_(tl, sp, &one, n_);
    for (f_int j = 0; j < n; ++j) fl[j] = sp[n + (f_int)sp[j] - 1];
  }
}

// Returns at the first failure and reads span, bass and level from ppregparms_, so those must be
// set beforehand. Response weights are examined only for regression, since smartc_ calls the check
// before it has filled its own. Comparing a value with itself catches NaN.
std::string pp_check(bool classify, f_int ml, f_int mu, f_int p, f_int q, f_int n, const float *w,
                     const float *ww) {
  if (ml < 1) return "maxterm must be at least 1";
  if (mu < 1 || mu > ml) return "minterm must be between 1 and maxterm";
  if (p < 1) return "x must have at least one column";
  if (q < 1) return "y must have at least one column";
  if (n < 1) return "there must be at least one observation";
  const float span = ppregparms_.span, bass = ppregparms_.alpha;
  if (span != span || span < 0) return "sp must not be negative or NA";
  if (bass != bass || bass < 0 || bass > 10) return "bass must be between 0 and 10";
  if (ppregparms_.level < 0 || ppregparms_.level > 3) return "optlevel can only range from 0 to 3";
  if (!classify) {
    float s = 0;
    for (f_int i = 0; i < q; ++i) {
      if (ww[i] != ww[i] || ww[i] < 0) return "rwt must not be negative or NA";
      s += ww[i];
    }
    if (!(s > 0)) return "rwt must have a positive sum";
  }
  float s = 0;
  for (f_int j = 0; j < n; ++j) {
    if (w[j] != w[j] || w[j] < 0) return "wt must not be negative or NA";
    s += w[j];
  }
  if (!(s > 0)) return "wt must have a positive sum";
  return "";
}

// Argument checks of a fit; ier becomes 1 when one fails.
void diagr_(f_int *ifl, f_int *ml, f_int *mu, f_int *p, f_int *q, f_int *n, float *w, float *ww,
            f_int *ier) {
  *ier = pp_check(*ifl != 0, *ml, *mu, *p, *q, *n, w, ww).empty() ? 0 : 1;
}

// ier becomes 1 when a supplied length is below the one needed.
void chkmem_(f_int *nsmod, f_int *msmod, f_int *nsp, f_int *msp, f_int *ndp, f_int *mdp,
             f_int *ier) {
  // ier is only ever raised here, never cleared, so a failure already found by diagr_ survives.
  if (*nsmod < *msmod || *nsp < *msp || *ndp < *mdp) *ier = 1;
}

void smart1_(bool classify, f_int ml, f_int mu, f_int p, f_int q, f_int n, float *w, float *x,
              float *y, float *ww, float *smod, float *sp, double *dp, float *allalpha,
              float *allbeta, float *esq, float *esqrsp) {
  Fit m{};
  m.ml = ml, m.mu = mu, m.p = p, m.q = q, m.n = n;
  m.w = w, m.x = x, m.ww = ww;
  // These offsets must agree with Layout in ppreg.cpp. For ml = 2, p = 3, q = 1, n = 10 the
  // sections a, b, f, t and asr start at 7, 13, 15, 35 and 55, which makes 56 values, the length
  // smartr_ demands.
  float *yb = smod + 5, *ys = smod + q + 5;
  m.a = smod + q + 6;
  m.b = m.a + p * ml;
  m.f = m.b + q * ml;
  m.t = m.f + n * ml;
  m.asr = m.t + n * ml;
  m.r = sp;
  m.sc = sp + q * n;
  m.bt = sp + n * (q + 15);
  m.g = m.bt + q;
  m.dp = dp;
  m.allalpha = allalpha, m.allbeta = allbeta, m.esq = esq;
  double sw = 0;
  for (f_int j = 0; j < n; ++j) sw += w[j];
  m.sw = (float)sw;
  responses(m, classify, y);
  double s2 = 0;
  for (f_int i = 1; i <= q; ++i) {
    double s = 0;
    for (f_int j = 1; j <= n; ++j) s += w[j - 1] * m.R(i, j);
    yb[i - 1] = (float)(s / m.sw);
    double v = 0;
    for (f_int j = 1; j <= n; ++j) {
      m.R(i, j) -= yb[i - 1];
      v += w[j - 1] * m.R(i, j) * m.R(i, j);
    }
    s2 += ww[i - 1] * v;
  }
  *ys = (float)(s2 / m.sw);
  // The term count is not written on this path; with a zero-filled smod, as zppreg_ supplies,
  // yhat_ then finds no terms and predicts the means.
  if (*ys <= 0) return;  // constant responses: nothing to fit
  *ys = std::sqrt(*ys);
  // One common scale preserves the relative spread of the responses and makes the starting
  // criterion 1, so asr reads as the unexplained fraction.
  for (f_int j = 1; j <= n; ++j)
    for (f_int i = 1; i <= q; ++i) m.R(i, j) /= *ys;
  f_int lm = subfit_(m);
  const f_int level = ppregparms_.level;
  // Level 0 skips both refitting and dropping, so more than mu terms may remain.
  if (level > 0) {
    fulfit_(m, lm, level);
    for (;;) {
      // Importance is the weighted sum of absolute loadings, negated so that an ascending sort
      // puts the weakest term last. Importances 0.9, 0.2, 0.5 give the tag order 1.1, 3.1, 2.1,
      // and term 2 is the one to go.
      for (f_int l = 1; l <= lm; ++l) {
        m.SC(1)[l - 1] = (float)l + 0.1f;
        float s = 0;
        for (f_int i = 1; i <= q; ++i) s += ww[i - 1] * std::fabs(m.B(l)[i - 1]);
        m.SC(2)[l - 1] = -s;
      }
      f_int one = 1;
      ppsort_(m.SC(2), m.SC(1), &one, &lm);
      // Residuals are rebuilt from y, which also stops rounding from the many additions and
      // subtractions building up.
      responses(m, classify, y);
      for (f_int i = 1; i <= q; ++i) {
        double S = 0, U = 0;
        for (f_int j = 1; j <= n; ++j) {
          const double d = m.R(i, j) - yb[i - 1];
          S += w[j - 1] * d * d;
          float v = (float)(d / *ys);
          for (f_int l = 1; l <= lm; ++l) v -= m.B(l)[i - 1] * m.F(l)[j - 1];
          m.R(i, j) = v;
          U += w[j - 1] * (double)v * v;
        }
        if (esqrsp) esqrsp[(i - 1) + (lm - 1) * q] = (float)((double)*ys * *ys * U / S);
      }
      // Tested after the per-response errors are stored, so the final size is recorded too.
      if (lm <= mu) break;
      const f_int l = (f_int)m.SC(1)[lm - 1];
      // Putting the dropped term back into the residuals raises the criterion; fulfit_ needs this
      // new value as its reference, as the old, lower one could make it reject useful refits.
      double e = 0;
      for (f_int j = 1; j <= n; ++j)
        for (f_int i = 1; i <= q; ++i) {
          m.R(i, j) += m.B(l)[i - 1] * m.F(l)[j - 1];
          e += w[j - 1] * ww[i - 1] * m.R(i, j) * m.R(i, j);
        }
      *m.asr = (float)(e / m.sw);
      // The last term fills the gap to keep the sections contiguous, so term numbers may change.
      if (l < lm) {
        std::copy(m.A(lm), m.A(lm) + p, m.A(l));
        std::copy(m.B(lm), m.B(lm) + q, m.B(l));
        std::copy(m.F(lm), m.F(lm) + n, m.F(l));
        std::copy(m.T(lm), m.T(lm) + n, m.T(l));
      }
      --lm;
      fulfit_(m, lm, level);
    }
  }
  // Must come after all fitting, because the residual updates pair ridge values with observations
  // by index.
  fsort_(&lm, &m.n, m.f, m.t, m.sc);
  smod[4] = (float)lm;
}

// Regression front end: checks, then the fit into smod.
void smartr_(f_int *ml, f_int *mu, f_int *p, f_int *q, f_int *n, float *w, float *x, float *y,
             float *ww, float *smod, f_int *nsmod, float *sp, f_int *nsp, double *dp, f_int *ndp,
             float *allalpha, f_int * /*pext*/, float *allbeta, f_int * /*qext*/, float *esq,
             float *esqrsp) {
  z00001_ = {20, 20, 0.005f, 0.1f, 0.02f, 0.001f, 1};
  f_int ier = 0, zero = 0;
  diagr_(&zero, ml, mu, p, q, n, w, ww, &ier);
  f_int msmod = *q + (*q + *p + 2 * *n) * *ml + 7, msp = (*q + 15) * *n + *q + 3 * *p,
        mdp = *p * (*p + 1) / 2 + 6 * *p;
  chkmem_(nsmod, &msmod, nsp, &msp, ndp, &mdp, &ier);
  // A failed check returns without touching smod and without a message; zppreg_ runs pp_check
  // itself beforehand to report the reason.
  if (ier) return;
  smod[0] = (float)*ml;
  smod[1] = (float)*p;
  smod[2] = (float)*q;
  smod[3] = (float)*n;
  smart1_(false, *ml, *mu, *p, *q, *n, w, x, y, ww, smod, sp, dp, allalpha, allbeta, esq, esqrsp);
}
