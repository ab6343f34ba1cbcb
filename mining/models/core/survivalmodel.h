/*
 * survivalmodel.h — the description of a survival regression: the model
 * terms plus the survival response (event, stop time, optional start
 * time), the failure and right-censoring codes of the event, an optional
 * strata variable and the variables' univariate statistics; its
 * SurvivalModel document section and the section's reader.
 */
#ifndef VOREL_MINING_SURVIVALMODEL_H
#define VOREL_MINING_SURVIVALMODEL_H

#include "modelhandler.h"
#include "modelterms.h"

#include <ostream>

class SurvivalModel : public ModelTerms {
public:
  SurvivalModel();
  SurvivalModel(const SurvivalModel& other);
  explicit SurvivalModel(const char* text);
  ~SurvivalModel() override;

  void erase(bool keep) override;
  bool valid(bool flag) const override;
  bool beginXMLModel(std::ostream& os) const override;
  bool endXMLModel(std::ostream& os) const override;
  void specialColDefinitions(std::ostream& os) const override;

  String strata;
  double failureCode = 1.0;
  double rightCensorCode = 0.0;
  TMatrix<double> independentStats;
  TMatrix<double> dependentStats;
};

class SurvivalModelHandler : public ModelHandler {
public:
  static const unsigned XML_survivalModel = 0x400;
  static const unsigned XML_factorList = 0x800;
  static const unsigned XML_covariateList = 0x1000;
  static const unsigned XML_survResponse = 0x2000;
  static const unsigned XML_linearModel = 0x4000;
  static const unsigned XML_term = 0x8000;

  explicit SurvivalModelHandler(const SurvivalModel& model);
  ~SurvivalModelHandler() override;

  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void endDocument() override;

  String stopName;
  String startName;
  String eventName;
  double failureCode = 1.0;
  double rightCensorCode = 0.0;

protected:
  SurvivalModel* survival() const;

private:
  bool handleStart(xercesc::AttributeList& attributes);
  bool handleEnd();
  TMatrix<double> statsFor(const strVector& names, const char* missing) const;
};

#endif
