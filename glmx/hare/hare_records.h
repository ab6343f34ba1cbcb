/*
 * hare_records.h — the covariate and term records of hazard regression and
 * the spline and polynomial helpers that read them.
 *
 * A spline basis function is a short sum of truncated powers (x - t)+^(k-1)
 * over consecutive knots with a piece code saying how it ends; for fast
 * evaluation it is converted into one polynomial per knot region.
 * Polynomials store their coefficients from the highest power down to the
 * constant.  The helpers throw glmxError; the entry points S code calls
 * turn it into the engine error.
 */
#ifndef VOREL_GLMX_HARE_RECORDS_H
#define VOREL_GLMX_HARE_RECORDS_H

#include "glmx/core/glmx.h"

struct s_object;
struct HareData;
struct HareModel;
struct HareDesign;

// A series of values with its length.
struct HareSeries {
  long count;
  double *values;
};

// One covariate of a hazard-regression fit.
struct HareDataVector {
  char *name;
  long number;
  int time;
  int timeDependent;
  long nValues;
  double *data;
  HareSeries *caseData;
  HareSeries *caseTimes;
  double **interpCoef;
  double *firstValue;
  double *lastValue;
  long order;
  long interpOrder;
  long nLevel;
  long *level;
  int tail;
  long nBasis;
  long maxKnots;
  long interactions;
  long nKnots;
  double *knots;
  s_object *initialGroups;
  HareSeries *knotList;
  double *knotWeights;
  int ruleOfSix;
  long groupId;
  int ordered;
  char *stype;
  long linearLevel;
};

struct HareCrossTerm;

// One term of a hazard-regression model with its routine table.
struct HareBasisFun {
  long nVector;
  HareDataVector **vectors;
  int timeFlag;
  long firstCoef;
  long nBasis;
  long nPrevious;
  HareBasisFun **previous;
  long nDependent;
  HareBasisFun **dependent;
  HareCrossTerm *crossTerms;
  double **knotAt;
  int *tailKind;
  double *tpCoef;
  long *regionMap;
  double *polyCoef;
  long dropIndex;
  long nProposed;
  long nProposed2;
  double tValue;
  double *caseCoef;
  long polyLen;
  double *polyOut;
  double *proposed;  // proposedRoom values, sized from the levels and knots
  long polyLen1;
  long polyLen2;
  void (*get)(HareBasisFun *basis, double *times, HareDesign *design, long mode);
  void (*addBasis)(HareBasisFun *basis, HareModel *model);
  void (*deleteBasis)(HareBasisFun *basis, HareModel *model);
  double (*getWorstBasis)(HareBasisFun *basis, HareData *data, HareModel *model);
  double (*getNewBasis)(HareBasisFun *basis, HareData *data, HareModel *model);
  void (*getTerm)(long n, double *columns, HareBasisFun *basis, double *coefficients,
                  double *eta);
  void (*getPoly)(long caseIndex, long interval, long piece, HareBasisFun *basis,
                  double *coefficients, long *length, double t, double *out);
  void (*firstDeriv)(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                     double *out);
  long proposedRoom;
};

// --------------------------------------------------------- spline helpers
// Largest spline order the coefficient solvers and the binomial table hold.
constexpr long kMaxSplineOrder = 8;

long binCoef(long n, long k);
long findRegion(long count, const double *values, double x);
void getCoefs(const double *t, long *k, long *code, double *a);
void getPSCoefs(long k, const double *t, long tail, double *a);
void getPSVector(long n, long k, const double *a, long tail, const double *t, const double *x,
                 double *out);
void getCoef(HareBasisFun *basis);
// A list of one-covariate spline records, for setting all their piece
// coefficients at once.
struct HareBasisList {
  long count;
  HareBasisFun *records;
};
void setBasisCoefs(HareBasisList *list);
void getPolyCoefSpline(HareBasisFun *basis);
void getPowerBasis(HareBasisFun *basis, const double *beta, double *out, double *T);
void evalCubicSpline(long *n, const double *x, const HareSeries *series, const double *times,
                     const double *coef, double *out);
long kDown(const double *values, long i);
long kUp(const double *values, long n, long i);
void getSingleAkimaCoef(double *t, const HareSeries *series, const double *values,
                        const double *times, double *out);

GLMX_EXPORT void cubspl(double *tau, double *c, long *n, long *ibcbeg, long *ibcend);
GLMX_EXPORT void getPSCoefs2(long *k, double *t, long *tail, double *a);
GLMX_EXPORT void getPSVector2(long *n, long *k, double *a, long *tail, double *t, double *x,
                              double *out);
GLMX_EXPORT void computePowerBasis(double *beta, long *k, long *tail, long *nBasis, long *nKnots,
                                   double *knots, double *out);
GLMX_EXPORT void computePolyCoefSpline(long *k, long *tail, long *nKnots, double *knots,
                                       long *regionMap, double *polyCoef);
GLMX_EXPORT void computeSpline(double *coef, long *k, long *nKnots, double *knots, long *n,
                               double *x, double *out);
GLMX_EXPORT void computePolyCoef(double *coef, long *k, long *nKnots, double *knots,
                                 double *out);
GLMX_EXPORT void computePolySpline(long *n, double *x, long *k, long *nKnots, double *knots,
                                   double *poly, double *out);

#endif
