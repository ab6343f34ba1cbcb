/*
 * DQKProcNeuNetPredict.cpp — the neural-network scoring node.
 */
#include "DQKProcNeuNetPredict.h"

#include "dqkexception.h"

#include <vector>

// Turns each input chunk into a prediction matrix by running its model-matrix rows through the
// network, then hands that matrix to the base class to be written. The network arrives as XML
// before the run; the base class's execute then calls processChunk for each chunk, or the source
// export instead.
DQK_FACTORY(DQKProcNeuNetPredict) { *out = new DQKProcNeuNetPredict(); }

void DQKProcNeuNetPredict::setXML(const char* text) {
  try {
    NeuNetFitHandler handler(model);
    ModelParseXMLString(handler, text);
  } catch (const DQKException& e) {
    // The base class's setProperty looks for an error after this call and keeps it in
    // documentError, so that init refuses to score with a partly read model.
    addError(e.error ? e.error : "");
  }
}

void DQKProcNeuNetPredict::generatePredictCSource() {
  if (distributionDirectory.empty() || sourceDirectory.empty()) DQK_ThrowException("Missing directory names");
  model.generatePredictCSource(distributionDirectory, sourceDirectory, modelMatrix);
}

void DQKProcNeuNetPredict::processChunk() {
  const long rows = getDataChunk();
  if (rows < 1) {
    writeMissingChunk();
    return;
  }
  const unsigned long K = (unsigned long)model.m_nNumOutputNeurons, p = modelMatrix.ncol();
  const FactorInfo* resp = model.responses.empty() ? nullptr : &model.responses[0];
  const bool classification = resp && !resp->levels.empty();
  if (classification && resp->levels.size() != K + 1)
    DQK_ThrowException("the dependent variable has %d class levels, but the neural network expects %d",
                       (int)resp->levels.size(), (int)(K + 1));
  if (!classification && model.responses.size() != K)
    DQK_ThrowException("the model has %d responses, but the neural network has %d outputs",
                       (int)model.responses.size(), (int)K);
  // x holds p values and CalculateOutputs is given no length, so a mismatch has to stop here.
  if ((unsigned long)model.m_nNumInputNeurons != p)
    DQK_ThrowException("the model matrix has %d columns, but the neural network has %d inputs", (int)p,
                       (int)model.m_nNumInputNeurons);
  TMatrix<double> prediction((unsigned long)rows, classification ? K + 1 : K);
  std::vector<double> x(p), out(K);
  for (unsigned long r = 0; r < (unsigned long)rows; ++r) {
    for (unsigned long j = 0; j < p; ++j) x[j] = modelMatrix(r, j);
    model.CalculateOutputs(x.data(), out.data());
    double sum = 0;
    for (unsigned long k = 0; k < K; ++k) {
      prediction(r, k) = out[k];
      sum += out[k];
    }
    // With three levels, outputs of 0.2 and 0.5 leave 0.3 for the last.
    if (classification) prediction(r, K) = 1 - sum;
  }
  prediction.setColNames(classification ? resp->levels : model.responses.names());
  writeOutputData(prediction, nullptr, nullptr, nullptr, false);
  // Comes after the write, which still reads this matrix's lists of missing and unknown rows.
  emptyChunk();
}
