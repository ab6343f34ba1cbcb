/*
 * treefit.h — a fitted classification or regression tree held in parallel
 * arrays in depth-first order, written as a Tree document; its reader
 * takes back the model description only.
 */
#ifndef VOREL_MINING_TREEFIT_H
#define VOREL_MINING_TREEFIT_H

#include "miningmodel.h"

#include <ostream>
#include <vector>

class TreeFit : public MiningModel {
public:
  TreeFit();
  TreeFit(const TreeFit& other);
  explicit TreeFit(const char* text);
  TreeFit& operator=(const TreeFit&) = delete;
  ~TreeFit() override;

  void resize(unsigned long n);
  void erase(bool keepDescription) override;
  bool valid(bool descriptionOnly) const override;
  void setModel(const MiningModel& m);
  bool beginXMLModel(std::ostream& os) const override;
  bool endXMLModel(std::ostream& os) const override;
  long getXML(std::ostream& os) const;
  long getXMLTree(std::ostream& os) const;

  long nodeCount;
  lVector nodeNumbers;
  lVector splitVars;
  lVector counts;
  dVector deviances;
  dVector yvals;
  dVector yprobs;
  bool prepared;
  std::vector<char*> cutLeft;   // heap labels (malloc), null at a leaf
  std::vector<char*> cutRight;

private:
  void releaseLabels();
  long levelsOfResponse() const;
};

class TreeFitHandler : public MiningModelHandler {
public:
  static const unsigned XML_tree = 0x8000;  // set while a Tree element is open

  explicit TreeFitHandler(MiningModel& model);
  ~TreeFitHandler() override;

  void startDocument() override;
  void startElement(const XMLCh* name, xercesc::AttributeList& attributes) override;
  void endElement(const XMLCh* name) override;
  void endDocument() override;
};

#endif
