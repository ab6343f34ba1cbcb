/*
 * modelterms.h — the root of every statistical model of the library: the
 * input and output variables, the categorical ones with their levels, the
 * term matrix, the intercept and the weights column; and the common frame
 * of the model document with its text helpers.
 */
#ifndef VOREL_MINING_MODELTERMS_H
#define VOREL_MINING_MODELTERMS_H

#include "containers.h"
#include "factorinfo.h"
#include "factvector.h"
#include "termmatrix.h"
#include "tmatrix.h"

#include <ostream>
#include <vector>

class ModelTerms {
public:
  ModelTerms();
  ModelTerms(const ModelTerms& other);
  ModelTerms& operator=(const ModelTerms&) = delete;
  virtual ~ModelTerms();

  // With keep false: empties factors and responses, makes the term matrix
  // 0 by 0 and sets the intercept; the weights name stays.
  virtual void erase(bool keep);
  virtual bool valid(bool flag) const;
  virtual long nResponse() const;
  // The XTMetaData block of the document.
  virtual bool getXMLDataDict(std::ostream& os) const;
  // The XML declaration, the root start tag and the Header block.
  virtual bool getXMLHeader(std::ostream& os) const;
  virtual bool beginXMLModel(std::ostream& os) const;
  virtual bool endXMLModel(std::ostream& os) const;
  // Extra ColumnInfo elements of derived models; none here.
  virtual void specialColDefinitions(std::ostream& os) const;

  // Fills a scoring interface's meta data object with the variables, their
  // levels (the reference level left out under coding 3) and the terms;
  // the result code of KraterMetaData_createTerms.
  long createCModelMetaData(struct KraterObject* meta, FactorInfo::MatrixCoding coding) const;

  void setFactors(const std::vector<FactorInfo, factAllocator>& list);
  void setFactors(const factVector& list);
  const String& covariate(long i) const;
  const String& variable(long i) const;
  FactorInfo& factorInfo(const String& name);
  bool isFactor(const String& name) const;

  // Text helpers of the document writers.  Results live in static buffers
  // shared by the numeric helpers and by the text helpers respectively,
  // valid until the next call of a helper of the same buffer.
  static const char* XMLSEOL();
  static const char* XMLEOL();
  static const char* QFormat(long v);
  static const char* QFormat(unsigned long v);
  static const char* QFormat(long long v);
  static const char* QFormat(double v);
  static const char* QFormat(const char* text);
  static const char* Format(double v);
  static const char* Indent(const char* text, long level);
  static const char* Quote(const char* text);

  factVector factors;
  factVector responses;
  TermMatrix termMatrix;
  bool intercept;
  String weights;

private:
  void writeColumn(std::ostream& os, const String& name, const FactorInfo* levels, const char* role) const;
};

#endif
