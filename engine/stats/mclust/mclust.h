/*
 * mclust.h — model-based hierarchical clustering: the COMMON blocks shared
 * by the agglomeration driver (mclust_) and the per-model routines, and the
 * exported routine prototypes.
 *
 * Everything computes in single precision.  A run's state lives in the
 * caller's work array (member chains, record positions, pair table, scratch
 * at the heap floor, cluster records allocated downward from the end) and in
 * these blocks, one static structure per block, as a Fortran program keeps
 * its COMMON.  The blocks are refilled by every call and are not reentrant.
 * Positions in the work array are 1-based single-precision positions.
 */
#ifndef VOREL_STATS_MCLUST_MCLUST_H
#define VOREL_STATS_MCLUST_MCLUST_H

#include "core/s_types.h"

// pp is p·p and ptri is p(p + 1)/2, the size of one triangle with its diagonal: p = 3 gives 9 and
// 6. mclust_ stores both before its work-size test, but n and p only once that has passed.
struct mc_dimcmm { f_int n, p, pp, ptri; };
// mclust_ sets nclus to n - 1 after the first merge and counts down after the later ones. Model 6
// loops until 1 is left; the other models stop at 2 and make the last merge after a search with no
// update before it. For n = 5 both ways give four merges.
struct mc_countm { f_int nclus, top; };
// Outside model 6 floor is n² + 3n + 1: for n = 10 the chains and record positions fill 1 to 40,
// the pair table 41 to 130, and floor is 131. mclust_ wants p positions from there on, so p = 2
// needs lwork ≥ 132, else info is 1. top starts at lwork + 1, one past the end.
struct mc_wrkspc { f_int reclen, floor, top, spare; };
struct mc_mchcom { float small, big, cd, c; };
struct mc_logcom { float lsmall, lbig; };
// eta is the largest 10^-digits(j) · scale(j) over the columns, but at least small: three digits
// and a scale of 2 give 0.002. It is in scaled units, like the data after mc_prepare.
struct mc_etacom { float eta, leta; };
// mclust_ derives pen from the model and p: for p = 2, models 1 to 6 get 8, 6, 6, 4, 10 and 4. It
// sets plogp for model 1 only, and slga is 0 unless the model is 1 or 2.
struct mc_awecom { float pen, slga, plogp; };
// With noise tot starts at -2n(log n - logv + 1). Without it mclust_ starts tot at n·p·leta + 1
// for model 2, 0 for model 4 and leta for model 6, and leaves it alone for the rest.
struct mc_savcom { float tot, vol, next; };
// logv is the log of the product of the scaled column ranges: ranges 2 and 5 give log 10. mclust_
// sets it, and nclus, only in runs with noise.
struct mc_noicom { f_int nnoise, nclus; float logv; };
// i = 0 means that no pair was found. mclust_ also tests it after the first-step and update
// routines, so these must leave i non-zero on success.
struct mc_iupcom { f_int i, j, ni, nj, nij; };
struct mc_rupcom { float d, ti, tj, tij; };
// A positive code stops the run and becomes info. Code 4, for a missing pair, is set only while
// the code is 0, so it cannot hide an earlier error.
struct mc_msgcom { f_int code; };
// Relocation: limits (proposals, accepted moves, rejections in a row); sum
// of the log shapes and p(1 - log p); scratch positions of the routines.
struct mc_maxcom { f_int props, moves, rejects; };
struct mc_concom { float slga, plogp; };
struct mc_loccom { f_int mean, vec, mat, sv1, sv2; };

extern "C" {
extern mc_dimcmm dimcmm_;
extern mc_countm countm_;
extern mc_wrkspc wrkspc_;
// Must be filled before mc_prepare runs, which reads small and big.
extern mc_mchcom mchcom_;
extern mc_logcom logcom_;
// Must be filled before savcom_, whose start values for models 2 and 6 use leta.
extern mc_etacom etacom_;
extern mc_awecom awecom_;
extern mc_savcom savcom_;
extern mc_noicom noicom_;
extern mc_iupcom iupcom_;
extern mc_rupcom rupcom_;
extern mc_msgcom msgcom_;
extern mc_maxcom maxcom_;
extern mc_concom concom_;
extern mc_loccom loccom_;
}

/* Driver. */
S_EXPORT void mclust_(float *x, f_int *ldx, f_int *n, f_int *p, f_int *digits, float *scale,
                      float *shape, f_int *model, f_int *noise, float *work, f_int *lwork,
                      f_int *info, f_int *nmerge, f_int *pairs, float *crit, float *c,
                      float *small, float *big, f_int *d);

/* Shared routines. */
S_EXPORT f_int ijh_(f_int *i, f_int *j);
S_EXPORT void t1_(float *x, f_int *ldx, f_int *k, f_int *chain, float *trace, float *mean,
                  float *v, f_int *flag);
S_EXPORT void w1_(float *x, f_int *ldx, f_int *k, f_int *chain, float *trace, float *wp,
                  float *mean, float *v, f_int *flag);
S_EXPORT void w2_(float *x, f_int *ldx, f_int *k, f_int *chain, float *trace, float *w,
                  f_int *ldw, float *mean, float *v, f_int *flag);
S_EXPORT void w12_(float *trace, float *w, f_int *ldw, float *wp, f_int *flag);
S_EXPORT void sngval_(float *a, f_int *lda, f_int *p, float *s, float *e, float *work,
                      f_int *info);
// Runs without noise search through mc_search_bounded instead, which has to pick the same pairs
// with the same tie draws; a changed selection rule must change in both.
S_EXPORT void nxt_(float *x, f_int *ldx, f_int *recpos, float *pairs);
S_EXPORT void lmp_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work,
                   f_int *posi, f_int *posj, f_int *posm);

/* Model 1: fixed shape, free volume. */
S_EXPORT void fst1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                    float *pairs, float *work, f_int *noise);
// crit receives increments, which mclust_ sums from the last step backward: 1, 2, 3 become 6, 5,
// 3.
S_EXPORT void lmp1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                    float *work, f_int *nmerge, f_int *mpairs, float *crit);
// mc_lazy is set during these runs, so entries of the pair table may still be unvalued when the
// update meets them.
S_EXPORT void upd1_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                    float *pairs, float *work);
S_EXPORT void lmp1n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                     float *work, f_int *nmerge, f_int *mpairs, float *crit);
S_EXPORT void upd1n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                     float *pairs, float *work);
// Code 7 with noise is run as model 1 and so searches here; codes 8 to 11 set the caller's noise
// to 0 instead.
S_EXPORT void nxt1n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs,
                     float *work);

/* Model 2: fixed shape, equal volume. */
S_EXPORT void fst2_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                    float *pairs, float *work, f_int *noise);
// Records take 2p + 6 positions here, against 2p + 4 in models 1, 3, 4 and 5.
S_EXPORT void lmp2_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                    float *work, f_int *nmerge, f_int *mpairs, float *crit);
S_EXPORT void upd2_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                    float *pairs, float *work);
S_EXPORT void lmp2n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                     float *work, f_int *nmerge, f_int *mpairs, float *crit);
S_EXPORT void upd2n_(float *x, f_int *ldx, float *shape, f_int *recpos, f_int *chain,
                     float *pairs, float *work);
S_EXPORT void nxt2n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs,
                     float *work);

/* Models 3 (spherical, free volume), 4 (spherical, equal volume) and 5
   (unconstrained). */
#define MC_MODEL_DECL(k)                                                                      \
  S_EXPORT void fst##k##_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs,   \
                          float *work, f_int *noise);                                        \
  S_EXPORT void lmp##k##_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work,    \
                          f_int *nmerge, f_int *mpairs, float *crit);                        \
  S_EXPORT void lmp##k##n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work,   \
                           f_int *nmerge, f_int *mpairs, float *crit);                       \
  S_EXPORT void upd##k##_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs,   \
                          float *work);                                                      \
  S_EXPORT void upd##k##n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs,  \
                           float *work);                                                     \
  S_EXPORT void nxt##k##n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *pairs,  \
                           float *work);
// Except for the searches, these lists lack the shape vector, so the driver wraps them to fit
// ModelOps; a changed list must change there too.
MC_MODEL_DECL(3)
MC_MODEL_DECL(4)
MC_MODEL_DECL(5)
#undef MC_MODEL_DECL

/* Model 6: one common covariance; the pooled scatter matrix replaces the
   pair table and the update is also the search. */
S_EXPORT void fst6_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *work,
                    f_int *noise);
// tpool is the p(p + 1)/2 positions after the first 4n of work, zeroed by mclust_ before the run.
S_EXPORT void lmp6_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool,
                    float *work, f_int *nmerge, f_int *mpairs, float *crit);
S_EXPORT void lmp6n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool,
                     float *work, f_int *nmerge, f_int *mpairs, float *crit);
// No separate search follows, so this must leave the next pair in iupcom_ for the merge.
S_EXPORT void upd6_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool,
                    float *work);
S_EXPORT void upd6n_(float *x, f_int *ldx, f_int *recpos, f_int *chain, float *tpool,
                     float *work);

/* Linkages, codes 7 to 11. */
S_EXPORT void fst7_(float *x, f_int *ldx, f_int *recpos, float *pairs, float *work);
// There is no crit here; mclust_ fills it with zeros after a successful run.
S_EXPORT void lmp7_(float *x, f_int *ldx, f_int *recpos, float *work, f_int *nmerge,
                    f_int *mpairs);
// code is the linkage, 7 to 11, which the driver keeps in a static variable.
S_EXPORT void upd7_(float *x, f_int *ldx, f_int *recpos, float *pairs, float *work,
                    f_int *code);

/* Relocation of a classification. */
S_EXPORT void mreloc_(float *x, f_int *ldx, f_int *n, f_int *p, f_int *digits, float *scale,
                      float *shape, f_int *model, f_int *noise, f_int *cls, f_int *m,
                      float *work, f_int *lwork, f_int *info, float *c, float *small,
                      float *big, f_int *d);
S_EXPORT void inmap_(f_int *g, f_int *cls, f_int *labels);
#define MC_RLC_SHAPE_DECL(name)                                                               \
  S_EXPORT void name(float *x, f_int *ldx, float *shape, f_int *g, f_int *cls, f_int *labels, \
                     f_int *count, f_int *first, f_int *chain, float *tot0, float *tot,       \
                     f_int *counter, float *sums, f_int *ldsum, float *terms, float *work);
// The same list as above without shape. Both macros end in their own semicolon, so their uses
// carry none.
#define MC_RLC_DECL(name)                                                                     \
  S_EXPORT void name(float *x, f_int *ldx, f_int *g, f_int *cls, f_int *labels, f_int *count, \
                     f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter,     \
                     float *sums, f_int *ldsum, float *terms, float *work);
MC_RLC_SHAPE_DECL(rlc1_)
MC_RLC_SHAPE_DECL(rlc1n_)
MC_RLC_SHAPE_DECL(rlc2_)
MC_RLC_DECL(rlc3_)
MC_RLC_DECL(rlc3n_)
MC_RLC_DECL(rlc4_)
MC_RLC_DECL(rlc4n_)
MC_RLC_DECL(rlc5_)
MC_RLC_DECL(rlc5n_)
#undef MC_RLC_SHAPE_DECL
#undef MC_RLC_DECL
S_EXPORT void rlc2n_(float *x, f_int *ldx, float *shape, f_int *g, f_int *cls, f_int *labels,
                     f_int *count, f_int *first, f_int *chain, float *tot0, float *tot,
                     f_int *counter, float *sums, f_int *ldsum, float *terms, float *vols,
                     float *work);
// wp and ldw take the place of terms, so model 6 cannot use the macros.
S_EXPORT void rlc6_(float *x, f_int *ldx, f_int *g, f_int *cls, f_int *labels, f_int *count,
                    f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter,
                    float *sums, f_int *ldsum, float *wp, f_int *ldw, float *work);
S_EXPORT void rlc6n_(float *x, f_int *ldx, f_int *g, f_int *cls, f_int *labels, f_int *count,
                     f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter,
                     float *sums, f_int *ldsum, float *wp, f_int *ldw, float *work);

/* Merge tree and classifications. */
S_EXPORT void mtree_(f_int *n, f_int *tree, f_int *order, f_int *last);
S_EXPORT void mclass_(f_int *n, f_int *g, f_int *h, f_int *tree, f_int *labels, f_int *cls);

/* Debug-build check of the record heap's invariants. */
void mc_check_heap(const f_int *recpos);

#endif
