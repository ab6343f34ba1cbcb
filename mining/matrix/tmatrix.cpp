/*
 * tmatrix.cpp — the two instantiations of the matrix template and its free
 * operators.
 */
#include "tmatrix.h"

// Instantiates the matrix template for double and long, matching the extern declarations in the
// header, and defines the operators with a scalar on the left and the elementwise AND of two long
// matrices.
template class TMatrix<double>;
template class TMatrix<long>;

TMatrix<double> operator*(double x, const TMatrix<double>& m) { return m.binary_op(x, '*'); }

TMatrix<double> operator-(double x, const TMatrix<double>& m) {
  // 5 - m is built as (-1 * m) + 5, so an element 2 becomes -2 + 5 = 3.
  return m.binary_op(-1.0, '*').binary_op(x, '+');
}

TMatrix<long> operator&(const TMatrix<long>& a, const TMatrix<long>& b) {
  if (!a.nrow() || !a.ncol()) DQK_ThrowException("Invalid matrix operation");
  if (a.nrow() != b.nrow() || a.ncol() != b.ncol())
    DQK_ThrowException("Incompatable matrix dimensions for operation, A(%lu,%lu)&B(%lu,%lu)",
                       a.nrow(), a.ncol(), b.nrow(), b.ncol());
  TMatrix<long> r = a.sameShape();
  for (unsigned long k = 0; k < a.length(); ++k) r(k) = a.get(k) & b.get(k);
  return r;
}
