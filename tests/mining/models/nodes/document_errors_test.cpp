// A model document the reader refuses: every scoring node, given it as
// "model.xml" before init, reports at init the reader's own reason beside
// "Invalid fit object" (init clears the messages the document left), and a
// document set after it replaces the reason.
#include "DQKPipeline.h"
#include "node_test_util.h"

#include <gtest/gtest.h>

#include <string>

using namespace nodetest;

namespace {

std::string nested(long depth) {
  std::string d = "<?xml version=\"1.0\"?>\n";
  for (long i = 0; i < depth; ++i) d += i == 0 ? "<KRML>" : "<a>";
  for (long i = depth - 1; i >= 0; --i) d += i == 0 ? "</KRML>" : "</a>";
  return d + "\n";
}

// The node's error messages after init, joined by ";".
std::string errorsAfterInit(const char* factoryName, const std::string& doc, const std::string& then = "") {
  void* made = nullptr;
  factory(factoryName)(&made);
  DQKProc* node = static_cast<DQKProc*>(made);
  DQKMemoryBuf in, out;
  in.setNumRows(10);
  in.setNumColumns(1);
  in.setColumnName(0, "x");
  out.setNumRows(10);
  out.setNumColumns(1);
  set(node, "model.xml", doc);
  if (!then.empty()) set(node, "model.xml", then);
  node->setInputBuf(0, &in);
  node->setOutputBuf(0, &out);
  node->init();
  std::string e;
  for (int i = 0; i < node->getNumMessages(); ++i)
    if (node->getMessageSeverity(i) == 4) e += std::string(node->getMessage(i)) + ";";
  delete node;
  return e;
}

const char* kNodes[] = {"dqk_s_create_DQKProcGLMFit", "dqk_s_create_DQKProcKMeansPredict",
                        "dqk_s_create_DQKProcNeuNetPredict", "dqk_s_create_DQKProcPrinCompPredict",
                        "dqk_s_create_DQKProcCoxRegPredict"};

TEST(DocumentErrors, TheReadersReasonReachesInit) {
  const std::string deep = nested(200000);
  for (const char* n : kNodes)
    EXPECT_EQ(errorsAfterInit(n, deep), "Invalid fit object: the model document nests elements more than 10000 deep;")
        << n;
}

TEST(DocumentErrors, AMalformedDocument) {
  for (const char* n : kNodes) {
    const std::string e = errorsAfterInit(n, "<?xml version=\"1.0\"?>\n<KRML><a></KRML>\n");
    EXPECT_EQ(e.rfind("Invalid fit object: ", 0), 0u) << n << ": " << e;
    EXPECT_GT(e.size(), std::string("Invalid fit object: ;").size()) << n << ": " << e;
  }
}

TEST(DocumentErrors, ANewDocumentForgetsTheOldReason) {
  // The refused document is replaced by one that reads without fault but
  // holds no model: the old reason is gone.
  for (const char* n : kNodes) {
    const std::string e = errorsAfterInit(n, nested(200000), "<?xml version=\"1.0\"?>\n<KRML></KRML>\n");
    EXPECT_EQ(e.find("nests"), std::string::npos) << n << ": " << e;
    EXPECT_EQ(e.rfind("Invalid fit object", 0), 0u) << n << ": " << e;
  }
}

}  // namespace

namespace {

// A fitted linear model of y on x (a GLM scoring node's document), with
// its counts and power to be replaced.
std::string glmDocument(const std::string& devMatrix, const std::string& cells, const std::string& power) {
  return "<?xml version=\"1.0\"?>\n<KRML version=\"3.0\"><XTMetaData><ColumnDefinitions fieldCount=\"2\">"
         "<ColumnInfo name=\"y\" type=\"continuous\" role=\"dependent\"/>"
         "<ColumnInfo name=\"x\" type=\"continuous\" role=\"independent\"/></ColumnDefinitions></XTMetaData>"
         "<GeneralRegressionModel targetVariableName=\"y\" modelType=\"generalLinear\">"
         "<CovariateList><Predictor name=\"x\"/></CovariateList>"
         "<ParameterList><Parameter name=\"(Intercept)\"/><Parameter name=\"x\"/></ParameterList>"
         "<PPMatrix><PPCell value=\"" + power + "\" predictorName=\"x\" variableName=\"x\"/></PPMatrix>"
         "<ParamMatrix><PCell targetCategory=\"y\" parameterName=\"(Intercept)\" beta=\"0.5\" df=\"1\" stdErr=\"0.3\"/>"
         "<PCell targetCategory=\"y\" parameterName=\"x\" beta=\"0.1\" df=\"1\" stdErr=\"0.05\"/></ParamMatrix>"
         "<DevMatrix " + devMatrix + " targetCategory=\"y\">" + cells + "</DevMatrix>"
         "<ModelExtraInfo><Family val=\"Gaussian\"/><Link val=\"Identity: mu\"/><Var val=\"Constant: 1\"/>"
         "</ModelExtraInfo></GeneralRegressionModel></KRML>\n";
}

const char* kCells = "<DevCell source=\"Regression\" df=\"1\" dev=\"0.7\"/><DevCell source=\"Error\" df=\"8\" dev=\"1.6\"/>"
                     "<DevCell source=\"Total\" df=\"9\" dev=\"2.3\"/>";

TEST(DocumentErrors, CountsAndPowersThatLie) {
  const char* glm = "dqk_s_create_DQKProcGLMFit";
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"3\"", kCells, "1")), "");
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"3\"", kCells, "2")), "");
  // a negative count sized the tables as 2^64 - 1 rows
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"-1\"", kCells, "1")),
            "Invalid fit object: invalid count attribute, -1, in DevMatrix element;");
  // a count with no cells to bear it out made that many rows of zeros
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"100000\"", "", "1")),
            "Invalid fit object: Length of row names 0 does not match the matrix dimension 100000;");
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"100000\"", kCells, "1")),
            "Invalid fit object: Length of row names 3 does not match the matrix dimension 100000;");
  // a power is a column product a row: 2^32 + 1 of them filled the memory
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"3\"", kCells, "1001")),
            "Invalid fit object: invalid value attribute, 1001, in PPCell element;");
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"3\"", kCells, "4294967297")),
            "Invalid fit object: invalid value attribute, 4294967297, in PPCell element;");
  EXPECT_EQ(errorsAfterInit(glm, glmDocument("count=\"3\"", kCells, "1000")), "");
}

}  // namespace

// An output definition the node refuses (an unknown kind, a kind that needs
// a variable given none) set the error at once, but init cleared it: the
// node then ran without that output and its column stayed empty, without a
// word.  Now init reports it; "clear.outputs" forgets it.
TEST(DocumentErrors, ARefusedOutputDefinitionReachesInit) {
  const struct {
    const char *type, *variable, *error;
  } cases[] = {
      {"survivalSE", "", "Invalid variable name when defining output information"},
      {"fitted.value", "", "Invalid variable name when defining output information"},
      {"bogus", "x", "invalid output type, bogus, when defining output information"},
  };
  for (const char* n : kNodes)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(n) + " " + c.type);
      for (bool cleared : {false, true}) {
        void* made = nullptr;
        factory(n)(&made);
        DQKProc* node = static_cast<DQKProc*>(made);
        DQKMemoryBuf in, out;
        in.setNumRows(10);
        in.setNumColumns(1);
        in.setColumnName(0, "x");
        out.setNumRows(10);
        out.setNumColumns(1);
        Prop variable("variable");
        variable.text = c.variable;
        Linked type("type", &variable);
        type.text = c.type;
        Linked define("define.output", &type);
        define.num = 0;
        node->setProperty(&define);
        if (cleared) set(node, "clear.outputs", 0.0);
        node->setInputBuf(0, &in);
        node->setOutputBuf(0, &out);
        node->init();
        std::string e;
        for (int i = 0; i < node->getNumMessages(); ++i)
          if (node->getMessageSeverity(i) == 4) e += std::string(node->getMessage(i)) + ";";
        if (cleared)
          EXPECT_EQ(e.find("an output definition was refused"), std::string::npos) << e;
        else
          EXPECT_EQ(e, std::string("an output definition was refused: ") + c.error + ";");
        delete node;
      }
    }
}
