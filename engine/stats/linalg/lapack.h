/*
 * lapack.h — the BLAS and LAPACK routines the engine calls, declared once.
 *
 * The engine links Debian's 64-bit-index builds (liblapack64, libblas64):
 * the routine names are the usual ones, every INTEGER argument is a 64-bit
 * word (f_int), and character arguments carry their hidden length as a
 * trailing f_charlen.  Never link the 32-bit LAPACK into the same process.
 */
#ifndef VOREL_STATS_LINALG_LAPACK_H
#define VOREL_STATS_LINALG_LAPACK_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- BLAS ------------------------------------------------------------- */

/* A double-complex element as Fortran stores it: real part, then imaginary.
 * Complex arrays are passed as pointers to these; a COMPLEX*16 function
 * value comes back in registers exactly like this two-double structure. */
#ifndef VOREL_F_DCOMPLEX_DEFINED
#define VOREL_F_DCOMPLEX_DEFINED
/* Zero padding and real-first order are relied on outside this header: zchdc_ reinterprets
   pointers to this struct as pointers to its own complex type, so another member or a swapped
   order would corrupt its data. */
typedef struct f_dcomplex { double r, i; } f_dcomplex;
#endif

/* Level 1, double precision. */
double ddot_(const f_int *n, const double *x, const f_int *incx, const double *y, const f_int *incy);
/* A length of zero or less changes nothing, which dpbsl_ relies on at k = 1, where lm is 0. The
   vectors must not overlap; dpodi_ and dchdc_ pass two different columns, or a scratch copy of the
   pivot row. */
void daxpy_(const f_int *n, const double *alpha, const double *x, const f_int *incx, double *y,
            const f_int *incy);
/* The sum of squares is guarded by scaling, so (3e200, 4e200) gives 5e200 where a plain loop would
   overflow. */
double dnrm2_(const f_int *n, const double *x, const f_int *incx);
/* dpoco_ sums the stored part of column j with this and adds the mirrored entries by hand. For the
   upper triangle 4, 2, 3 of [[4, 2], [2, 3]], z goes from 4 to 4 + 2 = 6 and z(2) is 2 + 3 = 5, so
   the 1-norm is 6. */
double dasum_(const f_int *n, const double *x, const f_int *incx);
void dscal_(const f_int *n, const double *alpha, double *x, const f_int *incx);
/* sym_swap passes i - 1 as the length, so that just the rows above both positions move here; the
   entries between and beyond them need a different pairing and are exchanged one by one. */
void dswap_(const f_int *n, double *x, const f_int *incx, double *y, const f_int *incy);
void dcopy_(const f_int *n, const double *x, const f_int *incx, double *y, const f_int *incy);
/* The result is a 1-based position, and the first one on a tie: (1, -7, 7) gives 2. Subtract one
   before indexing a C array, and test for 0, which is the answer for an empty vector. */
f_int idamax_(const f_int *n, const double *x, const f_int *incx);
/* Both inputs are overwritten: a becomes the length r, and b becomes a code from which c and s can
   be rebuilt, not zero. With a = 3 and b = 4 the results are r = 5, c = 0.6, s = 0.8 and b =
   1/0.6. A caller that wants the eliminated element to be zero must store it itself. */
void drotg_(double *a, double *b, double *c, double *s);
/* The second vector becomes c*y - s*x. applrf_ in gram_schmidt.cpp produces sn*x - cs*y, the
   opposite sign, so the two cannot be exchanged without also changing the sign of the matching
   column of Q or row of R. */
void drot_(const f_int *n, double *x, const f_int *incx, double *y, const f_int *incy,
           const double *c, const double *s);

/* Level 1, single precision. */
float sdot_(const f_int *n, const float *x, const f_int *incx, const float *y, const f_int *incy);
void saxpy_(const f_int *n, const float *alpha, const float *x, const f_int *incx, float *y,
            const f_int *incy);
/* The value is declared float, as gfortran returns a REAL function; libraries built to the f2c
   convention return double here, and the result would then be misread. norm2 in gram_schmidt.cpp
   depends on this. */
float snrm2_(const f_int *n, const float *x, const f_int *incx);
void sscal_(const f_int *n, const float *alpha, float *x, const f_int *incx);
void sswap_(const f_int *n, float *x, const f_int *incx, float *y, const f_int *incy);
void srotg_(float *a, float *b, float *c, float *s);
void srot_(const f_int *n, float *x, const f_int *incx, float *y, const f_int *incy,
           const float *c, const float *s);

/* Level 1, double complex. */
f_dcomplex zdotc_(const f_int *n, const f_dcomplex *x, const f_int *incx, const f_dcomplex *y,
                  const f_int *incy);
/* Neither vector is conjugated, unlike zdotc_, which conjugates x. For x = y = (i) this gives -1
   and zdotc_ gives 1, so a squared length needs the other one. */
f_dcomplex zdotu_(const f_int *n, const f_dcomplex *x, const f_int *incx, const f_dcomplex *y,
                  const f_int *incy);
/* No conjugation happens inside. zchdc_ therefore stores the conjugated pivot row in work first,
   so that adding -r(k,j) times it subtracts conj(r(k,i))*r(k,j) from column j. */
void zaxpy_(const f_int *n, const f_dcomplex *alpha, const f_dcomplex *x, const f_int *incx,
            f_dcomplex *y, const f_int *incy);
void zcopy_(const f_int *n, const f_dcomplex *x, const f_int *incx, f_dcomplex *y,
            const f_int *incy);
void zscal_(const f_int *n, const f_dcomplex *alpha, f_dcomplex *x, const f_int *incx);
/* Elements are exchanged as they are. herm_swap can use it for the rows above both positions, but
   must conjugate by hand whatever crosses the diagonal. */
void zswap_(const f_int *n, f_dcomplex *x, const f_int *incx, f_dcomplex *y, const f_int *incy);
double dznrm2_(const f_int *n, const f_dcomplex *x, const f_int *incx);
void zdrot_(const f_int *n, f_dcomplex *x, const f_int *incx, f_dcomplex *y, const f_int *incy,
            const double *c, const double *s);

/* m and n describe a as stored, whatever trans says: with 'N' x has n elements and y has m, with
   'T' the reverse. When beta is zero y is not read, so it may be uninitialised. */
void dgemv_(const char *trans, const f_int *m, const f_int *n, const double *alpha, const double *a,
            const f_int *lda, const double *x, const f_int *incx, const double *beta, double *y,
            const f_int *incy, f_charlen trans_len);

/* Level 3. */
void dgemm_(const char *transa, const char *transb, const f_int *m, const f_int *n,
            const f_int *k, const double *alpha, const double *a, const f_int *lda,
            const double *b, const f_int *ldb, const double *beta, double *c, const f_int *ldc,
            f_charlen transa_len, f_charlen transb_len);
/* One triangle of c is written, the one uplo names; a caller that needs the full matrix must
   mirror it. n is the order of c and k the other dimension of a, so 'T' on a 10 by 3 matrix takes
   n = 3 and k = 10. */
void dsyrk_(const char *uplo, const char *trans, const f_int *n, const f_int *k,
            const double *alpha, const double *a, const f_int *lda, const double *beta, double *c,
            const f_int *ldc, f_charlen uplo_len, f_charlen trans_len);
void zgemm_(const char *transa, const char *transb, const f_int *m, const f_int *n,
            const f_int *k, const f_dcomplex *alpha, const f_dcomplex *a, const f_int *lda,
            const f_dcomplex *b, const f_int *ldb, const f_dcomplex *beta, f_dcomplex *c,
            const f_int *ldc, f_charlen transa_len, f_charlen transb_len);
/* The product uses the plain transpose, so the result is symmetric and not Hermitian: the 1 by 1
   matrix (i) gives -1, not 1. Use zgemm_ with 'C' for a conjugated cross product. */
void zsyrk_(const char *uplo, const char *trans, const f_int *n, const f_int *k,
            const f_dcomplex *alpha, const f_dcomplex *a, const f_int *lda,
            const f_dcomplex *beta, f_dcomplex *c, const f_int *ldc, f_charlen uplo_len,
            f_charlen trans_len);

/* ---- LAPACK ----------------------------------------------------------- */

/* Triangular products and solves (level 3 BLAS) used by the matrix library. */
void dtrmm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const f_int *m, const f_int *n, const double *alpha, const double *a,
            const f_int *lda, double *b, const f_int *ldb, f_charlen side_len,
            f_charlen uplo_len, f_charlen transa_len, f_charlen diag_len);
void ztrmm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const f_int *m, const f_int *n, const f_dcomplex *alpha, const f_dcomplex *a,
            const f_int *lda, f_dcomplex *b, const f_int *ldb, f_charlen side_len,
            f_charlen uplo_len, f_charlen transa_len, f_charlen diag_len);
/* The solution replaces b. There is no info argument and no test for a zero diagonal element, so
   singularity has to be ruled out beforehand, for example with dtrcon_. */
void dtrsm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const f_int *m, const f_int *n, const double *alpha, const double *a,
            const f_int *lda, double *b, const f_int *ldb, f_charlen side_len,
            f_charlen uplo_len, f_charlen transa_len, f_charlen diag_len);
void ztrsm_(const char *side, const char *uplo, const char *transa, const char *diag,
            const f_int *m, const f_int *n, const f_dcomplex *alpha, const f_dcomplex *a,
            const f_int *lda, f_dcomplex *b, const f_int *ldb, f_charlen side_len,
            f_charlen uplo_len, f_charlen transa_len, f_charlen diag_len);

/* Matrix norms. */
double dlange_(const char *norm, const f_int *m, const f_int *n, const double *a, const f_int *lda,
               double *work, f_charlen norm_len);
double dlansy_(const char *norm, const char *uplo, const f_int *n, const double *a,
               const f_int *lda, double *work, f_charlen norm_len, f_charlen uplo_len);
double dlantr_(const char *norm, const char *uplo, const char *diag, const f_int *m,
               const f_int *n, const double *a, const f_int *lda, double *work,
               f_charlen norm_len, f_charlen uplo_len, f_charlen diag_len);
double zlange_(const char *norm, const f_int *m, const f_int *n, const f_dcomplex *a,
               const f_int *lda, double *work, f_charlen norm_len);
/* The result is real and so is work, although the matrix is complex. Imaginary parts on the
   diagonal are taken as zero, not checked. */
double zlanhe_(const char *norm, const char *uplo, const f_int *n, const f_dcomplex *a,
               const f_int *lda, double *work, f_charlen norm_len, f_charlen uplo_len);
double zlantr_(const char *norm, const char *uplo, const char *diag, const f_int *m,
               const f_int *n, const f_dcomplex *a, const f_int *lda, double *work,
               f_charlen norm_len, f_charlen uplo_len, f_charlen diag_len);

/* LU. */
void dgetrf_(const f_int *m, const f_int *n, double *a, const f_int *lda, f_int *ipiv,
             f_int *info);
/* Takes the factors and ipiv exactly as dgetrf_ left them. Here info reports bad arguments, not
   singularity, so the info of dgetrf_ must be looked at before this call. */
void dgetrs_(const char *trans, const f_int *n, const f_int *nrhs, const double *a,
             const f_int *lda, const f_int *ipiv, double *b, const f_int *ldb, f_int *info,
             f_charlen trans_len);
/* Calling with lwork = -1 computes nothing and puts the best workspace size in work[0], as a
   double that must be converted back to an integer. */
void dgetri_(const f_int *n, double *a, const f_int *lda, const f_int *ipiv, double *work,
             const f_int *lwork, f_int *info);
/* The library's block sizes and crossover points (ispec 1: the block size). */
f_int ilaenv_(const f_int *ispec, const char *name, const char *opts, const f_int *n1, const f_int *n2,
              const f_int *n3, const f_int *n4, f_charlen name_len, f_charlen opts_len);
/* anorm is the norm of the original matrix, so it has to be taken before dgetrf_ overwrites a;
   dpoco_ follows the same order with its column sums. */
void dgecon_(const char *norm, const f_int *n, const double *a, const f_int *lda,
             const double *anorm, double *rcond, double *work, f_int *iwork, f_int *info,
             f_charlen norm_len);
/* A positive info names a zero pivot, yet the factorisation was completed. ipiv is a sequence of
   row interchanges, not a permutation: (3, 3, 3) means swap rows 1 and 3, then rows 2 and 3. */
void zgetrf_(const f_int *m, const f_int *n, f_dcomplex *a, const f_int *lda, f_int *ipiv,
             f_int *info);
void zgetrs_(const char *trans, const f_int *n, const f_int *nrhs, const f_dcomplex *a,
             const f_int *lda, const f_int *ipiv, f_dcomplex *b, const f_int *ldb, f_int *info,
             f_charlen trans_len);
void zgetri_(const f_int *n, f_dcomplex *a, const f_int *lda, const f_int *ipiv, f_dcomplex *work,
             const f_int *lwork, f_int *info);
void zgecon_(const char *norm, const f_int *n, const f_dcomplex *a, const f_int *lda,
             const double *anorm, double *rcond, f_dcomplex *work, double *rwork, f_int *info,
             f_charlen norm_len);

/* Symmetric indefinite (Bunch-Kaufman) and Hermitian. */
void dsytrf_(const char *uplo, const f_int *n, double *a, const f_int *lda, f_int *ipiv,
             double *work, const f_int *lwork, f_int *info, f_charlen uplo_len);
void dsytrs_(const char *uplo, const f_int *n, const f_int *nrhs, const double *a,
             const f_int *lda, const f_int *ipiv, double *b, const f_int *ldb, f_int *info,
             f_charlen uplo_len);
/* Just the triangle named by uplo receives the inverse, and uplo must match the one given to
   dsytrf_. */
void dsytri_(const char *uplo, const f_int *n, double *a, const f_int *lda, const f_int *ipiv,
             double *work, f_int *info, f_charlen uplo_len);
void dsycon_(const char *uplo, const f_int *n, const double *a, const f_int *lda,
             const f_int *ipiv, const double *anorm, double *rcond, double *work, f_int *iwork,
             f_int *info, f_charlen uplo_len);
/* A negative ipiv entry marks a 2 by 2 diagonal block, so code that reads a determinant from the
   factor must treat those two rows together. */
void zhetrf_(const char *uplo, const f_int *n, f_dcomplex *a, const f_int *lda, f_int *ipiv,
             f_dcomplex *work, const f_int *lwork, f_int *info, f_charlen uplo_len);
void zhetrs_(const char *uplo, const f_int *n, const f_int *nrhs, const f_dcomplex *a,
             const f_int *lda, const f_int *ipiv, f_dcomplex *b, const f_int *ldb, f_int *info,
             f_charlen uplo_len);
void zhetri_(const char *uplo, const f_int *n, f_dcomplex *a, const f_int *lda, const f_int *ipiv,
             f_dcomplex *work, f_int *info, f_charlen uplo_len);
void zhecon_(const char *uplo, const f_int *n, const f_dcomplex *a, const f_int *lda,
             const f_int *ipiv, const double *anorm, double *rcond, f_dcomplex *work, f_int *info,
             f_charlen uplo_len);

/* Triangular. */
void dtrcon_(const char *norm, const char *uplo, const char *diag, const f_int *n,
             const double *a, const f_int *lda, double *rcond, double *work, f_int *iwork,
             f_int *info, f_charlen norm_len, f_charlen uplo_len, f_charlen diag_len);
/* There is no anorm argument, since the triangle is not overwritten and its norm is computed
   inside. */
void ztrcon_(const char *norm, const char *uplo, const char *diag, const f_int *n,
             const f_dcomplex *a, const f_int *lda, double *rcond, f_dcomplex *work,
             double *rwork, f_int *info, f_charlen norm_len, f_charlen uplo_len,
             f_charlen diag_len);
/* A positive info is the 1-based position of a zero diagonal element, in which case no inverse is
   formed. */
void dtrtri_(const char *uplo, const char *diag, const f_int *n, double *a, const f_int *lda,
             f_int *info, f_charlen uplo_len, f_charlen diag_len);
void ztrtri_(const char *uplo, const char *diag, const f_int *n, f_dcomplex *a, const f_int *lda,
             f_int *info, f_charlen uplo_len, f_charlen diag_len);

/* QR with column pivoting and the RZ reduction of a trapezoid. */
void dgeqpf_(const f_int *m, const f_int *n, double *a, const f_int *lda, f_int *jpvt,
             double *tau, double *work, f_int *info);
/* On entry a nonzero jpvt moves that column to the front, whatever its sign, whereas dchdc_ sends
   negative marks to the back. Clear the array to leave every column free; on return jpvt(j) is the
   original number of column j. */
void zgeqpf_(const f_int *m, const f_int *n, f_dcomplex *a, const f_int *lda, f_int *jpvt,
             f_dcomplex *tau, f_dcomplex *work, double *rwork, f_int *info);
void dtzrqf_(const f_int *m, const f_int *n, double *a, const f_int *lda, double *tau,
             f_int *info);
void ztzrqf_(const f_int *m, const f_int *n, f_dcomplex *a, const f_int *lda, f_dcomplex *tau,
             f_int *info);
void dorgqr_(const f_int *m, const f_int *n, const f_int *k, double *a, const f_int *lda,
             const double *tau, double *work, const f_int *lwork, f_int *info);
/* Applies Q straight from the reflectors and tau, so dorgqr_ must not have replaced them in a
   beforehand. */
void dormqr_(const char *side, const char *trans, const f_int *m, const f_int *n, const f_int *k,
             const double *a, const f_int *lda, const double *tau, double *c, const f_int *ldc,
             double *work, const f_int *lwork, f_int *info, f_charlen side_len,
             f_charlen trans_len);
void zungqr_(const f_int *m, const f_int *n, const f_int *k, f_dcomplex *a, const f_int *lda,
             const f_dcomplex *tau, f_dcomplex *work, const f_int *lwork, f_int *info);
/* The adjoint is requested with 'C'; the 'T' that dormqr_ takes is rejected here. */
void zunmqr_(const char *side, const char *trans, const f_int *m, const f_int *n, const f_int *k,
             const f_dcomplex *a, const f_int *lda, const f_dcomplex *tau, f_dcomplex *c,
             const f_int *ldc, f_dcomplex *work, const f_int *lwork, f_int *info,
             f_charlen side_len, f_charlen trans_len);

/* Schur forms with ordering, and symmetric eigen problems. */
typedef f_int (*lapack_dselect2)(const double *wr, const double *wi);
/* Receives one pointer to a complex eigenvalue, where the real callback gets two pointers to its
   parts. Nonzero selects, and the return must be the full f_int width because the library reads it
   as a LOGICAL of that size. */
typedef f_int (*lapack_zselect1)(const f_dcomplex *w);
/* A complex conjugate pair is selected when either member is, so that its 2 by 2 block stays
   whole; sdim then counts both. */
void dgeesx_(const char *jobvs, const char *sort, lapack_dselect2 select, const char *sense,
             const f_int *n, double *a, const f_int *lda, f_int *sdim, double *wr, double *wi,
             double *vs, const f_int *ldvs, double *rconde, double *rcondv, double *work,
             const f_int *lwork, f_int *iwork, const f_int *liwork, f_int *bwork, f_int *info,
             f_charlen jobvs_len, f_charlen sort_len, f_charlen sense_len);
void zgeesx_(const char *jobvs, const char *sort, lapack_zselect1 select, const char *sense,
             const f_int *n, f_dcomplex *a, const f_int *lda, f_int *sdim, f_dcomplex *w,
             f_dcomplex *vs, const f_int *ldvs, double *rconde, double *rcondv, f_dcomplex *work,
             const f_int *lwork, double *rwork, f_int *bwork, f_int *info, f_charlen jobvs_len,
             f_charlen sort_len, f_charlen sense_len);
/* The triangle is packed by columns: with 'U', a(i,j) is element i + j(j-1)/2, so a(2,3) is the
   fifth. An info of n + 1 still comes with a solution, but warns that rcond is below machine
   precision. */
void dppsvx_(const char *fact, const char *uplo, const f_int *n, const f_int *nrhs, double *ap,
             double *afp, char *equed, double *s, double *b, const f_int *ldb, double *x,
             const f_int *ldx, double *rcond, double *ferr, double *berr, double *work,
             f_int *iwork, f_int *info, f_charlen fact_len, f_charlen uplo_len,
             f_charlen equed_len);
/* ap is destroyed. vl and vu matter for range 'V', the 1-based il and iu for 'I'. With 'V' the
   count m is not known in advance, so z needs room for as many as n columns. */
void dspevx_(const char *jobz, const char *range, const char *uplo, const f_int *n, double *ap,
             const double *vl, const double *vu, const f_int *il, const f_int *iu,
             const double *abstol, f_int *m, double *w, double *z, const f_int *ldz, double *work,
             f_int *iwork, f_int *ifail, f_int *info, f_charlen jobz_len, f_charlen range_len,
             f_charlen uplo_len);

#ifdef __cplusplus
}
#endif

#endif
