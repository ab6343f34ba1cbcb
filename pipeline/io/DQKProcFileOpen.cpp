// DQKProcFile: `init`, which checks the configuration, opens a conversion
// environment with the text, date and database options, and in read mode
// opens the input, picks the sheet or member, reads the dictionary and maps
// the input variables to the output buffer's columns; and the kit type the
// node gives each input variable.
//
// Paths go to the library as the bytes the client gave, of any length.  The
// database password is handed to the library once and then wiped.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "DQKDataconv.h"
#include "DQKProcFile.h"

namespace {

const char *kDefaultReadDates = "%m[/][.]%d[/][,]%y [%H[:%M[:%S[.%N]]][%p][[(]%Z[)]]]";
const char *kDefaultWriteDates = "%02m/%02d/%Y %02H:%02M:%02S";

bool empty(const char *s) { return !s || !*s; }

// The delimiter's character code: 0 lets the library sense it, -1 means
// runs of blanks.
int delimiterCode(const char *d) {
  if (empty(d))
    return 0;
  const unsigned char *s = (const unsigned char *)d;
  if (s[1] && (s[0] == '\t' || s[0] == ' ')) {
    if (s[1] == '\t' || s[1] == ' ')
      return -1;
    s++;
  }
  if (s[0] == '\\') {
    if (s[1] == '\t')
      return 9;
    if (s[1] == '\n')
      return 10;
    return 0;
  }
  return s[0];
}

}  // namespace

// Combining runs of delimiters is right for text laid out with blanks; for
// a comma, tab, semicolon or bar an empty field is a missing value in its
// own column, and combining would move the next value into it.  So, unless
// the client set it, only a single blank delimiter combines (two blanks
// read blank-separated text either way; a sensed blank is the library's).
int DQKProcFile::getSeparateDelimiters() const {
  if (m_separateDelimiters >= 0)
    return m_separateDelimiters;
  int d = delimiterCode(m_delimiter);
  return d == ' ' || d == -1 ? 0 : 1;
}

// The library's warning as the node's, in UTF-8, without the line breaks
// and blanks around it.
void DQKProcFile::relayLibraryWarning(int, const char *text, int, int64_t user) {
  DQKProcFile *node = (DQKProcFile *)(intptr_t)user;
  if (!node || empty(text))
    return;
  char buf[2048];
  node->toUTF8(text, buf, (long)sizeof buf);
  char *s = buf;
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r')
    s++;
  size_t n = strlen(s);
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r'))
    s[--n] = 0;
  if (*s)
    node->addWarning(s);
}

long DQKProcFile::getInputColumnCount() {
  if (hasError() || m_envHandle < 0 || m_inputColumnCount < 0)
    return -1;
  return (long)m_inputColumnCount;
}

// The kit type of input variable i.
int DQKProcFile::getInputColumnType(long i) {
  if (hasError() || getInputColumnCount() < 0 || i < 0 || i >= m_inputColumnCount)
    return 0;
  if (m_fileTypeCode == 19 && i < (long)m_fixedColumns.size())
    return m_fixedColumns[i].type;
  switch (DCV_GetVarTypeExt(m_envHandle, (int)i)) {
  case 1: return DQKBuf::DOUBLE;
  case 2: return DQKBuf::STRING;
  case 4: case 8: case 16: return DQKBuf::TIMEDATE;
  case 64:
    if (!m_valueLabelAsNumber)
      return DQKBuf::FACTOR;
    return DCV_GetVarType(m_envHandle, (int)i) == 2 ? DQKBuf::STRING : DQKBuf::DOUBLE;
  default: return DQKBuf::DOUBLE;
  }
}

// Clears both sides' connection parameters and sets the node's side; the
// password goes over once and is wiped here.
bool DQKProcFile::setDatabaseParameters() {
  static const int order[] = {0, 1, 2, 3, 5, 4, 6};
  for (int side = 1; side <= 2; side++)
    for (int k : order)
      DCV_DBSetParm(m_envHandle, side, k, nullptr);
  int side = m_read ? 1 : 2;
  auto put = [&](int index, const char *value) {
    std::vector<char> buf(value && strlen(value) + 10 > 512 ? strlen(value) + 10 : 512);
    copyUTF8ToPlainString(value ? value : "", buf.data(), (long)buf.size());
    DCV_DBSetParm(m_envHandle, side, index, buf.data());
    volatile char *v = buf.data();
    for (size_t k = 0; k < buf.size(); k++)
      v[k] = 0;
  };
  DCV_DBSetParm(m_envHandle, side, 5, nullptr);
  if (!empty(m_dbTable))
    put(5, m_dbTable);
  put(1, m_dbUser);
  put(2, m_dbPassword);
  wipePassword();
  put(3, m_dbDatabase);
  put(4, m_dbConnection);
  put(0, m_dbServer);
  put(6, m_dbSql);
  return true;
}

// The member of a SAS transport file: by name, else by number.
int DQKProcFile::chooseMember(const char *name, int number) {
  if (!empty(name))
    return DCV_SetMember(m_envHandle, name);
  if (number < 0)
    return 0;
  int n = DCV_ReadMembers(m_envHandle);
  if (n > 0 && number < n) {
    char buf[DCV_MAX_NAME + 1] = {0};
    if (DCV_GetMemberName(m_envHandle, number, buf, nullptr) != 0)
      return -1;
    return DCV_SetMember(m_envHandle, buf);
  }
  return -10;
}

void DQKProcFile::init() {
  try {
    m_rowsSkipped = 0;
    m_recordsRead = 0;
    m_outputOpened = false;
    DQKProc::init();
    closeDataconvFile();
    m_inputColumnCount = -1;
    if (!m_previewFlag && !m_tableNameFlag) {
      if (m_read)
        checkBufs(0, 1);
      else
        checkBufs(1, 0);
    }
    if (hasError())
      return;
    m_fileTypeEntry = lookupFileType(m_fileType);
    if (!m_fileTypeEntry) {
      m_fileTypeCode = -1;
      setError("bad file type", m_fileType ? m_fileType : "");
      return;
    }
    m_fileTypeCode = (int)(m_fileTypeEntry->word & 0xFFFF);
    if (!m_read && (fileTypeFlags() & 0x0800)) {
      setError("can't write to file type", m_fileType);
      return;
    }
    if (m_read && m_fileTypeCode == 56)
      m_fileTypeCode = 29;
    if ((m_fileTypeCode == 42 || m_fileTypeCode == 45) && empty(m_dbServer)) {
      setError("no server name specified");
      return;
    }
    if (isDatabaseType()) {
      if (empty(m_dbServer) && empty(m_dbDatabase) && empty(m_dbConnection)) {
        setError("no database connection specified");
        return;
      }
      if (!m_tableNameFlag) {
        if (m_read && empty(m_dbTable) && empty(m_dbSql)) {
          setError("no table or sql string specified");
          return;
        }
        if (!m_read && empty(m_dbTable)) {
          setError("no table specified");
          return;
        }
      }
    } else if (empty(m_fileName)) {
      setError("empty filename");
      return;
    }

    m_envHandle = DCV_OpenEnvironment();
    if (m_envHandle < 0) {
      m_envHandle = -1;
      setError("can't open conversion environment", (long)m_envHandle);
      return;
    }
    // What the library says while it reads or writes (a string cut to the
    // width a format holds, a name changed, a value the format cannot hold
    // written as missing, a field that is not a number or date read as
    // missing) becomes the node's warning, not lost.
    static const uint64_t kWarningsOnly[2] = {0, 16};
    DCV_SetInfoCallback(m_envHandle, 1, kWarningsOnly, 0, (int64_t)(intptr_t)this, relayLibraryWarning);
    DCV_SetOption(m_envHandle, 9, 1, nullptr);
    DCV_SetOption(m_envHandle, 65, 0, nullptr);
    DCV_SetOption(m_envHandle, 66, 0, nullptr);
    if (isDatabaseType())
      setDatabaseParameters();
    DCV_SetOption(m_envHandle, 11, 0, nullptr);

    bool text = m_fileTypeCode == 18 || m_fileTypeCode == 19;
    if (text) {
      DCV_TxtCurrencyMark(m_envHandle, m_read ? '$' : 0);
      DCV_TxtDecimalPoint(m_envHandle, m_decimalSeparator);
      DCV_Txt000Punct(m_envHandle, m_groupingSeparator);
      const char *fmt = empty(m_timeDateFormat) ? nullptr : m_timeDateFormat;
      if (m_read) {
        DCV_TxtCenturyCutoff(m_envHandle, m_timeDateCenturyCutoff);
        for (int slot : {3, 2, 0})
          DCV_SetDateFmt(m_envHandle, 1, slot, fmt ? fmt : kDefaultReadDates);
      } else {
        DCV_TxtWriteCentury(m_envHandle, 1);
        for (int slot : {2, 1, 0})
          DCV_SetDateFmt(m_envHandle, 2, slot, fmt ? fmt : kDefaultWriteDates);
      }
    }
    if (!m_read)
      return;
    initRead();
  } catch (...) {
    setError("unknown error during init()");
  }
}

// The read half of `init`: open, sheet or member, dictionary, column map,
// filter, record layout.
void DQKProcFile::initRead() {
  m_numCases = -1;
  initNextRandom();
  DCV_SetWksReadMode(m_envHandle, 2);
  DCV_SetOption(m_envHandle, 83, 32768, nullptr);
  m_inputNamesUTF8 = m_inputNamesEncoding = false;
  int opened = DCV_OpenInputFile(m_envHandle, m_fileTypeCode, m_fileName ? m_fileName : "");
  if (m_tableNameFlag) {
    const char *m = DCV_GetErrorMsg(m_envHandle);
    if (opened != 0 && !(m && *m))
      addError(isDatabaseType() ? "can't connect to database" : "can't open file");
    if (m && *m)
      addError(m);
    return;
  }
  if (opened != 0) {
    if (isDatabaseType())
      setError("can't connect to database");
    else
      setError("can't open file", m_fileName);
    const char *m = DCV_GetErrorMsg(m_envHandle);
    if (m && *m)
      addError(m);
    closeDataconvFile();
    return;
  }
  DCV_SetOption(m_envHandle, 6, 2, nullptr);
  if (m_fileTypeCode == 18) {
    DCV_TxtQuoteChar(m_envHandle, '"');
    DCV_TxtSetRange(m_envHandle, m_asciiStartRow < 0 ? 0 : (int)(m_asciiStartRow + 1),
                    m_asciiEndRow < 0 ? 0 : (int)(m_asciiEndRow + 1), 0, 0);
  }

  if (m_fileTypeCode == 18 || m_fileTypeCode == 19) {
    DCV_TxtReadVnames(m_envHandle, m_vnames);
    DCV_TxtMaxCols(m_envHandle, m_txtMaxCols);
    DCV_TxtMaxLineWidth(m_envHandle, m_txtMaxLineWidth);
    DCV_TxtLookMaxLines(m_envHandle, m_txtLookMaxLines);
    char na[12] = {0};
    strncpy(na, m_naString ? m_naString : "", 11);
    DCV_SetNaString(m_envHandle, 1, na);
    if (m_fileTypeCode == 18) {
      int d = delimiterCode(m_delimiter);
      if (d == -1) {
        DCV_TxtDelimiter(m_envHandle, 0);
        DCV_SetOption(m_envHandle, 11, 2, nullptr);
      } else {
        DCV_TxtDelimiter(m_envHandle, d);
        DCV_SetOption(m_envHandle, 11, getSeparateDelimiters() ? 0 : 1, nullptr);
      }
    }
  } else if (isWorksheetType()) {
    DCV_SetOption(m_envHandle, 6, 2, nullptr);
    DCV_SetWksRange(m_envHandle, m_startRow < 0 ? 0 : (int)m_startRow, m_startColumn < 0 ? 0 : (int)m_startColumn,
                    (int)m_endRow, (int)m_endColumn);
    if (m_vnames > 0)
      DCV_SetWksNameRow(m_envHandle, 2, m_vnames - 1);
    else if (m_vnames == 0)
      DCV_SetWksNameRow(m_envHandle, 1, 0);
    else
      DCV_SetWksNameRow(m_envHandle, 0, 0);
    choosePage();
  } else if (m_fileTypeCode == 54) {
    // An Excel 2007 workbook has its sheets too: the sheet asked for by
    // name or number is the one read, not silently the first.
    choosePage();
  } else if (m_fileTypeCode == 20 || m_fileTypeCode == 38) {
    if (!m_valueLabelAsNumber) {
      DCV_SetOption(m_envHandle, 2, 1, nullptr);
      if (!empty(m_sasFormatFile))
        DCV_SetOption(m_envHandle, 3, 0, m_sasFormatFile);
    }
  } else if (m_fileTypeCode == 12 || m_fileTypeCode == 49) {
    if (!(empty(m_excelPageName) && empty(m_dbTable) && m_excelPageNum < 0)) {
      const char *name = !empty(m_excelPageName) ? m_excelPageName : m_dbTable;
      if (chooseMember(name, m_excelPageNum) != 0)
        setError("Specified dataset member not found.");
    }
  }

  // The dictionary.
  if (m_fileTypeCode == 19) {
    m_inputColumnCount = (int64_t)m_fixedColumns.size();
    DQKBuf *out = getOutputBuf(0);
    for (long i = 0; i < (long)m_fixedColumns.size(); i++) {
      const FixedColumnInfo &f = m_fixedColumns[i];
      int kit = DQKBuf::STRING;
      if (m_previewFlag) {
        kit = f.type;
      } else {
        for (size_t k = 0; k < m_selectedColumns.size(); k++)
          if (m_selectedColumns[k] == i) {
            kit = out ? (int)out->getColumnType((long)k) : DQKBuf::STRING;
            break;
          }
      }
      int tt = kit == DQKBuf::DOUBLE ? 1 : kit == DQKBuf::TIMEDATE ? 4 : 2;
      char name[1024];
      fromUTF8(f.name ? f.name : "", name, (long)sizeof name);
      DCV_DefineAsciiVar(m_envHandle, (int)i, name, tt, f.width >= 32768 ? 32767 : f.width,
                         tt == 1 ? f.decimals : 0, 0, f.start);
    }
    DCV_DefineAsciiVar(m_envHandle, (int)m_inputColumnCount, "dummyAtEnd", 2, 1, 0, 0,
                       m_txtMaxLineWidth < 0 ? 0 : m_txtMaxLineWidth);
    DCV_DefineAsciiVar(m_envHandle, -1, nullptr, 0, 0, 0, 0, 0);
  } else {
    int n = DCV_ReadDict(m_envHandle);
    if (n < 0) {
      const char *m = DCV_GetErrorMsg(m_envHandle);
      const char *t = m && *m ? m : "error reading data dictionary";
      // (the library's message names the file itself)
      if (isDatabaseType() || (m_fileName && *m_fileName && strstr(t, m_fileName)))
        setError(t);
      else
        setError(t, m_fileName);
      return;
    }
    m_inputColumnCount = n;
    m_numCases = DCV_GetNCases(m_envHandle);
    const char *enc = DCV_GetTextEncoding(m_envHandle);
    m_inputNamesUTF8 = enc && (!strcasecmp(enc, "UTF-8") || !strcasecmp(enc, "UTF8"));
    m_inputNamesEncoding = enc && *enc;
  }

  if (m_previewFlag) {
    DCV_SelectAllVars(m_envHandle);
    if (!DCV_InitReadOnly(m_envHandle)) {
      const char *m = DCV_GetErrorMsg(m_envHandle);
      setError(m && *m ? m : "error reading data dictionary");
    }
    return;
  }
  for (long k = 0; k < m_inputColumnCount; k++)
    DCV_SetVarSelect(m_envHandle, (int)k, m_readSelectAll ? 1 : 0);
  const char *before = getError();                  // a sheet or member not found does not stop init
  initMapColumns();
  if (getError() != before)
    return;
  if (!empty(m_filter)) {
    if (DCV_ParseWhere(m_envHandle, m_filter, 0) != 0) {
      const char *m = DCV_GetErrorMsg(m_envHandle);
      setError("bad filter", m ? m : m_filter);
      return;
    }
    DCV_SetOption(m_envHandle, 16, m_seed < 1 ? 1 : (int)m_seed, nullptr);
    DCV_ParseWhere(m_envHandle, m_filter, 1);
  }
  if (!DCV_InitReadOnly(m_envHandle)) {
    const char *m = DCV_GetErrorMsg(m_envHandle);
    setError(m && *m ? m : "error reading data dictionary");
    return;
  }
  long sasDates = 0;
  if (m_fileTypeCode == 12 || m_fileTypeCode == 49) {
    for (const MapInfo &mi : m_columnMap)
      if (mi.sourceIndex >= 0 && mi.targetType == DQKBuf::TIMEDATE && mi.sourceType == DQKBuf::DOUBLE)
        sasDates++;
  }
  if (sasDates > 0) {
    char msg[200];
    snprintf(msg, sizeof msg,
             "reading %ld numeric columns as dates, using SAS convention (seconds since 1/1/1960 00:00:00)", sasDates);
    addInformation(msg);
  }
}

// The worksheet page asked for by "excel.page.num" or, when that is not
// set, by "excel.page.name"; a name no sheet has is an error, after which
// init goes on.
void DQKProcFile::choosePage() {
  if (empty(m_excelPageName) && m_excelPageNum < 0)
    return;
  int pages = DCV_GetWksNPages(m_envHandle);
  int page = m_excelPageNum;
  if (page < 0) {
    page = -1;
    for (int k = 0; k < pages && page < 0; k++) {
      char raw[kDcvMaxPageName] = {0}, name[3 * kDcvMaxPageName];
      DCV_GetWksPageName(m_envHandle, k, raw);
      raw[sizeof raw - 1] = 0;
      toUTF8(raw, name, (long)sizeof name);
      if (!strcmp(name, m_excelPageName))
        page = k;
    }
    if (page < 0) {
      setError("Specified worksheet not found.");
      page = pages;
    }
  }
  DCV_SetWksPage(m_envHandle, page);
}

// One MapInfo per output column: its source variable and how it travels.
void DQKProcFile::initMapColumns() {
  m_columnMap.clear();
  DQKBuf *out = getOutputBuf(0);
  long nOut = out ? out->getNumColumns() : 0;
  std::vector<MapInfo> map;
  for (long l = 0; l < nOut; l++) {
    int64_t v;
    if (l < (long)m_selectedColumns.size()) {
      v = m_selectedColumns[l];
      if (v >= m_inputColumnCount || v < 0)
        v = -1;
    } else if (m_fileTypeCode == 19) {
      v = l;
      if (l >= m_inputColumnCount) {
        setError("too few FASCII input columns", (long)m_inputColumnCount);
        return;
      }
    } else {
      const char *name = out->getColumnName(l);
      if (!empty(name) && !isStringNA(name)) {
        v = -1;
        char raw[3 * 1024];
        for (long k = 0; k < m_inputColumnCount && v < 0; k++) {
          toUTF8(DCV_GetVarName(m_envHandle, (int)k), raw, (long)sizeof raw);
          if (!strcmp(raw, name))
            v = k;
        }
        if (v < 0) {
          setError("column name not found", name);
          return;
        }
      } else if (l < m_inputColumnCount) {
        v = l;
        const char *vn = DCV_GetVarName(m_envHandle, (int)l);
        if (!empty(vn)) {
          char u[3 * 1024];
          toUTF8(vn, u, (long)sizeof u);
          out->setColumnName(l, u);
        }
      } else {
        v = -1;
      }
    }
    MapInfo mi;
    mi.transferOverride = -1;
    long target = out->getColumnType(l);
    if (v >= 0) {
      DCV_SetVarSelect(m_envHandle, (int)v, 1);
      bool textDates = (m_fileTypeCode == 18 || m_fileTypeCode == 54) && target == DQKBuf::TIMEDATE &&
                       getInputColumnType((long)v) == DQKBuf::STRING && !getConverter() && !getDefaultConverter();
      if (textDates) {
        // Dates the dictionary did not settle as dates (one value of them is
        // not a date, or the names row was taken for data): without a host's
        // converter a text becomes the time-date 0, so every value would read
        // as 1970-01-01.  The library reads the field as a date-time instead
        // (delimited text with the node's date patterns, a workbook's date
        // cells as they are), and a value that is not a date is missing.
        DCV_SetTType(m_envHandle, (int)v, 8);
      } else if (m_fileTypeCode == 18 || isWorksheetType()) {
        if (target == DQKBuf::FACTOR || target == DQKBuf::STRING || target != getInputColumnType((long)v))
          mi.transferOverride = 0;
        if (mi.transferOverride == 0) {
          DCV_SetTType(m_envHandle, (int)v, 0);
          DCV_SetDictVarToString(m_envHandle, (int)v, 32767);
        }
      }
    }
    mi.sourceType = v >= 0 ? getInputColumnType((long)v) : 0;
    mi.targetType = (int32_t)target;
    mi.sourceIndex = v;
    map.push_back(mi);
  }
  m_columnMap.swap(map);
}
