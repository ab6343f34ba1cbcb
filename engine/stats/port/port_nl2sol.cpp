/*
 * port_nl2sol.cpp — NL2SOL with simple bounds: the iteration core with its
 * two models (Gauss-Newton R'R, and R'R plus the secant term S), the
 * residual driver that builds the Jacobian factor and the yield vector,
 * the forward-difference Jacobian driver, and the S-callable wrappers.
 *
 * The core keeps the scaled model Hessian D^-1 (R'R + t S) D^-1 in the
 * order of its permutation (free variables first) and takes bounded
 * Moré-Hebden steps on it for model 2; model 1 takes the bounded
 * Levenberg-Marquardt step on R itself, brought into the same order.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/port/port.h"
#include "stats/port/port_steps.h"

// Subscripts count from 1, so IV(1) is iv[0]. Both macros pick up whatever iv and v are in scope,
// and many entries of IV are themselves 1-based positions in V or IV.
#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

namespace {

using port::tri;

// Turns a 1-based position stored in IV into a pointer: position 1 gives v itself. A negative
// position must lose its sign first, as is done for IV(56).
inline double *at(double *v, f_int loc) { return v + loc - 1; }

/* HC = R'R from the column-packed R (P by P). */
void form_rtr(f_int p, const double *rmat, double *hc) { dl7sqr_(&p, hc, rmat); }

/* y = R'R x. */
void rtr_times(f_int p, const double *rmat, const double *x, double *y) {
  std::vector<double> t(p);
  dl7tvm_(&p, t.data(), rmat, x);  // t = L' x = R x
  dl7vml_(&p, y, rmat, t.data());  // y = L t = R' t
}

/* Builds the scaled, permuted model Hessian of model m into H. */
void build_h(f_int p, f_int *iv, double *v, const double *d) {
  // The sign of IV(56) is a flag: negative means the block no longer matches the model, the
  // scaling or the permutation. Its magnitude is the position, and the last statement here makes
  // it positive again.
  double *h = at(v, std::labs(IV(56)));
  const double *rmat = at(v, IV(78));
  form_rtr(p, rmat, h);
  if (IV(5) == 2) {
    const double *s = at(v, IV(62));
    for (f_int k = 0; k < p * (p + 1) / 2; k++) h[k] += s[k];
  }
  // The exponent -1 divides entry (i,j) by d[i]*d[j]. This comes before the permutation because D
  // is in the original variable order.
  const f_int m1 = -1;
  ds7dmp_(&p, h, h, d, &m1);
  ds7ipr_(&p, iv + IV(58) - 1, h);
  IV(56) = std::labs(IV(56));
}

}  // namespace

/* The NL2SOL iteration core with bounds. */
void dg7itb_(const double *b, double *d, double *g, f_int *iv, const f_int *liv, const f_int *lv, const f_int *p,
             const f_int *ps, double *v, double *x, double *y) {
  (void)ps;
  const f_int np = *p, pp = np * (np + 1) / 2;
  f_int i = IV(1);
  double *step, *x0;
  // A function value has come back. IV(35) tells who asked for it: zero is a trial step, negative
  // the starting point, positive the difference Hessian.
  if (i == 1) {
    if (IV(35) == 0) goto assess;
    if (IV(35) < 0) {
      IV(1) = IV(2) != 0 ? 63 : 2;
      return;
    }
    goto fd_phase;
  }
  if (i == 2) {
    IV(33) = -1;
    IV(34) = -1;
    if (IV(35) > 0) goto fd_phase;
    IV(74) = 0;
    if (IV(71) <= 0 && IV(78) <= 0) {
      IV(1) = 1400;
      return;
    }
    if (IV(2) != 0) {
      IV(1) = 65;
      return;
    }
    {
      f_int *pm = iv + IV(58) - 1;
      std::vector<f_int> inv(np), nperm(np);
      i7pnvr_(&np, inv.data(), pm);
      f_int ncold = IV(41), front = 0, back = np;
      for (f_int j = 0; j < np; j++) {
        // A variable is held when its bounds leave no room, or when it sits on a bound and descent
        // would push it outside: at the lower bound with g > 0, or at the upper with g < 0.
        bool fixed = b[2 * j] >= b[2 * j + 1] || (x[j] <= b[2 * j] && g[j] > 0) || (x[j] >= b[2 * j + 1] && g[j] < 0);
        if (fixed) {
          // Held variables fill the list from the back. With three variables and only the second
          // held, the order becomes 1, 3, 2 and IV(41) becomes 2.
          nperm[--back] = j + 1;
        } else {
          nperm[front++] = j + 1;
          // A variable that lay beyond the old free count and is now free cancels a pending stop,
          // since the objective can still fall along it.
          if (inv[j] > ncold) IV(55) = 0;
        }
      }
      for (f_int k = 0; k < np; k++) pm[k] = nperm[k];
      IV(41) = front;
      double *dg = at(v, IV(37));
      for (f_int k = 0; k < np; k++) dg[k] = g[pm[k] - 1] / d[pm[k] - 1];
      f_int nc = front;
      V(1) = nc > 0 ? dv2nrm_(&nc, dg) : 0.0;
      // The order may have changed, so a Hessian built in the old order can't be used again.
      IV(56) = -std::labs(IV(56));
    }
    if (IV(55) != 0) goto endrun;
    if (IV(35) == 0) goto update;
    IV(35) = 0;
    V(13) = V(10);
    if (IV(25) <= 2) goto newiter;
    // the initial S by finite differences; the first-order term of this
    // point waits in L meanwhile
    form_rtr(np, at(v, IV(78)), at(v, IV(42)));
    // IV(15) is borrowed to choose the kind of differencing and is kept in IV(13) meanwhile. The
    // value 70 in IV(55) lets fd_phase tell this use from a final covariance run.
    IV(13) = IV(15);
    IV(15) = IV(25) > 3 ? 1 : -1;
    IV(55) = 70;
    goto fd_phase;
  }
  // Fresh start, storage call or restart.
  if (i == 0) {
    const f_int one = 1;
    divset_(&one, iv, liv, lv, v);
  }
  i = IV(1);
  if (i == 12 || i == 13) {
    // Adds what the layout below takes, before dparck_ checks the lengths: three packed triangles
    // plus 11P + 7. For P = 2 that is 9 + 22 + 7 = 38, and the formula gives 2*31/2 + 7 = 38.
    IV(4) += np * (3 * np + 25) / 2 + 7;
    IV(3) += 4 * np;
  }
  {
    const f_int one = 1;
    dparck_(&one, d, iv, liv, lv, p, v);
  }
  i = IV(1);
  if (i > 14) return;
  if (i >= 3 && i <= 8) goto assess;
  if (i == 9 || i == 11) {
    // On a restart after a limit, a point better than the last iterate begins a new iteration
    // without testing the iteration limit; otherwise the step is tried again from the same
    // iterate.
    if (V(10) < V(13)) {
      V(16) = 1;
      goto newiter_nolimit;
    }
    goto evallimit;
  }
  if (i == 10) goto newiter;
  if (i == 12 || i == 13) {
    f_int l = IV(42);
    // Each position is the previous one plus that block's length, so a changed length must also be
    // changed in the IV(4) sum above. IV(47) ends up at the first free place.
    IV(62) = l + pp;
    IV(43) = IV(62) + pp;
    IV(40) = IV(43) + 2 * np;
    IV(37) = IV(40) + 3 * np;
    IV(65) = IV(37) + 2 * np;
    IV(56) = IV(65) + 4 * np + 7;
    IV(47) = IV(56) + pp;
    IV(76) = IV(58) + 3 * np;
    IV(46) = IV(58) + 4 * np;
    if (i == 13) {
      IV(1) = 14;
      return;
    }
  }
  IV(31) = 0;
  IV(6) = 1;
  IV(30) = 1;
  IV(7) = 1;
  IV(35) = -1;
  IV(11) = 2;
  IV(2) = 0;
  IV(55) = 0;
  IV(8) = 0;
  IV(26) = IV(52) = IV(53) = IV(74) = 0;
  IV(64) = 0;
  V(9) = 0;
  V(5) = 0;
  V(8) = V(35) / (1 + V(21));
  IV(5) = 1;
  {
    f_int *pm = iv + IV(58) - 1;
    for (f_int k = 0; k < np; k++) pm[k] = k + 1;
    IV(41) = np;
    for (f_int k = 0; k < np; k++)
      if (b[2 * k] > b[2 * k + 1]) {
        IV(1) = 82;
        return;
      }
    // The start is moved into the box before the first evaluation, so the caller must evaluate at
    // the returned X, not at its own copy.
    port::project(np, b, x);
  }
  if (IV(62) < 0) {
    IV(1) = 1;
    return;
  }
  if (IV(25) > 1) IV(5) = 2;
  // For the values 1 and 2, S is left as it stands in V; otherwise it starts at zero.
  if (IV(25) != 1 && IV(25) != 2) {
    double *s = at(v, IV(62));
    for (f_int k = 0; k < pp; k++) s[k] = 0;
  }
  IV(1) = 1;
  return;

newiter:
  if (IV(31) >= IV(18)) {
    IV(1) = 10;
    return;
  }
newiter_nolimit:
  IV(31)++;
  step = at(v, IV(40));
  if (IV(31) > 1) {
    double s2 = 0;
    for (f_int k = 0; k < np; k++) s2 += (d[k] * step[k]) * (d[k] * step[k]);
    double t = V(16) * std::sqrt(s2);
    // A factor below 1 replaces the radius; otherwise the radius can only grow. With V(16) = 0.5
    // and a scaled step of length 4 it becomes 2, but with V(16) = 1 and length 4 a radius of 5
    // stays.
    if (V(16) < 1 || t > V(8)) V(8) = t;
  }
  x0 = at(v, IV(43));
  for (f_int k = 0; k < np; k++) x0[k] = x[k];
  V(13) = V(10);
  IV(29) = 4;
  IV(56) = -std::labs(IV(56));
  IV(64) = IV(5);
evallimit:
  // Evaluations spent on differencing are counted in both IV(6) and IV(52), so adding IV(52) keeps
  // them from using up the limit.
  if (IV(6) >= IV(17) + IV(52)) {
    IV(1) = 9;
    if (V(10) >= V(13)) return;
    // The best point is better than the last iterate, so its gradient is fetched first. The
    // pending 9 then ends the run, unless a held variable comes free.
    IV(55) = 9;
    goto gradreq;
  }
stepcomp: {
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  if (IV(5) == 1 && IV(78) > 0 && IV(77) > 0) {
    // model 1: Levenberg-Marquardt on the factor of the Jacobian, taken
    // into the order of the permutation (free variables first)
    f_int *pm = iv + IV(58) - 1;
    // Works on copies: the shifts below reorder the factor, while build_h, rtr_times and the S
    // update need R in the original variable order.
    std::vector<double> r(at(v, IV(78)), at(v, IV(78)) + pp), c(at(v, IV(77)), at(v, IV(77)) + np), rw(np);
    std::vector<f_int> cur(np);
    for (f_int k = 0; k < np; k++) cur[k] = k + 1;
    const f_int yes = 1;
    // Each pass shifts one column to the end and restores the triangle, updating Q'r with it. For
    // pm = 1, 3, 2 the order goes 1 2 3, then 2 3 1, then 2 1 3, and ends as 1 3 2, equal to pm.
    for (f_int t = 0; t < np; t++) {  // move each variable of pm in turn to the end
      f_int k = 1;
      while (cur[k - 1] != pm[t]) k++;
      dq7rsh_(&k, &np, &yes, c.data(), r.data(), rw.data());
      f_int moved = cur[k - 1];
      for (f_int j = k; j < np; j++) cur[j - 1] = cur[j];
      cur[np - 1] = moved;
    }
    f_int pc = IV(41), ierr = IV(75), p0 = IV(41);
    std::vector<f_int> i1(np), i2(np);
    std::vector<double> lmat(pp), td(np), tg(np), w(4 * np), wlm(pp + 4 * np), xw(np);
    dl7msb_(b, d, g, &ierr, pm, i1.data(), i2.data(), &IV(34), lmat.data(), lv, &np, &p0, &pc, c.data(), r.data(),
            step, td.data(), tg.data(), v, w.data(), wlm.data(), xw.data(), x0);
    IV(41) = pc;
    IV(56) = -std::labs(IV(56));
    IV(33) = -1;
  } else {
    // The Hessian is built only when flagged stale, so a retry with a smaller radius reuses it.
    if (IV(56) < 0) build_h(np, iv, v, d);
    port::BoundBox box{b, x0, d};
    long nc = IV(41);
    port::mh_bounded(np, nc, iv + IV(58) - 1, at(v, IV(56)), g, box, v, step);
    IV(41) = nc;
  }
  // Code 6 asks only what a step of another length would predict, so it is judged without moving X
  // or calling for a function value.
  if (IV(29) == 6) goto assess;
  IV(2) = 0;
  // A longer trial is worth an evaluation only if it predicts more than 1.2 times the reduction
  // already obtained. With V(11) = 1, a prediction of 1.1 goes straight to assessment.
  if (V(2) <= 0 || (IV(29) == 5 && V(16) > 1 && V(7) <= 1.2 * V(11))) goto assess;
  for (f_int k = 0; k < np; k++) x[k] = x0[k] + step[k];
  // Rounding in x0 + step can land just outside a bound, so the sum is projected again.
  port::project(np, b, x);
  IV(6)++;
  IV(1) = 1;
  return;
}

assess: {
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  int rstrst = IV(9) == 2 ? 2 : 3;
  // The relative change must be set before da7sst_, which reads it in its convergence tests.
  V(17) = drldst_(&np, d, x, x0);
  da7sst_(iv, liv, lv, v);
  double *lg = x0 + np;
  // IV(9) is the verdict on X: 1 goes back to the iterate, 2 saves X as the best trial so far, 3
  // brings that saved trial back. The saved trial lives in the second P entries behind x0.
  switch (IV(9)) {
    case 1:
      for (f_int k = 0; k < np; k++) x[k] = x0[k];
      break;
    case 2:
      for (f_int k = 0; k < np; k++) lg[k] = x[k];
      break;
    case 3:
      for (f_int k = 0; k < np; k++) {
        x[k] = lg[k];
        step[k] = x[k] - x0[k];
      }
      V(17) = drldst_(&np, d, x, x0);
      IV(9) = rstrst;
      break;
    default: break;
  }
  double *vsave = at(v, IV(60));
  // The model switch is undone: the nine entries of V saved at the switch come back, and the
  // Hessian must be rebuilt.
  if (IV(12) != 0) {
    IV(56) = -std::labs(IV(56));
    IV(64) += 2;
    for (int k = 0; k < 9; k++) v[k] = vsave[k];
  }
  f_int code = IV(29);
  if (code >= 1 && code <= 4) {
    // Compares the prediction errors of both models. Here e is predicted less actual reduction,
    // and q turns it into the other model's error. For model 1 with e = 0.4 and step'S step = 0.6,
    // q is -0.3 and the other error 0.1, so the model changes if 0.4 exceeds 0.1*V(45).
    double e = V(7) - V(11);
    std::vector<double> ss(np);
    ds7lvm_(&np, ss.data(), at(v, IV(62)), step);
    double q = 0.5 * dd7tpr_(&np, step, ss.data());
    if (IV(5) == 1) q = -q;
    if (std::fabs(e) <= std::fabs(e + q) * V(45)) {
      if (code >= 2) goto accept;
      V(8) = V(16) * V(2);
      goto evallimit;
    }
    // Swaps 1 and 2. From code 3 on the step is kept and the new model serves from the next
    // iteration; otherwise the same iterate is tried again with it.
    IV(5) = 3 - IV(5);
    if (code >= 3) goto accept;
    IV(56) = -std::labs(IV(56));
    IV(64) += 2;
    for (int k = 0; k < 9; k++) vsave[k] = v[k];
    goto evallimit;
  }
  if (code == 5) {
    V(8) = V(16) * V(2);
    goto evallimit;
  }
  if (code == 6) {
    V(8) = V(36);
    goto stepcomp;
  }
  if (code == 14) goto accept;
  if (code >= 7 && code <= 12) {
    // Codes 7 to 12 become the return codes 3 to 8. If the function fell, the stop waits in IV(55)
    // while one more gradient is taken at the new point; IV(13) = 14 keeps this from happening
    // twice.
    IV(55) = code - 4;
    if (V(10) >= V(13) || IV(13) == 14) goto endrun;
    IV(13) = 14;
    goto accept;
  }
  IV(1) = 64;
  return;
}

accept:
  // A covariance or diagnostics found earlier belong to the old point, and endrun looks at these
  // flags before making new ones.
  IV(26) = IV(67) = 0;
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  // Taken from X again, since the projection may have altered the step.
  for (f_int k = 0; k < np; k++) step[k] = x[k] - x0[k];
  if (IV(29) == 3) {
    double *hs = step + np;
    // The model Hessian times the step has to be formed now, because the next Jacobian overwrites
    // R. The update uses it to judge the model against the real change of the gradient.
    rtr_times(np, at(v, IV(78)), step, hs);
    if (IV(5) == 2) {
      std::vector<double> ss(np);
      ds7lvm_(&np, ss.data(), at(v, IV(62)), step);
      for (f_int k = 0; k < np; k++) hs[k] += ss[k];
    }
  }
  {
    double *w = at(v, IV(65));
    for (f_int k = 0; k < np; k++) w[k] = g[k];
  }
gradreq:
  IV(30)++;
  IV(1) = 2;
  return;

update: {
  step = at(v, IV(40));
  double *g0 = at(v, IV(65));
  std::vector<double> yy(np), t(np), u(np), w(np), wch(np), ss(np);
  for (f_int k = 0; k < np; k++) yy[k] = g[k] - g0[k];
  if (IV(29) == 3) {
    double *hs = step + np;
    for (f_int k = 0; k < np; k++) t[k] = (hs[k] - yy[k]) / d[k];
    // If the model foretold the gradient change well, or the slope along the step is still steep
    // enough downhill, the radius factor is set to V(23).
    if (dv2nrm_(&np, t.data()) <= V(1) * V(29) || dd7tpr_(&np, g, step) < V(4) * V(30)) V(16) = V(23);
  }
  // On entry Y holds the old Jacobian transposed times the new residuals. Taking it from the new
  // gradient leaves the change that S should reproduce along the step.
  for (f_int k = 0; k < np; k++) y[k] = g[k] - y[k];
  double *s = at(v, IV(62));
  ds7lvm_(&np, ss.data(), s, step);
  double sts = std::fabs(dd7tpr_(&np, step, ss.data())), sty = std::fabs(dd7tpr_(&np, step, y));
  double size = 1.0;
  // Shrinks S before the update when it overstates the curvature along the step: with sts = 4 and
  // sty = 1 it is scaled by 0.25. It is never enlarged, and a zero S keeps the factor 1.
  if (sts > 0 && sty < sts) size = sty / sts;
  rtr_times(np, at(v, IV(78)), step, wch.data());
  for (f_int k = 0; k < np; k++) wch[k] += y[k];
  V(55) = size;
  ds7lup_(s, &V(47), &np, &size, step, u.data(), w.data(), wch.data(), &V(56), y);
  goto newiter;
}

endrun: {
  f_int c = IV(55);
  // The extra work is done only for codes up to 6, when asked for and not already present. IV(55)
  // keeps the code during differencing, and fd_phase returns it at the end.
  if (c <= 6 && IV(57) != 0 && IV(74) == 0 && IV(67) <= 0 && IV(26) <= 0) {
    // the covariance basis: a difference Hessian, or the first-order term
    // copied into the H block
    if (std::labs(IV(15)) <= 2) {
      if (IV(9) == 0) IV(9) = 2;
      IV(35) = 0;
      goto fd_phase;
    }
    f_int h = std::labs(IV(56));
    form_rtr(np, at(v, IV(78)), at(v, h));
    // The block now holds plain R'R, neither scaled nor permuted, so it is flagged as unusable for
    // a step.
    IV(56) = -h;
    IV(74) = h;
  }
  IV(55) = 0;
  IV(35) = 0;
  IV(1) = c;
  return;
}

fd_phase: {
  f_int irt = 0;
  // df7dhb_ works by returns: 2 asks for a gradient, 1 for a function value, anything else means
  // it has finished. IV(35) brings the next entry back here.
  df7dhb_(b, d, g, &irt, iv, liv, lv, p, v, x);
  if (irt == 2) {
    IV(53)++;
    IV(30)++;
    IV(7) = IV(53) + IV(6) + 1;
    IV(1) = 2;
    return;
  }
  if (irt == 1) {
    IV(52)++;
    IV(6)++;
    IV(1) = 1;
    return;
  }
  if (IV(55) == 70) {  // the initial S: the difference Hessian less the first-order term
    IV(55) = IV(35) = IV(52) = IV(53) = 0;
    IV(15) = IV(13);
    // If differencing gave no Hessian, S keeps the zeros set at the start.
    if (IV(74) > 0) {
      const double *hd = at(v, IV(74)), *hc = at(v, IV(42));
      double *s = at(v, IV(62));
      for (f_int r = 1; r <= np; r++)
        for (f_int c = 1; c <= r; c++) {
          f_int k = tri(r) + c - 1;
          // Rows and columns of variables whose bounds coincide are set to zero, since they can't
          // move.
          bool fixed = b[2 * (r - 1)] >= b[2 * r - 1] || b[2 * (c - 1)] >= b[2 * c - 1];
          s[k] = fixed ? 0.0 : hd[k] - hc[k];
        }
    }
    IV(74) = 0;
    IV(56) = -std::labs(IV(56));
    goto newiter;
  }
  f_int c = IV(55);
  IV(55) = 0;
  IV(35) = 0;
  IV(1) = c;
  return;
}
}

/* NL2SOL residual driver with bounds. */
namespace {
/* Checks the vectors of the residual drivers and their wrappers: B (2P),
 * D and X (P), DR (ND by P), R (a chunk: ND, at most N), RD (N), IV (LIV)
 * and V (LV); the counts (and the chunk bounds N1, N2 when given) hold one
 * value each. */
void check_nl2sol_args(const char *name, const double *b, const double *d, const double *dr, const f_int *iv,
                       const f_int *liv, const f_int *lv, const f_int *n, const f_int *nd, const f_int *p,
                       const double *r, const double *rd, const double *v, const double *x,
                       const f_int *n1 = nullptr, const f_int *n2 = nullptr) {
  s_arg_check need(name);
  need(n1, 1, "N1");
  need(n2, 1, "N2");
  // The counts are held as doubles, so products such as ND*P can't overflow an integer.
  double np = need.count(p, "P"), nn = need.count(n, "N"), nnd = need.count(nd, "ND");
  double nliv = need.count(liv, "LIV"), nlv = need.count(lv, "LV");
  need(b, 2 * np, "B");
  need(d, np, "D");
  need(dr, nnd * np, "DR");
  need(r, nnd < nn ? nnd : nn, "R");
  need(rd, nn, "RD");
  // IV(1) is read before LIV is looked at, so at least one element is required.
  need(iv, nliv < 1 ? 1 : nliv, "IV");
  need(v, nlv, "V");
  need(x, np, "X");
}
}  // namespace

void drn2gb_(const double *b, double *d, double *dr, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             const f_int *nd, f_int *n1, f_int *n2, const f_int *p, double *r, double *rd, double *v, double *x) {
  check_nl2sol_args("drn2gb", b, d, dr, iv, liv, lv, n, nd, p, r, rd, v, x, n1, n2);
  const f_int np = *p, pp = np * (np + 1) / 2;
  f_int i = IV(1);
  f_int entry;
  // Looked up at each use because IV(28) is only set during storage allocation. Y follows G
  // directly, P entries each.
  auto G = [&]() { return at(v, IV(28)); };
  auto Y = [&]() { return at(v, IV(28) + np); };
  auto first_chunk = [&]() {
    *n2 = 0;
    *n1 = 1;
    *n2 = std::min(*nd, *n);
  };
  // The last chunk may be short: N = 10 and ND = 4 give rows 1-4, 5-8 and 9-10.
  auto next_chunk = [&]() {
    *n1 = *n2 + 1;
    *n2 = std::min(*n2 + *nd, *n);
  };
  f_int nn;
  if (i == 0) {
    const f_int one = 1;
    divset_(&one, iv, liv, lv, v);
    i = IV(1);
  }
  if (i > 2) {
    if (*n < 1 || *nd < 1 || np < 1) {
      IV(1) = 66;
      return;
    }
    if (i == 14) goto start2c;
    if (i > 16) return;
    if (i < 12) goto core;
    entry = i;
    // Code 13 makes the core lay out its storage and return. It leaves before touching G or Y, so
    // X can stand in for both.
    IV(1) = 13;
    // Room for G and Y, the blocks at IV(66) and IV(59), R and QTR: a packed triangle plus 7P. For
    // P = 2 that is 3 + 14 = 17, as the formula gives.
    IV(4) += np * (np + 15) / 2;
    dg7itb_(b, d, x, iv, liv, lv, p, p, v, x, x);
    if (IV(1) != 14) return;
    IV(28) = IV(47);
    IV(66) = IV(28) + 2 * np;
    IV(78) = IV(66) + np;
    IV(77) = IV(78) + pp;
    IV(59) = IV(77) + 2 * np;
    IV(47) = IV(59) + 2 * np;
    IV(71) = 0;
    IV(57) = 0;
    if (entry == 13) return;
  start2c:
    // A negative V(38) keeps the caller's D.
    if (V(38) >= 0)
      for (f_int k = 0; k < np; k++) d[k] = V(38);
    if (V(39) > 0)
      for (f_int k = 0; k < np; k++) v[IV(59) - 1 + k] = V(39);
    if (V(40) > 0)
      for (f_int k = 0; k < np; k++) v[IV(59) - 1 + np + k] = V(40);
    IV(68) = IV(69) = 0;
    IV(66) = std::labs(IV(66));
    IV(1) = 14;
    goto core;
  }
  IV(9) = 0;
  nn = *n2 - *n1 + 1;
  if (IV(2) != 0 || i < -3) {
    IV(1) = i == 1 ? 1 : 2;
    goto core;
  }
  if (i == 1) {
    f_int fnn = nn;
    double t = dv2nrm_(&fnn, r);
    // A norm this large is reported as a failed evaluation instead of being squared.
    if (t > V(46)) {
      IV(2) = 1;
      goto core;
    }
    // Half the sum of squares builds up over the chunks; V(10) was zeroed when the values were
    // requested. Residuals 3 and 4 add 12.5.
    V(10) += 0.5 * t * t;
    if (*n2 < *n) {
      next_chunk();
      return;
    }
    // With one chunk, R holds the whole residual vector. Noting the evaluation number lets the
    // gradient step see that it needn't be asked for again.
    if (*n1 == 1) IV(69) = IV(6);
    goto core;
  }
  if (i == -2) {
    if (*nd >= *n) {
      // One chunk: the factor's reflections are still in DR; use them.
      for (f_int k = 0; k < *n; k++) rd[k] = r[k];
      IV(69) = IV(7);
      goto yield_one_chunk;
    }
    double *y = Y();
    for (f_int j = 0; j < np; j++) {
      double t = 0;
      for (f_int k = 0; k < nn; k++) t += dr[k + j * *nd] * r[k];
      y[j] += t;
    }
    if (*n2 < *n) {
      next_chunk();
      return;
    }
    first_chunk();
    IV(1) = *n1 > 1 ? -3 : 2;
    IV(1) = 2;
    return;
  }
  {
    // Jacobian rows of the chunk.
    double *g = G();
    // For the difference Hessian only J'r is summed. R and QTR are left alone, as the factor at
    // the solution is still needed.
    if (IV(35) > 0) {
      for (f_int j = 0; j < np; j++) {
        double t = 0;
        for (f_int k = 0; k < nn; k++) t += dr[k + j * *nd] * r[k];
        g[j] += t;
      }
      if (*n2 < *n) {
        next_chunk();
        IV(1) = 2;
        return;
      }
      IV(1) = 2;
      goto core;
    }
    if (IV(35) < 0 && *n > *nd) {
      f_int fnn = nn;
      double t = dv2nrm_(&fnn, r);
      if (t > V(46)) {
        IV(2) = 1;
        IV(1) = 2;
        goto core;
      }
      V(10) += 0.5 * t * t;
    }
    // D is updated from the Jacobian rows first, because the factorization then overwrites DR.
    if (IV(16) > 0) dd7upd_(d, dr, iv, liv, lv, n, nd, &nn, n2, p, v);
    const f_int yes = 1;
    double *qtr = at(v, IV(77)), *rmat = at(v, IV(78));
    // Adds the chunk's rows to the factor already in R and QTR, so both must be zero before the
    // first chunk. The residuals are overwritten too, hence the cleared tag below.
    dq7rad_(&nn, nd, p, qtr, &yes, rmat, dr, r);
    IV(69) = 0;
    if (*n1 == 1 && *n2 >= *n)
      for (f_int k = 1; k <= np; k++) qtr[np + k - 1] = rmat[tri(k) + k - 1];
    if (*n2 < *n) {
      next_chunk();
      return;
    }
    // G = R' QTR.
    dl7vml_(p, g, rmat, qtr);
    IV(1) = 2;
    if (IV(35) == 0 || *nd >= *n) goto core;
    IV(1) = 1;
    dg7itb_(b, d, G(), iv, liv, lv, p, p, v, x, Y());
    if (IV(1) != 2) return;
    goto core;
  }

core:
  dg7itb_(b, d, G(), iv, liv, lv, p, p, v, x, Y());
  if (IV(1) > 2) return;
  if (IV(1) == 1) {
    V(10) = 0;
    // Keeps the residuals of the best trial in RD before the caller overwrites R. IV(68) records
    // which evaluation they belong to.
    if (IV(69) != 0 && IV(9) == 2) {
      IV(68) = IV(69);
      for (f_int k = 0; k < *n; k++) rd[k] = r[k];
      IV(67) = 0;
    }
    first_chunk();
    return;
  }
  {
    double *g = G();
    for (f_int k = 0; k < np; k++) g[k] = 0;
    if (IV(35) > 0) {
      IV(52)++;
      IV(6)++;
      IV(7) = IV(6);
      first_chunk();
      IV(1) = -1;
      return;
    }
    double *qtr = at(v, IV(77));
    for (f_int k = 0; k < np; k++) qtr[k] = 0;
    IV(67) = 0;
    // The old factor must meet the new residuals before a new Jacobian replaces it. IV(7) names
    // the evaluation needed: it is in R, in RD, or in neither, and then -2 asks the caller for it.
    if (*nd >= *n && IV(35) == 0) {
      if (IV(7) == IV(69)) {
        for (f_int k = 0; k < *n; k++) rd[k] = r[k];
      } else if (IV(7) == IV(68)) {
        for (f_int k = 0; k < *n; k++) r[k] = rd[k];
      } else {
        double *y = Y(), *rmat = at(v, IV(78));
        (void)rmat;
        for (f_int k = 0; k < np; k++) y[k] = 0;
        first_chunk();
        IV(1) = -2;
        return;
      }
      goto yield_one_chunk;
    }
    if (*nd >= *n) {
      double *y = Y(), *rmat = at(v, IV(78));
      for (f_int k = 0; k < np; k++) y[k] = 0;
      for (f_int k = 0; k < pp; k++) rmat[k] = 0;
      first_chunk();
      IV(1) = 2;
      return;
    }
    double *y = Y(), *rmat = at(v, IV(78));
    for (f_int k = 0; k < np; k++) y[k] = 0;
    for (f_int k = 0; k < pp; k++) rmat[k] = 0;
    first_chunk();
    IV(1) = IV(35) < 0 ? -3 : -2;
    return;
  }

yield_one_chunk: {
  // RD = Q_old' r_new, Y = R_old' (its leading part).
  const f_int zero = 0;
  dq7apl_(nd, n, p, dr, rd, &zero);
  double *y = Y(), *rmat = at(v, IV(78));
  std::vector<double> z(np, 0.0);
  // With fewer residuals than parameters the remaining entries stay zero.
  for (f_int k = 0; k < std::min(np, *n); k++) z[k] = rd[k];
  dl7vml_(p, y, rmat, z.data());
  // Cleared only now, after Y has used the old factor; the new rows are then added to zeros.
  for (f_int k = 0; k < pp; k++) rmat[k] = 0;
  first_chunk();
  IV(1) = 2;
  return;
}
}

/* The differencing state of drn2fb_ (one run at a time). */
struct Scomn2 {
  // xsave is the undisturbed component and h the signed increment. The column j counts from 1, and
  // 0 means no column is in progress. All of it must survive between returns to the caller.
  double xsave, h;
  f_int ngc, j, code;
};

extern "C" {
__attribute__((visibility("default"))) Scomn2 scomn2_ = {0, 0, 0, 0, 0};
}

/* NL2SOL with bounds and a forward-difference Jacobian. */
void drn2fb_(const double *b, double *d, double *dr, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             const f_int *nd, f_int *n1, f_int *n2, const f_int *p, double *r, double *rd, double *v, double *x,
             f_int *jcol) {
  check_nl2sol_args("drn2fb", b, d, dr, iv, liv, lv, n, nd, p, r, rd, v, x, n1, n2);
  s_arg_check("drn2fb")(jcol, 1, "JCOL");
  Scomn2 &st = scomn2_;
  const f_int np = *p;
  const f_int ld = *nd;
  *jcol = 0;
  if (IV(2) == 0 && IV(1) == 2 && st.j >= 1 && st.j <= np && st.code == 2) {
    st.ngc++;
    f_int j = st.j;
    x[j - 1] = st.xsave;
    IV(30) = st.ngc;
    // The caller put the shifted residuals in column JCOL of DR and left R at the base point. With
    // h = 0.01, 2.03 against 2.00 gives 3. X was put back from the saved value, not by
    // subtraction, which could leave a rounding error.
    for (f_int k = 0; k < *n; k++) dr[k + (j - 1) * ld] = (dr[k + (j - 1) * ld] - r[k]) / st.h;
    st.j = j + 1;
    goto column;
  }
  // The shifted evaluation failed: X is put back before the failure goes to the core.
  if (IV(2) != 0 && IV(1) == 2 && st.code == 2 && st.j >= 1 && st.j <= np) x[st.j - 1] = st.xsave;
call:
  drn2gb_(b, d, dr, iv, liv, lv, n, nd, n1, n2, p, r, rd, v, x);
  st.code = IV(1);
  if (st.code == -1) {
    IV(53)--;
    st.code = 2;
    IV(1) = 2;
  }
  if (st.code != 2) {
    st.j = 0;
    return;
  }
  // The increment below divides by D, which has no usable values yet at the start when V(38) is
  // zero.
  if (IV(35) < 0 && V(38) == 0)
    for (f_int k = 0; k < np; k++) d[k] = 1;
  // Takes back the one gradient the core counted; each differenced column then adds one.
  st.ngc = IV(30) - 1;
  st.j = 1;
column:
  while (st.j <= np) {
    f_int j = st.j;
    double lo = b[2 * (j - 1)], hi = b[2 * (j - 1) + 1];
    // A variable that can't move gets a zero column without an evaluation.
    if (lo >= hi) {
      for (f_int k = 0; k < *n; k++) dr[k + (j - 1) * ld] = 0;
      st.j++;
      continue;
    }
    st.xsave = x[j - 1];
    // With d = 1, x = -20 and V(43) = 0.001 the increment is 0.02.
    st.h = std::max(1.0 / d[j - 1], std::fabs(x[j - 1])) * V(43);
    if (st.xsave + st.h <= hi) {
      x[j - 1] = st.xsave + st.h;
    } else if (st.xsave - st.h >= lo) {
      // No room above, so it steps down. The negative h also goes into the quotient, which keeps
      // the derivative's sign right.
      st.h = -st.h;
      x[j - 1] = st.xsave + st.h;
    } else {
      // The box is too narrow for the increment either way; this is passed on as a failed gradient
      // with X unchanged.
      IV(2) = 1;
      IV(30) = st.ngc;
      IV(1) = 2;
      st.j = 0;
      goto call;
    }
    *jcol = j;
    IV(1) = 2;
    return;
  }
  st.j = 0;
  IV(1) = 2;
  goto call;
}

/* Regression diagnostics from the factor L and the Jacobian rows. */
void dn2lrd_(const double *dr, f_int *iv, const double *l, const f_int *lh, const f_int *liv, const f_int *lv,
             const f_int *nd, const f_int *nn, const f_int *p, const double *r, double *rd, double *v) {
  (void)lh;
  (void)liv;
  (void)lv;
  if (IV(57) <= 0) return;
  const f_int np = *p;
  std::vector<double> w(np);
  // True for 2 and 3, and again for 6 and 7, and so on.
  if (IV(57) % 4 >= 2) {
    double ff = V(10) != 0 ? 1.0 / std::sqrt(std::fabs(V(10))) : 1.0;
    // Rows whose leverage s reaches 1 have no finite value and keep -1.
    for (f_int i = 0; i < *nn; i++) rd[i] = -1;
    for (f_int i = 0; i < *nn; i++) {
      for (f_int j = 0; j < np; j++) w[j] = dr[i + j * *nd];
      dl7ivm_(p, w.data(), l, w.data());
      double s = dd7tpr_(p, w.data(), w.data());
      double t = 1 - s;
      // With r = 2, s = 0.5 and V(10) = 4 the root is 2 and ff is 0.5, so the entry is 1.
      if (t > 0) rd[i] = std::sqrt(r[i] * r[i] * s / t) * ff;
    }
  }
  if (IV(35) - np >= 2 && IV(56) != 0) {
    double *h = v + std::labs(IV(56)) - 1;
    const f_int one = 1, ls = np * (np + 1) / 2;
    const double wt = 1.0;
    for (f_int i = 0; i < *nn; i++) {
      for (f_int j = 0; j < np; j++) w[j] = dr[i + j * *nd];
      // Two solves, with L and then its transpose, give the inverse of LL' times the row. Its
      // outer product is added to the block, which isn't cleared here.
      dl7ivm_(p, w.data(), l, w.data());
      dl7itv_(p, w.data(), l, w.data());
      do7prd_(&one, &ls, p, h, &wt, w.data(), w.data());
    }
  }
}

/* S-callable wrappers: argument orders for the reverse-communication drivers. */
void mnb0_(const f_int *p, double *x, double *d, const double *b, double *fx, const f_int *liv, f_int *iv,
           const f_int *lv, double *v) {
  s_arg_check need("mnb0");
  double np = need.count(p, "P");
  need(x, np, "X");
  need(d, np, "D");
  need(b, 2 * np, "B");
  need(fx, 1, "FX");
  need(iv, std::max<double>(1, need.count(liv, "LIV")), "IV");
  need(v, need.count(lv, "LV"), "V");
  drmnfb_(b, d, fx, iv, liv, lv, p, v, x);
}
void mnb1_(const f_int *n, double *x, double *d, const double *b, double *fx, double *g, const f_int *liv, f_int *iv,
           const f_int *lv, double *v) {
  s_arg_check need("mnb1");
  double nn = need.count(n, "N");
  need(x, nn, "X");
  need(d, nn, "D");
  need(b, 2 * nn, "B");
  need(fx, 1, "FX");
  need(g, nn, "G");
  need(iv, std::max<double>(1, need.count(liv, "LIV")), "IV");
  need(v, need.count(lv, "LV"), "V");
  drmngb_(b, d, fx, g, iv, liv, lv, n, v, x);
}
void mnb2_(const f_int *n, double *x, double *d, const double *b, double *fx, double *g, const f_int *lh, double *h,
           const f_int *liv, f_int *iv, const f_int *lv, double *v) {
  s_arg_check need("mnb2");
  double nn = need.count(n, "N");
  need(x, nn, "X");
  need(d, nn, "D");
  need(b, 2 * nn, "B");
  need(fx, 1, "FX");
  need(g, nn, "G");
  need(h, need.count(lh, "LH"), "H");
  need(iv, std::max<double>(1, need.count(liv, "LIV")), "IV");
  need(v, need.count(lv, "LV"), "V");
  drmnhb_(b, d, fx, g, h, iv, lh, liv, lv, n, v, x);
}
void n2b1_(const f_int *p, double *x, double *d, const double *b, const f_int *n, double *r, double *dr, double *rd,
           const f_int *liv, f_int *iv, const f_int *lv, double *v) {
  check_nl2sol_args("n2b1", b, d, dr, iv, liv, lv, n, n, p, r, rd, v, x);
  // With ND = N there is a single chunk covering all rows, so these bounds are the same at each
  // call and needn't be kept by the caller.
  f_int n1 = 1, n2 = *n;
  drn2gb_(b, d, dr, iv, liv, lv, n, n, &n1, &n2, p, r, rd, v, x);
}
void n2b0_(const f_int *p, double *x, double *d, const double *b, const f_int *n, double *r, double *dr, double *rd,
           const f_int *liv, f_int *iv, const f_int *lv, double *v, f_int *jcol) {
  check_nl2sol_args("n2b0", b, d, dr, iv, liv, lv, n, n, p, r, rd, v, x);
  s_arg_check("n2b0")(jcol, 1, "JCOL");
  f_int n1 = 1, n2 = *n;
  // On return JCOL = 0 goes with an ordinary request or the end of the run. A positive value asks
  // for the residuals at the shifted X in that column of DR, with R untouched.
  drn2fb_(b, d, dr, iv, liv, lv, n, n, &n1, &n2, p, r, rd, v, x, jcol);
}
