// The complex and flexible protocols of the S-transform node, its S
// variables, one-block inputs and partial outputs.  In both protocols the
// S function gets one named list describing every input (with a data
// frame of each) and returns one named list saying what to write, release
// or reposition and whether the node is done.  Pending partial outputs are
// written first in every mode, and the node finishes only after them.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DQKEVEngine.h"
#include "DQKProcTovanTransform.h"
#include "core/builtins/attributes.h"
#include "core/memory/object.h"

using namespace dqkev;

namespace {
using Elements = std::vector<std::pair<std::string, s_object *>>;

// The format must hold exactly one %d, which takes k. The callers pass a zero-based index plus
// one, so index 0 with "in%d.pos" gives "in1.pos". The buffer cuts the text at 63 characters.
std::string numbered(const char *format, int k) {
  char t[64];
  std::snprintf(t, sizeof t, format, k);
  return t;
}

// The first element of a list element read as a number; `ok` false when absent.
double firstNumber(s_object *list, const std::string &name, bool &ok) {
  // The element is converted to numeric first, so an absent element and an empty vector both end
  // with length 0 and `ok` false. An NA still sets `ok` to true, which is why callers test the
  // result with isnan as well.
  s_object *v = asMode(getListElement(list, name.c_str()), S_MODE_NUMERIC, "numeric");
  ok = objectLength(v) > 0;
  return ok ? v->value.Double[0] : 0.0;
}

// `present` tells whether the list holds a non-NULL element, apart from its value. An NA for
// "done" is therefore present and false, and the caller's default is not used for it.
bool firstTrue(s_object *list, const std::string &name, bool &present) {
  s_object *e = getListElement(list, name.c_str());
  present = e && !isNullObject(e);
  s_object *v = asMode(e, S_MODE_LOGICAL, "logical");
  return objectLength(v) > 0 && v->value.Long[0] != 0 && v->value.Long[0] != kIntNA;
}

// A returned number as a whole count of rows: truncated, and held within
// what a row count can be (1e300 or Inf is not a negative count).
int64_t wholeRows(double x) {
  // The power of two is exact as a double and leaves room below the int64_t maximum, so the casts
  // below stay in range. Casting a double beyond the target type's range is undefined behaviour in
  // C++.
  const double limit = 4611686018427387904.0;   // 2^62
  // NaN has to be caught first, because it fails both comparisons below and would reach the cast.
  if (std::isnan(x))
    return 0;
  if (x >= limit)
    return (int64_t)limit;
  if (x <= -limit)
    return -(int64_t)limit;
  // The cast truncates towards zero: 2.9 gives 2 and -2.9 gives -2.
  return (int64_t)x;
}

// A returned number as the warnings show it: whole numbers in full.
std::string numberText(double x) {
  if (std::isnan(x))
    return "NA";
  if (std::isinf(x))
    return x > 0 ? "Inf" : "-Inf";
  // Fifteen significant digits show 123456789 as written, where a plain %g would print
  // 1.23457e+08. A fraction such as 2.5 stays "2.5".
  char t[64];
  std::snprintf(t, sizeof t, "%.15g", x);
  return t;
}

void setWriterRequestRows(DQKBufWriter *w, long n) {
  // The request is the smallest of the wanted rows, the buffer's row count and the node's own row
  // count. With 1000 wanted, a buffer of 800 and a node of 500, it asks for 500.
  long m = n;
  if (w->getBuf()->getNumRows() < m)
    m = w->getBuf()->getNumRows();
  if (w->getProc() && w->getProc()->getNumRows() < m)
    m = w->getProc()->getNumRows();
  w->setRequestRows(m);
}
}  // namespace

// ---- S variables ------------------------------------------------------------

s_object *DQKProcTovanTransform::callFn(s_object *fn, s_object *frame) {
  if (isNullObject(fn) || !frame)
    return nullptr;
  // The value stays null when the evaluation raises an error, so callers need only test the result
  // with isNullObject.
  s_object *value = nullptr;
  guarded([&] { value = evalHere(makeCallFn(fn, {{nullptr, frame}})); });
  return value;
}

s_object *DQKProcTovanTransform::getTovanVar(const char *name) {
  if (!name || !*name)
    return nullptr;
  // A frame number below 1 selects position 1 through `where`, and a higher one selects that
  // evaluation frame. assignTovanVar makes the same choice, and the two must agree or a stored
  // value would not be found again. No guard is placed here, so an engine error, such as a missing
  // variable, passes to the caller's guard.
  s_object *v = varFrameNum < 1 ? evalHere(makeCall("get", {{nullptr, chr(name)}, {"where", newIntegerScalar(1)}}))
                                : evalHere(makeCall("get", {{nullptr, chr(name)}, {"frame", newIntegerScalar(varFrameNum)}}));
  return v;
}

bool DQKProcTovanTransform::assignTovanVar(const char *name, s_object *value) {
  if (!name || !*name || !value)
    return false;
  // The result is false when the assignment raised an error. An empty name is refused above, which
  // covers the case where no temporary variable name could be built.
  bool ok = guarded([&] {
    if (varFrameNum < 1)
      evalHere(makeCall("assign", {{nullptr, chr(name)}, {nullptr, value}, {"where", newIntegerScalar(1)},
                                   {"immediate", newLogicalScalar(0)}}));
    else
      evalHere(makeCall("assign", {{nullptr, chr(name)}, {nullptr, value}, {"frame", newIntegerScalar(varFrameNum)},
                                   {"immediate", newLogicalScalar(0)}}));
  });
  return ok;
}

// Evaluates the transform text once and stores the resulting function under tempFnVarName, where
// executeFlexibleTransform fetches it at each step. Each failure sets its own error and leaves the
// variable unassigned by this call.
void DQKProcTovanTransform::assignTransformFnVar() {
  if (!transform || !*transform) {
    setError("null transform");
    return;
  }
  if (!tempFnVarName || !*tempFnVarName) {
    setError("null temp fn name");
    return;
  }
  bool opened = false;
  if (!openTempFrame(opened)) {
    setError("createTempFrame error");
    return;
  }
  s_object *fn = nullptr;
  bool isFunction = false;
  // The is.function check runs inside the same guard as the parse, so an error in either is
  // caught. The mode and length of the answer are checked before its first element is read.
  bool ok = guarded([&] {
    fn = parseAndEval(transform);
    if (!isNullObject(fn)) {
      s_object *t = evalHere(makeCall("is.function", {{nullptr, fn}}));
      isFunction = modeOf(t) == S_MODE_LOGICAL && t->length >= 1 && t->value.Long[0] == 1;
    }
  });
  if (!ok || isNullObject(fn))
    setError("problem parsing or evaluating transform function");
  else if (!isFunction)
    setError("transform function is not a function");
  else if (!assignTovanVar(tempFnVarName, fn))
    setError("problem assigning transform function");
  // The frame is closed only after the assignment, since fn was created while that frame was open.
  closeTempFrame(opened);
}

// Runs one flexible step in test mode, in which the function is shown a few rows and its answer
// sets the input requirements, output roles and widths. The return value reports only on the
// temporary frame: 0 when it opened and closed, otherwise 1. Errors from the function itself are
// kept as messages.
int DQKProcTovanTransform::doTransformTest() {
  bool opened = false;
  if (!openTempFrame(opened))
    return 1;
  testMode = 1;
  executeFlexibleTransform();
  int r = closeTempFrame(opened) ? 0 : 1;
  testMode = 0;
  return r;
}

// ---- One-block inputs and partial outputs ----------------------------------

void DQKProcTovanTransform::getOneBlockVarName(int i, char *name, size_t size) const {
  // The index is used as it is, counted from 0, unlike the element names in the function's list.
  // Without tempVariableName the name is empty, which assignTovanVar refuses and the delete
  // methods skip.
  if (tempVariableName)
    std::snprintf(name, size, "dqk.temp.%s.one.block.%d", tempVariableName, i);
  else
    name[0] = 0;
}

void DQKProcTovanTransform::getPartialOutputVarName(int j, char *name, size_t size) const {
  if (tempVariableName)
    std::snprintf(name, size, "dqk.temp.%s.partial.output.%d", tempVariableName, j);
  else
    name[0] = 0;
}

void DQKProcTovanTransform::saveOneBlockData(int i) {
  DQKProcTovanInputInfo *in = getInputInfo(i);
  // A block is written once: later steps find it marked as saved, and there is nothing to do when
  // no frame is in memory.
  if (in->oneBlockSaved || !in->oneBlockData)
    return;
  char name[112];
  getOneBlockVarName(i, name, sizeof name);
  if (assignTovanVar(name, in->oneBlockData)) {
    // From here the S variable holds the block, so the pointer to the frame in step storage is
    // dropped. On failure the pointer is kept and an error is added.
    in->oneBlockSaved = 1;
    in->oneBlockData = nullptr;
  } else {
    addError("oneBlock read: problem writing variable");
  }
}

void DQKProcTovanTransform::deleteOneBlockVar(int i) {
  char name[112];
  getOneBlockVarName(i, name, sizeof name);
  // An empty name means that no variable could have been assigned, so only the flags below need
  // clearing.
  if (name[0])
    deleteTovanVar(name);
  DQKProcTovanInputInfo *in = getInputInfo(i);
  in->oneBlockSaved = 0;
  in->oneBlockData = nullptr;
}

void DQKProcTovanTransform::savePartialOutput(int j, s_object *frame, long written, long total) {
  DQKProcTovanOutputInfo *out = getOutputInfo(j);
  // There is one variable and one pair of counts for each output, so a second pending frame would
  // overwrite the first. The call is refused while either count is positive.
  if (out->partialRowsTotal > 0 || out->partialRowsWritten > 0) {
    addError("savePartialOutput: recursive call");
    return;
  }
  char name[112];
  getPartialOutputVarName(j, name, sizeof name);
  if (!assignTovanVar(name, frame)) {
    addError("savePartialOutput: problem writing variable");
    return;
  }
  // The counts are set only after the frame is stored, because a positive total is what makes
  // hasPendingWrites report work to do.
  out->partialRowsTotal = (int)total;
  out->partialRowsWritten = (int)written;
}

// Writes the next chunk of the frame that savePartialOutput stored for output j, and moves the
// written count forward. A frame of 250 rows with 100 written and room for 100 sends rows 101 to
// 200 and leaves the count at 200. The next call sends rows 201 to 250 and deletes the variable.
void DQKProcTovanTransform::writePartialOutput(int j) {
  DQKProcTovanOutputInfo *out = getOutputInfo(j);
  long total = out->partialRowsTotal, written = out->partialRowsWritten;
  // Counts that leave no rows to write are cleared, so the output no longer counts as pending.
  if (total <= 0 || written < 0 || written >= total) {
    out->partialRowsTotal = out->partialRowsWritten = 0;
    return;
  }
  long avail = getOutputNumRows();
  if (avail < 1) {
    setError("writePartialOutput: no available output rows");
    return;
  }
  long m = std::min(total - written, avail);
  char text[120];
  // S rows count from 1, hence written + 1 as the start. The empty column index and drop=F keep
  // the chunk a data frame even when it has a single column.
  std::snprintf(text, sizeof text, "function(x){x[seq(from=%ld,to=%ld),,drop=F]}", written + 1, written + m);
  char name[112];
  getPartialOutputVarName(j, name, sizeof name);
  s_object *rows = nullptr;
  guarded([&] {
    s_object *fn = parseAndEval(text);
    s_object *frame = getTovanVar(name);
    if (!isNullObject(frame))
      rows = callFn(fn, frame);
  });
  // Both a missing variable and a failed extraction arrive here as a null value. The counts have
  // not been touched yet.
  if (isNullObject(rows)) {
    setError("writePartialOutput: problem extracting data");
    return;
  }
  long w = 0;
  // the frame is already pending: the writer must not start another
  out->partialRowsTotal = 0;
  out->partialRowsWritten = 0;
  bool ok = guarded([&] { w = writeDataframeToOutbuf(rows, j, avail); });
  // The counts are restored before any error return, so a failed write leaves the frame pending at
  // the same row.
  out->partialRowsTotal = (int)total;
  out->partialRowsWritten = (int)written;
  if (!ok && !hasError())
    setError("error writing data frame to output");
  if (hasError())
    return;
  // The chunk was cut to fit the available rows, so a different count means that rows were left
  // out. Going on would move the written count past them.
  if (w != m) {
    setError("writePartialOutput: chunk not totally written");
    return;
  }
  DQKBufWriter *writer = getOutputBufWriter(j);
  writer->releaseRows(w);
  setWriterRequestRows(writer, avail);
  // The variable is kept while rows remain. After the last chunk it is deleted, and the output is
  // ended only if the function had already said it was done.
  if (written + m < total) {
    out->partialRowsWritten = (int)(written + m);
  } else {
    deletePartialOutputVar(j);
    if (doneAfterPendingWrites)
      writer->setEOF();
  }
}

void DQKProcTovanTransform::deletePartialOutputVar(int j) {
  char name[112];
  getPartialOutputVarName(j, name, sizeof name);
  if (name[0])
    deleteTovanVar(name);
  DQKProcTovanOutputInfo *out = getOutputInfo(j);
  out->partialRowsTotal = out->partialRowsWritten = 0;
}

// An index outside the outputs answers 0. A pending frame is recognised by its positive total
// alone, so the total must go back to 0 once the frame is finished.
int DQKProcTovanTransform::hasPendingWrites(int j) {
  return j >= 0 && j < (int)outputInfo.size() && outputInfo[j]->partialRowsTotal > 0 ? 1 : 0;
}

int DQKProcTovanTransform::anyPendingWrites() {
  for (long j = 0; j < getNumOutputs(); j++)
    if (hasPendingWrites((int)j))
      return 1;
  return 0;
}

// ---- Description vectors ----------------------------------------------------

s_object *DQKProcTovanTransform::columnNamesVector(DQKBuf *buf) {
  // A null buffer gives an empty vector, not a null one.
  long n = buf ? buf->getNumColumns() : 0;
  s_object *v = vec(S_MODE_CHARACTER, n);
  for (long c = 0; c < n; c++)
    v->value.Char[c] = getMangledColumnName(buf->getColumnName(c));
  return v;
}

s_object *DQKProcTovanTransform::addColumnsAsNames(int i, s_object *v) {
  if (!v)
    return nullptr;
  // The vector needs one element for each column of input i, because the names come from the same
  // buffer's columns.
  return addStringVectorAsNames(v, columnNamesVector(getInputBuf(i)));
}

// The engine's names setter changes v in place; an error it raises (names
// of the wrong length, say) stops in the guard.
s_object *DQKProcTovanTransform::addStringVectorAsNames(s_object *v, s_object *names) {
  if (!v)
    return nullptr;
  if (!names)
    return v;
  bool ok = guarded([&] { set_names(v, names, evaluator()); });
  return ok ? v : nullptr;
}

s_object *DQKProcTovanTransform::getInputRolesVector(int i) {
  DQKBuf *buf = getInputBuf(i);
  long n = buf ? buf->getNumColumns() : 0;
  s_object *v = vec(S_MODE_CHARACTER, n);
  DQKProcTovanInputInfo *in = getInputInfo(i);
  for (long c = 0; c < n; c++) {
    // There may be fewer column records than buffer columns. A column without a record or without
    // a role gets an empty string.
    const char *role = c < (long)in->columns.size() ? in->columns[c]->role : nullptr;
    v->value.Char[c] = copyText(role ? role : "");
  }
  return addColumnsAsNames(i, v);
}

s_object *DQKProcTovanTransform::getInputStringWidthsVector(int i) {
  DQKBuf *buf = getInputBuf(i);
  long n = buf ? buf->getNumColumns() : 0;
  s_object *v = vec(S_MODE_INTEGER, n);
  // The width shown is one less than the column's bytes and at least 3, so 33 bytes show as 32 and
  // 2 bytes show as 3. Columns that are not strings show NA. readOutputRolesAndStringBytes adds
  // the one back for outputs.
  for (long c = 0; c < n; c++)
    v->value.Long[c] = buf->getColumnType(c) == DQKBuf::STRING ? std::max(3L, buf->getColumnStringBytes(c) - 1) : kIntNA;
  return addColumnsAsNames(i, v);
}

// which: 0 min, 1 max, 2 mean, 3 stdev, 4 count of missing values
s_object *DQKProcTovanTransform::getInputSummaryVector(int i, int which) {
  DQKBuf *buf = getInputBuf(i);
  long n = buf ? buf->getNumColumns() : 0;
  s_object *v = vec(S_MODE_NUMERIC, n);
  DQKProcTovanInputInfo *in = getInputInfo(i);
  for (long c = 0; c < n; c++) {
    DQKProcTovanInputColumnInfo *ci = c < (long)in->columns.size() ? in->columns[c] : nullptr;
    double x = 0;
    if (ci)
      x = which == 0 ? ci->min : which == 1 ? ci->max : which == 2 ? ci->mean : which == 3 ? ci->stdev
                                                                                           : ci->countMissing;
    // Only the minimum, maximum and mean are points in time, so only they move with the day
    // origin. A standard deviation and a count of missing values do not depend on it.
    if (which <= 2 && buf->getColumnType(c) == DQKBuf::TIMEDATE)
      x += (double)kDayOffset;
    v->value.Double[c] = x;
  }
  return addColumnsAsNames(i, v);
}

s_object *DQKProcTovanTransform::getInputLevelCountsLevelVector(int i, int c) {
  DQKBuf *buf = getInputBuf(i);
  // A null buffer or a column index out of range gives zero levels, so the loop below never
  // touches the buffer in that case.
  long nl = buf && c >= 0 && c < buf->getNumColumns() ? buf->getNumLevels(c) : 0;
  s_object *v = vec(S_MODE_NUMERIC, nl);
  s_object *ln = vec(S_MODE_CHARACTER, nl);
  DQKProcTovanInputInfo *in = getInputInfo(i);
  // a column without stored counts is read without making records for it
  DQKProcTovanInputColumnInfo *ci = c >= 0 && c < (long)in->columns.size() ? in->columns[c] : nullptr;
  for (long k = 0; k < nl; k++) {
    // Levels beyond the stored counts show 0: three levels with stored counts 5 and 7 give 5, 7,
    // 0.
    v->value.Double[k] = ci && k < (long)ci->levelCounts.size() ? (double)ci->levelCounts[k] : 0.0;
    const char *name = buf->getLevelName(c, k);
    ln->value.Char[k] = copyText(name ? name : "");
  }
  return addStringVectorAsNames(v, ln);
}

s_object *DQKProcTovanTransform::getInputLevelCountsList(int i) {
  DQKBuf *buf = getInputBuf(i);
  long n = buf ? buf->getNumColumns() : 0;
  Elements els;
  char area[4200];
  for (long c = 0; c < n; c++) {
    // Columns that are not factors get an empty numeric vector, so the list keeps one element for
    // each column in column order.
    s_object *v = buf->getColumnType(c) == DQKBuf::FACTOR ? getInputLevelCountsLevelVector(i, (int)c)
                                                          : vec(S_MODE_NUMERIC, 0);
    // The name is copied into a std::string here, which lets the next column reuse the same
    // buffer.
    els.push_back({mangledName(buf->getColumnName(c), area, sizeof area), v});
  }
  return namedList(els);
}

void DQKProcTovanTransform::readOutputRolesAndStringBytes(s_object *result, int j) {
  std::string rn = numbered("out%d.column.roles", j + 1), wn = numbered("out%d.column.string.widths", j + 1);
  s_object *roles = asMode(getListElement(result, rn.c_str()), S_MODE_CHARACTER, "character");
  if (objectLength(roles) > 0) {
    long n = roles->length;
    setOutputColumnRole(j, (int)(n - 1), nullptr);
    for (long k = 0; k < n; k++) {
      const char *r = roles->value.Char[k];
      // An NA role, seen here as a null pointer or the text "NA", clears the column's role.
      setOutputColumnRole(j, (int)k, (!r || !std::strcmp(r, "NA")) ? nullptr : r);
    }
  }
  s_object *widths = asMode(getListElement(result, wn.c_str()), S_MODE_INTEGER, "integer");
  if (objectLength(widths) > 0) {
    long n = widths->length;
    setOutputColumnStringBytes(j, (int)(n - 1), 0);
    for (long k = 0; k < n; k++) {
      int64_t w = widths->value.Long[k];
      // A width of 10 becomes 11 bytes, and a width of 1 is raised to 3 and becomes 4. The upper
      // bound is INT_MAX - 1 so that adding one cannot overflow an int. NA is passed on as -1.
      setOutputColumnStringBytes(j, (int)k, w == kIntNA ? -1 : (int)(std::clamp<int64_t>(w, 3, INT_MAX - 1) + 1));
    }
  }
}

// ---- The complex protocol --------------------------------------------------

void DQKProcTovanTransform::executeComplexTransform() {
  // A return inside this lambda ends only the guarded part. The code after it adds a general error
  // when the guard failed without a message.
  bool ok = guarded([&] {
    long R = getNumRows(), O = getOutputNumRows();
    long nIn = getNumInputs(), nOut = getNumOutputs();
    Elements L = {{"num.inputs", newIntegerScalar(nIn)},
                  {"num.outputs", newIntegerScalar(nOut)},
                  {"rows.done", newNumericScalar((double)getRowsDone())},
                  {"num.rows", newIntegerScalar(R)},
                  {"output.num.rows", newIntegerScalar(O)}};
    for (long i = 0; i < nIn; i++) {
      DQKBufReader *r = getInputBufReader(i);
      // The reader may hold more rows than one step takes, so the frame is limited to R rows.
      long rows = std::min(r->getRowsReady(), R);
      L.push_back({numbered("in%d.eof", (int)i + 1), newLogicalScalar(r->getEOF() ? 1 : 0)});
      // Positions are counted from 1 in S and from 0 in the reader: chunk position 0 is shown as
      // 1. They are numeric, not integer, as are the row totals.
      L.push_back({numbered("in%d.pos", (int)i + 1), newNumericScalar((double)(r->getChunkPosition() + 1))});
      L.push_back({numbered("in%d.total.rows", (int)i + 1), newNumericScalar((double)r->getTotalNumRows())});
      L.push_back({numbered("in%d.multi.pass", (int)i + 1), newLogicalScalar(r->isMultiPass() ? 1 : 0)});
      L.push_back({numbered("in%d.random.access", (int)i + 1), newLogicalScalar(r->isRandomAccess() ? 1 : 0)});
      s_object *df = readDataframeFromInbuf(r, rows);
      if (!df && !hasError())
        setError("error copying input to data frame");
      if (hasError())
        return;
      L.push_back({numbered("in%d", (int)i + 1), df});
    }
    // an engine error in the function stops in callTransform: no value
    s_object *value = callTransform(transformIsName, transform, namedList(L));
    if (isNullObject(value)) {
      if (!hasError())
        setError("error executing transform");
      return;
    }
    s_object *V = evalHere(makeCall(".dqk.result", {{nullptr, value}, {nullptr, newLogicalScalar(0)}}));
    bool haveRowsDone;
    double rowsDone = firstNumber(V, "rows.done", haveRowsDone);
    bool allFinished = true;
    for (long i = 0; i < nIn; i++) {
      DQKBufReader *r = getInputBufReader(i);
      bool have;
      double rel = firstNumber(V, numbered("in%d.release", (int)i + 1), have);
      // A returned count is truncated and held between 0 and R: with R at 1000, 2.7 releases 2, -3
      // releases 0 and 1e300 releases 1000. An absent or NA count releases all ready rows.
      long n = have && !std::isnan(rel) ? (long)std::max<int64_t>(std::min<int64_t>(wholeRows(rel), R), 0)
                                        : r->getRowsReady();
      // This limit matters for the default, as the ready rows can exceed the R rows the function
      // was shown.
      if (n > R)
        n = R;
      if (n < 0)
        n = 0;
      double pos = firstNumber(V, numbered("in%d.pos", (int)i + 1), have);
      // a position of NA or below 1 counts as absent
      if (have && !std::isnan(pos) && pos >= 1) {
        // A new position takes the place of a release. A returned position of 101 moves the reader
        // to 100, and the input then has more to give, so the node cannot finish by default.
        r->setRequestRows(0);
        r->setChunkPosition(wholeRows(pos - 1));
        r->setRequestRows(R);
        allFinished = false;
      } else {
        r->releaseRows(n);
        r->setRequestRows(R);
        // The test runs after the release, so an input at its end that has just given up its last
        // rows counts as finished.
        if (!(r->getEOF() && r->getRowsReady() == 0))
          allFinished = false;
      }
      // Without a returned rows.done, the counter grows by n for each input, so two inputs of 100
      // rows add 200. With one, the counter is set further down instead.
      if (!haveRowsDone)
        incrementRowsDone(n);
    }
    bool present;
    bool done = firstTrue(V, "done", present);
    // allFinished starts as true and stays so without inputs. The nIn test keeps a node that only
    // produces rows running until its function returns done.
    if (!present)
      done = allFinished && nIn > 0;
    for (long j = 0; j < nOut; j++) {
      DQKBufWriter *w = getOutputBufWriter(j);
      s_object *out = getListElement(V, numbered("out%d", (int)j + 1).c_str());
      if (out && !isNullObject(out)) {
        long written = writeDataframeToOutbuf(out, (int)j, O);
        if (hasError())
          return;
        w->releaseRows(written);
      }
      // This is checked after the write, which may have left a frame pending. Such an output must
      // stay open for its remaining rows.
      if (done && !hasPendingWrites((int)j))
        w->setEOF();
      else
        setWriterRequestRows(w, O);
    }
    if (haveRowsDone && !std::isnan(rowsDone))
      setRowsDone(wholeRows(rowsDone));
    if (done) {
      if (anyPendingWrites())
        doneAfterPendingWrites = 1;
      else
        setDone(1);
    }
  });
  if (!ok && !hasError())
    setError("error during transform");
}

// ---- The flexible protocol -------------------------------------------------

void DQKProcTovanTransform::executeFlexibleTransform() {
  static const char *const reqWords[] = {"multi.pass", "random.access", "total.rows", "factor.levels",
                                         "meta.data", "level.counts", "one.block"};
  bool ok = guarded([&] {
    long R = getNumRows(), O = getOutputNumRows();
    long nIn = getNumInputs(), nOut = getNumOutputs();
    s_object *temp = blt_in_NULL;
    if (tempValueSaved) {
      s_object *t = nullptr;
      // This inner guard keeps a lost temp value from ending the step: the function gets NULL and
      // a warning is added.
      if (!guarded([&] { t = getTovanVar(tempVarName); }) || !t) {
        addWarning("error retrieving temp value");
        t = blt_in_NULL;
      }
      temp = t;
      // The flag is cleared on reading and set again below when the function returns a temp value,
      // so a value lasts one step unless it is returned anew.
      tempValueSaved = 0;
    }
    Elements L = {{"num.inputs", newIntegerScalar(nIn)}, {"num.outputs", newIntegerScalar(nOut)}, {"max.rows", newIntegerScalar(R)},
                  {"test", newLogicalScalar(testMode)},  {"temp", temp},                 {"var.frame", newIntegerScalar(varFrameNum)}};
    std::vector<long> shown(nIn, 0);
    for (long i = 0; i < nIn; i++) {
      DQKBufReader *r = getInputBufReader(i);
      DQKProcTovanInputInfo *in = getInputInfo((int)i);
      long rows;
      double pos, total;
      bool last;
      if (testMode) {
        // A test describes each input as a single block of five rows that starts at position 1 and
        // is the last one, whatever the reader holds.
        rows = 5;
        pos = 0;
        last = true;
        total = 5;
      } else {
        rows = r->getRowsReady();
        pos = (double)r->getChunkPosition();
        // The end of the input is not enough, since more rows may be ready than fit in a step.
        // With 1500 ready and R at 1000, this block is not the last.
        last = r->getEOF() && rows <= R;
        total = (double)r->getTotalNumRows();
        // A one-block input is handed over whole, so it starts at position 1 and is its own last
        // block.
        if (in->reqOneBlock) {
          pos = 0;
          last = true;
        }
      }
      rows = std::min(rows, R);
      shown[i] = rows;
      L.push_back({numbered("in%d.pos", (int)i + 1), newNumericScalar(pos + 1)});
      L.push_back({numbered("in%d.last", (int)i + 1), newLogicalScalar(last ? 1 : 0)});
      L.push_back({numbered("in%d.total.rows", (int)i + 1), newNumericScalar(total)});
      s_object *df = in->reqOneBlock ? getOneBlockData((int)i) : readDataframeFromInbuf(r, rows);
      if (!df && !hasError())
        setError("error copying input to data frame");
      if (hasError())
        return;
      L.push_back({numbered("in%d", (int)i + 1), df});
      L.push_back({numbered("in%d.column.roles", (int)i + 1), getInputRolesVector((int)i)});
      L.push_back({numbered("in%d.column.string.widths", (int)i + 1), getInputStringWidthsVector((int)i)});
      if (!testMode && in->reqMetaData) {
        static const char *const sumNames[] = {"in%d.column.min", "in%d.column.max", "in%d.column.mean",
                                               "in%d.column.stdev", "in%d.column.count.missing"};
        using Summary = s_object *(DQKProcTovanTransform::*)(int);
        // The order must match sumNames, as both tables are read with the same index.
        static const Summary summaries[] = {
            &DQKProcTovanTransform::getInputMinVector, &DQKProcTovanTransform::getInputMaxVector,
            &DQKProcTovanTransform::getInputMeanVector, &DQKProcTovanTransform::getInputStdevVector,
            &DQKProcTovanTransform::getInputCountMissingVector};
        for (int k = 0; k < 5; k++)
          L.push_back({numbered(sumNames[k], (int)i + 1), (this->*summaries[k])((int)i)});
      }
      if (!testMode && in->reqLevelCounts)
        L.push_back({numbered("in%d.column.level.counts", (int)i + 1), getInputLevelCountsList((int)i)});
    }
    s_object *input = namedList(L);
    s_object *value = callFn(getTovanVar(tempFnVarName), input);
    if (isNullObject(value)) {
      if (!hasError())
        setError("error executing transform");
      return;
    }
    s_object *V = evalHere(makeCall(".dqk.result", {{nullptr, value}, {nullptr, newLogicalScalar(1)}}));
    bool present;
    bool simple = firstTrue(V, "simple", present);
    s_object *warn = asMode(getListElement(V, "warning"), S_MODE_CHARACTER, "character");
    // Warnings are recorded before the error element is looked at, so they are kept when the step
    // ends with an error.
    for (long k = 0; k < objectLength(warn); k++)
      if (warn->value.Char[k])
        addWarning(warn->value.Char[k]);
    s_object *errElement = getListElement(V, "error");
    // A non-NULL error element ends the step even when it holds no text; a general message is then
    // used. The return comes before any input is released or output written.
    if (errElement && !isNullObject(errElement)) {
      s_object *err = asMode(errElement, S_MODE_CHARACTER, "character");
      for (long k = 0; k < objectLength(err); k++)
        if (err->value.Char[k])
          addError(err->value.Char[k]);
      if (!hasError())
        addError("error executing transform");
      return;
    }
    s_object *tempOut = getListElement(V, "temp");
    if (tempOut && !isNullObject(tempOut)) {
      if (!assignTovanVar(tempVarName, tempOut))
        addWarning("problem assigning temp value");
      tempValueSaved = 1;
    } else {
      tempValueSaved = 0;
    }
    if (testMode) {
      if (simple) {
        dynamicOutputs = 1;
      } else {
        bool dynPresent;
        dynamicOutputs = firstTrue(V, "dynamic.outputs", dynPresent) ? 1 : 0;
      }
    }
    bool allFinished = true;
    for (long i = 0; i < nIn; i++) {
      DQKProcTovanInputInfo *in = getInputInfo((int)i);
      if (testMode) {
        // The order must match reqWords, as a word's index selects its flag. The flags are cleared
        // first so that nothing is left from an earlier test, and unknown words are ignored.
        int *flags[] = {&in->reqMultiPass, &in->reqRandomAccess, &in->reqTotalRows, &in->reqFactorLevels,
                        &in->reqMetaData, &in->reqLevelCounts, &in->reqOneBlock};
        for (int *f : flags)
          *f = 0;
        if (simple)
          in->reqOneBlock = 1;
        s_object *words = asMode(getListElement(V, numbered("in%d.requirements", (int)i + 1).c_str()),
                                 S_MODE_CHARACTER, "character");
        for (long k = 0; k < objectLength(words); k++)
          for (int q = 0; q < 7; q++)
            if (words->value.Char[k] && !std::strcmp(words->value.Char[k], reqWords[q]))
              *flags[q] = 1;
        continue;
      }
      // Nothing is released or moved for a one-block input, and it does not keep the node from
      // finishing by default.
      if (in->reqOneBlock)
        continue;
      DQKBufReader *r = getInputBufReader(i);
      long n = std::min(r->getRowsReady(), R);
      std::string relName = numbered("in%d.release", (int)i + 1);
      bool have;
      double rel = firstNumber(V, relName, have);
      if (have) {
        // A count out of range is not clamped as in the complex protocol. With 1000 rows shown, a
        // release of 1200 gives a warning and all 1000 are released; a valid 2.7 is truncated to
        // 2.
        if (std::isnan(rel) || rel < 0 || rel > n) {
          char msg[200];
          std::snprintf(msg, sizeof msg, "bad value %s=%s (releasing %ld)", relName.c_str(), numberText(rel).c_str(),
                        n);
          addWarning(msg);
        } else {
          n = (long)rel;
        }
      }
      bool relAllPresent;
      bool releaseAll = firstTrue(V, numbered("in%d.release.all", (int)i + 1), relAllPresent);
      std::string posName = numbered("in%d.pos", (int)i + 1);
      double pos = firstNumber(V, posName, have);
      bool validPos = false;
      if (have && !std::isnan(pos)) {   // an NA position counts as absent
        // The lowest valid position is 1, which becomes 0 in the reader. A position of 0.5 gives a
        // warning and the normal release follows.
        if (pos - 1 < 0) {
          char msg[200];
          std::snprintf(msg, sizeof msg, "bad value %s=%s (ignoring)", posName.c_str(), numberText(pos).c_str());
          addWarning(msg);
        } else {
          validPos = true;
        }
      }
      // release.all wins over a position, and a position wins over a release count. Only the last
      // branch adds to the rows done.
      if (releaseAll) {
        r->releaseAll();
      } else if (validPos) {
        r->setRequestRows(0);
        r->setChunkPosition(wholeRows(pos - 1));
        r->setRequestRows(R);
        allFinished = false;
      } else {
        r->releaseRows(n);
        r->setRequestRows(R);
        if (!(r->getEOF() && r->getRowsReady() == 0))
          allFinished = false;
        incrementRowsDone(n);
      }
    }
    bool done = firstTrue(V, "done", present);
    // Unlike in the complex protocol, a node without inputs finishes after one step here unless
    // its function returns done as false.
    if (!present)
      done = allFinished;
    // An element counts as an answer even when it is NULL, so returning out1 as NULL is a valid
    // way to write nothing.
    bool answered = hasListElement(V, "done");
    if (testMode)
      for (long j = 0; j < nOut; j++)
        readOutputRolesAndStringBytes(V, (int)j);
    for (long j = 0; j < nOut; j++) {
      std::string on = numbered("out%d", (int)j + 1);
      if (hasListElement(V, on.c_str()))
        answered = true;
      s_object *out = getListElement(V, on.c_str());
      DQKBufWriter *w = getOutputBufWriter(j);
      DQKProcTovanOutputInfo *oi = getOutputInfo((int)j);
      if (out && !isNullObject(out)) {
        // With dynamic outputs the roles and widths come from the first non-NULL frame outside
        // test mode. They are read before that frame is written, and the flag is set only after
        // the write succeeds.
        bool dynamic = !testMode && dynamicOutputs && !oi->dynamicInitDone;
        if (dynamic)
          readOutputRolesAndStringBytes(V, (int)j);
        long written = writeDataframeToOutbuf(out, (int)j, O);
        if (hasError())
          return;
        if (!testMode)
          w->releaseRows(written);
        if (dynamic)
          oi->dynamicInitDone = 1;
      }
      if (!testMode) {
        if (done && !hasPendingWrites((int)j))
          w->setEOF();
        else
          setWriterRequestRows(w, O);
      }
    }
    if (!answered) {
      // The names are compared only when neither done nor an output was returned, so a function
      // that adds an answer to its input list and returns it is accepted.
      if (listNamesContained(input, V)) {
        setError("bad script output (returned Kr input list?)");
        return;
      }
    }
    // One-block frames are saved only when another step will need them; a finished or test step
    // leaves nothing behind.
    if (!done && !testMode)
      for (long i = 0; i < nIn; i++)
        saveOneBlockData((int)i);
    // The end is put off while a partial frame is pending, and writePartialOutput then ends each
    // such output after its last chunk.
    doneAfterPendingWrites = done && anyPendingWrites() ? 1 : 0;
    if (done && !anyPendingWrites())
      setDone(1);
  });
  // a frame held in memory lives in this step's storage: keep only saved ones
  for (DQKProcTovanInputInfo *in : inputInfo)
    in->oneBlockData = nullptr;
  if (!ok && !hasError())
    setError("error during transform");
}
