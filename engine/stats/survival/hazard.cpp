// Baseline hazards and predicted survival after a Cox fit.  Fit data are
// (start, stop, event) rows sorted by stratum, ascending stop time, events
// first at equal stops; strata mark the last row of each stratum.  The
// risk set of the event time t found at row k0 is every row of the stratum
// from k0 on with start < t; its tie group the run of rows with stop = t.
//
// S_agsurv3 and addup share the state of one call in `cohort` below; addup
// folds one hazard increment into the expected-survival curves of a cohort.
#include <cmath>
#include <vector>

#include "stats/survival/argcheck.h"
#include "stats/survival/postfit.h"
#include "stats/survival/strata.h"

#include "core/evaluator/errors.h"
#include "core/interface/arg_lengths.h"

namespace {

using survival::columns;
using survival::group_end;
using survival::stratum_end;

// v' V v for a p x p column-stored V.
double quad(const double *v, const double *V, int p) {
  // v is read as both row and column factor over all p * p cells, so V has to be filled in full,
  // not one triangle. With p = 0 the sum is empty and the covariate part of a variance drops out.
  double s = 0;
  for (int i = 0; i < p; i++)
    for (int j = 0; j < p; j++) s += v[i] * V[i + j * p] * v[j];
  return s;
}

// Alpha of the Kalbfleisch-Prentice estimator when several events tie:
// 35 rounds of bisection on sum r w / (1 - alpha^r) = denom.
template <class Sum>
double kp_bisect(double denom, Sum sum_b) {
  // The sum rises with alpha, so a sum below denom means alpha is too small. The steps 1/4, 1/8,
  // ... add up to less than 1/2, which keeps alpha strictly inside (0, 1) and the divisor 1 -
  // alpha^r off zero for ordinary r. With two events of r = w = 1 and denom = 5, alpha goes 0.5
  // (sum 4), 0.75 (sum 8), 0.625 (sum 5.33), 0.5625 and closes on 0.6.
  double alpha = 0.5, step = 0.25;
  for (int round = 0; round < 35; round++) {
    if (denom > sum_b(alpha))
      alpha += step;
    else
      alpha -= step;
    step /= 2;
  }
  return alpha;
}

// The state of one S_agsurv3 call, read and updated by addup.
struct Cohort {
  // True only while S_agsurv3 is in its event loop; addup returns at once otherwise, since the
  // pointers below would be unset or stale.
  bool active = false;
  long n = 0, nvar = 0, ncurve = 0, npt = 0;
  int se = 0, death = 0;
  const double *y = nullptr, *strata = nullptr;
  // mean points at the caller's xmean, which S_agsurv3 rewrites before calling addup. nscore is
  // each cohort row's relative risk exp(coef'x), and isurv its own survival up to the current
  // event time.
  double *mean = nullptr, *nscore = nullptr, *isurv = nullptr;
  std::vector<double *> newx, imat;
  double *surv = nullptr, *vsurv = nullptr, *used = nullptr;  // npt x ncurve, by column
  // One accumulated variance term per pair of cohort rows, filled only when se is 1. tv needs k <=
  // j: pair (2, 1) sits at 2 * 3 / 2 + 1 = 4.
  std::vector<double> tvar;                                   // lower triangle, n x n
  double survTime = 0;
  double &tv(long j, long k) { return tvar[j * (j + 1) / 2 + k]; }
};
// There is one instance for the whole program, so calls of S_agsurv3 must not overlap or nest.
Cohort cohort;

}  // namespace

// Hazard and cumulative hazard per row for data without start times. score is replaced by its
// risk-set sums. Scores 1, 2, 3 in one stratum become 6, 5, 3; marks 1, 0, 1 then give hazards
// 1/6, 0, 1/3 and cumulative hazards 1/6, 1/6, 1/2.
void S_coxhaz2(s_int *sn, double *score, s_int *mark, s_int *strata, double *hazard,
               double *cumhaz) {
  const survival::ArgCheck check("S_coxhaz2");
  const double nn = check.size(sn, "n");
  check(score, nn, "score");
  check(mark, nn, "mark");
  check(strata, nn, "strata");
  check(hazard, nn, "hazard");
  check(cumhaz, nn, "cumhaz");
  const long n = *sn;
  double running = 0;
  for (long k = n - 1; k >= 0; k--) {
    // Going backwards, the last row of a stratum is met first, so the sum must restart before that
    // row's score is added.
    if (strata[k] == 1) running = 0;
    running += score[k];
    score[k] = running;
  }
  double prev = 0;
  for (long k = 0; k < n; k++) {
    // The divisor covers row k and those after it. A count of tied events therefore belongs on the
    // first row of its tie group, or the earlier tied rows are left out of the risk set.
    hazard[k] = mark[k] / score[k];
    prev += hazard[k];
    cumhaz[k] = prev;
    if (strata[k] == 1) prev = 0;
  }
}

// The (start, stop] form of the hazard: first one hazard per event time, then for each row the sum
// of the hazards that fall inside its own interval.
void S_aghaz2(s_int *sn, double *start, double *stop, s_int *event, double *score,
              s_int *strata, double *hazard, double *cumhaz) {
  const survival::ArgCheck check("S_aghaz2");
  const double nn = check.size(sn, "n");
  check(start, nn, "start");
  check(stop, nn, "stop");
  check(event, nn, "event");
  check(score, nn, "score");
  check(strata, nn, "strata");
  check(hazard, nn, "hazard");
  check(cumhaz, nn, "cumhaz");
  const long n = *sn;
  for (long k0 = 0; k0 < n;) {
    if (event[k0] == 0) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    const long send = stratum_end(k0, n, strata);
    double denom = 0, deaths = 0;
    for (long k = k0; k < send; k++) {
      if (start[k] < t) denom += score[k];
      if (stop[k] == t) deaths += event[k];
    }
    // The whole tie group's hazard goes on its first row only. The loop below reads hazard for
    // every row of the stratum, so the rows not written here must come in as zero to add nothing.
    hazard[k0] = deaths / denom;
    k0 = group_end(k0, n, stop, strata);
  }
  long sstart = 0;
  for (long i = 0; i < n; i++) {
    double h = 0;
    // Rows are in stop order, so j <= i bounds the time above and stop[j] > start[i] bounds it
    // below. For a row (2, 5] a hazard at time 2 is left out and one at time 4 counts.
    for (long j = sstart; j <= i; j++)
      if (stop[j] > start[i]) h += hazard[j];
    cumhaz[i] = h;
    if (strata[i] == 1) sstart = i + 1;
  }
}

// Survival curve for one subject whose covariates change over time, given as hisn history rows.
// Each history row is matched against all the data, and cumhaz, varhaz and dvec carry on from one
// history row to the next, so the result is a single curve. nsurv is the method on entry and the
// number of points on return.
void S_agsurv1(s_int *sn, s_int *snvar, double *y, double *score, s_int *strata, double *surv,
               double *varh, s_int *nsurv, double *xmat, double *d, double *varcov,
               double *yy, s_int *shisn, double *hisy, double *hisxmat, double *hisrisk,
               s_int *hisstrat) {
  const survival::ArgCheck check("S_agsurv1");
  // Sizes are held as double so that products such as 3 * nn * hn do not overflow an integer.
  const double nn = check.size(sn, "n"), pp = check.size(snvar, "nvar");
  const double hn = check.size(shisn, "hisn");
  check(y, 3 * nn, "y");
  check(score, nn, "score");
  check(strata, nn, "strata");
  check(nsurv, 1, "nsurv");
  check(xmat, nn * pp, "xmat");
  check(d, 3 * pp, "d");
  check(varcov, pp * pp, "varcov");
  check(yy, 3 * nn * hn, "yy");
  check(hisy, 2 * hn, "hisy");
  check(hisxmat, hn * pp, "hisxmat");
  check(hisrisk, hn, "hisrisk");
  check(hisstrat, hn, "hisstrat");
  const long n = *sn, hisn = *shisn;
  // One point per event time met along the history: each is checked
  // against the room surv and varh give before it is written.
  long room = -1;
  for (const void *v : {(const void *)surv, (const void *)varh}) {
    const long have = S_arg_length(v);
    // The smaller of the two known lengths wins. A negative length sets no limit, and room left at
    // -1 turns off the test before the write.
    if (have >= 0 && (room < 0 || have < room)) room = have;
  }
  const int p = static_cast<int>(*snvar);
  const bool efron = *nsurv == 1;
  const double *start = y, *stop = y + n, *event = y + 2 * n;
  auto xv = columns(xmat, p, n);
  double **x = xv.data();
  double *dvec = d, *a = d + p, *a2 = d + 2 * p;
  for (int i = 0; i < p; i++) dvec[i] = 0;
  double cumhaz = 0, varhaz = 0, elapsed = 0;
  long out = 0;
  for (long j = 0; j < hisn; j++) {
    const double start_j = hisy[j], stop_j = hisy[hisn + j];
    long s = 1;
    for (long k = 0; k < n;) {
      // The event must lie in (start_j, stop_j] and in the stratum this history row names. Strata
      // count from 1, and s moves on by adding the end mark of each row passed.
      if (!(event[k] != 0 && start_j < stop[k] && stop[k] <= stop_j && s == hisstrat[j])) {
        s += strata[k];
        k++;
        continue;
      }
      const double t = stop[k];
      for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
      double denom = 0, e_denom = 0, nrisk = 0, deaths = 0;
      const long send = stratum_end(k, n, strata);
      for (long l = k; l < send; l++) {
        if (!(start[l] < t)) continue;
        // Risk is taken relative to the history row, and covariates as differences from it, so the
        // hazard summed below is already the one for this subject.
        const double h = score[l] / hisrisk[j];
        denom += h;
        nrisk += 1;
        for (int i = 0; i < p; i++) a[i] += (x[i][l] - hisxmat[i * hisn + j]) * h;
        if (stop[l] == t && event[l] == 1) {
          e_denom += h;
          deaths += 1;
          for (int i = 0; i < p; i++) a2[i] += (x[i][l] - hisxmat[i * hisn + j]) * h;
        }
      }
      const long gend = group_end(k, n, stop, strata);
      double e = 0;
      for (long m = k; m < gend; m++) {
        if (event[m] != 1) continue;
        double f = 0;
        if (efron) {
          // Efron's correction removes a growing share of the tied events' risk. With denom = 10
          // and two tied events of risk 2 each, the divisors are 10 and 10 - 0.5 * 4 = 8, adding
          // 0.225 to the hazard; with f left at 0 it is 0.2.
          f = e / deaths;
          e += 1;
        }
        const double d2 = denom - f * e_denom;
        cumhaz += 1 / d2;
        varhaz += 1 / (d2 * d2);
        for (int i = 0; i < p; i++) dvec[i] += (a[i] - f * a2[i]) / (d2 * d2);
      }
      if (room >= 0 && out >= room)
        S_error("S_agsurv1: surv and varh have room for only %ld points", room);
      surv[out] = std::exp(-cumhaz);
      // This is the variance of the cumulative hazard, not of surv: the hazard's own part plus the
      // part due to estimating the coefficients.
      varh[out] = varhaz + quad(dvec, varcov, p);
      // Time runs on the subject's own clock, with gaps between history rows closed up. After a
      // row (0, 10], an event at 25 in a row (20, 30] is put at 10 + 25 - 20 = 15.
      yy[out] = elapsed + t - start_j;
      yy[n * hisn + out] = nrisk;
      yy[2 * n * hisn + out] = deaths;
      out++;
      // The rows of the tie group are skipped in one jump, so any end mark among them has to be
      // counted here.
      for (long m = k; m < gend; m++) s += strata[m];
      k = gend;
    }
    elapsed += stop_j - start_j;
  }
  *nsurv = out;
}

// Survival curves for ncurve fixed covariate rows, each over all strata. snsurv brings in the
// estimate (1 Kalbfleisch-Prentice, 3 Efron, else Breslow) and the variance type, and its first
// entry returns the points per curve. On return y holds time, number at risk and weighted events,
// and strata the stratum layout.
void S_agsurv2(s_int *sn, s_int *snvar, double *y, double *score, s_int *strata,
               double *weights, double *surv, double *varh, double *xmat, double *varcov,
               s_int *snsurv, double *d, s_int *sncurve, double *newx, double *newrisk) {
  const survival::ArgCheck check("S_agsurv2");
  const double nn = check.size(sn, "n"), pp = check.size(snvar, "nvar");
  const double nc = check.size(sncurve, "ncurve");
  check(y, 3 * nn, "y");
  check(score, nn, "score");
  check(strata, nn, "strata");
  check(weights, nn, "weights");
  check(xmat, nn * pp, "xmat");
  check(varcov, pp * pp, "varcov");
  check(snsurv, 2, "nsurv");
  check(d, 3 * pp, "d");
  check(newx, nc * pp, "newx");
  check(newrisk, nc, "newrisk");
  const long n = *sn, ncurve = *sncurve;
  const int p = static_cast<int>(*snvar);
  const long stype = snsurv[0], vtype = snsurv[1];
  // The summaries are written over y and strata while the walk still reads
  // later rows: read from copies.
  const std::vector<double> yc(y, y + 3 * n);
  const std::vector<s_int> sc(strata, strata + n);
  const double *start = yc.data(), *stop = start + n, *event = stop + n;
  const s_int *st = sc.data();
  auto xv = columns(xmat, p, n);
  double **x = xv.data();
  double *dvec = d, *a = d + p, *a2 = d + 2 * p;
  // Counts tie groups with the same steps as the main walk, because the sizes needed for surv and
  // varh depend on the data and must be checked before the first write.
  long npoints = 0;
  for (long k = 0; k < n;) {
    if (event[k] == 1) {
      npoints++;
      k = group_end(k, n, stop, st);
    } else {
      k++;
    }
  }
  check(surv, static_cast<double>(npoints) * nc, "surv");
  check(varh, static_cast<double>(npoints) * nc, "varh");
  long out = 0, s = 0;
  for (long c = 0; c < ncurve; c++) {
    const bool last = c == ncurve - 1;
    const double nr = newrisk[c];
    double km = 1, cumhaz = 0, varhaz = 0;
    for (int i = 0; i < p; i++) dvec[i] = 0;
    for (long k = 0; k < n;) {
      long next = k + 1;
      if (event[k] == 1) {
        const double t = stop[k];
        for (int i = 0; i < p; i++) a[i] = a2[i] = 0;
        double denom = 0, e_denom = 0, nrisk = 0, wdeaths = 0;
        const long send = stratum_end(k, n, st);
        for (long l = k; l < send; l++) {
          if (!(start[l] < t)) continue;
          nrisk += 1;
          // Dividing by newrisk makes denom specific to this curve, which is why the risk sets are
          // summed again for each one.
          const double risk = weights[l] * score[l] / nr;
          denom += risk;
          for (int i = 0; i < p; i++) a[i] += (x[i][l] - newx[c + i * ncurve]) * risk;
          if (stop[l] == t && event[l] == 1) {
            wdeaths += weights[l];
            e_denom += risk;
            for (int i = 0; i < p; i++) a2[i] += (x[i][l] - newx[c + i * ncurve]) * risk;
          }
        }
        const long gend = group_end(k, n, stop, st);
        double e = 0;
        long lastev = k;
        for (long m = k; m < gend; m++) {
          if (event[m] != 1) continue;
          lastev = m;
          const double f = e / wdeaths;
          if (stype == 3)
            cumhaz += weights[m] / (denom - f * e_denom);
          else
            cumhaz += weights[m] / denom;
          if (vtype == 3) {
            const double d2 = denom - f * e_denom;
            varhaz += weights[m] / (d2 * d2);
            for (int i = 0; i < p; i++) dvec[i] += (a[i] - f * a2[i]) * weights[m] / (d2 * d2);
          } else {
            if (vtype == 2) varhaz += weights[m] / (denom * denom);
            for (int i = 0; i < p; i++) dvec[i] += weights[m] * a[i] / (denom * denom);
          }
          e += 1;
        }
        if (vtype == 1) {
          // When the whole risk set has the event, denom - e_denom is zero, or slightly negative
          // from rounding, and the Greenwood term could not be formed.
          if (denom <= e_denom)
            varhaz += wdeaths;
          else
            varhaz += wdeaths / ((denom - e_denom) * denom);
        }
        if (stype == 1) {
          double alpha;
          if (wdeaths == 1.0) {
            // For one event the equation r w / (1 - alpha^r) = denom solves directly: alpha = (1 -
            // r w / denom)^(1 / r), with r = score / nr. With r = w = 1 and denom = 4, alpha is
            // 0.75.
            alpha = std::pow(1 - weights[lastev] * score[lastev] / (nr * denom),
                             nr / score[lastev]);
          } else {
            alpha = kp_bisect(denom, [&](double al) {
              double b = 0;
              for (long m = k; m < gend; m++) {
                if (event[m] != 1) continue;
                const double r = score[m] / nr;
                b += r * weights[m] / (1 - std::pow(al, r));
              }
              return b;
            });
          }
          km *= alpha;
          surv[out] = km;
        } else {
          surv[out] = std::exp(-cumhaz);
        }
        varh[out] = varhaz + quad(dvec, varcov, p);
        if (last) {
          // out counts over all curves, pos within this one. Times and counts do not depend on the
          // curve, so writing them once, on the last pass, is enough.
          const long pos = out - c * npoints;
          y[pos] = t;
          y[n + pos] = nrisk;
          y[2 * n + pos] = wdeaths;
        }
        out++;
        next = gend;
      }
      // a stratum ends inside [k, next)
      bool ended = false;
      for (long m = k; m < next; m++) ended = ended || st[m] == 1;
      if (ended) {
        if (last) {
          s++;
          // strata[s] is the running number of points at the end of stratum s, and strata[0] gets
          // the number of strata after the loop. Two strata with 3 and 2 points give 2, 3, 5.
          if (s < n) strata[s] = out - c * npoints;
        }
        // Each stratum has its own baseline, so the curve restarts at 1 and no hazard or variance
        // carries over.
        km = 1;
        cumhaz = varhaz = 0;
        for (int i = 0; i < p; i++) dvec[i] = 0;
      }
      k = next;
    }
  }
  snsurv[0] = ncurve > 0 ? out / ncurve : 0;
  if (n > 0) strata[0] = s;
}

// a is the hazard increment for relative risk 1, b its variance increment, and step the output
// row. Several calls may fold into the same row, as with Efron ties: surv is multiplied, while
// used and vsurv are set afresh.
void addup(int step, double a, double b) {
  Cohort &C = cohort;
  if (!C.active || step < 0 || step >= C.npt) return;
  auto cell = [&](double *m, long i) -> double & { return m[i * C.npt + step]; };
  // b = 0 is the signal that nobody at risk survives this time; a is then ignored and the row is
  // zero for all curves.
  if (b == 0) {
    for (long i = 0; i < C.ncurve; i++) {
      cell(C.surv, i) = 0;
      if (C.nvar > 0) cell(C.vsurv, i) = 0;
    }
    return;
  }
  long j = 0;
  for (long i = 0; i < C.ncurve; i++) {
    const long first = j;
    double c = 0, sum = 0, num = 0, var = 0;
    // j runs on across curves, so cohort rows must be sorted by curve number, counted from 0. A
    // row out of order would end its curve early.
    for (; j < C.n && C.strata[j] == i; j++) {
      c += 1;
      if (C.y[j] >= C.survTime) {
        const double h = -a * C.nscore[j];
        // With death 0 the factor is the mean of exp(h) weighted by each row's survival so far;
        // otherwise it is exp of the plain mean of h. Only rows whose follow-up reaches survTime
        // take part.
        if (C.death == 0) {
          sum += C.isurv[j];
          num += std::exp(h) * C.isurv[j];
        } else {
          sum += 1;
          num += h;
        }
        // Must come after the sums above, which weight by survival before this event time.
        C.isurv[j] *= std::exp(h);
      }
      if (C.se == 1) {
        // Only pairs with k <= j are visited, and v counts twice off the diagonal to stand for (k,
        // j) as well.
        for (long k = first; k <= j; k++) {
          double q = 0;
          for (long u = 0; u < C.nvar; u++) {
            const double du = C.newx[u][j] - C.mean[u];
            for (long w = 0; w < C.nvar; w++) {
              // the lower part of imat
              const double iw = u >= w ? C.imat[w][u] : C.imat[u][w];
              q += du * iw * (C.newx[w][k] - C.mean[w]);
            }
          }
          // Adds up over event times: the 1 is the hazard's own variance, q the covariance of the
          // two rows' covariate distances from the current risk-set mean. Those means must be set
          // before addup is called.
          C.tv(j, k) += (q + 1) * b;
          const double v =
              C.nscore[j] * C.nscore[k] * C.tv(j, k) * C.isurv[j] * C.isurv[k];
          var += k == j ? v : 2 * v;
        }
      }
    }
    cell(C.used, i) = c;
    if (C.death == 0)
      cell(C.surv, i) *= num / sum;
    else
      cell(C.surv, i) *= std::exp(num / sum);
    if (C.se == 1) cell(C.vsurv, i) = var / (c * c);
  }
}

// Expected survival of cohorts: walks the event times of the fit data and passes each hazard
// increment to addup. There is no strata argument, so all cy rows form one risk set sequence. cy
// is overwritten with the summaries, newx and, when se is 1, cx are centred in place, and xmean is
// reused for risk-set means.
void S_agsurv3(s_int *sn, s_int *snvar, s_int *sncurve, s_int *snpt, s_int *sse, double *score,
               double *sy, double *r, double *coef, double *var, double *xmean, s_int *scn,
               double *cy, double *cx, double *ssurv, double *varh, double *sused,
               s_int *smethod) {
  const survival::ArgCheck check("S_agsurv3");
  const double nn = check.size(sn, "n"), pp = check.size(snvar, "nvar");
  const double nc = check.size(sncurve, "ncurve"), np = check.size(snpt, "npt");
  const double cnn = check.size(scn, "cn");
  check(sse, 1, "se");
  check(score, cnn, "score");
  check(sy, nn, "y");
  check(r, nn * (1 + pp), "r");
  check(coef, pp, "coef");
  check(var, pp * pp, "var");
  check(xmean, pp, "xmean");
  check(cy, 3 * cnn, "cy");
  check(cx, cnn * pp, "cx");
  check(ssurv, np * nc, "surv");
  check(varh, np * nc, "varh");
  check(sused, np * nc, "used");
  check(smethod, 1, "method");
  const long n = *sn, nvar = *snvar, ncurve = *sncurve, npt = *snpt, cn = *scn;
  // The method packs two choices into one number: 13 means death 1 and type 3.
  const int death = static_cast<int>(*smethod / 10), type = static_cast<int>(*smethod % 10);
  const int se = static_cast<int>(*sse);
  const double *start = cy, *stop = cy + cn, *event = cy + 2 * cn;
  // Every output row is one event time: refuse before writing anything
  // when the output has room for fewer.
  long times = 0;
  for (long k = 0; k < cn;) {
    if (event[k] == 1) {
      times++;
      const double t = stop[k];
      while (k < cn && stop[k] == t) k++;
    } else {
      k++;
    }
  }
  if (times > npt)
    S_error("Found %ld distinct event times but room was given for only %ld", times, npt);

  Cohort &C = cohort;
  C = Cohort();
  C.n = n;
  C.nvar = nvar;
  C.ncurve = ncurve;
  C.npt = npt;
  C.se = se;
  C.death = death;
  C.y = sy;
  C.strata = r;
  C.mean = xmean;
  C.newx = columns(r + n, nvar, n);
  C.imat = columns(var, nvar, nvar);
  C.surv = ssurv;
  C.vsurv = varh;
  C.used = sused;
  std::vector<double> nscore(n > 0 ? n : 1), isurv(n > 0 ? n : 1, 1.0);
  std::vector<double> a(nvar > 0 ? nvar : 1, 0.0), a2(nvar > 0 ? nvar : 1, 0.0);
  C.nscore = nscore.data();
  C.isurv = isurv.data();
  if (se == 1) C.tvar.assign(n * (n + 1) / 2, 0.0);
  // Each row starts at 1 and takes only the factor of its own event time; the rows are not
  // multiplied together here.
  for (long i = 0; i < npt * ncurve; i++) ssurv[i] = 1;
  auto cxv = columns(cx, nvar, cn);
  // cx and newx are both centred while xmean still holds the overall means. The event loop
  // replaces them with risk-set means on this centred scale.
  if (se == 1)
    for (long j = 0; j < nvar; j++)
      for (long k = 0; k < cn; k++) cxv[j][k] -= xmean[j];
  for (long i = 0; i < n; i++) {
    double z = 0;
    for (long j = 0; j < nvar; j++) {
      C.newx[j][i] -= xmean[j];
      z += coef[j] * C.newx[j][i];
    }
    nscore[i] = std::exp(z);
  }
  C.active = true;
  // Clears active however the scope is left. Declared after nscore and isurv, it is destroyed
  // before them, so addup cannot reach them once they are freed.
  struct Done {
    ~Done() { cohort.active = false; }
  } done;

  long npt_out = 0;
  for (long k0 = 0; k0 < cn;) {
    if (event[k0] != 1) {
      k0++;
      continue;
    }
    const double t = stop[k0];
    C.survTime = t;
    double nrisk = 0, denom = 0, deaths = 0, e_denom = 0;
    long lastev = k0;
    for (long j = 0; j < nvar; j++) a[j] = a2[j] = 0;
    for (long k = k0; k < cn; k++) {
      if (!(start[k] < t)) continue;
      nrisk += 1;
      denom += score[k];
      if (se == 1)
        for (long j = 0; j < nvar; j++) a[j] += score[k] * cxv[j][k];
      if (stop[k] == t && event[k] == 1) {
        deaths += 1;
        e_denom += score[k];
        lastev = k;
        if (se == 1)
          for (long j = 0; j < nvar; j++) a2[j] += score[k] * cxv[j][k];
      }
    }
    // addup reads these means through C.mean, so they are set first. Efron needs a different mean
    // for each tied event and sets it in its own loop.
    if (type < 3 && se == 1)
      for (long j = 0; j < nvar; j++) xmean[j] = a[j] / denom;
    long gend = k0;
    while (gend < cn && stop[gend] == t) gend++;
    if (type == 1) {
      double alpha;
      // With no survivors the root is exactly 0, which bisection could only approach, and denom -
      // e_denom would be zero. The case is sent on as b = 0.
      if (deaths == nrisk) {
        alpha = 0;
      } else if (deaths == 1) {
        alpha = std::pow(1 - score[lastev] / denom, 1 / score[lastev]);
      } else {
        alpha = kp_bisect(denom, [&](double al) {
          double b = 0;
          for (long m = k0; m < gend; m++)
            if (event[m] == 1) b += score[m] / (1 - std::pow(al, score[m]));
          return b;
        });
      }
      if (alpha == 0)
        addup(static_cast<int>(npt_out), 0, 0);
      else
        addup(static_cast<int>(npt_out), -std::log(alpha), deaths / ((denom - e_denom) * denom));
    } else if (type == 2) {
      addup(static_cast<int>(npt_out), deaths / denom, deaths / (denom * denom));
    } else {
      double e = 0;
      for (long m = k0; m < gend; m++) {
        if (event[m] != 1) continue;
        const double f = e / deaths;
        e += 1;
        const double d2 = denom - f * e_denom;
        if (se == 1)
          for (long j = 0; j < nvar; j++) xmean[j] = (a[j] - f * a2[j]) / d2;
        addup(static_cast<int>(npt_out), 1 / d2, 1 / (d2 * d2));
      }
    }
    // Writing over the input is possible because npt_out is at most k0, while later risk sets read
    // only from gend on.
    cy[npt_out] = t;
    cy[cn + npt_out] = nrisk;
    cy[2 * cn + npt_out] = deaths;
    npt_out++;
    k0 = gend;
  }
}
