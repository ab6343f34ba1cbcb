/*
 * dqkfilterbufreader.cpp — the filtered column view.
 *
 * The finiteness test of the filter variables runs once per chunk, on the
 * first column read, over all filter columns read together in one walk of
 * the rows and kept; every column is then copied (from that copy, or with
 * block reads for other columns) in the runs between the excluded rows, so
 * every column read from one view has the same length and row alignment.
 */
#include "dqkfilterbufreader.h"

#include "dqkexception.h"
#include "platform/libaml/randommersenne.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The block of filter columns kept by each thread between views: a view
// over a chunk of 10^4 rows and 10 columns needs 800 kB, which the C
// library would map afresh (and the system zero) for every chunk.  Blocks
// up to kKeptValues doubles are kept; a view finding the block in use (two
// views at once) or too small for a bigger chunk than that uses its own.
constexpr size_t kKeptValues = (size_t)1 << 21;  // 16 MB
struct KeptBlock {
  std::unique_ptr<double[]> values;
  size_t size = 0;
  bool inUse = false;
};
thread_local KeptBlock kept;

}  // namespace

DQKFilterBufReader::DQKFilterBufReader(DQKBufReader* r) : reader(r), excludedCount(-1) {}

DQKFilterBufReader::~DQKFilterBufReader() {
  dropCache();
  reader = nullptr;
}

// Room for `values` doubles, uninitialised: the kept block when free.
double* DQKFilterBufReader::takeCache(size_t values) {
  dropCache();
  if (!kept.inUse && values <= kKeptValues) {
    if (kept.size < values) {
      kept.values.reset();
      kept.values.reset(new double[values]);
      kept.size = values;
    }
    kept.inUse = true;
    pooled = true;
    cache = kept.values.get();
  } else {
    ownCache.reset(new double[values]);
    cache = ownCache.get();
  }
  return cache;
}

void DQKFilterBufReader::dropCache() {
  if (pooled) kept.inUse = false;
  pooled = false;
  ownCache.reset();
  cache = nullptr;
}

DQKBuf* DQKFilterBufReader::buffer() const {
  if (!reader || !reader->getBuf()) DQK_ThrowException("Invalid DQKBufReader");
  return reader->getBuf();
}

unsigned long DQKFilterBufReader::rowsReady() const {
  if (!reader || !reader->getBuf()) return 0;
  long a = reader->getRequestRows(), b = reader->getRowsReady();
  long n = std::min(a, b);
  return n > 0 ? (unsigned long)n : 0;
}

void DQKFilterBufReader::resetRows() {
  excludedRows.clear();
  sampleRows.clear();
  excludedCount = -1;
  dropCache();
  cacheRows = -1;
  cachePosition = -1;
}

long DQKFilterBufReader::setVariables(const strVector& names) {
  variables.clear();
  variableColumns.clear();
  return addVariables(names);
}

long DQKFilterBufReader::addVariable(const String& name) {
  DQKBuf* buf = buffer();
  if (!name.empty() && std::find(variables.begin(), variables.end(), name) != variables.end())
    return (long)variables.size();
  resetRows();
  for (long i = 0; i < buf->getNumColumns(); ++i) {
    const char* c = buf->getColumnName(i);
    if (c && name == c) {
      variableColumns.push_back((unsigned long)i);
      variables.push_back(name);
      break;
    }
  }
  return (long)variables.size();
}

long DQKFilterBufReader::addVariables(const strVector& names) {
  DQKBuf* buf = buffer();
  if (names.empty()) return (long)variables.size();
  resetRows();
  for (long i = 0; i < buf->getNumColumns(); ++i) {
    const char* c = buf->getColumnName(i);
    if (!c) continue;
    String name(c);
    if (std::find(names.begin(), names.end(), name) == names.end()) continue;
    if (std::find(variables.begin(), variables.end(), name) != variables.end()) continue;
    variableColumns.push_back((unsigned long)i);
    variables.push_back(name);
  }
  return (long)variables.size();
}

int DQKFilterBufReader::columnOf(const String& name) const {
  for (size_t i = 0; i < variables.size(); ++i)
    if (variables[i] == name) return (int)variableColumns[i];
  DQKBuf* buf = buffer();
  for (long i = 0; i < buf->getNumColumns(); ++i) {
    const char* c = buf->getColumnName(i);
    if (c && name == c) return (int)i;
  }
  DQK_ThrowException("variable %s is not in the buffer", name.c_str());
}

// ---- DQKNaNExclude ----------------------------------------------------------------------
DQKNaNExclude::~DQKNaNExclude() {}

bool DQKNaNExclude::getDouble(long row, int column, double& value) {
  buffer();
  value = reader->getDouble(row, column);
  for (unsigned long c : variableColumns)
    if (!std::isfinite(reader->getDouble(row, (long)c))) return false;
  return true;
}

long DQKNaNExclude::getDoubleArray(const String& name, double* out) {
  return getDoubleArray(columnOf(name), out);
}

long DQKNaNExclude::getCharArray(const String& name, char** out) {
  return getCharArray(columnOf(name), out);
}

long DQKNaNExclude::getDoubleArray(int column, double* out) {
  buffer();
  if (!out) DQK_ThrowException("invalid data pointer");
  if (!sampleRows.empty()) {
    for (size_t i = 0; i < sampleRows.size(); ++i) out[i] = reader->getDouble((long)sampleRows[i], column);
    return (long)sampleRows.size();
  }
  const long rows = (long)rowsReady();
  long n = 0;
  if (excludedCount == -1) {
    // The rows with a value that is not finite in a filter column, found
    // column by column with block reads (the values getDouble reads).
    // The filter columns are read together in one walk over the chunk's
    // rows and kept, so the columns asked for next are copied from here.
    excludedRows.clear();
    dropCache();
    cacheRows = -1;
    if (rows > 0 && !variableColumns.empty()) {
      const size_t k = variableColumns.size();
      takeCache(k * (size_t)rows);  // every value is written below
      std::vector<long> columns(k);
      std::vector<double*> arrays(k);
      for (size_t j = 0; j < k; ++j) {
        columns[j] = (long)variableColumns[j];
        arrays[j] = cache + j * (size_t)rows;
      }
      reader->getDoubleArrays(0, columns.data(), (long)k, rows, arrays.data());
      cacheRows = rows;
      cachePosition = reader->getChunkPosition();
      std::vector<unsigned char> bad((size_t)rows, 0);
      for (size_t j = 0; j < k; ++j) {
        const double* v = arrays[j];
        for (long r = 0; r < rows; ++r)
          if (!std::isfinite(v[r])) bad[(size_t)r] = 1;
      }
      for (long r = 0; r < rows; ++r)
        if (bad[(size_t)r]) excludedRows.push_back((unsigned long)r);
    }
    excludedCount = (std::int64_t)excludedRows.size();
  }
  // A filter column of the chunk still held comes from the cache.
  const double* held = nullptr;
  if (cache && cacheRows == rows && rows > 0 && cachePosition == reader->getChunkPosition())
    for (size_t j = 0; j < variableColumns.size(); ++j)
      if ((long)variableColumns[j] == (long)column) {
        held = cache + j * (size_t)rows;
        break;
      }
  auto copy = [&](long first, long count) {
    if (held)
      std::copy(held + first, held + first + count, out + n);
    else
      reader->getDoubleArray(first, column, count, out + n);
    n += count;
  };
  long from = 0;
  for (unsigned long e : excludedRows) {
    if ((long)e > from) copy(from, (long)e - from);
    from = (long)e + 1;
  }
  if (rows > from) copy(from, rows - from);
  return n;
}

long DQKNaNExclude::getCharArray(int column, char** out) {
  DQKBuf* buf = buffer();
  if (!out) DQK_ThrowException("invalid data pointer");
  if (!buf->columnTypeIsFactor(column)) DQK_ThrowException("data in column number %d is not categorical", column);
  auto level = [&](long row) {
    return const_cast<char*>(buf->mapDoubleToLevel(column, reader->getDouble(row, column)));
  };
  if (!sampleRows.empty()) {
    for (size_t i = 0; i < sampleRows.size(); ++i) out[i] = level((long)sampleRows[i]);
    return (long)sampleRows.size();
  }
  const long rows = (long)rowsReady();
  long n = 0;
  if (excludedCount == -1) {
    excludedRows.clear();
    excludedRows.reserve((size_t)std::max(rows / 4, 10L));
    for (long r = 0; r < rows; ++r) {
      double v;
      if (getDouble(r, column, v))
        out[n++] = const_cast<char*>(buf->mapDoubleToLevel(column, v));
      else
        excludedRows.push_back((unsigned long)r);
    }
    excludedCount = (std::int64_t)excludedRows.size();
    return n;
  }
  size_t k = 0;
  for (long r = 0; r < rows; ++r) {
    if (k < excludedRows.size() && (long)excludedRows[k] == r) {
      ++k;
      continue;
    }
    out[n++] = level(r);
  }
  return n;
}

long DQKNaNExclude::createSampleIndex(long n, unsigned long seed) {
  sampleRows.clear();
  if (n < 1) return 0;
  const long rows = (long)rowsReady();
  sampleRows.reserve((size_t)n);
  double v;
  if (n > rows) {
    for (long r = 0; r < rows; ++r)
      if (getDouble(r, 0, v)) sampleRows.push_back((unsigned long)r);
    return (long)sampleRows.size();
  }
  TRandomMersenne gen((long)seed);
  std::vector<long> candidates((size_t)rows);
  for (long r = 0; r < rows; ++r) candidates[(size_t)r] = r;
  while ((long)sampleRows.size() < n && !candidates.empty()) {
    long k = gen.IRandom(0, (long)candidates.size() - 1);
    long row = candidates[(size_t)k];
    if (getDouble(row, 0, v)) sampleRows.push_back((unsigned long)row);
    candidates.erase(candidates.begin() + k);
  }
  return (long)sampleRows.size();
}
