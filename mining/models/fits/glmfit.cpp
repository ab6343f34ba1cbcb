/*
 * glmfit.cpp — the fitted GLM, its model document and the document reader.
 *
 * Tail probabilities come from liblamath (upper tails computed directly, so
 * small p-values keep their digits).  The document carries the family,
 * link and variance in its extra information, so a fit reads back with the
 * family it was written with, not only the one its model type implies.
 */
#include "glmfit.h"

#include "dqkexception.h"
#include "krater.h"
#include "kratergen.h"
#include "platform/liblamath/lamath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {
// Marks a statistic that could not be computed. num writes it as the text "NaN" and number turns
// that text back into this value, so an undefined standard error survives writing and reading.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The code 1 asks cdft for both tails from t and df. Taking q directly, instead of 1 - p, keeps a
// tiny upper tail from being rounded to zero. A nonzero status means that the library rejected the
// arguments or failed, and the caller then gets a NaN rather than a half-made number.
double upperT(double t, double df) {
  int which = 1, status = 0;
  double p = kNaN, q = kNaN, bound = 0;
  cdft(&which, &p, &q, &t, &df, &status, &bound);
  return status == 0 ? q : kNaN;
}
// The mirror of upperT, for t at or below zero: p is the small tail there, so it is the one that
// keeps its digits. getXML picks between the two by the sign of t.
double lowerT(double t, double df) {
  int which = 1, status = 0;
  double p = kNaN, q = kNaN, bound = 0;
  cdft(&which, &p, &q, &t, &df, &status, &bound);
  return status == 0 ? p : kNaN;
}
// Here m is the numerator's degrees of freedom and n the denominator's. Swapping them still gives
// a plausible probability, but a wrong one.
double upperF(double f, double m, double n) {
  int which = 1, status = 0;
  double p = kNaN, q = kNaN, bound = 0;
  cdff(&which, &p, &q, &f, &m, &n, &status, &bound);
  return status == 0 ? q : kNaN;
}
// Serves the Wald tests of fits outside normal theory, where no error variance is estimated and so
// no F ratio can be formed.
double upperChi(double x, double df) {
  int which = 1, status = 0;
  double p = kNaN, q = kNaN, bound = 0;
  cdfchi(&which, &p, &q, &x, &df, &status, &bound);
  return status == 0 ? q : kNaN;
}

// A number attribute: the quoted value, or "NaN" for a NaN.
std::string num(double v) {
  // The quotes are part of the returned string, because callers append the result straight after
  // "name=" and add none of their own.
  if (std::isnan(v)) return "\"NaN\"";
  return ModelTerms::QFormat(v);
}
std::string integer(long v) { return ModelTerms::QFormat(v); }
std::string text(const char* s) { return ModelTerms::Quote(s); }

// XML names: a letter, '_' or ':' first (or any byte of a multi-byte
// character), then also digits, '.' and '-'.
bool isXmlName(const char* s) {
  // Null and empty names are refused here, so the first character can be read below without a
  // further test.
  if (!s || !*s) return false;
  // The parameter is an unsigned char on purpose: where plain char is signed, a byte of 0x80 or
  // more would be negative, fail the last comparison and be an invalid argument for isalpha.
  auto start = [](unsigned char c) { return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80; };
  if (!start((unsigned char)s[0])) return false;
  for (const char* p = s + 1; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (!(start(c) || std::isdigit(c) || c == '.' || c == '-')) return false;
  }
  return true;
}

// The variance name that rebuilds a family: the quasi family's own, the
// natural one of the others.
const char* varianceOf(const GLMFamily* f) {
  // Distribution type 5 is the quasi family, whose variance is a free choice and must be asked
  // for. A quasi family without a variance function gives null, and getXML then adds none of the
  // three family items.
  int d = (int)f->distType();
  if (d == 5) {
    const FamilyQuasi* q = dynamic_cast<const FamilyQuasi*>(f);
    if (q && q->varianceFunction) return GLMModel::varianceName((int)q->varianceFunction->varType());
    return nullptr;
  }
  // Types 0 to 4 map to the variance code one higher, so type 2 gives code 3. A type outside 0 to
  // 5 gives null instead of an index past the table.
  static const int natural[5] = {1, 2, 3, 4, 5};
  return d >= 0 && d < 5 ? GLMModel::varianceName(natural[d]) : nullptr;
}
}  // namespace

GLMFit::GLMFit() : corrThreshold(1.0), extraCount(0), extraInfo(nullptr) {}

// extraInfo is copied as a pointer and the destructor frees nothing, so the copy and the source
// refer to the same strings. Their owner has to keep them in existence for as long as either fit
// may be written.
GLMFit::GLMFit(const GLMFit& o)
    : GLMModel(o),
      coefficients(o.coefficients),
      standardErrors(o.standardErrors),
      paramPredictor(o.paramPredictor),
      deviance(o.deviance),
      df(o.df),
      corrNames(o.corrNames),
      corrValues(o.corrValues),
      corrThreshold(o.corrThreshold),
      extraCount(o.extraCount),
      extraInfo(o.extraInfo) {}

// The handler works on this object while the text is parsed, so the members must already hold
// their defaults when the body starts. The extra information is reset afterwards because a fit
// that was read holds no strings to point at.
GLMFit::GLMFit(const char* text) : corrThreshold(1.0), extraCount(0), extraInfo(nullptr) {
  GLMFitHandler handler(*this);
  ModelParseXMLString(handler, text);
  extraCount = 0;
  extraInfo = nullptr;
}

GLMFit::~GLMFit() {}

// With keep set, the results go but the model description in the base class stays, so the same
// model can be fitted again. Without it the base is erased too, which is what the reader asks for
// before it fills the object.
void GLMFit::erase(bool keep) {
  coefficients = TMatrix<double>();
  standardErrors = TMatrix<double>();
  paramPredictor = TMatrix<long>();
  deviance = TMatrix<double>();
  df = TMatrix<long>();
  corrNames.clear();
  corrValues.clear();
  modelName.clear();
  corrThreshold = 1.0;
  extraCount = 0;
  extraInfo = nullptr;
  if (!keep) GLMModel::erase(false);
}

// Decides whether F tests, scaled deviances and R2 make sense, and whether the last deviance row
// is called "Total" or "Null". A fit without a family counts as normal with an identity link,
// while a family that has no link does not.
bool GLMFit::normalTheory() const {
  if (!family) return true;
  return (int)family->distType() == 0 && family->link && family->link->type() == GLMLink::IDENTITY;
}

// With specOnly the model description alone is judged. Otherwise the tables must agree in shape: a
// standard error for each coefficient, at least three rows of deviance and df, and one deviance
// column per response.
bool GLMFit::valid(bool specOnly) const {
  if (!GLMModel::valid(false)) return false;
  if (specOnly) return true;
  const unsigned long r = (unsigned long)nResponse();
  return coefficients.length() > 0 && standardErrors.nrow() == coefficients.nrow() &&
         standardErrors.ncol() == coefficients.ncol() && df.length() >= 3 && deviance.nrow() >= 3 &&
         deviance.ncol() == r && coefficients.ncol() == r;
}

// Once there are coefficients, their columns are the count. Before that the number comes from the
// model description, so the method can be called on an unfitted model.
long GLMFit::nResponse() const {
  return coefficients.ncol() ? (long)coefficients.ncol() : ModelTerms::nResponse();
}

// Copies the description, not the results, then builds the model name from the first response, the
// distribution and the link. For a response y and no family the name is "y: Gaussian(identity)".
void GLMFit::setModel(const GLMModel& m) {
  if (m.responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  factors = m.factors;
  responses = m.responses;
  termMatrix = m.termMatrix;
  intercept = m.intercept;
  weights = m.weights;
  if (m.family) {
    // The clone is taken before the old family is deleted, so a clone that throws leaves this
    // object with the family it had. Each fit owns its own family.
    GLMFamily* f = m.family->clone();
    delete family;
    family = f;
  }
  String name;
  if (!responses[0].name.empty()) {
    name += responses[0].name;
    name += ": ";
  }
  name += family ? family->distName() : "Gaussian";
  name += "(";
  name += family ? (family->link ? family->link->name() : "????") : "identity";
  name += ")";
  modelName = name;
}

// Hands the response values to the family for its starting step. The second argument is unnamed
// and has no effect.
void GLMFit::initialize(TMatrix<double>& y, double) {
  if (y.length() == 0)
    DQK_ThrowException("Zero based index %d exceeds the number of elements %d", 0, (int)y.length());
  if (!family) DQK_ThrowException("GLM model has no family");
  // Has to stay after the length test, because it touches element 0, and before y.ptr() is taken,
  // because the pointer must be that of the new block.
  y(0) = y(0);  // a block of its own
  family->initialize((long)y.nrow(), y.ptr(), 0.0, nullptr);
}

TMatrix<double> GLMFit::invLink(const TMatrix<double>& eta) const {
  // Without a family the link is taken as the identity, so the linear predictor already is the
  // mean.
  if (!family) return TMatrix<double>(eta);
  family->validate();
  return family->link->evalInv(eta);
}

// Computes X times the coefficients of the first response; further coefficient columns are not
// used. X must have its columns in the order of the coefficient rows, since only the count is
// checked.
TMatrix<double> GLMFit::linearPredictor(const TMatrix<double>& X) const {
  const unsigned long n = X.nrow(), p = X.ncol();
  if (p != coefficients.nrow())
    DQK_ThrowException("number of columns in the model matrix does not match the number of coefficients");
  TMatrix<double> eta(n, 1);
  double* e = eta.ptr();
  // The sums below add into this vector, so it has to start at zero.
  for (unsigned long i = 0; i < n; ++i) e[i] = 0;
  const double* x = X.ptr();
  // X is stored column by column, so column c starts at c * n and the outer loop runs over columns
  // to read memory in order. With columns (1, 1) and (3, 5) and coefficients 2 and 0.5, the result
  // is 2 + 1.5 = 3.5 and 2 + 2.5 = 4.5.
  for (unsigned long c = 0; c < p; ++c) {
    const double b = coefficients(c, 0);
    for (unsigned long i = 0; i < n; ++i) e[i] += x[c * n + i] * b;
  }
  return eta;
}

// Names the three rows shared by the deviance and df tables. getXML finds its rows by these names,
// so a change here must be made there too.
void GLMFit::thirdRowName(strVector& names) const {
  names = strVector{String("Regression"), String("Error"), String(normalTheory() ? "Total" : "Null")};
}

// Both arguments are degrees of freedom, and the regression gets the difference: a total of 99 and
// an error of 96 give the rows 3, 96, 99. The family must already be set, because the last row's
// name depends on it.
void GLMFit::setDf(long total, long error) {
  TMatrix<long> d(3, 1);
  d(0) = total - error;
  d(1) = error;
  d(2) = total;
  strVector names;
  thirdRowName(names);
  d.setRowNames(names);
  df = d;
}

void GLMFit::setDeviance(double total, double error) {
  // The names are saved before the resize and put back after it, so three names set earlier are
  // kept and other counts are replaced by the standard ones.
  strVector names = deviance.rowNames();
  deviance.resize(3, 1);
  // The regression part is kept from going below zero, where rounding could push it when the model
  // explains nothing. With a total of 10 and an error of 12 the rows become 0, 12, 10.
  deviance(0) = total - error > 0 ? total - error : 0.0;
  deviance(1) = error;
  deviance(2) = total;
  if (names.size() != 3) thirdRowName(names);
  deviance.setRowNames(names);
}

void GLMFit::setWaldStat(const TMatrix<double>& stat, const TMatrix<long>& d) {
  // Comparing addresses lets a caller pass the fit's own tables without assigning them to
  // themselves. An empty argument clears the stored table, which makes getXML leave out the
  // importance section.
  if (&waldStat != &stat) waldStat = stat.length() ? stat : TMatrix<double>();
  if (&waldDf != &d) waldDf = d.length() ? d : TMatrix<long>();
}

// The first row of that name wins. A missing name throws instead of returning a marker, so callers
// use the result as an index without a test.
long GLMFit::rowIndex(const TMatrix<double>& table, const char* name) const {
  const strVector& rn = table.rowNames();
  for (size_t i = 0; i < rn.size(); ++i)
    if (rn[i] == name) return (long)i;
  DQK_ThrowException("Zero based row index %lu exceeds the number of rows %lu", table.nrow(), table.nrow());
}

// The strings leave the start tags open. XMLEOL() follows a tag that has children and XMLSEOL()
// one that has none. Row and column numbers count from zero.
void GLMFit::getDoubleMatrixXML(DoubleMatrix m, std::ostream& os, const char* name) {
  std::string open = std::string("<") + name + " nCols=" + integer((long)m.ncol()) + " nRows=" + integer((long)m.nrow());
  os << Indent(open.c_str(), 2) << XMLEOL();
  for (unsigned long i = 0; i < m.nrow(); ++i) {
    os << Indent(("<Row num=" + integer((long)i)).c_str(), 3) << XMLEOL();
    for (unsigned long j = 0; j < m.ncol(); ++j) {
      std::string col = "<Col num=" + integer((long)j) + " val=" + num(m(i, j));
      os << Indent(col.c_str(), 4) << XMLSEOL();
    }
    os << Indent("</Row>\n", 3);
  }
  os << Indent((std::string("</") + name + ">\n").c_str(), 2);
}

// Writes the sections in an order the reader depends on: the parameter list comes first because
// the later cells are matched against its names. The return value is the position in the stream,
// so it includes whatever was written to the stream before this call.
std::streampos GLMFit::getXML(std::ostream& os) {
  beginXMLModel(os);
  const unsigned long np = coefficients.nrow(), nr = coefficients.ncol();
  const strVector& params = coefficients.rowNames();
  // Both lambdas check the index first, so a coefficient table without row names, or with more
  // columns than responses, raises an error rather than reading past the end.
  auto param = [&](unsigned long i) -> const char* {
    if (i >= params.size()) DQK_ThrowException("Zero based index %lu exceeds the number of elements %lu", i, params.size());
    return params[i].c_str();
  };
  auto response = [&](unsigned long j) -> const char* {
    if (j >= responses.size())
      DQK_ThrowException("Zero based index %lu exceeds the number of elements %lu", j, responses.size());
    return responses[j].name.c_str();
  };

  // 1. parameters
  os << Indent("<ParameterList>\n", 2);
  for (unsigned long i = 0; i < np; ++i)
    os << Indent(("<Parameter name=" + text(param(i))).c_str(), 3) << XMLSEOL();
  os << Indent("</ParameterList>\n", 2);

  // 2. parameter-to-predictor matrix
  os << Indent("<PPMatrix>\n", 2);
  const unsigned long nv = termMatrix.nrow();
  // Terms in the model together with an intercept as the sole parameter contradict each other: the
  // loop below would have no rows to write for those terms.
  if (termMatrix.ncol() > 0 && intercept && np == 1) DQK_ThrowException("Bad range [%d,%d]", 1, 0);
  // The intercept is the first parameter and depends on no predictor, so its row is skipped.
  for (unsigned long i = intercept ? 1 : 0; i < np; ++i)
    for (unsigned long v = 0; v < nv; ++v) {
      long value = paramPredictor(i, v);
      // Absent predictors are not written. The reader starts its matrix at zero, so they come back
      // as zero.
      if (value <= 0) continue;
      const String& var = variable((long)v);
      std::string cell;
      if (isFactor(var)) {
        FactorInfo& f = factorInfo(var);
        // For a factor the stored value is the level's number counted from one, and the document
        // carries the level's text. With levels a, b, c a stored 2 writes "b", and a stored 4 is
        // an error.
        if ((unsigned long)value > f.levels.size())
          DQK_ThrowException("Zero based index %ld exceeds the number of elements %lu", value - 1, f.levels.size());
        cell = text(f.levels[(size_t)value - 1].c_str());
      } else {
        // For a covariate the stored value is its power, written as a number.
        cell = integer(value);
      }
      std::string line = "<PPCell value=" + cell + " predictorName=" + text(var.c_str()) +
                         " variableName=" + text(param(i));
      os << Indent(line.c_str(), 3) << XMLSEOL();
    }
  os << Indent("</PPMatrix>\n", 2);

  // 3. coefficients
  const bool normal = normalTheory();
  // The row is looked up in the deviance table but used for df as well, so the two tables must
  // keep the same row order.
  const long errRow = rowIndex(deviance, "Error");
  const double errDf = (double)df((unsigned long)errRow);
  os << Indent("<ParamMatrix>\n", 2);
  for (unsigned long j = 0; j < nr; ++j)
    for (unsigned long i = 0; i < np; ++i) {
      const double beta = coefficients(i, j), se = standardErrors(i, j);
      std::string line = "<PCell targetCategory=" + text(response(j)) + " parameterName=" + text(param(i)) +
                         " beta=" + num(beta);
      if (std::isnan(se)) {
        // A NaN standard error marks an aliased parameter. It gets no degree of freedom and no
        // test, but its beta is still written.
        line += " df=\"0\" stdErr=\"NaN\" t=\"NaN\" Pr=\"NaN\"";
      } else {
        line += " df=\"1\" stdErr=" + num(se);
        // A standard error of zero would make t infinite or undefined, so the test is written as
        // NaN. For a beta of 1.5 and a standard error of 0.5, t is 3 and the probability is twice
        // the tail above 3.
        if (se > 0) {
          const double t = beta / se;
          // Two-sided: twice the tail beyond |t|, each tail its own integral.
          const double tail = t > 0 ? upperT(t, errDf) : lowerT(t, errDf);
          line += " t=" + num(t) + " Pr=" + num(2 * tail);
        } else {
          line += " t=\"NaN\" Pr=\"NaN\"";
        }
      }
      os << Indent(line.c_str(), 3) << XMLSEOL();
    }
  os << Indent("</ParamMatrix>\n", 2);

  // 4. analysis of deviance
  const unsigned long nd = deviance.nrow();
  const long totalRow = normal ? rowIndex(deviance, "Total") : rowIndex(deviance, "Null");
  auto rowDf = [&](unsigned long r) { return df(r); };
  for (unsigned long j = 0; j < nr; ++j) {
    // The mean square of a row: its deviance over its degrees of freedom. NaN stands for rows
    // where that has no meaning, namely the total, rows without degrees of freedom and fits
    // outside normal theory.
    auto scaled = [&](unsigned long r) -> double {
      if (!normal || (long)r == totalRow || rowDf(r) <= 0) return kNaN;
      return deviance(r, j) / (double)rowDf(r);
    };
    std::string head = "<DevMatrix count=" + integer((long)nd) + " targetCategory=" + text(response(j));
    const double devTotal = deviance((unsigned long)totalRow, j);
    // R2 needs a positive total to divide by. A regression of 30 and an error of 96 make a total
    // of 126, so R2 is 1 - 96 / 126, about 0.238.
    if (normal && devTotal > 0) head += " R2=" + num(1 - deviance((unsigned long)errRow, j) / devTotal);
    os << Indent(head.c_str(), 2) << XMLEOL();
    // The error's mean square is worked out once per response, as the denominator of the F ratios
    // in the loop.
    const double sErr = scaled((unsigned long)errRow);
    for (unsigned long r = 0; r < nd; ++r) {
      std::string line = "<DevCell source=" + text(deviance.rowNames()[r].c_str()) + " df=" + integer(rowDf(r)) +
                         " dev=" + num(deviance(r, j));
      const double s = scaled(r);
      const bool hasScaled = normal && (long)r != totalRow && rowDf(r) > 0;
      if (hasScaled) {
        line += " scaledDev=" + num(s);
        // The error row is the denominator, so it gets no test. With 30 on 3 degrees of freedom
        // against 96 on 96, the mean squares are 10 and 1 and F is 10, tested on 3 and 96.
        if ((long)r != errRow) {
          const double F = s / sErr;
          line += " stat=" + num(F) + " Pr=" + num(upperF(F, (double)rowDf(r), (double)rowDf((unsigned long)errRow)));
        }
      }
      os << Indent(line.c_str(), 3) << XMLSEOL();
    }
    os << Indent("</DevMatrix>\n", 2);
  }

  // 5. coefficient correlations
  if (!corrNames.empty() && corrNames.size() == corrValues.size()) {
    std::string head = "<CoefCorr count=" + integer((long)corrNames.size()) + " threshold=" + num(corrThreshold);
    os << Indent(head.c_str(), 2) << XMLEOL();
    for (size_t k = 0; k < corrNames.size(); ++k) {
      std::string line = "<CorrCell coef=" + text(corrNames[k].c_str()) + " value=" + num(corrValues[k]);
      os << Indent(line.c_str(), 3) << XMLSEOL();
    }
    os << Indent("</CoefCorr>\n", 2);
  }

  // 6. importance of the effects, largest Wald statistic first
  if (waldStat.nrow() > 0 && waldStat.nrow() == waldDf.length()) {
    const double dfErr = (double)rowDf((unsigned long)errRow);
    for (unsigned long j = 0; j < nr; ++j) {
      std::vector<unsigned long> order;
      for (unsigned long e = 0; e < waldStat.nrow(); ++e) {
        const double v = waldStat(e, j);
        // Inserts before the first strictly smaller statistic, so equal ones keep their table
        // order. Statistics 4, 9, 4, 6 give the order 1, 3, 0, 2, that is 9, 6, 4, 4.
        auto at = std::find_if(order.begin(), order.end(), [&](unsigned long k) { return waldStat(k, j) < v; });
        order.insert(at, e);
      }
      std::string head = "<Importance count=" + integer((long)order.size()) + " targetCategory=" + text(response(j));
      os << Indent(head.c_str(), 2) << XMLEOL();
      double sErr = kNaN;
      // Stays NaN without error degrees of freedom, and the effects then get NaN tests instead of
      // a division by zero.
      if (normal && rowDf((unsigned long)errRow) > 0) sErr = deviance((unsigned long)errRow, j) / dfErr;
      for (unsigned long e : order) {
        const double value = waldStat(e, j);
        const long d = waldDf(e);
        const char* ename = e < waldStat.rowNames().size() ? waldStat.rowNames()[e].c_str() : "";
        std::string line = "<Effect name=" + text(ename) + " value=" + num(value) + " df=" + integer(d);
        if (normal) {
          if (d > 0 && !std::isnan(sErr)) {
            // The Wald statistic is divided by its own degrees of freedom and then by the error
            // variance to give F. A value of 12 on 2 degrees of freedom with an error variance of
            // 1.5 gives 4.
            const double stat = value / (double)d / sErr;
            line += " stat=" + num(stat) + " Pr=" + num(upperF(stat, (double)d, dfErr));
          } else {
            line += " stat=\"NaN\" Pr=\"NaN\"";
          }
        } else {
          // Outside normal theory the Wald statistic is tested as it stands against chi-square,
          // which needs at least one degree of freedom.
          line += " Pr=" + (d > 0 ? num(upperChi(value, (double)d)) : std::string("\"NaN\""));
        }
        os << Indent(line.c_str(), 3) << XMLSEOL();
      }
      os << Indent("</Importance>\n", 2);
    }
  }

  // 7. the factors kept for refits
  getDoubleMatrixXML(R, os, "RMatrix");
  getDoubleMatrixXML(QTY, os, "QTYMatrix");

  // 8. extra information, with the family that the model type alone
  // cannot carry (a probit binomial, a Gamma fit)
  std::vector<std::pair<std::string, std::string>> extra;
  // The array holds pairs, name at 2k and value at 2k + 1, so it must have twice extraCount
  // strings.
  for (int k = 0; k < extraCount && extraInfo; ++k) {
    const char* name = extraInfo[2 * k].c_str();
    // The name becomes an element's tag and cannot be quoted like a value, so one that is no XML
    // name would make the whole document unreadable.
    if (!isXmlName(name)) DQK_ThrowException("invalid extra information name %s", name);
    extra.emplace_back(name, extraInfo[2 * k + 1].c_str());
  }
  if (family && family->link) {
    // A pair that names the item with a value carries it; an empty value
    // (an item the node never set) does not.
    auto has = [&](const char* n) {
      return std::any_of(extra.begin(), extra.end(), [&](const auto& p) { return p.first == n && !p.second.empty(); });
    };
    const char* fam = familyName((int)family->distType());
    const char* lnk = linkName((int)family->link->type());
    const char* var = varianceOf(family);
    // The three items are added only when all of them have names, because a family cannot be
    // rebuilt from part of them. An item that the extra information already gives with a value is
    // left alone.
    if (fam && lnk && var) {
      if (!has("Family")) extra.emplace_back("Family", fam);
      if (!has("Link")) extra.emplace_back("Link", lnk);
      if (!has("Var")) extra.emplace_back("Var", var);
    }
  }
  if (!extra.empty()) {
    os << Indent("<ModelExtraInfo>\n", 2);
    for (const auto& p : extra) {
      std::string line = "<" + p.first + " val=" + text(p.second.c_str());
      os << Indent(line.c_str(), 3) << XMLSEOL();
    }
    os << Indent("</ModelExtraInfo>\n", 2);
  }
  endXMLModel(os);
  return os.tellp();
}

// ---- reader -----------------------------------------------------------------------------
GLMFitHandler::GLMFitHandler(GLMFit& f)
    : GLMModelHandler(f), devianceResponse(0), devianceCount(0) {}

GLMFitHandler::~GLMFitHandler() {}

// The cast relies on the constructor, which takes a GLMFit and passes it to the base as its model.
GLMFit* GLMFitHandler::fit() const {
  if (!model) DQK_ThrowException("Bad model object");
  return static_cast<GLMFit*>(model);
}

// The base prepares its own state first. The fit is then erased together with its description, so
// nothing from an earlier model mixes with the document.
void GLMFitHandler::startDocument() {
  GLMModelHandler::startDocument();
  fit()->erase(false);
  parameterNames.clear();
  betaMatrix = TMatrix<double>();
  stdErrMatrix = TMatrix<double>();
  predictorMatrix = TMatrix<long>();
  // Means that no response has been chosen yet; the start of a DevMatrix sets the real index
  // before its cells are stored.
  devianceResponse = strVector::npos;
}

// Tries the elements of this class first and passes the rest to the base reader. Exceptions from
// handleStart are caught here and reported through elementFailed, so the checks below can simply
// throw.
void GLMFitHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleStart(attributes);
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) GLMModelHandler::startElement(name, attributes);
}

void GLMFitHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleEnd();
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) GLMModelHandler::endElement(name);
}

namespace {
// Returns the first match, or -1. Callers must test for that before converting the result to an
// unsigned index.
long find(const strVector& v, const char* s) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == s) return (long)i;
  return -1;
}

// The highest power of a covariate in a parameter (x^1000 already
// overflows for any |x| above 2.03).
const long kMaxPower = 1000;

// A decimal integer at the start of the text (0 when there is none).
long leadingInteger(const char* s) { return std::strtol(s, nullptr, 10); }

// Text that is no number gives 0, as strtod does; the spellings tested first give a NaN, which
// callers check with isnan.
double number(const char* s) {
  if (!std::strcmp(s, "NaN") || !std::strcmp(s, "nan") || !std::strcmp(s, "Na")) return kNaN;
  return std::strtod(s, nullptr);
}
}  // namespace

// Each branch first checks that its parent element is open, through a bit of elementState that
// handleEnd clears again. False means that the element is not one of this class and goes to the
// base.
bool GLMFitHandler::handleStart(xercesc::AttributeList& attrs) {
  if (isElement("ParameterList")) {
    if (!(elementState & XML_generalRegressionModel)) DQK_ThrowException("unexpected ParameterList element");
    elementState |= XML_parameterList;
    parameterNames.clear();
  } else if (isElement("Parameter")) {
    if (!(elementState & XML_parameterList)) DQK_ThrowException("unexpected Parameter element");
    if (!getAttribute(attrs, "name")) DQK_ThrowException("missing name attribute in Parameter element");
    parameterNames.push_back(String(attributeValue));
    // Only the first parameter decides, since an intercept always comes first. rebuildTerms and
    // getXML then skip row 0 on the strength of this flag.
    if (parameterNames.size() == 1) fit()->intercept = std::strcmp(attributeValue, "(Intercept)") == 0;
  } else if (isElement("PPMatrix")) {
    if (!(elementState & XML_generalRegressionModel)) DQK_ThrowException("unexpected PPMatrix element");
    elementState |= XML_PPMatrix;
    predictorMatrix = TMatrix<long>();
    // A model with just an intercept has no predictors to map. Its matrix stays empty, and that is
    // valid.
    if (independentNames.empty() && parameterNames.size() == 1 && parameterNames[0] == "(Intercept)") return true;
    if (independentNames.empty() || parameterNames.empty())
      DQK_ThrowException("invalid parameter-to-predictor matrix, PPMatrix");
    predictorMatrix = TMatrix<long>(parameterNames.size(), independentNames.size(), parameterNames, independentNames);
    // A PPCell that is not in the document must read as "predictor absent", which is zero.
    predictorMatrix.set(0);
  } else if (isElement("PPCell")) {
    if (!(elementState & XML_PPMatrix)) DQK_ThrowException("unexpected PPCell element");
    if (!getAttribute(attrs, "predictorName")) DQK_ThrowException("missing predictorName attribute in PPCell element");
    String predictor(attributeValue);
    // Two lookups with different results: the index into columns gives the levels, while the index
    // into independentNames gives the matrix column. They need not be equal.
    long col = findColumn(predictor.c_str());
    if (col < 0)
      DQK_ThrowException("predictorName %s was not specified in the ColumnDefinitions or DataDictionary",
                         predictor.c_str());
    long pred = find(independentNames, predictor.c_str());
    if (pred < 0)
      DQK_ThrowException("predictorName %s was not specified in either the FactorList or CovariateList",
                         predictor.c_str());
    if (!getAttribute(attrs, "value")) DQK_ThrowException("missing value attribute in PPCell element");
    long value;
    const FactorInfo& c = columns[(size_t)col];
    if (!c.levels.empty()) {
      // The level's number, not just its presence.
      long level = find(c.levels, attributeValue);
      if (level < 0)
        DQK_ThrowException("value %s was not specified as a level for factor %s", attributeValue, predictor.c_str());
      // Numbered from one, because zero is taken for absence. With levels a, b, c the text "c" is
      // stored as 3, which getXML turns back into "c".
      value = level + 1;
    } else {
      // A covariate's power: each one is a column product per row, so a
      // power no model could mean is refused.
      value = leadingInteger(attributeValue);
      if (value > kMaxPower) DQK_ThrowException("invalid value attribute, %ld, in PPCell element", value);
    }
    if (!getAttribute(attrs, "variableName")) DQK_ThrowException("missing variableName attribute in PPCell element");
    long param = find(parameterNames, attributeValue);
    if (param < 0)
      DQK_ThrowException("variableName %s was not specified as a Parameter in the ParameterList", attributeValue);
    predictorMatrix((unsigned long)param, (unsigned long)pred) = value;
  } else if (isElement("ParamMatrix")) {
    if (!(elementState & XML_generalRegressionModel)) DQK_ThrowException("unexpected ParamMatrix element");
    if (dependentNames.empty() || parameterNames.empty()) DQK_ThrowException("invalid parameter matrix, ParamMatrix");
    elementState |= XML_paramMatrix;
    betaMatrix = TMatrix<double>(parameterNames.size(), dependentNames.size(), parameterNames, dependentNames);
    betaMatrix.set(0.0);
    stdErrMatrix = TMatrix<double>(parameterNames.size(), dependentNames.size(), parameterNames, dependentNames);
    stdErrMatrix.set(0.0);
  } else if (isElement("PCell")) {
    if (!(elementState & XML_paramMatrix)) DQK_ThrowException("unexpected PCell element");
    if (!getAttribute(attrs, "targetCategory")) DQK_ThrowException("missing targetCategory attribute in PCell element");
    long resp = find(dependentNames, attributeValue);
    if (resp < 0)
      DQK_ThrowException("targetCategory %s does not match any specified in GeneralRegressionModel element",
                         attributeValue);
    if (!getAttribute(attrs, "parameterName")) DQK_ThrowException("Missing parameterName attribute in PCell element");
    long param = find(parameterNames, attributeValue);
    if (param < 0)
      DQK_ThrowException("parameterName %s was not specified in the ParameterList element", attributeValue);
    // A parameter with df above 0 was estimated and must have a beta. With df 0 a missing beta is
    // accepted and leaves the zeros set at the start of ParamMatrix.
    if (!getAttribute(attrs, "df")) DQK_ThrowException("missing df attribute in PCell element");
    long d = leadingInteger(attributeValue);
    if (d < 0) DQK_ThrowException("invalid df attribute, %d, in PCell element", (int)d);
    if (getAttribute(attrs, "beta")) {
      double beta = number(attributeValue);
      if (std::isnan(beta)) DQK_ThrowException("invalid beta attribute in PCell element");
      // An aliased parameter's NaN standard error stays NaN.
      double se = 0;
      if (getAttribute(attrs, "stdErr")) se = number(attributeValue);
      betaMatrix((unsigned long)param, (unsigned long)resp) = beta;
      stdErrMatrix((unsigned long)param, (unsigned long)resp) = se;
    } else if (d > 0) {
      DQK_ThrowException("must have a beta attribute in PCell element when df>0");
    }
  } else if (isElement("DevMatrix")) {
    if (!(elementState & XML_generalRegressionModel)) DQK_ThrowException("unexpected ModelStats element");
    if (!getAttribute(attrs, "targetCategory")) DQK_ThrowException("missing targetCategory attribute in DevCell element");
    if (dependentNames.empty()) DQK_ThrowException("dependent variables are not specified in the ColumnInfo element");
    long resp = find(dependentNames, attributeValue);
    if (resp < 0) DQK_ThrowException("dependent variable %s specified in DevMatrix is not in the model", attributeValue);
    devianceResponse = (unsigned long)resp;
    if (!getAttribute(attrs, "count")) DQK_ThrowException("missing count attribute in DevMatrix element");
    // An announced count, checked against the cells as they arrive and again at the closing tag.
    devianceCount = leadingInteger(attributeValue);
    if (devianceCount < 0) DQK_ThrowException("invalid count attribute, %ld, in DevMatrix element", devianceCount);
    elementState |= XML_devMatrix;
    devianceCells.clear();
  } else if (isElement("DevCell")) {
    if (!(elementState & XML_devMatrix)) DQK_ThrowException("unexpected DevCell element");
    if (!getAttribute(attrs, "source")) DQK_ThrowException("missing source attribute in DevCell element");
    devianceSources.push_back(String(attributeValue));
    const long row = (long)devianceSources.size() - 1;
    if (row >= devianceCount)
      DQK_ThrowException("number of sources of variation exceeds count %d specified in DevMatrix element",
                         (int)devianceCount);
    if (!getAttribute(attrs, "df")) DQK_ThrowException("missing df attribute in DevCell element");
    const long df = leadingInteger(attributeValue);
    if (!getAttribute(attrs, "dev")) DQK_ThrowException("missing dev attribute in DevCell element");
    double dev = number(attributeValue);
    if (std::isnan(dev)) DQK_ThrowException("invalid dev attribute in DevCel element");
    // The storage grows with the cells that arrive, not with the announced count, so a huge count
    // alone reserves no memory.
    if ((long)devianceCells.size() <= row) devianceCells.resize((size_t)row + 1, {0.0, 0L});
    devianceCells[(size_t)row] = {dev, df};
  } else {
    return false;
  }
  return true;
}

// Hands the finished matrices to the fit and clears the element's bit, so a stray cell after the
// closing tag is refused by handleStart.
bool GLMFitHandler::handleEnd() {
  if (isElement("ParameterList")) {
    elementState &= ~XML_parameterList;
    if (parameterNames.empty()) DQK_ThrowException("no Parameter(s) specified in the ParameterList element");
  } else if (isElement("PPMatrix")) {
    fit()->paramPredictor = predictorMatrix;
    elementState &= ~XML_PPMatrix;
    predictorMatrix = TMatrix<long>();
  } else if (isElement("ParamMatrix")) {
    GLMFit* f = fit();
    f->coefficients = betaMatrix;
    f->standardErrors = stdErrMatrix;
    elementState &= ~XML_paramMatrix;
    betaMatrix = TMatrix<double>();
    stdErrMatrix = TMatrix<double>();
  } else if (isElement("DevMatrix")) {
    GLMFit* f = fit();
    // Every row of the table has its cell: a count that no cells bear out
    // is refused rather than taken as that many rows of zeros.
    if ((long)devianceSources.size() != devianceCount)
      DQK_ThrowException("Length of row names %d does not match the matrix dimension %ld", (int)devianceSources.size(),
                         devianceCount);
    // betaMatrix and predictorMatrix serve as working space here. The coefficients and the
    // predictor matrix were passed to the fit by their own closing tags, and the opening tags
    // build both afresh.
    betaMatrix = TMatrix<double>((unsigned long)devianceCount, dependentNames.size());
    betaMatrix.set(0.0);
    betaMatrix.setColNames(dependentNames);
    predictorMatrix = TMatrix<long>((unsigned long)devianceCount, dependentNames.size());
    predictorMatrix.set(0);
    for (size_t row = 0; row < devianceCells.size(); ++row) {
      betaMatrix((unsigned long)row, devianceResponse) = devianceCells[row].first;
      predictorMatrix((unsigned long)row, devianceResponse) = devianceCells[row].second;
    }
    devianceCells.clear();
    // The deviance rows are named by their sources too, so a fit read back
    // can be written again.
    if (!devianceSources.empty()) betaMatrix.setRowNames(devianceSources);
    f->deviance = betaMatrix;
    TMatrix<long> d = predictorMatrix;
    // The fit holds the degrees of freedom as one column, the shape that setDf builds and getXML
    // reads by row.
    d.resize(d.nrow(), 1);
    if (!devianceSources.empty()) d.setRowNames(devianceSources);
    f->df = d;
    elementState &= ~XML_devMatrix;
  } else {
    return false;
  }
  return true;
}

// Recovers the model terms from the parameter rows: neighbouring parameters with the same pattern
// belong to one term. Two rows for factor A and one for covariate x, with patterns (1, 0), (1, 0),
// (0, 1), give the terms A and x.
void GLMFitHandler::rebuildTerms() {
  GLMFit* f = fit();
  const TMatrix<long>& pp = f->paramPredictor;
  const unsigned long np = parameterNames.size(), nv = independentNames.size();
  // Without a matrix that fits the names there is nothing to derive, and the term matrix is left
  // as it is.
  if (np == 0 || nv == 0 || pp.nrow() != np || pp.ncol() != nv) return;
  // Presence patterns: a factor counts once whatever level its parameter
  // codes; a covariate counts with its power.
  std::vector<bool> factor(nv);
  for (unsigned long v = 0; v < nv; ++v) {
    long c = findColumn(independentNames[v].c_str());
    factor[v] = c >= 0 && !columns[(size_t)c].levels.empty();
  }
  // Without the reduction of levels to 1, the parameters for levels 1 and 2 of a factor would look
  // like two different terms.
  auto pattern = [&](unsigned long r) {
    std::vector<long> p(nv);
    for (unsigned long v = 0; v < nv; ++v) {
      long x = pp(r, v);
      p[v] = x <= 0 ? 0 : (factor[v] ? 1 : x);
    }
    return p;
  };
  std::vector<std::vector<long>> terms;
  strVector names;
  unsigned long r = f->intercept ? 1 : 0;
  while (r < np) {
    std::vector<long> p = pattern(r);
    long s = 0;
    for (long x : p) s += x;
    // Past the intercept a parameter must involve some predictor, otherwise it belongs to no term.
    if (s == 0)
      DQK_ThrowException("invalid coefficient table. No variables defined for coefficient %s", parameterNames[r].c_str());
    // Names are joined with a colon and powers above one are shown, so A together with x squared
    // becomes "A:x^2".
    std::string name;
    for (unsigned long v = 0; v < nv; ++v) {
      if (p[v] <= 0) continue;
      if (!name.empty()) name += ":";
      name += independentNames[v].c_str();
      if (p[v] > 1) name += "^" + std::to_string(p[v]);
    }
    terms.push_back(p);
    names.push_back(String(name));
    ++r;
    while (r < np) {
      std::vector<long> q = pattern(r);
      long sq = 0, both = 0;
      for (unsigned long v = 0; v < nv; ++v) {
        sq += q[v];
        // The bitwise and of two numbers is never larger than either, so when both sums equal s
        // the patterns agree in each place. For (0, 2) and (1, 1) the sums are both 2, but the and
        // gives 0, so a new term begins.
        both += q[v] & p[v];
      }
      if (sq != s || both != s) break;
      ++r;
    }
  }
  if (terms.empty()) return;
  TMatrix<long> tm(nv, terms.size());
  for (size_t t = 0; t < terms.size(); ++t)
    for (unsigned long v = 0; v < nv; ++v) tm(v, t) = terms[t][v];
  tm.setRowNames(independentNames);
  tm.setColNames(names);
  f->termMatrix = tm;
}

// Terms are rebuilt last because they need the columns, the parameter names and the predictor
// matrix complete. After a recorded error this is skipped, since those may be only partly filled.
void GLMFitHandler::endDocument() {
  done = true;
  if (!errorText.empty()) return;
  GLMModelHandler::endDocument();
  rebuildTerms();
  if (!model) DQK_ThrowException("Bad model object");
}

// Exports scoring code for the first response's coefficients. The cheap checks on directories,
// link and coefficients come before the scoring objects are created, so their errors have nothing
// to release.
void GLMFit::generatePredictCSource(const String& outDir, const String& templateDir, const TMatrix<double>&) {
  if (outDir.empty() || templateDir.empty()) DQK_ThrowException("missing directory names");
  CGenerator gen(outDir.c_str(), templateDir.c_str());
  if (!gen.isValid())
    DQK_ThrowException("cannot access one of directories: %s, %s", outDir.c_str(), templateDir.c_str());
  const int linkType = family && family->link ? (int)family->link->type() : (int)GLMLink::IDENTITY;
  // A fit without a family was given the identity link above, so inside this branch the family and
  // its link exist and the message can name the link.
  if (linkType != GLMLink::IDENTITY && linkType != GLMLink::LOGIT)
    DQK_ThrowException("scoring code can be exported for the identity and logit links only, not %s",
                       family->link->name());
  if (coefficients.length() == 0)
    DQK_ThrowException("Zero based index %d exceeds the number of elements %d", 0, (int)coefficients.length());
  KraterObject meta, model;
  // Both objects start zeroed because the destroy calls below run whatever the create calls
  // returned.
  std::memset(&meta, 0, sizeof meta);
  std::memset(&model, 0, sizeof model);
  long r = createCModelMetaData(&meta, FactorInfo::Indicator);
  if (r != 1) {
    KraterObject_destroy(&meta);
    DQK_ThrowException("failed to create the scoring meta data");
  }
  std::vector<double> beta(coefficients.nrow());
  for (unsigned long i = 0; i < coefficients.nrow(); ++i) beta[i] = coefficients(i, 0);
  const bool logit = linkType == GLMLink::LOGIT;
  r = logit ? KraterLogisticRegressionModel_create(&model, &meta, (int64_t)beta.size(), beta.data())
            : KraterLinearRegressionModel_create(&model, &meta, (int64_t)beta.size(), beta.data());
  // The code is written while both objects still exist, and only if the model was created.
  int ok = r == 1 ? gen.writeModelAndC(&model, logit ? "LogisticRegression" : "LinearRegression") : 0;
  // Released before either error is raised, since a throw would skip these calls. gen lives to the
  // end of the method, so its failure text can still be read.
  KraterObject_destroy(&model);
  KraterObject_destroy(&meta);
  if (r != 1) DQK_ThrowException("failed to create the scoring model");
  if (!ok) DQK_ThrowException("%s", gen.failure());
}
