/*
 * DQKProcRpart.h — the recursive-partitioning node: one tree from a
 * proportional sample of the whole input (tree count 0), or one tree per
 * chunk keeping the trees that predict the later chunks best; the trees go
 * to one document file, written whole or not at all.
 */
#ifndef VOREL_MINING_DQKPROCRPART_H
#define VOREL_MINING_DQKPROCRPART_H

#include "DQKProc.h"
#include "containers.h"
#include "rpartfit.h"

#include <cstdint>
#include <list>
#include <string>

class DQKProcRpart : public DQKProc {
public:
  DQKProcRpart();
  ~DQKProcRpart() override;
  void init() override;
  void execute() override;
  void setProperty(DQKPropertyInfo* info) override;
  void getProperty(DQKPropertyInfo* info) override;

  const RpartFit* setModel(const MiningModel& model);
  // The method parameters of the library for n rows now held.
  dVector methodParameters(long n) const;
  // The document of the kept trees (or the one tree).
  std::string document() const;

  TMatrix<double> m_x, m_w, m_y, m_extra;
  TMatrix<long> m_missingFlags;
  lVector m_xgrp;
  RpartFit m_fit;
  std::uint64_t m_nTrees;
  int m_method;
  std::list<RpartFit> m_fits;
  std::int64_t m_wCol, m_yCol, m_extraCol;
  lVector m_ncat;
  double m_opt[10];
  String m_xmlFile;
  std::int64_t m_missingRows, m_maxRows, m_cvK, m_stored, m_seed;
  std::uint64_t m_chunks;

private:
  long checkFactorColumn(DQKBuf* buf, int column);
  const FactorInfo& categoricalRecord(const char* name) const;
  bool isCategorical(const String& name) const;
  long getDataChunk();
  void evalBest(unsigned long n);
  void saveModels();
  void finishInput();
  long m_capacity;
  bool m_categoricalResponse;
  bool m_finalPass = false;  // the input is being re-read for the final choice of trees
};

#endif
