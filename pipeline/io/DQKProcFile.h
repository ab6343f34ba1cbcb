// DQKProcFile: the kit's node for data files and database tables, through
// the conversion library libdataconv.  In read mode `init` opens the input
// and maps its variables to the columns of the one output buffer, and each
// `execute` delivers a chunk of records; in write mode the first `execute`
// builds the output dictionary from the input buffer's columns and opens
// the output, and every call writes the rows that are ready.  The preview
// and table-name modes answer questions about an input without running.
// One conversion environment per node, opened by `init` and freed when the
// node ends, fails, starts over or is destroyed.
//
// The sources: DQKProcFile.cpp (fields, file types, properties, life cycle),
// DQKProcFileDates.cpp (sampling generator, date conversions),
// DQKProcFileOpen.cpp (init and the column map), DQKProcFileRead.cpp,
// DQKProcFileWrite.cpp and DQKProcFilePreview.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKProc.h"

class DQK_API DQKProcFile : public DQKProc {
public:
  enum db_write_option_enum { create = 0, overwrite = 1, append = 2 };
  enum external_encoding_enum { plain = 0, utf8 = 1 };

  // One column of fixed-format text.
  struct FixedColumnInfo {
    char *name = nullptr;
    int32_t type = 0;          // DQKBuf::column_type
    int32_t start = 0;         // 0-based byte position in the line
    int32_t width = 0;
    int32_t decimals = 0;
  };

  // One transferred column.
  struct MapInfo {
    int32_t sourceType = 0;
    int32_t targetType = 0;
    int64_t sourceIndex = -1;
    int64_t width = 0;
    int64_t decimals = 0;
    int64_t longestString = 0;
    int64_t truncatedCount = 0;
    int64_t notNumberCount = 0;  // texts read into a double column that hold no number
    int64_t notDateCount = 0;    // texts read into a timeDate column with no converter to read them
    int64_t notLatin1Count = 0;  // texts written in Latin-1 that held characters beyond it
    int32_t transferOverride = -1;
  };

  // One entry of the file-type table.
  struct FileTypeInfo {
    const char *patterns;
    const char *name;
    const char *description;
    uint32_t word;             // low 16 bits: library code; high 16 bits: flags
  };
  static const FileTypeInfo kFileTypes[];
  static const int kNumFileTypes;
  static const FileTypeInfo *lookupFileType(const char *name);

  // Longest text the node takes from or gives to the library.
  static const long kMaxString = 32762;
  static const long kStringArea = 32767;

  DQKProcFile();
  ~DQKProcFile() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

  void closeDataconvFile();

  // Plain accessors.
  void setRead(int f) { m_read = f ? 1 : 0; }
  int getRead() const { return m_read; }
  void setFileType(const char *s) { setText(m_fileType, s); }
  const char *getFileType() const { return m_fileType; }
  void setFileName(const char *s) { setText(m_fileName, s); }
  const char *getFileName() const { return m_fileName; }
  void setFilter(const char *s) { setText(m_filter, s); }
  const char *getFilter() const { return m_filter; }
  void setDelimiter(const char *s);
  const char *getDelimiter() const { return m_delimiter; }
  void setSeed(int64_t s) { m_seed = s; }
  int64_t getSeed() const { return m_seed; }
  void setVnames(int v) { m_vnames = v; }
  int getVnames() const { return m_vnames; }
  void setTxtMaxCols(int v) { m_txtMaxCols = v; }
  int getTxtMaxCols() const { return m_txtMaxCols; }
  void setTxtMaxLineWidth(int v) { m_txtMaxLineWidth = v; }
  int getTxtMaxLineWidth() const { return m_txtMaxLineWidth; }
  void setTxtLookMaxLines(int v) { m_txtLookMaxLines = v; }
  int getTxtLookMaxLines() const { return m_txtLookMaxLines; }
  void setPreviewFlag(int f) { m_previewFlag = f ? 1 : 0; }
  int getPreviewFlag() const { return m_previewFlag; }
  void setTableNameFlag(int f) { m_tableNameFlag = f ? 1 : 0; }
  int getTableNameFlag() const { return m_tableNameFlag; }
  void setDBServer(const char *s) { setText(m_dbServer, s); }
  const char *getDBServer() const { return m_dbServer; }
  void setDBUser(const char *s) { setText(m_dbUser, s); }
  const char *getDBUser() const { return m_dbUser; }
  void setDBPassword(const char *s);
  const char *getDBPassword() const { return ""; }      // write-only: never read back
  void setDBDatabase(const char *s) { setText(m_dbDatabase, s); }
  const char *getDBDatabase() const { return m_dbDatabase; }
  void setDBTable(const char *s) { setText(m_dbTable, s); }
  const char *getDBTable() const { return m_dbTable; }
  void setDBConnection(const char *s) { setText(m_dbConnection, s); }
  const char *getDBConnection() const { return m_dbConnection; }
  void setDBSql(const char *s) { setText(m_dbSql, s); }
  const char *getDBSql() const { return m_dbSql; }
  void setDBWriteOption(db_write_option_enum o) { m_dbWriteOption = o; }
  db_write_option_enum getDBWriteOption() const { return m_dbWriteOption; }
  void setFormat(const char *s) { setText(m_format, s); }
  const char *getFormat() const { return m_format; }
  void setStartRow(int64_t v) { m_startRow = v; }
  int64_t getStartRow() const { return m_startRow; }
  void setEndRow(int64_t v) { m_endRow = v; }
  int64_t getEndRow() const { return m_endRow; }
  void setAsciiStartRow(int64_t v) { m_asciiStartRow = v; }
  int64_t getAsciiStartRow() const { return m_asciiStartRow; }
  void setAsciiEndRow(int64_t v) { m_asciiEndRow = v; }
  int64_t getAsciiEndRow() const { return m_asciiEndRow; }
  void setStartColumn(int64_t v) { m_startColumn = v; }
  int64_t getStartColumn() const { return m_startColumn; }
  void setEndColumn(int64_t v) { m_endColumn = v; }
  int64_t getEndColumn() const { return m_endColumn; }
  void setNAString(const char *s) { setText(m_naString, s); }
  const char *getNAString() const { return m_naString; }
  void setMaxRows(int64_t v) { m_maxRows = v; }
  int64_t getMaxRows() const { return m_maxRows; }
  void setSampleFraction(double v) { m_sampleFraction = v; }
  double getSampleFraction() const { return m_sampleFraction; }
  void setSampleEachN(int64_t v) { m_sampleEachN = v; }
  int64_t getSampleEachN() const { return m_sampleEachN; }
  void setAccessVersion(int v) { m_accessVersion = v; }
  int getAccessVersion() const { return m_accessVersion; }
  int64_t getNumCases() const { return m_numCases; }
  void setTimeDateFormat(const char *s) { setText(m_timeDateFormat, s); }
  const char *getTimeDateFormat() const { return m_timeDateFormat; }
  void setTimeDateCenturyCutoff(int v) { m_timeDateCenturyCutoff = v; }
  int getTimeDateCenturyCutoff() const { return m_timeDateCenturyCutoff; }
  void setTimeDateZoneOffset(int v) { m_timeDateZoneOffset = v; }
  int getTimeDateZoneOffset() const { return m_timeDateZoneOffset; }
  void setDecimalSeparator(int v) { m_decimalSeparator = v; }
  int getDecimalSeparator() const { return m_decimalSeparator; }
  void setGroupingSeparator(int v) { m_groupingSeparator = v; }
  int getGroupingSeparator() const { return m_groupingSeparator; }
  void setReadTrimString(int f) { m_readTrimString = f ? 1 : 0; }
  int getReadTrimString() const { return m_readTrimString; }
  void setReadStringNA(int f) { m_readStringNA = f ? 1 : 0; }
  int getReadStringNA() const { return m_readStringNA; }
  void setReadSelectAll(int f) { m_readSelectAll = f ? 1 : 0; }
  int getReadSelectAll() const { return m_readSelectAll; }
  void setExcelPageName(const char *s) { setText(m_excelPageName, s); }
  void setExcelPageNum(int v) { m_excelPageNum = v; }
  int getExcelPageNum() const { return m_excelPageNum; }
  void setExternalEncoding(external_encoding_enum e) { m_externalEncoding = e; }
  external_encoding_enum getExternalEncoding() const { return m_externalEncoding; }
  bool isExternalEncodingUTF8() const { return m_externalEncoding == utf8; }
  void setValueLabelAsNumber(int f) { m_valueLabelAsNumber = f ? 1 : 0; }
  int getValueLabelAsNumber() const { return m_valueLabelAsNumber; }
  void setSASFormatFile(const char *s) { setText(m_sasFormatFile, s); }
  const char *getSASFormatFile() const { return m_sasFormatFile; }
  void setSeparateDelimiters(int f) { m_separateDelimiters = f ? 1 : 0; }
  // Unset, it follows the delimiter: runs of blanks count as one, every other
  // delimiter separates a field (an empty CSV field stays in its own column).
  int getSeparateDelimiters() const;
  void setWriteQuote(int f) { m_writeQuote = f ? 1 : 0; }
  int getWriteQuote() const { return m_writeQuote; }
  const char *getJetDllVersion() const { return ""; }
  int getFileTypeCode() const { return m_fileTypeCode; }

  // Column lists.
  void clearSelectedColumns() { m_selectedColumns.clear(); }
  void addSelectedColumn(int i) { m_selectedColumns.push_back(i); }
  void clearFixedColumnInfo();
  void addFixedColumnInfo(const char *name, DQKBuf::column_type type);
  int setFixedColumnPosition(int start, int width, int decimals);

  // Sampling generator and date conversions.
  void initNextRandom();
  double getNextRandom();
  int64_t dataConvToDQKTimeDate(double x) const;
  double dqkToDataconvTimeDate(int64_t t) const;
  static int64_t convertSASSecondsToTimeDate(double x);
  static bool ms_to_fraction(long ms, double *out);
  static bool adjust_time(long *days, long *ms);

  // Input queries (also the preview mode).
  long getInputColumnCount();
  int getInputColumnType(long i);
  void getInputColumnName(long i, char *buf, int len);
  int getInputColumnPrintWidth(long i);
  bool previewReadRow();
  void previewReadString(long i, char *buf, int len);
  double previewReadDouble(long i);
  int64_t previewReadTimeDate(long i);
  int getNumExcelPages();
  char *getExcelPageName(int i);
  int getTableNameCount();
  int getTableNameString(int i, char *out, int len);

private:
  void setText(char *&field, const char *value);
  void initRead();
  void initMapColumns();
  void executeRead();
  void executeWrite();
  bool openOutput(DQKBufReader *reader, long nWritten);
  void transferColumn(DQKBufWriter *writer, long row, long col, char *area);
  void setTruncateString(MapInfo *info, int tooLong, DQKBufWriter *writer, long row, long col, const char *text);
  void checkOutputTruncateString(DQKBuf *buf, MapInfo *info, const char *text);
  void toUTF8(const char *src, char *dst, long size) const;
  void fromUTF8(const char *src, char *dst, long size) const;
  bool isWorksheetType() const;
  bool isDatabaseType() const;
  uint32_t fileTypeFlags() const;
  int chooseMember(const char *name, int number);
  void choosePage();
  void setReadError(int result, int64_t record);
  static void relayLibraryWarning(int code, const char *text, int number, int64_t user);
  bool setDatabaseParameters();
  void wipePassword();

  int m_read = 1;
  char *m_fileName = nullptr;
  char *m_fileType = nullptr;
  char *m_filter = nullptr;
  char *m_delimiter = nullptr;
  int m_envHandle = -1;
  std::vector<MapInfo> m_columnMap;
  int64_t m_inputColumnCount = -1;
  int64_t m_seed = 100;
  int m_vnames = -1;
  int m_txtMaxCols = 1024;
  int m_txtMaxLineWidth = 25600;
  int m_txtLookMaxLines = 32;
  int m_previewFlag = 0;
  int m_tableNameFlag = 0;
  int m_decimalSeparator = 46;
  int m_groupingSeparator = 44;
  char *m_dbServer = nullptr;
  char *m_dbUser = nullptr;
  char *m_dbPassword = nullptr;
  char *m_dbDatabase = nullptr;
  char *m_dbTable = nullptr;
  char *m_dbConnection = nullptr;
  char *m_dbSql = nullptr;
  char *m_format = nullptr;
  int64_t m_maxRows = -1;
  int64_t m_numCases = -1;
  std::vector<int64_t> m_selectedColumns;
  int m_fileTypeCode = -1;
  int m_accessVersion = 1997;
  db_write_option_enum m_dbWriteOption = create;
  int64_t m_startRow = -1, m_endRow = -1;
  int64_t m_asciiStartRow = -1, m_asciiEndRow = -1;
  int64_t m_startColumn = -1, m_endColumn = -1;
  char *m_naString = nullptr;
  int64_t m_rowsSkipped = 0;
  int64_t m_recordsRead = 0;
  double m_sampleFraction = -1.0;
  int64_t m_sampleEachN = -1;
  uint32_t m_randomCongruential = 0, m_randomShift = 0;
  char *m_timeDateFormat = nullptr;
  int m_timeDateCenturyCutoff = 1930;
  int m_timeDateZoneOffset = 0;
  char *m_excelPageName = nullptr;
  external_encoding_enum m_externalEncoding = plain;
  bool m_inputNamesUTF8 = false;       // the open input says its texts are UTF-8
  bool m_inputNamesEncoding = false;   // the open input names its texts' encoding, whichever
  int m_excelPageNum = -1;
  int m_valueLabelAsNumber = 0;
  char *m_sasFormatFile = nullptr;
  int m_separateDelimiters = -1;  // -1: not set, by the delimiter
  int m_writeQuote = 1;
  std::vector<FixedColumnInfo> m_fixedColumns;
  int m_readTrimString = 1;
  int m_readStringNA = 1;
  int m_readSelectAll = 0;
  const FileTypeInfo *m_fileTypeEntry = nullptr;
  bool m_outputOpened = false;      // the write path has opened (or tried to open) its output
  bool m_outputUnfinished = false;  // the output is open and its input has not ended
};

DQK_FACTORY(DQKProcFile);

