/*
 * prcompfit.h — PrinCompFit, the fitted principal-components model: a
 * mining model with the centre and scale of every model-matrix column, the
 * loadings and variances of the kept components, the total variance and
 * the term index of the model matrix; its PrincipalComponentsModel
 * document, the document's reader and the stand-alone scoring project.
 */
#ifndef VOREL_MINING_PRCOMPFIT_H
#define VOREL_MINING_PRCOMPFIT_H

#include "miningmodel.h"
#include "tmatrix.h"

#include <ostream>

class PrinCompFit : public MiningModel {
public:
  PrinCompFit();
  PrinCompFit(const PrinCompFit& other);
  explicit PrinCompFit(const char* document);
  ~PrinCompFit() override;

  void erase(bool keepDescription) override;
  bool valid(bool descriptionOnly) const override;
  bool beginXMLModel(std::ostream& os) const override;
  bool endXMLModel(std::ostream& os) const override;

  void setModel(const MiningModel& model);
  void setVariances(const TMatrix<double>& v);
  long getXML(std::ostream& os) const;
  void generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>& unused);

  TMatrix<double> variances;
  TMatrix<double> loadings;
  TMatrix<double> center;
  TMatrix<double> scale;
  double totalVar = 0;
  Index termIndex;
};

class PrinCompFitHandler : public MiningModelHandler {
public:
  static const unsigned XML_PrincipalComponentsModel = 0x8000;
  static const unsigned XML_PrinComp = 0x10000;
  static const unsigned XML_Component = 0x20000;
  static const unsigned XML_Parameters = 0x40000;
  static const unsigned XML_TermIndicies = 0x80000;

  explicit PrinCompFitHandler(const PrinCompFit& model);
  ~PrinCompFitHandler() override;

  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void endDocument() override;

  TMatrix<double> variances;
  TMatrix<double> loadings;
  TMatrix<double> center;
  TMatrix<double> scale;
  double totalVar = 0;
  Index termIndex;
  strVector componentNames;
  strVector variableNames;
  long nComponents = 0;
  long nVariables = 0;
  long componentPos = 0;
  long itemPos = 0;

private:
  bool handleStart(xercesc::AttributeList& attributes);
  bool handleEnd();
  void termEntry(xercesc::AttributeList& attributes, const char* element, const char* nameAttribute);
  PrinCompFit* fit() const;
  bool writtenIndex = false;  // the open term-index block is the writer's TermIndicies form
};

#endif
