/*
 * DQKProcILM.h — the incremental linear-model node: each chunk's design
 * matrix, responses and weights are folded into a chunked least-squares
 * accumulation; at the end of the input the coefficients are solved once
 * (sum-to-zero restrictions for the factor terms first), the statistics are
 * computed, and the fit is handed out as a model document through
 * "fitted.model.pmml".
 */
#ifndef VOREL_MINING_DQKPROCILM_H
#define VOREL_MINING_DQKPROCILM_H

#include "DQKProcModel.h"
#include "glmfit.h"
#include "leastsquares.h"

#include <string>

class DQKProcILM : public DQKProcModel {
public:
  DQKProcILM();
  ~DQKProcILM() override;
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  void execute() override;
  const ModelTerms& getModel() const override { return fit; }

  virtual void backSolve();
  virtual String* getModelExtraInfo() { return nullptr; }
  virtual int getNumModelExtras() { return 0; }
  virtual long processChunk();
  virtual void computeModelStats();

  void setModel(const GLMModel& spec);
  void applyRestrictions();
  void computeCoefTable();
  void computeCorrelations();
  void computeImportance();

  GLMFit fit;
  int hasIntercept;
  DoubleLRLS leastSquares;
  double absCorrThreshold;
  bool corrWithIntercept;
  lVector mainEffectFactors;
  // Why the last specification was refused ("model.krml"), reported again by
  // init, which clears the messages; empty once a specification is taken.
  std::string specRefusal;
  void refuseSpecification(const char* reason);

protected:
  // The fitted document, rendered whole into memory; false (with a node
  // error) when it cannot be written.
  bool document(std::string& text);
  bool isCategorical(const String& name) const;
  long levelCount(const String& name) const;
};

#endif
