// DQKProcFile: reading records into the output buffer.  Records before the
// first row are skipped in calls of their own; then each call reads up to
// a chunk, keeps records by the sampling mode, and converts every value of
// a kept record from the library's transfer type to its output column's
// type.  Strings longer than the node takes are cut and counted, and the
// count is reported when the input ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DQKDataconv.h"
#include "DQKProcFile.h"

namespace {

const char *kReadError = "execute: error on read record";

}  // namespace

// A record the library could not read: its message, or, when it gives
// none, which record it was.
void DQKProcFile::setReadError(int result, int64_t record) {
  const char *m = DCV_GetErrorMsg(m_envHandle);
  if (m && *m) {
    setError(kReadError, m);
    return;
  }
  char why[200];
  snprintf(why, sizeof why, "record %lld of the input could not be read (the library answered %d)",
           (long long)record, result);
  setError(kReadError, why);
}

void DQKProcFile::setTruncateString(MapInfo *info, int tooLong, DQKBufWriter *writer, long row, long col,
                                    const char *text) {
  int64_t before = info->truncatedCount;
  if (tooLong) {
    info->longestString = kStringArea;
    info->truncatedCount++;
  } else if (writer->getBuf()->columnTypeIsString(col)) {
    int64_t n = (int64_t)strlen(text);
    if (n > info->longestString)
      info->longestString = n;
    if (writer->getBuf()->getColumnStringBytes(col) < n + 1)   // a cell keeps one byte less than its width
      info->truncatedCount++;
  }
  if (before == 0 && info->truncatedCount == 1 && getErrorOnStringTruncation()) {
    const char *name = writer->getBuf()->getColumnName(col);
    char msg[600];
    snprintf(msg, sizeof msg, "string truncated in column %s", name ? name : "??");
    addError(msg);
  }
  writer->setString(row, col, text);
}

// Moves output column `col` of the current record into row `row`; `area`
// has room for two texts of kStringArea bytes.
void DQKProcFile::transferColumn(DQKBufWriter *writer, long row, long col, char *area) {
  MapInfo &mi = m_columnMap[col];
  if (mi.sourceIndex < 0) {
    writer->setDouble(row, col, getDoubleNA());
    return;
  }
  void *data = nullptr;
  const char *label = nullptr;
  int t = 0;
  int status = DCV_GetVarDataExt(m_envHandle, (int)mi.sourceIndex, &data, &label, &t);
  const char *text = (const char *)data;
  if (t == 64) {
    if (m_valueLabelAsNumber || mi.targetType != DQKBuf::FACTOR) {
      t = DCV_GetVarType(m_envHandle, (int)mi.sourceIndex);
    } else {
      t = 2;
      text = label ? label : "";
    }
  }
  if (mi.transferOverride == 0)
    t = 2;
  if (status == 1 && mi.targetType == DQKBuf::STRING && !m_readStringNA) {
    text = "";
    t = 2;
    status = 0;
  }
  if (status != 0 && status != 1) {
    setError("execute: variable out of range -- shouldn't happen");
    return;
  }
  if (status == 1) {
    writer->setDouble(row, col, getDoubleNA());
    return;
  }
  if ((t == 1 || t == 4 || t == 8 || t == 16) && !data) {
    writer->setDouble(row, col, getDoubleNA());
    return;
  }
  double x = 0.0;
  if (t == 1 || t == 4 || t == 8 || t == 16)
    memcpy(&x, data, sizeof x);
  switch (t) {
  case 1:
    switch (mi.targetType) {
    case DQKBuf::DOUBLE: writer->setDouble(row, col, x); break;
    case DQKBuf::FACTOR: writer->setString(row, col, convertDoubleToString(x)); break;
    case DQKBuf::STRING: setTruncateString(&mi, 0, writer, row, col, convertDoubleToString(x)); break;
    case DQKBuf::TIMEDATE:
      if (m_fileTypeCode == 12 || m_fileTypeCode == 49)
        writer->setTimeDate(row, col, convertSASSecondsToTimeDate(x));
      else
        writer->setTimeDate(row, col, convertDoubleToTimeDate(x));
      break;
    default: writer->setDouble(row, col, getDoubleNA()); break;
    }
    return;
  case 2: {
    const char *s = text ? text : "";
    size_t n = strlen(s);
    int tooLong = n > (size_t)kMaxString;
    char *trimmed = area + kStringArea;
    if (m_readTrimString) {
      while (*s >= 1 && (unsigned char)*s <= 32)
        s++;
      n = strlen(s);
      while (n > 0 && (unsigned char)s[n - 1] <= 32)
        n--;
      if (n > (size_t)kStringArea - 1)
        n = (size_t)kStringArea - 1;
      memcpy(trimmed, s, n);
      trimmed[n] = 0;
      s = trimmed;
    }
    toUTF8(s, area, kStringArea);
    switch (mi.targetType) {
    case DQKBuf::DOUBLE: {
      // A text with no number in it (a word, a missing-value code the node
      // was not given) is read as missing and counted, not as 0, which a
      // model would take for a value.  A host's converter decides itself.
      double v;
      if (getConverter() || getDefaultConverter() || isStringNA(area)) {
        v = convertStringToDouble(area);
      } else {
        char *end = area;
        v = strtod(area, &end);
        if (end == area || v != v) {
          mi.notNumberCount++;
          v = getDoubleNA();
        }
      }
      writer->setDouble(row, col, v);
      break;
    }
    case DQKBuf::FACTOR:
    case DQKBuf::STRING: setTruncateString(&mi, tooLong, writer, row, col, area); break;
    case DQKBuf::TIMEDATE: {
      // Only a host's converter reads dates from texts; without one every
      // text would be the time-date 0 (1970-01-01), so it is missing and
      // counted instead.
      int64_t v;
      if (getConverter() || getDefaultConverter() || isStringNA(area)) {
        v = convertStringToTimeDate(area);
      } else {
        if (*area)
          mi.notDateCount++;
        v = getTimeDateNA();
      }
      writer->setTimeDate(row, col, v);
      break;
    }
    default: writer->setDouble(row, col, getDoubleNA()); break;
    }
    return;
  }
  case 4:
  case 8:
  case 16: {
    int64_t k = dataConvToDQKTimeDate(x);
    switch (mi.targetType) {
    case DQKBuf::DOUBLE: writer->setDouble(row, col, convertTimeDateToDouble(k)); break;
    case DQKBuf::FACTOR: writer->setString(row, col, convertTimeDateToString(k)); break;
    case DQKBuf::STRING: setTruncateString(&mi, 0, writer, row, col, convertTimeDateToString(k)); break;
    case DQKBuf::TIMEDATE: writer->setTimeDate(row, col, k); break;
    default: writer->setDouble(row, col, getDoubleNA()); break;
    }
    return;
  }
  default:
    writer->setDouble(row, col, getDoubleNA());
  }
}

void DQKProcFile::executeRead() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  DQKBufWriter *writer = getOutputBufWriter(0);
  if (!writer || m_envHandle < 0) {
    if (!hasError())
      setError("execute: no input open");
    return;
  }
  long nCols = writer->getBuf()->getNumColumns();
  if ((long)m_columnMap.size() < nCols)
    nCols = (long)m_columnMap.size();

  if (m_rowsSkipped < m_startRow && !isWorksheetType() && m_fileTypeCode != 18) {
    bool ended = false;
    for (long k = 0; k < n && m_rowsSkipped < m_startRow; k++) {
      int r = DCV_ReadRecord(m_envHandle);
      if (r == -1) {
        ended = true;
        break;
      }
      if (r < 0) {
        setReadError(r, m_rowsSkipped + 1);
        return;
      }
      m_rowsSkipped++;
    }
    executeReleaseRows(0);
    if (ended) {
      setDone(1);
      writer->setEOF();
      closeDataconvFile();
    }
    return;
  }

  bool hasMaxLeft = m_maxRows > 0 && getRowsDone() + n > m_maxRows;
  int64_t maxLeft = hasMaxLeft ? m_maxRows - getRowsDone() : 0;
  int64_t start = m_startRow < 0 ? 0 : m_startRow;
  bool hasRange = m_endRow >= 0 && m_endRow >= start && !isWorksheetType();
  int64_t rangeLeft = hasRange ? m_endRow - start + 1 : 0;
  int mode = m_sampleFraction >= 0 ? 1 : m_sampleEachN > 1 ? 2 : 0;

  std::vector<char> area(2 * (size_t)kStringArea);
  bool ended = false;
  long delivered = 0;
  for (long k = 0; k < n; k++) {
    if ((hasRange && m_recordsRead >= rangeLeft) || (hasMaxLeft && delivered >= maxLeft)) {
      ended = true;
      break;
    }
    int r = DCV_ReadRecord(m_envHandle);
    m_recordsRead++;
    if (r == -1) {
      ended = true;
      break;
    }
    if (r < 0) {
      setReadError(r, m_rowsSkipped + m_recordsRead);
      return;
    }
    bool keep = mode == 1 ? getNextRandom() <= m_sampleFraction
                : mode == 2 ? (m_recordsRead - 1) % m_sampleEachN == 0
                            : true;
    if (!keep)
      continue;
    for (long c = 0; c < nCols; c++) {
      transferColumn(writer, delivered, c, area.data());
      if (hasError())
        return;
    }
    delivered++;
  }
  executeReleaseRows(delivered);
  if (ended) {
    setDone(1);
    writer->setEOF();
    closeDataconvFile();
    // What each column read as missing, numbers first and then dates.
    for (int pass = 0; pass < 2; pass++) {
      for (long c = 0; c < nCols; c++) {
        const MapInfo &mi = m_columnMap[c];
        long long missing = pass == 0 ? mi.notNumberCount : mi.notDateCount;
        if (missing <= 0) continue;
        const char *name = writer->getBuf()->getColumnName(c);
        char msg[700];
        snprintf(msg, sizeof msg,
                 pass == 0 ? "reading column %s, %lld values that are not numbers were read as missing"
                           : "reading column %s, %lld texts were read as missing: no converter reads dates from texts",
                 name ? name : "??", missing);
        addWarning(msg);
      }
    }
    if (!getErrorOnStringTruncation()) {
      for (long c = 0; c < nCols; c++) {
        const MapInfo &mi = m_columnMap[c];
        if (mi.truncatedCount > 0 && mi.longestString - 1 > kMaxString) {
          const char *name = writer->getBuf()->getColumnName(c);
          char msg[700];
          snprintf(msg, sizeof msg, "reading column %s, possibly truncated %d strings with >%d characters",
                   name ? name : "??", (int)mi.truncatedCount, (int)kMaxString);
          addWarning(msg);
        } else if (mi.truncatedCount > 0) {
          // texts the library read whole, cut to the output column's width
          const char *name = writer->getBuf()->getColumnName(c);
          char msg[700];
          snprintf(msg, sizeof msg, "reading column %s, %d strings were cut to the column's %ld bytes",
                   name ? name : "??", (int)mi.truncatedCount, writer->getBuf()->getColumnStringBytes(c) - 1);
          addWarning(msg);
        }
      }
    }
  }
}
