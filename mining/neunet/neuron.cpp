/*
 * neuron.cpp — the neuron classes: forward and backward passes of one
 * neuron, the output error, the weight-update rules of the training methods
 * (delta rule with and without momentum, conjugate-gradient step, RPROP,
 * QuickProp, delta-bar-delta learning rates) and the connection storage
 * (forward connections by value in one growing array, feedback connections
 * allocated one by one).
 */
#include "mining/neunet/neunet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---- CNeuron: defaults for neurons without incoming connections ----
CNeuron::CNeuron(int id, NeuNet* net)
    : m_dInputSum(0), m_dOutput(0), m_nID(id), m_dDelta(0), m_dErrorSum(0), m_pNet(net),
      m_eSquashType(0) {}
CNeuron::~CNeuron() = default;
int CNeuron::GetLayer() { return -1; }
int CNeuron::GetNumberOfFeedbackConnections() { return 0; }
int CNeuron::GetNumberOfFeedforwardConnections() { return 0; }
void CNeuron::GetFeedforwardConnections(int*) {}
void CNeuron::SetWeightDelta() {}
void CNeuron::AddToWeightDelta() {}
void CNeuron::RandomizeWeights(REAL) {}
void CNeuron::RandomizeBiasWeight(REAL) {}
void CNeuron::ClearWeightDelta() {}
void CNeuron::ClearFeedbackSum() {}
void CNeuron::ClearWeightlast_dW() {}
void CNeuron::SetSquashFnc(eNodeType) {}
void CNeuron::UpdateWeightsDeltaRule() {}

// ---- CInputNeuron ----
CInputNeuron::CInputNeuron(int id, NeuNet* net) : CNeuron(id, net) {}
int CInputNeuron::GetLayer() { return 0; }

// Map the raw input onto the neuron range when scaling, then add noise.
void CInputNeuron::ForwardPropagate() {
  double x = m_dInput;
  if (m_bAutoScale) {
    // Linear map of the data range onto the neuron range. With data 0..10 and neuron -1..1, a is
    // 0.2 and x = 5 gives 1 - 1 - 0 = 0.
    double a = (m_dNeuronMax - m_dNeuronMin) / (m_dDataMax - m_dDataMin);
    m_dOutput = a * x + m_dNeuronMin - a * m_dDataMin;
  } else {
    m_dOutput = x;
  }
  m_dOutput += normal_random(0.0, m_pNet->m_dInputNoise);
}
// There is no squash here, so the delta is just the error passed back by the neurons this input
// feeds.
void CInputNeuron::CalculateNodeDelta(const REAL*) { m_dDelta = m_dErrorSum; }
void CInputNeuron::SetLearningRate(REAL) {}
void CInputNeuron::SetMomentum(REAL) {}
REAL CInputNeuron::ComputeInputSum() { return m_dInput; }
void CInputNeuron::StepHalve() {}
void CInputNeuron::CacheLastUpdate() {}
void CInputNeuron::UpdateWeightsConjugateGradient() {}
void CInputNeuron::UpdateWeightsDeltaRuleWithMomentum() {}
void CInputNeuron::UpdateWeightsBatchRPROP() {}
void CInputNeuron::UpdateWeightsBatchQUICKPROP() {}
void CInputNeuron::UpdateLrates_DBD() {}

// ---- CHiddenNeuron ----
CHiddenNeuron::CHiddenNeuron(int id, NeuNet* net) : CNeuron(id, net) {
  m_eSquashType = 2;
  // This overload leaves m_eSquashType alone, which is why the type is set by hand on the line
  // before.
  SetSquashFnc(logistic, d_logistic, 0.0, 1.0);
  if (id == 0) m_dFeedbackSum = 1.0;  // the bias neuron's value is never read
}

CHiddenNeuron::~CHiddenNeuron() {
  // The list frees only its nodes, so the connections go first. The source neurons they point to
  // are not owned and stay.
  for (node<CConnection*>* n = m_FeedbackConnections.GetFirstNode(); n; n = n->next) delete n->data;
  m_FeedbackConnections.Clear();
  delete[] m_pConnections;
}

int CHiddenNeuron::GetLayer() {
  // An unconnected neuron, the bias neuron included, reports -1. Otherwise the layer is one above
  // the source of the first connection: fed first by an input (layer 0) gives 1. The bias must
  // therefore not be the first connection.
  if (m_nNumConnections == 0) return -1;
  return m_pConnections[0].from->GetLayer() + 1;
}
int CHiddenNeuron::GetNumberOfFeedbackConnections() { return m_nNumFeedbackConnections; }
int CHiddenNeuron::GetNumberOfFeedforwardConnections() { return m_nNumConnections; }
void CHiddenNeuron::GetFeedforwardConnections(int* ids) {
  for (int i = 0; i < m_nNumConnections; i++) ids[i] = m_pConnections[i].from->m_nID;
}
// Overwrites the slopes for one pattern, where AddToWeightDelta sums them over a batch that
// ClearWeightDelta started. Both need m_dDelta from the backward pass and the source outputs still
// as that pattern left them.
void CHiddenNeuron::SetWeightDelta() {
  for (int i = 0; i < m_nNumConnections; i++)
    m_pConnections[i].dEdW = m_pConnections[i].from->m_dOutput * m_dDelta;
}
void CHiddenNeuron::AddToWeightDelta() {
  for (int i = 0; i < m_nNumConnections; i++)
    m_pConnections[i].dEdW += m_pConnections[i].from->m_dOutput * m_dDelta;
}
void CHiddenNeuron::RandomizeWeights(REAL r) {
  // Feedback weights draw first, then forward ones; changing the order would give other weights
  // for the same seed. A draw of 0.75 with r = 1 gives 0.5.
  for (node<CConnection*>* n = m_FeedbackConnections.GetFirstNode(); n; n = n->next) {
    assert(n->data);
    n->data->weight = (frandom() - 0.5) * 2.0 * r;
  }
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].weight = (frandom() - 0.5) * 2.0 * r;
}
void CHiddenNeuron::RandomizeBiasWeight(REAL r) {
  // Takes the last forward connection as the one from the bias, so that one must be added last.
  if (m_nNumConnections > 0) m_pConnections[m_nNumConnections - 1].weight = (frandom() - 0.5) * 2.0 * r;
}
void CHiddenNeuron::ClearWeightDelta() {
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].dEdW = 0.0;
}
void CHiddenNeuron::ClearFeedbackSum() { m_dFeedbackSum = 0.0; }
void CHiddenNeuron::ClearWeightlast_dW() {
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].last_dW = 0.0;
}

REAL CHiddenNeuron::ComputeInputSum() {
  if (m_nID == 0) return 0.0;
  // Starts from the feedback gathered in the previous forward pass, so the first pass of a new
  // sequence needs ClearFeedbackSum before it.
  double s = m_dFeedbackSum;
  const CConnection* c = m_pConnections;
  for (int i = 0; i < m_nNumConnections; i++) s += c[i].from->m_dOutput * c[i].weight;
  m_dInputSum = s;
  return s;
}

// Squash the input sum, then collect the feedback for the next pass.
void CHiddenNeuron::ForwardPropagate() {
  if (m_nID == 0) {
    m_dOutput = 1.0;
    return;
  }
  // The input sum uses the old m_dFeedbackSum, so this must come before the sum is collected anew.
  // The new sum reads the source outputs as they stand now: a source that runs later in the pass
  // still shows its earlier value.
  m_dOutput = m_pSquash(ComputeInputSum());
  if (m_nNumFeedbackConnections) {
    m_dFeedbackSum = 0.0;
    for (node<CConnection*>* n = m_FeedbackConnections.GetFirstNode(); n; n = n->next) {
      assert(n->data);
      m_dFeedbackSum += n->data->from->m_dOutput * n->data->weight;
    }
  } else {
    m_dFeedbackSum = 0.0;
  }
}

// The slope of the squash at this neuron; the gaussian's comes from the
// input sum, since its output does not fix the sign.
static inline double SquashSlope(const CHiddenNeuron* n) {
  // Reads m_dInputSum, so it must still belong to the same forward pass as m_dOutput.
  if (n->m_pSquash == gaussian) return -n->m_dInputSum * n->m_dOutput;
  return n->m_pSquashDeriv(n->m_dOutput);
}

void CHiddenNeuron::CalculateNodeDelta(const REAL*) {
  // m_dErrorSum must already hold the shares of every neuron this one feeds. The delta is then
  // passed on, weighted, to the sources; running a source before this neuron would lose that
  // share.
  m_dDelta = SquashSlope(this) * m_dErrorSum;
  for (int i = 0; i < m_nNumConnections; i++)
    m_pConnections[i].from->m_dErrorSum += m_dDelta * m_pConnections[i].weight;
}
void CHiddenNeuron::SetLearningRate(REAL r) {
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].learnRate = r;
}
void CHiddenNeuron::SetMomentum(REAL m) {
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].momentum = m;
}

void CHiddenNeuron::SetSquashFnc(double (*f)(double), double (*d)(double), REAL min, REAL max) {
  m_pSquash = f;
  m_pSquashDeriv = d;
  m_dNeuronMin = min;
  m_dNeuronMax = max;
}
void CHiddenNeuron::SetSquashFnc(eNodeType type) {
  m_eSquashType = type;
  switch (type) {
    case 1: SetSquashFnc(linear, d_linear, 0.0, 0.0); break;
    case 2: SetSquashFnc(logistic, d_logistic, 0.0, 1.0); break;
    case 3: SetSquashFnc(tan_h, d_tanh, -1.0, 1.0); break;
    case 4: SetSquashFnc(gaussian, d_gaussian, 0.0, 1.0); break;
    default: break;
  }
}

// Goes back half of the remaining step on each call. After a move from 1.0 to 1.8, CacheLastUpdate
// holds 1.8 and 0.8; the first call gives 1.4, the second 1.2, closing in on 1.0. It works from
// the saved weight, so it needs CacheLastUpdate after the update to be undone.
void CHiddenNeuron::StepHalve() {
  for (int i = 0; i < m_nNumConnections; i++) {
    CConnection& c = m_pConnections[i];
    c.savedStep *= 0.5;
    c.savedWeight -= c.savedStep;
    c.weight = c.savedWeight;
  }
}
void CHiddenNeuron::CacheLastUpdate() {
  for (int i = 0; i < m_nNumConnections; i++) {
    m_pConnections[i].savedWeight = m_pConnections[i].weight;
    m_pConnections[i].savedStep = m_pConnections[i].last_dW;
  }
}

void CHiddenNeuron::ClampWeights() {
  const double L = m_pNet->m_dWeightLimit;
  for (int i = 0; i < m_nNumConnections; i++) {
    double& w = m_pConnections[i].weight;
    if (w > L) w = L;
    else if (w < -L) w = -L;
  }
}

// Clamp one weight to the network's limit.
static inline double Clamp(double w, double L) { return w > L ? L : (w < -L ? -L : w); }

void CHiddenNeuron::UpdateWeightsConjugateGradient() {
  const double L = m_pNet->m_dWeightLimit;
  for (int i = 0; i < m_nNumConnections; i++) {
    CConnection& c = m_pConnections[i];
    double w0 = c.weight;
    // The new direction is the slope plus momentum times the old direction; learnRate then sets
    // how far to go along it. Weight decay plays no part here.
    c.direction = c.momentum * c.direction + c.dEdW;
    c.weight = Clamp(c.weight + c.learnRate * c.direction, L);
    c.last_dW = c.weight - w0;
    c.prev_dEdW = c.dEdW;
  }
}

void CHiddenNeuron::UpdateWeightsDeltaRuleWithMomentum() {
  const double L = m_pNet->m_dWeightLimit, d = m_pNet->m_dWeightDecay;
  for (int i = 0; i < m_nNumConnections; i++) {
    CConnection& c = m_pConnections[i];
    double w0 = c.weight;
    // Example: weight 1.0, no decay, learnRate 0.1, dEdW 0.5, momentum 0.9 and last change 0.2
    // give 1.0 + 0.05 + 0.18 = 1.23.
    double w = c.weight * d + c.learnRate * c.dEdW + c.momentum * c.last_dW;
    c.weight = Clamp(w, L);
    // Measured after decay and clamping, so a weight held at the limit builds up no momentum
    // against it.
    c.last_dW = c.weight - w0;
    c.prev_dEdW = c.dEdW;
  }
}

void CHiddenNeuron::UpdateWeightsDeltaRule() {
  // The bare step: no decay, momentum or limit, and last_dW and prev_dEdW keep their old values.
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].weight += m_pConnections[i].learnRate * m_pConnections[i].dEdW;
}

void CHiddenNeuron::UpdateWeightsBatchRPROP() {
  const NeuNet& net = *m_pNet;
  const double L = net.m_dWeightLimit, d = net.m_dWeightDecay;
  for (int i = 0; i < m_nNumConnections; i++) {
    CConnection& k = m_pConnections[i];
    // The sign of c tells whether the slope kept its direction since the last update.
    const double w0 = k.weight, gr = k.dEdW, c = gr * k.prev_dEdW;
    double step;
    // No usable sign: the first update, the one after a step was taken back, or two very small
    // slopes. The step keeps its size.
    if (std::fabs(c) < 1e-9) {
      step = gr >= 0 ? k.learnRate : -k.learnRate;
      k.prev_dEdW = gr;
    } else if (c > 0) {
      k.learnRate = std::min(k.learnRate * net.m_dRpropIncrease, net.m_dRpropMaxStep);
      step = gr >= 0 ? k.learnRate : -k.learnRate;
      k.prev_dEdW = gr;
    } else {
      // The sign flipped, so the last step jumped over a minimum. The step size is cut, and with
      // no decay or momentum the weight returns to where it was: after a change of +0.1 the step
      // is -0.1.
      k.learnRate = std::max(k.learnRate * net.m_dRpropDecrease, net.m_dRpropMinStep);
      step = -k.last_dW;  // take the previous change back
      // Makes the next product zero, so the next update takes the first branch and does not cut
      // the step size again.
      k.prev_dEdW = 0.0;
    }
    k.weight = Clamp(k.weight * d + k.momentum * k.last_dW + step, L);
    k.last_dW = k.weight - w0;
  }
}

void CHiddenNeuron::UpdateWeightsBatchQUICKPROP() {
  const NeuNet& net = *m_pNet;
  const double L = net.m_dWeightLimit, d = net.m_dWeightDecay;
  // With mu = 1.75, shrink is about 0.636. At s = shrink * prev the quadratic factor s / (prev -
  // s) equals mu, so the capped and the quadratic step meet without a jump.
  const double mu = net.m_dQuickpropMu, shrink = mu / (1.0 + mu);
  for (int i = 0; i < m_nNumConnections; i++) {
    CConnection& c = m_pConnections[i];
    // Turns the downhill dEdW into an uphill error slope, so steps below carry a minus sign. With
    // decay 1.0 the first term vanishes.
    const double s = (1.0 - d) * c.weight - c.dEdW;  // error slope with decay
    const double diff = c.prev_dEdW - s;
    // Guards the division: two nearly equal slopes give no useful parabola.
    const bool quad = std::fabs(diff) > 1e-4;
    double step = 0.0;
    // The weight last moved down. A slope still positive adds a plain gradient step; then comes
    // the jump to the minimum of the parabola through both slopes, capped at mu times the last
    // change. With prev 1.0, s 0.5, last -0.2 and learnRate 0.1 the step is -0.05 - 0.2 = -0.25.
    if (c.last_dW < 0) {
      if (s > 0) step = -c.learnRate * s;
      if (s >= shrink * c.prev_dEdW) step += mu * c.last_dW;
      else if (quad) step += s / diff * c.last_dW;
    } else if (c.last_dW > 0) {
      if (s < 0) step = -c.learnRate * s;
      if (s <= shrink * c.prev_dEdW) step += mu * c.last_dW;
      else if (quad) step += s / diff * c.last_dW;
    } else {
      // No previous change to build a parabola from, so a plain gradient step starts the method,
      // or restarts it for a weight that stood still.
      step = -c.learnRate * s;
    }
    c.prev_dEdW = s;
    const double w0 = c.weight;
    c.weight = Clamp(c.weight + c.momentum * c.last_dW + step, L);
    c.last_dW = c.weight - w0;
  }
}

// Adapts the rates only; the weights are left to an update rule. The comparison must use the old
// average, so barDelta is refreshed last. On the first call it is 0 and the rate stays; later a
// rate of 0.1 becomes 0.13 on agreement or 0.07 on disagreement, with the default settings.
void CHiddenNeuron::UpdateLrates_DBD() {
  const NeuNet& net = *m_pNet;
  for (int i = 0; i < m_nNumConnections; i++) {
    CConnection& c = m_pConnections[i];
    const double a = c.barDelta * c.dEdW;
    if (a > 1e-15) c.learnRate += net.m_dDbdKappa;
    else if (a < -1e-15) c.learnRate *= (1.0 - net.m_dDbdPhi);
    c.barDelta = (1.0 - net.m_dDbdTheta) * c.dEdW + net.m_dDbdTheta * c.barDelta;
  }
}

BOOL CHiddenNeuron::AddForwardConnection(CNeuron* from, REAL weight, REAL learnRate, REAL momentum,
                                         REAL last_dW, REAL dEdW, REAL prev_dEdW) {
  if (!from) return FALSE;
  // The capacity runs 10, 15, 22, 33. Growing moves the array, so pointers or references to
  // connections do not survive an add. The copy is by memcpy, so CConnection must stay trivially
  // copyable.
  if (m_nNumConnections == m_nConnectionArrayLen) {  // grow by half
    int cap = m_nConnectionArrayLen == 0 ? 10 : m_nConnectionArrayLen * 3 / 2;
    CConnection* a = new CConnection[cap];
    std::memset(static_cast<void*>(a), 0, sizeof(CConnection) * cap);
    if (m_nNumConnections) std::memcpy(static_cast<void*>(a), m_pConnections, sizeof(CConnection) * m_nNumConnections);
    delete[] m_pConnections;
    m_pConnections = a;
    m_nConnectionArrayLen = cap;
  }
  CConnection& c = m_pConnections[m_nNumConnections++];
  // The values are put into field order here, which is not the parameter order. A second
  // connection from the same neuron is not refused; only a null source is.
  c = CConnection{from, weight, dEdW, prev_dEdW, last_dW, learnRate, momentum, 0, 0, 0, 0};
  return TRUE;
}
BOOL CHiddenNeuron::AddForwardConnection(CNeuron* from) { return AddForwardConnection(from, 0, 0.1, 0, 0, 0, 0); }

BOOL CHiddenNeuron::RemoveForwardConnection(CNeuron* from) {
  for (int i = 0; i < m_nNumConnections; i++) {
    if (m_pConnections[i].from == from) {
      // The last entry fills the gap, so the positions change and a weight vector read earlier no
      // longer lines up. Only the first connection from this neuron is removed.
      m_pConnections[i] = m_pConnections[m_nNumConnections - 1];
      m_nNumConnections--;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CHiddenNeuron::AddFeedbackConnection(CNeuron* from, REAL weight) {
  // The bias neuron takes no feedback, since its output is fixed.
  if (!from || m_nID == 0) return FALSE;
  m_FeedbackConnections.Add(new CConnection{from, weight, 0, 0, 0, 0.1, 0, 0, 0, 0, 0});
  m_nNumFeedbackConnections++;
  return TRUE;
}
BOOL CHiddenNeuron::AddFeedbackConnection(CNeuron* from) {
  // The weight is drawn before the source is checked, so a refused call has still drawn from the
  // random stream.
  double w = normal_random(0.0, 0.5);
  return AddFeedbackConnection(from, w);
}
BOOL CHiddenNeuron::RemoveFeedbackConnection(CNeuron* from) {
  for (node<CConnection*>* n = m_FeedbackConnections.GetFirstNode(); n; n = n->next) {
    assert(n->data);
    if (n->data->from == from) {
      // The data goes before its node, since the list would not free it. Remove deletes n too, so
      // the loop must return here and not step on.
      delete n->data;
      m_FeedbackConnections.Remove(n);
      m_nNumFeedbackConnections--;
      return TRUE;
    }
  }
  return FALSE;
}

void CHiddenNeuron::GetWeights(REAL* w) {
  for (int i = 0; i < m_nNumConnections; i++) w[i] = m_pConnections[i].weight;
}
// Expects the order GetWeights uses, that of the connection array. Values go in without clamping,
// and feedback weights are not included.
void CHiddenNeuron::SetWeights(const REAL* w) {
  for (int i = 0; i < m_nNumConnections; i++) m_pConnections[i].weight = w[i];
}
void CHiddenNeuron::GetLearnRates(REAL* r) {
  for (int i = 0; i < m_nNumConnections; i++) r[i] = m_pConnections[i].learnRate;
}
void CHiddenNeuron::GetDerivatives(REAL* d) {
  for (int i = 0; i < m_nNumConnections; i++) d[i] = m_pConnections[i].dEdW;
}
void CHiddenNeuron::GetdEdWs(REAL* d) { GetDerivatives(d); }
void CHiddenNeuron::GetMomentums(REAL* momentum, REAL* last_dW, REAL* prev_dEdW) {
  for (int i = 0; i < m_nNumConnections; i++) {
    momentum[i] = m_pConnections[i].momentum;
    last_dW[i] = m_pConnections[i].last_dW;
    // prev_dEdW may be null when the caller does not want it; the other two arrays are required.
    if (prev_dEdW) prev_dEdW[i] = m_pConnections[i].prev_dEdW;
  }
}
void CHiddenNeuron::PerturbWeights(REAL x) {
  for (int i = 0; i < m_nNumConnections; i++) {
    double& w = m_pConnections[i].weight;
    // The change is in proportion to the weight, so a zero weight stays zero. With x = 0.1 and a
    // draw of 0.5, 2.0 becomes 2.1.
    w = w + frandom() * w * x;
  }
}

// ---- COutputNeuron ----
COutputNeuron::COutputNeuron(int id, NeuNet* net) : CHiddenNeuron(id, net) {}

void COutputNeuron::ForwardPropagate() {
  CHiddenNeuron::ForwardPropagate();
  if (m_bAutoScale) {
    // Inverse of the input scaling: with data 0..100 and a neuron range of 0..1, an output of 0.25
    // gives 25.
    double b = (m_dDataMax - m_dDataMin) / (CHiddenNeuron::m_dNeuronMax - CHiddenNeuron::m_dNeuronMin);
    m_dDataOutput = b * m_dOutput + m_dDataMin - b * CHiddenNeuron::m_dNeuronMin;
  } else {
    m_dDataOutput = m_dOutput;
  }
}

REAL COutputNeuron::CalculateOutputError(REAL t) {
  const double y = m_dOutput;
  if (m_bAutoScale) {
    const double nmin = CHiddenNeuron::m_dNeuronMin, nmax = CHiddenNeuron::m_dNeuronMax;
    const double a = (nmax - nmin) / (m_dDataMax - m_dDataMin);
    // The error is taken in neuron units and the residual in data units. With data 0..100 and
    // neuron 0..1, t = 25 and y = 0.5 give an error of 0.25 - 0.5 = -0.25, a data output of 50, a
    // residual of -25 and a return value of 625.
    m_dError = a * t + nmin - a * m_dDataMin - y;
    m_dDataOutput = y / a + m_dDataMin - nmin / a;
    m_dResidual = t - m_dDataOutput;
    return m_dResidual * m_dResidual;
  }
  m_dError = m_dResidual = t - y;
  m_dDataOutput = y;
  // A zero target adds nothing to the cross-entropy below, though m_dError is already set and
  // still drives the backward pass.
  if (t == 0.0) return 0.0;
  // The floor keeps the logarithm finite: t = 1 costs 0.693 at y = 0.5 and at most about 18.4 at y
  // = 0.
  return -t * std::log(std::max(y, 1e-8));
}

void COutputNeuron::CalculateNodeDelta(const REAL* targets) {
  // Without targets a unit error is sent back in place of a real one. With targets their values
  // are not read here; m_dError must come from CalculateOutputError for the same pattern.
  if (!targets) m_dError = 1.0;
  m_dErrorSum = m_dError;
  // A scaled output has a squared error, so the slope of the squash belongs in its delta; the base
  // method multiplies it in.
  if (m_bAutoScale) {
    CHiddenNeuron::CalculateNodeDelta(targets);
    return;
  }
  m_dDelta = m_dErrorSum;  // exact for cross-entropy on logistic or softmax outputs
  for (int i = 0; i < m_nNumConnections; i++)
    m_pConnections[i].from->m_dErrorSum += m_dDelta * m_pConnections[i].weight;
}

void COutputNeuron::SetSquashFnc(eNodeType type) {
  if (type == 5 || type == 6) {
    if (type == 5) CHiddenNeuron::SetSquashFnc(logisticEntropy, d_logisticEntropy, 0.0, 1.0);
    else CHiddenNeuron::SetSquashFnc(softmax, d_softmax, 0.0, 1.0);
    // Without scaling, CalculateOutputError uses cross-entropy and CalculateNodeDelta leaves out
    // the slope, the pair these two squash types need.
    m_bAutoScale = 0;
    m_dDataMax = 1.0;
    m_dDataMin = 0.0;
    return;
  }
  CHiddenNeuron::SetSquashFnc(type);
}
