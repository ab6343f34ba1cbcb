// Eigen and Bessel benchmarks: symmetric eigen analysis of a 1000 x 1000
// matrix through the LAPACK-based packed drivers (eigvva_, eigvni_) and
// through the EISPACK driver rs_, and the Bessel functions I, J, K, Y at a
// million points through the library calls the S dispatcher makes; NumPy
// and SciPy are timed in the same run by eigen_timings.py.
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "stats/linalg/bessel_lib.h"
#include "stats/linalg/eispack.h"
#include "stats/linalg/matlib.h"
#include "../common/bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// Returns the shortest of reps runs in seconds, the one least disturbed by other work. Whatever f
// does is timed, including the copies that restore its inputs.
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

std::map<std::string, double> reference_timings() { return bench::reference_timings(__FILE__, "eigen_timings.py 3"); }

// Both times are in seconds, and a ratio above 1 means ours was slower. Without a reference for
// key, only our time is printed.
void report(const char *what, double ours, const std::map<std::string, double> &ref,
            const char *key) {
  auto it = ref.find(key);
  if (it == ref.end())
    std::printf("  %-38s %9.3f s   (%s: not available)\n", what, ours, key);
  else
    std::printf("  %-38s %9.3f s   %-14s %8.3f s   ratio %.2f\n", what, ours, key, it->second,
                ours / it->second);
}

}  // namespace

// C linkage keeps the name unmangled, so it matches the weak declaration in main.cpp that calls
// it.
extern "C" void bench_linalg_eigen(void) {
  std::printf("eigen and Bessel benchmarks (best of runs; ratio = ours / NumPy or SciPy)\n");
  std::fflush(stdout);
  auto ref = reference_timings();
  const f_int n = 1000;
  // The fixed seed repeats the same data in every run. The Bessel points below draw from this
  // generator too, so changing the number of draws here changes them as well.
  std::mt19937_64 g(7);
  std::normal_distribution<double> d;
  std::vector<double> a0(n * n);
  // Draws the upper triangle and mirrors each value, so the matrix is exactly symmetric.
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i <= j; ++i) a0[i + j * n] = a0[j + i * n] = d(g);
  std::vector<double> ap0;  // lower triangle packed by columns
  // Each column starts at its diagonal: for n = 3 the order is (0,0), (1,0), (2,0), (1,1), (2,1),
  // (2,2). For n = 1000 that makes 500500 values.
  for (f_int j = 0; j < n; ++j)
    for (f_int i = j; i < n; ++i) ap0.push_back(a0[i + j * n]);
  {
    std::vector<double> ap, w(n), z(n * n), work(8 * n);
    std::vector<f_int> iwork(5 * n), ifail(n);
    // il = 1 and iu = n span the whole spectrum, counted from 1.
    f_int nn = n, il = 1, iu = n, m = 0, info = 0;
    double vl = 0, vu = 0, abstol = 0;
    double t = best_of(3, [&] {
      // The driver overwrites the packed matrix, so each run needs a new copy; its cost is part of
      // the time.
      ap = ap0;
      eigvva_(&nn, ap.data(), &vl, &vu, &il, &iu, &abstol, &m, w.data(), z.data(), &nn,
              work.data(), iwork.data(), ifail.data(), &info);
    });
    report("eigvva_ 1000 (dspevx, vectors)", t, ref, "eigh_vectors");
    t = best_of(3, [&] {
      ap = ap0;
      eigvni_(&nn, ap.data(), &vl, &vu, &il, &iu, &abstol, &m, w.data(), z.data(), &nn,
              work.data(), iwork.data(), ifail.data(), &info);
    });
    report("eigvni_ 1000 (dspevx, all values)", t, ref, "eigh_values");
  }
  {
    std::vector<double> a, w(n), z(n * n), fv1(n), fv2(n);
    f_int nn = n, matz = 1, ierr = 0;
    double t = best_of(1, [&] {
      // rs_ also works in place, hence the copy from a0.
      a = a0;
      rs_(&nn, &nn, a.data(), w.data(), &matz, z.data(), fv1.data(), fv2.data(), &ierr);
    });
    report("rs_ 1000 (EISPACK, vectors)", t, ref, "eigh_vectors");
    // The lambda below passes matz by address: 1 asked for vectors as well, 0 asks for eigenvalues
    // only. z is still passed but not needed.
    matz = 0;
    t = best_of(1, [&] {
      a = a0;
      rs_(&nn, &nn, a.data(), w.data(), &matz, z.data(), fv1.data(), fv2.data(), &ierr);
    });
    report("rs_ 1000 (EISPACK, values)", t, ref, "eigh_values");
  }
  {
    const long points = 1000000;
    std::uniform_real_distribution<double> ux(0.0, 50.0), un(0.0, 5.0);
    std::vector<double> x(points), nu(points), out(points);
    for (long i = 0; i < points; ++i) {
      x[i] = ux(g);
      nu[i] = un(g);
    }
    // kinds and keys run in parallel: entry k picks both the routine and the reference timing, so
    // they must stay in the same order.
    const char kinds[] = {'I', 'J', 'K', 'Y'};
    const char *keys[] = {"besselI", "besselJ", "besselK", "besselY"};
    for (int k = 0; k < 4; ++k) {
      double t = best_of(1, [&] {
        for (long i = 0; i < points; ++i) {
          // The routines take complex arguments; a zero imaginary part makes the point real. Each
          // call asks for a single order, fnu, with unscaled values (kode 1).
          double zr = x[i], zi = 0, fnu = nu[i], re, im, wr, wi;
          f_int kode = 1, one = 1, nz, ierr;
          switch (kinds[k]) {
            case 'I': tovanamoszbesi_(&zr, &zi, &fnu, &kode, &one, &re, &im, &nz, &ierr); break;
            case 'J': tovanamoszbesj_(&zr, &zi, &fnu, &kode, &one, &re, &im, &nz, &ierr); break;
            case 'K': tovanamoszbesk_(&zr, &zi, &fnu, &kode, &one, &re, &im, &nz, &ierr); break;
            default:
              // Y needs two more work arguments than the others; one element each is enough for a
              // single order.
              tovanamoszbesy_(&zr, &zi, &fnu, &kode, &one, &re, &im, &nz, &wr, &wi, &ierr);
          }
          // Keeps the real part only. Each kind overwrites the results of the one before.
          out[i] = re;
        }
      });
      char label[64];
      std::snprintf(label, sizeof label, "Bessel %c, 1e6 points", kinds[k]);
      report(label, t, ref, keys[k]);
    }
  }
  std::fflush(stdout);
}
