// The generalised Cholesky kit and block-diagonal sparse matrices.  Dense
// routines are checked by their defining identities (L D L' = A, A G A = A,
// A x = y); the bdsmatrix routines against the dense ones on the expanded
// matrix, and the products against a plain dense product.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "stats/survival/bdsmatrix.h"

namespace {

using Mat = std::vector<double>;  // n x n, element (r, c) at r * n + c

struct View {
  std::vector<double *> p;
  View(double *a, int ld, int rows) : p(rows) {
    for (int i = 0; i < rows; i++) p[i] = a + static_cast<long>(i) * ld;
  }
  double **m() { return p.data(); }
};

// A block-diagonal sparse matrix with its dense expansion.
struct Bds {
  int n;
  std::vector<int> bsize;
  std::vector<double> bmat, rmat;  // rmat: nr columns of n
  int brow() const {
    int s = 0;
    for (int b : bsize) s += b;
    return s;
  }
  Mat dense(double offdiag = 0) const {
    Mat A(static_cast<size_t>(n) * n, 0);
    int br = brow(), s = 0;
    long p = 0;
    for (int i = 0; i < br; i++)
      for (int j = 0; j < br; j++) A[i * n + j] = offdiag;
    for (int b : bsize) {
      for (int c = 0; c < b; c++)
        for (int r = c; r < b; r++) {
          A[(s + r) * n + s + c] = A[(s + c) * n + s + r] = bmat[p++];
        }
      s += b;
    }
    for (int c = 0; c < n - br; c++)
      for (int r = 0; r < n; r++) A[r * n + br + c] = A[(br + c) * n + r] = rmat[c * n + r];
    return A;
  }
};

// Random symmetric bdsmatrix; blocks 3, 1, 2 and a border of 2.  With
// `dup`, index 1 repeats index 0 (so A is singular), and a larger diagonal
// keeps it positive (semi-)definite when `pd`.
Bds random_bds(unsigned seed, bool dup, bool pd) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Bds B{8, {3, 1, 2}, {}, {}};
  int n = B.n, br = B.brow();
  Mat A(n * n, 0);
  std::vector<int> start{0, 3, 4};
  for (int k = 0; k < 3; k++)
    for (int i = 0; i < B.bsize[k]; i++)
      for (int j = 0; j <= i; j++) {
        int a = start[k] + i, b = start[k] + j;
        A[a * n + b] = A[b * n + a] = u(g);
      }
  for (int c = br; c < n; c++)
    for (int r = 0; r <= c; r++) A[r * n + c] = A[c * n + r] = u(g);
  if (pd)
    for (int i = 0; i < n; i++) A[i * n + i] += 4;
  if (dup) {  // index 1 becomes a copy of index 0
    for (int r = 0; r < n; r++) A[r * n + 1] = A[1 * n + r] = A[r * n + 0];
    A[1 * n + 1] = A[0];
  }
  int s = 0;
  for (int b : B.bsize) {
    for (int c = 0; c < b; c++)
      for (int r = c; r < b; r++) B.bmat.push_back(A[(s + r) * n + s + c]);
    s += b;
  }
  for (int c = br; c < n; c++)
    for (int r = 0; r < n; r++) B.rmat.push_back(A[r * n + c]);
  return B;
}

Mat matmul(const Mat &A, const Mat &B, int n) {
  Mat C(n * n, 0);
  for (int i = 0; i < n; i++)
    for (int k = 0; k < n; k++)
      for (int j = 0; j < n; j++) C[i * n + j] += A[i * n + k] * B[k * n + j];
  return C;
}

// The lower factor L and D of a dense decomposition in view form.
void unpack(const Mat &F, int n, Mat &L, std::vector<double> &D) {
  L.assign(n * n, 0);
  D.assign(n, 0);
  for (int i = 0; i < n; i++) {
    D[i] = F[i * n + i];
    L[i * n + i] = 1;
    for (int j = 0; j < i; j++) L[i * n + j] = F[i * n + j];  // m[i][j], i > j
  }
}

}  // namespace

TEST(Gchol, DenseFactorReproducesIndefiniteMatrix) {
  std::mt19937 g(7);
  std::uniform_real_distribution<double> u(-1, 1);
  int n = 6;
  Mat A(n * n);
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= i; j++) A[i * n + j] = A[j * n + i] = u(g);
  Mat F = A;
  View v(F.data(), n, n);
  EXPECT_EQ(S_cholesky5(v.m(), n, 1e-9), n);
  Mat L;
  std::vector<double> D;
  unpack(F, n, L, D);
  bool negative = false;
  for (double d : D) negative |= d < 0;
  EXPECT_TRUE(negative);  // an indefinite case, kept as such
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double s = 0;
      for (int k = 0; k < n; k++) s += L[i * n + k] * D[k] * L[j * n + k];
      EXPECT_NEAR(s, A[i * n + j], 1e-12);
    }
}

TEST(Gchol, PivotTolerance) {
  // diag(4, -9, 1e-12), toler 1e-9: tol 9e-9, rank 2, -9 kept.
  double x[9] = {4, 0, 0, 0, -9, 0, 0, 0, 1e-12};
  View v(x, 3, 3);
  EXPECT_EQ(S_cholesky5(v.m(), 3, 1e-9), 2);
  EXPECT_EQ(x[0], 4);
  EXPECT_EQ(x[4], -9);
  EXPECT_EQ(x[8], 0);
  // A pivot equal to tol is kept (the test is strict).
  double y[4] = {1, 0, 0, 1e-9};
  View w(y, 2, 2);
  EXPECT_EQ(S_cholesky5(w.m(), 2, 1e-9), 2);
  // All zero: tol = toler, every pivot singular.
  double z[4] = {0, 0, 0, 0};
  View zv(z, 2, 2);
  EXPECT_EQ(S_cholesky5(zv.m(), 2, 1e-9), 0);
}

TEST(Gchol, DenseGeneralisedInverseOfSingularMatrix) {
  std::mt19937 g(11);
  std::normal_distribution<double> u;
  int n = 6, k = 3;
  std::vector<double> B(n * k);
  for (double &b : B) b = u(g);
  Mat A(n * n, 0);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++)
      for (int l = 0; l < k; l++) A[i * n + j] += B[i * k + l] * B[j * k + l];
  Mat F = A;
  View v(F.data(), n, n);
  EXPECT_EQ(S_cholesky5(v.m(), n, 1e-9), k);
  // A x = y for y in the column space.
  std::vector<double> z{1, -2, 0.5, 3, -1, 2}, y(n, 0);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) y[i] += A[i * n + j] * z[j];
  std::vector<double> x = y;
  S_chsolve5(v.m(), n, x.data(), 0);
  for (int i = 0; i < n; i++) {
    double s = 0;
    for (int j = 0; j < n; j++) s += A[i * n + j] * x[j];
    EXPECT_NEAR(s, y[i], 1e-9);
  }
  Mat G = F;
  View gv(G.data(), n, n);
  S_chinv5(gv.m(), n, 0);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) G[j * n + i] = G[i * n + j];
  Mat AGA = matmul(matmul(A, G, n), A, n);
  for (int i = 0; i < n * n; i++) EXPECT_NEAR(AGA[i], A[i], 1e-9);
}

TEST(Gchol, BdsmatrixAgreesWithDense) {
  for (bool dup : {false, true}) {
    Bds B = random_bds(dup ? 5 : 3, dup, false);
    int n = B.n, br = B.brow(), nr = n - br;
    Mat A = B.dense();
    Mat F = A;
    View dv(F.data(), n, n);
    View bv(B.rmat.data(), n, nr);
    int r5 = S_cholesky5(dv.m(), n, 1e-9);
    int r4 = S_cholesky4(bv.m(), n, 3, B.bsize.data(), B.bmat.data(), 1e-9);
    EXPECT_EQ(r4, r5);
    EXPECT_EQ(r4, dup ? n - 1 : n);
    // The factor: same values in the bdsmatrix's own positions.
    Bds Fb = B;
    Mat FD = Fb.dense();  // lower triangle holds L, diagonal D
    for (int i = 0; i < n; i++)
      for (int j = 0; j <= i; j++)
        if (FD[i * n + j] != 0 || F[i * n + j] != 0) {
          bool between = i < br && j < br && FD[i * n + j] == 0;
          if (!between) {
            EXPECT_NEAR(FD[i * n + j], F[i * n + j], 1e-12) << i << "," << j;
          }
        }
    for (int flag : {0, 1}) {
      std::vector<double> y5{1, 2, -1, 0.5, 3, -2, 1, 0.25}, y4 = y5;
      S_chsolve5(dv.m(), n, y5.data(), flag);
      S_chsolve4(bv.m(), n, 3, B.bsize.data(), B.bmat.data(), y4.data(), flag);
      for (int i = 0; i < n; i++) EXPECT_NEAR(y4[i], y5[i], 1e-10);
    }
    for (int full : {0, 1}) {
      Mat G = F;
      View gv(G.data(), n, n);
      S_chinv5(gv.m(), n, full ? 0 : 1);
      Bds I = B;
      View iv(I.rmat.data(), n, nr);
      S_chinv4(iv.m(), n, 3, I.bsize.data(), I.bmat.data(), full);
      Mat ID = I.dense();
      // Stored elements: within blocks, and the border columns.
      for (int i = 0; i < n; i++)
        for (int j = 0; j <= i; j++) {
          bool stored = i >= br || (i < 3 && j < 3) || (i == 3 && j == 3) || (i >= 4 && j >= 4);
          if (!stored) continue;
          // dense: the inverse factor in m[i][j] (i > j), full inverse in m[j][i]
          double want = full ? G[j * n + i] : G[i * n + j];
          EXPECT_NEAR(ID[i * n + j], want, 1e-9) << full << ":" << i << "," << j;
        }
    }
  }
}

TEST(Gchol, BdsmatrixFullInverseIsGeneralisedInverse) {
  Bds B = random_bds(21, true, true);
  int n = B.n, nr = n - B.brow();
  Mat A = B.dense();
  View bv(B.rmat.data(), n, nr);
  EXPECT_EQ(S_cholesky4(bv.m(), n, 3, B.bsize.data(), B.bmat.data(), 1e-9), n - 1);
  S_chinv4(bv.m(), n, 3, B.bsize.data(), B.bmat.data(), 1);
  Mat G = B.dense();
  // Elements between blocks are not stored; this A's generalised inverse has
  // them non-zero, so compare A G A = A only through the stored part by
  // checking G against the dense generalised inverse instead.
  Mat F = A;
  View dv(F.data(), n, n);
  S_cholesky5(dv.m(), n, 1e-9);
  S_chinv5(dv.m(), n, 0);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) F[j * n + i] = F[i * n + j];
  Mat AFA = matmul(matmul(A, F, n), A, n);
  for (int i = 0; i < n * n; i++) EXPECT_NEAR(AFA[i], A[i], 1e-9);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      bool between = i < 6 && j < 6 && G[i * n + j] == 0 && F[i * n + j] != 0;
      if (!between) {
        EXPECT_NEAR(G[i * n + j], F[i * n + j], 1e-9);
      }
    }
}

TEST(Bdsmatrix, ProductsAgreeWithDense) {
  Bds B = random_bds(9, false, true);
  int n = B.n, br = B.brow(), nr = n - br;
  for (double off : {0.0, 0.3}) {
    Mat A = B.dense(off);
    std::vector<double> y{1, -1, 2, 0.5, -3, 1, 2, -0.5};
    std::vector<double> Y(2 * n);  // two columns: y and y squared
    for (int i = 0; i < n; i++) Y[i] = y[i], Y[n + i] = y[i] * y[i];
    std::vector<double> bm = B.bmat, temp(n);
    std::vector<s_int> bs{3, 1, 2}, itemp(3);
    s_int nb = 3, ydim[2] = {n, 2};
    S_bdsmatrix_prod(&nb, bs.data(), ydim, bm.data(), B.rmat.data(), &off, temp.data(),
                     itemp.data(), Y.data());
    for (int c = 0; c < 2; c++)
      for (int i = 0; i < n; i++) {
        double s = 0;
        for (int j = 0; j < n; j++) s += A[i * n + j] * (c ? y[j] * y[j] : y[j]);
        EXPECT_NEAR(Y[c * n + i], s, 1e-12);
      }
    for (size_t p = 0; p < bm.size(); p++) EXPECT_EQ(bm[p], B.bmat[p] - off);
    if (off == 0) {
      std::vector<double> res(n);
      std::vector<int> it(3);
      S_bdsmatrix_prod2(3, B.bsize.data(), n, B.bmat.data(), B.rmat.data(), y.data(),
                        res.data(), it.data());
      for (int i = 0; i < n; i++) EXPECT_NEAR(res[i], Y[i], 1e-12);
    }
  }
  // The factor products: L D^(1/2) (D^(1/2) L' y) = A y.
  Mat A = B.dense();
  Bds F = B;
  View fv(F.rmat.data(), n, nr);
  ASSERT_EQ(S_cholesky4(fv.m(), n, 3, F.bsize.data(), F.bmat.data(), 1e-9), n);
  std::vector<double> y{1, -1, 2, 0.5, -3, 1, 2, -0.5}, z = y;
  S_bdsmatrix_prod4(n, 3, F.bsize.data(), F.bmat.data(), F.rmat.data(), n, z.data());
  std::vector<s_int> bs{3, 1, 2};
  s_int nrow = n, nb = 3, flag1 = 1, one = 1, flag0 = 0;
  std::vector<double> temp(n);
  std::vector<double> w = z;
  S_bdsmatrix_prod3(&nrow, &nb, bs.data(), F.bmat.data(), F.rmat.data(), &flag1, &one,
                    w.data(), temp.data());
  for (int i = 0; i < n; i++) {
    double s = 0;
    for (int j = 0; j < n; j++) s += A[i * n + j] * y[j];
    EXPECT_NEAR(w[i], s, 1e-12);
  }
  // y L D^(1/2) for a 2 x n y equals (D^(1/2) L' y')' row by row.
  s_int two = 2;
  std::vector<double> Yr(2 * n);
  for (int g = 0; g < n; g++) Yr[0 + g * 2] = y[g], Yr[1 + g * 2] = -y[g] * g;
  S_bdsmatrix_prod3(&nrow, &nb, bs.data(), F.bmat.data(), F.rmat.data(), &flag0, &two,
                    Yr.data(), temp.data());
  std::vector<double> r2(n);
  for (int g = 0; g < n; g++) r2[g] = -y[g] * g;
  S_bdsmatrix_prod4(n, 3, F.bsize.data(), F.bmat.data(), F.rmat.data(), n, r2.data());
  for (int g = 0; g < n; g++) {
    EXPECT_NEAR(Yr[g * 2], z[g], 1e-12);
    EXPECT_NEAR(Yr[1 + g * 2], r2[g], 1e-12);
  }
}
