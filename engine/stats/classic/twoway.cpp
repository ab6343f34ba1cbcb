/*
 * twoway.cpp — resistant additive fit of a two-way table: trimmed means
 * are swept alternately out of the rows and the columns until the largest
 * effect removed is negligible.  TRIM 0.5 gives median polish, 0 means.
 * Missing cells are skipped; the table is left holding the residuals.
 */
#include <cmath>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {
/* Sweeps the trimmed mean of the present cells of one line (n cells, step
   inc) into its effect; returns |v| or -1 when the line has no cell. */
double sweep(double *line, f_int inc, f_int n, double *effect, double *trim, double *work) {
  f_int k;
  nacopy8_(line, &inc, &n, work, &k);
  if (k == 0) {
    vclassic::set_na(effect);
    return -1;
  }
  double v = trmnu8_(work, &k, trim);
  *effect += v;
  naadj8_(line, &inc, &n, &v);
  return std::fabs(v);
}
}  // namespace

void twoway8_(double *x, f_int *nrp, f_int *ncp, double *re, double *ce, double *a, double *trim,
              double *tol, f_int *maxit, f_int *iter, double *delta, double *work) {
  {
    const s_arg_check check("twoway8");
    const double nr = check.size(nrp, "nr"), nc = check.size(ncp, "nc");
    check(x, nr * nc, "x");
    check(re, nr, "row");
    check(ce, nc, "col");
    check(a, 1, "a");
    check(trim, 1, "trim");
    check(tol, 1, "tol");
    check(maxit, 1, "maxit");
    check(iter, 1, "iter");
    check(delta, 1, "delta");
    check(work, nr > nc ? nr : nc, "work");
  }
  const f_int nr = *nrp, nc = *ncp, cells = nr * nc;
  double lo, hi;
  narang8_(x, &cells, &lo, &hi);
  const double scale = std::fmax(std::fabs(lo), std::fabs(hi));
  for (f_int i = 0; i < nr; i++) re[i] = 0;
  for (f_int j = 0; j < nc; j++) ce[j] = 0;
  *iter = 1;
  *a = 0;
  const double eps = scale * (double)1.2e-7f;
  if (*maxit >= 1) {
    for (;;) {
      *delta = 0;
      for (f_int i = 0; i < nr; i++)
        *delta = std::fmax(*delta, sweep(x + i, nr, nc, &re[i], trim, work));
      for (f_int j = 0; j < nc; j++)
        *delta = std::fmax(*delta, sweep(x + j * nr, 1, nr, &ce[j], trim, work));
      if (*delta <= std::fmax(*tol, eps)) break;
      if (++*iter > *maxit) break;
    }
  }
  f_int k, one = 1;
  nacopy8_(re, &one, nrp, work, &k);
  if (k > 0) {
    *a = trmnu8_(work, &k, trim);
    naadj8_(re, &one, nrp, a);
  }
  nacopy8_(ce, &one, ncp, work, &k);
  if (k > 0) {
    double v = trmnu8_(work, &k, trim);
    *a += v;
    naadj8_(ce, &one, ncp, &v);
  }
}
