/*
 * neunet.h — libneunet, the neural-network library: squash functions and the
 * library's random stream, the neuron classes with their update rules, the
 * network class NeuNet (layered, fully connected and Elman topologies,
 * forward and backward passes, training epochs, network files and C export),
 * the minimisers over 1-based vectors and the genetic algorithm GA.
 *
 * The library keeps its random stream, softmax normaliser, minimiser work
 * vectors and training context in process-wide storage: one network trains
 * at a time.  Only what callers reach by name is exported.
 */
#pragma once

#include <cassert>
#include <cstdint>
#include <iosfwd>
#include <memory>

// The attribute puts the symbol in the shared library's export table even when the build hides
// symbols by default; a class or function without it could then not be linked from outside.
#define NEUNET_API __attribute__((visibility("default")))

typedef double REAL;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Both this and eTrainMethod are plain int, so the compiler accepts one in place of the other or a
// number out of range; the code that switches on the value has to cope.
typedef int eNodeType;     // squash type: 0 none, 1 linear ... 6 softmax
typedef int eTrainMethod;  // training method 0 .. 10
enum CurNeuronList { InputNeuronList = 0, HiddenNeuronList = 1, OutputNeuronList = 2 };

// ---- squash functions, softmax normaliser, random stream ----
NEUNET_API double linear(double x);
// The d_ functions take the output y of the squash, not its input x: SquashSlope passes m_dOutput.
// For the logistic the slope is y * (1 - y), so y = 0.5 gives 0.25.
NEUNET_API double d_linear(double y);
NEUNET_API double logistic(double x);
NEUNET_API double d_logistic(double y);
NEUNET_API double tan_h(double x);
NEUNET_API double d_tanh(double y);
NEUNET_API double gaussian(double x);
// SquashSlope does not call this one for a gaussian neuron, because x and -x give the same y but
// slopes of opposite sign.
NEUNET_API double d_gaussian(double y);
NEUNET_API double logisticEntropy(double x);
NEUNET_API double d_logisticEntropy(double y);
NEUNET_API double softmax(double x);
NEUNET_API double d_softmax(double y);
// softmax(x) sees one input sum only, so the divisor shared by all the outputs has to be set here
// before the outputs are squashed.
NEUNET_API void SetSoftmaxNorm(double norm);

NEUNET_API void setNeuNetSeed(long seed);
NEUNET_API double frandom();
NEUNET_API int randN(int n);
NEUNET_API int getrandom(int lo, int hi);
NEUNET_API double normal_random(double mean, double sd);

// ---- the doubly linked list ----
template <class T> struct node {
  T data;
  node* next;
  node* prev;
};

// Owns its nodes but not what T points to: with T a pointer, the user of the list must delete the
// data before clearing it, as ~CHiddenNeuron does.
template <class T> class t_list {
public:
  node<T>* m_pFirst = nullptr;
  node<T>* m_pLast = nullptr;
  int m_nCount = 0;
  // Changes since construction: appends, and removals (a clear counts as
  // one), so an index kept beside the list can tell whether the list only
  // grew at its end since it last looked.
  uint64_t m_nAppends = 0;
  uint64_t m_nRemovals = 0;

  t_list() = default;
  // A copy would share the nodes and both destructors would delete them.
  t_list(const t_list&) = delete;
  t_list& operator=(const t_list&) = delete;
  ~t_list() { Clear(); }
  // Delete every node (not the data).
  void Clear() {
    while (m_pFirst) {
      // The successor is read first, as n->next is gone once the node is deleted.
      node<T>* n = m_pFirst->next;
      delete m_pFirst;
      m_pFirst = n;
    }
    m_pLast = nullptr;
    m_nCount = 0;
    // Counted even when the list was already empty, so a changed count means a clear or removal
    // was called, not that the contents differ.
    m_nRemovals++;
  }
  node<T>* Add(T data) {
    node<T>* n = new node<T>{data, nullptr, m_pLast};
    if (m_pLast) m_pLast->next = n; else m_pFirst = n;
    m_pLast = n;
    m_nCount++;
    m_nAppends++;
    return n;
  }
  // The node must belong to this list, which is not checked. It is deleted here, so a loop that
  // goes on after a removal has to fetch the next node first. Null is ignored.
  void Remove(node<T>* n) {
    if (!n) return;
    if (n->prev) n->prev->next = n->next; else m_pFirst = n->next;
    if (n->next) n->next->prev = n->prev; else m_pLast = n->prev;
    delete n;
    m_nCount--;
    m_nRemovals++;
  }
  node<T>* GetFirstNode() const { return m_pFirst; }
  node<T>* GetLastNode() const { return m_pLast; }
  // With a count of 0 the node is not read at all, so a pointer kept across Clear() gives null as
  // long as the list stays empty; it is not valid again after a later Add.
  node<T>* GetNextNode(node<T>* n) const { return (n && m_nCount) ? n->next : nullptr; }
  node<T>* GetPrevNode(node<T>* n) const { return (n && m_nCount) ? n->prev : nullptr; }
  int GetCount() const { return m_nCount; }
};

class NeuNet;
class CNeuron;
class GA;
struct NeuronIdIndex;

// One incoming weight with its training state.
struct NEUNET_API CConnection {
  // Source neuron, not owned. The forward pass reads its m_dOutput and the backward pass adds to
  // its m_dErrorSum, so it must live as long as this connection is used.
  CNeuron* from;
  double weight;
  // Points downhill: it is built from target minus output, so adding learnRate * dEdW to the
  // weight lowers the error. With a source output of 0.5 and a delta of 0.2, SetWeightDelta stores
  // 0.1.
  double dEdW;
  // The slope of the previous update. Its sign depends on the rule that wrote it: QuickProp stores
  // the uphill error slope, the other rules store dEdW as it is.
  double prev_dEdW;
  // The change the weight really made, taken after clamping to the weight limit, not the step that
  // was asked for.
  double last_dW;
  // A factor on the slope in the delta rules, but the size of the step itself in RPROP, which
  // adapts it for each connection.
  double learnRate;
  // Scales last_dW in the momentum rules; the conjugate-gradient update uses it to weigh the old
  // direction instead.
  double momentum;
  // Running average of dEdW that UpdateLrates_DBD compares with the new slope.
  double barDelta;
  double direction;
  // Saved by CacheLastUpdate and then moved back step by step by StepHalve.
  double savedWeight;
  double savedStep;
};

// Base of the neuron kinds, through which the network handles them alike. A forward pass fills
// m_dInputSum and m_dOutput; a backward pass gathers m_dErrorSum and turns it into m_dDelta. The
// members with default bodies do nothing or report no connections, so a loop over mixed neurons
// needs no type test.
class NEUNET_API CNeuron {
public:
  double m_dInputSum;
  double m_dOutput;
  // Id 0 is special in CHiddenNeuron: it marks the bias neuron, whose output is fixed at 1.0.
  int m_nID;
  double m_dDelta;
  // Neurons fed by this one add their share here during the backward pass. No neuron method resets
  // it for hidden or input neurons, so it has to be zeroed before each pass.
  double m_dErrorSum;
  // Not owned. The weight updates and the input noise read their settings through it without a
  // null test.
  NeuNet* m_pNet;
  eNodeType m_eSquashType;

  CNeuron(int id, NeuNet* net);
  virtual ~CNeuron();
  virtual int GetLayer();
  virtual int GetNumberOfFeedbackConnections();
  virtual int GetNumberOfFeedforwardConnections();
  // The caller supplies room for GetNumberOfFeedforwardConnections() ids.
  virtual void GetFeedforwardConnections(int* ids);
  virtual void SetWeightDelta();
  virtual void AddToWeightDelta();
  virtual void RandomizeWeights(REAL r);
  virtual void RandomizeBiasWeight(REAL r);
  virtual void ClearWeightDelta();
  virtual void ClearFeedbackSum();
  virtual void ClearWeightlast_dW();
  virtual void ForwardPropagate() = 0;
  // Needs m_dErrorSum complete, so the neurons this one feeds must go first: outputs, then hidden
  // neurons in reverse order.
  virtual void CalculateNodeDelta(const REAL* targets) = 0;
  virtual void SetLearningRate(REAL r) = 0;
  virtual void SetMomentum(REAL m) = 0;
  virtual REAL ComputeInputSum() = 0;
  virtual void SetSquashFnc(eNodeType type);
  virtual void StepHalve() = 0;
  virtual void CacheLastUpdate() = 0;
  virtual void UpdateWeightsConjugateGradient() = 0;
  virtual void UpdateWeightsDeltaRuleWithMomentum() = 0;
  virtual void UpdateWeightsDeltaRule();
  virtual void UpdateWeightsBatchRPROP() = 0;
  virtual void UpdateWeightsBatchQUICKPROP() = 0;
  virtual void UpdateLrates_DBD() = 0;
  virtual void WriteNeuron(std::ostream& os) = 0;
  virtual BOOL ReadNeuron(std::istream& is) = 0;
};

// Has no incoming weights, so the update rules are empty overrides; it only scales the raw input
// and adds noise.
class NEUNET_API CInputNeuron : public CNeuron {
public:
  double m_dInput = 0.0;
  double m_dDataMax = 1.0;
  double m_dDataMin = 0.0;
  double m_dNeuronMax = 1.0;
  double m_dNeuronMin = -1.0;
  // When set, m_dInput is mapped from DataMin..DataMax onto NeuronMin..NeuronMax; DataMax must
  // then differ from DataMin, as their difference is a divisor.
  BOOL m_bAutoScale = 0;

  CInputNeuron(int id, NeuNet* net);
  int GetLayer() override;
  void ForwardPropagate() override;
  void CalculateNodeDelta(const REAL* targets) override;
  void SetLearningRate(REAL) override;
  void SetMomentum(REAL) override;
  REAL ComputeInputSum() override;
  void StepHalve() override;
  void CacheLastUpdate() override;
  void UpdateWeightsConjugateGradient() override;
  void UpdateWeightsDeltaRuleWithMomentum() override;
  void UpdateWeightsBatchRPROP() override;
  void UpdateWeightsBatchQUICKPROP() override;
  void UpdateLrates_DBD() override;
  void WriteNeuron(std::ostream& os) override;
  BOOL ReadNeuron(std::istream& is) override;
};

// A neuron with incoming weights, also used for the bias. Forward connections are trained;
// feedback connections carry outputs into the next pass, and no update rule touches their weights.
class NEUNET_API CHiddenNeuron : public CNeuron {
public:
  t_list<CConnection*> m_FeedbackConnections;
  int m_nNumFeedbackConnections = 0;
  // Collected at the end of one forward pass and added to the input sum of the next.
  double m_dFeedbackSum = 0.0;
  CConnection* m_pConnections = nullptr;
  // Capacity of the array; m_nNumConnections is the number of entries in use, and only those may
  // be read.
  int m_nConnectionArrayLen = 0;
  int m_nNumConnections = 0;
  double (*m_pSquash)(double) = nullptr;
  double (*m_pSquashDeriv)(double) = nullptr;
  // Output range of the squash, set along with it; output neurons use it to scale between neuron
  // and data units.
  double m_dNeuronMax = 1.0;
  double m_dNeuronMin = 0.0;

  CHiddenNeuron(int id, NeuNet* net);
  ~CHiddenNeuron() override;
  // The raw connection array and the feedback connections have one owner, so a member-wise copy
  // would free them twice.
  CHiddenNeuron(const CHiddenNeuron&) = delete;
  CHiddenNeuron& operator=(const CHiddenNeuron&) = delete;

  int GetLayer() override;
  int GetNumberOfFeedbackConnections() override;
  int GetNumberOfFeedforwardConnections() override;
  void GetFeedforwardConnections(int* ids) override;
  void SetWeightDelta() override;
  void AddToWeightDelta() override;
  void RandomizeWeights(REAL r) override;
  void RandomizeBiasWeight(REAL r) override;
  void ClearWeightDelta() override;
  void ClearFeedbackSum() override;
  void ClearWeightlast_dW() override;
  void ForwardPropagate() override;
  void CalculateNodeDelta(const REAL* targets) override;
  void SetLearningRate(REAL r) override;
  void SetMomentum(REAL m) override;
  REAL ComputeInputSum() override;
  void SetSquashFnc(eNodeType type) override;
  void StepHalve() override;
  void CacheLastUpdate() override;
  void UpdateWeightsConjugateGradient() override;
  void UpdateWeightsDeltaRuleWithMomentum() override;
  void UpdateWeightsDeltaRule() override;
  void UpdateWeightsBatchRPROP() override;
  void UpdateWeightsBatchQUICKPROP() override;
  void UpdateLrates_DBD() override;
  void WriteNeuron(std::ostream& os) override;
  BOOL ReadNeuron(std::istream& is) override;

  void SetSquashFnc(double (*f)(double), double (*d)(double), REAL min, REAL max);
  // The order differs from the fields of CConnection (dEdW comes sixth here, third there), and as
  // all are doubles a swapped pair compiles silently.
  BOOL AddForwardConnection(CNeuron* from, REAL weight, REAL learnRate, REAL momentum,
                            REAL last_dW, REAL dEdW, REAL prev_dEdW);
  BOOL AddForwardConnection(CNeuron* from);
  BOOL RemoveForwardConnection(CNeuron* from);
  BOOL AddFeedbackConnection(CNeuron* from, REAL weight);
  BOOL AddFeedbackConnection(CNeuron* from);
  BOOL RemoveFeedbackConnection(CNeuron* from);
  void GetWeights(REAL* w);
  void SetWeights(const REAL* w);
  void GetLearnRates(REAL* r);
  void GetDerivatives(REAL* d);
  void GetdEdWs(REAL* d);
  void GetMomentums(REAL* momentum, REAL* last_dW, REAL* prev_dEdW);
  void PerturbWeights(REAL x);

protected:
  void ClampWeights();
  void WriteConnections(std::ostream& os);
  BOOL ReadNonlinearityAndConnections(std::istream& is);
};

// Adds the error and the scaling back to data units. CalculateOutputError must run before
// CalculateNodeDelta with targets, since the latter takes the error from m_dError and not from its
// argument.
class NEUNET_API COutputNeuron : public CHiddenNeuron {
public:
  // In neuron units, for the backward pass; m_dResidual is the same miss in data units.
  double m_dError = 0.0;
  double m_dResidual = 0.0;
  double m_dDataOutput = 0.0;
  double m_dDataMax = 0.0;
  double m_dDataMin = 0.0;
  BOOL m_bAutoScale = 0;

  COutputNeuron(int id, NeuNet* net);
  void ForwardPropagate() override;
  void CalculateNodeDelta(const REAL* targets) override;
  // Declaring this override hides the four-argument overload of the base, which the using line
  // below brings back.
  void SetSquashFnc(eNodeType type) override;
  using CHiddenNeuron::SetSquashFnc;
  void WriteNeuron(std::ostream& os) override;
  BOOL ReadNeuron(std::istream& is) override;
  REAL CalculateOutputError(REAL target);
};

NEUNET_API std::ostream& operator<<(std::ostream& os, CNeuron& n);
NEUNET_API std::istream& operator>>(std::istream& is, CNeuron& n);
NEUNET_API std::ostream& operator<<(std::ostream& os, CConnection& c);

// ---- the genetic algorithm ----
struct individual {
  double* genes;
  double fitness;
  double scaled;
};

class NEUNET_API GA {
public:
  int m_nPopSize;
  int m_nGenes;
  int m_nMutations;
  int m_nCrossovers;
  double m_dCrossoverRate;
  double m_dMutationRate;
  double m_dSumFitness;
  double m_dAvgFitness;
  double m_dMaxFitness, m_dMinFitness;
  int m_nBest, m_nWorst;
  BOOL m_bConstrained;
  BOOL m_bMaximise;
  individual** m_pPopulation;
  individual** m_pNewPopulation;
  double* m_pShareMatrix;
  // A plain function pointer with no context argument, so the fitness function must reach anything
  // beyond the genes through global state.
  double (*m_pFitness)(double*);
  double* m_pUpper;
  double* m_pLower;

  GA(int popSize, int nGenes, double crossoverRate, double mutationRate,
     double (*fitness)(double*), int maximise);
  ~GA();
  GA(const GA&) = delete;
  GA& operator=(const GA&) = delete;
  void RandomizePopulation();
  void Statistics();
  void DoOneGeneration();
  void Generation();
  int Select();
  void Crossover(double* parent1, double* parent2, double* child);
  void Mutation();
  void scalepop(double max, double avg, double min);
  void Sharing();
  // The upper bounds come first; both arguments have the same type, so a swap would compile.
  void SetConstraints(double* upper, double* lower);
  void SetConstraints(double c);
  void GetConstraints(double* upper, double* lower);
  void SetIndividual(double* genes, int i);
  void GetIndividual(double* genes, int i);
  void GetBestIndividual(double* genes);
};

// ---- the network ----
class NEUNET_API NeuNet {
public:
  int m_nWorkspaceDim = 0;
  BOOL m_bRestart = 1;
  GA* m_pGA = nullptr;
  int m_nGAPopSize = 50;
  double m_dGAMutationRate = 0.01;
  double m_dGACrossoverRate = 1.0;
  // The three lists hold pointers only; clearing one frees its nodes but not the neurons.
  t_list<CNeuron*> m_InputNeurons;
  t_list<CNeuron*> m_HiddenNeurons;
  t_list<CNeuron*> m_OutputNeurons;
  int m_nNumNeurons = 0;
  int m_nNumWeights = 0;
  int m_nNumInputNeurons = 0;
  int m_nNumOutputNeurons = 0;
  int m_nNumHiddenNeurons = 0;
  int m_nCurList = 0;
  // The cursor is part of the network, not of the caller, so a walk started inside another walk
  // moves the outer one too.
  node<CNeuron*>* m_pCurNode = nullptr;
  double m_dEpochError = 0.0;
  int64_t m_nNumCorrect = 0;
  // Weights are clamped to -limit..limit by the updates, except the plain UpdateWeightsDeltaRule.
  double m_dWeightLimit = 100.0;
  // Passed to normal_random as the spread, and added after scaling, so it is in neuron units.
  double m_dInputNoise = 0.0;
  // A factor on the old weight, not a rate: 1.0 means no decay, and 0.999 turns a weight of 2.0
  // into 1.998 before the step.
  double m_dWeightDecay = 1.0;
  // While the slope keeps its sign the step grows by this factor, and on a change of sign it
  // shrinks by m_dRpropDecrease: 0.1 becomes 0.12 or 0.05. The two limits below bound it.
  double m_dRpropIncrease = 1.2;
  double m_dRpropDecrease = 0.5;
  double m_dRpropMaxStep = 50.0;
  double m_dRpropMinStep = 1e-6;
  // Largest growth of a QuickProp step relative to the previous change.
  double m_dQuickpropMu = 1.75;
  // Added to a learning rate when slope and average agree; on disagreement the rate is multiplied
  // by 1 - m_dDbdPhi, here 0.7.
  double m_dDbdKappa = 0.03;
  double m_dDbdPhi = 0.3;
  // Share of the old average kept in barDelta; the new slope gets the remaining 0.3.
  double m_dDbdTheta = 0.7;
  bool m_bClassification = false;

  NeuNet();
  NeuNet(const NeuNet& other);
  NeuNet& operator=(const NeuNet& other);
  // Has to be defined where NeuronIdIndex is complete, because m_pIdIndex deletes it and this
  // header only declares the type.
  ~NeuNet();

  // builders
  BOOL BuildLayeredNet(int nLayers, int* sizes);
  // The values after nLayers are not type-checked, so each must be passed as an int. A call with a
  // single int* picks the overload above.
  BOOL BuildLayeredNet(int nLayers, ...);
  BOOL BuildFullyConnectedNet(int nIn, int nHidden, int nOut);
  BOOL BuildFullyConnectedElmanNet(int nIn, int nHidden, int nOut);
  BOOL BuildQwikNetNet(int nLayers, int* sizes, int* conn);
  BOOL CreateAndConnectNeurons(int count, int firstId, int fromFirst, int fromLast, CurNeuronList kind);

  // cursor
  node<CNeuron*>* GetFirstNode();
  node<CNeuron*>* GetNextNode();
  node<CNeuron*>* GetLastNode();
  node<CNeuron*>* GetPrevNode();
  CNeuron* GetNeuron(int id);

  // parameters and weights
  void SetClassification(bool on);
  void SetSquashFunction(eNodeType type, int id);
  void SetLearningRate(REAL r);
  void SetMomentum(REAL m);
  void RandomizeWeights(REAL r, BOOL perFanIn);
  void RandomizeBiasWeights(REAL r);
  void SeedRandom(unsigned seed);
  int GetNumWeights();
  void GetWeights(REAL* w);
  void SetWeights(const REAL* w);
  void GetdEdWs(REAL* d);
  void PerturbWeights(REAL x);
  void SetWeightDeltas();
  void IncrementWeightDeltas();
  void ClearWeightDeltas();
  void ClearFeedbackSums();
  void ClearWeightLastdW();
  void SetScaleFactors(REAL** inputs, REAL** targets, int n);
  BOOL SetNeuronRanges(REAL low, REAL high);
  void GetInputRanges(REAL* max, REAL* min);

  // passes
  void ForwardProp(const REAL* inputs);
  void GetOutputs(REAL* outputs);
  void CalculateOutputs(REAL* inputs, REAL* outputs);
  REAL CalculateOutputError(const REAL* targets);
  void CalcNodeDeltas(const REAL* targets);
  REAL MeasureError(REAL** inputs, REAL** targets, int n, REAL unused = 0);
  // REAL** does not convert to const REAL** in C++, so callers holding the arrays used by
  // TrainOneEpoch need a cast.
  REAL Calc_dEdw(const REAL** inputs, const REAL** targets, int n);
  void Calc_dOutdI(const REAL* inputs, REAL* dOut);
  bool DoInversion(REAL* inputs, const REAL* targets, REAL tol, int maxIter, REAL* minIn,
                   REAL* maxIn, int* ignore);

  // training
  REAL TrainOneEpoch(REAL** inputs, REAL** targets, int n, eTrainMethod method);
  // The forward, error and backward passes of n patterns, each pattern's
  // slopes added to the connections' dEdW in order; returns the sum of the
  // patterns' errors, and leaves every neuron as after the last pattern.
  REAL AddBatchSlopes(REAL** inputs, REAL** targets, int n);
  REAL BpDoOneEpochONLINE(REAL** inputs, REAL** targets, int n, eTrainMethod method);
  REAL ConjugateGradientTrain(REAL** inputs, REAL** targets, int n, int count, REAL tol);
  REAL VariableMetricTrain(REAL** inputs, REAL** targets, int n, int count, REAL tol);
  REAL PowellTrain(REAL** inputs, REAL** targets, int n, int count, REAL tol);
  REAL EvolutionaryTrain(REAL** inputs, REAL** targets, int n, int count, REAL tol);

  // files and export
  int ReadV2_18NetworkFromFile(std::istream& is);
  void ReadOldWtsFromFile(std::istream& is);
  BOOL WriteNetAsCCode(char* path);

private:
  // Neuron id -> its first node in cursor order, kept in step with the
  // three lists (see GetNeuron).
  std::unique_ptr<NeuronIdIndex> m_pIdIndex;
  void CopyFrom(const NeuNet& other);
  void DeleteNeurons();
  void AddNeuron(CNeuron* n, CurNeuronList kind);
};

NEUNET_API std::ostream& operator<<(std::ostream& os, NeuNet& net);
NEUNET_API std::ostream& operator<<(std::ostream& os, NeuNet* net);
NEUNET_API std::istream& operator>>(std::istream& is, NeuNet& net);
NEUNET_API std::istream& operator>>(std::istream& is, NeuNet* net);

// ---- minimisers over 1-based vectors ----
extern "C" {
// These names are global and have C linkage; a parameter such as xi in linmin hides the global of
// the same name.
NEUNET_API extern double *g, *h, *xi, *pcom, *xicom, *xt, *df, *dg;
NEUNET_API extern double** hessin;
NEUNET_API extern int num_CGfunc_evals;
NEUNET_API extern int num_CGderiv_evals;
NEUNET_API extern int cg_iterations_done;
NEUNET_API extern double cg_returned_MSE;
}

NEUNET_API void mnbrak(double* ax, double* bx, double* cx, double* fa, double* fb, double* fc,
                       double (*f)(double));
NEUNET_API double brent(double ax, double bx, double fbx, double cx, double (*f)(double), double tol,
                        double* xmin);
// With 1-based vectors the elements run from p[1] to p[n], so n = 3 needs an array of 4 doubles
// with slot 0 left alone.
NEUNET_API void linmin(double* p, double* xi, int n, double* fret, double (*func)(double*));
NEUNET_API void dlinmin(double* p, double* xi, int n, double* fret, double (*func)(double*),
                        double (*dfunc)(double*, double*));
NEUNET_API int ConjugateGradientMinimization(double* p, double ftol, double gtol, int* iter,
                                             double* fret, double (*func)(double*),
                                             double (*dfunc)(double*, double*), int itmax,
                                             int count2, int n, int restart);
NEUNET_API void dfpmin(double* p, int n, double gtol, int* iter, double* fret,
                       double (*func)(double*), double (*dfunc)(double*, double*), int restart);
NEUNET_API void powell(double* p, double** xi, int n, double ftol, int* iter, double* fret,
                       double (*func)(double*), int restart);
NEUNET_API void lnsrch(int n, double* xold, double fold, double* g, double* p, double* x, double* f,
                       double stpmax, int* check, double (*func)(double*));
NEUNET_API double** dmatrix(long nrl, long nrh, long ncl, long nch);
// Takes the same four bounds that dmatrix was given, as they locate the start of the storage.
NEUNET_API void free_dmatrix(double** m, long nrl, long nrh, long ncl, long nch);

// These fit the func and dfunc parameters above, which carry no context, so the network and
// patterns come from the process-wide training context.
NEUNET_API double conjgrad_training_func(double* x);
NEUNET_API double training_func(double* x);
NEUNET_API double conjgrad_training_deriv_func(double* x, double* d);
