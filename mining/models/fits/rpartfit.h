/*
 * rpartfit.h — a fitted recursive-partitioning tree: a mining model that
 * owns one tree of librpart, writes it as a TreeModel element and routes
 * rows down it.
 */
#ifndef VOREL_MINING_RPARTFIT_H
#define VOREL_MINING_RPARTFIT_H

#include "miningmodel.h"
#include "rpart.h"

#include <cstdint>
#include <ostream>
#include <vector>

class RpartFit : public MiningModel {
public:
  RpartFit();
  RpartFit(const RpartFit& other);
  explicit RpartFit(const char* text);
  ~RpartFit() override;

  RpartFit& operator=(node* root);
  RpartFit& operator=(const RpartFit& other);

  void erase(bool keepDescription) override;
  bool valid(bool descriptionOnly) const override;
  void setModel(const MiningModel& m);

  long getXMLTree(std::ostream& os) const;
  void writeTree(node* n, std::ostream& os, unsigned long id, unsigned long depth) const;
  double evalTree(node* n, const TMatrix<double>& row);
  double eval(const TMatrix<double>& row);
  TMatrix<double> predict(const TMatrix<double>& x);
  void generatePredictCSource(const String& outputDir, const String& templateDir, const TMatrix<double>& X);

  node* tree;
  String extraColumn;
  std::uint32_t criterion;

private:
  struct VarInfo;
  void tableOf(std::vector<VarInfo>& vars);
  double route(const node* n, const double* row, unsigned long len, const std::vector<VarInfo>& vars) const;
};

#endif
