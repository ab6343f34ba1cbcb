/*
 * DQKProcKMeansPredict.cpp — the k-means scoring node.
 */
#include "DQKProcKMeansPredict.h"

#include "DQKPropertyInfo.h"
#include "dqkexception.h"

#include <sstream>
#include <string>

// Scores chunks against a k-means fit that setXML parses from a document. Scoring, C source
// generation and the returned document all read that one fit, so it must be loaded first.
DQK_FACTORY(DQKProcKMeansPredict) { *out = new DQKProcKMeansPredict(); }

void DQKProcKMeansPredict::setXML(const char* document) {
  try {
    KMeansFitHandler handler(fit);
    ModelParseXMLString(handler, document);
  } catch (const DQKException& e) {
    // A null message becomes empty text, because DQKProcKMeans::init passes null to setError to
    // reset it.
    setError(e.error ? e.error : "");
  }
}

void DQKProcKMeansPredict::generatePredictCSource() {
  // Throws to the caller, unlike setXML, which records a node error.
  if (distributionDirectory.empty() || sourceDirectory.empty()) DQK_ThrowException("Missing directory names");
  fit.generatePredictCSource(distributionDirectory, sourceDirectory, modelMatrix);
}

void DQKProcKMeansPredict::processChunk() {
  if (getDataChunk() < 1) {
    writeMissingChunk();
    return;
  }
  TMatrix<double> m = fit.computeMembership(modelMatrix);
  // Names go by position: cluster number first, then distance.
  m.setColNames(strVector{String("clusterMembership"), String("distanceToCenter")});
  writeOutputData(m, nullptr, nullptr, nullptr, false);
  emptyChunk();
}

void DQKProcKMeansPredict::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("fitted.model.pmml")) {
    // The whole document or nothing: a failure is a node error.
    std::string text;
    try {
      if (!fit.valid(false)) DQK_ThrowException("Invalid k-means fit");
      std::ostringstream os;
      fit.getXML(os);
      // Stream failures do not throw by default, so the state is tested before the text is taken.
      if (!os.good()) DQK_ThrowException("failed to write the fitted k-means model");
      text = os.str();
    } catch (const DQKException& e) {
      setError(e.error ? e.error : "");
      text.clear();
    } catch (...) {
      setError("failed to write the fitted k-means model");
      text.clear();
    }
    // Also reached after a failure, then with empty text.
    info->setPropAsString(text.c_str());
  } else {
    DQKProc::getProperty(info);
  }
}
