/*
 * network.cpp — NeuNet: ownership of the neurons in three lists, the
 * builders of layered, fully connected and Elman topologies, the cursor
 * walk (inputs, bias and hidden, outputs), flat weight access, scaling, and
 * the passes over patterns (forward with softmax outputs and an implicit
 * reference class, output error with hit counting, backward deltas, slopes,
 * input derivatives and network inversion).
 */
#include "mining/neunet/neunet.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <unordered_map>
#include <vector>

#include "mining/neunet/workspace.h"

// The id index: for every id, the list (0 input, 1 hidden, 2 output) and the
// node of the first neuron with that id in cursor order.  The lists are
// public and callers append to them directly, so before each look-up the
// index compares each list's change counters with those it last saw: nodes
// appended since are indexed from where it stopped, and any removal makes
// it index the lists afresh.  A neuron's id is fixed once it is in a list.
struct NeuronIdIndex {
  struct Where {
    int list;
    node<CNeuron*>* n;
  };
  std::unordered_map<int, Where> byId;
  uint64_t appends[3] = {0, 0, 0}, removals[3] = {0, 0, 0};
  node<CNeuron*>* last[3] = {nullptr, nullptr, nullptr};  // last node indexed in each list
  bool built = false;

  // Called in list order, so the first neuron with an id keeps the entry and later duplicates in
  // the same list are passed over. The replacement covers late additions: if id 5 was indexed in
  // the output list and a hidden neuron with id 5 is appended afterwards, the entry moves to the
  // hidden one. Nodes without a neuron are skipped.
  void Note(int k, node<CNeuron*>* n) {
    if (!n->data) return;
    auto it = byId.find(n->data->m_nID);
    if (it == byId.end()) byId.emplace(n->data->m_nID, Where{k, n});
    else if (it->second.list > k) it->second = Where{k, n};  // an earlier list comes first in cursor order
  }
  void Rebuild(NeuNet* net);
  void Update(NeuNet* net);
};

// The bias neuron takes id 0 and is the first node of the hidden list. It is added to the list
// directly, not through AddNeuron, so m_nNumNeurons leaves it out and the ids the builders hand
// out run from 1 up to that count.
NeuNet::NeuNet() {
  CHiddenNeuron* bias = new CHiddenNeuron(0, this);
  bias->SetSquashFnc(1);
  m_HiddenNeurons.Add(bias);
}

// Delegates to the default constructor first because CopyFrom reads the first hidden node of both
// networks and needs the bias neuron to be there.
NeuNet::NeuNet(const NeuNet& other) : NeuNet() { CopyFrom(other); }

// The self-assignment test must come before DeleteNeurons, which would otherwise destroy the
// source. The bias is created again because CopyFrom pairs it with the source's bias instead of
// making one.
NeuNet& NeuNet::operator=(const NeuNet& other) {
  if (this == &other) return *this;
  DeleteNeurons();
  CHiddenNeuron* bias = new CHiddenNeuron(0, this);
  bias->SetSquashFnc(1);
  m_HiddenNeurons.Add(bias);
  CopyFrom(other);
  return *this;
}

NeuNet::~NeuNet() {
  NeuNetReleaseWorkspace(this);
  delete m_pGA;
  m_pGA = nullptr;
  DeleteNeurons();
}

// The lists hold raw pointers owned by the network, so the neurons are deleted before the nodes
// are cleared. The cursor is reset because it may point at one of those nodes. The neuron and
// weight counts are left alone; in an assignment CopyFrom overwrites them.
void NeuNet::DeleteNeurons() {
  t_list<CNeuron*>* lists[3] = {&m_InputNeurons, &m_HiddenNeurons, &m_OutputNeurons};
  for (auto* l : lists) {
    for (node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) delete n->data;
    l->Clear();
  }
  m_pCurNode = nullptr;
}

// Copy a hidden or output neuron, each source replaced by its copy.
static void CopyHidden(CHiddenNeuron* to, const CHiddenNeuron* from,
                       const std::unordered_map<const CNeuron*, CNeuron*>& twin) {
  to->m_dInputSum = from->m_dInputSum;
  to->m_dOutput = from->m_dOutput;
  to->m_dDelta = from->m_dDelta;
  to->m_dErrorSum = from->m_dErrorSum;
  to->m_eSquashType = from->m_eSquashType;
  to->m_dFeedbackSum = from->m_dFeedbackSum;
  to->SetSquashFnc(from->m_pSquash, from->m_pSquashDeriv, from->m_dNeuronMin, from->m_dNeuronMax);
  for (int i = 0; i < from->m_nNumConnections; i++) {
    const CConnection& c = from->m_pConnections[i];
    auto t = twin.find(c.from);
    if (t == twin.end() || !to->AddForwardConnection(t->second)) continue;  // a source outside the network
    CConnection& d = to->m_pConnections[to->m_nNumConnections - 1];
    // The structure assignment below brings over every field of the connection, including the
    // pointer to the original's source neuron. The pointer to the copied source is therefore saved
    // first and put back afterwards; without that the copy would read from the other network.
    CNeuron* src = d.from;
    d = c;
    d.from = src;
  }
  for (node<CConnection*>* n = from->m_FeedbackConnections.GetFirstNode(); n; n = n->next) {
    auto t = twin.find(n->data->from);
    if (t == twin.end() || !to->AddFeedbackConnection(t->second, n->data->weight)) continue;
    CConnection* d = to->m_FeedbackConnections.GetLastNode()->data;
    // Same saving of the source pointer as for the forward connections; the connection just added
    // is the last node of the list.
    CNeuron* src = d->from;
    *d = *n->data;
    d->from = src;
  }
}

// A deep copy of the neurons and parameters; the genetic algorithm and the
// minimiser workspace stay with the original.
void NeuNet::CopyFrom(const NeuNet& o) {
  m_nWorkspaceDim = 0;
  m_bRestart = 1;
  m_pGA = nullptr;
  m_nGAPopSize = o.m_nGAPopSize;
  m_dGAMutationRate = o.m_dGAMutationRate;
  m_dGACrossoverRate = o.m_dGACrossoverRate;
  // The counts are taken over as they are, since the neurons below go straight into the lists;
  // using AddNeuron there would count them twice.
  m_nNumNeurons = o.m_nNumNeurons;
  m_nNumWeights = o.m_nNumWeights;
  m_nNumInputNeurons = o.m_nNumInputNeurons;
  m_nNumOutputNeurons = o.m_nNumOutputNeurons;
  m_nNumHiddenNeurons = o.m_nNumHiddenNeurons;
  m_dEpochError = o.m_dEpochError;
  m_nNumCorrect = o.m_nNumCorrect;
  m_dWeightLimit = o.m_dWeightLimit;
  m_dInputNoise = o.m_dInputNoise;
  m_dWeightDecay = o.m_dWeightDecay;
  m_dRpropIncrease = o.m_dRpropIncrease;
  m_dRpropDecrease = o.m_dRpropDecrease;
  m_dRpropMaxStep = o.m_dRpropMaxStep;
  m_dRpropMinStep = o.m_dRpropMinStep;
  m_dQuickpropMu = o.m_dQuickpropMu;
  m_dDbdKappa = o.m_dDbdKappa;
  m_dDbdPhi = o.m_dDbdPhi;
  m_dDbdTheta = o.m_dDbdTheta;
  m_bClassification = o.m_bClassification;

  // Each neuron of the original maps to its copy, so connections follow
  // the neurons themselves whatever ids they carry (a file may give any).
  std::unordered_map<const CNeuron*, CNeuron*> twin;
  // The bias neurons are matched by position, as the first hidden node on each side. The hidden
  // loop further down therefore starts at the second node.
  twin[o.m_HiddenNeurons.GetFirstNode()->data] = m_HiddenNeurons.GetFirstNode()->data;
  // First the neurons, then (with every source known) their connections.
  for (node<CNeuron*>* n = o.m_InputNeurons.GetFirstNode(); n; n = n->next) {
    const CInputNeuron* s = static_cast<const CInputNeuron*>(n->data);
    CInputNeuron* d = new CInputNeuron(s->m_nID, this);
    d->m_dInputSum = s->m_dInputSum;
    d->m_dOutput = s->m_dOutput;
    d->m_dDelta = s->m_dDelta;
    d->m_dErrorSum = s->m_dErrorSum;
    d->m_eSquashType = s->m_eSquashType;
    d->m_dInput = s->m_dInput;
    d->m_dDataMax = s->m_dDataMax;
    d->m_dDataMin = s->m_dDataMin;
    d->m_dNeuronMax = s->m_dNeuronMax;
    d->m_dNeuronMin = s->m_dNeuronMin;
    d->m_bAutoScale = s->m_bAutoScale;
    m_InputNeurons.Add(d);
    twin[s] = d;
  }
  // Connections wait in this list until every neuron has its twin, because a connection may lead
  // from a neuron that comes later in the lists. The bias pair is included so that its state is
  // copied too.
  std::vector<std::pair<CHiddenNeuron*, const CHiddenNeuron*>> pairs;
  pairs.emplace_back(static_cast<CHiddenNeuron*>(m_HiddenNeurons.GetFirstNode()->data),
                     static_cast<const CHiddenNeuron*>(o.m_HiddenNeurons.GetFirstNode()->data));
  for (node<CNeuron*>* n = o.m_HiddenNeurons.GetFirstNode()->next; n; n = n->next) {
    CHiddenNeuron* d = new CHiddenNeuron(n->data->m_nID, this);
    m_HiddenNeurons.Add(d);
    twin[n->data] = d;
    pairs.emplace_back(d, static_cast<const CHiddenNeuron*>(n->data));
  }
  for (node<CNeuron*>* n = o.m_OutputNeurons.GetFirstNode(); n; n = n->next) {
    const COutputNeuron* s = static_cast<const COutputNeuron*>(n->data);
    COutputNeuron* d = new COutputNeuron(s->m_nID, this);
    d->m_dError = s->m_dError;
    d->m_dResidual = s->m_dResidual;
    d->m_dDataOutput = s->m_dDataOutput;
    d->m_dDataMax = s->m_dDataMax;
    d->m_dDataMin = s->m_dDataMin;
    d->m_bAutoScale = s->m_bAutoScale;
    m_OutputNeurons.Add(d);
    twin[s] = d;
    pairs.emplace_back(d, s);
  }
  // CopyHidden fills in the state that hidden and output neurons share; the fields particular to
  // outputs were set in the loop above.
  for (auto& p : pairs) CopyHidden(p.first, p.second, twin);
}

// The network takes ownership: DeleteNeurons later deletes whatever was added here. Any kind other
// than input or hidden goes to the output list, so CreateAndConnectNeurons checks the kind
// beforehand.
void NeuNet::AddNeuron(CNeuron* n, CurNeuronList kind) {
  if (kind == InputNeuronList) {
    m_InputNeurons.Add(n);
    m_nNumInputNeurons++;
  } else if (kind == HiddenNeuronList) {
    m_HiddenNeurons.Add(n);
    m_nNumHiddenNeurons++;
  } else {
    m_OutputNeurons.Add(n);
    m_nNumOutputNeurons++;
  }
  m_nNumNeurons++;
}

// ---- builders ----
BOOL NeuNet::CreateAndConnectNeurons(int count, int firstId, int fromFirst, int fromLast, CurNeuronList kind) {
  // Appends count neurons with consecutive ids from firstId and connects each to the sources
  // fromFirst to fromLast, looked up by id, so the sources must already exist. When one is missing
  // it returns FALSE, and the neurons and connections made up to then stay in the network.
  if (kind != InputNeuronList && kind != HiddenNeuronList && kind != OutputNeuronList) return FALSE;
  for (int k = 0; k < count; k++) {
    const int id = firstId + k;
    if (kind == InputNeuronList) {
      // Input neurons get no incoming connections, so the source range is not used for them and
      // callers pass 0, 0.
      AddNeuron(new CInputNeuron(id, this), kind);
      continue;
    }
    CHiddenNeuron* n = kind == HiddenNeuronList ? new CHiddenNeuron(id, this) : new COutputNeuron(id, this);
    AddNeuron(n, kind);
    for (int s = fromFirst; s <= fromLast; s++) {
      CNeuron* src = GetNeuron(s);
      if (!src) return FALSE;
      n->AddForwardConnection(src);
      m_nNumWeights++;
    }
    // The bias comes after the ordinary sources, which gives each neuron one weight more than the
    // size of its source range.
    n->AddForwardConnection(GetNeuron(0));
    m_nNumWeights++;
  }
  return TRUE;
}

BOOL NeuNet::BuildLayeredNet(int nLayers, int* sizes) {
  if (nLayers < 2 || !sizes) return FALSE;
  // S is the number of neurons built so far and so also the last id used, provided the network
  // held only its bias at the start. For sizes {2, 3, 1} the inputs are 1 to 2, the hidden neurons
  // 3 to 5 with sources 1 to 2, and the output is 6 with sources 3 to 5. That makes 3 * 3 + 1 * 4
  // = 13 weights with the bias.
  int S = 0;
  for (int k = 0; k < nLayers; k++) {
    if (sizes[k] < 1) return FALSE;
    BOOL ok;
    if (k == 0) ok = CreateAndConnectNeurons(sizes[0], 1, 0, 0, InputNeuronList);
    else
      ok = CreateAndConnectNeurons(sizes[k], S + 1, S - sizes[k - 1] + 1, S,
                                   k == nLayers - 1 ? OutputNeuronList : HiddenNeuronList);
    if (!ok) return FALSE;
    S += sizes[k];
  }
  return TRUE;
}

// The caller must pass exactly nLayers further arguments of type int, as nothing here can check
// their number or type.
BOOL NeuNet::BuildLayeredNet(int nLayers, ...) {
  if (nLayers < 2) return FALSE;
  std::vector<int> sizes(nLayers);
  va_list ap;
  va_start(ap, nLayers);
  for (int k = 0; k < nLayers; k++) sizes[k] = va_arg(ap, int);
  va_end(ap);
  return BuildLayeredNet(nLayers, sizes.data());
}

// Neurons are created one at a time so that the source range grows by one at each step: every
// hidden or output neuron is fed by all neurons before it, earlier outputs included. With 2
// inputs, 2 hidden and 1 output, neuron 3 reads 1 to 2, neuron 4 reads 1 to 3 and output 5 reads 1
// to 4, giving 3 + 4 + 5 = 12 weights with the bias. No hidden neurons is allowed.
BOOL NeuNet::BuildFullyConnectedNet(int nIn, int nHidden, int nOut) {
  if (nIn < 1 || nHidden < 0 || nOut < 1) return FALSE;
  if (!CreateAndConnectNeurons(nIn, 1, 0, 0, InputNeuronList)) return FALSE;
  for (int k = 0; k < nHidden; k++)
    if (!CreateAndConnectNeurons(1, nIn + k + 1, 1, nIn + k, HiddenNeuronList)) return FALSE;
  for (int k = 0; k < nOut; k++)
    if (!CreateAndConnectNeurons(1, nIn + nHidden + k + 1, 1, nIn + nHidden + k, OutputNeuronList)) return FALSE;
  return TRUE;
}

// Builds on the fully connected net by feeding each neuron of the hidden list back to itself with
// weight 1. A feedback connection is counted as a weight only when the neuron accepts it.
BOOL NeuNet::BuildFullyConnectedElmanNet(int nIn, int nHidden, int nOut) {
  if (!BuildFullyConnectedNet(nIn, nHidden, nOut)) return FALSE;
  for (node<CNeuron*>* n = m_HiddenNeurons.GetFirstNode(); n; n = n->next) {
    CHiddenNeuron* h = static_cast<CHiddenNeuron*>(n->data);
    if (h->AddFeedbackConnection(h, 1.0)) m_nNumWeights++;
  }
  return TRUE;
}

// The sizes array has seven slots whatever nLayers is: slot 0 holds the inputs, slot 6 the
// outputs, and the hidden layers follow slot 0. The layered net is built first, then conn adds the
// connections that skip layers.
BOOL NeuNet::BuildQwikNetNet(int nLayers, int* sizes, int* conn) {
  if (nLayers < 2 || nLayers > 7 || !sizes || !conn) return FALSE;
  int copy[7];
  for (int k = 0; k < 7; k++) copy[k] = sizes[k];
  // BuildLayeredNet wants the layers side by side, so the output size moves down behind the last
  // hidden layer. With nLayers 4 and sizes {2, 3, 4, 0, 0, 0, 1} it receives 2, 3, 4, 1.
  copy[nLayers - 1] = sizes[6];
  BuildLayeredNet(nLayers, copy);
  if (nLayers == 2) return TRUE;
  // Back to the seven-slot numbering, with the outputs in slot 6, because conn is indexed by slot.
  for (int k = nLayers - 1; k <= 5; k++) copy[k] = 0;
  copy[6] = sizes[6];
  // First and last neuron id of each slot. In the example above the occupied slots cover ids 1 to
  // 2, 3 to 5, 6 to 9 and, for the output, 10.
  int first[7], last[7];
  first[0] = 1;
  last[0] = copy[0];
  for (int k = 1; k < 7; k++) {
    first[k] = last[k - 1] + (copy[k] > 0 ? 1 : 0);
    last[k] = last[k - 1] + copy[k];
  }
  // conn is a flat 7 by 7 table with the destination slot as row and the source slot as column.
  // Entry 14 is row 2, column 0, and so joins the inputs to the second hidden layer.
  for (int i = 1; i <= 48; i++) {
    const int to = i / 7, from = i % 7;
    if (from >= to) continue;
    // These pairs were already joined by BuildLayeredNet and would be connected twice. The second
    // test covers the last hidden layer and the outputs, which are neighbours in the net though
    // not in slot number: with nLayers 4 they are slots 2 and 6.
    if (from == to - 1 || (from == nLayers - 2 && to == 6)) continue;
    if (!conn[i]) continue;
    for (int t = first[to]; t <= last[to]; t++) {
      // The cast yields null both for an unknown id and for an input neuron, which cannot take
      // incoming connections.
      CHiddenNeuron* dst = dynamic_cast<CHiddenNeuron*>(GetNeuron(t));
      if (!dst) return FALSE;
      for (int f = first[from]; f <= last[from]; f++) {
        CNeuron* src = GetNeuron(f);
        if (!src) return FALSE;
        dst->AddForwardConnection(src);
        m_nNumWeights++;
      }
    }
  }
  return TRUE;
}

// ---- cursor ----
static t_list<CNeuron*>* ListOf(NeuNet* net, int k) {
  return k == 0 ? &net->m_InputNeurons : k == 1 ? &net->m_HiddenNeurons : &net->m_OutputNeurons;
}

// The cursor is a single position kept in the network and shared by all walks. GetNeuron moves it
// as well, so a look-up by id in the middle of a walk makes the walk go on from the neuron found.
node<CNeuron*>* NeuNet::GetFirstNode() {
  m_nCurList = 0;
  m_pCurNode = m_InputNeurons.GetFirstNode();
  return m_pCurNode;
}

// At the end of a list it moves on to the next, passing over empty ones. Once past the last output
// it keeps returning null until the cursor is placed again.
node<CNeuron*>* NeuNet::GetNextNode() {
  if (!m_pCurNode) return nullptr;
  m_pCurNode = m_pCurNode->next;
  while (!m_pCurNode && m_nCurList < 2) {
    m_nCurList++;
    m_pCurNode = ListOf(this, m_nCurList)->GetFirstNode();
  }
  return m_pCurNode;
}

node<CNeuron*>* NeuNet::GetLastNode() {
  m_nCurList = 2;
  m_pCurNode = m_OutputNeurons.GetLastNode();
  return m_pCurNode;
}

// Mirror of GetNextNode. Going backwards, the bias is the last hidden neuron visited, just before
// the inputs.
node<CNeuron*>* NeuNet::GetPrevNode() {
  if (!m_pCurNode) return nullptr;
  m_pCurNode = m_pCurNode->prev;
  while (!m_pCurNode && m_nCurList > 0) {
    m_nCurList--;
    m_pCurNode = ListOf(this, m_nCurList)->GetLastNode();
  }
  return m_pCurNode;
}

void NeuronIdIndex::Rebuild(NeuNet* net) {
  byId.clear();
  for (int k = 0; k < 3; k++) {
    t_list<CNeuron*>* l = ListOf(net, k);
    for (node<CNeuron*>* n = l->GetFirstNode(); n; n = n->next) Note(k, n);
    appends[k] = l->m_nAppends;
    removals[k] = l->m_nRemovals;
    last[k] = l->GetLastNode();
  }
  built = true;
}

// The removal counters of all three lists are compared before any remembered node is followed,
// since after a removal last[k] may point to a node that no longer exists.
void NeuronIdIndex::Update(NeuNet* net) {
  if (!built) return Rebuild(net);
  for (int k = 0; k < 3; k++)
    if (ListOf(net, k)->m_nRemovals != removals[k]) return Rebuild(net);
  for (int k = 0; k < 3; k++) {
    t_list<CNeuron*>* l = ListOf(net, k);
    if (l->m_nAppends == appends[k]) continue;
    // A null last node means the list was empty when last indexed, so everything in it is new.
    for (node<CNeuron*>* n = last[k] ? last[k]->next : l->GetFirstNode(); n; n = n->next) Note(k, n);
    appends[k] = l->m_nAppends;
    last[k] = l->GetLastNode();
  }
}

// The first neuron in cursor order with that id.  The cursor ends where a
// walk from the first neuron would: on the neuron found, or past the last
// output when there is none.
CNeuron* NeuNet::GetNeuron(int id) {
  // The upper bound is inclusive because the bias, id 0, is not part of the count. A refused id
  // leaves the cursor where it was, unlike an id that is searched for and not found.
  if (id < 0 || id > m_nNumNeurons) return nullptr;
  if (!m_InputNeurons.GetFirstNode() && !m_HiddenNeurons.GetFirstNode()) {
    // the walk would start past the end of the hidden list
    m_nCurList = 1;
    m_pCurNode = nullptr;
    return nullptr;
  }
  if (!m_pIdIndex) m_pIdIndex = std::make_unique<NeuronIdIndex>();
  m_pIdIndex->Update(this);
  auto it = m_pIdIndex->byId.find(id);
  if (it == m_pIdIndex->byId.end()) {
    m_nCurList = 2;
    m_pCurNode = nullptr;
    return nullptr;
  }
  m_nCurList = it->second.list;
  m_pCurNode = it->second.n;
  return m_pCurNode->data;
}

// Every neuron in cursor order, the bias neuron included.
template <class F> static void ForEachNeuron(NeuNet* net, F f) {
  for (int k = 0; k < 3; k++)
    for (node<CNeuron*>* n = ListOf(net, k)->GetFirstNode(); n; n = n->next) {
      assert(n->data);
      f(n->data);
    }
}
// Every hidden (bias first) then output neuron.
template <class F> static void ForEachWeighted(NeuNet* net, F f) {
  // This order fixes the layout of the flat weight arrays. The cast holds for both lists, as
  // output neurons are hidden neurons by derivation.
  for (int k = 1; k < 3; k++)
    for (node<CNeuron*>* n = ListOf(net, k)->GetFirstNode(); n; n = n->next) f(static_cast<CHiddenNeuron*>(n->data));
}

// ---- parameters and weights ----
void NeuNet::SetClassification(bool on) {
  m_bClassification = on;
  // Needs the outputs to exist already, since the squash type depends on how many there are.
  // Turning classification off leaves the squash functions as they were set.
  if (!on || m_nNumOutputNeurons == 0) return;
  const int type = m_nNumOutputNeurons == 1 ? 5 : 6;
  for (node<CNeuron*>* n = m_OutputNeurons.GetFirstNode(); n; n = n->next) n->data->SetSquashFnc(type);
}

// Id 0 stands for all hidden and output neurons, the bias among them, so the bias cannot be
// addressed alone. An unknown id is ignored without notice.
void NeuNet::SetSquashFunction(eNodeType type, int id) {
  if (id != 0) {
    CNeuron* n = GetNeuron(id);
    if (n) n->SetSquashFnc(type);
    return;
  }
  ForEachWeighted(this, [&](CHiddenNeuron* n) { n->SetSquashFnc(type); });
}

void NeuNet::SetLearningRate(REAL r) { ForEachNeuron(this, [&](CNeuron* n) { n->SetLearningRate(r); }); }
void NeuNet::SetMomentum(REAL m) { ForEachNeuron(this, [&](CNeuron* n) { n->SetMomentum(m); }); }

void NeuNet::RandomizeWeights(REAL r, BOOL perFanIn) {
  double range = r;
  ForEachNeuron(this, [&](CNeuron* n) {
    int k = n->GetNumberOfFeedforwardConnections();
    // With perFanIn the range shrinks as the number of incoming connections grows, for example 0.5
    // with 4 connections gives 0.125. A neuron without connections is passed the range last
    // computed.
    if (perFanIn && k > 0) range = r / k;
    n->RandomizeWeights(perFanIn ? range : r);
  });
  m_bRestart = 1;
}

void NeuNet::RandomizeBiasWeights(REAL r) {
  ForEachNeuron(this, [&](CNeuron* n) {
    if (n->GetNumberOfFeedforwardConnections() > 0) n->RandomizeBiasWeight(r);
  });
  m_bRestart = 1;
}

void NeuNet::SeedRandom(unsigned seed) { setNeuNetSeed(static_cast<long>(seed)); }

// Adds up the feedforward connections neuron by neuron, whereas m_nNumWeights is kept by the
// builders and also rises with each Elman feedback connection.
int NeuNet::GetNumWeights() {
  int k = 0;
  ForEachNeuron(this, [&](CNeuron* n) { k += n->GetNumberOfFeedforwardConnections(); });
  return k;
}

// Each neuron fills a block of m_nNumConnections values and the pointer moves on by as much. In a
// layered 2-2-1 net the bias takes no place, the hidden neurons take 0 to 2 and 3 to 5, and the
// output 6 to 8. SetWeights and GetdEdWs walk the same way, so an index means the same weight in
// all three arrays.
void NeuNet::GetWeights(REAL* w) {
  ForEachWeighted(this, [&](CHiddenNeuron* n) {
    n->GetWeights(w);
    w += n->m_nNumConnections;
  });
}
void NeuNet::SetWeights(const REAL* w) {
  ForEachWeighted(this, [&](CHiddenNeuron* n) {
    n->SetWeights(w);
    w += n->m_nNumConnections;
  });
}
void NeuNet::GetdEdWs(REAL* d) {
  ForEachWeighted(this, [&](CHiddenNeuron* n) {
    n->GetdEdWs(d);
    d += n->m_nNumConnections;
  });
}
void NeuNet::PerturbWeights(REAL x) { ForEachWeighted(this, [&](CHiddenNeuron* n) { n->PerturbWeights(x); }); }
void NeuNet::SetWeightDeltas() { ForEachNeuron(this, [](CNeuron* n) { n->SetWeightDelta(); }); }
void NeuNet::IncrementWeightDeltas() { ForEachNeuron(this, [](CNeuron* n) { n->AddToWeightDelta(); }); }
void NeuNet::ClearWeightDeltas() { ForEachNeuron(this, [](CNeuron* n) { n->ClearWeightDelta(); }); }
void NeuNet::ClearFeedbackSums() { ForEachNeuron(this, [](CNeuron* n) { n->ClearFeedbackSum(); }); }
void NeuNet::ClearWeightLastdW() { ForEachNeuron(this, [](CNeuron* n) { n->ClearWeightlast_dW(); }); }

// Widen a range narrower than 1e-6 until it is not.
static void WidenRange(double& max, double& min) {
  // The factor depends on the sign so that max always moves up and min down: 5 and 5 become 5.005
  // and 4.995, -5 and -5 become -4.995 and -5.005. Zero cannot grow by a factor and gets a fixed
  // 1e-6 to either side. Small values need several passes, hence the loop.
  while (std::fabs(max - min) < 1e-6) {
    max = max > 0 ? max * 1.001 : (max < 0 ? max * 0.999 : 1e-6);
    min = min > 0 ? min * 0.999 : (min < 0 ? min * 1.001 : -1e-6);
  }
}

void NeuNet::SetScaleFactors(REAL** inputs, REAL** targets, int n) {
  // At least one pattern is required because the first one seeds the maximum and minimum. Columns
  // are matched to neurons by their order in the list, not by id.
  if (n < 1 || !inputs || !targets) return;
  int i = 0;
  for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next, i++) {
    double mx = inputs[0][i], mn = inputs[0][i];
    for (int p = 1; p < n; p++) {
      mx = std::max(mx, inputs[p][i]);
      mn = std::min(mn, inputs[p][i]);
    }
    WidenRange(mx, mn);
    CInputNeuron* in = static_cast<CInputNeuron*>(nd->data);
    in->m_bAutoScale = 1;
    in->m_dDataMax = mx;
    in->m_dDataMin = mn;
  }
  i = 0;
  for (node<CNeuron*>* nd = m_OutputNeurons.GetFirstNode(); nd; nd = nd->next, i++) {
    double mx = targets[0][i], mn = targets[0][i];
    for (int p = 1; p < n; p++) {
      mx = std::max(mx, targets[p][i]);
      mn = std::min(mn, targets[p][i]);
    }
    WidenRange(mx, mn);
    COutputNeuron* out = static_cast<COutputNeuron*>(nd->data);
    // Besides turning on scaling, this flag makes CalculateOutputError use the neuron's own error
    // term in place of unscaledOutputError.
    out->m_bAutoScale = 1;
    out->m_dDataMax = mx;
    out->m_dDataMin = mn;
  }
}

// Refuses (FALSE, nothing changed) a range whose low end is not below its high end.
BOOL NeuNet::SetNeuronRanges(REAL low, REAL high) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(low < high)) return FALSE;
  WidenRange(high, low);
  for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next) {
    CInputNeuron* in = static_cast<CInputNeuron*>(nd->data);
    in->m_dNeuronMin = low;
    in->m_dNeuronMax = high;
  }
  return TRUE;
}

void NeuNet::GetInputRanges(REAL* max, REAL* min) {
  int i = 0;
  for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next, i++) {
    CInputNeuron* in = static_cast<CInputNeuron*>(nd->data);
    max[i] = in->m_dDataMax;
    min[i] = in->m_dDataMin;
  }
}

// ---- passes ----
void NeuNet::ForwardProp(const REAL* inputs) {
  int i = 0;
  for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next)
    static_cast<CInputNeuron*>(nd->data)->m_dInput = inputs[i++];
  // Without classification, or with a single output, no output depends on the others and one walk
  // in cursor order is enough.
  if (!m_bClassification || m_nNumOutputNeurons < 2) {
    ForEachNeuron(this, [](CNeuron* n) { n->ForwardPropagate(); });
    return;
  }
  for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next) nd->data->ForwardPropagate();
  for (node<CNeuron*>* nd = m_HiddenNeurons.GetFirstNode(); nd; nd = nd->next) nd->data->ForwardPropagate();
  double S = 0.0;
  for (node<CNeuron*>* nd = m_OutputNeurons.GetFirstNode(); nd; nd = nd->next) {
    // The softmax norm needs the input sums of all outputs before any of them can be computed,
    // hence a separate pass. Limiting the sum to 15 either way keeps the exponential between about
    // 3e-7 and 3.3e6, so it cannot overflow.
    double s = nd->data->ComputeInputSum();
    s = s >= 15.0 ? 15.0 : (s <= -15.0 ? -15.0 : s);
    S += std::exp(s);
  }
  // The added 1 is exp(0), the share of the reference class, whose input sum is fixed at zero. Two
  // outputs with sums of 0 give a norm of 3, so all three classes get one third.
  SetSoftmaxNorm(S + 1.0);
  for (node<CNeuron*>* nd = m_OutputNeurons.GetFirstNode(); nd; nd = nd->next) nd->data->ForwardPropagate();
}

void NeuNet::GetOutputs(REAL* outputs) {
  int i = 0;
  for (node<CNeuron*>* nd = m_OutputNeurons.GetFirstNode(); nd; nd = nd->next)
    outputs[i++] = static_cast<COutputNeuron*>(nd->data)->m_dDataOutput;
}

void NeuNet::CalculateOutputs(REAL* inputs, REAL* outputs) {
  ForwardProp(inputs);
  GetOutputs(outputs);
}

namespace {
// The error of an output without scaling in a network that does not
// classify: the loss whose slope the backward pass follows (its delta t - y,
// with the squash's derivative taken as 1, is the exact negative slope in
// the input sum of the Bernoulli cross-entropy for a logistic output, of
// that cross-entropy on (1 + y) / 2 for a tanh output, and of half the
// squared residual for a linear one).  Other squashes keep the neuron's
// own term.
double unscaledOutputError(const COutputNeuron* o, double t, double own) {
  const double y = o->m_dOutput;
  if (o->m_pSquash == logistic || o->m_pSquash == logisticEntropy) {
    // A term with zero weight is left out, and the floor of 1e-8 keeps the logarithm finite, at
    // most about 18.4 for a full term. For t = 1 and y = 0.8 the result is -ln 0.8, about 0.223.
    double e = t == 0.0 ? 0.0 : -t * std::log(std::max(y, 1e-8));
    if (t != 1.0) e -= (1.0 - t) * std::log(std::max(1.0 - y, 1e-8));
    return e;
  }
  if (o->m_pSquash == tan_h) {
    // Maps output and target from -1..1 to 0..1 before the same formula: y = 0.6 and t = 1 become
    // p = 0.8 and q = 1, again about 0.223.
    const double p = (1.0 + y) / 2.0, q = (1.0 + t) / 2.0;
    double e = q == 0.0 ? 0.0 : -q * std::log(std::max(p, 1e-8));
    if (q != 1.0) e -= (1.0 - q) * std::log(std::max(1.0 - p, 1e-8));
    return e;
  }
  if (o->m_pSquash == linear) return (t - y) * (t - y);
  return own;
}
}  // namespace

REAL NeuNet::CalculateOutputError(const REAL* targets) {
  if (!targets) throw "Ouch!";
  double err = 0.0, sumOut = 0.0, sumT = 0.0, maxOut = 0.0, truthOut = 0.0;
  int k = 0;
  for (node<CNeuron*>* nd = m_OutputNeurons.GetFirstNode(); nd; nd = nd->next, k++) {
    COutputNeuron* o = static_cast<COutputNeuron*>(nd->data);
    const double own = o->CalculateOutputError(targets[k]);
    err += m_bClassification || o->m_bAutoScale ? own : unscaledOutputError(o, targets[k], own);
    if (m_bClassification) {
      const double y = o->m_dDataOutput;
      sumOut += y;
      sumT += targets[k];
      maxOut = std::max(maxOut, y);
      if (targets[k] == 1.0) truthOut = y;
    }
  }
  if (!m_bClassification) return err;
  // What the outputs leave of 1 is the probability of the reference class. With outputs 0.2 and
  // 0.3 and both targets 0, rest is 0.5: it adds -ln 0.5, about 0.693, to the error and, being the
  // largest, counts as a hit.
  const double rest = 1.0 - sumOut;
  maxOut = std::max(maxOut, rest);
  if (sumT == 0.0) {  // the reference class is the true one
    truthOut = rest;
    err -= std::log(std::max(rest, 1e-8));
  }
  // A tie for the largest probability counts as correct. The counter only grows here; MeasureError
  // and Calc_dEdw reset it before going over the patterns.
  if (truthOut >= maxOut) m_nNumCorrect++;
  return err;
}

// Must follow ForwardProp for the same pattern. The error sums are cleared first so nothing
// remains from the previous pattern, and the walk runs from the last output to the first input so
// that in the nets built here a neuron comes after all those it feeds.
void NeuNet::CalcNodeDeltas(const REAL* targets) {
  ForEachNeuron(this, [](CNeuron* n) { n->m_dErrorSum = 0.0; });
  for (node<CNeuron*>* nd = GetLastNode(); nd; nd = GetPrevNode()) nd->data->CalculateNodeDelta(targets);
}

// Returns the error summed over the patterns, not averaged, and leaves the weights unchanged.
REAL NeuNet::MeasureError(REAL** inputs, REAL** targets, int n, REAL) {
  m_nNumCorrect = 0;
  double err = 0.0;
  for (int p = 0; p < n; p++) {
    ForwardProp(inputs[p]);
    err += CalculateOutputError(targets[p]);
  }
  m_dEpochError = err;
  return err;
}

// The weight deltas are cleared once and then accumulate over all patterns, so the slopes belong
// to the summed error. Within a pattern the order matters: the deltas need the outputs of the
// forward pass, and the increments need the deltas. No weight is changed here.
REAL NeuNet::Calc_dEdw(const REAL** inputs, const REAL** targets, int n) {
  ClearWeightDeltas();
  m_nNumCorrect = 0;
  double err = 0.0;
  for (int p = 0; p < n; p++) {
    ForwardProp(inputs[p]);
    err += CalculateOutputError(targets[p]);
    CalcNodeDeltas(targets[p]);
    IncrementWeightDeltas();
  }
  m_dEpochError = err;
  return err;
}

// Passing null for the targets asks for deltas that do not come from an output error. The feedback
// sums are cleared first so that the result does not depend on patterns run before. dOut receives
// one value per input neuron.
void NeuNet::Calc_dOutdI(const REAL* inputs, REAL* dOut) {
  ClearFeedbackSums();
  ForwardProp(inputs);
  CalcNodeDeltas(nullptr);
  int i = 0;
  for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next) dOut[i++] = nd->data->m_dDelta;
}

bool NeuNet::DoInversion(REAL* inputs, const REAL* targets, REAL tol, int maxIter, REAL* minIn, REAL* maxIn,
                         int* ignore) {
  const int I = m_nNumInputNeurons, O = m_nNumOutputNeurons;
  std::vector<double> step(I), out(O);
  // Each input starts with a step of a tenth of its allowed range.
  for (int i = 0; i < I; i++) step[i] = 0.1 * std::fabs(maxIn[i] - minIn[i]);
  CalculateOutputs(inputs, out.data());
  double prevRms = 0.0, rms = 0.0;
  int it = 0;
  do {
    it++;
    ForwardProp(inputs);
    ForEachNeuron(this, [](CNeuron* n) { n->m_dErrorSum = 0.0; });
    CalculateOutputError(targets);
    int seen = 0;
    for (node<CNeuron*>* nd = GetLastNode(); nd; nd = GetPrevNode()) {
      if (seen < O) {
        // The backward walk meets the outputs last to first, so with three outputs k runs 2, 1, 0.
        // An ignored output skips its delta calculation and passes no error back.
        const int k = O - 1 - seen;
        seen++;
        if (ignore && ignore[k]) continue;
      }
      nd->data->CalculateNodeDelta(targets);
    }
    int i = 0;
    for (node<CNeuron*>* nd = m_InputNeurons.GetFirstNode(); nd; nd = nd->next, i++) {
      // Only the sign of the delta is used; the distance comes from the step. The caller's array
      // is changed in place and, after clamping, holds the solution within minIn and maxIn.
      inputs[i] += nd->data->m_dDelta >= 0 ? step[i] : -step[i];
      inputs[i] = std::min(std::max(inputs[i], minIn[i]), maxIn[i]);
    }
    CalculateOutputs(inputs, out.data());
    double ss = 0.0;
    for (int k = 0; k < O; k++) ss += (out[k] - targets[k]) * (out[k] - targets[k]);
    rms = std::sqrt(ss / O);
    // The first pass has no earlier error to compare with. After that all steps grow by 5 percent
    // when the error fell and are halved when it did not, so 0.1 becomes 0.105 or 0.05.
    if (it > 1)
      for (int j = 0; j < I; j++) step[j] *= rms < prevRms ? 1.05 : 0.5;
    prevRms = rms;
  } while (rms > tol && it < maxIter);
  return it < maxIter;
}
