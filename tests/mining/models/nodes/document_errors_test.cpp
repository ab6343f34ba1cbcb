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
