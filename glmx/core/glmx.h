/*
 * glmx.h — the adaptive GLM library: containers, links, families, bases
 * and the adaptive model.
 *
 * Everything numerical works on four checked containers that either own
 * their storage or lie over storage the caller (ultimately an S vector
 * passed through .C) supplies.  Every failure is a thrown glmxError with one
 * static message text; the entry points turn it into an engine error.
 * The library is built with hidden visibility: only the names S code or
 * other deliverables reach (GLMX_EXPORT) are visible, and the library's own
 * calls bind to its own definitions.
 */
#ifndef VOREL_GLMX_GLMX_H
#define VOREL_GLMX_GLMX_H

#include <cstddef>

// extern "C" keeps the plain name that S code looks up, and the attribute lifts that one symbol
// out of the hidden visibility the rest of the library is built with.
#define GLMX_EXPORT extern "C" __attribute__((visibility("default")))

// ---------------------------------------------------------------- errors
struct glmxError {
  // Only the pointer is kept, so the text has to outlive the throw: a string literal does, a
  // buffer local to the throwing function does not.
  const char *message;
  explicit glmxError(const char *m) : message(m) {}
};

// A type of its own, not bool or long, so that glmxRealMatrix can overload operator() on
// (glmxBoolean, long) next to (long, long).
enum glmxBoolean { glmxFalse = 0, glmxTrue = 1 };

// ------------------------------------------------------------ containers
class glmxRealVector {
 public:
  double *data = nullptr;
  long length = 0;
  // length is the part in use and capacity the room behind it. Element access is checked against
  // capacity, so with length 3 and capacity 10 index 9 is accepted.
  long capacity = 0;
  int owned = 0;

  glmxRealVector() = default;
  explicit glmxRealVector(long n);
  glmxRealVector(double *p, long n);
  glmxRealVector(const glmxRealVector &o);
  // Memberwise assignment would leave two vectors pointing at the same storage, so it is ruled
  // out; copies go through the copy constructor.
  glmxRealVector &operator=(const glmxRealVector &) = delete;
  ~glmxRealVector();
  // const covers the shape and not the elements: a function given a const glmxRealVector & can
  // still write through this reference.
  double &operator()(long i) const {
    if (i < 0 || i >= capacity) throw glmxError("Indexing realVector");
    return data[i];
  }
  void reshape(long n);
  void print(const char *title) const;
};

class glmxIntVector {
 public:
  long *data = nullptr;
  long length = 0;
  long capacity = 0;
  int owned = 0;

  glmxIntVector() = default;
  explicit glmxIntVector(long n);
  glmxIntVector(long *p, long n);
  glmxIntVector(const glmxIntVector &o);
  glmxIntVector &operator=(const glmxIntVector &) = delete;
  ~glmxIntVector();
  // Works as in glmxRealVector, with its own message so that a failure tells which kind of
  // container was misindexed.
  long &operator()(long i) const {
    if (i < 0 || i >= capacity) throw glmxError("Indexing intVector");
    return data[i];
  }
  void reshape(long n);
  void print(const char *title) const;
};

class glmxRealMatrix {
 public:
  double *data = nullptr;
  // Storage is column-major, slab after slab. A plain matrix is the case of one slab, which is
  // what reshape asks for when ns is left out.
  long nrow = 0, ncol = 0, nslab = 0;
  long capacity = 0;
  int singular = 0;
  int owned = 0;

  glmxRealMatrix() = default;
  glmxRealMatrix(long nr, long nc);
  glmxRealMatrix(long nr, long nc, long ns);
  glmxRealMatrix(double *p, long nr, long nc);
  glmxRealMatrix(const glmxRealMatrix &o);
  glmxRealMatrix &operator=(const glmxRealMatrix &) = delete;
  ~glmxRealMatrix();
  // The other index forms of this class all come down to this single test of the flat position.
  double &at(long pos) const {
    if (pos < 0 || pos >= capacity) throw glmxError("Indexing realMatrix");
    return data[pos];
  }
  double &operator()(long k) const { return at(k); }
  // Rows and columns are not tested one by one, so the caller keeps i below nrow: in a 3 × 2
  // matrix (4, 0) is position 4, the same element as (1, 1).
  double &operator()(long i, long j) const { return at(i + j * nrow); }
  // With 2 × 2 slabs, (1, 0, 1) is position 1 + 2 · (0 + 1 · 2) = 5.
  double &operator()(long i, long j, long k) const { return at(i + nrow * (j + k * ncol)); }
  // The last element of slab k (where the links write d2mu/deta2).
  double &operator()(glmxBoolean, long k) const { return at(nrow * ncol * (k + 1) - 1); }
  void reshape(long nr, long nc, long ns = 1);
  void print(const char *title) const;
  void solve(const glmxRealVector &b, glmxRealVector &x, glmxIntVector &pivots,
             glmxRealVector &work);
  void genInv(const glmxRealVector *b, glmxRealVector &x, glmxIntVector &pivots,
              glmxRealVector &work, glmxBoolean fix);
  void fixUp();
};

class glmxIntMatrix {
 public:
  long *data = nullptr;
  long nrow = 0, ncol = 0;
  long capacity = 0;
  int owned = 0;

  glmxIntMatrix() = default;
  glmxIntMatrix(long nr, long nc);
  glmxIntMatrix(long *p, long nr, long nc);
  glmxIntMatrix(const glmxIntMatrix &o);
  glmxIntMatrix &operator=(const glmxIntMatrix &) = delete;
  ~glmxIntMatrix();
  long &operator()(long k) const {
    if (k < 0 || k >= capacity) throw glmxError("Indexing intMatrix");
    return data[k];
  }
  // Goes through the one-index form, so the bounds test is again on i + j · nrow as a whole.
  long &operator()(long i, long j) const { return (*this)(i + j * nrow); }
  void reshape(long nr, long nc);
  void print(const char *title) const;
};

double getIntervalValue(double lower, double upper);

// Engine services used for messages: every text goes through these.
void glmxPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Issues an engine warning with the formatted text (may throw the engine's
// unwind when warnings are errors).
void glmxWarning(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Raises an engine error with the text; does not return.
[[noreturn]] void glmxRaise(const char *text);

// -------------------------------------------------------------------- links
class glmxLink {
 public:
  // A raw character pointer, for which memberwise copying would share the text between two links;
  // the class therefore defines its own copy constructor, assignment and destructor.
  char *name = nullptr;
  glmxLink() = default;
  glmxLink(const glmxLink &o);
  glmxLink &operator=(const glmxLink &o);
  virtual ~glmxLink();
  // Not pure, so a bare glmxLink can be created and copied; the derived links replace inverse,
  // link and deriv together.
  virtual void inverse(const glmxRealVector &eta, glmxRealVector &mu) const;
  virtual void link(const glmxRealVector &mu, glmxRealVector &eta) const;
  // The first derivative is expected in column 0 of d1 and the second in the last element of slab
  // i of d2. With a family's score and negHess passed in, glmxFamily::d1 and glmxFamily::d2 read
  // them back from there.
  virtual void deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const;
  void setName(const char *text);
};

// Declares a link class with the three overrides and no state of its own. The base is pasted in
// after the word public, so the argument may carry the keyword virtual.
#define GLMX_LINK(cls, base)                                                             \
  class cls : public base {                                                              \
   public:                                                                               \
    void inverse(const glmxRealVector &eta, glmxRealVector &mu) const override;          \
    void link(const glmxRealVector &mu, glmxRealVector &eta) const override;             \
    void deriv(const glmxRealVector &mu, glmxRealMatrix &d1, glmxRealMatrix &d2) const   \
        override;                                                                        \
  };
// With a virtual base, a class deriving further from this one has to construct glmxLink itself;
// the links declared without the keyword build their base directly.
GLMX_LINK(logitLink, virtual glmxLink)
GLMX_LINK(probitLink, virtual glmxLink)
GLMX_LINK(cloglogLink, glmxLink)
GLMX_LINK(identityLink, glmxLink)
GLMX_LINK(inverseLink, glmxLink)
GLMX_LINK(logLink, glmxLink)
GLMX_LINK(inverseMuSquaredLink, glmxLink)
GLMX_LINK(sqrtLink, glmxLink)
#undef GLMX_LINK

// Creates the link of a code (0..7) with its name; throws otherwise.
glmxLink *glmxMakeLink(long code);

// ----------------------------------------------------------------- families
constexpr double glmxEps = 2.220446049250313e-15;
// Equals 1 − glmxEps in double precision but is written out as a literal, so the two constants
// must be changed together.
constexpr double glmxOneMinusEps = 0.9999999999999978;

// clone is the one pure virtual method, so a concrete family must supply at least that; the other
// virtual methods have base versions that a family replaces as needed. Results and work arrays are
// members, so the methods of one object pass data to each other through them, and a later call can
// overwrite what an earlier one left.
class glmxFamily {
 public:
  long nPar = 1;
  long nObs = 0;
  long nCoef = 0;
  long nObsAlloc = 0;
  long maxCoef = 0;
  char *name = nullptr;
  int gradientOnly = 0;
  int logResponse = 0;
  glmxLink *link = nullptr;
  double nPrime = 0;
  double nPrimeDrop = 0;
  glmxRealVector eta, mu;
  glmxRealMatrix negHess, score;
  glmxRealVector logDens, mu0;
  glmxRealVector grad;
  glmxRealMatrix info;
  glmxIntVector pivotWork;
  glmxRealVector realWork;
  glmxIntVector iv;
  glmxRealVector v;
  glmxRealMatrix bounds;
  glmxRealVector scale, optGrad, packedHess;
  int leastSquares = 0;

  glmxFamily();
  glmxFamily(glmxLink &link, long n, long nPar, long maxCoef, double *gradStorage,
             double *infoStorage);
  glmxFamily(const glmxFamily &o);
  glmxFamily &operator=(const glmxFamily &) = delete;
  virtual ~glmxFamily();

  virtual glmxFamily *clone() const = 0;
  virtual void regress(const glmxRealVector &z, const glmxRealMatrix &X, const glmxRealVector &w,
                       glmxRealVector &beta);
  virtual double logLikelihood(const glmxRealMatrix &Y, const glmxRealVector &w,
                               const glmxRealVector &beta);
  virtual void gradient(const glmxRealMatrix &Y, const glmxRealMatrix &X,
                        const glmxRealVector &w, const glmxRealVector &beta);
  virtual void hessian(const glmxRealMatrix &Y, const glmxRealMatrix &X,
                       const glmxRealVector &w, const glmxRealVector &beta);
  // X is not const here, unlike in gradient and hessian, so a caller must not count on the design
  // matrix coming back unchanged.
  virtual void fitGlmModel(const glmxRealMatrix &Y, glmxRealMatrix &X, const glmxRealVector &w,
                           const glmxRealVector &offset, glmxRealVector &beta, double &logLik,
                           const long *control, glmxBoolean);
  virtual void getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,
                             glmxRealVector &beta);
  virtual void logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,
                          const glmxRealVector &w);
  virtual void deriv(const glmxRealMatrix &Y, const glmxRealVector &beta);
  // Told apart from the other hessian by its arguments alone. A derived class that declares one of
  // the two hides the other for calls made through that class, unless it adds a using declaration.
  virtual void hessian(const glmxRealMatrix &Y, const glmxRealVector &beta);
  virtual double survProb(double x, double a, double b, double *c);
  virtual double density(double x, double a, double b, double *c);
  virtual double hazard(double x, double a, double b, double *c);
  virtual double quantile(double p, double a, double b, double *c);
  virtual void setXnew(const glmxRealMatrix &X, glmxRealMatrix &Xnew, const glmxRealMatrix &Y,
                       glmxIntVector &index, glmxRealVector &w, const glmxIntVector &status);
  virtual void computeNPrimeDrop(const glmxRealVector &weights, const glmxRealVector &w,
                                 const glmxRealMatrix &Y);

  void setName(const char *text);
  void setPar(const glmxRealVector &offset, const glmxRealMatrix &X, const glmxRealVector &beta);
  void initial(const glmxRealMatrix &Y, const glmxRealMatrix &X, const glmxRealVector &w,
               const glmxRealVector &offset, glmxRealVector &beta);
  void caseStat(glmxRealMatrix &out, const glmxRealMatrix &X, const glmxRealMatrix &Y,
                const glmxRealVector &beta);

 public:
  // d1 and d2 of observation i as the link's deriv left them.
  double d1(long i) const { return score(i, 0); }
  // Returns whatever negHess holds at the moment, so read it before storing anything else there.
  // With 2 × 2 slabs, observation 1 has its value at position 4 · 2 − 1 = 7.
  double d2(long i) const { return negHess(glmxTrue, i); }
};

// The kind of a response row.
enum glmxCase { glmxExact, glmxLeft, glmxRight, glmxInterval };
// Classifies row i of Y; lo and hi get the bounds (lo the exact value).
glmxCase glmxRowCase(const glmxRealMatrix &Y, long i, double &lo, double &hi);

// The overrides that the families below have in common. logLikelihood, gradient and hessian are
// not among them, so a class using this macro inherits those from glmxFamily unless it declares
// them itself.
#define GLMX_FAMILY_BODY(cls)                                                              \
  glmxFamily *clone() const override;                                                      \
  void getInitialEta(const glmxRealVector &offset, const glmxRealMatrix &Y,                \
                     glmxRealVector &beta) override;                                       \
  void logDensity(const glmxRealMatrix &Y, const glmxRealVector &beta,                     \
                  const glmxRealVector &w) override;                                       \
  void deriv(const glmxRealMatrix &Y, const glmxRealVector &beta) override;                \
  double survProb(double x, double a, double b, double *c) override;                       \
  double density(double x, double a, double b, double *c) override;                        \
  double hazard(double x, double a, double b, double *c) override;                         \
  double quantile(double p, double a, double b, double *c) override;

class binomialFamily : public virtual glmxFamily {
 public:
  binomialFamily();
  binomialFamily(glmxLink &l, long n, long maxCoef, double *g, double *h);
  GLMX_FAMILY_BODY(binomialFamily)
  void setXnew(const glmxRealMatrix &X, glmxRealMatrix &Xnew, const glmxRealMatrix &Y,
               glmxIntVector &index, glmxRealVector &w, const glmxIntVector &status) override;
  void computeNPrimeDrop(const glmxRealVector &weights, const glmxRealVector &w,
                         const glmxRealMatrix &Y) override;
};

class GlmxPoissonFamily : public virtual glmxFamily {
 public:
  GlmxPoissonFamily();
  GlmxPoissonFamily(glmxLink &l, long n, long maxCoef, double *g, double *h);
  GLMX_FAMILY_BODY(GlmxPoissonFamily)
  void setXnew(const glmxRealMatrix &X, glmxRealMatrix &Xnew, const glmxRealMatrix &Y,
               glmxIntVector &index, glmxRealVector &w, const glmxIntVector &status) override;
  void computeNPrimeDrop(const glmxRealVector &weights, const glmxRealVector &w,
                         const glmxRealMatrix &Y) override;
};

class gaussianFamily : public virtual glmxFamily {
 public:
  gaussianFamily();
  gaussianFamily(glmxLink &l, long ncolY, long n, long maxCoef, double *g, double *h);
  GLMX_FAMILY_BODY(gaussianFamily)
  void fitGlmModel(const glmxRealMatrix &Y, glmxRealMatrix &X, const glmxRealVector &w,
                   const glmxRealVector &offset, glmxRealVector &beta, double &logLik,
                   const long *control, glmxBoolean) override;
};

// Takes fitting, starting values and log density from gaussianFamily and replaces clone and the
// distribution functions. Because glmxFamily is a virtual base, the constructors here must
// initialise it themselves: what gaussianFamily passes to it is ignored when a logGaussianFamily
// is built.
class logGaussianFamily : public virtual gaussianFamily {
 public:
  logGaussianFamily();
  logGaussianFamily(glmxLink &l, long ncolY, long n, long maxCoef, double *g, double *h,
                    long count, double *response);
  // Without this override a copy would be made by gaussianFamily's clone, and the distribution
  // functions replaced below would be lost.
  glmxFamily *clone() const override;
  double survProb(double x, double a, double b, double *c) override;
  double density(double x, double a, double b, double *c) override;
  double hazard(double x, double a, double b, double *c) override;
  double quantile(double p, double a, double b, double *c) override;
};

// Like gaussianFamily it overrides fitGlmModel, but it also brings its own regression on a
// response matrix and a triangular solve.
class regressFamily : public virtual glmxFamily {
 public:
  double variance = 0;
  regressFamily();
  regressFamily(glmxLink &l, long ncolY, long n, long maxCoef, double *g, double *h);
  GLMX_FAMILY_BODY(regressFamily)
  void fitGlmModel(const glmxRealMatrix &Y, glmxRealMatrix &X, const glmxRealVector &w,
                   const glmxRealVector &offset, glmxRealVector &beta, double &logLik,
                   const long *control, glmxBoolean) override;
  // Works in place: there is no separate output, so the solution replaces the right-hand side in
  // v.
  static void backSolve(const glmxRealMatrix &R, glmxRealVector &v);
  // An overload and not an override: it takes a response matrix where the virtual regress takes a
  // vector. Its name would hide the inherited version, hence the using declaration that follows.
  void regress(const glmxRealMatrix &Y, glmxRealMatrix &X, const glmxRealVector &w,
               glmxRealVector &beta);
  using glmxFamily::regress;
};

// The layout of an observation's derivatives from those of its
// contribution l with respect to the mean-type parameter m and the extra
// parameter t: lm, lt and the negated second derivatives Lmm, Lmt, Ltt.
void glmxSetDerivs(glmxFamily &f, long i, double lm, double lt, double Lmm, double Lmt,
                   double Ltt);

// Families with a distribution of two parameters (location/rate, scale/shape)
// built through the base constructor; their class bodies live in
// glmx_families2.cpp.  Code 0..19 of the entry points.
glmxFamily *glmxMakeFamily(long code, glmxLink *link, long ncolY, long n, long maxCoef,
                           double *grad, double *info, double *Y);
// The default-state family of a code for the distribution functions.
glmxFamily *glmxMakeDistFamily(long code);
// The same for the families of codes 4..17; null for a code they lack.
glmxFamily *glmxMakeFamily2(long code, glmxLink *link, long ncolY, long n, long maxCoef,
                            double *grad, double *info, double *Y);
glmxFamily *glmxMakeDistFamily2(long code);

// ------------------------------------------------------------------- bases
class glmxModel;
class glmxTpBasis;

// One term of the model. newBasis and worstBasis each return a bare statistic, and addBasis and
// deleteBasis are told nothing but the model, so the knot, group or product chosen by a search has
// to stay in the basis until the change is made.
class glmxBasis {
 public:
  unsigned long reserved = 0;
  glmxRealVector covariate;
  long nBasis = 0;
  long firstCoef = 0;
  long nDependent = 0;
  // Tensor products built on this term, entered through addDependent. The array keeps plain
  // addresses, so a product that is destroyed must not be left in it.
  glmxBasis **dependent = nullptr;

  static unsigned long ncount;
  // Static, so the bases of all models share these work objects; whatever one basis puts there
  // lasts only until another uses them.
  static glmxRealVector *newBasisVector;
  static glmxRealMatrix *newBasisMatrix1;
  static glmxRealMatrix *newBasisMatrix2;

  glmxBasis();
  glmxBasis(long maxDim, long depCapacity, long n, double *x, long nBasis);
  // Other bases and the model refer to a basis by address, and several subclasses hold raw arrays
  // that a memberwise copy would share.
  glmxBasis(const glmxBasis &) = delete;
  glmxBasis &operator=(const glmxBasis &) = delete;
  virtual ~glmxBasis();
  virtual void getBasis(glmxRealMatrix &X);
  virtual void addBasis(glmxModel &model);
  virtual void deleteBasis(glmxModel &model);
  virtual double worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                            glmxRealVector &z, glmxModel &model);
  virtual double newBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                          glmxRealVector &z, glmxModel &model);
  virtual int testKnot(double value, double *covariate);
  virtual char getType();
  // The arguments matter for the group and product bases; the glmxPsBasis version ignores both,
  // and the bases without knots return 0.
  virtual long getNknots(long i, long side);
  virtual long getNknotsAdd();
  virtual double getSave(long k);
  virtual double getKnot(long i, long k);
  virtual long getNknotList(long i);

  // The removal statistic of design column c; `strictPositive` selects the
  // spline/tensor test (s > 0) instead of the linear one (s != 0).
  double singleColumnStat(long c, glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                          glmxModel &model, bool strictPositive);
  void addDependent(glmxBasis *tp);
};

class glmxInterceptBasis : public virtual glmxBasis {
 public:
  glmxInterceptBasis();
  void getBasis(glmxRealMatrix &X) override;
  void addBasis(glmxModel &model) override;
  void deleteBasis(glmxModel &model) override;
  double worstBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &, glmxRealVector &,
                    glmxModel &) override;
  double newBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &, glmxRealVector &,
                  glmxModel &) override;
  // Answers 1 whatever the value, since this term has no knots to compare it with.
  int testKnot(double, double *) override { return 1; }
  // Each class answers with its own letter: I, S, P, Q, D or T. The letters must stay distinct to
  // tell the class behind a glmxBasis pointer.
  char getType() override { return 'I'; }
  long getNknots(long, long) override { return 0; }
  long getNknotsAdd() override { return 0; }
  double getSave(long) override { return 0; }
  double getKnot(long, long) override { return 0; }
  long getNknotList(long) override { return 0; }
};

// A term without knots. The knot queries are still answered, with zeros, so a caller can put the
// same questions to it as to a spline without testing the type first.
class glmxSimpleBasis : public virtual glmxBasis {
 public:
  glmxSimpleBasis() = default;
  glmxSimpleBasis(long maxDim, long depCapacity, long n, double *x, long nBasis);
  void getBasis(glmxRealMatrix &X) override;
  void addBasis(glmxModel &model) override;
  void deleteBasis(glmxModel &model) override;
  double worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                    glmxModel &model) override;
  double newBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                  glmxModel &model) override;
  int testKnot(double, double *) override { return 1; }
  char getType() override { return 'S'; }
  long getNknots(long, long) override { return 0; }
  long getNknotsAdd() override { return 0; }
  double getSave(long) override { return 0; }
  double getKnot(long, long) override { return 0; }
  long getNknotList(long) override { return 0; }
};

// Truncated-power spline of one covariate with adaptively chosen knots.  In
// ordinary mode the linear term comes first and knots follow (order 4: the
// first cubic function brings three knots); in component mode (a factor of
// a tensor product) it holds one knotted function and no linear term.
class glmxPsBasis : public virtual glmxBasis {
 public:
  long order = 0;
  long nKnotsAdd = 0;
  glmxRealVector candidates;
  // Positions into covariate, not values: distinctValue(p) goes through this vector, so with
  // distinct = (4, 0, 2) distinctValue(1) is covariate(0).
  glmxIntVector distinct;
  glmxRealVector distinctWeight;
  // Three slots, because the first cubic function brings three knots at once. getSave uses the
  // same limit, so the two must change together.
  double save[3] = {0, 0, 0};
  glmxRealVector powerCoef;
  glmxRealMatrix powerMap;
  glmxRealVector tpCoef;
  // This and the other raw arrays below are not released by themselves, unlike the container
  // members; copying is already ruled out by glmxBasis.
  long *regionMap = nullptr;
  double *polyCoef = nullptr;
  glmxRealVector knots;
  double **knotAt = nullptr;
  int *tailKind = nullptr;
  double tmpKnots[3] = {0, 0, 0};
  double tmpCoef[7] = {0, 0, 0, 0, 0, 0, 0};
  glmxBoolean knotted = glmxFalse;

  glmxPsBasis() = default;
  glmxPsBasis(long maxDim, long depCapacity, long n, double *x, long nBasis, long order, long f,
              long nKnots, double *initialKnots, long nCandidates, double *candidateValues,
              glmxBoolean knotted, glmxRealVector &weights, glmxRealMatrix &Y);
  ~glmxPsBasis() override;
  void getBasis(glmxRealMatrix &X) override;
  void addBasis(glmxModel &model) override;
  void deleteBasis(glmxModel &model) override;
  double worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                    glmxModel &model) override;
  double newBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                  glmxModel &model) override;
  int testKnot(double value, double *covariate) override;
  char getType() override { return 'P'; }
  long getNknots(long, long) override { return knots.length; }
  long getNknotsAdd() override { return nKnotsAdd; }
  // A k out of range yields 0 and does not throw, so a caller may read a fixed number of entries
  // without first asking how many are in use.
  double getSave(long k) override { return k >= 0 && k < 3 ? save[k] : 0; }
  // Here the first argument is the knot number, whereas the group and product bases take the group
  // or term first. The test inside knots(i) is on capacity, so the caller keeps i below
  // knots.length.
  double getKnot(long i, long) override { return knots(i); }
  long getNknotList(long) override { return knots.length; }

  void getCoef();
  void getPolyCoefSpline();
  void getPowerBasis(const double *beta);
  void getPSCoefs(const double *t, double *c);
  void getPSVector(const double *c, const double *t);
  long findRegion(double v) const;
  // Searches between two positions and answers in three ways: a statistic is returned, and the
  // knot and its position come back through value and mid.
  double getNewKnot(long lo, long hi, double &value, long &mid, glmxModel &model,
                    glmxRealMatrix &X);
  long findLoc(double v, long start, long end) const;

 private:
  long knotRoom = 0;
  double distinctValue(long p) const { return covariate(distinct(p)); }
  double raoStat(glmxModel &model, glmxRealMatrix &X, glmxRealVector &column);
  long startAt(double knot) const;
};

// Linear spline of one covariate with adaptively chosen knots: one column
// left of the first knot and one per knot; plain Wald statistics for
// removal, no observation weights and no minimum span in the search.
class glmxRegPsBasis : public virtual glmxBasis {
 public:
  glmxRealVector candidates;
  glmxIntVector distinct;
  // A single value is enough because each knot adds one column; getSave returns it whatever k is.
  double save = 0;
  glmxRealVector knots;

  glmxRegPsBasis() = default;
  glmxRegPsBasis(long maxDim, long depCapacity, long n, double *x, long nBasis, long unused,
                 long nKnots, double *initialKnots, long nCandidates, double *candidateValues);
  void getBasis(glmxRealMatrix &X) override;
  void addBasis(glmxModel &model) override;
  void deleteBasis(glmxModel &model) override;
  double worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                    glmxModel &model) override;
  double newBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                  glmxModel &model) override;
  int testKnot(double value, double *covariate) override;
  // The knot counts and getKnot are not overridden in this class, so they are answered by
  // glmxBasis, unlike in glmxPsBasis.
  char getType() override { return 'Q'; }
  double getSave(long) override { return save; }
  long findLoc(double v, long start, long end) const;

 private:
  double stat(glmxModel &model, glmxRealMatrix &X, double t);
  long startAt(double knot) const;
};

// Categorical covariate: its levels are partitioned into groups, each group
// in the model giving one indicator column; the last group, the baseline,
// has no column.  Additions split a subset of levels off a group, removals
// merge a group back into the baseline.
class glmxDsBasis : public virtual glmxBasis {
 public:
  long nLevels = 0;
  long nGroupSlots = 0;
  // The groups can have different numbers of levels, so each is a vector of its own behind this
  // array of pointers.
  glmxRealVector **groups = nullptr;
  // addBasis and deleteBasis get no group argument, so the group to split or merge is held here
  // between the search and the change.
  long changeGroup = 0;
  long nKnotsAdd = 0;
  double *save = nullptr;
  double *comboLevels = nullptr;
  long *comboIndex = nullptr;

  glmxDsBasis() = default;
  glmxDsBasis(long maxDim, long depCapacity, long n, double *x, long nBasis, const long *sizes,
              const double *levels, long nGroupSlots, long nVec);
  ~glmxDsBasis() override;
  void getBasis(glmxRealMatrix &X) override;
  void addBasis(glmxModel &model) override;
  void deleteBasis(glmxModel &model) override;
  double worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                    glmxModel &model) override;
  double newBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                  glmxModel &model) override;
  int testKnot(double value, double *covariate) override;
  char getType() override { return 'D'; }
  long getNknots(long g, long side) override;
  long getNknotsAdd() override { return nKnotsAdd; }
  // nVec starts at 0 while save starts as null, so on a default-constructed basis each k gives 0
  // and the null pointer is not read.
  double getSave(long k) override { return k >= 0 && k < nVec ? save[k] : 0; }
  double getKnot(long g, long k) override;

 private:
  long nVec = 0;
};

// Interaction of two earlier bases: each term is the product of one
// function of each parent's covariate (a component basis of one column).
class glmxTpBasis : public glmxBasis {
 public:
  // The two arrays run in parallel: term i is the product of the single columns of
  // firstComponents[i] and secondComponents[i].
  glmxBasis **firstComponents = nullptr;
  glmxBasis **secondComponents = nullptr;
  // The pair under trial is kept apart from the accepted terms, so a search can change it without
  // touching the terms already in the model.
  glmxBasis *candidate1 = nullptr;
  glmxBasis *candidate2 = nullptr;
  long maxTerms = 0;
  long nSave1 = 0;
  long nSave2 = 0;
  double *save = nullptr;
  // Plain pointers to earlier bases, which have to stay alive while this product uses them;
  // dependent in each parent is the link in the other direction.
  glmxBasis *parent1 = nullptr;
  glmxBasis *parent2 = nullptr;
  // Holds the term chosen for a change, for the same reason as changeGroup in glmxDsBasis:
  // deleteBasis is given only the model.
  long changeTerm = 0;

  // This class derives from glmxBasis without the keyword virtual, unlike the other bases, so a
  // further subclass would not have to construct glmxBasis itself.
  glmxTpBasis() = default;
  glmxTpBasis(long maxDim, long n, long nBasis, const long *counts, const double *values,
              glmxBasis *parent1, glmxBasis *parent2, glmxRealVector &weights,
              glmxRealMatrix &Y);
  ~glmxTpBasis() override;
  void getBasis(glmxRealMatrix &X) override;
  void addBasis(glmxModel &model) override;
  void deleteBasis(glmxModel &model) override;
  double worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                    glmxModel &model) override;
  double newBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w, glmxRealVector &z,
                  glmxModel &model) override;
  int testKnot(double value, double *covariate) override;
  char getType() override { return 'T'; }
  long getNknots(long i, long side) override;
  // A product can bring knots from both parents at once: nSave1 = 1 and nSave2 = 2 report 3.
  long getNknotsAdd() override { return nSave1 + nSave2; }
  // saveRoom starts at 0, which keeps the initially null save from being read.
  double getSave(long k) override { return k >= 0 && k < saveRoom ? save[k] : 0; }
  double getKnot(long i, long k) override;

 private:
  long nObs = 0;
  long saveRoom = 0;
  long *positions1 = nullptr;
  long *positions2 = nullptr;
  // Addresses of the weights and the response, kept because makeComponent has no arguments for
  // them while the glmxPsBasis constructor asks for both. The objects pointed to must therefore
  // outlive their use here.
  glmxRealVector *priorWeights = nullptr;
  glmxRealMatrix *response = nullptr;
  glmxBasis *makeComponent(glmxBasis *parent, long count, const double *values, bool candidate);
};

// Binomial coefficient of a over c - 1.
long nCombination(long a, long c);
// Steps the decreasing index set comb to the next k-subset of 0 .. n - 1;
// false when comb is not in decreasing order.
bool nextCombination(long n, long k, long *comb);

// ------------------------------------------------------------------- model
class glmxSaveModel {
 public:
  glmxRealVector coef;
  // Held by value, whereas glmxModel::logLik is a pointer to a double kept elsewhere; a later fit
  // can thus not change the saved figure.
  double logLik;
  glmxRealVector grad;
  glmxRealMatrix info;
  long status;
  glmxIntVector termSizes, termDesc;
  glmxRealVector knots;
  glmxIntVector obsStatus;
  // The initialisers follow the declaration order, which is the order C++ runs them in whatever
  // the list says; keep the two in step when adding a member.
  glmxSaveModel(const glmxRealVector &c, double l, const glmxRealVector &g,
                const glmxRealMatrix &i, long s, const glmxIntVector &ts,
                const glmxIntVector &td, const glmxRealVector &k, const glmxIntVector &os)
      : coef(c), logLik(l), grad(g), info(i), status(s), termSizes(ts), termDesc(td),
        knots(k), obsStatus(os) {}
};

// Joins a family, which does the fitting, with a list of bases, which supply the columns of X. The
// bases receive the model by reference and work on it directly, which is why its state is public.
class glmxModel {
 public:
  long nTerms = 0;
  // Base pointers, since terms of different classes stand side by side. nTerms counts the entries
  // in use and termRoom the slots, so an added term needs nTerms below termRoom.
  glmxBasis **terms = nullptr;
  long termRoom = 0;
  long dim = 0;
  long maxDim = 0;
  double minSpan = 0;
  glmxRealVector coef;
  glmxRealVector prevCoef;
  double aicPenalty = 0;
  double fEnter = 1.5;
  double fRemove = 1.0;
  long control[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  double *logLik = nullptr;
  glmxRealVector grad;
  glmxRealMatrix info;
  glmxFamily *family = nullptr;
  glmxRealMatrix X;
  glmxRealMatrix Y;
  glmxRealVector priorWeights;
  glmxRealVector workWeights;
  glmxIntVector obsStatus;
  glmxRealVector offset;
  // Both start far above ordinary criterion values, so that the first fitted model counts as an
  // improvement.
  double bestAic = 1e20, bestBic = 1e20;
  double raoScore = 0, raoVar = 0;
  glmxRealVector raoCross;
  glmxBoolean useBic = glmxFalse;
  // Null until a model has been kept, so it needs a test before use.
  glmxSaveModel *saved = nullptr;
  glmxRealMatrix trace;
  long traceRows = 0;
  long nExtra = 0;
  long nObs = 0;

  // The last two capacities default to −1, a value no real size can take, which marks them as not
  // given.
  glmxModel(glmxFamily *family, long n, long ncolY, double *Y, long unused, long maxDim, long d,
            double *covariates, double *priorWeights, double *offset, double *coef,
            double *logLik, double *grad, double *info, long *termSize, long nTermsIn,
            long *termKind, long *termDesc, double *knots, double aicPenalty, long *knotListLen,
            double *knotLists, long nExtra, long *control, double *trace, glmxBoolean useBic,
            long *obsStatus, long descCapacity = -1, long knotCapacity = -1);
  ~glmxModel();
  glmxModel(const glmxModel &) = delete;
  glmxModel &operator=(const glmxModel &) = delete;

  void getModelVector();
  void fitGlmModel();
  long setAdd();
  double doStepUp();
  double doStepDown();
  void getInitialEta();
  void copyModel();
  void caseStat(glmxRealMatrix &out);
  // descCapacity and knotCapacity come just before the arrays they bound, because the number of
  // descriptors and knots depends on the model selected.
  void saveModel(long *ncoef, double *coefOut, double *logLikOut, double *gradOut,
                 double *infoOut, long *statusOut, long *termSizeOut, long descCapacity,
                 long *descOut, long knotCapacity, double *knotsOut, long *obsStatusOut);

  double computeRaoStat(glmxRealMatrix &X, glmxRealVector &x, glmxRealVector &z);
  double regTestDown(long k, double betaK, glmxRealVector &z, double sigma2);
  long getAddIndices(glmxRealMatrix &Xc, glmxIntVector &out);
  double computeTestDown(glmxIntVector &idx, glmxRealMatrix &Xc, long drop);
  // Public since the basis classes, which are not friends, update it. An addition and the removal
  // that undoes it must change it by the same amount.
  long nParams = 0;  // the running parameter count the bases adjust

 private:
  void stepTraceRow(long entry, double stat, bool adding);
  long findEntry(glmxBasis *b) const;
};

// ------------------------------------------------------- constraint check
void lpCheckInt(glmxRealMatrix &A, const glmxRealMatrix &R, glmxIntVector &keep,
                glmxIntVector &order, glmxRealVector &x);
long lpCheckElim(glmxRealMatrix &A, double tol, glmxIntVector &keep, glmxIntVector &order,
                 long &nfree);
void lpCheckLp(glmxRealMatrix &A, long r, double tol, glmxIntVector &keep, glmxIntVector &order,
               glmxRealVector &x);

// ------------------------------------------------------ exported routines
GLMX_EXPORT void hPerm(long *n, long *k, long *comb);
// The binomial coefficient of *a over *c - 1, stored in *out, for S code.
GLMX_EXPORT void nComb(long *a, long *c, long *out);
// trans is a long here, where LAPACK's dgetrs takes a character, so the two cannot be exchanged in
// a call. ipiv belongs to the factor in a: both must come from the same factorisation.
GLMX_EXPORT void dgetrs2_(long *trans, long *n, long *nrhs, double *a, long *lda, long *ipiv,
                          double *b, long *ldb, long *info);
GLMX_EXPORT void printMessage(long code);
// Takes n by value, so it is for callers in C or C++; .C hands over pointers only.
GLMX_EXPORT void printIntVector(const char *name, long n, const long *values);
GLMX_EXPORT void printDoubleVector(const char *name, long n, const double *values);
// A matrix record of hazard regression: row and column counts and the
// column-major values.
struct hareMatrix {
  // Element (i, j) is values[i + j · nrow], counted from zero: with 3 rows, (1, 2) is values[7].
  long nrow;
  long ncol;
  double *values;
};
GLMX_EXPORT void printDoubleMatrix(const char *title, const hareMatrix *m);
// A declaration is enough for a pointer, and it keeps the engine's object header out of this one.
struct s_object;
GLMX_EXPORT void printTree(s_object *obj);
GLMX_EXPORT void lpCheck(long *m, long *p, double *A, double *R, long *keep, long *order,
                         double *x);
// inc is the stride between the elements set, as in BLAS: n = 3 and inc = 2 set v[0], v[2] and
// v[4].
GLMX_EXPORT void dset_(long *n, double *value, double *v, long *inc);
GLMX_EXPORT void iset_(long *n, long *value, long *v, long *inc);
// All arguments are pointers and nothing is returned, as .C requires, so results come back in
// arrays that the caller has allocated. termDesc and knots come with capacities of their own
// because their used length follows the model selected.
GLMX_EXPORT void glmxFitModel(long *n, long *ncolY, double *Y, long *ncoef, long *maxDim,
                              long *d, double *covariates, double *weights, double *offset,
                              long *familyCode, long *linkCode, double *coef, double *logLik,
                              double *grad, double *info, long *status, long *termSize,
                              long *nTerms, long *termKind, long *descCapacity, long *termDesc,
                              long *knotCapacity, double *knots, double *aicPenalty,
                              long *knotListLen, double *knotLists, long *method,
                              double *fValues, double *minSpan, long *control, double *trace,
                              double *caseStats, long *useBic, double *nPrimeOut,
                              long *obsStatus);
GLMX_EXPORT void glmxDistStats(long *family, long *function, long *m, double *x, double *a,
                               double *b, double *c);
// tie is a char ** because .C passes a character vector as an array of strings; a single text is
// tie[0].
GLMX_EXPORT void resid(long *status, char **tie, long *nobs, long *n, long *coding, double *y);
// Indexed from lo to hi inclusive, so vectorR(1, 5) has 5 elements and the first is p[1].
GLMX_EXPORT double *vectorR(long lo, long hi);
// Needs the same lo as the vectorR call, since the pointer handed out is offset by it.
GLMX_EXPORT void free_vector(double *p, long lo);
GLMX_EXPORT double **matrix(long rlo, long rhi, long clo, long chi);
GLMX_EXPORT double **convert_matrix(double *a, long rlo, long rhi, long clo, long chi);

#endif
