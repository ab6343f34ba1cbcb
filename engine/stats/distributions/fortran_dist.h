/*
 * fortran_dist.h — distribution routines for callers of the Fortran
 * convention: tovan + p/q/d/r + the distribution's short name + underscore.
 * Every argument is a pointer to a double; the result is stored through the
 * last one.  No recycling, no missing-value test, no parameter check: each
 * computes one value of the standard form, exactly as the scalar function
 * (or generator) of the same name with S_ in place of tovan.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_FORTRAN_DIST_H
#define VOREL_STATS_DISTRIBUTIONS_FORTRAN_DIST_H

#include "core/s_types.h"

/* Declares the entry points through which Fortran code reaches the distribution functions one
   value at a time. The void routines are subroutines for CALL, and the two at the end are
   functions that return their value. A p, q or d routine reads its point or probability first and
   then the parameters, while an r routine has no such argument and starts with the parameters, if
   there are any. Since all arguments share one pointer type, the compiler cannot notice two of
   them swapped, so the order here is the contract. */
S_EXPORT void tovanpbeta_(double *x, double *a, double *b, double *out);
S_EXPORT void tovanqbeta_(double *p, double *a, double *b, double *out);
S_EXPORT void tovandbeta_(double *x, double *a, double *b, double *out);
S_EXPORT void tovanrbeta_(double *a, double *b, double *out);
/* The count n is also read as a double, so a Fortran INTEGER passed here would have its bits
   misread; convert it first. */
S_EXPORT void tovanpbinom_(double *q, double *n, double *prob, double *out);
S_EXPORT void tovanqbinom_(double *p, double *n, double *prob, double *out);
S_EXPORT void tovandbinom_(double *x, double *n, double *prob, double *out);
S_EXPORT void tovanrbinom_(double *n, double *prob, double *out);
/* There is no location or scale argument: pass z = (x - location) / scale, and divide the density
   by scale afterwards. */
S_EXPORT void tovanpcauchy_(double *z, double *out);
S_EXPORT void tovanqcauchy_(double *p, double *out);
S_EXPORT void tovandcauchy_(double *z, double *out);
S_EXPORT void tovanrcauchy_(double *out);
S_EXPORT void tovanpchisq_(double *q, double *df, double *out);
S_EXPORT void tovanqchisq_(double *p, double *df, double *out);
S_EXPORT void tovandchisq_(double *x, double *df, double *out);
S_EXPORT void tovanrchisq_(double *df, double *out);
S_EXPORT void tovanpexp_(double *y, double *out);
S_EXPORT void tovanqexp_(double *p, double *out);
S_EXPORT void tovandexp_(double *y, double *out);
/* With no parameters, out is the sole argument. One call stores one draw, so a sample needs a loop
   in the caller. */
S_EXPORT void tovanrexp_(double *out);
S_EXPORT void tovanpf_(double *q, double *m, double *n, double *out);
S_EXPORT void tovanqf_(double *p, double *m, double *n, double *out);
S_EXPORT void tovandf_(double *x, double *m, double *n, double *out);
S_EXPORT void tovanrf_(double *m, double *n, double *out);
/* The scale is fixed at 1. For scale 2 and x = 6 pass 3, and halve the density that comes back. */
S_EXPORT void tovanpgamma_(double *x, double *shape, double *out);
S_EXPORT void tovanqgamma_(double *p, double *shape, double *out);
S_EXPORT void tovandgamma_(double *x, double *shape, double *out);
S_EXPORT void tovanrgamma_(double *shape, double *out);
S_EXPORT void tovanpgeom_(double *q, double *prob, double *out);
S_EXPORT void tovanqgeom_(double *p, double *prob, double *out);
S_EXPORT void tovandgeom_(double *x, double *prob, double *out);
S_EXPORT void tovanrgeom_(double *prob, double *out);
/* Unlike the normal routines below, these take both parameters, so x is passed unstandardised. */
S_EXPORT void tovanplnorm_(double *x, double *meanlog, double *sdlog, double *out);
S_EXPORT void tovanqlnorm_(double *p, double *meanlog, double *sdlog, double *out);
S_EXPORT void tovandlnorm_(double *x, double *meanlog, double *sdlog, double *out);
S_EXPORT void tovanrlnorm_(double *meanlog, double *sdlog, double *out);
S_EXPORT void tovanplogis_(double *z, double *out);
S_EXPORT void tovanqlogis_(double *p, double *out);
S_EXPORT void tovandlogis_(double *z, double *out);
S_EXPORT void tovanrlogis_(double *out);
S_EXPORT void tovanpnbinom_(double *q, double *size, double *prob, double *out);
S_EXPORT void tovanqnbinom_(double *p, double *size, double *prob, double *out);
S_EXPORT void tovandnbinom_(double *x, double *size, double *prob, double *out);
S_EXPORT void tovanrnbinom_(double *size, double *prob, double *out);
/* For mean 10 and sd 2, x = 13 is passed as z = 1.5; a quantile goes back as 10 + 2 * out, and a
   density must be divided by 2. */
S_EXPORT void tovanpnorm_(double *z, double *out);
S_EXPORT void tovanqnorm_(double *p, double *out);
S_EXPORT void tovandnorm_(double *z, double *out);
S_EXPORT void tovanrnorm_(double *out);
S_EXPORT void tovanppois_(double *q, double *lambda, double *out);
S_EXPORT void tovanqpois_(double *p, double *lambda, double *out);
S_EXPORT void tovandpois_(double *x, double *lambda, double *out);
S_EXPORT void tovanrpois_(double *lambda, double *out);
S_EXPORT void tovanpt_(double *q, double *df, double *out);
S_EXPORT void tovanqt_(double *p, double *df, double *out);
S_EXPORT void tovandt_(double *x, double *df, double *out);
S_EXPORT void tovanrt_(double *df, double *out);
/* The interval is 0 to 1; for another one pass (x - min) / (max - min). */
S_EXPORT void tovanpunif_(double *u, double *out);
S_EXPORT void tovanqunif_(double *p, double *out);
S_EXPORT void tovandunif_(double *u, double *out);
S_EXPORT void tovanrunif_(double *out);
S_EXPORT void tovanpweibull_(double *y, double *shape, double *out);
S_EXPORT void tovanqweibull_(double *p, double *shape, double *out);
S_EXPORT void tovandweibull_(double *y, double *shape, double *out);
S_EXPORT void tovanrweibull_(double *shape, double *out);
/* The stable law has a generator only, with no p, q or d routine beside it. */
S_EXPORT void tovanrstab_(double *alpha, double *beta, double *out);

/* Returns its result by value and has no out argument, so a Fortran caller must declare it DOUBLE
   PRECISION; under default implicit typing it would be taken as REAL. */
S_EXPORT double tovanerf_(double *x);
/* The complement 1 - erf(x) as its own entry: for large x, erf rounds to 1 and the subtraction
   would leave 0. */
S_EXPORT double tovanerfc_(double *x);

#endif
