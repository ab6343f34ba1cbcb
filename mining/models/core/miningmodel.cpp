/*
 * miningmodel.cpp — the mining model and its document reader.
 */
#include "miningmodel.h"

#include "dqkexception.h"

#include <cstring>

namespace {
// Assigns a statistics table: the target shares the source's element block
// when the source has rows and columns; names follow when their counts fit.
void assignStats(TMatrix<double>& to, const TMatrix<double>& from) {
  // Needed because the next line empties the target, which would lose the data on self-assignment.
  if (&to == &from) return;
  // Starting from a new matrix means an empty source leaves an empty target with no old names.
  to = TMatrix<double>();
  if (from.nrow() >= 1 && from.ncol() >= 1) {
    to = from;
    if (from.colNames().size() != from.ncol()) to.setColNames(strVector());
    if (from.rowNames().size() != from.nrow()) to.setRowNames(strVector());
  }
}
}  // namespace

// A mining model has no intercept unless one is set later; the reader's startDocument applies the
// same rule.
MiningModel::MiningModel() { intercept = false; }

MiningModel::MiningModel(const MiningModel& other) : ModelTerms(other), modelName(other.modelName) {}

MiningModel::MiningModel(const char* text) {
  // The handler works on this object while it is being built, and its endDocument fills the
  // statistics tables.
  MiningModelHandler handler(*this);
  ModelParseXMLString(handler, text);
}

MiningModel& MiningModel::operator=(const MiningModel& other) {
  if (this == &other) return *this;
  factors = other.factors;
  responses = other.responses;
  termMatrix = other.termMatrix;
  intercept = other.intercept;
  weights = other.weights;
  modelName = other.modelName;
  assignStats(variableStats, other.variableStats);
  assignStats(responseStats, other.responseStats);
  return *this;
}

MiningModel::~MiningModel() {}

void MiningModel::erase(bool keep) {
  if (keep) return;
  ModelTerms::erase(false);
  // Leaves no rows but keeps the column count; valid() compares this row count with that of
  // termMatrix.
  variableStats.resize(0, variableStats.ncol());
}

// Needs one statistics row per variable and one per response: four variables and one response need
// tables of 4 and 1 rows. The flag is ignored.
bool MiningModel::valid(bool) const {
  if (!ModelTerms::valid(false)) return false;
  if (variableStats.nrow() != termMatrix.nrow()) return false;
  if (responseStats.nrow() != (unsigned long)nResponse()) return false;
  return true;
}

bool MiningModel::getXMLSchema(std::ostream& os) const {
  os << Indent("<MiningSchema>\n", 2);
  // Only the first response is written. Its usageType is what keeps the reader from turning the
  // field into a term; the variables below carry none and become terms.
  if (nResponse() > 0) {
    os << Indent("<MiningField name=", 3);
    os << QFormat(responses[0].name.c_str()) << " usageType=\"predicted\"/>\n";
  }
  const long n = (long)termMatrix.nrow();
  for (long v = 0; v < n; ++v) {
    // The matrix can have fewer names than rows, so the index is checked before the name is
    // fetched.
    if ((unsigned long)v >= termMatrix.rowNames().size()) DQK_ThrowException("Bad variable index %d", (int)v);
    os << Indent("<MiningField name=", 3);
    os << QFormat(variable(v).c_str()) << XMLSEOL();
  }
  os << Indent("</MiningSchema>\n", 2);
  return os.good();
}

// ---- reader -------------------------------------------------------------------------
MiningModelHandler::MiningModelHandler(const MiningModel& m) : ModelHandler(m) {}

MiningModelHandler::~MiningModelHandler() {}

void MiningModelHandler::startDocument() {
  // Cleared so that a reused handler cannot take statistics from an earlier document.
  univariateStats = TMatrix<double>();
  ModelHandler::startDocument();
  if (!model) DQK_ThrowException("Bad model object");
  model->intercept = false;
}

// Unlike the GLM reader, this one also passes the elements it handles to the base class, except
// when handling fails.
void MiningModelHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (!getElement(name)) return;
  try {
    handleStart(attributes);
  } catch (...) {
    elementFailed("extension");
    return;
  }
  ModelHandler::startElement(name, attributes);
}

void MiningModelHandler::handleStart(xercesc::AttributeList& attributes) {
  if (isElement("MiningSchema")) {
    if (elementState == 0) DQK_ThrowException("unexpected MiningSchema extension");
    elementState |= XML_miningSchema;
  } else if (isElement("MiningField")) {
    if (!(elementState & XML_miningSchema)) DQK_ThrowException("unexpected MiningField extension");
    if (!getAttribute(attributes, "name"))
      DQK_ThrowException("missing Term name specification in MiningSchema extension");
    // Copied before usageType is read, because that call overwrites attributeValue; the name would
    // otherwise become "predicted".
    String name(attributeValue);
    if (attributes.getValue("usageType")) {
      if (!getAttribute(attributes, "usageType"))
        DQK_ThrowException("missing MiningField usageType specification in MiningSchema extension");
      if (std::strcmp(attributeValue, "predicted") == 0) {
        if (dependentNames.empty() || dependentNames[0] != name) {
          // Cuts the list to one name, so the last field marked predicted becomes the only
          // response.
          dependentNames.resize(1);
          dependentNames[0] = name;
        }
      }
      // A field with a usageType makes no term, whatever its value.
      return;
    }
    if (termIndex(name.c_str()) >= 0) DQK_ThrowException("term %s referenced more than one time", name.c_str());
    const long row = independentIndex(name.c_str());
    if (row < 0)
      DQK_ThrowException(
          "miningField variable %s was not specified in the ColumnDefinitions or DataDictionary", name.c_str());
    addTerm(name);
    // Each field becomes a term of a single variable. Fields age and income, listed in the order
    // of the variables, give a 2 by 2 matrix with ones on the diagonal. addTerm has to run first,
    // as the last column is taken to be the new term's.
    readTerms((unsigned long)row, readTerms.ncol() - 1) = 1;
  }
}

void MiningModelHandler::endElement(const XMLCh* name) {
  if (getElement(name) && isElement("MiningSchema")) elementState &= ~XML_miningSchema;
  ModelHandler::endElement(name);
}

// Picks rows out of the table, which is indexed by document column, and returns them in the order
// of names. If names holds only the variable at column 3, row 0 of the result is row 3 of the
// table. missing is a format string with one %s for the name.
TMatrix<double> MiningModelHandler::statsFor(const strVector& names, const char* missing) const {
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

void MiningModelHandler::endDocument() {
  // Runs first so that errors found by the base class are known before the tables are built.
  ModelHandler::endDocument();
  // A read that already failed reports its own error, not a missing table.
  if (!errorText.empty()) return;
  if (!independentNames.empty()) {
    TMatrix<double> t =
        statsFor(independentNames, "independent variable %s was not defined in the ColumnDefinitions or DataDictionary");
    if (!model) DQK_ThrowException("Bad model object");
    // The cast holds because the constructor accepts only a MiningModel. Rows follow
    // independentNames, the same order that handleStart uses for the rows of readTerms.
    static_cast<MiningModel*>(model)->variableStats = t;
  }
  // With no dependent variable the response table is left as it was.
  if (!dependentNames.empty()) {
    TMatrix<double> t =
        statsFor(dependentNames, "fependent variable %s was not defined in the ColumnDefinitions or DataDictionary");
    if (!model) DQK_ThrowException("Bad model object");
    static_cast<MiningModel*>(model)->responseStats = t;
  }
}
