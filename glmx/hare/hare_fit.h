/*
 * hare_fit.h — the term kinds, model set-up, likelihood, stepping and
 * evaluation of hazard regression.
 *
 * A model is a list of term records (HareBasisFun), each carrying the
 * eight routines of its kind; the driver never looks inside a term.  The
 * log-hazard of observation j along time is the time-constant part of its
 * linear predictor plus the time polynomials of the terms that vary along
 * time, integrated piece by piece over the observation's time grid.
 * Storage is zero-filled in the engine frame of the call; failures throw
 * glmxError, which the entry point turns into the engine error.
 */
#ifndef VOREL_GLMX_HARE_FIT_H
#define VOREL_GLMX_HARE_FIT_H

#include <vector>

#include "glmx/hare/hare_data.h"

struct s_object;

// Zero-filled storage in the engine frame of the call.
void *hareAlloc(long n, long size);
template <class T>
T *hareNew(long n) {
  return static_cast<T *>(hareAlloc(n < 1 ? 1 : n, static_cast<long>(sizeof(T))));
}
// A message with formatted values, kept until the error carrying it is raised.
const char *hareMessage(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

// Statistics meaning "nothing to remove".
constexpr double kHareNoRemove = 2e11;
constexpr double kHareNoRemoveTwoD = 1e21;

// ------------------------------------------------------ kinds of terms
void getIntercept(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void addBasisIntercept(HareBasisFun *basis, HareModel *model);
void deleteBasisIntercept(HareBasisFun *basis, HareModel *model);
double getWorstBasisIntercept(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisIntercept(HareBasisFun *basis, HareData *data, HareModel *model);
void getTermIntercept(long n, double *columns, HareBasisFun *basis, double *coefficients,
                      double *eta);
void getPolyNull(long caseIndex, long interval, long piece, HareBasisFun *basis,
                 double *coefficients, long *length, double t, double *out);
void firstDerivIntercept(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                         double *out);

void getSimple(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void getTSimple(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void addBasisSimple(HareBasisFun *basis, HareModel *model);
void deleteBasisSimple(HareBasisFun *basis, HareModel *model);
double getWorstBasisSimple(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisSimple(HareBasisFun *basis, HareData *data, HareModel *model);
void getTermSimple(long n, double *columns, HareBasisFun *basis, double *coefficients,
                   double *eta);
void firstDerivSimple(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                      double *out);

void getDS(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void getTDS(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void addBasisDS(HareBasisFun *basis, HareModel *model);
void deleteBasisDS(HareBasisFun *basis, HareModel *model);
double getWorstBasisDS(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisDS(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisTDS(HareBasisFun *basis, HareData *data, HareModel *model);
void getTermPS(long n, double *columns, HareBasisFun *basis, double *coefficients, double *eta);
void firstDerivDS(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                  double *out);
void getPolyTDS(long caseIndex, long interval, long piece, HareBasisFun *basis,
                double *coefficients, long *length, double t, double *out);

void getPS(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void getTPS(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void addBasisPS(HareBasisFun *basis, HareModel *model);
void deleteBasisPS(HareBasisFun *basis, HareModel *model);
double getWorstBasisPS(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisPS(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisTPS(HareBasisFun *basis, HareData *data, HareModel *model);
void firstDerivPS(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                  double *out);
void getPolyTimePS(long caseIndex, long interval, long piece, HareBasisFun *basis,
                   double *coefficients, long *length, double t, double *out);
void firstDerivTimePS(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                      double *out);
void getPolyTPS(long caseIndex, long interval, long piece, HareBasisFun *basis,
                double *coefficients, long *length, double t, double *out);
void firstDerivTPS(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                   double *out);

void getBasisTwoD(HareBasisFun *basis, double *times, HareDesign *design, long mode);
void addBasisTwoD(HareBasisFun *basis, HareModel *model);
void deleteBasisTwoD(HareBasisFun *basis, HareModel *model);
double getWorstBasisTwoD(HareBasisFun *basis, HareData *data, HareModel *model);
double getNewBasisTwoD(HareBasisFun *basis, HareData *data, HareModel *model);
void getPolyTwoD(long caseIndex, long interval, long piece, HareBasisFun *basis,
                 double *coefficients, long *length, double t, double *out);
void firstDerivTwoD(long caseIndex, HareDesign *design, HareBasisFun *basis, double *scale,
                    double *out);

// One product of a two-covariate term: entry 0 the first factor, entry 1
// the second.
struct HareCrossTerm {
  long nKnots[2];
  double *knots[2];
  HareSeries *knotList[2];
  double **knotAt[2];
  int *tailKind[2];
  double *tpCoef[2];
  long *regionMap[2];
  double *polyCoef[2];
  long polyLen;
  double *columns[2];
  long removable;
  // The coefficients and piece code of each factor as its search rated it.
  double factorCoef[2][kMaxSplineOrder];
};

// Wald statistic of function f of a term.
double hareWald(const HareBasisFun *basis, const HareModel *model, long f);
// The value of a covariate at each observation's time (series interpolated).
void hareCovariateAtTimes(const HareDataVector *v, const HareData *data, double *out);
// The time polynomial of one covariate's spline record on the current piece.
long harePolyLength(const HareDataVector *v);

// Spline knot-search helpers.
double dloc(const double *v, long L, double z);
double getKnot(const double *v, long L, double y);
double loctocum(const double *w, long L, int atdata, double y);
double cumtoloc(const double *w, long L, int atdata, double c);
double findY(int loIsKnot, int hiIsKnot, const double *w, long L, int atdata, double lo,
             double hi, double minDis);

// Rao statistic of a candidate that varies along time.
void computeTimeDeriv(HareData *data, HareModel *model, HareBasisFun *basis, long nGrid,
                      const double *gridKnots, long nCand, const double *candKnots,
                      const double *candCoef, int product, long nSecond, const double *second,
                      const double *secondCoef, const HareDataVector *first,
                      const HareDataVector *secondVector, const double *candidateAtTime);
void computeTimeDerivOne(HareData *data, HareModel *model, HareBasisFun *basis, long nKnots,
                         const double *knots, const double *coef, const double *candidateAtTime);

// A candidate basis function that varies along time: its first factor (a
// spline function of `vector` on `knots` with truncated-power coefficients
// `coef`, or the covariate or time itself without knots), times a second
// factor given the same way when `product` is 1, else times a multiplier
// per observation (`second`, 1 when null).  Its value at observation j's
// own time is atTime[j], times atTimeFactor[j] when that is given.  The
// observations' grids include its signed count of grid knots, as for
// computeTimeDeriv.
struct HareTimeCandidate {
  long nGrid = 0;
  const double *gridKnots = nullptr;
  long nKnots = 0;
  const double *knots = nullptr;
  const double *coef = nullptr;
  const HareDataVector *vector = nullptr;
  int product = 0;
  long nSecond = 0;
  const double *second = nullptr;
  const double *secondCoef = nullptr;
  const HareDataVector *secondVector = nullptr;
  const double *atTime = nullptr;
  const double *atTimeFactor = nullptr;
};
// A candidate's score, information and cross terms (the dim mixed second
// derivatives, then its own second derivative): what computeTimeDeriv
// leaves in testScore and testCross.
struct HareTimeTest {
  double score = 0, info = 0;
  std::vector<double> cross;
};
// The tests of several candidates at once, each equal to computeTimeDeriv's
// for that candidate alone: candidates on the same grids share one walk of
// each observation.
void computeTimeDerivs(HareData *data, HareModel *model, const std::vector<HareTimeCandidate> &cands,
                       std::vector<HareTimeTest> &tests);
// Puts a test where computeTestUp reads it.
void hareUseTest(const HareTimeTest &test, HareModel *model);
// Takes a pending interrupt (or other signal for the engine) now: the call
// unwinds as the engine's interrupt does.
void hareCheckInterrupt();

// --------------------------------------------------------------- set-up
void buildHareTerms(HareData *data, HareModel *model);
void setBasisRoutines(HareBasisFun *basis);
void addProductTerms(HareData *data, HareModel *model);
int sameGroup(long a, long b);
void buildDesign(HareData *data, HareModel *model, HareDesign *design, long mode);
void buildKnotLists(HareData *data, HareModel *model);
long nonrep(double *values, double *weights, long count, double minDis);
void hareAllocateSpline(HareBasisFun *basis);
void hareEnsureProposed(HareBasisFun *basis, long room);

// ------------------------------------------------------------ fitting
void hareActiveLists(HareModel *model);
void computeLogLik(HareData *data, HareModel *model, HareDesign *design);
void computeLogLikDerivs(HareData *data, HareModel *model, HareDesign *design);
void fitHareModel(HareData *data, HareModel *model, HareBestModel *best, int *improved,
                  HareDesign *design);
long getGenInverse(long p, double *M, double *eigenvalues, double *eigenvectors, double *w1,
                   double *w2, double *scale);
void setOptimControl(s_object *control, HareModel *model);
// The log-hazard polynomial of observation j on one piece of time (length
// returned, leading zeros removed), from the time-constant part eta0.
long hareLogHazardPoly(HareModel *model, long j, double eta0, double t0, double t1,
                       double *poly);
long hareCasePiece(const HareData *data, long j, double t);
// The time-axis knots of the products with the time axis, appended to out.
void hareProductTimeKnots(const HareModel *model, std::vector<double> &out);

// ------------------------------------------------------------ stepping
double doStepUp(HareData *data, HareModel *model, HareBestModel *best, int *improved,
                HareDesign *design);
double doStepDown(HareData *data, HareModel *model, HareBestModel *best, int *improved,
                  HareDesign *design);
long getNewBeta(HareDesign *design, const double *frequencies, double *matrix, double *out,
                const double *etaTime, const double *etaFixed, HareModel *model);
void hareCriteria(HareModel *model, HareBestModel *best, int *improved);
void saveBestModel(HareModel *model, HareBestModel *best);
void restoreBestModel(HareBestModel *best, HareModel *model);

// ---------------------------------------------------------- evaluation
void computeHazardCurves(HareData *data, HareModel *model, HareDesign *design, s_object *result,
                         long nTimes, const double *times, long mode);

// --------------------------------------------------------------- entry
s_object *outputHareBasis(HareBasisFun *basis);
void loadBasisSpecs(s_object *specs, HareModel *model);
void loadBasisSpec(HareBasisFun *basis, s_object *spec, HareModel *model);

GLMX_EXPORT s_object *hareFit(s_object *ignored, s_object *arguments);
GLMX_EXPORT void getCompoundCoef(HareBasisFun *basis, long *caseIndex, double *out, double t);
GLMX_EXPORT void computePS(double *x, long *n, long *k, long *tail, long *nBasis, long *nKnots,
                           double *knots, double *out);

#endif
