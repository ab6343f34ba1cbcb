/*
 * lsd_fit.cpp — log-likelihood, score and information of a log-spline
 * space for exact and censored data, the Newton iteration with step halving
 * (tail coefficients kept negative by stepping on their logarithm), the
 * widened-support start of tail fits, and the LU solve and inverse.
 */
#include <algorithm>
#include <cmath>

#include "glmx/logspline/lsd.h"

namespace lsd {

namespace {
// Crout decomposition with implicit row scaling; 0 when a row is zero.
int ludcmp(LsdMatrix &a, long n, std::vector<long> &indx) {
  std::vector<double> vv(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    double big = 0;
    for (long j = 0; j < n; ++j) big = std::max(big, std::fabs(a[i][j]));
    if (big == 0) return 0;
    vv[i] = 1 / big;
  }
  indx.assign(static_cast<size_t>(n), 0);
  for (long j = 0; j < n; ++j) {
    for (long i = 0; i < j; ++i) {
      double sum = a[i][j];
      for (long k = 0; k < i; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
    }
    double big = 0;
    long imax = j;
    for (long i = j; i < n; ++i) {
      double sum = a[i][j];
      for (long k = 0; k < j; ++k) sum -= a[i][k] * a[k][j];
      a[i][j] = sum;
      double dum = vv[i] * std::fabs(sum);
      if (dum >= big) big = dum, imax = i;
    }
    if (j != imax) {
      // Whole rows are swapped, multipliers included, and indx records it for lubksb. The scale of
      // row j is not needed again, so only vv[imax] is updated.
      for (long k = 0; k < n; ++k) std::swap(a[imax][k], a[j][k]);
      vv[imax] = vv[j];
    }
    indx[j] = imax;
    // A zero pivot becomes 1e-20, so only a zero row makes the routine fail; other singular
    // matrices pass with very large results.
    if (a[j][j] == 0) a[j][j] = 1e-20;
    if (j != n - 1) {
      double dum = 1 / a[j][j];
      for (long i = j + 1; i < n; ++i) a[i][j] *= dum;
    }
  }
  return 1;
}

// Applies the row swaps while substituting forward, then substitutes back and leaves the solution
// in b. ii marks the first nonzero entry, which saves work on the unit columns of luinverse.
void lubksb(const LsdMatrix &a, long n, const std::vector<long> &indx, double *b) {
  long ii = -1;
  for (long i = 0; i < n; ++i) {
    long ip = indx[i];
    double sum = b[ip];
    b[ip] = b[i];
    if (ii >= 0) {
      for (long j = ii; j < i; ++j) sum -= a[i][j] * b[j];
    } else if (sum != 0) {
      ii = i;
    }
    b[i] = sum;
  }
  for (long i = n - 1; i >= 0; --i) {
    double sum = b[i];
    for (long j = i + 1; j < n; ++j) sum -= a[i][j] * b[j];
    b[i] = sum / a[i][i];
  }
}

// Callers use the same matrix again, as rao does with p.info for each candidate, so the
// decomposition works on a copy.
void copyIn(LsdMatrix &w, const LsdMatrix &A, long n) {
  w = LsdMatrix(n, n);
  for (long i = 0; i < n; ++i)
    for (long j = 0; j < n; ++j) w[i][j] = A[i][j];
}

bool inRange(const LsdBasis &b, long j) { return b.first <= j && j <= b.last; }
}  // namespace

int lusolve2(const LsdMatrix &A, long n, double *b) {
  LsdMatrix w;
  copyIn(w, A, n);
  std::vector<long> indx;
  if (!ludcmp(w, n, indx)) return 0;
  lubksb(w, n, indx, b);
  return 1;
}

// Inverts A in place; 0 (after the message) when the decomposition fails,
// in which case A is left unchanged.
int luinverse(LsdMatrix &A, long n) {
  LsdMatrix w;
  copyIn(w, A, n);
  std::vector<long> indx;
  if (!ludcmp(w, n, indx)) {
    lsdprint("singular matrix in routine LUDCMP\n");
    return 0;
  }
  std::vector<double> col(static_cast<size_t>(n));
  for (long i = 0; i < n; ++i) {
    std::fill(col.begin(), col.end(), 0.0);
    col[i] = 1;
    lubksb(w, n, indx, col.data());
    for (long j = 0; j < n; ++j) A[j][i] = col[j];
  }
  return 1;
}

// Mode 0 gives the log-likelihood alone, other modes also score and information, and mode 1 saves
// cuu for rao. A total mass that is not positive, NaN included, sets err and returns 0, so the
// value means nothing until err is checked.
double pompall(LsdSpace &s, LsdData &d, int mode, int &err) {
  LsdContext &c = *ctx;
  long NI = s.ngrid - 1, D = s.ndim;
  bool exact = d.n == d.nexact;
  for (long j = 0; j < NI; ++j) {
    LsdPiece p;
    for (long i = 0; i < D; ++i) {
      const LsdBasis &b = s.basis[i];
      if (!inRange(b, j)) continue;
      for (int m = 0; m < 4; ++m) p.c[m] += b.theta * b.piece[j].c[m];
    }
    c.pompcoef[j] = p;
  }
  int all = mode != 0;
  for (long j = 0; j < NI; ++j) {
    LsdMoments &k = c.kints[j];
    if (j == 0) {
      if (s.ltail == 1) l1int(k, c.pompcoef[0], 1, all, s.grid[1]);
      else l2int(k, c.pompcoef[0], all, s.lbound, s.grid[1]);
    } else if (j == NI - 1) {
      if (s.rtail == 1) l1int(k, c.pompcoef[j], -1, all, s.grid[j]);
      else l2int(k, c.pompcoef[j], all, s.grid[j], s.rbound);
    } else {
      m1int(k, all, c.pompcoef[j], 2, s.grid[j], s.grid[j + 1]);
    }
  }
  double T = 0;
  if (exact) {
    for (long j = 0; j < NI; ++j) T += c.kints[j].m[0];
  } else {
    // cumk0[j] is the mass of intervals 0 to j, so an interval entry at i = 2 with partnerof 5 has
    // mass cumk0[4] - cumk0[2], intervals 3 and 4.
    double acc = 0;
    for (long j = 0; j < NI; ++j) c.cumk0[j] = (acc += c.kints[j].m[0]);
    T = c.cumk0[d.n];
  }
  if (!(T > 0)) {
    err = 1;
    return 0;
  }
  err = 0;
  c.ctheta = mylog(T);
  double ll = 0;
  if (exact) {
    for (long i = 0; i < d.n; ++i) ll += d.count[i] * (pol3(c.pompcoef[d.ival[i]], d.x[i]) - c.ctheta);
  } else {
    long nk = static_cast<long>(c.obsindex.size());
    for (long k = 0; k < nk; ++k) {
      long i = c.obsindex[k];
      double term;
      switch (d.type[i]) {
        case 0: term = mylog(c.intf[k] = T - c.cumk0[i]); break;
        case 1: c.intf[k] = 1; term = pol3(c.pompcoef[d.ival[i]], d.x[i]); break;
        case 2: term = mylog(c.intf[k] = c.cumk0[i]); break;
        default: term = mylog(c.intf[k] = c.cumk0[c.partnerof[i] - 1] - c.cumk0[i]); break;
      }
      ll += d.count[i] * term;
    }
    // The terms above are unnormalized; log T comes off once per unit of weight.
    ll -= c.nw * c.ctheta;
  }
  if (mode == 0) return ll;

  // ctheta changes meaning here from log T to 1 / T. rao and iterx read the second form, so the
  // last call before them must not be mode 0.
  c.ctheta = myexp(-c.ctheta);
  double *score = s.score;
  LsdMatrix &info = s.info;
  initk(nullptr, D, score, info);
  // Censored data: per grid interval, the weight sum of count / intf over
  // the observations whose set holds it, so that the data part of the
  // information is one more sum over the intervals.
  long nk = static_cast<long>(c.obsindex.size());
  if (!exact) {
    std::fill(c.setw.begin(), c.setw.begin() + NI + 1, 0.0);
    for (long k = 0; k < nk; ++k) {
      long i = c.obsindex[k];
      long lo, hi;
      switch (d.type[i]) {
        case 0: lo = i + 1, hi = NI - 1; break;
        case 2: lo = 0, hi = i; break;
        case 3: lo = i + 1, hi = c.partnerof[i] - 1; break;
        default: continue;
      }
      if (hi < lo) continue;
      double w = d.count[i] / c.intf[k];
      // An entry marks only the ends of its range and the running sum fills it: with NI = 5 a type
      // 0 entry at 1 with w = 2 puts +2 in slot 2 and -2 in slot 5, giving weights 0, 0, 2, 2, 2.
      c.setw[lo] += w;
      c.setw[hi + 1] -= w;
    }
    double acc = 0;
    for (long j = 0; j < NI; ++j) c.setw[j] = (acc += c.setw[j]);
  }
  LsdMatrix dinfo(D, D);
  std::vector<long> on;
  bool model = std::fabs(c.nw) > 1e-12;
  for (long j = 0; j < NI; ++j) {
    on.clear();
    for (long i = 0; i < D; ++i)
      if (inRange(s.basis[i], j)) on.push_back(i);
    const LsdMoments &k = c.kints[j];
    double w = exact ? 0 : c.setw[j];
    for (size_t a = 0; a < on.size(); ++a) {
      long i = on[a];
      const LsdPiece &pi = s.basis[i].piece[j];
      if (model) score[i] += inp3(k, pi);
      for (size_t b = 0; b <= a; ++b) {
        long l = on[b];
        double v = mat3(k, pi, s.basis[l].piece[j]);
        long r = std::max(i, l), q = std::min(i, l);
        if (model) info[r][q] += v;
        if (w != 0) dinfo[r][q] += w * v;
      }
    }
  }
  // The score comes first, because it holds -nw times each mean and the information uses it to
  // form nw times the covariance. With nw near zero the division is skipped.
  if (model) {
    for (long i = 0; i < D; ++i) score[i] = -c.nw * score[i] * c.ctheta;
    for (long i = 0; i < D; ++i)
      for (long l = 0; l <= i; ++l) info[i][l] = -score[i] * score[l] / c.nw + info[i][l] * c.nw * c.ctheta;
  }
  // Saved before the data part is added, because rao needs the model part alone.
  if (mode == 1)
    for (long i = 0; i < D; ++i) c.cuu[i] = score[i];
  if (exact) {
    for (long i = 0; i < D; ++i) score[i] += s.basis[i].suff;
  } else {
    // pre[j + 1] sums intervals 0 to j, so each set integral is one difference; divided by intf it
    // is the mean of basis i over that set.
    std::vector<double> pre(static_cast<size_t>(NI + 1));
    for (long i = 0; i < D; ++i) {
      const LsdBasis &b = s.basis[i];
      double acc = 0;
      pre[0] = 0;
      for (long j = 0; j < NI; ++j) {
        if (inRange(b, j)) acc += inp3(c.kints[j], b.piece[j]);
        pre[j + 1] = acc;
      }
      double sc = 0;
      for (long k = 0; k < nk; ++k) {
        long o = c.obsindex[k];
        double v;
        switch (d.type[o]) {
          case 1: {
            long j = d.ival[o];
            v = inRange(b, j) ? pol3(b.piece[j], d.x[o]) : 0;
            break;
          }
          case 0: v = (pre[NI] - pre[o + 1]) / c.intf[k]; break;
          case 2: v = pre[o + 1] / c.intf[k]; break;
          default: v = (pre[c.partnerof[o]] - pre[o + 1]) / c.intf[k]; break;
        }
        c.intB[i][k] = v;
        sc += d.count[o] * v;
      }
      score[i] += sc;
    }
    // Taking off the products of means turns dinfo into the summed covariances within the censored
    // sets, the information lost by not seeing exact values.
    for (long k = 0; k < nk; ++k) {
      long o = c.obsindex[k];
      if (d.type[o] == 1) continue;
      double w = static_cast<double>(d.count[o]);
      for (long i = 0; i < D; ++i)
        for (long l = 0; l <= i; ++l) dinfo[i][l] -= w * c.intB[i][k] * c.intB[l][k];
    }
    for (long i = 0; i < D; ++i)
      for (long l = 0; l <= i; ++l) info[i][l] -= dinfo[i][l];
  }
  for (long i = 0; i < D; ++i)
    for (long l = 0; l < i; ++l) info[l][i] = info[i][l];
  return ll;
}

// Returns 0 on convergence, 1 at the iteration limit, 2 for an unsolvable step, 3, 4 or 6 for tail
// coefficients that are not negative, 5 or 8 when halving runs out and 7 for a bad total mass.
// s.logl, s.cnorm and prevlogl are set only on success.
int iterx(LsdSpace &s, LsdData &d, long verbose, double &prevlogl) {
  long D = s.ndim;
  bool lt = s.ltail == 1, rt = s.rtail == 1;
  double &th0 = s.basis[0].theta;
  double &th1 = s.basis[1].theta;
  if (verbose > 1) lsdprint("\n");
  auto checks = [&]() -> int {
    if (lt && rt && th0 == 0 && th1 == 0) return 6;
    if (lt && th0 >= 0) return 4;
    if (rt && th1 >= 0) return 3;
    return 0;
  };
  std::vector<double> delta(static_cast<size_t>(D));
  bool converged = false;
  for (int it = 0; it < 100 && !converged; ++it) {
    int err = 0;
    double logl = pompall(s, d, 2, err);
    if (verbose > 1) lsdprint("   iteration %d: logl = %16.8g\n", it + 1, logl);
    // A start more than 100 below the previous log-likelihood is compared with a fresh one, and
    // the better is kept. Score, information and thetas are saved because startnow and the second
    // evaluation replace them.
    if (it == 0 && std::fabs(prevlogl) > 0.01 && prevlogl - logl > 100) {
      std::vector<double> sc(s.score, s.score + D), th(static_cast<size_t>(D));
      LsdMatrix inf = s.info;
      for (long i = 0; i < D; ++i) th[i] = s.basis[i].theta;
      startnow(s, d);
      int err2 = 0;
      double l2 = pompall(s, d, 2, err2);
      if (logl > l2) {
        std::copy(sc.begin(), sc.end(), s.score);
        s.info = inf;
        for (long i = 0; i < D; ++i) s.basis[i].theta = th[i];
      } else {
        logl = l2;
        err = err2;
      }
    }
    if (err == 1) return 7;
    for (long i = 0; i < D; ++i) delta[i] = s.score[i];
    if (!lusolve2(s.info, D, delta.data())) return 2;
    // The step is taken on log(-theta), so the sign cannot change: theta = -2 and a Newton step of
    // 3 give -2 * exp(-1.5) = -0.446, where a plain step would reach +1. The bound of -100 limits
    // growth to a factor of exp(100).
    if (lt) delta[0] = std::max(-delta[0] / th0, -100.0);
    if (rt) delta[1] = std::max(-delta[1] / th1, -100.0);
    double gamma = -1;
    if (int c = checks()) return c;
    auto move = [&](double g) {
      for (long i = 0; i < D; ++i) {
        double &th = s.basis[i].theta;
        if ((i == 0 && lt) || (i == 1 && rt)) th = -myexp(mylog(-th) + g * delta[i]);
        else th -= g * delta[i];
      }
    };
    move(gamma);
    if (verbose == 3) lsdprint("     if lnew <= present logl, choose gamma for lnew:\n");
    double lnew;
    for (;;) {
      if (int c = checks()) return c;
      int err3 = 0;
      lnew = pompall(s, d, 0, err3);
      if (verbose == 3) lsdprint("     gamma = %12.6g: lnew=%12.6g\n", std::fabs(gamma), lnew);
      bool bad = lnew - logl < -1e-6;
      if (bad || (err3 && std::fabs(gamma) > 0.1)) {
        // Takes back half of the last step: gamma goes from -1 to -0.5, and move(0.5) leaves a net
        // step of -0.5.
        gamma /= 2;
        move(-gamma);
        if (std::fabs(gamma) < 1e-14) {
          if (verbose == 3) lsdprint("     gamma < limit of setting value %12.6g\n", 1e-14);
          if ((rt && th1 > -1e8) || (lt && th0 > -1e8)) return 5;
          return 8;
        }
        if (bad) continue;
        break;
      }
      if (err3) return 7;
      break;
    }
    double dl = std::fabs(lnew - logl);
    // A tiny change counts only for an unhalved step, since a short step changes little anywhere.
    // Open tails settle for 1e-4.
    if ((dl < 1e-6 && std::fabs(gamma) > 0.96) || (dl < 1e-4 && lt && th0 > -1e8) ||
        (dl < 1e-4 && rt && th1 > -1e8))
      converged = true;
  }
  if (!converged) {
    lsdprint("   No convergence in the limit number of iteration %d\n", 100);
    return 1;
  }
  int err = 0;
  // This last evaluation in mode 1 leaves the moments, cuu and 1 / T that rao and cnorm rely on.
  double logl = pompall(s, d, 1, err);
  prevlogl = logl;
  s.logl = logl;
  if (verbose > 0) lsdprint("|| logl= %12.6g (nd=%ld)\n", logl, s.ndim);
  s.cnorm = ctx->ctheta;
  return 0;
}

// Open tails need negative tail coefficients. If they are not, or the open fit fails, a fit on a
// finite, widened support supplies new ones and the open fit is tried again, within six rounds. A
// failure of the widened fit is returned at once.
int iter(LsdSpace &s, LsdData &d, long verbose, double &prevlogl) {
  double L = s.lbound, R = s.rbound;
  long lt = s.ltail, rt = s.rtail;
  if (lt != 1 && rt != 1) return iterx(s, d, verbose, prevlogl);
  double cL = L, cR = R;
  auto restore = [&]() {
    s.lbound = L;
    s.rbound = R;
    s.ltail = lt;
    s.rtail = rt;
  };
  for (int att = 1; att <= 6; ++att) {
    bool neg = (rt != 1 || s.basis[1].theta < 0) && (lt != 1 || s.basis[0].theta < 0);
    if (neg) {
      restore();
      int code = iterx(s, d, verbose, prevlogl);
      if (code == 0 || att == 6) return code;
    }
    s.ltail = s.rtail = 0;
    if (rt == 1) s.rbound = 4 * cR - 3 * L;
    // Uses the right bound just widened: from 0 and 1 with both tails open, the right end becomes
    // 4 - 0 = 4 and the left end 0 - 12 = -12.
    if (lt == 1) s.lbound = 4 * cL - 3 * s.rbound;
    cR = s.rbound;
    cL = s.lbound;
    int code = iterx(s, d, verbose, prevlogl);
    // Bounds and tail flags go back while the thetas stay; they are what the widened fit was run
    // for.
    restore();
    if (code != 0) return code;
  }
  return 9999;
}

}  // namespace lsd
