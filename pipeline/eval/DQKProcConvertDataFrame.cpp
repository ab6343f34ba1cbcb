// DQKProcConvertDataFrame: data frames in the engine to buffer rows and
// buffer rows to S vectors.  The writing side reads the parts that the S
// library's `.dqk.split` makes of a data frame (column names, kinds, plain
// values, factor levels, rows); the reading side stores into a list of
// plain vectors: character for factor and string columns, numeric for
// double columns, a list of two integer vectors (day since 1960 and
// milliseconds of the day) for time-dates.
#include "DQKProcConvertDataFrame.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "DQKEVEngine.h"
#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/object.h"
#include "core/memory/refcount.h"

using namespace dqkev;

namespace {
// The headers the bridge made for S objects it handed an address out for.
std::set<const s_object *> &handedOut() {
  static std::set<const s_object *> *s = new std::set<const s_object *>();
  return *s;
}

bool isListLike(const s_object *x) { return x && (x->mode == S_MODE_LIST || x->mode == S_MODE_STRUCTURE); }

// The largest selection of columns a node keeps.
const int kMaxSelectedColumns = 100000;
}  // namespace

s_object *DQKProcConvertDataFrame::objectAtAddress(const char *text) {
  if (!text || text[0] != '0' || text[1] != 'x' || !text[2])
    return nullptr;
  uintptr_t v = 0;
  for (const char *p = text + 2; *p; p++) {
    int d;
    if (*p >= '0' && *p <= '9')
      d = *p - '0';
    else if (*p >= 'a' && *p <= 'f')
      d = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F')
      d = *p - 'A' + 10;
    else
      return nullptr;
    if (v > (UINTPTR_MAX >> 4))
      return nullptr;   // more digits than an address has
    v = v * 16 + (uintptr_t)d;
  }
  const s_object *obj = reinterpret_cast<const s_object *>(v);
  return handedOut().count(obj) ? const_cast<s_object *>(obj) : nullptr;
}

DQKProcConvertDataFrame::DQKProcConvertDataFrame() = default;

DQKProcConvertDataFrame::~DQKProcConvertDataFrame() { releaseString(dataAddress); }

void DQKProcConvertDataFrame::setDataAddress(const char *text) {
  releaseString(dataAddress);
  dataAddress = text ? copyString(text) : nullptr;
}

void DQKProcConvertDataFrame::setNumSelectedColumns(int n) {
  selectedColumns.clear();
  if (n > kMaxSelectedColumns) {
    setError("too many selected columns", (long)n);
    return;
  }
  if (n > 0)
    selectedColumns.assign(n, 0);
}

void DQKProcConvertDataFrame::setSelectedColumn(int k, int column) {
  if (k >= 0 && k < (int)selectedColumns.size())
    selectedColumns[k] = column;
}

void DQKProcConvertDataFrame::init() {
  DQKProc::init();
  if (doWrite)
    checkBufs(0, 1);
  else
    checkBufs(1, 0);
  if (hasError())
    return;
  data = objectAtAddress(dataAddress);
  if (!data) {
    setError("bad data addr");
    return;
  }
  if (doWrite) {
    // the parts of a data frame: names, kinds, values, levels, rows
    s_object *vals = element(data, 2);
    if (!isListLike(data) || objectLength(data) < 5 || modeOf(element(data, 0)) != S_MODE_CHARACTER ||
        modeOf(element(data, 1)) != S_MODE_CHARACTER || (vals && !isListLike(vals) && objectLength(vals) > 0)) {
      setError("bad data frame");
      return;
    }
    if (totalRows < 0) {
      setError("bad total rows", (long)totalRows);
      return;
    }
    rowsDone = 0;
    lostValues.assign((size_t)getOutputBufWriter(0)->getBuf()->getNumColumns(), 0);
  } else {
    if (!isListLike(data) || objectLength(data) != (long)selectedColumns.size()) {
      setError("bad data list");
      return;
    }
    if (selectedRowsStart < 0 || selectedRowsEnd < 0 || selectedRowsStart > selectedRowsEnd) {
      setError("bad rows");
      return;
    }
    if (dataFrameNumber < 0) {
      setError("bad data frame number", (long)dataFrameNumber);
      return;
    }
  }
}

void DQKProcConvertDataFrame::execute() {
  long n = executeRequestRows();
  if (n < 0)
    return;
  if (doWrite) {
    if (rowsDone < totalRows) {
      long c = (long)std::min<int64_t>(n, totalRows - rowsDone);
      // The buffer counts, per column, the texts it cut to the column's
      // width and the factor values it had no level for; what this chunk
      // added is this node's loss.
      DQKBuf *buf = getOutputBufWriter(0)->getBuf();
      std::vector<int64_t> before(lostValues.size());
      for (size_t k = 0; k < before.size(); k++)
        before[k] = buf->getOverflowCount((long)k);
      writeDataFrameRows((long)rowsDone, c);
      for (size_t k = 0; k < before.size(); k++)
        lostValues[k] += buf->getOverflowCount((long)k) - before[k];
      if (hasError())
        return;
      rowsDone += c;
      executeReleaseRows(0, c);
    } else {
      getOutputBufWriter(0)->setEOF();
      setDone(1);
      warnLostValues();
    }
    return;
  }
  DQKBufReader *r = getInputBufReader(0);
  int64_t p = r->getChunkPosition();
  if (r->getEOF() && r->getRowsReady() <= 0 && p <= selectedRowsEnd) {
    // the input ended inside the selection: the rest of the list was never
    // filled (and a step offering no rows would come again forever)
    char msg[200];
    std::snprintf(msg, sizeof msg, "input ended after %lld rows (selected rows %lld to %lld)",
                  (long long)r->getTotalNumRows(), (long long)selectedRowsStart, (long long)selectedRowsEnd);
    setError(msg);
    return;
  }
  if (selectedRowsStart > p) {
    r->setChunkPosition(selectedRowsStart);
    r->setRequestRows(getNumRows());
  } else if (selectedRowsEnd >= p) {
    int64_t m = selectedRowsEnd - p + 1;   // selected rows left from this chunk on
    long c = (long)std::min<int64_t>(n, m);
    readDataFrameRows((long)(p - selectedRowsStart), c);
    if (hasError())
      return;
    if (n >= m) {
      setDone(1);   // this chunk held the rest of the selection
    } else {
      r->releaseRows(c);
      r->setRequestRows(getNumRows());
    }
  } else {
    r->releaseAll();
    setDone(1);
  }
}

void DQKProcConvertDataFrame::writeDataFrameRows(long first, long count) {
  DQKBufWriter *w = getOutputBufWriter(0);
  DQKBuf *buf = w->getBuf();
  s_object *kinds = element(data, 1), *vals = element(data, 2), *levs = element(data, 3);
  long ncol = objectLength(vals);
  if (ncol != buf->getNumColumns()) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "output data frame has %d columns (%d expected)", (int)ncol,
                  (int)buf->getNumColumns());
    addError(msg);
    return;
  }
  for (long c = 0; c < ncol; c++) {
    s_object *v = element(vals, c);
    const char *kind = stringAt(kinds, c);
    if (!v || !kind) {
      setError("null data frame column", c);
      return;
    }
    switch (buf->getColumnType(c)) {
    case DQKBuf::FACTOR: {
      if (std::strcmp(kind, "factor") || modeOf(v) != S_MODE_INTEGER) {
        setError("expected factor column", c);
        return;
      }
      s_object *lev = element(levs, c);
      long nl = modeOf(lev) == S_MODE_CHARACTER ? lev->length : 0;
      for (long k = 0; k < count; k++) {
        long row = first + k;
        int64_t code = row < v->length ? v->value.Long[row] : kIntNA;
        const char *text = (code >= 1 && code <= nl && code != kIntNA) ? lev->value.Char[code - 1] : nullptr;
        w->setConvertFactor(k, c, text);
      }
      break;
    }
    case DQKBuf::STRING: {
      if (std::strcmp(kind, "string") || modeOf(v) != S_MODE_CHARACTER) {
        setError("expected string column", c);
        return;
      }
      for (long k = 0; k < count; k++) {
        const char *s = stringAt(v, first + k);
        w->setConvertString(k, c, (!s || !std::strcmp(s, "NA")) ? DQKObj::getStringNA() : s);
      }
      break;
    }
    case DQKBuf::TIMEDATE: {
      if (std::strcmp(kind, "timeDate")) {
        setError("expected timeDate column", c);
        return;
      }
      s_object *days = element(v, 0), *ms = element(v, 1);
      if (modeOf(days) != S_MODE_INTEGER || modeOf(ms) != S_MODE_INTEGER)
        break;   // no day and millisecond parts: nothing to write
      for (long k = 0; k < count; k++) {
        long row = first + k;
        int64_t t = DQKObj::getTimeDateNA();
        if (row < days->length && row < ms->length && days->value.Long[row] != kIntNA && ms->value.Long[row] != kIntNA) {
          // a day beyond what a count of milliseconds can hold stays missing
          int64_t x;
          if (!__builtin_sub_overflow(days->value.Long[row], (int64_t)kDayOffset, &x) &&
              !__builtin_mul_overflow(x, (int64_t)kMsPerDay, &x) && !__builtin_add_overflow(x, ms->value.Long[row], &x))
            t = x;
        }
        w->setTimeDate(k, c, t);
      }
      break;
    }
    case DQKBuf::DOUBLE: {
      if (std::strcmp(kind, "double") || modeOf(v) != S_MODE_NUMERIC) {
        setError("expected double column", c);
        return;
      }
      for (long k = 0; k < count; k++) {
        long row = first + k;
        w->setConvertDouble(k, c, row < v->length ? v->value.Double[row] : DQKObj::getDoubleNA());
      }
      break;
    }
    default:
      setError("unexpected column type", c);
      break;
    }
  }
}

void DQKProcConvertDataFrame::warnLostValues() {
  DQKBuf *buf = getOutputBufWriter(0)->getBuf();
  for (size_t k = 0; k < lostValues.size(); k++) {
    if (lostValues[k] <= 0)
      continue;
    const char *name = buf->getColumnName((long)k);
    char msg[700];
    if (buf->getColumnType((long)k) == DQKBuf::FACTOR) {
      const char *other = buf->getOverflowLevel((long)k);
      std::snprintf(msg, sizeof msg,
                    "column %.500s: %lld values have a level beyond the column's %ld levels and were stored as %s",
                    name ? name : "??", (long long)lostValues[k], buf->getNumLevels((long)k),
                    other && *other ? other : "NA");
    } else {
      std::snprintf(msg, sizeof msg, "column %.500s: %lld texts were cut to the column's %ld bytes",
                    name ? name : "??", (long long)lostValues[k], (long)buf->getColumnStringBytes((long)k) - 1);
    }
    addWarning(msg);
  }
}

void DQKProcConvertDataFrame::readDataFrameRows(long first, long count) {
  DQKBufReader *r = getInputBufReader(0);
  DQKBuf *buf = r->getBuf();
  s_evaluator *ev = evaluator();
  if (objectLength(data) != (long)selectedColumns.size()) {
    // the selection was changed since init: it no longer names a column
    // for each element of the list
    setError("bad data list");
    return;
  }
  for (long k = 0; k < objectLength(data); k++) {
    s_object *v = element(data, k);
    long b = (long)selectedColumns[k];
    if (!v) {
      setError("null data list column", k);
      return;
    }
    if (b < 0 || b >= buf->getNumColumns()) {
      setError("unexpected column type", b);
      continue;
    }
    long type = buf->getColumnType(b);
    if (type == DQKBuf::FACTOR || type == DQKBuf::STRING) {
      if (v->mode != S_MODE_CHARACTER) {
        setError("expected character column", k);
        return;
      }
      if (v->length < first + count) {
        setError("bad column length", k);
        return;
      }
      long prev = set_alloc(S_FRAME_PERMANENT, ev);   // the texts live with the list
      for (long i = 0; i < count; i++) {
        const char *s = r->getString(i, b);
        v->value.Char[first + i] = c_s_cpy(DQKObj::isStringNA(s) ? "NA" : s, ev);
      }
      set_alloc(prev, ev);
    } else if (type == DQKBuf::TIMEDATE) {
      s_object *days = element(v, 0), *ms = element(v, 1);
      if (v->mode != S_MODE_LIST || v->length != 2 || modeOf(days) != S_MODE_INTEGER ||
          modeOf(ms) != S_MODE_INTEGER) {
        setError("expected timeDate column", k);
        return;
      }
      if (days->length != ms->length || days->length < first + count) {
        setError("bad column length", k);
        return;
      }
      for (long i = 0; i < count; i++) {
        int64_t t = r->getTimeDate(i, b);
        int64_t d = kIntNA, m = kIntNA;
        if (!DQKObj::isTimeDateNA(t)) {
          d = t / kMsPerDay;
          m = t % kMsPerDay;
          if (m < 0) {
            d -= 1;
            m += kMsPerDay;
          }
          d += kDayOffset;
        }
        days->value.Long[first + i] = d;
        ms->value.Long[first + i] = m;
      }
    } else if (type == DQKBuf::DOUBLE) {
      if (v->mode != S_MODE_NUMERIC) {
        setError("expected double column", k);
        return;
      }
      if (v->length < first + count) {
        setError("bad column length", k);
        return;
      }
      for (long i = 0; i < count; i++)
        v->value.Double[first + i] = r->getDouble(i, b);
    } else {
      setError("unexpected column type", b);
    }
  }
}

void DQKProcConvertDataFrame::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("data.address"))
    setDataAddress(info->getPropAsString());
  else if (info->isPropName("data.frame.number"))
    setDataFrameNumber((int)info->getPropAsINT32());
  else if (info->isPropName("do.write"))
    setDoWrite(info->getPropAsLogical() ? 1 : 0);
  else if (info->isPropName("total.rows"))
    setTotalRows(info->getPropAsINT64());
  else if (info->isPropName("selected.rows")) {
    int64_t start = info->getPropAsINT64();
    DQKPropertyInfo *n = info->getNextProp();
    setSelectedRows(start, n ? n->getPropAsINT64() : -1);
  } else if (info->isPropName("num.selected.columns"))
    setNumSelectedColumns((int)info->getPropAsINT32());
  else if (info->isPropName("selected.column")) {
    long k = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    setSelectedColumn((int)k, n ? (int)n->getPropAsINT32() : 0);
  } else
    DQKProc::setProperty(info);
}

void DQKProcConvertDataFrame::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("data.address"))
    info->setPropAsString(dataAddress);
  else if (info->isPropName("data.frame.number"))
    info->setPropAsINT32(dataFrameNumber);
  else if (info->isPropName("do.write"))
    info->setPropAsLogical(doWrite);
  else if (info->isPropName("total.rows"))
    info->setPropAsINT64(totalRows);
  else
    DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcConvertDataFrame) { *out = new DQKProcConvertDataFrame(); }

// The address text of an S object for the convert-data-frame node.  The
// bridge keeps a copy of the object in the session's permanent storage,
// where it stays while the node fills or reads it, and accepts only the
// addresses of such copies; `dqk_s_data_value` gives the copy back to S.
extern "C" __attribute__((visibility("default"))) s_object *dqk_s_data_address(s_object *x) {
  s_evaluator *ev = evaluator();
  if (isNullObject(x) || !isListLike(x))
    S_error("dqk_s_data_address: the object must be a list");
  long prev = set_alloc(S_FRAME_PERMANENT, ev);
  s_object *h = copy_data(x, nullptr, ev);
  set_perm_ref(h, cons_frame, ev);
  set_alloc(prev, ev);
  h->name = nullptr;
  handedOut().insert(h);
  char text[40];
  std::snprintf(text, sizeof text, "0x%lx", (unsigned long)reinterpret_cast<uintptr_t>(h));
  return chr(text);
}

extern "C" __attribute__((visibility("default"))) s_object *dqk_s_data_value(s_object *address) {
  s_object *obj = DQKProcConvertDataFrame::objectAtAddress(stringAt(address, 0));
  if (!obj)
    S_error("bad data addr");
  return copy_data(obj, nullptr, evaluator());
}
