/*
 * coxfit.cpp — the fitted Cox model: covariance, the CoxRegression
 * document, its reader and the scoring-project export.
 *
 * Tail probabilities come from liblamath; a p-value whose routine reports a
 * failure is written as "NaN", never as a made-up number.  The export
 * computes everything (the Cholesky factor included) before the generator
 * writes a file, holds its arrays in owning containers and releases the
 * scoring objects on every path.
 */
#include "coxfit.h"

#include "dqkexception.h"
#include "kratergen.h"
#include "platform/liblamath/lamath.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Adds the results of a fit to a survival model: coefficients, Hessian, centres, likelihoods and
// the baseline survival table. covariance inverts the Hessian, getXML writes the results between
// the opening and closing parts of the survival section, and generatePredictCSource passes them to
// the C generator as flat arrays. The reader tries its own elements first and hands the rest down
// to the survival reader; it fills its own buffers and copies them into the fit in endDocument.
// Writer and reader have to agree on the packed order of the Hessian and on the names and order of
// the baseline lists.
CoxRegFit::CoxRegFit() {}

CoxRegFit::CoxRegFit(const CoxRegFit& o)
    : SurvivalModel(o), coefficients(o.coefficients), nobs(o.nobs), missing(o.missing), logLike(o.logLike),
      nullLike(o.nullLike) {}

CoxRegFit::CoxRegFit(const char* text) {
  CoxRegFitHandler handler(*this);
  ModelParseXMLString(handler, text);
}

CoxRegFit::~CoxRegFit() {}

// Dropping the coefficients is enough to make valid(false) fail, whatever keep says; with keep
// true the model description stays.
void CoxRegFit::erase(bool keep) {
  coefficients = TMatrix<double>();
  if (!keep) SurvivalModel::erase(false);
}

// With descriptionOnly the fit may still be empty. Otherwise there must be at least one
// coefficient and a square Hessian with a row for each, which covariance and getXML rely on.
bool CoxRegFit::valid(bool descriptionOnly) const {
  if (!SurvivalModel::valid(descriptionOnly)) return false;
  if (descriptionOnly) return true;
  return coefficients.nrow() >= 1 && coefficients.ncol() >= 1 && hessian.nrow() == hessian.ncol() &&
         hessian.nrow() == coefficients.nrow();
}

// Takes over the description field by field and leaves the coefficients and other results alone. A
// field added to SurvivalModel has to be added here as well.
void CoxRegFit::setModel(const SurvivalModel& m) {
  if (&m == this) return;
  factors = m.factors;
  responses = m.responses;
  termMatrix = m.termMatrix;
  intercept = m.intercept;
  weights = m.weights;
  strata = m.strata;
  failureCode = m.failureCode;
  rightCensorCode = m.rightCensorCode;
  independentStats = m.independentStats;
  dependentStats = m.dependentStats;
}

void CoxRegFit::setSurvival(const TMatrix<double>& table) {
  if (&table == &baselineSurvival) return;
  baselineSurvival = table;
}

TMatrix<double> CoxRegFit::covariance() const {
  if (!valid(false)) DQK_ThrowException("Invalid cox regression object");
  const long n = (long)coefficients.nrow();
  DoubleMatrix id(n, n);
  id.identity();
  DoubleMatrix v = hessian.qr(true).solve(id, 1e-13, true);
  v.setRowNames(coefficients.rowNames());
  // Column names are taken over only when there is one for each column of the n x n result, as the
  // coefficient table may have fewer.
  if (coefficients.colNames().size() == v.ncol()) v.setColNames(coefficients.colNames());
  return v;
}

namespace {
// The upper tail of the standard normal at z, or NaN when the routine fails.
double normalUpper(double z) {
  // which = 1 asks for p and q from x, mean and sd. q is used directly because 1 - p loses the far
  // tail: at z = 10 the tail is about 7.6e-24, but p rounds to 1 and the difference to 0.
  int which = 1, status = 0;
  double p = 0, q = 0, x = z, mean = 0, sd = 1, bound = 0;
  cdfnor(&which, &p, &q, &x, &mean, &sd, &status, &bound);
  return status == 0 ? q : NAN;
}
double chisqUpper(double x, double df) {
  // Same pattern as normalUpper, with the degrees of freedom as the only parameter of the
  // distribution.
  int which = 1, status = 0;
  double p = 0, q = 0, bound = 0;
  cdfchi(&which, &p, &q, &x, &df, &status, &bound);
  return status == 0 ? q : NAN;
}
// A quoted number, "NaN" for a NaN.
const char* quoted(double v) { return std::isnan(v) ? "\"NaN\"" : ModelTerms::QFormat(v); }
}  // namespace

// Returns the stream position after the closing tags, or -1 if the stream failed. The position
// counts from the start of the stream, so it equals the length written only if the stream was
// empty before.
long CoxRegFit::getXML(std::ostream& os) {
  if (!valid(false)) DQK_ThrowException("Invalid cox regression object");
  // Leaves the SurvivalModel element open, so what follows lands inside it until endXMLModel.
  beginXMLModel(os);
  const unsigned long n = coefficients.nrow();
  const strVector names = coefficients.rowNames();
  // Computed once ahead of the loop, since each call factors the Hessian again; only the diagonal,
  // the variances, is used.
  TMatrix<double> V = covariance();
  os << Indent("<Coefficients count=", 2);
  os << QFormat((long)n) << XMLEOL();
  for (unsigned long i = 0; i < n; ++i) {
    const double b = coefficients(i, 0), v = V(i, i);
    os << Indent("<Coef name=", 3);
    os << Quote(i < names.size() ? names[i].c_str() : "");
    os << " value=" << QFormat(b);
    os << " expCoef=" << quoted(std::exp(b));
    // A variance that is NaN, zero or negative has no usable standard error, so the three fields
    // become NaN text rather than the result of a division by zero or the root of a negative
    // number.
    if (!std::isnan(v) && v > 0) {
      // For b = -0.5 and v = 0.0625, se is 0.25, z is 0.5 / 0.25 = 2 and the two-sided Pr is 2 *
      // 0.02275 = 0.0455. z is written without the sign of b.
      const double se = std::pow(v, 0.5), z = std::fabs(b) / se;
      os << " stdErr=" << QFormat(se);
      os << " z=" << QFormat(z);
      os << " Pr=" << quoted(2 * normalUpper(z));
    } else {
      os << " stdErr=\"NaN\"" << " z=\"NaN\"" << " Pr=\"NaN\"";
    }
    os << Indent("center=", 3);
    os << QFormat(centers(i, 0)) << XMLSEOL();
  }
  os << Indent("</Coefficients>\n", 2);
  os << Indent("<Hessian dimension=", 2);
  os << QFormat((long)n) << " storage=\"upperSymmetric\" major=\"column\" delimiter=\" \" values=\"";
  bool first = true;
  // Packs the upper triangle column by column, n(n+1)/2 numbers in all. For n = 3 the order is
  // (0,0) (0,1) (1,1) (0,2) (1,2) (2,2), and the Hessian branch of the reader depends on it.
  for (unsigned long j = 0; j < n; ++j)
    for (unsigned long i = 0; i <= j; ++i) {
      if (!first) os << ' ';
      os << Format(hessian(i, j));
      first = false;
    }
  os << '"' << XMLSEOL();
  os << Indent("<SurvModelStats nobs=", 2);
  os << QFormat(nobs);
  os << " missing=" << QFormat(missing);
  os << " logLike=" << QFormat(logLike);
  os << " nullLike=" << QFormat(nullLike) << XMLEOL();
  // Twice the gain in log likelihood over the null model, tested with one degree of freedom per
  // coefficient. With -100 against -105 it is 10, and for n = 2 the tail is exp(-5), about 0.0067.
  const double lr = 2 * (logLike - nullLike);
  os << Indent("<LikelihoodRatio value=", 3);
  os << QFormat(lr);
  os << " df=" << QFormat((long)n);
  os << " Pr=" << quoted(chisqUpper(lr, (double)n));
  os << " N=" << QFormat(nobs) << XMLSEOL();
  os << Indent("</SurvModelStats>\n", 2);
  const unsigned long m = baselineSurvival.nrow();
  if (m >= 1) {
    os << Indent("<BaselineSurvival count=", 2);
    os << QFormat((long)m) << " delimiter=\" \">\n";
    static const char* const lists[] = {"<Time values=",   "<Failures values=",  "<RiskSet values=",
                                        "<Hazard values=", "<VarHazard values=", "<Strata values="};
    // The sixth list, Strata, is written only for a table of exactly six columns; otherwise the
    // first five are written.
    const unsigned long cols = baselineSurvival.ncol() == 6 ? 6 : 5;
    for (unsigned long c = 0; c < cols; ++c) {
      os << Indent(lists[c], 3) << '"';
      // Every value has a blank before it, the first one too; the reader's tokens function skips
      // leading separators, so the count still comes out right.
      for (unsigned long r = 0; r < m; ++r) os << ' ' << Format(baselineSurvival(r, c));
      os << '"' << XMLSEOL();
    }
    os << Indent("</BaselineSurvival>\n", 2);
  }
  endXMLModel(os);
  return os.good() ? (long)os.tellp() : -1;
}

void CoxRegFit::generatePredictCSource(const String& outDir, const String& srcDir, const TMatrix<double>&) {
  if (outDir.empty() || srcDir.empty()) DQK_ThrowException("Missing directory names");
  const unsigned long n = coefficients.nrow();
  CGenerator gen(outDir.c_str(), srcDir.c_str());
  if (!gen.isValid()) DQK_ThrowException("cannot access one of directories: %s, %s", outDir.c_str(), srcDir.c_str());
  const unsigned long m = baselineSurvival.nrow();
  if (baselineSurvival.ncol() < 5 && m > 0) DQK_ThrowException("Zero based column index 4 exceeds the number of columns %lu", baselineSurvival.ncol());
  // Both arrays are flat and row-major: row 2, column 3 of the baseline table goes to 5 * 2 + 3 =
  // 13. Only its first five columns are passed on, so a strata column is left out.
  std::vector<double> survival(m * 5), chol(n * n, 0.0);
  for (unsigned long i = 0; i < m; ++i)
    for (unsigned long j = 0; j < 5; ++j) survival[5 * i + j] = baselineSurvival(i, j);
  DoubleMatrix R = hessian.choleski(true);
  // Copies the upper triangle only; below the diagonal chol keeps the zeros it was filled with.
  for (unsigned long i = 0; i < n; ++i)
    for (unsigned long j = i; j < n; ++j) chol[n * i + j] = R(i, j);
  // The object is zeroed at once so that the destructor finds defined contents even if a create
  // call fails or is not reached. Locals are destroyed in reverse order, so model goes before the
  // meta data it was created from.
  struct Owned {
    KraterObject o;
    Owned() { std::memset(&o, 0, sizeof o); }
    ~Owned() { KraterObject_destroy(&o); }
  } meta, model;
  if (createCModelMetaData(&meta.o, FactorInfo::Reference) != 1)
    DQK_ThrowException("failed to create the scoring meta data");
  const double* c = centers.ptr(0);
  const double* b = coefficients.ptr(0);
  std::vector<double> beta(b, b + n), centre(n);
  for (unsigned long i = 0; i < n; ++i) centre[i] = centers(i);
  if (KraterCoxRegressionModel_create(&model.o, &meta.o, (int64_t)n, (int64_t)m, beta.data(), c ? centre.data() : c,
                                      survival.data(), chol.data()) != 1)
    DQK_ThrowException("failed to create the scoring model");
  if (!gen.writeModelAndC(&model.o, "CoxRegression"))
    DQK_ThrowException("%s", gen.failure());
}

// ---- reader -------------------------------------------------------------------------
CoxRegFitHandler::CoxRegFitHandler(const CoxRegFit& f) : SurvivalModelHandler(f) {}

CoxRegFitHandler::~CoxRegFitHandler() {}

CoxRegFit* CoxRegFitHandler::fit() const {
  if (!model) DQK_ThrowException("Bad model object");
  return static_cast<CoxRegFit*>(model);
}

void CoxRegFitHandler::startDocument() {
  // Resets what an earlier document may have left, so that a reader used again does not count its
  // Strata list as already seen.
  strataRead = false;
  delimiter = 0;
  SurvivalModelHandler::startDocument();
  fit()->erase(false);
}

// First of three levels: what handleStart does not know goes to the survival reader, and what that
// does not know goes to the base reader. An element handled here is not seen by the other two.
void CoxRegFitHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleStart(attributes);
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) SurvivalModelHandler::startElement(name, attributes);
}

void CoxRegFitHandler::endElement(const XMLCh* name) {
  // Only the two elements with a bit of their own end here. Others, such as Coef and Hessian, go
  // down the chain.
  if (getElement(name)) {
    if (isElement("Coefficients")) {
      elementState &= ~XML_coefficents;
      return;
    }
    if (isElement("BaselineSurvival")) {
      elementState &= ~XML_baselineSurvival;
      return;
    }
  }
  SurvivalModelHandler::endElement(name);
}

namespace {
// A decimal count in 64 bits; text beyond the range is refused.
long count64(const char* text, const char* attribute, const char* element) {
  // strtoll sets errno on failure but does not reset it on success, so an old ERANGE would make a
  // good count look bad. A text such as 99999999999999999999 does not fit into 64 bits and is
  // refused.
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (errno == ERANGE) DQK_ThrowException("bad %s attribute in %s element", attribute, element);
  return (long)v;
}
// Tokens of `text` split at any character of `seps`, runs counting once.
std::vector<std::string> tokens(const char* text, const char* seps) {
  // Leading and trailing separators make no empty tokens either: with a blank as separator, a text
  // of blank, 1, two blanks, 2, blank gives 1 and 2. An empty seps matches nothing, so the whole
  // text comes back as one token.
  std::vector<std::string> out;
  const char* p = text;
  while (*p) {
    p += std::strspn(p, seps);
    if (!*p) break;
    size_t len = std::strcspn(p, seps);
    out.emplace_back(p, len);
    p += len;
  }
  return out;
}
}  // namespace

bool CoxRegFitHandler::handleStart(xercesc::AttributeList& a) {
  if (isElement("Coefficients")) {
    if (!(elementState & XML_survivalModel)) DQK_ThrowException("unexpected Coefficients element");
    if (!getAttribute(a, "count")) DQK_ThrowException("missing %s attribute in %s element", "count", "Coefficients");
    long n = count64(attributeValue, "count", "Coefficients");
    // every coefficient takes an element of the document: a count beyond its
    // size is as bad as a negative one, and no room is made for it
    if (n < 0 || (documentBytes > 0 && n > documentBytes))
      DQK_ThrowException("bad count attribute in Coefficients element");
    // A count of 0 asks for a 0 x 0 matrix rather than 0 x 1. The Coef elements then fill the
    // column in document order, with coefIndex as the row.
    coefficientColumn.resize((unsigned long)n, n ? 1 : 0);
    coefIndex = 0;
    elementState |= XML_coefficents;
  } else if (isElement("Coef")) {
    if (!(elementState & XML_coefficents)) DQK_ThrowException("unexpected Coef element");
    if (!getAttribute(a, "name")) DQK_ThrowException("no name attribute in Coef element");
    // Copied because the next getAttribute replaces attributeValue, while the name is still needed
    // for the error message.
    const String name(attributeValue);
    coefficientColumn.rowName((unsigned long)coefIndex) = name;
    if (!getAttribute(a, "value")) DQK_ThrowException("no value attribute for coef %s in Coef element", name.c_str());
    coefficientColumn((unsigned long)coefIndex, 0) = std::strtod(attributeValue, nullptr);
    // Centres are optional: the column is sized at the first Coef that has one, and is not sized
    // at all if none does.
    if (getAttribute(a, "center")) {
      if (centerColumn.length() != coefficientColumn.length()) centerColumn.resize(coefficientColumn.nrow(), 1);
      centerColumn((unsigned long)coefIndex, 0) = std::strtod(attributeValue, nullptr);
    }
    ++coefIndex;
  } else if (isElement("Hessian")) {
    if (!(elementState & XML_survivalModel)) DQK_ThrowException("unexpected Hessian element");
    if (!getAttribute(a, "dimension")) DQK_ThrowException("no dimension attribute in Hessian element");
    long d = count64(attributeValue, "dimension", "Hessian");
    if (d < 0) DQK_ThrowException("bad dimension attribute in Hessian element");
    if (!getAttribute(a, "storage")) DQK_ThrowException("no storage attribute in Hessian element");
    if (std::strcmp(attributeValue, "upperSymmetric") != 0)
      DQK_ThrowException("bad storage attribute %s in Hessian element", attributeValue);
    if (!getAttribute(a, "major")) DQK_ThrowException("no major attribute in Hessian element");
    if (std::strcmp(attributeValue, "column") != 0)
      DQK_ThrowException("bad major attribute %s in Hessian element", attributeValue);
    if (!getAttribute(a, "delimiter")) DQK_ThrowException("no separator attribute in Hessian element");
    // Every character of the delimiter counts as a separator here, unlike in the baseline table,
    // which uses just the first.
    const std::string seps(attributeValue);
    String values;
    if (!getAttribute(a, "values", values)) DQK_ThrowException("no values attribute in Hessian element");
    std::vector<std::string> t = tokens(values.c_str(), seps.c_str());
    const unsigned long n = (unsigned long)d;
    // Dimension 3 needs 3 * 4 / 2 = 6 numbers. The loop below takes exactly that many without a
    // test of its own, so this check has to come first; surplus tokens are ignored.
    if (t.size() < n * (n + 1) / 2) DQK_ThrowException("failed to parse the complete hessian matrix");
    TMatrix<double> h(n, n);
    size_t at = 0;
    // Reads the order that getXML writes: tokens 1 2 3 4 5 6 give h(0,0) = 1, h(0,1) = 2, h(1,1) =
    // 3 and h(0,2) = 4.
    for (unsigned long j = 0; j < n; ++j)
      for (unsigned long i = 0; i <= j; ++i) h(i, j) = std::strtod(t[at++].c_str(), nullptr);
    // Mirrors the upper triangle into the lower one, since covariance factors the full matrix.
    for (unsigned long j = 0; j < n; ++j)
      for (unsigned long i = j + 1; i < n; ++i) h(i, j) = h(j, i);
    hessianRead = h;
  } else if (isElement("SurvModelStats") || isElement("ModelStats")) {
    // Both element names lead here and are read alike; the messages use SurvModelStats for either.
    if (!(elementState & XML_survivalModel)) DQK_ThrowException("unexpected SurvModelStats element");
    if (!getAttribute(a, "nobs")) DQK_ThrowException("no nobs attribute in SurvModelStats element");
    nobs = count64(attributeValue, "nobs", "SurvModelStats");
    if (!getAttribute(a, "missing")) DQK_ThrowException("no missing attribute in SurvModelStats element");
    missing = count64(attributeValue, "missing", "SurvModelStats");
    if (!getAttribute(a, "logLike")) DQK_ThrowException("no logLike attribute in SurvModelStats element");
    logLike = std::strtod(attributeValue, nullptr);
    if (!getAttribute(a, "nullLike")) DQK_ThrowException("no nullLike attribute in SurvModelStats element");
    nullLike = std::strtod(attributeValue, nullptr);
  } else if (isElement("BaselineSurvival")) {
    if (!(elementState & XML_survivalModel)) DQK_ThrowException("unexpected BaselineSurvival element");
    if (!getAttribute(a, "count"))
      DQK_ThrowException("missing %s attribute in %s element", "count", "BaselineSurvival");
    long m = count64(attributeValue, "count", "BaselineSurvival");
    // every time of the table takes a value in the document's lists
    if (m < 0 || (documentBytes > 0 && m > documentBytes))
      DQK_ThrowException("bad count attribute in BaselineSurvival element");
    if (!getAttribute(a, "delimiter"))
      DQK_ThrowException("missing %s attribute in %s element", "delimiter", "BaselineSurvival");
    // Room is made for six columns before it is known whether a Strata list follows; endDocument
    // cuts the table to five if none came.
    baselineTable.resize((unsigned long)m, m ? 6 : 0);
    // Only the first character counts. An empty attribute gives 0, and tokens then returns each
    // list as a single token.
    delimiter = attributeValue[0];
    elementState |= XML_baselineSurvival;
  } else if (elementState & XML_baselineSurvival) {
    // Strata is also an element of LinearModel, and the open BaselineSurvival bit tells the two
    // apart: inside it Strata is the sixth list, outside it this branch is passed over and the
    // survival reader takes the strata variable. Other names inside the table are accepted without
    // effect.
    static const char* const lists[] = {"Time", "Failures", "RiskSet", "Hazard", "VarHazard", "Strata"};
    for (unsigned long c = 0; c < 6; ++c)
      if (isElement(lists[c])) {
        String values;
        if (!getAttribute(a, "values", values))
          DQK_ThrowException(c == 4 ? "missing %s attribute in %s element" : "no %s attribute in %s element",
                             "values", lists[c]);
        const char seps[2] = {delimiter, 0};
        std::vector<std::string> t = tokens(values.c_str(), seps);
        // Stops at the shorter of the two: with a count of 5 and 3 tokens, rows 3 and 4 are not
        // written, and with 7 tokens the last two are ignored.
        for (unsigned long r = 0; r < baselineTable.nrow() && r < t.size(); ++r)
          baselineTable(r, c) = std::strtod(t[r].c_str(), nullptr);
        if (c == 5) strataRead = true;
      }
  } else {
    return false;
  }
  return true;
}

// Nothing is copied into the fit when an error was recorded. The survival part is resolved first,
// and if it throws, for instance for a missing stop variable, the results below are not stored.
void CoxRegFitHandler::endDocument() {
  done = true;
  if (!errorText.empty()) return;
  SurvivalModelHandler::endDocument();
  CoxRegFit* f = fit();
  f->coefficients = coefficientColumn;
  f->hessian = hessianRead;
  f->centers = centerColumn;
  f->logLike = logLike;
  f->nullLike = nullLike;
  f->nobs = nobs;
  f->missing = missing;
  if (baselineTable.nrow() > 0) {
    if (!strataRead) {
      // Narrowed because getXML takes six columns as the sign of strata; left at six, the table
      // would be written with a Strata list that the document did not have.
      TMatrix<double> five(baselineTable.nrow(), 5);
      for (unsigned long r = 0; r < five.nrow(); ++r)
        for (unsigned long c = 0; c < 5; ++c) five(r, c) = baselineTable(r, c);
      baselineTable = five;
    }
    f->baselineSurvival = baselineTable;
  }
}
