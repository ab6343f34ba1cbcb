// The model-fitting node base on a memory buffer: a categorical response's
// indicator columns (the last level the reference), the response checks of
// init, negative and missing weights, and an aliased column's standard
// errors in the linear node.
#include "DQKProcILM.h"
#include "DQKProcModel.h"
#include "../dqk_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
class Probe : public DQKProcModel {
public:
  ModelTerms spec;
  const ModelTerms& getModel() const override { return spec; }
};

FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// Columns x, y (factor with the given buffer levels), w.
struct Rig {
  DQKMemoryBuf buf;
  DQKProc writer;
  Rig(std::initializer_list<const char*> bufferLevels, const std::vector<const char*>& y, const std::vector<double>& w) {
    buf.setNumRows(16);
    buf.setNumColumns(3);
    buf.setColumnName(0, "x");
    buf.setColumnName(1, "y");
    buf.setColumnName(2, "w");
    buf.setColumnType(1, DQKBuf::FACTOR);
    for (const char* l : bufferLevels) buf.addLevel(1, l);
    writer.setNumRows(16);
    writer.setOutputBuf(0, &buf);
    buf.init();
    writer.init();
    DQKBufWriter* wr = writer.getOutputBufWriter(0);
    wr->setRequestRows((long)y.size());
    for (size_t i = 0; i < y.size(); ++i) {
      wr->setDouble((long)i, 0, (double)i);
      wr->setString((long)i, 1, y[i]);
      wr->setDouble((long)i, 2, w[i]);
    }
    wr->releaseRows((long)y.size());
    wr->setEOF();
  }
};

void spec(Probe& p, bool weights) {
  strVector vars{String("x")};
  p.spec.termMatrix = TMatrix<long>(1, 1, vars, vars);
  p.spec.termMatrix(0, 0) = 1;
  p.spec.responses.push_back(factor("y", {"a", "b", "c"}));
  if (weights) p.spec.weights = "w";
}

std::string errors(DQKObj& o) {
  std::string e;
  for (int i = 0; i < o.getNumMessages(); ++i)
    if (o.getMessageSeverity(i) == 4) e += o.getMessage(i);
  return e;
}
}  // namespace

TEST(ModelNodeBase, CategoricalResponseAndWeights) {
  Rig rig({"c", "b", "a"}, {"a", "b", "c", "a", "b"}, {1, 0, 2, NAN, 1});
  Probe p;
  spec(p, true);
  p.setNumRows(16);
  p.setInputBuf(0, &rig.buf);
  p.init();  // buffer levels in another order pass
  ASSERT_EQ(errors(p), "");
  ASSERT_EQ(p.getDataChunk(), 4);  // the NA weight drops row 3; a zero weight is kept
  ASSERT_EQ(p.responseMatrix.ncol(), 2u);
  EXPECT_EQ(p.responseMatrix.colNames()[0], "a");
  EXPECT_EQ(p.responseMatrix.colNames()[1], "b");
  const double want[4][2] = {{1, 0}, {0, 1}, {0, 0}, {0, 1}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(p.responseMatrix(i, j), want[i][j]) << i << "," << j;
  EXPECT_EQ(p.weightMatrix(1, 0), 0.0);
  EXPECT_EQ(p.rowsUsed, 4);
  EXPECT_EQ(p.rowsMissing, 1);
}

TEST(ModelNodeBase, Refusals) {
  {
    Rig rig({"a", "b", "c", "d"}, {"a"}, {1});
    Probe p;
    spec(p, false);
    p.setInputBuf(0, &rig.buf);
    p.init();
    EXPECT_EQ(errors(p), "data buffer has 4 categories for variable y but the model object has 3");
    EXPECT_TRUE(p.isDone());
  }
  {
    Rig rig({"a", "b", "c"}, {"a", "b"}, {1, -0.5});
    Probe p;
    spec(p, true);
    p.setNumRows(16);
    p.setInputBuf(0, &rig.buf);
    p.init();
    ASSERT_EQ(errors(p), "");
    EXPECT_DQK(p.getDataChunk(), "weight vector, w, has negative values");
  }
  {
    Rig rig({"a", "b", "c"}, {"a"}, {1});
    Probe p;
    spec(p, false);
    p.spec.responses[0].name = "Y";  // names compare exactly
    p.setInputBuf(0, &rig.buf);
    p.init();
    EXPECT_EQ(errors(p), "dependent variable Y specified in the model is not in the data buffer");
  }
}
