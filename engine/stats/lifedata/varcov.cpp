/*
 * varcov.cpp — score, observed information and covariance matrix of a
 * parametric censored-data fit, with the checks that classify the result
 * (varcov_, dinsss_, verrck_, deign_).  The parameters are the scaled
 * coefficients and σ itself.  The information matrix is inverted by
 * Gauss-Jordan elimination with complete pivoting; its conditioning is
 * judged from the eigenvalues found by cyclic Jacobi rotations.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "stats/lifedata/lifedata.h"

// Accumulates weighted first and second derivatives over the observations into the score and a
// lower triangle G, then inverts the part of G belonging to free parameters (lfix zero) and
// scatters the inverse into V. dinsss_ does the inversion by calling dpivot_ once per pivot;
// verrck_ runs last, because it folds the inversion's result in *iervcv into the final code, using
// eigenvalues from deign_. Matrices are stored by columns with an explicit leading dimension, and
// the last parameter is σ.
S_EXPORT void varcov_(double *xnew, float *y, float *codes, float *weights, f_int *nty, float *ty,
                      float *tcodes, f_int *nrow, f_int *nter, f_int *ny, f_int *kdist,
                      double *gam, double *score, f_int *lfix, f_int *nparm, double *cq,
                      double *V, double *dwork, f_int *iwork, f_int *iervcv, f_int *kprint);
S_EXPORT void dinsss_(double *H, f_int *n, double *tol, f_int *npiv, f_int *perm1, f_int *perm2,
                      f_int *ld);
S_EXPORT void dpivot_(double *H, f_int *n, f_int *k, f_int *ld);
S_EXPORT void verrck_(double *G, double *A, double *score, f_int *lfix, double *tol, f_int *nparm,
                      f_int *nfree, f_int *iervcv);
S_EXPORT void deign_(double *A, double *Vec, f_int *n, double *tol, f_int *ld);

// One elimination step on pivot k (rows 1..n, columns 1..n+1).
void dpivot_(double *H, f_int *n, f_int *k, f_int *ld) {
  const f_int N = *n, L = *ld, K = *k - 1;
  auto h = [&](f_int i, f_int j) -> double & { return H[i + j * L]; };
  // The pivot is copied first because the division turns h(K, K) into 1; the caller must supply a
  // nonzero one.
  const double piv = h(K, K);
  for (f_int j = 0; j <= N; ++j) h(K, j) /= piv;
  for (f_int i = 0; i < N; ++i) {
    if (i == K) continue;
    const double f = h(i, K);
    if (f == 0) continue;
    for (f_int j = 0; j <= N; ++j) h(i, j) -= f * h(K, j);
  }
}

// Inverts H in place, so H needs n+1 columns: the extra one is scratch for each step. perm1 and
// perm2 record row and column interchanges with 1-based entries, and npiv returns the number of
// pivots completed.
void dinsss_(double *H, f_int *n, double *, f_int *npiv, f_int *perm1, f_int *perm2, f_int *ld) {
  const f_int N = *n, L = *ld;
  auto h = [&](f_int i, f_int j) -> double & { return H[i + j * L]; };
  for (f_int i = 0; i < N; ++i) perm1[i] = perm2[i] = i + 1;
  double limit = 0;
  *npiv = N;
  for (f_int k = 0; k < N; ++k) {
    f_int pr = k, pc = k;  // the largest remaining element is the pivot
    double big = -1;
    for (f_int j = k; j < N; ++j)
      for (f_int i = k; i < N; ++i)
        if (std::fabs(h(i, j)) > big) big = std::fabs(h(i, j)), pr = i, pc = j;
    // Later pivots are judged relative to the first: if that is 4, elimination stops once nothing
    // larger than 4e-12 remains.
    if (k == 0) limit = 1e-12 * big;
    else if (big <= limit) {
      *npiv = k;
      return;
    }
    // Because big starts at -1 and comparisons with NaN fail, an all-NaN matrix ends here as well
    // as an all-zero one.
    if (k == 0 && big <= 0) {
      *npiv = 0;
      return;
    }
    if (pr != k) {
      // Whole rows are exchanged, since the columns left of k already hold parts of the inverse.
      for (f_int j = 0; j < N; ++j) std::swap(h(k, j), h(pr, j));
      std::swap(perm1[k], perm1[pr]);
    }
    if (pc != k) {
      for (f_int i = 0; i < N; ++i) std::swap(h(i, k), h(i, pc));
      std::swap(perm2[k], perm2[pc]);
    }
    for (f_int i = 0; i < N; ++i) h(i, N) = i == k ? 1 : 0;  // column n+1: the unit vector e_k
    f_int kk = k + 1;
    dpivot_(H, n, &kk, ld);
    // Column k has been reduced to a unit vector, so its place is reused for the inverse column.
    // For n = 1 and H = 4, the row (4, 1) becomes (1, 0.25) and 0.25 is stored.
    for (f_int i = 0; i < N; ++i) h(i, k) = h(i, N);
  }
  // Undo the interchanges: inverse of P1·H·P2 is P2ᵀ·H⁻¹·P1ᵀ.
  std::vector<double> T((size_t)N * N);
  // T is needed because writing permuted entries straight into H would overwrite values not yet
  // read.
  for (f_int j = 0; j < N; ++j)
    for (f_int i = 0; i < N; ++i) T[(perm2[i] - 1) + (perm1[j] - 1) * N] = h(i, j);
  for (f_int j = 0; j < N; ++j)
    for (f_int i = 0; i < N; ++i) h(i, j) = T[i + j * N];
}

void deign_(double *A, double *Vec, f_int *n, double *, f_int *ld) {
  const f_int N = *n, L = *ld;
  auto a = [&](f_int i, f_int j) -> double & { return A[i + j * L]; };
  auto v = [&](f_int i, f_int j) -> double & { return Vec[i + j * L]; };
  for (f_int j = 0; j < N; ++j)
    for (f_int i = 0; i < N; ++i) v(i, j) = i == j ? 1 : 0;
  for (int sweep = 0; sweep < 30; ++sweep) {
    for (f_int l = 0; l < N; ++l)
      for (f_int m = l + 1; m < N; ++m) {
        // The negated test also skips NaN elements.
        if (!(std::fabs(a(l, m)) > 1e-12)) continue;
        const double t = (a(l, l) - a(m, m)) / (2 * a(l, m));
        const double sg = t >= 0 ? 1 : -1;
        // Adding the root with the sign of t avoids cancellation and gives |tp| >= 1, a rotation
        // of at most 45 degrees. For diagonal 2, 2 and off-diagonal 1, t = 0, tp = 1 and s = c =
        // 0.7071, which gives the eigenvalues 3 and 1.
        const double tp = t + sg * std::sqrt(t * t + 1);
        const double s = sg / std::sqrt(tp * tp + 1), c = tp * s;
        for (f_int k = 0; k < N; ++k) {  // A <- Rᵀ A R on rows and columns l, m
          const double akl = a(k, l), akm = a(k, m);
          a(k, l) = c * akl + s * akm;
          a(k, m) = -s * akl + c * akm;
        }
        // This pass must read the elements already changed by the column pass; together they keep
        // A symmetric.
        for (f_int k = 0; k < N; ++k) {
          const double alk = a(l, k), amk = a(m, k);
          a(l, k) = c * alk + s * amk;
          a(m, k) = -s * alk + c * amk;
        }
        for (f_int k = 0; k < N; ++k) {
          const double vkl = v(k, l), vkm = v(k, m);
          v(k, l) = c * vkl + s * vkm;
          v(k, m) = -s * vkl + c * vkm;
        }
      }
    double off = 0;
    for (f_int l = 0; l < N; ++l)
      for (f_int m = l + 1; m < N; ++m) off = std::max(off, std::fabs(a(l, m)));
    if (off <= 1e-12) break;
  }
  for (f_int i = 0; i < N; ++i) {  // decreasing order, with the vectors
    f_int b = i;
    for (f_int j = i + 1; j < N; ++j)
      if (a(j, j) > a(b, b)) b = j;
    if (b != i) {
      // Just the diagonal is exchanged, so afterwards A is useful for its eigenvalues alone.
      std::swap(a(i, i), a(b, b));
      for (f_int k = 0; k < N; ++k) std::swap(v(k, i), v(k, b));
    }
  }
}

void verrck_(double *G, double *A, double *score, f_int *lfix, double *tol, f_int *nparm,
             f_int *nfree, f_int *iervcv) {
  const f_int P = *nparm, F = *nfree;
  auto g = [&](f_int i, f_int j) -> double & { return G[i + j * P]; };
  // varcov_ fills G for column <= row only, so the upper half must be copied before the free block
  // is extracted.
  for (f_int j = 0; j < P; ++j)  // symmetrise G from its lower triangle
    for (f_int i = 0; i < j; ++i) g(i, j) = g(j, i);
  std::vector<f_int> fr;
  for (f_int k = 0; k < P; ++k)
    if (lfix[k] == 0) fr.push_back(k);
  const f_int ld = std::max<f_int>(F, 1);
  for (f_int b = 0; b < F; ++b)
    for (f_int a = 0; a < F; ++a) A[a + b * ld] = g(fr[a], fr[b]);
  std::vector<double> vec((size_t)ld * ld);
  f_int nf = F, L = ld;
  deign_(A, vec.data(), &nf, tol, &L);
  bool ill = true;  // an empty range counts as ill-conditioned
  if (F > 0) {
    const double lmax = A[0], lmin = A[(F - 1) + (F - 1) * ld];
    // The logarithms limit the eigenvalue ratio to about e^15, or 3.3e6: 1e4 against 1e-3 differ
    // by 16.1 and count as ill-conditioned. Negating the comparison makes a NaN ill-conditioned
    // too.
    ill = lmin < 1e-12 || !(std::log(lmax) - std::log(lmin) < 15);
  }
  // The code adds 1 for a free score component above 0.1, 2 for ill-conditioning and 4 if the
  // incoming code was positive. A largest score of 0.3 with good conditioning and an incoming 1
  // gives 5.
  double dmax = 0;
  for (f_int k : fr) dmax = std::max(dmax, std::fabs(score[k]));
  *iervcv = (dmax > 0.1 ? 1 : 0) + (ill ? 2 : 0) + (*iervcv > 0 ? 4 : 0);
}

void varcov_(double *xnew, float *y, float *codes, float *weights, f_int *nty, float *ty,
             float *tcodes, f_int *nrow, f_int *nter, f_int *ny, f_int *kdist, double *gam,
             double *score, f_int *lfix, f_int *nparm, double *cq, double *V, double *dwork,
             f_int *iwork, f_int *iervcv, f_int *) {
  const f_int P = *nparm, N = *nrow, NT = *nter, NY = *ny;
  // dwork holds a copy of gam (P values), then G (P by P), then H, whose P+1 rows and up to P+1
  // columns leave room for the scratch column of dinsss_.
  double *G = dwork + P, *H = dwork + P * (P + 1);
  auto g = [&](f_int i, f_int j) -> double & { return G[i + j * P]; };
  *iervcv = 0;
  for (f_int k = 0; k < P; ++k) score[k] = 0, dwork[k] = gam[k];
  for (f_int k = 0; k < P * P; ++k) G[k] = 0;
  const double sigma = gam[P - 1];
  // The standardised residuals divide by σ, so a tiny or negative one ends here with code 8, score
  // zeroed and V not written.
  if (sigma <= 1e-12) {
    *iervcv = 8;
    return;
  }
  std::vector<double> u(P);
  for (f_int i = 1; i <= N; ++i) {
    f_int code = ld_code(codes[i - 1]);
    if (code == 0) continue;
    if (code == 5) code = 1;  // exact, without the offset of the likelihood
    const double mu = dfxmu_(&i, xnew, nrow, nter, gam, nparm, cq, (double *)&sigma);
    double z1 = ((double)y[i - 1] - mu) / sigma, z2 = 0, t1 = 0, t2 = 0;
    z1 = ztran_(&z1, kdist);
    if (code == 4) {
      z2 = ((double)y[(i - 1) + (NY - 1) * N] - mu) / sigma;
      z2 = ztran_(&z2, kdist);
    }
    f_int tcode = 1;
    if (*nty > 0) {
      t1 = ((double)ty[i - 1] - mu) / sigma;
      t1 = ztran_(&t1, kdist);
      tcode = ld_code(tcodes[i - 1]);
      if (tcode == 4) {
        t2 = ((double)ty[(i - 1) + N] - mu) / sigma;
        t2 = ztran_(&t2, kdist);
      }
    }
    double d[5];
    derivt_(d, &code, &z1, &z2, nty, &tcode, &t1, &t2, kdist);
    const double w = weights[i - 1];
    for (f_int k = 0; k < P; ++k) u[k] = k < NT ? xnew[(i - 1) + k * N] : 1;
    for (f_int k = 0; k < P; ++k) {
      if (lfix[k] != 0) continue;
      score[k] += w * u[k] * (k < P - 1 ? d[0] : d[1]);
      for (f_int l = 0; l <= k; ++l) {
        if (lfix[l] != 0) continue;
        // Since l <= k, σ can enter only through row P-1: d[2] serves two coefficients, d[3] σ
        // with a coefficient, d[4] σ with itself.
        const double c = k < P - 1 ? d[2] : (l < P - 1 ? d[3] : d[4]);
        g(k, l) += w * u[k] * u[l] * c;
      }
    }
  }
  std::vector<f_int> fr;
  for (f_int k = 0; k < P; ++k)
    if (lfix[k] == 0) fr.push_back(k);
  const f_int F = (f_int)fr.size(), LH = P + 1;
  for (f_int k = 0; k < P; ++k) score[k] /= sigma;
  for (f_int k = 0; k < P * P; ++k) V[k] = 0;
  // With nothing free, verrck_ turns this 1 into 6: no score term, 2 for the empty range and 4 for
  // the incoming code.
  if (F == 0) {
    *iervcv = 1;
  } else {
    for (f_int b = 0; b < F; ++b)
      for (f_int a = 0; a < F; ++a) {
        // Larger index first, to read the filled triangle: with parameters 0 and 2 free, H(0, 1)
        // comes from g(2, 0).
        const f_int r = std::max(fr[a], fr[b]), c = std::min(fr[a], fr[b]);
        H[a + b * LH] = g(r, c) / (sigma * sigma);
      }
    f_int nf = F, npiv = 0, ld = LH;
    double tol = 1e-12;
    dinsss_(H, &nf, &tol, &npiv, iwork, iwork + P + 1, &ld);
    if (npiv < F) *iervcv = 1;
    // Rows and columns of fixed parameters keep the zeros set above.
    for (f_int b = 0; b < F; ++b)
      for (f_int a = 0; a < F; ++a) V[fr[a] + fr[b] * P] = H[a + b * LH];
  }
  std::vector<double> A((size_t)std::max<f_int>(F, 1) * std::max<f_int>(F, 1));
  double tol = 1e-12;
  f_int nf = F;
  // G is passed without the division by σ², which leaves the eigenvalue ratio unchanged but not
  // the absolute 1e-12 floor; score is already divided by σ.
  verrck_(G, A.data(), score, lfix, &tol, nparm, &nf, iervcv);
}
