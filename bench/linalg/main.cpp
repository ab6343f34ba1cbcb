// Linear-algebra benchmarks: least squares of a 10000 x 200 matrix through
// dqrls_, Cholesky (dpofa_, chol_) and SVD (dsvdc_) of 1000 x 1000
// matrices, each against NumPy's LAPACK-based routines timed in the same
// run by numpy_timings.py; then the eigen benchmarks when they are linked in.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stats/linalg/chol_drivers.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_svd.h"
#include "../common/bench_support.h"

// Being weak, the symbol may stay undefined at link time; its address is then null, which main
// tests before calling it.
extern "C" __attribute__((weak)) void bench_linalg_eigen(void);

namespace {

using Clock = std::chrono::steady_clock;

// Gives the shortest of reps runs in seconds. f has to restore any input it destroys, and that
// copying counts in the time.
template <class F>
double best_of(int reps, F f) {
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// n is the total number of values, not a dimension: the least-squares matrix asks for 10000 * 200
// = 2000000. Equal seeds give equal data, so each matrix uses its own.
std::vector<double> normal_matrix(long n, unsigned seed) {
  std::mt19937_64 g(seed);
  std::normal_distribution<double> d;
  std::vector<double> a(n);
  for (double &v : a) v = d(g);
  return a;
}

// NumPy's timings, by name, from the companion script.
std::map<std::string, double> numpy_timings() { return bench::reference_timings(__FILE__, "numpy_timings.py 3"); }

// Prints seconds; a ratio below 1 means ours was faster. An empty what leaves the label column
// blank, for a second comparison of the row above.
void report(const char *what, double ours, const std::map<std::string, double> &np,
            const char *key) {
  auto it = np.find(key);
  if (it == np.end())
    std::printf("  %-34s %9.3f s   (NumPy %s: not available)\n", what, ours, key);
  else
    std::printf("  %-34s %9.3f s   NumPy %-12s %8.3f s   ratio %.2f\n", what, ours, key,
                it->second, ours / it->second);
}

}  // namespace

int main() {
  std::printf("linalg benchmarks (best of runs; ratio = ours / NumPy)\n");
  std::fflush(stdout);
  auto np = numpy_timings();

  // Least squares, 10000 x 200, one response.
  {
    const f_int n = 10000, p = 200;
    std::vector<double> x0 = normal_matrix(n * p, 1), y = normal_matrix(n, 2);
    std::vector<double> x, qraux(p), b(p), rsd(n), qty(n), work(2 * p);
    std::vector<f_int> piv(p);
    // Dimensions are passed as row and column pairs; yd describes y as a single column.
    f_int xd[2] = {n, p}, yd[2] = {n, 1}, rank = 0;
    double tol = 1e-7;
    double t = best_of(3, [&] {
      x = x0;
      // Column numbers count from 1. The order is reset along with x in each run because the
      // factorisation may move columns.
      for (f_int j = 0; j < p; ++j) piv[j] = j + 1;
      dqrls_(x.data(), xd, piv.data(), qraux.data(), y.data(), yd, b.data(), rsd.data(),
             qty.data(), &tol, work.data(), &rank);
    });
    report("dqrls 10000x200 (least squares)", t, np, "lstsq_qr");
    // The same time again, now against NumPy's other least-squares timing; the blank label ties it
    // to the row above.
    report("", t, np, "lstsq_gelsd");
  }
  // Cholesky, 1000 x 1000.
  {
    const f_int n = 1000;
    std::vector<double> b = normal_matrix(n * n, 3), a0(n * n, 0.0), a, work(n);
    // Each entry is the dot product of columns i and j of b, computed once for i <= j and stored
    // on both sides. Adding 1000 to the diagonal makes the matrix positive definite, as Cholesky
    // needs.
    for (f_int j = 0; j < n; ++j)  // BᵀB + 1000 I, exactly symmetric
      for (f_int i = 0; i <= j; ++i) {
        double s = 0;
        for (f_int k = 0; k < n; ++k) s += b[k + i * n] * b[k + j * n];
        a0[i + j * n] = a0[j + i * n] = s + (i == j ? 1000.0 : 0.0);
      }
    std::vector<f_int> piv(n, 0);
    f_int info = 0, job = 0;
    double t1 = best_of(3, [&] {
      a = a0;
      // The parameters are pointers to non-const, though n is only input. Since n itself is const,
      // a routine that wrote through the pointer would be undefined behaviour.
      dpofa_(a.data(), const_cast<f_int *>(&n), const_cast<f_int *>(&n), &info);
    });
    report("dpofa 1000x1000 (Cholesky)", t1, np, "cholesky");
    double t2 = best_of(3, [&] {
      a = a0;
      // Starts from a0 again, as dpofa_ left its factor in a.
      chol_(a.data(), const_cast<f_int *>(&n), work.data(), piv.data(), &job, &info);
    });
    report("chol 1000x1000 (check + dchdc)", t2, np, "cholesky");
  }
  // SVD, 1000 x 1000.
  {
    f_int n = 1000, info = 0;
    std::vector<double> x0 = normal_matrix(n * n, 4), x, s(n), e(n), u(n * n), v(n * n),
        work(n);
    // The tens digit of the job asks for left vectors and the units digit for right ones, so 0
    // gives singular values only and 11 fills both u and v.
    f_int job0 = 0, job11 = 11;
    // Run once only, unlike the three runs above, so these times are more open to noise.
    double t0 = best_of(1, [&] {
      x = x0;
      dsvdc_(x.data(), &n, &n, &n, s.data(), e.data(), u.data(), &n, v.data(), &n, work.data(),
             &job0, &info);
    });
    report("dsvdc 1000x1000 values only", t0, np, "svd_values");
    double t1 = best_of(1, [&] {
      x = x0;
      dsvdc_(x.data(), &n, &n, &n, s.data(), e.data(), u.data(), &n, v.data(), &n, work.data(),
             &job11, &info);
    });
    report("dsvdc 1000x1000 with U and V", t1, np, "svd_vectors");
  }
  // Pushes out the rows so far before the eigen benchmarks begin.
  std::fflush(stdout);
  // Null when eigen.cpp isn't linked in; the program then ends after the SVD rows.
  if (&bench_linalg_eigen != nullptr) bench_linalg_eigen();
  return 0;
}
