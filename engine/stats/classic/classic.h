/*
 * classic.h — the classic statistical routines that S code, the plotting
 * layer and the robust statistics reach by name: row and column summaries,
 * sampling, distances, clustering, spanning trees, splines and scaling,
 * quantiles and trimmed means, discrimination, scattered-data interpolation,
 * cumulative sums and string layout.
 *
 * Every routine takes its arguments by reference.  Counts, flags and integer
 * arrays are 64-bit words (s_int / f_int); the older routines work in single
 * precision, the .C routines and those whose names end in "8" in double.
 * The .C routines fail through Recover; the single-precision routines write
 * one "Error: ..." line on the error unit and abort the call with zzabt_.
 */
#ifndef VOREL_STATS_CLASSIC_CLASSIC_H
#define VOREL_STATS_CLASSIC_CLASSIC_H

#include "core/s_types.h"

// Incomplete types are enough here because the header handles these two only through pointers;
// code that reads their members needs the full definitions as well.
struct s_object;
struct s_evaluator;

/* ---- column and row sums (colsums.cpp) ---- */
S_EXPORT void S_colSums(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean);
// Counts and flags are non-const pointers like the data, so a call needs a variable for each of
// them; even a constant na_rm of 1 has to be stored first and passed by address.
S_EXPORT void S_colSums_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean,
                           s_int *na_rm);
// Input and result are both s_int here, so the totals come back as integers. There is no mean flag
// as in the double form, since a mean such as 5/2 would not fit an integer result.
S_EXPORT void S_colSums_long(s_int *nrow, s_int *ncol, s_int *x, s_int *result);
S_EXPORT void S_colSums_long_NA(s_int *nrow, s_int *ncol, s_int *x, s_int *result, s_int *na_rm);
S_EXPORT void S_colSS(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor);
S_EXPORT void S_colSS_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor,
                         s_int *na_rm);
// The weights bring their own count, separate from nrow, and both sit between x and result; the
// argument order therefore differs from S_colSums_NA from the fourth position on.
S_EXPORT void S_colSums_NA_weights(s_int *nrow, s_int *ncol, double *x, s_int *nweights,
                                   double *weights, double *result, s_int *mean, s_int *na_rm);
S_EXPORT void S_colSS_NA_weights(s_int *nrow, s_int *ncol, double *x, s_int *nweights,
                                 double *weights, double *result, s_int *divide, s_int *na_rm);
S_EXPORT void S_rowSums(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean);
S_EXPORT void S_rowSums_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *mean,
                           s_int *na_rm);
S_EXPORT void S_rowSums_long(s_int *nrow, s_int *ncol, s_int *x, s_int *result);
S_EXPORT void S_rowSums_long_NA(s_int *nrow, s_int *ncol, s_int *x, s_int *result, s_int *na_rm);
S_EXPORT void S_rowSS(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor);
S_EXPORT void S_rowSS_NA(s_int *nrow, s_int *ncol, double *x, double *result, s_int *divisor,
                         s_int *na_rm);
S_EXPORT void S_col_CHECK(s_int *nrow, double *column, double *result);
// A row needs both counts where a column needs only nrow: S stores matrices by column, so
// neighbours within a row lie nrow elements apart. With nrow 3 and ncol 3, the second row is at
// offsets 1, 4 and 7, while a column is one contiguous run.
S_EXPORT void S_row_CHECK(s_int *nrow, s_int *ncol, double *row_start, double *result);

/* ---- extremes, missing values, sortedness (extremes.cpp) ---- */
#define CLASSIC_EXTREMES(kind, T)                                                     \
  S_EXPORT void S_colMins_##kind(s_int *nrow, s_int *ncol, T *x, T *result);          \
  S_EXPORT void S_colMaxs_##kind(s_int *nrow, s_int *ncol, T *x, T *result);          \
  S_EXPORT void S_colRanges_##kind(s_int *nrow, s_int *ncol, T *x, T *result);        \
  S_EXPORT void S_rowMins_##kind(s_int *nrow, s_int *ncol, T *x, T *result);          \
  S_EXPORT void S_rowMaxs_##kind(s_int *nrow, s_int *ncol, T *x, T *result);          \
  S_EXPORT void S_rowRanges_##kind(s_int *nrow, s_int *ncol, T *x, T *result);
// Each use declares six routines, with the first argument pasted onto the name and the second used
// as element type of both x and result; this one yields S_colMins_double(s_int *, s_int *, double
// *, double *) and its five siblings. The macro body supplies the last semicolon, so none follows
// here. A new element type needs one more line before the #undef.
CLASSIC_EXTREMES(double, double)
CLASSIC_EXTREMES(single, float)
CLASSIC_EXTREMES(integer, s_int)
#undef CLASSIC_EXTREMES
S_EXPORT void S_anyMissing_DOUBLE(s_int *n, double *x);
S_EXPORT void S_anyMissing_REAL(s_int *n, float *x);
S_EXPORT void S_anyMissing_INT(s_int *n, s_int *x);
S_EXPORT void S_numberMissing_DOUBLE(s_int *n, double *x);
S_EXPORT void S_numberMissing_REAL(s_int *n, float *x);
S_EXPORT void S_numberMissing_INT(s_int *n, s_int *x);
// Unlike the typed variants above, this one receives the call, its arguments and the evaluator as
// engine objects and returns an object, so it cannot be called with a bare count and array.
S_EXPORT s_object *S_anyMissing(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT void S_notSorted(s_int *n, double *x, s_int *increasing, s_int *strictly, s_int *result);
S_EXPORT void S_notSorted_integer(s_int *n, s_int *x, s_int *increasing, s_int *strictly,
                                  s_int *result);
// The parameter types equal those of the integer form, so the compiler cannot notice when one is
// called in place of the other.
S_EXPORT void S_notSorted_logical(s_int *n, s_int *x, s_int *increasing, s_int *strictly,
                                  s_int *result);
S_EXPORT void S_notSorted_character(s_int *n, char **x, s_int *increasing, s_int *strictly,
                                    s_int *result);
S_EXPORT int less_than_ch(const char *a, const char *b);
S_EXPORT int less_equal_ch(const char *a, const char *b);

/* ---- permutations and sampling (sampling.cpp) ---- */
S_EXPORT void S_samp_permute(s_int *n, s_int *nsamples, s_int *x);
S_EXPORT void S_samp_perm_probs(s_int *size, s_int *n, s_int *use_prob, double *prob, s_int *full,
                                s_int *from_end, s_int *nsamples, s_int *result);
S_EXPORT void sampl1_(f_int *k, double *cum);
S_EXPORT void sampln_(f_int *size, double *population, f_int *flags);

/* ---- distances and centring (distances.cpp) ---- */
typedef double (*ddist_metric)(const double *, const f_int *, const double *, const f_int *,
                               const f_int *);
// Single-precision counterpart of ddist_metric. The two pointer types do not convert implicitly,
// which keeps a float metric from being handed to a routine that walks double data.
typedef float (*dist_metric)(const float *, const f_int *, const float *, const f_int *,
                             const f_int *);
S_EXPORT void ddistca_(double *x, f_int *n, f_int *p, double *result, f_int *method);
// The metric is a callback here, whereas ddistca_ selects its method by an integer. The functions
// ddiseuc_, ddisman_, ddismax_ and ddisbin_ below match ddist_metric exactly and can be passed by
// name; a new metric must keep the same const pointers to do so.
S_EXPORT void ddistan_(double *x, f_int *n, f_int *p, double *result, ddist_metric metric);
// Takes the float metrics diseuc_, disman_, dismax_ and disbin_ in the same way.
S_EXPORT void distan_(float *x, f_int *n, f_int *p, float *result, dist_metric metric);
S_EXPORT double ddiseuc_(const double *a, const f_int *sa, const double *b, const f_int *sb,
                         const f_int *p);
S_EXPORT double ddisman_(const double *a, const f_int *sa, const double *b, const f_int *sb,
                         const f_int *p);
S_EXPORT double ddismax_(const double *a, const f_int *sa, const double *b, const f_int *sb,
                         const f_int *p);
S_EXPORT double ddisbin_(const double *a, const f_int *sa, const double *b, const f_int *sb,
                         const f_int *p);
S_EXPORT float diseuc_(const float *a, const f_int *sa, const float *b, const f_int *sb,
                       const f_int *p);
S_EXPORT float disman_(const float *a, const f_int *sa, const float *b, const f_int *sb,
                       const f_int *p);
S_EXPORT float dismax_(const float *a, const f_int *sa, const float *b, const f_int *sb,
                       const f_int *p);
S_EXPORT float disbin_(const float *a, const f_int *sa, const float *b, const f_int *sb,
                       const f_int *p);
S_EXPORT void mahads_(double *x, f_int *p, double *centre, double *sinv, double *result);
S_EXPORT void covari_(double *x, f_int *n, f_int *p, double *cov, double *means, double *scale);
S_EXPORT void dev_(float *x, f_int *n, f_int *ldx, f_int *p, float *out, float *means);

/* ---- hierarchical clustering (hclust.cpp) ---- */
typedef void (*hc_update)(float *d, f_int *n, f_int *e, f_int *l, float *size);
// The update argument is a function pointer: hcmmim_, hcmmam_ and hcmavm_ below have exactly the
// hc_update signature. Changing a parameter there means changing the typedef and all three
// together. Sizes are float, not f_int, in both the callback and this routine.
S_EXPORT void hcp_(float *d, f_int *n, f_int *isdist, hc_update update, f_int *merge_lo,
                   f_int *merge_hi, float *height, float *size, float *rowmin);
S_EXPORT void hcmmim_(float *d, f_int *n, f_int *e, f_int *l, float *size);
S_EXPORT void hcmmam_(float *d, f_int *n, f_int *e, f_int *l, float *size);
S_EXPORT void hcmavm_(float *d, f_int *n, f_int *e, f_int *l, float *size);
S_EXPORT void tree_(f_int *merge_lo, f_int *merge_hi, float *height, f_int *n, f_int *order,
                    f_int *work);
S_EXPORT void treelv_(f_int *merge_a, f_int *merge_b, f_int *n, f_int *order, f_int *stack);
S_EXPORT void cutree_(f_int *merge_a, f_int *merge_b, float *height, f_int *n, f_int *k, float *h,
                      f_int *leaf_group, f_int *step_group, float *group_height, f_int *ngroups);
S_EXPORT void subtre_(f_int *merge_a, f_int *merge_b, float *height, f_int *order, f_int *n,
                      f_int *leaves, f_int *nleaves, f_int *subtree_a, f_int *subtree_b,
                      float *subtree_height, f_int *subtree_order, f_int *subtree_n,
                      f_int *work_leaf, f_int *work_step);

/* ---- minimum spanning tree (mstree.cpp) ---- */
S_EXPORT void mstree_(f_int *ndim, f_int *n, float *x, float *fwork, f_int *iwork, f_int *order,
                      float *xy);

/* ---- spline, scaling, correlation (spline.cpp, scaling.cpp, correlation.cpp) ---- */
S_EXPORT void spline_(float *x, float *y, f_int *n, float *diag, float *rhs, float *end,
                      f_int *periodic, float *xmin, float *xmax, f_int *nper, float *xout,
                      float *yout, f_int *nout);
S_EXPORT void addc_(float *d, f_int *n, float *c);
S_EXPORT void sclpro_(float *d, f_int *n, float *work, float *c);
S_EXPORT void corvar_(float *x, f_int *n, f_int *p, float *y, f_int *q, f_int *covariance,
                      float *result);
S_EXPORT void cormts_(float *x, f_int *n, f_int *p, float *y, f_int *q, float *trim,
                      float *result);
S_EXPORT float corssd_(float *u, float *v, f_int *n, float *trim, float *work);

/* ---- quantiles, trimmed means (quantiles.cpp, trimmed.cpp) ---- */
S_EXPORT void qantle_(float *x, f_int *n, float *q, float *p, f_int *np);
S_EXPORT float qnorms_(float *p);
S_EXPORT float trmean_(float *x, f_int *n, float *alpha);
S_EXPORT double trmean8_(double *x, f_int *n, double *alpha);
S_EXPORT double trmnu8_(double *x, f_int *n, double *alpha);
S_EXPORT float trvar_(float *x, f_int *n, float *alpha);
// rbiwt_ multiplies this result by ct to get its cut-off d. With ct 6 and a result of 0.5, d is 3:
// a residual of 1.5 gives u = 0.5 and weight 0.75 squared = 0.5625, and one beyond 3 gets weight
// 0. A result of 0 leaves weight 1 only for points with residual 0. The array is not const, and
// rbiwt_ rewrites all of w after the call, so it does not depend on the contents or order left
// there.
S_EXPORT float xmedu_(float *x, f_int *n);

/* ---- discrimination (discr.cpp) ---- */
S_EXPORT void discr_(float *x, f_int *n, f_int *p, f_int *gsize, f_int *g, float *v, float *coef,
                     float *sv);

/* ---- scattered-data interpolation (triangulation.cpp, interp.cpp) ---- */
S_EXPORT void idbvip_(f_int *md, f_int *ncp, f_int *ndp, float *xd, float *yd, float *zd,
                      f_int *nip, float *xi, float *yi, float *zi, f_int *iwk, float *wk);
S_EXPORT void idsfft_(f_int *md, f_int *ncp, f_int *ndp, float *xd, float *yd, float *zd,
                      f_int *nxi, f_int *nyi, float *xi, float *yi, float *zi, f_int *iwk,
                      float *wk, f_int *miss);
// Being directly inside a one-line extern "C", this is a declaration and not a definition, so
// exactly one source file must define the array, with the same 16 elements. It is writable and
// shared by the whole process, not kept per call or per thread.
extern "C" __attribute__((visibility("default"))) f_int idlc_[16];
extern "C" __attribute__((visibility("default"))) f_int idpi_;

/* ---- cumulative sums and string layout (cusum.cpp, string_layout.cpp) ---- */
S_EXPORT void cusum_(double *x, s_int *n, double *k, double *h_up, double *h_low, s_int *reset,
                     double *restart, s_int *start, s_int *alarm_up, s_int *alarm_low,
                     double *sum_up, double *sum_low);
// The extra pointer level on pieces and source lets the routine set the caller's own pointers, so
// pass the addresses of pointer variables, not of ready-made arrays.
S_EXPORT void S_string_break(char **strings, s_int *n, char ***pieces, s_int *count,
                             s_int **source);
S_EXPORT void S_string_bbox(char **strings, s_int *n, s_int *width, s_int *lines);

/* ---- shared: one error line on the error unit, then the engine error ---- */
#include <cstdint>
#include <cstring>
namespace vclassic {
/* Writes `line` on the error unit and ends the call with the engine error. */
[[noreturn]] void fail(const char *line);
/* The engine's NA patterns, written directly (double and single). */
inline void set_na(double *x) {
  // All exponent bits are set and the fraction is not zero, so this is a NaN: comparing with ==
  // fails even against itself, and telling NA from another NaN takes a look at the bits. Both
  // 32-bit halves are equal, so word order does not matter.
  const uint64_t b = 0x7fffffff7fffffffULL;
  // Copying the bytes avoids reading an integer through a double pointer, which the aliasing rules
  // forbid, and involves no arithmetic that could alter the pattern.
  std::memcpy(x, &b, sizeof b);
}
// The overload is picked by pointer type and writes four bytes, against eight for double.
inline void set_na(float *x) {
  // Also a NaN, but not the narrowed double pattern: casting a double NA to float generally gives
  // different fraction bits, so a single-precision NA has to be written through this overload.
  const uint32_t b = 0x7ff00001U;
  std::memcpy(x, &b, sizeof b);
}
// Gives the float NA as a value for use in expressions; f needs no initial value because set_na
// overwrites all its bytes.
inline float single_na() {
  float f;
  set_na(&f);
  return f;
}
}  // namespace vclassic

#endif
