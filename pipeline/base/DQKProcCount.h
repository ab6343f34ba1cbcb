// DQKProcCount: a sink node that summarises every column of its input
// (NA and present counts, minimum, maximum, running mean and standard
// deviation), counts the levels seen in factor columns, and
// cross-tabulates up to ten factor columns in a tree of sorted lists.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKProc.h"

struct DQKProcCountColumnInfo {
  double min;
  double max;
  double mean;
  double mean_low = 0.0;  // what the running mean holds beyond mean's precision
  double sum_sq;
  int64_t count_na = 0;
  int64_t count_ok = 0;
  int32_t levels = -1;
};

struct DQKProcCountCountInfo {
  double value = 0.0;
  int64_t count = 0;
  int32_t next = -1;
  int32_t child = -1;
};

class DQK_API DQKProcCount : public DQKProc {
public:
  static const int kMaxCross = 10;

  DQKProcCount();
  ~DQKProcCount() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

  double getMin(long c) const;
  double getMax(long c) const;
  double getMean(long c) const;
  double getStdDev(long c) const;
  int64_t getCountNA(long c) const;
  int64_t getCountOK(long c) const;
  long getColumnNumLevels(long c) const;
  double getColumnLevelValue(long c, long k) const;
  const char *getColumnLevelName(long c, long k) const;
  long getColumnLevelInt(long c, long k) const;
  int64_t getColumnLevelCount(long c, long k) const;
  long getNumCountBlocks() const { return (long)m_records.size(); }
  void setCrossSize(long n) { m_cross_size = n > kMaxCross ? kMaxCross : (int)n; }
  long getCrossSize() const { return m_cross_size; }
  void setCrossColumn(long i, long c) {
    if (i >= 0 && i < kMaxCross)
      m_cross_columns[i] = (int)c;
  }
  long getCrossColumn(long i) const { return (i >= 0 && i < kMaxCross) ? m_cross_columns[i] : 0; }
  void setCrossIndex(long i, long k);
  int64_t getCrossCount() const;

private:
  const DQKProcCountColumnInfo *column(long c) const {
    return (c >= 0 && c < (long)m_columns.size()) ? &m_columns[c] : nullptr;
  }
  int32_t find(int32_t head, double x) const;
  int32_t findOrInsert(int32_t &head, double x);
  static void addToMean(DQKProcCountColumnInfo &ci, double x, int64_t m);
  long listLength(int32_t head) const;
  int32_t listElement(int32_t head, long k) const;
  int32_t newRecord(double x);

  std::vector<DQKProcCountColumnInfo> m_columns;
  std::vector<DQKProcCountCountInfo> m_records;
  int m_cross_size = 0;
  int m_cross_columns[kMaxCross] = {};
  int m_cross_checked = 0;
  double m_cross_values[kMaxCross] = {};
  int32_t m_cross_root = -1;
};

DQK_FACTORY(DQKProcCount);
