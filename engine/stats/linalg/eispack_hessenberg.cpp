/*
 * eispack_hessenberg.cpp — real general matrices: reduction to upper
 * Hessenberg form by stabilised elementary similarity transformations
 * (elmhes_, eltran_) and the Francis double-shift QR iteration for the
 * eigenvalues (hqr_) and eigenvectors (hqr2_).
 *
 * Design: hqr_ and hqr2_ share one iteration routine; with vectors the
 * transformations reach the whole rows and columns of the matrix (so the
 * quasi-triangular Schur form is complete for the back-substitution) and
 * are accumulated into z.  The whole call has a budget of 30·n iterations;
 * the tenth and twentieth iteration on one eigenvalue take an exceptional
 * shift.  Eigenvectors come out in the real/imaginary column-pair layout,
 * unnormalised.
 */
#include "stats/linalg/eispack.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Finds the eigenvalues, and on request the eigenvectors, of a real square matrix in stages that
// hand results on through the same arrays. elmhes_ leaves its multipliers below the sub-diagonal
// of a and its row choices in perm; eltran_ must read both before the QR iteration overwrites that
// area. hqr_iterate then deflates roots from the bottom of low..igh upwards. For hqr2_ it also
// passes the matrix norm to hqr2_vectors, which solves for the vectors inside h and multiplies
// them into z. Indices are 1-based and storage is column-major, as the element accessor here
// shows.
inline double &at(double *a, f_int nm, f_int i, f_int j) { return a[(i - 1) + (j - 1) * nm]; }

// Magnitude of a with the sign of b, like the Fortran SIGN intrinsic.
inline double sign_of(double a, double b) { return std::copysign(std::fabs(a), b); }

// Replacement for a zero divisor: norm·0.01^k for the first k at which it is negligible.
double tiny_divisor(double norm) {
  // With norm = 1 the loop runs through 1e-2, 1e-4 and so on, and stops near 1e-16, the first
  // value that no longer changes 1 when added.
  double t = norm;
  for (int k = 0; k < 400; ++k) {
    t *= 0.01;
    if (!(norm + t > norm)) break;
  }
  return t;
}

// The QR iteration of hqr_ (z null) and hqr2_.
void hqr_iterate(f_int nm, f_int n, f_int low, f_int igh, double *h, double *wr, double *wi,
                 double *z, f_int *ierr, double &norm) {
  const bool vec = z != nullptr;
  auto H = [&](f_int i, f_int j) -> double & { return at(h, nm, i, j); };
  *ierr = 0;
  // The sum starts one column left of the diagonal, so the multipliers elmhes_ stores further down
  // do not count.
  norm = 0;
  f_int k = 1;
  for (f_int i = 1; i <= n; ++i) {  // isolated roots, and the norm of the Hessenberg part
    for (f_int j = k; j <= n; ++j) norm += std::fabs(H(i, j));
    k = i;
    if (i < low || i > igh) {
      wr[i - 1] = H(i, i);
      wi[i - 1] = 0;
    }
  }
  f_int en = igh;
  // Running total of the exceptional shifts taken off the diagonal. It must be added back to each
  // root found in low..en, or the roots come out displaced.
  double t = 0;
  // The budget is shared by all roots, whereas its restarts for each new en. With n = 4 there are
  // 120 iterations in total.
  long itn = 30 * n;
  while (en >= low) {
    int its = 0;
    const f_int na = en - 1, enm2 = na - 1;
    for (;;) {
      // Look for a single small sub-diagonal element.
      f_int l = en;
      for (; l > low; --l) {
        double s = std::fabs(H(l - 1, l - 1)) + std::fabs(H(l, l));
        // Two zero diagonal neighbours give no scale to compare with, so the norm stands in for
        // them.
        if (s == 0) s = norm;
        // The element counts as zero when adding it to its neighbours leaves their sum unchanged
        // in double precision. The active block is then l..en.
        if (s + std::fabs(H(l, l - 1)) == s) break;
      }
      double x = H(en, en);
      if (l == en) {  // one root
        if (vec) H(en, en) = x + t;
        wr[en - 1] = x + t;
        wi[en - 1] = 0;
        en = na;
        break;
      }
      double y = H(na, na);
      // Product of the two off-diagonal elements of the trailing 2x2 block. With x and y it fixes
      // that block's eigenvalues, which serve as roots when l == na and as the implicit shift pair
      // otherwise.
      double w = H(en, na) * H(na, en);
      if (l == na) {  // two roots
        // The roots are x + p ± sqrt(q). For y = 4, x = 3, w = 2: p = 0.5, q = 2.25 and zz = 1.5;
        // the real branch makes zz = 2 and returns 5 and 3 - 2/2 = 2.
        double p = (y - x) / 2.0;
        double q = p * p + w;
        double zz = std::sqrt(std::fabs(q));
        x += t;
        if (vec) {
          H(en, en) = x;
          H(na, na) = y + t;
        }
        if (q >= 0) {  // real pair
          // Giving the root the sign of p avoids cancellation; the other eigenvalue then follows
          // from the product w instead of a subtraction.
          zz = p + sign_of(zz, p);
          wr[na - 1] = x + zz;
          wr[en - 1] = wr[na - 1];
          if (zz != 0) wr[en - 1] = x - w / zz;
          wi[na - 1] = 0;
          wi[en - 1] = 0;
          if (vec) {  // rotate the pair to upper triangular form
            // (zz, x) is the eigenvector direction for the first root, so the normalised pair (q,
            // p) is the rotation that removes the sub-diagonal element. Rows, columns and z must
            // all get the same rotation.
            x = H(en, na);
            double s = std::fabs(x) + std::fabs(zz);
            p = x / s;
            q = zz / s;
            double r = std::sqrt(p * p + q * q);
            p /= r;
            q /= r;
            for (f_int j = na; j <= n; ++j) {
              zz = H(na, j);
              H(na, j) = q * zz + p * H(en, j);
              H(en, j) = q * H(en, j) - p * zz;
            }
            for (f_int i = 1; i <= en; ++i) {
              zz = H(i, na);
              H(i, na) = q * zz + p * H(i, en);
              H(i, en) = q * H(i, en) - p * zz;
            }
            for (f_int i = low; i <= igh; ++i) {
              zz = at(z, nm, i, na);
              at(z, nm, i, na) = q * zz + p * at(z, nm, i, en);
              at(z, nm, i, en) = q * at(z, nm, i, en) - p * zz;
            }
          }
        } else {  // complex pair, positive imaginary part first
          wr[na - 1] = x + p;
          wr[en - 1] = x + p;
          wi[na - 1] = zz;
          wi[en - 1] = -zz;
        }
        en = enm2;
        break;
      }
      // On failure ierr holds the index of the root being sought; the roots at en+1..igh and the
      // isolated ones are already stored.
      if (itn == 0) {
        *ierr = en;
        return;
      }
      if (its == 10 || its == 20) {  // exceptional shift
        // The diagonal moves by x and t remembers it. The replacement x, y and w describe a shift
        // pair with sum 1.5·s and product s², unrelated to the block that failed to converge.
        t += x;
        for (f_int i = low; i <= en; ++i) H(i, i) -= x;
        double s = std::fabs(H(en, na)) + (enm2 >= 1 ? std::fabs(H(na, enm2)) : 0.0);
        x = 0.75 * s;
        y = x;
        w = -0.4375 * s * s;
      }
      ++its;
      --itn;
      // Look for two consecutive small sub-diagonal elements.
      f_int m = enm2;
      double p = 0, q = 0, r = 0, zz = 0;
      for (; m >= l; --m) {
        zz = H(m, m);
        r = x - zz;
        double s = y - zz;
        // p, q and r are proportional to the first column of (H - s1)(H - s2) for the shift pair
        // s1, s2. Working from x, y and w keeps the arithmetic real even when the shifts are
        // complex.
        p = (r * s - w) / H(m + 1, m) + H(m, m + 1);
        q = H(m + 1, m + 1) - zz - r - s;
        r = H(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        // Only the direction of (p, q, r) matters, so dividing by the sum keeps later squares in
        // range.
        p /= s;
        q /= s;
        r /= s;
        if (m == l) break;
        // The sweep may start at m rather than l if the element left of m, multiplied by q and r,
        // is negligible against the nearby diagonal.
        double tst1 =
            std::fabs(p) * (std::fabs(H(m - 1, m - 1)) + std::fabs(zz) + std::fabs(H(m + 1, m + 1)));
        double tst2 = tst1 + std::fabs(H(m, m - 1)) * (std::fabs(q) + std::fabs(r));
        if (tst2 == tst1) break;
      }
      if (m < l) m = l;  // non-finite entries: start at the top of the block
      const f_int mp2 = m + 2;
      for (f_int i = mp2; i <= en; ++i) {
        // These two diagonals still hold elmhes_ multipliers or remains of the previous sweep. The
        // bulge is about to grow into them, so they must start at zero.
        H(i, i - 2) = 0;
        if (i != mp2) H(i, i - 3) = 0;
      }
      // Double QR step on rows l..en and columns m..en.
      for (f_int kk = m; kk <= na; ++kk) {
        // The last step has only two rows left, so it uses a two-element reflection without r.
        const bool notlas = kk != na;
        if (kk != m) {
          p = H(kk, kk - 1);
          q = H(kk + 1, kk - 1);
          r = notlas ? H(kk + 2, kk - 1) : 0.0;
          x = std::fabs(p) + std::fabs(q) + std::fabs(r);
          // A zero column needs no reflection, and dividing by x would fail.
          if (x == 0) continue;
          p /= x;
          q /= x;
          r /= x;
        }
        // With the sign of p, the later p += s adds magnitudes and cannot cancel, so p is a sound
        // divisor.
        double s = sign_of(std::sqrt(p * p + q * q + r * r), p);
        if (kk != m)
          H(kk, kk - 1) = -s * x;
        else if (l != m)
          H(kk, kk - 1) = -H(kk, kk - 1);
        p += s;
        x = p / s;
        y = q / s;
        zz = r / s;
        q /= p;
        r /= p;
        const f_int jlast = vec ? n : en;
        const f_int ifirst = vec ? 1 : l;
        // The reflection mixes columns kk..kk+2, whose nonzero part reaches down to row kk+3 at
        // most; this is how the bulge moves down one row.
        const f_int ilast = std::min(en, kk + 3);
        if (notlas) {
          for (f_int j = kk; j <= jlast; ++j) {
            // Applies I - (x, y, zz)ᵀ(1, q, r) from the left; the loops below apply it from the
            // right to h and z, which keeps the transformation a similarity.
            double pp = H(kk, j) + q * H(kk + 1, j) + r * H(kk + 2, j);
            H(kk, j) -= pp * x;
            H(kk + 1, j) -= pp * y;
            H(kk + 2, j) -= pp * zz;
          }
          for (f_int i = ifirst; i <= ilast; ++i) {
            double pp = x * H(i, kk) + y * H(i, kk + 1) + zz * H(i, kk + 2);
            H(i, kk) -= pp;
            H(i, kk + 1) -= pp * q;
            H(i, kk + 2) -= pp * r;
          }
          if (vec)
            for (f_int i = low; i <= igh; ++i) {
              double pp = x * at(z, nm, i, kk) + y * at(z, nm, i, kk + 1) + zz * at(z, nm, i, kk + 2);
              at(z, nm, i, kk) -= pp;
              at(z, nm, i, kk + 1) -= pp * q;
              at(z, nm, i, kk + 2) -= pp * r;
            }
        } else {
          for (f_int j = kk; j <= jlast; ++j) {
            double pp = H(kk, j) + q * H(kk + 1, j);
            H(kk, j) -= pp * x;
            H(kk + 1, j) -= pp * y;
          }
          for (f_int i = ifirst; i <= ilast; ++i) {
            double pp = x * H(i, kk) + y * H(i, kk + 1);
            H(i, kk) -= pp;
            H(i, kk + 1) -= pp * q;
          }
          if (vec)
            for (f_int i = low; i <= igh; ++i) {
              double pp = x * at(z, nm, i, kk) + y * at(z, nm, i, kk + 1);
              at(z, nm, i, kk) -= pp;
              at(z, nm, i, kk + 1) -= pp * q;
            }
        }
      }
    }
  }
}

// Back-substitution for the vectors of the quasi-triangular form, then z := z·X.
void hqr2_vectors(f_int nm, f_int n, f_int low, f_int igh, double *h, const double *wr,
                  const double *wi, double *z, double norm) {
  auto H = [&](f_int i, f_int j) -> double & { return at(h, nm, i, j); };
  if (norm == 0) return;
  for (f_int en = n; en >= 1; --en) {
    double p = wr[en - 1], q = wi[en - 1];
    const f_int na = en - 1;
    // First member of a complex pair. Its columns were already filled when en stood on the second
    // member, which has the negative imaginary part.
    if (q > 0) continue;
    if (q == 0) {  // real vector
      f_int m = en;
      // The vector overwrites column en from the diagonal up. Going down in en is essential,
      // because the remaining vectors read only columns further left.
      H(en, en) = 1;
      double w = 0, r = 0, s = 0, zz = 0;
      for (f_int i = na; i >= 1; --i) {
        w = H(i, i) - p;
        r = 0;
        for (f_int j = m; j <= en; ++j) r += H(i, j) * H(j, en);
        // Second row of a 2x2 block: its pivot and right-hand side are kept, and both rows are
        // solved together at the next i.
        if (wi[i - 1] < 0) {
          zz = w;
          s = r;
          continue;
        }
        m = i;
        if (wi[i - 1] == 0) {
          double t = w;
          // A repeated eigenvalue gives a zero pivot; a negligible perturbation allows the
          // division.
          if (t == 0) t = tiny_divisor(norm);
          H(i, en) = -r / t;
        } else {  // 2x2 real system
          double x = H(i, i + 1), y = H(i + 1, i);
          double qq = (wr[i - 1] - p) * (wr[i - 1] - p) + wi[i - 1] * wi[i - 1];
          double t = (x * s - zz * r) / qq;
          H(i, en) = t;
          // Either row of the 2x2 system yields the second component; the one with the larger
          // coefficient is used.
          if (std::fabs(x) > std::fabs(zz))
            H(i + 1, en) = (-r - w * t) / x;
          else
            H(i + 1, en) = (-s - y * t) / zz;
        }
        double t = std::fabs(H(i, en));  // overflow control
        // Rescales once 1/t vanishes next to t: t = 1e6 is left alone, t = 1e9 is divided out.
        if (t != 0 && !(t + 1.0 / t > t))
          for (f_int j = i; j <= en; ++j) H(j, en) /= t;
      }
    } else {  // complex vector, for the pair (na, en)
      f_int m = na;
      // The last component is fixed as 0 + 1i and the one above it solved from whichever row has
      // the larger off-diagonal element. Column na receives real parts, column en imaginary parts,
      // for the eigenvalue with positive imaginary part.
      if (std::fabs(H(en, na)) > std::fabs(H(na, en))) {
        H(na, na) = q / H(en, na);
        H(na, en) = -(H(en, en) - p) / H(en, na);
      } else {
        double a0 = 0, a1 = -H(na, en), b0 = H(na, na) - p, b1 = q;
        cdiv_(&a0, &a1, &b0, &b1, &H(na, na), &H(na, en));
      }
      H(en, na) = 0;
      H(en, en) = 1;
      double w = 0, r = 0, s = 0, zz = 0, ra, sa;
      for (f_int i = na - 1; i >= 1; --i) {
        w = H(i, i) - p;
        ra = 0;
        sa = 0;
        for (f_int j = m; j <= en; ++j) {
          ra += H(i, j) * H(j, na);
          sa += H(i, j) * H(j, en);
        }
        if (wi[i - 1] < 0) {
          zz = w;
          r = ra;
          s = sa;
          continue;
        }
        m = i;
        if (wi[i - 1] == 0) {
          double a0 = -ra, a1 = -sa;
          cdiv_(&a0, &a1, &w, &q, &H(i, na), &H(i, en));
        } else {  // 2x2 complex system
          double x = H(i, i + 1), y = H(i + 1, i);
          // vr + i·vi is the determinant of the 2x2 system after the complex eigenvalue is
          // subtracted; if it is exactly zero, a tiny value replaces it.
          double vr = (wr[i - 1] - p) * (wr[i - 1] - p) + wi[i - 1] * wi[i - 1] - q * q;
          double vi = (wr[i - 1] - p) * 2.0 * q;
          if (vr == 0 && vi == 0)
            vr = tiny_divisor(norm * (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) +
                                      std::fabs(zz)));
          double a0 = x * r - zz * ra + q * sa, a1 = x * s - zz * sa - q * ra;
          cdiv_(&a0, &a1, &vr, &vi, &H(i, na), &H(i, en));
          if (std::fabs(x) > std::fabs(zz) + std::fabs(q)) {
            H(i + 1, na) = (-ra - w * H(i, na) + q * H(i, en)) / x;
            H(i + 1, en) = (-sa - w * H(i, en) - q * H(i, na)) / x;
          } else {
            double c0 = -r - y * H(i, na), c1 = -s - y * H(i, en);
            cdiv_(&c0, &c1, &zz, &q, &H(i + 1, na), &H(i + 1, en));
          }
        }
        double t = std::max(std::fabs(H(i, na)), std::fabs(H(i, en)));
        if (t != 0 && !(t + 1.0 / t > t))
          for (f_int j = i; j <= en; ++j) {
            H(j, na) /= t;
            H(j, en) /= t;
          }
      }
    }
  }
  for (f_int i = 1; i <= n; ++i) {  // vectors of isolated roots
    if (i >= low && i <= igh) continue;
    for (f_int j = i; j <= n; ++j) at(z, nm, i, j) = H(i, j);
  }
  // Columns go from right to left because the product for j reads z columns low..min(j, igh),
  // which must still hold the transformation.
  for (f_int j = n; j >= low; --j) {  // multiply by the transformation matrix
    const f_int m = std::min(j, igh);
    for (f_int i = low; i <= igh; ++i) {
      double zz = 0;
      for (f_int k = low; k <= m; ++k) zz += at(z, nm, i, k) * H(k, j);
      at(z, nm, i, j) = zz;
    }
  }
}

}  // namespace

// Reduction of rows and columns low..igh to upper Hessenberg form.
S_EXPORT void elmhes_(f_int *nm_, f_int *n_, f_int *low_, f_int *igh_, double *a, f_int *perm) {
  const f_int nm = *nm_, n = *n_, low = *low_, igh = *igh_;
  auto A = [&](f_int i, f_int j) -> double & { return at(a, nm, i, j); };
  for (f_int m = low + 1; m <= igh - 1; ++m) {
    const f_int mm1 = m - 1;
    double x = 0;
    f_int i = m;
    // Choosing the largest element as pivot keeps every multiplier at most 1 in magnitude.
    for (f_int j = m; j <= igh; ++j)
      if (std::fabs(A(j, mm1)) > std::fabs(x)) {
        x = A(j, mm1);
        i = j;
      }
    perm[m - 1] = i;
    if (i != m) {
      // Swapping columns as well as rows preserves the eigenvalues; the rows start at mm1 so that
      // earlier multipliers stay where they were stored.
      for (f_int j = mm1; j <= n; ++j) std::swap(A(i, j), A(m, j));
      for (f_int j = 1; j <= igh; ++j) std::swap(A(j, i), A(j, m));
    }
    if (x == 0) continue;
    for (f_int ii = m + 1; ii <= igh; ++ii) {
      double y = A(ii, mm1);
      if (y == 0) continue;
      y /= x;
      // The eliminated position stores the multiplier for eltran_. The row subtraction is matched
      // by the inverse column addition to keep the similarity.
      A(ii, mm1) = y;
      for (f_int j = m; j <= n; ++j) A(ii, j) -= y * A(m, j);
      for (f_int j = 1; j <= igh; ++j) A(j, m) += y * A(j, ii);
    }
  }
}

// Accumulates the transformations of elmhes_ into z.
S_EXPORT void eltran_(f_int *nm_, f_int *n_, f_int *low_, f_int *igh_, double *a, f_int *perm,
                      double *z) {
  const f_int nm = *nm_, n = *n_, low = *low_, igh = *igh_;
  for (f_int j = 1; j <= n; ++j)
    for (f_int i = 1; i <= n; ++i) at(z, nm, i, j) = i == j ? 1.0 : 0.0;
  // Transformations are undone in reverse order of elmhes_, so each interchange acts on the
  // columns mp..igh built so far.
  for (f_int mp = igh - 1; mp >= low + 1; --mp) {
    for (f_int i = mp + 1; i <= igh; ++i) at(z, nm, i, mp) = at(a, nm, i, mp - 1);
    const f_int i = perm[mp - 1];
    if (i == mp || i < 1 || i > n) continue;
    for (f_int j = mp; j <= igh; ++j) {
      at(z, nm, mp, j) = at(z, nm, i, j);
      at(z, nm, i, j) = 0;
    }
    at(z, nm, i, mp) = 1;
  }
}

S_EXPORT void hqr_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *h, double *wr,
                   double *wi, f_int *ierr) {
  double norm;
  hqr_iterate(*nm, *n, *low, *igh, h, wr, wi, nullptr, ierr, norm);
}

S_EXPORT void hqr2_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *h, double *wr,
                    double *wi, double *z, f_int *ierr) {
  double norm;
  hqr_iterate(*nm, *n, *low, *igh, h, wr, wi, z, ierr, norm);
  // Without convergence h is not fully quasi-triangular, so no vectors are computed and z keeps
  // only the partial transformation.
  if (*ierr != 0) return;
  hqr2_vectors(*nm, *n, *low, *igh, h, wr, wi, z, norm);
}
