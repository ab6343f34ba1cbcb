/*
 * port_drivers.cpp — callback drivers: loops around the reverse-
 * communication minimisers that call the caller's routines for f, the
 * gradient and the Hessian (PORT calling convention: N, X, NF, F,
 * UIPARM, URPARM, UFPARM; NF <= 0 on return means X is not admissible),
 * and report progress through the trace hook.
 */
#include "stats/port/port.h"

// Runs minimisation as a loop: call the reverse-communication routine, read its request from
// IV(1), evaluate at X, and call again with the result. The state that lasts between turns lives
// in IV and V, apart from the local f. In the drivers with analytic derivatives, 1 asks for f, 2
// for derivatives, 14 for storage to be assigned, and other codes end the loop. The mcalcx_ and
// mcalcy_ shims forward the user calls of the msm drivers.
#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

/* Analytic-gradient driver. */
void dmng_(const f_int *n, double *d, double *x, port_calcf calcf, port_calcf calcg, f_int *iv, const f_int *liv,
           const f_int *lv, double *v, f_int *uiparm, double *urparm, void (*ufparm)()) {
  const f_int two = 2;
  // Defaults must be in place before IV(1) is read, because the start code decides the storage
  // handling below.
  if (IV(1) == 0) divset_(&two, iv, liv, lv, v);
  f_int iv1 = IV(1);
  // Adds the n gradient slots to the storage requirement before the minimiser sees it; the code 14
  // branch hands them out.
  if (iv1 == 12 || iv1 == 13) IV(4) += *n;
  f_int g1 = 1;
  // On re-entry with these codes the gradient already has a place in V, so its saved 1-based index
  // is reused.
  if (iv1 == 14 || (iv1 >= 3 && iv1 <= 11)) g1 = IV(28);
  // iv1 keeps the 12, so after allocation the loop carries on, whereas a caller's own 13 returns
  // at that point.
  if (iv1 == 12) IV(1) = 13;
  double f = 0;
  for (;;) {
    drmng_(d, &f, v + g1 - 1, iv, liv, lv, n, v, x);
    f_int c = IV(1);
    if (c == 1) {
      // The callback gets a copy, so zeroing nf to reject X leaves the counter in IV(6) intact.
      f_int nf = IV(6);
      calcf(n, x, &nf, &f, uiparm, urparm, ufparm);
      mstrac_(d, v + g1 - 1, iv, liv, lv, n, v, x);
      if (nf <= 0) IV(2) = 1;
    } else if (c == 2) {
      f_int nf = IV(7);
      calcg(n, x, &nf, v + g1 - 1, uiparm, urparm, ufparm);
      if (nf <= 0) IV(2) = 1;
    } else if (c == 14) {
      // Takes the gradient from the first free slot and moves the free index past it: with IV(47)
      // = 100 and n = 3, the gradient fills 100 to 102 and IV(47) becomes 103.
      IV(28) = IV(47);
      IV(47) += *n;
      g1 = IV(28);
      if (iv1 == 13) return;
    } else {
      return;
    }
  }
}

/* Function-value driver (finite-difference gradient). */
void dmnf_(const f_int *n, double *d, double *x, port_calcf calcf, f_int *iv, const f_int *liv, const f_int *lv,
           double *v, f_int *uiparm, double *urparm, void (*ufparm)()) {
  double f = 0;
  f_int last_iter = -1;
  for (;;) {
    drmnf_(d, &f, iv, liv, lv, n, v, x);
    // Codes 1 and 2 both lead to an evaluation of f, since the gradient is built from function
    // values.
    if (IV(1) > 2) return;
    f_int nf = IV(6);
    calcf(n, x, &nf, &f, uiparm, urparm, ufparm);
    // Traces only when IV(31) changes, so the extra evaluations for differences are not reported
    // one by one.
    if (IV(31) != last_iter) {
      last_iter = IV(31);
      // Until IV(28) is set there is no gradient location, and the start of V is passed instead.
      mstrac_(d, IV(28) > 0 ? v + IV(28) - 1 : v, iv, liv, lv, n, v, x);
    }
    if (nf <= 0) IV(2) = 1;
  }
}

void mcalcx_(port_calcf routine, const f_int *n, double *x, f_int *nf, double *f, f_int *uiparm, double *urparm,
             void (*ufparm)()) {
  routine(n, x, nf, f, uiparm, urparm, ufparm);
}

void mcalcy_(port_calcgh routine, const f_int *n, double *x, f_int *nf, double *g, double *h, f_int *uiparm,
             double *urparm, void (*ufparm)()) {
  routine(n, x, nf, g, h, uiparm, urparm, ufparm);
}

/* Easy drivers of the traced minimisers. */
void msmnf_(const f_int *n, double *d, double *x, port_calcf calcf, f_int *iv, const f_int *liv, const f_int *lv,
            double *v, f_int *uiparm, double *urparm, void (*ufparm)()) {
  double f = 0;
  for (;;) {
    msrmnf_(d, &f, iv, liv, lv, n, v, x);
    if (IV(1) > 2) return;
    f_int nf = IV(6);
    mcalcx_(calcf, n, x, &nf, &f, uiparm, urparm, ufparm);
    if (nf <= 0) IV(2) = 1;
  }
}

void msmng_(const f_int *n, double *d, double *x, port_calcf calcf, port_calcf calcg, f_int *iv, const f_int *liv,
            const f_int *lv, double *v, f_int *uiparm, double *urparm, void (*ufparm)()) {
  const f_int two = 2;
  if (IV(1) == 0) divset_(&two, iv, liv, lv, v);
  f_int iv1 = IV(1);
  if (iv1 == 12 || iv1 == 13) IV(4) += *n;
  f_int g1 = (iv1 == 14 || (iv1 >= 3 && iv1 <= 11)) ? IV(28) : 1;
  if (iv1 == 12) IV(1) = 13;
  double f = 0;
  for (;;) {
    msrmng_(d, &f, v + g1 - 1, iv, liv, lv, n, v, x);
    f_int c = IV(1);
    if (c == 1) {
      f_int nf = IV(6);
      mcalcx_(calcf, n, x, &nf, &f, uiparm, urparm, ufparm);
      if (nf <= 0) IV(2) = 1;
    } else if (c == 2) {
      f_int nf = IV(7);
      // The gradient callback shares the signature of calcf, so the same shim serves with the
      // gradient slots in place of f.
      mcalcx_(calcg, n, x, &nf, v + g1 - 1, uiparm, urparm, ufparm);
      if (nf <= 0) IV(2) = 1;
    } else if (c == 14) {
      IV(28) = IV(47);
      IV(47) += *n;
      g1 = IV(28);
      if (iv1 == 13) return;
    } else {
      return;
    }
  }
}

void msmnh_(const f_int *n, double *d, double *x, port_calcf calcf, port_calcgh calcgh, f_int *iv, const f_int *liv,
            const f_int *lv, double *v, f_int *uiparm, double *urparm, void (*ufparm)()) {
  const f_int two = 2;
  // Length of the packed lower triangle, 6 for n = 3.
  const f_int nn = *n * (*n + 1) / 2;
  if (IV(1) == 0) divset_(&two, iv, liv, lv, v);
  f_int iv1 = IV(1);
  // Gradient plus packed Hessian: n + n(n+1)/2 = n(n+3)/2, so 9 for n = 3. This must agree with
  // the slots assigned under code 14.
  if (iv1 == 12 || iv1 == 13) IV(4) += *n * (*n + 3) / 2;
  f_int g1 = 1, h1 = 1;
  if (iv1 == 14 || (iv1 >= 3 && iv1 <= 11)) {
    g1 = IV(28);
    h1 = IV(56);
  }
  if (iv1 == 12) IV(1) = 13;
  double f = 0;
  for (;;) {
    msrmnh_(d, &f, v + g1 - 1, v + h1 - 1, iv, &nn, liv, lv, n, v, x);
    f_int c = IV(1);
    if (c == 1) {
      f_int nf = IV(6);
      mcalcx_(calcf, n, x, &nf, &f, uiparm, urparm, ufparm);
      if (nf <= 0) IV(2) = 1;
    } else if (c == 2) {
      f_int nf = IV(7);
      mcalcy_(calcgh, n, x, &nf, v + g1 - 1, v + h1 - 1, uiparm, urparm, ufparm);
      if (nf <= 0) IV(2) = 1;
    } else if (c == 14) {
      IV(28) = IV(47);
      // The Hessian follows the gradient directly: from 100 with n = 3, it starts at 103 and the
      // free index becomes 109.
      IV(56) = IV(28) + *n;
      IV(47) = IV(56) + nn;
      g1 = IV(28);
      h1 = IV(56);
      if (iv1 == 13) return;
    } else {
      return;
    }
  }
}
