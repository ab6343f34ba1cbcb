// DQKBuf: the column model, the row layout and its block, the factor level
// dictionaries with automatic levels and overflow, the accounting of
// truncated strings, and the buffer's properties.
#include "DQKBuf.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "DQKProc.h"

namespace {

// Indexed by the column_type codes, so the order here must follow the enum: entry 1, "factor", is
// the name of FACTOR = 1. setProperty searches the table to turn a name into a code, and
// getProperty indexes it to turn a code into a name.
const char *const kTypeNames[] = {"double", "factor", "string", "timeDate", "blob"};

// The payload of an indexed property: the next visitor's value, or
// nothing when there is no next visitor.
const char *nextString(DQKPropertyInfo *info) {
  DQKPropertyInfo *n = info->getNextProp();
  return n ? n->getPropAsString() : nullptr;
}
// A missing payload reads as 0, which the setters take as a real value: "column.num.levels" with
// no count empties the level list, "column.max.auto.levels" with none stops automatic levels, and
// "column.string.bytes" with none ends at the minimum width of 4.
long nextINT32(DQKPropertyInfo *info) {
  DQKPropertyInfo *n = info->getNextProp();
  return n ? n->getPropAsINT32() : 0;
}
int64_t nextINT64(DQKPropertyInfo *info) {
  DQKPropertyInfo *n = info->getNextProp();
  return n ? n->getPropAsINT64() : 0;
}
double nextDouble(DQKPropertyInfo *info) {
  DQKPropertyInfo *n = info->getNextProp();
  return n ? n->getPropAsDouble() : 0.0;
}

// The column record holds its strings as raw pointers and has no destructor that releases them, so
// they are given back here before the record goes. A new owned string in ColumnInfo needs its
// release added here as well.
void destroyColumn(DQKBuf::ColumnInfo *c) {
  DQKObj::releaseString(c->name);
  DQKObj::releaseString(c->overflow_level);
  DQKObj::releaseString(c->blob_class_name);
  for (char *l : c->levels)
    DQKObj::releaseString(l);
  delete c;
}

}  // namespace

DQKBuf::DQKBuf() = default;

// A count above the most columns a buffer holds is refused, changing
// nothing: the records alone of the 2^63 - 1 columns an NA count reads as
// would exhaust the memory, and a row of more than 2^20 columns leaves a
// 2 GB block room for a few hundred rows at most.
void DQKBuf::setNumColumns(long n) {
  // Negative counts are taken as 0, which destroys the columns present.
  if (n < 0)
    n = 0;
  if (n > kMaxColumns) {
    setError("DQKBuf::setNumColumns can't hold more than 1048576 columns", n);
    return;
  }
  // Growing leaves the existing columns and their settings alone. The new records start from the
  // ColumnInfo defaults: a double column with laid_type -1, so that checkLayout sees they have no
  // cells yet.
  if (n >= m_num_columns) {
    while ((long)m_columns.size() < n)
      m_columns.push_back(new ColumnInfo());
  } else {
    // The dropped records are destroyed before the resize forgets their pointers. Pointers got
    // earlier from getColumnInfo or getColumnName for these columns are dead afterwards.
    for (long i = n; i < m_num_columns; i++)
      destroyColumn(m_columns[i]);
    m_columns.resize(n);
  }
  // The block itself is not touched here. The dirty flag makes the next isLaidOut compare the
  // configuration with the block, and cells stay out of reach until init lays out the new columns.
  if (n != m_num_columns)
    m_layout_dirty = true;
  m_num_columns = n;
}

void DQKBuf::setColumnName(long i, const char *name) {
  if (ColumnInfo *c = col(i)) {
    releaseString(c->name);
    c->name = copyString(name);
  }
}

const char *DQKBuf::getColumnName(long i) const { return col(i) ? col(i)->name : nullptr; }

// Names are compared exactly, case included. Unnamed columns are skipped, and where two columns
// share a name the lower index is returned.
long DQKBuf::getColumnIndex(const char *name) const {
  if (!name)
    return -1;
  for (long i = 0; i < m_num_columns; i++)
    if (m_columns[i]->name && !strcmp(m_columns[i]->name, name))
      return i;
  return -1;
}

void DQKBuf::setColumnType(long i, long code) {
  if (ColumnInfo *c = col(i)) {
    // A code outside 0 to 4 becomes DOUBLE, so that the type can index kTypeNames in getProperty
    // and matches a case in fillNA.
    c->type = (code >= 0 && code <= 4) ? code : (long)DOUBLE;
    m_layout_dirty = true;
  }
}

void DQKBuf::setColumnStringBytes(long i, long n) {
  if (ColumnInfo *c = col(i)) {
    // At least 4 bytes, because fillNA copies 3 bytes of the NA text into the cell whatever its
    // width.
    c->string_bytes = n < 4 ? 4 : n;
    m_layout_dirty = true;
  }
}

long DQKBuf::getColumnStringBytes(long i) const { return col(i) ? (long)col(i)->string_bytes : 0; }

void DQKBuf::setColumnBlobClassName(long i, const char *name) {
  if (ColumnInfo *c = col(i)) {
    releaseString(c->blob_class_name);
    c->blob_class_name = copyString(name);
  }
}

const char *DQKBuf::getColumnBlobClassName(long i) const { return col(i) ? col(i)->blob_class_name : nullptr; }

// A level list never holds more names than level numbers a cell can
// carry; a larger count or number is refused, changing nothing.
void DQKBuf::setNumLevels(long i, long n) {
  ColumnInfo *c = col(i);
  if (!c)
    return;
  if (n < 0)
    n = 0;
  if (n > kMaxLevelNum + 1) {
    setError("DQKBuf::setNumLevels can't hold more than 65535 levels", n);
    return;
  }
  // Names past the new end are released before the resize drops their pointers. When the list
  // grows instead, this loop does nothing and the added levels have no name (null) until
  // setLevelName gives them one.
  for (long j = n; j < (long)c->levels.size(); j++)
    releaseString(c->levels[j]);
  c->levels.resize(n, nullptr);
}

long DQKBuf::getNumLevels(long i) const { return col(i) ? (long)col(i)->levels.size() : 0; }

void DQKBuf::setLevelName(long i, long j, const char *name) {
  ColumnInfo *c = col(i);
  if (!c || j < 0)
    return;
  if (j > kMaxLevelNum) {
    setError("DQKBuf::setLevelName level number above 65534", j);
    return;
  }
  // Setting a level beyond the end leaves unnamed levels in the gap: level 5 on a list of 2 makes
  // a list of 6, with levels 2, 3 and 4 null. lookupLevel steps over them and getLevelName returns
  // null for them.
  if (j >= (long)c->levels.size())
    c->levels.resize(j + 1, nullptr);
  releaseString(c->levels[j]);
  c->levels[j] = copyString(name);
}

const char *DQKBuf::getLevelName(long i, long j) const {
  ColumnInfo *c = col(i);
  if (!c || j < 0 || j >= (long)c->levels.size())
    return nullptr;
  return c->levels[j];
}

// A negative limit means that the buffer's default applies, and 0 means that no level is added
// automatically. The limit binds mapStringToLevelNum alone; addLevel and setLevelName can go past
// it.
void DQKBuf::setMaxAutoLevels(long i, long n) {
  if (ColumnInfo *c = col(i))
    c->max_auto_levels = n;
}

long DQKBuf::getMaxAutoLevels(long i) const { return col(i) ? (long)col(i)->max_auto_levels : 0; }

void DQKBuf::setOverflowLevel(long i, const char *name) {
  if (ColumnInfo *c = col(i)) {
    releaseString(c->overflow_level);
    c->overflow_level = copyString(name);
  }
}

const char *DQKBuf::getOverflowLevel(long i) const { return col(i) ? col(i)->overflow_level : nullptr; }

void DQKBuf::setOverflowCount(long i, int64_t n) {
  if (ColumnInfo *c = col(i))
    c->overflow_count = n;
}

int64_t DQKBuf::getOverflowCount(long i) const { return col(i) ? col(i)->overflow_count : 0; }

void DQKBuf::setOverflowStringBytes(long i, long n) {
  if (ColumnInfo *c = col(i))
    c->overflow_string_bytes = n;
}

long DQKBuf::getOverflowStringBytes(long i) const { return col(i) ? (long)col(i)->overflow_string_bytes : 0; }

// Also run at the start of initData, so the counts cover one run. Zeroing overflow_count makes the
// next overflow the first again, which lets mapStringToLevelNum report it again.
void DQKBuf::initOverflowCounts() {
  for (long i = 0; i < m_num_columns; i++)
    m_columns[i]->overflow_count = m_columns[i]->overflow_string_bytes = 0;
}

// Looks at factor levels that did not fit, and not at overflow_string_bytes.
bool DQKBuf::anyOverflowCounts() const {
  for (long i = 0; i < m_num_columns; i++)
    if (m_columns[i]->overflow_count > 0)
      return true;
  return false;
}

// A linear search that returns the first match, or -1 for no match. Null, empty and NA text give
// -1 even if the list holds such a name, because these stand for a missing value.
long DQKBuf::lookupLevel(long i, const char *text) const {
  ColumnInfo *c = col(i);
  if (!c || !text || !*text || isStringNA(text))
    return -1;
  for (size_t j = 0; j < c->levels.size(); j++)
    if (c->levels[j] && !strcmp(c->levels[j], text))
      return (long)j;
  return -1;
}

// Appends without looking for the name first, so a caller that wants unique levels calls
// lookupLevel before it, as mapStringToLevelNum does.
long DQKBuf::addLevel(long i, const char *text) {
  ColumnInfo *c = col(i);
  if (!c || !text)
    return -1;
  // Levels are numbered from 0, so a list of 65535 names already uses number 65534, the last one
  // allowed. One more would need 65535, whose two bytes are the 0xFF 0xFF that fillNA writes for
  // NA.
  if ((long)c->levels.size() > kMaxLevelNum) {
    setError("DQKBuf::addLevel can't hold more than 65535 levels", (long)c->levels.size() + 1);
    return -1;
  }
  c->levels.push_back(copyString(text));
  return (long)c->levels.size() - 1;
}

// Changes the column as it maps: a new text becomes a level while there is room, and is counted as
// overflow after that. Missing text gives the NA number and is not counted.
long DQKBuf::mapStringToLevelNum(long i, const char *text) {
  ColumnInfo *c = col(i);
  if (!c || !text || !*text || isStringNA(text))
    return getLevelNumNA();
  long j = lookupLevel(i, text);
  if (j >= 0)
    return j;
  long limit = c->max_auto_levels < 0 ? m_default_max_auto_levels : (long)c->max_auto_levels;
  long count = (long)c->levels.size();
  const char *overflow = c->overflow_level;
  // The last free slot is kept for the overflow level. With a limit of 3 and overflow level
  // "other", "a" gets 0 and "b" gets 1; then "c" finds 2 levels, "other" is added as 2, the count
  // becomes 3, and "c" is counted as overflow and mapped to 2. Without this step "c" would take
  // the slot and later texts would become NA.
  if (count + 1 == limit && overflow && *overflow && lookupLevel(i, overflow) < 0) {
    addLevel(i, overflow);
    count = (long)c->levels.size();
  }
  // The count was read again after the overflow level went in; with the old count the new text
  // would be added past the limit.
  if (count < limit)
    return addLevel(i, text);
  c->overflow_count++;
  // Reported at the first overflow since the counts were reset, so a long column of unknown texts
  // adds one error and not one per row.
  if (c->overflow_count == 1 && getErrorOnLevelOverflow()) {
    char msg[600];
    snprintf(msg, sizeof msg, "factor level overflow in column %.500s", c->name ? c->name : "??");
    addError(msg);
  }
  // Looked up by name, since the overflow level may have been in the list from the start under
  // another number. If it is unset or was not added, the cell becomes NA.
  long o = overflow ? lookupLevel(i, overflow) : -1;
  return o >= 0 ? o : getLevelNumNA();
}

// NA and numbers outside the list both come back as null, as does a level that has no name.
const char *DQKBuf::mapLevelNumToString(long i, long n) const {
  if (isLevelNumNA(n))
    return nullptr;
  return getLevelName(i, n);
}

const char *DQKBuf::mapDoubleToLevel(long i, double x) const {
  return mapLevelNumToString(i, convertDoubleToLevelNum(x));
}

// Goes through mapStringToLevelNum, so it may add a level or count an overflow, unlike
// mapDoubleToLevel.
double DQKBuf::mapLevelToDouble(long i, const char *text) {
  return convertLevelNumToDouble(mapStringToLevelNum(i, text));
}

// The width as configured now, which may differ from the laid_width of the cells in the block. A
// factor cell holds its level number in 2 bytes, and a blob cell holds two 8-byte integers, an
// offset and a length.
long DQKBuf::getColumnWidthBytes(long i) const {
  ColumnInfo *c = col(i);
  if (!c)
    return 0;
  switch (c->type) {
  case DOUBLE: return 8;
  case FACTOR: return 2;
  case STRING: return (long)c->string_bytes;
  case TIMEDATE: return 8;
  case BLOB: return 16;
  default: return 8;
  }
}

long DQKBuf::getColumnOffsetBytes(long i) const { return col(i) ? (long)col(i)->offset : 0; }

// Overrides the offset for raw cell access until initData next lays the columns out and writes its
// own offsets.
void DQKBuf::setColumnOffsetBytes(long i, long n) {
  if (ColumnInfo *c = col(i))
    c->offset = n;
}

// Computed from the current configuration, so it can be asked before init, whereas getBytesPerRow
// gives the row of the last layout. A double, a factor and a 16-byte string make 8 + 2 + 16 = 26
// bytes.
long DQKBuf::calcBytesPerRow() const {
  long total = 0;
  for (long i = 0; i < m_num_columns; i++)
    total += getColumnWidthBytes(i);
  return total;
}

// Fills rows of a block with the NA cell of every column.
void DQKBuf::fillNA(char *block, long rows) {
  if (rows < 1 || m_bytes_per_row < 1)
    return;
  // One NA row is built and then copied to the others. It starts as zeros, so the rest of a text
  // cell after the NA text is NUL padding.
  std::vector<char> row(m_bytes_per_row, 0);
  double dna = getDoubleNA();
  // Both halves of a blob cell, offset and length, are set to -1.
  int64_t tna = getTimeDateNA(), minus1 = -1;
  for (long i = 0; i < m_num_columns; i++) {
    char *cell = row.data() + m_columns[i]->offset;
    switch (m_columns[i]->type) {
    case DOUBLE: memcpy(cell, &dna, 8); break;
    case FACTOR: cell[0] = cell[1] = (char)0xFF; break;
    case STRING: memcpy(cell, getStringNA(), 3); break;   // width is at least 4
    case TIMEDATE: memcpy(cell, &tna, 8); break;
    case BLOB: memcpy(cell, &minus1, 8); memcpy(cell + 8, &minus1, 8); break;
    }
  }
  for (long r = 0; r < rows; r++)
    memcpy(block + r * m_bytes_per_row, row.data(), m_bytes_per_row);
}

// Lays the configured columns and ring size out in the block.  The new
// layout is taken only when its block is had: a layout refused for its
// size keeps the old block with the old layout, so that no cell is ever
// looked for outside the block it was laid out in.
void DQKBuf::initData() {
  initOverflowCounts();
  // Offsets go to a local list first, because the columns must keep their old ones if the size is
  // refused below. Columns of 8, 2 and 16 bytes get offsets 0, 8 and 10.
  std::vector<int64_t> offsets((size_t)m_num_columns);
  long total = 0;
  for (long i = 0; i < m_num_columns; i++) {
    offsets[(size_t)i] = total;
    total += getColumnWidthBytes(i);
  }
  const long rows = m_rows_set < 0 ? 0 : m_rows_set;
  const __int128 limit = (__int128)1 << 31;
  // The product is taken in 128 bits so that a huge row count can't wrap round and pass the test.
  // One double column is refused at 268435456 rows, exactly 2^31 bytes, and passes at 268435455.
  __int128 size = (__int128)total * rows;
  if (size >= limit) {
    char msg[200];
    snprintf(msg, sizeof msg, "can't allocate buf larger than 2GB (%ld columns, %ld rows)", m_num_columns, m_rows_set);
    addError(msg);
    return;
  }
  if (!(m_data && m_data_size == (int64_t)size)) {   // else reused with its contents
    delete[] m_data;
    m_data = nullptr;
    m_data_size = 0;
    // The layout is given up together with the block, so that a failed allocation leaves a buffer
    // that reports itself as not laid out, with no cells to reach.
    m_has_layout = false;
    m_layout_ok = false;
    if (size > 0) {
      m_data = new (std::nothrow) char[(size_t)size];
      if (!m_data) {
        char msg[200];
        snprintf(msg, sizeof msg, "can't allocate buf with %ld bytes (%ld columns, %ld rows)", (long)size,
                 m_num_columns, m_rows_set);
        addError(msg);
        return;
      }
    }
    m_data_size = (int64_t)size;
  }
  if (rows < 1) {                                    // a ring of no rows has no cells to lay out
    m_has_layout = false;
    m_layout_ok = false;
    return;
  }
  // Decided before m_has_layout is set below. It is true for a newly allocated block; a reused
  // block keeps its rows and is not filled with NA. With no columns there is no block and nothing
  // to fill.
  bool fresh = m_data && !m_has_layout;
  for (long i = 0; i < m_num_columns; i++) {
    m_columns[i]->offset = offsets[(size_t)i];
    // The type and width are recorded here so that checkLayout can later tell whether the
    // configuration still fits the block.
    m_columns[i]->laid_type = m_columns[i]->type;
    m_columns[i]->laid_width = getColumnWidthBytes(i);
  }
  m_bytes_per_row = total;
  m_num_rows = m_rows_set;
  m_laid_columns = m_num_columns;
  m_has_layout = true;
  m_layout_ok = true;
  m_layout_dirty = false;
  // Must come after the offsets and m_bytes_per_row are set, since fillNA places the cells by
  // them.
  if (fresh)
    fillNA(m_data, m_num_rows);                     // no row reads back stale heap bytes
}

// Compares values and not the fact of a change, so a type set to string and back to double still
// counts as laid out. Removing a column and adding another is noticed although the count is the
// same, because the new one has laid_type -1.
bool DQKBuf::checkLayout() const {
  bool ok = m_has_layout && m_rows_set == m_num_rows && m_laid_columns == m_num_columns;
  for (long i = 0; ok && i < m_num_columns; i++)
    ok = m_columns[i]->type == m_columns[i]->laid_type && getColumnWidthBytes(i) == m_columns[i]->laid_width;
  // The answer is cached, a negative one too, and isLaidOut returns it until a setter marks the
  // layout dirty again. A new setter that affects the layout must set that flag, or the stale
  // answer stands.
  m_layout_ok = ok;
  m_layout_dirty = false;
  return ok;
}

void DQKBuf::layoutProblem(const char *side, char *text, long size) const {
  char which[300];
  // The name is cut to 200 characters so that the closing quote and the text around it fit in
  // which.
  if (getName() && *getName())
    snprintf(which, sizeof which, "%s buffer \"%.200s\"", side, getName());
  else
    snprintf(which, sizeof which, "%s buffer", side);
  if (!m_has_layout)
    snprintf(text, (size_t)size,
             "the node's %s has not been initialised: add it to the pipeline (\"add.buf\") or set its \"init\"",
             which);
  else
    snprintf(text, (size_t)size,
             "the columns or rows of the node's %s changed after its init: they take effect at its next \"init\"",
             which);
}

void DQKBuf::init() {
  DQKObj::init();
  // These checks come before initData, so a refused init leaves the block and the row counters as
  // they were. The writer has to be attached before init, and exactly one is accepted.
  if (m_writers.empty()) {
    setError("no writer");
    return;
  }
  if (m_writers.size() > 1) {
    setError("more than one writer");
    return;
  }
  if (m_rows_set < 1) {                              // the ring mapping needs a row
    setError("can't make buf with fewer than 1 row", m_rows_set);
    return;
  }
  initData();
  initConnections();
  // With the count back at 0 the writer starts again at ring row 0, and the end-of-data flag of an
  // earlier run is cleared.
  m_input_rows_released = 0;
  m_eof = 0;
}

void DQKBuf::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.rows"))
    setNumRows(info->getPropAsINT32());
  else if (info->isPropName("num.columns"))
    setNumColumns(info->getPropAsINT32());
  else if (info->isPropName("column.name"))
    setColumnName(info->getPropAsINT32(), nextString(info));
  else if (info->isPropName("column.type")) {
    // A type name that is not in the table, or a missing one, leaves the column's type unchanged.
    long i = info->getPropAsINT32();
    const char *t = nextString(info);
    for (long k = 0; t && k < 5; k++)
      if (!strcmp(t, kTypeNames[k]))
        setColumnType(i, k);
  } else if (info->isPropName("column.string.bytes"))
    setColumnStringBytes(info->getPropAsINT32(), nextINT32(info));
  else if (info->isPropName("column.blob.class.name"))
    setColumnBlobClassName(info->getPropAsINT32(), nextString(info));
  else if (info->isPropName("column.num.levels"))
    setNumLevels(info->getPropAsINT32(), nextINT32(info));
  else if (info->isPropName("column.level.name")) {
    // Takes a chain of three values: the column index, the level number and the name. A missing
    // level number reads as 0.
    long i = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    long j = n ? n->getPropAsINT32() : 0;
    DQKPropertyInfo *n2 = n ? n->getNextProp() : nullptr;
    setLevelName(i, j, n2 ? n2->getPropAsString() : nullptr);
  } else if (info->isPropName("column.max.auto.levels"))
    setMaxAutoLevels(info->getPropAsINT32(), nextINT32(info));
  else if (info->isPropName("default.max.auto.levels"))
    setDefaultMaxAutoLevels(info->getPropAsINT32());
  else if (info->isPropName("column.overflow.level"))
    setOverflowLevel(info->getPropAsINT32(), nextString(info));
  else if (info->isPropName("init.overflow.counts"))
    initOverflowCounts();
  else if (info->isPropName("overflow.count"))
    setOverflowCount(info->getPropAsINT32(), nextINT64(info));
  else if (info->isPropName("overflow.string.bytes"))
    setOverflowStringBytes(info->getPropAsINT32(), nextINT32(info));
  else
    DQKObj::setProperty(info);
}

void DQKBuf::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("num.rows"))
    info->setPropAsINT32(getNumRows());
  else if (info->isPropName("num.columns"))
    info->setPropAsINT32(getNumColumns());
  else if (info->isPropName("column.name"))
    info->setPropAsString(getColumnName(info->getPropAsINT32()));
  else if (info->isPropName("column.type"))
    info->setPropAsString(kTypeNames[getColumnType(info->getPropAsINT32())]);
  else if (info->isPropName("column.string.bytes"))
    info->setPropAsINT32(getColumnStringBytes(info->getPropAsINT32()));
  else if (info->isPropName("column.blob.class.name"))
    info->setPropAsString(getColumnBlobClassName(info->getPropAsINT32()));
  else if (info->isPropName("column.num.levels"))
    info->setPropAsINT32(getNumLevels(info->getPropAsINT32()));
  else if (info->isPropName("column.level.name")) {
    // The same visitor carries the column index in and the answer out, so the index is read before
    // the answer is written.
    long i = info->getPropAsINT32();
    info->setPropAsString(getLevelName(i, nextINT32(info)));
  } else if (info->isPropName("column.max.auto.levels"))
    info->setPropAsINT32(getMaxAutoLevels(info->getPropAsINT32()));
  else if (info->isPropName("default.max.auto.levels"))
    info->setPropAsINT32(getDefaultMaxAutoLevels());
  else if (info->isPropName("column.overflow.level"))
    info->setPropAsString(getOverflowLevel(info->getPropAsINT32()));
  else if (info->isPropName("num.readers"))
    info->setPropAsINT32(getNumReaders());
  else if (info->isPropName("num.writers"))
    info->setPropAsINT32(getNumWriters());
  else if (info->isPropName("reader.proc"))
    info->setPropAsDQKProc(getBufReaderProc(info->getPropAsINT32()));
  else if (info->isPropName("writer.proc"))
    info->setPropAsDQKProc(getBufWriterProc(info->getPropAsINT32()));
  else if (info->isPropName("eof"))
    info->setPropAsLogical(getEOF());
  else if (info->isPropName("reader.request.rows")) {
    // Where there is no such reader the answer is 0; the reader and writer properties below follow
    // the same rule.
    DQKBufReader *r = getBufReader(info->getPropAsINT32());
    info->setPropAsINT32(r ? r->getRequestRows() : 0);
  } else if (info->isPropName("reader.rows.ready")) {
    DQKBufReader *r = getBufReader(info->getPropAsINT32());
    info->setPropAsINT32(r ? r->getRowsReady() : 0);
  } else if (info->isPropName("reader.is.ready")) {
    DQKBufReader *r = getBufReader(info->getPropAsINT32());
    info->setPropAsLogical(r ? r->isReady() : 0);
  } else if (info->isPropName("reader.chunk.position")) {
    DQKBufReader *r = getBufReader(info->getPropAsINT32());
    info->setPropAsINT64(r ? r->getChunkPosition() : 0);
  } else if (info->isPropName("writer.request.rows")) {
    DQKBufWriter *w = getBufWriter(info->getPropAsINT32());
    info->setPropAsINT32(w ? w->getRequestRows() : 0);
  } else if (info->isPropName("writer.rows.ready")) {
    DQKBufWriter *w = getBufWriter(info->getPropAsINT32());
    info->setPropAsINT32(w ? w->getRowsReady() : 0);
  } else if (info->isPropName("writer.is.ready")) {
    DQKBufWriter *w = getBufWriter(info->getPropAsINT32());
    info->setPropAsLogical(w ? w->isReady() : 0);
  } else if (info->isPropName("writer.chunk.position")) {
    DQKBufWriter *w = getBufWriter(info->getPropAsINT32());
    info->setPropAsINT64(w ? w->getChunkPosition() : 0);
  } else if (info->isPropName("min.rows.to.avoid.deadlock"))
    info->setPropAsINT32(getMinRowsToAvoidDeadlock());
  else if (info->isPropName("is.deadlock.possible"))
    info->setPropAsLogical(isDeadlockPossible());
  else if (info->isPropName("is.memory.buf"))
    info->setPropAsLogical(isDQKMemoryBuf());
  else if (info->isPropName("is.backing.file.buf"))
    info->setPropAsLogical(isDQKBackingFileBuf());
  else if (info->isPropName("is.multi.pass"))
    info->setPropAsLogical(isMultiPass());
  else if (info->isPropName("is.random.access"))
    info->setPropAsLogical(isRandomAccess());
  else if (info->isPropName("total.num.rows"))
    info->setPropAsINT64(getTotalNumRows());
  else if (info->isPropName("map.level.to.double")) {
    // Asking for this property can change the column, since mapping an unknown text may add a
    // level or raise the overflow count. "map.level.to.int" does the same, while the two opposite
    // mappings, from number to name, change nothing.
    long i = info->getPropAsINT32();
    info->setPropAsDouble(mapLevelToDouble(i, nextString(info)));
  } else if (info->isPropName("map.double.to.level")) {
    long i = info->getPropAsINT32();
    info->setPropAsString(mapDoubleToLevel(i, nextDouble(info)));
  } else if (info->isPropName("map.level.to.int")) {
    long i = info->getPropAsINT32();
    info->setPropAsINT32(mapStringToLevelNum(i, nextString(info)));
  } else if (info->isPropName("map.int.to.level")) {
    long i = info->getPropAsINT32();
    info->setPropAsString(mapLevelNumToString(i, nextINT32(info)));
  } else if (info->isPropName("any.overflow.counts"))
    info->setPropAsLogical(anyOverflowCounts());
  else if (info->isPropName("overflow.count"))
    info->setPropAsINT64(getOverflowCount(info->getPropAsINT32()));
  else if (info->isPropName("overflow.string.bytes"))
    info->setPropAsINT32(getOverflowStringBytes(info->getPropAsINT32()));
  else if (info->isPropName("input.rows.released"))
    info->setPropAsINT64(getInputRowsReleased());
  else if (info->isPropName("output.rows.released"))
    info->setPropAsINT64(getOutputRowsReleased());
  else if (info->isPropName("input.rows.locked"))
    info->setPropAsINT64(getInputLockedRows());
  else if (info->isPropName("output.rows.locked"))
    info->setPropAsINT64(getOutputLockedRows());
  else if (info->isPropName("calc.bytes.per.row"))
    info->setPropAsINT32(calcBytesPerRow());
  else
    DQKObj::getProperty(info);
}
