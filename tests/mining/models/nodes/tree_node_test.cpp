// The tree node: one tree per chunk over backing-file buffers in several
// chunk sizes, at most 10 kept, in a document that xmllint accepts and
// with no temporary file left behind, whether the run ends well, with an
// error or with the node destroyed; private temporary files in the
// document's directory; the settings' defaults and warnings; the node
// slots; the score; a classification run reached through the factory;
// and the refusals of columns that do not match the specification.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "DQKProcTree.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
// Predictors x1, x2 and response y; the weights variable w when asked.
MiningModel describe(bool weights = false) {
  MiningModel m;
  strVector names{String("x1"), String("x2")};
  m.termMatrix = TMatrix<long>(2, 2, names, names);
  m.termMatrix.set(0);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  m.variableStats = TMatrix<double>(2, 4);
  FactorInfo y;
  y.name = "y";
  m.responses.push_back(y);
  m.responseStats = TMatrix<double>(1, 4);
  if (weights) m.weights = "w";
  return m;
}

// A fresh directory for one run's document.
struct Dir {
  std::string path;
  Dir() {
    char t[] = "/tmp/dqk_tree_XXXXXX";
    path = mkdtemp(t);
  }
  ~Dir() { std::system(("rm -rf " + path).c_str()); }
  std::set<std::string> entries() const {
    std::set<std::string> s;
    if (DIR* d = opendir(path.c_str())) {
      while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) s.insert(e->d_name);
      closedir(d);
    }
    return s;
  }
};

// Rows (x1, x2, y, w): y a step in x1 plus a little of x2; w is 1 but at
// row `badWeight`, where it is -1.
std::string writeRows(const std::string& dir, long n, long badWeight = -1) {
  std::string path = dir + ".rows";
  std::ofstream f(path, std::ios::binary);
  for (long i = 0; i < n; ++i) {
    const double x1 = (double)((i * 7) % 20), x2 = (double)((i * 3) % 11);
    for (double x : {x1, x2, (x1 < 10 ? 1.0 : 5.0) + 0.1 * x2 + 0.01 * (double)(i % 5), i == badWeight ? -1.0 : 1.0}) {
      uint64_t b;
      std::memcpy(&b, &x, 8);
      for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
    }
  }
  return path;
}

struct TreeRun {
  Dir dir;
  std::string rows, doc, xmlFile;
  DQKBackingFileBuf buf;
  std::unique_ptr<DQKProcTree> node{new DQKProcTree()};
  DQKPipeline pipe;
  TreeRun(long n, long chunk, const std::string& file = "trees.xml", long badWeight = -1, bool weights = false) {
    rows = writeRows(dir.path, n, badWeight);
    xmlFile = dir.path + "/" + file;
    buf.setNumRows(chunk);
    buf.setNumColumns(4);
    const char* names[] = {"x1", "x2", "y", "w"};
    for (int c = 0; c < 4; ++c) buf.setColumnName(c, names[c]);
    buf.setBackingFileName(rows.c_str());
    buf.setBackingFileTotalRows(n);
    set(node.get(), "num.rows", (double)chunk);
    node->setModel(describe(weights));
    set(node.get(), "XMLFile", xmlFile);
    node->setInputBuf(0, &buf);
    pipe.addBuf(&buf);
    pipe.addProc(node.get());
    pipe.init();
  }
  ~TreeRun() { unlink(rows.c_str()); }
  void finish() {
    pipe.execute(100000);
    struct stat st;
    if (stat(xmlFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    std::ifstream in(xmlFile);
    doc.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::string error() const { return node->getError() ? node->getError() : ""; }
  long count(const char* what) const {
    long k = 0;
    for (size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++k;
    return k;
  }
  long messages(const char* start) const {
    long k = 0;
    for (int i = 0; i < node->getNumMessages(); ++i) k += std::strncmp(node->getMessage(i), start, std::strlen(start)) == 0;
    return k;
  }
};
}  // namespace

TEST(TreeNode, KeepsTheBestTenTreesAndLeavesNoTemporaryFile) {
  const struct {
    long rows, chunk, trees;
  } cases[] = {{360, 30, 10}, {240, 30, 8}, {12 * 45, 45, 10}, {300, 100, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows / c.chunk);
    TreeRun r(c.rows, c.chunk);
    r.finish();
    EXPECT_EQ(r.error(), "");
    EXPECT_TRUE(r.node->isDone());
    EXPECT_EQ(r.count("<TreeModel"), c.trees);
    EXPECT_EQ(r.count("<TreeList modelType=\"regression\">"), 1);
    EXPECT_EQ(r.messages("Keeping tree fit with deviance"), c.trees);
    EXPECT_EQ(r.dir.entries(), std::set<std::string>{"trees.xml"});
    EXPECT_EQ(std::system(("xmllint --noout " + r.xmlFile).c_str()), 0);
  }
}

// While the run goes on, each kept tree waits in a file of its own in the
// document's directory, named tree..., readable by its owner only; a node
// destroyed mid-run takes them with it.
TEST(TreeNode, TemporaryFilesArePrivateAndGoWithTheNode) {
  TreeRun r(360, 30, "out.xml");
  r.pipe.execute(3);
  const std::set<std::string> files = r.dir.entries();
  EXPECT_EQ(files.size(), 3u);
  for (const std::string& f : files) {
    EXPECT_EQ(f.rfind("tree", 0), 0u) << f;
    struct stat st;
    ASSERT_EQ(stat((r.dir.path + "/" + f).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
  r.node.reset();
  EXPECT_TRUE(r.dir.entries().empty());
}

// A bare file name puts the temporary files in TMPDIR.
TEST(TreeNode, ABareNameUsesTMPDIR) {
  Dir tmp;
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", tmp.path.c_str(), 1);
  {
    TreeRun r(120, 30);
    set(r.node.get(), "XMLFile", std::string("trees_in_cwd.xml"));
    r.pipe.init();
    r.pipe.execute(2);
    EXPECT_EQ(r.node->m_tempDir, "");
    EXPECT_EQ(tmp.entries().size(), 2u);
  }
  EXPECT_TRUE(tmp.entries().empty());
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
}

// Failures are node errors, and no temporary file stays: no directory for
// the temporary files, a chunk the grower refuses after trees were kept,
// a kept tree's file gone by the end, and a document that cannot be put in
// place (a directory holds its name).
TEST(TreeNode, ErrorsLeaveNoTemporaryFile) {
  {
    TreeRun r(120, 30, "missing/trees.xml");
    r.finish();
    EXPECT_EQ(r.error(), "Failed to save the fitted tree to disk");
    EXPECT_TRUE(r.node->isDone());
    EXPECT_TRUE(r.dir.entries().empty());
  }
  {
    TreeRun r(360, 30, "trees.xml", 130, true);
    r.finish();
    EXPECT_EQ(r.error(), "case weights must be finite and not negative (row 11)");
    EXPECT_TRUE(r.node->isDone());
    EXPECT_EQ(r.messages("Keeping tree fit"), 4);
    EXPECT_TRUE(r.dir.entries().empty());
  }
  {
    TreeRun r(360, 30);
    r.pipe.execute(3);
    const std::string gone = r.dir.path + "/" + *r.dir.entries().begin();
    unlink(gone.c_str());
    r.finish();
    EXPECT_EQ(r.error(), "Could open temporary XML file " + gone);
    EXPECT_TRUE(r.dir.entries().empty());  // no document from part of the trees
  }
  {
    TreeRun r(120, 30);
    mkdir(r.xmlFile.c_str(), 0700);
    r.finish();
    EXPECT_EQ(r.error(), "Could not create XML file " + r.xmlFile);
    EXPECT_EQ(r.dir.entries(), std::set<std::string>{"trees.xml"});
  }
}

TEST(TreeNode, SettingsDefaultsAndWarnings) {
  const struct {
    double size, cut, dev;
    long wantSize, wantCut;
    double wantDev;
    std::vector<std::string> warnings;
  } cases[] = {
      {1, 7, 0, 2, 1, 0,
       {"Specified a minimum node size is 1. It must be at least 2.",
        "Using minimum number of nodes before split of (minimum node size)/2 = 1"}},
      {0, 0, -1, 10, 5, 0.01,
       {"Using default minimum node size of 10.", "Using default minimum number of nodes before split of 5.",
        "Using default minimum node deviance of 0.01."}},
      {10, 8, 0, 10, 5, 0, {"Using minimum number of nodes before split of (minimum node size)/2 = 5"}},
  };
  for (const auto& c : cases) {
    TreeRun r(60, 30);
    set(r.node.get(), "min.size", c.size);
    set(r.node.get(), "min.cut", c.cut);
    set(r.node.get(), "min.dev", c.dev);
    r.node->init();  // the second: the information on the 10 trees is not given again
    std::vector<std::string> warnings;
    for (int i = 0; i < r.node->getNumMessages(); ++i) {
      EXPECT_NE(r.node->getMessageSeverity(i), 2) << r.node->getMessage(i);
      if (r.node->getMessageSeverity(i) == 3) warnings.push_back(r.node->getMessage(i));
    }
    EXPECT_EQ(warnings, c.warnings);
    Prop p("min.size");
    r.node->getProperty(&p);
    EXPECT_EQ(p.num, c.wantSize);
    Prop q("min.cut");
    r.node->getProperty(&q);
    EXPECT_EQ(q.num, c.wantCut);
    Prop d("min.dev");
    r.node->getProperty(&d);
    EXPECT_EQ(d.num, c.wantDev);
  }
  TreeRun fresh(60, 30);
  EXPECT_EQ(fresh.messages("Selecting the 10 best trees, or keeping all trees if fewer than 10."), 1);
}

// A chunk of 100 rows with min.size 10: ceil(400 / 9) + 10 = 55 slots;
// "max.rows" 200 gives 200.  min.size 100 skips every chunk of 100.
TEST(TreeNode, NodeSlotsPerChunk) {
  const struct {
    double maxRows, minSize;
    unsigned long slots;
    long trees;
  } cases[] = {{0, 10, 55, 1}, {200, 10, 200, 1}, {0, 100, 0, 0}};
  for (const auto& c : cases) {
    TreeRun r(100, 100);
    set(r.node.get(), "max.rows", c.maxRows);
    set(r.node.get(), "min.size", c.minSize);
    r.pipe.init();
    r.finish();
    EXPECT_EQ(r.error(), "");
    EXPECT_EQ(r.node->m_fit.nodeNumbers.size(), c.slots);
    EXPECT_EQ(r.count("<TreeModel"), c.trees);
    EXPECT_EQ(r.messages("Skipping a data chunk: minimum node size 100 is greater or equal to the data chunk size 100."),
              c.trees ? 0 : 1);
  }
}

// T = 1000 rows / 4 calls = 250: V 50, N 250 scores 0.2; D 40, N 200
// scores 0.2 * 1.02 = 0.204, so it would not replace the other.
TEST(TreeNode, Score) {
  EXPECT_DOUBLE_EQ(DQKProcTree::score(50, 250, 250), 0.2);
  EXPECT_DOUBLE_EQ(DQKProcTree::score(40, 200, 250), 0.204);
}

namespace {
// Writes rows of (x, f, y) into a memory buffer, a few rows a call.
class Source : public DQKProc {
public:
  long n = 0;
  static const char* level(const char* const* levels, long k) { return levels[k]; }
  void execute() override {
    long r = executeRequestRows();
    if (r < 0) return;
    r = std::min<long>(r, n - (long)getRowsDone());
    DQKBufWriter* w = getOutputBufWriter(0);
    static const char* const fl[] = {"a", "b", "c"};
    static const char* const yl[] = {"no", "yes"};
    for (long i = 0; i < r; ++i) {
      const long k = (long)getRowsDone() + i;
      const long f = (k * 5) % 3;
      w->setDouble(i, 0, (double)((k * 7) % 13));
      w->setString(i, 1, fl[f]);
      w->setString(i, 2, yl[(f == 1) != (k % 13 == 0)]);  // y follows f, but for every 13th row
    }
    executeReleaseRows(r);
    if (getRowsDone() >= n) {
      setDone(1);
      w->setEOF();
    }
  }
};

std::string classSpec(const char* fLevels = "<Level value=\"a\"/><Level value=\"b\"/><Level value=\"c\"/>") {
  std::ostringstream s;
  s << "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
    << "<ColumnInfo name=\"y\" role=\"dependent\"><Level value=\"no\"/><Level value=\"yes\"/></ColumnInfo>"
    << "<ColumnInfo name=\"x\" role=\"independent\"/>"
    << "<ColumnInfo name=\"f\" role=\"independent\">" << fLevels << "</ColumnInfo>"
    << "</ColumnDefinitions><MiningSchema><MiningField name=\"y\" usageType=\"predicted\"/>"
    << "<MiningField name=\"x\"/><MiningField name=\"f\"/></MiningSchema></XTMetaData></KRML>\n";
  return s.str();
}

struct ClassRun {
  Dir dir;
  DQKMemoryBuf buf;
  Source src;
  DQKProc* node = nullptr;
  DQKPipeline pipe;
  explicit ClassRun(const std::vector<const char*>& fLevels = {"a", "b", "c"}, bool xFactor = false,
                    const char* yName = "y") {
    buf.setNumRows(64);
    buf.setNumColumns(3);
    const char* names[] = {"x", "f", yName};
    const long types[] = {xFactor ? DQKBuf::FACTOR : DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::FACTOR};
    for (int i = 0; i < 3; ++i) buf.setColumnName(i, names[i]), buf.setColumnType(i, types[i]);
    for (const char* l : fLevels) buf.addLevel(1, l);
    for (const char* l : {"no", "yes"}) buf.addLevel(2, l);
    if (xFactor) buf.addLevel(0, "u");
    src.n = 120;
    src.setNumRows(16);
    src.setOutputBuf(0, &buf);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcTree")(&made);
    node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 30.0);
    set(node, "model.krml", classSpec());
    set(node, "XMLFile", dir.path + "/trees.xml");
    set(node, "min.size", 6.0);
    set(node, "min.cut", 2.0);
    node->setInputBuf(0, &buf);
    pipe.addBuf(&buf);
    pipe.addProc(&src);
    pipe.addProc(node);
    pipe.init();
  }
  ~ClassRun() { delete node; }
  std::string error() const { return node->getError() ? node->getError() : ""; }
};
}  // namespace

// Four chunks of 30 rows, y following the factor f but for every 13th row:
// each tree splits on f with the level b alone on one side.
TEST(TreeNode, ClassificationThroughTheFactory) {
  ClassRun r;
  ASSERT_EQ(r.error(), "");
  r.pipe.execute(100000);
  ASSERT_EQ(r.error(), "");
  std::ifstream in(r.dir.path + "/trees.xml");
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  long trees = 0;
  for (size_t at = doc.find("<TreeModel"); at != std::string::npos; at = doc.find("<TreeModel", at + 1)) ++trees;
  EXPECT_EQ(trees, 4);
  EXPECT_NE(doc.find("<TreeList modelType=\"classification\">"), std::string::npos);
  EXPECT_NE(doc.find("<SimplePredicate field=\"f\" operator=\"equal\" value=\"b\"/>"), std::string::npos);
  EXPECT_NE(doc.find("score=\"yes\""), std::string::npos);
  EXPECT_EQ(std::system(("xmllint --noout " + r.dir.path + "/trees.xml").c_str()), 0);
  EXPECT_EQ(r.dir.entries(), std::set<std::string>{"trees.xml"});
}

TEST(TreeNode, ColumnsMustMatchTheSpecification) {
  const struct {
    std::vector<const char*> levels;
    bool xFactor;
    const char* yName;
    const char* message;
  } cases[] = {
      {{"a", "c", "b"}, false, "y",
       "The order of the categorical variable levels for f do not match between the data buffer and the tree object"},
      {{"a", "b", "z"}, false, "y", "Tree object categorical variable f does not have level z"},
      {{"a", "b"}, false, "y", "Data buffer has 2 categories for variable f but the model object has 3"},
      {{"a", "b", "c"}, true, "y", "Data buffer has variable x marked as categorical but the tree model object does not"},
      {{"a", "b", "c"}, false, "z", "Buffer is missing the dependent variable y"},
  };
  for (const auto& c : cases) {
    ClassRun r(c.levels, c.xFactor, c.yName);
    EXPECT_EQ(r.error(), c.message);
    EXPECT_TRUE(static_cast<DQKProc*>(r.node)->isDone());
  }
  // A numeric column where the model has a factor.
  DQKProcTree n;
  DQKMemoryBuf buf;
  buf.setNumColumns(3);
  const char* names[] = {"x", "f", "y"};
  for (int i = 0; i < 3; ++i) buf.setColumnName(i, names[i]), buf.setColumnType(i, i == 2 ? DQKBuf::FACTOR : DQKBuf::DOUBLE);
  for (const char* l : {"no", "yes"}) buf.addLevel(2, l);
  set(&n, "model.krml", classSpec());
  set(&n, "XMLFile", std::string("/tmp/unused.xml"));
  n.setInputBuf(0, &buf);
  n.init();
  EXPECT_STREQ(n.getError(), "Data buffer has 0 categories for variable f but the model object has 3");
}

// A node never destroyed (its host exits with it still waiting for rows)
// leaves no file when the process ends; a child of the process (fork) that
// exits first removes none of them.
TEST(TreeNode, TemporaryFilesGoWhenTheProcessEnds) {
  int link[2];
  ASSERT_EQ(pipe(link), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(link[0]);
    TreeRun* r = new TreeRun(360, 30, "out.xml");  // never destroyed
    r->pipe.execute(3);
    const pid_t grandchild = fork();
    if (grandchild == 0) std::exit(0);
    int status = 0;
    waitpid(grandchild, &status, 0);
    const std::string report = r->dir.path + " " + std::to_string(r->dir.entries().size()) + "\n";
    if (write(link[1], report.data(), report.size()) != (ssize_t)report.size()) std::_Exit(3);
    std::exit(0);
  }
  close(link[1]);
  char text[512] = {0};
  ssize_t n = read(link[0], text, sizeof text - 1);
  close(link[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_GT(n, 0);
  std::istringstream in(text);
  std::string folder;
  size_t whileWaiting = 0;
  in >> folder >> whileWaiting;
  EXPECT_EQ(whileWaiting, 3u);  // the grandchild's exit left them
  Dir d;  // lists (and at last removes) the child's folder
  rmdir(d.path.c_str());
  d.path = folder;
  EXPECT_TRUE(d.entries().empty());
  unlink((folder + ".rows").c_str());
}
