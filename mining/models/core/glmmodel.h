/*
 * glmmodel.h — the specification of a generalised linear model: model
 * terms plus one family object (owning its link), the per-observation
 * quantities of the chunked IRLS fit, the GeneralRegressionModel section of
 * the model document, and its reader.
 */
#ifndef VOREL_MINING_GLMMODEL_H
#define VOREL_MINING_GLMMODEL_H

#include "glmfamily.h"
#include "glmlink.h"
#include "modelhandler.h"
#include "modelterms.h"

#include <ostream>

class GLMModel : public ModelTerms {
public:
  GLMModel();
  GLMModel(const GLMModel& other);
  explicit GLMModel(const char* text);
  GLMModel& operator=(const GLMModel&) = delete;
  ~GLMModel() override;

  void erase(bool keep) override;
  bool valid(bool flag) const override;
  bool beginXMLModel(std::ostream& os) const override;
  bool endXMLModel(std::ostream& os) const override;

  void setFamily(const GLMFamily& f);
  void setFamily(GLMFamily::Distribution d, GLMLink::Link l);
  void setFamily(const String& family, const String& link, const String& variance);
  void setFamily();

  const GLMLink* link() const;
  void FitWeightsDMuDEta(const TMatrix<double>& eta, TMatrix<double>& weights, TMatrix<double>& dmu) const;
  TMatrix<double> computeVariance(TMatrix<double>& mu);
  double computeNullDev(const TMatrix<double>& y, const TMatrix<double>& w, double mu) const;
  void getWorkResp(TMatrix<double>& y, TMatrix<double>& w, double& dev, const TMatrix<double>& eta);

  // The codes of the names of the family, link and variance tables; -1
  // (family, link) or 0 (variance) for a text in none of their rows.
  static int familyCode(const char* name);
  static int linkCode(const char* name);
  static int varianceCode(const char* name);
  static const char* familyName(int code);
  static const char* linkName(int code);
  static const char* varianceName(int code);

  GLMFamily* family;
  String modelName;
  String familyText;
  String linkText;
  String varianceText;
};

class GLMModelHandler : public ModelHandler {
public:
  static const unsigned XML_generalRegressionModel = 0x400;
  static const unsigned XML_factorList = 0x800;
  static const unsigned XML_covariateList = 0x1000;
  static const unsigned XML_linearModel = 0x2000;
  static const unsigned XML_term = 0x4000;

  explicit GLMModelHandler(const GLMModel& model);
  ~GLMModelHandler() override;

  void endDocument() override;
  void endElement(const XMLCh* name) override;
  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;

protected:
  GLMModel* glm() const;

private:
  // True when the element was one of the GLM section's.
  bool handleStart(xercesc::AttributeList& attributes);
};

#endif
