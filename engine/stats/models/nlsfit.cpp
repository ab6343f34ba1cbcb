/*
 * nlsfit.cpp — do_nls, the damped iteration of nonlinear least squares and
 * its relatives, with the methods it selects by code: 0 Gauss-Newton,
 * 1 partially linear (variable projection), 2 multiresponse (determinant
 * criterion), 3 iteratively reweighted least squares, 5 Newton-Raphson.
 * Each method gives an objective after an evaluation and an increment with
 * a convergence criterion; the driver steps, halves the step factor until
 * the objective decreases, traces through an S function and reports a
 * convergence code in control[5].  nls_diff_gradient is the
 * forward-difference gradient the methods use when the model returns none;
 * it writes the unperturbed parameters back into the frame when done.
 */
#include "stats/models/nlsfit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "core/databases/lookup.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/funlookup.h"
#include "core/evaluator/eval.h"
#include "core/interface/call_s.h"
#include "core/parse/tokens.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/eispack.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/models/model_util.h"
#include "stats/models/set_nonlin.h"

using namespace models;
using namespace nonlin;

namespace {

const double sqrt_eps = 1.4901161193847656e-08;    // 2^-26
const double xlower = 100 * 2.2250738585072014e-308;

struct Driver {
  s_evaluator *ev;
  double *theta;
  s_int *dims;
  long npar, nderiv, nobs;
  double tolerance;
  double *add_ons;
  int conv_failure = 0;
  std::vector<double> newtheta, incr;
  std::vector<double> evaluated;  // the parameters of the last stored evaluation
};

// Least squares through the QR of an n x p matrix held in x (overwritten).
struct QR {
  std::vector<double> qraux, work;
  std::vector<f_int> piv;
  f_int rank = 0;
  bool factor(double *x, long n, long p) {
    qraux.assign(static_cast<size_t>(p > 0 ? p : 1), 0);
    work.assign(static_cast<size_t>(2 * (p > 0 ? p : 1)), 0);
    piv.resize(static_cast<size_t>(p > 0 ? p : 1));
    for (long j = 0; j < p; j++) piv[j] = j + 1;
    f_int ld = n, nn = n, pp = p;
    double tol = sqrt_eps;
    dqrdca_(x, &ld, &nn, &pp, qraux.data(), piv.data(), work.data(), &rank, &tol);
    return rank == p;
  }
  // job as dqrsl_: y in, qty/b/rsd out.
  void solve(double *x, long n, long k, double *y, double *qty, double *b, double *rsd, f_int job) {
    f_int ld = n, nn = n, kk = k, info = 0;
    double dummy = 0;
    dqrsl_(x, &ld, &nn, &kk, qraux.data(), y, &dummy, qty, b ? b : &dummy, rsd ? rsd : &dummy, &dummy, &job, &info);
  }
};

double rel_offset(const std::vector<double> &qty, long n, long p) {
  double a = 0;
  long m = std::min(p, n);
  for (long i = 0; i < m; i++) a += qty[i] * qty[i];
  // the criterion is only compared with the tolerance: its sum may go in
  // partial sums, whose rounding differs in the last bits
  double b = sum_squares(qty.data() + m, n - m);
  return std::sqrt(a * (n - p) / (b * p));
}

// Forward differences of the model at theta (value base) into grad (n x p),
// and into grad2 too when given.
void diff_gradient(long npar, long nobs, double *theta, const double *base, double *grad, bool sign,
                   s_evaluator *ev, double *grad2 = nullptr) {
  for (long i = 0; i < npar; i++) {
    double save = theta[i];
    double h = std::fabs(save) < xlower ? sqrt_eps : std::fabs(save) * sqrt_eps;
    theta[i] += h;
    spread(theta, npar, ev);
    eval_model_difference(base, sign ? -h : h, grad + i * nobs, nobs, ev, grad2 ? grad2 + i * nobs : nullptr);
    theta[i] = save;
  }
  spread(theta, npar, ev);  // the frame keeps the parameters it was given
}

// ---- the methods -----------------------------------------------------------

struct Method {
  virtual ~Method() = default;
  virtual double make_objective(Driver &d) = 0;
  virtual double make_increment(Driver &d) = 0;
  virtual void wrapup(Driver &) {}
};

// The model's gradient (nvals x npar), or finite differences at theta
// about `base`, into out.
void gradient_into(Driver &d, const std::vector<double> &base, long nvals, long npar, bool sign, double *out) {
  if (d.nderiv) {
    long len = std::min(static_cast<long>(nl.grad.size()), nvals * npar);
    std::copy(nl.grad.begin(), nl.grad.begin() + len, out);
    return;
  }
  diff_gradient(npar, nvals, d.theta, base.data(), out, sign, d.ev);
}

// Gauss-Newton on the residuals.  The gradient of each increment is made
// where the fit returns it (after the residuals in add_ons): when the fit
// stops right after an increment it is the gradient at the estimates, and
// the arrays as long as the data are one fewer.
struct GaussNewton : Method {
  std::vector<double> r;
  // g_theta: where the gradient in add_ons was taken; work, qty: the QR's
  // copy of the gradient and the solve's vector, kept between iterations
  std::vector<double> g_theta, work, qty;
  GaussNewton() {
    r.swap(scratch.r);
    work.swap(scratch.work);
    qty.swap(scratch.qty);
  }
  ~GaussNewton() override {
    size_t bytes = (r.capacity() + work.capacity() + qty.capacity()) * sizeof(double);
    if (bytes > scratch_keep_bytes) return;
    r.swap(scratch.r);
    work.swap(scratch.work);
    qty.swap(scratch.qty);
  }
  double make_objective(Driver &) override {
    // the residuals are taken over, not copied: the last evaluation's
    // values are read only here
    r.swap(nl.value);
    // in order: the step is taken on the comparison of two of these sums,
    // which near the minimum differ only in their last bits
    double s = 0;
    for (double v : r) s += v * v;
    return s;
  }
  double make_increment(Driver &d) override {
    long n = d.nobs, p = d.npar;
    double *g = d.add_ons + n;
    // the QR's copy of the gradient is written with it, not copied after
    work.resize(static_cast<size_t>(n * p));
    if (d.nderiv) {
      gradient_into(d, r, n, p, true, g);
      std::copy(g, g + n * p, work.begin());
    } else {
      diff_gradient(p, n, d.theta, r.data(), g, true, d.ev, work.data());
    }
    g_theta.assign(d.theta, d.theta + p);
    QR qr;
    if (!qr.factor(work.data(), n, p)) {
      d.conv_failure = 3;
      return -1;
    }
    // the solve reads the residuals and writes only qty and the increment
    qty.resize(static_cast<size_t>(n));
    qr.solve(work.data(), n, p, r.data(), qty.data(), d.incr.data(), nullptr, 1100);
    return rel_offset(qty, n, p);
  }
  void wrapup(Driver &d) override {
    long n = d.nobs, p = d.npar;
    // The residuals and the gradient at theta.  When the fit stopped right
    // after an increment, both are already known at theta (the model is
    // deterministic in its parameters, the difference steps too), so the
    // 1 + p evaluations of the model that would repeat them are saved.
    auto at_theta = [&](const std::vector<double> &pars) {
      return static_cast<long>(pars.size()) == p && std::equal(pars.begin(), pars.end(), d.theta);
    };
    spread(d.theta, p, d.ev);
    if (!at_theta(d.evaluated) || static_cast<long>(r.size()) != n) {
      eval_model(true, d.ev);
      make_objective(d);
    }
    if (!at_theta(g_theta) || d.nderiv) gradient_into(d, r, n, p, true, d.add_ons + n);
    std::copy(r.begin(), r.begin() + std::min(static_cast<long>(r.size()), n), d.add_ons);
  }
};

// Partially linear least squares.  When the linear part's columns are
// linearly dependent there are no linear coefficients: the objective fails,
// the increment taken after it fails too (the driver drops a failure of the
// first objective, which left nothing to build an increment from), and the
// results are missing values.
struct PartiallyLinear : Method {
  long q = 0;
  std::vector<double> A, qty, rho, beta, y;
  QR qr;
  bool solved = false;  // the last objective found the linear coefficients
  double make_objective(Driver &d) override {
    long n = d.nobs;
    A = nl.value;
    if (static_cast<long>(A.size()) != n * q) fail(d.ev, "The model gave %ld values, expected %ld", static_cast<long>(A.size()), n * q);
    solved = false;
    if (!qr.factor(A.data(), n, q)) {
      d.conv_failure = 3;
      return -1;
    }
    solved = true;
    y.assign(d.add_ons, d.add_ons + n);
    qty.assign(static_cast<size_t>(n), 0);
    rho.assign(static_cast<size_t>(n), 0);
    beta.assign(static_cast<size_t>(q), 0);
    std::vector<double> yy = y;
    qr.solve(A.data(), n, q, yy.data(), qty.data(), beta.data(), rho.data(), 1110);
    double s = 0;
    for (double v : rho) s += v * v;
    return s;
  }
  double make_increment(Driver &d) override {
    long n = d.nobs, p = d.npar;
    if (!solved) {
      d.conv_failure = 3;
      return -1;
    }
    std::vector<double> G;
    if (d.nderiv) {
      G = nl.grad;
    } else {
      spread(d.theta, p, d.ev);
      eval_model(true, d.ev);
      std::vector<double> base = nl.value;
      G.assign(static_cast<size_t>(n * q * p), 0);
      diff_gradient(p, n * q, d.theta, base.data(), G.data(), false, d.ev);
    }
    std::vector<double> J(static_cast<size_t>(n * p), 0.0);
    for (long i = 0; i < p; i++)
      for (long c = 0; c < q; c++)
        for (long r = 0; r < n; r++) J[r + i * n] += G[r + c * n + i * n * q] * beta[c];
    // Q'J column by column.
    for (long i = 0; i < p; i++) {
      std::vector<double> col(J.begin() + i * n, J.begin() + (i + 1) * n), out(static_cast<size_t>(n));
      qr.solve(A.data(), n, q, col.data(), out.data(), nullptr, nullptr, 1000);
      std::copy(out.begin(), out.end(), J.begin() + i * n);
    }
    // First q entries: solve R't = (dA/dtheta_i)' rho.
    for (long i = 0; i < p; i++) {
      std::vector<double> t(static_cast<size_t>(q), 0.0);
      for (long c = 0; c < q; c++)
        for (long r = 0; r < n; r++) t[c] += G[r + c * n + i * n * q] * rho[r];
      f_int ld = n, qq = q, job = 11, info = 0;
      dtrsl_(A.data(), &ld, &qq, t.data(), &job, &info);
      for (long c = 0; c < q; c++) J[c + i * n] = t[c];
    }
    QR qj;
    if (!qj.factor(J.data(), n, p)) {
      d.conv_failure = 5;
      return -1;
    }
    std::vector<double> rhs = qty, out(static_cast<size_t>(n));
    for (long c = 0; c < q; c++) rhs[c] = 0;
    qj.solve(J.data(), n, p, rhs.data(), out.data(), d.incr.data(), nullptr, 1100);
    return rel_offset(out, n, p);
  }
  void wrapup(Driver &d) override {
    long n = d.nobs, p = d.npar;
    spread(d.theta, p, d.ev);
    eval_model(true, d.ev);
    make_objective(d);
    std::vector<double> Araw = nl.value;
    for (long i = 0; i < n * q; i++) d.add_ons[n * (p + 1) + i] = Araw[i];
    if (!solved) {
      for (long c = 0; c < q; c++) set_na(&d.theta[p + c], S_MODE_NUMERIC, d.ev);
      for (long i = 0; i < n * (p + 1); i++) set_na(&d.add_ons[i], S_MODE_NUMERIC, d.ev);
      return;
    }
    for (long c = 0; c < q; c++) d.theta[p + c] = beta[c];
    std::vector<double> G;
    if (d.nderiv) {
      G = nl.grad;
    } else {
      G.assign(static_cast<size_t>(n * q * p), 0);
      diff_gradient(p, n * q, d.theta, Araw.data(), G.data(), false, d.ev);
    }
    for (long i = 0; i < p; i++)
      for (long r = 0; r < n; r++) {
        double s = 0;
        for (long c = 0; c < q; c++) s += G[r + c * n + i * n * q] * beta[c];
        d.add_ons[n + r + i * n] = s;
      }
    for (long r = 0; r < n; r++) d.add_ons[r] = rho[r];
  }
};

struct Multiresponse : Method {
  long m = 0;
  double D = 0;
  std::vector<double> Z, zraw, H;
  QR qr;
  double make_objective(Driver &d) override {
    long n = d.nobs;
    zraw = nl.value;
    Z = zraw;
    if (!qr.factor(Z.data(), n, m)) {
      d.conv_failure = 4;
      return -1;
    }
    double prod = 1;
    for (long j = 0; j < m; j++) prod *= Z[j + j * n];
    D = prod * prod;
    d.add_ons[0] = D;
    return D;
  }
  double make_increment(Driver &d) override {
    long n = d.nobs, p = d.npar;
    std::vector<double> G;
    if (d.nderiv) {
      G = nl.grad;
    } else {
      spread(d.theta, p, d.ev);
      eval_model(true, d.ev);
      std::vector<double> base = nl.value;
      G.assign(static_cast<size_t>(n * m * p), 0);
      diff_gradient(p, n * m, d.theta, base.data(), G.data(), true, d.ev);
    }
    // G_i R^-1, row by row, then Q'G column by column.
    for (long i = 0; i < p; i++) {
      double *Gi = G.data() + i * n * m;
      for (long j = 0; j < n; j++) {
        std::vector<double> t(static_cast<size_t>(m));
        for (long l = 0; l < m; l++) t[l] = Gi[j + l * n];
        f_int ld = n, mm = m, job = 11, info = 0;
        dtrsl_(Z.data(), &ld, &mm, t.data(), &job, &info);
        for (long l = 0; l < m; l++) Gi[j + l * n] = t[l];
      }
      for (long l = 0; l < m; l++) {
        std::vector<double> col(Gi + l * n, Gi + (l + 1) * n), out(static_cast<size_t>(n));
        qr.solve(Z.data(), n, m, col.data(), out.data(), nullptr, nullptr, 1000);
        std::copy(out.begin(), out.end(), Gi + l * n);
      }
    }
    std::vector<double> g(static_cast<size_t>(p));
    for (long i = 0; i < p; i++) {
      double tr = 0;
      for (long l = 0; l < m; l++) tr += G[l + l * n + i * n * m];
      g[i] = 2 * D * tr;
    }
    H.assign(static_cast<size_t>(p * p), 0);
    for (long i = 0; i < p; i++)
      for (long j = 0; j <= i; j++) {
        const double *Gi = G.data() + i * n * m, *Gj = G.data() + j * n * m;
        double F = 0, T = 0;
        for (long l = 0; l < m; l++)
          for (long r = m; r < n; r++) F += Gi[r + l * n] * Gj[r + l * n];
        for (long a = 0; a < m; a++)
          for (long b = 0; b < m; b++) T += Gi[a + b * n] * Gj[b + a * n];
        H[i + j * p] = H[j + i * p] = 2 * D * (F - T) + g[i] * g[j] / D;
      }
    for (long i = 0; i < p * p; i++) d.add_ons[p + i] = H[i];
    return solve_step(d, H, g, true);
  }
  // H^-1 g by Cholesky, or the shifted eigen step.
  static double solve_step(Driver &d, const std::vector<double> &H, const std::vector<double> &g, bool mr_crit,
                           double D = 0, long n = 0) {
    long p = d.npar;
    std::vector<double> c = H, work(static_cast<size_t>(p));
    std::vector<f_int> piv(static_cast<size_t>(p), 0);
    f_int ld = p, pp = p, job = 0, info = 0;
    dchdc_(c.data(), &ld, &pp, work.data(), piv.data(), &job, &info);
    if (info == p) {
      std::vector<double> y = g;
      f_int j11 = 11, j01 = 1, inf2 = 0;
      dtrsl_(c.data(), &ld, &pp, y.data(), &j11, &inf2);
      double crit = 0;
      if (mr_crit) {
        double yy = 0;
        for (double v : y) yy += v * v;
        crit = std::sqrt((n - p) * yy / (2 * p * D));
      }
      dtrsl_(c.data(), &ld, &pp, y.data(), &j01, &inf2);
      for (long i = 0; i < p; i++) d.incr[i] = y[i];
      return crit;
    }
    std::vector<double> a = H, w(static_cast<size_t>(p)), z(static_cast<size_t>(p * p)), f1(static_cast<size_t>(p)),
        f2(static_cast<size_t>(p));
    f_int matz = 1, ierr = 0;
    rs_(&ld, &pp, a.data(), w.data(), &matz, z.data(), f1.data(), f2.data(), &ierr);
    if (ierr) {
      d.conv_failure = 3;
      return -1;
    }
    for (long i = 0; i < p; i++) d.incr[i] = 0;
    for (long k = 0; k < p; k++) {
      double vg = 0;
      for (long i = 0; i < p; i++) vg += z[i + k * p] * g[i];
      double t = vg / (w[k] - 2 * w[0]);
      for (long i = 0; i < p; i++) d.incr[i] += t * z[i + k * p];
    }
    return 100 * d.tolerance;
  }
  double increment_wrap(Driver &d) { return make_increment(d); }
};

struct Reweighted : Method {
  long k = 1;
  double make_objective(Driver &) override { return 1.0 / static_cast<double>(k++); }
  double make_increment(Driver &d) override {
    long n = d.nobs, p = d.npar;
    std::vector<double> z = nl.value, w = nl.grad, X = nl.hess;
    if (static_cast<long>(w.size()) < n || static_cast<long>(X.size()) < n * p)
      fail(d.ev, "Reweighted least squares needs %ld weights and a %ld by %ld model matrix", n, n, p);
    for (long i = 0; i < n; i++) {
      double s = std::sqrt(std::fabs(w[i]));
      z[i] *= s;
      for (long j = 0; j < p; j++) X[i + j * n] *= s;
    }
    QR qr;
    if (!qr.factor(X.data(), n, p)) {
      d.conv_failure = 3;
      return -1;
    }
    std::vector<double> qty(static_cast<size_t>(n)), beta(static_cast<size_t>(p));
    qr.solve(X.data(), n, p, z.data(), qty.data(), beta.data(), nullptr, 1100);
    for (long i = 0; i < p; i++) d.incr[i] = beta[i] - d.theta[i];
    double uu = 0, rr = 0;
    for (long i = 0; i < p; i++) {
      double u = 0;
      for (long j = i; j < p; j++) u += X[i + j * n] * d.incr[j];
      uu += u * u;
    }
    for (long i = p; i < n; i++) rr += qty[i] * qty[i];
    return std::sqrt(uu * (n - p) / (rr * p));
  }
};

struct NewtonRaphson : Method {
  double make_objective(Driver &) override {
    double s = 0;
    for (double v : nl.value) s += v;
    return s;
  }
  double make_increment(Driver &d) override {
    long n = d.nobs, p = d.npar;
    if (nl.nl_deriv < 2) fail(d.ev, "Newton-Raphson needs the model's Hessian, and the model returned none");
    std::vector<double> g(static_cast<size_t>(p), 0), H(static_cast<size_t>(p * p), 0);
    for (long i = 0; i < p; i++)
      for (long j = 0; j < n; j++) g[i] += nl.grad[j + i * n];
    for (long a = 0; a < p; a++)
      for (long b = 0; b < p; b++)
        for (long j = 0; j < n; j++) H[a + b * p] += nl.hess[j + a * n + b * n * p];
    double crit = Multiresponse::solve_step(d, H, g, false);
    if (crit < 0) return crit;
    for (long i = 0; i < p; i++) d.incr[i] = -d.incr[i];
    if (crit == 100 * d.tolerance) return crit;
    double rr = 0;
    for (long i = 0; i < p; i++) {
      double r = d.theta[i] != 0 ? d.incr[i] / d.theta[i] : d.incr[i];
      rr += r * r;
    }
    return std::sqrt(rr);
  }
};

struct RunningGuard {
  RunningGuard() { fit_running = true; }
  ~RunningGuard() { fit_running = false; }
};

}  // namespace

/* Forward-difference gradient of the model at theta. */
void nls_diff_gradient(s_int *npar, s_int *nobs, double *theta, double *base, double *gradient, s_int *sign) {
  s_evaluator *ev = S_evaluator;
  if (!nl.ready) fail(ev, "No nonlinear model is set up");
  diff_gradient(*npar, *nobs, theta, base, gradient, *sign != 0, ev);
}

/* The whole fit. */
void do_nls(double *theta, s_int *dims, double *control, double *extra, s_object **tracer) {
  s_evaluator *ev = S_evaluator;
  if (!nl.ready) fail(ev, "No nonlinear model is set up");
  Driver d;
  d.ev = ev;
  d.theta = theta;
  d.dims = dims;
  d.npar = dims[0];
  d.nderiv = dims[1];
  d.nobs = dims[2];
  // The limit truncated to an integer; one beyond the range of a long (a
  // limit of 1e300, meant as none) is as large a limit as there can be
  // (the conversion would be undefined, and gave no iterations at all).
  const double limit = control[1];
  long maxiter = limit >= 0x1p62 ? (1L << 62) : limit <= -0x1p62 ? -(1L << 62) : static_cast<long>(limit);
  double minfactor = control[2];
  d.tolerance = std::fabs(control[3]);
  d.add_ons = extra;
  s_object *trace = tracer ? tracer[0] : nullptr;
  s_object *trace_fun = nullptr;
  if (trace && trace != blt_in_NULL) {
    s_object *td = data_part(trace);
    if (trace == S_void || td->mode == S_MODE_MISSING || td->mode == S_MODE_FUNCTION) {
      trace_fun = td;
    } else if (td->mode == S_MODE_NULL) {
    } else if (td->mode == S_MODE_CHARACTER || td->mode == S_MODE_NAME) {
      const char *name = td->mode == S_MODE_NAME ? td->value.name : (td->length ? td->value.Char[0] : "");
      s_object *body = nullptr, *rec = nullptr;
      s_name_table *tab = nullptr;
      trace_fun = find_fun(make_name(name, ev), &body, &rec, &tab, ev);
    } else {
      fail(ev, "invalid mode for trace pointer (\"%s\")\n\t(should be a function or the name of a function)",
           token_name(td->mode, ev));
    }
  }
  long method = static_cast<long>(control[0]);
  std::unique_ptr<Method> mth;
  long ntheta = d.npar;
  switch (method) {
    case 0: mth = std::make_unique<GaussNewton>(); break;
    case 1: {
      auto g = std::make_unique<PartiallyLinear>();
      g->q = dims[3];
      ntheta = d.npar + g->q;
      mth = std::move(g);
      break;
    }
    case 2: {
      auto m = std::make_unique<Multiresponse>();
      m->m = dims[3];
      mth = std::move(m);
      break;
    }
    case 3: mth = std::make_unique<Reweighted>(); break;
    case 5: mth = std::make_unique<NewtonRaphson>(); break;
    default: fail(ev, "Unknown iterative method to do_nls");
  }
  if (d.npar < 1 || d.nobs < 1) fail(ev, "Invalid dimensions for do_nls: %ld parameters, %ld observations", d.npar, d.nobs);
  RunningGuard guard;
  d.newtheta.assign(theta, theta + ntheta);
  d.incr.assign(static_cast<size_t>(d.npar), 0);

  double crit = 0, factor = 1.0;
  long iteration = 1;
  auto call_trace = [&](int inner_outer, double step, double obj, const double *pars) {
    if (!trace_fun) return;
    s_int io = inner_outer, it = iteration;
    std::vector<double> parv(pars, pars + ntheta);
    if (method == 1) {
      auto *g = static_cast<PartiallyLinear *>(mth.get());
      for (long c = 0; c < g->q && c < static_cast<long>(g->beta.size()); c++) parv[d.npar + c] = g->beta[c];
    }
    void *data[7] = {&io, &it, &step, &crit, &obj, parv.data(), d.incr.data()};
    char *modes[7] = {const_cast<char *>("integer"), const_cast<char *>("integer"), const_cast<char *>("double"),
                      const_cast<char *>("double"),  const_cast<char *>("double"),  const_cast<char *>("double"),
                      const_cast<char *>("double")};
    s_int lengths[7] = {1, 1, 1, 1, 1, ntheta, d.npar};
    char *names[7] = {const_cast<char *>("inner.outer"), const_cast<char *>("iteration"),
                      const_cast<char *>("step.factor"), const_cast<char *>("conv.criterion"),
                      const_cast<char *>("objective"),   const_cast<char *>("parameters"),
                      const_cast<char *>("increment")};
    call_S(trace_fun, 7, data, modes, lengths, names, 0, nullptr);
  };

  spread(theta, d.npar, ev);
  eval_model(true, ev);
  d.evaluated.assign(theta, theta + d.npar);
  double current = mth->make_objective(d);
  d.conv_failure = 0;
  while (iteration <= maxiter) {
    crit = mth->make_increment(d);
    if (d.conv_failure) break;
    call_trace(1, factor, current, theta);
    if (crit < d.tolerance) break;
    double trial;
    for (;;) {
      if (factor < minfactor) {
        d.conv_failure = 1;
        break;
      }
      for (long i = 0; i < d.npar; i++) d.newtheta[i] = theta[i] + factor * d.incr[i];
      spread(d.newtheta.data(), d.npar, ev);
      eval_model(true, ev);
      d.evaluated.assign(d.newtheta.begin(), d.newtheta.begin() + d.npar);
      trial = mth->make_objective(d);
      if (d.conv_failure) break;
      call_trace(0, factor, trial, d.newtheta.data());
      factor /= 2;
      if (!(trial >= current)) break;
    }
    if (d.conv_failure) break;
    factor = std::min(4 * factor, 1.0);
    current = trial;
    for (long i = 0; i < d.npar; i++) theta[i] = d.newtheta[i];
    iteration++;
  }
  if (iteration > maxiter && !d.conv_failure) d.conv_failure = 2;
  mth->wrapup(d);
  control[4] = d.conv_failure;
}
