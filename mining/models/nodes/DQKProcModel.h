/*
 * DQKProcModel.h — the base of the nodes that fit a model over chunked
 * data: it checks once, at init, that the input buffer carries the model's
 * responses with the right kinds and levels, and turns each chunk into a
 * design matrix X, a response matrix Y and an optional weight vector W,
 * rows with missing values dropped.
 */
#ifndef VOREL_MINING_DQKPROCMODEL_H
#define VOREL_MINING_DQKPROCMODEL_H

#include "DQKProc.h"
#include "doublematrix.h"
#include "dqkfilterbufreader.h"
#include "modelmatrix.h"
#include "modelterms.h"

#include <cstdint>

class DQKProcModel : public DQKProc {
public:
  DQKProcModel();
  DQKProcModel(const DQKProcModel& other);
  ~DQKProcModel() override;
  void init() override;

  virtual const ModelTerms& getModel() const = 0;
  virtual long getDataChunk();
  virtual long getDataChunk(DQKFilterBufReader& view);

  ModelMatrix modelMatrix;
  DoubleMatrix responseMatrix;
  DoubleMatrix weightMatrix;
  lVector responseColumns;
  Index termColumns;
  std::int64_t rowsUsed;
  // rows of rowsUsed with a positive weight (all of them without weights)
  std::int64_t rowsWeighted = 0;
  std::int64_t rowsMissing;
  std::int64_t maxInputs;

protected:
  // Empties Y, W and X's per-chunk state; X keeps its terms, its column
  // binding and the column names of the last chunk.
  void emptyChunk();
};

#endif
