// DQKBufWriter: the one producer of a buffer.  Free-row requests and
// releases, typed setters converting to the column's type, converting
// setters that go through text (so factor columns get levels by name), NA
// rectangles, block copies from a reader (bulk per column for runs of 11
// rows or more), and the blob protocol, whose data side only the
// file-backed writer provides.
#include "DQKBuf.h"
#include "DQKProc.h"

DQKBufWriter::~DQKBufWriter() = default;

// Reports on the node (m_proc) when the writer belongs to one and otherwise on the writer itself,
// so a standalone writer keeps its own error text.
void DQKBufWriter::nodeError(const char *text, long value) {
  if (m_proc)
    m_proc->setError(text, value);
  else
    setError(text, value);
}

void DQKBufWriter::nodeError(const char *text) {
  if (m_proc)
    m_proc->setError(text);
  else
    setError(text);
}

// With a request of 0, isReady() needs no free row at all, so a laid-out buffer without an error
// counts as ready until setRequestRows() asks for more.
void DQKBufWriter::init() { m_request_rows = 0; }

// Two limits apply: the ring's row count, and for a writer with a node also that node's output row
// count. The second is skipped for n below 2, so a request for one row passes even when the node's
// count is 0. A refused request leaves the previous m_request_rows in force.
void DQKBufWriter::setRequestRows(long n) {
  if (n > m_buf->getRingRows())
    nodeError("DQKBufWriter::setRequestRows asked for more rows than DQKBuf::getNumRows()", n);
  else if (m_proc && n > m_proc->getOutputNumRows() && n >= 2)
    nodeError("DQKBufWriter::setRequestRows asked for more rows than DQKProc::getNumRows()", n);
  else
    m_request_rows = n;
}

long DQKBufWriter::getRowsReady() { return (long)m_buf->getInputLockedRows(); }

// A buffer not laid out as configured (never initialised, or changed
// since its init) has no room to give: the node is told why.
bool DQKBufWriter::isReady() {
  // A buffer that already holds an error is reported as not ready without a second message on the
  // node.
  if (m_buf->hasError())
    return false;
  if (!m_buf->isLaidOut()) {
    char msg[500];
    m_buf->layoutProblem("output", msg, sizeof msg);
    nodeError(msg);
    return false;
  }
  return getRowsReady() >= m_request_rows;
}

// x is taken as a value of the column's own kind, so on a factor column it is a level number, not
// a level's name; setConvertDouble() is the variant that goes by name. A cellType outside the five
// cases matches nothing and the call writes nothing.
void DQKBufWriter::setDouble(long row, long column, double x) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: m_buf->setRawDouble(r, column, x); break;
  case DQKBuf::FACTOR: m_buf->setRawLevelNum(r, column, DQKObj::convertDoubleToLevelNum(x)); break;
  case DQKBuf::STRING: m_buf->setRawString(r, column, m_buf->convertDoubleToString(x)); break;
  case DQKBuf::TIMEDATE: m_buf->setRawTimeDate(r, column, DQKObj::convertDoubleToTimeDate(x)); break;
  // Hands over row, not r: each setter maps the row with getBufferRowNum() itself, so passing r
  // would map it twice. The same holds wherever one setter here calls another.
  case DQKBuf::BLOB: setBlobNA(row, column); break;
  }
}

void DQKBufWriter::setDoubleArray(long row, long column, long n, const double *values) {
  if (n < 1)
    return;
  long t = m_buf->cellType(column);
  // Only a double column can take the values unconverted in one block. Other types go cell by cell
  // below with the same conversions as setDouble().
  if (t == DQKBuf::DOUBLE) {
    m_buf->setRawDoubleArray(getBufferRowNum(row), column, n, values);
    return;
  }
  for (long k = 0; k < n; k++) {
    if (t == DQKBuf::FACTOR)
      setLevelNum(row + k, column, DQKObj::convertDoubleToLevelNum(values[k]));
    else if (t == DQKBuf::STRING)
      setString(row + k, column, m_buf->convertDoubleToString(values[k]));
    else if (t == DQKBuf::TIMEDATE)
      setTimeDate(row + k, column, DQKObj::convertDoubleToTimeDate(values[k]));
    else if (t == DQKBuf::BLOB)
      setDouble(row + k, column, DQKObj::getDoubleNA());
  }
}

// Writes n to a factor column as it stands, without looking up a name, so n must already be
// numbered by this column's levels and not by another column's.
void DQKBufWriter::setLevelNum(long row, long column, long n) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: m_buf->setRawDouble(r, column, DQKObj::convertLevelNumToDouble(n)); break;
  case DQKBuf::FACTOR: m_buf->setRawLevelNum(r, column, n); break;
  case DQKBuf::STRING: m_buf->setRawString(r, column, DQKObj::convertLevelNumToString(n)); break;
  case DQKBuf::TIMEDATE: m_buf->setRawTimeDate(r, column, DQKObj::convertLevelNumToTimeDate(n)); break;
  // A blob cell can't hold a converted value, so it becomes NA. The call goes through setDouble(),
  // whose blob case ends in setBlobNA().
  case DQKBuf::BLOB: setDouble(row, column, DQKObj::getDoubleNA()); break;
  }
}

void DQKBufWriter::setString(long row, long column, const char *text) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: m_buf->setRawDouble(r, column, m_buf->convertStringToDouble(text)); break;
  // The name is looked up in this column's own levels, so the same text can get different level
  // numbers in two columns.
  case DQKBuf::FACTOR: m_buf->setRawLevelNum(r, column, m_buf->mapStringToLevelNum(column, text)); break;
  case DQKBuf::STRING: m_buf->setRawString(r, column, text); break;
  case DQKBuf::TIMEDATE: m_buf->setRawTimeDate(r, column, m_buf->convertStringToTimeDate(text)); break;
  case DQKBuf::BLOB: setDouble(row, column, DQKObj::getDoubleNA()); break;
  }
}

void DQKBufWriter::setTimeDate(long row, long column, int64_t t) {
  long r = getBufferRowNum(row);
  switch (m_buf->cellType(column)) {
  case DQKBuf::DOUBLE: m_buf->setRawDouble(r, column, DQKObj::convertTimeDateToDouble(t)); break;
  // Both types take the date as text. setString() looks at the column type again and either maps
  // the text to a level or stores it.
  case DQKBuf::FACTOR:
  case DQKBuf::STRING: setString(row, column, m_buf->convertTimeDateToString(t)); break;
  case DQKBuf::TIMEDATE: m_buf->setRawTimeDate(r, column, t); break;
  case DQKBuf::BLOB: setDouble(row, column, DQKObj::getDoubleNA()); break;
  }
}

void DQKBufWriter::setBlobNA(long row, long column) {
  // For other column types setDouble() writes that type's NA. The two methods call each other
  // without looping, because setDouble() comes back here only for a blob column, which gets past
  // this test.
  if (m_buf->cellType(column) != DQKBuf::BLOB) {
    setDouble(row, column, DQKObj::getDoubleNA());
    return;
  }
  long r = getBufferRowNum(row);
  // An NA blob has -1 in both offset and length, so the two are written together.
  m_buf->setRawBlobOffset(r, column, -1);
  m_buf->setRawBlobLength(r, column, -1);
}

void DQKBufWriter::setBlobOffset(long row, long column, int64_t offset) {
  if (m_buf->cellType(column) != DQKBuf::BLOB)
    setDouble(row, column, DQKObj::getDoubleNA());
  else
    m_buf->setRawBlobOffset(getBufferRowNum(row), column, offset);
}

void DQKBufWriter::setBlobLength(long row, long column, int64_t length) {
  if (m_buf->cellType(column) != DQKBuf::BLOB)
    setDouble(row, column, DQKObj::getDoubleNA());
  else
    m_buf->setRawBlobLength(getBufferRowNum(row), column, length);
}

void DQKBufWriter::setBlobFileOffset(int64_t) { nodeError("DQKBufWriter::setBlobFileOffset can't access blob data"); }

int64_t DQKBufWriter::getBlobFileOffset() {
  nodeError("DQKBufWriter::getBlobFileOffset can't access blob data");
  return 0;
}

// The base class checks the cell and remembers it, while openBlobData() does the part that depends
// on where blob bytes are kept. One blob can be open at a time, since a single row and column are
// remembered for closeBlob().
int DQKBufWriter::openBlob(long row, long column) {
  if (!m_buf->columnTypeIsBlob(column)) {
    nodeError("DQKBufWriter::openBlob - not blob column", column);
    return 0;
  }
  if (isBlobOpen()) {
    nodeError("DQKBufWriter::openBlob - blob already open");
    return 0;
  }
  m_open_blob_row = row;
  m_open_blob_column = column;
  return openBlobData();
}

// The base versions of the data methods report an error and return a failure value (0, or -1 for
// writeBlobData), so openBlob(), closeBlob() and copyBlobData() fail cleanly on a writer without
// blob storage.
int DQKBufWriter::openBlobData() {
  nodeError("DQKBufWriter::openBlobData can't access blob data");
  return 0;
}

long DQKBufWriter::writeBlobData(const char *, long) {
  nodeError("DQKBufWriter::writeBlobData can't access blob data");
  return -1;
}

int DQKBufWriter::closeBlob() {
  int64_t offset = -1, length = -1;
  // Offset and length are known only once the data side has closed, so the cell is filled in
  // afterwards, and only on success. After a failure the cell keeps what it held.
  int result = closeBlobData(&offset, &length);
  if (result && m_buf->columnTypeIsBlob(m_open_blob_column)) {
    setBlobOffset(m_open_blob_row, m_open_blob_column, offset);
    setBlobLength(m_open_blob_row, m_open_blob_column, length);
  }
  // Must follow the two setters above, which still need the remembered cell. It runs after a
  // failed close too.
  m_open_blob_row = m_open_blob_column = -1;
  return result;
}

int DQKBufWriter::closeBlobData(int64_t *, int64_t *) {
  nodeError("DQKBufWriter::closeBlobData can't access blob data");
  return 0;
}

// Passes the first n free rows on to the buffer, so their cells must be filled before this call.
// Nothing is released if a check fails: with 5 rows ready, a release of 6 gives an error, not a
// release of 5. Zero is accepted before EOF and refused after it.
void DQKBufWriter::releaseRows(long n) {
  long ready = getRowsReady();
  if (n < 0)
    nodeError("DQKBufWriter::releaseRows can't release negative rows", n);
  else if (n > ready)
    nodeError("DQKBufWriter::releaseRows can't release more rows than are ready", n);
  else if (m_buf->getEOF())
    nodeError("DQKBufWriter::releaseRows can't release rows after EOF is set", n);
  else
    m_buf->releaseInputRows(n);
}

// Release the last rows first, because releaseRows() refuses any call once this is set.
void DQKBufWriter::setEOF() { m_buf->setEOF(1); }

int64_t DQKBufWriter::getChunkPosition() { return m_buf->getInputRowsReleased(); }

// Differs from setDouble() for factor columns: there 3 means the level whose name is the text of
// 3, not level number 3. NA is passed as a null string so that it isn't turned into text and
// looked up as a level name.
void DQKBufWriter::setConvertDouble(long row, long column, double x) {
  switch (m_buf->cellType(column)) {
  case DQKBuf::FACTOR:
  case DQKBuf::STRING: setString(row, column, DQKObj::isDoubleNA(x) ? nullptr : m_buf->convertDoubleToString(x)); break;
  case DQKBuf::DOUBLE: setDouble(row, column, x); break;
  case DQKBuf::TIMEDATE: setTimeDate(row, column, DQKObj::convertDoubleToTimeDate(x)); break;
  case DQKBuf::BLOB: setDouble(row, column, DQKObj::getDoubleNA()); break;
  }
}

void DQKBufWriter::setConvertString(long row, long column, const char *text) {
  // NA is dealt with before the type switch, so an NA text is never handed to
  // mapStringToLevelNum() here as if it were a name.
  if (DQKObj::isStringNA(text)) {
    setString(row, column, DQKObj::getStringNA());
    return;
  }
  switch (m_buf->cellType(column)) {
  case DQKBuf::FACTOR: setLevelNum(row, column, m_buf->mapStringToLevelNum(column, text)); break;
  case DQKBuf::STRING: setString(row, column, text); break;
  case DQKBuf::TIMEDATE: setTimeDate(row, column, m_buf->convertStringToTimeDate(text)); break;
  case DQKBuf::DOUBLE: setDouble(row, column, m_buf->convertStringToDouble(text)); break;
  case DQKBuf::BLOB: setString(row, column, DQKObj::getStringNA()); break;
  }
}

void DQKBufWriter::setConvertFactor(long row, long column, const char *name) { setConvertString(row, column, name); }

// Copies column by column. Each source type has a bulk path for matching types and a cell path
// that converts to the destination type. The caller must see to it that the rows are available on
// both sides, as neither count is checked here.
void DQKBufWriter::copyBufData(DQKBufReader *reader, long rrow, long rcol, long wrow, long wcol, long rows,
                               long columns) {
  if (!reader || columns < 1)
    return;
  DQKBuf *src = reader->getBuf();
  for (long k = 0; k < columns; k++) {
    long rc = rcol + k, wc = wcol + k;
    long dt = m_buf->cellType(wc), st = src->cellType(rc);
    if (dt < 0)
      continue;                                      // no cells to write
    switch (st < 0 ? (long)DQKBuf::DOUBLE : st) {    // no cells to read: NA
    case DQKBuf::DOUBLE:
      // The test on st matters because a source column without cells is also sent to this case; it
      // must take the cell path, where the reader supplies the value. With 10 rows the cells are
      // copied singly, with 11 in bulk.
      if (dt == DQKBuf::DOUBLE && st == DQKBuf::DOUBLE && rows >= 11) {
        // Adjacent double columns on both sides move as one piece per row.
        long m = m_buf->contiguousDoubleColumns(wc, src, rc, columns - k);
        if (m > 1) {
          m_buf->copyDoubleColumns(this, wrow, wc, reader, rrow, rc, rows, m);
          // The loop's own k++ accounts for the last column of the piece. With k = 1 and m = 3,
          // columns 1 to 3 are copied, k becomes 3 and the loop goes on at 4.
          k += m - 1;
        } else {
          m_buf->copyDoubleColumn(this, wrow, wc, reader, rrow, rc, rows);
        }
      }
      else
        for (long i = 0; i < rows; i++)
          setConvertDouble(wrow + i, wc, reader->getDouble(rrow + i, rc));
      break;
    // Level numbers mean something only within their own column, so the cell path turns the number
    // into the source's level name and looks that up in the destination. Copying the number
    // directly could select a different name.
    case DQKBuf::FACTOR:
      if (dt == DQKBuf::FACTOR && rows >= 11)
        m_buf->copyFactorColumn(this, wrow, wc, reader, rrow, rc, rows);
      else
        for (long i = 0; i < rows; i++)
          setConvertString(wrow + i, wc, src->mapLevelNumToString(rc, reader->getLevelNum(rrow + i, rc)));
      break;
    case DQKBuf::STRING:
      if (dt == DQKBuf::STRING && rows >= 11)
        m_buf->copyStringColumn(this, wrow, wc, reader, rrow, rc, rows);
      else
        for (long i = 0; i < rows; i++)
          setConvertString(wrow + i, wc, reader->getString(rrow + i, rc));
      break;
    case DQKBuf::TIMEDATE:
      if (dt == DQKBuf::TIMEDATE && rows >= 11)
        m_buf->copyTimeDateColumn(this, wrow, wc, reader, rrow, rc, rows);
      else
        for (long i = 0; i < rows; i++)
          setTimeDate(wrow + i, wc, reader->getTimeDate(rrow + i, rc));
      break;
    case DQKBuf::BLOB:
      if (dt != DQKBuf::BLOB) {
        for (long i = 0; i < rows; i++)
          setDouble(wrow + i, wc, DQKObj::getDoubleNA());
      } else {
        // One failed blob ends the whole call: the remaining rows and all later columns stay
        // unwritten, while columns already copied remain.
        for (long i = 0; i < rows; i++)
          if (!copyBlob(reader, rrow + i, rc, wrow + i, wc))
            return;
      }
      break;
    }
  }
}

int DQKBufWriter::copyBlob(DQKBufReader *reader, long rrow, long rcol, long wrow, long wcol) {
  if (!reader || reader->getBuf()->cellType(rcol) != DQKBuf::BLOB || m_buf->cellType(wcol) != DQKBuf::BLOB)
    return 0;
  // An NA blob has no bytes to move, so the data side of either object is not touched and the copy
  // works even on a writer without blob storage.
  if (reader->isBlobNA(rrow, rcol)) {
    setBlobNA(wrow, wcol);
    return 1;
  }
  int64_t offset = reader->getBlobOffset(rrow, rcol), length = reader->getBlobLength(rrow, rcol);
  int64_t no = -1, nl = -1;
  // The bytes get a new place in this writer's storage, so the source's offset can't be reused.
  // The cell is written only after the whole copy has succeeded.
  int result = copyBlobData(reader, offset, length, &no, &nl);
  if (result) {
    setBlobOffset(wrow, wcol, no);
    setBlobLength(wrow, wcol, nl);
  }
  return result;
}

// Returns 1 only after all bytes are written and both sides have closed; newOffset and newLength
// are left alone otherwise.
int DQKBufWriter::copyBlobData(DQKBufReader *reader, int64_t offset, int64_t length, int64_t *newOffset,
                               int64_t *newLength) {
  if (!newOffset || !newLength || !reader)
    return 0;
  if (!reader->openBlobData(offset, length))
    return 0;
  if (!openBlobData()) {
    // The reader was opened just above, so it has to be closed again before giving up.
    reader->closeBlobData();
    return 0;
  }
  static const long kChunk = 20000;
  std::vector<char> chunk(kChunk);
  int64_t o = -1, l = -1;
  for (;;) {
    // If the reader fills each chunk, a blob of 45000 bytes comes as 20000, 20000 and 5000,
    // followed by the 0 that marks the end.
    long n = reader->readBlobData(chunk.data(), kChunk);
    if (n < 0) {
      closeBlobData(&o, &l);
      return 0;
    }
    if (n == 0) {
      if (!reader->closeBlobData()) {
        closeBlobData(&o, &l);
        return 0;
      }
      if (!closeBlobData(&o, &l))
        return 0;
      *newOffset = o;
      *newLength = l;
      return 1;
    }
    // A count below n covers both a partial write and the -1 of a writer that can't write.
    if (writeBlobData(chunk.data(), n) < n) {
      reader->closeBlobData();
      return 0;
    }
  }
}

// Works on raw columns, one bulk call per column, with each type's own form of NA. Columns whose
// type matches no case are skipped, and a columns count of 0 or less does nothing.
void DQKBufWriter::setRectNA(long row, long column, long rows, long columns) {
  for (long c = column; c < column + columns; c++) {
    long r = getBufferRowNum(row);
    switch (m_buf->cellType(c)) {
    case DQKBuf::DOUBLE: m_buf->setRawDoubleColumnNA(r, c, rows); break;
    case DQKBuf::FACTOR: m_buf->setRawFactorColumnNA(r, c, rows); break;
    case DQKBuf::STRING: m_buf->setRawStringColumnNA(r, c, rows); break;
    case DQKBuf::TIMEDATE: m_buf->setRawTimeDateColumnNA(r, c, rows); break;
    case DQKBuf::BLOB: m_buf->setRawBlobColumnNA(r, c, rows); break;
    }
  }
}

// Covers just the rows now free for writing, starting at row 0; rows already released are not
// changed.
void DQKBufWriter::setColumnNA(long column) { setRectNA(0, column, getRowsReady(), 1); }
