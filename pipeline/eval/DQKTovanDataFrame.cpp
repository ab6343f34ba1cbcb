// Data-frame exchange of the S-transform node.  A chunk of buffer rows is
// turned into plain S vectors here (numbers, texts, factor codes and
// levels, the two integer parts of time-dates), a whole column at a time
// and each column's texts in one block, and assembled into a data frame
// with the engine's own attribute and class routines, as the S library's
// `.dqk.frame` does (which still builds a frame with time-date columns).
// A returned value is taken apart into the same plain parts, which go into
// the buffer a whole column at a time when the column's type matches and
// through the writer's converting setters otherwise.  The usual returned
// value (a data frame of number, text and factor columns) is taken apart
// here, reading the columns where they are; any other goes to the S
// library's `.dqk.split`.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "DQKEVEngine.h"
#include "DQKProcTovanTransform.h"
#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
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

char *DQKProcTovanTransform::getMangledColumnName(const char *name) const {
  char area[4200];   // 4096 characters and the X in front
  return copyText(mangledName(name, area, sizeof area));
}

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

namespace {
// Column vectors of `rows` rows shaped like the buffer's columns, every
// value missing, or (`missing` false) left for the caller to fill: their
// number cells are then not cleared first.
std::vector<s_object *> allocColumns(DQKBuf *buf, long rows, bool missing = true) {
  long n = buf->getNumColumns();
  std::vector<s_object *> cols(n);
  s_evaluator *ev = evaluator();
  auto numbers = [&](int mode) { return missing ? vec(mode, rows) : alcvec_u(mode, rows, ev); };
  for (long c = 0; c < n; c++) {
    switch (buf->getColumnType(c)) {
    case DQKBuf::FACTOR:
      cols[c] = numbers(S_MODE_INTEGER);
      for (long r = 0; missing && r < rows; r++)
        cols[c]->value.Long[r] = kIntNA;
      break;
    case DQKBuf::STRING:
      cols[c] = vec(S_MODE_CHARACTER, rows);
      for (long r = 0; missing && r < rows; r++)
        cols[c]->value.Char[r] = copyText("NA");
      break;
    case DQKBuf::TIMEDATE: {
      cols[c] = vec(S_MODE_LIST, 2);
      for (int k = 0; k < 2; k++) {
        s_object *part = numbers(S_MODE_INTEGER);
        for (long r = 0; missing && r < rows; r++)
          part->value.Long[r] = kIntNA;
        cols[c]->value.tree[k] = part;
      }
      break;
    }
    default:
      cols[c] = numbers(S_MODE_NUMERIC);
      // a blob column is never filled: it reads as the double NA
      for (long r = 0; (missing || buf->getColumnType(c) == DQKBuf::BLOB) && r < rows; r++)
        cols[c]->value.Double[r] = DQKObj::getDoubleNA();
      break;
    }
  }
  return cols;
}

// Calls f(cell, k) for the cells of `column` in rows 0 to n - 1 of a chunk
// whose row 0 is ring row `ring`: the cells of one column lie a row's width
// apart, so a whole column moves with one pointer step per row, the ring's
// wrap taken once.
template <class F> void eachCell(DQKBuf *buf, long ring, long column, long n, F f) {
  long total = buf->getRingRows(), width = buf->getBytesPerRow();
  if (n < 1 || total < 1)
    return;
  long k = 0;
  while (k < n) {
    long run = std::min(n - k, total - ring);
    char *p = buf->getDataPtr(ring, column);
    for (long e = k + run; k < e; k++, p += width)
      f(p, k);
    ring = 0;
  }
}

long rawLevel(const char *cell) {
  const unsigned char *p = (const unsigned char *)cell;
  long v = p[0] * 256 + p[1];
  return v <= DQKBuf::kMaxLevelNum ? v : -1;
}

// Number columns move between the ring and S vectors in tiles of rows, each
// tile's cells of every column copied before the next tile is touched, so a
// row's bytes are brought in once for all its number columns.
struct DoubleMove {
  long column;
  double *values;   // the S vector's first cell of the chunk
  long n;           // cells to move, from row 0
};
const long kTileRows = 128;

void moveDoubles(DQKBuf *buf, long ring, const std::vector<DoubleMove> &moves, bool toBuf) {
  long total = buf->getRingRows(), width = buf->getBytesPerRow(), most = 0;
  if (total < 1)
    return;
  for (const DoubleMove &d : moves)
    most = std::max(most, d.n);
  for (long t = 0; t < most; t += kTileRows) {
    long end = std::min(most, t + kTileRows);
    for (const DoubleMove &d : moves) {
      long stop = std::min(end, d.n), k = t, r = ring + t;
      if (r >= total)
        r -= total;
      while (k < stop) {
        long run = std::min(stop - k, total - r);
        char *p = buf->getDataPtr(r, d.column);
        long e = k + run;
        if (toBuf)
          for (; k < e; k++, p += width)
            std::memcpy(p, d.values + k, 8);
        else
          for (; k < e; k++, p += width)
            std::memcpy(d.values + k, p, 8);
        r = 0;
      }
    }
  }
}

// A level the column already has (at most kMaxLevelNum) into its cell.
void storeLevel(char *cell, long level) {
  unsigned char *p = (unsigned char *)cell;
  p[0] = (unsigned char)(level >> 8);
  p[1] = (unsigned char)(level & 0xFF);
}

// The cells of a buffer are reached here straight through its block, by the
// layout of its last init.  A change of its columns, types, text widths or
// ring size since then (made by S code the transform runs, or before an
// evaluation is asked for) takes effect only at its next init; until then
// the node stops with the reason, and no cell is read or written by a
// layout the block does not have.  An init that failed (a block too large
// to allocate) leaves the buffer so too: its own error is the reason then.
bool cellsReachable(DQKObj *node, DQKBuf *buf, const char *side) {
  if (buf->isLaidOut())
    return true;
  char msg[500];
  if (buf->hasError())
    std::snprintf(msg, sizeof msg, "%s", buf->getError());
  else
    buf->layoutProblem(side, msg, sizeof msg);
  node->setError(msg);
  return false;
}

// Copies `rows` rows of the reader's chunk into rows `first` on of the columns.
void fillColumns(const std::vector<s_object *> &cols, DQKBufReader *reader, long first, long rows) {
  DQKBuf *buf = reader->getBuf();
  long ring = reader->getBufferRowNum(0);
  std::vector<DoubleMove> doubles;
  for (long c = 0; c < (long)cols.size(); c++) {
    s_object *col = cols[c];
    switch (buf->getColumnType(c)) {
    case DQKBuf::FACTOR: {
      auto *out = col->value.Long + first;
      eachCell(buf, ring, c, rows, [&](const char *p, long k) {
        long lv = rawLevel(p);
        out[k] = lv < 0 ? kIntNA : lv + 1;
      });
      break;
    }
    case DQKBuf::STRING: {
      // the column's texts go into one block of engine storage, measured first
      char **out = col->value.Char + first;
      long total = 0;
      eachCell(buf, ring, c, rows, [&](const char *p, long) {
        total += (long)std::strlen(DQKObj::isStringNA(p) ? "NA" : p) + 1;
      });
      char *text = total > 0 ? static_cast<char *>(S_alloc(total, 1, evaluator())) : nullptr;
      eachCell(buf, ring, c, rows, [&](const char *p, long k) {
        const char *t = DQKObj::isStringNA(p) ? "NA" : p;
        size_t len = std::strlen(t) + 1;
        std::memcpy(text, t, len);
        out[k] = text;
        text += len;
      });
      break;
    }
    case DQKBuf::TIMEDATE: {
      auto *days = col->value.tree[0]->value.Long + first;
      auto *ms = col->value.tree[1]->value.Long + first;
      eachCell(buf, ring, c, rows, [&](const char *p, long k) {
        int64_t v, d = kIntNA, m = kIntNA;
        std::memcpy(&v, p, 8);
        if (!DQKObj::isTimeDateNA(v))
          toDayMs(v, d, m);
        days[k] = d;
        ms[k] = m;
      });
      break;
    }
    case DQKBuf::BLOB:
      break;   // a blob cell reads as the double NA the column already holds
    case DQKBuf::DOUBLE:
      doubles.push_back({c, col->value.Double + first, rows});   // moved with the other number columns below
      break;
    default:
      for (long r = 0; r < rows; r++)
        col->value.Double[first + r] = reader->getDouble(r, c);
      break;
    }
  }
  moveDoubles(buf, ring, doubles, false);
}
}  // namespace

namespace {
// A value as the attribute readers hand it to S: a one-component
// structure stands for its component.
s_object *unwrapped(s_object *x) {
  return x && x->mode == S_MODE_STRUCTURE && x->length == 1 ? x->value.tree[0] : x;
}

// Whether the object's old class vector is exactly the one class `name`.
bool onlyOldClass(s_object *x, const char *name) {
  s_object *c = s_old_class(x);
  return c && c->mode == S_MODE_CHARACTER && c->length == 1 && c->value.Char[0] &&
         !std::strcmp(c->value.Char[0], name);
}

// The data part of a structure whose first component holds it (unnamed or
// named ".Data"), as x_data_slot finds it; null for any other layout.
s_object *firstDataPart(s_object *x) {
  if (!x || x->mode != S_MODE_STRUCTURE || x->length < 1 || !x->value.tree[0])
    return nullptr;
  s_object *first = x->value.tree[0];
  if (first->name && *first->name && std::strcmp(first->name, ".Data"))
    return nullptr;
  return x_data_slot(x, nullptr, evaluator()) == first ? first : nullptr;
}

// A plain vector of the mode: no attributes, no class of its own.
bool plainOfMode(s_object *x, int mode) { return x && x->mode == mode && isNullObject(s_old_class(x)); }

// The parts `.dqk.split` makes of a value (list(names, kinds, values,
// levels, rows)), made here without S evaluation when the value is a data
// frame (that one old class) whose columns are all plain number vectors,
// plain text vectors or factors (that one old class, plain integer codes,
// plain text levels): the values are the columns themselves, as the S
// helper's as.double, as.integer(unclass(.)) and as.character(levels(.))
// would give them.  Null for any other value.
s_object *quickSplit(s_object *x) {
  s_evaluator *ev = evaluator();
  if (!x || x->mode != S_MODE_STRUCTURE || !onlyOldClass(x, "data.frame"))
    return nullptr;
  s_object *data = firstDataPart(x);
  if (!data || data->mode != S_MODE_LIST)
    return nullptr;
  long n = data->length;
  s_object *kinds = vec(S_MODE_CHARACTER, n), *vals = vec(S_MODE_LIST, n), *lev = vec(S_MODE_LIST, n);
  for (long i = 0; i < n; i++) {
    s_object *v = data->value.tree[i];
    const char *kind;
    s_object *values = v, *levels = blt_in_NULL;
    bool classless = v && v->mode != S_MODE_STRUCTURE && isNullObject(s_old_class(v));
    if (classless && v->mode == S_MODE_NUMERIC) {
      kind = "double";
    } else if (classless && v->mode == S_MODE_CHARACTER) {
      kind = "string";
    } else if (v && v->mode == S_MODE_STRUCTURE && onlyOldClass(v, "factor")) {
      values = firstDataPart(v);
      levels = unwrapped(get_levels(v, ev));
      if (!plainOfMode(values, S_MODE_INTEGER) || !plainOfMode(levels, S_MODE_CHARACTER))
        return nullptr;
      kind = "factor";
    } else {
      return nullptr;
    }
    kinds->value.Char[i] = copyText(kind);
    vals->value.tree[i] = values;
    lev->value.tree[i] = levels;
  }
  double rows = n > 0 ? (double)vals->value.tree[0]->length : 0;
  s_object *rn = unwrapped(S_attribute(x, chr("row.names"), nullptr));
  if (!isNullObject(rn))
    rows = (double)get_length2(rn, ev);
  s_object *names = unwrapped(get_names(x));
  if (isNullObject(names)) {
    names = vec(S_MODE_CHARACTER, n);
    for (long i = 0; i < n; i++)
      names->value.Char[i] = copyText("");
  }
  s_object *parts = vec(S_MODE_LIST, 5);
  parts->value.tree[0] = names;
  parts->value.tree[1] = kinds;
  parts->value.tree[2] = vals;
  parts->value.tree[3] = lev;
  parts->value.tree[4] = newNumericScalar(rows);
  return parts;
}
}  // namespace

namespace {
// The data frame `.dqk.frame` makes of the parts, made here without S
// evaluation when no column is a time-date (an object of a class that S
// code builds): each factor column takes its levels and class as
// attr(x, "levels") <- and oldClass(x) <- give them, then the list its
// names and the class "data.frame".  Null when a time-date column is there.
s_object *quickFrame(s_object *cols, s_object *kinds, s_object *levels, s_object *names) {
  s_evaluator *ev = evaluator();
  long n = cols->length;
  for (long i = 0; i < n; i++)
    if (!std::strcmp(kinds->value.Char[i], "timeDate"))
      return nullptr;
  s_object *levelsName = nullptr, *factorClass = nullptr;
  for (long i = 0; i < n; i++) {
    if (std::strcmp(kinds->value.Char[i], "factor"))
      continue;
    if (!levelsName) {
      levelsName = chr("levels");
      factorClass = chr("factor");
    }
    s_object *x = cols->value.tree[i];
    S_attribute(x, levelsName, levels->value.tree[i]);
    cols->value.tree[i] = set_class(x, factorClass, ev);
  }
  // The list carries the name S code binds it to, so that the class
  // replacement names its data part ".Data" as it does there.
  cols->name = const_cast<char *>(internName("cols"));
  set_names(cols, names, ev);
  return set_class(cols, chr("data.frame"), ev);
}
}  // namespace

s_object *DQKProcTovanTransform::frameFromParts(DQKBuf *buf, const std::vector<s_object *> &cols, long rows) {
  long n = (long)cols.size();
  s_object *colList = vec(S_MODE_LIST, n);
  s_object *kinds = vec(S_MODE_CHARACTER, n);
  s_object *levels = vec(S_MODE_LIST, n);
  s_object *names = vec(S_MODE_CHARACTER, n);
  for (long c = 0; c < n; c++) {
    long type = buf->getColumnType(c);
    const char *kind = type == DQKBuf::FACTOR ? "factor"
                       : type == DQKBuf::STRING ? "string"
                       : type == DQKBuf::TIMEDATE ? "timeDate"
                                                  : "double";
    s_object *lev;
    if (type == DQKBuf::FACTOR) {
      long nl = testMode ? 3 : buf->getNumLevels(c);
      lev = vec(S_MODE_CHARACTER, nl);
      for (long k = 0; k < nl; k++) {
        char t[32];
        std::snprintf(t, sizeof t, "test%ld", k + 1);
        const char *name = testMode ? t : buf->getLevelName(c, k);
        lev->value.Char[k] = copyText(name ? name : "");
      }
    } else {
      lev = vec(S_MODE_CHARACTER, 0);
    }
    colList->value.tree[c] = cols[c];
    levels->value.tree[c] = lev;
    kinds->value.Char[c] = copyText(kind);
    names->value.Char[c] = getMangledColumnName(buf->getColumnName(c));
  }
  s_object *parts = vec(S_MODE_LIST, 5);
  parts->value.tree[0] = colList;
  parts->value.tree[1] = kinds;
  parts->value.tree[2] = levels;
  parts->value.tree[3] = names;
  parts->value.tree[4] = newNumericScalar((double)rows);
  if (s_object *frame = quickFrame(colList, kinds, levels, names))
    return frame;
  return evalHere(makeCall(".dqk.frame", {{nullptr, parts}}));
}

s_object *DQKProcTovanTransform::readDataframeFromInbuf(DQKBufReader *reader, long rows) {
  if (!reader)
    return nullptr;
  DQKBuf *buf = reader->getBuf();
  if (buf->getNumColumns() == 0)
    return parseAndEval("data.frame()");
  std::vector<s_object *> cols = allocColumns(buf, rows, false);   // every cell is filled below
  if (testMode) {
    // made-up rows: numbers 1, 2, ..., texts "test1", ..., levels by row mod 3, time 0
    for (long c = 0; c < (long)cols.size(); c++)
      for (long r = 0; r < rows; r++) {
        char t[32];
        std::snprintf(t, sizeof t, "test%ld", r + 1);
        switch (buf->getColumnType(c)) {
        case DQKBuf::FACTOR: cols[c]->value.Long[r] = r % 3 + 1; break;
        case DQKBuf::STRING: cols[c]->value.Char[r] = copyText(t); break;
        case DQKBuf::TIMEDATE:
          cols[c]->value.tree[0]->value.Long[r] = kDayOffset;
          cols[c]->value.tree[1]->value.Long[r] = 0;
          break;
        default: cols[c]->value.Double[r] = (double)(r + 1); break;
        }
      }
  } else {
    if (!cellsReachable(this, buf, "input"))
      return nullptr;
    fillColumns(cols, reader, 0, rows);
  }
  return frameFromParts(buf, cols, rows);
}

s_object *DQKProcTovanTransform::createDataFrame(int i, long rows) {
  DQKBufReader *reader = getInputBufReader(i);
  if (!reader || rows < 0)
    return nullptr;
  DQKBuf *buf = reader->getBuf();
  if (buf->getNumColumns() == 0)
    return parseAndEval("data.frame()");
  return frameFromParts(buf, allocColumns(buf, rows), rows);
}

namespace {
// The vectors that hold the values of a frame's columns as allocColumns
// makes them (numbers, texts, factor codes, the list of a time-date's two
// integer parts), for the columns of the buffer; a column whose value is
// not laid out so, or is shorter than `rows`, is null and left alone.
std::vector<s_object *> frameColumns(s_object *frame, DQKBuf *buf, long rows) {
  long n = buf->getNumColumns();
  std::vector<s_object *> cols(n, nullptr);
  s_object *data = firstDataPart(frame);
  if (!data || data->mode != S_MODE_LIST || data->length != n)
    return cols;
  auto longEnough = [&](s_object *v, int mode) { return v && v->mode == mode && v->length >= rows; };
  for (long c = 0; c < n; c++) {
    s_object *col = data->value.tree[c];
    switch (buf->getColumnType(c)) {
    case DQKBuf::FACTOR: {
      s_object *codes = firstDataPart(col);
      if (longEnough(codes, S_MODE_INTEGER))
        cols[c] = codes;
      break;
    }
    case DQKBuf::STRING:
      if (longEnough(col, S_MODE_CHARACTER))
        cols[c] = col;
      break;
    case DQKBuf::TIMEDATE: {
      long p = col ? find_slot_position(col, chr(".Data")) : 0;
      s_object *parts = p > 0 && p <= col->length ? col->value.tree[p - 1] : nullptr;
      if (parts && parts->mode == S_MODE_LIST && parts->length >= 2 &&
          longEnough(parts->value.tree[0], S_MODE_INTEGER) && longEnough(parts->value.tree[1], S_MODE_INTEGER))
        cols[c] = parts;
      break;
    }
    default:
      if (longEnough(col, S_MODE_NUMERIC))
        cols[c] = col;
      break;
    }
  }
  return cols;
}
}  // namespace

void DQKProcTovanTransform::fillDataFrame(s_object *frame, int i, long first, long rows) {
  DQKBufReader *reader = getInputBufReader(i);
  if (!frame || !reader || first < 0 || rows < 1 || rows > reader->getRowsReady())
    return;
  if (!cellsReachable(this, reader->getBuf(), "input"))
    return;
  std::vector<s_object *> cols = frameColumns(frame, reader->getBuf(), first + rows);
  fillColumns(cols, reader, first, rows);
}

s_object *DQKProcTovanTransform::getOneBlockData(int i) {
  DQKProcTovanInputInfo *in = getInputInfo(i);
  char name[112];
  getOneBlockVarName(i, name, sizeof name);
  if (in->oneBlockSaved)
    return getTovanVar(name);
  if (in->oneBlockData)
    return in->oneBlockData;
  DQKBufReader *reader = getInputBufReader(i);
  if (!reader)
    return nullptr;
  int64_t total = reader->getTotalNumRows();
  if (total < 0) {
    addError("oneBlock read: total rows<0");
    return nullptr;
  }
  DQKBuf *buf = reader->getBuf();
  if (!buf->isDQKBackingFileBuf()) {
    addError("oneBlock read: buf not backing file");
    return nullptr;
  }
  s_object *frame = createDataFrame(i, (long)total);
  if (!frame)
    return nullptr;
  int64_t pos = 0;
  while (pos < total && buf->getNumColumns() > 0) {
    long n = reader->getRowsReady();
    if (n < 1) {
      addError("oneBlock read: no rows in buf");
      return nullptr;
    }
    if (pos + n > total) {
      addError("oneBlock read: too many rows in buf");
      return nullptr;
    }
    fillDataFrame(frame, i, (long)pos, n);
    if (hasError())
      return nullptr;
    pos += n;
    reader->releaseRows(n);
  }
  in->oneBlockData = frame;
  return in->oneBlockData;
}

// The width: the output's own for the column when it has string widths,
// else two bytes more than the longest text of the column when that is more
// than the default, else, without a column, the width of input 0's string
// column of the same name; the default otherwise.
void DQKProcTovanTransform::setOutputBufStringBytes(int j, int c, s_object *column) {
  DQKBuf *buf = getOutputBuf(j);
  if (!buf)
    return;
  int width = defaultStringBytes;
  if (getOutputStringBytesSet(j)) {
    int w = getOutputColumnStringBytes(j, c);
    if (w > 3)
      width = w;
  } else if (column) {
    // characters, as nchar counts them
    long longest = -1;
    for (long r = 0; r < objectLength(column); r++)
      if (const char *t = stringAt(column, r))
        longest = std::max(longest, utf8Chars(t));
    if (longest >= 0 && longest + 2 > width)
      width = (int)(longest + 2);
  } else if (getNumInputs() > 0 && getInputBuf(0)) {
    DQKBuf *in = getInputBuf(0);
    long k = in->getColumnIndex(buf->getColumnName(c));
    if (k >= 0 && in->getColumnType(k) == DQKBuf::STRING)
      width = (int)in->getColumnStringBytes(k);
  }
  buf->setColumnStringBytes(c, width);
}

long DQKProcTovanTransform::writeDataframeToOutbuf(s_object *value, int j, long capacity) {
  DQKBufWriter *w = getOutputBufWriter(j);
  if (!w)
    return 0;
  DQKBuf *buf = w->getBuf();
  DQKProcTovanOutputInfo *out = getOutputInfo(j);
  bool dynamic = !testMode && dynamicOutputs && !out->dynamicInitDone;
  s_object *parts = quickSplit(value);
  if (!parts)
    parts = evalHere(makeCall(".dqk.split", {{nullptr, value}}));
  if (isNullObject(parts) || objectLength(parts) < 5) {
    addWarning("bad output data frame - ignored");
    if (testMode)
      addError("error during test");
    return 0;
  }
  s_object *names = element(parts, 0), *kinds = element(parts, 1), *vals = element(parts, 2),
           *levs = element(parts, 3), *nrowObj = element(parts, 4);
  long ncol = objectLength(vals);
  long expected = (dynamic || testMode) ? ncol : buf->getNumColumns();
  char msg[200];
  if (ncol != expected && !useOutputColumnMap) {
    std::snprintf(msg, sizeof msg, "output data frame has %d columns (%d expected)", (int)ncol, (int)expected);
    addWarning(msg);
  }
  if (ncol >= 1 && (modeOf(names) != S_MODE_CHARACTER || objectLength(names) != ncol)) {
    if (testMode)
      addError("bad output data frame (bad column names)");
    else
      addWarning("bad output data frame (bad column names) -- ignored");
    return 0;
  }
  if (testMode) {
    // the test step lays the output out from the frame and writes no rows
    buf->setNumColumns(ncol);
    for (long i = 0; i < ncol; i++) {
      buf->setColumnName(i, stringAt(names, i));
      buf->setColumnType(i, DQKBuf::DOUBLE);
      buf->setColumnStringBytes(i, 4);
      buf->setNumLevels(i, 0);
    }
    for (long i = 0; i < ncol; i++) {
      const char *kind = stringAt(kinds, i);
      if (!std::strcmp(kind, "factor")) {
        buf->setColumnType(i, DQKBuf::FACTOR);
      } else if (!std::strcmp(kind, "string")) {
        buf->setColumnType(i, DQKBuf::STRING);
        setOutputBufStringBytes(j, (int)i, element(vals, i));
      } else if (!std::strcmp(kind, "timeDate")) {
        buf->setColumnType(i, DQKBuf::TIMEDATE);
      }
    }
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
      if (type == DQKBuf::STRING)
        setOutputBufStringBytes(j, (int)i, element(vals, i));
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
  if (!cellsReachable(this, buf, "output"))
    return 0;
  long nrow = ncol == 0 ? 0 : (long)(modeOf(nrowObj) == S_MODE_NUMERIC ? nrowObj->value.Double[0] : 0);
  long n = std::min(nrow, capacity);
  if (nrow > capacity) {
    savePartialOutput(j, value, capacity, nrow);
    if (hasError())
      return 0;
  }
  out->setNumColumns((int)std::max<long>(expected, (long)out->columns.size()));
  for (long k = 0; k < expected; k++) {
    out->columns[k]->pendingWrite = 0;
  }
  std::vector<char> reached(expected > 0 ? expected : 1, 0);
  // Number columns wait here and go in together; any other write to the
  // buffer moves them first, so cells are written in the frame's order.
  std::vector<DoubleMove> doubles;
  auto flushDoubles = [&]() {
    if (!doubles.empty())
      moveDoubles(buf, w->getBufferRowNum(0), doubles, true);
    doubles.clear();
  };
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
    bool number = std::strcmp(kind, "factor") && std::strcmp(kind, "string") && std::strcmp(kind, "timeDate");
    if (!number)
      flushDoubles();
    if (!std::strcmp(kind, "factor")) {
      s_object *lev = element(levs, i);
      long nl = objectLength(lev), len = objectLength(v);
      bool factorColumn = buf->getColumnType(k) == DQKBuf::FACTOR;
      std::vector<long> known(nl + 1, -1);   // buffer level of an S code, once looked up
      long ring = w->getBufferRowNum(0);
      long done = 0;   // rows 0 to done - 1 hold known levels, written straight into their cells
      if (factorColumn) {
        long stop = n;
        for (long r = 0; r < n; r++) {
          int64_t code = r < len ? v->value.Long[r] : 0;
          bool valid = code >= 1 && code <= nl && code != kIntNA;
          const char *text = valid ? stringAt(lev, code - 1) : nullptr;
          if (!(valid && text && !DQKObj::isStringNA(text))) {
            stop = r;
            break;
          }
          if (known[code] < 0)
            known[code] = buf->lookupLevel(k, text);   // an existing level: no side effects
          if (known[code] < 0) {
            stop = r;
            break;
          }
        }
        eachCell(buf, ring, k, stop, [&](char *p, long r) { storeLevel(p, known[v->value.Long[r]]); });
        done = stop;
      }
      for (long r = done; r < n; r++) {
        int64_t code = r < len ? v->value.Long[r] : 0;
        bool valid = code >= 1 && code <= nl && code != kIntNA;
        const char *text = valid ? stringAt(lev, code - 1) : nullptr;
        if (factorColumn && valid && text && !DQKObj::isStringNA(text)) {
          if (known[code] < 0)
            known[code] = buf->lookupLevel(k, text);
          if (known[code] >= 0) {
            w->setLevelNum(r, k, known[code]);
            continue;
          }
        }
        w->setConvertFactor(r, k, text);
      }
      oc->pendingWrite = 0;
    } else if (!std::strcmp(kind, "string")) {
      if (buf->getColumnType(k) == DQKBuf::STRING) {
        // texts into a text column: each cell stored in place, a row's width apart
        const char *na = DQKObj::getStringNA();
        char *const *texts = modeOf(v) == S_MODE_CHARACTER ? v->value.Char : nullptr;
        long len = texts ? v->length : 0;   // a text past the end is missing
        eachCell(buf, w->getBufferRowNum(0), k, n, [&](char *p, long r) {
          const char *s = r < len ? texts[r] : nullptr;
          buf->storeStringCell(p, k, (!s || (s[0] == 'N' && s[1] == 'A' && !s[2])) ? na : s);
        });
      } else {
        for (long r = 0; r < n; r++) {
          const char *s = stringAt(v, r);
          w->setConvertString(r, k, (!s || !std::strcmp(s, "NA")) ? DQKObj::getStringNA() : s);
        }
      }
      oc->pendingWrite = 0;
    } else if (!std::strcmp(kind, "timeDate")) {
      s_object *days = element(v, 0), *ms = element(v, 1);
      if (objectLength(v) >= 2 && modeOf(days) == S_MODE_INTEGER && modeOf(ms) == S_MODE_INTEGER &&
          days->length == ms->length) {
        long m = days->length;
        auto timeAt = [&](long r) {
          int64_t t = DQKObj::getTimeDateNA();
          if (r < m && days->value.Long[r] != kIntNA && ms->value.Long[r] != kIntNA)
            t = (days->value.Long[r] - kDayOffset) * kMsPerDay + ms->value.Long[r];
          return t;
        };
        if (buf->getColumnType(k) == DQKBuf::TIMEDATE) {
          eachCell(buf, w->getBufferRowNum(0), k, n, [&](char *p, long r) {
            int64_t t = timeAt(r);
            std::memcpy(p, &t, 8);
          });
        } else {
          for (long r = 0; r < n; r++)
            w->setTimeDate(r, k, timeAt(r));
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
      long len = modeOf(v) == S_MODE_NUMERIC ? objectLength(v) : 0;
      long m = std::min(len, n);
      if (buf->getColumnType(k) == DQKBuf::DOUBLE && m > 0) {
        doubles.push_back({k, v->value.Double, m});   // numbers into a double column: moved in tiles
      } else {
        flushDoubles();
        for (long r = 0; r < m; r++)
          w->setConvertDouble(r, k, v->value.Double[r]);
      }
      if (m < n)
        flushDoubles();
      for (long r = m; r < n; r++)
        w->setConvertDouble(r, k, DQKObj::getDoubleNA());
      oc->pendingWrite = 0;
    }
  }
  flushDoubles();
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
