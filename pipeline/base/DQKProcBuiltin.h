// The small built-in nodes: identity (prints a few rows of each chunk and
// copies its input to every output), printf (prints a few rows), the null
// reader (a source of numbered rows), the null writer (reads and discards)
// and the random reader (pseudo-random values and names).
#pragma once

#include <cstdint>
#include <vector>

#include "DQKProc.h"

// Declares five pipeline nodes that share one shape: properties configure a node, init prepares it
// and execute deals with the rows at hand. All settings have in-class defaults, so a new node
// holds defined values before any property is set. The two printing nodes take a chunk with
// executeRequestRows, give the same number of rows back with executeReleaseRows, and pass property
// names they do not know on to DQKProc.
class DQK_API DQKProcIdentity : public DQKProc {
public:
  DQKProcIdentity();
  ~DQKProcIdentity() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

private:
  // Zero or a negative number leaves just the chunk header, since the row loop stops at the
  // smaller of this and the chunk's rows.
  int m_num_to_print = 2;
  // Holds one column at a time for double-to-double copies of fewer than 11 rows, and is
  // overwritten by the next such column.
  std::vector<double> m_scratch;
};

class DQK_API DQKProcPrintf : public DQKProc {
public:
  DQKProcPrintf();
  ~DQKProcPrintf() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

private:
  int m_num_to_print = 2;
};

class DQK_API DQKProcNullReader : public DQKProc {
public:
  DQKProcNullReader();
  ~DQKProcNullReader() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;
  void setTotalRows(int64_t n) { m_total_rows = n; }
  int64_t getTotalRows() const { return m_total_rows; }
  void setAccessBuf(int f) { m_access_buf = f; }
  int getAccessBuf() const { return m_access_buf; }

private:
  int m_access_buf = 1;
  int64_t m_total_rows = 0;
  std::vector<double> m_scratch;
  std::vector<long> m_offsets;
};

class DQK_API DQKProcNullWriter : public DQKProc {
public:
  DQKProcNullWriter();
  ~DQKProcNullWriter() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;
  void setAccessBuf(int f) { m_access_buf = f; }
  int getAccessBuf() const { return m_access_buf; }

private:
  int m_access_buf = 1;
  std::vector<double> m_scratch;
  std::vector<long> m_offsets;
};

class DQK_API DQKProcRandomReader : public DQKProc {
public:
  DQKProcRandomReader();
  ~DQKProcRandomReader() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;
  // Zero and negative seeds are stored as 1: after setSeed(-5), getSeed answers 1. The two state
  // words are not touched here.
  void setSeed(long s) { m_seed = s <= 0 ? 1 : s; }
  long getSeed() const { return m_seed; }
  void setTotalRows(int64_t n) { m_total_rows = n; }
  int64_t getTotalRows() const { return m_total_rows; }
  double nextUniform();

private:
  void reseed();

  long m_seed = 1;
  uint32_t m_congruential = 0;
  uint32_t m_shift_register = 0;
  int64_t m_total_rows = 0;
};

DQK_FACTORY(DQKProcIdentity);
DQK_FACTORY(DQKProcPrintf);
DQK_FACTORY(DQKProcNullReader);
DQK_FACTORY(DQKProcNullWriter);
DQK_FACTORY(DQKProcRandomReader);
