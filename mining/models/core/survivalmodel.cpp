/*
 * survivalmodel.cpp — the survival model description, its SurvivalModel
 * section and the section's reader.  The reader collects names while it
 * parses and builds the responses (event, stop, start), the factor codings
 * and the statistics at the end of the document.
 */
#include "survivalmodel.h"

#include "dqkexception.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Holds the description of a survival regression, writes it as a section of a model document and
// reads it back. beginXMLModel leaves the section open and endXMLModel closes it, so a derived
// model can put its own elements in between. While reading, the handler keeps one bit of
// elementState for each open element that can hold others, refuses elements outside their parent,
// and gathers names, terms and codes in its own fields. endDocument then turns the names into
// responses, factor codings and statistics, and it throws if a required name is missing or has no
// column.
SurvivalModel::SurvivalModel() {}

SurvivalModel::SurvivalModel(const SurvivalModel& o)
    : ModelTerms(o), failureCode(o.failureCode), rightCensorCode(o.rightCensorCode) {}

// The handler is bound to this object and fills it while the text is parsed; its startDocument
// erases the model first.
SurvivalModel::SurvivalModel(const char* text) {
  SurvivalModelHandler handler(*this);
  ModelParseXMLString(handler, text);
}

// The qualified call names this class's erase on purpose: a derived part is already gone by now,
// and virtual dispatch inside a destructor would stop at this class anyway.
SurvivalModel::~SurvivalModel() { SurvivalModel::erase(false); }

void SurvivalModel::erase(bool keep) {
  if (!keep) ModelTerms::erase(false);
}

// Two responses are the least the section can be written with, the event at index 0 and the stop
// time at index 1; a start time at index 2 is optional. The argument is ignored and the base check
// is made with false.
bool SurvivalModel::valid(bool) const { return ModelTerms::valid(false) && responses.size() >= 2; }

void SurvivalModel::specialColDefinitions(std::ostream& os) const {
  if (strata.empty()) return;
  os << Indent("<ColumnInfo name=", 3);
  os << Quote(strata.c_str()) << " type=\"continuous\" role=\"strata\"/>\n";
}

// Returns the state of the stream, but throws when there are fewer than two responses, and by then
// the factor and covariate lists are already written. Check valid first if a partial document
// matters.
bool SurvivalModel::beginXMLModel(std::ostream& os) const {
  ModelTerms::beginXMLModel(os);
  os << Indent("<SurvivalModel type=\"CoxRegression\">\n", 1);
  if (!factors.empty()) {
    os << Indent("<FactorList>\n", 2);
    for (const FactorInfo& f : factors) {
      os << Indent("<Predictor name=", 3);
      os << Quote(f.name.c_str()) << XMLSEOL();
    }
    os << Indent("</FactorList>\n", 2);
  }
  // Covariates are the rows of the term table that match no factor by name; an unnamed row counts
  // as one too. With rows age, sex, dose and the factor sex, nCov is 2, so covariate(0) and
  // covariate(1) are written.
  long nCov = 0;
  for (const String& r : termMatrix.rowNames()) {
    bool isFac = false;
    for (const FactorInfo& f : factors)
      if (f.name == r) isFac = true;
    if (r.empty() || !isFac) ++nCov;
  }
  if (nCov >= 1) {
    os << Indent("<CovariateList>\n", 2);
    for (long k = 0; k < nCov; ++k) {
      os << Indent("<Predictor name=", 3);
      os << Quote(covariate(k).c_str()) << XMLSEOL();
    }
    os << Indent("</CovariateList>\n", 2);
  }
  if (responses.size() < 2) DQK_ThrowException("invalid dependent/event variable");
  // The positions in responses carry the meaning here: endDocument builds the list as event, stop
  // and then start, if there is one.
  os << Indent("<SurvResponse event=", 2);
  os << Quote(responses[0].name.c_str());
  os << " stop=" << Quote(responses[1].name.c_str());
  if (responses.size() >= 3) os << " start=" << Quote(responses[2].name.c_str());
  os << XMLEOL();
  os << Indent("<EventCodes failure=", 3);
  os << QFormat(failureCode);
  os << " rightCensor=" << QFormat(rightCensorCode) << XMLSEOL();
  os << Indent("</SurvResponse>\n", 2);
  os << Indent("<LinearModel nterms=", 2);
  os << QFormat((long)termMatrix.ncol()) << XMLEOL();
  const strVector& vars = termMatrix.rowNames();
  const strVector& terms = termMatrix.colNames();
  // column(k) holds just the non-zero entries, so a Term lists only the variables that take part
  // in it. Where a name list is shorter than the table, an empty string is written instead of
  // reading past its end.
  for (unsigned long k = 0; k < termMatrix.ncol(); ++k) {
    os << Indent("<Term name=", 3);
    os << Quote(k < terms.size() ? terms[k].c_str() : "") << XMLEOL();
    for (const TermMatrix::Entry& e : termMatrix.column(k)) {
      const unsigned long l = e.row;
      os << Indent("<TermVar value=", 4);
      os << Quote(l < vars.size() ? vars[l].c_str() : "") << XMLSEOL();
    }
    os << Indent("</Term>\n", 3);
  }
  if (!weights.empty()) {
    os << Indent("<Weights value=", 3);
    os << Quote(weights.c_str()) << XMLSEOL();
  }
  if (!strata.empty()) {
    os << Indent("<Strata value=", 3);
    os << Quote(strata.c_str()) << XMLSEOL();
  }
  os << Indent("</LinearModel>", 2);
  return os.good();
}

bool SurvivalModel::endXMLModel(std::ostream& os) const {
  // Closes this section before the base closes what it opened, which keeps the tags nested.
  os << Indent("</SurvivalModel>\n", 1);
  return ModelTerms::endXMLModel(os);
}

// ---- reader -------------------------------------------------------------------------
SurvivalModelHandler::SurvivalModelHandler(const SurvivalModel& m) : ModelHandler(m) {}

SurvivalModelHandler::~SurvivalModelHandler() {}

// The cast has no runtime check; it holds because the constructor accepts nothing but a
// SurvivalModel.
SurvivalModel* SurvivalModelHandler::survival() const {
  if (!model) DQK_ThrowException("Bad model object");
  return static_cast<SurvivalModel*>(model);
}

// erase is virtual, so a derived model drops its own part here as well.
void SurvivalModelHandler::startDocument() {
  ModelHandler::startDocument();
  survival()->erase(false);
}

// Offers the element to handleStart and passes on to the base reader only what that does not know.
// An exception is turned into a call of elementFailed instead of passing through the XML parser.
void SurvivalModelHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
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

// Mirror of startElement: handleEnd clears the bit of an element of this section, and other names
// go to the base reader.
void SurvivalModelHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleEnd();
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) ModelHandler::endElement(name);
}

namespace {
// Gives the position of the first match, or -1 when there is none.
long indexOf(const strVector& v, const char* s) {
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == s) return (long)i;
  return -1;
}
}  // namespace

bool SurvivalModelHandler::handleStart(xercesc::AttributeList& a) {
  // Nesting check: throws unless the parent's bit is set. handleEnd clears the bit at the closing
  // tag, so a Term that comes after the end of LinearModel is refused.
  auto inside = [this](unsigned bit, const char* element) {
    if (!(elementState & bit)) DQK_ThrowException("unexpected %s element", element);
  };
  if (isElement("SurvivalModel")) {
    // The whole state has to be zero, not just this bit, so the section can be nested neither in
    // itself nor in another element still marked open.
    if (elementState != 0) DQK_ThrowException("unexpected SurvivalModel element");
    elementState |= XML_survivalModel;
  } else if (isElement("FactorList")) {
    inside(XML_survivalModel, "FactorList");
    elementState |= XML_factorList;
  } else if (isElement("CovariateList")) {
    inside(XML_survivalModel, "CovariateList");
    elementState |= XML_covariateList;
  } else if (isElement("Predictor")) {
    if (!getAttribute(a, "name")) DQK_ThrowException("missing name attribute in SurvivalModel element");
    const String name(attributeValue);
    long c = findColumn(attributeValue);
    if (c < 0)
      DQK_ThrowException("variable %s specified as a Predictor was not specified in the DataDictionary", name.c_str());
    // The list that is open decides the check: a factor needs levels in its column, while a
    // covariate is taken as it is.
    if (elementState & XML_factorList) {
      if (columns[(size_t)c].levels.empty())
        DQK_ThrowException(
            "factorList identifies Predictor %s as categorical, but no categories were defined in the "
            "ColumnDefinitions or DataDictionary",
            name.c_str());
    } else if (!(elementState & XML_covariateList)) {
      DQK_ThrowException("unexpected Predictor element");
    }
    // A name listed twice, or in both lists, is kept once, because its position serves as the
    // variable's row in readTerms.
    if (independentIndex(name.c_str()) < 0) independentNames.push_back(name);
  } else if (isElement("SurvResponse")) {
    inside(XML_survivalModel, "SurvResponse");
    if (!getAttribute(a, "stop")) DQK_ThrowException("missing stop attribute in SurvResponse element");
    // Each getAttribute call leaves its result in attributeValue, so a value has to be taken
    // before the next one is asked for.
    stopName = attributeValue;
    if (!getAttribute(a, "event")) DQK_ThrowException("Missing event attribute in SurvResponse element");
    eventName = attributeValue;
    if (getAttribute(a, "start")) startName = attributeValue;
    elementState |= XML_survResponse;
  } else if (isElement("EventCodes")) {
    inside(XML_survResponse, "EventCodes");
    if (!getAttribute(a, "failure")) DQK_ThrowException("missing failure attribute in EventCodes element");
    double f = std::strtod(attributeValue, nullptr);
    if (std::isnan(f)) DQK_ThrowException("bad failureCode attribute in EventCodes element");
    if (!getAttribute(a, "rightCensor")) DQK_ThrowException("missing rightCensor attribute in EventCodes element");
    double r = std::strtod(attributeValue, nullptr);
    if (std::isnan(r)) DQK_ThrowException("bad rightCensorCode attribute in EventCodes element");
    // Stored only after both values have passed, so a bad rightCensor does not leave a new failure
    // code beside an old censoring code.
    failureCode = f;
    rightCensorCode = r;
  } else if (isElement("LinearModel")) {
    inside(XML_survivalModel, "LinearModel");
    elementState |= XML_linearModel;
  } else if (isElement("Term")) {
    inside(XML_linearModel, "Term");
    if (!getAttribute(a, "name")) DQK_ThrowException("missing name attribute in Term element");
    if (termIndex(attributeValue) >= 0) DQK_ThrowException("term %s referenced more than one time", attributeValue);
    // Predictors have to come before the terms, since the rows of a term are numbered by them.
    if (independentNames.empty()) DQK_ThrowException("no variables specified in the ColumnDefinitions or DataDictionary");
    addTerm(String(attributeValue));
    elementState |= XML_term;
  } else if (isElement("TermVar")) {
    inside(XML_term, "TermVar");
    if (!getAttribute(a, "value")) DQK_ThrowException("missing name attribute in TermVar element");
    long v = independentIndex(attributeValue);
    if (v < 0)
      DQK_ThrowException(
          "variable %s not specified as independent variable in the ColumnDefinitions or DataDictionary",
          attributeValue);
    // The term added last is the last column. Each mention raises the order by one, so naming age
    // twice within one Term gives the entry 2.
    readTerms((unsigned long)v, readTerms.ncol() - 1) += 1;
  } else if (isElement("Weights")) {
    inside(XML_linearModel, "Weights");
    if (!getAttribute(a, "value")) DQK_ThrowException("missing value attribute in Weights element");
    // Weights and strata go straight into the model, unlike the response names and event codes,
    // which wait for endDocument.
    survival()->weights = attributeValue;
  } else if (isElement("Strata")) {
    inside(XML_linearModel, "Strata");
    if (!getAttribute(a, "value")) DQK_ThrowException("missing value attribute in Strata element");
    survival()->strata = attributeValue;
  } else {
    return false;
  }
  return true;
}

bool SurvivalModelHandler::handleEnd() {
  // Lists the elements that have a bit to clear. Predictor, EventCodes, TermVar, Weights and
  // Strata have none, so their end goes on to the base reader.
  static const struct {
    const char* name;
    unsigned bit;
  } flags[] = {{"SurvivalModel", XML_survivalModel}, {"FactorList", XML_factorList},
               {"CovariateList", XML_covariateList}, {"SurvResponse", XML_survResponse},
               {"LinearModel", XML_linearModel},     {"Term", XML_term}};
  for (const auto& f : flags)
    if (isElement(f.name)) {
      elementState &= ~f.bit;
      return true;
    }
  return false;
}

// Builds a table with one row per name, in the order of names, and the five statistics as columns.
// The column index of a variable is also its row in univariateStats. missing is a format with one
// %s, filled with the name that was not found.
TMatrix<double> SurvivalModelHandler::statsFor(const strVector& names, const char* missing) const {
  if (univariateStats.nrow() < 1) DQK_ThrowException("failed to get variable univariate statistics");
  TMatrix<double> t(names.size(), 5);
  for (size_t i = 0; i < names.size(); ++i) {
    long c = findColumn(names[i].c_str());
    if (c < 0) DQK_ThrowException(missing, names[i].c_str());
    for (unsigned long j = 0; j < 5; ++j) t(i, j) = univariateStats((unsigned long)c, j);
  }
  t.setRowNames(names);
  t.setColNames(univariateStats.colNames());
  return t;
}

// Nothing is built when an error was recorded during parsing. Failures found here are thrown to
// the caller, not handed to elementFailed.
void SurvivalModelHandler::endDocument() {
  done = true;
  if (!errorText.empty()) return;
  ModelHandler::endDocument();
  SurvivalModel* m = survival();
  if (stopName.empty()) DQK_ThrowException("missing stop variable");
  if (eventName.empty()) DQK_ThrowException("missing event variable");
  // The event's place in dependentNames is used as its index into the model's responses, so the
  // two must run in parallel; the second test catches a shorter responses list.
  long e = indexOf(dependentNames, eventName.c_str());
  if (e < 0 || (size_t)e >= m->responses.size()) DQK_ThrowException("invalid dependent/event variable");
  factVector list;
  FactorInfo event = m->responses[(size_t)e];
  if (!event.levels.empty()) event.coding = (FactorInfo::MatrixCoding)0;
  list.push_back(event);
  long s = findColumn(stopName.c_str());
  if (s < 0)
    DQK_ThrowException("failure stop variable %s was not defined in the ColumnDefinitions or DataDictionary",
                       stopName.c_str());
  // Times have to be numeric, so a column with levels is refused, here and for the start variable
  // below.
  if (!columns[(size_t)s].levels.empty())
    DQK_ThrowException("failure stop variable %s cannot be categorical", stopName.c_str());
  list.push_back(columns[(size_t)s]);
  if (!startName.empty()) {
    long b = findColumn(startName.c_str());
    if (b < 0)
      DQK_ThrowException("failure start variable %s was not defined in the ColumnDefinitions or DataDictionary",
                         startName.c_str());
    if (!columns[(size_t)b].levels.empty())
      DQK_ThrowException("failure start variable %s cannot be categorical", startName.c_str());
    list.push_back(columns[(size_t)b]);
  }
  // Replaced only after the lookups above have succeeded; a throw before this point leaves the
  // earlier responses in place.
  m->responses = list;
  // A factor that is a term by itself gets Reference coding; one that appears only within other
  // terms, or in none, gets Indicator. With the terms sex and age:group, sex is coded Reference
  // and group Indicator.
  for (FactorInfo& f : m->factors)
    f.coding = termIndex(f.name.c_str()) >= 0 ? FactorInfo::Reference : FactorInfo::Indicator;
  // A constant would cancel out of the Cox partial likelihood, so there is no intercept to
  // estimate.
  m->intercept = false;
  // statsFor throws when there are no statistics at all, so it is called only if there is a name
  // to look up.
  if (!independentNames.empty())
    m->independentStats =
        statsFor(independentNames, "independent variable %s was not defined in the ColumnDefinitions or DataDictionary");
  if (!dependentNames.empty())
    m->dependentStats =
        statsFor(dependentNames, "dependent variable %s was not defined in the ColumnDefinitions or DataDictionary");
  m->failureCode = failureCode;
  m->rightCensorCode = rightCensorCode;
}
