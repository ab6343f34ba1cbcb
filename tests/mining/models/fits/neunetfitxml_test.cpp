// The neural-network model document (numbers in it keep 15 significant
// digits, so read-backs are compared to that precision) and the scoring project: a network
// written and read back whole (checked with xmllint), the squash function
// kept through the document, the reader's refusals, documents never taken
// for file names, and an exported project built with cc whose predictions
// match the fit's forward pass.
#include "neunetfit.h"

#include "../dqk_test_util.h"
#include "krater.h"
#include "kratergen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
FactorInfo factor(const char* name, std::initializer_list<String> levels) {
  FactorInfo f;
  f.name = name;
  f.levels = levels;
  return f;
}

// Two continuous inputs x1 (0..10) and x2 (-3..1), a continuous response y (-2..6).
MiningModel regressionModel(const char* x1 = "x1", const char* x2 = "x2", const char* y = "y") {
  MiningModel m;
  strVector names{x1, x2};
  m.termMatrix = TMatrix<long>(2, 2, names, names);
  m.termMatrix(0, 0) = m.termMatrix(1, 1) = 1;
  m.variableStats = TMatrix<double>(2, 4);
  m.variableStats(0, 1) = 10, m.variableStats(1, 0) = -3, m.variableStats(1, 1) = 1;
  m.responses.push_back(factor(y, {}));
  m.responseStats = TMatrix<double>(1, 4);
  m.responseStats(0, 0) = -2, m.responseStats(0, 1) = 6;
  return m;
}

// A fitted 2-3-1 network with distinct training terms on every connection.
void build(NeuNetFit& f, eNodeType squash = 2, const MiningModel& m = regressionModel()) {
  f.squashType = squash;
  f.setModel(m);
  f.init(1, 3, 2);
  int k = 0;
  const NeuronList* lists[2] = {&f.m_HiddenNeurons, &f.m_OutputNeurons};
  for (const NeuronList* l : lists)
    for (node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) {
      CHiddenNeuron* h = static_cast<CHiddenNeuron*>(n->data);
      for (int i = 0; i < h->m_nNumConnections; ++i, ++k) {
        CConnection& c = h->m_pConnections[i];
        c.weight = 0.1 * ((7 * k) % 11 - 5);
        c.learnRate = 0.01 * (k + 1);
        c.momentum = 0.5 + 0.01 * k;
        c.last_dW = -0.001 * k;
      }
    }
}

std::string document(NeuNetFit& f) {
  std::ostringstream os;
  size_t pos = f.getXML(os);
  EXPECT_EQ(pos, os.str().size());
  return os.str();
}

std::string tempName(const char* stem) {
  std::string t = std::string("/tmp/") + stem + "XXXXXX";
  std::vector<char> b(t.begin(), t.end());
  b.push_back(0);
  int fd = mkstemp(b.data());
  if (fd >= 0) close(fd);
  return b.data();
}

bool wellFormed(const std::string& text) {
  std::string name = tempName("neunetdoc");
  std::ofstream(name) << text;
  int rc = std::system(("xmllint --noout " + name + " 2>/dev/null").c_str());
  unlink(name.c_str());
  return rc == 0;
}

std::vector<double> outputs(NeuNetFit& f, std::vector<double> in) {
  std::vector<double> out((size_t)f.m_nNumOutputNeurons);
  f.CalculateOutputs(in.data(), out.data());
  return out;
}

std::string readError(const std::string& text) {
  try {
    NeuNetFit f(text.c_str());
  } catch (const DQKException& e) {
    return e.error ? e.error : "";
  }
  return "";
}

const std::vector<std::vector<double>> kRows = {{2.5, -1}, {9, 0.5}, {0, -3}, {5.5, 0.9}};
}  // namespace

TEST(NeuNetFitDocument, WrittenAndReadBackWhole) {
  NeuNetFit f;
  build(f);
  const std::string doc = document(f);
  EXPECT_TRUE(wellFormed(doc)) << doc;
  EXPECT_NE(doc.find("activationFunction=\"logistic\" targetVariableName=\"y\" modelType=\"regression\">"),
            std::string::npos);
  // Inputs 1 and 2; neurons 3 to 5 with three connections (the bias last), 6 with four.
  EXPECT_NE(doc.find("<NeuralInput id=\"1\">"), std::string::npos);
  EXPECT_NE(doc.find("<NeuralInput id=\"2\">"), std::string::npos);
  std::regex neuronRe("<Neuron id=\"(\\d+)\">\\n((?:\\s*<Con [^\\n]*\\n)*)");
  std::map<int, std::vector<std::string>> froms;
  for (std::sregex_iterator it(doc.begin(), doc.end(), neuronRe), end; it != end; ++it) {
    std::string cons = (*it)[2];
    std::regex fromRe("from=\"(\\d+)\"");
    for (std::sregex_iterator c(cons.begin(), cons.end(), fromRe); c != end; ++c)
      froms[std::stoi((*it)[1])].push_back((*c)[1]);
  }
  ASSERT_EQ(froms.size(), 4u);
  for (int id = 3; id <= 5; ++id) EXPECT_EQ(froms[id], (std::vector<std::string>{"1", "2", "0"})) << id;
  EXPECT_EQ(froms[6], (std::vector<std::string>{"3", "4", "5", "0"}));

  NeuNetFit back(doc.c_str());
  ASSERT_TRUE(back.valid(false));
  EXPECT_EQ(back.trainMethod, 2);
  node<CNeuron*>* a = f.m_InputNeurons.GetFirstNode();
  for (node<CNeuron*>* b = back.m_InputNeurons.GetFirstNode(); a || b; a = a->next, b = b->next) {
    ASSERT_TRUE(a && b);
    const CInputNeuron *x = static_cast<CInputNeuron*>(a->data), *y = static_cast<CInputNeuron*>(b->data);
    EXPECT_EQ(x->m_nID, y->m_nID);
    EXPECT_EQ(x->m_dDataMin, y->m_dDataMin);
    EXPECT_EQ(x->m_dDataMax, y->m_dDataMax);
    EXPECT_EQ(x->m_dNeuronMin, y->m_dNeuronMin);
    EXPECT_EQ(x->m_dNeuronMax, y->m_dNeuronMax);
  }
  const NeuronList* lists[2][2] = {{&f.m_HiddenNeurons, &back.m_HiddenNeurons},
                                   {&f.m_OutputNeurons, &back.m_OutputNeurons}};
  for (auto& pair : lists) {
    ASSERT_EQ(pair[0]->GetCount(), pair[1]->GetCount());
    node<CNeuron*>* p = pair[0]->GetFirstNode();
    for (node<CNeuron*>* q = pair[1]->GetFirstNode(); q; p = p->next, q = q->next) {
      const CHiddenNeuron *x = static_cast<CHiddenNeuron*>(p->data), *y = static_cast<CHiddenNeuron*>(q->data);
      EXPECT_EQ(x->m_nID, y->m_nID);
      ASSERT_EQ(x->m_nNumConnections, y->m_nNumConnections);
      for (int i = 0; i < x->m_nNumConnections; ++i) {
        const CConnection &c = x->m_pConnections[i], &d = y->m_pConnections[i];
        EXPECT_EQ(c.from->m_nID, d.from->m_nID);
        EXPECT_NEAR(c.weight, d.weight, 1e-14 * (1 + std::fabs(c.weight)));
        EXPECT_NEAR(c.learnRate, d.learnRate, 1e-14 * (1 + std::fabs(c.learnRate)));
        EXPECT_NEAR(c.momentum, d.momentum, 1e-14 * (1 + std::fabs(c.momentum)));
        EXPECT_NEAR(c.last_dW, d.last_dW, 1e-14 * (1 + std::fabs(c.last_dW)));
      }
    }
  }
  const COutputNeuron* o = static_cast<COutputNeuron*>(back.m_OutputNeurons.GetFirstNode()->data);
  EXPECT_EQ(o->m_dDataMin, -2);
  EXPECT_EQ(o->m_dDataMax, 6);
  for (const auto& x : kRows) EXPECT_NEAR(outputs(back, x)[0], outputs(f, x)[0], 1e-12);
}

// A hidden layer of 10^5 neurons: built, written and read back in moments
// (the reader and the network looked neurons up by walking the lists), the
// read-back network computing what the fit computes.
TEST(NeuNetFitDocument, WideLayerReadsBack) {
  NeuNetFit f;
  f.setModel(regressionModel());
  f.init(1, 100000, 2);
  ASSERT_EQ(f.m_nNumHiddenNeurons, 100000);
  const std::string doc = document(f);
  NeuNetFit back(doc.c_str());
  ASSERT_TRUE(back.valid(false));
  EXPECT_EQ(back.m_nNumHiddenNeurons, 100000);
  EXPECT_EQ(back.GetNumWeights(), f.GetNumWeights());
  for (const auto& x : kRows) EXPECT_NEAR(outputs(back, x)[0], outputs(f, x)[0], 1e-12);
}

TEST(NeuNetFitDocument, TanhSurvivesCopyAndDocument) {
  NeuNetFit f;
  build(f, 3);
  const std::string doc = document(f);
  EXPECT_NE(doc.find("activationFunction=\"tanh\""), std::string::npos);
  NeuNetFit back(doc.c_str()), copy(f);
  EXPECT_EQ(back.squashType, 3);
  for (const auto& x : kRows) {
    EXPECT_NEAR(outputs(back, x)[0], outputs(f, x)[0], 1e-12);  // 15 digits in the document
    EXPECT_EQ(outputs(copy, x), outputs(f, x));
  }
  // A squash the document has no name for is refused, not written as another.
  f.squashType = 4;
  std::ostringstream os;
  EXPECT_DQK(f.getXML(os), "activation function 4 cannot be written in a model document");
}

TEST(NeuNetFitDocument, ClassificationAndNoHiddenLayer) {
  // A response with levels a, b, c: two outputs, softmax read back as such.
  MiningModel m = regressionModel();
  m.responses[0].levels = strVector{"a", "b", "c"};
  NeuNetFit f;
  f.setModel(m);
  f.init(1, 3, 2);
  const std::string doc = document(f);
  EXPECT_TRUE(wellFormed(doc));
  EXPECT_NE(doc.find("modelType=\"classification\">"), std::string::npos);
  EXPECT_NE(doc.find("<NormDiscrete field=\"y\" value=\"a\"/>"), std::string::npos);
  EXPECT_NE(doc.find("<NormDiscrete field=\"y\" value=\"b\"/>"), std::string::npos);
  EXPECT_EQ(doc.find("<NormDiscrete field=\"y\" value=\"c\""), std::string::npos);
  for (const char* cell : {"source=\"Network\"", "source=\"Error\"", "source=\"Null\""})
    EXPECT_NE(doc.find(cell), std::string::npos) << cell;
  NeuNetFit back(doc.c_str());
  EXPECT_TRUE(back.m_bClassification);
  for (const auto& x : kRows) {
    std::vector<double> a = outputs(back, x), b = outputs(f, x);
    ASSERT_EQ(a.size(), 2u);
    for (size_t k = 0; k < 2; ++k) EXPECT_NEAR(a[k], b[k], 1e-12);
  }
  // A read-back network is ready to train again.
  back.init(2);
  EXPECT_EQ(back.epochCount, 0u);

  // No hidden layer: two empty NeuralLayer elements before the outputs.
  NeuNetFit flat;
  flat.setModel(regressionModel());
  flat.init(0, 3, 2);
  const std::string fd = document(flat);
  EXPECT_NE(fd.find("    <NeuralLayer>\n    </NeuralLayer>\n    <NeuralLayer>\n    </NeuralLayer>\n    <NeuralLayer>\n"
                    "      <Neuron id=\"3\">"),
            std::string::npos)
      << fd;
  NeuNetFit flatBack(fd.c_str());
  EXPECT_EQ(flatBack.m_nNumHiddenNeurons, 0);
  EXPECT_FALSE(flatBack.valid(false));
}

TEST(NeuNetFitDocument, ReaderRefusals) {
  NeuNetFit f;
  build(f);
  const std::string doc = document(f);
  auto edit = [&](const std::string& from, const std::string& to) {
    std::string t = doc;
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  const size_t n6 = doc.find("<Neuron id=\"6\">"), e6 = doc.find("</Neuron>", n6) + 10;
  const std::string neuron6 = doc.substr(doc.rfind('\n', n6) + 1, e6 - doc.rfind('\n', n6) - 1);
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {edit("<Con from=\"1\"", "<Con from=\"4\""), "hidden neuron, 3, references a nonexistant neuron, 4"},
      {edit(neuron6, ""), "output neuron 6 has no connections"},
      // an output id naming a hidden neuron that feeds the output layer: the
      // neuron it was joined with was freed while neuron 6 still read from it
      {edit("<NeuralOutput id=\"6\"", "<NeuralOutput id=\"3\""), "output neuron 3 is also an input of neuron 6"},
      {edit("</NormContinuous>", "<LinearNorm orig=\"1\" norm=\"1\"/></NormContinuous>"),
       "invalid orig and/or norm attributes for NeuralInput id 1"},
      {edit("<NeuralLayer>", "<NeuralLayer><NeuralInputs>"), "unexpected NeuralInputs element"},
      {edit("<LinearNorm orig=\"0\"", "<LinearNorm orig=\"nan\""), "Bad orig value in LinearNorm element"},
      {edit("activationFunction=\"logistic\"", "activationFunction=\"gauss\""),
       "invalid activationFunction gauss specified in the NeuralNetwork element"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.text), c.message);
}

// Damaged documents the reader took: two neurons with one id (a source
// was then taken for the other and the network scored something the
// document does not say), weights and scale values beyond a double (read
// as infinite: every score NA), and ids beyond 32 bits (cut to 32 bits, so
// they named other neurons).
TEST(NeuNetFitDocument, DamagedDocumentsRefused) {
  NeuNetFit f;
  build(f);
  const std::string doc = document(f);
  auto edit = [&](std::string t, const std::string& from, const std::string& to) {
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? t : t.replace(at, from.size(), to);
  };
  auto all = [](std::string t, const std::string& from, const std::string& to) {
    for (size_t at = t.find(from); at != std::string::npos; at = t.find(from, at + to.size())) t.replace(at, from.size(), to);
    return t;
  };
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      // hidden neuron 4 renamed 1, and the output's connection from it
      {all(edit(doc, "<Neuron id=\"4\">", "<Neuron id=\"1\">"), "<Con from=\"4\"", "<Con from=\"1\""),
       "bad neural network. Node 1 appears twice"},
      {all(edit(doc, "<NeuralInput id=\"2\">", "<NeuralInput id=\"1\">"), "<Con from=\"2\"", "<Con from=\"1\""),
       "bad neural network. Node 1 appears twice"},
      {edit(doc, " weight=\"", " weight=\"1e999"), "bad weight attribute for neuron 1 in Con element"},
      {edit(doc, " weight=\"", " weight=\"-inf\" x=\""), "bad weight attribute for neuron 1 in Con element"},
      {edit(doc, " learnRate=\"", " learnRate=\"1e400\" y=\""), "bad learnRate attribute for neuron 1 in Con element"},
      {edit(doc, "<LinearNorm orig=\"0\"", "<LinearNorm orig=\"-1e309\""), "Bad orig value in LinearNorm element"},
      {edit(doc, "norm=\"1\"", "norm=\"inf\""), "bad norm value in LinearNorm element"},
      {edit(doc, "<NeuralInput id=\"1\"", "<NeuralInput id=\"4294967297\""), "invalid NeuralInput id 4294967297"},
      {edit(doc, "<Neuron id=\"3\"", "<Neuron id=\"-4294967293\""), "invalid Neuron id -4294967293"},
      {edit(doc, "<NeuralOutput id=\"6\"", "<NeuralOutput id=\"4294967302\""), "Invalid NeuralOutput id 4294967302"},
  };
  for (const Case& c : cases) EXPECT_EQ(readError(c.text), c.message);
  EXPECT_EQ(readError(doc), "");
}

TEST(NeuNetFitDocument, TextIsNeverAFileName) {
  NeuNetFit f;
  build(f);
  const std::string path = tempName("neunetfile");
  std::ofstream(path) << document(f);
  // A short text naming a file is parsed as a document (and is none).
  EXPECT_NE(readError(path), "");
  NeuNetFit fromFile;
  fromFile.readFile(path.c_str());
  EXPECT_TRUE(fromFile.valid(false));
  EXPECT_NEAR(outputs(fromFile, kRows[0])[0], outputs(f, kRows[0])[0], 1e-12);
  unlink(path.c_str());
}

namespace {
std::string templateDir() {
  char exe[PATH_MAX];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (len <= 0) return "";
  exe[len] = 0;
  std::string root = exe;
  root = root.substr(0, root.rfind('/'));
  root = root.substr(0, root.rfind('/'));
  return root + "/scoring-templates";
}

// Exports the fit into dir, builds the project with cc and runs it on kRows
// (given as input.txt with the columns named x1 and x2); its lines.
std::vector<std::string> projectScores(NeuNetFit& f, const std::string& dir, const char* x1 = "x1",
                                       const char* x2 = "x2") {
  f.generatePredictCSource(String(dir.c_str()), String(templateDir().c_str()), TMatrix<double>());
  TMatrix<double> X(kRows.size(), 2, strVector(), strVector{x1, x2});
  for (size_t r = 0; r < kRows.size(); ++r) X(r, 0) = kRows[r][0], X(r, 1) = kRows[r][1];
  KraterObject input;
  std::memset(&input, 0, sizeof input);
  EXPECT_EQ(KraterDataSet_create_from_dMatrix(&input, X), 1);
  EXPECT_EQ(KraterObject_writeToFile((dir + "/input.txt").c_str(), &input), 1);
  KraterObject_destroy(&input);
  const std::string cmd = std::string("cd '") + dir + "' && cc -o score *.c -lm 2>&1 && ./score";
  FILE* p = popen(cmd.c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string text;
  char buf[512];
  while (p && fgets(buf, sizeof buf, p)) text += buf;
  EXPECT_EQ(p ? pclose(p) : -1, 0) << text;
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
}  // namespace

TEST(NeuNetFitExport, ProjectScoresLikeTheFit) {
  const String templates(templateDir().c_str());
  char dir[] = "/tmp/neunetprojXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const String out(dir);

  NeuNetFit f;
  build(f);
  std::vector<std::string> lines = projectScores(f, dir);
  ASSERT_EQ(lines.size(), kRows.size() + 1);
  EXPECT_EQ(lines[0], "PREDICT.fit");
  for (size_t r = 0; r < kRows.size(); ++r) EXPECT_NEAR(std::stod(lines[r + 1]), outputs(f, kRows[r])[0], 1e-12);
  std::system((std::string("rm -rf ") + dir).c_str());

  // Networks the scoring model cannot compute are refused before writing.
  NeuNetFit tanhNet;
  build(tanhNet, 3);
  EXPECT_DQK(tanhNet.generatePredictCSource(out, templates, TMatrix<double>()),
             "a scoring project needs fully connected layers of logistic units");
  NeuNetFit flat;
  flat.setModel(regressionModel());
  flat.init(0, 3, 2);
  EXPECT_DQK(flat.generatePredictCSource(out, templates, TMatrix<double>()),
             "a scoring project needs a layered network with at least one hidden layer");
  EXPECT_DQK(f.generatePredictCSource(out, String("/nonexistent/templates"), TMatrix<double>()),
             (std::string("cannot access one of directories: ") + dir + ", /nonexistent/templates").c_str());
  EXPECT_DQK(f.generatePredictCSource(String(""), templates, TMatrix<double>()), "Missing directory names");
}

// Names are data in the project, not C identifiers: quotes, backslashes,
// comment marks, C keywords and UTF-8 letters go through the model file and
// the project scores as the fit does.  A name the model file cannot hold
// (white space, or empty) is refused before anything is written: the new
// directory is not left behind, and an existing one keeps what it had.
TEST(NeuNetFitExport, NamesInTheProject) {
  const char* const sets[][3] = {{"a\"b\\c", "caf\xC3\xA9", "y\"'"}, {"int", "*/x/*", "return"}};
  for (const auto& names : sets) {
    char dir[] = "/tmp/neunetnamesXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    NeuNetFit f;
    build(f, 2, regressionModel(names[0], names[1], names[2]));
    std::vector<std::string> lines = projectScores(f, dir, names[0], names[1]);
    ASSERT_EQ(lines.size(), kRows.size() + 1) << names[0];
    EXPECT_EQ(lines[0], "PREDICT.fit");
    for (size_t r = 0; r < kRows.size(); ++r)
      EXPECT_NEAR(std::stod(lines[r + 1]), outputs(f, kRows[r])[0], 1e-12) << names[0];
    std::system((std::string("rm -rf ") + dir).c_str());
  }
  const String templates(templateDir().c_str());
  char base[] = "/tmp/neunetnamesXXXXXX";
  ASSERT_NE(mkdtemp(base), nullptr);
  const std::string fresh = std::string(base) + "/new", kept = std::string(base) + "/kept";
  ASSERT_EQ(mkdir(kept.c_str(), 0755), 0);
  std::ofstream(kept + "/model.txt") << "before\n";
  for (const char* bad : {"a b", "t\tu", "p\nq"}) {
    NeuNetFit f;
    build(f, 2, regressionModel(bad));
    const std::string shown = std::regex_replace(std::regex_replace(bad, std::regex("\t"), "\\t"),
                                                 std::regex("\n"), "\\n");
    const std::string message = "cannot export a scoring project: the name or level \"" + shown +
                                "\" is empty or holds white space, which the project's model file cannot store";
    EXPECT_DQK(f.generatePredictCSource(String(fresh.c_str()), templates, TMatrix<double>()), message.c_str());
    EXPECT_NE(access(fresh.c_str(), F_OK), 0) << bad;
    EXPECT_DQK(f.generatePredictCSource(String(kept.c_str()), templates, TMatrix<double>()), message.c_str());
    std::string listing;
    std::unique_ptr<FILE, int (*)(FILE*)> ls(popen(("ls -A '" + kept + "'").c_str(), "r"), pclose);
    for (char buf[256]; ls && fgets(buf, sizeof buf, ls.get());) listing += buf;
    EXPECT_EQ(listing, "model.txt\n") << bad;
    std::ifstream in(kept + "/model.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "before\n");
  }
  std::system((std::string("rm -rf ") + base).c_str());
}
