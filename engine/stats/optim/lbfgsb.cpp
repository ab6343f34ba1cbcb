/*
 * lbfgsb.cpp — L-BFGS-B: bound-constrained minimisation with a
 * limited-memory BFGS matrix.
 *
 * The iteration (mainlb) works by reverse communication: it never calls
 * the objective but returns with a task text ("FG_START", "FG_LNSRCH",
 * "NEW_X", "CONVERGENCE: ...", "ERROR: ...") and is called again with f and
 * g at x.  All its state lives in the caller's save arrays (lsave, isave,
 * dsave) and workspace, so nothing is static and runs may nest.  setulb is
 * the exported entry that checks the input and partitions the workspace;
 * lbfgsb is the driver that answers the requests with the optimiser's
 * callbacks.  Reports are chosen by the print level iprint.
 *
 * Each iteration: the generalized Cauchy point, the subspace step over the
 * variables left free there, then a Moré-Thuente line search along
 * d = z - x.  Numerical failures discard the memory and restart; a failed
 * line search with no memory to discard ends the run.  A line search that
 * reports an input error counts as failed, never as a request.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/connections/newio.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/optim/lbfgsb_internal.h"
#include "stats/optim/optim_methods.h"

using namespace vorel_optim;

namespace {

// Machine epsilon of an IEEE double, 2^-52. It scales factr into the tolerance on the reduction of
// f and sets the least curvature accepted for a BFGS update.
const double epsmch = 2.220446049250313e-16;
// The cap on the line search step before the bounds shorten it. A problem without bounds keeps
// this value.
const double big = 1.0e10;

// Matches on a prefix only, so "CONV" covers both convergence texts and "FG" covers both
// evaluation requests. The control flow hangs on these texts, so a reworded task must keep its
// leading characters.
inline bool starts(const char *s, const char *prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

void pvector(const char *title, const double *x, s_int n) {
  S_newio_printf("%s ", title);
  for (s_int i = 0; i < n; i++) S_newio_printf("%g ", x[i]);
  S_newio_printf("\n");
}

// The input checks of the first call; a later failure overwrites an earlier one.
void errclb(s_int n, s_int m, double factr, const double *l, const double *u, const s_int *nbd,
            char *task, s_int *info, s_int *k) {
  // The checks on n, m and factr set only the task text and leave info at 0, so prn3lb prints no
  // detail for them. With n <= 0 the loop below does not run.
  if (n <= 0) std::strcpy(task, "ERROR: N .LE. 0");
  if (m <= 0) std::strcpy(task, "ERROR: M .LE. 0");
  if (factr < 0.0) std::strcpy(task, "ERROR: FACTR .LT. 0");
  for (s_int i = 0; i < n; i++) {
    // The cast turns a negative code into a very large number, so one comparison rejects both
    // ends. The codes in use are 0 for no bound, 1 for a lower bound only, 2 for both and 3 for an
    // upper bound only.
    if ((unsigned long)nbd[i] > 3) {
      std::strcpy(task, "ERROR: INVALID NBD");
      *info = -6;
      *k = i + 1;
    }
    if (nbd[i] == 2 && l[i] > u[i]) {
      std::strcpy(task, "ERROR: NO FEASIBLE SOLUTION");
      *info = -7;
      *k = i + 1;
    }
  }
}

// Projects the start into the box and sets the status of each variable.
void active(s_int n, const double *l, const double *u, const s_int *nbd, double *x, s_int *iwhere,
            s_int iprint, bool *prjctd, bool *cnstnd, bool *boxed) {
  s_int nbdd = 0;
  *prjctd = false;
  *cnstnd = false;
  *boxed = true;
  for (s_int i = 0; i < n; i++) {
    if (nbd[i] > 0) {
      // Codes 1 and 2 have a lower bound, codes 2 and 3 an upper one. With nbd 2, l = 0, u = 3 and
      // x = 5, the second branch moves x to 3, sets prjctd and counts the variable as at a bound.
      // A start exactly on a bound is counted but does not set prjctd.
      if (nbd[i] <= 2 && x[i] <= l[i]) {
        if (x[i] < l[i]) {
          *prjctd = true;
          x[i] = l[i];
        }
        nbdd++;
      } else if (nbd[i] >= 2 && x[i] >= u[i]) {
        if (x[i] > u[i]) {
          *prjctd = true;
          x[i] = u[i];
        }
        nbdd++;
      }
    }
  }
  // boxed survives only if all variables have both bounds, while a single bound of either kind
  // sets cnstnd. lnsrlb later uses both flags to choose its first step and its largest step.
  for (s_int i = 0; i < n; i++) {
    if (nbd[i] != 2) *boxed = false;
    if (nbd[i] == 0) {
      iwhere[i] = -1;
    } else {
      *cnstnd = true;
      // Status 3 marks a variable whose two bounds coincide, so it can never move. errclb has
      // already refused l > u, which leaves equality as the case caught here. Other bounded
      // variables start at 0, and unbounded ones got -1 above.
      iwhere[i] = nbd[i] == 2 && u[i] - l[i] <= 0.0 ? 3 : 0;
    }
  }
  if (iprint >= 0) {
    if (*prjctd) S_newio_printf("The initial X is infeasible.  Restart with its projection.\n");
    if (!*cnstnd) S_newio_printf("This problem is unconstrained.\n");
  }
  if (iprint > 0) S_newio_printf("At X0, %ld variables are exactly at the bounds\n", (long)nbdd);
}

// The largest component of the projected gradient.
double projgr(s_int n, const double *l, const double *u, const s_int *nbd, const double *x,
              const double *g) {
  double sbgnrm = 0.0;
  // A descent step moves x against g, so a negative component pushes towards the upper bound and
  // any other towards the lower one. The component is cut to the room left: with x = 1, u = 1.5
  // and g = -4 it becomes -0.5, and on the bound it becomes 0. A zero result therefore means no
  // feasible first-order descent is left, even where g itself is not zero.
  for (s_int i = 0; i < n; i++) {
    double gi = g[i];
    if (nbd[i] != 0) {
      if (gi < 0.0) {
        if (nbd[i] >= 2) gi = std::max(x[i] - u[i], gi);
      } else {
        if (nbd[i] <= 2) gi = std::min(x[i] - l[i], gi);
      }
    }
    sbgnrm = std::max(sbgnrm, std::fabs(gi));
  }
  return sbgnrm;
}

// Prints the problem size from level 0 up, and the bounds and start only from level 100.
void prn1lb(s_int n, s_int m, const double *l, const double *u, const double *x, s_int iprint) {
  if (iprint >= 0) {
    S_newio_printf("N = %ld, M = %ld machine precision = %g\n", (long)n, (long)m, epsmch);
    if (iprint >= 100) {
      pvector("L =", l, n);
      pvector("X0 =", x, n);
      pvector("U =", u, n);
    }
  }
}

// From level 99 the line search is reported at each iteration, with x and g added above 100.
// Levels 1 to 98 act as a period instead: iprint = 10 prints iterations 10, 20 and so on. The test
// iprint > 0 must come first, since it keeps the remainder from dividing by zero.
void prn2lb(s_int n, const double *x, double f, const double *g, s_int iprint, s_int iter,
            double sbgnrm, s_int iback, double xstep) {
  if (iprint >= 99) {
    S_newio_printf("LINE SEARCH %ld times; norm of step = %g\n", (long)iback, xstep);
    if (iprint > 100) {
      pvector("X =", x, n);
      pvector("G =", g, n);
    }
  } else if (iprint > 0 && iter % iprint == 0) {
    S_newio_printf("At iterate %5ld  f = %12.5g  |proj g|=  %12.5g\n", (long)iter, f, sbgnrm);
  }
}

// Runs at the end of a run, whatever ended it. The summary depends on the task text and the
// diagnostic on info, so a converged run can still print the warning for info -5. k is the
// one-based variable number that errclb recorded, and matters only for info -6 and -7.
void prn3lb(s_int n, const double *x, double f, const char *task, s_int iprint, s_int info,
            s_int iter, s_int nfgv, s_int nintol, s_int nskip, s_int nact, double sbgnrm, s_int k) {
  if (starts(task, "CONV")) {
    if (iprint >= 0) {
      S_newio_printf(
          "\niterations %ld\nfunction evaluations %ld\nsegments explored during Cauchy searches "
          "%ld\nBFGS updates skipped %ld\nactive bounds at final generalized Cauchy point "
          "%ld\nnorm of the final projected gradient %g\nfinal function value %g\n\n",
          (long)iter, (long)nfgv, (long)nintol, (long)nskip, (long)nact, sbgnrm, f);
    }
    if (iprint >= 100) pvector("X =", x, n);
    if (iprint >= 1) S_newio_printf("F = %g\n", f);
  }
  if (iprint >= 0) {
    switch (info) {
      case -4: S_newio_printf("Derivative >= 0, backtracking line search impossible."); break;
      case -5:
        S_newio_printf("Warning:  more than 10 function and gradient evaluations\n"
                       "   in the last line search\n");
        break;
      case -6: S_newio_printf("Input nbd(%ld) is invalid", (long)k); break;
      case -7: S_newio_printf("l(%ld) > u(%ld).  No feasible solution", (long)k, (long)k); break;
      case -9:
        S_newio_printf("%s\n%s\n", "Line search cannot locate an adequate point after 20 function",
                       "and gradient evaluations");
        break;
      default: break;
    }
  }
}

}  // namespace

// The line-search driver around dcsrch.
void vorel_optim::lnsrlb(lb_space &S, lb_state &st, double *x, const double *l, const double *u,
            const s_int *nbd, double *f, double *g, char *task, char *csave, s_int *isave,
            double *dsave, double *xstep) {
  const s_int n = S.n;
  // A task of "FG_LN" means the caller has just evaluated a trial point, so the set-up is skipped
  // and the search resumes. Any other text starts a new search along d.
  if (!starts(task, "FG_LN")) {
    st.dtd = 0.0;
    for (s_int i = 0; i < n; i++) st.dtd += S.d[i] * S.d[i];
    st.dnorm = std::sqrt(st.dtd);
    st.stpmx = big;
    if (st.cnstnd) {
      if (st.iter == 0) {
        // On the first iteration the step may not go beyond z = x + d, so the trial points stay on
        // the segment between x and z.
        st.stpmx = 1.0;
      } else {
        // Finds the longest step that keeps x + stp d inside the box, with the nearest bound
        // deciding. For x = 1, l = 0 and d = -2, a2 is -1 and stpmx falls to 0.5. A variable
        // already on the bound it is heading for gives 0. Products are compared before dividing,
        // so the quotient is formed only when it shortens the step.
        for (s_int i = 0; i < n; i++) {
          double a1 = S.d[i];
          if (nbd[i] == 0) continue;
          if (a1 < 0.0 && nbd[i] <= 2) {
            double a2 = l[i] - x[i];
            if (a2 >= 0.0)
              st.stpmx = 0.0;
            else if (a1 * st.stpmx < a2)
              st.stpmx = a2 / a1;
          } else if (a1 > 0.0 && nbd[i] >= 2) {
            double a2 = u[i] - x[i];
            if (a2 <= 0.0)
              st.stpmx = 0.0;
            else if (a1 * st.stpmx > a2)
              st.stpmx = a2 / a1;
          }
        }
      }
    }
    // With no curvature known yet, the first trial moves x by a distance of at most 1: dnorm = 4
    // gives stp = 0.25. A fully boxed problem, and later iterations, try the full step to z first.
    if (st.iter == 0 && !st.boxed)
      st.stp = std::min(1.0 / st.dnorm, st.stpmx);
    else
      st.stp = 1.0;
    // t and r keep the starting x and g. mainlb restores them if the search fails, builds y from r
    // once it succeeds, and each trial point is measured from t.
    for (s_int i = 0; i < n; i++) {
      S.t[i] = x[i];
      S.r[i] = g[i];
    }
    st.fold = *f;
    st.ifun = 0;
    st.iback = 0;
    std::strcpy(csave, "START");
  }
  st.gd = 0.0;
  for (s_int i = 0; i < n; i++) st.gd += g[i] * S.d[i];
  // ifun is 0 only before the first trial, when g still belongs to the starting point, so gdold is
  // the slope there. A slope that is not negative cannot give a decrease, and info = -4 hands the
  // decision to mainlb.
  if (st.ifun == 0) {
    st.gdold = st.gd;
    if (st.gd >= 0.0) {  // not a descent direction
      st.info = -4;
      return;
    }
  }
  dcsrch(*f, st.gd, &st.stp, 1.0e-3, 0.9, 0.1, 0.0, st.stpmx, csave, isave, dsave);
  *xstep = st.stp * st.dnorm;
  // A warning from dcsrch ends the search just as convergence does: the last evaluated point is
  // accepted as the new iterate.
  if (starts(csave, "CONV") || starts(csave, "WARN")) {
    std::strcpy(task, "NEW_X");
    return;
  }
  if (starts(csave, "ERROR")) {  // the search cannot proceed: a failed search
    st.info = -10;
    return;
  }
  std::strcpy(task, "FG_LNSRCH");
  // These counts rise when a trial is requested, before it is evaluated. iback leaves out the
  // first trial, so it reaches 20 when the 21st trial is requested, and mainlb must take back the
  // count of a request it drops.
  st.ifun++;
  st.nfgv++;
  st.iback = st.ifun - 1;
  // Copying z makes a full step land exactly on it. Computing t + d instead could differ in the
  // last digits, because d is itself a rounded difference, and could put x slightly outside a
  // bound.
  if (st.stp == 1.0) {
    for (s_int i = 0; i < n; i++) x[i] = S.z[i];
  } else {
    for (s_int i = 0; i < n; i++) x[i] = st.stp * S.d[i] + S.t[i];
  }
}

namespace {

void mainlb(lb_space &S, double *x, const double *l, const double *u, const s_int *nbd, double *f,
            double *g, double factr, double pgtol, char *task, s_int iprint, char *csave,
            s_int *lsave, s_int *isave, double *dsave) {
  const s_int n = S.n;
  lb_state st;
  double xstep = 0.0;
  bool wrk = false;
  // The first call evaluates nothing. It sets the state, checks the input, projects x into the box
  // and asks for f and g there. The state is stored on the error path too, so the caller can read
  // the counters in either case.
  if (starts(task, "START")) {
    st.prjctd = st.cnstnd = st.boxed = st.updatd = false;
    st.nintol = st.iback = st.nskip = st.itail = st.iter = st.iupdat = st.nint = st.nfgv = 0;
    st.info = st.ifun = st.iword = st.nact = st.ileave = st.nenter = st.k = 0;
    st.col = 0;
    st.head = 0;
    st.nfree = n;
    st.theta = 1.0;
    st.fold = st.dnorm = st.gd = st.sbgnrm = st.stp = st.stpmx = st.gdold = st.dtd = 0.0;
    st.tol = factr * epsmch;
    errclb(n, S.m, factr, l, u, nbd, task, &st.info, &st.k);
    if (starts(task, "ERROR")) {
      prn3lb(n, x, *f, task, iprint, st.info, st.iter, st.nfgv, st.nintol, st.nskip, st.nact,
             st.sbgnrm, st.k);
      st.store(lsave, isave, dsave);
      return;
    }
    prn1lb(n, S.m, l, u, x, iprint);
    active(n, l, u, nbd, x, S.iwhere, iprint, &st.prjctd, &st.cnstnd, &st.boxed);
    std::strcpy(task, "FG_START");
    st.store(lsave, isave, dsave);
    return;
  }
  st.load(lsave, isave, dsave);
  enum { AFTER_FIRST, ITERATE, LINE_SEARCH, NEW_ITERATE } at;
  // The task text is the only record of where the previous call stopped, so the caller must hand
  // it back unchanged between an evaluation request and the next call.
  if (starts(task, "FG_LN")) {
    at = LINE_SEARCH;
  } else if (starts(task, "NEW_X")) {
    at = NEW_ITERATE;
  } else if (starts(task, "FG_ST")) {
    at = AFTER_FIRST;
  } else if (starts(task, "STOP")) {
    // Skips the six characters of "STOP: ", so "STOP: CPU" goes back to the iterate saved at the
    // start of the last line search. Other stop texts keep the current x.
    if (std::strncmp(task + 6, "CPU", 3) == 0) {  // restore the previous iterate
      for (s_int i = 0; i < n; i++) {
        x[i] = S.t[i];
        g[i] = S.r[i];
      }
      *f = st.fold;
    }
    goto finish;
  } else {
    // An unrecognised text asks for the first evaluation again.
    std::strcpy(task, "FG_START");
    st.store(lsave, isave, dsave);
    return;
  }
  for (;;) {
    switch (at) {
      case AFTER_FIRST:
        st.nfgv = 1;
        st.sbgnrm = projgr(n, l, u, nbd, x, g);
        if (iprint >= 1)
          S_newio_printf("At iterate %5ld  f= %12.5g  |proj g|= %12.5g\n", (long)st.iter, *f,
                         st.sbgnrm);
        if (st.sbgnrm <= pgtol) {
          std::strcpy(task, "CONVERGENCE: NORM OF PROJECTED GRADIENT <= PGTOL");
          goto finish;
        }
        at = ITERATE;
        break;

      case ITERATE: {
        if (iprint >= 99) S_newio_printf("Iteration %5ld\n", (long)st.iter);
        st.iword = -1;
        // Here z = x alone would make d zero. It is enough because col > 0 lets the subspace step
        // below move z. Without stored pairs the Cauchy search runs even for an unbounded problem,
        // since that step is then skipped.
        if (!st.cnstnd && st.col > 0) {  // no bounds: the Cauchy point is x
          for (s_int i = 0; i < n; i++) S.z[i] = x[i];
          wrk = st.updatd;
          st.nint = 0;
        } else {
          cauchy(S, x, l, u, nbd, g, st.theta, st.col, st.head, &st.nint, iprint, st.sbgnrm,
                 &st.info);
          if (st.info != 0) {
            if (iprint >= 1)
              S_newio_printf("%s\n%s\n", "Singular triangular system detected;",
                             "   refresh the lbfgs memory and restart the iteration.");
            st.reset_memory();
            // This break leaves only the switch. The value of at is still ITERATE, so the loop
            // repeats the iteration from the same x with the memory discarded.
            break;  // start the iteration again
          }
          st.nintol += st.nint;
          freev(S, &st.nfree, &st.nenter, &st.ileave, &wrk, st.updatd, st.cnstnd, iprint, st.iter);
          st.nact = n - st.nfree;
        }
        // With no free variables or no stored pairs there is nothing to refine, and the Cauchy
        // point itself becomes the target z.
        if (st.nfree != 0 && st.col != 0) {
          // The factorization is rebuilt only on request. In the unbounded branch wrk equals
          // updatd, so a skipped BFGS update keeps using the earlier factors.
          if (wrk) formk(S, st.nfree, st.theta, st.col, st.head, &st.info);
          if (st.info != 0) {
            if (iprint >= 0)
              S_newio_printf("%s\n%s\n", "Nonpositive definiteness in Cholesky factorization in formk;",
                             "   refresh the lbfgs memory and restart the iteration.");
            st.reset_memory();
            break;
          }
          cmprlb(S, x, g, st.theta, st.col, st.head, st.nfree, st.cnstnd, &st.info);
          if (st.info == 0)
            subsm(S, st.nfree, l, u, nbd, st.theta, st.col, st.head, &st.iword, iprint, &st.info);
          if (st.info != 0) {
            if (iprint >= 1)
              S_newio_printf("%s\n%s\n", "Singular triangular system detected;",
                             "   refresh the lbfgs memory and restart the iteration.");
            st.reset_memory();
            break;
          }
        }
        for (s_int i = 0; i < n; i++) S.d[i] = S.z[i] - x[i];
        at = LINE_SEARCH;
        break;
      }

      case LINE_SEARCH:
        // The search gets its own tail of the save arrays. In the arrays lbfgsb declares, that is
        // the last 2 of 44 integers and the last 13 of 29 doubles.
        lnsrlb(S, st, x, l, u, nbd, f, g, task, csave, isave + 42, dsave + 16, &xstep);
        if (st.info != 0 || st.iback >= 20) {
          // restore the previous iterate
          for (s_int i = 0; i < n; i++) {
            x[i] = S.t[i];
            g[i] = S.r[i];
          }
          *f = st.fold;
          // With col = 0 the direction came from the gradient alone, so a retry would repeat the
          // same failure and the run ends. If info is still 0 the search merely ran out of trials,
          // and the counters drop the trial that was requested but never evaluated.
          if (st.col == 0) {
            if (st.info == 0) {
              st.info = -9;
              st.nfgv--;
              st.ifun--;
              st.iback--;
            }
            std::strcpy(task, "ERROR: ABNORMAL_TERMINATION_IN_LNSRCH");
            st.iter++;
            goto finish;
          }
          if (iprint >= 1)
            S_newio_printf("%s\n%s\n", "Bad direction in the line search;",
                           "   refresh the lbfgs memory and restart the iteration.");
          if (st.info == 0) st.nfgv--;
          st.reset_memory();
          // The text must no longer begin with "FG_LN". Otherwise lnsrlb would take the next
          // direction for a search in progress and skip its set-up.
          std::strcpy(task, "RESTART_FROM_LNSRCH");
          at = ITERATE;
          break;
        }
        // Returns with x at the trial point. When the caller calls again, f and g must belong to
        // that x.
        if (starts(task, "FG_LN")) goto save;  // another trial is needed
        st.iter++;
        st.sbgnrm = projgr(n, l, u, nbd, x, g);
        prn2lb(n, x, *f, g, iprint, st.iter, st.sbgnrm, st.iback, xstep);
        // An accepted iterate goes back to the caller as "NEW_X" before the convergence tests,
        // which run on the next call. The driver can count or stop iterations at this point.
        goto save;

      case NEW_ITERATE: {
        if (st.sbgnrm <= pgtol) {
          std::strcpy(task, "CONVERGENCE: NORM OF PROJECTED GRADIENT <= PGTOL");
          goto finish;
        }
        double ddum = std::max({std::fabs(st.fold), std::fabs(*f), 1.0});
        // The reduction is judged relative to the larger of the two values, but never to less than
        // 1. With factr = 1e7, tol is about 2.2e-9, so near f = 200 the run stops once an
        // iteration gains no more than about 4.4e-7.
        if (st.fold - *f <= st.tol * ddum) {
          std::strcpy(task, "CONVERGENCE: REL_REDUCTION_OF_F <= FACTR*EPSMCH");
          // Ten or more backtracks only add a warning to the report. The run still counts as
          // converged.
          if (st.iback >= 10) st.info = -5;
          goto finish;
        }
        // the new pair: y = g - previous g into r, s = stp d into d
        double rr = 0.0, dr, dd;
        // r held the previous gradient and now becomes y, with rr = y'y. Nothing after this may
        // rely on r as the gradient to restore until the next search saves it again.
        for (s_int i = 0; i < n; i++) {
          S.r[i] = g[i] - S.r[i];
          rr += S.r[i] * S.r[i];
        }
        // dr is s'y and dd is -s'g at the old point, both taken from slopes already known along d.
        // With gdold = -4, gd = -1 and stp = 0.5, dr is 1.5 and dd is 2. For a unit step d already
        // equals s and needs no scaling.
        if (st.stp == 1.0) {
          dr = st.gd - st.gdold;
          dd = -st.gdold;
        } else {
          dr = (st.gd - st.gdold) * st.stp;
          for (s_int i = 0; i < n; i++) S.d[i] *= st.stp;
          dd = -st.gdold * st.stp;
        }
        // The BFGS matrix stays positive definite only if s'y is clearly positive. dd is positive
        // because the search began on a descent direction, so this also rejects zero and negative
        // curvature.
        if (dr <= epsmch * dd) {  // too little curvature: skip the update
          st.nskip++;
          st.updatd = false;
          if (iprint >= 1)
            S_newio_printf("ys=%10.3e  -gs=%10.3e, BFGS update SKIPPED\n", dr, dd);
        } else {
          st.updatd = true;
          st.iupdat++;
          matupd(S, &st.itail, st.iupdat, &st.col, &st.head, &st.theta, rr, dr, st.stp, st.dtd);
          formt(S, st.theta, st.col, &st.info);
          if (st.info != 0) {
            if (iprint >= 0)
              S_newio_printf("%s\n%s\n", "Nonpositive definiteness in Cholesky factorization in formk;",
                             "   refresh the lbfgs memory and restart the iteration.");
            st.reset_memory();
          }
        }
        at = ITERATE;
        break;
      }
    }
  }
// Endings pass through the report here, while evaluation requests and new iterates jump past it.
// Both paths must store the state, or the next call would load stale values.
finish:
  prn3lb(n, x, *f, task, iprint, st.info, st.iter, st.nfgv, st.nintol, st.nskip, st.nact,
         st.sbgnrm, st.k);
save:
  st.store(lsave, isave, dsave);
}

}  // namespace

/* The reverse-communication entry: checks the input on the first call,
 * partitions the workspace and runs the iteration to its next request. */
void setulb(s_int n, s_int m, double *x, double *l, double *u, s_int *nbd, double *f, double *g,
            double factr, double *pgtol, double *wa, s_int *iwa, char *task, s_int iprint,
            s_int *lsave, s_int *isave, double *dsave) {
  // The layout is computed once and kept in isave, so later calls find the same blocks. Offsets
  // are one-based, hence the - 1 below. For n = 2 and m = 3, WS starts at 1, WY at 7, WN at 40, z
  // at 112 and the work vector at 120, ending at 143, which is the size lbfgsb allocates.
  if (starts(task, "START")) {
    isave[0] = m * n;
    isave[1] = m * m;
    isave[2] = 4 * m * m;
    isave[3] = 1;                       // WS
    isave[4] = isave[3] + isave[0];     // WY
    isave[5] = isave[4] + isave[0];     // SY
    isave[6] = isave[5] + isave[1];     // SS
    isave[7] = isave[6] + isave[1];     // a second copy of WT's offset
    isave[8] = isave[6] + isave[1];     // WT
    isave[9] = isave[8] + isave[1];     // WN
    isave[10] = isave[9] + isave[2];    // SND
    isave[11] = isave[10] + isave[2];   // z
    isave[12] = isave[11] + n;          // r
    isave[13] = isave[12] + n;          // d
    isave[14] = isave[13] + n;          // t
    isave[15] = isave[14] + n;          // the 8m work vector
  }
  lb_space S;
  S.n = n;
  S.m = m;
  S.ws = wa + isave[3] - 1;
  S.wy = wa + isave[4] - 1;
  S.sy = wa + isave[5] - 1;
  S.ss = wa + isave[6] - 1;
  S.wt = wa + isave[8] - 1;
  S.wn = wa + isave[9] - 1;
  S.snd = wa + isave[10] - 1;
  S.z = wa + isave[11] - 1;
  S.r = wa + isave[12] - 1;
  S.d = wa + isave[13] - 1;
  S.t = wa + isave[14] - 1;
  S.wa = wa + isave[15] - 1;
  S.index = iwa;
  // iwa holds three blocks of n integers. A negative n still reaches this point, because errclb
  // reports it only later, and is treated as 0 here.
  S.iwhere = iwa + (n > 0 ? n : 0);
  S.indx2 = iwa + 2 * (n > 0 ? n : 0);
  char csave[60] = "";
  mainlb(S, x, l, u, nbd, f, g, factr, *pgtol, task, iprint, csave, lsave, isave, dsave);
}

namespace vorel_optim {

/* Runs L-BFGS-B on the callbacks to convergence, an error or the iteration limit. */
void lbfgsb(s_int n, s_int m, double *x, double *l, double *u, s_int *nbd, double factr,
            double pgtol, double *Fmin, objective_fn objective, gradient_fn gradient, s_int *fail,
            void *context, s_int *fncount, s_int *grcount, s_int maxit, char *msg, s_int trace,
            s_int nREPORT) {
  // REPORT is used as a divisor in the progress tests, so zero must be refused before the loop.
  if (nREPORT <= 0) optim_error("REPORT must be > 0 (method = \"L-BFGS-B\")");
  s_int iprint;
  // Trace 1 keeps the iteration silent, because the driver prints its own progress lines. Levels 2
  // to 6 hand the printing to mainlb, and any other value leaves it off.
  switch (trace) {
    case 2: iprint = 0; break;
    case 3: iprint = nREPORT; break;
    case 4: iprint = 99; break;
    case 5: iprint = 100; break;
    case 6: iprint = 101; break;
    default: iprint = -1; break;
  }
  *fail = 0;
  // Negative sizes count as 0 for allocation only. setulb still receives the original n and m, so
  // that errclb can report them.
  s_int nn = n > 0 ? n : 0, mm = m > 0 ? m : 0;
  double *g = vect(nn);
  double *wa = vect((2 * mm + 4) * nn + 11 * mm * mm + 8 * mm);
  s_int *iwa = static_cast<s_int *>(S_alloc(3 * nn > 0 ? 3 * nn : 1, sizeof(s_int), S_evaluator));
  s_int lsave[4] = {0, 0, 0, 0}, isave[44] = {0};
  double dsave[29] = {0.0};
  char task[60];
  std::strcpy(task, "START");
  // No value exists until the first evaluation: an input error reports NA.
  double f;
  const s_int na_bits = S_INT_NA;
  std::memcpy(&f, &na_bits, sizeof f);
  s_int iter = 0;
  for (;;) {
    setulb(n, m, x, l, u, nbd, &f, g, factr, &pgtol, wa, iwa, task, iprint, lsave, isave, dsave);
    // Covers both the first evaluation and the trials of the line search. f and g are taken at the
    // same x, which setulb has just set.
    if (starts(task, "FG")) {
      f = objective(n, x, context);
      if (!std::isfinite(f)) optim_error("L-BFGS-B needs finite values of fn");
      gradient(n, x, g, context);
    } else if (starts(task, "NEW_X")) {
      if (trace == 1 && iter % nREPORT == 0) S_newio_printf("iter %4ld value %f\n", (long)iter, f);
      // With maxit = 5 the sixth new iterate ends the run with fail = 1. Its x and f are already
      // in place and are what the caller receives.
      if (++iter > maxit) {
        *fail = 1;
        break;
      }
    } else if (starts(task, "CONV")) {
      break;
    } else {
      *fail = 52;
      break;
    }
  }
  *Fmin = f;
  *fncount = *grcount = isave[33];
  if (trace) {
    S_newio_printf("final  value %f \n", *Fmin);
    if (iter < maxit && *fail == 0)
      S_newio_printf("converged\n");
    else
      S_newio_printf("stopped after %ld iterations\n", (long)iter);
  }
  // msg needs room for whatever text task holds. After the iteration limit that text is "NEW_X",
  // not a convergence message.
  std::strcpy(msg, task);
}

}  // namespace vorel_optim
