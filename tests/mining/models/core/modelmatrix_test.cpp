// The filtered column view and the design matrix built through it, over a
// real kit buffer.  Codings are checked against patsy's dmatrix (black box):
// Treatment(reference='c') for coding 3, Sum for coding 2, 0 + C(f) for
// coding 1, and C(f, Poly), whose linear and quadratic columns for three
// levels are (-1, 0, 1)/sqrt(2) and (1, -2, 1)/sqrt(6), for coding 4.
#include "DQKBuf.h"
#include "DQKProc.h"
#include "dqkfilterbufreader.h"
#include "modelmatrix.h"

#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A buffer with columns x (number), f (factor), g (factor), z (number),
// filled with the given rows and ready for one reader.
struct Rig {
  DQKMemoryBuf buf;
  DQKProc w, r;
  struct Row {
    double x;
    const char* f;
    const char* g;
    double z;
  };
  explicit Rig(const std::vector<Row>& rows) {
    const char* names[] = {"x", "f", "g", "z"};
    long types[] = {DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::FACTOR, DQKBuf::DOUBLE};
    buf.setNumRows(64);
    buf.setNumColumns(4);
    for (int i = 0; i < 4; ++i) {
      buf.setColumnType(i, types[i]);
      buf.setColumnName(i, names[i]);
    }
    w.setOutputBuf(0, &buf);
    r.setInputBuf(0, &buf);
    buf.init();
    w.init();
    r.init();
    DQKBufWriter* wr = w.getOutputBufWriter(0);
    wr->setRequestRows((long)rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      wr->setDouble((long)i, 0, rows[i].x);
      wr->setString((long)i, 1, rows[i].f);
      wr->setString((long)i, 2, rows[i].g);
      wr->setDouble((long)i, 3, rows[i].z);
    }
    wr->releaseRows((long)rows.size());
    reader()->setRequestRows((long)rows.size());
  }
  DQKBufReader* reader() { return r.getInputBufReader(0); }
};

FactorInfo factor(const char* name, std::initializer_list<String> levels, FactorInfo::MatrixCoding c) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  f.coding = c;
  return f;
}

// Terms over the variables (rows), one column per term given as entries.
ModelTerms terms(const strVector& vars, const std::vector<std::vector<long>>& cols, bool intercept) {
  ModelTerms t;
  t.intercept = intercept;
  if (cols.empty()) return t;  // no terms: no variables either
  strVector tn;
  for (size_t j = 0; j < cols.size(); ++j) tn.push_back(String(("t" + std::to_string(j)).c_str()));
  t.termMatrix = TMatrix<long>(vars.size(), cols.size(), vars, tn);
  for (size_t j = 0; j < cols.size(); ++j)
    for (size_t i = 0; i < vars.size(); ++i) t.termMatrix(i, j) = cols[j][i];
  t.intercept = intercept;
  return t;
}

// A copy of the terms carries the default coding: set the model's own, as
// the nodes do.
void recode(ModelMatrix& m, const ModelTerms& t) {
  for (size_t i = 0; i < t.factors.size(); ++i) m.terms.factors[i].coding = t.factors[i].coding;
}

std::vector<std::string> names(const ModelMatrix& m) {
  std::vector<std::string> v;
  for (const String& s : m.colNames()) v.push_back(s.c_str());
  return v;
}

const std::vector<Rig::Row> kRows = {
    {1, "a", "u", 0}, {2, "b", "v", 0}, {3, "c", "u", 0}, {4, "b", "v", 0}, {5, "a", "u", 0}};
}  // namespace

TEST(FilterReader, DropsRowsWithAnyNonFiniteVariable) {
  Rig g({{1, "a", "u", 10}, {NaN, "b", "u", 20}, {3, "c", "u", Inf}, {4, "a", "u", -Inf}, {5, nullptr, "u", 50},
         {6, "b", "u", 60}});
  DQKNaNExclude v(g.reader());
  EXPECT_EQ(v.rowsReady(), 6u);
  // b, a given: the view keeps the buffer's column order.
  EXPECT_EQ(v.addVariables(strVector{String("z"), String("x"), String("nosuch")}), 2);
  EXPECT_EQ(v.variables[0], "x");
  EXPECT_EQ(v.variables[1], "z");
  double out[6];
  // f is read but is no filter variable; rows 1, 2, 3 drop for x and z.
  ASSERT_EQ(v.getDoubleArray(String("x"), out), 3);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[1], 5);
  EXPECT_EQ(out[2], 6);
  EXPECT_EQ(v.excludedCount, 3);
  EXPECT_EQ(v.excludedRows, (Index{1, 2, 3}));
  // Later reads use the excluded list (block reads between them).
  ASSERT_EQ(v.getDoubleArray(3, out), 3);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[2], 60);
  char* levels[6];
  ASSERT_EQ(v.getCharArray(String("f"), levels), 3);
  EXPECT_STREQ(levels[0], "a");
  EXPECT_EQ(levels[1], nullptr);  // NA level of a row that x and z keep
  EXPECT_STREQ(levels[2], "b");
  EXPECT_DQK(v.getCharArray(0, levels), "data in column number 0 is not categorical");
  EXPECT_DQK(v.getDoubleArray(String("nosuch"), out), "variable nosuch is not in the buffer");
  EXPECT_DQK(v.getDoubleArray(0, nullptr), "invalid data pointer");

  // Sampling: all usable rows in order when asking for more than the chunk;
  // otherwise at most n distinct usable rows, the same for the same seed.
  EXPECT_EQ(v.createSampleIndex(0, 7), 0);
  EXPECT_EQ(v.createSampleIndex(10, 7), 3);
  EXPECT_EQ(v.sampleRows, (Index{0, 4, 5}));
  long k = v.createSampleIndex(2, 42);
  EXPECT_EQ(k, 2);
  Index first = v.sampleRows;
  EXPECT_EQ(v.createSampleIndex(2, 42), 2);
  EXPECT_EQ(v.sampleRows, first);
  for (unsigned long r : first) EXPECT_TRUE(r == 0 || r == 4 || r == 5);
  EXPECT_NE(first[0], first[1]);
  ASSERT_EQ(v.getDoubleArray(0, out), 2);  // sample reads
  // A view without variables keeps every row.
  DQKNaNExclude all(g.reader());
  EXPECT_EQ(all.getDoubleArray(3, out), 6);
  DQKNaNExclude none(nullptr);
  EXPECT_EQ(none.rowsReady(), 0u);
  EXPECT_DQK(none.addVariable(String("x")), "Invalid DQKBufReader");
}

// Views alive at once each keep their own copy of the filter columns (the
// thread's kept block goes to one of them), and a view made after them
// reads the rows of its own chunk; the values are those of the buffer.
TEST(FilterReader, ViewsAtOnceAndAfterEachOther) {
  Rig g({{1, "a", "u", 10}, {NaN, "b", "u", 20}, {3, "c", "u", 30}, {4, "a", "u", Inf}});
  Rig h({{-1, "a", "u", 5}, {-2, "b", "u", 6}});
  double out[4];
  {
    DQKNaNExclude first(g.reader()), second(h.reader());
    first.setVariables(strVector{String("x"), String("z")});
    second.setVariables(strVector{String("x"), String("z")});
    ASSERT_EQ(first.getDoubleArray(String("z"), out), 2);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 30);
    ASSERT_EQ(second.getDoubleArray(String("x"), out), 2);
    EXPECT_EQ(out[0], -1);
    EXPECT_EQ(out[1], -2);
    ASSERT_EQ(first.getDoubleArray(String("x"), out), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 3);
    ASSERT_EQ(second.getDoubleArray(String("z"), out), 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
  }
  DQKNaNExclude later(h.reader());
  later.setVariables(strVector{String("z")});
  ASSERT_EQ(later.getDoubleArray(String("z"), out), 2);
  EXPECT_EQ(out[1], 6);
  ASSERT_EQ(later.getDoubleArray(String("x"), out), 2);  // not a filter column: read from the buffer
  EXPECT_EQ(out[0], -1);
}

TEST(ModelMatrix, CodingsMatchPatsy) {
  struct Case {
    FactorInfo::MatrixCoding coding;
    bool intercept;
    std::vector<std::string> columns;
    std::vector<std::vector<double>> rows;  // per data row a..c pattern a b c b a
  } cases[] = {
      {FactorInfo::Reference, true, {"(Intercept)", "f(a)", "f(b)"},
       {{1, 1, 0}, {1, 0, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}}},
      {FactorInfo::SumToMinusOne, true, {"(Intercept)", "f(a)", "f(b)"},
       {{1, 1, 0}, {1, 0, 1}, {1, -1, -1}, {1, 0, 1}, {1, 1, 0}}},
      {FactorInfo::Indicator, false, {"f(a)", "f(b)", "f(c)"},
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}},
      {FactorInfo::OrthogonalPolynomial, false, {"f(linear)", "f(quad)"},
       {{-1 / std::sqrt(2.0), 1 / std::sqrt(6.0)},
        {0, -2 / std::sqrt(6.0)},
        {1 / std::sqrt(2.0), 1 / std::sqrt(6.0)},
        {0, -2 / std::sqrt(6.0)},
        {-1 / std::sqrt(2.0), 1 / std::sqrt(6.0)}}},
  };
  for (const Case& c : cases) {
    Rig g(kRows);
    ModelTerms t = terms(strVector{String("f")}, {{1}}, c.intercept);
    t.factors.push_back(factor("f", {"a", "b", "c"}, c.coding));
    ModelMatrix m(t);
    recode(m, t);
    m.init(g.buf);
    EXPECT_EQ(m.designColumns, (long)c.columns.size());
    DQKNaNExclude v(g.reader());
    v.setVariables(strVector{String("f")});
    ASSERT_EQ(m.construct(v), 5u);
    EXPECT_EQ(names(m), c.columns);
    for (unsigned long i = 0; i < 5; ++i)
      for (unsigned long j = 0; j < c.columns.size(); ++j) {
        // Poly columns: equal up to sign of each column.
        double want = c.rows[i][j], got = m(i, j);
        if (c.coding == FactorInfo::OrthogonalPolynomial) {
          want = std::fabs(want);
          got = std::fabs(got);
        }
        EXPECT_NEAR(got, want, 1e-12) << i << "," << j << " coding " << (int)c.coding;
      }
  }
}

TEST(ModelMatrix, InteractionsSquaresAndTermColumns) {
  Rig g(kRows);
  // Terms: x, f, x:f, x:x.
  ModelTerms t = terms(strVector{String("x"), String("f")}, {{1, 0}, {0, 1}, {1, 1}, {2, 0}}, true);
  t.factors.push_back(factor("f", {"a", "b", "c"}, FactorInfo::Reference));
  ModelMatrix m(t);
  recode(m, t);
  m.init(g.buf);
  EXPECT_EQ(m.designColumns, 1 + 1 + 2 + 2 + 1);
  DQKNaNExclude v(g.reader());
  ASSERT_EQ(m.construct(v), 5u);
  EXPECT_EQ(names(m), (std::vector<std::string>{"(Intercept)", "x", "f(a)", "f(b)", "x:f(a)", "x:f(b)", "x:x"}));
  EXPECT_EQ(m.termColumns, (Index{1, 2, 4, 6, 7}));
  const double x[] = {1, 2, 3, 4, 5};
  const char* f = "abcba";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m(i, 4), f[i] == 'a' ? x[i] : 0.0);
    EXPECT_EQ(m(i, 5), f[i] == 'b' ? x[i] : 0.0);
    EXPECT_EQ(m(i, 6), x[i] * x[i]);
  }
  // Centring subtracts one value per design column.
  TMatrix<double> centre(7, 1);
  centre.set(0.0);
  centre(1, 0) = 3.0;
  m.center(centre);
  EXPECT_EQ(m(0, 1), -2.0);
  EXPECT_EQ(m(4, 1), 2.0);
  EXPECT_DQK(m.center(TMatrix<double>(3, 1)), "center vector has length 3 but expected 7");
}

TEST(ModelMatrix, UnknownLevels) {
  Rig g({{1, "a", "u", 0}, {2, "zz", "w", 0}, {3, "b", "w", 0}, {4, "c", "u", 0}});
  ModelTerms t = terms(strVector{String("f"), String("g")}, {{1, 0}, {0, 1}}, false);
  t.factors.push_back(factor("f", {"a", "b", "c"}, FactorInfo::Indicator));
  t.factors.push_back(factor("g", {"u", "v"}, FactorInfo::Indicator));
  {
    ModelMatrix m(t);
    recode(m, t);
    EXPECT_DQK(m.init(g.buf), "data buffer has 4 categories for variable f but the model object has 3");
  }
  ModelMatrix m(t);
  recode(m, t);
  m.strictLevels = false;
  m.init(g.buf);
  DQKNaNExclude v(g.reader());
  ASSERT_EQ(m.construct(v), 4u);
  // Row 1 (zz and w) and row 2 (w) are unknown; each listed once.
  EXPECT_EQ(m.unknownLevelRows, (Index{1, 2}));
  for (unsigned long j = 0; j < 5; ++j) EXPECT_EQ(m(1, j), 0.0);
  EXPECT_EQ(m(2, 1), 1.0);  // f(b) still coded
  // A substitute level codes the unknown rows as that level; one that is
  // no level counts as none; an empty one fails even when not strict.
  char v_level[] = "v", bogus[] = "q", empty[] = "";
  ModelMatrix::UnknownLevelMap map{{2, v_level}, {1, bogus}};
  m.unknownLevelMap = &map;
  DQKNaNExclude v2(g.reader());
  ASSERT_EQ(m.construct(v2), 4u);
  EXPECT_EQ(m(1, 4), 1.0);
  EXPECT_EQ(m(2, 4), 1.0);
  EXPECT_EQ(m.unknownLevelRows, (Index{1}));
  map[2] = empty;
  DQKNaNExclude v3(g.reader());
  EXPECT_DQK(m.construct(v3), "model object categorical variable g does not have level w");
}

TEST(ModelMatrix, BufferChecks) {
  Rig g(kRows);
  struct Case {
    ModelTerms t;
    const char* message;
  };
  {
    ModelTerms t = terms(strVector{String("f"), String("q1"), String("q2")}, {{1, 0, 0}}, true);
    ModelMatrix m(t);
    recode(m, t);
    EXPECT_DQK(m.init(g.buf), "data buffer has variable f marked as categorical and the model object does not");
  }
  {
    ModelTerms t = terms(strVector{String("x")}, {{1}}, true);
    t.factors.push_back(factor("x", {"a"}, FactorInfo::Reference));
    ModelMatrix m(t);
    recode(m, t);
    EXPECT_DQK(m.init(g.buf), "data buffer has variable x marked as a continuous but the model object does not");
  }
  {
    ModelTerms t = terms(strVector{String("x"), String("q1"), String("q2")}, {{1, 0, 0}}, true);
    ModelMatrix m(t);
    recode(m, t);
    EXPECT_DQK(m.init(g.buf), "variable(s) specified in the model are not in the data buffer: q1, q2");
  }
  {
    // Intercept only: one column, the rows the reader delivers.
    ModelTerms t = terms(strVector{String("x")}, {}, true);
    ModelMatrix m(t);
    recode(m, t);
    m.init(g.buf);
    DQKNaNExclude v(g.reader());
    v.setVariables(strVector{String("x")});
    EXPECT_EQ(m.construct(v), 5u);
    EXPECT_EQ(names(m), (std::vector<std::string>{"(Intercept)"}));
  }
  {
    // A single-level factor has no columns under reference coding.
    ModelTerms t = terms(strVector{String("g")}, {{1}}, true);
    t.factors.push_back(factor("g", {"u"}, FactorInfo::Reference));
    ModelMatrix m(t);
    recode(m, t);
    m.strictLevels = false;
    m.init(g.buf);
    DQKNaNExclude v(g.reader());
    EXPECT_DQK(m.construct(v), "Bad range [1,0]");
  }
  {
    ModelTerms t = terms(strVector{String("f")}, {{2}}, false);
    t.factors.push_back(factor("f", {"a", "b", "c"}, FactorInfo::Reference));
    ModelMatrix m(t);
    recode(m, t);
    m.init(g.buf);
    DQKNaNExclude v(g.reader());
    EXPECT_DQK(m.construct(v), "order > 1 for categorical variables (nested effect) is not implemented yet");
  }
}

// An interaction of two factors of 10^6 levels each expands into 10^12
// design columns, 40 TB for one row: init refuses it with the sizes, before
// any chunk's design is made (the first chunk's allocation failed, or
// memory lent by the system had the process killed as it was written).
TEST(ModelMatrix, InteractionsBeyondMemoryAreRefusedAtInit) {
  Rig g(kRows);
  ModelTerms t = terms(strVector{String("f"), String("g")}, {{1, 1}}, false);
  strVector many;
  for (int i = 0; i < 1000000; ++i) many.push_back(String(("l" + std::to_string(i)).c_str()));
  FactorInfo f = factor("f", {}, FactorInfo::Indicator), h = factor("g", {}, FactorInfo::Indicator);
  f.levels = many;
  f.levels[0] = "a", f.levels[1] = "b", f.levels[2] = "c";
  h.levels = many;
  h.levels[0] = "u", h.levels[1] = "v";
  t.factors.push_back(f);
  t.factors.push_back(h);
  ModelMatrix m(t);
  recode(m, t);
  try {
    m.init(g.buf);
    ADD_FAILURE() << "init took " << m.designColumns << " design columns";
  } catch (const DQKException& e) {
    const std::string what = e.error;
    EXPECT_EQ(what.rfind("the model's terms expand into 1000000000000 design columns: 1 rows of them need 4e+04 GB, ", 0),
              0u)
        << what;
  }
}
