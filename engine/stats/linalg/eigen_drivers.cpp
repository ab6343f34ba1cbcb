/*
 * eigen_drivers.cpp — the EISPACK drivers rs_, rg_, ch_ and cg_: each is a
 * fixed short chain of the reductions, iterations and back-transformations.
 *
 * n > nm is refused with ierr = 10·n before anything is touched; n < 1
 * returns at once with ierr = 0 (the routines beneath would write e(n) and
 * z(n, n)).  The drivers keep no state.  eigen1_ takes its work space from
 * the Fortran work stack.
 */
#include "core/interface/arg_check.h"
#include "stats/linalg/eispack.h"

#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "core/interface/interface.h"

namespace {

// Common entry checks: true when the driver should stop now.
bool refuse(f_int nm, f_int n, f_int *ierr) {
  if (n > nm) {
    *ierr = 10 * n;
    return true;
  }
  *ierr = 0;
  return n < 1;
}

}  // namespace

// Real symmetric: eigenvalues ascending and, when matz != 0, orthonormal vectors.
S_EXPORT void rs_(f_int *nm, f_int *n, double *a, double *w, f_int *matz, double *z, double *fv1,
                  double *fv2, f_int *ierr) {
  const s_arg_check check("rs");
  const double ld = check.size(nm, "nm"), order = check.size(n, "n");
  check(a, ld * order, "a");
  check(w, order, "w");
  check(matz, 1, "matz");
  if (*matz != 0) check(z, ld * order, "z");
  check(fv1, order, "fv1");
  check(fv2, order, "fv2");
  check(ierr, 1, "ierr");
  if (refuse(*nm, *n, ierr)) return;
  if (*matz == 0) {
    tred1_(nm, n, a, w, fv1, fv2);
    tql1_(n, w, fv1, ierr);
  } else {
    tred2_(nm, n, a, w, fv1, z);
    tql2_(nm, n, w, fv1, z, ierr);
  }
}

// Real general: balancing, elimination to Hessenberg form, QR.
S_EXPORT void rg_(f_int *nm, f_int *n, double *a, double *wr, double *wi, f_int *matz, double *z,
                  f_int *iv1, double *fv1, f_int *ierr) {
  const s_arg_check check("rg");
  const double ld = check.size(nm, "nm"), order = check.size(n, "n");
  check(a, ld * order, "a");
  check(wr, order, "wr");
  check(wi, order, "wi");
  check(matz, 1, "matz");
  if (*matz != 0) check(z, ld * order, "z");
  check(iv1, order, "iv1");
  check(fv1, order, "fv1");
  check(ierr, 1, "ierr");
  if (refuse(*nm, *n, ierr)) return;
  f_int low = 0, igh = 0;
  balanc_(nm, n, a, &low, &igh, fv1);
  elmhes_(nm, n, &low, &igh, a, iv1);
  if (*matz == 0) {
    hqr_(nm, n, &low, &igh, a, wr, wi, ierr);
    return;
  }
  eltran_(nm, n, &low, &igh, a, iv1, z);
  hqr2_(nm, n, &low, &igh, a, wr, wi, z, ierr);
  if (*ierr == 0) balbak_(nm, n, &low, &igh, fv1, n, z);
}

// Complex Hermitian: unitary tridiagonalisation, QL, back-transformation.
S_EXPORT void ch_(f_int *nm, f_int *n, double *ar, double *ai, double *w, f_int *matz, double *zr,
                  double *zi, double *fv1, double *fv2, double *fm1, f_int *ierr) {
  const s_arg_check check("ch");
  const double dld = check.size(nm, "nm"), dorder = check.size(n, "n");
  check(ar, dld * dorder, "ar");
  check(ai, dld * dorder, "ai");
  check(w, dorder, "w");
  check(matz, 1, "matz");
  if (*matz != 0) {
    check(zr, dld * dorder, "zr");
    check(zi, dld * dorder, "zi");
  }
  check(fv1, dorder, "fv1");
  check(fv2, dorder, "fv2");
  check(fm1, 2 * dorder, "fm1");
  check(ierr, 1, "ierr");
  if (refuse(*nm, *n, ierr)) return;
  htridi_(nm, n, ar, ai, w, fv1, fv2, fm1);
  if (*matz == 0) {
    tqlrat_(n, w, fv2, ierr);
    return;
  }
  const f_int ld = *nm, order = *n;
  for (f_int j = 0; j < order; ++j)
    for (f_int i = 0; i < order; ++i) zr[i + j * ld] = i == j ? 1.0 : 0.0;
  tql2_(nm, n, w, fv1, zr, ierr);
  if (*ierr == 0) htribk_(nm, n, ar, ai, fm1, n, zr, zi);
}

// Complex general: balancing, unitary Hessenberg reduction, complex QR.
S_EXPORT void cg_(f_int *nm, f_int *n, double *ar, double *ai, double *wr, double *wi, f_int *matz,
                  double *zr, double *zi, double *fv1, double *fv2, double *fv3, f_int *ierr) {
  const s_arg_check check("cg");
  const double ld = check.size(nm, "nm"), order = check.size(n, "n");
  check(ar, ld * order, "ar");
  check(ai, ld * order, "ai");
  check(wr, order, "wr");
  check(wi, order, "wi");
  check(matz, 1, "matz");
  if (*matz != 0) {
    check(zr, ld * order, "zr");
    check(zi, ld * order, "zi");
  }
  check(fv1, order, "fv1");
  check(fv2, order, "fv2");
  check(fv3, order, "fv3");
  check(ierr, 1, "ierr");
  if (refuse(*nm, *n, ierr)) return;
  f_int low = 0, igh = 0;
  cbal_(nm, n, ar, ai, &low, &igh, fv1);
  corth_(nm, n, &low, &igh, ar, ai, fv2, fv3);
  if (*matz == 0) {
    comqr_(nm, n, &low, &igh, ar, ai, wr, wi, ierr);
    return;
  }
  comqr2_(nm, n, &low, &igh, fv2, fv3, ar, ai, wr, wi, zr, zi, ierr);
  if (*ierr == 0) cbabk2_(nm, n, &low, &igh, fv1, n, zr, zi);
}

// m of the smallest (largest != 0: largest) eigenvalues of a real symmetric
// single-precision matrix with their vectors: tridiagonalisation, bisection,
// inverse iteration.  Failures print a line on the error unit and abort; the
// work-stack blocks are released first so the stack stays balanced.
S_EXPORT void eigen1_(float *a, f_int *n, f_int *m, float *w, float *z, f_int *largest) {
  auto fail = [](const char *msg, f_int held) {
    if (held > 0) jstkrl_(&held);
    const f_int unit = 2, len = static_cast<f_int>(std::strlen(msg));
    ptline_(&unit, msg, &len, len);
    zzabt_();
  };
  {
    const s_arg_check check("eigen1");
    const double nn = check.size(n, "n"), mm = static_cast<double>(check.known(m, "m"));
    check(a, nn * nn, "a");
    check(largest, 1, "largest");
    if (mm >= 1 && mm <= nn) {
      check(w, mm, "w");
      check(z, nn * mm, "z");
    }
  }
  if (*n < *m) fail("Error: eigen1: Trying to calculate more eigenvalues than size of matrix", 0);
  f_int m11 = *largest != 0 ? *n - *m + 1 : 1;
  const f_int nreal = *n * 8, mode_real = 3, mode_int = 2;
  if (*m < 1) jstkgt_(m, &mode_int);  // the allocator refuses it before anything is held
  float *work = fort_real(jstkgt_(&nreal, &mode_real));
  f_int *tags = fort_word(jstkgt_(m, &mode_int));
  float *d = work, *e = work + *n, *e2 = work + 2 * *n, *r1 = work + 3 * *n, *r2 = work + 4 * *n,
        *r3 = work + 5 * *n, *r4 = work + 6 * *n, *r5 = work + 7 * *n;
  stred1_(n, n, a, d, e, e2);
  float eps1 = 0, lb = 0, ub = 0;
  f_int ierr = 0;
  tridib_(n, &eps1, d, e, e2, &lb, &ub, &m11, m, w, tags, &ierr, r1, r2);
  if (ierr != 0) fail("Error: eigen1: Bisection step failed in eigenvalue calculation", 2);
  tinvit_(n, n, d, e, e2, m, w, tags, z, &ierr, r1, r2, r3, r4, r5);
  if (ierr != 0) fail("Error: eigen1: Inverse iteration step failed in eigenvalue calculation", 2);
  trbak1_(n, n, a, e, m, z);
  const f_int two = 2;
  jstkrl_(&two);
}
