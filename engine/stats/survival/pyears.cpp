// Person-years and expected survival against tables of rates.
//
// A subject moves through the cells of a multi-way table as follow-up time
// passes: its continuous coordinates (age, calendar time) grow with time,
// its factors stay.  S_pystep says how long the subject stays in its
// current cell; the tabulating routines cut each subject's follow-up at
// every cell boundary it crosses, and for rate tables integrate the hazard
// piece by piece.  A rate table dimension with fac f >= 2 interpolates
// linearly between neighbouring entries, each entry covering f cut
// intervals.
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/survival/argcheck.h"
#include "stats/survival/pyears.h"

#include "core/evaluator/errors.h"

namespace {

// Pointers to the cut points of each dimension, laid one block after the
// other over `cut`: rate tables (edge 1) have dims values for fac 0 and
// 1 + (f - 1) dims for fac f >= 2; output tables (edge 0) one more, the
// upper bound of the last cell.  Factors have none.
std::vector<double *> lay_cuts(long nd, const s_int *fac, const s_int *dims, double *cut,
                               bool output) {
  std::vector<double *> v(nd > 0 ? nd : 1, nullptr);
  for (long d = 0; d < nd; d++) {
    if (fac[d] == 1) continue;
    v[d] = cut;
    long m = fac[d] == 0 ? dims[d] : 1 + (fac[d] - 1) * dims[d];
    cut += output ? m + 1 : m;
  }
  return v;
}

// Checks a table description of nd dimensions (fac and dims of nd values,
// the cut points laid as lay_cuts lays them, and with `table` the table
// itself) and returns the number of cells.
double check_table(const survival::ArgCheck &check, long nd, const s_int *fac,
                   const s_int *dims, const double *cut, const double *table, bool output,
                   const char *what_fac, const char *what_dims, const char *what_cut,
                   const char *what_table) {
  check(fac, nd, what_fac);
  check(dims, nd, what_dims);
  double cells = 1, ncut = 0;
  for (long d = 0; d < nd; d++) {
    if (dims[d] < 1 || fac[d] < 0)
      S_error("Dimension %ld of the table has %ld entries and fac %ld", d + 1, (long)dims[d],
              (long)fac[d]);
    cells *= dims[d];
    if (fac[d] == 1) continue;
    const double m = fac[d] == 0 ? dims[d] : 1 + (fac[d] - 1) * static_cast<double>(dims[d]);
    ncut += output ? m + 1 : m;
  }
  check(cut, ncut, what_cut);
  if (table) check(table, cells, what_table);
  return cells;
}

// The hazard a subject at position `pos` (in the rate table) accumulates
// over `span` of follow-up, moving pos along; with esurv non-null also
// the integral of exp(-hazard so far) over the span.
double integrate(long nd, double *pos, const s_int *fac, const s_int *dims, double **cuts,
                 const double *rates, double span, double *esurv) {
  double haz = 0;
  for (double t = span; t > 0;) {
    int index, index2;
    double wt;
    const double s2 =
        S_pystep(static_cast<int>(nd), &index, &index2, &wt, pos, const_cast<s_int *>(fac),
                 const_cast<s_int *>(dims), cuts, t, 1);
    if (index < 0) S_error("A subject's position lies outside the rate table");
    const double rate = wt < 1 ? wt * rates[index] + (1 - wt) * rates[index2] : rates[index];
    // exp(-haz) (1 - exp(-rate s2)) / rate, and its limit exp(-haz) s2 at
    // rate 0 (expm1 keeps small rates accurate)
    if (esurv) *esurv += std::exp(-haz) * (rate == 0 ? s2 : -std::expm1(-rate * s2) / rate);
    haz += rate * s2;
    for (long d = 0; d < nd; d++)
      if (fac[d] != 1) pos[d] += s2;
    t -= s2;
  }
  return haz;
}

}  // namespace

double S_pystep(int nd, int *index, int *index2, double *wt, double *data, s_int *fac,
                s_int *dims, double **cuts, double step, int edge) {
  long idx = 0, idx2 = 0, stride = 1;
  double shortfall = 0, maxtime = step;
  bool outside = false;  // a factor level or position that fits no entry
  *wt = 1;
  for (int d = 0; d < nd; d++) {
    long j;
    if (fac[d] == 1) {
      if (!(data[d] >= 1 && data[d] <= dims[d])) outside = true;
      j = outside ? 0 : static_cast<long>(data[d]) - 1;
    } else if (std::isnan(data[d])) {
      outside = true;
      j = 0;
    } else {
      const long m = fac[d] == 0 ? dims[d] : 1 + (fac[d] - 1) * dims[d];
      const double *c = cuts[d];
      j = 0;
      while (j < m && c[j] <= data[d]) j++;
      if (j == 0) {
        const double gap = c[0] - data[d];
        if (edge == 0 && gap > shortfall) shortfall = std::min(step, gap);
        maxtime = std::min(maxtime, gap);
      } else if (j == m) {
        if (edge == 0) {
          const double gap = c[m] - data[d];
          if (gap <= 0)
            shortfall = step;
          else
            maxtime = std::min(maxtime, gap);
        }
        j = fac[d] == 0 ? m - 1 : dims[d] - 1;
      } else {
        maxtime = std::min(maxtime, c[j] - data[d]);
        j -= 1;
        if (fac[d] >= 2) {
          const double w = 1 - static_cast<double>(j % fac[d]) / fac[d];
          j /= fac[d];
          // the last entry has no neighbour above to interpolate with
          if (j < dims[d] - 1 && w < 1) {
            *wt = w;
            idx2 = stride;
          } else {
            j = std::min<long>(j, dims[d] - 1);
          }
        }
      }
    }
    idx += j * stride;
    stride *= dims[d];
  }
  idx2 += idx;
  *index2 = static_cast<int>(idx2);
  if (outside) {
    *index = -1;
    return step;
  }
  if (shortfall != 0) {
    *index = -1;
    return shortfall;
  }
  *index = static_cast<int>(idx);
  return maxtime;
}

namespace {

// The shared walk of S_pyears1 and S_pyears2; rates null for the latter.
void pyears(long n, long ny, bool doevent, const double *y, const double *wt, long edim,
            const s_int *efac, const s_int *edims, double *ecut, const double *expect,
            const double *edata, long odim, const s_int *ofac, const s_int *odims, double *ocut,
            long method, const double *odata, double *pyears, double *pn, double *pcount,
            double *pexpect, double *offtable) {
  const bool hasstart = ny == 3 || (ny == 2 && !doevent);
  auto ocuts = lay_cuts(odim, ofac, odims, ocut, true);
  std::vector<double *> ecuts;
  if (expect) ecuts = lay_cuts(edim, efac, edims, ecut, false);
  std::vector<double> opos(odim > 0 ? odim : 1), epos(edim > 0 ? edim : 1);
  *offtable = 0;
  for (long i = 0; i < n; i++) {
    const double start = hasstart ? y[i] : 0;
    const double end = hasstart ? y[n + i] : y[i];
    const double event = y[(ny - 1) * n + i];
    for (long d = 0; d < odim; d++) opos[d] = odata[d * n + i] + (ofac[d] != 1 ? start : 0);
    if (expect)
      for (long d = 0; d < edim; d++) epos[d] = edata[d * n + i] + (efac[d] != 1 ? start : 0);
    double H = 0;
    int index = -1, index2;  // no cell until the subject takes a step
    for (double left = end - start; left > 0;) {
      double w;
      const double s = S_pystep(static_cast<int>(odim), &index, &index2, &w, opos.data(),
                                const_cast<s_int *>(ofac), const_cast<s_int *>(odims),
                                ocuts.data(), left, 0);
      if (index < 0) {
        *offtable += s * wt[i];
      } else {
        pyears[index] += s * wt[i];
        pn[index] += 1;
      }
      if (expect) {
        // the rate position moves with time, in the table or not
        double esurv = 0;
        const double haz = integrate(edim, epos.data(), efac, edims, ecuts.data(), expect, s,
                                     method == 0 ? &esurv : nullptr);
        if (index >= 0)
          pexpect[index] += method == 1 ? haz * wt[i] : std::exp(-H) * esurv * wt[i];
        H += haz;
      }
      for (long d = 0; d < odim; d++)
        if (ofac[d] != 1) opos[d] += s;
      left -= s;
    }
    // a subject without any step has no cell for its event
    if (doevent && index >= 0) pcount[index] += event * wt[i];
  }
}

}  // namespace

void S_pyears1(s_int *sn, s_int *sny, s_int *sdoevent, double *sy, double *wt, s_int *sedim,
               s_int *efac, s_int *edims, double *secut, double *expect, double *sedata,
               s_int *sodim, s_int *ofac, s_int *odims, double *socut, s_int *smethod,
               double *sodata, double *pyears_, double *pn, double *pcount, double *pexpect,
               double *offtable) {
  const survival::ArgCheck check("S_pyears1");
  const double n = check.size(sn, "n"), ny = check.size(sny, "ny");
  check(sdoevent, 1, "doevent");
  check(sy, n * ny, "y");
  check(wt, n, "wt");
  const double ed = check.size(sedim, "edim"), od = check.size(sodim, "odim");
  check_table(check, *sedim, efac, edims, secut, expect, false, "efac", "edims", "ecut",
              "expect");
  check(sedata, n * ed, "edata");
  const double cells =
      check_table(check, *sodim, ofac, odims, socut, nullptr, true, "ofac", "odims", "ocut", "");
  check(smethod, 1, "method");
  check(sodata, n * od, "odata");
  check(pyears_, cells, "pyears");
  check(pn, cells, "pn");
  check(pcount, cells, "pcount");
  check(pexpect, cells, "pexpect");
  check(offtable, 1, "offtable");
  pyears(*sn, *sny, *sdoevent != 0, sy, wt, *sedim, efac, edims, secut, expect, sedata, *sodim,
         ofac, odims, socut, *smethod, sodata, pyears_, pn, pcount, pexpect, offtable);
}

void S_pyears2(s_int *sn, s_int *sny, s_int *sdoevent, double *sy, double *wt, s_int *sodim,
               s_int *ofac, s_int *odims, double *socut, double *sodata, double *pyears_,
               double *pn, double *pcount, double *offtable) {
  const survival::ArgCheck check("S_pyears2");
  const double n = check.size(sn, "n"), ny = check.size(sny, "ny");
  check(sdoevent, 1, "doevent");
  check(sy, n * ny, "y");
  check(wt, n, "wt");
  const double od = check.size(sodim, "odim");
  const double cells =
      check_table(check, *sodim, ofac, odims, socut, nullptr, true, "ofac", "odims", "ocut", "");
  check(sodata, n * od, "odata");
  check(pyears_, cells, "pyears");
  check(pn, cells, "pn");
  check(pcount, cells, "pcount");
  check(offtable, 1, "offtable");
  pyears(*sn, *sny, *sdoevent != 0, sy, wt, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
         *sodim, ofac, odims, socut, 0, sodata, pyears_, pn, pcount, nullptr, offtable);
}

void S_pyears3(s_int *sdeath, s_int *sn, s_int *sedim, s_int *efac, s_int *edims,
               double *secut, double *expect, double *sx, double *y, s_int *sntime,
               s_int *sngrp, double *times, double *esurv, s_int *nsurv) {
  const survival::ArgCheck check("S_pyears3");
  check(sdeath, 1, "death");
  const double nn = check.size(sn, "n"), ed = check.size(sedim, "edim");
  check_table(check, *sedim, efac, edims, secut, expect, false, "efac", "edims", "ecut",
              "expect");
  check(sx, nn * (1 + ed), "x");
  check(y, nn, "y");
  const double nt = check.size(sntime, "ntime"), ng = check.size(sngrp, "ngrp");
  check(times, nt, "times");
  check(esurv, nt * ng, "esurv");
  check(nsurv, nt * ng, "nsurv");
  const long n = *sn, edim = *sedim, ntime = *sntime, ngrp = *sngrp;
  const bool death = *sdeath != 0;
  auto ecuts = lay_cuts(edim, efac, edims, secut, false);
  std::vector<double> w(ntime * ngrp > 0 ? ntime * ngrp : 1, 0.0), pos(edim > 0 ? edim : 1);
  for (long i = 0; i < n; i++) {
    const double g = sx[i];
    if (!(g >= 1 && g <= ngrp)) S_error("Group %g of subject %ld is not in 1 to %ld", g, i + 1, ngrp);
    for (long d = 0; d < edim; d++) pos[d] = sx[(1 + d) * n + i];
    double H = 0, left = y[i], elapsed = 0;
    for (long j = 0; j < ntime && left > 0; j++) {
      const double s = std::min(times[j] - elapsed, left);
      const long cell = ntime * (static_cast<long>(g) - 1) + j;
      const double haz = integrate(edim, pos.data(), efac, edims, ecuts.data(), expect, s, nullptr);
      if (times[j] != 0) {
        if (!death) {
          esurv[cell] += std::exp(-(H + haz)) * s;
          w[cell] += std::exp(-H) * s;
        } else {
          esurv[cell] += haz * s;
          w[cell] += s;
        }
      } else {
        w[cell] = 1;
        esurv[cell] = death ? 0 : 1;
      }
      nsurv[cell] += 1;
      H += haz;
      elapsed += s;
      left -= s;
    }
  }
  for (long c = 0; c < ntime * ngrp; c++) {
    if (w[c] > 0)
      esurv[c] = death ? std::exp(-esurv[c] / w[c]) : esurv[c] / w[c];
    else if (death)
      esurv[c] = std::exp(-esurv[c]);
  }
}

void S_survexp2(s_int *sntime, s_int *times, s_int *dims, s_int *agecut, s_int *yearcut,
                float *rates, s_int *sn, s_int *entry, s_int *birth, s_int *sex, double *work,
                s_int *sncurve, s_int *smethod, double *surv) {
  const survival::ArgCheck check("S_survexp2");
  const double nt = check.size(sntime, "ntime");
  check(dims, 3, "dims");
  const double nn = check.size(sn, "n");
  check(sncurve, 1, "ncurve");
  check(smethod, 1, "method");
  check(times, *smethod != 0 ? nn : nt, "times");
  if (dims[0] >= 1 && dims[1] >= 1 && dims[2] >= 1) {
    check(agecut, dims[0], "agecut");
    check(yearcut, dims[2], "yearcut");
    check(rates, static_cast<double>(dims[0]) * dims[1] * dims[2], "rates");
  }
  check(entry, nn, "entry");
  check(birth, nn, "birth");
  check(sex, nn, "sex");
  check(work, *smethod == 0 ? nt : 0, "work");
  check(surv, *smethod != 0 ? nn : nt * (*sncurve == 1 ? 1 : nn), "surv");
  const long ntime = *sntime, n = *sn, nage = dims[0], nsex = dims[1], nyear = dims[2];
  const long ncurve = *sncurve, method = *smethod;
  if (nage < 1 || nsex < 1 || nyear < 1) S_error("The rate table has an empty dimension");
  // day counts times rates, the product in single precision
  auto part = [&](long days, long index) -> double {
    return static_cast<float>(days) * rates[index];
  };
  if (method == 0) {
    for (long m = 0; m < ntime * (ncurve == 1 ? 1 : n); m++) surv[m] = 0;
  }
  long offset = 0;
  for (long i = 0; i < n; i++) {
    if (sex[i] < 1 || sex[i] > nsex)
      S_error("Sex code %ld of subject %ld is not in 1 to %ld", sex[i], i + 1, nsex);
    long index = nage * (sex[i] - 1), k = 1;
    long done = 0;
    const long age0 = entry[i] - birth[i];
    auto year_at = [&](long l) {
      while (k < nyear && yearcut[k] <= birth[i] + agecut[l]) {
        k++;
        index += nage * nsex;
      }
    };
    if (method == 0) {
      for (long j = 0; j < ntime; j++) work[j] = 0;
      long j = 0;
      for (long l = 0; l + 1 < nage && j < ntime; l++) {
        const long v = agecut[l + 1] - age0;
        if (v < 0) continue;
        year_at(l);
        while (j < ntime) {
          if (v < times[j]) {
            work[j] += part(v - done, index + l);
            done = v;
            break;
          }
          work[j] += part(times[j] - done, index + l);
          done = times[j];
          j++;
        }
      }
      for (; j < ntime; j++) {
        work[j] += part(times[j] - done, index + nage - 1);
        done = times[j];
      }
      double cum = 0;
      for (long m = 0; m < ntime; m++) {
        cum += work[m];
        surv[offset + m] += std::exp(-cum);
      }
      if (ncurve > 1) offset += ntime;
    } else {
      const long target = times[i];
      double total = 0;
      bool reached = false;
      for (long l = 0; l + 1 < nage; l++) {
        const long v = agecut[l + 1] - age0;
        if (v < 0) continue;
        year_at(l);
        total += part(std::min(v, target) - done, index + l);
        done = std::min(v, target);
        if (v >= target) {
          reached = true;
          break;
        }
      }
      if (!reached) total += part(target - done, index + nage - 1);
      surv[i] = std::exp(-total);
    }
  }
  if (method == 0 && ncurve == 1 && n > 0)
    for (long m = 0; m < ntime; m++) surv[m] /= n;
}
