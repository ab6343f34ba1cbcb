// DQKProcFile: the node's fields and their defaults, the table of the 41
// file types, the named properties, and the life cycle (construction,
// closing the conversion environment, destruction).  The database password
// is write-only: it is kept only until `init` hands it to the library, then
// wiped, and no property or message ever shows it.
#include "DQKProcFile.h"

#include <cstring>
#include <strings.h>

#include "DQKDataconv.h"

const DQKProcFile::FileTypeInfo DQKProcFile::kFileTypes[] = {
    {"wk*;wr*", "lotus", "1-2-3 Worksheet", 0x00400000u | 0},
    {"txt;csv;asc", "ascii", "ASCII File - Delimited", 18},
    {"dbf", "dbase", "dBASE file", 6},
    {"rec", "epi", "Epi Info file", 32},
    {"xls", "excel", "Excel Worksheet", 0x00400000u | 48},
    {"xlsx", "excelx", "Excel 2007 Worksheet", 0x00400000u | 54},
    {"dat", "gauss", "Gauss Data File", 9},
    {"dat", "gauss96", "Gauss Data File - Unix", 0x04000000u | 9},
    {"htm*", "html", "HTML Table", 0x00800000u | 31},
    {"mat", "matlab", "Matlab Matrix", 29},
    {"mat", "matlab7", "Matlab Dataset", 56},
    {"mtw", "minitab", "Minitab Workbook", 37},
    {"", "odbc", "ODBC Data Source", 0x00200000u | 24},
    {"wq?;wb?", "quattro", "Quattro Pro Worksheet", 0x00400000u | 11},
    {"sdd", "tovan", "Tovan File", 17},
    {"", "tovan-hl", "Tovan File - HP,IBM & Sun Unix", 17},
    {"", "tovan-lh", "Tovan File", 0x05000000u | 17},
    {"sas7bdat", "sas7", "SAS Version 7/8/9", 0x01010000u | 38},
    {"sd2", "sasv6", "SAS - Windows/OS2", 0x00010000u | 20},
    {"ssd01", "sas1", "SAS - HP,IBM & SUN Unix", 0x00020000u | 20},
    {"ssd04", "sas4", "SAS - Dec Unix", 0x00040000u | 20},
    {"sas7bdat;sd7", "sas", "SAS Version 7/8/9", 0x01000000u | 38},
    {"sas7bdat;sd7", "sas-win", "SAS Version 7/8/9 - WINDOWS", 0x01010000u | 38},
    {"sas7bdat;sd7", "sas-sun", "SAS Version 7/8/9 - SUN", 0x01020000u | 38},
    {"sas7bdat;sd7", "sas-linux", "SAS Version 7/8/9 - LINUX", 0x01040000u | 38},
    {"stc;cpt", "sas_cport", "SAS Transport File - CPORT", 0x08000000u | 49},
    {"xpt;tpt", "sas_tpt", "SAS Transport File - XPORT", 12},
    {"sav", "spss", "SPSS Data File - Windows, OS/2 & DEC Unix", 22},
    {"sav", "spss-hl", "SPSS Data File - HP,IBM & Sun Unix", 0x04000000u | 22},
    {"sav", "spss-lh", "SPSS Data File - Unix DEC", 0x01000000u | 22},
    {"por", "spssp", "SPSS Portable File", 13},
    {"dta", "stata", "Stata Data File", 14},
    {"dta", "statase", "Stata/SE Data File", 0x04000000u | 14},
    {"sys", "systat", "Systat File", 16},
    {"fix", "fascii", "Fixed Format ASCII File", 19},
    {"syb", "Sybase", "Sybase SQL Server", 0x00200000u | 25},
    {"ora", "Oracle", "Oracle", 0x00200000u | 26},
    {"ifx", "Informix", "Informix", 0x00200000u | 27},
    {"", "NativeOracle", "Native Oracle DB", 0x00200000u | 42},
    {"", "NativeDB2", "Native DB2 DB", 0x00200000u | 44},
    {"", "NativeSybase", "Native Sybase DB", 0x00200000u | 45},
};
const int DQKProcFile::kNumFileTypes = (int)(sizeof kFileTypes / sizeof kFileTypes[0]);

namespace {

DQKPropertyInfo *nextProp(DQKPropertyInfo *info) { return info ? info->getNextProp() : nullptr; }

// Overwrites a text before its memory goes back.
void wipeString(char *s) {
  if (!s)
    return;
  volatile char *v = s;
  while (*v)
    *v++ = 0;
}

const char *kindName(int type) {
  switch (type) {
  case 1: return "factor";
  case 2: return "string";
  case 3: return "timeDate";
  default: return "double";
  }
}

}  // namespace

// The first entry whose name equals `name`, ignoring letter case.
const DQKProcFile::FileTypeInfo *DQKProcFile::lookupFileType(const char *name) {
  if (!name || !*name)
    return nullptr;
  for (int i = 0; i < kNumFileTypes; i++)
    if (!strcasecmp(kFileTypes[i].name, name))
      return &kFileTypes[i];
  return nullptr;
}

DQKProcFile::DQKProcFile() { initNextRandom(); }

DQKProcFile::~DQKProcFile() {
  if (m_envHandle >= 0)
    DCV_SetInfoCallback(m_envHandle, 0, nullptr, 0, 0, nullptr);  // nothing said to a node going away
  closeDataconvFile();
  m_columnMap.clear();
  for (char **f : {&m_fileName, &m_fileType, &m_filter, &m_delimiter, &m_dbServer, &m_dbUser, &m_dbDatabase,
                   &m_dbTable, &m_dbConnection, &m_dbSql, &m_format, &m_naString, &m_timeDateFormat,
                   &m_excelPageName, &m_sasFormatFile}) {
    releaseString(*f);
    *f = nullptr;
  }
  wipePassword();
  clearFixedColumnInfo();
}

// Finishes the input and output and frees the environment; safe when
// nothing is open.
void DQKProcFile::closeDataconvFile() {
  if (m_envHandle >= 0) {
    try {
      // An output whose input never ended (the reader before it failed, or
      // the pipeline was given up) holds only some of the rows: it is not
      // finished, and the library removes it on closing the environment,
      // keeping a file it was to replace, rather than leaving a part of the
      // data in the file's place as if it were all.
      if (m_outputUnfinished) {
        m_outputUnfinished = false;
      } else if (DCV_CloseFiles(m_envHandle) != 0) {
        const char *m = DCV_GetErrorMsg(m_envHandle);
        addError(m && *m ? m : "Error closing connection");
      }
      DCV_CloseEnvironment(m_envHandle);
    } catch (...) {
    }
  }
  m_envHandle = -1;
}

void DQKProcFile::setText(char *&field, const char *value) {
  releaseString(field);
  field = copyString(value);
}

// The delimiter is kept in Latin-1, the file's encoding of it.
void DQKProcFile::setDelimiter(const char *s) {
  releaseString(m_delimiter);
  m_delimiter = nullptr;
  if (!s)
    return;
  size_t n = strlen(s) + 1;
  char *c = new char[n];
  copyUTF8ToPlainString(s, c, (long)n);
  m_delimiter = c;
}

void DQKProcFile::setDBPassword(const char *s) {
  wipePassword();
  m_dbPassword = copyString(s);
}

void DQKProcFile::wipePassword() {
  wipeString(m_dbPassword);
  releaseString(m_dbPassword);
  m_dbPassword = nullptr;
}

void DQKProcFile::clearFixedColumnInfo() {
  for (auto &f : m_fixedColumns)
    releaseString(f.name);
  m_fixedColumns.clear();
}

void DQKProcFile::addFixedColumnInfo(const char *name, DQKBuf::column_type type) {
  FixedColumnInfo f;
  f.name = copyString(name);
  f.type = (int32_t)type;
  m_fixedColumns.push_back(f);
}

int DQKProcFile::setFixedColumnPosition(int start, int width, int decimals) {
  if (m_fixedColumns.empty())
    return -1;
  FixedColumnInfo &f = m_fixedColumns.back();
  f.start = start;
  f.width = width;
  f.decimals = decimals;
  return (int)m_fixedColumns.size() - 1;
}

uint32_t DQKProcFile::fileTypeFlags() const { return m_fileTypeEntry ? m_fileTypeEntry->word >> 16 : 0; }

bool DQKProcFile::isWorksheetType() const {
  return m_fileTypeCode == 0 || m_fileTypeCode == 11 || m_fileTypeCode == 48;
}

bool DQKProcFile::isDatabaseType() const {
  switch (m_fileTypeCode) {
  case 24: case 25: case 26: case 27: case 42: case 44: case 45: return true;
  default: return false;
  }
}

namespace {
// Whether a text is well-formed UTF-8 of one- to three-byte characters (the
// forms the kit's conversions decode).
bool wellFormedUTF8(const char *text) {
  for (const unsigned char *p = (const unsigned char *)(text ? text : ""); *p;) {
    int k = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 && *p >= 0xC2 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : 0;
    if (!k)
      return false;
    for (int i = 1; i < k; i++)
      if ((p[i] & 0xC0) != 0x80)
        return false;
    p += k;
  }
  return true;
}
}  // namespace

// Texts from the library made UTF-8, bounded by the destination: an input
// that says its texts are UTF-8 is taken at its word, and so is a text of
// an input that names no encoding when it is well-formed UTF-8 (as the
// library's own text outputs are), the way the library itself takes such
// text; other text is Latin-1.
void DQKProcFile::toUTF8(const char *src, char *dst, long size) const {
  if (isExternalEncodingUTF8() || m_inputNamesUTF8 || (!m_inputNamesEncoding && wellFormedUTF8(src)))
    copyUTF8ToValidUTF8String(src, dst, size);
  else
    copyPlainToUTF8String(src, dst, size);
}

// Texts for the library in the file's encoding, bounded by the destination.
void DQKProcFile::fromUTF8(const char *src, char *dst, long size) const {
  if (isExternalEncodingUTF8())
    copyUTF8ToValidUTF8String(src, dst, size);
  else
    copyUTF8ToPlainString(src, dst, size);
}

void DQKProcFile::execute() {
  if (m_read)
    executeRead();
  else
    executeWrite();
}

void DQKProcFile::setProperty(DQKPropertyInfo *info) {
  auto is = [info](const char *n) { return info->isPropName(n); };
  auto text = [info]() { return info->getPropAsString(); };
  if (is("read")) setRead(info->getPropAsLogical());
  else if (is("max.rows")) setMaxRows(info->getPropAsINT64());
  else if (is("clear.selected.columns")) clearSelectedColumns();
  else if (is("add.selected.column")) addSelectedColumn((int)info->getPropAsINT32());
  else if (is("file.type")) setFileType(text());
  else if (is("file.name")) setFileName(text());
  else if (is("delimiter")) setDelimiter(text());
  else if (is("format")) setFormat(text());
  else if (is("filter")) setFilter(text());
  else if (is("seed")) setSeed((int32_t)info->getPropAsINT32());
  else if (is("vnames")) setVnames((int)info->getPropAsINT32());
  else if (is("txt.max.cols")) setTxtMaxCols((int)info->getPropAsINT32());
  else if (is("txt.max.line.width")) setTxtMaxLineWidth((int)info->getPropAsINT32());
  else if (is("txt.look.max.lines")) setTxtLookMaxLines((int)info->getPropAsINT32());
  else if (is("preview.flag")) setPreviewFlag(info->getPropAsLogical());
  else if (is("table.name.flag")) setTableNameFlag(info->getPropAsLogical());
  else if (is("db.server")) setDBServer(text());
  else if (is("db.user")) setDBUser(text());
  else if (is("db.password")) setDBPassword(text());
  else if (is("db.database")) setDBDatabase(text());
  else if (is("db.table")) setDBTable(text());
  else if (is("db.connection")) setDBConnection(text());
  else if (is("db.sql")) setDBSql(text());
  else if (is("db.write.option")) {
    const char *t = text();
    setDBWriteOption(t && !strcmp(t, "overwrite") ? overwrite : t && !strcmp(t, "append") ? append : create);
  } else if (is("start.row")) setStartRow(info->getPropAsINT64());
  else if (is("end.row")) setEndRow(info->getPropAsINT64());
  else if (is("ascii.start.row")) setAsciiStartRow(info->getPropAsINT64());
  else if (is("ascii.end.row")) setAsciiEndRow(info->getPropAsINT64());
  else if (is("start.column")) setStartColumn((int32_t)info->getPropAsINT32());
  else if (is("end.column")) setEndColumn((int32_t)info->getPropAsINT32());
  else if (is("na.string")) setNAString(text());
  else if (is("sample.fraction")) setSampleFraction(info->getPropAsDouble());
  else if (is("sample.each.n")) setSampleEachN((int32_t)info->getPropAsINT32());
  else if (is("access.version")) setAccessVersion((int)info->getPropAsINT32());
  else if (is("decimal.separator")) setDecimalSeparator((int)info->getPropAsINT32());
  else if (is("grouping.separator")) setGroupingSeparator((int)info->getPropAsINT32());
  else if (is("time.date.format")) setTimeDateFormat(text());
  else if (is("time.date.century.cutoff")) setTimeDateCenturyCutoff((int)info->getPropAsINT32());
  else if (is("time.date.zone.offset")) setTimeDateZoneOffset((int)info->getPropAsINT32());
  else if (is("clear.fixed.column.info")) clearFixedColumnInfo();
  else if (is("add.fixed.column.info")) {
    DQKPropertyInfo *n = nextProp(info);
    const char *t = n ? n->getPropAsString() : nullptr;
    DQKBuf::column_type type = DQKBuf::STRING;
    if (t && !strcmp(t, "double")) type = DQKBuf::DOUBLE;
    else if (t && !strcmp(t, "factor")) type = DQKBuf::FACTOR;
    else if (t && !strcmp(t, "timeDate")) type = DQKBuf::TIMEDATE;
    addFixedColumnInfo(text(), type);
  } else if (is("fixed.column.position")) {
    DQKPropertyInfo *w = nextProp(info), *d = nextProp(w);
    setFixedColumnPosition((int)info->getPropAsINT32(), w ? (int)w->getPropAsINT32() : 0,
                           d ? (int)d->getPropAsINT32() : 0);
  } else if (is("excel.page.name")) setExcelPageName(text());
  else if (is("external.encoding")) {
    const char *t = text();
    setExternalEncoding(t && (!strcmp(t, "UTF8") || !strcmp(t, "UTF-8")) ? utf8 : plain);
  } else if (is("excel.page.num")) setExcelPageNum((int)info->getPropAsINT32());
  else if (is("value.label.as.number")) setValueLabelAsNumber(info->getPropAsLogical());
  else if (is("sas.format.file")) setSASFormatFile(text());
  else if (is("separate.delimiters")) setSeparateDelimiters(info->getPropAsLogical());
  else if (is("write.quote")) setWriteQuote(info->getPropAsLogical());
  else if (is("read.trim.string")) setReadTrimString(info->getPropAsLogical());
  else if (is("read.string.na")) setReadStringNA(info->getPropAsLogical());
  else if (is("read.select.all")) setReadSelectAll(info->getPropAsLogical());
  else DQKProc::setProperty(info);
}

void DQKProcFile::getProperty(DQKPropertyInfo *info) {
  auto is = [info](const char *n) { return info->isPropName(n); };
  auto index = [info]() { return (long)info->getPropAsINT32(); };
  if (is("read")) info->setPropAsLogical(getRead());
  else if (is("max.rows")) info->setPropAsINT64(getMaxRows());
  else if (is("file.type")) info->setPropAsString(getFileType());
  else if (is("file.name")) info->setPropAsString(getFileName());
  else if (is("delimiter")) info->setPropAsString(getDelimiter());
  else if (is("format")) info->setPropAsString(getFormat());
  else if (is("filter")) info->setPropAsString(getFilter());
  else if (is("seed")) info->setPropAsINT32((long)(int32_t)getSeed());
  else if (is("vnames")) info->setPropAsINT32(getVnames());
  else if (is("txt.max.cols")) info->setPropAsINT32(getTxtMaxCols());
  else if (is("txt.max.line.width")) info->setPropAsINT32(getTxtMaxLineWidth());
  else if (is("txt.look.max.lines")) info->setPropAsINT32(getTxtLookMaxLines());
  else if (is("preview.flag")) info->setPropAsLogical(getPreviewFlag());
  else if (is("table.name.flag")) info->setPropAsLogical(getTableNameFlag());
  else if (is("db.server")) info->setPropAsString(getDBServer());
  else if (is("db.user")) info->setPropAsString(getDBUser());
  else if (is("db.password")) info->setPropAsString(getDBPassword());
  else if (is("db.database")) info->setPropAsString(getDBDatabase());
  else if (is("db.table")) info->setPropAsString(getDBTable());
  else if (is("db.connection")) info->setPropAsString(getDBConnection());
  else if (is("db.sql")) info->setPropAsString(getDBSql());
  else if (is("db.write.option"))
    info->setPropAsString(m_dbWriteOption == overwrite ? "overwrite" : m_dbWriteOption == append ? "append" : "create");
  else if (is("start.row")) info->setPropAsINT64(getStartRow());
  else if (is("end.row")) info->setPropAsINT64(getEndRow());
  else if (is("ascii.start.row")) info->setPropAsINT64(getAsciiStartRow());
  else if (is("ascii.end.row")) info->setPropAsINT64(getAsciiEndRow());
  else if (is("start.column")) info->setPropAsINT64(getStartColumn());
  else if (is("end.column")) info->setPropAsINT64(getEndColumn());
  else if (is("na.string")) info->setPropAsString(getNAString());
  else if (is("sample.fraction")) info->setPropAsDouble(getSampleFraction());
  else if (is("sample.each.n")) info->setPropAsINT32((long)(int32_t)getSampleEachN());
  else if (is("access.version")) info->setPropAsINT32(getAccessVersion());
  else if (is("decimal.separator")) info->setPropAsINT32(getDecimalSeparator());
  else if (is("grouping.separator")) info->setPropAsINT32(getGroupingSeparator());
  else if (is("time.date.format")) info->setPropAsString(getTimeDateFormat());
  else if (is("time.date.century.cutoff")) info->setPropAsINT32(getTimeDateCenturyCutoff());
  else if (is("time.date.zone.offset")) info->setPropAsINT32(getTimeDateZoneOffset());
  else if (is("external.encoding")) info->setPropAsString(isExternalEncodingUTF8() ? "UTF-8" : "ASCII");
  else if (is("excel.page.num")) info->setPropAsINT32(getExcelPageNum());
  else if (is("value.label.as.number")) info->setPropAsLogical(getValueLabelAsNumber());
  else if (is("sas.format.file")) info->setPropAsString(getSASFormatFile());
  else if (is("separate.delimiters")) info->setPropAsLogical(getSeparateDelimiters());
  else if (is("write.quote")) info->setPropAsLogical(getWriteQuote());
  else if (is("read.trim.string")) info->setPropAsLogical(getReadTrimString());
  else if (is("read.string.na")) info->setPropAsLogical(getReadStringNA());
  else if (is("read.select.all")) info->setPropAsLogical(getReadSelectAll());
  else if (is("input.column.count")) info->setPropAsINT32(getInputColumnCount());
  else if (is("input.column.name")) {
    char buf[1024];
    getInputColumnName(index(), buf, (int)sizeof buf);
    info->setPropAsString(buf);
  } else if (is("input.column.type")) info->setPropAsString(kindName(getInputColumnType(index())));
  else if (is("input.column.print.width")) info->setPropAsINT32(getInputColumnPrintWidth(index()));
  else if (is("preview.read.row")) info->setPropAsLogical(previewReadRow());
  else if (is("preview.read.string")) {
    static char area[kStringArea];                   // too large for the stack of every host thread
    previewReadString(index(), area, (int)sizeof area);
    info->setPropAsString(area);
  } else if (is("preview.read.double")) info->setPropAsDouble(previewReadDouble(index()));
  else if (is("preview.read.timeDate")) info->setPropAsINT64(previewReadTimeDate(index()));
  else if (is("table.name.count")) info->setPropAsINT32(getTableNameCount());
  else if (is("table.name.string")) {
    char buf[2000];
    getTableNameString((int)index(), buf, (int)sizeof buf);
    info->setPropAsString(buf);
  } else if (is("num.cases")) info->setPropAsINT64(getNumCases());
  else if (is("jet.version")) info->setPropAsString(getJetDllVersion());
  else if (is("next.random")) info->setPropAsDouble(getNextRandom());
  else if (is("get.num.excel.pages")) info->setPropAsINT32(getNumExcelPages());
  else if (is("get.excel.page.name")) {
    char *name = getExcelPageName((int)index());
    info->setPropAsString(name);
    releaseString(name);
  } else DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcFile) {
  DQKProcFile *p = new DQKProcFile();
  *out = p;
}
