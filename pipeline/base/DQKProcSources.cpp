// The source and sink nodes: the null reader writes numbered rows, the
// null writer reads and discards, and the random reader writes values of
// the Super-Duper generator (a congruential and a shift-register word,
// modulo 2^32) with level and text names chosen from them.
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "DQKProcBuiltin.h"

namespace {

const char *const kLevelNames[] = {"lev1", "lev2", "lev3", "lev4", "lev5"};
const char *const kTextNames[] = {"string-one", "string-two", "string-three", "string-four", "string-five"};

// Whether every column of the buffer holds doubles (and it has columns and
// rows); their byte offsets in a row then go to *offsets.
bool allDoubleColumns(DQKBuf *buf, std::vector<long> *offsets) {
  long nc = buf->getNumColumns();
  if (nc < 1 || buf->getRingRows() < 1)
    return false;
  offsets->resize(nc);
  for (long c = 0; c < nc; c++) {
    if (buf->getColumnType(c) != DQKBuf::DOUBLE)
      return false;
    (*offsets)[c] = buf->getColumnOffsetBytes(c);
  }
  return true;
}

}  // namespace

DQKProcNullReader::DQKProcNullReader() = default;
DQKProcNullReader::~DQKProcNullReader() = default;

void DQKProcNullReader::init() {
  DQKProc::init();
  checkBufs(0, 1);
}

void DQKProcNullReader::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  int64_t done = getRowsDone();
  if (done + n > m_total_rows)
    n = (long)(m_total_rows - done);
  if (n < 0)
    n = 0;
  DQKBufWriter *w = getOutputBufWriter(0);
  if (m_access_buf && w && n > 0 && allDoubleColumns(w->getBuf(), &m_offsets)) {
    // Every column a double: the cells written a row at a time, in the
    // ring's own order, each with the value the column-wise fill gives.
    DQKBuf *buf = w->getBuf();
    const long nc = buf->getNumColumns();
    const long *off = m_offsets.data();
    bool packed = buf->getBytesPerRow() == 8 * nc && done + n + nc < (int64_t)1 << 53;
    for (long c = 0; packed && c < nc; c++)
      packed = off[c] == 8 * c;
    if (packed) {
      // The row a flat array of doubles and every number below 2^53, so
      // (double)(row + c) is (double)row + c exactly: one add a cell, over
      // the runs of consecutive ring rows.
      m_scratch.resize(nc);
      for (long c = 0; c < nc; c++)
        m_scratch[c] = (double)c;
      const double *cd = m_scratch.data();
      for (long r = 0; r < n;) {
        const long first = w->getBufferRowNum(r);
        long run = std::min(n - r, buf->getRingRows() - first);
        double *cell = reinterpret_cast<double *>(buf->getDataPtr(first, 0) - off[0]);
        for (long k = 0; k < run; k++, cell += nc) {
          const double b = (double)(done + r + k);
          long c = 0;
#if defined(__SSE2__)
          // Two cells an add, the same add of each: the row's short loop
          // then takes half the steps.
          const __m128d bb = _mm_set1_pd(b);
          for (; c + 2 <= nc; c += 2)
            _mm_storeu_pd(cell + c, _mm_add_pd(bb, _mm_loadu_pd(cd + c)));
#endif
          for (; c < nc; c++)
            cell[c] = b + cd[c];
        }
        r += run;
      }
    } else {
      for (long r = 0; r < n; r++) {
        char *row = buf->getDataPtr(w->getBufferRowNum(r), 0) - off[0];
        for (long c = 0; c < nc; c++) {
          double x = (double)(done + r + c);
          memcpy(row + off[c], &x, 8);
        }
      }
    }
  } else if (m_access_buf && w && n > 0) {
    DQKBuf *buf = w->getBuf();
    long nc = buf->getNumColumns();
    m_scratch.resize(n);
    for (long c = 0; c < nc; c++) {
      if (buf->getColumnType(c) == DQKBuf::DOUBLE) {   // a double column takes the numbers as they are
        for (long r = 0; r < n; r++)
          m_scratch[r] = (double)(done + r + c);
        w->setDoubleArray(0, c, n, m_scratch.data());
      } else {
        for (long r = 0; r < n; r++)
          w->setConvertDouble(r, c, (double)(done + r + c));
      }
    }
  }
  executeReleaseRows(n);
  if (getRowsDone() >= m_total_rows) {
    setDone(1);
    if (w)
      w->setEOF();
  }
}

void DQKProcNullReader::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("access.buf"))
    setAccessBuf(info->getPropAsLogical() ? 1 : 0);
  else if (info->isPropName("total.rows"))
    setTotalRows(info->getPropAsINT64());
  else
    DQKProc::setProperty(info);
}

void DQKProcNullReader::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("access.buf"))
    info->setPropAsLogical(getAccessBuf());
  else if (info->isPropName("total.rows"))
    info->setPropAsINT64(getTotalRows());
  else
    DQKProc::getProperty(info);
}

DQKProcNullWriter::DQKProcNullWriter() = default;
DQKProcNullWriter::~DQKProcNullWriter() = default;

void DQKProcNullWriter::init() {
  DQKProc::init();
  checkBufs(1, 0);
}

void DQKProcNullWriter::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  DQKBufReader *r = getInputBufReader(0);
  if (m_access_buf && n > 0 && r && allDoubleColumns(r->getBuf(), &m_offsets)) {
    // Every column a double: each row's cells read in the ring's order.
    DQKBuf *buf = r->getBuf();
    const long nc = buf->getNumColumns();
    const long *off = m_offsets.data();
    m_scratch.resize(nc);
    for (long k = 0; k < n; k++) {
      const char *row = buf->getDataPtr(r->getBufferRowNum(k), 0) - off[0];
      for (long c = 0; c < nc; c++)
        memcpy(&m_scratch[c], row + off[c], 8);   // read and dropped
    }
  } else if (m_access_buf && n > 0 && r) {
    long nc = r->getBuf()->getNumColumns();
    m_scratch.resize(n);
    for (long c = 0; c < nc; c++)
      r->getDoubleArray(0, c, n, m_scratch.data());   // read and dropped
  }
  executeReleaseRows(n);
}

void DQKProcNullWriter::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("access.buf"))
    setAccessBuf(info->getPropAsLogical() ? 1 : 0);
  else
    DQKProc::setProperty(info);
}

void DQKProcNullWriter::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("access.buf"))
    info->setPropAsLogical(getAccessBuf());
  else
    DQKProc::getProperty(info);
}

DQKProcRandomReader::DQKProcRandomReader() { reseed(); }
DQKProcRandomReader::~DQKProcRandomReader() = default;

// Congruential word 69069^(seed * 2^20) * 1803752341, shift-register word
// 0xDC5E45A0 (all modulo 2^32).
void DQKProcRandomReader::reseed() {
  uint32_t p = 1, b = 69069;
  for (unsigned long e = (unsigned long)m_seed; e; e >>= 1) {
    if (e & 1)
      p *= b;
    b *= b;
  }
  for (int k = 0; k < 20; k++)
    p *= p;
  m_congruential = p * 1803752341u;
  m_shift_register = 0xDC5E45A0u;
}

double DQKProcRandomReader::nextUniform() {
  for (;;) {
    m_congruential *= 69069u;
    uint32_t w = m_shift_register;
    w ^= w >> 15;
    w ^= w << 17;
    m_shift_register = w;
    uint32_t r = (w ^ m_congruential) >> 1;
    if (r != 0)
      return r * (1.0 / 2147483648.0);
  }
}

void DQKProcRandomReader::init() {
  DQKProc::init();
  reseed();
  checkBufs(0, 1);
}

void DQKProcRandomReader::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  int64_t done = getRowsDone();
  if (done + n > m_total_rows)
    n = (long)(m_total_rows - done);
  if (n < 0)
    n = 0;
  DQKBufWriter *w = getOutputBufWriter(0);
  if (w) {
    DQKBuf *buf = w->getBuf();
    long nc = buf->getNumColumns();
    for (long r = 0; r < n; r++)
      for (long c = 0; c < nc; c++) {
        double u = nextUniform();
        int k = (int)(u / 0.2);
        if (k < 0 || k > 4)
          k = 0;
        if (buf->columnTypeIsFactor(c))
          w->setConvertFactor(r, c, kLevelNames[k]);
        else if (buf->columnTypeIsString(c))
          w->setConvertString(r, c, kTextNames[k]);
        else
          w->setConvertDouble(r, c, u);
      }
  }
  executeReleaseRows(n);
  if (getRowsDone() >= m_total_rows) {
    setDone(1);
    if (w)
      w->setEOF();
  }
}

void DQKProcRandomReader::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("seed"))
    setSeed(info->getPropAsINT32());
  else if (info->isPropName("total.rows"))
    setTotalRows(info->getPropAsINT64());
  else
    DQKProc::setProperty(info);
}

void DQKProcRandomReader::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("seed"))
    info->setPropAsINT32(getSeed());
  else if (info->isPropName("total.rows"))
    info->setPropAsINT64(getTotalRows());
  else
    DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcNullReader) { *out = new DQKProcNullReader(); }
DQK_FACTORY(DQKProcNullWriter) { *out = new DQKProcNullWriter(); }
DQK_FACTORY(DQKProcRandomReader) { *out = new DQKProcRandomReader(); }
