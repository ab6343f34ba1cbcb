// DQKBackingFileBuf: a chunk buffer whose rows also go to a row file and
// whose blob bytes go to a blob file.  With a writer attached it is a ring
// buffer that appends every released row to the row file (numbers
// big-endian) and streams blobs into framed records of the blob file; with
// no writer it serves one reader, which pages an existing row file through
// the ring in windows, moves to any row and reads blob records back.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKBuf.h"

class DQK_API DQKBackingFileBuf : public DQKBuf {
public:
  DQKBackingFileBuf();
  ~DQKBackingFileBuf() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  bool isDQKBackingFileBuf() override { return true; }
  DQKBackingFileBuf *getDQKBackingFileBuf() override { return this; }
  bool isMultiPass() override { return true; }
  bool isRandomAccess() override { return true; }
  int64_t getTotalNumRows() override;
  void releaseInputRows(long n) override;
  void setEOF(int flag) override;
  DQKBufWriter *newBufWriter(DQKProc *node) override;
  DQKBufReader *newBufReader(DQKProc *node) override;

  void setBackingFileName(const char *name);
  const char *getBackingFileName() const { return m_file_name; }
  void setBackingFileTotalRows(int64_t n) { m_total_rows = n; }
  int64_t getBackingFileTotalRows() const { return m_total_rows; }
  long getBackingFileRowBytes() const { return getBytesPerRow(); }
  long getBackingFileColumnOffsetBytes(long i) const { return getColumnOffsetBytes(i); }
  long getBackingFileColumnWidthBytes(long i) const { return getColumnWidthBytes(i); }
  void setBlobFileName(const char *name);
  const char *getBlobFileName() const { return m_blob_name; }
  int getBackingFileHandle() const { return m_fd; }
  int getBlobFileHandle() const { return m_blob_fd; }
  void closeBackingFile();
  void closeBlobFile();
  bool isWriting() const { return m_writing != 0; }

  // Blob records: written in write mode, read back in read mode.  Bytes
  // written while no record is open are a whole record of their own.
  int openWriteBlobData();
  long writeBlobData(const char *bytes, long n);
  int closeWriteBlobData(int64_t *offset, int64_t *length);
  int openReadBlobData(int64_t offset, int64_t length);
  long readBlobData(char *bytes, long n);
  int seekBlobData(int64_t position);
  int64_t getBlobOffsetInData() const { return m_blob_position; }
  int closeReadBlobData();
  bool isBlobOpen() const { return m_blob_offset >= 0 && m_blob_length >= 0 && m_blob_position >= 0; }
  int64_t getBlobRecordOffset() const { return m_blob_offset; }
  void setBlobRecordOffset(int64_t offset) { m_blob_offset = offset; }

  // Moves ring rows to and from the row file; the reader's window loads
  // come through readRows.  Both answer false after adding their errors.
  bool readRows(int64_t first, long count);
  bool checkTextCells(int64_t first, long count);

private:
  bool writePiece(long ringRow, long rows, int64_t position, long total, const char *which);
  void reserveAhead(int64_t end);
  bool readPiece(long ringRow, long rows, int64_t position, long total, const char *which);
  long writeWholeRecord(const char *bytes, long n);
  void closeWritten(int &fd, const char *name);

  static constexpr long kStageBytes = 128 * 1024;   // the writer's staging block
  // The row file's blocks are reserved this far ahead of the rows written
  // (the file's size stays that of its rows); the reserve past the end is
  // given back when the file is closed.
  static constexpr int64_t kReserveBytes = 64 << 20;
  int64_t m_file_bytes = 0;                          // bytes written to the row file
  int64_t m_reserved_end = 0;                        // blocks reserved up to here
  bool m_reserve = false;                            // reserving still works
  std::vector<char> m_stage;
  std::vector<long> m_swap_offsets;                  // the row's number words (swapWordOffsets)
  bool m_swap_whole = false;
  char *m_file_name = nullptr;
  int64_t m_total_rows = 0;
  int m_fd = -1;
  int m_writing = 0;
  char *m_blob_name = nullptr;
  int m_blob_fd = -1;
  int64_t m_blob_offset = 0;
  int64_t m_blob_length = -1;
  int64_t m_blob_position = -1;
};

class DQK_API DQKBackingFileBufWriter : public DQKBufWriter {
public:
  using DQKBufWriter::DQKBufWriter;
  ~DQKBackingFileBufWriter() override;
  void setBlobFileOffset(int64_t offset) override;
  int64_t getBlobFileOffset() override;
  int openBlobData() override;
  long writeBlobData(const char *bytes, long n) override;
  int closeBlobData(int64_t *offset, int64_t *length) override;
  bool isBlobOpen() override;

private:
  DQKBackingFileBuf *fileBuf() const { return m_buf->getDQKBackingFileBuf(); }
};

class DQK_API DQKBackingFileBufReader : public DQKBufReader {
public:
  using DQKBufReader::DQKBufReader;
  ~DQKBackingFileBufReader() override;
  void init() override;
  void setRequestRows(long n) override;
  long getRowsReady() override;
  int openBlobData(int64_t offset, int64_t length) override;
  long readBlobData(char *bytes, long n) override;
  int seekBlobData(int64_t offset) override;
  int64_t getBlobOffsetInData() override;
  int closeBlobData() override;
  bool isBlobOpen() override;
  void releaseRows(long n) override;
  void releaseAll() override;
  int getEOF() override;
  int64_t getTotalNumRows() override;
  void setChunkPosition(int64_t p) override;
  bool isMultiPass() override { return !isWritingCache(); }
  bool isRandomAccess() override { return !isWritingCache(); }

  bool isWritingCache() const;
  int64_t getWindowStart() const { return m_window_start; }
  int64_t getWindowRows() const { return m_window_rows; }

private:
  DQKBackingFileBuf *fileBuf() const { return m_buf->getDQKBackingFileBuf(); }
  void positionError(const char *text, double value);
  bool nodeHasError() const;

  int64_t m_window_start = 0;
  int64_t m_window_rows = 0;
};

DQK_FACTORY(DQKBackingFileBuf);
