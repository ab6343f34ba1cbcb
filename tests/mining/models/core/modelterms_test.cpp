// Model terms: invariants, lookups, copies, text helpers and the document
// frame (checked with xmllint as an independent parser).
#include "krater.h"
#include "modelhandler.h"
#include "modelterms.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {
// Only the name and the levels are set, so counts, weights and coding keep their defaults. An
// empty list gives a factor without categories, an edge case that several tests below rely on.
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// Variables as rows of a main-effects term matrix.
void setVariables(ModelTerms& m, const strVector& names) {
  // The same names serve as rows and columns, so term i is variable i. With {"x", "f"} the loop
  // marks (0, 0) and (1, 1), which gives the terms x and f.
  m.termMatrix = TMatrix<long>(names.size(), names.size(), names, names);
  for (size_t i = 0; i < names.size(); ++i) m.termMatrix(i, i) = 1;
}

// The two calls must run in this order on one stream: the first opens elements that the second
// closes, so only the joined text is a whole document. A failed call is recorded, but the text is
// still returned.
std::string document(const ModelTerms& m) {
  std::ostringstream os;
  EXPECT_TRUE(m.beginXMLModel(os));
  EXPECT_TRUE(m.endXMLModel(os));
  return os.str();
}

// Runs xmllint on the text; returns its exit code and its output.
int xmllint(const std::string& text, const std::string& args, std::string* out = nullptr) {
  // mkstemp writes the unique name over the six X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char path[] = "/tmp/modelterms_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return -1;
  if (write(fd, text.data(), text.size()) != (ssize_t)text.size()) return -1;
  close(fd);
  // The arguments reach the shell as they stand, so callers put their own quotes around an XPath
  // expression. Error output is folded into the same pipe and lands in the result.
  std::string cmd = "xmllint " + args + " " + path + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::string result;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) result.append(buf, n);
  // pclose gives a wait status, in which exit code 1 appears as 256 on Linux. Callers therefore
  // compare it with 0 only.
  int rc = pclose(p);
  // The file may go only after pclose has waited for the reader to finish.
  unlink(path);
  while (!result.empty() && result.back() == '\n') result.pop_back();
  // Trailing line ends are gone by now, so a caller can compare a count with "1" directly.
  if (out) *out = result;
  return rc;
}
}  // namespace

TEST(ModelTerms, Validity) {
  ModelTerms m;
  EXPECT_TRUE(m.intercept);
  EXPECT_TRUE(m.valid(false));
  m.intercept = false;
  // Without an intercept a model needs at least one variable; the two set next make it valid
  // again.
  EXPECT_FALSE(m.valid(false));
  setVariables(m, {"x", "f"});
  EXPECT_TRUE(m.valid(false));
  // A factor must have levels for the model to be valid, whereas the response added below without
  // any is accepted.
  m.factors.push_back(factor("f", {}));
  EXPECT_FALSE(m.valid(false));
  m.factors[0].levels = {"a"};
  m.responses.push_back(factor("y", {}));
  EXPECT_TRUE(m.valid(false));
  m.weights = "w";
  m.erase(true);
  EXPECT_EQ(m.termMatrix.nrow(), 2u);
  // With true the term matrix survived with its two rows; with false it goes too, together with
  // the factors and responses. The intercept is switched back on, and the weights name is kept in
  // both cases.
  m.erase(false);
  EXPECT_EQ(m.termMatrix.nrow(), 0u);
  EXPECT_TRUE(m.factors.empty());
  EXPECT_TRUE(m.responses.empty());
  EXPECT_TRUE(m.intercept);
  EXPECT_EQ(m.weights, "w");
}

TEST(ModelTerms, Lookups) {
  ModelTerms m;
  // Of these four, f and g become factors, so the covariates are x and z. Covariate index 1 thus
  // means z, although z is variable 3.
  setVariables(m, {"f", "x", "g", "z"});
  factVector fs;
  fs.push_back(factor("f", {"a", "b"}));
  fs.push_back(factor("g", {}));
  m.setFactors(fs);
  m.responses.push_back(factor("y", {}));
  // This response shares its name with a factor but has one level instead of two, so the level
  // count tells which list factorInfo answered from.
  m.responses.push_back(factor("f", {"r"}));
  m.responses.push_back(factor("k", {"u", "v"}));
  EXPECT_EQ(m.covariate(0), "x");
  EXPECT_EQ(m.covariate(1), "z");
  EXPECT_DQK(m.covariate(2), "bad covariate index 2");
  EXPECT_DQK(m.covariate(-1), "bad covariate index -1");
  EXPECT_EQ(m.variable(2), "g");
  EXPECT_DQK(m.variable(4), "Bad variable index 4");
  EXPECT_EQ(m.factorInfo("f").levels.size(), 2u);  // the factor before the response
  EXPECT_EQ(m.factorInfo("k").levels.size(), 2u);
  EXPECT_DQK(m.factorInfo(""), "Bad categorical variable name");
  EXPECT_DQK(m.factorInfo("q"), "Nonexistant categorical variable q");
  // A response counts as a factor only if it has levels, so y does not and k does. A variable
  // listed in factors counts even without levels, as g shows.
  EXPECT_FALSE(m.isFactor("y"));
  EXPECT_TRUE(m.isFactor("g"));
  EXPECT_TRUE(m.isFactor("k"));
  EXPECT_FALSE(m.isFactor("x"));
  EXPECT_DQK(m.isFactor(""), "Bad variable name");
  factVector bad;
  // The first entry is acceptable and the second is not, because k is a response and no row of the
  // term matrix. The refused list must leave the earlier two factors untouched, not half replaced.
  bad.push_back(factor("x", {"1"}));
  bad.push_back(factor("k", {"u"}));
  EXPECT_DQK(m.setFactors(bad), "categorical variable k is not a variable in the model");
  EXPECT_EQ(m.factors.size(), 2u);
  EXPECT_EQ(m.factors[0].name, "f");
  ModelTerms all;
  setVariables(all, {"f"});
  factVector only;
  only.push_back(factor("f", {"a"}));
  all.setFactors(only);
  // The only variable is a factor, so there is no covariate and even index 0 is out of range.
  EXPECT_DQK(all.covariate(0), "bad covariate index 0");
}

TEST(ModelTerms, Copy) {
  ModelTerms m;
  setVariables(m, {"f", "g"});
  factVector fs;
  fs.push_back(factor("f", {"a", "b"}));
  // These fields get values other than the defaults, so that the checks below can tell what is
  // still there after setFactors and the copy: the counts remain, while weights and coding are
  // back at their defaults.
  fs[0].counts = {2, 3};
  fs[0].weights = {1.0};
  fs[0].coding = FactorInfo::Reference;
  fs.push_back(factor("g", {}));
  m.setFactors(fs);
  m.responses.push_back(factor("y", {"p", "q"}));
  m.responses[0].coding = FactorInfo::SumToMinusOne;
  m.weights = "w";
  m.intercept = false;
  ModelTerms c(m);
  // Equal pointers show that the copy shares the term table and does not duplicate its entries.
  EXPECT_EQ(c.termMatrix.ptr(), m.termMatrix.ptr());
  EXPECT_EQ(c.termMatrix.rowNames()[1], "g");
  EXPECT_TRUE(c.weights.empty());
  EXPECT_FALSE(c.intercept);
  ASSERT_EQ(c.factors.size(), 2u);
  EXPECT_EQ(c.factors[0].counts.size(), 2u);
  EXPECT_TRUE(c.factors[0].weights.empty());
  EXPECT_EQ(c.factors[0].coding, FactorInfo::Indicator);
  // The factor without levels keeps its place in the list, which still has two entries, but has no
  // name in the copy.
  EXPECT_TRUE(c.factors[1].name.empty());
  EXPECT_EQ(c.responses[0].coding, FactorInfo::SumToMinusOne);
}

TEST(ModelTerms, TextHelpers) {
  // Each result is copied into a std::string while the table is built, so no helper's return value
  // has to outlive the next call. Numbers are written to 15 significant digits. A positive indent
  // counts steps of two blanks, so 3 gives six, while a negative one counts single blanks, so -3
  // gives three.
  struct Case {
    std::string got, want;
  } cases[] = {
      {ModelTerms::QFormat(0.1), "\"0.1\""},
      {ModelTerms::Format(1.0 / 3.0), "0.333333333333333"},
      {ModelTerms::QFormat(-5L), "\"-5\""},
      {ModelTerms::QFormat(7UL), "\"7\""},
      {ModelTerms::QFormat(-9LL), "\"-9\""},
      {ModelTerms::Format(1e300), "1e+300"},
      // line breaks and tabs as references: a reader makes raw ones blanks,
      // and the document would then name a column the data do not have
      {ModelTerms::QFormat("a<b>&'\"\n"), "\"a&lt;b&gt;&amp;&apos;&quot;&#10;\""},
      {ModelTerms::QFormat("t\tu\r\n\xc3\xa9"), "\"t&#9;u&#13;&#10;\xc3\xa9\""},
      {ModelTerms::QFormat((const char*)nullptr), ""},
      {ModelTerms::Indent("x", 3), "      x"},
      {ModelTerms::Indent("x", -3), "   x"},
      {ModelTerms::XMLSEOL(), "/>\n"},
      {ModelTerms::XMLEOL(), ">\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
  // The two quotes count towards the limit: 5092 + 2 = 5094 characters still fit, and one more is
  // refused.
  std::string fits(5092, 'a'), over(5093, 'a');
  EXPECT_EQ(std::string(ModelTerms::QFormat(fits.c_str())).size(), 5094u);
  EXPECT_DQK(ModelTerms::QFormat(over.c_str()), "character buffer limit exceeded");
  // Each ampersand grows to the five characters of its entity, so 1018 * 5 + 2 quotes = 5092.
  std::string amp(1018, '&');  // 5092 escaped characters with the quotes
  EXPECT_EQ(std::string(ModelTerms::Quote(amp.c_str())).size(), 5092u);
  // Here the blanks count: 5092 + 4 = 5096 is refused, while 5093 + 2 = 5095 on the next line
  // passes, one more than the longest quoted text.
  EXPECT_DQK(ModelTerms::Indent(fits.c_str(), 2), "character buffer limit exceeded");
  EXPECT_EQ(std::string(ModelTerms::Indent(std::string(5093, 'b').c_str(), 1)).size(), 5095u);
}

TEST(ModelTerms, Document) {
  ModelTerms m;
  setVariables(m, {"x"});
  m.responses.push_back(factor("y", {"a", "b"}));
  std::string doc = document(m);
  // The time stamp follows the clock, so the document is matched by a pattern. regex_match must
  // cover the whole text, which means stray output before or after the frame fails too. The field
  // count 2 is one response plus one variable.
  std::regex expected(
      "<\\?xml version=\"1.0\"\\?>\n<KRML version=\"3.0\">\n"
      "  <Header copyright=\"Dalvarin\" name=\"y\">\n"
      "    <Application name=\"Krater\" version=\"3.0\"/>\n"
      "    <Timestamp>\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d</Timestamp>\n"
      "  </Header>\n  <XTMetaData>\n    <ColumnDefinitions fieldCount=\"2\">\n"
      "      <ColumnInfo name=\"y\" type=\"categorical\" role=\"dependent\">\n"
      "        <Level value=\"a\"/>\n        <Level value=\"b\"/>\n      </ColumnInfo>\n"
      "      <ColumnInfo name=\"x\" type=\"continuous\" role=\"independent\"/>\n"
      "    </ColumnDefinitions>\n  </XTMetaData>\n</KRML>\n");
  EXPECT_TRUE(std::regex_match(doc, expected)) << doc;
  EXPECT_EQ(xmllint(doc, "--noout"), 0);
}

// Weights after the variables and not counted; no responses, no name;
// names with markup characters read back unchanged; factors' levels.
TEST(ModelTerms, DocumentVariants) {
  // The name holds all five characters that XML has predefined entities for, and it serves both as
  // a variable and as a level.
  const std::string odd = "a<b>&c'd\"e";
  ModelTerms m;
  setVariables(m, {odd.c_str(), "g"});
  factVector fs;
  fs.push_back(factor("g", {"u", odd.c_str()}));
  m.setFactors(fs);
  m.weights = "w";
  std::string doc = document(m);
  EXPECT_NE(doc.find("<Header copyright=\"Dalvarin\">\n"), std::string::npos) << doc;
  EXPECT_NE(doc.find("fieldCount=\"2\""), std::string::npos);
  // The searched text runs on into the closing tag, which pins the weights column as the last one.
  EXPECT_NE(doc.find("    <ColumnInfo name=\"w\" type=\"continuous\" role=\"weights\"/>\n    </ColumnDefinitions>"),
            std::string::npos)
      << doc;
  EXPECT_EQ(xmllint(doc, "--noout"), 0);
  std::string out;
  // XPath counts from 1, and without responses the first column is the first variable.
  EXPECT_EQ(xmllint(doc, "--xpath 'string(//ColumnInfo[1]/@name)'", &out), 0);
  EXPECT_EQ(out, odd);
  EXPECT_EQ(xmllint(doc, "--xpath 'string(//ColumnInfo[2]/Level[2]/@value)'", &out), 0);
  EXPECT_EQ(out, odd);

  ModelTerms two;
  // The responses have two levels and one level, so the counts below show that each column holds
  // its own levels and not its neighbour's.
  two.responses.push_back(factor("y1", {"a", "b"}));
  two.responses.push_back(factor("y2", {"c"}));
  std::string d2 = document(two);
  EXPECT_EQ(xmllint(d2, "--xpath 'count(//ColumnInfo[@name=\"y2\"]/Level)'", &out), 0);
  EXPECT_EQ(out, "1");
  EXPECT_EQ(xmllint(d2, "--xpath 'count(//ColumnInfo[@name=\"y1\"]/Level)'", &out), 0);
  EXPECT_EQ(out, "2");
}

// A model that reports responses its list does not hold.
namespace {
// The count is overridden while the list stays empty, so writing the header asks for response 0.
// The expected message names 0 variables, the size of the list and not the overridden count.
struct Phantom : ModelTerms {
  long nResponse() const override { return 1; }
};
}  // namespace
TEST(ModelTerms, PhantomResponse) {
  Phantom p;
  std::ostringstream os;
  EXPECT_DQK(p.getXMLHeader(os), "Invalid dependent variable index 0. Model has 0 dependent variables");
}

// Texts an XML reader cannot take back were written as they stood, so a
// model named with a Latin-1 byte or a control character was saved and
// could never be loaded ("fatal error in XML parser").  They are refused
// when written; every UTF-8 character a document can hold is written and
// reads back as it was.
TEST(ModelTerms, TextsNoDocumentCanHoldAreRefusedWhenWritten) {
  // The second literal is split because a hex escape takes in every hex digit that follows, and b
  // is one.
  const char* refused[] = {"caf\xe9", "a\x01" "b", "\x1f", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xef\xbf\xbe",
                           "\xf4\x90\x80\x80", "\xff"};
  for (const char* t : refused) {
    // EXPECT_DQK compares whole messages, but this one quotes the refused text and so differs from
    // case to case; only the common part is searched for.
    try {
      ModelTerms::QFormat(t);
      ADD_FAILURE() << "written: " << t;
    } catch (const DQKException& e) {
      EXPECT_NE(std::string(e.error).find("into a model document: it is not UTF-8 text or holds a control character"),
                std::string::npos)
          << e.error;
    }
  }
  EXPECT_DQK(ModelTerms::QFormat("caf\xe9"),
             "cannot write \"caf\\xE9\" into a model document: it is not UTF-8 text or holds a control character");
  for (const char* t : {"caf\xc3\xa9", "x\x7f", "\xf0\x9f\x98\x80", "\xe2\x82\xac", "\xef\xbf\xbd", "tab\there"}) {
    // A fresh model is filled by the parser for each text, so nothing can be left over from the
    // previous round.
    ModelTerms m, back;
    setVariables(m, {t});
    ModelHandler h(back);
    ModelParseXMLString(h, document(m).c_str());
    // This has to stop the test on failure, since variable(0) throws on a model without variables.
    ASSERT_EQ(back.termMatrix.nrow(), 1UL) << t;
    EXPECT_EQ(std::string(back.variable(0).c_str()), t);
  }
}

namespace {
// The bytes of a scoring object as its stream writer gives them.
std::string streamed(const KraterObject* o) {
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  EXPECT_EQ(KraterObject_writeToStream(f, o), 1);
  // Only a flush or a close brings buf and len up to date, so the string may be built only after
  // this. The buffer then belongs to the caller, hence the free.
  fclose(f);
  std::string s(buf, len);
  free(buf);
  return s;
}

// Meta data made the table way, from every term by every variable: the
// second way the model's meta data is checked against.
std::string denseMetaData(const ModelTerms& m, FactorInfo::MatrixCoding coding) {
  const strVector& vars = m.termMatrix.rowNames();
  const long n = (long)vars.size(), t = (long)m.termMatrix.ncol();
  // The pointers collected here borrow the strings of the model, so m must stay unchanged until
  // the meta data has been created.
  std::vector<const char*> names, termNames;
  std::vector<int64_t> counts, splits;
  std::vector<std::vector<const char*>> levels((size_t)n);
  std::vector<const char* const*> levelPtrs;
  for (long v = 0; v < n; ++v) {
    names.push_back(vars[(size_t)v].c_str());
    int64_t k = 0, code = 0;
    if (m.isFactor(vars[(size_t)v])) {
      const FactorInfo& f = const_cast<ModelTerms&>(m).factorInfo(vars[(size_t)v]);
      // Reference coding has one column fewer and leaves out the last level: for g with a, b and
      // c, k is 2 and the loop takes a and b. A covariate stays at 0.
      k = (int64_t)f.levels.size() - (coding == FactorInfo::Reference && !f.levels.empty() ? 1 : 0);
      for (int64_t j = 0; j < k; ++j) levels[(size_t)v].push_back(f.levels[(size_t)j].c_str());
      if (k > 0) code = coding == FactorInfo::Indicator ? 1 : coding == FactorInfo::Reference ? 2 : 0;
    }
    counts.push_back(k);
    splits.push_back(code);
    // The pointer is taken only once this variable's levels are complete, because push_back may
    // move them. The outer vector has its full size from the start and does not move.
    levelPtrs.push_back(levels[(size_t)v].data());
  }
  // The table is the term matrix turned round: a row for each term, an entry for each variable.
  std::vector<std::vector<int64_t>> table((size_t)t, std::vector<int64_t>((size_t)n));
  std::vector<const int64_t*> rows;
  for (long k = 0; k < t; ++k) {
    termNames.push_back(m.termMatrix.colNames()[(size_t)k].c_str());
    for (long v = 0; v < n; ++v) table[(size_t)k][(size_t)v] = m.termMatrix((unsigned long)v, (unsigned long)k);
    rows.push_back(table[(size_t)k].data());
  }
  KraterObject meta;
  memset(&meta, 0, sizeof meta);
  EXPECT_EQ(KraterMetaData_createTerms(&meta, n, t, names.data(), counts.data(), termNames.data(), rows.data(),
                                       splits.data(), 0, levelPtrs.data()),
            1);
  std::string s = streamed(&meta);
  KraterObject_destroy(&meta);
  return s;
}
}  // namespace

// A model's scoring meta data is made from its terms' own variables: the
// same bytes as from a table of every term by every variable, for factors,
// interactions, squared terms, a categorical response and each coding; and
// 30000 main effects take a few megabytes (the table took 7.2 GB; the
// bound leaves room for an address-checked build's quarantine).
TEST(ModelTerms, ScoringMetaDataFromTheTermsOwnVariables) {
  ModelTerms m;
  strVector vars{"x", "g", "h", "y", "z"}, terms{"x", "g", "x:g", "g:h", "z^2", "h"};
  m.termMatrix = TMatrix<long>(vars.size(), terms.size(), vars, terms);
  m.termMatrix(0, 0) = 1;
  m.termMatrix(1, 1) = 1;
  m.termMatrix(0, 2) = 1, m.termMatrix(1, 2) = 1;
  m.termMatrix(1, 3) = 1, m.termMatrix(2, 3) = 1;
  // An entry is the power of the variable in the term, so z^2 has a single 2 in its column, while
  // x:g has two ones.
  m.termMatrix(4, 4) = 2;
  m.termMatrix(2, 5) = 1;
  factVector two;
  two.push_back(factor("g", {"a", "b", "c"}));
  two.push_back(factor("h", {"u", "v"}));
  m.setFactors(two);
  // The variable y is categorical only through this response. It has a row in the term matrix, but
  // no term uses it.
  m.responses.push_back(factor("y", {"no", "yes"}));
  for (FactorInfo::MatrixCoding coding : {FactorInfo::Indicator, FactorInfo::Reference, FactorInfo::SumToMinusOne}) {
    KraterObject meta;
    memset(&meta, 0, sizeof meta);
    ASSERT_EQ(m.createCModelMetaData(&meta, coding), 1);
    EXPECT_EQ(streamed(&meta), denseMetaData(m, coding)) << (int)coding;
    KraterObject_destroy(&meta);
  }

  const long n = 30000;
  ModelTerms wide;
  strVector names;
  for (long v = 0; v < n; ++v) names.push_back(String(("v" + std::to_string(v)).c_str()));
  // Built directly as a TermMatrix, because a dense table would need 30000 * 30000 entries before
  // the measurement even began.
  wide.termMatrix = TermMatrix(n, n, names, names);
  for (long v = 0; v < n; ++v) wide.termMatrix(v, v) = 1;
  factVector fs;
  // Each thousandth variable is a factor, 30 in all, so both kinds of variable occur.
  for (long v = 0; v < n; v += 1000) fs.push_back(factor(names[(size_t)v].c_str(), {"p", "q"}));
  wide.setFactors(fs);
  // ru_maxrss is a high-water mark, in kilobytes on Linux, that does not fall when memory is
  // freed. The difference is thus how far this one call raised the peak, and the bound is 1 GB.
  struct rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  KraterObject meta;
  memset(&meta, 0, sizeof meta);
  ASSERT_EQ(wide.createCModelMetaData(&meta, FactorInfo::Indicator), 1);
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 1024L * 1024) << "kilobytes more at the peak";
  const KraterObject* termInfo = krater_element(&meta, 1);
  ASSERT_EQ(termInfo->length, n);
  const KraterObject* last = krater_element(termInfo, n - 1);
  // A main effect lists just its own variable, not an entry for each of the 30000.
  ASSERT_EQ(last->length, 1);
  EXPECT_STREQ(((char* const*)last->data)[0], "v29999");
  // Variable 1000 is one of the factors, so its two levels p and q must be found here.
  EXPECT_EQ(krater_element(krater_element(krater_element(&meta, 0), 1000), 0)->length, 2);
  KraterObject_destroy(&meta);
}
