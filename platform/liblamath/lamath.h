/*
 * lamath.h — lower and upper tail probabilities of Student's t, F,
 * chi-square and normal distributions, in the calling form of the model
 * library's numeric library: which = 1 computes p (lower tail) and q (upper
 * tail, computed directly, not as 1 - p) from the statistic and the
 * parameters (cdfgam also takes which = 2, the quantile x from p and q);
 * status 0 on success, -1 for a `which` not served, 3 for a
 * parameter outside its range (bound then holds the nearest valid value).
 * Also the library's case-insensitive text comparison.
 */
#ifndef VOREL_PLATFORM_LAMATH_H
#define VOREL_PLATFORM_LAMATH_H

void cdft(int* which, double* p, double* q, double* t, double* df, int* status, double* bound);
void cdff(int* which, double* p, double* q, double* f, double* dfn, double* dfd, int* status, double* bound);
void cdfchi(int* which, double* p, double* q, double* x, double* df, int* status, double* bound);
// which = 1: p and q from x; which = 2: x (the quantile) from p and q.
void cdfgam(int* which, double* p, double* q, double* x, double* shape, double* rate, int* status, double* bound);
void cdfnor(int* which, double* p, double* q, double* x, double* mean, double* sd, int* status, double* bound);

// Compares two texts without regard to the case of ASCII letters: < 0,
// 0 or > 0 as `a` sorts before, with or after `b` (a null text sorts first).
int stricmp(const char* a, const char* b);

#endif
