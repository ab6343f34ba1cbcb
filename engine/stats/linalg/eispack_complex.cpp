/*
 * eispack_complex.cpp — complex general matrices: unitary reduction to upper
 * Hessenberg form (corth_) and the shifted complex QR iteration for the
 * eigenvalues (comqr_) and eigenvectors (comqr2_).
 *
 * Design: the sub-diagonal is first made real by a diagonal unitary
 * similarity; each QR step is a sweep of complex Givens rotations with real
 * sines (rows, then columns), the shift being the eigenvalue of the trailing
 * 2x2 block nearer its last diagonal element, and an exceptional shift on
 * the tenth and twentieth iteration.  comqr_ tests the sub-diagonal
 * relatively (|h| <= eps·sum), comqr2_ additively, as the published
 * routines do.  Complex square roots use the C library's complex square root; quotients
 * use Smith's method.  The whole call has a budget of 30·n iterations.
 */
#include "stats/linalg/eispack.h"

#include "core/interface/xerror.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {

inline double &at(double *a, f_int nm, f_int i, f_int j) { return a[(i - 1) + (j - 1) * nm]; }

// Smith's method for (a + ib)/(c + id).
void smith(double a, double b, double c, double d, double &qr, double &qi) {
  if (std::fabs(c) < std::fabs(d)) {
    double r = c / d, q = c * r + d;
    qr = (a * r + b) / q;
    qi = (b * r - a) / q;
  } else {
    double r = d / c, q = d * r + c;
    qr = (a + b * r) / q;
    qi = (b - a * r) / q;
  }
}

// Wilkinson-type shift from the trailing 2x2 block ending at en.
void normal_shift(f_int nm, double *hr, double *hi, f_int en, double &sr, double &si) {
  const f_int enm1 = en - 1;
  sr = at(hr, nm, en, en);
  si = at(hi, nm, en, en);
  double xr = at(hr, nm, enm1, en) * at(hr, nm, en, enm1);
  double xi = at(hi, nm, enm1, en) * at(hr, nm, en, enm1);
  if (xr == 0 && xi == 0) return;
  double yr = (at(hr, nm, enm1, enm1) - sr) / 2.0;
  double yi = (at(hi, nm, enm1, enm1) - si) / 2.0;
  // std::sqrt of a complex double is the C library's csqrt.
  std::complex<double> root = std::sqrt(std::complex<double>(yr * yr - yi * yi + xr, 2.0 * yr * yi + xi));
  double zzr = root.real(), zzi = root.imag();
  if (yr * zzr + yi * zzi < 0) {
    zzr = -zzr;
    zzi = -zzi;
  }
  double qr, qi;
  smith(xr, xi, yr + zzr, yi + zzi, qr, qi);
  sr -= qr;
  si -= qi;
}

// The iteration shared by comqr_ (z null) and comqr2_.
void comqr_iterate(f_int nm, f_int n, f_int low, f_int igh, double *hr, double *hi, double *wr,
                   double *wi, double *zr, double *zi, f_int *ierr) {
  const bool vec = zr != nullptr;
  auto R = [&](f_int i, f_int j) -> double & { return at(hr, nm, i, j); };
  auto I = [&](f_int i, f_int j) -> double & { return at(hi, nm, i, j); };
  f_int four = 4;
  const double eps = d1mach_(&four);  // 2^-52, read once per call
  *ierr = 0;
  // Make the sub-diagonal real.
  for (f_int i = low + 1; i <= igh; ++i) {
    if (I(i, i - 1) == 0) continue;
    const f_int ll = std::min(i + 1, igh);
    double norm = pythag_(&R(i, i - 1), &I(i, i - 1));
    double yr = R(i, i - 1) / norm, yi = I(i, i - 1) / norm;
    R(i, i - 1) = norm;
    I(i, i - 1) = 0;
    const f_int jlast = vec ? n : igh;
    for (f_int j = i; j <= jlast; ++j) {
      double s = yr * I(i, j) - yi * R(i, j);
      R(i, j) = yr * R(i, j) + yi * I(i, j);
      I(i, j) = s;
    }
    const f_int ifirst = vec ? 1 : low;
    for (f_int j = ifirst; j <= ll; ++j) {
      double s = yr * I(j, i) + yi * R(j, i);
      R(j, i) = yr * R(j, i) - yi * I(j, i);
      I(j, i) = s;
    }
    if (vec)
      for (f_int j = low; j <= igh; ++j) {
        double s = yr * at(zi, nm, j, i) + yi * at(zr, nm, j, i);
        at(zr, nm, j, i) = yr * at(zr, nm, j, i) - yi * at(zi, nm, j, i);
        at(zi, nm, j, i) = s;
      }
  }
  for (f_int i = 1; i <= n; ++i)  // roots isolated by the balancing
    if (i < low || i > igh) {
      wr[i - 1] = R(i, i);
      wi[i - 1] = I(i, i);
    }
  f_int en = igh;
  double tr = 0, ti = 0;
  long itn = 30 * n;
  while (en >= low) {
    int its = 0;
    const f_int enm1 = en - 1;
    for (;;) {
      f_int l = en;
      for (; l > low; --l) {
        double tst1 = std::fabs(R(l - 1, l - 1)) + std::fabs(I(l - 1, l - 1)) +
                      std::fabs(R(l, l)) + std::fabs(I(l, l));
        double sub = std::fabs(R(l, l - 1));
        if (vec ? (tst1 + sub == tst1) : (sub <= eps * tst1)) break;
      }
      if (l == en) {  // a root
        if (vec) {
          R(en, en) += tr;
          I(en, en) += ti;
          wr[en - 1] = R(en, en);
          wi[en - 1] = I(en, en);
        } else {
          wr[en - 1] = R(en, en) + tr;
          wi[en - 1] = I(en, en) + ti;
        }
        en = enm1;
        break;
      }
      if (itn == 0) {
        *ierr = en;
        return;
      }
      double sr, si;
      if (its == 10 || its == 20) {
        sr = std::fabs(R(en, enm1)) + (en - 2 >= 1 ? std::fabs(R(enm1, en - 2)) : 0.0);
        si = 0;
      } else {
        normal_shift(nm, hr, hi, en, sr, si);
      }
      for (f_int i = low; i <= en; ++i) {
        R(i, i) -= sr;
        I(i, i) -= si;
      }
      tr += sr;
      ti += si;
      ++its;
      --itn;
      // Rows: rotations that reduce the block l..en to upper triangular form.
      const f_int jlast = vec ? n : en;
      for (f_int i = l + 1; i <= en; ++i) {
        double s = R(i, i - 1);
        R(i, i - 1) = 0;
        double a = pythag_(&R(i - 1, i - 1), &I(i - 1, i - 1));
        double norm = pythag_(&a, &s);
        double xr = R(i - 1, i - 1) / norm, xi = I(i - 1, i - 1) / norm;
        wr[i - 1 - 1] = xr;  // cosine kept in w until the column sweep
        wi[i - 1 - 1] = xi;
        R(i - 1, i - 1) = norm;
        I(i - 1, i - 1) = 0;
        const double sn = s / norm;
        I(i, i - 1) = sn;  // sine kept in the zeroed position
        for (f_int j = i; j <= jlast; ++j) {
          double yr = R(i - 1, j), yi = I(i - 1, j), zzr = R(i, j), zzi = I(i, j);
          R(i - 1, j) = xr * yr + xi * yi + sn * zzr;
          I(i - 1, j) = xr * yi - xi * yr + sn * zzi;
          R(i, j) = xr * zzr - xi * zzi - sn * yr;
          I(i, j) = xr * zzi + xi * zzr - sn * yi;
        }
      }
      double dr = 1, di = 0;  // phase that makes the last diagonal element real
      if (I(en, en) != 0) {
        double norm = pythag_(&R(en, en), &I(en, en));
        dr = R(en, en) / norm;
        di = I(en, en) / norm;
        R(en, en) = norm;
        I(en, en) = 0;
        if (vec)
          for (f_int j = en + 1; j <= n; ++j) {
            double yr = R(en, j), yi = I(en, j);
            R(en, j) = dr * yr + di * yi;
            I(en, j) = dr * yi - di * yr;
          }
      }
      // Columns: the inverse rotations.
      for (f_int j = l + 1; j <= en; ++j) {
        const double xr = wr[j - 1 - 1], xi = wi[j - 1 - 1];
        const double sn = I(j, j - 1);
        const f_int ifirst = vec ? 1 : l;
        for (f_int i = ifirst; i <= j; ++i) {
          double yr = R(i, j - 1), yi = i == j ? 0.0 : I(i, j - 1);
          double zzr = R(i, j), zzi = I(i, j);
          R(i, j - 1) = xr * yr - xi * yi + sn * zzr;
          I(i, j - 1) = xr * yi + xi * yr + sn * zzi;
          R(i, j) = xr * zzr + xi * zzi - sn * yr;
          I(i, j) = xr * zzi - xi * zzr - sn * yi;
        }
        if (vec)
          for (f_int i = low; i <= igh; ++i) {
            double yr = at(zr, nm, i, j - 1), yi = at(zi, nm, i, j - 1);
            double zzr = at(zr, nm, i, j), zzi = at(zi, nm, i, j);
            at(zr, nm, i, j - 1) = xr * yr - xi * yi + sn * zzr;
            at(zi, nm, i, j - 1) = xr * yi + xi * yr + sn * zzi;
            at(zr, nm, i, j) = xr * zzr + xi * zzi - sn * yr;
            at(zi, nm, i, j) = xr * zzi - xi * zzr - sn * yi;
          }
      }
      if (dr != 1 || di != 0) {
        const f_int ifirst = vec ? 1 : l;
        for (f_int i = ifirst; i <= en; ++i) {
          double yr = R(i, en), yi = I(i, en);
          R(i, en) = dr * yr - di * yi;
          I(i, en) = dr * yi + di * yr;
        }
        if (vec)
          for (f_int i = low; i <= igh; ++i) {
            double yr = at(zr, nm, i, en), yi = at(zi, nm, i, en);
            at(zr, nm, i, en) = dr * yr - di * yi;
            at(zi, nm, i, en) = dr * yi + di * yr;
          }
      }
    }
  }
}

}  // namespace

// Unitary reduction of rows and columns low..igh to upper Hessenberg form.
S_EXPORT void corth_(f_int *nm_, f_int *n_, f_int *low_, f_int *igh_, double *ar, double *ai,
                     double *ortr, double *orti) {
  const f_int nm = *nm_, n = *n_, low = *low_, igh = *igh_;
  auto R = [&](f_int i, f_int j) -> double & { return at(ar, nm, i, j); };
  auto I = [&](f_int i, f_int j) -> double & { return at(ai, nm, i, j); };
  for (f_int m = low + 1; m <= igh - 1; ++m) {
    double h = 0, scale = 0;
    ortr[m - 1] = 0;
    orti[m - 1] = 0;
    for (f_int i = m; i <= igh; ++i) scale += std::fabs(R(i, m - 1)) + std::fabs(I(i, m - 1));
    if (scale == 0) continue;
    for (f_int i = igh; i >= m; --i) {
      ortr[i - 1] = R(i, m - 1) / scale;
      orti[i - 1] = I(i, m - 1) / scale;
      h += ortr[i - 1] * ortr[i - 1] + orti[i - 1] * orti[i - 1];
    }
    double g = std::sqrt(h);
    double f = pythag_(&ortr[m - 1], &orti[m - 1]);
    if (f == 0) {
      ortr[m - 1] = g;
      R(m, m - 1) = scale;
    } else {
      h += f * g;
      g /= f;
      ortr[m - 1] *= 1.0 + g;
      orti[m - 1] *= 1.0 + g;
    }
    for (f_int j = m; j <= n; ++j) {  // (I - u u^H / h) A
      double fr = 0, fi = 0;
      for (f_int i = igh; i >= m; --i) {
        fr += ortr[i - 1] * R(i, j) + orti[i - 1] * I(i, j);
        fi += ortr[i - 1] * I(i, j) - orti[i - 1] * R(i, j);
      }
      fr /= h;
      fi /= h;
      for (f_int i = m; i <= igh; ++i) {
        R(i, j) += -fr * ortr[i - 1] + fi * orti[i - 1];
        I(i, j) += -fr * orti[i - 1] - fi * ortr[i - 1];
      }
    }
    for (f_int i = 1; i <= igh; ++i) {  // ... (I - u u^H / h)
      double fr = 0, fi = 0;
      for (f_int j = igh; j >= m; --j) {
        fr += ortr[j - 1] * R(i, j) - orti[j - 1] * I(i, j);
        fi += ortr[j - 1] * I(i, j) + orti[j - 1] * R(i, j);
      }
      fr /= h;
      fi /= h;
      for (f_int j = m; j <= igh; ++j) {
        R(i, j) += -fr * ortr[j - 1] - fi * orti[j - 1];
        I(i, j) += fr * orti[j - 1] - fi * ortr[j - 1];
      }
    }
    ortr[m - 1] *= scale;
    orti[m - 1] *= scale;
    R(m, m - 1) = -g * R(m, m - 1);
    I(m, m - 1) = -g * I(m, m - 1);
  }
}

S_EXPORT void comqr_(f_int *nm, f_int *n, f_int *low, f_int *igh, double *hr, double *hi,
                     double *wr, double *wi, f_int *ierr) {
  comqr_iterate(*nm, *n, *low, *igh, hr, hi, wr, wi, nullptr, nullptr, ierr);
}

S_EXPORT void comqr2_(f_int *nm_, f_int *n_, f_int *low_, f_int *igh_, double *ortr, double *orti,
                      double *hr, double *hi, double *wr, double *wi, double *zr, double *zi,
                      f_int *ierr) {
  const f_int nm = *nm_, n = *n_, low = *low_, igh = *igh_;
  auto R = [&](f_int i, f_int j) -> double & { return at(hr, nm, i, j); };
  auto I = [&](f_int i, f_int j) -> double & { return at(hi, nm, i, j); };
  // z := the unitary transformation of corth_.
  for (f_int j = 1; j <= n; ++j)
    for (f_int i = 1; i <= n; ++i) {
      at(zr, nm, i, j) = i == j ? 1.0 : 0.0;
      at(zi, nm, i, j) = 0.0;
    }
  for (f_int i = igh - 1; i >= low + 1; --i) {
    if (ortr[i - 1] == 0 && orti[i - 1] == 0) continue;
    if (R(i, i - 1) == 0 && I(i, i - 1) == 0) continue;
    const double norm = R(i, i - 1) * ortr[i - 1] + I(i, i - 1) * orti[i - 1];  // -h of corth_
    for (f_int k = i + 1; k <= igh; ++k) {
      ortr[k - 1] = R(k, i - 1);
      orti[k - 1] = I(k, i - 1);
    }
    for (f_int j = i; j <= igh; ++j) {
      double sr = 0, si = 0;
      for (f_int k = i; k <= igh; ++k) {
        sr += ortr[k - 1] * at(zr, nm, k, j) + orti[k - 1] * at(zi, nm, k, j);
        si += ortr[k - 1] * at(zi, nm, k, j) - orti[k - 1] * at(zr, nm, k, j);
      }
      sr /= norm;
      si /= norm;
      for (f_int k = i; k <= igh; ++k) {
        at(zr, nm, k, j) += sr * ortr[k - 1] - si * orti[k - 1];
        at(zi, nm, k, j) += sr * orti[k - 1] + si * ortr[k - 1];
      }
    }
  }
  comqr_iterate(nm, n, low, igh, hr, hi, wr, wi, zr, zi, ierr);
  if (*ierr != 0) return;
  // Back-substitution for the vectors of the triangular form.
  double norm = 0;
  for (f_int i = 1; i <= n; ++i)
    for (f_int j = i; j <= n; ++j) {
      double t = std::fabs(R(i, j)) + std::fabs(I(i, j));
      if (t > norm) norm = t;
    }
  if (n == 1 || norm == 0) return;
  for (f_int en = n; en >= 2; --en) {
    const double xr = wr[en - 1], xi = wi[en - 1];
    R(en, en) = 1;
    I(en, en) = 0;
    for (f_int i = en - 1; i >= 1; --i) {
      double zzr = 0, zzi = 0;
      for (f_int j = i + 1; j <= en; ++j) {
        zzr += R(i, j) * R(j, en) - I(i, j) * I(j, en);
        zzi += R(i, j) * I(j, en) + I(i, j) * R(j, en);
      }
      double yr = xr - wr[i - 1], yi = xi - wi[i - 1];
      if (yr == 0 && yi == 0) {
        yr = norm;
        for (int k = 0; k < 400; ++k) {
          yr *= 0.01;
          if (!(norm + yr > norm)) break;
        }
      }
      smith(zzr, zzi, yr, yi, R(i, en), I(i, en));
      double t = std::fabs(R(i, en)) + std::fabs(I(i, en));
      if (t != 0 && !(t + 1.0 / t > t))
        for (f_int j = i; j <= en; ++j) {
          R(j, en) /= t;
          I(j, en) /= t;
        }
    }
  }
  for (f_int i = 1; i <= n - 1; ++i) {  // vectors of isolated roots
    if (i >= low && i <= igh) continue;
    for (f_int j = i + 1; j <= n; ++j) {
      at(zr, nm, i, j) = R(i, j);
      at(zi, nm, i, j) = I(i, j);
    }
  }
  for (f_int j = n; j >= low + 1; --j) {  // multiply by the transformation matrix
    const f_int m = std::min(j, igh);
    for (f_int i = low; i <= igh; ++i) {
      double zzr = 0, zzi = 0;
      for (f_int k = low; k <= m; ++k) {
        zzr += at(zr, nm, i, k) * R(k, j) - at(zi, nm, i, k) * I(k, j);
        zzi += at(zr, nm, i, k) * I(k, j) + at(zi, nm, i, k) * R(k, j);
      }
      at(zr, nm, i, j) = zzr;
      at(zi, nm, i, j) = zzi;
    }
  }
}
