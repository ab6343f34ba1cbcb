/*
 * rpartfit.cpp — the recursive-partitioning fit: ownership of the librpart
 * tree, its TreeModel element and the routing of rows.
 *
 * The writer walks the tree recursively, numbering the root 1 and the
 * children of node m 2m (left) and 2m + 1 (right).  Routing uses only the
 * first split of each node.  predict looks the model's variables up once
 * per call (column of the data, categorical or not, level count) and then
 * walks every row with that table.
 */
#include "rpartfit.h"

#include "DQKObj.h"
#include "dqkexception.h"

#include <cmath>

// Turns one owned decision tree into nested Node elements, or into a number for each row of data.
// Both paths need the model description as well as the tree: splits hold variable indices and
// level directions, which the description turns into names and level names. Writing goes from
// getXMLTree into writeTree, which checks each node before printing it. Scoring goes from eval or
// predict through tableOf, which fills this table in the order of the term matrix's rows, and then
// into route. Assigning a tree hands over its ownership, and erase frees it.
struct RpartFit::VarInfo {
  String name;
  bool categorical = false;
  // Stays 0 for a variable that is not categorical; route reads it only for categorical ones.
  long levels = 0;
};

namespace {
// The levels of the first response (0 for a continuous one or none).
long responseLevels(const ModelTerms& m) {
  return m.responses.empty() ? 0 : (long)m.responses[0].levels.size();
}
}  // namespace

RpartFit::RpartFit() : tree(nullptr), criterion(0) {}

RpartFit::RpartFit(const RpartFit& other) : MiningModel(other), tree(nullptr), criterion(other.criterion) {
  if (other.tree) {
    try {
      // Each fit deletes its own tree, so the copy gets a new root node instead of sharing the
      // pointer.
      tree = new node(*other.tree);
    } catch (...) {
      tree = nullptr;  // a failing copy leaves the fit without a tree
    }
  }
}

// The text is not read: a fitted tree has no reader.
RpartFit::RpartFit(const char*) : tree(nullptr), criterion(0) {}

RpartFit::~RpartFit() { RpartFit::erase(false); }

// Takes ownership of root, which must come from new because erase deletes it. A null root leaves
// the fit without a tree. The criterion is not touched, so the caller sets it to match the new
// tree.
RpartFit& RpartFit::operator=(node* root) {
  // Without this test erase would free the very tree that is about to be stored.
  if (root == tree) return *this;
  erase(true);
  tree = root;
  return *this;
}

RpartFit& RpartFit::operator=(const RpartFit& other) {
  if (this == &other) return *this;
  erase(true);
  setModel(other);
  criterion = other.criterion;
  if (other.tree) {
    try {
      tree = new node(*other.tree);
    } catch (...) {
      tree = nullptr;
    }
  }
  return *this;
}

void RpartFit::erase(bool keepDescription) {
  MiningModel::erase(keepDescription);
  try {
    delete tree;
  } catch (...) {
  }
  tree = nullptr;
}

bool RpartFit::valid(bool descriptionOnly) const {
  bool ok = MiningModel::valid(descriptionOnly);
  if (descriptionOnly) return ok;
  return ok && tree != nullptr;
}

// Copies the description and then rebuilds modelName from the first response: a response named y
// gives "y: ()", an unnamed one gives "()". A model without responses is refused.
void RpartFit::setModel(const MiningModel& m) {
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

// ---- writing ----------------------------------------------------------------------
long RpartFit::getXMLTree(std::ostream& os) const {
  os << Indent("<TreeModel name=", 1);
  if (responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  os << QFormat(responses[0].name.c_str());
  os << " splitCharacteristic=\"binarySplit\" criterion="
     << (criterion == 1 ? "\"Gini\"" : criterion == 2 ? "\"entropy\"" : "\"SSE\"") << XMLEOL();
  writeTree(tree, os, 1, 0);
  os << Indent("</TreeModel>\n", 1);
  // This is the stream's position, not the size of the element, so it includes whatever was
  // written before; it is -1 if the stream has failed.
  return (long)os.tellp();
}

void RpartFit::writeTree(node* n, std::ostream& os, unsigned long id, unsigned long depth) const {
  if (!n) return;
  // The negated test also refuses a NaN weight. The class shares below divide by caseWeight, so it
  // must be positive.
  if (n->caseCount < 1 || !(n->caseWeight > 0))
    DQK_ThrowException("Invalid tree. Node %d has zero observations.", (int)id);
  const long L = responseLevels(*this);
  if (n->estimate.empty()) DQK_ThrowException("Invalid tree. Node %d has no response estimate.", (int)id);
  double e = 0, q = 0, deviance;
  long cls = 0;
  std::vector<double> p;
  if (L > 0) {
    // The class weights and counts must cover exactly the response's levels.
    if ((long)n->classWeights.size() != L + 1 || (long)n->estimate.size() < L + 1)
      DQK_ThrowException("Invalid tree. Node %d has %d class weights for %d classes.", (int)id,
                         (int)n->classWeights.size() - 1, (int)L);
    // estimate[0] holds the class code counted from 1, so 2.0 selects levels[1]. Slots 1 to L of
    // estimate and classWeights belong to the classes, hence the c + 1 below.
    cls = (long)(std::int32_t)n->estimate[0] - 1;
    if (cls < 0 || cls >= L)
      DQK_ThrowException("Tree references an invalid dependent variable class level index %d", (int)cls);
    p.resize((size_t)L);
    for (long c = 0; c < L; ++c) {
      p[(size_t)c] = n->classWeights[(size_t)c + 1] / n->caseWeight;
      // Skipping empty classes keeps log(0) out of the sum; they add nothing to either measure.
      // With caseWeight 4 and class weights 3 and 1, the shares are 0.75 and 0.25, q is 0.625 and
      // gini is 0.375; for 4 cases the deviance under a criterion other than 2 is 1.5.
      if (p[(size_t)c] > 0) {
        e -= n->estimate[(size_t)c + 1] * std::log(p[(size_t)c]);
        q += p[(size_t)c] * p[(size_t)c];
      }
    }
    deviance = criterion == 2 ? 2 * e : (double)n->caseCount * (1 - q);
  } else {
    deviance = n->risk;
  }
  const long level = (long)depth + 1;
  os << Indent("<Node id=", level) << QFormat((long)id) << " score=";
  if (L > 0)
    os << QFormat(responses[0].levels[(size_t)cls].c_str());
  else
    os << QFormat(n->estimate[0]);
  os << " recordCount=" << QFormat((long)n->caseCount);
  // The root is group 0, a left child (even id) 1 and a right child (odd id) 2; node 5 is
  // therefore in group 2.
  os << " group=" << QFormat(id == 1 ? 0L : (long)(id % 2) + 1);
  os << " deviance=" << QFormat(deviance);
  os << " entropy=" << QFormat(2 * e);
  os << " gini=" << QFormat(1 - q);
  os << " risk=" << QFormat(n->risk);
  if (L > 0) {
    os << " yprob=\"";
    for (long c = 0; c < L; ++c) os << (c ? " " : "") << Format(p[(size_t)c]);
    os << "\"";
  }
  os << XMLEOL();
  if (n->left && !n->splits.empty()) {
    const Split& s = *n->splits.begin();
    const String& name = variable((long)s.variable);
    if (name.empty()) DQK_ThrowException("Bad variable name");
    if (isFactor(name)) {
      const FactorInfo& f = const_cast<RpartFit*>(this)->factorInfo(name);
      const size_t nl = f.levels.size();
      if (s.directions.size() < nl)
        DQK_ThrowException("Invalid tree. Node %d splits %s on %d of its %d levels.", (int)id, name.c_str(),
                           (int)s.directions.size(), (int)nl);
      long d = 0;
      // Only the levels sent left (-1) are written, since the predicate describes the left branch.
      // Directions -1, 1, -1 give d = 2: a compound element carries the improvement and encloses
      // two equality tests. With d = 1 the single test carries it itself.
      for (size_t k = 0; k < nl; ++k) d += s.directions[k] == -1;
      long inner = level + 1;
      if (d > 1) {
        os << Indent("<CompoundPredicate booleanOperator=\"or\" improvement=", level + 1) << QFormat(s.improvement)
           << XMLEOL();
        inner = level + 2;
      }
      for (size_t k = 0; k < nl; ++k) {
        if (s.directions[k] != -1) continue;
        os << Indent("<SimplePredicate field=", inner) << QFormat(f.name.c_str());
        os << " operator=\"equal\" value=" << QFormat(f.levels[k].c_str());
        if (d == 1) os << " improvement=" << QFormat(s.improvement);
        os << XMLSEOL();
      }
      if (d > 1) os << Indent("</CompoundPredicate>\n", level + 1);
    } else {
      if (s.directions.empty())
        DQK_ThrowException("Invalid tree. Node %d splits %s without a direction.", (int)id, name.c_str());
      os << Indent("<SimplePredicate field=", level + 1) << QFormat(name.c_str());
      // The direction of a numeric split says which side of the cut goes left: -1 sends the
      // smaller values there, anything else sends values at or above the cut.
      os << " operator=" << (s.directions[0] == -1 ? "\"lessThan\"" : "\"greaterOrEqual\"");
      os << " value=" << QFormat(s.splitPoint);
      os << " improvement=" << QFormat(s.improvement) << XMLSEOL();
    }
    writeTree(n->left, os, 2 * id, depth + 1);
    writeTree(n->right, os, 2 * id + 1, depth + 1);
  } else {
    os << Indent("<True/>\n", level + 1);
  }
  os << Indent("</Node>\n", level);
}

// ---- routing ----------------------------------------------------------------------
// What routing needs of every model variable; an empty name is flagged and
// reported only when a split uses it.
void RpartFit::tableOf(std::vector<VarInfo>& vars) {
  const strVector& names = termMatrix.rowNames();
  vars.assign(names.size(), VarInfo());
  for (size_t v = 0; v < names.size(); ++v) {
    vars[v].name = names[v];
    if (names[v].empty()) continue;
    vars[v].categorical = isFactor(names[v]);
    if (vars[v].categorical) vars[v].levels = (long)factorInfo(names[v]).levels.size();
  }
}

// Walks down from n until a node without splits and returns its estimate[0], which for a
// classification is the class code, not the level name. The row must be ordered like vars, because
// the split's variable index is used for both.
double RpartFit::route(const node* n, const double* row, unsigned long len, const std::vector<VarInfo>& vars) const {
  while (n) {
    if (n->splits.empty()) {
      if (n->estimate.empty()) DQK_ThrowException("Invalid tree. A node has no response estimate.");
      return n->estimate[0];
    }
    const Split& s = *n->splits.begin();
    if (s.variable < 0 || (size_t)s.variable >= vars.size())
      DQK_ThrowException("Bad variable index %d", (int)s.variable);
    const VarInfo& v = vars[(size_t)s.variable];
    if (v.name.empty()) DQK_ThrowException("Bad variable name");
    // Rows built by predict are as long as vars, so this can only fail for a row passed in through
    // evalTree.
    if ((unsigned long)s.variable >= len)  // the matrix's index test
      DQK_ThrowException("Zero based index %lu exceeds the number of elements %lu", (unsigned long)s.variable, len);
    const double x = row[s.variable];
    std::int64_t dir;
    if (v.categorical) {
      // NaN is no level; test it before the conversion.
      const long l = std::isnan(x) || std::fabs(x) > 2147483647.0 ? -1 : (long)(std::int32_t)x - 1;
      // Codes count from 1 and fractions are cut off: 3.0 and 3.7 both give l = 2. NaN, huge
      // values and codes outside the factor's levels are refused here instead of being routed.
      if (l < 0 || l >= v.levels)
        DQK_ThrowException("Invalid class level %d for variable %s", (int)l, v.name.c_str());
      if ((size_t)l >= s.directions.size())
        DQK_ThrowException("Invalid class level %d for variable %s", (int)l, v.name.c_str());
      dir = s.directions[(size_t)l];
      // Direction 0 sends the level to neither side, so the row stops here and takes this inner
      // node's own estimate.
      if (dir == 0) {
        if (n->estimate.empty()) DQK_ThrowException("Invalid tree. A node has no response estimate.");
        return n->estimate[0];
      }
    } else {
      if (s.directions.empty()) DQK_ThrowException("Invalid tree. A split has no direction.");
      const bool goLeft = s.directions[0] == -1 ? x < s.splitPoint : x >= s.splitPoint;  // NaN: right
      dir = goLeft ? -1 : 1;
    }
    n = dir == -1 ? n->left : n->right;
  }
  // Reached when the chosen child is null, or when n was null from the start.
  return DQKObj::getDoubleNaN();
}

// Builds the table afresh on every call, so predict is the cheaper way to score many rows. The
// row's values must follow the term matrix's row order, as no names are matched here.
double RpartFit::evalTree(node* n, const TMatrix<double>& row) {
  if (!n) return DQKObj::getDoubleNaN();
  std::vector<VarInfo> vars;
  tableOf(vars);
  return route(n, row.ptr(), row.length(), vars);
}

double RpartFit::eval(const TMatrix<double>& row) {
  if (!tree) DQK_ThrowException("Invalid tree model");
  return evalTree(tree, row);
}

// Gives one result per row of x, in a single column. Data columns are matched by name, so their
// order is free, extra ones are ignored and the first of several equal names is used.
TMatrix<double> RpartFit::predict(const TMatrix<double>& x) {
  if (!valid(false)) DQK_ThrowException("Invalid tree model");
  TMatrix<double> result;
  // Returns an empty matrix before any column is looked up, so missing variables go unreported for
  // data without rows.
  if (x.nrow() == 0) return result;
  std::vector<VarInfo> vars;
  tableOf(vars);
  std::vector<unsigned long> cols(vars.size());
  const strVector& cn = x.colNames();
  for (size_t v = 0; v < vars.size(); ++v) {
    size_t j = cn.size();
    if (!vars[v].name.empty())
      for (j = 0; j < cn.size(); ++j)
        if (cn[j] == vars[v].name) break;
    // Every model variable must be present, even one that no split uses; an unnamed variable also
    // ends up here.
    if (j >= cn.size())
      DQK_ThrowException("Data is missing variable %s that is necessary for predictions", vars[v].name.c_str());
    cols[v] = (unsigned long)j;
  }
  const unsigned long n = x.nrow();
  result.resize(n, 1);
  double* out = result.ptr();
  const double* in = x.ptr();
  std::vector<double> row(vars.size());
  for (unsigned long r = 0; r < n; ++r) {
    // Gathers the row in model order for route. With n = 4, row 1 of data column 2 is read from
    // in[9].
    for (size_t v = 0; v < vars.size(); ++v) row[v] = in[r + cols[v] * n];  // column-major
    out[r] = route(tree, row.data(), row.size(), vars);
  }
  return result;
}

void RpartFit::generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>&) {
  if (outputDir.empty() || templateDir.empty()) DQK_ThrowException("Missing directory names");
}
