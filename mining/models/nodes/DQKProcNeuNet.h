/*
 * DQKProcNeuNet.h — the neural-network training node: one pass over the
 * input is one epoch.  Each chunk's model matrix trains the current fit
 * (a share of each chunk, the same rows every epoch, held out for
 * validation); at the end of an epoch the node keeps the best fit, steps
 * the conjugate-gradient control, tests convergence and rewinds its input.
 */
#ifndef VOREL_MINING_DQKPROCNEUNET_H
#define VOREL_MINING_DQKPROCNEUNET_H

#include "DQKProcModel.h"
#include "neunetfit.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class DQKProcNeuNet : public DQKProcModel {
public:
  DQKProcNeuNet();
  DQKProcNeuNet(const DQKProcNeuNet& other);
  ~DQKProcNeuNet() override;

  void init() override;
  void execute() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  const ModelTerms& getModel() const override { return currentFit; }

  void setModel(const MiningModel& model);
  // Loads a fit from a document or the file it names and checks that it
  // agrees with the current model; false (and an error) when it does not.
  bool loadAndValidate(const char* path);
  // Chooses k training rows of 0 .. rows - 1; the rest, ascending, are the
  // validation rows.  Returns the seed of the next draw.
  static std::uint32_t sampleTrainingRows(long rows, long k, std::vector<long>& trainIdx, std::vector<long>& validIdx,
                                          std::int64_t seed);

  NeuNetFit currentFit, lastFit, bestFit, savedFit;
  int epoch, maxEpochs, nodesPerLayer, hiddenLayers, progressInterval, finalModel, cgRestartEpoch;
  std::int64_t seed, sampleSeed;
  int bestEpoch, trainingMethod;
  double accuracy, momentum, learningRate, weightDecay, validateDev, trainDev, prevDev;
  bool searchComplete, userStop;
  std::int64_t validationPercent, halvings, validateRows, trainRows, trainHits;

private:
  // The deviance of `fit` on the rows `idx` of (X, Y); counts hits.
  double deviance(NeuNetFit& fit, const TMatrix<double>& X, const TMatrix<double>& Y, const std::vector<long>& idx,
                  std::int64_t* hits);
  bool categorical() const;
  void keepWeights();
  const char* devianceName() const { return categorical() ? "entropy" : "SSE"; }
  void endOfEpoch();
  void finish();
  void note(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void setTrainingMethod(const char* name);
  void saveFit(const char* path, DQKPropertyInfo* next);
  void jitter(long percent);
  void copyWeights(DQKPropertyInfo* info);
  std::string document();
  // Why the last "model.krml" was refused; kept for init, which clears the
  // messages set before it and must not train the model that was there.
  std::string specRefusal;
  // Integer settings refused before training (NA, or beyond 32 bits), by
  // name; kept for init like the model's refusal.  Setting one again with
  // a good value takes its refusal back.
  std::map<std::string, std::string> settingRefusals;
  // Takes an integer setting within 32 bits into *value; refuses any other
  // by name (during training with a warning, the value in use staying).
  bool wholeSetting(DQKPropertyInfo* info, const char* name, long* value);
};

#endif
