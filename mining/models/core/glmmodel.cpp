/*
 * glmmodel.cpp — the GLM specification, its document section and reader.
 */
#include "glmmodel.h"

#include "dqkexception.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {
// Holds a GLM's family, computes the per-observation quantities of a fit, and writes and reads the
// model's document section. Most numeric work is passed to the family object and its link; a model
// without a family is treated as least squares with the identity link, except in
// FitWeightsDMuDEta, which refuses it, and computeVariance, which returns zeros. On reading, the
// handler tracks open elements as bits in elementState, collects names and terms, and builds the
// family from the modelType or from the Family, Link and Var texts. The model owns its family, so
// replacing or erasing it also ends the life of the link.
const double kEps = 2.220446049250313e-16;  // 2^-52
// The reciprocal of kEps, so the two weight formulas in FitWeightsDMuDEta agree where they meet,
// at a variance of 2^-52.
const double kBig = 4503599627370496.0;     // 2^52

// The row number is the family code handed to DQK_NewFamily, and the text is what the reader
// matches. Reordering rows changes the codes, and editing a text stops documents that use it from
// being recognised.
const char* const kFamilies[] = {"Gaussian", "Binomial", "Poisson", "Gamma", "Inverse Gaussian", "Quasi-likelihood"};
// Rows must stay in the order of the GLMLink::Link values, since a row number is used directly as
// a link code.
const char* const kLinks[] = {"Identity: mu",
                              "Logit: log(mu/(1 - mu))",
                              "Log: log(mu)",
                              "Probit: qnorm(mu)",
                              "Complementary Log: log( - log(1 - mu))",
                              "Inverse: 1/mu",
                              "Square Root: sqrt(mu)",
                              "Inverse Square: 1/mu^2"};
const char* const kVariances[] = {"Constant: 1", "Binomial: mu(1-mu)", "Identity: mu", "Square: mu^2", "Cube: mu^3"};

// The match is exact, including case, spaces and punctuation: "Logit" alone does not find the
// logit row. A null name gives -1, like an unknown one.
int lookup(const char* const* table, int n, const char* name) {
  if (!name) return -1;
  for (int i = 0; i < n; ++i)
    if (std::strcmp(table[i], name) == 0) return i;
  return -1;
}

// The library-wide link of a model without family.
IdentityLink& sharedIdentity() {
  // Built on first use and shared by the models that have no family, so a pointer to it must not
  // be deleted.
  static IdentityLink identity;
  return identity;
}
}  // namespace

int GLMModel::familyCode(const char* name) { return lookup(kFamilies, 6, name); }
int GLMModel::linkCode(const char* name) { return lookup(kLinks, 8, name); }
// Variance codes start at 1 because 0 means that no table row applies: "Square: mu^2" is row 3 and
// gives 4, while an unknown text gives 0. varianceName undoes the same shift.
int GLMModel::varianceCode(const char* name) {
  int i = lookup(kVariances, 5, name);
  return i < 0 ? 0 : i + 1;
}
const char* GLMModel::familyName(int code) { return code >= 0 && code < 6 ? kFamilies[code] : nullptr; }
const char* GLMModel::linkName(int code) { return code >= 0 && code < 8 ? kLinks[code] : nullptr; }
const char* GLMModel::varianceName(int code) { return code >= 1 && code <= 5 ? kVariances[code - 1] : nullptr; }

GLMModel::GLMModel() : family(nullptr) {}

// The family is cloned, not shared, because each model deletes its own in erase.
GLMModel::GLMModel(const GLMModel& other)
    : ModelTerms(other), family(other.family ? other.family->clone() : nullptr), modelName(other.modelName) {}

GLMModel::GLMModel(const char* text) : family(nullptr) {
  try {
    GLMModelHandler handler(*this);
    ModelParseXMLString(handler, text);
  } catch (...) {
    // A destructor does not run for an object whose constructor throws, so a family created during
    // the parse has to be freed here.
    delete family;
    family = nullptr;
    throw;
  }
}

// A virtual call made in a destructor resolves to this class, so it is GLMModel::erase that frees
// the family.
GLMModel::~GLMModel() { erase(false); }

// With keep set nothing at all is erased. Otherwise the pointer is reset after the delete, so
// erase can be called repeatedly and the destructor can follow it.
void GLMModel::erase(bool keep) {
  if (keep) return;
  ModelTerms::erase(false);
  delete family;
  family = nullptr;
}

// The flag is ignored. A missing family does not make the model invalid, but a missing response
// does.
bool GLMModel::valid(bool) const { return ModelTerms::valid(false) && !responses.empty(); }

void GLMModel::setFamily(const GLMFamily& f) {
  delete family;
  family = nullptr;
  family = f.clone();
}

void GLMModel::setFamily(GLMFamily::Distribution d, GLMLink::Link l) {
  delete family;
  // Cleared before the new family is made, so a failure leaves a model without a family rather
  // than with a dangling pointer.
  family = nullptr;
  GLMFamily* f = nullptr;
  try {
    // The last argument is variance code 0, meaning that no variance function is named.
    f = DQK_NewFamily((unsigned)d, (int)l, 0);
  } catch (...) {
    f = nullptr;
  }
  if (!f) throw DQKFatalException();
  family = f;
}

// The three texts must be given together. If all are empty, an existing family is kept, but a
// model without one throws. A mix, such as a family and link with no variance, throws and leaves
// any existing family in place. A full set replaces the family.
void GLMModel::setFamily(const String& fam, const String& lnk, const String& var) {
  const bool all = !fam.empty() && !lnk.empty() && !var.empty();
  const bool none = fam.empty() && lnk.empty() && var.empty();
  if (family) {
    if (none) return;
    if (!all) DQK_ThrowException("Family,link or variance has not been specified.");
    delete family;
    family = nullptr;
  } else if (!all) {
    DQK_ThrowException("Family,link or variance has not been specified.");
  }
  GLMFamily* f = nullptr;
  try {
    int fc = familyCode(fam.c_str());
    int lc = linkCode(lnk.c_str());
    // This exception is caught just below, so the caller sees a DQKFatalException and not this
    // text. By then the previous family is gone.
    if (fc < 0 || lc < 0) DQK_ThrowException("unknown family or link");
    // "Gamma", "Log: log(mu)" and "Square: mu^2" arrive here as codes 3, 2 and 4.
    f = DQK_NewFamily((unsigned)fc, lc, varianceCode(var.c_str()));
  } catch (...) {
    f = nullptr;
  }
  if (!f) throw DQKFatalException();
  family = f;
}

// Uses the texts the reader stored from the Family, Link and Var elements.
void GLMModel::setFamily() { setFamily(familyText, linkText, varianceText); }

// The pointer is borrowed from the family or from the shared identity link. One taken from the
// family must not be used after setFamily or erase.
const GLMLink* GLMModel::link() const {
  if (!family) return &sharedIdentity();
  family->validate();
  return family->link;
}

// Reads only column 0 of eta and fills two n by 1 matrices. The outputs must be different objects
// from eta, because they are resized before eta is read.
void GLMModel::FitWeightsDMuDEta(const TMatrix<double>& eta, TMatrix<double>& weights, TMatrix<double>& dmu) const {
  const unsigned long n = eta.nrow();
  weights.resize(n, 1);
  dmu.resize(n, 1);
  if (!family) DQK_ThrowException("GLM model has no family");
  family->validate();
  GLMLink* l = family->link;
  for (unsigned long i = 0; i < n; ++i) {
    double mu, d;
    l->compute(eta(i, 0), mu, d);
    // The weight is d * d / v. With a logit link and variance mu(1 - mu), eta = 0 gives d = 0.25,
    // v = 0.25 and weight 0.25. A NaN variance fails the comparison below and so takes the kBig
    // branch.
    double v = family->variance(mu);
    // The same guard as the IRLS step: a vanishing variance gives the
    // largest finite weight instead of an infinite or NaN one.
    weights(i, 0) = v > kEps ? d * d / v : d * d * kBig;
    dmu(i, 0) = d;
  }
}

TMatrix<double> GLMModel::computeVariance(TMatrix<double>& mu) {
  TMatrix<double> v(mu.nrow(), mu.ncol());
  // The zeros remain only when there is no family; otherwise each cell is overwritten.
  if (v.length()) v.set(0.0);
  if (family)
    for (unsigned long i = 0; i < mu.nrow(); ++i)
      for (unsigned long j = 0; j < mu.ncol(); ++j) v(i, j) = family->variance(mu(i, j));
  return v;
}

// Sums the weighted deviance of y against one constant mean. Without a family the deviance is the
// squared residual: y = (1, 3), w = (1, 2) and mu = 2 give 1 + 2 = 3. An empty y gives 0 with a
// family but throws without one. w needs an element for each observation.
double GLMModel::computeNullDev(const TMatrix<double>& y, const TMatrix<double>& w, double mu) const {
  if (family) {
    double s = 0;
    for (unsigned long i = 0; i < y.nrow(); ++i) {
      double wi = w(i);
      s += family->deviance(y(i), mu) * wi;
    }
    return s;
  }
  if (y.length() == 0) DQK_ThrowException("Invalid matrix operation");
  double s = 0;
  for (unsigned long i = 0; i < y.length(); ++i) {
    double r = y(i) - mu;
    s += r * r * w(i);
  }
  return s;
}

void GLMModel::getWorkResp(TMatrix<double>& y, TMatrix<double>& w, double& dev, const TMatrix<double>& eta) {
  if (family) {
    family->eval(y, w, dev, eta);
    return;
  }
  // With the identity link the working response is y itself, so y stays as it is and only dev and
  // w are written. The shapes are checked first, so a mismatch changes neither.
  if (y.nrow() != eta.nrow() || y.ncol() != eta.ncol()) DQK_ThrowException("Invalid matrix operation");
  double s = 0;
  for (unsigned long i = 0; i < y.length(); ++i) {
    double r = y(i) - eta(i);
    s += r * r;
  }
  // Replaces the incoming value and uses no weights: y = (1, 3) and eta = (0, 1) give 1 + 4 = 5.
  dev = s;
  if (w.length()) w.set(1.0);
}

// Leaves the GeneralRegressionModel element open for endXMLModel to close.
bool GLMModel::beginXMLModel(std::ostream& os) const {
  ModelTerms::beginXMLModel(os);
  os << Indent("<GeneralRegressionModel", 1);
  if (!modelName.empty()) os << " modelName=" << Quote(modelName.c_str());
  os << " targetVariableName=";
  if (responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  os << Quote(responses[0].name.c_str());
  // Distribution codes 0 to 2 have their own modelType, from which the reader sets a family. Other
  // codes keep "GLM", for which it sets none until a Var element arrives.
  const char* type = "GLM";
  int d = family ? (int)family->distType() : 0;
  if (d == 0)
    type = "generalLinear";
  else if (d == 1)
    type = "multinomialLogistic";
  else if (d == 2)
    type = "loglinear";
  os << " modelType=" << Quote(type) << XMLEOL();
  if (!factors.empty()) {
    os << Indent("<FactorList>\n", 2);
    for (const FactorInfo& f : factors) {
      os << Indent("<Predictor name=", 3);
      os << Quote(f.name.c_str()) << XMLSEOL();
    }
    os << Indent("</FactorList>\n", 2);
  }
  // The covariates: the variables that are not factors, in row order.
  std::unordered_set<std::string> factorNames;
  for (const FactorInfo& f : factors) factorNames.insert(f.name.c_str());
  std::vector<const String*> covariates;
  for (const String& r : termMatrix.rowNames())
    if (r.empty() || !factorNames.count(r.c_str())) covariates.push_back(&r);
  if (!covariates.empty()) {
    os << Indent("<CovariateList>\n", 2);
    for (const String* c : covariates) {
      os << Indent("<Predictor name=", 3);
      os << Quote(c->c_str()) << XMLSEOL();
    }
    os << Indent("</CovariateList>\n", 2);
  }
  // Write failures are reported through the stream state, so the caller has to test the result.
  return os.good();
}

bool GLMModel::endXMLModel(std::ostream& os) const {
  // Closes this element before the base class closes what it opened, the reverse of beginXMLModel.
  os << Indent("</GeneralRegressionModel>\n", 1);
  return ModelTerms::endXMLModel(os);
}

// ---- reader -----------------------------------------------------------------------------
GLMModelHandler::GLMModelHandler(const GLMModel& m) : ModelHandler(m) {}

GLMModelHandler::~GLMModelHandler() {}

GLMModel* GLMModelHandler::glm() const {
  if (!model) DQK_ThrowException("Bad model object");
  // The cast holds because the constructor accepts nothing but a GLMModel.
  return static_cast<GLMModel*>(model);
}

void GLMModelHandler::startDocument() {
  ModelHandler::startDocument();
  // Drops the old terms and family, so a document read into a used model replaces its content.
  glm()->erase(false);
}

// Elements handled here are not passed to the base reader; the rest are. An exception is turned
// into a recorded failure instead of travelling up through the XML parser.
void GLMModelHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleStart(attributes);
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) ModelHandler::startElement(name, attributes);
}

namespace {
// Requires all the given bits and ignores others, so outer elements may be open too.
bool holds(unsigned state, unsigned bits) { return (state & bits) == bits; }

// A decimal integer as C's atol reads it, kept whole in 64 bits.
long long readInteger(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\f' || *s == '\v') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  unsigned long long v = 0;
  bool over = false;
  for (; *s >= '0' && *s <= '9'; ++s) {
    // Past this limit another digit might not fit in 64 bits. For 18446744073709551616, which is
    // 2^64, the flag is set at the last digit and the result is 1; a wrapped value would be 0 and
    // read as no intercept.
    if (v > (~0ULL - 9) / 10) over = true;
    v = v * 10 + (unsigned long long)(*s - '0');
  }
  if (over) return negative ? -1 : 1;  // non-zero is all that matters
  return negative ? -(long long)v : (long long)v;
}
}  // namespace

bool GLMModelHandler::handleStart(xercesc::AttributeList& attrs) {
  GLMModel* m = nullptr;
  if (isElement("Family")) {
    m = glm();
    // Only stored for now. The family is built when Var arrives, so Family and Link must come
    // before Var.
    if (getAttribute(attrs, "val")) m->familyText = attributeValue;
  } else if (isElement("Link")) {
    m = glm();
    if (getAttribute(attrs, "val")) m->linkText = attributeValue;
  } else if (isElement("Var")) {
    m = glm();
    if (getAttribute(attrs, "val")) {
      m->varianceText = attributeValue;
      m->setFamily();
    }
  } else if (isElement("GeneralRegressionModel")) {
    m = glm();
    // No tracked element may be open, which also rules out nesting.
    if (elementState != 0) DQK_ThrowException("unexpected GeneralRegressionModel element");
    elementState |= XML_generalRegressionModel;
    if (getAttribute(attrs, "modelName")) m->modelName = attributeValue;
    if (!getAttribute(attrs, "modelType"))
      DQK_ThrowException("missing modelType attribute in GeneralRegressionModel element");
    if (!std::strcmp(attributeValue, "generalLinear") || !std::strcmp(attributeValue, "regression"))
      m->setFamily(GLMFamily::Distribution(0), GLMLink::IDENTITY);
    else if (!std::strcmp(attributeValue, "multinomialLogistic"))
      m->setFamily(GLMFamily::Distribution(1), GLMLink::LOGIT);
    else if (!std::strcmp(attributeValue, "loglinear"))
      m->setFamily(GLMFamily::Distribution(2), GLMLink::LOG);
    // An absent attribute is accepted if the data dictionary already named a dependent variable;
    // one that is present but cannot be read is an error.
    if (!attrs.getValue("targetVariableName")) {
      if (dependentNames.empty()) DQK_ThrowException("no dependent variable specified in the DataDictionary element");
    } else {
      if (!getAttribute(attrs, "targetVariableName"))
        DQK_ThrowException("bad targetVariableName attribute in GeneralRegressionModel element");
      long c = findColumn(attributeValue);
      if (c < 0)
        DQK_ThrowException("targetVariableName %s not specified in the DataDictionary element", attributeValue);
      const String& name = columns[(size_t)c].name;
      // The name may already be in the list, and a second entry would count as another response.
      if (std::find(dependentNames.begin(), dependentNames.end(), name) == dependentNames.end())
        dependentNames.push_back(name);
    }
  } else if (isElement("FactorList")) {
    // Tests for equality, unlike CovariateList below: a FactorList is refused while another
    // tracked element is open inside GeneralRegressionModel.
    if (elementState != XML_generalRegressionModel) DQK_ThrowException("unexpected FactorList element");
    elementState |= XML_factorList;
  } else if (isElement("CovariateList")) {
    if (!holds(elementState, XML_generalRegressionModel)) DQK_ThrowException("unexpected CovariateList element");
    elementState |= XML_covariateList;
  } else if (isElement("Predictor")) {
    if (!getAttribute(attrs, "name")) DQK_ThrowException("missing name attribute in GeneralRegressionModel element");
    long c = findColumn(attributeValue);
    if (c < 0)
      DQK_ThrowException("variable %s specified as a Predictor was not specified in the DataDictionary",
                         attributeValue);
    if (holds(elementState, XML_factorList)) {
      // A factor needs its categories before this point, so they must have been read earlier in
      // the document.
      if (columns[(size_t)c].levels.empty())
        DQK_ThrowException(
            "factorList identifies Predictor %s as categorical, but no categories were defined in the "
            "ColumnDefinitions or DataDictionary",
            attributeValue);
    } else if (!holds(elementState, XML_covariateList)) {
      DQK_ThrowException("unexpected Predictor element");
    }
    const String& name = columns[(size_t)c].name;
    // Keeps one entry per variable, since the position in this list is the variable's row in
    // readTerms.
    if (independentIndex(name.c_str()) < 0) independentNames.push_back(name);
  } else if (isElement("LinearModel")) {
    // State 0 means GeneralRegressionModel must be closed before LinearModel starts.
    if (elementState != 0) DQK_ThrowException("unexpected LinearModel element");
    elementState |= XML_linearModel;
  } else if (isElement("Term")) {
    if (!holds(elementState, XML_linearModel)) DQK_ThrowException("unexpected Term element");
    if (!getAttribute(attrs, "name")) DQK_ThrowException("missing Term name attribute in LinearModel element");
    // Copied because attributeValue is refilled by getAttribute.
    String name(attributeValue);
    if (termIndex(name.c_str()) >= 0) DQK_ThrowException("term %s referenced more than one time", name.c_str());
    if (independentNames.empty())
      DQK_ThrowException("no variables specified in the ColumnDefinitions or DataDictionary");
    addTerm(name);
    elementState |= XML_term;
  } else if (isElement("TermVar")) {
    if (!holds(elementState, XML_term)) DQK_ThrowException("unexpected TermVar element");
    if (!getAttribute(attrs, "value")) DQK_ThrowException("missing Term name attribute in LinearModel element");
    const long v = independentIndex(attributeValue);
    if (v < 0)
      DQK_ThrowException(
          "variable %s not specified as independent variable in the ColumnDefinitions or DataDictionary",
          attributeValue);
    // The last column belongs to the term just added. Counting instead of setting 1 records
    // powers: TermVar entries x, x, z give 2 in row x and 1 in row z.
    readTerms((unsigned long)v, readTerms.ncol() - 1) += 1;
  } else if (isElement("Intercept")) {
    if (!holds(elementState, XML_linearModel)) DQK_ThrowException("unexpected Intercept element");
    if (!getAttribute(attrs, "value")) DQK_ThrowException("missing Term name attribute in LinearModel element");
    // Tested for zero before any narrowing: 4294967296 is an intercept.
    glm()->intercept = readInteger(attributeValue) != 0;
  } else if (isElement("Weights")) {
    if (!holds(elementState, XML_linearModel)) DQK_ThrowException("unexpected Weights element");
    if (!getAttribute(attrs, "value")) DQK_ThrowException("missing Term name attribute in LinearModel element");
    glm()->weights = attributeValue;
  } else {
    return false;
  }
  return true;
}

// Closing GeneralRegressionModel clears all bits, while the other elements clear only their own
// and leave the enclosing ones open.
void GLMModelHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  if (isElement("GeneralRegressionModel"))
    elementState = 0;
  else if (isElement("FactorList"))
    elementState &= ~XML_factorList;
  else if (isElement("CovariateList"))
    elementState &= ~XML_covariateList;
  else if (isElement("Term"))
    elementState &= ~XML_term;
  else if (isElement("LinearModel"))
    elementState &= ~XML_linearModel;
  else
    ModelHandler::endElement(name);
}

void GLMModelHandler::endDocument() {
  done = true;
  // After a recorded error the base class's final step is skipped, but done is set either way.
  if (errorText.empty()) ModelHandler::endDocument();
}
