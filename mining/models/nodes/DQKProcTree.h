/*
 * DQKProcTree.h — the tree node: one array tree per chunk of its input,
 * the 10 best by a size-corrected mean deviance kept in private temporary
 * files, joined at the end of the input into one TreeList document.
 */
#ifndef VOREL_MINING_DQKPROCTREE_H
#define VOREL_MINING_DQKPROCTREE_H

#include "DQKProc.h"
#include "containers.h"
#include "treefit.h"

#include <cstdint>
#include <string>
#include <vector>

class DQKProcTree : public DQKProc {
public:
  DQKProcTree();
  DQKProcTree(const DQKProcTree&) = delete;
  DQKProcTree& operator=(const DQKProcTree&) = delete;
  ~DQKProcTree() override;
  void init() override;
  void execute() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;

  const TreeFit* setModel(const MiningModel& model);
  void erase(bool keepSpecification);
  // The score of a tree grown on N rows with deviance V when chunks hold T
  // rows on average: the mean deviance, raised for trees of smaller chunks.
  static double score(double V, double N, double T);

  TMatrix<double> m_x;  // p predictors, the weights (column p), the response (column p + 1)
  TreeFit m_fit;
  std::int64_t m_wCol, m_yCol;
  lVector m_use, m_where, m_ncat;
  std::int64_t m_minSize, m_minCut;
  double m_minDev;
  std::int64_t m_maxRows;
  String m_xmlFile;
  std::vector<String> m_files;  // temporary file of each kept tree
  std::vector<double> m_dev;
  std::vector<std::int64_t> m_N;
  std::uint64_t m_keep;
  String m_tempDir;

private:
  bool isCategorical(const String& name) const;
  const FactorInfo& categoricalRecord(const char* name) const;
  long checkTreeFactorColumn(DQKBuf* buf, int column);
  void grow(long r);
  void keep(double D, long n);
  String saveTree() const;
  void writeDocument();
  void removeTemporaries();
  void stop();
};

#endif
