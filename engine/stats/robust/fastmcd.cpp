/*
 * fastmcd.cpp — the minimum covariance determinant estimator by FAST-MCD.
 *
 * Among all h-subsets of the n observations it seeks the one whose
 * covariance has the smallest determinant.  Small samples (n < 600) run
 * many (p+1)-point starts, each improved by two concentration steps, and
 * refine the ten best on the whole sample.  Larger samples are split at
 * random into two to five groups of at most 300 rows; the ten best of each
 * group are refined on the merged groups and the ten best of that on the
 * whole sample.  A concentration step replaces the h-subset by the h rows
 * nearest (in Mahalanobis distance) to the subset's own mean, which never
 * increases the determinant.  Samples on a hyperplane end the search with
 * an exact fit.
 *
 * The working state lives in fixed static areas sized for the limits (p at
 * most 50, at most 1500 rows before the final stage), and every call
 * initialises what it reads, so two calls with the same arguments agree.
 * Codes beyond the documented ones: 3 when the symmetric eigen-solver did
 * not converge on a hyperplane's covariance, 4 when the final stage had no
 * solution to refine.
 */
#include <cmath>
#include <cstdlib>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/linalg/eispack.h"
#include "stats/robust/cov_kernels.h"
#include "stats/robust/fastmcd.h"
#include "stats/robust/genaux.h"
#include "stats/robust/mm_weights.h"

namespace {

// kMaxP and kMaxSub size every fixed array below. kEmpty fills unused slots of the solution stores
// and is tested by exact equality, which works because the integer converts exactly to double.
constexpr f_int kMaxP = 50, kMaxSub = 1500, kEmpty = 1000000;
// kBig is the determinant a list slot or the objective holds before any solution has been found.
// kPlane is the distance under which a row counts as lying on a hyperplane.
constexpr double kBig = 1e26, kPlane = 1e-7;

// One-variable factors by h/n in steps of 1/40 from 0.5: h/n = 0.5 takes the first entry, h/n =
// 0.75 gives 0.25 * 40 + 1 = 11, the last.
const float kFaclts[11] = {2.6477f, 2.5092f, 2.3826f, 2.2662f, 2.1587f, 2.0589f,
                           1.966f,  1.879f,  1.7973f, 1.7203f, 1.6473f};
// Entry p - 1 is the cut-off for squared robust distances in p variables; an observation beyond it
// gets weight 0.
const float kChi2[50] = {5.02389f, 7.37776f, 9.3484f, 11.1433f, 12.8325f, 14.4494f, 16.0128f,
                         17.5346f, 19.0228f, 20.4831f, 21.92f,  23.337f,  24.736f,  26.119f,
                         27.488f,  28.845f,  30.191f,  31.526f, 32.852f,  34.17f,   35.479f,
                         36.781f,  38.076f,  39.364f,  40.646f, 41.923f,  43.194f,  44.461f,
                         45.722f,  46.979f,  48.232f,  49.481f, 50.725f,  51.966f,  53.203f,
                         54.437f,  55.668f,  56.896f,  58.12f,  59.342f,  60.561f,  61.777f,
                         62.99f,   64.201f,  65.41f,   66.617f, 67.821f,  69.022f,  70.222f,
                         71.42f};
// Entry nsel - 1 is the largest n for which every subset of nsel = p + 1 rows is tried. For p = 2
// that is 22, so n = 22 enumerates and n = 23 draws at random.
const f_int kReplow[6] = {500, 50, 22, 17, 15, 14};

// The divisor that turns the median squared distance of the best subset into the covariance
// correction factor. p must lie in 1..50; the table for p above 10 is filled at the first call
// that needs it.
float chimed(f_int p) {
  static const float first[10] = {0.454937f, 1.38629f, 2.36597f, 3.3567f,  4.35146f,
                                  5.34812f,  6.34581f, 7.34412f, 8.34283f, 9.34182f};
  if (p <= 10) return first[p - 1];
  static float later[40];
  static bool made = false;
  if (!made) {
    // 10.34 .. 46.34 for p = 11 .. 47, then 47.33, 48.33, 49.33
    static const char *text[40] = {
        "10.34", "11.34", "12.34", "13.34", "14.34", "15.34", "16.34", "17.34", "18.34", "19.34",
        "20.34", "21.34", "22.34", "23.34", "24.34", "25.34", "26.34", "27.34", "28.34", "29.34",
        "30.34", "31.34", "32.34", "33.34", "34.34", "35.34", "36.34", "37.34", "38.34", "39.34",
        "40.34", "41.34", "42.34", "43.34", "44.34", "45.34", "46.34", "47.33", "48.33", "49.33"};
    // Parsing the decimal text yields the float of each literal; stepping up from 10.34 by
    // repeated addition could gather rounding error.
    for (int i = 0; i < 40; ++i) later[i] = std::strtof(text[i], nullptr);
    made = true;
  }
  return later[p - 11];
}

// ---- static working state ---------------------------------------------------
struct State {
  // nsel is the size of a starting subset (p + 1); part is 1 when the sample is split into groups;
  // all is 1 when the starts are enumerated rather than drawn.
  f_int seed, nsel, ngroup, part, fine, final_, all;
  // nhalf is the subset size of the current stage: h on the whole sample, the same fraction of the
  // rows on a group or on the merged groups. minigr is the sum of the group sizes in mini.
  f_int nn, nhalf, nrep, kstep, mini[5], minigr;
  double percen;
  // Pairs (row of x, group number), one for each row drawn into a group. The merged stage reads
  // them in the same order, ignoring the group.
  f_int subdat[2 * kMaxSub];
  // Rows copied out of x for the group or merged stage, stored by columns with a fixed leading
  // dimension of kMaxSub, whatever the number of rows in use.
  double dath[kMaxSub * kMaxP];
  // The overall list: ten solutions, one per row, with leading dimension 10. It feeds the final
  // stage.
  double mstock[10 * kMaxP], cstock[10 * kMaxP * kMaxP];
  // The group lists: rows (g - 1) * 10 + 1 to g * 10 belong to group g, with leading dimension 50.
  // They feed the merged stage.
  double m1stock[50 * kMaxP], c1stock[50 * kMaxP * kMaxP];
  // For slot k of list g, column 1 holds the trial number and column 2 the determinant, ascending
  // in k.
  double mcdndex[10 * 2 * 5];
  // 1 for an ordinary slot, 0 where the stored solution is an exact fit, whose hyperplane normal
  // is then in the matching row of plane.
  f_int flag[50];
  // The best final-stage solution so far (object, bmeans, cova2, cinv2, medi2), together with the
  // column centres med and scales mad needed to bring it back to the data's units.
  double object, med[kMaxP], mad[kMaxP], eps, bmeans[kMaxP], cova2[kMaxP * kMaxP],
      cinv2[kMaxP * kMaxP], medi2;
  // scratch of the current trial
  double mean[kMaxP], cov[kMaxP * kMaxP], cinv[kMaxP * kMaxP], sd[kMaxP], rec[kMaxP];
  double aug[(kMaxP + 1) * (kMaxP + 1)];
  double eig_w[kMaxP], eig_z[kMaxP * kMaxP], eig_a[kMaxP * kMaxP], fv1[kMaxP], fv2[kMaxP];
  double normal[kMaxP];
};
// The single instance shared by all functions here, so two searches must not overlap. Helpers pass
// results through it: moments() leaves S.mean and S.cov, hyperplane() leaves S.normal.
State S;

// Everything the search works on, gathered once per call.
struct Call {
  // The caller's matrix, standardised in place during the search, so each exit after that point
  // has to convert it back.
  double *x;
  f_int n, p, h, ntrial;
  double *mcdcov, *center;
  f_int *best;
  double *det;
  f_int *wt, *code;
  // Five rows by p columns: row g holds the normal of group g's exact fit, and row 1 also serves
  // the overall list and the final report.
  double *plane;
  f_int *count;
  double *adjcov;
  f_int nmax;
  f_int *sorted, *isub1, *isub2;
  double *dclass, *dwork, *work1, *work2, *work3;
  // True while x holds standardised values; it keeps the conversion back from being applied twice.
  bool standardised;
};

// Return ends the whole call and EndGroup the remaining trials of a group. End abandons one trial
// only: stage() goes on to the next one, just as after Continue.
enum class Outcome { Continue, End, EndGroup, Return };

// The accessors take row and column numbers from 1, matching the row lists, which also count from
// 1.
inline double &X(Call &c, f_int i, f_int j) { return c.x[(i - 1) + (j - 1) * c.n]; }
inline double &DATH(f_int i, f_int j) { return S.dath[(i - 1) + (j - 1) * kMaxSub]; }
inline double &NDX(f_int k, f_int c, f_int g) {
  return S.mcdndex[(k - 1) + (c - 1) * 10 + (g - 1) * 20];
}

// Mean and covariance (divisor count - 1) of the listed rows, in list order.
void moments(Call &c, bool use_x, const f_int *rows, f_int count) {
  const f_int P = c.p;
  // The cross-product matrix has one more row and column than there are variables, and must be
  // zero before the first row is added.
  f_int ld = P + 1;
  for (f_int i = 0; i < ld * ld; ++i) S.aug[i] = 0;
  for (f_int r = 0; r < count; ++r) {
    for (f_int j = 1; j <= P; ++j) S.rec[j - 1] = use_x ? X(c, rows[r], j) : DATH(rows[r], j);
    tovanadmit_(S.rec, &c.p, &ld, S.aug);
  }
  f_int cnt = count;
  tovancovar_(&cnt, &c.p, &ld, S.aug, S.cov, S.mean, S.sd);
}

// Inverse by sweeping and the determinant; false at a pivot below eps.
bool invert(Call &c, const double *cov, double *inv, double *det) {
  const f_int P = c.p;
  // The sweep works in place, so it runs on a copy and cov stays usable for hyperplane() when the
  // matrix proves singular.
  for (f_int i = 0; i < P * P; ++i) inv[i] = cov[i];
  *det = 1.0;
  for (f_int k = 1; k <= P; ++k) {
    // After k - 1 sweeps the k-th diagonal is the variance left once the earlier variables are
    // accounted for, and the product of these pivots is the determinant. For rows (4, 2) and (2,
    // 3) the pivots are 4 and 3 - 2 * 0.5 = 2, giving 8.
    const double piv = inv[(k - 1) + (k - 1) * P];
    *det *= piv;
    // On this exit inv is only partly swept and det holds the product up to the small pivot, so
    // neither may be used.
    if (piv < S.eps) return false;
    f_int kk = k;
    tovancovsweep_(inv, &c.p, &kk);
  }
  return true;
}

// Squared distances of the first nn rows (of x or dath) into d.
void distances(Call &c, bool use_x, f_int nn, const double *mean, const double *inv, double *d) {
  const f_int P = c.p;
  for (f_int i = 1; i <= nn; ++i) {
    for (f_int j = 1; j <= P; ++j) S.rec[j - 1] = use_x ? X(c, i, j) : DATH(i, j);
    d[i - 1] = tovanmahad_(S.rec, &c.p, const_cast<double *>(mean), const_cast<double *>(inv));
  }
}

void restore_x(Call &c) {
  if (!c.standardised) return;
  for (f_int j = 1; j <= c.p; ++j)
    for (f_int i = 1; i <= c.n; ++i) X(c, i, j) = X(c, i, j) * S.mad[j - 1] + S.med[j - 1];
  c.standardised = false;
}

// The normal of the hyperplane of cov: the eigenvector of its smallest
// eigenvalue.  False (after setting code 3 and restoring x) when the
// eigen-solver did not converge.
bool hyperplane(Call &c, const double *cov) {
  const f_int P = c.p;
  // The solver gets a copy, which leaves the caller's covariance unchanged.
  for (f_int i = 0; i < P * P; ++i) S.eig_a[i] = cov[i];
  f_int nm = P, nn = P, matz = 1, ierr = 0;
  rs_(&nm, &nn, S.eig_a, S.eig_w, &matz, S.eig_z, S.fv1, S.fv2, &ierr);
  if (ierr != 0) {
    restore_x(c);
    *c.code = 3;
    *c.count = 0;
    return false;
  }
  // rs_ returns the eigenvalues in ascending order, so the first column of eig_z belongs to the
  // smallest one.
  for (f_int j = 0; j < P; ++j) S.normal[j] = S.eig_z[j];
  return true;
}

// Exact-fit summary into the outputs, with the normal in plane row 1.
void summary(Call &c, double *dist, f_int code) {
  f_int ld = c.p + 1, u = 0, nmax = c.nmax;
  tovanexact_(c.count, &c.n, dist, nullptr, &u, &u, &c.p, S.aug, S.rec, c.x, &nmax, c.mcdcov,
              c.center, S.sd, &ld, c.wt);
  // plane has five rows, hence the stride of 5 along row 1.
  for (f_int j = 0; j < c.p; ++j) c.plane[j * 5] = S.normal[j];
  *c.code = code;
}

// An exact fit found during the search (code 2), reported in the data's units.
void report_plane(Call &c, double *mean, double *cov) {
  // The mean, the covariance and x all go back to the data's units here. Clearing the flag right
  // after keeps restore_x(), which hyperplane() calls on failure, from converting x again.
  transfo_(cov, mean, c.x, S.med, S.mad, &c.p, &c.n);
  c.standardised = false;
  // The normal is found afresh because one computed from standardised columns is not the normal in
  // the original units.
  if (!hyperplane(c, cov)) return;
  f_int ld = c.n, nv = c.p;
  tovandis_(c.x, S.normal, c.work1, &ld, &nv, &c.n, &c.p, mean);
  summary(c, c.work1, 2);
}

// Rows of the stage (x or dath) to the hyperplane through mean, sorted.
void plane_distances(Call &c, bool use_x, f_int nn, double *mean, double *d) {
  // The leading dimension must fit the matrix passed: n for x, kMaxSub for dath. Callers that need
  // the k-th smallest distance sort or select from d themselves.
  f_int ld = use_x ? c.n : kMaxSub, nv = c.p, cnt = nn;
  tovandis_(use_x ? c.x : S.dath, S.normal, d, &ld, &nv, &cnt, &c.p, mean);
}

// Records a group exact fit on list of group g (first stage) or the overall list.
void record_group_fit(Call &c, bool overall, f_int g, f_int trial, double *mean, double *cov,
                      const double *sorted_d, f_int nn) {
  // The nhalf nearest rows are taken as lying on the plane, and only the later ones are tested.
  // With nhalf = 150 and three more below kPlane the count is 153.
  f_int cnt = S.nhalf;
  for (f_int i = S.nhalf + 1; i <= nn; ++i)
    if (std::fabs(sorted_d[i - 1]) < kPlane) ++cnt;
  f_int u = 0, tr = trial;
  if (!overall) {
    // Marks the group's first slot as an exact fit, so that rank() starts at slot 2 and leaves it
    // in place.
    S.flag[(g - 1) * 10] = 0;
    for (f_int j = 0; j < c.p; ++j) c.plane[(g - 1) + j * 5] = S.normal[j];
    f_int ld = 50, gg = g;
    tovanstore1_(&c.p, S.c1stock, S.m1stock, &u, &u, &u, cov, mean, &tr, &ld, &gg, S.mcdndex,
                 &cnt);
  } else {
    S.flag[0] = 0;
    for (f_int j = 0; j < c.p; ++j) c.plane[j * 5] = S.normal[j];
    tovanstore2_(&c.p, S.cstock, S.mstock, &u, &u, &u, cov, mean, &tr, S.mcdndex, &cnt);
  }
  *c.count = 1;
}

// The partitioned-search handling of a singular subset: an exact fit of the
// whole sample ends the call; otherwise the group's hyperplane is recorded.
Outcome partitioned_plane(Call &c, bool overall, f_int g, f_int trial, double *mean, double *cov,
                          bool use_x, f_int nn) {
  // A nonzero count means a hyperplane is already recorded for this group or list, so further
  // singular subsets are passed over.
  if (*c.count != 0) return Outcome::End;
  if (!hyperplane(c, cov)) return Outcome::Return;
  plane_distances(c, true, c.n, mean, c.work1);
  tovanshsort_(c.work1, &c.n);
  // The h-th smallest distance over the whole sample decides: if it is practically zero, at least
  // h observations lie on the plane and no subset can do better.
  if (std::fabs(c.work1[c.h - 1]) < kPlane) {
    report_plane(c, mean, cov);
    return Outcome::Return;
  }
  plane_distances(c, use_x, nn, mean, c.dwork);
  f_int cnt = nn;
  tovanshsort_(c.dwork, &cnt);
  record_group_fit(c, overall, g, trial, mean, cov, c.dwork, nn);
  return Outcome::End;
}

// Ranks a solution into list L (group g's list, or the overall list).
void rank(Call &c, bool group_list, f_int g, f_int trial, double d) {
  const f_int P = c.p;
  // An unsplit first stage and the merged stage both rank into the overall list, which uses the
  // first page of mcdndex.
  const f_int L = group_list ? g : 1;
  const f_int row0 = group_list ? (g - 1) * 10 : 0, ld = group_list ? 50 : 10;
  double *mst = group_list ? S.m1stock : S.mstock, *cst = group_list ? S.c1stock : S.cstock;
  const f_int mark = group_list ? S.flag[(g - 1) * 10] : S.flag[0];
  f_int k = 0;
  // Finds the first slot whose determinant is not below d. With 1, 3, 7 stored, d = 5 gives k = 3
  // and 7 moves to slot 4. A NaN d satisfies no comparison and is dropped.
  for (f_int s = (mark != 1 ? 2 : 1); s <= 10; ++s)
    if (NDX(s, 2, L) >= d) {
      k = s;
      break;
    }
  if (k == 0) return;
  // Different starts often converge to the same subset. A candidate that ties is dropped when its
  // mean and covariance equal those of every slot with that determinant, so the ten slots are not
  // filled with copies.
  if (NDX(k, 2, L) == d) {
    bool differs = false;
    for (f_int m = k; m <= 10 && !differs; ++m) {
      if (NDX(m, 2, L) != d) continue;
      const f_int r = row0 + m - 1;
      for (f_int j = 0; j < P && !differs; ++j)
        if (!(mst[r + j * ld] == S.mean[j])) differs = true;
      for (f_int q = 0; q < P * P && !differs; ++q)
        if (!(cst[r + q * ld] == S.cov[q])) differs = true;
    }
    if (!differs) return;
  }
  // Shifting from the bottom up copies each slot before it is overwritten; the tenth solution
  // falls off.
  for (f_int s = 10; s > k; --s) {
    const f_int to = row0 + s - 1, from = row0 + s - 2;
    for (f_int j = 0; j < P; ++j) mst[to + j * ld] = mst[from + j * ld];
    for (f_int q = 0; q < P * P; ++q) cst[to + q * ld] = cst[from + q * ld];
    NDX(s, 1, L) = NDX(s - 1, 1, L);
    NDX(s, 2, L) = NDX(s - 1, 2, L);
  }
  const f_int r = row0 + k - 1;
  for (f_int j = 0; j < P; ++j) mst[r + j * ld] = S.mean[j];
  for (f_int q = 0; q < P * P; ++q) cst[r + q * ld] = S.cov[q];
  NDX(k, 1, L) = static_cast<double>(trial);
  NDX(k, 2, L) = d;
}

enum class Stage { First, Merged, Final };

struct Search {
  Call &c;
  bool recorded = false;

  // One trial; returns Return when the call must end (exact fit or failure).
  Outcome trial(Stage st, f_int g, f_int i, f_int nn) {
    const f_int P = c.p;
    // The final stage and an unsplit first stage work on x itself, the others on the rows copied
    // into dath. Row numbers in the subsets refer to whichever is in use.
    const bool use_x = (st == Stage::Final) || (st == Stage::First && !S.part);
    // A local copy, since a singular start grows it and the next trial must begin again from nsel
    // rows.
    f_int pnsel = S.nsel;
    double det1 = 0, det2 = 0, det = 0;
    bool plane_start = false;
    // Start.
    if (st == Stage::First) {
      if (!S.part) {
        if (S.all) {
          f_int n = c.n, k = S.nsel;
          tovangenpn_(&n, &k, c.isub1);
        } else {
          f_int n = c.n, k = S.nsel;
          tovanrangen_(&n, &k, c.isub1, &S.seed);
        }
      } else {
        // The draw is over positions 1..mini within the group, which are rows of dath and not of
        // x.
        f_int n = S.mini[g - 1], k = S.nsel;
        tovanrangen_(&n, &k, c.isub1, &S.seed);
      }
      moments(c, use_x, c.isub1, pnsel);
    } else {
      const bool merged = st == Stage::Merged;
      // Solution i of group g sits at zero-based row (g - 1) * 10 + i - 1: the second of group 3
      // is row 21 of 50.
      const f_int row = merged ? (g - 1) * 10 + i - 1 : i - 1, ld = merged ? 50 : 10;
      const double *mst = merged ? S.m1stock : S.mstock, *cst = merged ? S.c1stock : S.cstock;
      // The lists fill from the top, so the first empty slot means that the group has no more
      // starts.
      if (mst[row] == kEmpty) return Outcome::EndGroup;
      for (f_int j = 0; j < P; ++j) S.mean[j] = mst[row + j * ld];
      for (f_int q = 0; q < P * P; ++q) S.cov[q] = cst[row + q * ld];
      plane_start = S.flag[merged ? (g - 1) * 10 + i - 1 : i - 1] == 0;
    }
    if (plane_start) {
      const Outcome o = stored_plane_start(st, g, i, nn, use_x);
      if (o != Outcome::Continue) return o;
    } else {
      // Inverse and determinant of the start, enlarging a singular start.
      for (;;) {
        // Each pass either accepts the start, finds an exact fit, or adds one row. As the subset
        // cannot outgrow nn, the loop ends.
        if (invert(c, S.cov, S.cinv, &det)) break;
        if (st != Stage::First) return Outcome::End;  // a stored start proved singular
        if (!hyperplane(c, S.cov)) return Outcome::Return;
        plane_distances(c, use_x, nn, S.mean, c.dwork);
        f_int cnt = nn;
        tovanshsort_(c.dwork, &cnt);
        // If the nhalf-th nearest row is off the plane, only the small start is degenerate, not
        // the data, and enlarging it can help.
        const double q = c.dwork[S.nhalf - 1];
        if (!(std::fabs(q) < kPlane)) {
          if (pnsel >= nn) return Outcome::End;  // nothing left to add
          tovanishsort_(c.isub1, &pnsel);
          f_int stagen = nn;
          // Draws one more row into the position after the pnsel sorted ones; pnsel is raised only
          // afterwards.
          prdraw_(c.isub1, &pnsel, &S.seed, &stagen);
          ++pnsel;
          moments(c, use_x, c.isub1, pnsel);
          continue;
        }
        // Unsplit, nhalf equals h and the rows are the whole sample, so this plane is already the
        // answer.
        if (!S.part) {
          report_plane(c, S.mean, S.cov);
          return Outcome::Return;
        }
        return partitioned_plane(c, false, g, i, S.mean, S.cov, use_x, nn);
      }
      distances(c, use_x, nn, S.mean, S.cinv, c.dwork);
      f_int cnt = nn, kh = S.nhalf;
      // Leaves the row numbers of the nhalf smallest distances at the front of isub2, where the
      // first concentration step picks them up.
      tovanfindq_(c.dwork, &cnt, &kh, c.isub2);
    }
    // Concentration steps.
    for (f_int s = 1; s <= S.kstep; ++s) {
      for (f_int q = 0; q < S.nhalf; ++q) c.sorted[q] = c.isub2[q];
      f_int nh = S.nhalf;
      // Summing the rows in ascending order makes the same subset give the same mean, covariance
      // and determinant to the last bit, on which the exact comparisons here and in rank() depend.
      tovanishsort_(c.sorted, &nh);
      moments(c, use_x, c.sorted, S.nhalf);
      if (!invert(c, S.cov, S.cinv, &det)) {
        if (st == Stage::First && S.part)
          return partitioned_plane(c, false, g, i, S.mean, S.cov, use_x, nn);
        // Up to 1500 observations the merged groups are the whole sample, so a singular subset
        // there is reported as the final exact fit; beyond that it is only recorded.
        if (st == Stage::Merged && c.n > kMaxSub)
          return partitioned_plane(c, true, g, i, S.mean, S.cov, use_x, nn);
        report_plane(c, S.mean, S.cov);
        return Outcome::Return;
      }
      // det2 lags two steps behind: at s = 3 it holds the determinant of step 1. Equality
      // therefore means that two further steps brought no decrease.
      if (s >= 2 && det == det2) break;
      det2 = det1;
      det1 = det;
      distances(c, use_x, nn, S.mean, S.cinv, c.dwork);
      f_int cnt = nn, kh = S.nhalf;
      tovanfindq_(c.dwork, &cnt, &kh, c.isub2);
      // For an unsplit sample the very first step is recorded whatever its determinant, so there
      // is a solution to report even if none falls below kBig.
      if (st == Stage::Final && ((!S.part && i == 1 && s == 1) || det < S.object)) {
        f_int half = c.n / 2;
        // The n/2-th smallest squared distance, kept for the correction factor. isub1 is only
        // scratch here, since the final stage draws no subsets.
        S.medi2 = tovanfindq_(c.dwork, &cnt, &half, c.isub1);
        S.object = det;
        // dwork now ranks the rows by distance to this mean, so best holds the h rows nearest to
        // it.
        for (f_int q = 0; q < S.nhalf; ++q) c.best[q] = c.isub2[q];
        for (f_int j = 0; j < P; ++j) S.bmeans[j] = S.mean[j];
        for (f_int q = 0; q < P * P; ++q) {
          S.cova2[q] = S.cov[q];
          S.cinv2[q] = S.cinv[q];
        }
        recorded = true;
      }
    }
    // The last step's S.mean and S.cov belong to det, which is what rank() stores. The final stage
    // keeps just the single best in S.
    if (st != Stage::Final) rank(c, st == Stage::First && S.part, g, i, det);
    return Outcome::Continue;
  }

  // A stored exact fit restarted in the merged or final stage.
  Outcome stored_plane_start(Stage st, f_int g, f_int i, f_int nn, bool use_x) {
    const f_int P = c.p;
    if (st == Stage::Merged) {
      for (f_int j = 0; j < P; ++j) S.normal[j] = c.plane[(g - 1) + j * 5];
      plane_distances(c, false, S.minigr, S.mean, c.dwork);
      // Sorting loses which row each distance belongs to, so the test uses a copy and dwork stays
      // in row order for the selection below.
      for (f_int q = 0; q < S.minigr; ++q) c.work2[q] = c.dwork[q];
      f_int m = S.minigr;
      tovanshsort_(c.work2, &m);
      const double q = c.work2[S.nhalf - 1];
      // When too few merged rows lie on the group's plane, or the merged rows are the whole
      // sample, the rows nearest the plane become an ordinary start and the exact-fit mark is
      // lifted.
      if (!(std::fabs(q) < kPlane) || c.n <= kMaxSub) {
        S.flag[0] = 1;
        f_int kh = S.nhalf;
        tovanfindq_(c.dwork, &m, &kh, c.isub2);
        return Outcome::Continue;
      }
      if (*c.count == 0) record_group_fit(c, true, g, i, S.mean, S.cov, c.work2, S.minigr);
      return Outcome::End;
    }
    for (f_int j = 0; j < P; ++j) S.normal[j] = c.plane[j * 5];
    plane_distances(c, use_x, c.n, S.mean, c.dwork);
    f_int cnt = nn, kh = c.h;
    tovanfindq_(c.dwork, &cnt, &kh, c.isub2);
    return Outcome::Continue;
  }

  // Runs one stage over its groups; false when the call has ended.
  bool stage(Stage st) {
    S.object = kBig;
    const f_int groups = st == Stage::Final ? 1 : S.ngroup;
    // Only the determinants are reset. The means and covariances from the first stage must
    // survive, as the merged stage starts from them.
    if (st != Stage::Final)
      for (f_int g = 1; g <= S.ngroup; ++g)
        for (f_int k = 1; k <= 10; ++k) NDX(k, 1, g) = NDX(k, 2, g) = kBig;
    f_int trials = 0;
    if (st == Stage::First) {
      trials = S.nrep;
      // Primes the enumeration one position before its first subset: for p = 3 the list 1 2 3 3
      // precedes 1 2 3 4.
      for (f_int q = 0; q < c.p; ++q) c.isub1[q] = q + 1;
      c.isub1[c.p] = c.p;
    } else if (st == Stage::Merged) {
      trials = 10;
      S.nn = S.minigr;
      // Keeps the proportion h/n, truncated: h = 2250 of n = 3000 gives 1125 of 1500 merged rows.
      S.nhalf = static_cast<f_int>(static_cast<double>(S.minigr) * S.percen);
      for (f_int j = 1; j <= S.minigr; ++j)
        for (f_int v = 1; v <= c.p; ++v) DATH(j, v) = X(c, S.subdat[(j - 1) * 2], v);
    } else {
      trials = c.n > 5000 ? 1 : 10;
      S.nn = c.n;
      S.nhalf = c.h;
      const f_int np = c.n * c.p;
      static const f_int bounds[10] = {100000, 200000, 300000, 400000, 500000,
                                       600000, 700000, 800000, 900000, 1000000};
      // Concentration steps allowed by n * p. 50,000 values allow 100, 200,000 allow 10 because
      // the bounds are inclusive, and more than a million allow 1.
      static const f_int steps[11] = {100, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
      int b = 0;
      while (b < 10 && np > bounds[b]) ++b;
      S.kstep = steps[b];
    }
    *c.count = 0;
    for (f_int g = 1; g <= (st == Stage::Final ? 1 : groups); ++g) {
      f_int nn = st == Stage::Final ? c.n : (st == Stage::Merged ? S.minigr : c.n);
      if (st == Stage::First) {
        *c.count = 0;
        if (S.part) {
          nn = S.mini[g - 1];
          f_int r = 0;
          // Packs the group's rows into dath from row 1, so that trials can address them as 1..nn.
          for (f_int j = 1; j <= S.minigr; ++j)
            if (S.subdat[(j - 1) * 2 + 1] == g) {
              ++r;
              for (f_int v = 1; v <= c.p; ++v) DATH(r, v) = X(c, S.subdat[(j - 1) * 2], v);
            }
        }
      }
      S.nn = nn;
      for (f_int q = 0; q < nn; ++q) c.isub2[q] = q + 1;
      for (f_int i = 1; i <= trials; ++i) {
        const Outcome o = trial(st, g, i, nn);
        if (o == Outcome::Return) return false;
        if (o == Outcome::EndGroup) break;
      }
    }
    return true;
  }
};

// Initialisation of the search state (before the classical estimate).
void initialise(Call &c) {
  const f_int n = c.n, p = c.p;
  S.seed = 0;
  // p + 1 rows are the fewest whose covariance can be nonsingular.
  S.nsel = p + 1;
  S.ngroup = 1;
  S.part = S.fine = S.final_ = 0;
  S.all = 1;
  for (f_int &v : S.subdat) v = kEmpty;
  for (f_int &v : S.mini) v = 0;
  S.percen = static_cast<double>(c.h) / static_cast<double>(n);
  if (n < 600) {
    S.nhalf = c.h;
    S.kstep = 2;
    S.minigr = n;
    // With more than five variables low is 0, so enumeration is never chosen.
    const f_int low = S.nsel <= 6 ? kReplow[S.nsel - 1] : 0;
    if (n <= low) {
      f_int k = p + 1, nn = n;
      // Every subset is tried once: n = 20 and p = 2 give 20 choose 3 = 1140 trials. The caller's
      // ntrial plays no part for n below 600.
      S.nrep = tovanncomb_(&k, &nn);
    } else {
      S.nrep = 500;
      S.all = 0;
    }
  } else {
    S.part = 1;
    S.kstep = 2;
    S.ngroup = static_cast<f_int>(static_cast<double>(n) / 300.0);
    if (n < 900) {
      // Below 1500 the group sizes add up to n, the remainder being spread one row at a time: n =
      // 1000 gives 333, 334 and 333. A group can exceed 300 rows, as n = 899 gives 449 and 450.
      const f_int q = n / 2;
      S.mini[0] = q;
      S.mini[1] = n % 2 ? q + 1 : q;
    } else if (n < 1200) {
      const f_int q = n / 3, r = n % 3;
      S.mini[0] = q;
      S.mini[1] = r >= 1 ? q + 1 : q;
      S.mini[2] = r == 2 ? q + 1 : q;
    } else if (n < 1500) {
      const f_int q = n / 4, r = n % 4;
      S.mini[0] = q;
      S.mini[1] = r >= 1 ? q + 1 : q;
      S.mini[2] = r >= 2 ? q + 1 : q;
      S.mini[3] = r == 3 ? q + 1 : q;
    } else {
      for (f_int &v : S.mini) v = 300;
    }
    if (S.ngroup > 5) S.ngroup = 5;
    S.nhalf = static_cast<f_int>(static_cast<double>(S.mini[0]) * S.percen);
    // The caller's trials are shared among the groups: 500 over five groups gives 100 each.
    S.nrep = static_cast<f_int>(static_cast<double>(c.ntrial) / static_cast<double>(S.ngroup));
    S.minigr = 0;
    for (f_int g = 0; g < S.ngroup; ++g) S.minigr += S.mini[g];
    f_int nn = n, total = S.minigr, groups = S.ngroup, kmax = kMaxSub;
    tovanrdraw_(S.subdat, &nn, &S.seed, &total, S.mini, &groups, &kmax);
  }
  // Drawing the groups advanced the seed; the subsets start again from 0.
  S.seed = 0;
  for (double &v : S.mstock) v = kEmpty;
  for (double &v : S.cstock) v = kEmpty;
  for (double &v : S.m1stock) v = kEmpty;
  for (double &v : S.c1stock) v = kEmpty;
  for (f_int i = 0; i < c.nmax; ++i) {
    c.isub1[i] = c.isub2[i] = c.sorted[i] = kEmpty;
    c.dclass[i] = c.dwork[i] = 0;
  }
  for (f_int &v : S.flag) v = 1;
}

// Classical exact fit (code 1): the hyperplane of the classical covariance.
void classical_plane(Call &c, double *mean, double *cov) {
  // Called before any column is standardised, so x, mean and cov are already in the data's units
  // and need no conversion.
  if (!hyperplane(c, cov)) return;
  f_int ld = c.n, nv = c.p;
  tovandis_(c.x, S.normal, c.dwork, &ld, &nv, &c.n, &c.p, mean);
  summary(c, c.dwork, 1);
}

}  // namespace

void tovanfastmcd_(double *x, f_int *n, f_int *p, f_int *h, f_int *ntrial, double *mcdcov,
                   double *center, f_int *best, double *det, f_int *wt, f_int *code,
                   double *plane, f_int *count, double *adjcov, f_int *nmax, f_int *sorted,
                   f_int *isub1, f_int *isub2, double *dclass, double *dwork, double *work1,
                   double *work2, double *work3) {
  // This comes first because the static arrays hold no more than kMaxP variables. The limit is
  // returned in count, as nmax is for the row limit.
  if (*p > kMaxP) {
    *code = -2;
    *count = kMaxP;
    return;
  }
  const f_int P = *p, N = *n, H = *h;
  S.eps = P <= 4 ? 1e-12 : (P <= 8 ? 1e-14 : 1e-16);
  if (N > *nmax) {
    *code = -1;
    *count = *nmax;
    return;
  }
  if (P < 1 || N < 2 || H < 1) S_error("fastmcd: need p >= 1, n >= 2 and h >= 1");
  Call c{x, N, P, H, *ntrial, mcdcov, center, best, det, wt, code, plane, count, adjcov, *nmax,
         sorted, isub1, isub2, dclass, dwork, work1, work2, work3, false};
  // One variable needs no search: the sorted values go to the exact univariate routine, and adjcov
  // is the variance with the factor divided out.
  if (P == 1 && H < N) {
    for (f_int i = 0; i < N; ++i) dwork[i] = x[i];
    f_int nn = N;
    tovanshsort_(dwork, &nn);
    const float s = static_cast<float>((static_cast<double>(H) / static_cast<double>(N) - 0.5) * 40.0);
    f_int nquant = static_cast<f_int>(s) + 1;
    if (nquant > 11) nquant = 11;
    if (nquant < 1) nquant = 1;  // h below about 0.475 n: use the first factor
    double factor = kFaclts[nquant - 1], bstd = 0;
    f_int hh = H, len = N;
    tovanmcduni_(dwork, &nn, &hh, work3, &bstd, work1, work2, &factor, &len);
    center[0] = work3[0];
    mcdcov[0] = bstd;
    adjcov[0] = bstd / factor;
    return;
  }
  if (H < N) initialise(c);
  // Classical estimate, in the units of x.
  f_int ld = P + 1;
  for (f_int i = 0; i < ld * ld; ++i) S.aug[i] = 0;
  for (f_int i = 1; i <= N; ++i) {
    for (f_int j = 1; j <= P; ++j) S.rec[j - 1] = X(c, i, j);
    tovanadmit_(S.rec, p, &ld, S.aug);
  }
  // The classical results stay in local arrays, since the search overwrites S.mean and S.cov.
  double cmean[kMaxP], ccov[kMaxP * kMaxP], cinv[kMaxP * kMaxP];
  tovancovar_(n, p, &ld, S.aug, ccov, cmean, S.sd);
  // A constant column makes the covariance singular at once, and the fit is reported without
  // sweeping.
  for (f_int j = 0; j < P; ++j)
    if (S.sd[j] == 0) {
      classical_plane(c, cmean, ccov);
      return;
    }
  for (f_int q = 0; q < P * P; ++q) cinv[q] = ccov[q];
  *det = 1.0;
  for (f_int k = 1; k <= P; ++k) {
    const double piv = cinv[(k - 1) + (k - 1) * P];
    *det *= piv;
    if (piv < S.eps) {
      classical_plane(c, cmean, ccov);
      return;
    }
    f_int kk = k;
    tovancovsweep_(cinv, p, &kk);
  }
  // With h = n or more there is nothing to search, and det keeps the determinant of the classical
  // covariance.
  if (H >= N) return;
  for (f_int i = 1; i <= N; ++i) {
    for (f_int j = 1; j <= P; ++j) S.rec[j - 1] = X(c, i, j);
    dclass[i - 1] = tovanmahad_(S.rec, p, cmean, cinv);
  }
  // Standardisation by column medians and h-th smallest absolute deviations.
  for (f_int j = 1; j <= P; ++j) {
    for (f_int i = 1; i <= N; ++i) work1[i - 1] = work2[i - 1] = X(c, i, j);
    f_int nn = N, k1 = N / 2, k2 = (N + 2) / 2, hh = H;
    const double a = tovanfindq_(work1, &nn, &k1, isub2);
    const double b = tovanfindq_(work2, &nn, &k2, isub2);
    S.med[j - 1] = (a + b) / 2.0;
    for (f_int i = 1; i <= N; ++i) dwork[i - 1] = std::fabs(X(c, i, j) - S.med[j - 1]);
    S.mad[j - 1] = tovanfindq_(dwork, &nn, &hh, isub2);
    // The h-th smallest deviation is zero when h observations share the column's centre, which is
    // an exact fit; it also could not serve as a divisor.
    if (S.mad[j - 1] < S.eps) {
      // Only the columns before j have been standardised so far, so they are undone one by one;
      // restore_x() would do nothing yet, and later would convert all columns.
      for (f_int q = 1; q < j; ++q)
        for (f_int i = 1; i <= N; ++i) X(c, i, q) = X(c, i, q) * S.mad[q - 1] + S.med[q - 1];
      // Coordinate exact fit through p + 1 observations at the column's centre.
      moments(c, true, isub2, P + 1);
      if (!hyperplane(c, S.cov)) return;
      // Looks for the eigenvector lying exactly along coordinate j and uses it as the normal; if
      // none has a 1 there, the one for the smallest eigenvalue stays.
      if (S.eig_z[j - 1] != 1.0)
        for (f_int col = 2; col <= P; ++col)
          if (S.eig_z[(j - 1) + (col - 1) * P] == 1.0) {
            for (f_int r = 0; r < P; ++r) S.normal[r] = S.eig_z[r + (col - 1) * P];
            break;
          }
      f_int ldx = N, nv = P;
      tovandis_(x, S.normal, work1, &ldx, &nv, n, p, S.mean);
      summary(c, work1, 2);
      return;
    }
    for (f_int i = 1; i <= N; ++i) X(c, i, j) = (X(c, i, j) - S.med[j - 1]) / S.mad[j - 1];
  }
  c.standardised = true;
  // Search.
  Search search{c};
  // A false result means that the outputs and x were already dealt with by the exit that ended the
  // call.
  if (!search.stage(Stage::First)) return;
  if (S.part) {
    S.fine = 1;
    if (!search.stage(Stage::Merged)) return;
  }
  S.final_ = 1;
  search.recorded = false;
  if (!search.stage(Stage::Final)) return;
  if (!search.recorded) {  // nothing to refine: report failure, not stale state
    restore_x(c);
    *code = 4;
    *count = 0;
    return;
  }
  // Final estimates.
  for (f_int q = 0; q < H; ++q) sorted[q] = best[q];
  f_int hh = H;
  tovanishsort_(sorted, &hh);
  for (f_int j = 0; j < P; ++j) center[j] = S.bmeans[j] * S.mad[j] + S.med[j];
  // Undoing the scaling multiplies entry (i, j) by both scales, and so the determinant by every
  // squared scale: scales 2 and 3 multiply it by 4 * 9 = 36.
  for (f_int i = 0; i < P; ++i)
    for (f_int j = 0; j < P; ++j) mcdcov[i + j * P] = S.cova2[i + j * P] * S.mad[i] * S.mad[j];
  double prod = 1.0;
  for (f_int j = 0; j < P; ++j) prod *= S.mad[j] * S.mad[j];
  *det = S.object * prod;
  const double factor = S.medi2 / static_cast<double>(chimed(P));
  for (f_int q = 0; q < P * P; ++q) {
    adjcov[q] = mcdcov[q] * factor;
    // Multiplying the covariance by the factor divides its inverse, and hence each squared
    // distance, by it. cinv2 stays in standardised units.
    S.cinv2[q] *= 1.0 / factor;
  }
  const double cutoff = kChi2[P - 1];
  // x must still be standardised here, because bmeans and cinv2 are; it is restored only after the
  // weights are set.
  for (f_int i = 1; i <= N; ++i) {
    for (f_int j = 1; j <= P; ++j) S.rec[j - 1] = X(c, i, j);
    const double d = tovanmahad_(S.rec, p, S.bmeans, S.cinv2);
    wt[i - 1] = (d > cutoff || std::isnan(d)) ? 0 : 1;
  }
  restore_x(c);
}

void S_fastmcd(double *x, f_int *n, f_int *p, f_int *h, f_int *ntrial, double *mcdcov,
               double *center, f_int *best, double *det, f_int *wt, f_int *code, double *plane,
               f_int *count, double *adjcov, f_int *nmax) {
  {
    const s_arg_check check("S_fastmcd");
    const double nn = check.size(n, "n"), pp = check.size(p, "p");
    check(code, 1, "code");
    check(count, 1, "count");
    // more than 50 variables are refused by the routine's own code -2
    if (pp <= 50) {
      check(x, nn * pp, "x");
      check(best, check.size(h, "quan"), "best");
      check(ntrial, 1, "ntrial");
      check(mcdcov, pp * pp, "raw.cov");
      check(center, pp, "center");
      check(det, 1, "det");
      check(wt, nn, "wt");
      check(plane, 5 * pp, "plane");
      check(adjcov, pp * pp, "cov");
    }
  }
  // At least one element is requested, so the work vectors exist even when nmax is not positive
  // and the routine returns its own code.
  const long m = *nmax > 0 ? *nmax : 1;
  void *v[8];
  // Elements of 8 bytes let the same allocation serve for the integer and the double vectors.
  for (void *&q : v) q = S_alloc(m, 8, S_evaluator);
  tovanfastmcd_(x, n, p, h, ntrial, mcdcov, center, best, det, wt, code, plane, count, adjcov,
                nmax, static_cast<f_int *>(v[0]), static_cast<f_int *>(v[1]),
                static_cast<f_int *>(v[2]), static_cast<double *>(v[3]),
                static_cast<double *>(v[4]), static_cast<double *>(v[5]),
                static_cast<double *>(v[6]), static_cast<double *>(v[7]));
}

// Reads the plan left in the static state. A call with one variable, with h = n or with refused
// arguments does not set it, so the values are then those of an earlier search.
void fastmcd_last_plan(f_int *nrep, f_int *all, f_int *ngroup, f_int *mini, f_int *kstep) {
  *nrep = S.nrep;
  *all = S.all;
  *ngroup = S.ngroup;
  for (int g = 0; g < 5; ++g) mini[g] = S.mini[g];
  *kstep = S.kstep;
}
double fastmcd_chi2(f_int p) { return kChi2[p - 1]; }
double fastmcd_chimed(f_int p) { return chimed(p); }
double fastmcd_faclts(f_int k) { return kFaclts[k - 1]; }
