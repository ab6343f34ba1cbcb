/*
 * kmeansengine.cpp — DoubleKMeans: sizes, settings, checked element
 * pointers, and the chunk checks and result codes around libaml's k-means
 * iterations.
 */
#include "kmeansengine.h"

#include "dqkexception.h"

namespace {
// A writable pointer to element (i, j), the block made private first.
double* own(TMatrix<double>& m, long i, long j) {
  m.ptr((unsigned long)i, (unsigned long)j);  // checks both indexes first
  // The bounds check comes before the copy, so a bad index throws while the block is still shared.
  // The pointer is taken again afterwards because copyIfNeeded may have moved the elements to a
  // new block.
  m.copyIfNeeded();
  return m.ptr((unsigned long)i, (unsigned long)j);
}
double* own(TMatrix<double>& m, long i) {
  m.ptr((unsigned long)i);
  m.copyIfNeeded();
  return m.ptr((unsigned long)i);
}
// Runs a libaml call, its errors turned into the library's exception.
template <class F> auto amlCall(F f) -> decltype(f()) {
  try {
    return f();
  } catch (const aml::AmlError& e) {
    // The message is passed as an argument and not as the format, so a percent sign in it is
    // printed as it stands.
    DQK_ThrowException("%s", e.what);
  }
}
}  // namespace

DoubleKMeans::DoubleKMeans() {}

DoubleKMeans::DoubleKMeans(const DoubleKMeans& o)
    : TMatrix<double>(o), aml::AbstractKMeans(o), maxIterations(o.maxIterations),
      centerInitializedScheme(o.centerInitializedScheme), maxTimeToRetainPoints(o.maxTimeToRetainPoints),
      computedNRow(o.computedNRow), inputScaling(o.inputScaling), centers(o.centers), withinSS(o.withinSS),
      clusterSize(o.clusterSize), retainedSetWeight(o.retainedSetWeight) {}

DoubleKMeans::DoubleKMeans(const DoubleMatrix& data, const TMatrix<double>& c, long) {
  if (data.ncol() != c.ncol())
    DQK_ThrowException("The number of variables in the data matrix %d does not match the number of centers %d",
                       (int)data.ncol(), (int)c.ncol());
  // The centres and the own matrix must have their sizes before the closing rowBind, which reads
  // the cluster count and the column count from them. For 100 x 3 data and 4 x 3 centres this
  // gives 100 zeroed retained rows with 100 weights, four sizes, four sums and three scaling
  // values.
  centers = c;
  withinSS = TMatrix<double>(c.nrow());
  withinSS.set(0);
  clusterSize = TMatrix<double>(c.nrow());
  clusterSize.set(0);
  maxIterations = 0;
  // A zero count makes the closing rowBind treat the data as the first chunk, so they need at
  // least as many rows as there are centres.
  computedNRow = 0;
  TMatrix<double>::resize(data.nrow(), data.ncol());
  TMatrix<double>::set(0);
  retainedSetWeight = TMatrix<double>(data.nrow());
  retainedSetWeight.set(0);
  // The scaling is not given here: every variable is taken as it is.
  inputScaling = TMatrix<double>(data.ncol());
  inputScaling.set(1);
  rowBind(data);
}

DoubleKMeans& DoubleKMeans::operator=(const DoubleKMeans& o) {
  if (this == &o) return *this;
  centers = o.centers;
  withinSS = o.withinSS;
  clusterSize = o.clusterSize;
  maxIterations = o.maxIterations;
  computedNRow = o.computedNRow;
  centerInitializedScheme = o.centerInitializedScheme;
  maxTimeToRetainPoints = o.maxTimeToRetainPoints;
  inputScaling = o.inputScaling;
  TMatrix<double>::operator=(o);
  retainedSetWeight = o.retainedSetWeight;
  aml::AbstractKMeans::operator=(o);
  return *this;
}

DoubleKMeans::~DoubleKMeans() {
  centers.erase();
  withinSS.erase();
  clusterSize.erase();
  retainedSetWeight.erase();
}

// Holds for every object of this class. It is virtual, so a derived class can set a condition of
// its own, which validate, and through it rowBind and wrapup, then enforces.
bool DoubleKMeans::valid() const { return true; }

void DoubleKMeans::validate() const {
  if (!valid()) DQK_ThrowException("Invalid KMeans object");
}

void DoubleKMeans::resize(long nRetained, long ncol, long k) {
  // Equal sizes return at once and leave all values untouched. If any one of the three differs,
  // all six matrices are resized together, which keeps their dimensions in step.
  if (getNRowOfRetainedSet() == nRetained && getK() == k && getNCol() == ncol) return;
  TMatrix<double>::resize((unsigned long)nRetained, (unsigned long)ncol);
  centers.resize((unsigned long)k, (unsigned long)ncol);
  withinSS.resize((unsigned long)k, 1);
  clusterSize.resize((unsigned long)k, 1);
  inputScaling.resize((unsigned long)ncol, 1);
  retainedSetWeight.resize((unsigned long)nRetained, 1);
}

void DoubleKMeans::setNRowOfRetainedSet(long n) { resize(n, getNCol(), getK()); }
void DoubleKMeans::setMaxInterations(long n) { maxIterations = n; }
void DoubleKMeans::setCenterInitializedScheme(long n) { centerInitializedScheme = n; }
void DoubleKMeans::setMaxTimeToRetainPoints(long n) { maxTimeToRetainPoints = n; }
// The cluster count is not stored apart: it is the row count of the centres, just as the retained
// rows and the columns are the dimensions of the own matrix.
long DoubleKMeans::getK() const { return (long)centers.nrow(); }
long DoubleKMeans::getNRowOfRetainedSet() const { return (long)nrow(); }
long DoubleKMeans::getNCol() const { return (long)ncol(); }
long DoubleKMeans::getMaxIterations() const { return maxIterations; }
long DoubleKMeans::getCenterInitializedScheme() const { return centerInitializedScheme; }
long DoubleKMeans::getMaxTimeToRetainPoints() const { return maxTimeToRetainPoints; }
double& DoubleKMeans::getComputedNRow() { return computedNRow; }

// The method is const but may still replace the block, which is why inputScaling is mutable.
double* DoubleKMeans::getInputScalingPtr(long i) const { return own(inputScaling, i, 0); }
double* DoubleKMeans::getCentersPtr(long i, long j) { return own(centers, i, j); }
double* DoubleKMeans::getWithinSSPtr(long i) { return own(withinSS, i); }
double* DoubleKMeans::getClusterSizePtr(long i) { return own(clusterSize, i); }
double* DoubleKMeans::getRetainedSetPtr(long i, long j) { return own(*this, i, j); }
double* DoubleKMeans::getRetainedSetWeightPtr(long i) { return own(retainedSetWeight, i); }

bool DoubleKMeans::rowBind(const DoubleMatrix& chunk) {
  validate();
  if (chunk.getNCol() != getNCol())
    DQK_ThrowException("row binding a matrix with %d columns, but %d are required", (int)chunk.getNCol(),
                       (int)getNCol());
  if (getK() <= 1) DQK_ThrowException("number of centers is less than 2 : try larger number of centers");
  // Only the first chunk has to hold enough rows: with five centres a first chunk of four rows is
  // refused, while a later one may be that small once computedNRow has reached 1.
  if (computedNRow < 1.0 && getK() > chunk.getNRow())
    DQK_ThrowException("number of centers is greater than chunck size (number of rows) : try smaller number of centers");
  // These are the matrices written during the pass, detached from any copies up front.
  // inputScaling is left out and is detached by its accessor when asked for.
  centers.copyIfNeeded();
  withinSS.copyIfNeeded();
  clusterSize.copyIfNeeded();
  copyIfNeeded();
  retainedSetWeight.copyIfNeeded();
  amlCall([&] {
    // The base class must be named here, because the plain name would find this method again and
    // recurse without end.
    aml::AbstractKMeans::rowBind(chunk);
    return 0;
  });
  return true;
}

int DoubleKMeans::wrapup(TMatrix<double>& c, TMatrix<double>& s, TMatrix<double>& w) {
  validate();
  const unsigned long k = (unsigned long)getK(), p = (unsigned long)getNCol();
  c.resize(k, p);
  c.set(0);
  s.resize(k, 1);
  s.set(0);
  w.resize(k, 1);
  w.set(0);
  // The arguments are already resized and overwritten by now, so after an exception the caller's
  // former contents are gone. Codes 1 and 2 become exceptions, and any other code goes back to the
  // caller.
  int code = amlCall([&] { return aml::AbstractKMeans::wrapup(c.ptr(), s.ptr(), w.ptr()); });
  if (code == 1) DQK_ThrowException("empty cluster: try smaller number of centers");
  if (code == 2) DQK_ThrowException("max iterations have been reached: try increasing it");
  return code;
}
