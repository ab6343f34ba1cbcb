/*
 * distinct.cpp — collapsing a term's observations onto its sorted distinct
 * values and back.  match(i) is the 1-based index of observation i's
 * distinct value, or nef+1 for an observation left out; position nef+1 of
 * a collapsed vector is the sink that absorbs (and hands back 0 to) those.
 */
#include "stats/additive/additive.h"

// vbar(1..nef) = sums of v over the observations of each distinct value.
void pack_(f_int *n, f_int *nef, f_int *match, double *v, double *vbar) {
  for (f_int j = 0; j < *nef; ++j) vbar[j] = 0;
  for (f_int i = 0; i < *n; ++i) vbar[match[i] - 1] += v[i];
}

// v(i) = vbar(match(i)); left-out observations get 0.
void unpack_(f_int *n, f_int *nef, f_int *match, double *vbar, double *v) {
  if (*nef < *n) vbar[*nef] = 0;
  for (f_int i = 0; i < *n; ++i) v[i] = vbar[match[i] - 1];
}

// Distinct values, weighted mean responses and summed weights.
void suff_(f_int *n, f_int *nef, f_int *match, double *x, double *y, double *w, double *xbar,
           double *ybar, double *wbar, double *work) {
  pack_(n, nef, match, w, wbar);
  for (f_int i = 0; i < *n; ++i) {
    xbar[match[i] - 1] = x[i];
    work[i] = y[i] * w[i];
  }
  pack_(n, nef, match, work, ybar);
  for (f_int j = 0; j < *nef; ++j) ybar[j] = wbar[j] > 0 ? ybar[j] / wbar[j] : 0;
}

// Weighted mean of y; 0 with no observations or no positive weight sum.
double wmean_(f_int *n, double *y, double *w) {
  double sw = 0, swy = 0;
  for (f_int i = 0; i < *n; ++i) {
    sw += w[i];
    swy += w[i] * y[i];
  }
  return (*n > 0 && sw > 0) ? swy / sw : 0;
}

// Weighted mean squared difference of y and yhat, with the same 0 rule.
double dwrss_(f_int *n, double *y, double *yhat, double *w) {
  double sw = 0, s = 0;
  for (f_int i = 0; i < *n; ++i) {
    const double r = y[i] - yhat[i];
    sw += w[i];
    s += w[i] * r * r;
  }
  return (*n > 0 && sw > 0) ? s / sw : 0;
}
