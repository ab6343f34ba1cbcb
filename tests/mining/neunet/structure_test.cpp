// Network structure: builders, connection storage, scaling.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "mining/neunet/neunet.h"

namespace {
std::vector<int> Sources(NeuNet& net, int id) {
  CNeuron* n = net.GetNeuron(id);
  std::vector<int> ids(n->GetNumberOfFeedforwardConnections());
  n->GetFeedforwardConnections(ids.data());
  return ids;
}
}  // namespace

TEST(NeuNetStructure, LayeredNet) {
  NeuNet net;
  int sizes[] = {2, 3, 1};
  ASSERT_TRUE(net.BuildLayeredNet(3, sizes));
  EXPECT_EQ(net.m_nNumInputNeurons, 2);
  EXPECT_EQ(net.m_nNumHiddenNeurons, 3);
  EXPECT_EQ(net.m_nNumOutputNeurons, 1);
  for (int id : {1, 2}) EXPECT_NE(dynamic_cast<CInputNeuron*>(net.GetNeuron(id)), nullptr);
  for (int id : {3, 4, 5}) {
    EXPECT_EQ(dynamic_cast<COutputNeuron*>(net.GetNeuron(id)), nullptr);
    EXPECT_EQ(Sources(net, id), (std::vector<int>{1, 2, 0}));
  }
  EXPECT_NE(dynamic_cast<COutputNeuron*>(net.GetNeuron(6)), nullptr);
  EXPECT_EQ(Sources(net, 6), (std::vector<int>{3, 4, 5, 0}));
  EXPECT_EQ(net.m_nNumWeights, 13);
  EXPECT_EQ(net.GetNumWeights(), 13);
  EXPECT_EQ(net.GetNeuron(7), nullptr);
  EXPECT_EQ(net.GetNeuron(0)->m_nID, 0);
}

TEST(NeuNetStructure, RefusedLayers) {
  NeuNet a;
  int sizes[] = {1, 0};
  EXPECT_FALSE(a.BuildLayeredNet(2, sizes));
  EXPECT_EQ(a.m_nNumInputNeurons, 1);
  NeuNet b;
  EXPECT_FALSE(b.BuildLayeredNet(1, sizes));
  EXPECT_EQ(b.m_nNumNeurons, 0);
}

TEST(NeuNetStructure, FullyConnectedAndElman) {
  NeuNet f;
  ASSERT_TRUE(f.BuildFullyConnectedNet(2, 1, 2));
  EXPECT_EQ(Sources(f, 3), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Sources(f, 4), (std::vector<int>{1, 2, 3, 0}));
  EXPECT_EQ(Sources(f, 5), (std::vector<int>{1, 2, 3, 4, 0}));
  NeuNet e;
  ASSERT_TRUE(e.BuildFullyConnectedElmanNet(1, 2, 1));
  EXPECT_EQ(e.m_nNumWeights, 11);
  EXPECT_EQ(e.GetNumWeights(), 9);
}

TEST(NeuNetStructure, ConnectionArrayGrowsByHalf) {
  NeuNet net;
  CInputNeuron src(1, &net);
  CHiddenNeuron n(2, &net);
  std::vector<int> caps;
  for (int k = 1; k <= 16; k++) {
    n.AddForwardConnection(&src, k, 0.1, 0, 0, 0, 0);
    if (k == 1 || k == 11 || k == 16) caps.push_back(n.m_nConnectionArrayLen);
  }
  EXPECT_EQ(caps, (std::vector<int>{10, 15, 22}));
  std::vector<double> w(16);
  n.GetWeights(w.data());
  for (int k = 0; k < 16; k++) EXPECT_EQ(w[k], k + 1);
  // Removing the first of three leaves the former third in front.
  CHiddenNeuron m(3, &net);
  CInputNeuron a(4, &net), b(5, &net), c(6, &net);
  m.AddForwardConnection(&a);
  m.AddForwardConnection(&b);
  m.AddForwardConnection(&c);
  EXPECT_TRUE(m.RemoveForwardConnection(&a));
  EXPECT_FALSE(m.RemoveForwardConnection(&a));
  EXPECT_EQ(m.m_pConnections[0].from, &c);
  EXPECT_EQ(m.m_nNumConnections, 2);
  EXPECT_FALSE(m.AddForwardConnection(nullptr));
  CHiddenNeuron* bias = static_cast<CHiddenNeuron*>(net.GetNeuron(0));
  EXPECT_FALSE(bias->AddFeedbackConnection(&a, 1.0));
}

TEST(NeuNetStructure, ScaleFactorsWidenNarrowRanges) {
  struct Case { double value, max, min; };
  for (Case c : {Case{5.0, 5.005, 4.995}, Case{0.0, 1e-6, -1e-6}, Case{-5.0, -4.995, -5.005}}) {
    NeuNet net;
    int sizes[] = {1, 1};
    net.BuildLayeredNet(2, sizes);
    double in[3] = {c.value, c.value, c.value}, t[3] = {0, 1, 2};
    double* ins[3] = {&in[0], &in[1], &in[2]};
    double* ts[3] = {&t[0], &t[1], &t[2]};
    net.SetScaleFactors(ins, ts, 3);
    double mx, mn;
    net.GetInputRanges(&mx, &mn);
    EXPECT_NEAR(mx, c.max, 1e-12);
    EXPECT_NEAR(mn, c.min, 1e-12);
  }
}

TEST(NeuNetStructure, ClassificationSquash) {
  for (int outs : {1, 3}) {
    NeuNet net;
    int sizes[] = {2, outs};
    net.BuildLayeredNet(2, sizes);
    net.SetClassification(true);
    COutputNeuron* o = static_cast<COutputNeuron*>(net.GetNeuron(3));
    EXPECT_EQ(o->m_eSquashType, 2);
    EXPECT_EQ(o->m_pSquash, outs == 1 ? &logisticEntropy : &softmax);
  }
}

TEST(NeuNetStructure, CopyIsDeep) {
  NeuNet a;
  int sizes[] = {2, 2, 1};
  a.BuildLayeredNet(3, sizes);
  a.SeedRandom(3);
  a.RandomizeWeights(1.0, FALSE);
  NeuNet b(a);
  std::vector<double> wa(9), wb(9);
  a.GetWeights(wa.data());
  b.GetWeights(wb.data());
  EXPECT_EQ(wa, wb);
  b.RandomizeWeights(1.0, FALSE);
  std::vector<double> wa2(9);
  a.GetWeights(wa2.data());
  EXPECT_EQ(wa, wa2);
  CHiddenNeuron* h = static_cast<CHiddenNeuron*>(b.GetNeuron(3));
  EXPECT_EQ(h->m_pConnections[0].from, b.GetNeuron(1));
  EXPECT_EQ(h->m_pNet, &b);
  EXPECT_EQ(b.m_pGA, nullptr);
}

TEST(NeuNetStructure, QwikNetLayerTable) {
  // Inputs 2, one hidden layer of 2, output 1, plus the flag input -> output.
  int sizes[7] = {2, 2, 0, 0, 0, 0, 1};
  int conn[49] = {};
  conn[6 * 7 + 0] = 1;
  NeuNet net;
  ASSERT_TRUE(net.BuildQwikNetNet(3, sizes, conn));
  EXPECT_EQ(Sources(net, 3), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(Sources(net, 5), (std::vector<int>{3, 4, 0, 1, 2}));
  EXPECT_EQ(net.m_nNumWeights, 6 + 3 + 2);
  EXPECT_FALSE(net.BuildQwikNetNet(1, sizes, conn));
}

TEST(NeuNetStructure, ElmanFeedbackCarriesToTheNextPass) {
  NeuNet net;
  ASSERT_TRUE(net.BuildFullyConnectedElmanNet(1, 1, 1));
  net.SetSquashFunction(1, 0);
  // hidden: from input 1, bias 0; output: from input 0, hidden 1, bias 0.
  double w[5] = {1, 0, 0, 1, 0};
  net.SetWeights(w);
  double in = 1, out;
  net.CalculateOutputs(&in, &out);
  EXPECT_EQ(out, 1.0);
  net.CalculateOutputs(&in, &out);  // the hidden sum now adds its last output
  EXPECT_EQ(out, 2.0);
  net.ClearFeedbackSums();
  net.CalculateOutputs(&in, &out);
  EXPECT_EQ(out, 1.0);
}

TEST(NeuNetStructure, NeuronRanges) {
  NeuNet net;
  int sizes[] = {2, 1};
  net.BuildLayeredNet(2, sizes);
  EXPECT_FALSE(net.SetNeuronRanges(1.0, 1.0));
  EXPECT_TRUE(net.SetNeuronRanges(-0.5, 0.5));
  CInputNeuron* in = static_cast<CInputNeuron*>(net.GetNeuron(2));
  EXPECT_EQ(in->m_dNeuronMin, -0.5);
  EXPECT_EQ(in->m_dNeuronMax, 0.5);
}

namespace {
// GetNeuron's answer by the cursor walk itself: the first neuron in cursor
// order with the id; leaves the cursor where the walk stops.
CNeuron* WalkTo(NeuNet& net, int id) {
  if (id < 0 || id > net.m_nNumNeurons) return nullptr;
  for (node<CNeuron*>* n = net.GetFirstNode(); n; n = net.GetNextNode())
    if (n->data->m_nID == id) return n->data;
  return nullptr;
}

void ExpectSameAsWalk(NeuNet& net, const char* what) {
  for (int id = -2; id <= net.m_nNumNeurons + 2; id++) {
    CNeuron* walked = WalkTo(net, id);
    const int walkList = net.m_nCurList;
    node<CNeuron*>* walkNode = net.m_pCurNode;
    net.GetLastNode();  // move the cursor away first
    CNeuron* found = net.GetNeuron(id);
    EXPECT_EQ(found, walked) << what << " id " << id;
    if (id < 0 || id > net.m_nNumNeurons) continue;  // the cursor is not moved
    EXPECT_EQ(net.m_nCurList, walkList) << what << " id " << id;
    EXPECT_EQ(net.m_pCurNode, walkNode) << what << " id " << id;
  }
}
}  // namespace

// The look-up by id follows every change of the three lists, including the
// appends and removals callers make on the lists directly.
TEST(NeuNetStructure, GetNeuronFollowsTheLists) {
  NeuNet net;
  int sizes[] = {2, 3, 2};
  ASSERT_TRUE(net.BuildLayeredNet(3, sizes));
  ExpectSameAsWalk(net, "built");
  // The walk goes on from the neuron found.
  ASSERT_EQ(net.GetNeuron(2)->m_nID, 2);
  EXPECT_EQ(net.GetNextNode()->data->m_nID, 0);
  EXPECT_EQ(net.GetNextNode()->data->m_nID, 3);
  ASSERT_EQ(net.GetNeuron(4)->m_nID, 4);
  EXPECT_EQ(net.GetPrevNode()->data->m_nID, 3);

  // Appended directly: a second neuron with id 7 in the hidden list comes
  // before the output neuron 7 in cursor order; one with id 1 in the outputs
  // comes after input 1.
  CHiddenNeuron* extra = new CHiddenNeuron(7, &net);
  net.m_HiddenNeurons.Add(extra);
  COutputNeuron* late = new COutputNeuron(1, &net);
  net.m_OutputNeurons.Add(late);
  net.m_nNumNeurons += 2;
  CHiddenNeuron* nine = new CHiddenNeuron(9, &net);
  net.m_HiddenNeurons.Add(nine);
  ExpectSameAsWalk(net, "appended");
  EXPECT_EQ(net.GetNeuron(7), extra);
  EXPECT_EQ(net.GetNeuron(9), nine);

  // Removed directly: the output 7 is found again; removing the input 1
  // leaves the late output 1.
  net.m_HiddenNeurons.Remove(net.m_HiddenNeurons.GetLastNode()->prev);  // the extra 7
  delete extra;
  ExpectSameAsWalk(net, "hidden removed");
  EXPECT_EQ(net.GetNeuron(7)->m_nID, 7);
  EXPECT_NE(dynamic_cast<COutputNeuron*>(net.GetNeuron(7)), nullptr);
  CNeuron* in1 = net.m_InputNeurons.GetFirstNode()->data;
  net.m_InputNeurons.Remove(net.m_InputNeurons.GetFirstNode());
  delete in1;
  ExpectSameAsWalk(net, "input removed");
  EXPECT_EQ(net.GetNeuron(1), late);
  // Emptied and refilled.
  net.m_InputNeurons.Add(new CInputNeuron(1, &net));
  ExpectSameAsWalk(net, "refilled");
}

// Without input neurons the look-up starts at the bias neuron, as the walk
// of the builders does.
TEST(NeuNetStructure, GetNeuronWithoutInputs) {
  NeuNet net;
  net.m_nNumNeurons = 1;
  EXPECT_EQ(net.GetNeuron(0)->m_nID, 0);
  EXPECT_EQ(net.m_nCurList, 1);
  EXPECT_EQ(net.GetNeuron(1), nullptr);
  EXPECT_EQ(net.m_nCurList, 2);
  EXPECT_EQ(net.m_pCurNode, nullptr);
  CNeuron* bias = net.m_HiddenNeurons.GetFirstNode()->data;
  net.m_HiddenNeurons.Remove(net.m_HiddenNeurons.GetFirstNode());
  net.m_OutputNeurons.Add(bias);  // not reached: the walk starts past the hidden list
  EXPECT_EQ(net.GetNeuron(0), nullptr);
  EXPECT_EQ(net.m_nCurList, 1);
}

// A layer of 10^5 neurons builds, writes and reads back in a moment (each
// look-up by id used to walk the neurons before it), and the network read
// back computes what the original computes.
TEST(NeuNetStructure, WideLayerBuildsAndReadsBack) {
  const int width = 100000;
  NeuNet a;
  int sizes[] = {2, width, 2};
  ASSERT_TRUE(a.BuildLayeredNet(3, sizes));
  // weights on a grid of 1/64, which the file's 12 digits carry exactly
  std::vector<double> w(a.GetNumWeights());
  ASSERT_EQ(w.size(), size_t(width * 3 + 2 * (width + 1)));
  for (size_t k = 0; k < w.size(); k++) w[k] = double(int(k * 7919 % 255) - 127) / 64.0;
  a.SetWeights(w.data());
  EXPECT_EQ(a.GetNeuron(width + 4)->m_nID, width + 4);
  std::stringstream s;
  s << a;
  NeuNet b;
  s >> b;
  ASSERT_FALSE(s.fail());
  double in[2] = {0.25, -0.5}, oa[2], ob[2];
  a.CalculateOutputs(in, oa);
  b.CalculateOutputs(in, ob);
  EXPECT_EQ(oa[0], ob[0]);
  EXPECT_EQ(oa[1], ob[1]);
  std::stringstream t;
  t << b;
  // the same text after the date line
  const std::string x = s.str(), y = t.str();
  EXPECT_TRUE(x.substr(x.find("\nm_nNum")) == y.substr(y.find("\nm_nNum")));
}
