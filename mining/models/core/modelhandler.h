/*
 * modelhandler.h — the reader of the common part of a model document: a
 * SAX handler (Xerces-C) that fills a ModelTerms with the column
 * definitions, their roles and levels, and the univariate statistics, in
 * either the system's own spelling (XTMetaData / ColumnDefinitions /
 * ColumnInfo / Level) or the data-dictionary form (DataDictionary /
 * DataField / Value).  Every model reader derives from it.
 *
 * ModelParseXMLString and ModelParseXMLFile run one progressive parse with
 * a handler and turn every failure into one DQKException.  Outside
 * documents are never trusted: no external DTD, schema or entity is
 * loaded, nothing is validated, and entity expansion is capped.
 */
#ifndef VOREL_MINING_MODELHANDLER_H
#define VOREL_MINING_MODELHANDLER_H

#include "containers.h"
#include "factorinfo.h"
#include "factvector.h"
#include "modelterms.h"
#include "tmatrix.h"

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/TransService.hpp>

#include <string>
#include <unordered_map>

// Positions of names in a list that only grows between resets, found in
// constant time: the entries added since the last look are indexed then.
class NameIndex {
public:
  long find(const strVector& names, const char* name);
  long find(const factVector& columns, const char* name);
  void reset();

private:
  std::unordered_map<std::string, long> positions;
  size_t indexed = 0;
};

class ModelHandler : public xercesc::HandlerBase {
public:
  static const unsigned XML_xtMetaData = 1;
  static const unsigned XML_columnDefinitions = 2;
  static const unsigned XML_columnInfo = 4;
  static const unsigned XML_columnStats = 8;  // reserved
  static const unsigned XML_univariateStats = 16;
  static const unsigned XML_counts = 32;

  explicit ModelHandler(const ModelTerms& model);
  ~ModelHandler() override;
  ModelHandler(const ModelHandler&) = delete;
  ModelHandler& operator=(const ModelHandler&) = delete;

  bool getElement(const XMLCh* name);
  bool isElement(const char* name) const;
  bool getAttribute(xercesc::AttributeList& attrs, const char* name);
  bool getAttribute(xercesc::AttributeList& attrs, const char* name, String& value);
  bool statsColumn() const;

  void startDocument() override;
  void endDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attrs) override;
  void endElement(const XMLCh* name) override;
  void warning(const xercesc::SAXParseException& e) override;
  void error(const xercesc::SAXParseException& e) override;
  void fatalError(const xercesc::SAXParseException& e) override;

  ModelTerms* model;
  char elementName[513];
  // Holds any value the document writer can write (its quoted texts are
  // capped at 5094 characters); a longer value is refused, never cut.
  static const unsigned long kAttributeBytes = 8192;
  char attributeValue[kAttributeBytes + 1];
  bool done;
  // The size in bytes of the document being read (0 when not known): counts
  // it declares are held against it before room is made for them.
  long documentBytes;
  factVector columns;
  long columnIndex;
  long statsIndex;
  TermMatrix readTerms;
  strVector independentNames;
  strVector dependentNames;
  strVector termNames;
  TMatrix<double> univariateStats;
  unsigned elementState;
  String errorText;
  xercesc::XMLTranscoder* transcoder;

protected:
  // Files a failure raised inside an element callback: a DQKException's
  // message, or "bad <element> <what>" for anything else; the parse stops.
  void elementFailed(const char* what);
  // Index in `columns` of the column with this name, or -1.
  long findColumn(const char* name) const;
  // Position of a name in independentNames or termNames, or -1.
  long independentIndex(const char* name) const { return independentLookup.find(independentNames, name); }
  long termIndex(const char* name) const { return termLookup.find(termNames, name); }
  // A new term of the document: its column in readTerms, grown to the
  // independent variables read so far.
  void addTerm(const String& name);

  mutable NameIndex columnLookup, independentLookup, termLookup;
  NameIndex levelLookup;  // the levels of the column whose Counts are being read

private:
  void handleStart(xercesc::AttributeList& attrs);
  void handleEnd();
};

// Run one parse of a document in memory or in a file with `handler`; a
// null or empty text or path reads nothing.  Failures throw DQKException.
void ModelParseXMLString(const ModelHandler& handler, const char* text);
void ModelParseXMLFile(const ModelHandler& handler, const char* path);

#endif
