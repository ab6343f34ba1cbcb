// The tovan* routines of the Fortran convention: one value each, exactly as
// the scalar function or generator of the same name.
#include <gtest/gtest.h>

#include <cmath>

#include "stats/distributions/deviates.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/random.h"

TEST(FortranDist, SameValuesAsTheScalarFunctions) {
  double u = 1.5, out;
  tovanpunif_(&u, &out);
  EXPECT_EQ(out, 1.5);
  tovandunif_(&u, &out);
  EXPECT_EQ(out, 1);
  double z = 1.96;
  tovanpnorm_(&z, &out);
  EXPECT_EQ(out, S_pnorm(1.96));
  double zero = 0;
  EXPECT_EQ(tovanerfc_(&zero), 1);
  EXPECT_EQ(tovanerf_(&zero), 0);
  double p = 0.3, a = 2, b = 5;
  tovanqbeta_(&p, &a, &b, &out);
  EXPECT_EQ(out, S_qbeta(0.3, 2, 5));
  double x = 3, n = 10, pr = 0.4;
  tovandbinom_(&x, &n, &pr, &out);
  EXPECT_EQ(out, S_dbinom(3, 10, 0.4));
  // Here x is still 3 and a, the beta quantile's first shape, is still 2, hence S_pgamma(3, 2).
  tovanpgamma_(&x, &a, &out);
  EXPECT_EQ(out, S_pgamma(3, 2));
}

TEST(FortranDist, DeviatesContinueTheStream) {
  vdist::rng_reset_for_tests();
  rng_set_seed_store({nullptr, nullptr});
  s_int seed = 31;
  setseed(&seed);
  fseedi_();
  double r1, r2, lam = 12;
  tovanrnorm_(&r1);
  tovanrnorm_(&r2);
  // One variable is both mean and result: lam goes in as 12 and comes back as the deviate, so the
  // replay below has to pass the literal 12.
  tovanrpois_(&lam, &lam);
  fseedo_();
  // Seeding with 31 again restarts the stream, so the scalar generators must draw in the same
  // order, two normals and then the Poisson, to match exactly.
  setseed(&seed);
  S_getRNGstate();
  EXPECT_EQ(S_rnorm(), r1);
  EXPECT_EQ(S_rnorm(), r2);
  EXPECT_EQ(S_rpois(12), lam);
  S_putRNGstate();
}
