// Long linear-algebra routines take a pending interrupt between their
// library calls: the inverse from an LU factorisation, real or complex,
// stops at the interrupt instead of running to its end first.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/signals.h"
#include "eval_support.h"
#include "stats/linalg/matlib.h"

TEST(LinalgInterrupt, InverseTakesAPendingInterrupt) {
  evtest::engine();
  f_int n = 300;
  std::vector<double> a(n * n);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i < n; ++i) a[i + j * n] = i == j ? n : 1.0 / (1 + i + 2 * j);
  std::vector<f_int> ipiv(n), iwork(n);
  f_int info = 0;
  dgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  ASSERT_EQ(info, 0);
  // the inverse of the factorisation left by an earlier call (mode -1), no
  // condition estimate: one library call for the whole inverse before
  char N = 'N';
  double rcond = -1, anorm = 0;
  f_int nrhs = 1, lwork = 64 * n;
  std::vector<double> work(lwork), b(n);
  info = -1;
  catchall(SIGINT);  // as the handler records an interrupt
  bool stopped = false;
  try {
    dsollu_(&N, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &n, ipiv.data(), work.data(), &lwork,
            iwork.data(), &info, 1);
  } catch (const s_unwind &) {
    stopped = true;
    char *m = get_last_message(nullptr);
    EXPECT_STREQ(m, "Interrupt");
    free(m);
  }
  drop_pending_signal(SIGINT);
  EXPECT_TRUE(stopped);
}

TEST(LinalgInterrupt, ComplexInverseTakesAPendingInterrupt) {
  evtest::engine();
  f_int n = 200;
  std::vector<zc> a(n * n);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i < n; ++i) a[i + j * n] = zc{i == j ? 1.0 * n : 1.0 / (1 + i + 2 * j), 0.5};
  std::vector<f_int> ipiv(n);
  f_int info = 0;
  zgetrf_(&n, &n, a.data(), &n, ipiv.data(), &info);
  ASSERT_EQ(info, 0);
  char N = 'N';
  double rcond = -1, anorm = 0;
  f_int nrhs = 1, lwork = 64 * n;
  std::vector<zc> work(lwork), b(n);
  std::vector<double> rwork(2 * n);
  info = -1;
  catchall(SIGINT);
  bool stopped = false;
  try {
    zsollu_(&N, &rcond, &anorm, &n, a.data(), &n, &nrhs, b.data(), &n, ipiv.data(), work.data(), &lwork,
            rwork.data(), &info, 1);
  } catch (const s_unwind &) {
    stopped = true;
  }
  drop_pending_signal(SIGINT);
  EXPECT_TRUE(stopped);
}
