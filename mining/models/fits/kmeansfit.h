/*
 * kmeansfit.h — KMeansFit, the fitted k-means clustering: a mining model
 * with the cluster centres (in the units of the data divided by the input
 * scaling), sizes, within-cluster sums of squares and the scaling; scoring
 * by nearest centre, the ClusteringModel document and its reader, and the
 * stand-alone scoring project.
 */
#ifndef VOREL_MINING_KMEANSFIT_H
#define VOREL_MINING_KMEANSFIT_H

#include "miningmodel.h"
#include "tmatrix.h"

#include <ostream>

class KMeansFit : public MiningModel {
public:
  KMeansFit();
  KMeansFit(const KMeansFit& other);
  explicit KMeansFit(const char* document);
  ~KMeansFit() override;

  void erase(bool keepDescription) override;
  bool valid(bool descriptionOnly) const override;
  bool beginXMLModel(std::ostream& os) const override;
  bool endXMLModel(std::ostream& os) const override;

  void setModel(const MiningModel& model);
  // Cluster number (1 to k) and distance to its centre for every row of x;
  // every row is added to the cluster sizes and sums of squares.
  TMatrix<double> computeMembership(const TMatrix<double>& x);
  long getXML(std::ostream& os) const;
  void generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>& unused);

  TMatrix<double> centers;
  TMatrix<double> withinSS;
  TMatrix<double> clusterSize;
  TMatrix<double> inputScaling;
};

class KMeansFitHandler : public MiningModelHandler {
public:
  static const unsigned XML_clusteringModel = 0x8000;
  static const unsigned XML_cluster = 0x10000;
  static const unsigned XML_center = 0x20000;
  static const unsigned XML_inputScaling = 0x40000;

  explicit KMeansFitHandler(const KMeansFit& model);
  ~KMeansFitHandler() override;

  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void endDocument() override;

  long clusterIndex = 0;
  long fieldIndex = 0;
  // What the ClusteringModel element has held so far, checked against its
  // declared counts when it ends: a part left out would score as zeros.
  long fieldsNamed = 0;
  long centresRead = 0;
  bool scalingRead = false;
  strVector clusterNames;
  strVector fieldNames;
  TMatrix<double> centers;
  TMatrix<double> clusterSize;
  TMatrix<double> inputScaling;
  TMatrix<double> withinSS;

private:
  bool handleStart(xercesc::AttributeList& attributes);
  bool handleEnd();
  KMeansFit* fit() const;
};

// P = A B for column-major A (m x n), B (n x q), P (m x q).
__attribute__((visibility("default"))) void matrix_prod(unsigned long m, unsigned long n, double* A,
                                                        unsigned long q, double* B, double* P);
__attribute__((visibility("default"))) void matrix_prod(unsigned long m, unsigned long n, long* A,
                                                        unsigned long q, long* B, long* P);

#endif
