/*
 * hare_time.h — helpers along the time axis of hazard regression: the
 * interpolants of a case's observed series, products and compositions of
 * polynomials (leading coefficient first), and the next time at which a
 * linearly moving covariate crosses a knot.  Failures throw glmxError.
 */
#ifndef VOREL_GLMX_HARE_TIME_H
#define VOREL_GLMX_HARE_TIME_H

#include "glmx/hare/hare_records.h"

// Linear interpolation between the nearest observed values, constant
// outside them; piece receives (slope, intercept) in absolute time.
double getLinearInterpolant(const HareSeries *series, const HareSeries *times, const double *t,
                            double *piece);
// Last observation strictly before t carried forward.
double getConstInterpolant(const HareSeries *series, const HareSeries *times, const double *t);
// The Akima piece of the series that holds t (coef, four doubles) and its
// value at t.
double getCubicInterpolant(const HareSeries *series, const HareSeries *times, const double *t,
                           double *coef);
void multiplyPoly(const long *na, const double *a, const long *nb, const double *b, long *nc,
                  double *c);
// p(s t + c) for the linear piece lin = (s, c).
void compoundPoly(const long *n, const double *p, const long *len, const double *lin,
                  long *outLen, double *out);
// Region of s t + c among the knots and the next time it crosses a knot
// (0 when it crosses none ahead).
long getLinearTime(const double *lin, long nKnots, const double *knots, double t,
                   double *crossing);

struct HareModel;

// Value at t of piece number piece of the case's interpolant of vector
// (piece -1: the first value, the piece count: the last, both constant);
// lin receives (slope, intercept).  Each case's interpolation entry holds
// interpOrder, the piece count and interpOrder coefficients per piece.
double getInterpolant(long caseIndex, long ignored, long piece, const HareDataVector *vector,
                      double *lin, double t);

// The integration grid of one observation: its end times, the case's
// series time points A, the time-axis knots B, extra points (nExtra > 0)
// or the crossings of vector's knots extra (nExtra < 0), and the knot
// crossings of the model's time-varying covariates.  The grid arrays grow
// by doubling in the engine's current storage frame.
void buildTimeGrid(long nA, const double *A, long nB, const double *B, long status,
                   long truncStatus, double time, double time2, double truncTime,
                   double truncTime2, long caseIndex, const HareModel *model, long *gridCount,
                   double **gridTime, int **gridType, long *gridCapacity, long nExtra,
                   const double *extra, const HareDataVector *vector);

// The linear predictor split into the part constant along time and the
// part of the records that vary along time (design rows each).
void splitLinearPredictor(const HareModel *model, const HareDesign *design, double *etaFixed,
                          double *etaTime);

// The polynomial along time of one spline basis function of vector (knots,
// truncated-power coefficients coef) on grid piece piece of the case.
void getBasisTimePoly(long nKnots, const double *knots, const double *coef, long piece,
                      long caseIndex, const HareDataVector *vector, double t, double *out);

// Integrated products of two records' time polynomials against the
// moments of the piece, added to out[c2 * stride + c1].
void addPolyProductMoments(const HareBasisFun *record1, const HareBasisFun *record2,
                           const double *moments, long stride, double *out);

// One observation's block of products between two records' coefficients.
void setCrossBlock(const HareBasisFun *record1, const HareBasisFun *record2,
                   const HareDesign *design, long row, const double *values,
                   const double *weight, long stride, double *out);

#endif
