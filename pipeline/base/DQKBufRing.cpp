// DQKBuf: the ring of rows with its counters, the raw cell operations and
// the bulk operations over one column (arrays, NA fills, byte swapping,
// copies between buffers), the reader and writer lists with the unlinking
// handshake with nodes, and DQKMemoryBuf with its factory.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DQKBuf.h"
#include "DQKPipeline.h"
#include "DQKProc.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Moves n doubles between a column run and an array, bytes unchanged (NA
// payloads included).  Runs are a chunk's worth, a few thousand bytes; the
// C library's copy of such a run takes from 90 to over 300 ns for 8000
// bytes depending on how source and destination lie relative to each
// other, and a loop of unaligned 32-byte moves from 77 to 115 ns: a store
// that crosses a cache line costs two.  So the stores are aligned: the
// first four doubles go by one unaligned move, the loop starts at the
// destination's next 32-byte boundary, and the last four doubles go by
// one more unaligned move (the overlapping stores write the same bytes),
// 78 ns at every placement.  The arrays never overlap; n >= 16.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void copyDoublesWide(double *to, const double *from, long n) {
  if (reinterpret_cast<uintptr_t>(to) % 8 != 0) {  // never for a column run or a double array
    memcpy(to, from, (size_t)n * 8);
    return;
  }
  _mm256_storeu_pd(to, _mm256_loadu_pd(from));
  long i = (long)((32 - reinterpret_cast<uintptr_t>(to) % 32) % 32) / 8;  // 0 to 3
  for (; i + 16 <= n; i += 16) {
    __m256d a = _mm256_loadu_pd(from + i), b = _mm256_loadu_pd(from + i + 4);
    __m256d c = _mm256_loadu_pd(from + i + 8), d = _mm256_loadu_pd(from + i + 12);
    _mm256_store_pd(to + i, a);
    _mm256_store_pd(to + i + 4, b);
    _mm256_store_pd(to + i + 8, c);
    _mm256_store_pd(to + i + 12, d);
  }
  for (; i + 4 <= n; i += 4)
    _mm256_store_pd(to + i, _mm256_loadu_pd(from + i));
  if (i < n)
    _mm256_storeu_pd(to + n - 4, _mm256_loadu_pd(from + n - 4));
}

// The same with 64-byte moves where the processor has them: a chunk's run
// of 1000 doubles (between a ring and a Java array, say) takes 33 to 47 ns
// where the 32-byte loop takes 47 to 66, whatever the placements.  n >= 32.
__attribute__((target("avx512f"))) void copyDoubles64(double *to, const double *from, long n) {
  if (reinterpret_cast<uintptr_t>(to) % 8 != 0) {
    memcpy(to, from, (size_t)n * 8);
    return;
  }
  _mm512_storeu_pd(to, _mm512_loadu_pd(from));
  long i = (long)((64 - reinterpret_cast<uintptr_t>(to) % 64) % 64) / 8;  // 0 to 7
  for (; i + 32 <= n; i += 32) {
    __m512d a = _mm512_loadu_pd(from + i), b = _mm512_loadu_pd(from + i + 8);
    __m512d c = _mm512_loadu_pd(from + i + 16), d = _mm512_loadu_pd(from + i + 24);
    _mm512_store_pd(to + i, a);
    _mm512_store_pd(to + i + 8, b);
    _mm512_store_pd(to + i + 16, c);
    _mm512_store_pd(to + i + 24, d);
  }
  for (; i + 8 <= n; i += 8)
    _mm512_store_pd(to + i, _mm512_loadu_pd(from + i));
  if (i < n)
    _mm512_storeu_pd(to + n - 8, _mm512_loadu_pd(from + n - 8));
}
#endif

void copyDoubles(double *to, const double *from, long n) {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2"), wider = __builtin_cpu_supports("avx512f");
  if (wider && n >= 32) {
    copyDoubles64(to, from, n);
    return;
  }
  if (wide && n >= 16) {
    copyDoublesWide(to, from, n);
    return;
  }
#endif
  memcpy(to, from, (size_t)n * 8);
}

}  // namespace

DQKBuf::~DQKBuf() {
  DQKPipeline::forgetBuf(this);
  delete[] m_data;
  m_data = nullptr;
  m_data_size = 0;
  setNumColumns(0);
  for (size_t i = 0; i < m_readers.size(); i++) {
    DQKBufReader *r = m_readers[i];
    m_readers[i] = nullptr;
    unlinkBufReader(r);
    delete r;
  }
  m_readers.clear();
  for (size_t i = 0; i < m_writers.size(); i++) {
    DQKBufWriter *w = m_writers[i];
    m_writers[i] = nullptr;
    unlinkBufWriter(w);
    delete w;
  }
  m_writers.clear();
}

int64_t DQKBuf::getOutputRowsReleased() const {
  int64_t o = m_input_rows_released;
  for (DQKBufReader *r : m_readers)
    if (r) {
      int64_t p = r->getChunkPosition();
      if (p < o)
        o = p;
    }
  return o;
}

void DQKBuf::releaseInputRows(long n) { m_input_rows_released += n; }

void DQKBuf::setEOF(int flag) { m_eof = flag; }

int64_t DQKBuf::getTotalNumRows() { return m_eof ? m_input_rows_released : -1; }

long DQKBuf::getMinRowsToAvoidDeadlock() {
  long w = 0, r = 0;
  for (DQKBufWriter *x : m_writers)
    if (x && x->getProc() && x->getProc()->getOutputNumRows() > w)
      w = x->getProc()->getOutputNumRows();
  for (DQKBufReader *x : m_readers)
    if (x && x->getProc() && x->getProc()->getNumRows() > r)
      r = x->getProc()->getNumRows();
  return w + r;
}

bool DQKBuf::isDeadlockPossible() { return getMinRowsToAvoidDeadlock() > getNumRows(); }

DQKBufWriter *DQKBuf::newBufWriter(DQKProc *) {
  setError("DQKBuf::newBufWriter called: shouldn't happen");
  return nullptr;
}

DQKBufReader *DQKBuf::newBufReader(DQKProc *) {
  setError("DQKBuf::newBufReader called: shouldn't happen");
  return nullptr;
}

long DQKBuf::getRawLevelNum(long row, long column) const {
  const unsigned char *p = (const unsigned char *)getDataPtr(row, column);
  long v = p[0] * 256 + p[1];
  return v <= kMaxLevelNum ? v : getLevelNumNA();
}

// A number no cell can hold is stored as the level NA and counted as an
// overflow of the column, never as its low 16 bits.
void DQKBuf::setRawLevelNum(long row, long column, long n) {
  unsigned char *p = (unsigned char *)getDataPtr(row, column);
  if (!isLevelNumNA(n) && n > kMaxLevelNum) {
    m_columns[column]->overflow_count++;
    n = -1;
  }
  if (isLevelNumNA(n)) {
    p[0] = p[1] = 0xFF;
  } else {
    p[0] = (unsigned char)(n >> 8);
    p[1] = (unsigned char)(n & 0xFF);
  }
}

const char *DQKBuf::getRawString(long row, long column) const { return getDataPtr(row, column); }

void DQKBuf::storeStringCell(char *cell, long column, const char *text) {
  ColumnInfo *c = m_columns[column];
  long w = (long)c->string_bytes;
  if (!text)
    text = getStringNA();
  size_t len = strlen(text);
  if ((long)len + 1 <= w) {
    memcpy(cell, text, len);
    memset(cell + len, 0, w - len);
    return;
  }
  // Keep w - 1 bytes, backed off to the start of a UTF-8 character that the
  // cut would split (at most three continuation bytes).
  long k = w - 1;
  for (int back = 0; back < 3 && k > 0 && ((unsigned char)text[k] & 0xC0) == 0x80; back++)
    k--;
  if (k > 0 && ((unsigned char)text[k] & 0xC0) == 0x80)
    k = w - 1;                                       // not UTF-8: cut where the width says
  memcpy(cell, text, k);
  memset(cell + k, 0, w - k);
  c->overflow_count++;
  if ((int64_t)len + 1 > c->overflow_string_bytes)
    c->overflow_string_bytes = (int64_t)len + 1;
  if (c->overflow_count == 1 && getErrorOnStringTruncation()) {
    char msg[600];
    snprintf(msg, sizeof msg, "string truncated in column %.500s", c->name ? c->name : "??");
    addError(msg);
  }
}

void DQKBuf::setRawString(long row, long column, const char *text) {
  storeStringCell(getDataPtr(row, column), column, text);
}

int64_t DQKBuf::getRawTimeDate(long row, long column) const {
  int64_t t;
  memcpy(&t, getDataPtr(row, column), 8);
  return t;
}

void DQKBuf::setRawTimeDate(long row, long column, int64_t t) { memcpy(getDataPtr(row, column), &t, 8); }

int64_t DQKBuf::getRawBlobOffset(long row, long column) const {
  int64_t v;
  memcpy(&v, getDataPtr(row, column), 8);
  return v;
}

void DQKBuf::setRawBlobOffset(long row, long column, int64_t v) { memcpy(getDataPtr(row, column), &v, 8); }

int64_t DQKBuf::getRawBlobLength(long row, long column) const {
  int64_t v;
  memcpy(&v, getDataPtr(row, column) + 8, 8);
  return v;
}

void DQKBuf::setRawBlobLength(long row, long column, int64_t v) { memcpy(getDataPtr(row, column) + 8, &v, 8); }

// Visits n cells of one column from ring row `row` on, wrapping after the
// last ring row; f receives each cell's address and its index k.
template <class F> void DQKBuf::stepColumn(long row, long column, long n, F f) const {
  if (n < 1 || m_num_rows < 1)
    return;
  char *first = m_data + m_columns[column]->offset;
  char *last = first + (int64_t)(m_num_rows - 1) * m_bytes_per_row;
  char *p = first + (int64_t)ringRow(row) * m_bytes_per_row;
  for (long k = 0; k < n; k++) {
    f(p, k);
    p = (p == last) ? first : p + m_bytes_per_row;
  }
}

void DQKBuf::getRawDoubleArray(long row, long column, long n, double *array) const {
  if (n < 1 || m_num_rows < 1)
    return;
  if (m_bytes_per_row == 8) {                        // one double column: runs are contiguous
    long r = ringRow(row), k = 0;
    while (k < n) {
      long run = std::min<long>(n - k, m_num_rows - r);
      copyDoubles(array + k, reinterpret_cast<const double *>(m_data + (int64_t)r * 8), run);
      k += run;
      r = 0;
    }
    return;
  }
  stepColumn(row, column, n, [&](char *p, long k) { memcpy(array + k, p, 8); });
}

// n cells of each of k double columns from ring row `row` on into their
// arrays, walking the rows once (each cache line of the ring read once,
// where k column walks would read it k times).
void DQKBuf::getRawDoubleColumns(long row, const long *columns, long k, long n, double *const *arrays) const {
  if (n < 1 || k < 1 || m_num_rows < 1)
    return;
  std::vector<long> off((size_t)k);
  for (long j = 0; j < k; j++)
    off[(size_t)j] = m_columns[columns[j]]->offset;
  long r = ringRow(row), i = 0;
  while (i < n) {
    const long run = std::min<long>(n - i, m_num_rows - r);
    const char *p = m_data + (int64_t)r * m_bytes_per_row;
    for (long e = i + run; i < e; i++, p += m_bytes_per_row)
      for (long j = 0; j < k; j++)
        memcpy(arrays[j] + i, p + off[(size_t)j], 8);
    r = 0;
  }
}

void DQKBuf::setRawDoubleArray(long row, long column, long n, const double *array) {
  if (n < 1 || m_num_rows < 1)
    return;
  if (m_bytes_per_row == 8) {
    long r = ringRow(row), k = 0;
    while (k < n) {
      long run = std::min<long>(n - k, m_num_rows - r);
      copyDoubles(reinterpret_cast<double *>(m_data + (int64_t)r * 8), array + k, run);
      k += run;
      r = 0;
    }
    return;
  }
  stepColumn(row, column, n, [&](char *p, long k) { memcpy(p, array + k, 8); });
}

void DQKBuf::setRawDoubleColumnNA(long row, long column, long n) {
  double na = getDoubleNA();
  stepColumn(row, column, n, [&](char *p, long) { memcpy(p, &na, 8); });
}

void DQKBuf::setRawFactorColumnNA(long row, long column, long n) {
  stepColumn(row, column, n, [&](char *p, long) { p[0] = p[1] = (char)0xFF; });
}

void DQKBuf::setRawStringColumnNA(long row, long column, long n) {
  stepColumn(row, column, n, [&](char *p, long) { storeStringCell(p, column, getStringNA()); });
}

void DQKBuf::setRawTimeDateColumnNA(long row, long column, long n) {
  int64_t na = getTimeDateNA();
  stepColumn(row, column, n, [&](char *p, long) { memcpy(p, &na, 8); });
}

void DQKBuf::setRawBlobColumnNA(long row, long column, long n) {
  int64_t m1 = -1;
  stepColumn(row, column, n, [&](char *p, long) {
    memcpy(p, &m1, 8);
    memcpy(p + 8, &m1, 8);
  });
}

// The offsets within a row of the eight-byte words that the row file
// holds big-endian: a double or time-date cell is one word, a blob cell
// two.  Answers whether the words fill the whole row, in which case a run
// of rows is one array of words.
bool DQKBuf::swapWordOffsets(std::vector<long> &offsets) const {
  offsets.clear();
  for (long c = 0; c < m_num_columns; c++) {
    long t = m_columns[c]->type;
    if (t != DOUBLE && t != TIMEDATE && t != BLOB)
      continue;
    offsets.push_back(m_columns[c]->offset);
    if (t == BLOB)
      offsets.push_back(m_columns[c]->offset + 8);
  }
  if ((long)offsets.size() * 8 != m_bytes_per_row)
    return false;
  std::vector<long> sorted(offsets);
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); i++)
    if (sorted[i] != (long)(8 * i))
      return false;
  return true;
}

namespace {

// Each of n eight-byte words of from reversed into to (to may be from),
// four words a step where the processor has 32-byte shuffles.
#if defined(__x86_64__)
__attribute__((target("avx2"))) long swapWordsWide(char *to, const char *from, long n) {
  const __m256i order = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,
                                         1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  long i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 8 * i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from + 8 * i + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 8 * i), _mm256_shuffle_epi8(a, order));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to + 8 * i + 32), _mm256_shuffle_epi8(b, order));
  }
  return i;
}
#endif

void swapWords(char *to, const char *from, long n) {
  long i = 0;
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide && n >= 8)
    i = swapWordsWide(to, from, n);
#endif
  for (; i < n; i++) {
    uint64_t v;
    memcpy(&v, from + 8 * i, 8);
    v = __builtin_bswap64(v);
    memcpy(to + 8 * i, &v, 8);
  }
}

}  // namespace

// Copies `rows` ring rows from ring row r on (no wrap: the caller splits
// the run at the ring's end) to `to`, with every number word reversed;
// to == the ring rows themselves swaps them in place.  One pass, row by
// row, so each cache line of the ring is touched once.
void DQKBuf::copySwappedRows(char *to, long r, long rows, const std::vector<long> &offsets, bool whole) const {
  const char *from = m_data + (int64_t)r * m_bytes_per_row;
  if (whole) {
    swapWords(to, from, rows * (m_bytes_per_row / 8));
    return;
  }
  if (to != from)
    memcpy(to, from, (size_t)rows * (size_t)m_bytes_per_row);
  const long k = (long)offsets.size();
  for (long i = 0; i < rows; i++) {
    char *row = to + (int64_t)i * m_bytes_per_row;
    for (long w = 0; w < k; w++)
      swapWords(row + offsets[w], row + offsets[w], 1);
  }
}

void DQKBuf::byteSwapBufNumbers(int64_t row, long n) {
  if (n < 1 || m_num_rows < 1 || m_bytes_per_row < 1)
    return;
  std::vector<long> offsets;
  const bool whole = swapWordOffsets(offsets);
  if (offsets.empty())
    return;
  // The n rows from the ring row of `row`, wrapping after the last ring
  // row (n may exceed the ring: rows are then swapped once per visit, as
  // a cell-by-cell walk would).
  long r = ringRow(row);
  while (n > 0) {
    const long run = std::min<long>(n, m_num_rows - r);
    char *p = m_data + (int64_t)r * m_bytes_per_row;
    copySwappedRows(p, r, run, offsets, whole);
    n -= run;
    r = 0;
  }
}

namespace {

// Walks n cells of a source column and a destination column in step, each
// through its own ring.
template <class F>
void copyColumn(DQKBuf *dst, long wrow, long wcol, DQKBuf *src, long rrow, long rcol, long n, F f) {
  long dr = wrow, sr = rrow, dn = dst->getRingRows(), sn = src->getRingRows();
  for (long k = 0; k < n; k++) {
    f(dst->getDataPtr(dr, wcol), src->getDataPtr(sr, rcol));
    if (++dr == dn)
      dr = 0;
    if (++sr == sn)
      sr = 0;
  }
}

bool copyApplies(DQKBuf *dst, long wcol, DQKBuf *src, long rcol, long n, long type) {
  return dst && src && n >= 1 && dst->getRingRows() >= 1 && src->getRingRows() >= 1 &&
         dst->cellType(wcol) == type && src->cellType(rcol) == type;
}

}  // namespace

void DQKBuf::copyDoubleColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n) {
  DQKBuf *src = r ? r->getBuf() : nullptr;
  if (!w || !copyApplies(this, wcol, src, rcol, n, DOUBLE))
    return;
  if (m_bytes_per_row == 8 && src->m_bytes_per_row == 8) {   // single-column rows: contiguous runs
    copyDoubleColumns(w, wrow, wcol, r, rrow, rcol, n, 1);
    return;
  }
  long dr = w->getBufferRowNum(wrow), sr = r->getBufferRowNum(rrow);
  copyColumn(this, dr, wcol, src, sr, rcol, n, [](char *d, char *s) { memcpy(d, s, 8); });
}

// The number of columns from wcol here and rcol in src (at most `most`)
// that are double columns lying side by side in both rows, so that their
// cells copy as one piece of each row.
long DQKBuf::contiguousDoubleColumns(long wcol, const DQKBuf *src, long rcol, long most) const {
  long m = 0;
  if (wcol < 0 || rcol < 0 || !src)
    return 0;
  while (m < most && wcol + m < m_num_columns && rcol + m < src->m_num_columns &&
         m_columns[wcol + m]->type == DOUBLE && src->m_columns[rcol + m]->type == DOUBLE &&
         m_columns[wcol + m]->offset == m_columns[wcol]->offset + 8 * m &&
         src->m_columns[rcol + m]->offset == src->m_columns[rcol]->offset + 8 * m)
    m++;
  return m;
}

// Copies n rows of `columns` adjacent double columns (contiguousDoubleColumns
// said so) between buffers: the same bytes as column-by-column copies, one
// piece per row, or whole runs of rows when the columns make up both rows.
void DQKBuf::copyDoubleColumns(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n,
                               long columns) {
  DQKBuf *src = r ? r->getBuf() : nullptr;
  if (!w || !copyApplies(this, wcol, src, rcol, n, DOUBLE) || columns < 1)
    return;
  long dr = w->getBufferRowNum(wrow), sr = r->getBufferRowNum(rrow);
  size_t width = 8 * (size_t)columns;
  if ((long)width == m_bytes_per_row && (long)width == src->m_bytes_per_row) {
    long k = 0;
    while (k < n) {
      long run = std::min({n - k, m_num_rows - dr, src->m_num_rows - sr});
      memcpy(m_data + (int64_t)dr * m_bytes_per_row, src->m_data + (int64_t)sr * src->m_bytes_per_row, run * width);
      k += run;
      dr += run;   // a run ends at a ring's end at most: the next starts at 0
      if (dr == m_num_rows)
        dr = 0;
      sr += run;
      if (sr == src->m_num_rows)
        sr = 0;
    }
    return;
  }
  for (long k = 0; k < n; k++) {
    memcpy(getDataPtr(dr, wcol), src->getDataPtr(sr, rcol), width);
    if (++dr == m_num_rows)
      dr = 0;
    if (++sr == src->m_num_rows)
      sr = 0;
  }
}

void DQKBuf::copyTimeDateColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n) {
  DQKBuf *src = r ? r->getBuf() : nullptr;
  if (!w || !copyApplies(this, wcol, src, rcol, n, TIMEDATE))
    return;
  copyColumn(this, w->getBufferRowNum(wrow), wcol, src, r->getBufferRowNum(rrow), rcol, n,
             [](char *d, char *s) { memcpy(d, s, 8); });
}

void DQKBuf::copyStringColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n) {
  DQKBuf *src = r ? r->getBuf() : nullptr;
  if (!w || !copyApplies(this, wcol, src, rcol, n, STRING))
    return;
  copyColumn(this, w->getBufferRowNum(wrow), wcol, src, r->getBufferRowNum(rrow), rcol, n,
             [&](char *d, char *s) { storeStringCell(d, wcol, s); });
}

void DQKBuf::copyFactorColumn(DQKBufWriter *w, long wrow, long wcol, DQKBufReader *r, long rrow, long rcol, long n) {
  DQKBuf *src = r ? r->getBuf() : nullptr;
  if (!w || !copyApplies(this, wcol, src, rcol, n, FACTOR))
    return;
  copyColumn(this, w->getBufferRowNum(wrow), wcol, src, r->getBufferRowNum(rrow), rcol, n,
             [&](char *d, char *s) {
               long v = (unsigned char)s[0] * 256 + (unsigned char)s[1];
               long m = v > kMaxLevelNum ? -1 : mapStringToLevelNum(wcol, src->getLevelName(rcol, v));
               if (m < 0) {
                 d[0] = d[1] = (char)0xFF;
               } else {
                 d[0] = (char)(m >> 8);
                 d[1] = (char)(m & 0xFF);
               }
             });
}

DQKBufReader *DQKBuf::createBufReader(DQKProc *node) {
  DQKBufReader *r = newBufReader(node);
  if (r)
    m_readers.push_back(r);
  return r;
}

DQKBufWriter *DQKBuf::createBufWriter(DQKProc *node) {
  DQKBufWriter *w = newBufWriter(node);
  if (w)
    m_writers.push_back(w);
  return w;
}

void DQKBuf::unlinkBufReader(DQKBufReader *reader) {
  if (!reader || !reader->getProc())
    return;
  DQKProc *node = reader->getProc();
  reader->setProc(nullptr);
  node->unlinkBufReader(reader);
}

void DQKBuf::unlinkBufWriter(DQKBufWriter *writer) {
  if (!writer || !writer->getProc())
    return;
  DQKProc *node = writer->getProc();
  writer->setProc(nullptr);
  node->unlinkBufWriter(writer);
}

void DQKBuf::deleteBufReader(DQKBufReader *reader) {
  if (!reader)
    return;
  unlinkBufReader(reader);
  for (auto it = m_readers.begin(); it != m_readers.end(); ++it)
    if (*it == reader) {
      m_readers.erase(it);
      break;
    }
  delete reader;
}

void DQKBuf::deleteBufWriter(DQKBufWriter *writer) {
  if (!writer)
    return;
  unlinkBufWriter(writer);
  for (auto it = m_writers.begin(); it != m_writers.end(); ++it)
    if (*it == writer) {
      m_writers.erase(it);
      break;
    }
  delete writer;
}

DQKBufReader *DQKBuf::getBufReader(long i) const {
  return (i >= 0 && i < (long)m_readers.size()) ? m_readers[i] : nullptr;
}

DQKBufWriter *DQKBuf::getBufWriter(long i) const {
  return (i >= 0 && i < (long)m_writers.size()) ? m_writers[i] : nullptr;
}

DQKProc *DQKBuf::getBufReaderProc(long i) const {
  DQKBufReader *r = getBufReader(i);
  return r ? r->getProc() : nullptr;
}

DQKProc *DQKBuf::getBufWriterProc(long i) const {
  DQKBufWriter *w = getBufWriter(i);
  return w ? w->getProc() : nullptr;
}

void DQKBuf::initConnections() {
  for (DQKBufWriter *w : m_writers)
    w->init();
  for (DQKBufReader *r : m_readers)
    r->init();
}

DQKMemoryBuf::DQKMemoryBuf() = default;
DQKMemoryBuf::~DQKMemoryBuf() = default;
DQKMemoryBufReader::~DQKMemoryBufReader() = default;
DQKMemoryBufWriter::~DQKMemoryBufWriter() = default;

DQKBufWriter *DQKMemoryBuf::newBufWriter(DQKProc *node) { return new DQKMemoryBufWriter(this, node); }
DQKBufReader *DQKMemoryBuf::newBufReader(DQKProc *node) { return new DQKMemoryBufReader(this, node); }

DQK_FACTORY(DQKMemoryBuf) { *out = new DQKMemoryBuf(); }
