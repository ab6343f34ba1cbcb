/*
 * neunetfit.cpp — the neural-network fit: building and rebuilding layered
 * networks for a mining model, and training them by chunks or in memory.
 *
 * Neuron ids run from 1 in layer order (inputs, hidden layers, outputs);
 * the bias neuron (hidden, id 0, linear) stands first in the hidden list
 * and is the last incoming connection of every layered neuron.  The first
 * epoch gathers the response means and the null deviance; later epochs
 * reuse them.  Rebuilt neurons keep their source's squash function, so a
 * copy computes what the original computes.
 */
#include "neunetfit.h"

#include "DQKObj.h"
#include "dqkexception.h"

#include <climits>
#include <cmath>
#include <exception>
#include <unistd.h>
#include <unordered_set>

namespace {
// The position is the numeric training method that the switch and range tests below use: 0 and 1
// update after each chunk, 2 to 7 at the end of an epoch, 8 to 10 need all rows in memory.
// Reordering the names breaks that link.
const char* const kMethodNames[11] = {"online", "online_fast", "batch", "batch_fast", "rprop", "quick_prop",
                                      "delta_bar_delta", "conjugate_gradient", "vmetric", "powell",
                                      "evolutionary"};
const char* const kMethodAltNames[11] = {"online", "online fast", "batch", "batch fast", "rprop", "quick prop",
                                         "delta bar delta", "conjugate gradient", "vmetric", "powell",
                                         "evolutionary"};

// Widens a range narrower than 1e-6 step by step until it is not.
void widen(double& min, double& max) {
  // A constant 5 becomes 4.995 to 5.005 in one pass; 0 and 0 become -1e-6 and 1e-6, since scaling
  // zero would go nowhere. A NaN bound ends the loop at once and stays NaN.
  while (std::fabs(max - min) < 1e-6) {
    max = max > 0 ? max * 1.001 : max < 0 ? max * 0.999 : 1e-6;
    min = min > 0 ? min * 0.999 : min < 0 ? min * 1.001 : -1e-6;
  }
}

// The incoming connections of a neuron as plain records.
struct Incoming {
  // Id of the source neuron, or -1 for a connection without one; construct looks it up among the
  // rebuilt neurons.
  int from;
  double weight, learnRate, momentum, lastChange, prevDerivative, derivative;
};

// Input neurons are not CHiddenNeuron, so the cast fails and they yield an empty list. Sources are
// kept as ids, not pointers, because a copy must link to its own neurons.
std::vector<Incoming> incomingOf(const CNeuron* n) {
  std::vector<Incoming> list;
  const CHiddenNeuron* h = dynamic_cast<const CHiddenNeuron*>(n);
  if (!h) return list;
  for (int i = 0; i < h->m_nNumConnections; ++i) {
    const CConnection& c = h->m_pConnections[i];
    list.push_back({c.from ? c.from->m_nID : -1, c.weight, c.learnRate, c.momentum, c.last_dW, c.prev_dEdW, c.dEdW});
  }
  return list;
}
}  // namespace

// Returns null outside 0 to 10, so callers must check before using the text.
const char* NeuNetFit::methodName(eTrainMethod m) { return m >= 0 && m <= 10 ? kMethodNames[m] : nullptr; }
const char* NeuNetFit::methodAltName(eTrainMethod m) { return m >= 0 && m <= 10 ? kMethodAltNames[m] : nullptr; }

NeuNetFit::NeuNetFit()
    : rowCount(0),
      trainMethod(0),
      squashType(2),
      epochCount(0),
      nullDeviance(0),
      accuracy(0),
      relativeChange(0),
      score(0),
      seed(-1),
      hiddenLayers(0),
      nodesPerLayer(0) {}

// Delegating to the default constructor first gives the assignment an empty, initialised network
// to erase.
NeuNetFit::NeuNetFit(const NeuNetFit& other) : NeuNetFit() { *this = other; }

// Only document text is parsed: a text never names a file to open.
NeuNetFit::NeuNetFit(const char* text) : NeuNetFit() {
  // A null text leaves the empty fit of the default constructor and raises nothing.
  if (!text) return;
  NeuNetFitHandler handler(*this);
  ModelParseXMLString(handler, text);
}

void NeuNetFit::readFile(const char* path) {
  if (!path || !*path) DQK_ThrowException("Missing file name");
  NeuNetFitHandler handler(*this);
  ModelParseXMLFile(handler, path);
}

NeuNetFit::~NeuNetFit() { NeuNetFit::erase(false); }

// Deep copy: the neurons are rebuilt, not shared. Assigning a fit to itself must return early,
// because erase would delete the very neurons about to be copied.
NeuNetFit& NeuNetFit::operator=(const NeuNetFit& other) {
  if (this == &other) return *this;
  erase(false);
  // Has to precede the field copies below: construct calls erase(true), which zeroes the epoch
  // count, deviance, scores and gradient cache.
  construct(other.m_InputNeurons, other.m_HiddenNeurons, other.m_OutputNeurons);
  MiningModel::operator=(other);
  trainMethod = other.trainMethod;
  squashType = other.squashType;
  epochCount = other.epochCount;
  nullDeviance = other.nullDeviance;
  accuracy = other.accuracy;
  relativeChange = other.relativeChange;
  seed = other.seed;
  responseMeans = other.responseMeans;
  rowCount = other.rowCount;
  // Replaces the flag that construct inferred from the output ranges with the source's own.
  m_bClassification = other.m_bClassification;
  score = other.score;
  m_dEpochError = other.m_dEpochError;
  m_nNumCorrect = other.m_nNumCorrect;
  m_dWeightLimit = other.m_dWeightLimit;
  m_dInputNoise = other.m_dInputNoise;
  m_dWeightDecay = other.m_dWeightDecay;
  m_dRpropIncrease = other.m_dRpropIncrease;
  m_dRpropDecrease = other.m_dRpropDecrease;
  m_dRpropMaxStep = other.m_dRpropMaxStep;
  m_dRpropMinStep = other.m_dRpropMinStep;
  m_dQuickpropMu = other.m_dQuickpropMu;
  m_dDbdKappa = other.m_dDbdKappa;
  m_dDbdPhi = other.m_dDbdPhi;
  m_dDbdTheta = other.m_dDbdTheta;
  gradientCache = other.gradientCache;
  return *this;
}

// The fit owns its neurons. The lists hold plain pointers, so each neuron is deleted here before
// its list is cleared.
void NeuNetFit::deleteNetwork() {
  NeuronList* lists[3] = {&m_InputNeurons, &m_HiddenNeurons, &m_OutputNeurons};
  for (NeuronList* l : lists) {
    for (::node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) {
      assert(n->data && "neuron");
      // Just the neuron goes here; the list node lives until Clear, so n->next can still be read.
      delete n->data;
    }
    l->Clear();
  }
  m_pCurNode = nullptr;
  // construct counts up from these values, so a leftover count would make the rebuilt network look
  // larger than it is.
  m_nNumNeurons = m_nNumWeights = m_nNumInputNeurons = m_nNumOutputNeurons = m_nNumHiddenNeurons = 0;
}

// With keep set, the variables, responses, model name and response means survive, which lets init
// and construct rebuild a network for the same description. The network and its training state go
// either way; trainMethod and squashType are left alone.
void NeuNetFit::erase(bool keep) {
  if (!keep) {
    MiningModel::erase(false);
    responseMeans = TMatrix<double>();
    modelName = String();
  }
  deleteNetwork();
  epochCount = 0;
  accuracy = 0;
  nullDeviance = 0;
  m_dEpochError = 0;
  relativeChange = 0;
  rowCount = 0;
  m_nNumCorrect = 0;
  score = 0;
  gradientCache.clear();
}

bool NeuNetFit::valid(bool descriptionOnly) const {
  if (!MiningModel::valid(descriptionOnly)) return false;
  if (descriptionOnly) return true;
  // The bias neuron alone makes the hidden list non-empty, and construct leaves it out of
  // m_nNumHiddenNeurons, so the counter is what asks for a real hidden neuron.
  return m_InputNeurons.GetCount() > 0 && m_HiddenNeurons.GetCount() > 0 && m_OutputNeurons.GetCount() > 0 &&
         m_nNumNeurons != 0 && m_nNumWeights != 0 && m_nNumInputNeurons != 0 && m_nNumOutputNeurons != 0 &&
         m_nNumHiddenNeurons != 0;
}

// Takes over the description and leaves the network as it is. The model name comes from the first
// response: one called "yield" gives "yield: ()", an unnamed one gives "()".
void NeuNetFit::setModel(const MiningModel& model) {
  MiningModel::operator=(model);
  if (responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  String name;
  if (!responses[0].name.empty()) {
    name += responses[0].name;
    name += ": ";
  }
  name += "()";
  modelName = name;
}

bool NeuNetFit::categoricalResponse() const { return !responses.empty() && !responses[0].levels.empty(); }

// Input neurons the description asks for: one per level of a categorical
// variable, one per continuous variable.
unsigned long NeuNetFit::inputCount() const {
  // A factor of 3 levels and two continuous variables need 3 + 1 + 1 = 5 inputs. Factors take all
  // of their levels here, unlike responses, which drop one.
  unsigned long n = 0;
  for (const String& v : termMatrix.rowNames())
    n += isFactor(v) ? (unsigned long)const_cast<NeuNetFit*>(this)->factorInfo(v).levels.size() : 1;
  return n;
}

// The width of a target row: the levels less one of a categorical first
// response, else one per response.
unsigned long NeuNetFit::targetWidth() const {
  // A first response of 3 levels gives 2 columns; the share of the level left out is what the
  // others leave of 1, as finishNullDeviance uses it.
  if (categoricalResponse()) return (unsigned long)responses[0].levels.size() - 1;
  unsigned long n = 0;
  for (const FactorInfo& r : responses) n += r.levels.empty() ? 1 : (unsigned long)r.levels.size() - 1;
  return n;
}

// Builds a new network from the description, with random weights, and then sets the scaling neuron
// by neuron. The description must already be in place, because the layer sizes and data ranges are
// read from it.
void NeuNetFit::init(size_t layers, size_t perLayer, eTrainMethod method) {
  // The old network goes first; valid(true) then looks at nothing but the description, which this
  // erase keeps.
  erase(true);
  if (!valid(true)) DQK_ThrowException("invalid neural network model object");
  trainMethod = method;
  const unsigned long nIn = inputCount();
  unsigned long nOut = 0;
  for (const FactorInfo& r : responses) nOut += r.levels.empty() ? 1 : (unsigned long)r.levels.size() - 1;
  bool haveBias = false;
  for (::node<CNeuron*>* n = m_HiddenNeurons.GetFirstNode(); n; n = n->next) haveBias |= n->data->m_nID == 0;
  // The bias goes in before the layers are built, which keeps it at the head of the hidden list.
  if (!haveBias) {
    CHiddenNeuron* bias = new CHiddenNeuron(0, this);
    bias->SetSquashFnc(1);
    m_HiddenNeurons.Add(bias);
  }
  // Layer counts other than 0, 2 and 3 build one hidden layer.
  const size_t hidden = layers == 0 ? 0 : layers == 2 ? 2 : layers == 3 ? 3 : 1;
  // The network's weights are counted in an int, and every neuron and
  // connection lives in memory: a size beyond either is refused before
  // anything is built (the system would otherwise end the session).
  {
    const long double H = hidden ? (long double)perLayer : 0, I = (long double)nIn, O = (long double)nOut;
    // The + 1 terms are the bias connections. With 4 inputs, 2 hidden layers of 5 and 1 output: 5
    // * 5 + 1 * 6 * 5 + 6 * 1 = 61 weights. Working in long double keeps the products from
    // wrapping before they are compared.
    const long double weights = hidden ? (I + 1) * H + (hidden - 1) * (H + 1) * H + (H + 1) * O : (I + 1) * O;
    const long double bytes = weights * sizeof(CConnection) + (I + hidden * H + O) * sizeof(COutputNeuron);
    const long double memory = (long double)sysconf(_SC_PHYS_PAGES) * (long double)sysconf(_SC_PAGESIZE);
    // perLayer is tested on its own because H is 0 without hidden layers and would hide a value
    // too large for the int cast below. A memory figure that is not positive, as when one sysconf
    // call returns -1, skips the memory test.
    if (perLayer > (size_t)INT32_MAX || weights > (long double)INT32_MAX || (memory > 0 && bytes > memory))
      DQK_ThrowException("a network of %d hidden layers of %.0Lf neurons has %.0Lf weights, more than this machine can hold",
                         (int)hidden, H, weights);
  }
  const int h = (int)perLayer;
  // One entry per layer from inputs to outputs, for example 4, 5, 5, 1 for two hidden layers of 5.
  std::vector<int> sizes{(int)nIn};
  for (size_t k = 0; k < hidden; ++k) sizes.push_back(h);
  sizes.push_back((int)nOut);
  if (!BuildLayeredNet((int)sizes.size(), sizes.data()))
    DQK_ThrowException("invalid neural network model object");
  RandomizeWeights(2.4, TRUE);
  SetSquashFunction(squashType, 0);
  // Auto-scaling of the continuous inputs from the variables' ranges.
  const strVector& vars = termMatrix.rowNames();
  ::node<CNeuron*>* in = m_InputNeurons.GetFirstNode();
  // Variables and input neurons advance together. A factor steps over one neuron per level and
  // leaves them unscaled, so after a factor of 3 levels the next continuous variable gets the
  // fourth neuron.
  for (size_t p = 0; p < vars.size() && in; ++p) {
    if (isFactor(vars[p])) {
      for (size_t k = factorInfo(vars[p]).levels.size(); k > 0 && in; --k) in = in->next;
      continue;
    }
    double max = variableStats((unsigned long)p, 1), min = variableStats((unsigned long)p, 0);
    // A constant variable has equal bounds, and construct refuses a data range whose minimum is
    // not below its maximum, so such a network could not be copied.
    widen(min, max);
    CInputNeuron* n = static_cast<CInputNeuron*>(in->data);
    n->m_bAutoScale = TRUE;
    n->m_dDataMin = min;
    n->m_dDataMax = max;
    in = in->next;
  }
  responseMeans = TMatrix<double>(1, responses.size());
  responseMeans.set(0.0);
  nullDeviance = 0;
  ::node<CNeuron*>* out = m_OutputNeurons.GetFirstNode();
  for (size_t r = 0; r < responses.size() && out; ++r) {
    const long L = (long)responses[r].levels.size();
    if (L > 0) {
      responseMeans = TMatrix<double>(1, (unsigned long)(L - 1));
      responseMeans.set(0.0);
      SetClassification(true);
      // The L - 1 outputs of a categorical response are passed over without a data range.
      // construct relies on this: it takes outputs with no range, or one of 0 to 1, as a sign of
      // classification.
      for (long k = 1; k < L && out; ++k) out = out->next;
      continue;
    }
    double max = responseStats((unsigned long)r, 1), min = responseStats((unsigned long)r, 0);
    widen(min, max);
    COutputNeuron* n = static_cast<COutputNeuron*>(out->data);
    n->m_bAutoScale = TRUE;
    n->m_dDataMin = min;
    n->m_dDataMax = max;
    out = out->next;
  }
  ClearFeedbackSums();
  ClearWeightDeltas();
  m_dEpochError = 0;
  epochCount = 0;
  hiddenLayers = (int)layers;
  nodesPerLayer = (int)perLayer;
}

// Prepares the existing network for another training run and keeps its neurons and weights, where
// the other init builds a new one. The description must still fit the network.
void NeuNetFit::init(eTrainMethod method) {
  if (!valid(false)) DQK_ThrowException("invalid neural network object");
  trainMethod = method;
  const long L = categoricalResponse() ? (long)responses[0].levels.size() : 0;
  if (L == 0) {
    responseMeans = TMatrix<double>(1, responses.size());
    m_bClassification = false;
  } else {
    // A response of 3 levels needs exactly 2 outputs; the message adds 1 to the output count to
    // speak in levels again.
    if (m_nNumOutputNeurons != L - 1)
      DQK_ThrowException("the dependent variable has %d class levels, but the neural network expects %d", (int)L,
                         m_nNumOutputNeurons + 1);
    responseMeans = TMatrix<double>(1, (unsigned long)(L - 1));
    m_bClassification = true;
  }
  const strVector& vars = termMatrix.rowNames();
  ::node<CNeuron*>* in = m_InputNeurons.GetFirstNode();
  // Declared outside the loop because the test after it must tell variables left without neurons
  // from neurons left without variables; either one is refused.
  size_t p = 0;
  for (; p < vars.size() && in; ++p) {
    if (isFactor(vars[p]))
      for (size_t k = factorInfo(vars[p]).levels.size(); k > 0 && in; --k) in = in->next;
    else
      in = in->next;
  }
  if (p < vars.size() || in) DQK_ThrowException("input data is not compatible with the existing neural network");
  nullDeviance = 0;
  responseMeans.set(0.0);
  ClearFeedbackSums();
  ClearWeightDeltas();
  m_dEpochError = 0;
  // A count of zero makes the next epoch gather the response means and null deviance afresh.
  epochCount = 0;
}

// Rebuilds the network from the neurons of another one, in the order inputs, hidden, outputs,
// because each connection looks up its source among the neurons already built. The lists must not
// be this fit's own, since the erase below deletes those neurons.
void NeuNetFit::construct(const NeuronList& inputs, const NeuronList& hidden, const NeuronList& outputs) {
  // Connections name their sources by id: two neurons with one id make the
  // network ambiguous (a source would be taken for the other), so such a
  // network is refused before anything is erased.
  {
    // One set spans all three lists, so an input and an output that share id 3 are refused just
    // like two hidden neurons would be.
    std::unordered_set<int> seen;
    for (const NeuronList* l : {&inputs, &hidden, &outputs})
      for (::node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next)
        if (n->data && !seen.insert(n->data->m_nID).second)
          DQK_ThrowException("bad neural network. Node %d appears twice", n->data->m_nID);
  }
  erase(true);
  CHiddenNeuron* bias = new CHiddenNeuron(0, this);
  bias->SetSquashFnc(1);
  m_HiddenNeurons.Add(bias);
  for (::node<CNeuron*>* n = inputs.GetFirstNode(); n; n = n->next) {
    assert(n->data && "iNeuron");
    const CInputNeuron* s = static_cast<const CInputNeuron*>(n->data);
    // An unscaled source gets 0 to 1 on both the data and the neuron side, so the rebuilt neuron
    // can be marked as scaled in every case.
    const double dMin = s->m_bAutoScale ? s->m_dDataMin : 0, dMax = s->m_bAutoScale ? s->m_dDataMax : 1;
    const double nMin = s->m_bAutoScale ? s->m_dNeuronMin : 0, nMax = s->m_bAutoScale ? s->m_dNeuronMax : 1;
    // Written as a negation so that NaN bounds are refused too.
    if (!(dMin < dMax)) DQK_ThrowException("data range of (%d,%d) is invalid", (int)dMin, (int)dMax);
    if (!(nMin < nMax)) DQK_ThrowException("neuron range of (%d,%d) is invalid", (int)nMin, (int)nMax);
    CInputNeuron* d = new CInputNeuron(s->m_nID, this);
    d->m_bAutoScale = TRUE;
    d->m_dDataMin = dMin, d->m_dDataMax = dMax, d->m_dNeuronMin = nMin, d->m_dNeuronMax = nMax;
    m_InputNeurons.Add(d);
    ++m_nNumInputNeurons;
  }
  m_nNumNeurons += m_nNumInputNeurons;
  // Copies the incoming connections of a source neuron onto its rebuilt one.
  auto connect = [this](CHiddenNeuron* d, const CNeuron* s) {
    for (const Incoming& c : incomingOf(s)) {
      CNeuron* from = GetNeuron(c.from);
      if (!from) DQK_ThrowException("bad neural network. Missing node %d", c.from);
      // The two derivatives are passed current first, then previous, the reverse of their order in
      // Incoming; both are doubles, so a swap would compile unnoticed.
      d->AddForwardConnection(from, c.weight, c.learnRate, c.momentum, c.lastChange, c.derivative, c.prevDerivative);
      ++m_nNumWeights;
    }
  };
  for (::node<CNeuron*>* n = hidden.GetFirstNode(); n; n = n->next) {
    assert(n->data && "hNeuron");
    // The source's bias is skipped because a new one was made above; connections from id 0 find
    // that one.
    if (n->data->m_nID == 0) continue;
    CHiddenNeuron* d = new CHiddenNeuron(n->data->m_nID, this);
    // Added to the list before it is connected, so that if connect throws on a missing node the
    // list already owns the neuron and a later erase frees it.
    m_HiddenNeurons.Add(d);
    ++m_nNumHiddenNeurons;
    ++m_nNumNeurons;
    d->SetSquashFnc(n->data->m_eSquashType);  // the source's squash, not the default
    connect(d, n->data);
  }
  // Holds until some output has a data range other than 0 to 1. An output that is not a
  // COutputNeuron, or is not scaled, counts as 0 to 1.
  bool classification = true;
  for (::node<CNeuron*>* n = outputs.GetFirstNode(); n; n = n->next) {
    assert(n->data && "oNeuron");
    const COutputNeuron* s = dynamic_cast<const COutputNeuron*>(n->data);
    const double dMin = s && s->m_bAutoScale ? s->m_dDataMin : 0, dMax = s && s->m_bAutoScale ? s->m_dDataMax : 1;
    const double nMin = s && s->m_bAutoScale ? s->m_dNeuronMin : 0, nMax = s && s->m_bAutoScale ? s->m_dNeuronMax : 1;
    COutputNeuron* d = new COutputNeuron(n->data->m_nID, this);
    d->SetSquashFnc(n->data->m_eSquashType);
    if (!(dMin == 0 && dMax == 1)) {
      classification = false;
      d->m_bAutoScale = TRUE;
      d->m_dDataMin = dMin, d->m_dDataMax = dMax, d->m_dNeuronMin = nMin, d->m_dNeuronMax = nMax;
    }
    m_OutputNeurons.Add(d);
    ++m_nNumOutputNeurons;
    connect(d, n->data);
  }
  m_nNumNeurons += m_nNumOutputNeurons;
  // A classification network's outputs take the library's entropy squash.
  if (classification && m_nNumOutputNeurons > 0) SetClassification(true);
  else m_bClassification = classification && m_nNumOutputNeurons > 0;
}

// ---- training -------------------------------------------------------------------------
template <class F> void NeuNetFit::backwards(F f) {
  // Visits the neurons from the last to the first. GetPrevNode takes no argument and so depends on
  // a position kept by the network; f must not start another walk.
  for (::node<CNeuron*>* n = GetLastNode(); n; n = GetPrevNode()) {
    assert(n->data && "neuron");
    f(n->data);
  }
}

// The first epoch's running means (and, for regression, the running
// population variance of the first target column kept in nullDeviance).
void NeuNetFit::firstEpochRow(const double* y, unsigned long width, bool firstColumnOnly) {
  // rowCount must already include this row: it is the divisor, and zero would spoil the means.
  const double n = (double)rowCount;
  if (responseMeans.length() != width) {
    responseMeans = TMatrix<double>(1, width);
    responseMeans.set(0.0);
  }
  double* m = responseMeans.ptr();
  for (unsigned long k = 0; k < width; ++k) {
    m[k] = ((n - 1) * m[k] + y[k]) / n;
    if (!m_bClassification && (k == 0 || !firstColumnOnly)) {
      const double d = (y[k] - m[k]) * (y[k] - m[k]);
      // Running update of the population variance, using the mean after this row. Targets 2, 4, 9
      // give means 2, 3, 5 and variances 0, then 1 / 1 + 1 * 0 / 2 = 1, then 16 / 2 + 2 * 1 / 3 =
      // 8.67.
      nullDeviance = n < 2 ? d : d / (n - 1) + (n - 1) * nullDeviance / n;
    }
  }
}

// Turns the running figures into a total and must run once per gathering, as it multiplies by the
// row count. For classification the means are level shares and the result is 2 * rows * entropy:
// one share of 0.5 over 100 rows gives 2 * 0.693 * 100 = 138.6.
void NeuNetFit::finishNullDeviance() {
  if (m_bClassification) {
    double s = 0, e = 0;
    for (unsigned long k = 0; k < responseMeans.length(); ++k) {
      const double p = responseMeans(k);
      s += p;
      // A share of zero adds nothing to the entropy; computing it would give 0 times minus
      // infinity, a NaN.
      if (p > 0) e -= p * std::log(p);
    }
    const double q = 1 - s;
    if (q > 0) e -= q * std::log(q);
    nullDeviance = 2 * e;
  }
  // For regression this makes the variance a sum of squares: 8.67 over 3 rows becomes 26.
  nullDeviance *= (double)rowCount;
}

// Training by chunks runs beginEpoch, then rowBind for each chunk, then endEpoch. The sums cleared
// here build up over the chunks.
void NeuNetFit::beginEpoch() {
  if (trainMethod >= 8 && trainMethod <= 10)
    DQK_ThrowException("cannot use an in-memory leaning method, %s, with out-of-memory data. Use a batch/online "
                       "leaning method or increase the chunk size.",
                       methodName(trainMethod));
  rowCount = 0;
  m_dEpochError = 0;
  m_nNumCorrect = 0;
  ClearFeedbackSums();
  // Methods 2 to 7 change the weights in endEpoch, so each of their epochs starts from cleared
  // deltas; methods 0 and 1 set theirs in rowBind.
  if (trainMethod >= 2 && trainMethod <= 7) ClearWeightDeltas();
  if (epochCount == 0) {
    responseMeans = TMatrix<double>(1, targetWidth());  // the shape of a target row
    responseMeans.set(0.0);
    nullDeviance = 0;
  }
}

void NeuNetFit::rowBind(const TMatrix<double>& X, const TMatrix<double>& Y) {
  if (X.nrow() != Y.nrow()) DQK_ThrowException("number of rows does not match for inputs and outputs");
  const unsigned long n = X.nrow();
  // An empty chunk is accepted whatever its column count, since the width test comes after this.
  if (n == 0) return;
  if (X.ncol() != (unsigned long)m_nNumInputNeurons || Y.ncol() != (unsigned long)m_nNumOutputNeurons)
    DQK_ThrowException("input data is not compatible with the existing neural network");
  const unsigned long pIn = X.ncol(), pOut = Y.ncol();
  // The chunk row by row (the matrices are column-major), for the
  // network's passes over all of its rows at once.
  rowIn.resize(n * pIn);
  rowOut.resize(n * pOut);
  const double* x = X.ptr();
  const double* y = Y.ptr();
  // With 2 rows and 3 columns, row 0 of column 2 is read from x[0 + 2 * 2] = x[4] and stored at
  // rowIn[0 * 3 + 2] = rowIn[2].
  for (unsigned long j = 0; j < pIn; ++j)
    for (unsigned long r = 0; r < n; ++r) rowIn[r * pIn + j] = x[r + j * n];
  for (unsigned long j = 0; j < pOut; ++j)
    for (unsigned long r = 0; r < n; ++r) rowOut[r * pOut + j] = y[r + j * n];
  // Row pointers into rowIn and rowOut; they hold because neither buffer is resized again before
  // the pass is over.
  std::vector<double*> in(n), out(n);
  for (unsigned long r = 0; r < n; ++r) {
    in[r] = rowIn.data() + r * pIn;
    out[r] = rowOut.data() + r * pOut;
    // Counted before firstEpochRow, which divides by the number of rows including this one.
    ++rowCount;
    if (epochCount == 0) firstEpochRow(out[r], pOut, true);
  }
  double sum = 0;  // one piece but for chunks of more than INT_MAX rows
  for (unsigned long r0 = 0; r0 < n; r0 += (unsigned long)INT_MAX)
    sum += AddBatchSlopes(in.data() + r0, out.data() + r0, (int)std::min<unsigned long>(n - r0, INT_MAX));
  // The online methods update once per chunk, so the chunk size affects their result; the batch
  // methods just gather slopes here.
  if (trainMethod == 0 || trainMethod == 1) {
    SetWeightDeltas();
    if (trainMethod == 0)
      backwards([](CNeuron* c) { c->UpdateWeightsDeltaRuleWithMomentum(); });
    else
      backwards([](CNeuron* c) { c->UpdateWeightsDeltaRule(); });
  }
  m_dEpochError += sum;
}

// Applies the one weight update of the batch methods; methods 0 and 1 have made theirs in rowBind
// and fall to the default.
double NeuNetFit::endEpoch() {
  switch (trainMethod) {
    case 2: backwards([](CNeuron* c) { c->UpdateWeightsDeltaRuleWithMomentum(); }); break;
    case 3: backwards([](CNeuron* c) { c->UpdateWeightsDeltaRule(); }); break;
    case 4: backwards([](CNeuron* c) { c->UpdateWeightsBatchRPROP(); }); break;
    case 5: backwards([](CNeuron* c) { c->UpdateWeightsBatchQUICKPROP(); }); break;
    case 6:
      backwards([](CNeuron* c) {
        // The learning rates are adapted first, so that the weight update after it uses the new
        // ones.
        c->UpdateLrates_DBD();
        c->UpdateWeightsDeltaRuleWithMomentum();
      });
      break;
    case 7: backwards([](CNeuron* c) { c->UpdateWeightsConjugateGradient(); }); break;
    default: break;
  }
  // Must come before the count goes up, which marks the statistics as done, and before
  // computeAccuracy, which divides by the null deviance.
  if (epochCount == 0) finishNullDeviance();
  ++epochCount;
  return computeAccuracy();
}

// The share of correct rows for classification, else 1 - error / null deviance, cut off at 0:
// error 6.5 against 26 gives 0.75, error 30 gives 0. Without rows, or with a null deviance of 0 as
// for a constant response, it is NaN.
double NeuNetFit::computeAccuracy() {
  accuracy = DQKObj::getDoubleNaN();
  if (rowCount > 0 && nullDeviance > 0) {
    if (m_bClassification) {
      accuracy = (double)m_nNumCorrect / (double)rowCount;
    } else {
      const double a = 1 - m_dEpochError / nullDeviance;
      accuracy = a > 0 ? a : 0;
    }
  }
  return accuracy;
}

double NeuNetFit::cacheGradient() {
  const int nw = GetNumWeights();
  std::vector<double> g((size_t)(nw > 0 ? nw : 0));
  if (nw > 0) GetdEdWs(g.data());
  // No earlier gradient of this size: store this one and take a plain step with no momentum.
  if (gradientCache.size() < g.size()) {
    gradientCache = g;
    SetMomentum(0);
    return 0;
  }
  double gg = 0, cc = 0;
  for (size_t k = 0; k < g.size(); ++k) gg += g[k] * g[k], cc += gradientCache[k] * gradientCache[k];
  // The Fletcher-Reeves ratio of squared gradient lengths, used as momentum. A previous gradient
  // (3, 4) and a new one (1, 2) give 5 / 25 = 0.2; a zero previous gradient gives 0 instead of a
  // division by zero.
  const double beta = cc == 0 ? 0 : gg / cc;
  gradientCache = g;
  SetMomentum(beta);
  return beta;
}

// Restarts the conjugate directions: with the cache empty, the next cacheGradient call returns 0.
void NeuNetFit::eraseGradientCache() {
  gradientCache.clear();
  SetMomentum(0);
}

// Like stepHalve, this acts for method 7 (conjugate gradient) and does nothing for the others.
void NeuNetFit::cacheLastUpdate() {
  if (trainMethod == 7) backwards([](CNeuron* c) { c->CacheLastUpdate(); });
}

void NeuNetFit::stepHalve() {
  if (trainMethod == 7) backwards([](CNeuron* c) { c->StepHalve(); });
}

// Returns the slope of largest size with its sign, so -0.8 wins over 0.5; compare its absolute
// value. Input neurons have no incoming connections and are left out.
double NeuNetFit::getMaxDelta() {
  double best = 0;
  const NeuronList* lists[2] = {&m_HiddenNeurons, &m_OutputNeurons};
  for (const NeuronList* l : lists)
    for (::node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) {
      assert(n->data && "neuron");
      const CHiddenNeuron* h = static_cast<const CHiddenNeuron*>(n->data);
      for (int i = 0; i < h->m_nNumConnections; ++i)
        if (std::fabs(h->m_pConnections[i].dEdW) > std::fabs(best)) best = h->m_pConnections[i].dEdW;
    }
  return best;
}

// The first epoch's statistics over rows held in memory.
void NeuNetFit::gatherStatistics(double* const* targets, long n, unsigned long width) {
  nullDeviance = 0;
  responseMeans = TMatrix<double>(1, width);
  responseMeans.set(0.0);
  // firstEpochRow reads the running count from rowCount, so the member is borrowed for the loop
  // and restored before finishNullDeviance multiplies by it. Both callers have set it to n
  // beforehand.
  const long keep = rowCount;
  for (long r = 0; r < n; ++r) {
    rowCount = r + 1;
    firstEpochRow(targets[r], width, false);
  }
  rowCount = keep;
  finishNullDeviance();
}

// One epoch over rows in memory, using the library's own loop. Exceptions do not leave this
// method: the message goes to failure and the result is NaN, so callers should look at failure.
double NeuNetFit::doEpoch(size_t nIn, std::vector<double*>& inputs, size_t nOut, std::vector<double*>& outputs) {
  failure.clear();
  try {
    rowCount = (long)inputs.size();
    // No rows gives 0 with an empty failure text, not NaN.
    if (rowCount == 0) return 0;
    if (outputs.size() != inputs.size())
      DQK_ThrowException("number of rows does not match for inputs and outputs");
    if (nIn != (size_t)m_nNumInputNeurons || nOut != (size_t)m_nNumOutputNeurons)
      DQK_ThrowException("input data is not compatible with the existing neural network");
    // Zero means not gathered yet, so later calls on the same rows reuse the first call's
    // statistics.
    if (nullDeviance == 0) gatherStatistics(outputs.data(), rowCount, (unsigned long)nOut);
    TrainOneEpoch(inputs.data(), outputs.data(), (int)rowCount, trainMethod);
    return computeAccuracy();
  } catch (const DQKException& e) {
    failure = e.error ? e.error : "";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "neural network training failed";
  }
  accuracy = DQKObj::getDoubleNaN();
  return accuracy;
}

// Trains until the accuracy passes the target, the error settles or the epochs run out. Errors are
// reported as in doEpoch, through failure and NaN.
double NeuNetFit::doEpochs(const TMatrix<double>& X, const TMatrix<double>& Y, size_t maxEpochs,
                           double targetAccuracy, double tolerance) {
  failure.clear();
  // These own the row copies that in and out point to, so they must outlive the training loop and
  // keep their size.
  std::vector<std::vector<double>> xs, ys;
  try {
    rowCount = (long)X.nrow();
    if (Y.nrow() != X.nrow()) DQK_ThrowException("number of rows does not match for inputs and outputs");
    if (X.ncol() != (unsigned long)m_nNumInputNeurons || Y.ncol() != (unsigned long)m_nNumOutputNeurons)
      DQK_ThrowException("input data is not compatible with the existing neural network");
    const unsigned long n = X.nrow();
    xs.assign(n, std::vector<double>(X.ncol()));
    ys.assign(n, std::vector<double>(Y.ncol()));
    std::vector<double*> in(n), out(n);
    for (unsigned long r = 0; r < n; ++r) {
      for (unsigned long j = 0; j < X.ncol(); ++j) xs[r][j] = X(r, j);
      for (unsigned long j = 0; j < Y.ncol(); ++j) ys[r][j] = Y(r, j);
      in[r] = xs[r].data();
      out[r] = ys[r].data();
    }
    gatherStatistics(out.data(), (long)n, Y.ncol());
    // Counting starts at 1, which keeps the learning rate below from dividing by zero; a maxEpochs
    // of 10 therefore allows 9 passes.
    epochCount = 1;
    double e0 = 0;
    while (epochCount < maxEpochs) {
      // The online methods take smaller steps as training goes on: 1, 0.5, 0.333 and so on.
      if (trainMethod == 0 || trainMethod == 1) SetLearningRate(1.0 / (double)epochCount);
      const double e = TrainOneEpoch(in.data(), out.data(), (int)n, trainMethod);
      // An error falling from 10 to 9.5 gives 0.05. On the first pass e0 is 0 and the tiny
      // constant avoids a division by zero; any ordinary error then yields a huge change, so the
      // tolerance does not stop training there.
      relativeChange = std::fabs(e - e0) / (e0 + 2.220446049250313e-14);
      computeAccuracy();
      if (accuracy > targetAccuracy || relativeChange < tolerance) break;
      e0 = e;
      ++epochCount;
    }
    return accuracy;
  } catch (const DQKException& e) {
    failure = e.error ? e.error : "";
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "neural network training failed";
  }
  accuracy = DQKObj::getDoubleNaN();
  return accuracy;
}
