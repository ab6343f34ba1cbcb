/*
 * neunetfitxml.cpp — the NeuralNetwork model document of the neural-network
 * fit: its writer and its reader.
 *
 * The writer puts the input neurons with their scaling, every hidden and
 * output neuron with its incoming connections, the output scaling, the
 * training parameters and the deviance summary inside the common frame.
 * The reader builds free-standing staging neurons while it reads (a
 * connection may only come from a neuron read before it), joins each
 * NeuralOutput to the Neuron element of the same id at the end of the
 * document and then rebuilds the network in the model with construct.
 * The activation function names the squash of the hidden and output
 * neurons, so a network reads back computing what it computed.
 */
#include "neunetfit.h"

#include "dqkexception.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// A neuron's incoming connections.
const CHiddenNeuron* weighted(const CNeuron* n) { return dynamic_cast<const CHiddenNeuron*>(n); }

// The two LinearNorm lines of a scaled neuron (0..1 and 0..1 without scaling).
void linearNorms(std::ostream& os, bool scaled, double dMin, double dMax, double nMin, double nMax) {
  // An unscaled neuron is written as the identity pair 0 to 0 and 1 to 1, because the reader
  // demands exactly two LinearNorm elements for a continuous field. It therefore comes back with
  // auto-scaling switched on, over 0..1 onto 0..1.
  if (!scaled) dMin = 0, dMax = 1, nMin = 0, nMax = 1;
  os << ModelTerms::Indent("<LinearNorm orig=", 5) << ModelTerms::QFormat(dMin);
  os << " norm=" << ModelTerms::QFormat(nMin) << ModelTerms::XMLSEOL();
  os << ModelTerms::Indent("<LinearNorm orig=", 5) << ModelTerms::QFormat(dMax);
  os << " norm=" << ModelTerms::QFormat(nMax) << ModelTerms::XMLSEOL();
}

void openClose(std::ostream& os, const char* open, long level) { os << ModelTerms::Indent(open, level); }
}  // namespace

// These names must stay in step with the comparisons in handleStart, which turn them back into the
// numbers 1 to 3. For any other type the null result makes beginXMLModel throw.
const char* NeuNetFit::activationName(eNodeType type) {
  switch (type) {
    case 1: return "threshold";
    case 2: return "logistic";
    case 3: return "tanh";
    default: return nullptr;
  }
}

// ---- writer -------------------------------------------------------------------------------
bool NeuNetFit::beginXMLModel(std::ostream& os) const {
  ModelTerms::beginXMLModel(os);
  const char* activation = activationName(squashType);
  if (!activation) DQK_ThrowException("activation function %d cannot be written in a model document", (int)squashType);
  os << Indent("<NeuralNetwork", 1);
  if (!modelName.empty()) os << " modelName=" << QFormat(modelName.c_str());
  os << " activationFunction=" << QFormat(activation);
  if (responses.empty())
    DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0, 0);
  os << " targetVariableName=" << QFormat(responses[0].name.c_str());
  // The modelType text is informative for the reader below: handleStart does not look at it, and
  // finish derives the classification flag from the levels of the first response.
  os << (m_bClassification ? " modelType=\"classification\">\n" : " modelType=\"regression\">\n");
  return getXMLSchema(os);
}

bool NeuNetFit::endXMLModel(std::ostream& os) const {
  os << Indent("</NeuralNetwork>\n", 1);
  return ModelTerms::endXMLModel(os);
}

size_t NeuNetFit::getXML(std::ostream& os) {
  // Looked up before the first write, so an unknown training method throws while the stream is
  // still untouched.
  const char* method = methodName(trainMethod);
  if (!method) DQK_ThrowException("invalid training method %d", (int)trainMethod);
  // Throws when there are no responses, which is what allows responses[0] to be used without a
  // check further down.
  beginXMLModel(os);
  openClose(os, "<NeuralInputs>\n", 2);
  const strVector& vars = termMatrix.rowNames();
  ::node<CNeuron*>* in = m_InputNeurons.GetFirstNode();
  // Variables and input neurons are walked in parallel, so the neurons must be in the order of the
  // term matrix rows. A factor takes one neuron per level and any other variable takes one: a
  // factor with 3 levels followed by a numeric variable uses four neurons. The walk ends quietly
  // when either side runs out.
  for (size_t p = 0; p < vars.size() && in; ++p) {
    if (isFactor(vars[p])) {
      const FactorInfo& f = factorInfo(vars[p]);
      // This loop moves `in` past the neurons of the factor itself, hence the continue after it
      // instead of a further step.
      for (size_t j = 0; j < f.levels.size() && in; ++j, in = in->next) {
        assert(in->data && "iNeuron");
        os << Indent("<NeuralInput id=", 3) << QFormat((long)in->data->m_nID) << XMLEOL();
        os << Indent("<NormDiscrete field=", 4) << QFormat(vars[p].c_str());
        os << " value=" << QFormat(f.levels[j].c_str()) << XMLSEOL();
        openClose(os, "</NeuralInput>\n", 3);
      }
      continue;
    }
    assert(in->data && "iNeuron");
    const CInputNeuron* n = static_cast<const CInputNeuron*>(in->data);
    os << Indent("<NeuralInput id=", 3) << QFormat((long)n->m_nID) << XMLEOL();
    os << Indent("<NormContinuous field=", 4) << QFormat(vars[p].c_str()) << XMLEOL();
    linearNorms(os, n->m_bAutoScale, n->m_dDataMin, n->m_dDataMax, n->m_dNeuronMin, n->m_dNeuronMax);
    openClose(os, "</NormContinuous>\n", 4);
    openClose(os, "</NeuralInput>\n", 3);
    in = in->next;
  }
  openClose(os, "</NeuralInputs>\n", 2);

  // The number of the layer whose element is open. With two hidden layers, the hidden list opens
  // layer 1, the first neuron of layer 2 closes that element and opens the next, and the output
  // list then continues with layer 3.
  long layer = 0;
  const NeuronList* lists[2] = {&m_HiddenNeurons, &m_OutputNeurons};
  for (const NeuronList* l : lists) {
    if (l->GetCount() == 0) continue;
    openClose(os, "<NeuralLayer>\n", 2);
    ++layer;
    for (::node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) {
      assert(n->data && "neuron");
      const CHiddenNeuron* h = weighted(n->data);
      // Skips the bias, which has no incoming connections. The reader refuses a Neuron without Con
      // elements and makes its own bias when NeuralInputs ends.
      if (!h || h->m_nNumConnections == 0) continue;
      const long own = n->data->GetLayer();
      if (own != layer) {
        openClose(os, "</NeuralLayer>\n", 2);
        openClose(os, "<NeuralLayer>\n", 2);
        layer = own;
      }
      os << Indent("<Neuron id=", 3) << QFormat((long)h->m_nID) << XMLEOL();
      // Connections are written in stored order, and the reader adds them in document order, so a
      // neuron's weights keep their positions across a round trip.
      for (int i = 0; i < h->m_nNumConnections; ++i) {
        const CConnection& c = h->m_pConnections[i];
        os << Indent("<Con from=", 4) << QFormat((long)c.from->m_nID);
        os << " weight=" << QFormat(c.weight);
        os << " learnRate=" << QFormat(c.learnRate);
        os << " momentum=" << QFormat(c.momentum);
        // Two attributes with similar names carry different fields: deltaWeight is last_dW and
        // weightDelta is prev_dEdW. The reader passes them on in this same order, so a swap here
        // would mix up the training state.
        os << " deltaWeight=" << QFormat(c.last_dW);
        os << " weightDelta=" << QFormat(c.prev_dEdW) << XMLSEOL();
      }
      openClose(os, "</Neuron>\n", 3);
    }
    openClose(os, "</NeuralLayer>\n", 2);
  }

  openClose(os, "<NeuralOutputs>\n", 2);
  ::node<CNeuron*>* out = m_OutputNeurons.GetFirstNode();
  for (size_t r = 0; r < responses.size() && out; ++r) {
    const FactorInfo& resp = responses[r];
    if (!resp.levels.empty()) {
      // Stops at whichever ends first, levels or neurons. A response with three levels and two
      // output neurons gets NeuralOutput elements for its first two levels, and the third appears
      // in none.
      for (size_t j = 0; j < resp.levels.size() && out; ++j, out = out->next) {
        assert(out->data && "oNeuron");
        os << Indent("<NeuralOutput id=", 3) << QFormat((long)out->data->m_nID) << XMLEOL();
        os << Indent("<NormDiscrete field=", 4) << QFormat(resp.name.c_str());
        os << " value=" << QFormat(resp.levels[j].c_str()) << XMLSEOL();
        openClose(os, "</NeuralOutput>\n", 3);
      }
      continue;
    }
    assert(out->data && "oNeuron");
    const COutputNeuron* n = static_cast<const COutputNeuron*>(out->data);
    os << Indent("<NeuralOutput id=", 3) << QFormat((long)n->m_nID) << XMLEOL();
    os << Indent("<NormContinuous field=", 4) << QFormat(resp.name.c_str()) << XMLEOL();
    linearNorms(os, n->m_bAutoScale, n->m_dDataMin, n->m_dDataMax, n->m_dNeuronMin, n->m_dNeuronMax);
    openClose(os, "</NormContinuous>\n", 4);
    openClose(os, "</NeuralOutput>\n", 3);
    out = out->next;
  }
  openClose(os, "</NeuralOutputs>\n", 2);

  os << Indent("<NeuralParameters method=", 2) << QFormat(method);
  os << " etaPlus=" << QFormat(m_dRpropIncrease) << " etaMinus=" << QFormat(m_dRpropDecrease);
  os << " maxDelta=" << QFormat(m_dRpropMaxStep) << " minDelta=" << QFormat(m_dRpropMinStep);
  os << " mu=" << QFormat(m_dQuickpropMu) << " increment=" << QFormat(m_dDbdKappa);
  os << " decrement=" << QFormat(m_dDbdPhi) << " theta=" << QFormat(m_dDbdTheta);
  os << " seed=" << QFormat(seed) << " score=" << QFormat(score) << " nobs=" << QFormat(rowCount);
  os << " maxAbsWeight=" << QFormat(m_dWeightLimit) << " inputJitter=" << QFormat(m_dInputNoise);
  os << " weightDecay=" << QFormat(m_dWeightDecay) << XMLSEOL();

  const bool categorical = !responses[0].levels.empty();
  os << Indent("<DevMatrix count=\"3\" targetCategory=", 2) << QFormat(responses[0].name.c_str());
  os << " accuracy=" << QFormat(accuracy) << XMLEOL();
  // For a categorical response the deviance is twice the epoch error. An epoch error of 40 with a
  // null deviance of 100 gives e = 80, so the cells read Network 20, Error 80 and Null 100.
  const double e = categorical ? 2 * m_dEpochError : m_dEpochError, N = nullDeviance;
  // The share explained by the network is cut off at zero: an error of 120 against a null deviance
  // of 100 is written as 0, not -20.
  os << Indent("<DevCell source=\"Network\" dev=", 3) << QFormat(N - e < 0 ? 0.0 : N - e) << XMLSEOL();
  os << Indent("<DevCell source=\"Error\" dev=", 3) << QFormat(e) << XMLSEOL();
  // The label depends on the kind of response, but the reader stores either one in nullDeviance.
  os << Indent(categorical ? "<DevCell source=\"Null\" dev=" : "<DevCell source=\"Total\" dev=", 3) << QFormat(N)
     << XMLSEOL();
  openClose(os, "</DevMatrix>\n", 2);
  endXMLModel(os);
  // This is the position in the stream, so it includes whatever the stream held before the call.
  return (size_t)os.tellp();
}

// ---- list helpers --------------------------------------------------------------------------
node<CNeuron*>* FindInList(NeuronList& list, int id, bool forward) {
  // A plain scan that costs the length of the list on each call; StagedIds answers the same
  // question from an index. With duplicate ids the direction decides which node is found.
  for (::node<CNeuron*>* n = forward ? list.GetFirstNode() : list.GetLastNode(); n; n = forward ? n->next : n->prev)
    if (n->data && n->data->m_nID == id) return n;
  return nullptr;
}

void StagedIds::update() {
  if (list.m_nRemovals != removals) {  // removed behind our back: index afresh
    // The index holds raw node pointers and cannot tell which of them went away, so all are
    // dropped. `last` may be one of the removed nodes too, and resetting `appends` forces a full
    // walk from the head.
    ids.clear();
    last = nullptr;
    appends = 0;
    removals = list.m_nRemovals;
  }
  // The usual case in a run of look-ups: nothing was added, so the index is used as it is.
  if (list.m_nAppends == appends) return;
  // Resumes behind the last node indexed, so each appended node is visited once and reading a
  // large network does not rescan the list for every connection. This relies on new nodes being
  // added at the tail.
  for (::node<CNeuron*>* n = last ? last->next : list.GetFirstNode(); n; n = n->next)
    if (n->data) ids[n->data->m_nID].push_back(n);
  appends = list.m_nAppends;
  last = list.GetLastNode();
}

node<CNeuron*>* StagedIds::find(int id, bool forward) {
  update();
  auto it = ids.find(id);
  // remove can leave an empty vector under an id, so finding the key is not enough.
  if (it == ids.end() || it->second.empty()) return nullptr;
  // The vectors keep list order, so front and back are the first and last node with that id.
  return forward ? it->second.front() : it->second.back();
}

void StagedIds::remove(node<CNeuron*>* n) {
  if (!n) return;
  // Brings the index up to date first. Otherwise a node appended since the last look-up would not
  // be found in it, and an outside removal would be hidden when the counter is copied at the end.
  update();
  if (n->data) {
    auto it = ids.find(n->data->m_nID);
    if (it != ids.end()) {
      std::vector<::node<CNeuron*>*>& v = it->second;
      // Searched from the back because finish removes nodes it found with forward set to false,
      // which are the last of their id.
      for (size_t i = v.size(); i-- > 0;)
        if (v[i] == n) {
          v.erase(v.begin() + (long)i);
          break;
        }
    }
  }
  // Moves off the node while its links can still be read. If it was the sole node, `last` becomes
  // null and the next update starts from the head of the list.
  if (last == n) last = n->prev;
  list.Remove(n);
  // Records this removal as known; without it the next look-up would rebuild the whole index for
  // each output joined.
  removals = list.m_nRemovals;
}

void clearNeuronList(NeuronList& list) {
  // The neurons are deleted while the nodes still lead to them, then the nodes are dropped. The
  // list must therefore own its neurons, and no neuron may be in two lists cleared this way.
  for (::node<CNeuron*>* n = list.GetFirstNode(); n; n = n->next) delete n->data;
  list.Clear();
}

// ---- reader ---------------------------------------------------------------------------------
namespace {
// A number as the document gives it; a text that is no number reads as 0.
double toNumber(const char* s) {
  // A leading number is enough: "12abc" reads as 12 and "abc" as 0. "nan" and "1e999" come back as
  // NaN and infinity, which is why callers test the result. The decimal point follows the C locale
  // of the process.
  char* end = nullptr;
  double v = std::strtod(s, &end);
  return end == s ? 0.0 : v;
}
// Text without digits gives 0. A number too large for the type is clamped to its limit, so it
// still fails the range checks on ids.
long long toInteger(const char* s) { return std::strtoll(s, nullptr, 10); }
}  // namespace

// These values stand in for attributes that NeuralParameters leaves out. startDocument assigns the
// training parameters again, so a changed default has to be changed in both places.
NeuNetFitHandler::NeuNetFitHandler(const NeuNetFit& model)
    : MiningModelHandler(model),
      currentId(-1),
      method(2),
      etaPlus(1.2),
      etaMinus(0.5),
      maxDelta(50),
      minDelta(1e-6),
      mu(1.75),
      increment(0.03),
      decrement(0.3),
      theta(0.7),
      maxAbsWeight(100),
      inputJitter(0),
      weightDecay(1),
      score(0),
      seed(-1),
      nobs(0),
      errorDeviance(0),
      nullDeviance(0) {}

NeuNetFitHandler::~NeuNetFitHandler() {
  // Parsing can end before endDocument is reached, so neurons still in staging are freed here.
  clearNeuronList(stagingInputs);
  clearNeuronList(stagingHidden);
  clearNeuronList(stagingOutputs);
}

NeuNetFit* NeuNetFitHandler::fit() const {
  // The cast down to NeuNetFit is unchecked. It holds because the constructor accepts nothing but
  // a NeuNetFit to build the handler from.
  if (!model) DQK_ThrowException("Bad model object");
  return static_cast<NeuNetFit*>(static_cast<MiningModel*>(model));
}

void NeuNetFitHandler::startDocument() {
  // The handler may have been used before, so remains of an earlier document are dropped and the
  // model is emptied before any element arrives.
  clearNeuronList(stagingInputs);
  clearNeuronList(stagingHidden);
  clearNeuronList(stagingOutputs);
  fit()->erase(false);
  method = 2;
  etaPlus = 1.2, etaMinus = 0.5, maxDelta = 50, minDelta = 1e-6, mu = 1.75, increment = 0.03, decrement = 0.3;
  theta = 0.7, maxAbsWeight = 100, inputJitter = 0, weightDecay = 1;
  errorDeviance = 0, nullDeviance = 0, score = 0;
  MiningModelHandler::startDocument();
  currentId = -1;
}

// The value of an optional numeric attribute; present tells whether it was there.
double NeuNetFitHandler::number(xercesc::AttributeList& attributes, const char* name, bool& present) {
  // getAttribute leaves its text in the shared member attributeValue, and the next call overwrites
  // it. Code that needs two attributes must convert or copy the first before asking for the
  // second.
  present = getAttribute(attributes, name);
  return present ? toNumber(attributeValue) : 0.0;
}

void NeuNetFitHandler::startElement(const XMLCh* name, xercesc::AttributeList& attributes) {
  // isElement is asked about names without being given the current one, so getElement has to run
  // before handleStart.
  if (!getElement(name)) return;
  bool handled;
  try {
    handled = handleStart(attributes);
  } catch (...) {
    // Exceptions end here rather than unwinding through the XML parser that made the call. The
    // failure is recorded, and endDocument then drops the model content.
    elementFailed("element");
    done = true;
    return;
  }
  // Elements that handleStart does not know belong to the common frame and go to the base class.
  if (!handled) MiningModelHandler::startElement(name, attributes);
}

bool NeuNetFitHandler::handleStart(xercesc::AttributeList& attributes) {
  const unsigned inNormHolder = XML_neuralInput | XML_neuralOutput;
  bool present = false;
  if (isElement("NeuralNetwork")) {
    elementState |= XML_neuralNetwork;
    if (!getAttribute(attributes, "activationFunction"))
      DQK_ThrowException("missing activationFunction attribute in NeuralNetwork element");
    // The squash is stored in the model at once, because the end of each Neuron element and finish
    // both read it from there.
    NeuNetFit* f = fit();
    if (std::strcmp(attributeValue, "logistic") == 0) f->squashType = 2;
    else if (std::strcmp(attributeValue, "threshold") == 0) f->squashType = 1;
    else if (std::strcmp(attributeValue, "tanh") == 0) f->squashType = 3;
    else DQK_ThrowException("invalid activationFunction %s specified in the NeuralNetwork element", attributeValue);
  } else if (isElement("NeuralInputs")) {
    // An exact comparison, not a bit test: no other section may be open. Inside a NeuralLayer the
    // state is 0x8000 | 0x400000 = 0x408000, so a NeuralInputs element there is refused.
    if (elementState != XML_neuralNetwork) DQK_ThrowException("unexpected NeuralInputs element");
    elementState |= XML_neuralInputs;
    currentId = -1;
  } else if (isElement("NeuralInput")) {
    if (!(elementState & XML_neuralInputs)) DQK_ThrowException("unexpected NeuralInput element");
    elementState |= XML_neuralInput;
    if (!getAttribute(attributes, "id")) DQK_ThrowException("missing id attribute in NeuralInput element");
    currentId = (long)toInteger(attributeValue);
    // The neuron constructors take an int, so ids beyond its range are refused before the cast. It
    // also keeps -1 free to mean that no id has been read.
    if (currentId < 0 || currentId > INT32_MAX) DQK_ThrowException("invalid NeuralInput id %lld", (long long)currentId);
    // Forgets the scaling of the previous input; otherwise its values would be counted with the
    // ones to come.
    origValues.clear(), normValues.clear(), normField.clear(), normValue.clear();
  } else if (isElement("NeuralOutputs")) {
    if (elementState != XML_neuralNetwork) DQK_ThrowException("unexpected NeuralOutputs element");
    elementState |= XML_neuralOutputs;
    currentId = -1;
  } else if (isElement("NeuralOutput")) {
    if (!(elementState & XML_neuralOutputs)) DQK_ThrowException("unexpected NeuralOutput element");
    elementState |= XML_neuralOutput;
    // Either attribute name will do. The second look-up runs just when the first fails, so
    // attributeValue holds the one that was found.
    if (!getAttribute(attributes, "id") && !getAttribute(attributes, "outputNeuron"))
      DQK_ThrowException("missing id attribute in NeuralOutput element");
    currentId = (long)toInteger(attributeValue);
    if (currentId < 0 || currentId > INT32_MAX) DQK_ThrowException("Invalid NeuralOutput id %lld", (long long)currentId);
    origValues.clear(), normValues.clear(), normField.clear(), normValue.clear();
  } else if (isElement("DerivedValues")) {
    if (!(elementState & inNormHolder) || currentId < 0) DQK_ThrowException("unexpected DerivedValues element");
    elementState |= XML_derivedValues;
    origValues.clear(), normValues.clear(), normField.clear(), normValue.clear();
  } else if (isElement("NormContinuous") || isElement("NormDiscrete")) {
    const bool continuous = isElement("NormContinuous");
    // Outside DerivedValues each Norm element starts afresh and replaces what an earlier one left.
    // Inside, the values add up: two NormContinuous elements with two LinearNorm each give four
    // values, which handleEnd refuses.
    if (!(elementState & XML_derivedValues)) {
      if (!(elementState & inNormHolder) || currentId < 0)
        DQK_ThrowException(continuous ? "unexpected NormContinuous element" : "unexpected NormDiscrete element");
      origValues.clear(), normValues.clear(), normField.clear(), normValue.clear();
    }
    if (!getAttribute(attributes, "field"))
      DQK_ThrowException(continuous ? "missing field attribute in NormContinuous element"
                                    : "missing field attribute in NormDiscrete element");
    // Copied because reading the value attribute below overwrites attributeValue.
    String field(attributeValue);
    const long c = findColumn(field.c_str());
    if (c < 0)
      DQK_ThrowException("neuralInput field %s was not specified in the ColumnDefinitions or DataDictionary",
                         field.c_str());
    normField = field;
    if (continuous) {
      elementState |= XML_normContinuous;
    } else {
      if (!getAttribute(attributes, "value")) DQK_ThrowException("missing value attribute in NormDiscrete element");
      bool known = false;
      for (const String& l : columns[(size_t)c].levels) known |= l == attributeValue;
      if (!known)
        DQK_ThrowException("neuralInput value %s for field %s was not one of the categories specified in the "
                           "ColumnDefinitions or DataDictionary",
                           attributeValue, field.c_str());
      // A non-empty normValue is the mark of a discrete neuron; handleEnd tests it to decide
      // whether scaling values are required.
      normValue = attributeValue;
    }
  } else if (isElement("LinearNorm")) {
    if (!(elementState & XML_normContinuous)) DQK_ThrowException("unexpected LinearNorm element");
    if (!getAttribute(attributes, "orig")) DQK_ThrowException("missing orig attribute in LinearNorm element");
    const double orig = toNumber(attributeValue);
    if (!std::isfinite(orig)) DQK_ThrowException("Bad orig value in LinearNorm element");
    if (!getAttribute(attributes, "norm")) DQK_ThrowException("missing norm attribute in LinearNorm element");
    const double norm = toNumber(attributeValue);
    if (!std::isfinite(norm)) DQK_ThrowException("bad norm value in LinearNorm element");
    // Both numbers are checked before either is stored, so the two vectors stay equally long and
    // pair up by index.
    origValues.push_back(orig);
    normValues.push_back(norm);
  } else if (isElement("NeuralLayer")) {
    if (elementState != XML_neuralNetwork) DQK_ThrowException("unexpected NeuralLayer element");
    elementState |= XML_neuralLayer;
    currentId = -1;
  } else if (isElement("Neuron")) {
    if (!(elementState & XML_neuralLayer)) DQK_ThrowException("unexpected Neuron element");
    elementState |= XML_neuron;
    if (!getAttribute(attributes, "id")) DQK_ThrowException("missing id attribute in Neuron element");
    currentId = (long)toInteger(attributeValue);
    if (currentId < 0 || currentId > INT32_MAX) DQK_ThrowException("invalid Neuron id %lld", (long long)currentId);
    conFrom.clear(), conWeights.clear(), conLearnRates.clear(), conMomentums.clear(), conDeltaWeights.clear();
    conWeightDeltas.clear();
  } else if (isElement("Con")) {
    if (!(elementState & XML_neuron)) DQK_ThrowException("unexpected Con element");
    if (!getAttribute(attributes, "from")) DQK_ThrowException("missing from attribute in Con element");
    const long long from = toInteger(attributeValue);
    // Id 0 is allowed, being the bias.
    if (from < 0 || from > 0x7fffffff) DQK_ThrowException("bad from id attribute in Con element");
    if (!getAttribute(attributes, "weight")) DQK_ThrowException("missing weight attribute in Con element");
    const double w = toNumber(attributeValue);
    // NaN, and a value too large for a double (read as infinite), are no
    // weight: the network would answer NaN for every row
    if (!std::isfinite(w)) DQK_ThrowException("bad weight attribute for neuron %d in Con element", (int)from);
    conFrom.push_back((int)from);
    conWeights.push_back(w);
    struct Optional { const char* name; std::vector<double>* to; const char* message; } optional[] = {
        {"learnRate", &conLearnRates, "bad learnRate attribute for neuron %d in Con element"},
        {"momentum", &conMomentums, "bad momentum attribute for neuron %d in Con element"},
        {"deltaWeight", &conDeltaWeights, "bad deltaWeight attribute for neuron %d in Con element"},
        {"weightDelta", &conWeightDeltas, "bad weightDelta attribute for neuron %d in Con element"}};
    // An absent attribute adds nothing to its vector, so the vectors line up with conFrom only if
    // every Con of the neuron carries the attribute. handleEnd checks this by size.
    for (const Optional& o : optional) {
      const double v = number(attributes, o.name, present);
      if (!present) continue;
      if (!std::isfinite(v)) DQK_ThrowException(o.message, (int)from);
      o.to->push_back(v);
    }
  } else if (isElement("NeuralParameters")) {
    if (elementState != XML_neuralNetwork) DQK_ThrowException("unexpected NeuralParameters element");
    if (!getAttribute(attributes, "method")) DQK_ThrowException("missing method attribute in NeuralParameters element");
    bool matched = false;
    // The whole first table is tried before the alternative one, ignoring case. A name found in
    // neither leaves the method at its earlier value, 2 by default.
    for (int m = 0; m <= 10 && !matched; ++m)
      if (strcasecmp(attributeValue, NeuNetFit::methodName(m)) == 0) method = m, matched = true;
    for (int m = 0; m <= 10 && !matched; ++m)
      if (strcasecmp(attributeValue, NeuNetFit::methodAltName(m)) == 0) method = m, matched = true;
    struct Param { const char* name; double* to; } params[] = {
        {"etaPlus", &etaPlus}, {"etaMinus", &etaMinus}, {"maxDelta", &maxDelta}, {"minDelta", &minDelta},
        {"mu", &mu}, {"increment", &increment}, {"decrement", &decrement}, {"theta", &theta},
        {"score", &score}, {"maxAbsWeight", &maxAbsWeight}, {"inputJitter", &inputJitter},
        {"weightDecay", &weightDecay}};
    for (const Param& p : params) {
      const double v = number(attributes, p.name, present);
      // An absent or NaN parameter keeps the value it had.
      if (present && !std::isnan(v)) *p.to = v;
    }
    if (getAttribute(attributes, "seed")) seed = (long)toInteger(attributeValue);
    if (getAttribute(attributes, "nobs")) nobs = toInteger(attributeValue);
  } else if (isElement("DevMatrix")) {
    if (elementState != XML_neuralNetwork) DQK_ThrowException("unexpected DevMatrix element");
    elementState |= XML_devMatrix;
  } else if (isElement("DevCell")) {
    if (!(elementState & XML_devMatrix)) DQK_ThrowException("unexpected DevCell element");
    if (!getAttribute(attributes, "dev")) DQK_ThrowException("missing dev attribute in DevCell element");
    // Converted before the source attribute is fetched, since that replaces attributeValue.
    const double dev = toNumber(attributeValue);
    if (!getAttribute(attributes, "source")) DQK_ThrowException("missing source attribute in DevCell element");
    // The Network cell is passed over, as it is just the difference of the other two.
    if (std::strcmp(attributeValue, "Error") == 0) errorDeviance = dev;
    else if (std::strcmp(attributeValue, "Null") == 0 || std::strcmp(attributeValue, "Total") == 0)
      nullDeviance = dev;
  } else {
    return false;
  }
  return true;
}

void NeuNetFitHandler::endElement(const XMLCh* name) {
  if (!getElement(name)) return;
  bool handled;
  try {
    handled = handleEnd();
  } catch (...) {
    elementFailed("element");
    done = true;
    return;
  }
  if (!handled) MiningModelHandler::endElement(name);
}

bool NeuNetFitHandler::handleEnd() {
  struct Bit { const char* name; unsigned bit; } bits[] = {
      {"NeuralNetwork", XML_neuralNetwork}, {"NeuralInputs", XML_neuralInputs}, {"NeuralOutputs", XML_neuralOutputs},
      {"DerivedValues", XML_derivedValues}, {"NormContinuous", XML_normContinuous}, {"NeuralLayer", XML_neuralLayer},
      {"DevMatrix", XML_devMatrix}, {"RespMeans", XML_respMeans}};
  for (const Bit& b : bits)
    if (isElement(b.name)) {
      // Clears this element's own bit and leaves the enclosing ones, so the exact comparisons in
      // handleStart hold again for the next section.
      elementState &= ~b.bit;
      // The bias has no element of its own in the written document, so it is made here, before the
      // first layer is read. That puts it at the head of the hidden list, where the project export
      // expects it, and lets connections refer to id 0.
      if (b.bit == XML_neuralInputs) {
        CHiddenNeuron* bias = new CHiddenNeuron(0, nullptr);
        bias->SetSquashFnc(1);
        stagingHidden.Add(bias);
      }
      return true;
    }
  if (isElement("NeuralInput") || isElement("NeuralOutput")) {
    const bool isInput = isElement("NeuralInput");
    elementState &= ~(isInput ? XML_neuralInput : XML_neuralOutput);
    const bool scaled = normValue.empty();
    // A continuous field needs exactly two points. The first LinearNorm gives the lower ends of
    // the data and neuron ranges and the second the upper ends, in document order and without
    // sorting.
    if (scaled && (origValues.size() != 2 || normValues.size() != 2)) {
      if (isInput) DQK_ThrowException("invalid orig and/or norm attributes for NeuralInput id %d", (int)currentId);
      DQK_ThrowException("invalid orig and/or norm attributes for NeuralOutput id %d", (int)currentId);
    }
    if (isInput) {
      CInputNeuron* n = new CInputNeuron((int)currentId, nullptr);
      if (scaled) {
        n->m_bAutoScale = TRUE;
        n->m_dDataMin = origValues[0], n->m_dDataMax = origValues[1];
        n->m_dNeuronMin = normValues[0], n->m_dNeuronMax = normValues[1];
      }
      stagingInputs.Add(n);
    } else {
      // Holds just the id and the scaling for now. Its connections are in the Neuron element of
      // the same id, and finish brings the two together.
      COutputNeuron* n = new COutputNeuron((int)currentId, nullptr);
      if (scaled) {
        n->m_bAutoScale = TRUE;
        n->m_dDataMin = origValues[0], n->m_dDataMax = origValues[1];
        n->m_dNeuronMin = normValues[0], n->m_dNeuronMax = normValues[1];
      }
      stagingOutputs.Add(n);
    }
    return true;
  }
  if (isElement("Neuron")) {
    elementState &= ~XML_neuron;
    const size_t n = conFrom.size();
    if (n == 0 || conWeights.size() != n)
      DQK_ThrowException("invalid from and/or weight attributes for Neuron id %d", (int)currentId);
    CHiddenNeuron* h = new CHiddenNeuron((int)currentId, nullptr);
    // Added before its connections are made, so a throw in the loop below does not leak it. The
    // price is that a look-up can now find the neuron itself, which is why src->data == h is
    // tested.
    stagingHidden.Add(h);  // owned by the list from here on
    h->SetSquashFnc(fit()->squashType);
    for (size_t i = 0; i < n; ++i) {
      // An optional attribute counts when all connections gave it, otherwise the default applies
      // to all of them. With three Con elements and learnRate on two, the sizes 2 and 3 differ and
      // all three get 0.1.
      auto pick = [&](const std::vector<double>& v, double otherwise) { return v.size() == n ? v[i] : otherwise; };
      ::node<CNeuron*>* src = inputIds.find(conFrom[i], true);
      if (!src) src = hiddenIds.find(conFrom[i], true);
      if (!src || src->data == h)
        DQK_ThrowException("hidden neuron, %d, references a nonexistant neuron, %d", (int)currentId, conFrom[i]);
      if (!h->AddForwardConnection(src->data, conWeights[i], pick(conLearnRates, 0.1), pick(conMomentums, 0),
                                   pick(conDeltaWeights, 0), pick(conWeightDeltas, 0), 0))
        DQK_ThrowException("failed to add forward connection from neuron %d to %d", conFrom[i], (int)currentId);
    }
    // The vectors are members shared by all Neuron elements, so they are emptied for the next one.
    conFrom.clear(), conWeights.clear(), conLearnRates.clear(), conMomentums.clear(), conDeltaWeights.clear();
    conWeightDeltas.clear();
    return true;
  }
  return false;
}

void NeuNetFitHandler::endDocument() {
  if (!errorText.empty()) {
    clearNeuronList(stagingInputs);
    clearNeuronList(stagingHidden);
    clearNeuronList(stagingOutputs);
    done = true;
    // A failed document leaves an empty model rather than a partly read one. The null test is
    // needed because fit() throws without a model and no try block surrounds this branch.
    if (model) fit()->erase(false);
    return;
  }
  try {
    MiningModelHandler::endDocument();
    // The common part can fail as well, so the network is built only if errorText is still empty.
    if (errorText.empty()) finish();
  } catch (...) {
    elementFailed("document");
  }
  // The staging neurons are deleted whether or not the network was built, so construct must not
  // leave the model pointing at any of them.
  clearNeuronList(stagingInputs);
  clearNeuronList(stagingHidden);
  clearNeuronList(stagingOutputs);
  done = true;
}

// Joins the outputs to their Neuron elements and rebuilds the network.
void NeuNetFitHandler::finish() {
  NeuNetFit* f = fit();
  // How many connections of the hidden and output neurons come from each
  // neuron: an output's copy must feed none but itself.
  std::unordered_map<const CNeuron*, long> feeds;
  // The staged outputs have no connections at this point and add nothing yet; their counts come in
  // as each is joined below.
  for (const NeuronList* l : {&stagingHidden, &stagingOutputs})
    for (const ::node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) {
      const CHiddenNeuron* h = static_cast<const CHiddenNeuron*>(n->data);
      for (int i = 0; i < h->m_nNumConnections; ++i) feeds[h->m_pConnections[i].from]++;
    }
  for (::node<CNeuron*>* o = stagingOutputs.GetFirstNode(); o; o = o->next) {
    assert(o->data && "oNeuron");
    COutputNeuron* out = static_cast<COutputNeuron*>(o->data);
    ::node<CNeuron*>* copyNode = hiddenIds.find(out->m_nID, false);
    CHiddenNeuron* copy = copyNode ? static_cast<CHiddenNeuron*>(copyNode->data) : nullptr;
    if (!copy || copy->m_nNumConnections == 0) DQK_ThrowException("output neuron %d has no connections", out->m_nID);
    // The copy is discarded below: a neuron that takes its input from it
    // (a document whose output id names a neuron of an inner layer) would
    // be left pointing at nothing.
    long selfFeeds = 0;
    for (int i = 0; i < copy->m_nNumConnections; ++i) selfFeeds += copy->m_pConnections[i].from == copy;
    auto fed = feeds.find(copy);
    // The count makes the usual case cheap. The scan over both lists runs when some other neuron
    // is known to read from the copy, and serves to name that neuron in the message.
    if (fed != feeds.end() && fed->second > selfFeeds) {
      auto refuseFeeding = [copy, out](const ::node<CNeuron*>* list) {
        for (; list; list = list->next) {
          if (list->data == copy) continue;
          const CHiddenNeuron* h = static_cast<const CHiddenNeuron*>(list->data);
          for (int i = 0; i < h->m_nNumConnections; ++i)
            if (h->m_pConnections[i].from == copy)
              DQK_ThrowException("output neuron %d is also an input of neuron %d", out->m_nID, h->m_nID);
        }
      };
      refuseFeeding(stagingHidden.GetFirstNode());
      refuseFeeding(stagingOutputs.GetFirstNode());
    }
    out->SetSquashFnc(f->squashType);
    for (int i = 0; i < copy->m_nNumConnections; ++i) {
      const CConnection& c = copy->m_pConnections[i];
      const int from = c.from->m_nID;
      ::node<CNeuron*>* src = hiddenIds.find(from, true);
      if (!src) src = inputIds.find(from, true);
      if (!src || src == copyNode) DQK_ThrowException("cannot find neuron %d in the neural network", from);
      out->AddForwardConnection(src->data, c.weight, c.learnRate, c.momentum, c.last_dW, 0, 0);
      feeds[src->data]++;
    }
    // The output has taken over the copy's connections, so the copy's own are taken out of the
    // count. For sources 4 and 5 each count went up by one above and comes down by one here, which
    // keeps the test right for later outputs. It reads the copy, so it must come before the
    // delete.
    for (int i = 0; i < copy->m_nNumConnections; ++i) feeds[copy->m_pConnections[i].from]--;
    // Taken out of both list and index before it is deleted; clearNeuronList would otherwise
    // delete it a second time.
    hiddenIds.remove(copyNode);
    delete copy;
  }
  // The training method and step parameters are in place before construct runs, while the weight
  // limit, input noise and weight decay are set on the finished network. Keep that split when
  // adding a parameter.
  f->trainMethod = method;
  f->m_dRpropIncrease = etaPlus, f->m_dRpropDecrease = etaMinus, f->m_dRpropMaxStep = maxDelta;
  f->m_dRpropMinStep = minDelta, f->m_dQuickpropMu = mu, f->m_dDbdKappa = increment, f->m_dDbdPhi = decrement;
  f->m_dDbdTheta = theta;
  // By now the copies are gone, so the hidden list holds the bias and the true hidden neurons, and
  // each output stands in the output list alone.
  f->construct(stagingInputs, stagingHidden, stagingOutputs);
  f->m_dWeightLimit = maxAbsWeight, f->m_dInputNoise = inputJitter, f->m_dWeightDecay = weightDecay;
  f->responseMeans = responseMeans;
  f->m_dEpochError = errorDeviance;
  f->score = score;
  f->nullDeviance = nullDeviance;
  // The first response alone decides: having levels makes the network a classifier, and a model
  // without responses is treated as regression.
  f->SetClassification(!f->responses.empty() && !f->responses[0].levels.empty());
}
