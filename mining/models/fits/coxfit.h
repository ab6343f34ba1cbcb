/*
 * coxfit.h — CoxRegFit, a fitted Cox proportional-hazards model: the
 * survival description plus coefficients, the information matrix (the
 * Hessian), the centring values, the likelihoods and the baseline survival
 * table; its CoxRegression document (standard errors, Wald and likelihood-
 * ratio tests derived at writing time), the document's reader and the
 * stand-alone scoring project.
 */
#ifndef VOREL_MINING_COXFIT_H
#define VOREL_MINING_COXFIT_H

#include "doublematrix.h"
#include "survivalmodel.h"

#include <ostream>

class CoxRegFit : public SurvivalModel {
public:
  CoxRegFit();
  CoxRegFit(const CoxRegFit& other);
  explicit CoxRegFit(const char* text);
  ~CoxRegFit() override;

  void erase(bool keep) override;
  bool valid(bool descriptionOnly) const override;

  void setModel(const SurvivalModel& model);
  void setSurvival(const TMatrix<double>& table);
  // The inverse of the Hessian, named by the coefficients.
  TMatrix<double> covariance() const;
  long getXML(std::ostream& os);
  void generatePredictCSource(const String& outDir, const String& srcDir, const TMatrix<double>& unused);

  TMatrix<double> coefficients;
  DoubleMatrix hessian;
  TMatrix<double> centers;
  TMatrix<double> baselineSurvival;
  long nobs = 0;
  long missing = 0;
  double logLike = 0;
  double nullLike = 0;
};

class CoxRegFitHandler : public SurvivalModelHandler {
public:
  static const unsigned XML_baselineSurvival = 0x10000;
  static const unsigned XML_coefficents = 0x20000;

  explicit CoxRegFitHandler(const CoxRegFit& fit);
  ~CoxRegFitHandler() override;

  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void endDocument() override;

  TMatrix<double> coefficientColumn;
  TMatrix<double> hessianRead;
  TMatrix<double> centerColumn;
  TMatrix<double> baselineTable;
  long coefIndex = -1;
  long nobs = 0;     // 64-bit: counts are read back as written
  long missing = 0;
  double logLike = 0;
  double nullLike = 0;
  char delimiter = 0;
  bool strataRead = false;

private:
  bool handleStart(xercesc::AttributeList& attributes);
  CoxRegFit* fit() const;
};

#endif
