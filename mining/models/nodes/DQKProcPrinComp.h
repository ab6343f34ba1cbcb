/*
 * DQKProcPrinComp.h — principal components over chunked data in one pass:
 * every chunk's model matrix is added, with case weights, to a covariance
 * accumulator; at the end of the input the correlation (or covariance)
 * matrix is decomposed and the leading components kept until the asked
 * share of the total variance is exceeded.  The fitted model leaves as a
 * PrincipalComponentsModel document, whole or not at all.
 */
#ifndef VOREL_MINING_DQKPROCPRINCOMP_H
#define VOREL_MINING_DQKPROCPRINCOMP_H

#include "DQKProc.h"
#include "covariance.h"
#include "doublematrix.h"
#include "modelmatrix.h"
#include "prcompfit.h"

#include <cstdint>
#include <string>

class DQKProcPrinComp : public DQKProc {
public:
  DQKProcPrinComp();
  DQKProcPrinComp(const DQKProcPrinComp& other);
  ~DQKProcPrinComp() override;
  void init() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;
  void execute() override;
  virtual const PrinCompFit* getModel() const { return &m_fit; }
  virtual long getDataChunk();
  virtual long processChunk();

  const PrinCompFit* setModel(const MiningModel& model);
  // The fitted document, rendered after the fit is checked; throws.
  std::string document() const;

  ModelMatrix m_modelMatrix;
  DoubleMatrix m_weights;
  Index m_termIndex;
  std::int64_t m_missingRows;
  double m_varFraction;
  bool m_useCorrelations;
  Covariance m_covariance;
  PrinCompFit m_fit;
};

// Writes `text` to `path` through a new temporary file in the same
// directory renamed into place; an existing file is replaced only by a
// complete copy.  A link is followed (the file it names is replaced, also
// one not there yet); a device, pipe or socket is written in place.
// Throws DQKException with `failure` on any error.
void dqkWriteFileAtomically(const char* path, const std::string& text, const char* failure);

#endif
