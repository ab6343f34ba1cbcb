/*
 * lsd.h — log-spline density estimation: the exponentiated-piece
 * integrals, the log-spline space, Newton fitting, knot addition and
 * deletion, starting knots, and the distribution and quantile evaluation.
 *
 * These routines share no record with the rest of the library.  A log-spline
 * piece keeps its coefficients from the constant up (c0 + c1 t + c2 t^2 +
 * c3 t^3), the opposite order of the library's spline helpers, so it has a
 * type of its own.  Everything a call needs lives in one per-call context
 * that is released when the call returns.
 */
#ifndef VOREL_GLMX_LSD_H
#define VOREL_GLMX_LSD_H

#include <vector>

#include "core/s_types.h"

namespace lsd {

// A cubic piece c[0] + c[1] t + c[2] t^2 + c[3] t^3.
struct LsdPiece {
  double c[4] = {0, 0, 0, 0};
};

// Moments 0..6 of exp(piece) over an interval.
struct LsdMoments {
  double m[7] = {0, 0, 0, 0, 0, 0, 0};
};

// A dense row-major matrix.
struct LsdMatrix {
  long nr = 0, nc = 0;
  std::vector<double> a;
  LsdMatrix() = default;
  LsdMatrix(long r, long c) : nr(r), nc(c), a(static_cast<size_t>(r * c), 0.0) {}
  double *operator[](long i) { return &a[static_cast<size_t>(i * nc)]; }
  const double *operator[](long i) const { return &a[static_cast<size_t>(i * nc)]; }
};

constexpr long kMaxBasis = 60;
constexpr long kKnotCap = 66;
constexpr double kEpsiron = 1e-14;

// --------------------------------------------------------------- integrals
double mylog(double x);
double myexp(double x);
double getf(const LsdPiece &c, double x);
double pol3(const LsdPiece &c, double x);
double inp3(const LsdMoments &k, const LsdPiece &c);
double mat3(const LsdMoments &k, const LsdPiece &u, const LsdPiece &v);
void l1int(LsdMoments &out, const LsdPiece &c, int s, int all, double x);
void l2int(LsdMoments &out, const LsdPiece &c, int all, double a, double b);
void m1int(LsdMoments &out, int all, const LsdPiece &c, int rule, double a, double b);
double z1int(const LsdPiece &c, int s, double x);
double z2int(const LsdPiece &c, double a, double b);
double z3int(const LsdPiece &c, int rule, double a, double b);
double pqexpi(int type, const LsdPiece &c, double s, double y);
void quadalloc();

// ------------------------------------------------------------ data, space
struct LsdData {
  long n = 0;       // entries
  long nexact = 0;  // exact observations
  long nobs = 0;    // entries of type other than 4
  const double *x = nullptr;
  const s_int *partner = nullptr;  // 1-based positions of the type-4 ends
  const s_int *count = nullptr;
  const s_int *type = nullptr;
  std::vector<long> ival;  // grid interval of each entry
};

struct LsdBasis {
  double theta = 0;
  std::vector<double> tpc;       // truncated-power form, kKnotCap entries
  std::vector<LsdPiece> piece;   // per grid interval
  double suff = 0;
  long first = 0, last = 0;
  long kpos[5] = {0, 0, 0, 0, 0};
};

struct LsdSpace {
  long ndim = 0, nknots = 0, ngrid = 0, capacity = 0;
  long iknots[kKnotCap] = {};
  long ltail = 0, rtail = 0;
  double knots[kKnotCap] = {};
  double logl = 1e100;
  LsdMatrix info{kKnotCap, kKnotCap};
  double score[kKnotCap] = {};
  std::vector<double> grid;
  double lbound = 0, rbound = 0, cnorm = 0;
  std::vector<LsdBasis> basis;
};

// The state one fit leaves for the next step (normalisation, moments, the
// conditional expectations of censored observations).
struct LsdContext {
  double nw = 0;
  double ctheta = 0;
  std::vector<LsdPiece> pompcoef;
  std::vector<LsdMoments> kints;
  std::vector<double> cumk0;     // cumulative moment 0 (censored data)
  std::vector<double> intf;      // per observation of type != 4
  LsdMatrix intB;                // basis x observation
  std::vector<double> setw;      // per grid interval, sum of count / intf over sets holding it
  double cuu[kKnotCap] = {};
  std::vector<long> getiips;
  std::vector<long> obsindex;    // data index of the k-th observation of type != 4
  std::vector<long> partnerof;   // per data index of a type-3 entry, its partner's position
};

extern LsdContext *ctx;

// The observation index of a knot with no observation above it.  With
// exact data the grid is built on the knots, and n (past the last
// observation) leaves every observation in the intervals below the knot;
// with censored data every observation is a grid point and the knot's
// term starts with the last one, n - 1.
inline long lastKnotIndex(const LsdData &d) { return d.n != d.nexact ? d.n - 1 : d.n; }

void definespace(LsdSpace &s, long n, int censored);
void swapspace(LsdSpace &dst, const LsdSpace &src);
// score[0..n-1] and the n x n block of info: zero without a source, else
// copied from the source space's.
void initk(const LsdSpace *src, long n, double *score, LsdMatrix &info);
void setupspace(LsdSpace &s, LsdData &d);
void startspace(LsdSpace &s, LsdData &d);
void startnow(LsdSpace &s, const LsdData &d);
// Moves the knots onto distinct data values (each to the first distinct
// value at or above it, then neighbours that fell on the same value pushed
// apart); 1 with knots and iknots set, 0 when two knots still share a value
// (the space is then left as it was).
int rearrange(LsdSpace &s, const LsdData &d);
void prepcontext(LsdData &d, long gridcap);

// --------------------------------------------------------------- fitting
double pompall(LsdSpace &s, LsdData &d, int mode, int &err);
int iterx(LsdSpace &s, LsdData &d, long verbose, double &prevlogl);
int iter(LsdSpace &s, LsdData &d, long verbose, double &prevlogl);
int lusolve2(const LsdMatrix &A, long n, double *b);
int luinverse(LsdMatrix &A, long n);

// ------------------------------------------------------- knots, stepwise
int adddim(LsdSpace &p, LsdSpace &work, LsdData &d, double mind, long verbose, long intloc);
double rao(LsdSpace &p, LsdData &d, double t);
double dlocation(const double *v, long m, double t);
double getkk(const double *v, long m, double s);
double loctosum(const double *W, long m, long intloc, double s);
double sumtoloc(const double *W, long m, long intloc, double w);
double findy(const double *W, long m, long intloc, double a, double b);
int remdim(LsdSpace &p, LsdData &d, LsdSpace &work, long verbose);

void fivenew(const double *values, double *knots, s_int *ip, double *w, long m);
void five00(double *r, long k, double N);
void fiveN(const double *x, double *knots, s_int *ip, const double *weights, const s_int *counts,
           const s_int *ties);
int nlsd(LsdSpace &best, LsdData &data, double penalty, long maxknots, double mind, long verbose, double *logls,
         s_int *how, long intloc);

long lsdprint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lsd

#endif
