/*
 * ppreg.cpp — the ppreg entry (an old-S interface routine), prediction
 * from the model vector, and the classification and variable-importance
 * routines of projection pursuit.
 *
 * zppreg_ reads its arguments from the old-S argument directory (exact or
 * unique partial names, never by position), checks them, fits with
 * smartr_, and answers a directory of ten named components.  A check of
 * the fitting driver that fails is reported ("Error in ppreg: ...")
 * instead of returning an empty model, and the term outputs (alpha, beta,
 * z, zhat) have a row or column for every term fitted, also when optlevel
 * 0 keeps more than minterm terms.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/olds.h"
#include "core/s_types.h"
#include "stats/additive/pp.h"

namespace {

long &W(long i) { return olds_word(i); }

f_int stack(const char *s) {
  const f_int n = (f_int)std::strlen(s);
  return istrng_(s, &n, n);
}

// Positions of the sections of a model vector.
struct Layout {
  f_int ml, p, q, n, m;
  f_int a, b, f, t, asr;  // 0-based
  explicit Layout(const float *smod) {
    ml = (f_int)(smod[0] + 0.1f);
    p = (f_int)(smod[1] + 0.1f);
    q = (f_int)(smod[2] + 0.1f);
    n = (f_int)(smod[3] + 0.1f);
    m = (f_int)(smod[4] + 0.1f);
    a = q + 6;
    b = a + p * ml;
    f = b + q * ml;
    t = f + n * ml;
    asr = t + n * ml;
  }
};

const char *kFormals[] = {"x", "y", "maxterm", "minterm", "wt", "rwt", "xpred", "optlevel", "sp", "bass"};

// One call of ppreg: its directory, its name and its argument lookups.
struct Call {
  long d;
  f_int fname;
  explicit Call(long w) : d(w) {
    if (W(d + 1) == 6) d = W(d + 3);
    fname = W(d + 3) ? W(d + 3) : stack("ppreg");
  }
  static bool unnamed(long e) {
    if (W(e) == 0) return true;
    const char *s = fort_char(W(e));
    if (s[0] == 0) return true;
    if (s[0] != '.' || !s[1]) return false;
    for (const char *p = s + 1; *p; p++)
      if (*p < '0' || *p > '9') return false;
    return true;
  }
  // The entry named `name` (exactly, or by an abbreviation of no other formal), taken.
  long find(const char *name) {
    long abbrev = 0;
    for (long k = 1; k <= W(d + 2); k++) {
      long e = d + 4 * k + 4;
      if (W(e) == 1 || unnamed(e)) continue;
      const char *given = fort_char(W(e));
      if (std::strcmp(given, name) == 0) {
        abbrev = e;
        break;
      }
      const size_t len = std::strlen(given);
      if (std::strncmp(given, name, len) != 0) continue;
      int hits = 0;
      for (const char *f : kFormals)
        if (std::strncmp(given, f, len) == 0) hits++;
      if (hits == 1 && !abbrev) abbrev = e;
    }
    if (!abbrev) return 0;
    W(abbrev) = 1;
    return W(abbrev + 1) == 12 ? 0 : abbrev;  // an absent-argument marker counts as missing
  }
  f_int error(const std::string &msg) {
    const f_int n = (f_int)msg.size();
    serrpr_(&fname, msg.data(), &n, n);
    return 3;
  }
  f_int reject() {
    for (long k = 1; k <= W(d + 2); k++) {
      long e = d + 4 * k + 4;
      if (W(e) == 1) continue;
      if (unnamed(e)) {
        if (W(e + 1) != 12) return error("too many arguments");
        continue;
      }
      fort_encode_clear();
      std::string line = std::string("Error in ") + fort_char(fname) + ": Invalid argument name: " + fort_char(W(e));
      const f_int n = (f_int)line.size(), q = 0, unit = 2;
      encs00_(line.data(), &n, &q, n);
      prtfil_(&unit);
      return 3;
    }
    return 0;
  }
  // A real matrix argument: its values (by columns) and dimensions.
  std::vector<float> matrix(long e, long *nrow, long *ncol) {
    f_int p = e, de, dim, mode = 3, naok = 1;
    coemas_(&p, &de, &dim, &mode, &naok);
    long *dv = &W(W(dim + 3));
    *nrow = dv[0], *ncol = dv[1];
    const float *x = fort_real(W(de + 3));
    return std::vector<float>(x, x + *nrow * *ncol);
  }
  std::vector<float> reals(long e) {
    f_int v, p = e, mode = 3, naok = 1;
    ssrclangcoeves_(&p, &v, &mode, &naok);
    const float *x = fort_real(W(v + 3));
    return std::vector<float>(x, x + W(v + 2));
  }
  long integer(long e, long dflt) {
    f_int v, p = e, mode = 2, naok = 1;
    ssrclangcoeves_(&p, &v, &mode, &naok);
    return W(v + 2) > 0 ? W(W(v + 3)) : dflt;
  }
};

// Rows by columns into columns by rows.
std::vector<float> transpose(const std::vector<float> &m, long rows, long cols) {
  std::vector<float> t(m.size());
  for (long i = 0; i < rows; i++)
    for (long j = 0; j < cols; j++) t[j + i * cols] = m[i + j * rows];
  return t;
}

f_int name_only() {
  fort_encode_clear();
  std::string line = "Error in ppreg";
  const f_int n = (f_int)line.size(), q = 0, unit = 2;
  encs00_(line.data(), &n, &q, n);
  prtfil_(&unit);
  return 3;
}

// The exponent k with 2^k <= the largest magnitude of v < 2^(k+1); 0 when
// every value is 0.
int scale_exponent(const std::vector<float> &v) {
  float m = 0;
  for (float e : v) m = std::max(m, std::fabs(e));
  return m > 0 ? std::ilogb(m) : 0;
}

// v times 2^k, element by element.
void scale_by(std::vector<float> &v, int k) {
  if (k != 0)
    for (float &e : v) e = std::ldexp(e, k);
}

}  // namespace

// Projection pursuit regression: the routine behind the S function ppreg.
f_int zppreg_(f_int *index) {
  if (*index == 1) return name_only();
  if (*index == 2) return 3;
  Call c(*index);
  long ex = c.find("x");
  if (!ex) return c.error("missing argument x ");
  long n, p, ny, q;
  std::vector<float> x = c.matrix(ex, &n, &p);
  long ey = c.find("y");
  if (!ey) return c.error("missing argument y ");
  std::vector<float> y = c.matrix(ey, &ny, &q);
  long emax = c.find("maxterm");
  if (!emax) return c.error("missing argument maxterm ");
  long emin = c.find("minterm");
  if (!emin) return c.error("missing argument minterm ");
  long ewt = c.find("wt"), erwt = c.find("rwt"), expred = c.find("xpred"), eopt = c.find("optlevel"),
       esp = c.find("sp"), ebass = c.find("bass");
  if (c.reject()) return 3;
  const long ml = c.integer(emax, 0), mu = c.integer(emin, 0);
  const long level = eopt ? c.integer(eopt, 2) : 2;
  if (ml == S_INT_NA) return c.error("maxterm must not be NA");
  if (mu == S_INT_NA) return c.error("minterm must not be NA");
  auto first = [&](long e) {
    if (!e) return 0.0f;
    std::vector<float> v = c.reals(e);
    return v.empty() ? 0.0f : v[0];
  };
  const float span = first(esp), bass = first(ebass);
  ppregparms_.big = 1e20f;
  std::vector<float> xt = transpose(x, n, p), yt = transpose(y, ny, q);
  long npred = n, pp = p;
  std::vector<float> xpred;
  if (expred) {
    // the dimensions are those of xpred only once it has been coerced
    std::vector<float> given = c.matrix(expred, &npred, &pp);
    xpred = transpose(given, npred, pp);
  }
  if ((unsigned long)level > 3) return c.error("optlevel can only range from 0 to 3");
  ppregparms_.level = level;
  if (mu > ml) return c.error("minterm must be less than or equal to maxterm");
  ppregparms_.span = span;
  ppregparms_.alpha = bass;
  if (n != ny) return c.error("number of observations in x and y must match");
  if (expred && pp != p) return c.error("length of xpred must equal the number of predictor vars");
  std::vector<float> wt(n, 1.0f), rwt(q, 1.0f);
  if (ewt) {
    wt = c.reals(ewt);
    if ((long)wt.size() != n) return c.error("length of wt must equal the number of observations");
  }
  if (erwt) {
    rwt = c.reals(erwt);
    if ((long)rwt.size() != q) return c.error("length of rwt must equal the number of responses");
  }
  if (!expred) xpred = xt;
  // values that are missing, infinite or beyond single precision leave no fit
  auto finite = [](const std::vector<float> &v) {
    for (float e : v)
      if (!std::isfinite(e)) return false;
    return true;
  };
  if (!finite(xt) || !finite(yt)) return c.error("x and y must hold finite values within single precision");
  if (!finite(wt) || !finite(rwt)) return c.error("wt and rwt must hold finite values within single precision");
  std::string bad = pp_check(false, ml, mu, p, q, n, wt.data(), rwt.data());
  if (!bad.empty()) return c.error(bad);
  // The fit is carried out on x (with xpred) and y scaled by powers of two
  // that bring their largest magnitudes near 1: the fit does not change
  // under such scalings (every step is exact in them), while squares and
  // cross-products of very large or very small data would overflow or
  // underflow single precision.  Predictions and projections are scaled
  // back at the end.
  const int kx = scale_exponent(xt), ky = scale_exponent(yt);
  scale_by(xt, -kx);
  scale_by(yt, -ky);
  if (expred) scale_by(xpred, -kx);
  else xpred = xt;
  // The model, work and record vectors (zero-filled); sizes beyond any
  // memory (their products would overflow) are refused as such.
  const double need = (double)ml * ml * (double)(p + q) + (double)(p + q + 2 * n) * ml;
  if (need > 0x1p52) throw std::bad_alloc();
  f_int fml = ml, fmu = mu, fp = p, fq = q, fn = n;
  f_int nsmod = q + (p + q + 2 * n) * ml + 12, nsp = n * (q + 15) + q + 3 * p + 5,
        ndp = p * (p + 1) / 2 + 6 * p + 5;
  std::vector<float> smod(nsmod), sp(nsp), allalpha(ml * p * ml), allbeta(ml * q * ml), esq(ml),
      esqrsp(q * ml);
  std::vector<double> dp(ndp);
  smartr_(&fml, &fmu, &fp, &fq, &fn, wt.data(), xt.data(), yt.data(), rwt.data(), smod.data(), &nsmod,
          sp.data(), &nsp, dp.data(), &ndp, allalpha.data(), &fp, allbeta.data(), &fq, esq.data(),
          esqrsp.data());
  std::vector<float> pred(q * npred);
  for (long k = 0; k < npred; k++) yhat_(&xpred[k * p], smod.data(), &pred[k * q]);
  f_int m = 0;
  float fl2 = gof_(smod.data(), &m);
  const long nt = std::max<long>(mu, m);  // room for every term fitted
  std::vector<float> alpha(p * nt), beta(q * nt), z(nt * n), zhat(nt * n), va(p), vb(q), fv(n), tv(n);
  for (f_int l = 1; l <= m; l++) {
    gtprms_(&l, smod.data(), va.data(), vb.data());
    for (long i = 0; i < p; i++) alpha[(l - 1) + i * nt] = va[i];
    for (long i = 0; i < q; i++) beta[(l - 1) + i * nt] = vb[i];
    gtfun_(&l, smod.data(), fv.data(), tv.data());
    for (long j = 0; j < n; j++) {
      z[j + (l - 1) * n] = tv[j];
      zhat[j + (l - 1) * n] = fv[j];
    }
  }
  if (!expred)
    for (long j = 0; j < n; j++)
      for (long k = 0; k < q; k++) pred[k + j * q] = yt[k + j * q] - pred[k + j * q];
  scale_by(pred, ky);
  scale_by(z, kx);
  std::vector<float> ypred = transpose(pred, q, npred);
  const f_int one = 1, zero = 0, three = 3;
  f_int res = alcdir_(&one, &zero, &zero), rc = 0;
  auto put = [&](const char *name, f_int v) {
    f_int nm = stack(name);
    zzrtrn_(&res, &rc, &v, &nm);
  };
  auto mat = [&](const char *name, long rows, long cols, const std::vector<float> &v) {
    f_int r = rows, cc = cols;
    put(name, alcmasr_(&three, &r, &cc, v.data(), &one));
  };
  mat("ypred", npred, q, ypred);
  f_int lone = 1;
  put("fl2", alcvesr_(&three, &lone, &fl2, &one));
  mat("alpha", nt, p, alpha);
  mat("beta", nt, q, beta);
  mat("z", n, nt, z);
  mat("zhat", n, nt, zhat);
  f_int ea[3] = {fml, fp, fml}, eb[3] = {fml, fq, fml};
  put("allalpha", alcarsr_(&three, &three, ea, allalpha.data(), &one));
  put("allbeta", alcarsr_(&three, &three, eb, allbeta.data(), &one));
  f_int lml = ml;
  put("esq", alcvesr_(&three, &lml, esq.data(), &one));
  mat("esqrsp", q, ml, esqrsp);
  return res;
}

// Prediction of the q responses at one point.
void yhat_(float *point, float *smod, float *pred) {
  {
    // smod starts with ml, p, q, n and m (m terms of at most ml), then the
    // q + 1 scale values and the ml blocks of directions, response
    // coefficients, smooths and abscissae.
    const s_arg_check check("yhat");
    check(smod, 5, "smod");
    double c[5];
    for (int k = 0; k < 5; ++k) {
      c[k] = std::floor(double(smod[k]) + 0.1);
      if (!(c[k] >= 0 && c[k] < 1e12)) S_error("yhat: argument smod holds %g at %d, it must be a count", double(smod[k]), k + 1);
    }
    const double ml = c[0], p = c[1], q = c[2], n = c[3], m = c[4];
    if (m > ml) S_error("yhat: argument smod holds %.0f terms at 5, more than the %.0f at 1", m, ml);
    check(smod, q + 6 + (p + q + 2 * n) * ml, "smod");
    check(point, p, "point");
    check(pred, q, "pred");
  }
  Layout L(smod);
  for (f_int i = 0; i < L.q; i++) pred[i] = 0;
  for (f_int l = 1; l <= L.m; l++) {
    float s = 0;
    for (f_int i = 0; i < L.p; i++) s += smod[L.a + (l - 1) * L.p + i] * point[i];
    const float *t = smod + L.t + (l - 1) * L.n, *f = smod + L.f + (l - 1) * L.n;
    auto T = [&](f_int k) { return t[k - 1]; };
    auto F = [&](f_int k) { return f[k - 1]; };
    float v;
    if (s != s) {
      v = s;  // a missing coordinate: the prediction is missing too
    } else if (s <= T(1)) {
      v = F(1);
    } else if (s >= T(L.n)) {
      v = F(L.n);
    } else {
      f_int lo = 0, hi = L.n + 1;
      bool hit = false;
      v = 0;
      while (lo + 1 < hi) {
        const f_int mid = (lo + hi) / 2;
        if (T(mid) == s) {
          v = F(mid);
          hit = true;
          break;
        }
        if (T(mid) <= s) lo = mid;
        else hi = mid;
      }
      if (!hit) v = F(lo) + (F(hi) - F(lo)) * (s - T(lo)) / (T(hi) - T(lo));
    }
    for (f_int i = 0; i < L.q; i++) pred[i] += v * smod[L.b + (l - 1) * L.q + i];
  }
  for (f_int i = 0; i < L.q; i++) pred[i] = smod[L.q + 5] * pred[i] + smod[5 + i];
}

// The final criterion; M goes to m.
float gof_(float *smod, f_int *m) {
  Layout L(smod);
  *m = L.m;
  return smod[L.asr];
}

// Direction and loadings of term l.
f_int gtprms_(f_int *l, float *smod, float *a, float *b) {
  Layout L(smod);
  if (*l < 1 || *l > L.m) return 0;
  for (f_int i = 0; i < L.p; i++) a[i] = smod[L.a + (*l - 1) * L.p + i];
  for (f_int i = 0; i < L.q; i++) b[i] = smod[L.b + (*l - 1) * L.q + i];
  return 1;
}

// Ridge values and sorted projections of term l.
f_int gtfun_(f_int *l, float *smod, float *f, float *t) {
  Layout L(smod);
  if (*l < 1 || *l > L.m) return 0;
  for (f_int j = 0; j < L.n; j++) {
    f[j] = smod[L.f + (*l - 1) * L.n + j];
    t[j] = smod[L.t + (*l - 1) * L.n + j];
  }
  return 1;
}

// Checks of class codes, priors and loss matrix; may normalise the priors.
void diagc_(f_int *q_, f_int *n_, float *pi, float *loss, float *y, f_int *ier) {
  {
    const s_arg_check check("diagc");
    const double q = static_cast<double>(check.known(q_, "q")), n = static_cast<double>(check.known(n_, "n"));
    check(y, n, "y");
    check(ier, 1, "ier");
    check(pi, 1, "pi");
    check(loss, 1, "loss");
    if (pi[0] < 1e20f) check(pi, q, "pi");
    if (loss[0] < 1e20f) check(loss, q * q, "loss");
  }
  const f_int q = *q_, n = *n_;
  const float big = 1e20f;
  for (f_int j = 0; j < n; j++) {
    if (y[j] != y[j]) {
      *ier = 1;
      continue;
    }
    const float c = y[j] + 0.1f;
    if (c < 1 || c >= (float)q + 1) *ier = 1;
  }
  if (pi[0] < big) {
    if (q < 1) *ier = 1;
    float s = 0;
    for (f_int k = 0; k < q; k++) {
      if (!(pi[k] >= 0)) *ier = 1;
      s += pi[k];
    }
    if (!(s > 0)) *ier = 1;
    if ((s < 0.9999f || s > 1.0001f) && s != 0)
      for (f_int k = 0; k < q; k++) pi[k] /= s;
  }
  if (loss[0] < big) {
    for (f_int k = 0; k < q; k++)
      for (f_int j = 0; j < q; j++) {
        const float v = loss[k + j * q];
        if (k == j ? !(v == 0) : !(v >= 0)) *ier = 1;
      }
  }
}

// Classification front end.
void smartc_(f_int *ml, f_int *mu, f_int *p, f_int *q, f_int *n, float *w, float *x, float *y,
             float *pi, float *loss, float *smod, f_int *nsmod, float *sp, f_int *nsp, double *dp,
             f_int *ndp) {
  z00001_ = {20, 20, 0.005f, 0.1f, 0.02f, 0.001f, 1};
  const float big = 1e20f;
  f_int ier = 0, one = 1;
  diagr_(&one, ml, mu, p, q, n, w, sp, &ier);
  if (ier) return;
  diagc_(q, n, pi, loss, y, &ier);
  const bool priors = pi[0] < big, losses = loss[0] < big;
  f_int msmod = *q + (*q + *p + 2 * *n) * *ml + 7 + (priors ? *q : 0),
        msp = *n * (*q + 15) + *q + 3 * *p + *q, mdp = *p * (*p + 1) / 2 + 6 * *p;
  chkmem_(nsmod, &msmod, nsp, &msp, ndp, &mdp, &ier);
  if (ier) return;
  float *ww = sp + *n * (*q + 15) + *q + 3 * *p;
  for (f_int k = 0; k < *q; k++) ww[k] = 1;
  if (priors) {
    float *fac = smod + *q + 7 + *ml * (*p + *q + 2 * *n);
    for (f_int k = 0; k < *q; k++) fac[k] = 0;
    for (f_int j = 0; j < *n; j++) fac[(f_int)(y[j] + 0.1f) - 1] += w[j];
    float s = 0;
    for (f_int k = 0; k < *q; k++) s += fac[k];
    for (f_int k = 0; k < *q; k++)
      if (fac[k] > 0) {
        fac[k] = s * pi[k] / fac[k];
        ww[k] *= fac[k];
      }
  }
  if (losses)
    for (f_int k = 0; k < *q; k++) {
      float s = 0;
      for (f_int j = 0; j < *q; j++) s += loss[k + j * *q];
      ww[k] *= s;
    }
  smod[0] = (float)*ml;
  smod[1] = (float)*p;
  smod[2] = (float)*q;
  smod[3] = (float)*n;
  smart1_(true, *ml, *mu, *p, *q, *n, w, x, y, ww, smod, sp, dp, nullptr, nullptr, nullptr, nullptr);
}

// The class of least expected loss (or highest probability) of one point.
void clsfy_(float *pi, float *loss, float *scores, float *smod, f_int *cls, float *risk) {
  {
    // the model's sizes head smod; its prior factors follow its terms
    const s_arg_check check("clsfy");
    check(smod, 5, "smod");
    check(pi, 1, "pi");
    check(loss, 1, "loss");
    check(cls, 1, "cls");
    check(risk, 1, "risk");
    const double ml = std::floor(smod[0] + 0.1f), p = std::floor(smod[1] + 0.1f),
                 q = std::floor(smod[2] + 0.1f), n = std::floor(smod[3] + 0.1f);
    check(scores, q, "scores");
    if (loss[0] < 1e20f) check(loss, q * q, "loss");
    if (pi[0] < 1e20f) check(smod, q + 7 + (p + q + 2 * n) * ml + q, "smod");
  }
  Layout L(smod);
  const float big = 1e20f;
  const f_int q = L.q;
  if (pi[0] < big) {
    const float *fac = smod + L.asr + 1;
    for (f_int k = 0; k < q; k++) scores[k] *= fac[k];
  }
  float e = big;
  for (f_int k = 0; k < q; k++) e = std::min(e, scores[k]);
  if (e < 0)
    for (f_int k = 0; k < q; k++) scores[k] -= e;
  float s = 0;
  for (f_int k = 0; k < q; k++) s += scores[k];
  *cls = 1;
  if (!(s > 0)) {
    *risk = big;
    return;
  }
  for (f_int k = 0; k < q; k++) scores[k] /= s;
  if (loss[0] < big) {
    *risk = big;
    for (f_int j = 0; j < q; j++) {
      float r = 0;
      for (f_int k = 0; k < q; k++) r += scores[k] * loss[k + j * q];
      if (r < *risk) {
        *risk = r;
        *cls = j + 1;
      }
    }
  } else {
    float h = 0;
    for (f_int j = 0; j < q; j++)
      if (scores[j] > h) {
        *cls = j + 1;
        h = scores[j];
      }
    *risk = 1 - h;
  }
}

// Importance of each predictor: weighted mean absolute gradient times spread.
void import_(f_int *ml, f_int *m, f_int *p_, f_int *q_, f_int *n_, float *w, float *sw, float *x,
             float *ww, float *a, float *b, float *f, float *t, float *sc, float *imp, float *g) {
  {
    const s_arg_check check("import");
    check(ml, 1, "ml");
    const double mm = check.size(m, "m"), p = check.size(p_, "p"), q = check.size(q_, "q"),
                 n = check.size(n_, "n");
    check(w, n, "w");
    check(sw, 1, "sw");
    check(x, p * n, "x");
    check(ww, q, "ww");
    check(a, p * mm, "a");
    check(b, q * mm, "b");
    check(f, n * mm, "f");
    check(t, n * mm, "t");
    check(sc, 6 * n, "sc");
    check(imp, 2 * p, "imp");
    check(g, q * n, "g");
  }
  const f_int p = *p_, q = *q_, n = *n_, lm = *m;
  (void)ml;
  f_int one = 1;
  float fdel = 0.02f;
  // derivative of every ridge function, back in observation order
  std::vector<float> deriv((size_t)n * std::max<f_int>(lm, 1));
  auto S = [&](int c) { return sc + (c - 1) * n; };
  for (f_int l = 0; l < lm; l++) {
    for (f_int j = 0; j < n; j++) {
      S(1)[j] = (float)(j + 1) + 0.1f;
      S(2)[j] = t[j + l * n];
    }
    ppsort_(S(2), S(1), &one, n_);
    for (f_int j = 0; j < n; j++) {
      const f_int k = (f_int)S(1)[j] - 1;
      S(3)[j] = f[k + l * n];
      S(4)[j] = std::max(w[k], 1e-20f);
    }
    ppder_(n_, S(2), S(3), S(4), &fdel, S(5), S(6));
    for (f_int j = 0; j < n; j++) deriv[(f_int)S(1)[j] - 1 + l * n] = S(5)[j];
  }
  for (f_int i = 0; i < p; i++) {
    double mean = 0;
    for (f_int j = 0; j < n; j++) mean += w[j] * x[i + j * p];
    mean /= *sw;
    double v = 0;
    for (f_int j = 0; j < n; j++) v += w[j] * (x[i + j * p] - mean) * (x[i + j * p] - mean);
    for (f_int k = 0; k < q * n; k++) g[k] = 0;
    for (f_int l = 0; l < lm; l++)
      for (f_int j = 0; j < n; j++)
        for (f_int k = 0; k < q; k++) g[k + j * q] += b[k + l * q] * a[i + l * p] * deriv[j + l * n];
    double D = 0;
    for (f_int j = 0; j < n; j++)
      for (f_int k = 0; k < q; k++) D += w[j] * ww[k] * std::fabs(g[k + j * q]);
    imp[i] = (float)(-std::sqrt(v) * D);
    imp[p + i] = (float)(i + 1) + 0.1f;
  }
  ppsort_(imp, imp + p, &one, p_);
}

// Does nothing.
void smart_(void) {}
