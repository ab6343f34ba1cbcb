/*
 * factorinfo.h — the description of a categorical variable (name, levels,
 * counts and weights per level, matrix coding) and the coding matrices of
 * a factor, among them the orthogonal-polynomial contrasts.
 */
#ifndef VOREL_MINING_FACTORINFO_H
#define VOREL_MINING_FACTORINFO_H

#include "containers.h"
#include "factvector.h"
#include "tmatrix.h"

#include <cstdint>

class FactorInfo {
public:
  // How the model matrix turns a factor with L levels into columns:
  // 1 one indicator per level; 2 the first L-1 indicators with the last
  // level -1 in all; 3 the first L-1 indicators with the last level as
  // reference (0 in all); 4 orthogonal polynomial contrasts.
  enum MatrixCoding : std::int32_t {
    Indicator = 1,
    SumToMinusOne = 2,
    Reference = 3,
    OrthogonalPolynomial = 4
  };

  FactorInfo();
  FactorInfo(const FactorInfo& other);
  FactorInfo& operator=(const FactorInfo& other) = default;
  virtual ~FactorInfo();

  // Gives levels n entries; counts and weights follow when not empty.
  void resize(long n);
  // The total of the level counts.
  std::int64_t N() const;

  String name;
  strVector levels;
  lVector counts;
  dVector weights;
  MatrixCoding coding;
};

template <class... A> void factAllocator::construct(FactorInfo* p, A&&... a) {
  ::new (p) FactorInfo(std::forward<A>(a)...);
}

// FactorCodingMatrix, the abstract coding matrix, comes with TMatrix.

// Orthonormal polynomial contrasts over equally spaced scores, for 2 to 11
// levels: an L x (L-1) matrix whose column c is the polynomial of degree c+1.
class OrthogPolyMatrix : public FactorCodingMatrix {
public:
  OrthogPolyMatrix() {}
  explicit OrthogPolyMatrix(unsigned long levels);
  ~OrthogPolyMatrix() override {}
  void create(unsigned long levels) override;
};

#endif
