// The incremental GLM node through its factory over a backing-file buffer
// (one pass per iteration): binomial-logit and Poisson-log fits against
// statsmodels' GLM (black box, scale 1); at least two passes whatever
// "max.iterations" says; a plain buffer refused at the first rewind; the
// document's five extra items.
#include "DQKBackingFileBuf.h"
#include "DQKPipeline.h"
#include "glmfit.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace nodetest;

namespace {
const double kX[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const double kBinary[] = {0, 0, 1, 0, 1, 1, 0, 1, 1, 1};
const double kCounts[] = {1, 0, 2, 3, 2, 4, 5, 4, 7, 8};

std::string spec(const char* modelType) {
  return std::string("<?xml version=\"1.0\"?>\n<KRML><XTMetaData><ColumnDefinitions>"
                     "<ColumnInfo name=\"y\" role=\"dependent\"/><ColumnInfo name=\"x\" role=\"independent\"/>"
                     "</ColumnDefinitions></XTMetaData><GeneralRegressionModel targetVariableName=\"y\" modelType=\"") +
         modelType + "\"><CovariateList><Predictor name=\"x\"/></CovariateList></GeneralRegressionModel></KRML>\n";
}

struct Fit {
  std::string path, doc, error;
  std::vector<std::string> messages;
  long iterations = 0;
  Fit(const double* y, const std::string& model, double maxIterations, bool plain = false) {
    path = "/tmp/dqk_iglm_" + std::to_string(getpid()) + "_" + std::to_string(rand());
    {
      std::ofstream f(path, std::ios::binary);
      for (int i = 0; i < 10; ++i)
        for (double v : {kX[i], y[i]}) {
          uint64_t b;
          std::memcpy(&b, &v, 8);
          for (int k = 0; k < 8; ++k) f.put((char)(b >> (56 - 8 * k)));
        }
    }
    DQKBackingFileBuf file;
    DQKMemoryBuf memory;
    DQKBuf* buf = plain ? (DQKBuf*)&memory : (DQKBuf*)&file;
    buf->setNumRows(8);
    buf->setNumColumns(2);
    buf->setColumnName(0, "x");
    buf->setColumnName(1, "y");
    file.setBackingFileName(path.c_str());
    file.setBackingFileTotalRows(10);
    struct Feeder : DQKProc {
      const double* y;
      void execute() override {
        long n = executeRequestRows();
        if (n < 0) return;
        n = std::min(n, 10L - (long)getRowsDone());
        DQKBufWriter* w = getOutputBufWriter(0);
        for (long i = 0; i < n; ++i) {
          w->setDouble(i, 0, kX[getRowsDone() + i]);
          w->setDouble(i, 1, y[getRowsDone() + i]);
        }
        executeReleaseRows(n);
        if (getRowsDone() >= 10) {
          setDone(1);
          w->setEOF();
        }
      }
    } feeder;
    feeder.y = y;
    feeder.setNumRows(8);
    void* made = nullptr;
    factory("dqk_s_create_DQKProcIGLM")(&made);
    DQKProc* node = static_cast<DQKProc*>(made);
    set(node, "num.rows", 4.0);  // chunks of 4, 4 and 2
    set(node, "epsilon", 1e-10);
    set(node, "max.iterations", maxIterations);
    set(node, "model.krml", model);
    node->setInputBuf(0, buf);
    DQKPipeline pipe;
    pipe.addBuf(buf);
    if (plain) {
      feeder.setOutputBuf(0, buf);
      pipe.addProc(&feeder);
    }
    pipe.addProc(node);
    pipe.init();
    pipe.execute(100000);
    for (int i = 0; i < node->getNumMessages(); ++i) messages.push_back(node->getMessage(i));
    error = node->getError() ? node->getError() : "";
    Prop it("iterations");
    node->getProperty(&it);
    iterations = (long)it.num;
    doc = getText(node, "fitted.model.pmml");
    delete node;
    unlink(path.c_str());
  }
};
}  // namespace

TEST(IGLMNode, BinomialAndPoissonMatchStatsmodels) {
  struct Case {
    const double* y;
    const char* type;
    double b0, b1, se0, se1;
  } cases[] = {
      {kBinary, "multinomialLogistic", -2.2902826572627815, 0.5278601914963839, 1.799206023907042, 0.337711681294626},
      {kCounts, "loglinear", -0.25974766121072146, 0.23913099387149667, 0.5123083890163929, 0.06631133553871893},
  };
  for (const Case& c : cases) {
    Fit f(c.y, spec(c.type), 25);
    ASSERT_EQ(f.error, "");
    ASSERT_FALSE(f.doc.empty());
    GLMFit fit(f.doc.c_str());
    EXPECT_NEAR(fit.coefficients(0, 0), c.b0, 1e-7) << c.type;
    EXPECT_NEAR(fit.coefficients(1, 0), c.b1, 1e-7) << c.type;
    // The weights of the last pass are those of the previous coefficients,
    // so the standard errors trail the converged ones slightly.
    EXPECT_NEAR(fit.standardErrors(0, 0) / c.se0, 1, 2e-5) << c.type;
    EXPECT_NEAR(fit.standardErrors(1, 0) / c.se1, 1, 2e-5) << c.type;
    EXPECT_NE(f.doc.find("<Iterations val="), std::string::npos);
    EXPECT_NE(f.doc.find("<Mean val=\"\"/>"), std::string::npos);
    bool closing = false;
    for (const auto& m : f.messages) closing = closing || m.find("converge") != std::string::npos;
    EXPECT_TRUE(closing);
  }
  // statsmodels: deviance 3.8446756651895795 (Poisson).
  Fit p(kCounts, spec("loglinear"), 25);
  EXPECT_NE(p.doc.find("source=\"Error\" df=\"8\" dev=\"3.84467566518"), std::string::npos) << p.doc;
}

TEST(IGLMNode, TwoPassesAtLeastAndPlainBufferRefused) {
  Fit one(kBinary, spec("multinomialLogistic"), 1);
  EXPECT_EQ(one.iterations, 2);
  bool warned = false;
  for (const auto& m : one.messages) warned = warned || m.find("exceeded maximum number of iterations 2") == 0;
  EXPECT_TRUE(warned);
  Fit plain(kBinary, spec("multinomialLogistic"), 25, true);
  EXPECT_NE(plain.error.find("DQKBufReader::setChunkPosition attempted to set chunk position backwards to"),
            std::string::npos)
      << plain.error;
}
