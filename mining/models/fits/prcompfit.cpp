/*
 * prcompfit.cpp — the fitted principal-components model: its document,
 * the reader and the scoring-project export.
 *
 * The writer names its term-index block TermIndicies with Index entries
 * (size = the column count); the reader takes that block as well as the
 * TermIndices / TermIndex form, so a written document reads back with its
 * term index.  A model without a term index writes only the closing _END_
 * entry, whose value is the column count.
 */
#include "prcompfit.h"

#include "dqkexception.h"
#include "kratergen.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Holds a fitted principal-components model as p centers and scales, k variances and a p by k
// loadings matrix, writes it as XML, reads it back and exports it to a C scoring project. On
// reading, the handler gathers values in its own fields while elements arrive, and endDocument
// copies them into the model only if no error text was recorded. The bits in elementState enforce
// nesting, and itemPos is a cursor shared by the parameter, term-index and loading entries, reset
// by each enclosing element. Parameters sets nVariables, which the written term-index block,
// PrinComp and Component rely on, so it has to come before them.
PrinCompFit::PrinCompFit() {}

PrinCompFit::PrinCompFit(const PrinCompFit& o)
    : MiningModel(o), variances(o.variances), loadings(o.loadings), center(o.center), scale(o.scale),
      totalVar(o.totalVar), termIndex(o.termIndex) {}

// The handler works on the object under construction. A document that records an error leaves the
// matrices empty, so callers find out through valid.
PrinCompFit::PrinCompFit(const char* document) {
  PrinCompFitHandler handler(*this);
  ModelParseXMLString(handler, document);
}

PrinCompFit::~PrinCompFit() {}

// With keep set, only the numbers cleared below are dropped and the base description survives.
void PrinCompFit::erase(bool keep) {
  if (!keep) MiningModel::erase(false);
  totalVar = 0;
  variances.resize(0);
  loadings.resize(0);
  center.resize(0);
  scale.resize(0);
}

// The numeric part requires the shapes to agree: with k = 2 and p = 3, variances is 2 by 1, center
// and scale are 3 by 1 and loadings is 3 by 2. Since erase sets totalVar to 0, an erased model
// passes at most the description check.
bool PrinCompFit::valid(bool descriptionOnly) const {
  if (!MiningModel::valid(false)) return false;
  if (descriptionOnly) return true;
  const unsigned long k = variances.nrow(), p = center.nrow();
  return totalVar > 0 && k > 0 && variances.ncol() == 1 && p > 0 && center.ncol() == 1 && loadings.nrow() == p &&
         loadings.ncol() == k && scale.nrow() == p && scale.ncol() == 1;
}

// Takes over the description only; the fitted numbers stay empty, so the full valid check fails
// until they are filled in. The name is cleared after the assignment, so it ends empty whatever
// the assignment did to it.
void PrinCompFit::setModel(const MiningModel& m) {
  erase(false);
  MiningModel::operator=(m);
  modelName.clear();
}

// totalVar is not recomputed here. getXML divides each variance by it, so the two have to be kept
// in step by the caller.
void PrinCompFit::setVariances(const TMatrix<double>& v) { variances = v; }

// Opens the enclosing ModelTerms part first and the model element inside it; endXMLModel closes
// them in the reverse order. An empty name leaves the attribute out.
bool PrinCompFit::beginXMLModel(std::ostream& os) const {
  ModelTerms::beginXMLModel(os);
  os << Indent("<PrincipalComponentsModel", 1);
  if (!modelName.empty()) os << " modelName=" << Quote(modelName.c_str());
  os << XMLEOL();
  return getXMLSchema(os);
}

bool PrinCompFit::endXMLModel(std::ostream& os) const {
  os << Indent("</PrincipalComponentsModel>\n", 1);
  return ModelTerms::endXMLModel(os);
}

// The loops run on the lengths of center and variances and index scale and loadings with the same
// counters, so the shapes have to agree as valid demands. The result is the stream position, which
// includes anything written before this call and is -1 if the stream has failed.
long PrinCompFit::getXML(std::ostream& os) const {
  const unsigned long k = variances.length(), p = center.length();
  const strVector& cn = center.rowNames();
  const strVector& vn = variances.rowNames();
  // A matrix without row names yields empty name attributes instead of an access past the end of
  // the name vector.
  auto nameOf = [](const strVector& names, unsigned long i) { return i < names.size() ? names[i].c_str() : ""; };
  beginXMLModel(os);
  // XML allows white space around the equals sign, so this spelling still reads back as the size
  // attribute.
  os << Indent("<Parameters size =", 2);
  os << QFormat((long)p) << XMLEOL();
  for (unsigned long i = 0; i < p; ++i) {
    os << Indent("<Param variable=", 3);
    os << QFormat(nameOf(cn, i));
    os << " center=" << QFormat(center(i));
    os << " scale=" << QFormat(scale(i)) << XMLSEOL();
  }
  os << Indent("</Parameters>\n", 2);
  os << Indent("<TermIndicies size=", 2);
  os << QFormat((long)p) << XMLEOL();
  const unsigned long m = termIndex.size();
  // Written as i + 1 < m because m is unsigned and m - 1 would wrap for an empty index. The last
  // element is held back for the closing entry: an index of 0, 1, 4 gives two named entries with 0
  // and 1, then _END_ with 4.
  for (unsigned long i = 0; i + 1 < m; ++i) {
    os << Indent("<Index term=", 3);
    os << QFormat(variable((long)i).c_str());
    os << " value=" << QFormat((long)termIndex[i]) << XMLSEOL();
  }
  os << Indent("<Index term=", 3);
  os << QFormat("_END_");
  os << " value=" << QFormat((long)(m ? termIndex[m - 1] : p)) << XMLSEOL();
  os << Indent("</TermIndicies>\n", 2);
  os << Indent("<PrinComp size=", 2);
  os << QFormat((long)k);
  os << " totalVar =" << QFormat(totalVar) << XMLEOL();
  double s = 0;
  for (unsigned long j = 0; j < k; ++j) {
    // Running share of the total: variances 3 and 1 with totalVar 4 give cumulative percentages of
    // 75 and 100.
    s = s + variances(j) / totalVar;
    os << Indent("<Component name=", 3);
    os << QFormat(nameOf(vn, j));
    os << " size=" << QFormat((long)p);
    // Prints a clean zero for a negligible trailing variance. The comparison with 100 is exact, so
    // when rounding leaves the sum slightly off, the component goes to the other branch and shows
    // its computed figures.
    if (100 * s == 100.0 && variances(j) < 2.220446049250313e-15) {
      os << " variance=\"0.0\"  cumPercent=\"100.0\"";
    } else {
      os << " variance=" << QFormat(variances(j));
      os << " cumPercent=" << QFormat(100 * s);
    }
    os << XMLEOL();
    for (unsigned long i = 0; i < p; ++i) {
      os << Indent("<Loading variable=", 4);
      os << QFormat(nameOf(cn, i));
      os << " value= " << QFormat(loadings(i, j)) << XMLSEOL();
    }
    os << Indent("</Component>\n", 3);
  }
  os << Indent("</PrinComp>\n", 2);
  endXMLModel(os);
  return (long)os.tellp();
}

// Builds the meta data, then the scoring model from it, and lets the generator write the project.
// Each failing step raises an exception.
void PrinCompFit::generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>&) {
  if (outputDir.empty() || templateDir.empty()) DQK_ThrowException("Missing directory names");
  const unsigned long k = variances.nrow(), p = center.nrow();
  // The destructor releases the object on every way out, including the throws below. If creating
  // the meta data fails, model is destroyed while still zero-filled. Since meta is declared first
  // it is destroyed last, after the model that was created from it.
  struct Owned {
    KraterObject o;
    Owned() { std::memset(&o, 0, sizeof o); }
    ~Owned() { KraterObject_destroy(&o); }
  } meta, model;
  if (createCModelMetaData(&meta.o, FactorInfo::Indicator) != 1)
    DQK_ThrowException("failed to create the scoring meta data");
  // Only raw pointers and the counts k and p are handed over, so the matrices must be filled and
  // have matching shapes before this call.
  const double* c = center.ptr(0, 0);
  const double* s = scale.ptr(0, 0);
  const double* l = loadings.ptr(0, 0);
  if (KraterPrincipalComponentsModel_create(&model.o, &meta.o, (int64_t)k, (int64_t)p, c, s, l) != 1)
    DQK_ThrowException("failed to create the scoring model");
  CGenerator gen(outputDir.c_str(), templateDir.c_str());
  if (!gen.isValid())
    DQK_ThrowException("cannot access one of directories: %s, %s", outputDir.c_str(), templateDir.c_str());
  // The failure text goes in as an argument rather than as the format, so a percent sign inside it
  // is printed literally.
  if (!gen.writeModelAndC(&model.o, "PrincipalComponents"))
    DQK_ThrowException("%s", gen.failure());
}

// ---- reader -------------------------------------------------------------------------
PrinCompFitHandler::PrinCompFitHandler(const PrinCompFit& m) : MiningModelHandler(m) {}

PrinCompFitHandler::~PrinCompFitHandler() {}

// The cast is unchecked. It holds because the constructor accepts nothing but a PrinCompFit.
PrinCompFit* PrinCompFitHandler::fit() const {
  if (!model) DQK_ThrowException("Bad model object");
  return static_cast<PrinCompFit*>(model);
}

// Drops what an earlier parse left in the handler and then empties the target model, so a document
// that fails later cannot leave old matrices behind.
void PrinCompFitHandler::startDocument() {
  variances.resize(0);
  loadings.resize(0);
  center.resize(0);
  scale.resize(0);
  componentNames.clear();
  variableNames.clear();
  nComponents = nVariables = 0;
  termIndex.clear();
  MiningModelHandler::startDocument();
  fit()->erase(false);
}

// getElement must run first, because the isElement tests in handleStart take no element name from
// here. Exceptions from handleStart are caught and passed to elementFailed; elements it does not
// recognise go to the base class, outside the try block.
void PrinCompFitHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleStart(attributes);
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) MiningModelHandler::startElement(name, attributes);
}

// Same scheme as startElement. The end tags of Param, Index, TermIndex and Loading need no work in
// handleEnd and go on to the base class.
void PrinCompFitHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  bool handled = true;
  try {
    handled = handleEnd();
  } catch (...) {
    elementFailed("element");
    return;
  }
  if (!handled) MiningModelHandler::endElement(name);
}

namespace {
// Text after the digits is ignored and text without a leading number gives 0: "12abc" yields 12.
// The step through int limits the result to the range of int even where long is wider.
long whole(const char* s) { return (long)(int)std::strtol(s, nullptr, 10); }
double real(const char* s) { return std::strtod(s, nullptr); }
}  // namespace

// One entry of a term-index block: the names before the closing entry
// follow the independent variables in order.
void PrinCompFitHandler::termEntry(xercesc::AttributeList& a, const char* element, const char* nameAttribute) {
  if (!(elementState & XML_TermIndicies)) DQK_ThrowException("unexpected %s element", element);
  if (!getAttribute(a, "term")) DQK_ThrowException("missing %s attribute in %s element", nameAttribute, element);
  const long n = (long)independentNames.size();
  // With two independent variables, entries 0 and 1 must carry their names in order, entry 2 is
  // the closing one and may have any name, and a further entry is refused.
  if (itemPos != n && (itemPos > n || independentNames[(size_t)itemPos] != attributeValue))
    DQK_ThrowException("invalid ordering of name attribute %s in %s element", attributeValue, element);
  if (!getAttribute(a, "value")) DQK_ThrowException("missing value attribute in %s element", element);
  // The TermIndices form was sized up front, so running past its end is an error. The written form
  // starts empty and grows by one element per entry, because its size attribute counts columns,
  // not entries.
  if ((size_t)itemPos >= termIndex.size()) {
    if (!writtenIndex)
      DQK_ThrowException("Zero based index %lu exceeds the number of elements %lu", (unsigned long)itemPos,
                         (unsigned long)termIndex.size());
    termIndex.resize((size_t)itemPos + 1, 0);
  }
  termIndex[(size_t)itemPos] = (unsigned long)whole(attributeValue);
  ++itemPos;
}

// Returns false for an element it does not own, which sends it to the base class. Errors are
// thrown and end up in startElement.
bool PrinCompFitHandler::handleStart(xercesc::AttributeList& a) {
  if (isElement("PrincipalComponentsModel")) {
    if (elementState != 0) DQK_ThrowException("unexpected PrincipalComponentsModel element");
    elementState |= XML_PrincipalComponentsModel;
  } else if (isElement("Parameters")) {
    if (!(elementState & XML_PrincipalComponentsModel)) DQK_ThrowException("unexpected Parameters element");
    if (!getAttribute(a, "size")) DQK_ThrowException("missing size attribute in Parameters element");
    const long size = whole(attributeValue);
    long expected = 0;
    // A variable with two or more levels takes one column per level, any other takes one. A
    // numeric variable and a factor with 3 levels give 1 + 3 = 4 expected columns.
    for (const String& v : independentNames) {
      long c = findColumn(v.c_str());
      long levels = c < 0 ? 0 : (long)columns[(size_t)c].levels.size();
      expected += levels >= 2 ? levels : 1;
    }
    if (size != expected)
      DQK_ThrowException("invalid size attribute %d in the Parameters extenstion. Expected %d", (int)size,
                         (int)expected);
    nVariables = size;
    variableNames = strVector((size_t)size);
    center = TMatrix<double>((unsigned long)size);
    scale = TMatrix<double>((unsigned long)size);
    elementState |= XML_Parameters;
    itemPos = 0;
  } else if (isElement("Param")) {
    if (!(elementState & XML_Parameters)) DQK_ThrowException("unexpected Param element");
    if (!getAttribute(a, "variable")) DQK_ThrowException("Missing variable attribute in Param element");
    // Copied because the next getAttribute call replaces attributeValue.
    const String variable(attributeValue);
    if (!getAttribute(a, "center")) DQK_ThrowException("missing center attribute in Param element");
    center((unsigned long)itemPos, 0) = real(attributeValue);
    variableNames[(size_t)itemPos] = variable;
    if (!getAttribute(a, "scale")) DQK_ThrowException("missing scale attribute in Param element");
    scale((unsigned long)itemPos, 0) = real(attributeValue);
    ++itemPos;
  } else if (isElement("TermIndices")) {
    if (!(elementState & XML_PrincipalComponentsModel)) DQK_ThrowException("unexpected TermIndices element");
    if (!getAttribute(a, "size")) DQK_ThrowException("missing size attribute in TermIndices element");
    // One more than the number of variables, to make room for the closing entry: two variables
    // need size 3.
    const long size = whole(attributeValue), n1 = (long)independentNames.size() + 1;
    if (size != n1)
      DQK_ThrowException("invalid size attribute %d in the TermIndicies extenstion. Expected %d", (int)size, (int)n1);
    termIndex.resize((size_t)size, 0);
    itemPos = 0;
    writtenIndex = false;
    elementState |= XML_TermIndicies;
  } else if (isElement("TermIndicies")) {
    // The writer's form: size is the column count, entries as many as written.
    if (!(elementState & XML_PrincipalComponentsModel)) DQK_ThrowException("unexpected TermIndicies element");
    if (!getAttribute(a, "size")) DQK_ThrowException("missing size attribute in TermIndicies element");
    const long size = whole(attributeValue);
    // nVariables is 0 until Parameters has been read, so a block with a nonzero size is refused if
    // it comes earlier.
    if (size != nVariables)
      DQK_ThrowException("invalid size attribute %d in the TermIndicies extenstion. Expected %d", (int)size,
                         (int)nVariables);
    termIndex.clear();
    itemPos = 0;
    writtenIndex = true;
    elementState |= XML_TermIndicies;
  } else if (isElement("TermIndex")) {
    termEntry(a, "TermIndex", "name");
  } else if (isElement("Index") && (elementState & XML_TermIndicies)) {
    // Outside an open term-index block an Index element is not taken here and is left to the base
    // class.
    termEntry(a, "Index", "term");
  } else if (isElement("PrinComp")) {
    if (!(elementState & XML_PrincipalComponentsModel)) DQK_ThrowException("unexpected PrinComp element");
    if (!getAttribute(a, "size")) DQK_ThrowException("missing size attribute in PrinComp element");
    nComponents = whole(attributeValue);
    if (!getAttribute(a, "totalVar")) DQK_ThrowException("missing totalVar attribute in PrinComp element");
    totalVar = real(attributeValue);
    // A negative count would turn into a huge unsigned one, so it becomes 0. The limit below
    // divides instead of multiplying, which avoids overflow: 1000 bytes and 4 variables allow at
    // most 250 components. An unknown document size of 0 skips that limit.
    const unsigned long k = (unsigned long)(nComponents > 0 ? nComponents : 0);
    // every component takes an element of the document, every loading one
    // more: a count beyond its size is damage, and no room is made for it
    if (documentBytes > 0 && nComponents > documentBytes / (nVariables > 1 ? nVariables : 1))
      DQK_ThrowException("PrinComp size attribute was %ld. A document of %ld bytes cannot hold that many components.",
                         nComponents, documentBytes);
    variances = TMatrix<double>(k);
    // Rows are variables and columns are components; without components the matrix is 0 by 0.
    loadings = TMatrix<double>(k ? (unsigned long)nVariables : 0, k);
    componentNames = strVector(k);
    componentPos = 0;
    elementState |= XML_PrinComp;
  } else if (isElement("Component")) {
    if (!(elementState & XML_PrinComp)) DQK_ThrowException("unexpected Component element");
    if (!getAttribute(a, "name")) DQK_ThrowException("missing name attribute in Component element");
    const String name(attributeValue);
    if (!getAttribute(a, "size")) DQK_ThrowException("missing size attribute in Component element");
    const long size = whole(attributeValue);
    if (size != nVariables)
      DQK_ThrowException("invalid size attribute %d in the Compenent extenstion. Expected %d", (int)size,
                         (int)nVariables);
    if (!getAttribute(a, "variance")) DQK_ThrowException("missing variance attribute in Component element");
    // The cumPercent attribute is not read, as it follows from the variances and totalVar.
    variances((unsigned long)componentPos, 0) = real(attributeValue);
    componentNames[(size_t)componentPos] = name;
    // Each component fills its own loadings column from row 0 again.
    itemPos = 0;
    elementState |= XML_Component;
  } else if (isElement("Loading")) {
    if (!(elementState & XML_Component)) DQK_ThrowException("unexpected Loading element");
    if (!getAttribute(a, "variable")) DQK_ThrowException("missing variable attribute in Loading element");
    if (!getAttribute(a, "value")) DQK_ThrowException("missing value attribute in Loading element");
    loadings((unsigned long)itemPos, (unsigned long)componentPos) = real(attributeValue);
    ++itemPos;
  } else {
    return false;
  }
  return true;
}

bool PrinCompFitHandler::handleEnd() {
  if (isElement("PrincipalComponentsModel")) {
    elementState &= ~XML_PrincipalComponentsModel;
  } else if (isElement("PrinComp")) {
    elementState &= ~XML_PrinComp;
  } else if (isElement("Component")) {
    elementState &= ~XML_Component;
    // Advanced only at the end tag, because the Loading elements inside use componentPos as their
    // column.
    ++componentPos;
  } else if (isElement("Parameters")) {
    elementState &= ~XML_Parameters;
    // Each Param moved itemPos on by one, so a block that declares 4 columns and holds 3 entries
    // is refused here.
    if (itemPos != nVariables)
      DQK_ThrowException("parameters for only %d variables found. Expected %d", (int)itemPos,
                         (int)independentNames.size());
  } else if (isElement("TermIndices") || isElement("TermIndicies")) {
    elementState &= ~XML_TermIndicies;
  } else {
    return false;
  }
  return true;
}

// Setting done before the checks means it tells only that parsing ended, not that it succeeded.
void PrinCompFitHandler::endDocument() {
  done = true;
  if (!errorText.empty()) return;
  MiningModelHandler::endDocument();
  // Checked again because the base class step may have recorded an error of its own. Without
  // components the model keeps its empty matrices.
  if (!errorText.empty() || nComponents == 0) return;
  variances.setRowNames(componentNames);
  // Names are attached to the loadings only where their count matches the dimension.
  if (loadings.ncol() == componentNames.size()) loadings.setColNames(componentNames);
  if (loadings.nrow() == variableNames.size()) loadings.setRowNames(variableNames);
  center.setRowNames(variableNames);
  scale.setRowNames(variableNames);
  PrinCompFit* f = fit();
  f->totalVar = totalVar;
  f->variances = variances;
  f->loadings = loadings;
  f->center = center;
  f->scale = scale;
  // The column count checked in Parameters has no extra column for a constant, which agrees with a
  // model without intercept.
  f->intercept = false;
  f->termIndex = termIndex;
}
