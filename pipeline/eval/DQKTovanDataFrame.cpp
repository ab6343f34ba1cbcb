// Data-frame exchange of the S-transform node.  A chunk of buffer rows is
// turned into plain S vectors here (numbers, texts, factor codes and
// levels, the two integer parts of time-dates) and the S library's
// `.dqk.frame` assembles the data frame from them; a returned value is
// taken apart by `.dqk.split` into the same plain parts, which are written
// cell by cell through the writer's converting setters.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DQKEVEngine.h"
#include "DQKProcTovanTransform.h"
#include "core/memory/object.h"

using namespace dqkev;

namespace {
const char kNameChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.";
bool isNameChar(char c) { return c && std::strchr(kNameChars, c) != nullptr; }

// Kit milliseconds since 1970 to S day and milliseconds since 1960.
void toDayMs(int64_t v, int64_t &day, int64_t &ms) {
  int64_t q = v / kMsPerDay, r = v % kMsPerDay;
  if (r < 0) {
    q -= 1;
    r += kMsPerDay;
  }
  day = q + kDayOffset;
  ms = r;
}

// Characters (not bytes) of a UTF-8 text.
long utf8Chars(const char *s) {
  long n = 0;
  for (; *s; s++)
    if (((unsigned char)*s & 0xC0) != 0x80)
      n++;
  return n;
}
}  // namespace

const char *DQKProcTovanTransform::mangledName(const char *name, char *area, long size) const {
  if (!name)
    name = "";
  if (!mangleColumnNames) {
    std::snprintf(area, size, "%s", name);
    return area;
  }
  std::snprintf(area, size, "%s%s", (name[0] >= '0' && name[0] <= '9') ? "X" : "", name);
  for (char *p = area; *p; p++)
    if (!isNameChar(*p))
      *p = '.';
  return area;
}

bool DQKProcTovanTransform::equalMangledColumnNames(const char *a, const char *b) const {
  if (!a || !b)
    return !a && !b;
  for (;; a++, b++) {
    if (!*a || !*b)
      return !*a && !*b;
    char x = *a, y = *b;
    if (mangleColumnNames) {
      if (!isNameChar(x))
        x = '.';
      if (!isNameChar(y))
        y = '.';
    }
    if (x != y)
      return false;
  }
}

s_object *DQKProcTovanTransform::readDataframeFromInbuf(DQKBufReader *reader, long rows) {
  if (!reader)
    return nullptr;
  DQKBuf *buf = reader->getBuf();
  long n = buf->getNumColumns();
  s_object *cols = vec(S_MODE_LIST, n);
  s_object *kinds = vec(S_MODE_CHARACTER, n);
  s_object *levels = vec(S_MODE_LIST, n);
  s_object *names = vec(S_MODE_CHARACTER, n);
  char area[4200];
  for (long c = 0; c < n; c++) {
    const char *kind = "double";
    s_object *col;
    switch (buf->getColumnType(c)) {
    case DQKBuf::FACTOR: {
      kind = "factor";
      col = vec(S_MODE_INTEGER, rows);
      for (long r = 0; r < rows; r++) {
        long lv = reader->getLevelNum(r, c);
        col->value.Long[r] = lv < 0 ? kIntNA : lv + 1;
      }
      long nl = buf->getNumLevels(c);
      s_object *lev = vec(S_MODE_CHARACTER, nl);
      for (long k = 0; k < nl; k++)
        lev->value.Char[k] = copyText(buf->getLevelName(c, k));
      levels->value.tree[c] = lev;
      break;
    }
    case DQKBuf::STRING: {
      kind = "string";
      col = vec(S_MODE_CHARACTER, rows);
      for (long r = 0; r < rows; r++) {
        const char *s = reader->getString(r, c);
        col->value.Char[r] = copyText(DQKObj::isStringNA(s) ? "NA" : s);
      }
      break;
    }
    case DQKBuf::TIMEDATE: {
      kind = "timeDate";
      col = vec(S_MODE_LIST, 2);
      s_object *days = vec(S_MODE_INTEGER, rows), *ms = vec(S_MODE_INTEGER, rows);
      for (long r = 0; r < rows; r++) {
        int64_t v = reader->getTimeDate(r, c), d, m;
        if (DQKObj::isTimeDateNA(v)) {
          d = m = kIntNA;
        } else {
          toDayMs(v, d, m);
        }
        days->value.Long[r] = d;
        ms->value.Long[r] = m;
      }
      col->value.tree[0] = days;
      col->value.tree[1] = ms;
      break;
    }
    default: {
      col = vec(S_MODE_NUMERIC, rows);
      bool blob = buf->getColumnType(c) == DQKBuf::BLOB;
      for (long r = 0; r < rows; r++)
        col->value.Double[r] = blob ? DQKObj::getDoubleNA() : reader->getDouble(r, c);
      break;
    }
    }
    cols->value.tree[c] = col;
    if (!levels->value.tree[c])
      levels->value.tree[c] = vec(S_MODE_CHARACTER, 0);
    kinds->value.Char[c] = copyText(kind);
    names->value.Char[c] = copyText(mangledName(buf->getColumnName(c), area, sizeof area));
  }
  s_object *parts = vec(S_MODE_LIST, 5);
  parts->value.tree[0] = cols;
  parts->value.tree[1] = kinds;
  parts->value.tree[2] = levels;
  parts->value.tree[3] = names;
  parts->value.tree[4] = num((double)rows);
  return evalHere(makeCall(".dqk.frame", {{nullptr, parts}}));
}

int DQKProcTovanTransform::chooseStringBytes(int j, int c, long longest) {
  int width = defaultStringBytes;
  DQKProcTovanOutputInfo *out = getOutputInfo(j);
  if (out->stringBytesSet) {
    int w = getOutputColumnInfo(j, c)->stringBytes;
    if (w > 3)
      width = w;
  } else if (longest >= 0) {
    if (longest + 2 > width)
      width = (int)(longest + 2);
  }
  return width;
}

long DQKProcTovanTransform::writeDataframeToOutbuf(s_object *value, int j, long capacity) {
  DQKBufWriter *w = getOutputBufWriter(j);
  if (!w)
    return 0;
  DQKBuf *buf = w->getBuf();
  DQKProcTovanOutputInfo *out = getOutputInfo(j);
  bool dynamic = !testMode && dynamicOutputs && !out->dynamicInitDone;
  s_object *parts = evalHere(makeCall(".dqk.split", {{nullptr, value}}));
  if (isNullObject(parts) || lengthOf(parts) < 5) {
    addWarning("bad output data frame - ignored");
    return 0;
  }
  s_object *names = element(parts, 0), *kinds = element(parts, 1), *vals = element(parts, 2),
           *levs = element(parts, 3), *nrowObj = element(parts, 4);
  long ncol = lengthOf(vals);
  long expected = dynamic ? ncol : buf->getNumColumns();
  char msg[200];
  if (ncol != expected && !useOutputColumnMap) {
    std::snprintf(msg, sizeof msg, "output data frame has %d columns (%d expected)", (int)ncol, (int)expected);
    addWarning(msg);
  }
  if (ncol >= 1 && (modeOf(names) != S_MODE_CHARACTER || lengthOf(names) != ncol)) {
    addWarning("bad output data frame (bad column names) -- ignored");
    return 0;
  }
  if (dynamic) {
    buf->setNumColumns(ncol);
    for (long i = 0; i < ncol; i++) {
      const char *kind = stringAt(kinds, i);
      buf->setColumnName(i, stringAt(names, i));
      long type = !std::strcmp(kind, "factor") ? DQKBuf::FACTOR
                  : !std::strcmp(kind, "string") ? DQKBuf::STRING
                  : !std::strcmp(kind, "timeDate") ? DQKBuf::TIMEDATE
                                                    : DQKBuf::DOUBLE;
      buf->setColumnType(i, type);
      buf->setNumLevels(i, 0);
      if (type == DQKBuf::STRING) {
        s_object *v = element(vals, i);
        long longest = 0;
        for (long r = 0; r < lengthOf(v); r++)
          if (const char *s = stringAt(v, r))
            longest = std::max(longest, utf8Chars(s));
        buf->setColumnStringBytes(i, chooseStringBytes(j, (int)i, longest));
      }
    }
    long bytesPerRow = buf->calcBytesPerRow();
    if (maxDynamicBufBytes > 0 && bytesPerRow * capacity > maxDynamicBufBytes) {
      capacity = std::max(1L, maxDynamicBufBytes / std::max(1L, bytesPerRow));
      buf->setNumRows(capacity);
    }
    if (getNumRows() > capacity)
      setNumRows(capacity);
    else if (getNumRows() < capacity)
      capacity = getNumRows();
    buf->init();
    w->setRequestRows(std::min(capacity, std::min(buf->getNumRows(), getNumRows())));
    if (w->getRowsReady() < capacity) {
      setError("too few rows after dynamic init", (long)w->getRowsReady());
    }
    expected = ncol;
  }
  long nrow = ncol == 0 ? 0 : (long)(modeOf(nrowObj) == S_MODE_NUMERIC ? nrowObj->value.Double[0] : 0);
  long n = std::min(nrow, capacity);
  if (nrow > capacity) {
    std::snprintf(msg, sizeof msg, "output data frame has %ld rows, only %ld written", nrow, capacity);
    addWarning(msg);
  }
  out->setNumColumns((int)std::max<long>(expected, (long)out->columns.size()));
  for (long k = 0; k < expected; k++) {
    out->columns[k]->pendingWrite = 0;
  }
  std::vector<char> reached(expected > 0 ? expected : 1, 0);
  for (long i = 0; i < ncol; i++) {
    const char *name = stringAt(names, i);
    long k = -1;
    if (useOutputColumnMap) {
      for (long q = 0; q < expected && q < (long)outputColumnMap.size(); q++)
        if (outputColumnMap[q] == i) {
          k = q;
          break;
        }
      if (k < 0)
        continue;
    } else {
      k = dynamic ? i : buf->getColumnIndex(name);
      if (k < 0 || k >= expected) {
        k = -1;
        for (long q = 0; q < expected; q++) {
          const char *bn = buf->getColumnName(q);
          if (equalMangledColumnNames(bn, name) ||
              (mangleColumnNames && name[0] == 'X' && name[1] >= '0' && name[1] <= '9' &&
               equalMangledColumnNames(bn, name + 1))) {
            k = q;
            break;
          }
        }
      }
      if (k < 0) {
        std::snprintf(msg, sizeof msg, "output data frame column %s not found on output -- ignored", name);
        addWarning(msg);
        continue;
      }
    }
    reached[k] = 1;
    DQKProcTovanOutputColumnInfo *oc = out->columns[k];
    oc->pendingWrite = 1;
    const char *kind = stringAt(kinds, i);
    s_object *v = element(vals, i);
    if (!std::strcmp(kind, "factor")) {
      s_object *lev = element(levs, i);
      long nl = lengthOf(lev), len = lengthOf(v);
      for (long r = 0; r < n; r++) {
        int64_t code = r < len ? v->value.Long[r] : 0;
        const char *text = (code >= 1 && code <= nl && code != kIntNA) ? stringAt(lev, code - 1) : nullptr;
        w->setConvertFactor(r, k, text);
      }
      oc->pendingWrite = 0;
    } else if (!std::strcmp(kind, "string")) {
      for (long r = 0; r < n; r++) {
        const char *s = stringAt(v, r);
        w->setConvertString(r, k, (!s || !std::strcmp(s, "NA")) ? DQKObj::getStringNA() : s);
      }
      oc->pendingWrite = 0;
    } else if (!std::strcmp(kind, "timeDate")) {
      s_object *days = element(v, 0), *ms = element(v, 1);
      if (lengthOf(v) >= 2 && modeOf(days) == S_MODE_INTEGER && modeOf(ms) == S_MODE_INTEGER &&
          days->length == ms->length) {
        long m = days->length;
        for (long r = 0; r < n; r++) {
          int64_t t = DQKObj::getTimeDateNA();
          if (r < m && days->value.Long[r] != kIntNA && ms->value.Long[r] != kIntNA)
            t = (days->value.Long[r] - kDayOffset) * kMsPerDay + ms->value.Long[r];
          w->setTimeDate(r, k, t);
        }
        oc->pendingWrite = 0;
      }
    } else {
      if (!std::strcmp(kind, "complex") && !oc->warned) {
        std::snprintf(msg, sizeof msg, "Imaginary parts of complex data ignored writing column %s",
                      buf->getColumnName(k));
        addWarning(msg);
        oc->warned = 1;
      }
      long len = lengthOf(v);
      for (long r = 0; r < n; r++)
        w->setConvertDouble(r, k, r < len && modeOf(v) == S_MODE_NUMERIC ? v->value.Double[r] : DQKObj::getDoubleNA());
      oc->pendingWrite = 0;
    }
  }
  for (long k = 0; k < expected; k++) {
    DQKProcTovanOutputColumnInfo *oc = out->columns[k];
    if (oc->pendingWrite && !oc->warned) {
      std::snprintf(msg, sizeof msg, "problem outputting column %s -- outputting NA", buf->getColumnName(k));
      addWarning(msg);
      oc->warned = 1;
    }
    // A column that nothing filled in this chunk gets NA, never the ring's old rows.
    if (oc->pendingWrite || !reached[k])
      for (long r = 0; r < n; r++)
        w->setConvertDouble(r, k, DQKObj::getDoubleNA());
  }
  return n;
}
