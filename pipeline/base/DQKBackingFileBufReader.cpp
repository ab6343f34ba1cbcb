// DQKBackingFileBufReader: over a buffer in write mode, the plain reader of
// the ring; over a buffer in read mode, the only reader, which keeps a
// window of consecutive file rows in the ring (file row a in ring row
// a mod N), reloads only the rows it does not hold when the position or
// the request moves, and reads blob records back.
#include <unistd.h>

#include "DQKBackingFileBuf.h"
#include "DQKProc.h"

DQKBackingFileBufReader::~DQKBackingFileBufReader() = default;

bool DQKBackingFileBufReader::isWritingCache() const {
  DQKBackingFileBuf *b = fileBuf();
  return b && b->isWriting();
}

void DQKBackingFileBufReader::positionError(const char *text, double value) {
  if (m_proc)
    m_proc->setError(text, value);
  else
    setError(text, value);
}

bool DQKBackingFileBufReader::nodeHasError() const { return m_proc ? m_proc->hasError() : hasError(); }

void DQKBackingFileBufReader::init() {
  DQKBufReader::init();
  m_window_start = 0;
  m_window_rows = 0;
}

void DQKBackingFileBufReader::setRequestRows(long n) {
  DQKBufReader::setRequestRows(n);
  if (!isWritingCache())
    setChunkPosition(getChunkPosition());
}

long DQKBackingFileBufReader::getRowsReady() {
  if (isWritingCache())
    return DQKBufReader::getRowsReady();
  int64_t end = m_window_start + m_window_rows;
  if (m_position >= 0 && m_position >= m_window_start && m_position < end)
    return (long)(end - m_position);
  return 0;
}

void DQKBackingFileBufReader::releaseRows(long n) {
  long ready = getRowsReady();
  if (n < 0)
    nodeError("DQKBackingFileBufReader::releaseRows can't release negative rows", n);
  else if (n > ready)
    nodeError("DQKBackingFileBufReader::releaseRows can't release more rows than are ready", n);
  else if (m_position >= 0)
    setChunkPosition(getChunkPosition() + n);
}

void DQKBackingFileBufReader::releaseAll() {
  m_position = -1;
  if (!isWritingCache()) {
    fileBuf()->closeBackingFile();
    fileBuf()->closeBlobFile();
  }
}

int DQKBackingFileBufReader::getEOF() {
  if (isWritingCache())
    return m_buf->getEOF();
  return getChunkPosition() + getRowsReady() >= getTotalNumRows();
}

int64_t DQKBackingFileBufReader::getTotalNumRows() {
  if (isWritingCache())
    return DQKBufReader::getTotalNumRows();
  return fileBuf()->getBackingFileTotalRows();
}

void DQKBackingFileBufReader::setChunkPosition(int64_t p) {
  if (m_position < 0)
    return;                                          // reading has ended (releaseAll)
  if (isWritingCache()) {
    DQKBufReader::setChunkPosition(p);
    return;
  }
  if (p < 0) {
    positionError("DQKBackingFileBufReader::setChunkPosition can't set position", (double)p);
    return;
  }
  m_position = p;
  int64_t q = m_request_rows;
  if (nodeHasError() || q < 1)
    return;
  DQKBackingFileBuf *b = fileBuf();
  if (b->getBackingFileHandle() < 0) {
    if (m_proc)
      m_proc->setError("DQKBackingFileBufReader::setChunkPosition: file closed!");
    else
      setError("DQKBackingFileBufReader::setChunkPosition: file closed!");
    return;
  }
  const int64_t N = b->getRingRows(), R = b->getBytesPerRow(), T = getTotalNumRows();
  const int64_t S = m_window_start, E = S + m_window_rows;
  if (p >= S && (p + q <= E || E >= T))
    return;                                          // held already, or nothing more exists
  int64_t s = p, c = N, w = N;
  if (p >= S && p < E) {                             // forward, overlapping: keep p .. E-1
    s = E;
    c = N - (E - p);
  } else if (p < S && p + N > S && p + q <= E) {     // a short step back
    s = p;
    c = S - p;
    w = E - p < N ? E - p : N;
  }
  if (s + c > T)
    c = T - s > 0 ? T - s : 0;
  if (p + w > T)
    w = T - p > 0 ? T - p : 0;
  m_window_start = p;
  m_window_rows = w;
  if (c == 0)
    return;
  if (lseek(b->getBackingFileHandle(), (off_t)(s * R), SEEK_SET) < 0) {
    positionError("DQKBackingFileBufReader::setChunkPosition error on seek", (double)(s * R));
    return;
  }
  b->readRows(s, (long)c);
}

int DQKBackingFileBufReader::openBlobData(int64_t offset, int64_t length) {
  return fileBuf()->openReadBlobData(offset, length);
}

long DQKBackingFileBufReader::readBlobData(char *bytes, long n) { return fileBuf()->readBlobData(bytes, n); }

int DQKBackingFileBufReader::seekBlobData(int64_t offset) { return fileBuf()->seekBlobData(offset); }

int64_t DQKBackingFileBufReader::getBlobOffsetInData() { return fileBuf()->getBlobOffsetInData(); }

int DQKBackingFileBufReader::closeBlobData() { return fileBuf()->closeReadBlobData(); }

bool DQKBackingFileBufReader::isBlobOpen() { return fileBuf()->isBlobOpen(); }
