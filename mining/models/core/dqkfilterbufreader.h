/*
 * dqkfilterbufreader.h — the filtered column view through which a model
 * node reads a chunk: a list of variables whose rows must all be finite,
 * whole columns handed back as contiguous arrays with the failing rows
 * dropped (and listed), and a seeded random sample of usable rows.
 * DQKNaNExclude is the one implementation.
 */
#ifndef VOREL_MINING_DQKFILTERBUFREADER_H
#define VOREL_MINING_DQKFILTERBUFREADER_H

#include "DQKBuf.h"
#include "containers.h"

#include <cstdint>
#include <memory>
#include <vector>

class DQKFilterBufReader {
public:
  explicit DQKFilterBufReader(DQKBufReader* r);
  virtual ~DQKFilterBufReader();
  DQKFilterBufReader(const DQKFilterBufReader&) = delete;
  DQKFilterBufReader& operator=(const DQKFilterBufReader&) = delete;

  virtual long getDoubleArray(const String& name, double* out) = 0;
  virtual long getDoubleArray(int column, double* out) = 0;
  virtual long getCharArray(const String& name, char** out) = 0;
  virtual long getCharArray(int column, char** out) = 0;
  virtual long createSampleIndex(long n, unsigned long seed) = 0;
  virtual bool getDouble(long row, int column, double& value) = 0;

  long setVariables(const strVector& names);
  long addVariable(const String& name);
  long addVariables(const strVector& names);
  unsigned long rowsReady() const;

  DQKBufReader* reader;
  strVector variables;
  Index variableColumns;
  Index excludedRows;
  Index sampleRows;
  std::int64_t excludedCount;

protected:
  DQKBuf* buffer() const;  // throws "Invalid DQKBufReader" without one
  void resetRows();
  // The filter columns of the chunk as the finiteness test read them (one
  // array of cacheRows values per entry of variableColumns, end to end),
  // for the chunk at reader position cachePosition; null when not held.
  // The block is the thread's kept block when that is free and big
  // enough (takeCache), so chunk after chunk reuses memory already mapped.
  double* cache = nullptr;
  long cacheRows = -1;
  std::int64_t cachePosition = -1;
  double* takeCache(size_t values);
  void dropCache();

  // The recorded column of a variable, else the first buffer column of
  // that name; throws "variable %s is not in the buffer".
  int columnOf(const String& name) const;

private:
  std::unique_ptr<double[]> ownCache;  // a block of this view's own
  bool pooled = false;                 // cache is the thread's kept block
};

class DQKNaNExclude : public DQKFilterBufReader {
public:
  explicit DQKNaNExclude(DQKBufReader* r) : DQKFilterBufReader(r) {}
  ~DQKNaNExclude() override;

  long getDoubleArray(const String& name, double* out) override;
  long getDoubleArray(int column, double* out) override;
  long getCharArray(const String& name, char** out) override;
  long getCharArray(int column, char** out) override;
  long createSampleIndex(long n, unsigned long seed) override;
  bool getDouble(long row, int column, double& value) override;
};

#endif
