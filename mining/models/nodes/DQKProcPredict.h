/*
 * DQKProcPredict.h — the base of the nodes that score rows with a fitted
 * model read from a model document: the document property, the output
 * definitions, the map of substitute levels, the per-chunk model matrix
 * with its missing rows, the row alignment of the written outputs, and the
 * mode that exports the model as scoring source instead of scoring.
 */
#ifndef VOREL_MINING_DQKPROCPREDICT_H
#define VOREL_MINING_DQKPROCPREDICT_H

#include "DQKProc.h"
#include "dqkfilterbufreader.h"
#include "modelmatrix.h"
#include "modelterms.h"

#include <cstdint>
#include <vector>

class DQKProcPredict : public DQKProc {
public:
  struct OutputInfo {
    int column = 0;
    int type = 15;
    String variable;
  };
  enum OutputType {
    COPY = 0, FITTED_VALUE, RESIDUAL, WEIGHT, ETA, CATEGORY, PROBABILITY, AGREEMENT, CLUSTER_MEMBERSHIP,
    DISTANCE_TO_CENTER, SCORE, RISK, RISK_SE, SURVIVAL, SURVIVAL_SE, UNDEFINED
  };

  DQKProcPredict();
  DQKProcPredict(const DQKProcPredict& other);
  ~DQKProcPredict() override;
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  void execute() override;
  bool isReady() override;

  virtual void release();
  virtual bool valid() const;
  virtual void setXML(const char* document) = 0;
  virtual const ModelTerms& getModel() const = 0;
  virtual void generatePredictCSource() {}
  virtual void processChunk() = 0;
  virtual long getDataChunk();
  virtual long getDataChunk(DQKFilterBufReader& view);
  // The model's number of clusters, which fixes the width of cluster
  // labels for a whole run; 0 when the model has none.
  virtual long clusterCount() const { return 0; }

  void defineOutput(int column, const char* type, const char* variable);
  void clearOutputs() {
    outputs.clear();
    outputError.clear();
  }
  void clearUnknownLevelMap();
  void addUnknownLevelMap(long column, const char* level);
  void writeOutputData(const TMatrix<double>& predicted, const TMatrix<double>* weights, const TMatrix<double>* eta,
                       const TMatrix<double>* dmuDeta, bool scaleResiduals);
  // Writes the outputs of a chunk none of whose rows reached the model
  // matrix: every row is missing, and pass-through columns copy their input.
  void writeMissingChunk();
  static int outputType(const char* name);

  ModelMatrix modelMatrix;
  std::int64_t missingRows;
  Index termColumns;
  String distributionDirectory;
  String sourceDirectory;
  std::vector<OutputInfo> outputs;
  ModelMatrix::UnknownLevelMap unknownLevelMap;
  bool generateSource;
  String iglmFamily, iglmLink, iglmVar, iglmMean;
  // Why the reader refused the last model document; kept for init, which
  // clears the messages that setXML added.
  String documentError;
  String outputError;  // why the first refused output definition was refused

protected:
  void emptyChunk();
  long labelWidth;  // cluster-label width of the run, 0 until fixed
};

#endif
