// Log-rank (rho 0) and G-rho tests: per stratum, each event time weighted by
// the pooled Kaplan-Meier value just before it raised to rho.
#include <cmath>

#include "stats/survival/argcheck.h"
#include "stats/survival/survival.h"

#include "core/evaluator/errors.h"

void S_survdiff2(s_int *n_, s_int *ngroup_, s_int *nstrat, double *rho, double *time,
                 s_int *status, s_int *group, s_int *strata, double *obs, double *exp,
                 double *var, double *risk, double *kaplan) {
  const survival::ArgCheck check("S_survdiff2");
  const double nn = check.size(n_, "n"), gg = check.size(ngroup_, "ngroup");
  const double ss = check.size(nstrat, "nstrat");
  check(rho, 1, "rho");
  check(time, nn, "time");
  check(status, nn, "status");
  check(group, nn, "group");
  check(strata, nn, "strata");
  check(obs, gg * ss, "obs");
  check(exp, gg * ss, "exp");
  check(var, gg * gg, "var");
  check(risk, gg, "risk");
  check(kaplan, nn, "kaplan");
  const long n = *n_, ng = *ngroup_;
  // A missing time belongs to no tie group (the scan would never pass it),
  // and a group or stratum beyond the counts given has no room in the
  // outputs.
  long nst = 0;
  for (long i = 0; i < n; i++) {
    if (std::isnan(time[i])) S_error("S_survdiff2: time %ld is missing", i + 1);
    if (group[i] < 1 || group[i] > ng)
      S_error("S_survdiff2: group %ld of row %ld is not in 1 to %ld", (long)group[i], i + 1, ng);
    if (strata[i] == 1 || i == n - 1) nst++;
  }
  if (nst > *nstrat)
    S_error("S_survdiff2: the data hold %ld strata, nstrat is %ld", nst, (long)*nstrat);
  for (long i = 0; i < ng * ng; i++) var[i] = 0;
  for (long i = 0; i < ng * *nstrat; i++) obs[i] = exp[i] = 0;
  long first = 0;
  for (long s = 0; first < n; s++) {
    long last = first;
    while (last < n - 1 && strata[last] != 1) last++;
    const long offset = s * ng;
    if (*rho != 0) {
      double km = 1;
      for (long i = first; i <= last;) {
        long j = i;
        double d = 0;
        while (j <= last && time[j] == time[i]) {
          kaplan[j] = km;
          d += status[j];
          j++;
        }
        double r = static_cast<double>(last - i + 1);
        km = (r - d) * km / r;
        i = j;
      }
    }
    for (long g = 0; g < ng; g++) risk[g] = 0;
    for (long i = last; i >= first;) {
      const double w = *rho != 0 ? std::pow(kaplan[i], *rho) : 1;
      double deaths = 0;
      long j = i;
      for (; j >= first && time[j] == time[i]; j--) {
        long g = group[j] - 1;
        deaths += status[j];
        risk[g] += 1;
        obs[g + offset] += status[j] * w;
      }
      const double r = static_cast<double>(last - j);  // rows from the group's first row
      if (deaths > 0) {
        for (long g = 0; g < ng; g++) exp[g + offset] += w * deaths * risk[g] / r;
        if (r != 1) {
          for (long g = 0; g < ng; g++) {
            double t = w * w * deaths * risk[g] * (r - deaths) / ((r - 1) * r);
            var[g + g * ng] += t;
            for (long k = 0; k < ng; k++) var[g + k * ng] -= t * risk[k] / r;
          }
        }
      }
      i = j;
    }
    first = last + 1;
  }
}
