/*
 * train.cpp — one training epoch by eleven methods: on-line and batch
 * back-propagation through the neurons' update rules, and the minimisers
 * and the genetic algorithm over the flat weight vector.  The minimiser
 * workspace and the training context are process-wide; the workspace
 * records the network that allocated it and its dimension.
 */
#include "mining/neunet/neunet.h"

#include <cmath>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>
#include <algorithm>
#include <cstring>
#include <vector>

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

namespace {
// The backward pass of one pattern fused with the slope accumulation
// (CalcNodeDeltas followed by IncrementWeightDeltas, or SetWeightDeltas
// when `set`), walking each connection array once instead of twice.  The
// arithmetic per connection is the same as in the two passes, so the
// results are identical.  Networks holding neurons of other classes take
// the two virtual passes.  Error sums that reach input neurons and the
// bias neuron are used by nothing but what the epoch leaves behind, so a
// neuron fed only by them skips that propagation except on the epoch's
// last pattern: the state after the epoch is the same.
class BackwardWalk {
public:
  explicit BackwardWalk(NeuNet* net) : m_net(net) {
    for (node<CNeuron*>* nd = net->GetLastNode(); nd; nd = net->GetPrevNode()) {
      CNeuron* n = nd->data;
      const std::type_info& t = typeid(*n);
      if (t == typeid(COutputNeuron) || t == typeid(CHiddenNeuron)) {
        CHiddenNeuron* hn = static_cast<CHiddenNeuron*>(n);
        bool terminal = true;
        for (int i = 0; i < hn->m_nNumConnections; i++) {
          CNeuron* f = hn->m_pConnections[i].from;
          if (f->m_nID != 0 && typeid(*f) != typeid(CInputNeuron)) terminal = false;
        }
        m_steps.push_back({hn, n, t == typeid(COutputNeuron) ? 2 : 1, terminal});
      } else if (t == typeid(CInputNeuron)) {
        m_steps.push_back({nullptr, n, 0, true});
      } else {
        m_fast = false;
      }
      m_all.push_back(n);
    }
  }
  void Run(const REAL* targets, bool set, bool last) {
    if (!m_fast) {
      m_net->CalcNodeDeltas(targets);
      if (set) m_net->SetWeightDeltas();
      else m_net->IncrementWeightDeltas();
      return;
    }
    for (CNeuron* n : m_all) n->m_dErrorSum = 0.0;
    for (const Step& s : m_steps) {
      if (s.kind == 0) {
        s.any->m_dDelta = s.any->m_dErrorSum;
        continue;
      }
      CHiddenNeuron* hn = s.hidden;
      double delta;
      if (s.kind == 2) {
        COutputNeuron* o = static_cast<COutputNeuron*>(hn);
        o->m_dErrorSum = o->m_dError;
        delta = o->m_bAutoScale ? Slope(hn) * o->m_dErrorSum : o->m_dErrorSum;
      } else {
        delta = Slope(hn) * hn->m_dErrorSum;
      }
      hn->m_dDelta = delta;
      CConnection* c = hn->m_pConnections;
      const int k = hn->m_nNumConnections;
      if (s.terminal && !last) {
        if (set)
          for (int i = 0; i < k; i++) c[i].dEdW = c[i].from->m_dOutput * delta;
        else
          for (int i = 0; i < k; i++) c[i].dEdW += c[i].from->m_dOutput * delta;
      } else if (set)
        for (int i = 0; i < k; i++) {
          c[i].from->m_dErrorSum += delta * c[i].weight;
          c[i].dEdW = c[i].from->m_dOutput * delta;
        }
      else
        for (int i = 0; i < k; i++) {
          c[i].from->m_dErrorSum += delta * c[i].weight;
          c[i].dEdW += c[i].from->m_dOutput * delta;
        }
    }
  }

private:
  struct Step {
    CHiddenNeuron* hidden;
    CNeuron* any;
    int kind;       // 0 input, 1 hidden, 2 output
    bool terminal;  // fed only by input neurons and the bias neuron
  };
  static double Slope(const CHiddenNeuron* n) {
    if (n->m_pSquash == gaussian) return -n->m_dInputSum * n->m_dOutput;
    return n->m_pSquashDeriv(n->m_dOutput);
  }
  NeuNet* m_net;
  std::vector<Step> m_steps;
  std::vector<CNeuron*> m_all;
  bool m_fast = true;
};

typedef double V4 __attribute__((vector_size(32)));
typedef double V4u __attribute__((vector_size(32), aligned(8), may_alias));
#define LOAD4(p) (*reinterpret_cast<const V4u*>(p))
#define STORE4(p, v) (*reinterpret_cast<V4u*>(p) = (v))

// The input sums of a group of units: s[u] += out[src[i]] * wt[i * width + u]
// for i in order, for every lane u < width (a multiple of four), four
// vectors of lanes at a time.
template <int NV> inline void GroupTile(const double* out, const int* src, int count, const double* wt, int width,
                                        double* s) {
  V4 a[NV];
  for (int v = 0; v < NV; v++) a[v] = LOAD4(s + 4 * v);
  for (int i = 0; i < count; i++) {
    const double x = out[src[i]];
    const double* w = wt + static_cast<size_t>(i) * width;
    for (int v = 0; v < NV; v++) a[v] += x * LOAD4(w + 4 * v);
  }
  for (int v = 0; v < NV; v++) STORE4(s + 4 * v, a[v]);
}

__attribute__((target_clones("avx2", "default"))) void GroupSums(const double* out, const int* src, int count,
                                                                  const double* wt, int width, double* s) {
  int u = 0;
  for (; u + 16 <= width; u += 16) GroupTile<4>(out, src, count, wt + u, width, s + u);
  switch ((width - u) / 4) {
    case 3: GroupTile<3>(out, src, count, wt + u, width, s + u); break;
    case 2: GroupTile<2>(out, src, count, wt + u, width, s + u); break;
    case 1: GroupTile<1>(out, src, count, wt + u, width, s + u); break;
    default: break;
  }
}

// The slopes of a group of units: slt[i * width + u] += out[src[i]] * delta[u]
// for every connection i and lane u < width, four vectors of lanes at a time.
template <int NV> inline void SlopeTile(const double* out, const int* src, int count, const double* delta, int width,
                                        double* slt) {
  V4 d[NV];
  for (int v = 0; v < NV; v++) d[v] = LOAD4(delta + 4 * v);
  for (int i = 0; i < count; i++) {
    const double x = out[src[i]];
    double* sl = slt + static_cast<size_t>(i) * width;
    for (int v = 0; v < NV; v++) STORE4(sl + 4 * v, LOAD4(sl + 4 * v) + x * d[v]);
  }
}

__attribute__((target_clones("avx2", "default"))) void GroupSlopes(const double* out, const int* src, int count,
                                                                    const double* delta, int width, double* slt) {
  int u = 0;
  for (; u + 16 <= width; u += 16) SlopeTile<4>(out, src, count, delta + u, width, slt + u);
  switch ((width - u) / 4) {
    case 3: SlopeTile<3>(out, src, count, delta + u, width, slt + u); break;
    case 2: SlopeTile<2>(out, src, count, delta + u, width, slt + u); break;
    case 1: SlopeTile<1>(out, src, count, delta + u, width, slt + u); break;
    default: break;
  }
}

// The slopes of a group set for one pattern: slt[i * width + u] =
// out[src[i]] * delta[u].
__attribute__((target_clones("avx2", "default"))) void GroupSetSlopes(const double* out, const int* src, int count,
                                                                       const double* delta, int width, double* slt) {
  for (int i = 0; i < count; i++) {
    const double x = out[src[i]];
    double* sl = slt + static_cast<size_t>(i) * width;
    for (int u = 0; u + 4 <= width; u += 4) STORE4(sl + u, x * LOAD4(delta + u));
  }
}

// The on-line update rules over n (a multiple of four) connections held
// side by side: the delta rule, weight += learnRate * dEdW; with momentum,
// weight = clamp(weight * decay + learnRate * dEdW + momentum * last_dW),
// last_dW the change, prev_dEdW = dEdW.  The operations of the neurons'
// own rules, so the same values.
__attribute__((target_clones("avx2", "default"))) void UpdateDeltaRule(double* w, const double* lr,
                                                                        const double* g, long n) {
  for (long t = 0; t + 4 <= n; t += 4) STORE4(w + t, LOAD4(w + t) + LOAD4(lr + t) * LOAD4(g + t));
}
__attribute__((target_clones("avx2", "default"))) void UpdateMomentumRule(double* w, const double* lr,
                                                                           const double* g, const double* mom,
                                                                           double* last, double* prev, long n,
                                                                           double decay, double L) {
  typedef long long L4 __attribute__((vector_size(32)));
  const V4 hi = {L, L, L, L}, lo = -hi;
  for (long t = 0; t + 4 <= n; t += 4) {
    const V4 w0 = LOAD4(w + t), gr = LOAD4(g + t);
    V4 v = w0 * decay + LOAD4(lr + t) * gr + LOAD4(mom + t) * LOAD4(last + t);
    const L4 above = v > hi, below = v < lo;
    v = above ? hi : (below ? lo : v);
    STORE4(w + t, v);
    STORE4(last + t, v - w0);
    STORE4(prev + t, gr);
  }
}

// a[t] += b[t] * d for t < n.
__attribute__((target_clones("avx2", "default"))) void AddScaled(double* __restrict a, const double* __restrict b,
                                                                  double d, int n) {
  for (int t = 0; t < n; t++) a[t] += b[t] * d;
}

// A batch epoch's passes over dense copies of the network: every neuron's
// output and error sum lives in one array indexed by the neuron's place,
// and the weights, which do not change during the epoch's patterns, are
// gathered once into contiguous vectors; the slopes are summed there and
// added to the connections at the end.  Units that share one source list
// (a layer of a layered network) form a group whose input sums are made
// together, four units to a vector, each lane adding its unit's terms in
// the unit's own order; error sums and slopes run over contiguous runs of
// sources.  Every sum adds the same terms in the same order as the
// neurons' own passes, so every value is identical.  Recurrent and softmax
// networks take the network's forward pass; networks with neurons of other
// classes are not handled here.
class BatchPass {
public:
  explicit BatchPass(NeuNet* net) : m_net(net) {
    m_plainForward = !(net->m_bClassification && net->m_nNumOutputNeurons >= 2);
    std::unordered_map<const CNeuron*, int> place;
    for (node<CNeuron*>* nd = net->GetFirstNode(); nd; nd = net->GetNextNode()) {
      place.emplace(nd->data, static_cast<int>(m_all.size()));
      m_all.push_back(nd->data);
    }
    for (size_t k = 0; k < m_all.size(); k++) {
      CNeuron* n = m_all[k];
      const std::type_info& t = typeid(*n);
      if (t == typeid(CInputNeuron)) {
        CInputNeuron* in = static_cast<CInputNeuron*>(n);
        Input u{in, static_cast<int>(k), in->m_bAutoScale != 0, 0, 0, 0};
        if (u.scaled) {
          u.a = (in->m_dNeuronMax - in->m_dNeuronMin) / (in->m_dDataMax - in->m_dDataMin);
          u.low = in->m_dNeuronMin;
          u.shift = u.a * in->m_dDataMin;
        }
        m_inputs.push_back(u);
      } else if (t == typeid(CHiddenNeuron) || t == typeid(COutputNeuron)) {
        CHiddenNeuron* hn = static_cast<CHiddenNeuron*>(n);
        if (hn->m_nNumFeedbackConnections) m_plainForward = false;
        Unit u{hn, t == typeid(COutputNeuron) ? 2 : 1, true, static_cast<int>(m_src.size()),
               hn->m_nNumConnections, static_cast<int>(k), static_cast<int>(m_runs.size()), 0};
        for (int i = 0; i < hn->m_nNumConnections; i++) {
          CNeuron* f = hn->m_pConnections[i].from;
          if (f->m_nID != 0 && typeid(*f) != typeid(CInputNeuron)) u.terminal = false;
          auto it = place.find(f);
          if (it == place.end()) {
            m_ok = false;
            return;
          }
          const int s = it->second;
          if (i > 0 && m_src.back() + 1 == s) m_runs.back().length++;
          else m_runs.push_back({i, s, 1});
          m_src.push_back(s);
          m_w.push_back(hn->m_pConnections[i].weight);
        }
        u.nRuns = static_cast<int>(m_runs.size()) - u.firstRun;
        m_units.push_back(u);
      } else {
        m_ok = false;
        return;
      }
    }
    m_out.assign(m_all.size(), 0.0);
    m_err.assign(m_all.size(), 0.0);
    MakeGroups();
  }
  bool ok() const { return m_ok; }

  // Forward, error and backward passes of n patterns, the slopes added to
  // the connections' dEdW (in pattern order, as the neurons' own passes
  // add them); every neuron is left as after the last pattern.  Returns
  // the sum of the patterns' errors.
  double Run(REAL** inputs, REAL** targets, int n) {
    for (const Group& g : m_groups)
      for (int q = 0; q < g.nUnits; q++) {
        const Unit& u = m_units[g.firstUnit + q];
        for (int i = 0; i < u.count; i++) m_slt[g.wt + i * g.width + q] = u.n->m_pConnections[i].dEdW;
      }
    double err = 0.0;
    for (int p = 0; p < n; p++) {
      Forward(inputs[p]);
      err += m_net->CalculateOutputError(targets[p]);
      Backward(p == n - 1);
    }
    for (const Group& g : m_groups)
      for (int q = 0; q < g.nUnits; q++) {
        const Unit& u = m_units[g.firstUnit + q];
        for (int i = 0; i < u.count; i++) u.n->m_pConnections[i].dEdW = m_slt[g.wt + i * g.width + q];
      }
    return err;
  }

  // An on-line epoch of the delta rule (method 1) or the delta rule with
  // momentum (method 0) over n patterns drawn from the stream, as the
  // network's own on-line epoch runs it; the weights and their training
  // state are held side by side (per group, like the input sums) during
  // the epoch and stored back at its end.  Returns the sum of the errors.
  bool CanRunOnline() const { return m_ok && m_plainForward; }
  double RunOnline(REAL** inputs, REAL** targets, int n, int method) {
    const size_t total = m_wt.size();
    std::vector<double> lr(total, 0.0), mom(total, 0.0), last(total, 0.0), prev(total, 0.0);
    for (const Group& g : m_groups)
      for (int q = 0; q < g.nUnits; q++) {
        const Unit& u = m_units[g.firstUnit + q];
        for (int i = 0; i < u.count; i++) {
          const CConnection& c = u.n->m_pConnections[i];
          const size_t e = static_cast<size_t>(g.wt + i * g.width + q);
          lr[e] = c.learnRate, mom[e] = c.momentum, last[e] = c.last_dW, prev[e] = c.prev_dEdW;
          m_slt[e] = c.dEdW;
        }
      }
    const double decay = m_net->m_dWeightDecay, limit = m_net->m_dWeightLimit;
    double err = 0.0;
    // Without input noise nothing else draws from the stream during the
    // epoch, so the patterns are drawn two steps ahead: the pointers of the
    // one after next and the values of the next are fetched into the cache
    // while the current one is worked on.
    const bool ahead = m_net->m_dInputNoise == 0.0;
    int q1 = ahead ? getrandom(0, n - 1) : 0, q2 = ahead && n > 1 ? getrandom(0, n - 1) : 0;
    for (int k = 0; k < n; k++) {
      int p;
      if (ahead) {
        p = q1;
        q1 = q2;
        if (k + 1 < n) {
          __builtin_prefetch(inputs[q1]);
          __builtin_prefetch(targets[q1]);
        }
        if (k + 2 < n) {
          q2 = getrandom(0, n - 1);
          __builtin_prefetch(&inputs[q2]);
          __builtin_prefetch(&targets[q2]);
        }
      } else {
        p = getrandom(0, n - 1);
      }
      Forward(inputs[p]);
      err += m_net->CalculateOutputError(targets[p]);
      BackwardSet(k == n - 1);
      for (const Group& g : m_groups) {
        const long len = static_cast<long>(g.width) * m_units[g.firstUnit].count;
        if (len == 0) continue;
        if (method == 1)
          UpdateDeltaRule(m_wt.data() + g.wt, lr.data() + g.wt, m_slt.data() + g.wt, len);
        else
          UpdateMomentumRule(m_wt.data() + g.wt, lr.data() + g.wt, m_slt.data() + g.wt, mom.data() + g.wt,
                             last.data() + g.wt, prev.data() + g.wt, len, decay, limit);
      }
    }
    for (const Group& g : m_groups)
      for (int q = 0; q < g.nUnits; q++) {
        const Unit& u = m_units[g.firstUnit + q];
        for (int i = 0; i < u.count; i++) {
          CConnection& c = u.n->m_pConnections[i];
          const size_t e = static_cast<size_t>(g.wt + i * g.width + q);
          c.weight = m_wt[e], c.dEdW = m_slt[e], c.last_dW = last[e], c.prev_dEdW = prev[e];
        }
      }
    return err;
  }

private:
  struct Input {
    CInputNeuron* n;
    int place;
    bool scaled;
    double a, low, shift;  // the neuron's scaling: (a * x + low) - shift
  };
  struct Span {
    int i;       // the first connection of the run
    int place;   // the place of its source; the run's sources follow it
    int length;
  };
  struct Unit {
    CHiddenNeuron* n;
    int kind;       // 1 hidden (the bias neuron included), 2 output
    bool terminal;  // fed only by input neurons and the bias neuron
    int first, count, place, firstRun, nRuns;
  };
  // Consecutive units with one source list whose input sums are made
  // together: weights of connection i of unit u at wt[i * width + u], the
  // width a multiple of four (the lanes beyond the units hold zeros).
  struct Group {
    int firstUnit, nUnits, width, wt;
  };

  void MakeGroups() {
    for (size_t k = 0; k < m_units.size();) {
      const Unit& u = m_units[k];
      size_t e = k + 1;
      // Units join while they share u's sources and none of them is one of
      // those sources (a unit of the group must not feed the group).
      std::vector<bool> source(m_all.size(), false);
      for (int i = 0; i < u.count; i++) source[m_src[u.first + i]] = true;
      if (u.n->m_nID != 0 && u.count > 0 && !source[u.place])
        while (e < m_units.size() && m_units[e].n->m_nID != 0 && !source[m_units[e].place] &&
               SameSources(m_units[e], u))
          e++;
      Group g{static_cast<int>(k), static_cast<int>(e - k), 0, static_cast<int>(m_wt.size())};
      g.width = (g.nUnits + 3) / 4 * 4;
      m_wt.resize(m_wt.size() + static_cast<size_t>(g.width) * u.count, 0.0);
      for (int q = 0; q < g.nUnits; q++)
        for (int i = 0; i < u.count; i++) m_wt[g.wt + i * g.width + q] = m_w[m_units[k + q].first + i];
      m_groups.push_back(g);
      k = e;
    }
    m_sum.assign(m_units.size() + 4, 0.0);
    m_delta.assign(m_units.size() + 4, 0.0);
    m_slt.assign(m_wt.size(), 0.0);
  }
  bool SameSources(const Unit& a, const Unit& b) const {
    if (a.count != b.count || a.kind != b.kind) return false;
    for (int i = 0; i < a.count; i++)
      if (m_src[a.first + i] != m_src[b.first + i]) return false;
    return true;
  }

  void Forward(const REAL* in) {
    if (!m_plainForward) {
      m_net->ForwardProp(in);
      for (size_t k = 0; k < m_all.size(); k++) m_out[k] = m_all[k]->m_dOutput;
      return;
    }
    for (size_t i = 0; i < m_inputs.size(); i++) {
      const Input& u = m_inputs[i];
      const double x = in[i];
      double y = u.scaled ? u.a * x + u.low - u.shift : x;
      const double noise = u.n->m_pNet->m_dInputNoise;
      y += noise == 0.0 ? 0.0 : normal_random(0.0, noise);  // what normal_random gives without noise
      u.n->m_dInput = x;
      u.n->m_dOutput = y;
      m_out[u.place] = y;
    }
    for (const Group& g : m_groups) {
      const Unit& u0 = m_units[g.firstUnit];
      double* s = m_sum.data() + g.firstUnit;
      for (int q = 0; q < g.nUnits; q++) s[q] = m_units[g.firstUnit + q].n->m_dFeedbackSum;
      for (int q = g.nUnits; q < g.width; q++) s[q] = 0.0;
      if (u0.count > 0 && u0.n->m_nID != 0)
        GroupSums(m_out.data(), m_src.data() + u0.first, u0.count, m_wt.data() + g.wt, g.width, s);
      for (int q = 0; q < g.nUnits; q++) {
        const Unit& u = m_units[g.firstUnit + q];
        CHiddenNeuron* hn = u.n;
        if (hn->m_nID == 0) {
          hn->m_dOutput = 1.0;
          m_out[u.place] = 1.0;
          continue;
        }
        hn->m_dInputSum = s[q];
        const double y = Squash(hn, s[q]);
        hn->m_dOutput = y;
        m_out[u.place] = y;
        hn->m_dFeedbackSum = 0.0;
        if (u.kind == 2) {
          COutputNeuron* o = static_cast<COutputNeuron*>(hn);
          if (o->m_bAutoScale) {
            const double b = (o->m_dDataMax - o->m_dDataMin) / (hn->m_dNeuronMax - hn->m_dNeuronMin);
            o->m_dDataOutput = b * o->m_dOutput + o->m_dDataMin - b * hn->m_dNeuronMin;
          } else {
            o->m_dDataOutput = o->m_dOutput;
          }
        }
      }
    }
  }

  // The deltas of one group's units, last unit first (an output's own
  // error first goes into its error sum), the lanes past its units zero.
  double* GroupDeltas(const Group& g, double* es) {
    double* delta = m_delta.data();
    for (int q = g.nUnits; q-- > 0;) {
      const Unit& u = m_units[g.firstUnit + q];
      CHiddenNeuron* hn = u.n;
      double d;
      if (u.kind == 2) {
        COutputNeuron* o = static_cast<COutputNeuron*>(hn);
        es[u.place] = o->m_dError;
        d = o->m_bAutoScale ? Slope(hn) * es[u.place] : es[u.place];
      } else {
        d = Slope(hn) * es[u.place];
      }
      hn->m_dDelta = d;
      delta[q] = d;
    }
    for (int q = g.nUnits; q < g.width; q++) delta[q] = 0.0;
    return delta;
  }

  // After the last pattern the neurons keep their error sums, and the
  // inputs their deltas.
  void KeepErrorSums(const double* es) {
    for (size_t k = 0; k < m_all.size(); k++) m_all[k]->m_dErrorSum = es[k];
    for (const Input& in : m_inputs) in.n->m_dDelta = es[in.place];
  }

  // The backward pass of one pattern with its slopes; error sums reaching
  // only inputs and the bias are needed on the last pattern alone.
  void Backward(bool last) {
    double* es = m_err.data();
    const double* out = m_out.data();
    std::fill(m_err.begin(), m_err.end(), 0.0);
    for (size_t gi = m_groups.size(); gi-- > 0;) {
      const Group& g = m_groups[gi];
      double* delta = GroupDeltas(g, es);
      const Unit& u0 = m_units[g.firstUnit];
      if (u0.count == 0) continue;
      // The units' error sums reach their sources last unit first, as the
      // neurons' own backward pass runs.
      if (!(u0.terminal && !last))
        for (int q = g.nUnits; q-- > 0;) {
          const Unit& u = m_units[g.firstUnit + q];
          const double* w = m_w.data() + u.first;
          for (int r = u.firstRun; r < u.firstRun + u.nRuns; r++) {
            const Span& run = m_runs[r];
            AddScaled(es + run.place, w + run.i, delta[q], run.length);
          }
        }
      GroupSlopes(out, m_src.data() + u0.first, u0.count, delta, g.width, m_slt.data() + g.wt);
    }
    if (last) KeepErrorSums(es);
  }

  // The backward pass of one on-line pattern: the slopes set (not added),
  // the error sums through the weights held side by side, which change
  // from pattern to pattern.
  void BackwardSet(bool last) {
    double* es = m_err.data();
    const double* out = m_out.data();
    std::fill(m_err.begin(), m_err.end(), 0.0);
    for (size_t gi = m_groups.size(); gi-- > 0;) {
      const Group& g = m_groups[gi];
      double* delta = GroupDeltas(g, es);
      const Unit& u0 = m_units[g.firstUnit];
      if (u0.count == 0) continue;
      const int* src = m_src.data() + u0.first;
      const double* wt = m_wt.data() + g.wt;
      if (!(u0.terminal && !last))
        for (int q = g.nUnits; q-- > 0;)
          for (int i = 0; i < u0.count; i++) es[src[i]] += delta[q] * wt[static_cast<size_t>(i) * g.width + q];
      GroupSetSlopes(out, src, u0.count, delta, g.width, m_slt.data() + g.wt);
    }
    if (last) KeepErrorSums(es);
  }

  // The squash and its slope, the logistic's written out as squash.cpp has
  // them (the same operations, so the same values) to save the calls.
  static double Squash(const CHiddenNeuron* n, double x) {
    if (n->m_pSquash == logistic) return 1.0 / (1.0 + std::exp(-x));
    return n->m_pSquash(x);
  }
  static double Slope(const CHiddenNeuron* n) {
    if (n->m_pSquash == gaussian) return -n->m_dInputSum * n->m_dOutput;
    if (n->m_pSquashDeriv == d_logistic) return n->m_dOutput * (1.0 - n->m_dOutput);
    return n->m_pSquashDeriv(n->m_dOutput);
  }
  NeuNet* m_net;
  bool m_ok = true, m_plainForward = true;
  std::vector<Input> m_inputs;
  std::vector<Unit> m_units;
  std::vector<Span> m_runs;
  std::vector<Group> m_groups;
  std::vector<CNeuron*> m_all;
  std::vector<int> m_src;
  std::vector<double> m_w, m_wt, m_slt, m_out, m_err, m_sum, m_delta;
};
}  // namespace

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
  err = AddBatchSlopes(inputs, targets, n);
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

REAL NeuNet::AddBatchSlopes(REAL** inputs, REAL** targets, int n) {
  double err = 0.0;
  if (n < 1) return err;
  BatchPass pass(this);
  if (pass.ok()) return pass.Run(inputs, targets, n);
  for (int p = 0; p < n; p++) {
    ForwardProp(inputs[p]);
    err += CalculateOutputError(targets[p]);
    CalcNodeDeltas(targets[p]);
    IncrementWeightDeltas();
  }
  return err;
}

REAL NeuNet::BpDoOneEpochONLINE(REAL** inputs, REAL** targets, int n, eTrainMethod method) {
  m_nNumCorrect = 0;
  double err = 0.0;
  if (n > 0) {
    BatchPass pass(this);
    if (pass.CanRunOnline()) {
      m_dEpochError = pass.RunOnline(inputs, targets, n, method);
      return m_dEpochError;
    }
  }
  BackwardWalk walk(this);
  for (int k = 0; k < n; k++) {
    const int p = getrandom(0, n - 1);
    ForwardProp(inputs[p]);
    err += CalculateOutputError(targets[p]);
    walk.Run(targets[p], true, k == n - 1);
    for (node<CNeuron*>* nd = GetLastNode(); nd; nd = GetPrevNode()) {
      if (method == 0) nd->data->UpdateWeightsDeltaRuleWithMomentum();
      else nd->data->UpdateWeightsDeltaRule();
    }
  }
  m_dEpochError = err;
  return err;
}

// The dimension of the minimisers and of the genes: the weight count the
// builders keep, or the network's own count of forward weights when that
// is larger (connections added to neurons directly), so that every vector
// holds the whole flat weight vector.
static int Dimension(NeuNet* net) { return std::max(net->m_nNumWeights, net->GetNumWeights()); }

// Which work vectors a minimiser method needs.
enum { NeedCG = 7, NeedVM = 8, NeedPowell = 9 };

static bool WorkspaceFits(NeuNet* net, int method) {
  if (!s_weights || s_wsOwner != net || s_wsDim != Dimension(net) || net->m_nWorkspaceDim != s_wsDim) return false;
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
  const int n = Dimension(net);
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
  const int dim = Dimension(net);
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
  // The population holds at least the network's own weights: without an
  // individual there is no best one to take the weights from.
  const int popSize = m_nGAPopSize > 1 ? m_nGAPopSize : 1;
  const int dim = Dimension(this);
  if (g && s_weights && s_wsOwner == this && s_wsDim == dim && m_nWorkspaceDim == dim &&
      m_pGA && m_pGA->m_nPopSize == popSize) {
    GetWeights(s_weights);
  } else {
    FreeAll();
    delete m_pGA;
    m_pGA = nullptr;
    s_weights = Vec(dim);
    g = Vec(dim);
    s_wsOwner = this;
    s_wsDim = dim;
    GetWeights(s_weights);
    m_pGA = new GA(popSize, dim, m_dGACrossoverRate, m_dGAMutationRate, training_func, 0);
    m_nWorkspaceDim = dim;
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
