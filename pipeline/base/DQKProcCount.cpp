// DQKProcCount: per-column summaries, level counts and cross counts over
// every row of the input.  Lists of count records are sorted (an NA record
// first, then ascending values) and linked by index into one table.
// Queries about columns, levels or combinations not seen answer NA, "NA",
// -1 or 0 and never grow the tables.
#include "DQKProcCount.h"

#include <cmath>
#include <cstring>

namespace {

// Reduces every cell to one double and folds it into running statistics in m_columns, with factor
// levels and cross combinations counted in m_records. init empties both tables and checks the
// cross columns, so those are set before it; execute then adds one chunk per call, first column by
// column, then row by row for the cross tree. Level lists and cross tree share m_records and link
// by index, because the array moves as it grows. The getters walk these lists, and setCrossIndex
// looks up levels already counted, so it belongs after the rows have been read.
long nextINT32(DQKPropertyInfo *info) {
  DQKPropertyInfo *n = info->getNextProp();
  return n ? n->getPropAsINT32() : 0;
}

// The statistics start as NA, so a column without a single present value answers NA and not 0. The
// counts and the empty level list come from the struct's defaults.
DQKProcCountColumnInfo emptyColumn() {
  DQKProcCountColumnInfo c;
  c.min = c.max = c.mean = c.sum_sq = DQKObj::getDoubleNA();
  return c;
}

// NA is tested before ==, so that all NA cells of a list gather in one record.
bool sameValue(double a, double b) {
  bool na = DQKObj::isDoubleNA(a), nb = DQKObj::isDoubleNA(b);
  return na || nb ? na && nb : a == b;
}

}  // namespace

DQKProcCount::DQKProcCount() {
  m_columns.reserve(10);
  m_records.reserve(10);
}

DQKProcCount::~DQKProcCount() = default;

// Starts a new count but keeps the cross size, columns and chosen values.
void DQKProcCount::init() {
  DQKProc::init();
  checkBufs(1, 0);
  if (hasError())
    return;
  m_columns.clear();
  m_records.clear();
  // The root is an index into m_records and must be reset whenever that table is cleared.
  m_cross_root = -1;
  m_cross_checked = 0;
  if (m_cross_size >= 1) {
    DQKBuf *b = getInputBuf(0);
    // Without a buffer nc is 0, so any cross column is refused.
    long nc = b ? b->getNumColumns() : 0;
    for (int i = 0; i < m_cross_size; i++)
      if (m_cross_columns[i] < 0 || m_cross_columns[i] >= nc) {
        setError("bad cross column number", (long)m_cross_columns[i]);
        return;
      }
  }
}

// Appends an unlinked record with count 0; the caller links it. The append can move the array, so
// a reference into m_records must not be used after this call, only an index. Capacity goes from
// 10 to 100, then doubles.
int32_t DQKProcCount::newRecord(double x) {
  if (m_records.size() == m_records.capacity())
    m_records.reserve(m_records.size() * 2 < 100 ? 100 : m_records.size() * 2);
  DQKProcCountCountInfo r;
  r.value = x;
  m_records.push_back(r);
  return (int32_t)(m_records.size() - 1);
}

int32_t DQKProcCount::find(int32_t head, double x) const {
  for (int32_t i = head; i >= 0 && i < (int32_t)m_records.size(); i = m_records[i].next)
    if (sameValue(m_records[i].value, x))
      return i;
  return -1;
}

// Keeps the list sorted and free of duplicates. Inserting 2 into NA, 1, 3 passes NA and 1, meets 3
// and links the new record between them. An insertion in front changes head, so the caller must
// store head back where it came from.
int32_t DQKProcCount::findOrInsert(int32_t &head, double x) {
  if (head < 0) {
    head = newRecord(x);
    return head;
  }
  double hv = m_records[head].value;
  if (sameValue(hv, x))
    return head;
  bool xna = isDoubleNA(x), hna = isDoubleNA(hv);
  // If x is NA here, the head is not, so NA goes in front. If the head is NA, the comparison is
  // skipped and a number is placed after it.
  if (xna || (!hna && hv > x)) {
    int32_t r = newRecord(x);
    m_records[r].next = head;
    head = r;
    return r;
  }
  int32_t cur = head;
  for (;;) {
    // Only the head can be NA, so from here on plain comparisons are enough.
    int32_t nx = m_records[cur].next;
    if (nx < 0) {
      int32_t r = newRecord(x);
      m_records[cur].next = r;
      return r;
    }
    if (m_records[nx].value == x)
      return nx;
    if (m_records[nx].value > x) {
      int32_t r = newRecord(x);
      m_records[r].next = nx;
      m_records[cur].next = r;
      return r;
    }
    cur = nx;
  }
}

long DQKProcCount::listLength(int32_t head) const {
  long n = 0;
  for (int32_t i = head; i >= 0; i = m_records[i].next)
    n++;
  return n;
}

// k counts from 0 in list order, so an NA record, if present, is element 0. A k past the end runs
// off the list and gives -1.
int32_t DQKProcCount::listElement(int32_t head, long k) const {
  if (k < 0)
    return -1;
  int32_t i = head;
  for (; i >= 0 && k > 0; k--)
    i = m_records[i].next;
  return i;
}

// One value into the running mean and sum of squared deviations:
// mean' = mean + (x - mean) / (m + 1), sum += (x - mean) (x - mean').  The
// mean is held as the pair (mean, mean_low), twice a double's precision:
// held in one double, a mean of 1e12 stops moving once (x - mean) / (m + 1)
// falls below half its last digit, and a spread of 1e-2 came out 0.3 % too
// large after 10^5 values.  A deviation too large for a double (values of
// both signs near 1e308) is divided before it is formed; an infinite value
// makes the mean infinite (NaN for both infinities) and the deviations
// undefined.
void DQKProcCount::addToMean(DQKProcCountColumnInfo &ci, double x, int64_t m) {
  // m is the count before x and at least 1, as execute stores a column's first value itself. For
  // 2, 4, 6 the mean goes 2, 3, 4 and sum_sq 0, 2, 8.
  const double n1 = (double)(m + 1);
  if (std::isinf(x) || std::isinf(ci.mean)) {
    if (!std::isinf(ci.mean))
      ci.mean = x;
    else if (std::isinf(x) && x != ci.mean)
      ci.mean = getDoubleNaN();
    ci.mean_low = 0.0;
    ci.sum_sq = getDoubleNaN();
    return;
  }
  double d = (x - ci.mean) - ci.mean_low, inc;
  if (std::isinf(d)) {
    // With mean -1e308, x 1e308 and m 1, the difference overflows, but the halves add up to an
    // increment of 1e308 and the new mean is 0.
    inc = x / n1 - ci.mean / n1;
  } else {
    inc = d / n1;
  }
  // (mean, mean_low) + inc, exactly up to the last rounding.
  double s = ci.mean + inc, bv = s - ci.mean, err = (ci.mean - (s - bv)) + (inc - bv);
  double low = ci.mean_low + err, hi = s + low;
  // Keeps the part of low that hi could not take up. This needs the operations in the order
  // written: algebraically the result is 0, so a build that reorders floating-point arithmetic
  // would lose it.
  low = low - (hi - s);
  if (std::isinf(d)) {
    ci.sum_sq = HUGE_VAL;                             // the deviations' squares do not fit a double
  } else {
    ci.sum_sq += d * ((x - hi) - low);
  }
  ci.mean = hi;
  ci.mean_low = low;
}

void DQKProcCount::execute() {
  DQKBufReader *r = getInputBufReader(0);
  if (!r) {
    setError("null input buf");
    return;
  }
  r->setRequestRows(1);
  if (!r->isReady())
    return;
  long n = r->getRowsReady();
  if (n > 0) {
    DQKBuf *b = r->getBuf();
    if (!b) {
      setError("no input buf");
      return;
    }
    long nc = b->getNumColumns();
    // Columns appear with the first rows, not in init; until then the getters find no column.
    if ((long)m_columns.size() < nc)
      m_columns.resize(nc, emptyColumn());
    for (long c = 0; c < nc; c++) {
      DQKProcCountColumnInfo &ci = m_columns[c];
      long type = b->getColumnType(c);
      for (long row = 0; row < n; row++) {
        double x;
        switch (type) {
        case DQKBuf::STRING: {
          const char *t = r->getString(row, c);
          // Strings are summarised by length, so "abc" counts as 3. Blobs are treated likewise.
          x = isStringNA(t) ? getDoubleNA() : (double)strlen(t);
          break;
        }
        case DQKBuf::BLOB: x = r->isBlobNA(row, c) ? getDoubleNA() : (double)r->getBlobLength(row, c); break;
        case DQKBuf::TIMEDATE: {
          int64_t t = r->getTimeDate(row, c);
          // NA is tested on the integer, before the division could turn it into an ordinary
          // number. A value of 43200000 becomes 0.5.
          x = isTimeDateNA(t) ? getDoubleNA() : (double)t / 86400000.0;
          break;
        }
        default: x = r->getDouble(row, c); break;
        }
        if (isDoubleNA(x)) {
          ci.count_na++;
        } else {
          int64_t m = ci.count_ok;
          // The first present value replaces the NA placeholders, which cannot serve as a start
          // for comparisons or sums.
          if (m == 0) {
            ci.min = ci.max = ci.mean = x;
            ci.mean_low = 0.0;
            ci.sum_sq = std::isinf(x) ? getDoubleNaN() : 0.0;
          } else {
            if (x < ci.min)
              ci.min = x;
            else if (x > ci.max)
              ci.max = x;
            addToMean(ci, x, m);
          }
          ci.count_ok++;
        }
        if (type == DQKBuf::FACTOR) {
          int32_t head = ci.levels;
          // NA cells get a record too, so NA counts as one of the column's levels.
          int32_t rec = findOrInsert(head, x);
          m_columns[c].levels = head;
          m_records[rec].count++;
        }
      }
    }
    if (m_cross_size >= 1) {
      if (!m_cross_checked) {
        for (int i = 0; i < m_cross_size; i++)
          if (!b->columnTypeIsFactor(m_cross_columns[i])) {
            setError("bad cross: column not a factor", (long)m_cross_columns[i]);
            return;
          }
        m_cross_checked = 1;
      }
      for (long row = 0; row < n; row++) {
        // Each row walks one path down the tree. Rows (1,2) and (1,3) give a root record 1 with
        // count 2, whose child list holds 2 and 3 with count 1 each.
        int32_t parent = -1;
        for (int i = 0; i < m_cross_size; i++) {
          long cc = m_cross_columns[i];
          if (cc < 0 || cc >= nc)
            cc = 0;
          double x = r->getDouble(row, cc);
          // head is a local copy because findOrInsert may move m_records; a reference to the
          // parent's child field would then dangle.
          int32_t head = i == 0 ? m_cross_root : m_records[parent].child;
          int32_t rec = findOrInsert(head, x);
          if (i == 0)
            m_cross_root = head;
          else
            m_records[parent].child = head;
          m_records[rec].count++;
          parent = rec;
        }
      }
    }
  }
  // Also reached with n = 0, so an input that ends without rows still finishes the node. Done
  // needs both end of data and nothing left unread.
  r->releaseRows(n);
  if (r->getEOF() && r->getRowsReady() == 0)
    setDone(1);
  else
    r->setRequestRows(1);
  incrementRowsDone(n);
}

double DQKProcCount::getMin(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  return ci ? ci->min : getDoubleNA();
}

double DQKProcCount::getMax(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  return ci ? ci->max : getDoubleNA();
}

double DQKProcCount::getMean(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  return ci ? ci->mean : getDoubleNA();
}

// Divides by count - 1: for 2, 4, 6 that is sqrt(8 / 2) = 2. One value gives 0 instead of a
// division by zero.
double DQKProcCount::getStdDev(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  if (!ci || ci->count_ok <= 0 || isDoubleNA(ci->sum_sq) || ci->sum_sq < 0)
    return getDoubleNA();
  if (ci->count_ok == 1)
    return 0.0;
  return std::sqrt(ci->sum_sq / (double)(ci->count_ok - 1));
}

int64_t DQKProcCount::getCountNA(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  return ci ? ci->count_na : 0;
}

int64_t DQKProcCount::getCountOK(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  return ci ? ci->count_ok : 0;
}

long DQKProcCount::getColumnNumLevels(long c) const {
  const DQKProcCountColumnInfo *ci = column(c);
  return ci ? listLength(ci->levels) : 0;
}

// NA can mean an NA level or no such level; getColumnLevelCount tells them apart, with 0 for the
// latter.
double DQKProcCount::getColumnLevelValue(long c, long k) const {
  const DQKProcCountColumnInfo *ci = column(c);
  int32_t rec = ci ? listElement(ci->levels, k) : -1;
  return rec >= 0 ? m_records[rec].value : getDoubleNA();
}

const char *DQKProcCount::getColumnLevelName(long c, long k) const {
  double x = getColumnLevelValue(c, k);
  if (isDoubleNA(x))
    return "NA";
  DQKBuf *b = getInputBuf(0);
  // The records hold just numbers, so names need the input buffer to be still attached.
  if (!b || !b->columnTypeIsFactor(c))
    return "not.a.factor";
  return b->mapDoubleToLevel(c, x);
}

long DQKProcCount::getColumnLevelInt(long c, long k) const {
  double x = getColumnLevelValue(c, k);
  if (isDoubleNA(x) || x < 0 || x > DQKBuf::kMaxLevelNum)
    return -1;
  return (long)x;
}

int64_t DQKProcCount::getColumnLevelCount(long c, long k) const {
  const DQKProcCountColumnInfo *ci = column(c);
  int32_t rec = ci ? listElement(ci->levels, k) : -1;
  return rec >= 0 ? m_records[rec].count : 0;
}

// Stores the level's value, not its position k. With levels 1 and 3, k = 1 stores 3, and this
// still holds if a level 2 arrives later.
void DQKProcCount::setCrossIndex(long i, long k) {
  if (i >= 0 && i < m_cross_size)
    m_cross_values[i] = getColumnLevelValue(m_cross_columns[i], k);
}

// Follows the chosen values down the tree, and count ends as that of the deepest record. A value
// missing at any depth means no row had the combination.
int64_t DQKProcCount::getCrossCount() const {
  if (m_cross_size < 1)
    return 0;
  int32_t head = m_cross_root;
  int64_t count = 0;
  for (int i = 0; i < m_cross_size; i++) {
    int32_t rec = find(head, m_cross_values[i]);
    if (rec < 0)
      return 0;
    count = m_records[rec].count;
    head = m_records[rec].child;
  }
  return count;
}

void DQKProcCount::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("cross.size"))
    setCrossSize(info->getPropAsINT32());
  else if (info->isPropName("cross.column")) {
    long i = info->getPropAsINT32();
    // The second argument travels in the next property of the chain; if there is none, it is 0.
    setCrossColumn(i, nextINT32(info));
  } else if (info->isPropName("cross.index")) {
    long i = info->getPropAsINT32();
    setCrossIndex(i, nextINT32(info));
  } else
    DQKProc::setProperty(info);
}

// For the queries with arguments, info brings the column or index in and takes the answer out, so
// the argument is read before the result overwrites it.
void DQKProcCount::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("cross.size"))
    info->setPropAsINT32(getCrossSize());
  else if (info->isPropName("cross.column"))
    info->setPropAsINT32(getCrossColumn(info->getPropAsINT32()));
  else if (info->isPropName("col.min"))
    info->setPropAsDouble(getMin(info->getPropAsINT32()));
  else if (info->isPropName("col.max"))
    info->setPropAsDouble(getMax(info->getPropAsINT32()));
  else if (info->isPropName("col.mean"))
    info->setPropAsDouble(getMean(info->getPropAsINT32()));
  else if (info->isPropName("col.stddev"))
    info->setPropAsDouble(getStdDev(info->getPropAsINT32()));
  else if (info->isPropName("col.count.na"))
    info->setPropAsINT64(getCountNA(info->getPropAsINT32()));
  else if (info->isPropName("col.count.ok"))
    info->setPropAsINT64(getCountOK(info->getPropAsINT32()));
  else if (info->isPropName("col.num.levels"))
    info->setPropAsINT32(getColumnNumLevels(info->getPropAsINT32()));
  else if (info->isPropName("col.level.name")) {
    long c = info->getPropAsINT32();
    info->setPropAsString(getColumnLevelName(c, nextINT32(info)));
  } else if (info->isPropName("col.level.count")) {
    long c = info->getPropAsINT32();
    info->setPropAsINT64(getColumnLevelCount(c, nextINT32(info)));
  } else if (info->isPropName("col.level.int")) {
    long c = info->getPropAsINT32();
    info->setPropAsINT32(getColumnLevelInt(c, nextINT32(info)));
  } else if (info->isPropName("cross.count"))
    info->setPropAsDouble((double)getCrossCount());
  else if (info->isPropName("num.count.blocks"))
    info->setPropAsINT32(getNumCountBlocks());
  else
    DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcCount) { *out = new DQKProcCount(); }
