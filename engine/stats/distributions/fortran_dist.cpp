/*
 * fortran_dist.cpp — the tovan* distribution routines of the Fortran
 * convention, one line each over the scalar functions and generators.
 */
#include "stats/distributions/fortran_dist.h"

#include <cmath>

#include "stats/distributions/deviates.h"
#include "stats/distributions/distributions.h"
#include "stats/distributions/random.h"

// Arguments all arrive as pointers, as Fortran passes them, and are dereferenced without a null
// test. The result goes to the last pointer after the scalar function returns, so out may name the
// same variable as an input. Each call handles one value; a vector needs a loop in the caller.
void tovanpbeta_(double *x, double *a, double *b, double *out) { *out = S_pbeta(*x, *a, *b); }
void tovanqbeta_(double *p, double *a, double *b, double *out) { *out = S_qbeta(*p, *a, *b); }
void tovandbeta_(double *x, double *a, double *b, double *out) { *out = S_dbeta(*x, *a, *b); }
void tovanrbeta_(double *a, double *b, double *out) { *out = S_rbeta(*a, *b); }
// The trial count n is a double here, not an f_int. A caller holding an integer count must convert
// it first, since an integer variable passed by address would be read as the bits of a double.
void tovanpbinom_(double *q, double *n, double *prob, double *out) { *out = S_pbinom(*q, *n, *prob); }
void tovanqbinom_(double *p, double *n, double *prob, double *out) { *out = S_qbinom(*p, *n, *prob); }
void tovandbinom_(double *x, double *n, double *prob, double *out) { *out = S_dbinom(*x, *n, *prob); }
void tovanrbinom_(double *n, double *prob, double *out) { *out = S_rbinom(*n, *prob); }
void tovanpcauchy_(double *z, double *out) { *out = S_pcauchy(*z); }
void tovanqcauchy_(double *p, double *out) { *out = S_qcauchy(*p); }
void tovandcauchy_(double *z, double *out) { *out = S_dcauchy(*z); }
// No seed or state is passed in, so a draw depends on generator state held outside this interface,
// and repeated calls are expected to give different values.
void tovanrcauchy_(double *out) { *out = S_rcauchy(); }
// dfexhybrid_ calls this with a statistic z > 0 and (q - 1)(m - 1) degrees of freedom, then takes
// 1 - p as the upper tail. The result must therefore stay the lower-tail probability: returning
// the upper tail would invert the hybrid approximation.
void tovanpchisq_(double *q, double *df, double *out) { *out = S_pchisq(*q, *df); }
void tovanqchisq_(double *p, double *df, double *out) { *out = S_qchisq(*p, *df); }
void tovandchisq_(double *x, double *df, double *out) { *out = S_dchisq(*x, *df); }
void tovanrchisq_(double *df, double *out) { *out = S_rchisq(*df); }
// No rate crosses this interface, so a caller with another rate has to rescale y before the call.
void tovanpexp_(double *y, double *out) { *out = S_pexp(*y); }
void tovanqexp_(double *p, double *out) { *out = S_qexp(*p); }
void tovandexp_(double *y, double *out) { *out = S_dexp(*y); }
void tovanrexp_(double *out) { *out = S_rexp(); }
// The order of the two degrees of freedom matters: exchanging m and n gives the distribution of
// the reciprocal ratio.
void tovanpf_(double *q, double *m, double *n, double *out) { *out = S_pf(*q, *m, *n); }
void tovanqf_(double *p, double *m, double *n, double *out) { *out = S_qf(*p, *m, *n); }
void tovandf_(double *x, double *m, double *n, double *out) { *out = S_df(*x, *m, *n); }
void tovanrf_(double *m, double *n, double *out) { *out = S_rf(*m, *n); }
// Only the shape is passed; a scale other than the implied one is the caller's to divide out of x.
void tovanpgamma_(double *x, double *shape, double *out) { *out = S_pgamma(*x, *shape); }
void tovanqgamma_(double *p, double *shape, double *out) { *out = S_qgamma(*p, *shape); }
void tovandgamma_(double *x, double *shape, double *out) { *out = S_dgamma(*x, *shape); }
void tovanrgamma_(double *shape, double *out) { *out = S_rgamma(*shape); }
void tovanpgeom_(double *q, double *prob, double *out) { *out = S_pgeom(*q, *prob); }
void tovanqgeom_(double *p, double *prob, double *out) { *out = S_qgeom(*p, *prob); }
void tovandgeom_(double *x, double *prob, double *out) { *out = S_dgeom(*x, *prob); }
void tovanrgeom_(double *prob, double *out) { *out = S_rgeom(*prob); }
// The two parameters are on the log scale, so meanlog = 0 puts the median at exp(0) = 1, not at 0.
void tovanplnorm_(double *x, double *meanlog, double *sdlog, double *out) { *out = S_plnorm(*x, *meanlog, *sdlog); }
void tovanqlnorm_(double *p, double *meanlog, double *sdlog, double *out) { *out = S_qlnorm(*p, *meanlog, *sdlog); }
void tovandlnorm_(double *x, double *meanlog, double *sdlog, double *out) { *out = S_dlnorm(*x, *meanlog, *sdlog); }
void tovanrlnorm_(double *meanlog, double *sdlog, double *out) { *out = S_rlnorm(*meanlog, *sdlog); }
void tovanplogis_(double *z, double *out) { *out = S_plogis(*z); }
void tovanqlogis_(double *p, double *out) { *out = S_qlogis(*p); }
void tovandlogis_(double *z, double *out) { *out = S_dlogis(*z); }
void tovanrlogis_(double *out) { *out = S_rlogis(); }
void tovanpnbinom_(double *q, double *size, double *prob, double *out) { *out = S_pnbinom(*q, *size, *prob); }
void tovanqnbinom_(double *p, double *size, double *prob, double *out) { *out = S_qnbinom(*p, *size, *prob); }
void tovandnbinom_(double *x, double *size, double *prob, double *out) { *out = S_dnbinom(*x, *size, *prob); }
void tovanrnbinom_(double *size, double *prob, double *out) { *out = S_rnbinom(*size, *prob); }
// The argument is already standardised: for mean 10 and standard deviation 2, x = 13 is passed as
// z = 1.5.
void tovanpnorm_(double *z, double *out) { *out = S_pnorm(*z); }
void tovanqnorm_(double *p, double *out) { *out = S_qnorm(*p); }
// A density needs one more step than a probability after standardising: with standard deviation 2,
// the caller also halves the result.
void tovandnorm_(double *z, double *out) { *out = S_dnorm(*z); }
void tovanrnorm_(double *out) { *out = S_rnorm(); }
void tovanppois_(double *q, double *lambda, double *out) { *out = S_ppois(*q, *lambda); }
void tovanqpois_(double *p, double *lambda, double *out) { *out = S_qpois(*p, *lambda); }
void tovandpois_(double *x, double *lambda, double *out) { *out = S_dpois(*x, *lambda); }
void tovanrpois_(double *lambda, double *out) { *out = S_rpois(*lambda); }
void tovanpt_(double *q, double *df, double *out) { *out = S_pt(*q, *df); }
void tovanqt_(double *p, double *df, double *out) { *out = S_qt(*p, *df); }
void tovandt_(double *x, double *df, double *out) { *out = S_dt(*x, *df); }
void tovanrt_(double *df, double *out) { *out = S_rt(*df); }
void tovanpunif_(double *u, double *out) { *out = S_punif(*u); }
void tovanqunif_(double *p, double *out) { *out = S_qunif(*p); }
void tovandunif_(double *u, double *out) { *out = S_dunif(*u); }
void tovanrunif_(double *out) { *out = S_runif(); }
// As with the gamma routines, a scale has to be removed from y by the caller.
void tovanpweibull_(double *y, double *shape, double *out) { *out = S_pweibull(*y, *shape); }
void tovanqweibull_(double *p, double *shape, double *out) { *out = S_qweibull(*p, *shape); }
void tovandweibull_(double *y, double *shape, double *out) { *out = S_dweibull(*y, *shape); }
void tovanrweibull_(double *shape, double *out) { *out = S_rweibull(*shape); }
void tovanrstab_(double *alpha, double *beta, double *out) { *out = S_rstab(*alpha, *beta); }

// Unlike the routines above, this one and its complement are functions that hand the result back
// as their value, so Fortran code must declare them double precision and not use CALL.
double tovanerf_(double *x) { return std::erf(*x); }
// Kept separate from 1 - erf because that subtraction cancels for large x: at x = 6, erf rounds to
// 1 in double precision and the difference is 0, while erfc still gives about 2.15e-17.
double tovanerfc_(double *x) { return std::erfc(*x); }
