/*
 * glmfit.h — a fitted generalised linear model: the specification plus the
 * coefficient and standard-error tables, the parameter-to-predictor matrix,
 * the deviance and degrees-of-freedom tables, Wald statistics of the
 * effects, coefficient correlations, the R and Q'y matrices kept for
 * refits and free-form extra information; its model document and the
 * document's reader.
 */
#ifndef VOREL_MINING_GLMFIT_H
#define VOREL_MINING_GLMFIT_H

#include "doublematrix.h"
#include "glmmodel.h"

#include <ostream>
#include <utility>
#include <vector>

class GLMFit : public GLMModel {
public:
  GLMFit();
  GLMFit(const GLMFit& other);
  explicit GLMFit(const char* text);
  ~GLMFit() override;

  void erase(bool keep) override;
  bool valid(bool specOnly) const override;
  long nResponse() const override;

  void setModel(const GLMModel& model);
  void initialize(TMatrix<double>& y, double ignored);
  TMatrix<double> invLink(const TMatrix<double>& eta) const;
  // eta = X b for the first response's coefficients; X must have one
  // column per coefficient ("number of columns in the model matrix does
  // not match the number of coefficients" otherwise).
  TMatrix<double> linearPredictor(const TMatrix<double>& X) const;
  void setDf(long total, long error);
  void setDeviance(double total, double error);
  void setWaldStat(const TMatrix<double>& stat, const TMatrix<long>& df);

  std::streampos getXML(std::ostream& os);
  void getDoubleMatrixXML(DoubleMatrix m, std::ostream& os, const char* name);
  // Exports the fit as a stand-alone scoring project: logistic regression
  // for the logit link, linear regression for the identity link; other
  // links are refused (their scoring code would return eta, not the mean).
  void generatePredictCSource(const String& outDir, const String& templateDir, const TMatrix<double>& unused);

  // Fits without a family, or Gaussian with the identity link.
  bool normalTheory() const;

  TMatrix<double> coefficients;
  TMatrix<double> standardErrors;
  TMatrix<long> paramPredictor;
  TMatrix<double> deviance;
  TMatrix<long> df;
  TMatrix<double> waldStat;
  TMatrix<long> waldDf;
  strVector corrNames;
  dVector corrValues;
  double corrThreshold;
  DoubleMatrix R;
  DoubleMatrix QTY;
  int extraCount;
  String* extraInfo;  // 2 * extraCount texts: name, value, ...; not owned

private:
  void thirdRowName(strVector& names) const;
  long rowIndex(const TMatrix<double>& table, const char* name) const;
};

class GLMFitHandler : public GLMModelHandler {
public:
  static const unsigned XML_parameterList = 32768;
  static const unsigned XML_PPMatrix = 65536;
  static const unsigned XML_paramMatrix = 131072;
  static const unsigned XML_devMatrix = 262144;

  explicit GLMFitHandler(GLMFit& fit);
  ~GLMFitHandler() override;

  void endDocument() override;
  void endElement(const XMLCh* name) override;
  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;

  strVector parameterNames;
  strVector devianceSources;
  TMatrix<double> betaMatrix;
  TMatrix<double> stdErrMatrix;
  TMatrix<long> predictorMatrix;
  unsigned long devianceResponse;

private:
  GLMFit* fit() const;
  bool handleStart(xercesc::AttributeList& attributes);
  bool handleEnd();
  void rebuildTerms();
  long devianceCount;
  // The current DevMatrix's cells by row (dev, df): its tables are made
  // at the end tag, once the cells have shown that the count is true.
  std::vector<std::pair<double, long>> devianceCells;
};

#endif
