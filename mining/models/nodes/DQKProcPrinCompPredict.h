/*
 * DQKProcPrinCompPredict.h — scoring with a fitted principal-components
 * model: each chunk's model matrix is centred and scaled with the model's
 * centre and scale and multiplied by the loadings; one score column per
 * component ("Component1", ...) follows the outputs defined earlier.
 */
#ifndef VOREL_MINING_DQKPROCPRINCOMPPREDICT_H
#define VOREL_MINING_DQKPROCPRINCOMPPREDICT_H

#include "DQKProcPredict.h"
#include "prcompfit.h"

class DQKProcPrinCompPredict : public DQKProcPredict {
public:
  DQKProcPrinCompPredict() {}
  DQKProcPrinCompPredict(const DQKProcPrinCompPredict& o) : DQKProcPredict(o), m_fit(o.m_fit) {}
  ~DQKProcPrinCompPredict() override {}
  void init() override;
  void setXML(const char* text) override;
  const ModelTerms& getModel() const override { return m_fit; }
  void generatePredictCSource() override;
  void processChunk() override;

  PrinCompFit m_fit;
};

// A model given as text or as a file name: the first non-blank character
// "<" makes it a document; anything else names a file, which must open.
// Parses it with `handler`; throws DQKException.
void dqkParseDocumentOrFile(const class ModelHandler& handler, const char* text);

#endif
