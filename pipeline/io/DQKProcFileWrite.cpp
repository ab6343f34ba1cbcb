// DQKProcFile: writing the input buffer's rows to a file or database
// table.  The first call builds the output dictionary from the chosen
// columns, sets the output options of the file type and opens the output;
// every call writes the rows that are ready, one record per row.  Every
// call into the library that can fail is checked: a record the library
// cannot write ends the node with "error writing record" and the library's
// message, never with a node that reports itself done.
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DQKDataconv.h"
#include "DQKProcFile.h"
#include "platform/outfile/outfile.h"

namespace {

// Set by the overwrite callbacks when the library asked about an existing
// output; cleared just before the output is opened.
int g_overwriteAsked = 0;

int overwriteYes(int, const char *, int, int64_t) {
  g_overwriteAsked = 1;
  return 1;
}

int overwriteNo(int, const char *, int, int64_t) {
  g_overwriteAsked = 1;
  return 0;
}

bool empty(const char *s) { return !s || !*s; }

// Whether a UTF-8 text is all characters of Latin-1 (below U+0100), the
// ones its conversion to one byte a character keeps as they are.
bool onlyLatin1(const char *s) {
  for (const unsigned char *p = (const unsigned char *)s; *p; p++) {
    if (*p < 0x80)
      continue;
    if ((*p == 0xC2 || *p == 0xC3) && (p[1] & 0xC0) == 0x80) {
      p++;
      continue;
    }
    return false;
  }
  return true;
}

// Why a file cannot be made at `target`, as the system puts it: its folder
// missing or not a folder; empty when nothing is seen wrong.
std::string folderProblem(const std::string &target) {
  size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  struct stat st;
  if (stat(dir.c_str(), &st) != 0)
    return std::string(strerror(errno)) + ": " + dir;
  if (!S_ISDIR(st.st_mode))
    return std::string(strerror(ENOTDIR)) + ": " + dir;
  return "";
}

}  // namespace

extern "C" int dcv_overwrite_callback_return_yes(int code, const char *text, int number, int64_t client) {
  return overwriteYes(code, text, number, client);
}

extern "C" int dcv_overwrite_callback_return_no(int code, const char *text, int number, int64_t client) {
  return overwriteNo(code, text, number, client);
}

void DQKProcFile::checkOutputTruncateString(DQKBuf *buf, MapInfo *info, const char *text) {
  int64_t n = (int64_t)strlen(text);
  if (n > kMaxString) {
    if (info->truncatedCount++ == 0 && getErrorOnStringTruncation() && buf) {
      const char *name = buf->getColumnName((long)info->sourceIndex);
      char msg[600];
      snprintf(msg, sizeof msg, "string truncated on output in column %s", name ? name : "??");
      addError(msg);
    }
  }
  if (n > info->longestString)
    info->longestString = n;
}

// The first call's half: dictionary, options, open.  False when the node
// now carries an error.
bool DQKProcFile::openOutput(DQKBufReader *reader, long nWritten) {
  DQKBuf *in = reader->getBuf();
  if (nWritten == 0) {
    setError("can't write dataset with zero columns");
    return false;
  }
  int h = m_envHandle;
  uint32_t flags = fileTypeFlags();
  if (m_fileTypeCode == 18 || m_fileTypeCode == 19) {
    DCV_TxtDelimiter(h, empty(m_delimiter) ? ',' : (unsigned char)m_delimiter[0]);
    DCV_TxtWriteVnames(h, m_vnames);
    char na[12] = {0};
    strncpy(na, m_naString ? m_naString : "", 11);
    DCV_SetNaString(h, 2, na);
    DCV_TxtWriteSchema(h, 0);
    DCV_TxtWritePrecision(h, 17);
  }
  if (m_fileTypeCode == 18)
    DCV_TxtQuoteChar(h, m_writeQuote ? '"' : 0);
  if (m_fileTypeCode == 20 || m_fileTypeCode == 38) {
    DCV_SetSasStyle(h, (int)flags);
    if (m_fileTypeCode == 38)
      DCV_PreserveCase(h, 1);
  }
  if (m_fileTypeCode == 9)
    DCV_SetGauss96(h, (flags & 0x0400) ? 1 : 0);
  if (m_fileTypeCode == 14)
    DCV_SetOption(h, 77, (flags & 0x0400) ? 265 : 9, nullptr);

  m_columnMap.assign((size_t)nWritten, MapInfo());
  if (DCV_InitUserDict(h, (int)nWritten) < 0) {
    setError("can't create dict");
    return false;
  }
  // The texts go to the library in Latin-1 unless the node is told UTF-8:
  // an output that names its encoding (SPSS, SAS data sets) must name that
  // one, not the UTF-8 the library otherwise takes its records to hold.
  if (!isExternalEncodingUTF8())
    DCV_SetTextEncoding(h, "ISO-8859-1");
  DCV_SetOption(h, 83, 32768, nullptr);
  for (long i = 0; i < nWritten; i++) {
    MapInfo &mi = m_columnMap[i];
    if (m_fileTypeCode == 19) {
      const FixedColumnInfo &d = m_fixedColumns[i];
      mi.sourceIndex = empty(d.name) ? -1 : in->getColumnIndex(d.name);
      mi.sourceType = mi.sourceIndex < 0 ? DQKBuf::STRING : d.type;
      mi.width = d.width;
      mi.decimals = mi.sourceType == DQKBuf::DOUBLE ? (d.decimals < 0 ? 0 : d.decimals) : 0;
    } else {
      int64_t c = m_selectedColumns[i];
      mi.sourceIndex = c >= 0 && c < in->getNumColumns() ? c : -1;
      mi.sourceType = (int32_t)in->getColumnType((long)c);
      if (mi.sourceType == DQKBuf::STRING) {
        mi.width = in->getColumnStringBytes((long)c) - 1;
      } else if (mi.sourceType == DQKBuf::FACTOR) {
        int64_t w = 16;
        for (long k = 0; k < in->getNumLevels((long)c); k++) {
          const char *lv = in->getLevelName((long)c, k);
          if (lv && (int64_t)strlen(lv) > w)
            w = (int64_t)strlen(lv);
        }
        mi.width = w;
      } else {
        mi.width = 16;
      }
      mi.decimals = 6;
    }
    mi.longestString = 0;
    mi.truncatedCount = 0;
    mi.notLatin1Count = 0;
  }
  for (long i = 0; i < nWritten; i++) {
    const MapInfo &mi = m_columnMap[i];
    char name[1024];
    const char *src = mi.sourceIndex >= 0 ? in->getColumnName((long)mi.sourceIndex) : "";
    fromUTF8(src ? src : "", name, (long)sizeof name);
    int tt = mi.sourceType == DQKBuf::DOUBLE ? 1 : mi.sourceType == DQKBuf::TIMEDATE ? 16 : 2;
    int r = DCV_AddUserVar(h, (int)i, name, tt, mi.width >= 32768 ? 32767 : (int)mi.width, (int)mi.decimals);
    if (r < 0) {
      const char *m = DCV_GetErrorMsg(h);
      setError("can't create dict", m && *m ? m : name);
      closeDataconvFile();
      return false;
    }
    // A number of a user dictionary is stored in single precision, which a
    // Stata file holds only for values a float keeps exactly (it refuses
    // 0.1, as no storage-type pass runs over the rows of a pipeline): the
    // column's doubles are stored as doubles.
    if (m_fileTypeCode == 14 && tt == 1)
      DCV_SetTType(h, (int)i, 5);
  }
  DCV_SelectAllVars(h);
  bool writeOption = m_fileTypeCode == 24 || m_fileTypeCode == 42 || m_fileTypeCode == 44 || m_fileTypeCode == 45;
  if (writeOption) {
    if (m_dbWriteOption == overwrite) {
      DCV_SetOption(h, 75, 0, nullptr);
      DCV_SetCallbackFunc(h, 1, 0, dcv_overwrite_callback_return_yes);
    } else if (m_dbWriteOption == append) {
      DCV_SetOption(h, 75, 1, nullptr);
    } else {
      DCV_SetOption(h, 75, 0, nullptr);
      DCV_SetCallbackFunc(h, 1, 0, dcv_overwrite_callback_return_no);
    }
  }
  if (!empty(m_filter)) {
    if (DCV_ParseWhere(h, m_filter, 0) != 0) {
      const char *m = DCV_GetErrorMsg(h);
      setError("bad filter", m ? m : m_filter);
      return false;
    }
    DCV_SetOption(h, 16, m_seed < 1 ? 1 : (int)m_seed, nullptr);
    DCV_ParseWhere(h, m_filter, 1);
  }
  // A file output goes where the path leads: a symbolic link is followed
  // to the file it names (which the library then replaces, the link kept),
  // as every other writer of the system does; the library itself never
  // writes through a link.  A folder or a loop of links is refused here,
  // with the system's reason.
  std::string path = m_fileName ? m_fileName : "";
  if (!isDatabaseType()) {
    std::string target;
    bool inPlace = false;
    if (int e = outfile::resolve(path.c_str(), target, inPlace)) {
      setError("can't open file", m_fileName);
      addError(strerror(e));
      closeDataconvFile();
      return false;
    }
    path = target;
  }
  g_overwriteAsked = 0;
  int opened = DCV_OpenOutFile(h, m_fileTypeCode, path.c_str());
  bool refused = g_overwriteAsked && m_dbWriteOption == create && isDatabaseType();
  if (opened != 0 || refused) {
    if (!isDatabaseType()) {
      setError("can't open file", m_fileName);
      std::string why = folderProblem(path);
      if (!why.empty())
        addError(why.c_str());
    } else if (refused) {
      setError("can't create new table; table already exists", m_dbTable);
    } else {
      setError("can't connect to database");
    }
    const char *m = DCV_GetErrorMsg(h);
    if (!refused && m && *m)
      addError(m);
    closeDataconvFile();
    return false;
  }
  return true;
}

void DQKProcFile::executeWrite() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  DQKBufReader *reader = getInputBufReader(0);
  if (!reader || m_envHandle < 0) {
    if (!hasError())
      setError("execute: no output open");
    return;
  }
  DQKBuf *in = reader->getBuf();
  long nWritten = m_fileTypeCode == 19 ? (long)m_fixedColumns.size() : (long)m_selectedColumns.size();
  if (!m_outputOpened) {                             // nothing written yet: open the output
    m_outputOpened = true;
    if (!openOutput(reader, nWritten))
      return;
    m_outputUnfinished = true;
  }

  int64_t limit = m_fileTypeCode == 48 ? 65530 : (m_fileTypeCode == 0 || m_fileTypeCode == 11) ? 8190 : -1;
  bool atLimit = false;
  if (limit >= 0 && getRowsDone() + n > limit) {
    n = (long)(limit - getRowsDone());
    atLimit = true;
  }
  int h = m_envHandle;
  std::vector<char> area((size_t)kStringArea);
  for (long r = 0; r < n; r++) {
    for (long j = 0; j < nWritten; j++) {
      MapInfo &mi = m_columnMap[j];
      long c = (long)mi.sourceIndex;
      const char *text = nullptr;
      if (c < 0) {
        DCV_SetVarString(h, (int)j, "");
        continue;
      }
      switch (mi.sourceType) {
      case DQKBuf::DOUBLE: {
        double x = reader->getDouble(r, c);
        if (std::isnan(x))
          DCV_SetVarMissing(h, (int)j);
        else
          DCV_SetVarDouble(h, (int)j, &x);
        break;
      }
      case DQKBuf::FACTOR: {
        long lv = reader->getLevelNum(r, c);
        const char *name = lv < 0 ? nullptr : in->mapLevelNumToString(c, lv);
        if (empty(name) || isStringNA(name))
          DCV_SetVarMissing(h, (int)j);
        else
          text = name;
        break;
      }
      case DQKBuf::STRING: {
        const char *s = reader->getString(r, c);
        if (isStringNA(s))
          DCV_SetVarMissing(h, (int)j);
        else
          text = s;
        break;
      }
      case DQKBuf::TIMEDATE: {
        int64_t t = reader->getTimeDate(r, c);
        if (isTimeDateNA(t)) {
          DCV_SetVarMissing(h, (int)j);
        } else {
          double v = dqkToDataconvTimeDate(t);
          DCV_SetVarData(h, (int)j, &v);
        }
        break;
      }
      default:
        break;
      }
      if (text) {
        if (!isExternalEncodingUTF8() && !onlyLatin1(text))
          mi.notLatin1Count++;
        fromUTF8(text, area.data(), kStringArea);
        checkOutputTruncateString(in, &mi, area.data());
        if (hasError())
          return;
        DCV_SetVarString(h, (int)j, area.data());
      }
    }
    if (DCV_WriteRecord(h) < 0) {
      const char *m = DCV_GetErrorMsg(h);
      setError("error writing record", m && *m ? m : "");
      closeDataconvFile();
      return;                                         // the chunk is not released: the node is not done
    }
  }
  if (atLimit) {
    // The rows up to the format's limit make a whole file: it is finished.
    m_outputUnfinished = false;
    closeDataconvFile();
    setError("tried to write more than max supported rows for this output format", (long)limit);
    addInformation("wrote max supported rows into output file");
    return;
  }
  executeReleaseRows(n);
  if (isDone()) {
    // The last buffered records reach the file only now: a failure here is
    // a failure to write them, and the node is not done.
    m_outputUnfinished = false;
    if (DCV_CloseFiles(h) != 0) {
      const char *m = DCV_GetErrorMsg(h);
      setError("error writing record", m && *m ? m : "");
      setDone(0);
      closeDataconvFile();
      return;
    }
    closeDataconvFile();
    for (long j = 0; j < nWritten; j++) {
      const MapInfo &mi = m_columnMap[j];
      if (mi.notLatin1Count > 0) {
        const char *name = in->getColumnName((long)mi.sourceIndex);
        char msg[800];
        snprintf(msg, sizeof msg,
                 "column %.500s: %lld texts hold characters beyond Latin-1, which were written as other "
                 "characters (external.encoding UTF-8 keeps them)",
                 name ? name : "??", (long long)mi.notLatin1Count);
        addWarning(msg);
      }
    }
    if (m_fileTypeCode != 19 && !getErrorOnStringTruncation()) {
      for (long j = 0; j < nWritten; j++) {
        const MapInfo &mi = m_columnMap[j];
        if (mi.truncatedCount > 0) {
          const char *name = in->getColumnName((long)mi.sourceIndex);
          char msg[700];
          snprintf(msg, sizeof msg, "strings truncated writing column %s (%d strings, max size >%d)",
                   name ? name : "??", (int)mi.truncatedCount, (int)kMaxString);
          addWarning(msg);
        }
      }
    }
  }
}
