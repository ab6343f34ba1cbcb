/*
 * l1fit.cpp — least absolute deviation regression by the modified simplex
 * method of Barrodale and Roberts, in single precision.  The data go into
 * a tableau of M+2 rows by N+2 columns: the equations, the marginal costs,
 * the column labels; the right-hand side and the row labels.  Labels are
 * kept as reals, negative when the row or column was negated.  Stage I
 * brings the variables into the basis, stage II moves along the vertices,
 * passing over rows whose pivot would not lower the cost enough.
 */
#include <cmath>
#include <utility>

#include "core/interface/arg_check.h"
#include "core/interface/fortran/fortran.h"
#include "stats/classic/classic.h"
#include "stats/classic/classic2.h"

namespace {

/* The simplex; returns nothing, results are read from the tableau. */
void l1(f_int m, f_int n, f_int ld, float *a, float *b, float toler, float *x, float *e, f_int *s) {
  auto A = [&](f_int i, f_int j) -> float & { return a[(i - 1) + (j - 1) * ld]; };
  const f_int m1 = m + 1, m2 = m + 2, n1 = n + 1, n2 = n + 2;
  // A safety limit: the method ends after finitely many bases, but rounding
  // could make it cycle; reaching the limit ends with exit code 2.
  const f_int limit = 100 * (m + n) + 100;
  for (f_int j = 1; j <= n; j++) {
    A(m2, j) = (float)j;
    x[j - 1] = 0;
  }
  for (f_int i = 1; i <= m; i++) {
    A(i, n2) = (float)(n + i);
    A(i, n1) = b[i - 1];
    if (b[i - 1] < 0)
      for (f_int j = 1; j <= n2; j++) A(i, j) = -A(i, j);
    e[i - 1] = 0;
  }
  for (f_int j = 1; j <= n1; j++) {
    double sum = 0;
    for (f_int i = 1; i <= m; i++) sum += A(i, j);
    A(m1, j) = (float)sum;
  }
  bool stage1 = true;
  f_int kount = 0, kr = 1, kl = 1, code = 0;
  if (kount + kr == n1) stage1 = false;
  for (;;) {
    f_int in = 0;
    if (stage1) {
      float best = -1;
      for (f_int j = kr; j <= n; j++) {
        if (std::fabs(A(m2, j)) > (float)n) continue;
        const float d = std::fabs(A(m1, j));
        if (d > best) {
          best = d;
          in = j;
        }
      }
      if (A(m1, in) < 0)
        for (f_int i = 1; i <= m2; i++) A(i, in) = -A(i, in);
    } else {
      float best = -1.0e38f;
      for (f_int j = kr; j <= n; j++) {
        float d = A(m1, j);
        if (d < 0) {
          if (d > -2) continue;
          d = -d - 2;
        }
        if (d > best) {
          best = d;
          in = j;
        }
      }
      if (in == 0 || best <= toler) break;  // optimal
      if (A(m1, in) <= 0) {
        for (f_int i = 1; i <= m2; i++) A(i, in) = -A(i, in);
        A(m1, in) -= 2;
      }
    }
    // candidate rows for leaving the basis, with their ratios in b
    f_int k = 0;
    for (f_int i = kl; i <= m; i++)
      if (A(i, in) > toler) {
        b[k] = A(i, n1) / A(i, in);
        s[k++] = i;
      }
    if (k == 0) {
      if (!stage1) {
        code = 2;
        break;
      }
      for (f_int i = 1; i <= m2; i++) std::swap(A(i, in), A(i, kr));  // dependent column
      kr++;
      if (kount + kr == n1) stage1 = false;
      continue;
    }
    f_int out = 0;
    float pivot = 0;
    for (;;) {
      float least = 1.0e38f;
      f_int at = 0;
      for (f_int i = 0; i < k; i++)
        if (b[i] < least) {
          least = b[i];
          at = i;
        }
      out = s[at];
      b[at] = b[k - 1];
      s[at] = s[k - 1];
      k--;
      pivot = A(out, in);
      if (A(m1, in) - pivot - pivot <= toler) break;
      for (f_int j = kr; j <= n1; j++) {  // pass over this row: negate it
        const float d = A(out, j);
        A(m1, j) -= d + d;
        A(out, j) = -d;
      }
      A(out, n2) = -A(out, n2);
      if (k == 0) {
        out = 0;
        break;
      }
    }
    if (out == 0) {  // every candidate passed over: rounding trouble
      code = 2;
      break;
    }
    for (f_int j = kr; j <= n1; j++)
      if (j != in) A(out, j) /= pivot;
    for (f_int i = 1; i <= m1; i++) {
      if (i == out) continue;
      const float d = A(i, in);
      for (f_int j = kr; j <= n1; j++)
        if (j != in) A(i, j) -= d * A(out, j);
    }
    for (f_int i = 1; i <= m1; i++)
      if (i != out) A(i, in) = -A(i, in) / pivot;
    A(out, in) = 1 / pivot;
    std::swap(A(out, n2), A(m2, in));
    kount++;
    if (stage1) {
      kl++;
      for (f_int j = kr; j <= n2; j++) std::swap(A(out, j), A(kount, j));
      if (kount + kr == n1) stage1 = false;
    }
    if (kount >= limit) {
      code = 2;
      break;
    }
  }
  if (code != 2) {
    for (f_int i = 1; i < kl; i++)
      if (A(i, n1) < 0)
        for (f_int j = kr; j <= n2; j++) A(i, j) = -A(i, j);
    code = 0;
    if (kr == 1) {
      code = 1;
      for (f_int j = 1; j <= n; j++) {
        const float d = std::fabs(A(m1, j));
        if (!(d > toler && 2 - d > toler)) {
          code = 0;
          break;
        }
      }
    }
  }
  for (f_int i = 1; i <= m; i++) {
    f_int lab = (f_int)A(i, n2);
    float d = A(i, n1);
    if (lab <= 0) {
      lab = -lab;
      d = -d;
    }
    if (i < kl) {
      if (lab >= 1 && lab <= n) x[lab - 1] = d;
    } else if (lab > n && lab <= n + m) e[lab - n - 1] = d;
  }
  A(m2, n1) = (float)code;
  A(m2, n2) = (float)kount;
  A(m1, n2) = (float)(n1 - kr);
  double sum = 0;
  for (f_int i = kl; i <= m; i++) sum += A(i, n1);
  A(m1, n1) = (float)sum;
}

}  // namespace

void l1fit_(float *x, f_int *mp, f_int *ldx, f_int *pp, float *y, float *coef, float *resid,
            f_int *intcpt, float *sad, f_int *rank, f_int *code) {
  {
    const s_arg_check check("l1fit");
    const double m = check.size(mp, "m"), p = check.size(pp, "p");
    check(intcpt, 1, "intercept");
    check(x, check.size(ldx, m, "ldx") * p, "x");
    check(y, m, "y");
    check(coef, p + (*intcpt ? 1 : 0), "coef");
    check(resid, m, "resid");
    check(sad, 1, "sad");
    check(rank, 1, "rank");
    check(code, 1, "code");
  }
  const f_int m = *mp, p = *pp, n = *intcpt ? p + 1 : p;
  const f_int ld = m + 2, total = (m + 2) * (n + 2), rmode = 3, imode = 2, three = 3;
  float *a = fort_real(jstkgt_(&total, &rmode));
  float *b = fort_real(jstkgt_(mp, &rmode));
  f_int *s = fort_word(jstkgt_(mp, &imode));
  const f_int first = *intcpt ? 1 : 0;
  if (*intcpt)
    for (f_int i = 0; i < m; i++) a[i] = 1;
  for (f_int j = 0; j < p; j++)
    for (f_int i = 0; i < m; i++) a[i + (j + first) * ld] = x[i + j * *ldx];
  for (f_int i = 0; i < m; i++) b[i] = y[i];
  const float toler = std::pow(1.2e-7f, 2.0f / 3.0f);
  l1(m, n, ld, a, b, toler, coef, resid, s);
  *sad = a[m + n * ld];
  *rank = (f_int)a[m + (n + 1) * ld];
  *code = (f_int)a[m + 1 + n * ld];
  jstkrl_(&three);
}
