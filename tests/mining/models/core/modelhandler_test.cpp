// Model document reader and mining model: documents written by the model
// writer read back whole; the data-dictionary spelling; the refusals with
// their messages; outside documents can fetch nothing and cannot blow up;
// 40,000-column documents read in linear memory under a memory cap, and
// nesting bounded with a clear error.
#include "glmmodel.h"
#include "miningmodel.h"
#include "modelhandler.h"
#include "modelterms.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

void setVariables(ModelTerms& m, const strVector& names) {
  m.termMatrix = TMatrix<long>(names.size(), names.size(), names, names);
  for (size_t i = 0; i < names.size(); ++i) m.termMatrix(i, i) = 1;
}

// Reads `text` into a fresh ModelTerms; returns the error text ("" when read).
std::string readInto(ModelTerms& m, const std::string& text) {
  ModelHandler h(m);
  try {
    ModelParseXMLString(h, text.c_str());
  } catch (const DQKException& e) {
    return e.error ? e.error : "";
  }
  return "";
}

std::string wrap(const std::string& body) { return "<?xml version=\"1.0\"?>\n<KRML>\n" + body + "</KRML>\n"; }

const char* kColumns =
    "<XTMetaData><ColumnDefinitions fieldCount=\"3\">"
    "<ColumnInfo name=\"y\" role=\"dependent\"><Level value=\"a\"/><Level value=\"b\"/></ColumnInfo>"
    "<ColumnInfo name=\"x\" role=\"independent\"/>"
    "<ColumnInfo name=\"f\" role=\"independent\"><Level value=\"u\"/><Level value=\"v\"/></ColumnInfo>"
    "</ColumnDefinitions>";
}  // namespace

TEST(ModelHandler, WrittenDocumentReadsBack) {
  ModelTerms m;
  setVariables(m, strVector{String("x"), String("f"), String("odd <&>'\" name")});
  m.responses.push_back(factor("y", {"a", "b"}));
  m.factors.push_back(factor("f", {"lo", "mid", "hi"}));
  m.weights = "w";
  std::ostringstream os;
  ASSERT_TRUE(m.beginXMLModel(os));
  ASSERT_TRUE(m.endXMLModel(os));

  ModelTerms r;
  r.intercept = false;
  ASSERT_EQ(readInto(r, os.str()), "");
  ASSERT_EQ(r.responses.size(), 1u);
  EXPECT_EQ(r.responses[0].name, "y");
  EXPECT_EQ(r.responses[0].levels, (strVector{String("a"), String("b")}));
  ASSERT_EQ(r.factors.size(), 1u);
  EXPECT_EQ(r.factors[0].name, "f");
  EXPECT_EQ(r.factors[0].levels, (strVector{String("lo"), String("mid"), String("hi")}));
  EXPECT_EQ(r.weights, "w");
  ASSERT_EQ(r.termMatrix.nrow(), 3u);
  ASSERT_EQ(r.termMatrix.ncol(), 3u);
  EXPECT_EQ(r.termMatrix.rowNames()[2], "odd <&>'\" name");
  EXPECT_EQ(r.termMatrix.colNames()[2], "odd <&>'\" name");
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 0; j < 3; ++j) EXPECT_EQ(r.termMatrix(i, j), i == j ? 1 : 0);
  EXPECT_TRUE(r.intercept);  // erase(false) sets it
}

TEST(ModelHandler, DataDictionaryFormAndStatistics) {
  ModelTerms m;
  std::string doc = wrap(
      "<XTMetaData><DataDictionary numberOfFields=\"2\">"
      "<DataField name=\"g\"><Value value=\"p\"/><Value value=\"q\"/></DataField>"
      "<DataField name=\"z\" role=\"Dependent\"/>"
      "</DataDictionary>"
      "<UnivariateStats field=\"z\"><NumericInfo mean=\"1.5\" minimum=\"-2\" maximum=\"4e3\" "
      "standardDeviation=\"0.25\"/><Counts totalFreq=\"10\"/></UnivariateStats>"
      "<UnivariateStats name=\"g\"><Counts totalFreq=\"7\"><Category value=\"q\" freq=\"5000000000\"/>"
      "</Counts></UnivariateStats></XTMetaData>");
  ModelHandler h(m);
  ModelParseXMLString(h, doc.c_str());
  ASSERT_EQ(h.columns.size(), 2u);
  EXPECT_EQ(h.columns[0].levels.size(), 2u);
  // Roles ignore case; no independent variables, so no terms.
  EXPECT_EQ(m.termMatrix.nrow(), 0u);
  ASSERT_EQ(m.responses.size(), 1u);
  EXPECT_EQ(m.responses[0].name, "z");
  ASSERT_EQ(h.univariateStats.nrow(), 2u);
  EXPECT_EQ(h.univariateStats.colNames()[2], "mean");
  EXPECT_EQ(h.univariateStats(1, 0), -2.0);
  EXPECT_EQ(h.univariateStats(1, 1), 4000.0);
  EXPECT_EQ(h.univariateStats(1, 2), 1.5);
  EXPECT_EQ(h.univariateStats(1, 3), 0.25);
  EXPECT_EQ(h.univariateStats(1, 4), 10.0);
  EXPECT_EQ(h.univariateStats(0, 4), 7.0);
  // A frequency beyond 32 bits is kept whole.
  ASSERT_EQ(h.columns[0].counts.size(), 2u);
  EXPECT_EQ(h.columns[0].counts[0], 0);
  EXPECT_EQ(h.columns[0].counts[1], 5000000000L);
}

TEST(ModelHandler, Refusals) {
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      {"<XTMetaData><ColumnDefinitions fieldCount=\"0\"/></XTMetaData>",
       "cad fieldCount or numberOfFields attribute in the ColumnDefinitions element"},
      {"<XTMetaData><ColumnDefinitions fieldCount=\"two\"/></XTMetaData>",
       "cad fieldCount or numberOfFields attribute in the ColumnDefinitions element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"><Level value=\"\"/></ColumnInfo>"
       "</ColumnDefinitions></XTMetaData>",
       "bad category level in Level element"},
      {"<XTMetaData><ColumnDefinitions><Level value=\"a\"/></ColumnDefinitions></XTMetaData>",
       "unexpected Level element"},
      {"<XTMetaData><XTMetaData/></XTMetaData>", "unexpected XTMetaData element"},
      {"<ColumnInfo name=\"a\"/>", "unexpected ColumnInfo element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo/></ColumnDefinitions></XTMetaData>",
       "bad name attribute in ColumnInfo element"},
      {"<UnivariateStats field=\"x\"/>", "unexpected UnivariateStats element"},
      {"<XTMetaData><UnivariateStats/></XTMetaData>", "no field or variable name in UnivariateStats element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"/></ColumnDefinitions>"
       "<UnivariateStats field=\"b\"/></XTMetaData>",
       "variable name b in UnivariateStats element not defined in the ColumnDefinitions or DataDictionary"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"/></ColumnDefinitions>"
       "<UnivariateStats field=\"a\"><Counts totalFreq=\"3\"><Category value=\"u\" freq=\"1\"/></Counts>"
       "</UnivariateStats></XTMetaData>",
       "Unexpected Category element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"><Level value=\"u\"/></ColumnInfo>"
       "</ColumnDefinitions><UnivariateStats field=\"a\"><Counts totalFreq=\"3\"><Category value=\"w\" "
       "freq=\"1\"/></Counts></UnivariateStats></XTMetaData>",
       "factor level w was not specifed for variable a in the ColumnDefinitions or DataDictionary"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"/></ColumnDefinitions>"
       "<UnivariateStats field=\"a\"><Counts/></UnivariateStats></XTMetaData>",
       "no totalFreq for variable a in Counts element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"/></ColumnDefinitions>"
       "<UnivariateStats field=\"a\"><NumericInfo mean=\"1\" minimum=\"0\" standardDeviation=\"1\"/>"
       "</UnivariateStats></XTMetaData>",
       "no maximum for variable a in NumericInfo element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\" role=\"dependent\"/></ColumnDefinitions>"
       "</XTMetaData><NumericInfo/>",
       "unexpected NumericInfo element"},
      {"<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"/></ColumnDefinitions>"
       "</XTMetaData><Unclosed>",
       "fatal error in XML parser. Line #3"},
  };
  for (const Case& c : cases) {
    ModelTerms m;
    EXPECT_EQ(readInto(m, wrap(c.body)), c.message) << c.body;
  }
}

TEST(ModelHandler, StatisticsStoredBeforeAFailureAndUndefinedResponse) {
  ModelTerms m;
  ModelHandler h(m);
  std::string doc = wrap(
      "<XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\"/></ColumnDefinitions>"
      "<UnivariateStats field=\"a\"><NumericInfo mean=\"3\" minimum=\"-1\" standardDeviation=\"1\"/>"
      "</UnivariateStats></XTMetaData>");
  EXPECT_DQK(ModelParseXMLString(h, doc.c_str()), "no maximum for variable a in NumericInfo element");
  EXPECT_EQ(h.univariateStats(0, 2), 3.0);
  EXPECT_EQ(h.univariateStats(0, 0), -1.0);

  // A response named by a reader but defined by no column fails at the end.
  struct Naming : ModelHandler {
    using ModelHandler::ModelHandler;
    void endDocument() override {
      dependentNames.push_back(String("ghost"));
      ModelHandler::endDocument();
    }
  };
  ModelTerms m2;
  Naming n(m2);
  EXPECT_DQK(ModelParseXMLString(n, wrap("<XTMetaData/>").c_str()),
             "dependent variable ghost was not defined in the ColumnDefinitions or DataDictionary");
}

TEST(ModelHandler, EmptyTextReadsNothingAndWarningsFail) {
  ModelTerms m;
  setVariables(m, strVector{String("x")});
  ModelHandler h(m);
  ModelParseXMLString(h, "");
  ModelParseXMLString(h, nullptr);
  ModelParseXMLFile(h, "");
  EXPECT_EQ(m.termMatrix.nrow(), 1u);  // not even erased

  // A parser warning is kept as the error of the read.
  XMLCh msg[] = {'w', 0};
  xercesc::SAXParseException e(msg, msg, msg, 7, 1);
  h.warning(e);
  EXPECT_EQ(std::string(h.errorText.c_str()), "warning in XML parser. Line #7");
  h.error(e);
  EXPECT_EQ(std::string(h.errorText.c_str()), "recoverable error in XML parser. Line #7");
}

TEST(ModelHandler, OutsideDocumentsFetchNothingAndCannotExplode) {
  // An external entity whose text would add a column is never fetched.
  char path[] = "/tmp/modelhandler_ent_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char* extra = "<ColumnInfo name=\"stolen\" role=\"independent\"/>";
  ASSERT_EQ(write(fd, extra, std::strlen(extra)), (ssize_t)std::strlen(extra));
  close(fd);
  std::string doc = std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE KRML [<!ENTITY ext SYSTEM \"file://") + path +
                    "\">]>\n<KRML><XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\" role=\"independent\"/>"
                    "&ext;</ColumnDefinitions></XTMetaData></KRML>\n";
  ModelTerms m;
  ModelHandler h(m);
  try {
    ModelParseXMLString(h, doc.c_str());
  } catch (const DQKException&) {
  }
  for (const FactorInfo& c : h.columns) EXPECT_NE(c.name, "stolen");
  unlink(path);

  // An external DTD is not loaded either (the file does not exist: a fetch
  // would fail the read).
  ModelTerms m2;
  EXPECT_EQ(readInto(m2, "<?xml version=\"1.0\"?>\n<!DOCTYPE KRML SYSTEM \"/nonexistent/krml.dtd\">\n"
                         "<KRML><XTMetaData><ColumnDefinitions><ColumnInfo name=\"a\" role=\"independent\"/>"
                         "</ColumnDefinitions></XTMetaData></KRML>\n"),
            "");
  EXPECT_EQ(m2.termMatrix.nrow(), 1u);

  // Billion laughs: fails quickly instead of expanding 10^9 entities.
  std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE KRML [\n<!ENTITY l0 \"ha\">\n";
  for (int i = 1; i <= 9; ++i)
    bomb += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
      return s;
    }() + "\">\n";
  bomb += "]>\n<KRML>&l9;</KRML>\n";
  ModelTerms m3;
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_NE(readInto(m3, bomb), "");
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
}

TEST(ModelHandler, FileParse) {
  char path[] = "/tmp/modelhandler_doc_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::string doc = wrap(std::string(kColumns) + "</XTMetaData>");
  ASSERT_EQ(write(fd, doc.data(), doc.size()), (ssize_t)doc.size());
  close(fd);
  ModelTerms m;
  ModelHandler h(m);
  ModelParseXMLFile(h, path);
  unlink(path);
  EXPECT_EQ(m.termMatrix.nrow(), 2u);
  ASSERT_EQ(m.factors.size(), 1u);
  EXPECT_EQ(m.factors[0].name, "f");
  EXPECT_EQ(m.responses[0].name, "y");
}

// ---- mining model -------------------------------------------------------------------
TEST(MiningModel, SchemaBlock) {
  MiningModel m;
  EXPECT_FALSE(m.intercept);
  setVariables(m, strVector{String("x1"), String("x2")});
  m.responses.push_back(factor("y", {}));
  m.responses.push_back(factor("y2", {}));
  std::ostringstream os;
  ASSERT_TRUE(m.getXMLSchema(os));
  EXPECT_EQ(os.str(),
            "    <MiningSchema>\n"
            "      <MiningField name=\"y\" usageType=\"predicted\"/>\n"
            "      <MiningField name=\"x1\"/>\n"
            "      <MiningField name=\"x2\"/>\n"
            "    </MiningSchema>\n");
}

TEST(MiningModel, DocumentReadsBack) {
  std::string doc = wrap(std::string(kColumns) +
                         "<UnivariateStats field=\"x\"><NumericInfo mean=\"2\" minimum=\"1\" maximum=\"3\" "
                         "standardDeviation=\"0.5\"/><Counts totalFreq=\"4\"/></UnivariateStats>"
                         "<MiningSchema><MiningField name=\"y\" usageType=\"predicted\"/>"
                         "<MiningField name=\"f\"/><MiningField name=\"x\"/>"
                         "<MiningField name=\"y\" usageType=\"active\"/></MiningSchema></XTMetaData>");
  MiningModel m(doc.c_str());
  EXPECT_FALSE(m.intercept);
  ASSERT_EQ(m.nResponse(), 1);
  EXPECT_EQ(m.responses[0].name, "y");
  // Terms in MiningField order, each on its variable's row.
  ASSERT_EQ(m.termMatrix.nrow(), 2u);
  ASSERT_EQ(m.termMatrix.ncol(), 2u);
  EXPECT_EQ(m.termMatrix.colNames()[0], "f");
  EXPECT_EQ(m.termMatrix(1, 0), 1);  // f is the second independent variable
  EXPECT_EQ(m.termMatrix(0, 1), 1);
  EXPECT_EQ(m.termMatrix(0, 0), 0);
  ASSERT_EQ(m.variableStats.nrow(), 2u);
  EXPECT_EQ(m.variableStats.rowNames()[0], "x");
  EXPECT_EQ(m.variableStats(0, 2), 2.0);
  EXPECT_EQ(m.variableStats(1, 2), 0.0);  // no statistics for f: zeros
  ASSERT_EQ(m.responseStats.nrow(), 1u);
  EXPECT_TRUE(m.valid(false));

  MiningModel copy(m);
  EXPECT_EQ(copy.variableStats.nrow(), 0u);
  EXPECT_FALSE(copy.valid(false));
  MiningModel assigned;
  assigned = m;
  EXPECT_EQ(assigned.variableStats.nrow(), 2u);
  EXPECT_TRUE(assigned.valid(false));
  assigned.modelName = "km";
  assigned.erase(false);
  EXPECT_EQ(assigned.modelName, "km");
  EXPECT_EQ(assigned.responseStats.nrow(), 1u);
  EXPECT_FALSE(assigned.valid(false));

  MiningModel empty("");
  EXPECT_TRUE(empty.intercept);
  EXPECT_EQ(empty.termMatrix.nrow(), 0u);
}

TEST(MiningModel, Refusals) {
  struct Case {
    std::string body;
    const char* message;
  } cases[] = {
      {"<MiningSchema/>", "unexpected MiningSchema extension"},
      {"<XTMetaData><MiningField name=\"x\"/></XTMetaData>", "unexpected MiningField extension"},
      {"<XTMetaData><MiningSchema><MiningField/></MiningSchema></XTMetaData>",
       "missing Term name specification in MiningSchema extension"},
      {"<XTMetaData><MiningSchema><MiningField name=\"y\" usageType=\"\"/></MiningSchema></XTMetaData>",
       "missing MiningField usageType specification in MiningSchema extension"},
      {std::string(kColumns) + "<MiningSchema><MiningField name=\"x\"/><MiningField name=\"x\"/>"
                               "</MiningSchema></XTMetaData>",
       "term x referenced more than one time"},
      {std::string(kColumns) + "<MiningSchema><MiningField name=\"q\"/></MiningSchema></XTMetaData>",
       "miningField variable q was not specified in the ColumnDefinitions or DataDictionary"},
  };
  for (const Case& c : cases) {
    try {
      MiningModel m(wrap(c.body).c_str());
      ADD_FAILURE() << "no exception: " << c.body;
    } catch (const DQKException& e) {
      EXPECT_STREQ(e.error, c.message) << c.body;
    }
  }
  // A long element name in a failing element is reported whole.
  struct Probe : MiningModelHandler {
    using MiningModelHandler::MiningModelHandler;
    void fail() {
      try {
        throw 1;
      } catch (...) {
        elementFailed("extension");
      }
    }
  };
  MiningModel m;
  Probe h(m);
  XMLCh name[301];
  for (int i = 0; i < 300; ++i) name[i] = 'e';
  name[300] = 0;
  ASSERT_TRUE(h.getElement(name));
  h.fail();
  EXPECT_EQ(std::string(h.errorText.c_str()), "bad " + std::string(300, 'e') + " extension");
  EXPECT_TRUE(h.done);
}

namespace {
// A document of n independent columns x0 ... x(n-1) and a response y: with
// their statistics and a mining schema naming every column (a mining
// model's specification), or with a covariate list and one main-effect term
// per column (a linear model's).
std::string wideDocument(long n, bool linear) {
  std::string d = "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>";
  d += "<ColumnInfo name=\"y\" role=\"dependent\"/>";
  for (long i = 0; i < n; ++i) d += "<ColumnInfo name=\"x" + std::to_string(i) + "\" role=\"independent\"/>";
  d += "</ColumnDefinitions>";
  if (!linear) {
    for (long i = -1; i < n; ++i)
      d += "<UnivariateStats field=\"" + (i < 0 ? std::string("y") : "x" + std::to_string(i)) +
           "\"><NumericInfo mean=\"0\" minimum=\"0\" maximum=\"1\" standardDeviation=\"1\"/>"
           "<Counts totalFreq=\"1\"/></UnivariateStats>";
    d += "<MiningSchema><MiningField name=\"y\" usageType=\"predicted\"/>";
    for (long i = 0; i < n; ++i) d += "<MiningField name=\"x" + std::to_string(i) + "\"/>";
    return d + "</MiningSchema></XTMetaData></KRML>\n";
  }
  d += "</XTMetaData><GeneralRegressionModel targetVariableName=\"y\" modelType=\"regression\"><CovariateList>";
  for (long i = 0; i < n; ++i) d += "<Predictor name=\"x" + std::to_string(i) + "\"/>";
  d += "</CovariateList></GeneralRegressionModel><LinearModel>";
  for (long i = 0; i < n; ++i)
    d += "<Term name=\"x" + std::to_string(i) + "\"><TermVar value=\"x" + std::to_string(i) + "\"/></Term>";
  return d + "</LinearModel></KRML>\n";
}

// Each variable of the term table a main effect of its own, and nothing else.
std::string mainEffectsOnly(const TermMatrix& t, long n) {
  if ((long)t.nrow() != n || (long)t.ncol() != n) return "shape";
  for (long k = 0; k < n; ++k) {
    const TermMatrix::Column& c = t.column((unsigned long)k);
    if (c.size() != 1 || c[0].row != (unsigned long)k || c[0].value != 1) return "term " + std::to_string(k);
  }
  return "";
}

// The child's address space: what it has now, plus `extra` bytes.
bool capAddressSpace(unsigned long extra) {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  if (!(statm >> pages)) return false;
  const rlim_t cap = (rlim_t)(pages * (unsigned long)sysconf(_SC_PAGESIZE) + extra);
  struct rlimit r = {cap, cap};
  return setrlimit(RLIMIT_AS, &r) == 0;
}
}  // namespace

// 40,000 columns (a mining model's document of 8.6 MB, a linear model's of
// 6.8 MB) read in a child whose address space may grow by 256 MB: the term
// table of n main effects takes memory linear in n (a dense n x n table
// would be 12.8 GB), and the reads take well under a few seconds each.
TEST(ModelHandler, WideDocumentsReadInLinearMemory) {
  const long n = 40000;
  const std::string mining = wideDocument(n, false), linear = wideDocument(n, true);
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string failure;
#if !defined(__SANITIZE_ADDRESS__)
    if (!capAddressSpace(256UL << 20)) failure = "no address-space cap";
#endif
    try {
      const auto t0 = std::chrono::steady_clock::now();
      MiningModel m(mining.c_str());
      const double s1 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (failure.empty()) failure = mainEffectsOnly(m.termMatrix, n);
      if (failure.empty() && (m.variableStats.nrow() != (unsigned long)n || m.responses.size() != 1))
        failure = "mining model statistics";
      const auto t1 = std::chrono::steady_clock::now();
      GLMModel g(linear.c_str());
      const double s2 = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
      if (failure.empty()) failure = mainEffectsOnly(g.termMatrix, n);
      if (failure.empty() && (s1 > 5 || s2 > 5)) failure = "slow: " + std::to_string(s1) + " s, " + std::to_string(s2) + " s";
    } catch (const DQKException& e) {
      failure = std::string("read failed: ") + (e.error ? e.error : "");
    } catch (...) {
      failure = "read failed";
    }
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    fflush(nullptr);
    _exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Nesting is bounded: 10,000 levels are read, one more is refused with a
// clear error, and a document 200,000 levels deep is refused at once.
TEST(ModelHandler, NestingIsBounded) {
  auto nested = [](long depth) {
    std::string d = "<?xml version=\"1.0\"?>\n";
    for (long i = 0; i < depth; ++i) d += i == 0 ? "<KRML>" : "<a>";
    for (long i = depth - 1; i >= 0; --i) d += i == 0 ? "</KRML>" : "</a>";
    return d + "\n";
  };
  ModelTerms m;
  EXPECT_EQ(readInto(m, nested(10000)), "");
  const std::string refused = "the model document nests elements more than 10000 deep";
  EXPECT_EQ(readInto(m, nested(10001)), refused);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(readInto(m, nested(200000)), refused);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
}

// Names longer than 512 bytes (the writer quotes up to 5094 characters)
// were cut to their first 512 bytes: two columns sharing those became one,
// the second column's level went to the first.  They read back whole now;
// a value beyond the reader's 8192 bytes is refused by name, not cut.
TEST(ModelHandler, LongNamesReadBackWholeOrAreRefused) {
  for (size_t len : {600UL, 5092UL, 8192UL}) {
    std::string a(len, 'a'), b = a;
    b[len - 3] = 'b';
    ModelTerms w;
    w.termMatrix = TMatrix<long>(2, 2, strVector{String(a.c_str()), String(b.c_str())},
                                 strVector{String(a.c_str()), String(b.c_str())});
    w.termMatrix(0, 0) = w.termMatrix(1, 1) = 1;
    w.factors.push_back(factor(b.c_str(), {String(a.c_str()), "y"}));
    std::string doc;
    if (len <= 5092) {  // what the writer can write
      std::ostringstream os;
      ASSERT_TRUE(w.beginXMLModel(os));
      ASSERT_TRUE(w.endXMLModel(os));
      doc = os.str();
    } else {
      doc = "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
            "<ColumnInfo name=\"" + a + "\" type=\"continuous\" role=\"independent\"/>"
            "<ColumnInfo name=\"" + b + "\" type=\"categorical\" role=\"independent\"><Level value=\"" + a +
            "\"/><Level value=\"y\"/></ColumnInfo></ColumnDefinitions></XTMetaData></KRML>";
    }
    ModelTerms m;
    ASSERT_EQ(readInto(m, doc), "") << len;
    ASSERT_EQ(m.termMatrix.nrow(), 2UL) << len;
    EXPECT_EQ(std::string(m.variable(0).c_str()), a) << len;
    EXPECT_EQ(std::string(m.variable(1).c_str()), b) << len;
    ASSERT_EQ(m.factors.size(), 1UL) << len;
    EXPECT_EQ(std::string(m.factors[0].name.c_str()), b) << len;
    ASSERT_EQ(m.factors[0].levels.size(), 2UL) << len;
    EXPECT_EQ(std::string(m.factors[0].levels[0].c_str()), a) << len;
  }
  ModelTerms m;
  const std::string name(8193, 'n');
  EXPECT_EQ(readInto(m, "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions><ColumnInfo name=\"" + name +
                            "\" role=\"independent\"/></ColumnDefinitions></XTMetaData></KRML>"),
            "the name attribute of the ColumnInfo element is longer than 8192 bytes");
}

// Bytes that are no UTF-8 reported the parser's next step ("call to
// scanNext is illegal at this point") instead of its fatal error.
TEST(ModelHandler, BytesThatAreNoUtf8ReportTheParsersFatalError) {
  const std::string head = "<?xml version=\"1.0\"?>\n<KRML>\n<XTMetaData><ColumnDefinitions>\n<ColumnInfo name=\"a";
  const std::string tail = "\" role=\"independent\"/>\n</ColumnDefinitions></XTMetaData></KRML>\n";
  for (const char* bytes : {"\xff", "\xc3", "\xc3\x28", "\xed\xa0\x80"}) {
    ModelTerms m;
    const std::string error = readInto(m, head + bytes + tail);
    EXPECT_EQ(error.rfind("fatal error in XML parser. Line #", 0), 0UL) << error;
    EXPECT_EQ(m.termMatrix.nrow(), 0UL);
  }
}

// Column definitions may open inside the statistics (both are allowed
// inside XTMetaData); they emptied the columns while the statistics still
// named one by its position, and the next Category read a freed record.
// Statistics elements that no longer name a column are refused now.
TEST(ModelHandler, StatisticsWhoseColumnsWereRedefinedAreRefused) {
  const std::string head =
      "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
      "<ColumnInfo name=\"x\" role=\"independent\"/>"
      "<ColumnInfo name=\"f\" role=\"independent\"><Level value=\"a\"/><Level value=\"b\"/></ColumnInfo>"
      "</ColumnDefinitions><UnivariateStats field=\"f\"><Counts totalFreq=\"10\">";
  struct {
    const char* inside;
    const char* error;
  } cases[] = {
      {"<ColumnDefinitions/><Category value=\"a\" freq=\"4\"/>", "Unexpected Category element"},
      {"<ColumnDefinitions><ColumnInfo name=\"z\"/></ColumnDefinitions><Category value=\"a\" freq=\"4\"/>",
       "Unexpected Category element"},
      {"<ColumnDefinitions/><Counts totalFreq=\"3\"/>", "unexpected Counts element"},
      {"<ColumnDefinitions/><NumericInfo mean=\"1\" minimum=\"0\" maximum=\"2\" standardDeviation=\"1\"/>",
       "unexpected NumericInfo element"},
  };
  for (auto& c : cases) {
    ModelTerms m;
    EXPECT_EQ(readInto(m, head + c.inside + "</Counts></UnivariateStats></XTMetaData></KRML>"), c.error) << c.inside;
  }
}

// Each Category looked its level up by scanning the column's levels: a
// column of 100000 levels with a count for each took minutes to read.  It
// is linear now (well under a second; the bound leaves room for an
// address-checked build).
TEST(ModelHandler, CountsOfManyLevelsReadInLinearTime) {
  const int n = 100000;
  std::string d =
      "<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
      "<ColumnInfo name=\"f\" role=\"independent\">";
  for (int i = 0; i < n; ++i) d += "<Level value=\"l" + std::to_string(i) + "\"/>";
  d += "</ColumnInfo></ColumnDefinitions><UnivariateStats field=\"f\"><Counts totalFreq=\"5\">";
  for (int i = n - 1; i >= 0; --i) d += "<Category value=\"l" + std::to_string(i) + "\" freq=\"" + std::to_string(i) + "\"/>";
  d += "</Counts></UnivariateStats></XTMetaData></KRML>\n";
  ModelTerms m;
  ModelHandler h(m);
  const auto t0 = std::chrono::steady_clock::now();
  ModelParseXMLString(h, d.c_str());
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(h.columns.size(), 1UL);
  ASSERT_EQ(h.columns[0].counts.size(), (size_t)n);
  EXPECT_EQ(h.columns[0].counts[n - 1], n - 1);
  EXPECT_EQ(h.columns[0].counts[12345], 12345);
  EXPECT_LT(s, 10.0);
}
