/*
 * neunetfit.h — the fitted feed-forward neural network: a mining model
 * joined to a network of libneunet.  Building a layered network from the
 * model description (inputs and outputs counted from the variables and
 * responses, auto-scaling from their statistics), rebuilding one neuron by
 * neuron from another network's lists, and training by chunks or in
 * memory with the statistics every epoch reports.
 */
#ifndef VOREL_MINING_NEUNETFIT_H
#define VOREL_MINING_NEUNETFIT_H

#include "miningmodel.h"
#include "mining/neunet/neunet.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

typedef t_list<CNeuron*> NeuronList;

class NeuNetFit : public MiningModel, public NeuNet {
public:
  NeuNetFit();
  // Reads a model document held in `text` (never a file name; see readFile).
  explicit NeuNetFit(const char* text);
  NeuNetFit(const NeuNetFit& other);
  NeuNetFit& operator=(const NeuNetFit& other);
  ~NeuNetFit() override;

  void erase(bool keep) override;
  bool valid(bool descriptionOnly) const override;
  void setModel(const MiningModel& model);

  // Reads the model document in the file at `path`.
  void readFile(const char* path);

  // The NeuralNetwork document (neunetfitxml.cpp).
  bool beginXMLModel(std::ostream& os) const override;
  bool endXMLModel(std::ostream& os) const override;
  size_t getXML(std::ostream& os);
  // The name of a squash type in the document: "threshold", "logistic",
  // "tanh"; null for the others.
  static const char* activationName(eNodeType type);

  // The standalone scoring project of the network (neunetfitexport.cpp).
  void generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>& X);

  void init(eTrainMethod method);
  void init(size_t hiddenLayers, size_t nodesPerLayer, eTrainMethod method);
  void construct(const NeuronList& inputs, const NeuronList& hidden, const NeuronList& outputs);

  // Chunked training.
  void beginEpoch();
  void rowBind(const TMatrix<double>& X, const TMatrix<double>& Y);
  double endEpoch();
  double computeAccuracy();
  double cacheGradient();
  void eraseGradientCache();
  void cacheLastUpdate();
  void stepHalve();
  double getMaxDelta();

  // In-memory training; neither throws.  After a failure they return NaN
  // and lastError() holds the message.
  double doEpoch(size_t nIn, std::vector<double*>& inputs, size_t nOut, std::vector<double*>& outputs);
  double doEpochs(const TMatrix<double>& X, const TMatrix<double>& Y, size_t maxEpochs, double targetAccuracy,
                  double tolerance);
  const String& lastError() const { return failure; }

  // The method names of the model document: the first table and the
  // alternative one; null outside 0 to 10.
  static const char* methodName(eTrainMethod method);
  static const char* methodAltName(eTrainMethod method);

  long rowCount;
  eTrainMethod trainMethod;
  eNodeType squashType;
  unsigned long epochCount;
  double nullDeviance;
  double accuracy;
  double relativeChange;
  double score;
  TMatrix<double> responseMeans;
  long seed;
  std::vector<double> gradientCache;
  int hiddenLayers;
  int nodesPerLayer;

private:
  unsigned long inputCount() const;
  unsigned long targetWidth() const;
  bool categoricalResponse() const;
  void deleteNetwork();
  void firstEpochRow(const double* y, unsigned long width, bool firstColumnOnly);
  void finishNullDeviance();
  void gatherStatistics(double* const* targets, long n, unsigned long width);
  template <class F> void backwards(F f);

  String failure;
  // Row buffers of rowBind, kept between chunks.
  std::vector<double> rowIn, rowOut;
};

// Neuron id -> the list's nodes with that id, in list order, for look-ups in
// a staging list of the reader.  It follows appends to the list by itself
// (from the list's change counters); nodes are removed through it.
class StagedIds {
public:
  explicit StagedIds(NeuronList& list) : list(list) {}
  // The first (forward) or last node with that id, null when there is none.
  node<CNeuron*>* find(int id, bool forward);
  // Unlinks the node from the list (the neuron is the caller's).
  void remove(node<CNeuron*>* n);

private:
  void update();
  NeuronList& list;
  std::unordered_map<int, std::vector<node<CNeuron*>*>> ids;
  uint64_t appends = 0, removals = 0;
  node<CNeuron*>* last = nullptr;
};

// The reader of the NeuralNetwork document: neurons are built in staging
// lists while the document is read and the network is rebuilt in the model
// at its end.
class NeuNetFitHandler : public MiningModelHandler {
public:
  static const unsigned XML_neuralNetwork = 0x8000;
  static const unsigned XML_neuralInputs = 0x10000;
  static const unsigned XML_neuralInput = 0x20000;
  static const unsigned XML_neuralOutputs = 0x40000;
  static const unsigned XML_neuralOutput = 0x80000;
  static const unsigned XML_derivedValues = 0x100000;
  static const unsigned XML_normContinuous = 0x200000;
  static const unsigned XML_neuralLayer = 0x400000;
  static const unsigned XML_neuron = 0x800000;
  static const unsigned XML_respMeans = 0x1000000;
  static const unsigned XML_devMatrix = 0x2000000;

  explicit NeuNetFitHandler(const NeuNetFit& model);
  ~NeuNetFitHandler() override;

  void endDocument() override;
  void endElement(const XMLCh* name) override;
  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;

private:
  bool handleStart(xercesc::AttributeList& attributes);
  bool handleEnd();
  void finish();
  NeuNetFit* fit() const;
  double number(xercesc::AttributeList& attributes, const char* name, bool& present);

  long currentId;
  String normField, normValue;
  std::vector<double> origValues, normValues;
  std::vector<int> conFrom;
  std::vector<double> conWeights, conLearnRates, conMomentums, conDeltaWeights, conWeightDeltas;
  eTrainMethod method;
  double etaPlus, etaMinus, maxDelta, minDelta, mu, increment, decrement, theta, maxAbsWeight, inputJitter,
      weightDecay, score;
  long seed;
  long long nobs;
  double errorDeviance, nullDeviance;
  TMatrix<double> responseMeans;
  NeuronList stagingInputs, stagingHidden, stagingOutputs;
  StagedIds inputIds{stagingInputs}, hiddenIds{stagingHidden};
};

node<CNeuron*>* FindInList(NeuronList& list, int id, bool forward);
void clearNeuronList(NeuronList& list);

#endif
