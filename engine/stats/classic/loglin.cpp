/*
 * loglin.cpp — hierarchical log-linear models by iterative proportional
 * fitting (Haberman's method): the fitted table is scaled margin by margin
 * until its margins over the given variable sets agree with the observed
 * ones.  Tables are column-major (the first variable varies fastest); a
 * margin table is laid out in the order its variables are listed.
 */
#include <cmath>
#include <cstring>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {

[[noreturn]] void lfail(const char *m) { vclassic::fail(m); }

/* Margin strides of the cells: for each table variable its step in the
   margin (0 for variables not in the margin). */
void margin_steps(f_int nvar, const f_int *dim, const f_int *config, f_int *step) {
  for (f_int v = 0; v < nvar; v++) step[v] = 0;
  f_int s = 1;
  for (f_int j = 0; j < nvar && config[j] != 0; j++) {
    step[config[j] - 1] = s;
    s *= dim[config[j] - 1];
  }
}

/* Visits every cell with its margin position (column-major counters). */
template <class F> void each_cell(f_int nvar, const f_int *dim, const f_int *step, f_int ntab, F f) {
  f_int count[15] = {0}, pos = 0;
  for (f_int cell = 0; cell < ntab; cell++) {
    f(cell, pos);
    for (f_int v = 0; v < nvar; v++) {  // advance the counters
      if (++count[v] < dim[v]) {
        pos += step[v];
        break;
      }
      pos -= step[v] * (dim[v] - 1);
      count[v] = 0;
    }
  }
}

f_int margin_size(f_int nvar, const f_int *dim, const f_int *config) {
  f_int s = 1;
  for (f_int j = 0; j < nvar && config[j] != 0; j++) s *= dim[config[j] - 1];
  return s;
}

}  // namespace

/* Collapses X into the margin Y(LOCY...) (ADD nonzero), or subtracts the
   margin from each cell of X (ADD zero). */
void collap8_(f_int *nvar, double *x, double *y, f_int *locx, f_int *locy, f_int *nx, f_int *ny,
              f_int *dim, f_int *config, f_int *add) {
  (void)ny;
  f_int step[15];
  margin_steps(*nvar, dim, config, step);
  double *xs = x + (*locx - 1), *ys = y + (*locy - 1);
  if (*add) {
    const f_int size = margin_size(*nvar, dim, config);
    for (f_int i = 0; i < size; i++) ys[i] = 0;
    each_cell(*nvar, dim, step, *nx, [&](f_int c, f_int p) { ys[p] += xs[c]; });
  } else each_cell(*nvar, dim, step, *nx, [&](f_int c, f_int p) { xs[c] -= ys[p]; });
}

/* Scales X so that its margin Y becomes Z; D gains the largest |Z - Y|. */
void adjust8_(f_int *nvar, double *x, double *y, double *z, f_int *locx, f_int *locy, f_int *locz,
              f_int *nx, f_int *ny, f_int *nz, f_int *dim, f_int *config, double *d) {
  (void)ny;
  (void)nz;
  f_int step[15];
  margin_steps(*nvar, dim, config, step);
  double *xs = x + (*locx - 1), *ys = y + (*locy - 1), *zs = z + (*locz - 1);
  const f_int size = margin_size(*nvar, dim, config);
  for (f_int i = 0; i < size; i++) *d = std::fmax(*d, std::fabs(zs[i] - ys[i]));
  each_cell(*nvar, dim, step, *nx, [&](f_int c, f_int p) {
    if (ys[p] <= 0) xs[c] = 0;
    else xs[c] *= zs[p] / ys[p];
  });
}

/* The fitting core. */
void logli18_(f_int *nvar, f_int *dim, f_int *ncon, f_int *config, f_int *ntab, double *table,
              double *fit, f_int *locmar, f_int *nmar, double *marg, f_int *nu, double *u,
              double *maxdev, f_int *maxit, double *dev, f_int *nlast) {
  const f_int nv = *nvar;
  if (nv < 1 || nv > 15 || *maxit < 1) lfail("Error: logli1: Bad nvar or maxit");
  f_int size = 1;
  for (f_int v = 0; v < nv; v++) {
    if (dim[v] < 1) lfail("Error: logli1: Non-positive dimension");
    size *= dim[v];
  }
  if (*ntab < size) lfail("Error: logli1: Table size too small");
  double st = 0, sf = 0;
  for (f_int i = 0; i < size; i++) {
    if (table[i] < 0 || fit[i] < 0) lfail("Error: logli1: Table or Fit negative");
    st += table[i];
    sf += fit[i];
  }
  if (sf == 0) lfail("Error: logli1: All fit values zero");
  const double scale = st / sf;
  for (f_int i = 0; i < size; i++) fit[i] *= scale;
  f_int nc = 0, pos = 1;
  for (f_int k = 0; k < *ncon; k++) {
    const f_int *col = config + k * nv;
    if (col[0] == 0) break;
    for (f_int j = 0; j < nv && col[j] != 0; j++) {
      if (col[j] < 1 || col[j] > nv) lfail("Error: logli1: Margin specification bad");
      for (f_int l = 0; l < j; l++)
        if (col[l] == col[j]) lfail("Error: logli1: Margin contains duplicates");
    }
    const f_int ms = margin_size(nv, dim, col);
    if (ms > *nu) lfail("Error: logli1: Table U too small");
    locmar[k] = pos;
    pos += ms;
    if (pos - 1 > *nmar) lfail("Error: logli1: Too little space for marginal tables");
    nc++;
  }
  f_int one = 1, add = 1;
  for (f_int k = 0; k < nc; k++)
    collap8_(nvar, table, marg, &one, &locmar[k], &size, nmar, dim, config + k * nv, &add);
  *nlast = *maxit + 1;
  for (f_int it = 1; it <= *maxit; it++) {
    double d = 0;
    for (f_int k = 0; k < nc; k++) {
      collap8_(nvar, fit, u, &one, &one, &size, nu, dim, config + k * nv, &add);
      adjust8_(nvar, fit, u, marg, &one, &one, &locmar[k], &size, nu, nmar, dim, config + k * nv, &d);
    }
    dev[it - 1] = d;
    if (d < *maxdev) {
      *nlast = it;
      break;
    }
  }
}

/* Reads the margin runs into a configuration and fits the model.  A run
   longer than NVAR is refused before anything is copied. */
void loglin8_(double *table, f_int *nvar, f_int *dim, f_int *margins, double *fit, double *maxdev,
              f_int *maxit, double *devlast, f_int *nlast) {
  {
    const s_arg_check check("loglin8");
    const long nv = check.size(nvar, "nvar");
    if (nv >= 1 && nv <= 15) {
      check(dim, nv, "dim");
      double cells = 1;
      for (long i = 0; i < nv; ++i) cells *= dim[i] > 0 ? dim[i] : 0;
      check(table, cells, "table");
      check(fit, cells, "fit");
    }
    check(margins, 2, "margins");
    check(maxdev, 1, "eps");
    check(maxit, 1, "iter");
    check(devlast, 1, "dev");
    check(nlast, 1, "nlast");
  }
  const f_int nv = *nvar;
  if (nv < 1 || nv > 15) lfail("Error: logli1: Bad nvar or maxit");
  f_int nz = 0, len = 0;
  for (f_int i = 0; i < 499; i++) {
    if (margins[i] == 0) {
      nz++;
      if (len == 0) break;  // the empty run ends the list
      len = 0;
    } else if (++len > nv) lfail("Error: logli1: Margin specification bad");
    if (i == 498) lfail("Error: logli1: Margin specification bad");
  }
  const f_int imode = 2, dmode = 4, five = 5;
  f_int ncfg = nv * nz;
  f_int *config = fort_word(jstkgt_(&ncfg, &imode));
  for (f_int i = 0; i < ncfg; i++) config[i] = 0;
  f_int ncon = 0, j = 0;
  for (f_int i = 0; margins[i] != 0 || j != 0; i++) {
    if (margins[i] == 0) {
      ncon++;
      j = 0;
    } else config[ncon * nv + j++] = margins[i];
  }
  f_int ntab = 1;
  for (f_int v = 0; v < nv; v++) ntab *= dim[v] < 1 ? 1 : dim[v];
  if (fit[0] < 0)
    for (f_int i = 0; i < ntab; i++) fit[i] = 1.0;
  f_int nu = 0, nmar = 0;
  for (f_int k = 0; k < ncon; k++) {
    f_int s = 1;
    for (f_int l = 0; l < nv && config[k * nv + l] != 0; l++) {
      const f_int v = config[k * nv + l];
      if (v >= 1 && v <= nv && dim[v - 1] > 0) s *= dim[v - 1];
    }
    if (s > nu) nu = s;
    nmar += s;
  }
  double *dev = reinterpret_cast<double *>(fort_word(jstkgt_(maxit, &dmode)));
  f_int *locmar = fort_word(jstkgt_(&ncon, &imode));
  double *marg = reinterpret_cast<double *>(fort_word(jstkgt_(&nmar, &dmode)));
  double *u = reinterpret_cast<double *>(fort_word(jstkgt_(&nu, &dmode)));
  logli18_(nvar, dim, &ncon, config, &ntab, table, fit, locmar, &nmar, marg, &nu, u, maxdev, maxit,
           dev, nlast);
  *devlast = dev[(*nlast < *maxit ? *nlast : *maxit) - 1];
  jstkrl_(&five);
}
