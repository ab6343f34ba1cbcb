/*
 * train.cpp — one training epoch by eleven methods: on-line and batch
 * back-propagation through the neurons' update rules, and the minimisers
 * and the genetic algorithm over the flat weight vector.  The minimiser
 * workspace and the training context are process-wide; the workspace
 * records the network that allocated it and its dimension.
 */
#include "mining/neunet/neunet.h"

#include <cstdlib>

#include "mining/neunet/workspace.h"

int num_CGfunc_evals = 0;
int num_CGderiv_evals = 0;
int cg_iterations_done = 0;
double cg_returned_MSE = 0.0;

namespace {
double* s_weights = nullptr;         // 0-based copy of the flat weights
const NeuNet* s_wsOwner = nullptr;   // who allocated the workspace
int s_wsDim = 0;                     // and for how many weights

// The training context of the current minimiser epoch.
NeuNet* s_net = nullptr;
REAL** s_inputs = nullptr;
REAL** s_targets = nullptr;
int s_n = 0;

void FreeAll() {
  double** vecs[] = {&s_weights, &g, &h, &xi, &pcom, &xicom, &xt, &df, &dg};
  for (double** v : vecs) {
    std::free(*v);
    *v = nullptr;
  }
  if (hessin) free_dmatrix(hessin, 1, s_wsDim, 1, s_wsDim);
  hessin = nullptr;
  s_wsOwner = nullptr;
  s_wsDim = 0;
}

double* Vec(int n) { return static_cast<double*>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(double))); }

struct Context {
  Context(NeuNet* net, REAL** in, REAL** tg, int n) {
    s_net = net;
    s_inputs = in;
    s_targets = tg;
    s_n = n;
  }
  ~Context() {
    s_net = nullptr;
    s_inputs = s_targets = nullptr;
    s_n = 0;
  }
};

// Clamp the first k coordinates of x to the weight limit, in place.
void ClampVector(double* x, int k, double L) {
  for (int i = 0; i < k; i++) x[i] = x[i] > L ? L : (x[i] < -L ? -L : x[i]);
}
}  // namespace

void NeuNetReleaseWorkspace(const NeuNet* owner) {
  if (owner && owner != s_wsOwner) return;
  FreeAll();
}

double conjgrad_training_func(double* x) { return s_net ? training_func(x + 1) : 1000.0; }

double training_func(double* x) {
  if (!s_net) return 1000.0;
  const int k = s_net->GetNumWeights();
  ClampVector(x, k, s_net->m_dWeightLimit);
  num_CGfunc_evals++;
  s_net->SetWeights(x);
  return s_net->MeasureError(s_inputs, s_targets, s_n);
}

double conjgrad_training_deriv_func(double* x, double* d) {
  if (!s_net) return 0.0;
  num_CGderiv_evals++;
  const int k = s_net->GetNumWeights();
  ClampVector(x + 1, k, s_net->m_dWeightLimit);
  s_net->SetWeights(x + 1);
  double err = s_net->Calc_dEdw(const_cast<const REAL**>(s_inputs), const_cast<const REAL**>(s_targets), s_n);
  s_net->GetdEdWs(d + 1);
  return err;
}

REAL NeuNet::TrainOneEpoch(REAL** inputs, REAL** targets, int n, eTrainMethod method) {
  switch (method) {
    case 7: return ConjugateGradientTrain(inputs, targets, n, m_nNumWeights, 1e-6);
    case 8: return VariableMetricTrain(inputs, targets, n, m_nNumWeights, 1e-6);
    case 9: return PowellTrain(inputs, targets, n, m_nNumWeights, 1e-6);
    case 10: return EvolutionaryTrain(inputs, targets, n, m_nNumWeights, 1e-6);
    default: break;
  }
  if (method < 0 || method > 10) return m_dEpochError;
  ClearFeedbackSums();
  if (method <= 1) return BpDoOneEpochONLINE(inputs, targets, n, method);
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
  for (node<CNeuron*>* nd = GetLastNode(); nd; nd = GetPrevNode()) {
    CNeuron* c = nd->data;
    switch (method) {
      case 2: c->UpdateWeightsDeltaRuleWithMomentum(); break;
      case 3: c->UpdateWeightsDeltaRule(); break;
      case 4: c->UpdateWeightsBatchRPROP(); break;
      case 5: c->UpdateWeightsBatchQUICKPROP(); break;
      case 6:
        c->UpdateLrates_DBD();
        c->UpdateWeightsDeltaRuleWithMomentum();
        break;
    }
  }
  return m_dEpochError;
}

REAL NeuNet::BpDoOneEpochONLINE(REAL** inputs, REAL** targets, int n, eTrainMethod method) {
  m_nNumCorrect = 0;
  double err = 0.0;
  for (int k = 0; k < n; k++) {
    const int p = getrandom(0, n - 1);
    ForwardProp(inputs[p]);
    err += CalculateOutputError(targets[p]);
    CalcNodeDeltas(targets[p]);
    SetWeightDeltas();
    for (node<CNeuron*>* nd = GetLastNode(); nd; nd = GetPrevNode()) {
      if (method == 0) nd->data->UpdateWeightsDeltaRuleWithMomentum();
      else nd->data->UpdateWeightsDeltaRule();
    }
  }
  m_dEpochError = err;
  return err;
}

// Which work vectors a minimiser method needs.
enum { NeedCG = 7, NeedVM = 8, NeedPowell = 9 };

static bool WorkspaceFits(const NeuNet* net, int method) {
  if (!s_weights || s_wsOwner != net || s_wsDim != net->m_nNumWeights || net->m_nWorkspaceDim != s_wsDim) return false;
  switch (method) {
    case NeedCG: return g && h && xi && pcom && xicom && xt && df;
    case NeedVM: return hessin && g && h && xi && pcom && xicom && xt && dg;
    default: return hessin && g && h && pcom && xicom && xt && df;
  }
}

static void AllocateWorkspace(NeuNet* net, int method) {
  FreeAll();
  delete net->m_pGA;
  net->m_pGA = nullptr;
  const int n = net->m_nNumWeights;
  s_weights = Vec(n);
  g = Vec(n + 1);
  h = Vec(n + 1);
  pcom = Vec(n + 1);
  xicom = Vec(n + 1);
  xt = Vec(n + 1);
  df = Vec(n + 1);
  if (method != NeedPowell) xi = Vec(n + 1);
  if (method == NeedVM) dg = Vec(n + 1);
  if (method != NeedCG) hessin = dmatrix(1, n, 1, n);
  s_wsOwner = net;
  s_wsDim = n;
  net->m_nWorkspaceDim = n;
  net->m_bRestart = 1;
}

// The common frame of the minimiser epochs.
static REAL MinimiserEpoch(NeuNet* net, REAL** inputs, REAL** targets, int n, int method) {
  Context ctx(net, inputs, targets, n);
  num_CGfunc_evals = num_CGderiv_evals = 0;
  cg_returned_MSE = 1000.0;
  cg_iterations_done = 0;
  if (!WorkspaceFits(net, method)) AllocateWorkspace(net, method);
  net->GetWeights(s_weights);
  double* p = s_weights - 1;
  const int dim = net->m_nNumWeights;
  int iter = 0;
  if (method == NeedCG)
    ConjugateGradientMinimization(p, 1e-9, 0.0, &iter, &cg_returned_MSE, conjgrad_training_func,
                                  conjgrad_training_deriv_func, 1, 0, dim, net->m_bRestart);
  else if (method == NeedVM)
    dfpmin(p, dim, 1e-9, &iter, &cg_returned_MSE, conjgrad_training_func, conjgrad_training_deriv_func,
           net->m_bRestart);
  else
    powell(p, hessin, dim, 1e-9, &iter, &cg_returned_MSE, conjgrad_training_func, net->m_bRestart);
  cg_iterations_done = iter;
  net->m_bRestart = 0;
  // The line searches evaluate clamped copies of their points; the point
  // they return is clamped alike, so the network never holds a weight
  // beyond the limit.
  ClampVector(s_weights, net->GetNumWeights(), net->m_dWeightLimit);
  net->SetWeights(s_weights);
  return cg_returned_MSE;
}

REAL NeuNet::ConjugateGradientTrain(REAL** inputs, REAL** targets, int n, int, REAL) {
  return MinimiserEpoch(this, inputs, targets, n, NeedCG);
}
REAL NeuNet::VariableMetricTrain(REAL** inputs, REAL** targets, int n, int, REAL) {
  return MinimiserEpoch(this, inputs, targets, n, NeedVM);
}
REAL NeuNet::PowellTrain(REAL** inputs, REAL** targets, int n, int, REAL) {
  return MinimiserEpoch(this, inputs, targets, n, NeedPowell);
}

REAL NeuNet::EvolutionaryTrain(REAL** inputs, REAL** targets, int n, int, REAL) {
  Context ctx(this, inputs, targets, n);
  num_CGfunc_evals = num_CGderiv_evals = 0;
  if (g && s_weights && s_wsOwner == this && s_wsDim == m_nNumWeights && m_nWorkspaceDim == m_nNumWeights &&
      m_pGA && m_pGA->m_nPopSize == m_nGAPopSize) {
    GetWeights(s_weights);
  } else {
    FreeAll();
    delete m_pGA;
    m_pGA = nullptr;
    s_weights = Vec(m_nNumWeights);
    g = Vec(m_nNumWeights);
    s_wsOwner = this;
    s_wsDim = m_nNumWeights;
    GetWeights(s_weights);
    m_pGA = new GA(m_nGAPopSize, m_nNumWeights, m_dGACrossoverRate, m_dGAMutationRate, training_func, 0);
    m_nWorkspaceDim = m_nNumWeights;
    m_bRestart = 1;
  }
  m_pGA->m_dMutationRate = m_dGAMutationRate;
  m_pGA->m_dCrossoverRate = m_dGACrossoverRate;
  m_pGA->SetConstraints(m_dWeightLimit);
  if (m_bRestart) {
    m_pGA->RandomizePopulation();
    m_pGA->SetIndividual(s_weights, 0);
  }
  m_bRestart = 0;
  m_pGA->DoOneGeneration();
  m_pGA->GetBestIndividual(g);
  const double a = training_func(s_weights), b = training_func(g);
  if (a >= b) return b;
  m_pGA->SetIndividual(s_weights, 0);
  SetWeights(s_weights);
  return a;
}
