/*
 * kraterkmeans.cpp - the k-means scoring model: cluster centres in scaled
 * units, one scale factor per column and the cluster sizes.  A row goes to
 * the nearest centre in squared distance of its scaled values; ties go to
 * the lower-numbered cluster; clusters are numbered from 1.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <stdlib.h>
#include <string.h>

KraterResult KraterKMeansClusterModel_create(KraterObject* out, const KraterObject* md, int64_t k, int64_t n,
                                             const double* centres, const double* scales, const int64_t* sizes) {
  if (out == NULL || k <= 0 || n <= 0 || md == NULL) return 2;
  KraterResult r = KraterList_add(out, md, "metaData");
  if (r == 1) r = krater_addMatrix(out, k, n, centres, "dmCenter");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_DOUBLE, n, scales, "dvScale");
  if (r == 1) r = krater_addNamedVector(out, KRATER_MODE_LONG, k, sizes, "lvSize");
  if (r == 1) out->mode = KRATER_MODE_NAMEDLIST;
  return r;
}

int64_t KraterKMeansClusterModel_isValid(const KraterObject* model) {
  if (!KraterList_isValid(model) || model->length <= 3) return 0;
  const KraterObject* c = krater_element(model, 1);
  if (!KraterList_isValid(krater_element(model, 0)) || !KraterDoubleMatrix_isValid(c) ||
      !KraterVector_isDouble(krater_element(model, 2)) || !KraterVector_isLong(krater_element(model, 3)))
    return 0;
  return krater_ncol(c) == krater_element(model, 2)->length && krater_nrow(c) == krater_element(model, 3)->length;
}

KraterResult KraterKMeansClusterModel_print(const KraterObject* model) {
  if (!KraterKMeansClusterModel_isValid(model)) {
    krater_dumpLocation(__FILE__, __LINE__);
    Krater_error("Invalid pModel\n");
    return 2;
  }
  static const char* const titles[4] = {"Meta Data:", "Cluster Centers:", "Column Scaling Factor:", "Cluster sizes:"};
  for (int i = 0; i < 4; ++i)
    if (krater_printTitled(titles[i], krater_element(model, i)) != 1) return 2;
  return 1;
}

#define KMEANS_BLOCK 256 /* rows scored together, so their distances stay in the first-level cache */

/* dj[i] += (v[i] - cj)^2 for the rows of a block. */
static inline void kmeans_addSquares(double* KRATER_RESTRICT dj, const double* KRATER_RESTRICT v, double cj,
                                     int64_t nb) {
  int64_t i;
  if (nb == KMEANS_BLOCK) {
    for (i = 0; i < KMEANS_BLOCK; ++i) {
      double e = v[i] - cj;
      dj[i] += e * e;
    }
  } else {
    for (i = 0; i < nb; ++i) {
      double e = v[i] - cj;
      dj[i] += e * e;
    }
  }
}

/* xs[i] = x[i] / s for the rows of a block. */
static inline void kmeans_scale(double* KRATER_RESTRICT xs, const double* KRATER_RESTRICT x, double s, int64_t nb) {
  int64_t i;
  if (nb == KMEANS_BLOCK)
    for (i = 0; i < KMEANS_BLOCK; ++i) xs[i] = x[i] / s;
  else
    for (i = 0; i < nb; ++i) xs[i] = x[i] / s;
}

/* The squared distances of rows [i0, i0 + nb) to the k centres, centre j's
   at dist + j * KMEANS_BLOCK: each row's distance sums its columns in
   order, of the column divided by its scale (a scale of 1 leaves the value
   as it is).  A full block runs loops of a fixed length, which the
   compiler turns into vector code. */
static KRATER_KERNEL void kmeans_distances(const double* const* col, int64_t i0, int64_t nb, int64_t p, int64_t k,
                                           const double* c, const double* scale, double* KRATER_RESTRICT xs,
                                           double* KRATER_RESTRICT dist) {
  int64_t j, l;
  for (j = 0; j < k * KMEANS_BLOCK; ++j) dist[j] = 0.0;
  for (l = 0; l < p; ++l) {
    const double* x = col[l] + i0;
    const double s = scale[l];
    const double* v = x;
    if (s != 1.0) {
      kmeans_scale(xs, x, s, nb);
      v = xs;
    }
    for (j = 0; j < k; ++j) kmeans_addSquares(dist + j * KMEANS_BLOCK, v, c[j + l * k], nb);
  }
}

KraterResult KraterKMeansClusterModel_predict(KraterObject* out, const KraterObject* d, const KraterObject* inputMd,
                                              const KraterObject* model) {
  static const char* const names[1] = {"PREDICT.membership"};
  KraterObject X;
  KraterColumns cols;
  KraterResult r = krater_predictInput(&X, &cols, out, d, inputMd, model, KraterKMeansClusterModel_isValid(model), 1);
  if (r != 1) return r;
  const KraterObject* centre = krater_element(model, 1);
  const double* c = krater_matrixData(centre);
  const double* scale = (const double*)krater_element(model, 2)->data;
  int64_t k = krater_nrow(centre), n = krater_ncol(centre), p = cols.p, nrow = cols.nrow;
  double* dist = (double*)malloc((size_t)(k + 1) * KMEANS_BLOCK * sizeof(double));
  if (p > n) r = 2;
  else if (dist == NULL || krater_outputDataSet(out, nrow, 1, KRATER_MODE_LONG, names) != 1) r = 0;
  if (r == 1) {
    int64_t* member = (int64_t*)krater_columnData(out, 0);
    double* xs = dist + k * KMEANS_BLOCK;
    for (int64_t i0 = 0; i0 < nrow; i0 += KMEANS_BLOCK) {
      int64_t nb = nrow - i0 < KMEANS_BLOCK ? nrow - i0 : KMEANS_BLOCK;
      kmeans_distances(cols.col, i0, nb, p, k, c, scale, xs, dist);
      /* The nearest centre; ties go to the lower-numbered one. */
      for (int64_t i = 0; i < nb; ++i) {
        int64_t best = 0;
        for (int64_t j = 1; j < k; ++j)
          if (dist[j * KMEANS_BLOCK + i] < dist[best * KMEANS_BLOCK + i]) best = j;
        member[i0 + i] = best + 1;
      }
    }
  }
  free(dist);
  krater_columnsClose(&cols);
  KraterObject_destroy(&X);
  return r;
}

KraterResult KraterKMeansClusterModel_destroy(KraterObject* model) {
  return KraterObject_destroy(model);
}
