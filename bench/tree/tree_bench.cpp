// Tree and variance-components benchmarks: grow on 10^5 observations with
// 10 numeric predictors (regression), a classification tree with a 12-level
// factor and 3 numeric predictors, and zonly_ (analytic gradient) on two
// crossed random factors with q = 500 columns; against scikit-learn's trees
// with the same minimum sizes and statsmodels' MixedLM (reml=False), timed in
// the same run by tree_timings.py on the same data.  scikit-learn has no
// factor splits, so it sees the factor's codes as a number.
// TREE_BENCH_N changes the number of tree observations, TREE_BENCH_VC_N that
// of the variance-components data (statsmodels needs minutes at 5000).
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "stats/tree/tree.h"
#include "stats/varcomp/varcomp.h"
#include "../common/bench_support.h"

namespace {

void write(const std::string &path, const std::vector<double> &v) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(v.data(), sizeof(double), v.size(), f);
  std::fclose(f);
}

struct Grown {
  long rows = 0;
};

// One grow call with outputs sized 2m - 1.
Grown grow_once(std::vector<double> &x, std::vector<double> &y, std::vector<s_int> &nlev, long n, long nvar,
                long L, long minsize, long mincut) {
  const long size = 2 * n - 1;
  std::vector<double> w(n, 1.0), dev(size), yval(size), yprob(size * (L > 0 ? L : 1));
  std::vector<s_int> use(n, 1), nodes(size), vars(size), counts(size), where(n);
  std::vector<char *> ls(size), rs(size);
  s_int nobs = n, nv = nvar, ms = minsize, mc = mincut, M = 0;
  double md = 0;
  grow(x.data(), y.data(), w.data(), nlev.data(), use.data(), &nobs, &nv, nodes.data(), vars.data(), ls.data(),
       rs.data(), counts.data(), dev.data(), yval.data(), yprob.data(), &ms, &mc, &md, &M, where.data());
  return Grown{M};
}

}  // namespace

int main() {
  const char *n_env = std::getenv("TREE_BENCH_N");
  const long n = n_env && *n_env ? std::atol(n_env) : 100000;
  const long minsize = 20, mincut = 10;
  char tmpl[] = "/tmp/vorel_tree_bench.XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string dir = tmpl;
  s_evaluator *ev = bench::start_engine();
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> U(0, 1);
  std::normal_distribution<double> N01(0, 1);

  // Regression: y depends on three of the ten predictors.
  std::vector<double> x(n * 10), y(n);
  for (auto &v : x) v = U(rng);
  for (long i = 0; i < n; ++i)
    y[i] = std::sin(6 * x[i]) + 2 * x[n + i] * x[n + i] + (x[2 * n + i] > 0.5 ? 1 : 0) + 0.3 * N01(rng);
  // Classification: a 12-level factor (codes 1..12) and three numeric predictors, 3 classes.
  std::vector<double> xc(n * 4), yc(n);
  for (long i = 0; i < n; ++i) {
    long lev = 1 + long(U(rng) * 12);
    xc[i] = double(lev);
    for (int j = 1; j < 4; ++j) xc[j * n + i] = U(rng);
    double s = (lev % 3 == 0 ? 1.2 : lev % 4 == 1 ? -0.8 : 0) + 2 * xc[n + i] - xc[2 * n + i] + 0.6 * N01(rng);
    yc[i] = s < 0 ? 1 : s < 1 ? 2 : 3;
  }
  // Variance components: a 300-level and a 200-level factor, crossed at random.
  const char *vc_env = std::getenv("TREE_BENCH_VC_N");
  const long nvc = vc_env && *vc_env ? std::atol(vc_env) : 2000, qa = 300, qb = 200, q = qa + qb;
  std::vector<double> vy(nvc), va(nvc), vb(nvc);
  {
    std::vector<double> ea(qa), eb(qb);
    for (auto &e : ea) e = 0.8 * N01(rng);
    for (auto &e : eb) e = 0.5 * N01(rng);
    for (long i = 0; i < nvc; ++i) {
      long a = long(U(rng) * qa), b = long(U(rng) * qb);
      va[i] = double(a + 1);
      vb[i] = double(b + 1);
      vy[i] = 1 + ea[a] + eb[b] + N01(rng);
    }
  }
  write(dir + "/reg_x.bin", x);
  write(dir + "/reg_y.bin", y);
  write(dir + "/cls_x.bin", xc);
  write(dir + "/cls_y.bin", yc);
  std::vector<double> vcall(vy);
  vcall.insert(vcall.end(), va.begin(), va.end());
  vcall.insert(vcall.end(), vb.begin(), vb.end());
  write(dir + "/vc.bin", vcall);

  std::string src = __FILE__;
  if (!src.empty() && src[0] != '/') src = bench::build_dir() + "/" + src;
  auto ref = bench::reference_timings(src.c_str(), "tree_timings.py " + dir + " " + std::to_string(minsize) +
                                                        " " + std::to_string(mincut));
  std::printf("Tree and variance-components benchmarks (best of 3; ratio = ours / reference)\n");

  std::vector<s_int> nlev(11, 0), nlevc = {12, 0, 0, 0, 3};
  Grown g;
  double t = bench::best_in_frame(3, [&] { g = grow_once(x, y, nlev, n, 10, 0, minsize, mincut); }, ev);
  std::printf("  %-52s %8.3f s  (%ld rows; scikit-learn %.0f nodes)\n",
              ("grow, regression, " + std::to_string(n) + " x 10").c_str(), t, g.rows, ref["sk_reg_nodes"]);
  std::printf("  %-52s %8.3f s  ratio %.2f\n", "  scikit-learn DecisionTreeRegressor", ref["sk_reg"], t / ref["sk_reg"]);
  t = bench::best_in_frame(3, [&] { g = grow_once(xc, yc, nlevc, n, 4, 3, minsize, mincut); }, ev);
  std::printf("  %-52s %8.3f s  (%ld rows; scikit-learn %.0f nodes)\n",
              ("grow, classification, 12-level factor, " + std::to_string(n)).c_str(), t, g.rows,
              ref["sk_cls_nodes"]);
  std::printf("  %-52s %8.3f s  ratio %.2f\n", "  scikit-learn DecisionTreeClassifier (entropy)", ref["sk_cls"],
              t / ref["sk_cls"]);

  // Cross-products once, then the fit.
  f_int nn = nvc, qq = q, K = 2, npar = 3, nnz = 2 * nvc, ncol = q;
  std::vector<s_int> cols(2 * nvc), count(q), rows(2 * nvc), end(q);
  std::vector<double> ones(2 * nvc, 1.0), vals(2 * nvc), work(nvc), work2(nvc), ztz(q * q), zty(q);
  for (long i = 0; i < nvc; ++i) {
    cols[i] = long(va[i]);
    cols[nvc + i] = qa + long(vb[i]);
  }
  double yty = 0;
  auto t0 = std::chrono::steady_clock::now();
  S_Zcol(&nn, &ncol, &nnz, count.data(), rows.data(), vals.data(), cols.data(), ones.data(), end.data());
  wzz_(&nn, &qq, count.data(), &nn, &nn, rows.data(), vals.data(), work.data(), work2.data(), ztz.data());
  wzy_(&nn, vy.data(), &qq, count.data(), &nn, &nn, rows.data(), vals.data(), work.data(), zty.data());
  wyy_(&nn, vy.data(), &yty);
  double tprod = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // Without fixed effects the mean goes into the random effects; centre y as
  // statsmodels' intercept would.
  double mean = 0;
  for (double v : vy) mean += v;
  mean /= nvc;
  for (auto &v : vy) v -= mean;
  wzy_(&nn, vy.data(), &qq, count.data(), &nn, &nn, rows.data(), vals.data(), work.data(), zty.data());
  wyy_(&nn, vy.data(), &yty);
  f_int sizes[2] = {qa, qb};
  double est[3] = {0, 0, 0}, f = 0, niterd = 0;
  long nit = 0, nfact = 0;
  t = 1e300;
  for (int r = 0; r < 3; ++r) {
    f_int mode = 1, liv = 200, lv = 2000, it = 0, nf = 0, nfe = 0, nge = 0, code = 0, info = 0;
    std::vector<f_int> iv(liv);
    std::vector<double> v(lv), xs(3), d(3), gg(3), h(6), w(q), graw(q * q), hraw(q * q), c(q), R(q * q);
    double x0[3] = {0.5, 0.5, 1.0}, rho = yty, tol = 1e-10, xtol = 1e-8, rc = 0, v1 = 0;
    auto s0 = std::chrono::steady_clock::now();
    zonly_(&mode, &nn, &qq, &K, &npar, sizes, &rho, zty.data(), ztz.data(), x0, xs.data(), d.data(), gg.data(),
           h.data(), &liv, iv.data(), &lv, v.data(), w.data(), graw.data(), hraw.data(), c.data(), R.data(), &tol,
           &xtol, &f, &rc, &v1, &it, &nf, &nfe, &nge, &code, &info);
    t = std::min(t, std::chrono::duration<double>(std::chrono::steady_clock::now() - s0).count());
    est[0] = x0[0];
    est[1] = x0[1];
    est[2] = x0[2];
    nit = it;
    nfact = nf;
    niterd = code;
  }
  std::printf("  %-52s %8.3f s  (products %.3f s; %ld iterations, %ld factorisations, code %.0f)\n",
              ("zonly_, analytic gradient, n = " + std::to_string(nvc) + ", q = 300 + 200").c_str(), t, tprod, nit, nfact, niterd);
  std::printf("  %-52s %8.3f s  ratio %.2f\n", "  statsmodels MixedLM (reml=False, intercept)", ref["sm_vc"],
              (t + tprod) / ref["sm_vc"]);
  std::printf("  estimates: ours %.4f %.4f %.4f   statsmodels %.4f %.4f %.4f\n", est[0], est[1], est[2],
              ref["sm_vc_sa"], ref["sm_vc_sb"], ref["sm_vc_s"]);
  if (std::system(("rm -rf " + dir).c_str()) != 0) return 1;
  return 0;
}
