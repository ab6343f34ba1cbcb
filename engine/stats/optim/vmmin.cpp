/*
 * vmmin.cpp — the gradient-based minimisers: variable metric with the BFGS
 * update of an approximate inverse Hessian, and nonlinear conjugate
 * gradients with three update formulas.
 *
 * Both backtrack along the search direction: the step shrinks by `stepredn`
 * after a rejected trial, a trial is accepted on an Armijo-type test with
 * `acctol`, and a coordinate counts as unchanged when 10 + old equals
 * 10 + new in floating point; a trial that changes no coordinate is not
 * evaluated and ends the search.
 */
#include <cmath>

#include "core/connections/newio.h"
#include "core/memory/alloc.h"
#include "core/evaluator/evaluator.h"
#include "stats/optim/optim_methods.h"

namespace vorel_optim {

namespace {
const double stepredn = 0.2, acctol = 0.0001, reltest = 10.0;
}

/* Minimises by the BFGS variable-metric method over the parameters whose
 * mask entry is nonzero; b holds the start and returns the solution. */
void vmmin(s_int n0, double *b, double *Fmin, objective_fn objective, gradient_fn gradient,
           s_int maxit, s_int trace, s_int *mask, double abstol, double reltol, s_int nREPORT,
           void *context, s_int *fncount, s_int *grcount, s_int *fail) {
  if (maxit <= 0) {
    *fail = 0;
    *Fmin = objective(n0, b, context);
    *fncount = *grcount = 0;
    return;
  }
  if (nREPORT <= 0) optim_error("REPORT must be > 0 (method = \"BFGS\")");
  s_int *l = static_cast<s_int *>(S_alloc(n0 > 0 ? n0 : 1, sizeof(s_int), S_evaluator));
  s_int n = 0;
  for (s_int i = 0; i < n0; i++)
    if (mask[i]) l[n++] = i;
  double *g = vect(n0), *t = vect(n), *X = vect(n), *c = vect(n);
  double **B = Lmatrix(n);
  double f = objective(n0, b, context);
  if (!std::isfinite(f)) optim_error("initial value in vmmin is not finite");
  if (trace) S_newio_printf("initial  value %f \n", f);
  *Fmin = f;
  s_int funcount = 1, gradcount = 1;
  gradient(n0, b, g, context);
  s_int iter = 1, ilast = gradcount, count = 0;
  do {
    if (ilast == gradcount)  // reset to the identity
      for (s_int i = 0; i < n; i++) {
        for (s_int j = 0; j < i; j++) B[i][j] = 0.0;
        B[i][i] = 1.0;
      }
    for (s_int i = 0; i < n; i++) {
      X[i] = b[l[i]];
      c[i] = g[l[i]];
    }
    double gradproj = 0.0;
    for (s_int i = 0; i < n; i++) {
      double s = 0.0;
      for (s_int j = 0; j <= i; j++) s -= B[i][j] * g[l[j]];
      for (s_int j = i + 1; j < n; j++) s -= B[j][i] * g[l[j]];
      t[i] = s;
      gradproj += s * g[l[i]];
    }
    if (gradproj < 0.0) {  // downhill
      double steplength = 1.0;
      bool accpoint = false;
      do {
        count = 0;
        for (s_int i = 0; i < n; i++) {
          b[l[i]] = X[i] + steplength * t[i];
          if (reltest + X[i] == reltest + b[l[i]]) count++;
        }
        if (count < n) {
          f = objective(n0, b, context);
          funcount++;
          accpoint = std::isfinite(f) && f <= *Fmin + gradproj * steplength * acctol;
          if (!accpoint) steplength *= stepredn;
        }
      } while (!(count == n || accpoint));
      bool enough = f > abstol && std::fabs(f - *Fmin) > reltol * (std::fabs(*Fmin) + reltol);
      if (!enough) {  // too little progress: the search is exhausted
        count = n;
        *Fmin = f;
      }
      if (count < n) {
        *Fmin = f;
        gradient(n0, b, g, context);
        gradcount++;
        iter++;
        double D1 = 0.0;
        for (s_int i = 0; i < n; i++) {
          t[i] = steplength * t[i];
          c[i] = g[l[i]] - c[i];
          D1 += t[i] * c[i];
        }
        if (D1 > 0) {
          double D2 = 0.0;
          for (s_int i = 0; i < n; i++) {
            double s = 0.0;
            for (s_int j = 0; j <= i; j++) s += B[i][j] * c[j];
            for (s_int j = i + 1; j < n; j++) s += B[j][i] * c[j];
            X[i] = s;
            D2 += s * c[i];
          }
          D2 = 1.0 + D2 / D1;
          for (s_int i = 0; i < n; i++)
            for (s_int j = 0; j <= i; j++) B[i][j] += (D2 * t[i] * t[j] - X[i] * t[j] - t[i] * X[j]) / D1;
        } else {  // no positive curvature: reset at the next pass
          ilast = gradcount;
        }
      } else if (ilast < gradcount) {  // no progress: retry from the identity
        count = 0;
        ilast = gradcount;
      }
    } else {  // uphill
      if (ilast == gradcount)
        count = n;
      else
        ilast = gradcount;
    }
    if (trace && iter % nREPORT == 0) S_newio_printf("iter%4ld value %f\n", (long)iter, f);
    if (iter >= maxit) break;
    if (gradcount - ilast > 2 * n) ilast = gradcount;  // periodic reset
  } while (count != n || ilast != gradcount);
  if (trace) {
    S_newio_printf("final  value %f \n", *Fmin);
    if (iter < maxit)
      S_newio_printf("converged\n");
    else
      S_newio_printf("stopped after %li iterations\n", (long)iter);
  }
  *fail = iter < maxit ? 0 : 1;
  *fncount = funcount;
  *grcount = gradcount;
}

/* Minimises by nonlinear conjugate gradients; `out` returns the point at
 * which the last gradient was evaluated. */
void cgmin(s_int n, double *b, double *out, double *Fmin, objective_fn objective,
           gradient_fn gradient, s_int *fail, double abstol, double intol, void *context,
           s_int type, s_int trace, s_int *fncount, s_int *grcount, s_int maxit) {
  if (maxit <= 0) {
    *Fmin = objective(n, b, context);
    *fncount = *grcount = 0;
    *fail = 0;
    for (s_int i = 0; i < n; i++) out[i] = b[i];
    return;
  }
  if (trace) {
    S_newio_printf("  Conjugate gradients function minimiser\n");
    switch (type) {
      case 1: S_newio_printf("Method: Fletcher Reeves\n"); break;
      case 2: S_newio_printf("Method: Polak Ribiere\n"); break;
      case 3: S_newio_printf("Method: Beale Sorenson\n"); break;
      default: optim_error("unknown type in CG method of optim");
    }
  }
  double *c = vect(n), *g = vect(n), *t = vect(n);
  const double setstep = 1.7;
  *fail = 0;
  s_int cyclimit = n;
  double tol = intol * n * std::sqrt(intol);
  if (trace) S_newio_printf("tolerance used in gradient test=%g\n", tol);
  double f = objective(n, b, context);
  if (!std::isfinite(f)) optim_error("Function cannot be evaluated at initial parameters");
  *Fmin = f;
  s_int funcount = 1, gradcount = 0, cycle, count;
  double G1 = 0, G2, G3, steplength = 1.0;
  // The search's own Fmin (which the acceptance test reads) is not renewed
  // when a step takes no interpolation, so it can lag the value at b: fb
  // holds the value at b and fout the value at out, which is returned.
  double fb = f, fout = f;
  do {  // a restart along steepest descent
    for (s_int i = 0; i < n; i++) {
      t[i] = 0.0;
      c[i] = 0.0;
    }
    cycle = 0;
    double oldstep = 1.0;
    count = 0;
    do {
      cycle++;
      if (trace) {
        S_newio_printf("%ld %ld %f\n", (long)gradcount, (long)funcount, *Fmin);
        S_newio_printf("parameters ");
        for (s_int i = 0; i < n; i++) {
          S_newio_printf("%10.5f ", b[i]);
          if ((i + 1) % 7 == 0 && i + 1 < n) S_newio_printf("\n");
        }
        S_newio_printf("\n");
      }
      gradcount++;
      if (gradcount > maxit) {
        *Fmin = fout;  // the value at out, the point returned (b has moved on)
        *fncount = funcount;
        *grcount = gradcount;
        *fail = 1;
        return;
      }
      gradient(n, b, g, context);
      fout = fb;
      G1 = G2 = 0.0;
      for (s_int i = 0; i < n; i++) {
        out[i] = b[i];
        switch (type) {
          case 1:
            G1 += g[i] * g[i];
            G2 += c[i] * c[i];
            break;
          case 2:
            G1 += g[i] * (g[i] - c[i]);
            G2 += c[i] * c[i];
            break;
          case 3:
            G1 += g[i] * (g[i] - c[i]);
            G2 += t[i] * (g[i] - c[i]);
            break;
          default: optim_error("unknown type in CG method of optim");
        }
        c[i] = g[i];
      }
      if (G1 > tol) {
        G3 = G2 > 0.0 ? G1 / G2 : 1.0;
        double gradproj = 0.0;
        for (s_int i = 0; i < n; i++) {
          t[i] = t[i] * G3 - g[i];
          gradproj += t[i] * g[i];
        }
        steplength = oldstep;
        bool accpoint = false;
        do {
          count = 0;
          for (s_int i = 0; i < n; i++) {
            b[i] = out[i] + steplength * t[i];
            if (reltest + out[i] == reltest + b[i]) count++;
          }
          if (count < n) {
            f = objective(n, b, context);
            funcount++;
            accpoint = std::isfinite(f) && f <= *Fmin + gradproj * steplength * acctol;
            if (accpoint) fb = f;
            if (!accpoint) {
              steplength *= stepredn;
              if (trace) S_newio_printf("*");
            }
          }
        } while (!(count == n || accpoint));
        if (count < n) {  // one quadratic-interpolation step
          double newstep = 2 * (f - *Fmin - gradproj * steplength);
          if (newstep > 0) {
            newstep = -(gradproj * steplength * steplength / newstep);
            for (s_int i = 0; i < n; i++) b[i] = out[i] + newstep * t[i];
            *Fmin = f;
            f = objective(n, b, context);
            funcount++;
            if (f < *Fmin) {
              *Fmin = f;
              fb = f;
              if (trace) S_newio_printf(" i< ");
            } else {
              if (trace) S_newio_printf(" i> ");
              for (s_int i = 0; i < n; i++) b[i] = out[i] + steplength * t[i];
            }
          }
        }
      }
      oldstep = setstep * steplength;
      if (oldstep > 1.0) oldstep = 1.0;
    } while (count != n && G1 > tol && cycle != cyclimit);
  } while (cycle != 1 || (count != n && G1 > tol && *Fmin > abstol));
  if (trace) {
    S_newio_printf("Exiting from conjugate gradients minimizer\n");
    S_newio_printf("    %ld function evaluations used\n", (long)funcount);
    S_newio_printf("    %ld gradient evaluations used\n", (long)gradcount);
  }
  *Fmin = fout;
  *fncount = funcount;
  *grcount = gradcount;
}

}  // namespace vorel_optim
