/*
 * cluster.h — the compiled routines of cluster analysis: dissimilarities,
 * partitioning around medoids (also on samples of large data), fuzzy,
 * monothetic, agglomerative and divisive clustering, the minimum-volume
 * ellipsoid around a cluster and k-means.
 *
 * Every argument is passed by address; integers are 64-bit (f_int),
 * reals doubles; arrays are stored by columns.  The routines report
 * through result codes, never by printing.  Dissimilarities of n objects
 * are packed: with a leading zero (pair i < j at (j-1)(j-2)/2 + i + 1) for
 * medoids and hierarchies, by rows without a leading element for fuzzy
 * clustering.
 */
#ifndef VOREL_STATS_CLUSTER_CLUSTER_H
#define VOREL_STATS_CLUSTER_CLUSTER_H

#include "core/s_types.h"

/* ---- daisy.cpp ---- */
S_EXPORT f_int meet_(f_int *l, f_int *j);
S_EXPORT void dysta_(f_int *nn, f_int *p, double *x, double *dys, f_int *ndyst, f_int *jtmd,
                     double *valmd, f_int *jhalt);
S_EXPORT void dysta4_(f_int *nn, f_int *p, double *x, double *dys, f_int *ndyst, f_int *jtmd,
                      double *valmd, f_int *jhalt);
S_EXPORT void dysta2_(f_int *nsam, f_int *jpp, f_int *nsel, double *x, f_int *n, double *dys,
                      f_int *ndyst, f_int *jtmd, double *valmd, f_int *jhalt);
S_EXPORT void dysta3_(f_int *nn, f_int *p, double *x, double *dys, f_int *ndyst, f_int *jtmd,
                      double *valmd, f_int *jhalt);
S_EXPORT void daisy_(f_int *nn, f_int *jpp, double *x, double *valmd, f_int *jtmd,
                     const char *jdat, const char *vtype, f_int *ndyst, double *disv,
                     f_charlen ljdat, f_charlen lvtype);

/* ---- pam.cpp ---- */
S_EXPORT void pam_(f_int *nn, f_int *jpp, f_int *kk, double *x, double *dys, f_int *jdyss,
                   double *valmd, f_int *jtmd, f_int *ndyst, f_int *nsend, f_int *nrepr,
                   f_int *nelem, double *radus, double *damer, double *ttd, double *separ,
                   double *ttsyl, f_int *med, double *obj, f_int *ncluv, double *clusinf,
                   double *sylinf, f_int *nisol);

/* ---- clara.cpp ---- */
S_EXPORT void clara_(f_int *n, f_int *jpp, f_int *kk, double *x, f_int *nran, f_int *nsam,
                     double *dys, f_int *mdata, double *valmd, f_int *jtmd, f_int *ndyst,
                     f_int *nrepr, f_int *nsel, f_int *nbest, f_int *nr, f_int *nrx,
                     double *radus, double *ttd, double *ratt, double *ttbes, double *rdbes,
                     double *rabes, f_int *mtt, double *obj, double *avsyl, double *ttsyl,
                     double *sylinf, f_int *jstop, double *tmp1, double *tmp2, double *ntt,
                     f_int *nunfs, f_int *nnfs, f_int *nnbs, f_int *nsyl, f_int *nisol,
                     f_int *nsend);

/* ---- fanny.cpp ---- */
S_EXPORT void fanny_(f_int *nn, f_int *jpp, f_int *kk, double *x, double *dss, f_int *jdyss,
                     double *valmd, f_int *jtmd, f_int *ndyst, f_int *nsend, f_int *nelem,
                     f_int *negbr, double *syl, double *p, double *dp, double *pt, f_int *nfuzz,
                     double *esp, double *ef, double *dvec, double *ttsyl, double *eda,
                     double *edb, double *obj, f_int *ncluv, double *sylinf, double *eps);

/* ---- mona.cpp ---- */
S_EXPORT void mona_(f_int *nn, f_int *pp, char *x, f_int *jerr, f_int *nban, f_int *ner,
                    f_int *kwan, f_int *lava, f_int *jlack, f_charlen lx);
S_EXPORT f_int kab_(f_int *j);

/* ---- twins.cpp ---- */
S_EXPORT void twins_(f_int *nn, f_int *jpp, double *x, double *dys, double *dys2, f_int *jdyss,
                     double *valmd, f_int *jtmd, f_int *ndyst, f_int *jalg, f_int *method,
                     f_int *kwan, f_int *ner, double *ban, double *coef, f_int *merge);

/* ---- spannel.cpp ---- */
S_EXPORT void tovanclusterspannel_(f_int *ncas, f_int *ndep, double *dat, double *eps,
                                   double *dstopt, double *cov, double *varsum, double *varss,
                                   double *prob, double *work, f_int *ierr);
S_EXPORT void tovanclustersweep_(double *cov, f_int *nord, f_int *ixlo, f_int *nel,
                                 double *deter);

/* ---- kmns.cpp ---- */
S_EXPORT void kmns_(double *a, f_int *m, f_int *n, double *c, f_int *k, f_int *ic1, f_int *ic2,
                    f_int *nc, double *an1, double *an2, f_int *ncp, double *d, f_int *itran,
                    f_int *live, f_int *iter, double *wss, f_int *ifault);

#endif
