// Network text files and C export.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mining/neunet/neunet.h"

namespace {
// Weights on a grid of 1/64 carry exactly within the file's 12 digits.
void GridWeights(NeuNet& net, long seed) {
  setNeuNetSeed(seed);
  std::vector<double> w(net.GetNumWeights());
  // A draw of 0 gives -2 and a draw of 200 gives 1.125. Sixty-fourths need at most six decimals,
  // which is why the tests can compare weights read back with exact equality.
  for (double& v : w) v = (getrandom(0, 255) - 128) / 64.0;
  net.SetWeights(w.data());
}
// Gives every input its own range, -2.5 to 4 for the first and -3.5 to 5 for the second, so that
// mixed-up inputs would change the outputs.
void Scale(NeuNet& net) {
  int k = 0;
  for (node<CNeuron*>* n = net.m_InputNeurons.GetFirstNode(); n; n = n->next, k++) {
    CInputNeuron* in = static_cast<CInputNeuron*>(n->data);
    in->m_bAutoScale = 1;
    in->m_dDataMin = -2.5 - k;
    in->m_dDataMax = 4.0 + k;
  }
}
// The inputs are taken by value: callers can pass a braced list, and CalculateOutputs gets a
// private buffer.
std::vector<double> Outputs(NeuNet& net, std::vector<double> in) {
  std::vector<double> out(net.m_nNumOutputNeurons);
  net.CalculateOutputs(in.data(), out.data());
  return out;
}
std::vector<double> Weights(NeuNet& net) {
  std::vector<double> w(net.GetNumWeights());
  net.GetWeights(w.data());
  return w;
}
}  // namespace

TEST(NeuNetFiles, WriteThenReadRoundTrip) {
  // Two topologies times four squash types make eight networks.
  for (int full = 0; full <= 1; full++)
    for (int type = 1; type <= 4; type++) {
      NeuNet a;
      if (full) a.BuildFullyConnectedNet(2, 2, 2);
      else {
        int sizes[] = {2, 3, 1};
        a.BuildLayeredNet(3, sizes);
      }
      a.SetSquashFunction(type, 0);
      // Comes after the build, since the number of weights is asked of the finished network. The
      // squash type doubles as the seed.
      GridWeights(a, type);
      Scale(a);
      std::stringstream s;
      s << a;
      NeuNet b;
      s >> b;
      ASSERT_FALSE(s.fail()) << s.str();
      EXPECT_EQ(b.m_nNumNeurons, a.m_nNumNeurons);
      EXPECT_EQ(Weights(b), Weights(a));
      // Neuron ids start at 1, inputs first.
      for (int id = 1; id <= a.m_nNumNeurons; id++)
        EXPECT_EQ(b.GetNeuron(id)->m_eSquashType, a.GetNeuron(id)->m_eSquashType);
      double amx[2], amn[2], bmx[2], bmn[2];
      a.GetInputRanges(amx, amn);
      b.GetInputRanges(bmx, bmn);
      // One maximum and one minimum, taken from different inputs, are compared.
      EXPECT_EQ(amx[1], bmx[1]);
      EXPECT_EQ(amn[0], bmn[0]);
      EXPECT_EQ(Outputs(b, {0.7, -1.2}), Outputs(a, {0.7, -1.2}));
    }
}

TEST(NeuNetFiles, OlderLayersFile) {
  // 2 inputs, 2 hidden, 1 output; tanh hidden, linear output; weights in
  // the order of the format: each neuron's weights from the layer below, then its bias.
  std::istringstream s(
      "[layers] 3 [layersizes] 2 2 1 [layertypes] 2 3\n"
      "[Weights] 0.5 -0.25 0.125 1 2 3 0.75 -0.5 0.25\n");
  NeuNet net;
  s >> net;
  ASSERT_FALSE(s.fail());
  EXPECT_EQ(net.m_nNumNeurons, 5);
  // Ids run through the layers: 1 and 2 are inputs, 3 and 4 hidden, 5 the output. The type numbers
  // in this format are not squash types: 2 is read as squash type 3 and 3 as squash type 1.
  EXPECT_EQ(net.GetNeuron(3)->m_eSquashType, 3);
  EXPECT_EQ(net.GetNeuron(5)->m_eSquashType, 1);
  EXPECT_EQ(Weights(net), (std::vector<double>{0.5, -0.25, 0.125, 1, 2, 3, 0.75, -0.5, 0.25}));
  const double x0 = 0.2, x1 = -0.4;
  // The same network worked out directly: the sums are 0.1 + 0.1 + 0.125 = 0.325 for neuron 3 and
  // 0.2 - 0.8 + 3 = 2.4 for neuron 4.
  const double h3 = std::tanh(0.5 * x0 - 0.25 * x1 + 0.125), h4 = std::tanh(x0 + 2 * x1 + 3);
  EXPECT_NEAR(Outputs(net, {x0, x1})[0], 0.75 * h3 - 0.5 * h4 + 0.25, 1e-15);
  // Without layer types, a number after the sizes is the first weight.
  std::istringstream t("[layers] 2 [layersizes] 1 1 0.5 -2\n");
  NeuNet u;
  t >> u;
  ASSERT_FALSE(t.fail());
  EXPECT_EQ(Weights(u), (std::vector<double>{0.5, -2}));
  // With no types in the file, the neuron has squash type 2.
  EXPECT_EQ(u.GetNeuron(2)->m_eSquashType, 2);
}

TEST(NeuNetFiles, BrokenFilesFailTheStream) {
  NeuNet a;
  int sizes[] = {2, 2, 1};
  a.BuildLayeredNet(3, sizes);
  GridWeights(a, 3);
  std::stringstream s;
  s << a;
  const std::string text = s.str();
  std::string noComma = text;
  const size_t c = noComma.find(" , ");
  noComma.replace(c, 3, " ");
  // The search resumes at c, where the first separator now is a single space, and so finds the
  // next one.
  noComma.replace(noComma.find(" , ", c), 3, " ");
  std::string badScale = text;
  badScale.replace(badScale.find("AutoScale= Off"), 14, "AutoScale= Maybe");
  // In order: a file cut in half, two commas missing, an unknown switch word, a header with no
  // inputs, and a 1-1 network given one weight where it needs two, its input weight and its bias.
  const std::string cases[] = {text.substr(0, text.size() / 2), noComma, badScale,
                               "QwikNet V2.18 Network File\nm_nNumInputNeurons= 0\n",
                               "[layers] 2 [layersizes] 1 1 [Weights] 0.5\n"};
  for (const std::string& t : cases) {
    std::istringstream in(t);
    NeuNet b;
    in >> b;
    EXPECT_TRUE(in.fail()) << t;
  }
  // Neither format: the stream and its position stay as they were.
  std::istringstream other("something else\n");
  NeuNet b;
  other >> b;
  EXPECT_FALSE(other.fail());
  // tellg gives -1 on a failed stream, so 0 confirms both the state and the position.
  EXPECT_EQ(other.tellg(), 0);
  EXPECT_EQ(b.m_nNumNeurons, 0);
}

namespace {
// A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
// Compile the exported file with a driver that evaluates it on given inputs.
std::vector<double> RunExport(const std::string& dir, const std::string& c, int nIn, int nOut,
                              const std::vector<std::vector<double>>& inputs) {
  // The driver includes the exported source directly, reads nIn numbers at a time, prints nOut
  // results for them and ends when the input runs out.
  std::ofstream d(dir + "/driver.c");
  d << "#include <stdio.h>\n#include \"" << c << "\"\nint main(void){double in[" << nIn << "],out[" << nOut
    << "];int i;while(1){for(i=0;i<" << nIn << ";i++)if(scanf(\"%lf\",&in[i])!=1)return 0;"
    << "eval_net(in,out);for(i=0;i<" << nOut << ";i++)printf(\"%.17g\\n\",out[i]);}}\n";
  d.close();
  std::ofstream data(dir + "/in.txt");
  // 17 digits hand the program exactly the doubles the library was given.
  data.precision(17);
  for (auto& r : inputs)
    for (double v : r) data << v << "\n";
  // Both files must be closed, and so flushed, before the shell command reads them.
  data.close();
  const std::string cmd = "gcc -std=c99 -o " + dir + "/driver " + dir + "/driver.c -lm && " + dir +
                          "/driver < " + dir + "/in.txt > " + dir + "/out.txt";
  // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the result may be short, which the caller's size check catches.
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream o(dir + "/out.txt");
  std::vector<double> r;
  for (double v; o >> v;) r.push_back(v);
  return r;
}
}  // namespace

TEST(NeuNetExport, TablesOfASmallNet) {
  // mkdtemp replaces the X's in place, so the name must be a writable array.
  char dir[] = "/tmp/neunetXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  NeuNet net;
  int sizes[] = {2, 1, 1};
  net.BuildLayeredNet(3, sizes);
  std::string path = std::string(dir) + "/net.c";
  ASSERT_TRUE(net.WriteNetAsCCode(path.data()));
  const std::string c = Slurp(path);
  EXPECT_NE(c.find("** Structure:         2/1/1\n"), std::string::npos);
  // Two input weights and a bias for the hidden neuron, one weight and a bias for the output: 3 +
  // 2 = 5.
  EXPECT_NE(c.find("#define NUM_WEIGHTS  5\n"), std::string::npos);
  EXPECT_NE(c.find("static const double Weights[NUM_WEIGHTS] = {\n 0, 0, 0, 0, 0\n };\n"), std::string::npos);
  // Source ids of the weights, neuron by neuron: 1, 2 and bias for neuron 3, then 3 and bias for
  // neuron 4. Id 0 stands for the bias.
  EXPECT_NE(c.find("static const int WtIndexes[NUM_WEIGHTS] = {\n 1, 2, 0, 3, 0\n };\n"), std::string::npos);
  // Indexed by neuron id with slot 0 for the bias, so four neurons give five entries; the inputs
  // have no weights.
  EXPECT_NE(c.find("static const int NumInputWts[NUMNEURONS] = {\n 0, 0, 0, 3, 2\n };\n"), std::string::npos);
  EXPECT_NE(c.find("static const double R_MIN[INPUTS+OUTPUTS] = {\n 0, 0, 0, \n };\n"), std::string::npos);
  EXPECT_NE(c.find("static const pddfunc squash[HIDDEN+OUTPUTS] = {\n sigmoid, sigmoid,\n };\n"), std::string::npos);
  // A path that cannot be written is reported and leaves nothing behind.
  std::string bad = std::string(dir) + "/missing/net.c";
  EXPECT_FALSE(net.WriteNetAsCCode(bad.data()));
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(NeuNetExport, CompiledNetworksMatchTheLibrary) {
  char dir[] = "/tmp/neunetXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case { int layered, type, cls, outs; };
  // Fields are layered or fully connected, squash type, classification, number of outputs.
  const Case cases[] = {{1, 1, 0, 1}, {1, 2, 0, 2}, {1, 3, 0, 1}, {1, 4, 0, 1}, {0, 3, 0, 2},
                        {1, 3, 1, 1}, {1, 2, 1, 3}, {1, 4, 1, 4}, {0, 4, 1, 1}};
  for (const Case& k : cases) {
    NeuNet net;
    if (k.layered) {
      int sizes[] = {3, 7, k.outs};
      net.BuildLayeredNet(3, sizes);
    } else {
      net.BuildFullyConnectedNet(3, 4, k.outs);
    }
    net.SetSquashFunction(k.type, 0);
    if (k.cls) net.SetClassification(true);
    net.SeedRandom(40 + k.type);
    net.RandomizeWeights(1.5, FALSE);
    Scale(net);
    // Output ranges are set on networks that neither classify nor have squash type 1. The first
    // output gets -3 to 7, the second -2 to 7.
    if (!k.cls && k.type != 1) {
      int j = 0;
      for (node<CNeuron*>* n = net.m_OutputNeurons.GetFirstNode(); n; n = n->next, j++) {
        COutputNeuron* o = static_cast<COutputNeuron*>(n->data);
        o->m_bAutoScale = 1;
        o->m_dDataMin = -3.0 + j;
        o->m_dDataMax = 7.0;
      }
    }
    std::vector<std::vector<double>> inputs;
    std::vector<double> expect;
    for (int p = 0; p < 20; p++) {
      inputs.push_back({frandom() * 8 - 3, frandom() * 8 - 3, frandom() * 8 - 3});
      // Flattened pattern by pattern, in the order the driver prints its results.
      for (double v : Outputs(net, inputs.back())) expect.push_back(v);
    }
    std::string path = std::string(dir) + "/net.c";
    ASSERT_TRUE(net.WriteNetAsCCode(path.data()));
    std::vector<double> got = RunExport(dir, "net.c", 3, k.outs, inputs);
    ASSERT_EQ(got.size(), expect.size());
    // The tolerance is absolute up to magnitude 1 and relative above it: an expected 5 allows
    // 5e-10.
    for (size_t i = 0; i < got.size(); i++)
      EXPECT_NEAR(got[i], expect[i], 1e-10 * std::max(1.0, std::fabs(expect[i])))
          << "type " << k.type << " cls " << k.cls << " outs " << k.outs;
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(NeuNetExport, ReadTypesBeyondTheTable) {
  // An output read with squash type 7 has no C form: the export refuses.
  NeuNet net;
  int sizes[] = {1, 1};
  net.BuildLayeredNet(2, sizes);
  std::stringstream s;
  s << net;
  std::string t = s.str();
  t.replace(t.find("Nonlinearity= 2"), 15, "Nonlinearity= 7");
  std::istringstream in(t);
  NeuNet b;
  in >> b;
  char dir[] = "/tmp/neunetXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string path = std::string(dir) + "/x.c";
  // Type and function pointer are set by hand, so the export meets this state whatever the reader
  // made of the 7.
  b.GetNeuron(2)->m_eSquashType = 7;
  static_cast<CHiddenNeuron*>(b.GetNeuron(2))->m_pSquash = nullptr;
  EXPECT_FALSE(b.WriteNetAsCCode(path.data()));
  std::system((std::string("rm -rf ") + dir).c_str());
}
