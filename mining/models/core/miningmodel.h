/*
 * miningmodel.h — the common base of the data-mining fits: model terms
 * without intercept, a model name, the univariate statistics of the
 * independent and dependent variables, and the MiningSchema block of the
 * model document with its reader.
 */
#ifndef VOREL_MINING_MININGMODEL_H
#define VOREL_MINING_MININGMODEL_H

#include "modelhandler.h"
#include "modelterms.h"

#include <ostream>

class MiningModel : public ModelTerms {
public:
  MiningModel();
  MiningModel(const MiningModel& other);
  explicit MiningModel(const char* text);
  MiningModel& operator=(const MiningModel& other);
  ~MiningModel() override;

  void erase(bool keep) override;
  bool valid(bool flag) const override;
  virtual bool getXMLSchema(std::ostream& os) const;

  String modelName;
  TMatrix<double> variableStats;
  TMatrix<double> responseStats;
};

class MiningModelHandler : public ModelHandler {
public:
  static const unsigned XML_miningSchema = 0x800;

  explicit MiningModelHandler(const MiningModel& model);
  ~MiningModelHandler() override;

  void endDocument() override;
  void endElement(const XMLCh* name) override;
  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;

private:
  void handleStart(xercesc::AttributeList& attributes);
  // The statistics rows of `names`, in their order, from the reader's table.
  TMatrix<double> statsFor(const strVector& names, const char* missing) const;
};

#endif
