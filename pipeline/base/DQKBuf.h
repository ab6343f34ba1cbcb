// DQKBuf: the chunk buffer between kit nodes.  Typed fixed-width columns
// (double, factor, string, timeDate, blob) packed without gaps into rows,
// the rows held in a ring of N rows in one block; one writer fills and
// releases rows, any number of readers read and release them, each at its
// own absolute position.  Absolute row a lives in ring row a mod N.
// DQKMemoryBuf is the plain in-memory buffer; its reader and writer are
// the base reader and writer unchanged.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "DQKObj.h"

class DQKProc;
class DQKBufReader;
class DQKBufWriter;
class DQKMemoryBuf;
class DQKBackingFileBuf;

class DQK_API DQKBuf : public DQKObj {
public:
  enum column_type { DOUBLE = 0, FACTOR = 1, STRING = 2, TIMEDATE = 3, BLOB = 4 };

  struct ColumnInfo {
    char *name = nullptr;
    long type = DOUBLE;
    int64_t max_auto_levels = -1;
    char *overflow_level = nullptr;
    int64_t offset = 0;
    int64_t string_bytes = 16;
    int64_t overflow_string_bytes = 0;
    int64_t overflow_count = 0;
    char *blob_class_name = nullptr;
    std::vector<char *> levels;
    // The type and width the block was laid out with at the last init (-1:
    // the column was added since, and has no cells yet).
    long laid_type = -1;
    int64_t laid_width = 0;
  };

  // The most levels a factor cell can hold a number for (0 to 65534).
  static const long kMaxLevelNum = 65534;
  // The most columns a buffer holds.
  static const long kMaxColumns = 1048576;

  DQKBuf();
  ~DQKBuf() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  virtual bool isDQKMemoryBuf() { return false; }
  virtual bool isDQKBackingFileBuf() { return false; }
  virtual DQKMemoryBuf *getDQKMemoryBuf() { return nullptr; }
  virtual DQKBackingFileBuf *getDQKBackingFileBuf() { return nullptr; }
  virtual bool isMultiPass() { return false; }
  virtual bool isRandomAccess() { return false; }
  virtual long getMinRowsToAvoidDeadlock();
  virtual bool isDeadlockPossible();
  virtual int64_t getTotalNumRows();
  virtual void releaseInputRows(long n);
  virtual void setEOF(int flag);
  virtual DQKBufWriter *newBufWriter(DQKProc *node);
  virtual DQKBufReader *newBufReader(DQKProc *node);

  // Columns.
  void setNumColumns(long n);
  long getNumColumns() const { return m_num_columns; }
  void setColumnName(long i, const char *name);
  const char *getColumnName(long i) const;
  long getColumnIndex(const char *name) const;
  void setColumnType(long i, long code);
  long getColumnType(long i) const { return (i >= 0 && i < m_num_columns) ? m_columns[i]->type : (long)DOUBLE; }
  bool columnTypeIsDouble(long i) const { return getColumnType(i) == DOUBLE; }
  bool columnTypeIsFactor(long i) const { return col(i) && getColumnType(i) == FACTOR; }
  bool columnTypeIsString(long i) const { return col(i) && getColumnType(i) == STRING; }
  bool columnTypeIsTimeDate(long i) const { return col(i) && getColumnType(i) == TIMEDATE; }
  bool columnTypeIsBlob(long i) const { return col(i) && getColumnType(i) == BLOB; }
  void setColumnStringBytes(long i, long n);
  long getColumnStringBytes(long i) const;
  void setColumnBlobClassName(long i, const char *name);
  const char *getColumnBlobClassName(long i) const;
  void setNumLevels(long i, long n);
  long getNumLevels(long i) const;
  void setLevelName(long i, long j, const char *name);
  const char *getLevelName(long i, long j) const;
  void setMaxAutoLevels(long i, long n);
  long getMaxAutoLevels(long i) const;
  void setDefaultMaxAutoLevels(long n) { m_default_max_auto_levels = n; }
  long getDefaultMaxAutoLevels() const { return m_default_max_auto_levels; }
  void setOverflowLevel(long i, const char *name);
  const char *getOverflowLevel(long i) const;
  void setOverflowCount(long i, int64_t n);
  int64_t getOverflowCount(long i) const;
  void setOverflowStringBytes(long i, long n);
  long getOverflowStringBytes(long i) const;
  void initOverflowCounts();
  bool anyOverflowCounts() const;
  long lookupLevel(long i, const char *text) const;
  long addLevel(long i, const char *text);
  long mapStringToLevelNum(long i, const char *text);
  const char *mapLevelNumToString(long i, long n) const;
  const char *mapDoubleToLevel(long i, double x) const;
  double mapLevelToDouble(long i, const char *text);
  long getColumnWidthBytes(long i) const;
  long getColumnOffsetBytes(long i) const;
  void setColumnOffsetBytes(long i, long n);
  long calcBytesPerRow() const;
  long getBytesPerRow() const { return m_bytes_per_row; }
  ColumnInfo *getColumnInfo(long i) const { return col(i); }
  // The ring size asked for; it takes effect at the next init (until then
  // the ring keeps the rows it was laid out with, getRingRows).
  void setNumRows(long n) {
    m_rows_set = n;
    if (!m_has_layout)
      m_num_rows = n;
    m_layout_dirty = true;
  }
  long getNumRows() const { return m_rows_set; }
  long getRingRows() const { return m_num_rows; }
  void initData();
  // True when the block is laid out as the buffer is configured now: it was
  // laid out by an init, and no column, type, text width or ring size has
  // changed since.  Cells are reached only then; a change takes effect at
  // the next init.
  bool isLaidOut() const { return m_layout_dirty ? checkLayout() : m_layout_ok; }
  // The type of column i's cells, or -1 when the column has none to reach
  // (no such column, or the buffer is not laid out as configured).
  long cellType(long i) const { return (i >= 0 && i < m_num_columns && isLaidOut()) ? m_columns[i]->type : -1L; }
  bool hasLayout() const { return m_has_layout; }
  // Why the cells cannot be reached (the buffer not laid out, or changed
  // since), for the error of a node that asks for rows of it.
  void layoutProblem(const char *side, char *text, long size) const;

  // Ring and counters.
  long getInputRowIndex(long row) const {
    if (m_num_rows < 1)
      return 0;
    if (m_ring_key_rows != m_input_rows_released || m_ring_key_n != m_num_rows) {
      // I mod N, worked out again only when I or N moved; I moved forward
      // by less than N (a release) is a step from the last one, no division.
      int64_t d = m_input_rows_released - m_ring_key_rows;
      if (m_ring_key_n == m_num_rows && m_ring_key_rows >= 0 && d > 0 && d < m_num_rows) {
        long b = m_ring_base + (long)d;
        m_ring_base = b >= m_num_rows ? b - m_num_rows : b;
      } else {
        m_ring_base = ringRow(m_input_rows_released);
      }
      m_ring_key_rows = m_input_rows_released;
      m_ring_key_n = m_num_rows;
    }
    if (row < 0 || row >= m_num_rows)
      return ringRow(row + m_input_rows_released);
    long r = m_ring_base + row;
    return r >= m_num_rows ? r - m_num_rows : r;
  }
  long getOutputRowIndex(int64_t position, long row) const { return ringRow(position + row); }
  int64_t getInputRowsReleased() const { return m_input_rows_released; }
  int64_t getOutputRowsReleased() const;
  int64_t getOutputLockedRows() const { return m_input_rows_released - getOutputRowsReleased(); }
  int64_t getInputLockedRows() const { return m_num_rows - getOutputLockedRows(); }
  int getEOF() const { return m_eof; }

  // Raw cells (ring row, column); no type or range checks.
  char *getDataPtr(long row, long column, long width = 0) const {
    (void)width;
    return m_data + (int64_t)row * m_bytes_per_row + m_columns[column]->offset;
  }
  double getRawDouble(long row, long column) const {
    double x;
    memcpy(&x, getDataPtr(row, column), 8);
    return x;
  }
  void setRawDouble(long row, long column, double x) { memcpy(getDataPtr(row, column), &x, 8); }
  long getRawLevelNum(long row, long column) const;
  void setRawLevelNum(long row, long column, long n);
  const char *getRawString(long row, long column) const;
  void setRawString(long row, long column, const char *text);
  int64_t getRawTimeDate(long row, long column) const;
  void setRawTimeDate(long row, long column, int64_t t);
  int64_t getRawBlobOffset(long row, long column) const;
  void setRawBlobOffset(long row, long column, int64_t v);
  int64_t getRawBlobLength(long row, long column) const;
  void setRawBlobLength(long row, long column, int64_t v);
  void getRawDoubleArray(long row, long column, long n, double *array) const;
  void getRawDoubleColumns(long row, const long *columns, long k, long n, double *const *arrays) const;
  void setRawDoubleArray(long row, long column, long n, const double *array);
  void setRawDoubleColumnNA(long row, long column, long n);
  void setRawFactorColumnNA(long row, long column, long n);
  void setRawStringColumnNA(long row, long column, long n);
  void setRawTimeDateColumnNA(long row, long column, long n);
  void setRawBlobColumnNA(long row, long column, long n);
  void byteSwapBufNumbers(int64_t row, long n);
  bool swapWordOffsets(std::vector<long> &offsets) const;
  void copySwappedRows(char *to, long r, long rows, const std::vector<long> &offsets, bool whole) const;
  void copyDoubleColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n);
  void copyDoubleColumns(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n,
                         long columns);
  long contiguousDoubleColumns(long wcol, const DQKBuf *src, long rcol, long most) const;
  void copyFactorColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n);
  void copyTimeDateColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n);
  void copyStringColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n);

  // Readers and writers.
  DQKBufReader *createBufReader(DQKProc *node);
  DQKBufWriter *createBufWriter(DQKProc *node);
  void deleteBufReader(DQKBufReader *reader);
  void deleteBufWriter(DQKBufWriter *writer);
  void unlinkBufReader(DQKBufReader *reader);
  void unlinkBufWriter(DQKBufWriter *writer);
  long getNumReaders() const { return (long)m_readers.size(); }
  long getNumWriters() const { return (long)m_writers.size(); }
  DQKBufReader *getBufReader(long i) const;
  DQKBufWriter *getBufWriter(long i) const;
  DQKProc *getBufReaderProc(long i) const;
  DQKProc *getBufWriterProc(long i) const;
  void initConnections();

  // The text cell rule: the text cut to the column's width (at a character
  // boundary), NUL-padded, truncations counted on the column.
  void storeStringCell(char *cell, long column, const char *text);

protected:
  ColumnInfo *col(long i) const { return (i >= 0 && i < m_num_columns) ? m_columns[i] : nullptr; }
  long ringRow(int64_t a) const {
    if (m_num_rows < 1)
      return 0;
    if ((uint64_t)a < (uint64_t)m_num_rows)   // already a ring row: no division
      return (long)a;
    int64_t r = a % m_num_rows;
    return (long)(r < 0 ? r + m_num_rows : r);
  }
  void fillNA(char *block, long rows);
  bool checkLayout() const;
  template <class F> void stepColumn(long row, long column, long n, F f) const;

  std::vector<ColumnInfo *> m_columns;
  long m_num_rows = 3000;          // the ring's rows as laid out
  long m_rows_set = 3000;          // the ring size asked for (setNumRows)
  long m_num_columns = 0;
  long m_laid_columns = 0;         // the columns the block was laid out with
  bool m_has_layout = false;       // an init laid the block out
  mutable bool m_layout_dirty = false;
  mutable bool m_layout_ok = false;
  char *m_data = nullptr;
  int64_t m_data_size = 0;
  long m_bytes_per_row = 0;
  int64_t m_input_rows_released = 0;
  int m_eof = 0;
  long m_default_max_auto_levels = 500;
  std::vector<DQKBufReader *> m_readers;
  std::vector<DQKBufWriter *> m_writers;
  // The writer's ring base I mod N, kept for the I and N it was computed for.
  mutable int64_t m_ring_key_rows = -1;
  mutable long m_ring_key_n = -1;
  mutable long m_ring_base = 0;
};

class DQK_API DQKBufReader : public DQKObj {
public:
  DQKBufReader(DQKBuf *buf, DQKProc *node) : m_buf(buf), m_proc(node) {}
  ~DQKBufReader() override;
  void init() override;
  virtual void setRequestRows(long n);
  virtual long getRequestRows() { return m_request_rows; }
  virtual long getRowsReady();
  virtual bool isReady();
  virtual double getDouble(long row, long column);
  virtual void getDoubleArray(long row, long column, long n, double *array);
  void getDoubleArrays(long row, const long *columns, long k, long n, double *const *arrays);
  virtual long getLevelNum(long row, long column);
  virtual const char *getString(long row, long column);
  virtual int64_t getTimeDate(long row, long column);
  virtual bool isBlobNA(long row, long column);
  virtual int64_t getBlobLength(long row, long column);
  virtual int64_t getBlobOffset(long row, long column);
  virtual int openBlob(long row, long column);
  virtual int openBlobData(int64_t offset, int64_t length);
  virtual long readBlobData(char *bytes, long n);
  virtual int seekBlobData(int64_t offset);
  virtual int64_t getBlobOffsetInData() { return 0; }
  virtual int closeBlob();
  virtual int closeBlobData();
  virtual bool isBlobOpen() { return false; }
  virtual void releaseRows(long n);
  virtual void releaseAll() { m_position = -1; }
  virtual int getEOF();
  virtual int64_t getTotalNumRows();
  virtual int64_t getChunkPosition();
  virtual void setChunkPosition(int64_t p);
  virtual bool isMultiPass() { return false; }
  virtual bool isRandomAccess() { return false; }

  DQKBuf *getBuf() const { return m_buf; }
  DQKProc *getProc() const { return m_proc; }
  void setProc(DQKProc *node) { m_proc = node; }
  long getBufferRowNum(long row) const {
    if (m_position < 0)
      return 0;
    long n = m_buf->getRingRows();
    if (n < 1)
      return 0;
    if (m_base_key_position != m_position || m_base_key_n != n) {
      // position mod N, worked out again only when either moved; a step
      // forward of less than N (a release) goes on from the last one.
      int64_t d = m_position - m_base_key_position;
      if (m_base_key_n == n && m_base_key_position >= 0 && d > 0 && d < n) {
        long b = m_base + (long)d;
        m_base = b >= n ? b - n : b;
      } else {
        m_base = m_buf->getOutputRowIndex(m_position, 0);
      }
      m_base_key_position = m_position;
      m_base_key_n = n;
    }
    if (row < 0 || row >= n)
      return m_buf->getOutputRowIndex(m_position, row);
    long r = m_base + row;
    return r >= n ? r - n : r;
  }

protected:
  void nodeError(const char *text, long value);
  void layoutError();

  DQKBuf *m_buf;
  DQKProc *m_proc;
  int64_t m_request_rows = 0;
  int64_t m_position = 0;
  mutable int64_t m_base_key_position = -1;
  mutable long m_base_key_n = -1;
  mutable long m_base = 0;
};

class DQK_API DQKBufWriter : public DQKObj {
public:
  DQKBufWriter(DQKBuf *buf, DQKProc *node) : m_buf(buf), m_proc(node) {}
  ~DQKBufWriter() override;
  void init() override;
  virtual void setRequestRows(long n);
  virtual long getRequestRows() { return m_request_rows; }
  virtual long getRowsReady();
  virtual bool isReady();
  virtual void setDouble(long row, long column, double x);
  virtual void setDoubleArray(long row, long column, long n, const double *values);
  virtual void setLevelNum(long row, long column, long n);
  virtual void setString(long row, long column, const char *text);
  virtual void setTimeDate(long row, long column, int64_t t);
  virtual void setBlobNA(long row, long column);
  virtual void setBlobOffset(long row, long column, int64_t offset);
  virtual void setBlobLength(long row, long column, int64_t length);
  virtual void setBlobFileOffset(int64_t offset);
  virtual int64_t getBlobFileOffset();
  virtual int openBlob(long row, long column);
  virtual int openBlobData();
  virtual long writeBlobData(const char *bytes, long n);
  virtual int closeBlob();
  virtual int closeBlobData(int64_t *offset, int64_t *length);
  virtual bool isBlobOpen() { return false; }
  virtual void releaseRows(long n);
  virtual void setEOF();
  virtual int64_t getChunkPosition();
  virtual void setConvertDouble(long row, long column, double x);
  virtual void setConvertFactor(long row, long column, const char *name);
  virtual void setConvertString(long row, long column, const char *text);
  virtual void copyBufData(DQKBufReader *reader, long rrow, long rcol, long wrow, long wcol, long rows, long columns);
  virtual int copyBlob(DQKBufReader *reader, long rrow, long rcol, long wrow, long wcol);
  virtual int copyBlobData(DQKBufReader *reader, int64_t offset, int64_t length, int64_t *newOffset, int64_t *newLength);
  virtual void setRectNA(long row, long column, long rows, long columns);
  virtual void setColumnNA(long column);

  DQKBuf *getBuf() const { return m_buf; }
  DQKProc *getProc() const { return m_proc; }
  void setProc(DQKProc *node) { m_proc = node; }
  long getBufferRowNum(long row) const { return m_buf->getInputRowIndex(row); }

protected:
  void nodeError(const char *text, long value);
  void nodeError(const char *text);

  DQKBuf *m_buf;
  DQKProc *m_proc;
  int64_t m_request_rows = 0;
  int64_t m_open_blob_row = -1;
  int64_t m_open_blob_column = -1;
};

class DQK_API DQKMemoryBufReader : public DQKBufReader {
public:
  using DQKBufReader::DQKBufReader;
  ~DQKMemoryBufReader() override;
};

class DQK_API DQKMemoryBufWriter : public DQKBufWriter {
public:
  using DQKBufWriter::DQKBufWriter;
  ~DQKMemoryBufWriter() override;
};

class DQK_API DQKMemoryBuf : public DQKBuf {
public:
  DQKMemoryBuf();
  ~DQKMemoryBuf() override;
  bool isDQKMemoryBuf() override { return true; }
  DQKMemoryBuf *getDQKMemoryBuf() override { return this; }
  DQKBufWriter *newBufWriter(DQKProc *node) override;
  DQKBufReader *newBufReader(DQKProc *node) override;
};

DQK_FACTORY(DQKMemoryBuf);
