// Helpers of the scoring-interface tests: records that release themselves,
// data sets and meta data from literal columns, and cell access.
#ifndef VOREL_TEST_KRATER_UTIL_H
#define VOREL_TEST_KRATER_UTIL_H

#include <cstring>
#include <string>
#include <vector>

#include "krater.h"

// A zeroed record destroyed at the end of the scope.
struct KObj {
  KraterObject o;
  KObj() { memset(&o, 0, sizeof o); }
  ~KObj() { KraterObject_destroy(&o); }
  KObj(const KObj&) = delete;
  KObj& operator=(const KObj&) = delete;
  KraterObject* operator&() { return &o; }
  KraterObject* operator->() { return &o; }
};

// One column of a literal data set: numbers, or strings (a factor).
struct KCol {
  std::string name;
  std::vector<double> x;
  std::vector<std::string> s;
};

inline KraterResult makeDataSet(KraterObject* out, const std::vector<KCol>& cols) {
  std::vector<int64_t> modes;
  std::vector<const char*> names;
  std::vector<std::vector<const char*>> strs(cols.size());
  std::vector<const void*> values;
  int64_t nrow = 0;
  for (size_t j = 0; j < cols.size(); ++j) {
    names.push_back(cols[j].name.c_str());
    if (!cols[j].s.empty()) {
      modes.push_back(KRATER_MODE_STRING);
      for (const std::string& v : cols[j].s) strs[j].push_back(v.c_str());
      values.push_back(strs[j].data());
      nrow = (int64_t)cols[j].s.size();
    } else {
      modes.push_back(KRATER_MODE_DOUBLE);
      values.push_back(cols[j].x.data());
      nrow = (int64_t)cols[j].x.size();
    }
  }
  return KraterDataSet_createFromInput(out, nrow, (int64_t)cols.size(), modes.data(), names.data(), values.data());
}

// One model column of literal meta data.
struct KMetaCol {
  std::string name;
  std::vector<std::string> levels;
  int64_t split = 0;
};

// Meta data whose terms list model columns by position (default: each
// column a term of its own).
inline KraterResult makeMeta(KraterObject* out, const std::vector<KMetaCol>& cols,
                             std::vector<std::vector<int>> terms = {}) {
  int64_t n = (int64_t)cols.size();
  if (terms.empty())
    for (int i = 0; i < (int)n; ++i) terms.push_back({i});
  std::vector<const char*> names;
  std::vector<int64_t> counts, splits;
  std::vector<std::vector<const char*>> lev(n);
  std::vector<const char* const*> levPtr;
  for (int64_t i = 0; i < n; ++i) {
    names.push_back(cols[i].name.c_str());
    counts.push_back((int64_t)cols[i].levels.size());
    splits.push_back(cols[i].split);
    for (const std::string& l : cols[i].levels) lev[i].push_back(l.c_str());
    levPtr.push_back(lev[i].data());
  }
  std::vector<std::vector<int64_t>> table(terms.size(), std::vector<int64_t>(n, 0));
  std::vector<const int64_t*> rows;
  std::vector<std::string> termNames;
  for (size_t t = 0; t < terms.size(); ++t) {
    std::string tn;
    for (int c : terms[t]) {
      table[t][c] += 1;
      tn += (tn.empty() ? "" : ":") + cols[c].name;
    }
    termNames.push_back(tn);
  }
  std::vector<const char*> termPtr;
  for (size_t t = 0; t < terms.size(); ++t) {
    rows.push_back(table[t].data());
    termPtr.push_back(termNames[t].c_str());
  }
  return KraterMetaData_createTerms(out, n, (int64_t)terms.size(), names.data(), counts.data(), termPtr.data(),
                                    rows.data(), splits.data(), 0, levPtr.data());
}

inline double cell(const KraterObject* d, int col, int row) {
  return KraterDataSet_getNonStringValue(d, col, row);
}

inline std::string columnName(const KraterObject* d, int j) {
  const KraterObject* names = krater_element(d, 3);
  return j < names->length ? ((char* const*)names->data)[j] : "";
}

#endif
