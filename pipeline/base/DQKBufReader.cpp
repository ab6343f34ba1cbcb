// DQKBufReader: one node's view of one input buffer, at its own absolute
// position: chunk requests, readiness, typed getters converting from the
// column's type, and releases.  Blob data are reachable only through the
// file-backed reader; here the blob operations refuse.
#include "DQKBuf.h"
#include "DQKProc.h"

DQKBufReader::~DQKBufReader() = default;

// Errors go to the attached node if there is one, otherwise to the reader itself.
// DQKBuf::unlinkBufReader clears the node, so m_proc may be null at any call.
void DQKBufReader::nodeError(const char *text, long value) {
  if (m_proc)
    m_proc->setError(text, value);
  else
    setError(text, value);
}

// DQKBuf::initConnections runs this on its readers. With a request of 0 rows, isReady answers true
// as soon as the buffer is laid out and free of errors.
void DQKBufReader::init() {
  m_request_rows = 0;
  m_position = 0;
}

// A refused request leaves the earlier m_request_rows in force. The node's own limit is tested
// only from 2 rows up: with a node whose getNumRows() is 0, a request of 1 passes and 2 is
// refused.
void DQKBufReader::setRequestRows(long n) {
  if (n > m_buf->getRingRows())
    nodeError("DQKBufReader::setRequestRows asked for more rows than DQKBuf::getNumRows()", n);
  else if (m_proc && n > m_proc->getNumRows() && n >= 2)
    nodeError("DQKBufReader::setRequestRows asked for more rows than DQKProc::getNumRows()", n);
  else
    m_request_rows = n;
}

long DQKBufReader::getRowsReady() {
  // A negative position marks a reader that holds no rows back: none are ready, releaseRows does
  // nothing, and getChunkPosition reports the buffer's input count, so
  // DQKBuf::getOutputRowsReleased is not lowered by it.
  if (m_position < 0)
    return 0;
  // With 1000 rows released by the writer and a position of 600, 400 are ready. A position set
  // ahead to 1500 gives 0, not -500.
  int64_t r = m_buf->getInputRowsReleased() - m_position;
  return r > 0 ? (long)r : 0;
}

// A buffer not laid out as configured (never initialised, or changed
// since its init) has no rows to give: the node is told why.
void DQKBufReader::layoutError() {
  char msg[500];
  m_buf->layoutProblem("input", msg, sizeof msg);
  if (m_proc)
    m_proc->setError(msg);
  else
    setError(msg);
}

bool DQKBufReader::isReady() {
  if (m_buf->hasError())
    return false;
  if (!m_buf->isLaidOut()) {
    layoutError();
    return false;
  }
  // At end of input even a short remainder counts as ready, or the last rows would never be taken:
  // with 250 rows left of a 1000-row request the answer is true. The caller must therefore ask
  // getRowsReady for the real number, which may be 0.
  if (getEOF())
    return true;
  return getRowsReady() >= m_request_rows;
}

double DQKBufReader::getDouble(long row, long column) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: return m_buf->getRawDouble(r, column);
  case DQKBuf::FACTOR: return DQKObj::convertLevelNumToDouble(m_buf->getRawLevelNum(r, column));
  case DQKBuf::STRING: return m_buf->convertStringToDouble(m_buf->getRawString(r, column));
  case DQKBuf::TIMEDATE: return DQKObj::convertTimeDateToDouble(m_buf->getRawTimeDate(r, column));
  default: return DQKObj::getDoubleNA();
  }
}

void DQKBufReader::getDoubleArray(long row, long column, long n, double *array) {
  if (n < 1)
    return;
  long t = m_buf->cellType(column);
  if (t == DQKBuf::DOUBLE) {
    m_buf->getRawDoubleArray(getBufferRowNum(row), column, n, array);
    return;
  }
  // Here the row number is mapped to the ring for each cell, while the bulk copy above maps the
  // first row and wraps by itself.
  for (long k = 0; k < n; k++) {
    if (t == DQKBuf::FACTOR)
      array[k] = DQKObj::convertLevelNumToDouble(getLevelNum(row + k, column));
    else if (t == DQKBuf::STRING)
      array[k] = m_buf->convertStringToDouble(getString(row + k, column));
    else
      array[k] = getDouble(row + k, column);
  }
}

// getDoubleArray of k columns at once: columns of doubles are read in one
// walk over the rows, others each by itself; the numbers are the same.
void DQKBufReader::getDoubleArrays(long row, const long *columns, long k, long n, double *const *arrays) {
  if (n < 1 || k < 1)
    return;
  bool doubles = true;
  // One column of another type sends all k columns to the loop below, where the double columns
  // still get their bulk copy from getDoubleArray.
  for (long j = 0; doubles && j < k; j++)
    doubles = m_buf->cellType(columns[j]) == DQKBuf::DOUBLE;
  if (doubles) {
    m_buf->getRawDoubleColumns(getBufferRowNum(row), columns, k, n, arrays);
    return;
  }
  for (long j = 0; j < k; j++)
    getDoubleArray(row, columns[j], n, arrays[j]);
}

long DQKBufReader::getLevelNum(long row, long column) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: return DQKObj::convertDoubleToLevelNum(m_buf->getRawDouble(r, column));
  case DQKBuf::FACTOR: return m_buf->getRawLevelNum(r, column);
  // Only the text is passed on, not the column, whereas getString turns a level into text through
  // that column's own mapping.
  case DQKBuf::STRING: return DQKObj::convertStringToLevelNum(m_buf->getRawString(r, column));
  case DQKBuf::TIMEDATE: return DQKObj::convertTimeDateToLevelNum(m_buf->getRawTimeDate(r, column));
  default: return DQKObj::getLevelNumNA();
  }
}

const char *DQKBufReader::getString(long row, long column) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: return m_buf->convertDoubleToString(m_buf->getRawDouble(r, column));
  case DQKBuf::FACTOR: {
    long v = m_buf->getRawLevelNum(r, column);
    return DQKObj::isLevelNumNA(v) ? DQKObj::getStringNA() : m_buf->mapLevelNumToString(column, v);
  }
  // This pointer leads straight into the ring cell, so the text lasts only until the row's slot is
  // written again. Copy it before releasing the row if it is needed longer.
  case DQKBuf::STRING: return m_buf->getRawString(r, column);
  case DQKBuf::TIMEDATE: return m_buf->convertTimeDateToString(m_buf->getRawTimeDate(r, column));
  default: return DQKObj::getStringNA();
  }
}

int64_t DQKBufReader::getTimeDate(long row, long column) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: return DQKObj::convertDoubleToTimeDate(m_buf->getRawDouble(r, column));
  case DQKBuf::FACTOR: return DQKObj::convertLevelNumToTimeDate(m_buf->getRawLevelNum(r, column));
  case DQKBuf::STRING: return m_buf->convertStringToTimeDate(m_buf->getRawString(r, column));
  case DQKBuf::TIMEDATE: return m_buf->getRawTimeDate(r, column);
  default: return DQKObj::getTimeDateNA();
  }
}

// Length -1 is what setRawBlobColumnNA stores, and also what getBlobLength answers for a column of
// another type, so both count as NA.
bool DQKBufReader::isBlobNA(long row, long column) { return getBlobLength(row, column) < 0; }

int64_t DQKBufReader::getBlobLength(long row, long column) {
  if (m_buf->cellType(column) != DQKBuf::BLOB)
    return -1;
  return m_buf->getRawBlobLength(getBufferRowNum(row), column);
}

int64_t DQKBufReader::getBlobOffset(long row, long column) {
  if (m_buf->cellType(column) != DQKBuf::BLOB)
    return -1;
  return m_buf->getRawBlobOffset(getBufferRowNum(row), column);
}

int DQKBufReader::openBlob(long row, long column) {
  if (!m_buf->columnTypeIsBlob(column)) {
    nodeError("DQKBackingFileBufReader::openBlob - not blob column", column);
    return 0;
  }
  // An NA blob is not stopped here: offset -1 and length -1 reach openBlobData.
  return openBlobData(getBlobOffset(row, column), getBlobLength(row, column));
}

int DQKBufReader::openBlobData(int64_t, int64_t) {
  if (m_proc)
    m_proc->setError("DQKBufReader::openBlobData can't access blob data");
  return 0;
}

// Refusal is -1 here, where the other blob operations return 0.
long DQKBufReader::readBlobData(char *, long) {
  if (m_proc)
    m_proc->setError("DQKBufReader::readBlobData can't access blob data");
  return -1;
}

int DQKBufReader::seekBlobData(int64_t) {
  if (m_proc)
    m_proc->setError("DQKBufReader::seekBlobData can't access blob data");
  return 0;
}

int DQKBufReader::closeBlob() { return closeBlobData(); }

int DQKBufReader::closeBlobData() {
  if (m_proc)
    m_proc->setError("DQKBufReader::closeBlobData can't access blob data");
  return 0;
}

// Moving the position on is what gives ring rows back, since getOutputRowsReleased takes the
// lowest position among the readers. With 400 rows ready, releasing 400 is accepted, while 401 is
// an error and leaves the position unchanged.
void DQKBufReader::releaseRows(long n) {
  if (m_position < 0)
    return;
  long ready = getRowsReady();
  if (n < 0)
    nodeError("DQKBufReader::releaseRows can't release negative rows", n);
  else if (n > ready)
    nodeError("DQKBufReader::releaseRows can't release more rows than are ready", n);
  else
    m_position += n;
}

int DQKBufReader::getEOF() { return m_buf->getEOF(); }

// The total counts from the start of the input, not from this reader's position, and is -1 until
// end of input.
int64_t DQKBufReader::getTotalNumRows() { return getEOF() ? m_buf->getInputRowsReleased() : -1; }

int64_t DQKBufReader::getChunkPosition() { return m_position >= 0 ? m_position : m_buf->getInputRowsReleased(); }

void DQKBufReader::setChunkPosition(int64_t p) {
  // Staying in place is allowed. A reader with a negative position is compared by the buffer's
  // input count: with 500 rows released it may be set to 500 but not to 499.
  if (getChunkPosition() > p) {
    if (m_proc)
      m_proc->setError("DQKBufReader::setChunkPosition attempted to set chunk position backwards to", (double)p);
    else
      setError("DQKBufReader::setChunkPosition attempted to set chunk position backwards to", (double)p);
  } else {
    // The position may pass the rows released so far; getRowsReady then stays at 0 until the
    // writer has gone beyond it.
    m_position = p;
  }
}
