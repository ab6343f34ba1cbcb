// The array tree fit: nesting of the Node elements from the depth-first
// numbers (worked out by hand), the predicates of the split labels, the
// refusals of bad nodes, escaping checked with xmllint, and the reader
// that takes back the description only.
#include "treefit.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {
// An empty level list stands for a continuous variable; fill() tells regression from
// classification by that size alone.
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// Variables x (continuous) and f (levels u, v, w); response y, with levels
// a and b when classifying.
MiningModel describe(bool classify, const char* x = "x", const char* f = "f", const char* y = "y",
                     const char* level = "u") {
  MiningModel m;
  strVector vars{x, f};
  // Rows are variables and columns are terms, both named alike; with ones only on the diagonal,
  // each term holds a single variable.
  m.termMatrix = TMatrix<long>(2, 2, vars, vars);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  m.factors.push_back(factor(f, {level, "v", "w"}));
  m.responses.push_back(classify ? factor(y, {"a", "b"}) : factor(y, {}));
  m.variableStats = TMatrix<double>(2, 2);
  m.responseStats = TMatrix<double>(1, 2);
  return m;
}

// Node i: number, split variable (1-based, 0 = leaf), left label.
struct Row {
  // Numbers follow the binary heap rule: the children of node n are 2n and 2n + 1, so depth and
  // parent follow from the number alone.
  long number, split;
  const char* label;
};

// Needs setModel() first, because the response's levels decide how scores and probabilities are
// filled. Counts and deviances are multiples of the node number, so a written line shows which
// node it came from: node 3 gives 30 and 1.5.
void fill(TreeFit& t, std::initializer_list<Row> rows) {
  t.resize(rows.size());
  t.nodeCount = (long)rows.size();
  size_t i = 0;
  const long L = (long)t.responses[0].levels.size();
  for (const Row& r : rows) {
    t.nodeNumbers[i] = r.number;
    t.splitVars[i] = r.split;
    t.counts[i] = 10 * r.number;
    t.deviances[i] = 0.5 * (double)r.number;
    // A class is stored as a 1-based level number: node 1 gets 2, written as level b, and node 2
    // gets 1, level a.
    t.yvals[i] = L ? 1 + (double)(r.number % 2) : 1.25;
    // Probabilities lie node by node, two per node for the two levels of the response.
    if (L) t.yprobs[2 * i] = 0.25, t.yprobs[2 * i + 1] = 0.75;
    // Each label is a fresh heap copy, so the tree never points into the caller's literals.
    t.cutLeft[i] = r.label ? strdup(r.label) : nullptr;
    ++i;
  }
}

// Also checks that the returned position equals the number of characters written.
std::string tree(const TreeFit& t) {
  std::ostringstream os;
  long pos = t.getXMLTree(os);
  EXPECT_EQ(pos, (long)os.str().size());
  return os.str();
}

// Each line reduced to its indentation and tag name.
std::string skeleton(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line)) {
    size_t b = line.find('<');
    // Searching from two past the bracket skips the slash of a closing tag, so "</Node>" is cut to
    // "</Node" and not to "<".
    size_t e = line.find_first_of(" />", b + 2);
    out += line.substr(0, e) + "\n";
  }
  return out;
}

// Relies on xmllint being on the path; if it is missing or the temporary file can't be made, the
// answer is false, as for malformed text.
bool wellFormed(const std::string& text) {
  char name[] = "/tmp/treefitXXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return false;
  FILE* f = fdopen(fd, "w");
  std::fputs(text.c_str(), f);
  // Closing flushes the text before xmllint opens the file by name, and also closes the descriptor
  // that fdopen took over.
  std::fclose(f);
  int rc = std::system((std::string("xmllint --noout ") + name + " 2>/dev/null").c_str());
  unlink(name);
  return rc == 0;
}
}  // namespace

TEST(TreeFit, Nesting) {
  TreeFit t;
  t.setModel(describe(false));
  EXPECT_EQ(t.modelName, "y: ()");
  std::ostringstream empty;
  EXPECT_EQ(t.getXMLTree(empty), 0);
  EXPECT_EQ(empty.str(), "");
  fill(t, {{1, 1, "<2.5"}, {2, 0, nullptr}, {3, 0, nullptr}});
  EXPECT_TRUE(t.valid(false));
  EXPECT_EQ(tree(t),
            "  <TreeModel name=\"y\" splitCharacteristic=\"binarySplit\">\n"
            "    <Node score=\"1.25\" recordCount=\"10\" group=\"0\" deviance=\"0.5\">\n"
            "      <SimplePredicate field=\"x\" operator=\"lessThan\" value=\"2.5\"/>\n"
            "      <Node score=\"1.25\" recordCount=\"20\" group=\"1\" deviance=\"1\">\n"
            "        <True/>\n"
            "      </Node>\n"
            "      <Node score=\"1.25\" recordCount=\"30\" group=\"2\" deviance=\"1.5\">\n"
            "        <True/>\n"
            "      </Node>\n"
            "    </Node>\n"
            "  </TreeModel>\n");
  // Node 3 comes after 5, two levels deep, so node 2 must be closed before 3 opens as its sibling.
  fill(t, {{1, 1, "<1"}, {2, 1, "<0"}, {4, 0, nullptr}, {5, 0, nullptr}, {3, 0, nullptr}});
  EXPECT_EQ(skeleton(tree(t)),
            "  <TreeModel\n"
            "    <Node\n"
            "      <SimplePredicate\n"
            "      <Node\n"
            "        <SimplePredicate\n"
            "        <Node\n"
            "          <True\n"
            "        </Node\n"
            "        <Node\n"
            "          <True\n"
            "        </Node\n"
            "      </Node\n"
            "      <Node\n"
            "        <True\n"
            "      </Node\n"
            "    </Node\n"
            "  </TreeModel\n");
  // Numbers that describe no complete tree still give a balanced element.
  fill(t, {{1, 1, "<1"}, {2, 1, "<0"}});
  EXPECT_TRUE(wellFormed(tree(t)));
  // A copy writes the same tree; resize clears every label.
  TreeFit copy(t);
  // Different addresses show that the copy holds its own label strings instead of sharing them.
  EXPECT_NE(copy.cutLeft[0], t.cutLeft[0]);
  EXPECT_EQ(tree(copy), tree(t));
  copy.resize(2);
  EXPECT_EQ(copy.cutLeft[0], nullptr);
  // Afterwards only the description is left, which passes the check with true but not the one with
  // false, the same state as a model read back from XML.
  t.erase(true);
  EXPECT_TRUE(t.valid(true));
  EXPECT_FALSE(t.valid(false));
}

TEST(TreeFit, PredicatesAndRefusals) {
  TreeFit t;
  t.setModel(describe(true));
  // Letters after the colon pick factor levels from a = 0, so ":ab" means u or v, and d is index
  // 3, past the three levels. A single level is written without the compound wrapper.
  struct Case {
    const char* label;
    const char* want;  // expected predicate lines or the error
  } cases[] = {
      {":ab",
       "      <CompoundPredicate booleanOperator=\"or\">\n"
       "        <SimplePredicate field=\"f\" operator=\"equal\" value=\"u\"/>\n"
       "        <SimplePredicate field=\"f\" operator=\"equal\" value=\"v\"/>\n"
       "      </CompoundPredicate>\n"},
      {":c", "        <SimplePredicate field=\"f\" operator=\"equal\" value=\"w\"/>\n      <Node"},
      {":ad", "bad index 3"},
      {":", "Bad node at index 0"},
      {"", "Bad node at index 0"},
      {nullptr, "Bad node at index 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label ? c.label : "null");
    fill(t, {{1, 2, c.label}, {2, 0, nullptr}, {3, 0, nullptr}});
    // Only expected XML contains a bracket; the other entries are error messages.
    if (std::strchr(c.want, '<')) {
      std::string text = tree(t);
      EXPECT_NE(text.find(c.want), std::string::npos) << text;
      EXPECT_NE(text.find("score=\"b\" recordCount=\"10\" group=\"0\" deviance=\"0.5\" yprob=\"0.25 0.75\">"),
                std::string::npos);
      // More than two characters means the colon and at least two levels. The null label never
      // gets here, as it expects an error.
      EXPECT_EQ(text.find("Compound") != std::string::npos, std::strlen(c.label) > 2);
    } else {
      std::ostringstream os;
      EXPECT_DQK(t.getXMLTree(os), c.want);
    }
  }
  // Node numbers below 1 are refused. The score is reduced by one before the level lookup, so 0 is
  // reported as index -1 and 3 as index 2, with two levels to choose from.
  struct Bad {
    long number;
    double yval;
    const char* message;
  } bad[] = {{0, 1, "Bad node at index 0"}, {-4, 1, "Bad node at index 0"}, {1, 0, "bad index -1"},
             {1, 3, "bad index 2"}};
  for (const Bad& b : bad) {
    fill(t, {{b.number, 0, nullptr}});
    // Set after fill(), which would overwrite it with a valid class.
    t.yvals[0] = b.yval;
    std::ostringstream os;
    EXPECT_DQK(t.getXMLTree(os), b.message);
  }
  // Arrays shorter than the node count are refused, not read past.
  fill(t, {{1, 0, nullptr}});
  // Raised without resize(), so index 1 is the first one with no array element behind it.
  t.nodeCount = 2;
  std::ostringstream os;
  EXPECT_DQK(t.getXMLTree(os), "Bad node at index 1");
}

TEST(TreeFit, EscapedNamesAndReadBack) {
  TreeFit t;
  // Every name and the first level carry a character that XML must escape, and the cut value below
  // adds another.
  t.setModel(describe(true, "x<1", "f&g", "r\"s", "u<v"));
  fill(t, {{1, 1, "<2&3"}, {2, 2, ":ab"}, {4, 0, nullptr}, {5, 0, nullptr}, {3, 0, nullptr}});
  std::ostringstream os;
  const long pos = t.getXML(os);
  const std::string doc = os.str();
  EXPECT_EQ(pos, (long)doc.size());
  EXPECT_TRUE(wellFormed(doc)) << doc;
  EXPECT_NE(doc.find("  <Tree modelType=\"classification\">\n"), std::string::npos);
  EXPECT_NE(doc.find("value=\"2&amp;3\""), std::string::npos);
  EXPECT_NE(doc.find("field=\"f&amp;g\" operator=\"equal\" value=\"u&lt;v\""), std::string::npos);
  // Held by pointer so that it outlives the try block; FAIL() leaves the test, so the dereference
  // below never sees null.
  std::unique_ptr<TreeFit> read;
  try {
    read.reset(new TreeFit(doc.c_str()));
  } catch (const DQKException& e) {
    FAIL() << e.error;
  }
  TreeFit& back = *read;
  // The nodes were written but are not read back, so only the description can be compared.
  EXPECT_EQ(back.nodeCount, 0);
  EXPECT_TRUE(back.valid(true));
  EXPECT_FALSE(back.valid(false));
  ASSERT_EQ(back.termMatrix.nrow(), 2u);
  EXPECT_EQ(back.variable(0), "x<1");
  EXPECT_EQ(back.variable(1), "f&g");
  ASSERT_EQ(back.responses.size(), 1u);
  EXPECT_EQ(back.responses[0].name, "r\"s");
  // The lookup uses the plain name, so it succeeds only if the escapes were undone in the factor's
  // name as well as in its level.
  EXPECT_EQ(back.factorInfo("f&g").levels[0], "u<v");
}
