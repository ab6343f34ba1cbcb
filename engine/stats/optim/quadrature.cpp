/*
 * quadrature.cpp — adaptive quadrature by reverse communication.
 *
 * The integrand is an S function, so these routines never call it: the S
 * caller evaluates the integrand at the 15 Gauss-Kronrod nodes of an
 * interval and condenses the values with qgk15_; quad1f_ (finite interval,
 * no extrapolation) and quad1i_ (the interval (0, 1] after the caller's
 * change of variable, with Wynn's epsilon extrapolation) decide which
 * interval to bisect next and hand its ends back (status -1), until they
 * report a final status.  q1dsrt_ keeps the intervals ordered by error
 * estimate and dqelg_ is the epsilon algorithm.
 *
 * The state of an integration between calls lives in a record pushed by
 * its starting (or resuming) call and popped when it returns a final
 * status, so an integrand that itself integrates does not disturb the
 * integration that called it.  Arrays are 0-based here; interval numbers
 * kept in iord and maxerr count from 1, as the caller sees them.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/s_types.h"
#include "stats/optim/gauss_kronrod.h"

S_EXPORT void qgk15_(double *fv, double *out);
// Protocol for ctl. A starting call reads the limit, the two ends, the absolute and relative
// tolerances, then the last two outputs of qgk15_ for the whole range. When status comes back as
// -1, ctl[0] and ctl[1] are the ends of the interval to bisect. The next call expects the four
// outputs of qgk15_ for the left half in ctl[0..3] and for the right half in ctl[4..7].
S_EXPORT void quad1f_(double *ctl, s_int *status, s_int *last, double *result, double *abserr,
                      double *alist, double *blist, double *rlist, double *elist, s_int *iord,
                      s_int *iroff);
// The starting layout of ctl differs from that of quad1f_: the limit is in ctl[0], the tolerances
// in ctl[2] and ctl[3], and the last output of qgk15_ in ctl[5]. Continuing calls use the same two
// groups of four.
S_EXPORT void quad1i_(double *ctl, s_int *status, s_int *last, s_int *ksgn, s_int *nres,
                      s_int *ktmin, s_int *numrl2, double *abserr, double *correc, double *defabs,
                      double *erlarg, double *ertest, double *small, double *result,
                      double *res3la, double *rlist2, double *alist, double *blist, double *rlist,
                      double *elist, s_int *iord, s_int *iroff, s_int *flags);
S_EXPORT void dqelg_(s_int *n, double *epstab, double *result, double *abserr, double *res3la,
                     s_int *nres);
S_EXPORT void q1dsrt_(s_int *last, s_int *maxerr, double *ermax, double *elist, s_int *iord,
                      s_int *nrmax);
S_EXPORT void d2norm_(s_int *n, double *x, double *norm);

namespace {

const double epmach = 2.220446049250313e-16;  // 2^-52
const double uflow = 2.2250738585072014e-308;
// Besides being the largest double, this marks "no extrapolated estimate yet" in quad1i_, which
// tests for it with ==, so it must be stored and compared unchanged.
const double oflow = 1.7976931348623157e+308;

// Kronrod abscissae (decreasing) and weights of the 15-point rule; the
// 7-point Gauss rule uses abscissae 2, 4, 6 and the centre.
constexpr const double (&xgk)[8] = gauss_kronrod::x15;
constexpr const double (&wgk)[8] = gauss_kronrod::w15;
// wg[0..2] pair with abscissae 2, 4 and 6, and wg[3] is the weight of the centre.
constexpr const double (&wg)[4] = gauss_kronrod::w7;

// What quad1f_ has to remember while the caller evaluates the integrand. a1, mid and b2 describe
// the interval being bisected, errmax its error estimate and maxerr its number in the lists.
struct qf_record {
  s_int limit, maxerr;
  double epsabs, epsrel, a, b, a1, b2, mid, errmax;
};
// The counterpart for quad1i_. area and errsum are running totals over the intervals, kept apart
// from result and abserr, which hold the best extrapolated value. nrmax is the position in iord of
// the interval picked, and erlast the error of the one last sent out for bisection.
struct qi_record {
  s_int limit, maxerr, nrmax;
  double epsabs, epsrel, a1, b2, mid, errmax, erlast, area, errsum;
};
// A continuing call works on the top record, so an integration started inside another must reach
// its final status before the outer one is continued.
std::vector<qf_record> qf_stack;
std::vector<qi_record> qi_stack;

// The next interval to bisect: interval maxerr goes back to the caller.
template <class R>
void bisect(R &q, double *ctl, s_int *status, s_int *last, const double *alist, const double *blist) {
  (*last)++;
  // last has already been raised, so it now numbers the free slot that insert_halves will fill.
  // The ends and the midpoint are saved in the record because the caller overwrites ctl with the
  // rule's results.
  q.a1 = alist[q.maxerr - 1];
  q.b2 = blist[q.maxerr - 1];
  q.mid = 0.5 * (q.a1 + q.b2);
  ctl[0] = q.a1;
  ctl[1] = q.b2;
  *status = -1;
}

// Puts the two halves of the bisected interval into the lists: the half
// with the larger error takes the bisected interval's place.
void insert_halves(s_int maxerr, s_int last, double a1, double b1, double a2, double b2,
                   double area1, double area2, double error1, double error2, double *alist,
                   double *blist, double *rlist, double *elist) {
  // Only the ends that change are written: the slot at maxerr still holds a1 and b2 from the
  // parent. With (0, 1] split at 0.5 and errors 0.1 and 0.3, slot maxerr becomes (0.5, 1] and slot
  // last gets (0, 0.5]. q1dsrt_ relies on the larger error being at maxerr.
  if (error2 > error1) {
    alist[maxerr - 1] = a2;
    alist[last - 1] = a1;
    blist[last - 1] = b1;
    rlist[maxerr - 1] = area2;
    rlist[last - 1] = area1;
    elist[maxerr - 1] = error2;
    elist[last - 1] = error1;
  } else {
    alist[last - 1] = a2;
    blist[maxerr - 1] = b1;
    blist[last - 1] = b2;
    elist[maxerr - 1] = error1;
    elist[last - 1] = error2;
  }
}

// Adding the stored areas afresh avoids the rounding that builds up in a total corrected at every
// bisection.
double sum_rlist(const double *rlist, s_int last) {
  double s = 0.0;
  for (s_int k = 0; k < last; k++) s += rlist[k];
  return s;
}

// True when both ends agree with the midpoint a2 to about 100 rounding units, so that further
// halving could hardly separate the abscissae. The uflow term keeps the test meaningful when the
// midpoint is 0.
bool too_small(double a1, double a2, double b2) {
  return std::max(std::fabs(a1), std::fabs(b2)) <=
         (1.0 + 100.0 * epmach) * (std::fabs(a2) + 1000.0 * uflow);
}

}  // namespace

/* The 15-point Gauss-Kronrod rule on given values; out[2] holds the half-length. */
void qgk15_(double *fv, double *out) {
  {
    const s_arg_check check("qgk15");
    check(fv, 15, "fv");
    check(out, 3, "out");
  }
  // The half-length must be read before out[2] is overwritten below. Its sign is kept for the
  // integral, while the absolute value scales the error measures.
  double hlgth = out[2], dhlgth = std::fabs(hlgth);
  double fc = fv[0];
  double resg = fc * wg[3], resk = fc * wgk[7], resabs = std::fabs(resk);
  // Values come as the centre, then pairs: k = 1 uses fv[1] and fv[2]. Even k are also Gauss
  // nodes, so k = 2 takes wg[0], and both rules share one set of evaluations.
  for (int k = 1; k <= 7; k++) {
    double f1 = fv[2 * k - 1], f2 = fv[2 * k];
    resk += wgk[k - 1] * (f1 + f2);
    resabs += wgk[k - 1] * (std::fabs(f1) + std::fabs(f2));
    if (k % 2 == 0) resg += wg[k / 2 - 1] * (f1 + f2);
  }
  // Half of resk is the mean of the integrand over the interval, as the rule's weights sum to 2.
  // resasc then measures how far the integrand strays from that mean.
  double reskh = resk * 0.5;
  double resasc = wgk[7] * std::fabs(fc - reskh);
  for (int k = 1; k <= 7; k++)
    resasc += wgk[k - 1] * (std::fabs(fv[2 * k - 1] - reskh) + std::fabs(fv[2 * k] - reskh));
  double result = resk * hlgth;
  resabs *= dhlgth;
  resasc *= dhlgth;
  // The raw estimate is the gap between the two rules. The power shrinks it when it is small
  // beside resasc: a ratio of 1e-4 gives 0.02^1.5, about 0.0028 times resasc. From a ratio of
  // 1/200 upwards the estimate is capped at resasc itself, which callers recognise by equality.
  double abserr = std::fabs((resk - resg) * hlgth);
  if (resasc != 0.0 && abserr != 0.0)
    abserr = resasc * std::min(1.0, std::pow(200.0 * abserr / resasc, 1.5));
  // The error is not reported below 50 rounding units of the integral of |f|. The guard skips this
  // floor where the product would underflow.
  if (resabs > uflow / (50.0 * epmach)) abserr = std::max(epmach * 50.0 * resabs, abserr);
  out[0] = result;
  out[1] = abserr;
  out[2] = resabs;
  out[3] = resasc;
}

/* Keeps iord ordered by decreasing error for the first last intervals. */
void q1dsrt_(s_int *last, s_int *maxerr, double *ermax, double *elist, s_int *iord, s_int *nrmax) {
  s_int n = *last;
  // With two intervals no comparison is needed, because insert_halves has already left the larger
  // error in slot 1.
  if (n <= 2) {
    iord[0] = 1;
    iord[1] = 2;
  } else {
    // Only two entries are out of place: maxerr, whose error has changed, and the new interval n,
    // whose error is no larger. Example: errors 0.2, 0.5, 0.1, 0.15 with maxerr 1 and iord 1, 2, 3
    // become the order 2, 1, 4, 3.
    double errmax = elist[*maxerr - 1], errmin = elist[n - 1];
    s_int jupbn = n, jbnd = jupbn - 1, ibeg = *nrmax + 1, i = ibeg;
    bool placed = false;
    for (; i <= jbnd; i++) {  // errmax moves down past larger errors
      s_int isucc = iord[i - 1];
      if (errmax >= elist[isucc - 1]) {
        placed = true;
        break;
      }
      iord[i - 2] = isucc;
    }
    // The changed interval now has a smaller error than all those after it, so it goes next to
    // last and n, which is no larger, goes last.
    if (!placed) {
      iord[jbnd - 1] = *maxerr;
      iord[jupbn - 1] = n;
    } else {
      iord[i - 2] = *maxerr;
      // The scan for n runs from the bottom and shifts smaller errors down one place. It stops at
      // position i, since n cannot rank above maxerr.
      s_int k = jbnd;
      bool done = false;
      for (s_int j = i; j <= jbnd; j++) {  // errmin moves up past smaller errors
        s_int isucc = iord[k - 1];
        if (errmin < elist[isucc - 1]) {
          iord[k] = n;
          done = true;
          break;
        }
        iord[k] = isucc;
        k--;
      }
      if (!done) iord[i - 1] = n;
    }
  }
  *maxerr = iord[*nrmax - 1];
  *ermax = elist[*maxerr - 1];
}

/* Wynn's epsilon algorithm on the table epstab of n entries. */
void dqelg_(s_int *n, double *epstab, double *result, double *abserr, double *res3la, s_int *nres) {
  const s_int limexp = 50;
  (*nres)++;
  *abserr = oflow;
  *result = epstab[*n - 1];
  // Fewer than three entries allow no extrapolation, so the last entry is returned with a huge
  // error.
  if (*n < 3) {
    *abserr = std::max(*abserr, 5.0 * epmach * std::fabs(*result));
    return;
  }
  // The last entry is copied two places up, so epstab needs n + 2 elements, 52 at the largest
  // table. Example: 1, 1.5, 1.75 gives e0 = 1, e1 = 1.5, e2 = 1.75 and ss = 4 - 2 = 2, hence res =
  // 1.5 + 1/2 = 2, the limit of that geometric sequence.
  epstab[*n + 1] = epstab[*n - 1];
  s_int newelm = (*n - 1) / 2;
  epstab[*n - 1] = oflow;
  s_int num = *n, k1 = *n;
  for (s_int i = 1; i <= newelm; i++) {
    s_int k2 = k1 - 1, k3 = k1 - 2;
    double res = epstab[k1 + 1];
    double e0 = epstab[k3 - 1], e1 = epstab[k2 - 1], e2 = res;
    double e1abs = std::fabs(e1), delta2 = e2 - e1, err2 = std::fabs(delta2);
    double tol2 = std::max(std::fabs(e2), e1abs) * epmach;
    double delta3 = e1 - e0, err3 = std::fabs(delta3);
    double tol3 = std::max(e1abs, std::fabs(e0)) * epmach;
    if (err2 <= tol2 && err3 <= tol3) {  // converged to machine accuracy
      *result = res;
      *abserr = err2 + err3;
      *abserr = std::max(*abserr, 5.0 * epmach * std::fabs(*result));
      return;
    }
    double e3 = epstab[k1 - 1];
    epstab[k1 - 1] = e1;
    double delta1 = e1 - e3, err1 = std::fabs(delta1);
    double tol1 = std::max(e1abs, std::fabs(e3)) * epmach;
    // Differences this small would make the reciprocals below meaningless. Cutting to 2i - 1
    // entries drops the irregular part; a cut at i = 1 leaves one entry, which quad1i_ takes as
    // the signal to stop extrapolating.
    if (err1 <= tol1 || err2 <= tol2 || err3 <= tol3) {  // irregular: cut the table
      *n = i + i - 1;
      break;
    }
    double ss = 1.0 / delta1 + 1.0 / delta2 - 1.0 / delta3;
    double epsinf = std::fabs(ss * e1);
    if (epsinf <= 1.0e-4) {
      *n = i + i - 1;
      break;
    }
    res = e1 + 1.0 / ss;
    epstab[k1 - 1] = res;
    k1 -= 2;
    double error = err2 + std::fabs(res - e2) + err3;
    if (error <= *abserr) {
      *abserr = error;
      *result = res;
    }
  }
  // A full table of 50 drops to 49, so that the caller's next entry brings it back to 50 and no
  // further.
  if (*n == limexp) *n = 2 * (limexp / 2) - 1;
  s_int ib = num % 2 == 0 ? 2 : 1, ie = newelm + 1;
  for (s_int i = 1; i <= ie; i++) {  // shift the table
    s_int ib2 = ib + 2;
    epstab[ib - 1] = epstab[ib2 - 1];
    ib = ib2;
  }
  // After a cut the newest n entries are kept: with num = 5 and n = 3, entries 3 to 5 move to
  // places 1 to 3.
  if (num != *n) {
    s_int indx = num - *n + 1;
    for (s_int i = 1; i <= *n; i++) {
      epstab[i - 1] = epstab[indx - 1];
      indx++;
    }
  }
  // The error is judged by the distance to the three previous results, so until three are stored
  // it is reported as oflow and the caller will not accept the value.
  if (*nres < 4) {
    res3la[*nres - 1] = *result;
    *abserr = oflow;
  } else {
    *abserr = std::fabs(*result - res3la[2]) + std::fabs(*result - res3la[1]) +
              std::fabs(*result - res3la[0]);
    res3la[0] = res3la[1];
    res3la[1] = res3la[2];
    res3la[2] = *result;
  }
  *abserr = std::max(*abserr, 5.0 * epmach * std::fabs(*result));
}

/* Adaptive quadrature over a finite interval, without extrapolation. */
void quad1f_(double *ctl, s_int *status, s_int *last, double *result, double *abserr,
             double *alist, double *blist, double *rlist, double *elist, s_int *iord,
             s_int *iroff) {
  {
    // The lists hold one entry per subinterval: up to the limit of ctl[0]
    // (that of the run in progress when continuing), and at least the last.
    const s_arg_check check("quad1f");
    check(ctl, 8, "ctl");
    check(status, 1, "status");
    check(last, 1, "last");
    check(result, 1, "result");
    check(abserr, 1, "abserr");
    check(iroff, 2, "iroff");
    // When continuing, the limit comes from the record, because ctl[0] then holds the integral
    // over the left half.
    double lim = 0;
    if (*status == 0 || *status == -2)
      lim = ctl[0] > 0 ? std::min(ctl[0], 1e18) : 0;
    else if (*status == -1 && !qf_stack.empty())
      lim = double(qf_stack.back().limit);
    if (*status == -1 && !qf_stack.empty()) check.size(last, 1, "last");
    const double most = std::max(lim, *status == 0 ? 1.0 : std::max(1.0, double(*last)));
    check(alist, most, "alist");
    check(blist, most, "blist");
    check(rlist, most, "rlist");
    check(elist, most, "elist");
    check(iord, most, "iord");
  }
  if (*status == 0 || *status == -2) {
    qf_record q{};
    q.limit = (s_int)ctl[0];
    q.a = ctl[1];
    q.b = ctl[2];
    q.epsabs = ctl[3];
    q.epsrel = ctl[4];
    if (*status == 0) {
      alist[0] = q.a;
      blist[0] = q.b;
      rlist[0] = *result;
      elist[0] = *abserr;
      iord[0] = 1;
      *last = 1;
      iroff[0] = iroff[1] = 0;
      // The error is already at the level of rounding yet above the tolerance, so bisecting cannot
      // help and status 2 is returned.
      double errbnd = std::max(q.epsabs, q.epsrel * std::fabs(*result));
      if (*abserr <= 50.0 * epmach * ctl[5] && *abserr > errbnd) {
        *status = 2;
        return;
      }
      // An estimate equal to ctl[6] was capped in qgk15_ and says little, so it does not count as
      // meeting the tolerance. An estimate of exactly 0 is accepted.
      if (*abserr == 0.0 || (*abserr <= errbnd && *abserr != ctl[6])) {
        *status = 0;
        return;
      }
      q.maxerr = 1;
      q.errmax = *abserr;
    } else {
      if (*abserr <= std::max(q.epsabs, q.epsrel * std::fabs(*result)) || iroff[0] > 5 ||
          iroff[1] > 19) {
        *status = 2;
        return;
      }
      // A run resumed from the lists: its first entry names the subinterval
      // of largest error, one of the last.
      if (iord[0] < 1 || iord[0] > *last)
        S_error("quad1f: argument iord holds %ld at 1, outside 1 to last (%ld)", (long)iord[0], (long)*last);
      q.maxerr = iord[0];
      q.errmax = elist[q.maxerr - 1];
    }
    // Nothing has been pushed at this point, so the early returns above and this one have no
    // record to pop.
    if (*last >= q.limit) {
      *status = 1;
      *result = sum_rlist(rlist, *last);
      return;
    }
    qf_stack.push_back(q);
    bisect(qf_stack.back(), ctl, status, last, alist, blist);
    return;
  }
  if (*status != -1 || qf_stack.empty()) {
    *status = 4;
    return;
  }
  qf_record &q = qf_stack.back();
  double a1 = q.a1, b1 = q.mid, a2 = q.mid, b2 = q.b2;
  double area1 = ctl[0], error1 = ctl[1], defab1 = ctl[3];
  double area2 = ctl[4], error2 = ctl[5], defab2 = ctl[7];
  double area12 = area1 + area2, erro12 = error1 + error2;
  *abserr += erro12 - q.errmax;
  *result += area12 - rlist[q.maxerr - 1];
  // Roundoff is counted only when neither half has a capped error. The first counter rises when
  // bisecting changed neither the area nor the error noticeably, the second when, after more than
  // 10 intervals, the error grew.
  if (defab1 != error1 && defab2 != error2) {
    if (std::fabs(rlist[q.maxerr - 1] - area12) <= 1.0e-5 * std::fabs(area12) &&
        erro12 >= 0.99 * q.errmax)
      iroff[0]++;
    if (*last > 10 && erro12 > q.errmax) iroff[1]++;
  }
  rlist[q.maxerr - 1] = area1;
  rlist[*last - 1] = area2;
  double errbnd = std::max(q.epsabs, q.epsrel * std::fabs(*result));
  *status = -1;
  // Later tests override earlier ones: an interval too small to split (3) wins over the limit (1),
  // which wins over roundoff (2).
  if (!(*abserr <= errbnd)) {  // an error estimate that overflowed to NaN is not met either
    if (iroff[0] >= 6 || iroff[1] >= 20) *status = 2;
    if (*last == q.limit) *status = 1;
    if (too_small(a1, a2, b2)) *status = 3;
  }
  insert_halves(q.maxerr, *last, a1, b1, a2, b2, area1, area2, error1, error2, alist, blist, rlist,
                elist);
  s_int nrmax = 1;
  // The lists must be complete before sorting, and sorting must precede bisect, which reads the
  // new maxerr.
  q1dsrt_(last, &q.maxerr, &q.errmax, elist, iord, &nrmax);
  if (*abserr <= errbnd) *status = 0;
  if (*status == -1) {
    bisect(q, ctl, status, last, alist, blist);
    return;
  }
  *result = sum_rlist(rlist, *last);
  qf_stack.pop_back();
}

/* Adaptive quadrature on (0, 1] with extrapolation by the epsilon algorithm. */
void quad1i_(double *ctl, s_int *status, s_int *last, s_int *ksgn, s_int *nres, s_int *ktmin,
             s_int *numrl2, double *abserr, double *correc, double *defabs, double *erlarg,
             double *ertest, double *small, double *result, double *res3la, double *rlist2,
             double *alist, double *blist, double *rlist, double *elist, s_int *iord,
             s_int *iroff, s_int *flags) {
  // These two flags live in the caller's array because they must survive from one call to the
  // next.
  s_int &extrap = flags[0], &noext = flags[1];
  qi_record *qp = nullptr;
  double erro12 = 0.0, a1 = 0.0, b1 = 0.0;
  enum { BISECT_OR_LIMIT, CONTINUE } at;
  if (*status == 0 || *status == -2) {
    qi_record q{};
    q.limit = (s_int)ctl[0];
    q.epsabs = ctl[2];
    q.epsrel = ctl[3];
    if (*status == 0) {
      *last = 1;
      iroff[0] = iroff[1] = iroff[2] = 0;
      rlist2[0] = rlist[0] = *result;
      alist[0] = 0.0;
      blist[0] = 1.0;
      elist[0] = *abserr;
      iord[0] = 1;
      double errbnd = std::max(q.epsabs, q.epsrel * std::fabs(*result));
      if (*abserr <= 100.0 * epmach * *defabs && *abserr > errbnd) {
        *status = 2;
        return;
      }
      if ((*abserr <= errbnd && *abserr != ctl[5]) || *abserr == 0.0) {
        *status = 0;
        return;
      }
      *ksgn = std::fabs(*result) >= (1.0 - 50.0 * epmach) * *defabs ? 1 : -1;
      extrap = noext = 0;
      q.maxerr = 1;
      // From here abserr stands for the error of the extrapolated result and starts at oflow,
      // while errsum carries the error of the plain sum.
      q.errmax = q.errsum = *abserr;
      *abserr = oflow;
      q.nrmax = 1;
      *nres = 0;
      *ktmin = 0;
      *numrl2 = 2;
      q.area = *result;
    } else {
      q.errsum = *abserr;
      *abserr = oflow;
      *result = *defabs;
      q.area = sum_rlist(rlist, *last);
      q.maxerr = iord[0];
      q.errmax = elist[q.maxerr - 1];
      q.nrmax = 1;
    }
    // The record is pushed before the limit is tested, so from here on every final exit has to
    // pass through end, where it is popped.
    qi_stack.push_back(q);
    qp = &qi_stack.back();
    at = BISECT_OR_LIMIT;
  } else if (*status == -1 && !qi_stack.empty()) {
    qp = &qi_stack.back();
    at = CONTINUE;
  } else {
    *status = 4;
    return;
  }
  qi_record &q = *qp;
  if (at == BISECT_OR_LIMIT) {
    if (*last >= q.limit) {
      *status = 1;
      goto final_stage;
    }
    q.erlast = q.errmax;
    bisect(q, ctl, status, last, alist, blist);
    return;
  }
  {
    a1 = q.a1;
    b1 = q.mid;
    double a2 = q.mid, b2 = q.b2;
    double area1 = ctl[0], error1 = ctl[1], defab1 = ctl[3];
    double area2 = ctl[4], error2 = ctl[5], defab2 = ctl[7];
    double area12 = area1 + area2;
    erro12 = error1 + error2;
    q.errsum += erro12 - q.errmax;
    q.area += area12 - rlist[q.maxerr - 1];
    if (defab1 != error1 && defab2 != error2) {
      if (std::fabs(rlist[q.maxerr - 1] - area12) <= 1.0e-5 * std::fabs(area12) &&
          erro12 >= 0.99 * q.errmax) {
        // Roundoff met while extrapolating is counted apart: five such cases stop the preference
        // for large intervals and add correc to the final error.
        if (extrap)
          iroff[1]++;
        else
          iroff[0]++;
      }
      if (*last > 10 && erro12 > q.errmax) iroff[2]++;
    }
    rlist[q.maxerr - 1] = area1;
    rlist[*last - 1] = area2;
    double errbnd = std::max(q.epsabs, q.epsrel * std::fabs(q.area));
    *status = -1;
    if (iroff[0] + iroff[1] >= 10 || iroff[2] >= 20) *status = 2;
    if (too_small(a1, a2, b2)) *status = 4;
    insert_halves(q.maxerr, *last, a1, b1, a2, b2, area1, area2, error1, error2, alist, blist,
                  rlist, elist);
    q1dsrt_(last, &q.maxerr, &q.errmax, elist, iord, &q.nrmax);
    // The plain sum meets the tolerance by itself, so the extrapolated value is not needed.
    if (q.errsum <= errbnd) {
      *status = 0;
      goto sum_up;
    }
    if (*status > 0) goto final_stage;
    bool extrapolate = true;
    // Widths above small count as large. At 0.375 the halves of width 0.5 are large and the
    // quarters of 0.25 are small; small is halved after each extrapolation. erlarg is the error
    // held by the large intervals.
    if (*last == 2) {
      *small = 0.375;
      *erlarg = q.errsum;
      *ertest = errbnd;
      rlist2[1] = q.area;
      extrapolate = false;
    } else if (noext) {
      extrapolate = false;
    } else {
      *erlarg -= q.erlast;
      // The bisected interval's error has been taken out of erlarg; its halves go back in only if
      // they are still large themselves.
      if (std::fabs(b1 - a1) > *small) *erlarg += erro12;
      if (!extrap) {
        // While the worst interval is large, ordinary bisection goes on. Once it is small,
        // extrapolation mode begins, and nrmax = 2 lets the search below pass over it.
        if (std::fabs(blist[q.maxerr - 1] - alist[q.maxerr - 1]) > *small)
          extrapolate = false;
        else {
          extrap = 1;
          q.nrmax = 2;
        }
      }
    }
    if (extrapolate) {
      bool go_on = true;
      // Extrapolation pays only when the large intervals contribute little error, so as long as
      // erlarg exceeds ertest the search goes down iord for a large interval and bisects that
      // first.
      if (iroff[1] < 5 && *erlarg > *ertest) {
        s_int id = q.nrmax, jupbnd = *last;
        for (s_int k = id; k <= jupbnd; k++) {  // a large interval left: bisect it first
          q.maxerr = iord[q.nrmax - 1];
          q.errmax = elist[q.maxerr - 1];
          if (std::fabs(blist[q.maxerr - 1] - alist[q.maxerr - 1]) > *small) {
            go_on = false;
            break;
          }
          q.nrmax++;
        }
      }
      if (go_on) {
        (*numrl2)++;
        rlist2[*numrl2 - 1] = q.area;
        double reseps, abseps;
        dqelg_(numrl2, rlist2, &reseps, &abseps, res3la, nres);
        (*ktmin)++;
        // ktmin counts extrapolations in a row that brought no better estimate. More than five,
        // with an error already far below errsum, means the table has stopped improving.
        if (*ktmin > 5 && *abserr < 1.0e-3 * q.errsum) *status = 5;
        // The first results from dqelg_ normally carry oflow and fail this strict comparison,
        // leaving abserr at its marker value.
        if (abseps < *abserr) {
          *ktmin = 0;
          *abserr = abseps;
          *result = reseps;
          *correc = *erlarg;
          *ertest = std::max(q.epsabs, q.epsrel * std::fabs(reseps));
          if (*abserr <= *ertest) goto final_stage;
        }
        if (*numrl2 == 1) noext = 1;
        if (*status == 5) goto final_stage;
        // After an extrapolation the search returns to the interval with the largest error, at the
        // next finer level of width.
        q.maxerr = iord[0];
        q.errmax = elist[q.maxerr - 1];
        q.nrmax = 1;
        extrap = 0;
        *small *= 0.5;
        *erlarg = q.errsum;
      }
    }
    if (*last < q.limit) {
      q.erlast = q.errmax;
      bisect(q, ctl, status, last, alist, blist);
      return;
    }
    *status = 1;
  }
final_stage:
  // Status is still -1 when an extrapolated value has just met its tolerance, which is a success.
  if (*status < 0) *status = 0;
  // No extrapolated value was ever accepted, so the plain sum is the answer.
  if (*abserr == oflow) goto sum_up;
  if (!(*status == 0 && iroff[1] < 5)) {
    if (iroff[1] >= 5) *abserr += *correc;
    if (*status == 0) *status = 3;
    if (*result != 0.0 && q.area != 0.0) {
      // With trouble reported, the result with the smaller relative error wins. If either value is
      // 0 the absolute errors are compared instead.
      if (*abserr / std::fabs(*result) > q.errsum / std::fabs(q.area)) goto sum_up;
    } else if (*abserr > q.errsum) {
      goto sum_up;
    } else if (q.area == 0.0) {
      goto end;
    }
  }
  // the divergence test
  if (!(*ksgn == -1 && std::max(std::fabs(*result), std::fabs(q.area)) <= *defabs * 0.01)) {
    // The extrapolated value and the plain sum should be of similar size. A ratio outside 0.01 to
    // 100, or an error sum larger than the area, is taken as divergence.
    double ratio = *result / q.area;
    if (0.01 > ratio || ratio > 100.0 || q.errsum > std::fabs(q.area)) *status = 6;
  }
  goto end;
sum_up:
  *result = sum_rlist(rlist, *last);
  *abserr = q.errsum;
end:
  // Internal codes 3 to 6 become 2 to 5, so roundoff found during extrapolation (3) is reported
  // like ordinary roundoff (2), and divergence (6) as 5.
  if (*status > 2) (*status)--;
  qi_stack.pop_back();
}

/* The Euclidean norm of x[0..n-1]. */
void d2norm_(s_int *n, double *x, double *norm) {
  // The norm is scale * sqrt(ssq), with scale the largest magnitude so far. For 3, 4: scale 3 and
  // ssq 1, then scale 4 and ssq 1 + 9/16 = 1.5625, giving 4 * 1.25 = 5. An empty or all-zero
  // vector gives 0.
  double scale = 0.0, ssq = 1.0;
  for (s_int i = 0; i < *n; i++) {  // scaled sum of squares: no overflow
    // Zeros are skipped, which also avoids dividing by a scale of 0.
    if (x[i] != 0.0) {
      double a = std::fabs(x[i]);
      if (scale < a) {
        ssq = 1.0 + ssq * (scale / a) * (scale / a);
        scale = a;
      } else {
        ssq += (a / scale) * (a / scale);
      }
    }
  }
  *norm = scale * std::sqrt(ssq);
}
