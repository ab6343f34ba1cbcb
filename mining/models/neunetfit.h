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
#include <vector>

typedef t_list<CNeuron*> NeuronList;

class NeuNetFit : public MiningModel, public NeuNet {
public:
  NeuNetFit();
  NeuNetFit(const NeuNetFit& other);
  NeuNetFit& operator=(const NeuNetFit& other);
  ~NeuNetFit() override;

  void erase(bool keep) override;
  bool valid(bool descriptionOnly) const override;
  void setModel(const MiningModel& model);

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

#endif
