/*
 * kmeansfit.cpp — the fitted k-means model: nearest-centre scoring, the
 * ClusteringModel document, its reader, and the scoring-project export.
 *
 * A model read from a document has zero sizes and sums of squares;
 * computeMembership adds every scored row to them, so a document written
 * after scoring describes the scored data.
 */
#include "kmeansfit.h"

#include "dqkexception.h"
#include "kratergen.h"
#include "platform/libaml/aml_lapack.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

KMeansFit::KMeansFit() { modelName = "KMeans"; }

KMeansFit::KMeansFit(const KMeansFit& o)
    : MiningModel(), centers(o.centers), withinSS(o.withinSS), clusterSize(o.clusterSize),
      inputScaling(o.inputScaling) {
  modelName = "KMeans";
}

// The matrices are handed over only in KMeansFitHandler::endDocument, so a document with errors
// leaves them empty.
KMeansFit::KMeansFit(const char* document) {
  KMeansFitHandler handler(*this);
  ModelParseXMLString(handler, document);
}

KMeansFit::~KMeansFit() { erase(false); }

// With keep set, the MiningModel part stays and only the clustering results go. The matrices are
// replaced by new empty ones instead of being cleared in place, so a copy of this fit that shares
// their blocks keeps its values.
void KMeansFit::erase(bool keep) {
  if (!keep) MiningModel::erase(false);
  centers = TMatrix<double>();
  withinSS = TMatrix<double>();
  clusterSize = TMatrix<double>();
  inputScaling = TMatrix<double>();
}

// A description needs only the base class's check. A full model also needs centres, one size per
// cluster and a divisor for each column. withinSS is not asked for, since computeMembership makes
// it when it is too short.
bool KMeansFit::valid(bool descriptionOnly) const {
  if (!MiningModel::valid(descriptionOnly)) return false;
  if (descriptionOnly) return true;
  const unsigned long k = centers.nrow(), p = centers.ncol();
  return k > 0 && p > 0 && clusterSize.nrow() == k && inputScaling.length() >= p;
}

// Takes over the description only; the centres, sizes, sums and scaling of this fit stay as they
// are.
void KMeansFit::setModel(const MiningModel& m) { MiningModel::operator=(m); }

namespace {
typedef double V4 __attribute__((vector_size(32)));
// Comparing two vectors of doubles gives a vector of 64-bit integers, so the winners are kept in
// lanes of that same width and can be selected with the comparison's mask.
typedef long long L4 __attribute__((vector_size(32)));
// The type for loads and stores through plain double pointers: it asks for 8-byte alignment only,
// where V4 would let the compiler assume 32, and it may alias the double arrays it is laid over.
typedef double V4u __attribute__((vector_size(32), aligned(8), may_alias));

// The nearest centre (k x p, column-major) of every row of the column-major
// n x p block x divided by the scaling s, and its squared distance: each
// distance sums its columns in order, and only a strictly nearer centre
// wins (ties stay with the lower centre).  Four rows at a time, one in
// each vector lane, every lane doing the arithmetic of one row.
__attribute__((target_clones("avx2", "default"))) void nearestCentres(const double* x, unsigned long n,
                                                                       unsigned long p, const double* s,
                                                                       const double* c, unsigned long k,
                                                                       unsigned long* win, double* best) {
  // Scaling happens once per row and not once per centre. With p = 2, xs[0..3] hold the first
  // column of four rows and xs[4..7] the second. The centres are compared as they are stored, so
  // they must already be in scaled units.
  std::vector<double> xs(4 * p), row(p);  // the scaled values of four rows, column by column
  unsigned long r = 0;
  // With n = 10 this loop takes rows 0 to 3 and 4 to 7, and the scalar loop below takes rows 8 and
  // 9.
  for (; r + 4 <= n; r += 4) {
    for (unsigned long j = 0; j < p; ++j)
      *reinterpret_cast<V4u*>(&xs[4 * j]) = *reinterpret_cast<const V4u*>(x + r + j * n) / s[j];
    V4 b = {0, 0, 0, 0};
    L4 w = {0, 0, 0, 0};
    for (unsigned long i = 0; i < k; ++i) {
      V4 d2 = {0, 0, 0, 0};
      for (unsigned long j = 0; j < p; ++j) {
        const V4 d = *reinterpret_cast<const V4u*>(&xs[4 * j]) - c[i + j * k];
        d2 += d * d;
      }
      // The first centre is taken without a comparison, so no starting maximum is needed. A row
      // containing NaN also ends here: later comparisons with NaN are false, so it keeps the first
      // centre and a NaN distance.
      if (i == 0) {
        b = d2;
        continue;
      }
      // Each lane of the mask is all ones or zero, and the selections below work lane by lane. For
      // b = {4, 9, 1, 2} and d2 = {3, 9, 2, 1}, lanes 0 and 3 move to centre i, while lane 1, a
      // tie, keeps its earlier centre.
      const L4 nearer = d2 < b;
      b = nearer ? d2 : b;
      w = nearer ? (L4){(long long)i, (long long)i, (long long)i, (long long)i} : w;
    }
    for (int l = 0; l < 4; ++l) win[r + l] = (unsigned long)w[l], best[r + l] = b[l];
  }
  // The last one to three rows follow the same steps in the same order as a vector lane. Row (2,
  // 6) with scaling (1, 2) becomes (2, 3); against centres (0, 0) and (2, 5) the squared distances
  // are 13 and 4, so w = 1 and b = 4.
  for (; r < n; ++r) {
    for (unsigned long j = 0; j < p; ++j) row[j] = x[r + j * n] / s[j];
    unsigned long w = 0;
    double b = 0;
    for (unsigned long i = 0; i < k; ++i) {
      double d2 = 0;
      for (unsigned long j = 0; j < p; ++j) {
        double d = row[j] - c[i + j * k];
        d2 += d * d;
      }
      if (i == 0 || d2 < b) {
        b = d2;
        w = i;
      }
    }
    win[r] = w, best[r] = b;
  }
}
}  // namespace

// Returns one row per row of x: the cluster number counted from 1, then the distance in scaled
// units. It also changes the fit, adding to its sizes and sums of squares, so scoring the same
// data twice counts them twice.
TMatrix<double> KMeansFit::computeMembership(const TMatrix<double>& x) {
  const unsigned long n = x.nrow(), m = x.ncol(), k = centers.nrow(), p = centers.ncol();
  TMatrix<double> result(n, 2);  // refuses x without rows
  if (n == 0) DQK_ThrowException("Number of rows/columns of a matrix cannot be zero");
  // Every centre coordinate is compared: fewer columns would score on a
  // part of the variables and pass that off as the clustering.
  if (m != p)
    DQK_ThrowException("the data have %lu columns, but the model has %lu clustering fields", m, p);
  // nearestCentres reads p divisors through a bare pointer, so a shorter scaling has to be stopped
  // here.
  if (inputScaling.length() < p)
    DQK_ThrowException("Zero based row index %lu exceeds the number of rows %lu", inputScaling.length(), inputScaling.nrow());
  // A fit that has centres but no sizes yet starts counting from zero, and so do the sums below.
  if (clusterSize.nrow() < k) {
    clusterSize = TMatrix<double>(k);
    clusterSize.set(0);
  }
  if (withinSS.nrow() < k) {
    withinSS = TMatrix<double>(k);
    withinSS.set(0);
  }
  // The totals are updated in place, so they need private blocks first; otherwise a copy of this
  // fit would see its totals change too. The pointers below must be taken after this, since the
  // blocks may move.
  clusterSize.copyIfNeeded();
  withinSS.copyIfNeeded();
  const double* c = centers.ptr();
  const double* s = inputScaling.ptr();
  const double* xp = x.ptr();
  double* size = clusterSize.ptr();
  double* wss = withinSS.ptr();
  double* out = result.ptr();
  std::vector<unsigned long> win(n);
  std::vector<double> best(n);
  nearestCentres(xp, n, p, s, c, k, win.data(), best.data());
  for (unsigned long r = 0; r < n; ++r) {
    // Column-major output: the first n elements are the cluster numbers and the next n the
    // distances. A winner of 1 with squared distance 4 is reported as cluster 2 at distance 2,
    // while the sum of squares grows by 4.
    out[r] = (double)(win[r] + 1);
    out[r + n] = std::sqrt(best[r]);
    size[win[r]] += 1;
    wss[win[r]] += best[r];
  }
  for (unsigned long i = 0; i < k; ++i)
    if (size[i] == 1) wss[i] = 0;
  return result;
}

bool KMeansFit::beginXMLModel(std::ostream& os) const {
  // The outer element is opened by ModelTerms and ClusteringModel is nested in it; endXMLModel
  // closes the two in the opposite order.
  ModelTerms::beginXMLModel(os);
  os << Indent("<ClusteringModel", 1);
  os << " modelName=" << Quote(modelName.c_str());
  os << " numberOfClusters=" << QFormat((long)centers.nrow());
  os << " numberOfClusteringFields=" << QFormat((long)centers.ncol()) << XMLEOL();
  return getXMLSchema(os);
}

bool KMeansFit::endXMLModel(std::ostream& os) const {
  os << Indent("</ClusteringModel>\n", 1);
  return ModelTerms::endXMLModel(os);
}

long KMeansFit::getXML(std::ostream& os) const {
  beginXMLModel(os);
  const unsigned long k = centers.nrow();
  // The centres need a name for each column. The loops over fields follow these names, whereas
  // numberOfClusteringFields follows the columns, and the reader refuses a document with fewer
  // elements than that count.
  const strVector& fields = centers.colNames();
  for (const String& f : fields) {
    os << Indent("<ClusteringField", 2);
    os << " field=" << Quote(f.c_str());
    os << " compareFunction=\"squaredEuclidean\"" << XMLSEOL();
  }
  // The totals are needed before the first cluster is written, because each percentage is a share
  // of S: sizes 30 and 10 give 75 and 25.
  double S = 0, sumSq = 0;
  for (unsigned long i = 0; i < k; ++i) {
    S += clusterSize(i);
    sumSq += withinSS(i);
  }
  // Counts the decimal digits of k + 1, the width to which cluster numbers are padded with zeros.
  // With k = 8 the width is 1; with k = 9 it is 2, giving 01 to 09. No cluster number is longer
  // than this, so the padding length below cannot wrap below zero.
  int digits = 1;
  for (unsigned long v = k + 1; v >= 10; v /= 10) ++digits;
  // Names are written only when there is one for every cluster; a partial list is left out
  // altogether.
  const bool named = centers.rowNames().size() == k;
  for (unsigned long i = 0; i < k; ++i) {
    const double size = clusterSize(i), ss = withinSS(i);
    os << Indent("<Cluster", 2);
    if (named) os << "  name=" << Quote(centers.rowNames()[i].c_str());
    std::string number = std::to_string(i + 1);
    number.insert(0, (size_t)digits - number.size(), '0');
    os << "  number=\"" << number << '"';
    os << "  sizeInPercent=" << QFormat(size * 100 / S);
    os << "  size=" << QFormat(size);
    os << "  withinSS=" << QFormat(ss);
    os << "  withinSSOverSize=" << QFormat(ss / size) << XMLEOL();
    os << Indent("<Center>\n", 3);
    for (unsigned long j = 0; j < fields.size(); ++j) {
      // A CenterField carries no field name. Its place in the list ties it to the ClusteringField
      // at the same place, so both must be written in column order, as must the scaling fields.
      os << Indent("<CenterField", 4);
      os << " data=" << QFormat(centers(i, j)) << XMLSEOL();
    }
    os << Indent("</Center>\n", 3);
    os << Indent("</Cluster>\n", 2);
  }
  os << Indent("<InputScaling>\n", 2);
  for (unsigned long j = 0; j < fields.size(); ++j) {
    os << Indent("<InputScalingField", 3);
    os << " data=" << QFormat(inputScaling(j)) << XMLSEOL();
  }
  os << Indent("</InputScaling>\n", 2);
  os << Indent("<Total", 2);
  os << " size=" << QFormat(S);
  os << " sumSq=" << QFormat(sumSq);
  os << " sumSqOverSize=" << QFormat(sumSq / S) << XMLSEOL();
  endXMLModel(os);
  // This is the position in the stream, which equals the length of this document only if the
  // stream was empty before. A stream that cannot tell its position gives -1.
  return (long)os.tellp();
}

void KMeansFit::generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>&) {
  if (outputDir.empty() || templateDir.empty()) DQK_ThrowException("Missing directory names");
  const unsigned long k = centers.nrow();
  std::vector<int64_t> sizes(k);
  // The scoring model takes whole counts, so any fraction in a size is dropped.
  for (unsigned long i = 0; i < k; ++i) sizes[i] = (int64_t)clusterSize(i);
  // The scoring objects are released on every path, the write included.
  struct Owned {
    KraterObject o;
    // The zero fill gives the destructor a defined object to work on even if an exception comes
    // before the create call. Locals are destroyed in reverse order, so model goes before the meta
    // it was created from.
    Owned() { std::memset(&o, 0, sizeof o); }
    ~Owned() { KraterObject_destroy(&o); }
  } meta, model;
  if (createCModelMetaData(&meta.o, FactorInfo::Indicator) != 1)
    DQK_ThrowException("failed to create the scoring meta data");
  const double* c = centers.ptr(0, 0);
  const double* s = inputScaling.ptr(0, 0);
  if (KraterKMeansClusterModel_create(&model.o, &meta.o, (int64_t)k, (int64_t)centers.ncol(), c, s, sizes.data()) != 1)
    DQK_ThrowException("failed to create the scoring model");
  CGenerator gen(outputDir.c_str(), templateDir.c_str());
  // The directories are checked before writing, so a wrong path is reported by name and not as a
  // failed write.
  if (!gen.isValid())
    DQK_ThrowException("cannot access one of directories: %s, %s", outputDir.c_str(), templateDir.c_str());
  if (!gen.writeModelAndC(&model.o, "KMeansCluster"))
    DQK_ThrowException("%s", gen.failure());
}

// ---- reader -------------------------------------------------------------------------
KMeansFitHandler::KMeansFitHandler(const KMeansFit& m) : MiningModelHandler(m) {}

KMeansFitHandler::~KMeansFitHandler() {}

KMeansFit* KMeansFitHandler::fit() const {
  if (!model) DQK_ThrowException("Bad model object");
  // The cast is unchecked; it holds because the constructor accepts nothing but a KMeansFit.
  return static_cast<KMeansFit*>(model);
}

void KMeansFitHandler::startDocument() {
  // The target is emptied before anything is read, so a failed parse cannot leave the previous
  // model in place.
  fit()->erase(false);
  MiningModelHandler::startDocument();
}

void KMeansFitHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleStart(attributes);
  } catch (...) {
    // Exceptions from handleStart stop here instead of travelling through the XML parser, and
    // elementFailed is called while the exception is still current. The element is then finished:
    // the base reader does not see it.
    elementFailed("element");
    return;
  }
  if (!handled) MiningModelHandler::startElement(name, attributes);
}

void KMeansFitHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleEnd();
  } catch (...) {
    elementFailed("element");
    return;
  }
  // Only elements that handleEnd does not know reach the base reader, the same split as for start
  // tags.
  if (!handled) MiningModelHandler::endElement(name);
}

namespace {
// A number attribute: the platform's decimal conversion, NaN refused.
double dataValue(const char* text, const char* element) {
  double v = std::strtod(text, nullptr);
  if (std::isnan(v)) DQK_ThrowException("Invalid data value in %s element", element);
  return v;
}
}  // namespace

bool KMeansFitHandler::handleStart(xercesc::AttributeList& a) {
  if (isElement("ClusteringModel")) {
    // Each bit of elementState stands for an element that is open now. Child elements test the bit
    // of their parent, and handleEnd clears it, so a misplaced element is refused.
    elementState |= XML_clusteringModel;
    if (getAttribute(a, "modelName")) fit()->modelName = attributeValue;
    if (!getAttribute(a, "numberOfClusters"))
      DQK_ThrowException("Missing numberOfClusters attribute in ClusteringModel element");
    // Text that does not begin with a number converts to 0 and is refused by the same test as a
    // count that is too small.
    const long k = std::strtol(attributeValue, nullptr, 10);
    if (k <= 1) DQK_ThrowException("numberOfClusters attribute was %d. It must be greater than one.", (int)k);
    // every cluster takes an element of the document: a count beyond its
    // size is damage, and no room is made for it
    if (documentBytes > 0 && k > documentBytes)
      DQK_ThrowException("numberOfClusters attribute was %ld. A document of %ld bytes cannot hold that many clusters.",
                         k, documentBytes);
    clusterNames = strVector((size_t)k);
    if (independentNames.empty()) DQK_ThrowException("fieldCount is non positive");
    if (!getAttribute(a, "numberOfClusteringFields"))
      DQK_ThrowException("Missing numberOfClusteringFields attribute in ClusteringModel element");
    const long p = std::strtol(attributeValue, nullptr, 10);
    if (p < 1) DQK_ThrowException("numberOfClusteringFields attribute was %d. It must be at least one.", (int)p);
    // Every coordinate takes an element of its own, so k * p cannot exceed the document's size.
    // Dividing avoids an overflow in that product: with 10000 bytes and 100 clusters, at most 100
    // fields are accepted. k is at least 2 here.
    if (documentBytes > 0 && p > documentBytes / k)
      DQK_ThrowException(
          "numberOfClusteringFields attribute was %ld. A document of %ld bytes cannot hold %ld centres of that many fields.",
          p, documentBytes, k);
    centers = TMatrix<double>((unsigned long)k, (unsigned long)p);
    clusterSize = TMatrix<double>((unsigned long)k);
    withinSS = TMatrix<double>((unsigned long)k);
    fieldNames = strVector((size_t)p);
    inputScaling = TMatrix<double>((unsigned long)p);
    // fieldIndex serves three lists in turn: the field names, the coordinates of each centre and
    // the scaling. It restarts for every Center and for InputScaling, so the number of names is
    // kept apart in fieldsNamed for the check at the end tag.
    clusterIndex = fieldIndex = fieldsNamed = centresRead = 0;
    scalingRead = false;
    return true;
  }
  if (isElement("ClusteringField")) {
    if (!(elementState & XML_clusteringModel)) DQK_ThrowException("Unexpected ClusteringField element");
    if (!getAttribute(a, "field")) DQK_ThrowException("Missing field attribute in ClusteringField element");
    // Names beyond the declared count have nowhere to go.
    if ((size_t)fieldIndex >= fieldNames.size())
      DQK_ThrowException("more ClusteringField elements than numberOfClusteringFields %d", (int)fieldNames.size());
    fieldNames[(size_t)fieldIndex] = attributeValue;
    fieldsNamed = ++fieldIndex;
    if (!getAttribute(a, "compareFunction"))
      DQK_ThrowException("Missing compareFunction attribute in ClusteringField element");
    // The scoring code computes squared Euclidean distances only, so a model made for another
    // comparison must not be accepted. The match is exact, including case.
    if (std::strcmp(attributeValue, "squaredEuclidean") != 0)
      DQK_ThrowException(
          "A compareFunction of %s was specified. K-means clustering can only have a squaredEuclidean compareFunction",
          attributeValue);
    return true;
  }
  if (isElement("Cluster")) {
    if (!(elementState & XML_clusteringModel)) DQK_ThrowException("Unexpected Cluster element");
    if ((size_t)clusterIndex >= clusterNames.size())
      DQK_ThrowException("more Cluster elements than numberOfClusters %d", (int)clusterNames.size());
    elementState |= XML_cluster;
    // The name is optional, and a cluster without one keeps an empty string. The size and withinSS
    // attributes are not read.
    if (getAttribute(a, "name")) clusterNames[(size_t)clusterIndex] = attributeValue;
    return true;
  }
  if (isElement("Center")) {
    if (!(elementState & XML_cluster)) DQK_ThrowException("unexpected %s element", "Center");
    elementState |= XML_center;
    fieldIndex = 0;
    return true;
  }
  if (isElement("CenterField")) {
    if (!(elementState & XML_center)) DQK_ThrowException("Unexpected CenterField element");
    if (!getAttribute(a, "data")) DQK_ThrowException("Missing data attribute in CenterField element");
    const double v = dataValue(attributeValue, "CenterField");
    // clusterIndex counts the clusters already closed, which makes it the zero-based row of the
    // one now open.
    centers((unsigned long)clusterIndex, (unsigned long)fieldIndex) = v;
    ++fieldIndex;
    return true;
  }
  if (isElement("InputScaling")) {
    if (!(elementState & XML_clusteringModel)) DQK_ThrowException("unexpected %s element", "InputScaling");
    elementState |= XML_inputScaling;
    fieldIndex = 0;
    return true;
  }
  if (isElement("InputScalingField")) {
    if (!(elementState & XML_inputScaling)) DQK_ThrowException("Unexpected InputScalingField element");
    if (!getAttribute(a, "data")) DQK_ThrowException("missing %s attribute in %s element", "data", "InputScalingField");
    const double v = dataValue(attributeValue, "InputScalingField");
    inputScaling((unsigned long)fieldIndex, 0) = v;
    ++fieldIndex;
    return true;
  }
  return false;
}

bool KMeansFitHandler::handleEnd() {
  // A document declaring more clusters or fields than it holds would score
  // with zero centres, coordinates or divisors in their place: refused.
  if (isElement("ClusteringModel")) {
    // fieldsNamed is used here because fieldIndex has since been reused for the centres and the
    // scaling.
    if (fieldsNamed < (long)fieldNames.size())
      DQK_ThrowException("fewer ClusteringField elements than numberOfClusteringFields %d", (int)fieldNames.size());
    if (clusterIndex < (long)clusterNames.size())
      DQK_ThrowException("fewer Cluster elements than numberOfClusters %d", (int)clusterNames.size());
    if (!scalingRead) DQK_ThrowException("Missing InputScaling element in ClusteringModel element");
    elementState &= ~XML_clusteringModel;
  } else if (isElement("Cluster")) {
    // A complete Center sets centresRead to clusterIndex + 1. In the third cluster clusterIndex is
    // 2, so a Center raises centresRead to 3; without one it is still 2 and the cluster is
    // refused. The test must come before clusterIndex moves on.
    if (centresRead <= clusterIndex) DQK_ThrowException("Missing Center element in Cluster element");
    ++clusterIndex;
    elementState &= ~XML_cluster;
  } else if (isElement("Center")) {
    // With three declared fields, a centre holding two values ends with fieldIndex 2 and is
    // refused.
    if (fieldIndex < (long)centers.ncol())
      DQK_ThrowException("fewer CenterField elements than numberOfClusteringFields %d", (int)centers.ncol());
    centresRead = clusterIndex + 1;
    elementState &= ~XML_center;
  } else if (isElement("InputScaling")) {
    if (fieldIndex < (long)inputScaling.nrow())
      DQK_ThrowException("fewer InputScalingField elements than numberOfClusteringFields %d",
                         (int)inputScaling.nrow());
    scalingRead = true;
    elementState &= ~XML_inputScaling;
  } else {
    return false;
  }
  return true;
}

void KMeansFitHandler::endDocument() {
  if (!errorText.empty()) {
    fit()->erase(false);
    return;
  }
  MiningModelHandler::endDocument();
  // The base reader's own end step can record an error as well, so the text is tested again before
  // anything is handed over.
  if (!errorText.empty()) return;
  if (clusterNames.size() == centers.nrow() && centers.nrow() > 0) {
    // The names go on before the assignments below, so that the fit receives them with its
    // matrices and getXML can write them back.
    centers.setRowNames(clusterNames);
    clusterSize.setRowNames(clusterNames);
  }
  if (centers.ncol() > 0) centers.setColNames(fieldNames);
  KMeansFit* f = fit();
  // Until this point the values lived in the handler's own matrices, so the fit never holds a
  // partly read model.
  f->centers = centers;
  f->clusterSize = clusterSize;
  f->inputScaling = inputScaling;
  f->withinSS = withinSS;
}

// ---- exported products ---------------------------------------------------------------
void matrix_prod(unsigned long m, unsigned long n, double* A, unsigned long q, double* B, double* P) {
  if (m == 0 || q == 0) return;
  // A product over an empty inner dimension is a matrix of zeros. It is written here because BLAS
  // does not accept n = 0 as the leading dimension of B.
  if (n == 0) {
    std::memset(P, 0, sizeof(double) * m * q);
    return;
  }
  const f_int M = (f_int)m, N = (f_int)q, K = (f_int)n;
  const double one = 1.0, zero = 0.0;
  // All three matrices are column-major: A is m x n, B is n x q and P is m x q. With a zero beta
  // the old contents of P are not used, so it need not be initialised, but it must not overlap A
  // or B. The two final ones are the lengths of the "N" strings, which Fortran expects after the
  // other arguments.
  dgemm_("N", "N", &M, &N, &K, &one, A, &M, B, &K, &zero, P, &M, 1, 1);
}

// The integer product, exact in 64-bit arithmetic (wrapping on overflow as
// unsigned arithmetic does).
void matrix_prod(unsigned long m, unsigned long n, long* A, unsigned long q, long* B, long* P) {
  for (unsigned long j = 0; j < q; ++j)
    for (unsigned long i = 0; i < m; ++i) {
      unsigned long s = 0;
      // For A = {1, 2, 3, 4} as 2 x 2 and B = {5, 6} as 2 x 1, P becomes {1*5 + 3*6, 2*5 + 4*6} =
      // {23, 34}. When n is 0 the sum stays zero, so no separate case is needed.
      for (unsigned long l = 0; l < n; ++l) s += (unsigned long)A[i + l * m] * (unsigned long)B[l + j * n];
      P[i + j * m] = (long)s;
    }
}
