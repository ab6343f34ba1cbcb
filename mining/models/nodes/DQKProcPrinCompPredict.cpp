/*
 * DQKProcPrinCompPredict.cpp — the principal-components scoring node.
 */
#include "DQKProcPrinCompPredict.h"

#include "dqkexception.h"
#include "modelhandler.h"

#include <cstdio>
#include <string>
#include <unistd.h>

DQK_FACTORY(DQKProcPrinCompPredict) { *out = new DQKProcPrinCompPredict(); }

void dqkParseDocumentOrFile(const ModelHandler& handler, const char* text) {
  if (!text) DQK_ThrowException("no model document given");
  const char* s = text;
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  if (*s == '<') {
    ModelParseXMLString(handler, text);
    return;
  }
  // Decided by content, not by whether a file of that name happens to exist.
  if (access(text, R_OK) != 0) DQK_ThrowException("cannot open model document file %s", text);
  ModelParseXMLFile(handler, text);
}

void DQKProcPrinCompPredict::setXML(const char* text) {
  try {
    PrinCompFitHandler handler(m_fit);
    dqkParseDocumentOrFile(handler, text);
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
  }
}

void DQKProcPrinCompPredict::init() {
  try {
    bool haveScore = false;
    for (const OutputInfo& o : outputs)
      if (o.type == SCORE) haveScore = true;
    if (!generateSource && !haveScore) {
      DQKBuf* out = getOutputBuf(0);
      const long D = (long)outputs.size(), K = (long)m_fit.variances.nrow();
      if (out) {
        out->setNumColumns(D + K);
        for (long j = 1; j <= K; ++j) {
          const std::string name = "Component" + std::to_string(j);
          out->setColumnName(D + j - 1, name.c_str());
          out->setColumnType(D + j - 1, DQKBuf::DOUBLE);
          defineOutput((int)(D + j - 1), "score", name.c_str());
        }
        out->init();
      }
    }
  } catch (const DQKException& e) {
    release();
    addError(e.error ? e.error : "");
  }
  DQKProcPredict::init();
}

void DQKProcPrinCompPredict::generatePredictCSource() {
  if (distributionDirectory.empty() || sourceDirectory.empty()) DQK_ThrowException("Missing directory names");
  m_fit.generatePredictCSource(distributionDirectory, sourceDirectory, modelMatrix);
}

void DQKProcPrinCompPredict::processChunk() {
  if (getDataChunk() < 1) {
    writeMissingChunk();
    return;
  }
  DoubleMatrix scaled = modelMatrix.scale(m_fit.center, m_fit.scale, true);
  DoubleMatrix score = scaled.multiply(DoubleMatrix(m_fit.loadings), 0, true);
  score.setColNames(m_fit.loadings.colNames());
  writeOutputData(score, nullptr, nullptr, nullptr, false);
  emptyChunk();
}
