/*
 * mclust_linkage.cpp — the classical linkages of the agglomeration driver
 * (codes 7 to 11): pair values start as half squared Euclidean distances
 * and after each merge the values between the union and every other
 * cluster follow a Lance-Williams update chosen by the code.  A record
 * holds only the cluster's size; the member chains are not used.
 */
#include <cmath>

#include "stats/mclust/mclust_internal.h"

// Half squared distances of all pairs of observations and the first pair.
void fst7_(float *x, f_int *ldx, f_int *recpos, float *pairs, float *work) {
  const f_int n = dimcmm_.n, p = dimcmm_.p, ld = *ldx;
  float *v = work + wrkspc_.floor - 1;
  for (f_int i = 0; i < n; ++i) recpos[i] = 1;
  float best = mchcom_.big;
  f_int bi = 0, bj = 0, pos = 0;
  for (f_int i = 2; i <= n; ++i) {
    for (f_int j = 1; j < i; ++j) {
      float d = 0;
      for (f_int a = 0; a < p; ++a) {
        v[a] = x[i - 1 + a * ld] - x[j - 1 + a * ld];
        d += v[a] * v[a];
      }
      d *= 0.5f;
      pairs[pos++] = d;
      if (mc_better(d, best)) {
        best = d;
        bi = i;
        bj = j;
      }
    }
  }
  iupcom_.i = bi;
  iupcom_.j = bj;
  rupcom_.d = best;
  if (bi == countm_.top) {
    countm_.top = bi - 1;
    wrkspc_.floor -= bi - 1;
  }
}

// Merge of I into J: sizes in the records, the merged size and pair.
void lmp7_(float *, f_int *, f_int *recpos, float *work, f_int *nmerge, f_int *mpairs) {
  const f_int I = iupcom_.i, J = iupcom_.j;
  f_int ni = 1, nj = 1;
  if (recpos[J - 1] == 1) {
    if (recpos[I - 1] == 1) {
      if (wrkspc_.spare != 0) {
        recpos[J - 1] = wrkspc_.spare;
        wrkspc_.spare = 0;
      } else {
        wrkspc_.top -= 2;
        recpos[J - 1] = wrkspc_.top;
        if (wrkspc_.top < wrkspc_.floor) {
          msgcom_.code = 1;
          return;
        }
      }
    } else {
      recpos[J - 1] = recpos[I - 1];
      ni = static_cast<f_int>(work[recpos[I - 1] - 1]);
    }
    recpos[I - 1] = 0;
  } else {
    nj = static_cast<f_int>(work[recpos[J - 1] - 1]);
    if (recpos[I - 1] == 1) {
      recpos[I - 1] = 0;
    } else {
      ni = static_cast<f_int>(work[recpos[I - 1] - 1]);
      if (recpos[I - 1] == wrkspc_.top) {
        wrkspc_.top += 2;
        recpos[I - 1] = 0;
      } else {
        recpos[I - 1] = -recpos[I - 1];
      }
    }
  }
  iupcom_.ni = ni;
  iupcom_.nj = nj;
  iupcom_.nij = ni + nj;
  work[recpos[J - 1] - 1] = static_cast<float>(ni + nj);
  const f_int s = dimcmm_.n - countm_.nclus + 1;
  nmerge[s - 1] = ni + nj;
  mpairs[2 * (s - 1)] = J;
  mpairs[2 * (s - 1) + 1] = I;
}

// Lance-Williams update of d(k, J) for every active k.
void upd7_(float *, f_int *, f_int *recpos, float *pairs, float *, f_int *code) {
  if (countm_.nclus == 2) return;
  const f_int I = iupcom_.i, J = iupcom_.j;
  const float nij = static_cast<float>(iupcom_.nij);
  const float ri = static_cast<float>(iupcom_.ni) / nij, rj = static_cast<float>(iupcom_.nj) / nij;
  const float dij = rupcom_.d;
  for (f_int k = 1; k <= countm_.top; ++k) {
    mc_prefetch_pairs(pairs, k + 64, I, J);
    if (k == J || recpos[k - 1] <= 0) continue;
    const float dki = pairs[mc_pair(k, I) - 1];
    float &dkj = pairs[mc_pair(k, J) - 1];
    float nd = 0;
    switch (*code) {
      case 7:
        nd = ri * dki + rj * dkj + ri * rj * dij;
        break;
      case 8:
        nd = (dki + dkj) / 2;
        break;
      case 9:
        nd = ri * dki + rj * dkj;
        break;
      case 10:
        nd = (dki + dkj) / 2 + std::fabs(dki - dkj) / 2;
        break;
      default:
        nd = (dki + dkj) / 2 - std::fabs(dki - dkj) / 2;
        break;
    }
    dkj = nd;
  }
}
