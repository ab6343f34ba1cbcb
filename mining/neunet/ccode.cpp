/*
 * ccode.cpp — export of a network as standalone C: constant tables of the
 * weights, their source neurons, the fan-in of every neuron, the scale
 * factors and the squash function of every hidden and output neuron, and a
 * function eval_net that evaluates them.  A classification network with
 * several outputs gets the softmax step with the implicit reference class.
 * The file is written beside its destination and renamed into place (a
 * link is followed; a device, pipe or socket is written in place).
 */
#include "mining/neunet/neunet.h"
#include "platform/outfile/outfile.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

namespace {
// The C name of a neuron's squash function; null when it has none.
const char* SquashName(const CHiddenNeuron* n) {
  if (n->m_pSquash == softmax) return "sigmoid";  // not applied: the softmax step replaces it
  if (n->m_pSquash == logisticEntropy) return "sigmoid";
  switch (n->m_eSquashType) {
    case 1: return "linear";
    case 2: return "sigmoid";
    case 3: return "ftanh";
    case 4: return "gaussian";
    default: break;
  }
  if (n->m_pSquash == linear) return "linear";
  if (n->m_pSquash == logistic) return "sigmoid";
  if (n->m_pSquash == tan_h) return "ftanh";
  if (n->m_pSquash == gaussian) return "gaussian";
  return nullptr;
}

// A table body: " " before the first value, ", " after each value (after
// the last one too when trailing), "\n " after every perLine-th but the last.
// One table value as a C constant: a value that is not finite is written
// with the mathematics header's macros, so the source compiles and the
// generated function computes with the very value the network holds.
void Value(std::ostringstream& os, int v) { os << v; }
void Value(std::ostringstream& os, double v) {
  if (std::isnan(v)) os << "NAN";
  else if (std::isinf(v)) os << (v > 0 ? "INFINITY" : "-INFINITY");
  else os << v;
}

template <class T>
void Values(std::ostringstream& os, const std::vector<T>& v, int perLine, bool trailing) {
  os << " ";
  for (size_t k = 0; k < v.size(); k++) {
    Value(os, v[k]);
    if (k + 1 < v.size() || trailing) os << ", ";
    if ((k + 1) % perLine == 0 && k + 1 < v.size()) os << "\n ";
  }
}

void ScaleTable(std::ostringstream& os, const char* head, const std::vector<double>& v) {
  os << head;
  Values(os, v, 5, true);
  os << "\n };\n";
}
}  // namespace

BOOL NeuNet::WriteNetAsCCode(char* path) {
  if (!path || !*path) return FALSE;
  const int I = m_nNumInputNeurons, H = m_nNumHiddenNeurons, O = m_nNumOutputNeurons;
  std::vector<CNeuron*> order;
  for (node<CNeuron*>* n = GetFirstNode(); n; n = GetNextNode()) order.push_back(n->data);
  // The evaluation loop relies on ids running bias, inputs, hidden, outputs.
  bool softmaxStep = false;
  int softmaxOutputs = 0;
  std::vector<const char*> names;
  for (size_t k = 0; k < order.size(); k++) {
    if (order[k]->m_nID != (k < static_cast<size_t>(I) ? static_cast<int>(k) + 1 : (k == static_cast<size_t>(I) ? 0 : static_cast<int>(k))))
      return FALSE;
    if (k < static_cast<size_t>(I) + 1) continue;
    const CHiddenNeuron* hn = static_cast<const CHiddenNeuron*>(order[k]);
    if (hn->m_nNumFeedbackConnections) return FALSE;  // recurrent state has no C form here
    // The generated loop computes neurons in id order from sums zeroed at
    // each call, so every source must come before the neuron it feeds; the
    // library's pass would read a later source's output of the previous
    // pattern, which has no C form here either.  Outputs of a softmax
    // network are normalised together, so none may feed another.
    for (int c = 0; c < hn->m_nNumConnections; c++) {
      const CNeuron* src = hn->m_pConnections[c].from;
      if (!src || src->m_nID >= hn->m_nID) return FALSE;
      if (hn->m_pSquash == softmax && src->m_nID > I + H) return FALSE;
    }
    const char* nm = SquashName(hn);
    if (!nm) return FALSE;
    names.push_back(nm);
    if (hn->m_pSquash == softmax) softmaxStep = true, softmaxOutputs++;
  }
  // The softmax step is the forward pass of a classification network with
  // several outputs, all of them softmax; a softmax neuron anywhere else
  // divides by whatever normaliser the last such pass left.
  if (softmaxStep && !(m_bClassification && O >= 2 && softmaxOutputs == O)) return FALSE;
  const int W = m_nNumWeights;
  if (W != GetNumWeights()) return FALSE;

  std::ostringstream os;
  std::time_t now = std::time(nullptr);
  os << "/* Neural network C code created by QwikNet V2.18\n";
  os << "** Network file name: untitled \n";
  os << "** Structure:         " << I << "/" << H << "/" << O << "\n";
  os << "** Date:              " << std::ctime(&now);
  os << "*/\n\n\n";
  os << "#include <math.h>    /* for tanh() */ \n\n";
  os << "/* pddfunc is a pointer to a squashing function \n";
  os << "   that takes a (double) and returns a (double) */\n";
  os << "typedef double (*pddfunc)(double);\n\n";
  os << "#define INPUTS       " << I << "\n";
  os << "#define OUTPUTS      " << O << "\n";
  os << "#define HIDDEN       " << H << "\n";
  os << "#define NUMNEURONS   INPUTS+HIDDEN+OUTPUTS+1\n";
  os << "#define NUM_WEIGHTS  " << W << "\n";
  os << "\n/* Neuron Activations */\n";
  os << "static double NEURON[NUMNEURONS];\n";
  os.precision(12);

  std::vector<double> w(W > 0 ? W : 1);
  GetWeights(w.data());
  os << "\n/* Weights */\n";
  os << "static const double Weights[NUM_WEIGHTS] = {\n";
  w.resize(W);
  Values(os, w, 5, false);
  os << "\n };\n\n";

  os << "\n/* Weight Indexes */\n";
  os << "static const int WtIndexes[NUM_WEIGHTS] = {\n";
  std::vector<int> all;
  for (CNeuron* n : order) {
    std::vector<int> ids(n->GetNumberOfFeedforwardConnections());
    n->GetFeedforwardConnections(ids.data());
    all.insert(all.end(), ids.begin(), ids.end());
  }
  Values(os, all, 10, false);
  os << "\n };\n\n";

  os << "\n/* Number of input weights */\n";
  os << "static const int NumInputWts[NUMNEURONS] = {\n";
  std::vector<int> fanIn;
  for (CNeuron* n : order) fanIn.push_back(n->GetNumberOfFeedforwardConnections());
  Values(os, fanIn, 10, false);
  os << "\n };\n\n";

  std::vector<double> rmin, rmax, smin, smax;
  for (node<CNeuron*>* n = m_InputNeurons.GetFirstNode(); n; n = n->next) {
    const CInputNeuron* in = static_cast<const CInputNeuron*>(n->data);
    const bool s = in->m_bAutoScale;
    rmin.push_back(s ? in->m_dDataMin : 0.0);
    rmax.push_back(s ? in->m_dDataMax : 1.0);
    smin.push_back(s ? in->m_dNeuronMin : 0.0);
    smax.push_back(s ? in->m_dNeuronMax : 1.0);
  }
  for (node<CNeuron*>* n = m_OutputNeurons.GetFirstNode(); n; n = n->next) {
    const COutputNeuron* out = static_cast<const COutputNeuron*>(n->data);
    const bool s = out->m_bAutoScale;
    rmin.push_back(s ? out->m_dDataMin : 0.0);
    rmax.push_back(s ? out->m_dDataMax : 1.0);
    smin.push_back(s ? out->m_dNeuronMin : 0.0);
    smax.push_back(s ? out->m_dNeuronMax : 1.0);
  }
  os << "\n/* Scale factors */\n";
  ScaleTable(os, "static const double R_MIN[INPUTS+OUTPUTS] = {\n", rmin);
  ScaleTable(os, "static const double R_MAX[INPUTS+OUTPUTS] = {\n", rmax);
  ScaleTable(os, "static const double S_MIN[INPUTS+OUTPUTS] = {\n", smin);
  ScaleTable(os, "static const double S_MAX[INPUTS+OUTPUTS] = {\n", smax);

  os << "\n/* Nonlinearity functions */\n";
  os << "static double sigmoid( double x ) { return(1.0/(1.0 + exp(-x))); }\n";
  os << "static double ftanh( double x ) { return tanh( x ); }\n";
  os << "static double gaussian( double x ) { return exp( -x*x/2 ); }\n";
  os << "static double linear( double x ) { return x; }\n\n";
  os << "/* Array of squashing functions */\n";
  os << "static const pddfunc squash[HIDDEN+OUTPUTS] = {\n";
  for (const char* nm : names) os << " " << nm << ",";
  os << "\n };\n\n";

  os << "\n/* Compute the network response \n";
  os << " * Arguments: \n";
  os << " *   inputs   pointer to (double) array containing the input values\n";
  os << " *   outputs  pointer to (double) array which receives the results\n";
  os << " * Return: \n";
  os << " *   NonZero (1) if successful, 0 if not. \n";
  os << " */ \n";
  os << "int eval_net(const double * inputs, double * outputs) \n";
  os << "{ \n";
  os << " double F; \n";
  os << " int i,j,k; \n\n";
  os << " /* Check for invalid arguments */ \n";
  os << " if (inputs == 0 || outputs == 0) \n";
  os << "     return 0; \n\n";
  os << " /* Zero neuron sums */ \n";
  os << " for (i=0;i<NUMNEURONS;i++) \n";
  os << "     NEURON[i] = 0.0; \n\n";
  os << " /* Apply inputs */\n";
  os << " NEURON[0] = 1.0;  /* Bias */\n";
  os << " for (i=0;i<INPUTS;i++) \n";
  os << " {\n";
  os << "     F = (S_MAX[i]-S_MIN[i])/(R_MAX[i]-R_MIN[i]); /* scale factor */\n";
  os << "     NEURON[i+1] = F * inputs[i] + S_MIN[i] - F * R_MIN[i]; \n";
  os << " }\n\n";
  os << " /* Compute hidden and output neurons */\n";
  os << " k=0;\n";
  os << " for (i=INPUTS+1;i<INPUTS+HIDDEN+OUTPUTS+1;i++) \n";
  os << " {\n";
  os << "     for (j=0;j<NumInputWts[i];j++) \n";
  os << "     {\n";
  os << "         NEURON[i] += NEURON[WtIndexes[k]]*Weights[k]; \n";
  os << "         k++;\n";
  os << "     }\n";
  if (softmaxStep) {
    os << "     if (i <= INPUTS+HIDDEN) \n";
    os << "         NEURON[i] = (squash[i-(INPUTS+1)])(NEURON[i]);\n";
  } else {
    os << "     NEURON[i] = (squash[i-(INPUTS+1)])(NEURON[i]);\n";
  }
  os << " }\n\n";
  if (softmaxStep) {
    os << " /* Softmax outputs; the remainder is the reference class */ \n";
    os << " F = 1.0; \n";
    os << " for (i=INPUTS+HIDDEN+1;i<NUMNEURONS;i++) \n";
    os << " {\n";
    os << "     if (NEURON[i] > 15.0) NEURON[i] = 15.0; \n";
    os << "     if (NEURON[i] < -15.0) NEURON[i] = -15.0; \n";
    os << "     NEURON[i] = exp(NEURON[i]); \n";
    os << "     F += NEURON[i]; \n";
    os << " }\n";
    os << " for (i=INPUTS+HIDDEN+1;i<NUMNEURONS;i++) \n";
    os << "     NEURON[i] /= F; \n\n";
  }
  os << " /* Copy outputs to output array */ \n";
  os << " for (i=0;i<OUTPUTS;i++) \n";
  os << " {\n";
  os << "     F = (R_MAX[i+INPUTS]-R_MIN[i+INPUTS])/(S_MAX[i+INPUTS]-S_MIN[i+INPUTS]); /* unscale factor */\n";
  os << "     outputs[i] = F * NEURON[INPUTS+HIDDEN + i+1] + R_MIN[i+INPUTS] - F * S_MIN[i+INPUTS]; \n";
  os << " }\n\n";
  os << " return 1; \n";
  os << "}\n";

  const std::string text = os.str();
  return outfile::write_file(path, text.data(), text.size()) == 0 ? TRUE : FALSE;
}
