/*
 * hare_data.h — the data set, response and fit records of hazard
 * regression, and the readers that fill them from the S argument list of
 * the fit.  Everything is allocated zero-filled in the engine's current
 * storage frame and lives for one call of the fit.  Failures throw
 * glmxError with the message the user sees.
 */
#ifndef VOREL_GLMX_HARE_DATA_H
#define VOREL_GLMX_HARE_DATA_H

#include "glmx/hare/hare_records.h"

// The response: one entry per observation.
struct HareSurvData {
  long n;
  long nInterval;  // observations with status 3
  double *time;
  double *time2;
  long *status;  // 0 right-censored, 1 exact, 2 left-censored, 3 interval-censored
  int truncated;
  double *truncTime;
  double *truncTime2;
  long *truncStatus;  // 0 right-, 1 not, 2 left-, 3 interval-truncated
  // Integration grid of the current observation.
  double *gridTime;
  int *gridType;
  long gridCount;
  long gridCapacity;
  // The record of the time axis ("hareTime") and of the series time
  // points ("timeDependent"), when there are such covariates.
  HareBasisFun *timeAxisTerm;
  HareBasisFun *timeHolderTerm;
  // Per-observation work vectors: a candidate column, the values of a
  // covariate at the observations' times, and a zero time for the design.
  double *workColumn;
  double *workValues;
  double *workValues2;
  double *zeroTimes;
};

// The data set.
struct HareData {
  long n;
  long p;
  HareSurvData *survData;
  double *weights;  // natural logarithms of the subject weights
  double *frequencies;
  int gaussAdapt;
  HareDataVector **dataVectors;
  HareSeries *caseTimes;
  s_object *optimControl;
  double *workFrequencies;
  double *work1;
  double *work2;
  double *unitVector;
  double *work3;
};

// Values of the basis functions at the observations, column-major.
struct HareDesign {
  long rows;
  long columns;
  double *values;
};

constexpr long kHareHistoryColumns = 15;
constexpr long kHarePrintLevels = 8;

// The fit record: settings read from the arguments, the current model and
// its step history.
struct HareModel {
  long nTerms;
  HareBasisFun *terms;
  long nActive;
  HareBasisFun **active;
  long nActiveTime;
  HareBasisFun **activeTime;
  long nActiveFixed;
  HareBasisFun **activeFixed;
  HareData *data;
  long dim;
  long maxDim;
  double minDis;
  double *beta;
  double penalty;
  int adjBicHare;
  double fAdd;
  double fDrop;
  int stepping;
  long *printLevel;  // kHarePrintLevels switches
  long maxPieces;
  int additive;
  double adjustedDf;
  double logLik;
  double *score;
  double *hessian;
  double *cumHazard;
  double *cumHazard2;
  double *truncHazard;
  double *truncHazard2;
  double *cumHazardGrad;
  double *cumHazard2Grad;
  double *truncHazardGrad;
  double *truncHazard2Grad;
  double *testScore;
  double *testCross;
  HareDesign design;
  double *history;  // kHareHistoryColumns x maxHistory
  long nHistory;
  long maxHistory;
  double aicHare;
  double bicHare;
  int failed;
  int allpoint;
  int usedeltazero;
  int atdata;
  double initialIntercept;
  // Optimiser state of the coefficient fits.
  long *iv;
  double *v;
  double *scale;
  double *bounds;
  double *optGrad;
  double *packedHessian;
  struct HareBestModel *best;
  double *etaFixed;  // the two parts of the linear predictor, n each
  double *etaTime;
  double *work;  // maxDim doubles
};

// The best model seen so far and what it takes to rebuild its records.
struct HareBestModel {
  long dimension;  // -1 until the first save
  double *coefficients;
  double adjustedDf;
  double logLik;
  long *nBasis;  // one per record
  long nEntries;
  long room;
  long *count1;
  double **values;
  long *count2;
  long **levels;
};

// A numeric vector in node, or in its first component when that is named
// name; integer data converted when mode 4 is wanted.  Null when absent.
s_object *getDoubleDataNode(s_object *node, const char *name, long mode);
HareDataVector *getDataVector(s_object *component);
HareSurvData *getSurvData(s_object *response, s_object *truncation);
void getStepControl(s_object *stepControl, HareModel *model, s_object *arguments);
void getHareData(s_object *arguments, HareData *data, HareModel *model);

// Score test of a candidate column x that is constant along time, at the
// current fit: fills testScore with (score, information) and testCross
// with the mixed second derivatives; computeTestUp turns them into the
// statistic.
void getG2(long n, const long *status, const long *truncStatus, const double *x,
           HareModel *model, int truncated);
double computeTestUp(const HareModel *model);

// Diagnostic dumps of the records through the engine's output stream.
void printSurvData(const HareSurvData *s);
void printInputMatrix(const HareSurvData *s, const HareDesign *x);
void printDataVector(const HareDataVector *v);
void printData(const HareData *d);
void printModel(const HareModel *m);
void printBasisFun(long i, const HareBasisFun *f);

#endif
