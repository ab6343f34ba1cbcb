// DQKProcFile: the questions a client asks of an input before a pipeline
// is built: its variables' names, kit types and print widths, the values
// of its first records, the sheets of a workbook and the tables of a
// database.  Every text answer is UTF-8 and bounded by the caller's buffer;
// the library's name calls, which take no length, get buffers of the
// library's stated maximum.
#include <cstring>

#include "DQKDataconv.h"
#include "DQKProcFile.h"

void DQKProcFile::getInputColumnName(long i, char *buf, int len) {
  if (!buf || len <= 0)
    return;
  buf[0] = 0;
  if (hasError() || getInputColumnCount() < 0 || i < 0 || i >= m_inputColumnCount)
    return;
  toUTF8(DCV_GetVarName(m_envHandle, (int)i), buf, len);
}

int DQKProcFile::getInputColumnPrintWidth(long i) {
  if (hasError() || getInputColumnCount() < 0 || i < 0 || i >= m_inputColumnCount)
    return 0;
  int w = DCV_GetVarPrintWidth(m_envHandle, (int)i);
  if (w < 0)
    return 0;
  return w >= 32768 ? 32767 : w;
}

bool DQKProcFile::previewReadRow() {
  if (hasError() || m_envHandle < 0)
    return false;
  return DCV_ReadRecord(m_envHandle) == 0;
}

namespace {

// The value of variable i of the current record, labelled values as their
// label texts: status 0 with the type and either the double or the text.
struct PreviewValue {
  bool present = false;
  int type = 0;
  double x = 0.0;
  const char *text = nullptr;
};

PreviewValue previewValue(int h, long i) {
  PreviewValue v;
  void *data = nullptr;
  const char *label = nullptr;
  int t = 0;
  if (DCV_GetVarDataExt(h, (int)i, &data, &label, &t) != 0)
    return v;
  if (t == 64) {
    t = 2;
    data = (void *)(label ? label : "");
  }
  if (!data)
    return v;
  v.present = true;
  v.type = t;
  if (t == 2)
    v.text = (const char *)data;
  else if (t == 1 || t == 4 || t == 8 || t == 16)
    memcpy(&v.x, data, sizeof v.x);
  return v;
}

}  // namespace

void DQKProcFile::previewReadString(long i, char *buf, int len) {
  if (!buf || len <= 0)
    return;
  buf[0] = 0;
  if (hasError() || m_envHandle < 0)
    return;
  PreviewValue v = previewValue(m_envHandle, i);
  const char *s = nullptr;
  if (v.present) {
    switch (v.type) {
    case 1: s = convertDoubleToString(v.x); break;
    case 4: case 8: case 16: s = convertTimeDateToString(dataConvToDQKTimeDate(v.x)); break;
    case 2: toUTF8(v.text, buf, len); return;
    default: break;
    }
  }
  if (!s || isStringNA(s)) {
    copyNAToUTF8String(buf, len);
    return;
  }
  size_t n = strlen(s);
  if (n >= (size_t)len)
    n = (size_t)len - 1;
  memcpy(buf, s, n);
  buf[n] = 0;
}

double DQKProcFile::previewReadDouble(long i) {
  if (hasError() || m_envHandle < 0)
    return getDoubleNA();
  PreviewValue v = previewValue(m_envHandle, i);
  if (!v.present)
    return getDoubleNA();
  switch (v.type) {
  case 1: return v.x;
  case 4: case 8: case 16: return convertTimeDateToDouble(dataConvToDQKTimeDate(v.x));
  case 2: {
    static char area[kStringArea];
    toUTF8(v.text, area, kStringArea);
    return convertStringToDouble(area);
  }
  default: return getDoubleNA();
  }
}

int64_t DQKProcFile::previewReadTimeDate(long i) {
  if (hasError() || m_envHandle < 0)
    return getTimeDateNA();
  PreviewValue v = previewValue(m_envHandle, i);
  if (!v.present)
    return getTimeDateNA();
  switch (v.type) {
  case 1: return convertDoubleToTimeDate(v.x);
  case 4: case 8: case 16: return dataConvToDQKTimeDate(v.x);
  case 2: {
    // Without a host's converter no date is read from a text: missing, not
    // the time-date 0.
    if (!getConverter() && !getDefaultConverter())
      return getTimeDateNA();
    static char area[kStringArea];
    toUTF8(v.text, area, kStringArea);
    return convertStringToTimeDate(area);
  }
  default: return getTimeDateNA();
  }
}

int DQKProcFile::getNumExcelPages() {
  if (m_envHandle < 0)
    return 0;
  return DCV_GetWksNPages(m_envHandle);
}

// The sheet's name as a new UTF-8 copy (the caller frees it).
char *DQKProcFile::getExcelPageName(int i) {
  char raw[kDcvMaxPageName] = {0}, name[512];
  name[0] = 0;
  // The library makes up a name for any number ("Sheet0" for -1): a sheet
  // the workbook does not have has the empty name.
  if (m_envHandle >= 0 && i >= 0 && i < DCV_GetWksNPages(m_envHandle)) {
    DCV_GetWksPageName(m_envHandle, i, raw);
    raw[sizeof raw - 1] = 0;
    toUTF8(raw, name, (long)sizeof name);
  }
  return copyString(name);
}

int DQKProcFile::getTableNameCount() {
  if (m_envHandle < 0)
    return 0;
  return DCV_GetNTables(m_envHandle);
}

int DQKProcFile::getTableNameString(int i, char *out, int len) {
  if (!out || len <= 0)
    return 0;
  out[0] = 0;
  if (i < 0 || m_envHandle < 0)
    return 0;
  char raw[4096 > DCV_MAX_NAME ? 4096 : DCV_MAX_NAME] = {0};
  int r = DCV_GetTableName(m_envHandle, i, raw, nullptr);
  raw[sizeof raw - 1] = 0;
  toUTF8(raw, out, len);
  return r;
}
