/*
 * single_svd_eigen.cpp — single-precision routines: the Golub-Reinsch
 * singular value decomposition svd2_ (real form of ACM Algorithm 358) and
 * the symmetric eigen routines that eigen1_ chains after stred1_: bisection
 * for a range of eigenvalues (tridib_), inverse iteration for their vectors
 * (tinvit_) and the back-transformation (trbak1_).
 *
 * Design: machine precision is the single-precision literal 1.2e-7 written
 * into the code.  svd2_ accumulates the rotations of the diagonalisation in
 * local n-by-n matrices and applies the Householder reflections last, so any
 * number of wanted vectors (0..m, 0..n) comes out right.  Every iteration
 * that could run for ever on NaN or infinite input (the QR sweeps, the
 * bisection loops) is bounded.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "stats/linalg/eispack.h"

namespace {

constexpr float kMachep = 1.2e-7f;

// Length of (f, h) formed as |f| sqrt(h^2/f^2 + 1) or |h| sqrt(f^2/h^2 + 1).
inline float rot_len(float f, float h) {
  if (std::fabs(h) <= std::fabs(f)) return std::fabs(f) * std::sqrt((h * h) / (f * f) + 1.0f);
  return std::fabs(h) * std::sqrt((f * f) / (h * h) + 1.0f);
}

// Rotates columns a and b (length n, stride ld) of x by (cs, sn).
inline void rotate_cols(std::vector<float> &x, f_int n, f_int a, f_int b, float cs, float sn) {
  float *ca = &x[(a - 1) * n], *cb = &x[(b - 1) * n];
  for (f_int j = 0; j < n; ++j) {
    const float p = ca[j], q = cb[j];
    ca[j] = p * cs + q * sn;
    cb[j] = q * cs - p * sn;
  }
}

}  // namespace

// Singular value decomposition of the m-by-n matrix a (m >= n).
S_EXPORT void svd2_(float *a, f_int *m_, f_int *n_, float *u, f_int *nu_, float *s, float *v,
                    f_int *nv_, float *b, float *c, float *t) {
  const f_int m = *m_, n = *n_, nu = *nu_, nv = *nv_;
  if (n < 1 || m < 1) return;
  auto A = [&](f_int i, f_int j) -> float & { return a[(i - 1) + (j - 1) * m]; };
  const float tau = 9.8607613e-32f;  // 2^-103
  // Householder bidiagonalisation; the vectors stay in a.
  for (f_int k = 1; k <= n; ++k) {
    const f_int kp1 = k + 1;
    float z = 0;
    for (f_int i = k; i <= m; ++i) z += A(i, k) * A(i, k);
    b[k - 1] = 0;
    if (z > tau) {
      z = std::sqrt(z);
      b[k - 1] = z;
      float w = std::fabs(A(k, k));
      float q = w != 0 ? A(k, k) / w : 1.0f;
      A(k, k) = q * (z + w);
      const float den = z * (z + w);
      for (f_int j = kp1; j <= n; ++j) {
        float d = 0;
        for (f_int i = k; i <= m; ++i) d += A(i, k) * A(i, j);
        d /= den;
        for (f_int i = k; i <= m; ++i) A(i, j) -= d * A(i, k);
      }
      const float sg = A(k, k) < 0 ? 1.0f : -1.0f;  // minus the sign of the new diagonal
      for (f_int j = kp1; j <= n; ++j) A(k, j) *= sg;
    }
    if (k == n) break;
    z = 0;
    for (f_int j = kp1; j <= n; ++j) z += A(k, j) * A(k, j);
    c[kp1 - 1] = 0;
    if (z > tau) {
      z = std::sqrt(z);
      c[kp1 - 1] = z;
      float w = std::fabs(A(k, kp1));
      float q = w != 0 ? A(k, kp1) / w : 1.0f;
      A(k, kp1) = q * (z + w);
      const float den = z * (z + w);
      for (f_int i = kp1; i <= m; ++i) {
        float d = 0;
        for (f_int j = kp1; j <= n; ++j) d += A(k, j) * A(i, j);
        d /= den;
        for (f_int j = kp1; j <= n; ++j) A(i, j) -= d * A(k, j);
      }
      const float sg = A(k, kp1) < 0 ? 1.0f : -1.0f;
      for (f_int i = kp1; i <= m; ++i) A(i, kp1) *= sg;
    }
  }
  c[0] = 0;
  // Bidiagonal: s diagonal, t super-diagonal (t(k) couples k-1 and k).
  float eps = 0;
  for (f_int k = 1; k <= n; ++k) {
    s[k - 1] = b[k - 1];
    t[k - 1] = c[k - 1];
    eps = std::max(eps, b[k - 1] + c[k - 1]);
  }
  eps *= kMachep;
  std::vector<float> gu(n * n, 0.0f), gv(n * n, 0.0f);  // accumulated rotations
  for (f_int i = 0; i < n; ++i) gu[i * (n + 1)] = gv[i * (n + 1)] = 1.0f;
  for (f_int k = n; k >= 1; --k) {
    for (int sweep = 0; sweep < 100; ++sweep) {
      f_int l = k;
      bool cancel = false;
      for (; l >= 1; --l) {
        if (l == 1 || std::fabs(t[l - 1]) <= eps) break;  // t(1) is always 0
        if (std::fabs(s[l - 2]) <= eps) {
          cancel = true;
          break;
        }
      }
      if (cancel) {  // s(l-1) negligible: chase t(l) away
        float cs = 0, sn = 1;
        const f_int l1 = l - 1;
        for (f_int i = l; i <= k; ++i) {
          float f = sn * t[i - 1];
          t[i - 1] = cs * t[i - 1];
          if (std::fabs(f) <= eps) break;
          float h = s[i - 1];
          float w = std::sqrt(f * f + h * h);
          s[i - 1] = w;
          cs = h / w;
          sn = -f / w;
          rotate_cols(gu, n, l1, i, cs, sn);
        }
      }
      float w = s[k - 1];
      if (l == k) break;  // converged
      float x = s[l - 1], y = s[k - 2], g = t[k - 2], h = t[k - 1];
      float f = ((y - w) * (y + w) + (g - h) * (g + h)) / (2.0f * h * y);
      g = std::sqrt(f * f + 1.0f);
      if (f < 0) g = -g;
      f = ((x - w) * (x + w) + (y / (f + g) - h) * h) / x;
      float cs = 1, sn = 1;
      for (f_int i = l + 1; i <= k; ++i) {
        g = t[i - 1];
        y = s[i - 1];
        h = sn * g;
        g = cs * g;
        w = rot_len(f, h);
        t[i - 2] = w;
        if (w != 0) {
          cs = f / w;
          sn = h / w;
        } else {
          cs = 1;
          sn = 0;
        }
        f = x * cs + g * sn;
        g = g * cs - x * sn;
        h = y * sn;
        y = y * cs;
        rotate_cols(gv, n, i - 1, i, cs, sn);
        if (std::fabs(h) <= std::fabs(f) && f == 0) {
          s[i - 2] = 0;  // keep the first rotation's cosine and sine
        } else {
          w = rot_len(f, h);
          s[i - 2] = w;
          cs = f / w;
          sn = h / w;
        }
        f = cs * g + sn * y;
        x = cs * y - sn * g;
        rotate_cols(gu, n, i - 1, i, cs, sn);
      }
      t[l - 1] = 0;
      t[k - 1] = f;
      s[k - 1] = x;
    }
    if (s[k - 1] < 0) {  // make the singular value non-negative
      s[k - 1] = -s[k - 1];
      for (f_int j = 0; j < n; ++j) gv[j + (k - 1) * n] = -gv[j + (k - 1) * n];
    }
  }
  // Descending order by selection; vectors follow.
  for (f_int i = 1; i <= n; ++i) {
    float best = -1.0f;
    f_int at = i;
    for (f_int j = i; j <= n; ++j)
      if (s[j - 1] > best) {
        best = s[j - 1];
        at = j;
      }
    if (at == i) continue;
    std::swap(s[i - 1], s[at - 1]);
    for (f_int r = 0; r < n; ++r) {
      std::swap(gu[r + (i - 1) * n], gu[r + (at - 1) * n]);
      std::swap(gv[r + (i - 1) * n], gv[r + (at - 1) * n]);
    }
  }
  // Left vectors: rotations in rows 1..n, identity beyond, then the reflections.
  for (f_int j = 1; j <= nu; ++j)
    for (f_int i = 1; i <= m; ++i)
      u[(i - 1) + (j - 1) * m] =
          j <= n ? (i <= n ? gu[(i - 1) + (j - 1) * n] : 0.0f) : (i == j ? 1.0f : 0.0f);
  for (f_int k = n; k >= 1 && nu > 0; --k) {
    if (b[k - 1] == 0) continue;
    const float sg = A(k, k) < 0 ? 1.0f : -1.0f;
    const float den = b[k - 1] * std::fabs(A(k, k));
    for (f_int j = 1; j <= nu; ++j) {
      float *col = &u[(j - 1) * m];
      col[k - 1] *= sg;
      float d = 0;
      for (f_int i = k; i <= m; ++i) d += A(i, k) * col[i - 1];
      d /= den;
      for (f_int i = k; i <= m; ++i) col[i - 1] -= d * A(i, k);
    }
  }
  for (f_int j = 1; j <= nv; ++j)
    for (f_int i = 1; i <= n; ++i) v[(i - 1) + (j - 1) * n] = gv[(i - 1) + (j - 1) * n];
  for (f_int k = n - 1; k >= 1 && nv > 0; --k) {
    const f_int kp1 = k + 1;
    if (c[kp1 - 1] == 0) continue;
    const float sg = A(k, kp1) < 0 ? 1.0f : -1.0f;
    const float den = c[kp1 - 1] * std::fabs(A(k, kp1));
    for (f_int j = 1; j <= nv; ++j) {
      float *col = &v[(j - 1) * n];
      col[kp1 - 1] *= sg;
      float d = 0;
      for (f_int i = kp1; i <= n; ++i) d += A(k, i) * col[i - 1];
      d /= den;
      for (f_int i = kp1; i <= n; ++i) col[i - 1] -= d * A(k, i);
    }
  }
}

// Sturm count: number of eigenvalues of the block p..q below x, plus p-1.
static f_int sturm_count(f_int p, f_int q, const float *d, const float *e, const float *e2,
                         float x) {
  f_int s = p - 1;
  float u = 1;
  for (f_int i = p; i <= q; ++i) {
    float v = u == 0 ? std::fabs(e[i - 1]) / kMachep : e2[i - 1] / u;
    u = d[i - 1] - x - v;
    if (u < 0) ++s;
  }
  return s;
}

// Eigenvalues m11..m11+m-1 of a symmetric tridiagonal matrix by bisection.
S_EXPORT void tridib_(f_int *n_, float *eps1, float *d, float *e, float *e2, float *lb, float *ub,
                      f_int *m11_, f_int *m_, float *w, f_int *ind, f_int *ierr, float *rv4,
                      float *rv5) {
  const f_int n = *n_, m11 = *m11_, m = *m_;
  *ierr = 0;
  if (n < 1) return;
  f_int tag = 0;
  float xu = d[0], x0 = d[0], u = 0;
  for (f_int i = 1; i <= n; ++i) {  // Gerschgorin interval; negligible sub-diagonals
    float x1 = u;
    u = i != n ? std::fabs(e[i]) : 0.0f;
    xu = std::min(d[i - 1] - (x1 + u), xu);
    x0 = std::max(d[i - 1] + (x1 + u), x0);
    if (i == 1) continue;
    if (std::fabs(e[i - 1]) <= kMachep * (std::fabs(d[i - 1]) + std::fabs(d[i - 2]))) e2[i - 1] = 0;
  }
  e2[0] = 0;
  float x1 = std::max(std::fabs(xu), std::fabs(x0)) * kMachep * static_cast<float>(n);
  if (x1 == 0) x1 = FLT_MIN;  // the zero matrix: give the interval a width
  xu -= x1;
  float t1 = xu;
  x0 += x1;
  float t2 = x0;
  // Narrow [t1, t2) to hold exactly the wanted eigenvalues.
  auto search = [&](f_int target, f_int code) -> bool {
    for (int it = 0; it < 1000; ++it) {
      float prev = x1;
      x1 = xu + (x0 - xu) * 0.5f;
      if (x1 == prev || it == 999) {
        *ierr = 3 * n + code;
        return false;
      }
      f_int s = sturm_count(1, n, d, e, e2, x1);
      if (s < target)
        xu = x1;
      else if (s > target)
        x0 = x1;
      else
        return true;
    }
    return false;
  };
  const f_int m1 = m11 - 1;
  if (m1 != 0) {
    if (!search(m1, 1)) return;
    xu = x1;
    t1 = x1;
  }
  const f_int m22 = m1 + m;
  if (m22 != n) {
    x0 = t2;
    if (!search(m22, 2)) return;
    t2 = x1;
  }
  f_int q = 0, r = 0;
  while (r < m && q < n) {
    ++tag;
    const f_int p = q + 1;
    xu = d[p - 1];
    x0 = d[p - 1];
    u = 0;
    for (q = p; q <= n; ++q) {  // the next submatrix and its Gerschgorin bounds
      float xa = u, v = 0;
      u = 0;
      if (q != n) {
        u = std::fabs(e[q]);
        v = e2[q];
      }
      xu = std::min(d[q - 1] - (xa + u), xu);
      x0 = std::max(d[q - 1] + (xa + u), x0);
      if (v == 0) break;
    }
    if (q > n) q = n;
    f_int mlo, mhi;
    if (p == q) {  // 1x1 block
      if (t1 > d[p - 1] || d[p - 1] >= t2) continue;
      mlo = mhi = p;
      rv5[p - 1] = d[p - 1];
    } else {
      x1 = std::max(std::fabs(xu), std::fabs(x0)) * kMachep * static_cast<float>(q - p + 1);
      *lb = std::max(t1, xu - x1);
      *ub = std::min(t2, x0 + x1);
      if (*eps1 <= 0) *eps1 = -kMachep * std::max(std::fabs(*lb), std::fabs(*ub));
      mlo = sturm_count(p, q, d, e, e2, *lb) + 1;
      mhi = sturm_count(p, q, d, e, e2, *ub);
      if (mlo > mhi) continue;
      for (f_int i = mlo; i <= mhi; ++i) {
        rv5[i - 1] = *ub;
        rv4[i - 1] = *lb;
      }
      x0 = *ub;
      for (f_int k = mhi; k >= mlo; --k) {
        xu = *lb;
        for (f_int i = k; i >= mlo; --i)
          if (xu < rv4[i - 1]) {
            xu = rv4[i - 1];
            break;
          }
        if (x0 > rv5[k - 1]) x0 = rv5[k - 1];
        for (int it = 0; it < 1000; ++it) {
          x1 = (xu + x0) * 0.5f;
          if (x0 - xu <= 2.4e-7f * (std::fabs(xu) + std::fabs(x0)) + std::fabs(*eps1)) break;
          if (!(x0 - xu > 0)) break;  // NaN bounds
          f_int s = sturm_count(p, q, d, e, e2, x1);
          if (s >= k) {
            x0 = x1;
          } else {
            xu = x1;
            if (s < mlo) {
              rv4[mlo - 1] = x1;
            } else {
              rv4[s] = x1;
              if (rv5[s - 1] > x1) rv5[s - 1] = x1;
            }
          }
        }
        rv5[k - 1] = x1;
      }
    }
    // Merge rv5(mlo..mhi) into w(1..r), ascending, with their tags.
    f_int i = r - 1, j = mhi, out = r + (mhi - mlo + 1);
    if (out > m) out = m;  // never write beyond the caller's m slots
    f_int total = out;
    while (j >= mlo && total > 0) {
      if (i >= 0 && w[i] > rv5[j - 1]) {
        w[total - 1] = w[i];
        ind[total - 1] = ind[i];
        --i;
      } else {
        w[total - 1] = rv5[j - 1];
        ind[total - 1] = tag;
        --j;
      }
      --total;
    }
    r = out;
  }
}

// Eigenvectors of the tridiagonal matrix for the eigenvalues w, by inverse iteration.
S_EXPORT void tinvit_(f_int *nm_, f_int *n_, float *d, float *e, float *e2, f_int *m_, float *w,
                      f_int *ind, float *z, f_int *ierr, float *rv1, float *rv2, float *rv3,
                      float *rv4, float *rv6) {
  const f_int nm = *nm_, n = *n_, m = *m_;
  *ierr = 0;
  if (m == 0 || n < 1) return;
  auto Z = [&](f_int i, f_int j) -> float & { return z[(i - 1) + (j - 1) * nm]; };
  f_int tag = 0, q = 0;
  const float order = 1.0f - e2[0];
  while (q < n) {
    const f_int p = q + 1;
    for (q = p; q < n; ++q)
      if (e2[q] == 0) break;
    ++tag;
    f_int s = 0, group = 0;
    float x0 = 0, norm = 0, eps2 = 0, eps3 = 0, eps4 = 0, uk = 0;
    for (f_int r = 1; r <= m; ++r) {
      if (ind[r - 1] != tag) continue;
      float x1 = w[r - 1], xu = 1.0f;
      if (p == q) {
        rv6[p - 1] = 1;
      } else {
        if (s == 0) {
          norm = std::fabs(d[p - 1]);
          for (f_int i = p + 1; i <= q; ++i) norm += std::fabs(d[i - 1]) + std::fabs(e[i - 1]);
          eps2 = 1.0e-3f * norm;
          eps3 = kMachep * norm;
          uk = static_cast<float>(q - p + 1);
          eps4 = uk * eps3;
          uk = eps4 / std::sqrt(uk);
          s = p;
          group = 0;
        } else if (std::fabs(x1 - x0) >= eps2) {
          group = 0;
        } else {
          ++group;
          if (order * (x1 - x0) <= 0) x1 = x0 + order * eps3;
        }
        // Triangular factorisation with interchanges of (T - x1 I); start vector.
        float u = 0, v = 0;
        for (f_int i = p; i <= q; ++i) {
          rv6[i - 1] = uk;
          if (i != p) {
            if (std::fabs(e[i - 1]) >= std::fabs(u)) {  // interchange rows
              xu = u / e[i - 1];
              rv4[i - 1] = xu;
              rv1[i - 2] = e[i - 1];
              rv2[i - 2] = d[i - 1] - x1;
              rv3[i - 2] = i != q ? e[i] : 0.0f;
              u = v - xu * rv2[i - 2];
              v = -xu * rv3[i - 2];
              continue;
            }
            xu = e[i - 1] / u;
            rv4[i - 1] = xu;
            rv1[i - 2] = u;
            rv2[i - 2] = v;
            rv3[i - 2] = 0;
          }
          u = d[i - 1] - x1 - xu * v;
          if (i != q) v = e[i];
        }
        if (u == 0) u = eps3;
        rv1[q - 1] = u;
        rv2[q - 1] = 0;
        rv3[q - 1] = 0;
        bool converged = false;
        for (int its = 1;; ++its) {
          for (f_int i = q; i >= p; --i) {  // back substitution
            rv6[i - 1] = (rv6[i - 1] - u * rv2[i - 1] - v * rv3[i - 1]) / rv1[i - 1];
            v = u;
            u = rv6[i - 1];
          }
          if (group != 0) {  // orthogonalise against the earlier members of the group
            f_int j = r;
            for (f_int jj = 1; jj <= group; ++jj) {
              do --j;
              while (j >= 1 && ind[j - 1] != tag);
              if (j < 1) break;
              float dot = 0;
              for (f_int i = p; i <= q; ++i) dot += rv6[i - 1] * Z(i, j);
              for (f_int i = p; i <= q; ++i) rv6[i - 1] -= dot * Z(i, j);
            }
          }
          float nrm = 0;
          for (f_int i = p; i <= q; ++i) nrm += std::fabs(rv6[i - 1]);
          if (nrm >= 1) {
            converged = true;
            break;
          }
          if (its == 5 || std::isnan(nrm)) break;
          if (nrm == 0) {
            rv6[s - 1] = eps4;
            ++s;
            if (s > q) s = p;
          } else {
            const float sc = eps4 / nrm;
            for (f_int i = p; i <= q; ++i) rv6[i - 1] *= sc;
          }
          for (f_int i = p + 1; i <= q; ++i) {  // elimination on the next iterate
            u = rv6[i - 1];
            if (rv1[i - 2] == e[i - 1]) {  // rows were interchanged here
              u = rv6[i - 2];
              rv6[i - 2] = rv6[i - 1];
            }
            rv6[i - 1] = u - rv4[i - 1] * rv6[i - 2];
          }
        }
        if (converged) {
          float len = 0;
          for (f_int i = p; i <= q; ++i) len += rv6[i - 1] * rv6[i - 1];
          xu = 1.0f / std::sqrt(len);
        } else {
          *ierr = -r;
          xu = 0;
        }
      }
      for (f_int i = 1; i <= n; ++i) Z(i, r) = 0;
      for (f_int i = p; i <= q; ++i) Z(i, r) = rv6[i - 1] * xu;
      x0 = x1;
    }
  }
}

// Back-transformation of eigenvectors of the matrix reduced by stred1_.
S_EXPORT void trbak1_(f_int *nm_, f_int *n_, float *a, float *e, f_int *m_, float *z) {
  const f_int nm = *nm_, n = *n_, m = *m_;
  if (m <= 0 || n <= 1) return;
  auto A = [&](f_int i, f_int j) -> float & { return a[(i - 1) + (j - 1) * nm]; };
  for (f_int i = 2; i <= n; ++i) {
    const f_int l = i - 1;
    if (e[i - 1] == 0) continue;
    for (f_int j = 1; j <= m; ++j) {
      float *col = &z[(j - 1) * nm];
      float s = 0;
      for (f_int k = 1; k <= l; ++k) s += A(i, k) * col[k - 1];
      s = (s / A(i, l)) / e[i - 1];
      for (f_int k = 1; k <= l; ++k) col[k - 1] += s * A(i, k);
    }
  }
}

// Singular value decomposition of the n-by-p matrix x; a wide matrix is
// transposed in place and decomposed with the roles of u and v exchanged.
S_EXPORT void svd_(float *x, f_int *n, f_int *p, float *u, f_int *nu, float *s, float *v,
                   f_int *nv) {
  const f_int k = std::max(*n, *p), count = 3 * k, mode_real = 3, one = 1;
  float *work = fort_real(jstkgt_(&count, &mode_real));
  float *b = work, *c = work + k, *t = work + 2 * k;
  if (*n >= *p) {
    svd2_(x, n, p, u, nu, s, v, nv, b, c, t);
  } else {
    f_int rows = *n, cols = *p;
    transr_(x, &rows, &cols);  // x is now p-by-n; rows and cols exchanged
    svd2_(x, &rows, &cols, v, nv, s, u, nu, b, c, t);
  }
  jstkrl_(&one);
}
