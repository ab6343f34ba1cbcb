/*
 * treefit.cpp — the array tree fit: its arrays and labels, the Tree
 * document and the TreeModel element written from the depth-first order.
 *
 * The nesting of the Node elements follows from the node numbers alone:
 * an inner node opens one level; a leaf at depth d followed by a node at
 * depth next closes itself and d - next ancestors.  The writer counts the
 * Node elements it holds open, so malformed numbers can never give an
 * unbalanced document.  Every name, level name and threshold goes through
 * the quoting helper, and every index the arrays hold is checked before
 * it is used.
 */
#include "treefit.h"

#include "dqkexception.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// The depth of node number m, floor(log2 m); a number below 1 is refused.
long depthOf(long m, long index) {
  if (m < 1) DQK_ThrowException("Bad node at index %d", (int)index);
  long d = 0;
  while (m > 1) m >>= 1, ++d;
  return d;
}

char* duplicate(const char* s) { return s && *s ? strdup(s) : nullptr; }
}  // namespace

TreeFit::TreeFit() : nodeCount(0), prepared(false) {}

TreeFit::TreeFit(const TreeFit& other)
    : MiningModel(other),
      nodeCount(other.nodeCount),
      nodeNumbers(other.nodeNumbers),
      splitVars(other.splitVars),
      counts(other.counts),
      deviances(other.deviances),
      yvals(other.yvals),
      yprobs(other.yprobs),
      prepared(other.prepared) {
  cutLeft.reserve(other.cutLeft.size());
  cutRight.reserve(other.cutRight.size());
  for (const char* s : other.cutLeft) cutLeft.push_back(duplicate(s));
  for (const char* s : other.cutRight) cutRight.push_back(duplicate(s));
}

TreeFit::TreeFit(const char* text) : nodeCount(0), prepared(false) {
  TreeFitHandler handler(*this);
  ModelParseXMLString(handler, text);
}

TreeFit::~TreeFit() { TreeFit::erase(false); }

long TreeFit::levelsOfResponse() const {
  return responses.empty() ? 0 : (long)responses[0].levels.size();
}

void TreeFit::releaseLabels() {
  for (char*& s : cutLeft) std::free(s), s = nullptr;
  for (char*& s : cutRight) std::free(s), s = nullptr;
}

void TreeFit::resize(unsigned long n) {
  nodeNumbers.resize(n, 0);
  splitVars.resize(n, 0);
  counts.resize(n, 0);
  deviances.resize(n, 0.0);
  yvals.resize(n, 0.0);
  const long L = levelsOfResponse();
  yprobs.resize(L > 0 ? n * (unsigned long)L : 1, 0.0);
  releaseLabels();
  cutLeft.assign(n, nullptr);
  cutRight.assign(n, nullptr);
}

void TreeFit::erase(bool keepDescription) {
  if (!keepDescription) MiningModel::erase(false);
  nodeNumbers.clear();
  splitVars.clear();
  counts.clear();
  deviances.clear();
  yvals.clear();
  yprobs.clear();
  releaseLabels();
  cutLeft.clear();
  cutRight.clear();
}

bool TreeFit::valid(bool descriptionOnly) const {
  if (!MiningModel::valid(false)) return false;
  if (descriptionOnly) return true;
  if (nodeCount <= 0) return false;
  const unsigned long n = (unsigned long)nodeCount, L = (unsigned long)levelsOfResponse();
  if (nodeNumbers.size() < n || splitVars.size() < n || counts.size() < n || deviances.size() < n || yvals.size() < n)
    return false;
  if (L > 0 && yprobs.size() < n * L) return false;
  return cutLeft.size() >= n && cutRight.size() >= n;
}

void TreeFit::setModel(const MiningModel& m) {
  MiningModel::operator=(m);
  if (responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  String name;
  if (!responses[0].name.empty()) {
    name += responses[0].name;
    name += ": ";
  }
  name += "()";
  modelName = name;
}

// ---- the document --------------------------------------------------------------------
bool TreeFit::beginXMLModel(std::ostream& os) const {
  ModelTerms::beginXMLModel(os);
  os << Indent("<Tree modelType=", 1) << QFormat(levelsOfResponse() > 0 ? "classification" : "regression")
     << XMLEOL();
  return getXMLSchema(os);
}

bool TreeFit::endXMLModel(std::ostream& os) const {
  os << Indent("</Tree>\n", 1);
  return ModelTerms::endXMLModel(os);
}

long TreeFit::getXML(std::ostream& os) const {
  beginXMLModel(os);
  getXMLTree(os);
  endXMLModel(os);
  return (long)os.tellp();
}

long TreeFit::getXMLTree(std::ostream& os) const {
  if (nodeCount <= 0) return 0;
  if (responses.empty()) {
    os << Indent("<TreeModel name=", 1);
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  }
  const long n = nodeCount, L = levelsOfResponse();
  const FactorInfo& response = responses[0];
  // Every array must cover the nodes it is read for.
  auto covers = [](size_t have, long need) { return (long)have >= need; };
  long shortAt = n;
  for (long i = 0; i < n && shortAt == n; ++i)
    if (!covers(nodeNumbers.size(), i + 1) || !covers(splitVars.size(), i + 1) || !covers(counts.size(), i + 1) ||
        !covers(deviances.size(), i + 1) || !covers(yvals.size(), i + 1) || !covers(cutLeft.size(), i + 1) ||
        (L > 0 && !covers(yprobs.size(), (i + 1) * L)))
      shortAt = i;
  if (shortAt < n) DQK_ThrowException("Bad node at index %d", (int)shortAt);
  std::vector<long> depth((size_t)n);
  for (long i = 0; i < n; ++i) depth[(size_t)i] = depthOf(nodeNumbers[(size_t)i], i);

  os << Indent("<TreeModel name=", 1) << QFormat(response.name.c_str()) << " splitCharacteristic=\"binarySplit\""
     << XMLEOL();
  long level = 2;
  long open = 0;  // inner Node elements not yet closed
  long cur = depth[0];
  for (long i = 0; i < n; ++i) {
    const long next = i + 1 < n ? depth[(size_t)i + 1] : 0;
    os << Indent("<Node score=", level);
    if (L > 0) {
      const double y = yvals[(size_t)i];
      const long k = std::isfinite(y) && std::fabs(y) < 2147483647.0 ? (long)y - 1 : -1;
      if (k < 0 || k >= L) DQK_ThrowException("bad index %d", (int)k);
      os << QFormat(response.levels[(size_t)k].c_str());
    } else {
      os << QFormat(yvals[(size_t)i]);
    }
    os << " recordCount=" << QFormat(counts[(size_t)i]);
    const long number = nodeNumbers[(size_t)i];
    os << " group=" << QFormat(number == 1 ? 0L : number % 2 + 1);
    os << " deviance=" << QFormat(deviances[(size_t)i]);
    if (L > 0) {
      os << " yprob=\"";
      for (long c = 0; c < L; ++c) os << (c ? " " : "") << Format(yprobs[(size_t)(i * L + c)]);
      os << "\"";
    }
    os << XMLEOL();
    if (splitVars[(size_t)i] != 0) {
      ++level;
      ++open;
      const String& name = variable(splitVars[(size_t)i] - 1);
      if (name.empty()) DQK_ThrowException("Bad variable name");
      const char* lab = cutLeft[(size_t)i];
      if (!lab || !lab[0] || !lab[1]) DQK_ThrowException("Bad node at index %d", (int)i);
      if (isFactor(name)) {
        const FactorInfo& f = const_cast<TreeFit*>(this)->factorInfo(name);
        const bool compound = std::strlen(lab) > 2;
        if (compound) os << Indent("<CompoundPredicate booleanOperator=\"or\"", level) << XMLEOL();
        for (const char* p = lab + 1; *p; ++p) {
          const long idx = (long)(unsigned char)*p - (long)'a';
          if (idx < 0 || idx >= (long)f.levels.size()) DQK_ThrowException("bad index %d", (int)idx);
          os << Indent("<SimplePredicate field=", level + 1) << QFormat(f.name.c_str());
          os << " operator=\"equal\" value=" << QFormat(f.levels[(size_t)idx].c_str()) << XMLSEOL();
        }
        if (compound) os << Indent("</CompoundPredicate>\n", level);
      } else {
        os << Indent("<SimplePredicate field=", level) << QFormat(name.c_str());
        os << " operator=\"lessThan\" value=" << QFormat(lab + 1) << XMLSEOL();
      }
    } else {
      os << Indent("<True/>\n", level + 1);
      os << Indent("</Node>\n", level);
      for (long j = next; cur > j && open > 0; ++j) {
        --level;
        --open;
        os << Indent("</Node>\n", level);
      }
    }
    cur = next;
  }
  // Numbers that do not describe a complete tree leave Node elements open.
  for (; open > 0; --open) os << Indent("</Node>\n", --level);
  os << Indent("</TreeModel>\n", level - 1);
  return (long)os.tellp();
}

// ---- reader ------------------------------------------------------------------------------
// The reader takes the description only.  It tracks the Tree element so
// that the MiningSchema the writer puts inside it is accepted; the tree's
// own elements are left to the mining-model reader, which ignores them.
TreeFitHandler::TreeFitHandler(MiningModel& model) : MiningModelHandler(model) {}
TreeFitHandler::~TreeFitHandler() {}
void TreeFitHandler::startDocument() { MiningModelHandler::startDocument(); }
void TreeFitHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  if (getElement(name) && isElement("Tree")) elementState |= XML_tree;
  MiningModelHandler::startElement(name, attributes);
}
void TreeFitHandler::endElement(const XMLCh* name) {
  if (getElement(name) && isElement("Tree")) elementState &= ~XML_tree;
  MiningModelHandler::endElement(name);
}
void TreeFitHandler::endDocument() { MiningModelHandler::endDocument(); }
