/*
 * neunetfitexport.cpp — the standalone scoring project of a neural-network
 * fit.  The scoring model computes a layered network with at least one
 * hidden layer, equally sized hidden layers, logistic hidden units and
 * logistic (regression) or softmax (classification) outputs, with inputs
 * scaled onto (-1, 1) or taken as they are; any other network is refused
 * before anything is written.
 */
#include "neunetfit.h"

#include "dqkexception.h"
#include "krater.h"
#include "kratergen.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
// Frees the scoring objects however the export ends.
struct Objects {
  KraterObject meta, model;
  Objects() {
    // The destructor runs even when a create call failed or was never reached, so both objects
    // start as zero bytes and KraterObject_destroy is not handed indeterminate memory.
    std::memset(&meta, 0, sizeof meta);
    std::memset(&model, 0, sizeof model);
  }
  ~Objects() {
    // The model was created with a pointer to the meta data, so it goes first.
    KraterObject_destroy(&model);
    KraterObject_destroy(&meta);
  }
};

// A neuron of a layered network: `fanIn` sources of ids first..first+fanIn-1
// in order, then the bias.
bool layeredFrom(const CHiddenNeuron* n, int first, int fanIn) {
  // The order of the sources counts as much as their set, because the weights are later handed
  // over by position. With fanIn 3 and first 1 the neuron needs exactly four connections, from ids
  // 1, 2, 3 and 0.
  if (n->m_nNumConnections != fanIn + 1) return false;
  for (int i = 0; i < fanIn; ++i)
    if (!n->m_pConnections[i].from || n->m_pConnections[i].from->m_nID != first + i) return false;
  return n->m_pConnections[fanIn].from && n->m_pConnections[fanIn].from->m_nID == 0;
}
}  // namespace

void NeuNetFit::generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>&) {
  if (outputDir.empty() || templateDir.empty()) DQK_ThrowException("Missing directory names");
  if (responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  const int nIn = m_nNumInputNeurons, nOut = m_nNumOutputNeurons;
  // The hidden list begins with the bias. An empty list gives -1 here, which leaves L at 0 and is
  // refused with the other networks that have no hidden layer.
  const int hiddenCount = m_HiddenNeurons.GetCount() - 1;  // the bias is not counted
  ::node<CNeuron*>* lastHidden = m_HiddenNeurons.GetLastNode();
  // Hidden layers are numbered from 1, so the layer number of the last hidden neuron is their
  // count.
  const int L = hiddenCount > 0 && lastHidden ? lastHidden->data->GetLayer() : 0;
  if (nIn < 1 || nOut < 1 || L < 1)
    DQK_ThrowException("a scoring project needs a layered network with at least one hidden layer");
  const int h = hiddenCount / L;
  // The division truncates: 7 neurons in 2 layers give h = 3, and 3 * 2 != 7 refuses them.
  if (h < 1 || h * L != hiddenCount)
    DQK_ThrowException("a scoring project needs hidden layers of equal size");
  const bool classification = !responses[0].levels.empty();
  if (classification != (m_bClassification != 0))
    DQK_ThrowException("the network does not match its response for a scoring project");

  // The network must be exactly what the scoring model computes.
  std::vector<int64_t> numeric((size_t)nIn);
  // One (min, max) pair per input at 2k and 2k + 1, then a last pair at 2 * nIn for the output.
  std::vector<double> range(2 * (size_t)(nIn + 1), 0.0);
  int k = 0;
  for (::node<CNeuron*>* n = m_InputNeurons.GetFirstNode(); n; n = n->next, ++k) {
    assert(n->data && "iNeuron");
    const CInputNeuron* in = static_cast<const CInputNeuron*>(n->data);
    if (in->m_nID != k + 1) DQK_ThrowException("a scoring project needs a layered network with at least one hidden layer");
    // An input without auto-scaling counts as the identity, 0..1 onto 0..1. The flag below is 0
    // for a neuron range of (0, 1) and 1 for (-1, 1).
    const double nMin = in->m_bAutoScale ? in->m_dNeuronMin : 0, nMax = in->m_bAutoScale ? in->m_dNeuronMax : 1;
    const double dMin = in->m_bAutoScale ? in->m_dDataMin : 0, dMax = in->m_bAutoScale ? in->m_dDataMax : 1;
    numeric[(size_t)k] = nMin == 0 && nMax == 1 ? 0 : 1;
    if (numeric[(size_t)k] && !(nMin == -1 && nMax == 1))
      DQK_ThrowException("a scoring project scales inputs onto (-1, 1) or (0, 1) only");
    // Written as a negation so that a NaN bound is refused too, along with empty and reversed
    // ranges.
    if (!(dMin < dMax)) DQK_ThrowException("data range of (%d,%d) is invalid", (int)dMin, (int)dMax);
    range[2 * (size_t)k] = dMin, range[2 * (size_t)k + 1] = dMax;
  }
  // `first` and `fanIn` describe the layer that feeds the current one. With 3 inputs and two
  // layers of 2, ids 4 and 5 must read from 1..3; then first becomes 1 + 3 = 4 and fanIn 2, so ids
  // 6 and 7 read from 4 and 5. `first` has to advance by the old fanIn before fanIn changes.
  int layer = 0, first = 1, fanIn = nIn, inLayer = 0;
  for (::node<CNeuron*>* n = m_HiddenNeurons.GetFirstNode()->next; n; n = n->next) {
    assert(n->data && "hNeuron");
    const CHiddenNeuron* hn = static_cast<const CHiddenNeuron*>(n->data);
    if (inLayer == h) ++layer, first += fanIn, fanIn = h, inLayer = 0;
    if (hn->m_eSquashType != 2 || hn->m_nID != nIn + layer * h + inLayer + 1 || !layeredFrom(hn, first, fanIn))
      DQK_ThrowException("a scoring project needs fully connected layers of logistic units");
    ++inLayer;
  }
  // The first id of the last hidden layer, 3 + 1 * 2 + 1 = 6 in the example above.
  first = nIn + (L - 1) * h + 1;
  for (::node<CNeuron*>* n = m_OutputNeurons.GetFirstNode(); n; n = n->next) {
    assert(n->data && "oNeuron");
    const COutputNeuron* o = static_cast<const COutputNeuron*>(n->data);
    const bool squashOk = classification ? (o->m_eSquashType == 5 || o->m_eSquashType == 6) : o->m_eSquashType == 2;
    if (!squashOk || !layeredFrom(o, first, h))
      DQK_ThrowException("a scoring project needs fully connected layers of logistic units");
  }
  if (!classification) {
    const COutputNeuron* o = static_cast<const COutputNeuron*>(m_OutputNeurons.GetFirstNode()->data);
    range[2 * (size_t)nIn] = o->m_bAutoScale ? o->m_dDataMin : 0;
    range[2 * (size_t)nIn + 1] = o->m_bAutoScale ? o->m_dDataMax : 1;
  } else {
    range[2 * (size_t)nIn] = 0, range[2 * (size_t)nIn + 1] = 1;
  }

  // Each neuron has one weight more than its sources, for the bias. Three inputs, two hidden
  // layers of 2 and one output need 4 * 2 + 3 * 2 * 1 + 3 * 1 = 17 weights.
  std::vector<double> weights((size_t)((nIn + 1) * h + (h + 1) * h * (L - 1) + (h + 1) * nOut));
  // GetWeights is given no length, so the count must agree before it fills the buffer.
  if ((int)weights.size() != GetNumWeights()) DQK_ThrowException("a scoring project needs a layered network");
  GetWeights(weights.data());
  const double* inputWeights = weights.data();
  const double* hiddenWeights = L > 1 ? inputWeights + (nIn + 1) * h : nullptr;
  const double* outputWeights = inputWeights + (nIn + 1) * h + (h + 1) * h * (L - 1);

  std::vector<std::string> levelText;
  std::vector<const char*> levels;
  const FactorInfo& resp = responses[0];
  if (classification) {
    if (resp.name.empty()) DQK_ThrowException("Bad categorical variable name");
    // The network has one output fewer than there are classes: two outputs stand for three levels.
    if ((int)resp.levels.size() < nOut + 1)
      DQK_ThrowException("the dependent variable has %d class levels, but the neural network expects %d",
                         (int)resp.levels.size(), nOut + 1);
    for (int j = 0; j <= nOut; ++j) levelText.emplace_back(resp.levels[(size_t)j].c_str());
    // The pointers are taken after levelText has stopped growing; a reallocation would move the
    // strings and leave earlier pointers dangling.
    for (const std::string& s : levelText) levels.push_back(s.c_str());
  }

  CGenerator gen(outputDir.c_str(), templateDir.c_str());
  if (!gen.isValid())
    DQK_ThrowException("cannot access one of directories: %s, %s", outputDir.c_str(), templateDir.c_str());
  // Declared after the buffers and level strings, so it is destroyed before the data its model was
  // created from.
  Objects o;
  if (createCModelMetaData(&o.meta, FactorInfo::Indicator) != 1)
    DQK_ThrowException("failed to create the scoring meta data");
  if (KraterNeuralNetworkModel_create(&o.model, &o.meta, nIn, nOut, L, h, classification ? 1 : 0, numeric.data(),
                                      range.data(), inputWeights, hiddenWeights, outputWeights,
                                      classification ? levels.data() : nullptr) != 1)
    DQK_ThrowException("failed to create the scoring model");
  // The failure text goes through "%s" so that a percent sign in it, as in a path, is not read as
  // a format.
  if (!gen.writeModelAndC(&o.model, "NeuralNetwork"))
    DQK_ThrowException("%s", gen.failure());
}
