/*
 * DQKProcGenerateInput.cpp — the scoring-input export node.
 */
#include "DQKProcGenerateInput.h"

#include "DQKPropertyInfo.h"
#include "dqkexception.h"
#include "platform/outfile/outfile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <cstdio>
#include <cstring>

DQK_FACTORY(DQKProcGenerateInput) { *out = new DQKProcGenerateInput(); }

DQKProcGenerateInput::DQKProcGenerateInput() { std::memset(&dataSet, 0, sizeof dataSet); }

DQKProcGenerateInput::~DQKProcGenerateInput() { KraterObject_destroy(&dataSet); }

void DQKProcGenerateInput::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("set.output.filename")) {
    const char* s = info->getPropAsString();
    outputFileName = s ? s : "";
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcGenerateInput::init() {
  DQKProc::init();
  checkBufs(1, 0);
  if (hasError()) return;
  KraterObject_destroy(&dataSet);
  std::memset(&dataSet, 0, sizeof dataSet);
  texts.clear();
  isText.clear();
  if (DQKBufReader* r = getInputBufReader(0)) r->setRequestRows(std::min(getNumRows(), r->getBuf()->getNumRows()));
}

void DQKProcGenerateInput::execute() {
  long n = executeRequestRows();
  if (n < 0) return;
  DQKBufReader* r = getInputBufReader(0);
  DQKBuf* buf = r->getBuf();
  const int64_t total = r->getTotalNumRows(), pos = r->getChunkPosition();
  const long m = buf->getNumColumns();
  if (pos == 0 && !KraterDataSet_isValid(&dataSet)) {
    // Only an input that knows its length, read from its first row, can be
    // written as one data set.
    if (total < 0) {
      setError("the input's total number of rows is not known: it cannot be exported");
      setDone(1);
      return;
    }
    // The data file holds a data set of at least one row and one column:
    // an empty table is refused in words before the data set is made,
    // and a file the node was to replace is left as it was.
    if (total == 0 || m == 0) {
      setError(total == 0 ? "cannot export the scoring input: the input has no rows"
                          : "cannot export the scoring input: the input has no columns");
      setDone(1);
      return;
    }
    std::vector<int64_t> modes((size_t)m);
    isText.assign((size_t)m, false);
    texts.assign((size_t)m, {});
    for (long c = 0; c < m; ++c) {
      isText[(size_t)c] = buf->columnTypeIsString(c) || buf->columnTypeIsFactor(c);
      modes[(size_t)c] = isText[(size_t)c] ? KRATER_MODE_STRING : KRATER_MODE_DOUBLE;
      if (isText[(size_t)c]) texts[(size_t)c].reserve((size_t)total);
    }
    if (KraterDataSet_create(&dataSet, total, m, modes.data()) != 1)
      DQK_ThrowException("Internal error: cannot create KraterDataSet in KraterDataSet_create_from_dMatrix");
    std::vector<std::string> names((size_t)m);
    std::vector<const char*> ptrs((size_t)m);
    for (long c = 0; c < m; ++c) {
      const char* nm = buf->getColumnName(c);
      names[(size_t)c] = nm ? nm : "";
      ptrs[(size_t)c] = names[(size_t)c].c_str();
    }
    KraterDataSet_setColumnNamesFromStrings(&dataSet, ptrs.data());
  } else if (!KraterDataSet_isValid(&dataSet)) {
    setError("the input must be read from its first row to be exported");
    setDone(1);
    return;
  }
  if (pos + n > total) n = (long)(total - pos);
  for (long c = 0; c < m; ++c) {
    if (isText[(size_t)c]) {
      for (long j = 0; j < n; ++j) {
        const char* s = r->getString(j, c);
        texts[(size_t)c].push_back(s ? s : "");
      }
    } else if (n > 0) {
      double* col = static_cast<double*>(krater_columnData(&dataSet, c));
      r->getDoubleArray(0, c, n, col + pos);
    }
  }
  r->releaseRows(n);
  incrementRowsDone(n);
  if (pos + n == total) {
    setDone(1);
    finish();
  }
}

namespace {
// The data file holds names and texts as white-space-free words.
bool storable(const char* s) {
  if (!s || !*s) return false;
  for (; *s; ++s)
    if (std::isspace((unsigned char)*s)) return false;
  return true;
}

// A text for a message, its line breaks and tabs as escapes.
std::string shown(const char* s) {
  std::string t;
  for (; s && *s; ++s) {
    if (*s == '\n') t += "\\n";
    else if (*s == '\t') t += "\\t";
    else if (*s == '\r') t += "\\r";
    else t += *s;
  }
  return t;
}
}  // namespace

// The first column name or text the data file cannot store, or null.
const char* DQKProcGenerateInput::unstorableText() const {
  DQKBuf* buf = getInputBuf(0);
  for (long c = 0; buf && c < buf->getNumColumns(); ++c) {
    const char* name = buf->getColumnName(c);
    if (!storable(name)) return name ? name : "";
  }
  for (const std::vector<std::string>& column : texts)
    for (const std::string& t : column)
      if (!storable(t.c_str())) return t.c_str();
  return nullptr;
}

void DQKProcGenerateInput::finish() {
  // Refused before anything is written, naming the text: the writer would
  // refuse it too, with nothing said but that the file failed.
  if (const char* bad = unstorableText()) {
    const std::string msg = "cannot export the scoring input: the name or level \"" + shown(bad) +
                            "\" is empty or holds white space, which the data file cannot store";
    setError(msg.c_str());
    texts.clear();
    KraterObject_destroy(&dataSet);
    return;
  }
  for (size_t c = 0; c < isText.size(); ++c) {
    if (!isText[c]) continue;
    std::vector<const char*> ptrs(texts[c].size());
    for (size_t i = 0; i < ptrs.size(); ++i) ptrs[i] = texts[c][i].c_str();
    KraterObject factor;
    std::memset(&factor, 0, sizeof factor);
    if (KraterFactor_createFromStrings(&factor, (int64_t)ptrs.size(), ptrs.data()) != 1 ||
        KraterDataSet_setColumnAt(&dataSet, (int64_t)c, &factor) != 1) {
      KraterObject_destroy(&factor);
      setError("failed to build the factor of column", (long)c);
      KraterObject_destroy(&dataSet);
      return;
    }
    KraterObject_destroy(&factor);
  }
  texts.clear();
  // Written beside the target and renamed into place, so a failed write
  // leaves no half-written file under the final name; a link is followed
  // to the file it names and a device or pipe is written in place.
  const std::string target = outputFileName.c_str();
  outfile::writer out;
  FILE* file = !target.empty() && outfile::open(out, target.c_str()) == 0 ? outfile::stream(out) : nullptr;
  KraterResult r = file ? KraterVersion_writeToStream(file) : 0;
  if (r == 1) r = KraterObject_writeToStream(file, &dataSet);
  if (r != 1 || outfile::commit(out) != 0) {
    outfile::abandon(out);
    setError("failed to write the scoring input file", target.c_str());
  }
  KraterObject_destroy(&dataSet);
}
