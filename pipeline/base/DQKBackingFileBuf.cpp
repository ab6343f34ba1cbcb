// DQKBackingFileBuf: the row file (rows in absolute order, row a at a x R,
// numbers big-endian), the blob file (records "BLB" 0, own offset, data,
// length, "ELB" 0), the mode chosen at init, and the blob record
// operations.  The writer's blob operations reach the buffer's.
#include "DQKBackingFileBuf.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DQKProc.h"

namespace {

void putBig64(unsigned char *p, int64_t v) {
  uint64_t u = (uint64_t)v;
  for (int i = 7; i >= 0; i--) {
    p[i] = (unsigned char)(u & 0xFF);
    u >>= 8;
  }
}

int64_t getBig64(const unsigned char *p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; i++)
    u = (u << 8) | p[i];
  return (int64_t)u;
}

// Writes all n bytes unless the system refuses; answers the bytes written.
long writeAll(int fd, const char *p, long n) {
  long done = 0;
  while (done < n) {
    ssize_t k = ::write(fd, p + done, (size_t)(n - done));
    if (k < 0 && errno == EINTR)
      continue;
    if (k <= 0)
      break;
    done += (long)k;
  }
  return done;
}

// Reads up to n bytes, stopping at the end of the file; -1 on an error.
long readAll(int fd, char *p, long n) {
  long done = 0;
  while (done < n) {
    ssize_t k = ::read(fd, p + done, (size_t)(n - done));
    if (k < 0 && errno == EINTR)
      continue;
    if (k < 0)
      return done > 0 ? done : -1;
    if (k == 0)
      break;
    done += (long)k;
  }
  return done;
}

// Closes fd when open; answers 0, or the system error number of a close
// that failed (a file system that writes at the close, as network ones do,
// reports there that the rows did not all reach the disk).  The descriptor
// is gone either way: a close is never repeated.
int closeFd(int &fd) {
  int err = 0;
  if (fd >= 0 && ::close(fd) != 0)
    err = errno == EINTR ? 0 : errno;   // an interrupted close has still closed
  fd = -1;
  return err;
}

}  // namespace

DQKBackingFileBuf::DQKBackingFileBuf() = default;

DQKBackingFileBuf::~DQKBackingFileBuf() {
  closeBackingFile();
  setBackingFileName(nullptr);
  closeBlobFile();
  setBlobFileName(nullptr);
}

void DQKBackingFileBuf::setBackingFileName(const char *name) {
  releaseString(m_file_name);
  m_file_name = name ? copyString(name) : nullptr;
}

void DQKBackingFileBuf::setBlobFileName(const char *name) {
  releaseString(m_blob_name);
  m_blob_name = name ? copyString(name) : nullptr;
}

// A row file written here gives back the blocks reserved past its last
// row before it is closed (a truncation to its own size), so that the file
// holds only its rows' blocks.
void DQKBackingFileBuf::closeBackingFile() {
  if (m_fd >= 0 && m_reserved_end > m_file_bytes) {
    // A file system that refuses keeps the reserve until the file is
    // truncated or removed; the rows and the file's size are right either way.
    struct stat st;
    if (fstat(m_fd, &st) == 0) {
      int rc = ftruncate(m_fd, st.st_size);
      (void)rc;
    }
  }
  m_reserved_end = 0;
  m_file_bytes = 0;
  closeWritten(m_fd, m_file_name);
}

void DQKBackingFileBuf::closeBlobFile() { closeWritten(m_blob_fd, m_blob_name); }

// A file written here whose close fails may not hold what was written to
// it: that is the buffer's error, as a failed write is.
void DQKBackingFileBuf::closeWritten(int &fd, const char *name) {
  const bool written = fd >= 0 && m_writing;
  const int err = closeFd(fd);
  if (!err || !written)
    return;
  char msg[600];
  if (err == ENOSPC || err == EDQUOT) {
    snprintf(msg, sizeof msg, "output device full while writing to %s", name ? name : "");
    addError(msg);
    return;
  }
  snprintf(msg, sizeof msg, "DQKBackingFileBuf error writing to file %s", name ? name : "");
  addError(msg);
  snprintf(msg, sizeof msg, "  the file's close failed: %s, errno=%d", strerror(err), err);
  addError(msg);
}

void DQKBackingFileBuf::init() {
  // The files of a run that never reached its end are closed before the
  // messages are cleared: that run's rows are not this run's concern.
  closeBackingFile();
  closeBlobFile();
  DQKObj::init();
  m_writing = m_writers.empty() ? 0 : 1;
  if (m_writers.size() > 1) {
    setError("more than one writer");
    return;
  }
  if (!m_writing && m_readers.size() > 1) {
    setError("only one random access reader allowed");
    return;
  }
  if (!m_file_name) {
    setError("DQKBackingFileBuf: null file name");
    return;
  }
  if (m_rows_set < 1) {                              // the ring mapping needs a row
    setError("can't make buf with fewer than 1 row", m_rows_set);
    return;
  }
  int flags = m_writing ? (O_WRONLY | O_CREAT | O_TRUNC) : O_RDONLY;
  const char *failure = m_writing ? "can't open file for write" : "can't open file for read";
  m_fd = ::open(m_file_name, flags | O_CLOEXEC, 0600);
  if (m_fd < 0) {
    setError(failure, m_file_name);
    return;
  }
  m_file_bytes = 0;
  m_reserved_end = 0;
  m_reserve = m_writing != 0;
  if (m_blob_name) {
    m_blob_fd = ::open(m_blob_name, flags | O_CLOEXEC, 0600);
    if (m_blob_fd < 0)
      addMessage(failure, m_blob_name, 0);
    // Rows and blob records written through two descriptors of one file
    // would overwrite each other: one file (by any name) for both is refused.
    struct stat rs, bs;
    if (m_writing && m_blob_fd >= 0 && fstat(m_fd, &rs) == 0 && fstat(m_blob_fd, &bs) == 0 &&
        rs.st_dev == bs.st_dev && rs.st_ino == bs.st_ino && S_ISREG(rs.st_mode)) {
      closeBlobFile();
      closeBackingFile();
      setError("DQKBackingFileBuf: the blob file is the row file", m_blob_name);
      return;
    }
  }
  initData();
  if (hasError())
    return;
  m_swap_whole = swapWordOffsets(m_swap_offsets);
  initConnections();
  m_blob_offset = 0;
  m_blob_length = -1;
  m_blob_position = -1;
  m_input_rows_released = 0;
  m_eof = 0;
}

int64_t DQKBackingFileBuf::getTotalNumRows() {
  if (!m_writing)
    return m_total_rows;
  return m_eof ? m_input_rows_released : -1;
}

// Writes ring rows ringRow .. ringRow + rows - 1 (no wrap) to the row file
// with their numbers big-endian: each stretch of rows is copied, reversed,
// into a staging block that stays in cache and written from there, so the
// ring keeps host order and is read once.
bool DQKBackingFileBuf::writePiece(long ringRow, long rows, int64_t position, long total, const char *which) {
  long asked = rows * m_bytes_per_row;
  if (asked <= 0)
    return true;
  if (m_reserve && m_file_bytes + asked > m_reserved_end)
    reserveAhead(m_file_bytes + asked);
  errno = 0;
  const long step = std::max(1L, kStageBytes / m_bytes_per_row);
  if ((long)m_stage.size() < std::min(rows, step) * m_bytes_per_row)
    m_stage.resize((size_t)(std::min(rows, step) * m_bytes_per_row));
  long written = 0;
  for (long done = 0; done < rows;) {
    const long k = std::min(step, rows - done), bytes = k * m_bytes_per_row;
    copySwappedRows(m_stage.data(), ringRow + done, k, m_swap_offsets, m_swap_whole);
    const long w = writeAll(m_fd, m_stage.data(), bytes);
    written += w;
    m_file_bytes += w;
    if (w < bytes)
      break;
    done += k;
  }
  if (written == asked)
    return true;
  int err = errno;
  char msg[600];
  if (err == ENOSPC) {
    snprintf(msg, sizeof msg, "output device full while writing to %s", m_file_name);
    addError(msg);
    return false;
  }
  snprintf(msg, sizeof msg, "DQKBackingFileBuf error writing to file %s", m_file_name);
  addError(msg);
  snprintf(msg, sizeof msg, "  pos=%ld, %s chunk=%ld/%ld rows, nwritten=%ld/%ld bytes, errno=%d", (long)position,
           which, rows, total, written, asked, err);
  addError(msg);
  return false;
}

// Reserves the row file's blocks through `end` and a step beyond, without
// changing its size, so that the page cache's writes find their blocks
// allocated instead of reserving and allocating them block by block (and
// the file lies in long extents).  A file system that cannot reserve, or a
// full one, stops the reserving; the rows' own writes then go on as without
// it and report their own errors.  A reserve refused part way may keep the
// blocks it had (ext4 keeps them): every block past the file's end is given
// back at once, so that the disk's room stays for the rows and for the
// other files written beside them.
void DQKBackingFileBuf::reserveAhead(int64_t end) {
  const int64_t from = std::max(m_reserved_end, m_file_bytes);
  const int64_t to = (end / kReserveBytes + 1) * kReserveBytes;
  if (fallocate(m_fd, FALLOC_FL_KEEP_SIZE, (off_t)from, (off_t)(to - from)) != 0) {
    m_reserve = false;
    struct stat st;
    if (fstat(m_fd, &st) == 0 && ftruncate(m_fd, st.st_size) == 0) {
      m_reserved_end = 0;                            // nothing reserved past the end now
    } else {
      m_reserved_end = to;                           // given back at the close
    }
    return;
  }
  m_reserved_end = to;
}

void DQKBackingFileBuf::releaseInputRows(long n) {
  if (!m_writing) {
    m_input_rows_released += n;
    return;
  }
  if (m_fd < 0) {
    setError("DQKBackingFileBuf::releaseInputRows: file closed!");
    return;
  }
  if (n < 1)
    return;
  long s = ringRow(m_input_rows_released);
  long f = s + n > m_num_rows ? m_num_rows - s : n;
  bool ok = true;
  if (f >= 1 && m_num_columns > 0)
    ok = writePiece(s, f, m_input_rows_released, n, "first");
  if (ok && !hasError() && n - f >= 1 && m_num_columns > 0)
    writePiece(0, n - f, m_input_rows_released, n, "second");
  if (hasError())
    return;
  m_input_rows_released += n;
}

void DQKBackingFileBuf::setEOF(int flag) {
  m_eof = flag;
  if (m_writing && flag) {
    closeBackingFile();
    closeBlobFile();
    if (isBlobOpen())
      setError("DQKBackingFileBuf::setEOF - can't setEOF while blob still open");
  }
}

bool DQKBackingFileBuf::readPiece(long ringRow, long rows, int64_t position, long total, const char *which) {
  long asked = rows * m_bytes_per_row;
  errno = 0;
  long got = readAll(m_fd, m_data + (int64_t)ringRow * m_bytes_per_row, asked);
  if (got == asked)
    return true;
  int err = errno;
  char msg[600];
  snprintf(msg, sizeof msg, "DQKBackingFileBuf error reading file %s", m_file_name);
  addError(msg);
  snprintf(msg, sizeof msg, "  pos=%ld, %s chunk=%ld/%ld rows, nread=%ld/%ld bytes, errno=%d", (long)position, which,
           rows, total, got < 0 ? 0 : got, asked, err);
  addError(msg);
  return false;
}

// Reads `count` file rows from absolute row `first` into their ring rows
// (row a in ring row a mod N) and turns their numbers to host order.  The
// file already stands at first x R.
bool DQKBackingFileBuf::readRows(int64_t first, long count) {
  long k = ringRow(first);
  long f = k + count > m_num_rows ? m_num_rows - k : count;
  if (m_bytes_per_row > 0 && f > 0 && !readPiece(k, f, first, count, "first"))
    return false;
  if (m_bytes_per_row > 0 && count - f > 0 && !readPiece(0, count - f, first, count, "second"))
    return false;
  byteSwapBufNumbers(first, count);
  return checkTextCells(first, count);
}

// A text cell read from the row file ends in NUL when the file holds rows
// of this buffer's layout; one that does not (a damaged file, or columns
// configured unlike the ones that wrote it) is cut at its last byte, so
// that no text runs on past its cell, and the buffer takes an error.
bool DQKBackingFileBuf::checkTextCells(int64_t first, long count) {
  int64_t bad = -1;
  long badColumn = -1;
  for (long c = 0; c < m_num_columns; c++) {
    if (m_columns[c]->type != STRING)
      continue;
    const long w = getColumnWidthBytes(c);
    long r = ringRow(first);
    for (long k = 0; k < count; k++) {
      char *last = getDataPtr(r, c) + w - 1;
      if (*last) {
        *last = 0;
        if (bad < 0 || first + k < bad)
          bad = first + k, badColumn = c;
      }
      if (++r == m_num_rows)
        r = 0;
    }
  }
  if (bad < 0)
    return true;
  char msg[700];
  snprintf(msg, sizeof msg,
           "DQKBackingFileBuf: file %.400s does not hold rows of this buffer's columns: the text of row %ld, "
           "column %ld does not end within its %ld bytes",
           m_file_name, (long)bad, badColumn, getColumnWidthBytes(badColumn));
  addError(msg);
  return false;
}

// Blob records, write side.

int DQKBackingFileBuf::openWriteBlobData() {
  if (isBlobOpen()) {
    setError("DQKBackingFileBuf::openWriteBlobData - blob already open");
    return 0;
  }
  m_blob_length = -1;
  m_blob_position = -1;
  if (!m_writing) {
    setError("DQKBackingFileBuf::openWriteBlobData - reading cache");
    return 0;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::openWriteBlobData - blob file not open");
    return 0;
  }
  if (m_blob_offset < 0) {
    setError("DQKBackingFileBuf::openWriteBlobData - bad blob offset", (double)m_blob_offset);
    return 0;
  }
  unsigned char header[12] = {'B', 'L', 'B', 0};
  putBig64(header + 4, m_blob_offset);
  if (writeAll(m_blob_fd, (const char *)header, 12) < 12) {
    setError("DQKBackingFileBuf::openWriteBlobData - error on writing header", (double)m_blob_offset);
    return 0;
  }
  m_blob_length = 0;
  m_blob_position = 0;
  return 1;
}

// Bytes written while no record is open (a Java transform's batch stream)
// become a record of their own at the next record offset, so that every
// byte of the blob file stays inside a record and a cell can point at it.
long DQKBackingFileBuf::writeBlobData(const char *bytes, long n) {
  if (!m_writing) {
    setError("DQKBackingFileBuf::writeBlobData - reading cache");
    return -1;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::writeBlobData - blob file not open");
    return -1;
  }
  if (!bytes) {
    setError("DQKBackingFileBuf::writeBlobData - NULL bytesPtr");
    return -1;
  }
  if (n < 0) {
    setError("DQKBackingFileBuf::writeBlobData - bad array length", n);
    return -1;
  }
  if (!isBlobOpen())
    return writeWholeRecord(bytes, n);
  if (n == 0)
    return 0;
  if (writeAll(m_blob_fd, bytes, n) < n) {
    setError("DQKBackingFileBuf::writeBlobData - error on write", n);
    return -1;
  }
  m_blob_position += n;
  return n;
}

// One record of n bytes at the record offset, which then moves past it;
// answers n, or -1 (and the error) when the file takes fewer bytes.
long DQKBackingFileBuf::writeWholeRecord(const char *bytes, long n) {
  if (m_blob_offset < 0) {
    setError("DQKBackingFileBuf::writeBlobData - bad blob offset", (double)m_blob_offset);
    return -1;
  }
  unsigned char header[12] = {'B', 'L', 'B', 0}, trailer[12];
  putBig64(header + 4, m_blob_offset);
  putBig64(trailer, n);
  memcpy(trailer + 8, "ELB", 4);
  if (writeAll(m_blob_fd, (const char *)header, 12) < 12 || writeAll(m_blob_fd, bytes, n) < n ||
      writeAll(m_blob_fd, (const char *)trailer, 12) < 12) {
    setError("DQKBackingFileBuf::writeBlobData - error on write", n);
    return -1;
  }
  m_blob_offset += n + 24;
  return n;
}

int DQKBackingFileBuf::closeWriteBlobData(int64_t *offset, int64_t *length) {
  if (!isBlobOpen()) {
    setError("DQKBackingFileBuf::closeWriteBlobData - blob not open");
    return -1;
  }
  if (!m_writing) {
    setError("DQKBackingFileBuf::closeWriteBlobData - reading cache");
    return -1;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::closeWriteBlobData - blob file not open");
    return -1;
  }
  m_blob_length = m_blob_position;
  unsigned char trailer[12];
  putBig64(trailer, m_blob_length);
  memcpy(trailer + 8, "ELB", 4);
  if (writeAll(m_blob_fd, (const char *)trailer, 12) < 12) {
    setError("DQKBackingFileBuf::closeWriteBlobData - error on writing trailer", (double)m_blob_offset);
    return 0;
  }
  if (offset)
    *offset = m_blob_offset;
  if (length)
    *length = m_blob_length;
  m_blob_offset += m_blob_length + 24;
  m_blob_length = -1;
  m_blob_position = -1;
  return 1;
}

// Blob records, read side.

int DQKBackingFileBuf::openReadBlobData(int64_t offset, int64_t length) {
  m_blob_offset = -1;
  m_blob_length = -1;
  m_blob_position = -1;
  if (m_writing) {
    setError("DQKBackingFileBuf::openReadBlobData - writing cache");
    return 0;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::openReadBlobData - blob file not open");
    return 0;
  }
  if (offset < 0) {
    setError("DQKBackingFileBuf::openReadBlobData - bad blob offset", (double)offset);
    return 0;
  }
  if (length < 0) {
    setError("DQKBackingFileBuf::openReadBlobData - bad blob length", (double)length);
    return 0;
  }
  if (lseek(m_blob_fd, (off_t)offset, SEEK_SET) < 0) {
    setError("DQKBackingFileBuf::openReadBlobData - error on seek", (double)offset);
    return 0;
  }
  unsigned char header[12];
  if (readAll(m_blob_fd, (char *)header, 12) < 12) {
    setError("DQKBackingFileBuf::openReadBlobData - error on reading header", (double)offset);
    return 0;
  }
  if (memcmp(header, "BLB", 4) != 0 || getBig64(header + 4) != offset) {
    setError("DQKBackingFileBuf::openReadBlobData - incorrect header data", (double)offset);
    return 0;
  }
  m_blob_offset = offset;
  m_blob_length = length;
  m_blob_position = 0;
  return 1;
}

long DQKBackingFileBuf::readBlobData(char *bytes, long n) {
  if (!isBlobOpen()) {
    setError("DQKBackingFileBuf::readBlobData - blob not open");
    return -1;
  }
  if (m_writing) {
    setError("DQKBackingFileBuf::readBlobData - writing cache");
    return -1;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::readBlobData - blob file not open");
    return -1;
  }
  if (!bytes) {
    setError("DQKBackingFileBuf::readBlobData - NULL bytesPtr");
    return -1;
  }
  if (n < 0) {
    setError("DQKBackingFileBuf::readBlobData - bad array length", n);
    return -1;
  }
  if (m_blob_position + n > m_blob_length)
    n = (long)(m_blob_length - m_blob_position);
  if (n < 1)
    return 0;
  long got = readAll(m_blob_fd, bytes, n);
  if (got == 0) {
    // The file ends inside the record (a truncated blob file): an error,
    // not the blob's end, which only its length gives.
    setError("DQKBackingFileBuf::openReadBlob - error on reading: the blob file ends inside the record at",
             (double)m_blob_offset);
    return -1;
  }
  if (got < 0) {
    setError("DQKBackingFileBuf::openReadBlob - error on reading", n);
    return -1;
  }
  m_blob_position += got;
  return got;
}

int DQKBackingFileBuf::seekBlobData(int64_t p) {
  if (!isBlobOpen()) {
    setError("DQKBackingFileBuf::seekBlobData - blob not open");
    return -1;
  }
  if (m_writing) {
    setError("DQKBackingFileBuf::seekBlobData - writing cache");
    return -1;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::seekBlobData - blob file not open");
    return -1;
  }
  if (p < 0 || p > m_blob_length) {
    setError("DQKBackingFileBuf::seekBlobData - bad offset", (double)p);
    return -1;
  }
  if (lseek(m_blob_fd, (off_t)(m_blob_offset + 12 + p), SEEK_SET) < 0) {
    setError("DQKBackingFileBuf::seekBlobData - error on seek", (double)p);
    return 0;
  }
  m_blob_position = p;
  return 1;
}

int DQKBackingFileBuf::closeReadBlobData() {
  if (!isBlobOpen()) {
    setError("DQKBackingFileBuf::closeReadBlobData - blob not open");
    return -1;
  }
  if (m_writing) {
    setError("DQKBackingFileBuf::closeReadBlobData - writing cache");
    return -1;
  }
  if (m_blob_fd < 0) {
    setError("DQKBackingFileBuf::closeReadBlobData - blob file not open");
    return -1;
  }
  if (seekBlobData(m_blob_length) != 1)
    return 0;
  unsigned char trailer[12];
  if (readAll(m_blob_fd, (char *)trailer, 12) < 12) {
    setError("DQKBackingFileBuf::closeReadBlobData - error on reading trailer", (double)m_blob_offset);
    return 0;
  }
  if (getBig64(trailer) != m_blob_length || memcmp(trailer + 8, "ELB", 4) != 0) {
    setError("DQKBackingFileBuf::closeReadBlobData - incorrect trailer data", (double)m_blob_offset);
    return 0;
  }
  m_blob_offset = -1;
  m_blob_length = -1;
  m_blob_position = -1;
  return 1;
}

void DQKBackingFileBuf::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("backing.file.name"))
    setBackingFileName(info->getPropAsString());
  else if (info->isPropName("backing.file.total.rows"))
    setBackingFileTotalRows(info->getPropAsINT64());
  else if (info->isPropName("close.backing.file"))
    closeBackingFile();
  else if (info->isPropName("blob.file.name"))
    setBlobFileName(info->getPropAsString());
  else if (info->isPropName("close.blob.file"))
    closeBlobFile();
  else
    DQKBuf::setProperty(info);
}

void DQKBackingFileBuf::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("backing.file.name"))
    info->setPropAsString(getBackingFileName());
  else if (info->isPropName("backing.file.total.rows"))
    info->setPropAsINT64(getBackingFileTotalRows());
  else if (info->isPropName("backing.file.row.bytes"))
    info->setPropAsINT32(getBackingFileRowBytes());
  else if (info->isPropName("backing.file.column.offset.bytes"))
    info->setPropAsINT32(getBackingFileColumnOffsetBytes(info->getPropAsINT32()));
  else if (info->isPropName("backing.file.column.width.bytes"))
    info->setPropAsINT32(getBackingFileColumnWidthBytes(info->getPropAsINT32()));
  else if (info->isPropName("blob.file.name"))
    info->setPropAsString(getBlobFileName());
  else
    DQKBuf::getProperty(info);
}

DQKBufWriter *DQKBackingFileBuf::newBufWriter(DQKProc *node) { return new DQKBackingFileBufWriter(this, node); }

DQKBufReader *DQKBackingFileBuf::newBufReader(DQKProc *node) { return new DQKBackingFileBufReader(this, node); }

// The writer: blob operations go to the buffer.

DQKBackingFileBufWriter::~DQKBackingFileBufWriter() = default;

void DQKBackingFileBufWriter::setBlobFileOffset(int64_t offset) { fileBuf()->setBlobRecordOffset(offset); }

int64_t DQKBackingFileBufWriter::getBlobFileOffset() { return fileBuf()->getBlobRecordOffset(); }

int DQKBackingFileBufWriter::openBlobData() { return fileBuf()->openWriteBlobData(); }

long DQKBackingFileBufWriter::writeBlobData(const char *bytes, long n) { return fileBuf()->writeBlobData(bytes, n); }

int DQKBackingFileBufWriter::closeBlobData(int64_t *offset, int64_t *length) {
  if (!offset || !length)
    return 0;
  return fileBuf()->closeWriteBlobData(offset, length);
}

bool DQKBackingFileBufWriter::isBlobOpen() { return fileBuf()->isBlobOpen(); }

DQK_FACTORY(DQKBackingFileBuf) { *out = new DQKBackingFileBuf(); }
