// DQKProcTovanTransform: class, column descriptions, life cycle, the simple
// mode's chunk loop and the node's properties.  Every evaluation runs in a
// temporary frame and inside the bridge's error guard, so an engine error
// leaves a node error and the session goes on.
#include "DQKProcTovanTransform.h"

#include <cstdio>
#include <cstring>

#include "DQKEVEngine.h"
#include "core/memory/object.h"

using namespace dqkev;

DQKProcTovanInputColumnInfo::~DQKProcTovanInputColumnInfo() { DQKObj::releaseString(role); }

DQKProcTovanInputInfo::~DQKProcTovanInputInfo() { setNumColumns(0); }

void DQKProcTovanInputInfo::setNumColumns(int n) {
  if (n < 0)
    n = 0;
  while ((int)columns.size() > n) {
    delete columns.back();
    columns.pop_back();
  }
  while ((int)columns.size() < n)
    columns.push_back(new DQKProcTovanInputColumnInfo());
}

DQKProcTovanOutputColumnInfo::~DQKProcTovanOutputColumnInfo() { DQKObj::releaseString(role); }

DQKProcTovanOutputInfo::~DQKProcTovanOutputInfo() { setNumColumns(0); }

void DQKProcTovanOutputInfo::setNumColumns(int n) {
  if (n < 0)
    n = 0;
  while ((int)columns.size() > n) {
    delete columns.back();
    columns.pop_back();
  }
  while ((int)columns.size() < n)
    columns.push_back(new DQKProcTovanOutputColumnInfo());
}

namespace {
const char kNameChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.";

bool isNameChar(char c) { return c && std::strchr(kNameChars, c) != nullptr; }

bool allNameChars(const char *s) {
  for (; *s; s++)
    if (!isNameChar(*s))
      return false;
  return true;
}

// An owned copy of the format filled with the base name.
char *derivedName(const char *format, const char *base) {
  char area[160];
  std::snprintf(area, sizeof area, format, base);
  return DQKObj::copyString(area);
}
}  // namespace

DQKProcTovanTransform::DQKProcTovanTransform() = default;

DQKProcTovanTransform::~DQKProcTovanTransform() {
  if (tempFnVarName)
    deleteTovanVar(tempFnVarName);
  if (tempVarName)
    deleteTovanVar(tempVarName);
  for (size_t i = 0; i < inputInfo.size(); i++)
    deleteOneBlockVar((int)i);
  for (size_t j = 0; j < outputInfo.size(); j++)
    deletePartialOutputVar((int)j);
  releaseString(transform);
  releaseString(tempVariableName);
  releaseString(tempFnVarName);
  releaseString(tempVarName);
  setNumInputInfo(0);
  setNumOutputInfo(0);
}

void DQKProcTovanTransform::setTransform(const char *text) {
  releaseString(transform);
  transform = text ? copyString(text) : nullptr;
}

bool DQKProcTovanTransform::setTransformTempVariableName(const char *base) {
  if (base && (!*base || std::strlen(base) > (size_t)kMaxTempNameLength || !allNameChars(base)))
    return false;
  releaseString(tempVariableName);
  releaseString(tempFnVarName);
  releaseString(tempVarName);
  tempVariableName = tempFnVarName = tempVarName = nullptr;
  if (!base)
    return true;
  tempVariableName = copyString(base);
  tempFnVarName = derivedName("dqk.temp.%s.fn", base);
  tempVarName = derivedName("dqk.temp.%s.var", base);
  return true;
}

void DQKProcTovanTransform::setNumInputInfo(int n) {
  if (n < 0)
    n = 0;
  while ((int)inputInfo.size() > n) {
    delete inputInfo.back();
    inputInfo.pop_back();
  }
  while ((int)inputInfo.size() < n)
    inputInfo.push_back(new DQKProcTovanInputInfo());
}

DQKProcTovanInputInfo *DQKProcTovanTransform::getInputInfo(int i) {
  if (i < 0)
    i = 0;
  if (i >= (int)inputInfo.size())
    setNumInputInfo(i + 1);
  return inputInfo[i];
}

DQKProcTovanInputColumnInfo *DQKProcTovanTransform::getInputColumnInfo(int i, int j) {
  DQKProcTovanInputInfo *in = getInputInfo(i);
  if (j < 0)
    j = 0;
  if (j >= (int)in->columns.size())
    in->setNumColumns(j + 1);
  return in->columns[j];
}

void DQKProcTovanTransform::setNumOutputInfo(int n) {
  if (n < 0)
    n = 0;
  while ((int)outputInfo.size() > n) {
    delete outputInfo.back();
    outputInfo.pop_back();
  }
  while ((int)outputInfo.size() < n)
    outputInfo.push_back(new DQKProcTovanOutputInfo());
}

DQKProcTovanOutputInfo *DQKProcTovanTransform::getOutputInfo(int i) {
  if (i < 0)
    i = 0;
  if (i >= (int)outputInfo.size())
    setNumOutputInfo(i + 1);
  return outputInfo[i];
}

DQKProcTovanOutputColumnInfo *DQKProcTovanTransform::getOutputColumnInfo(int i, int j) {
  DQKProcTovanOutputInfo *out = getOutputInfo(i);
  if (j < 0)
    j = 0;
  if (j >= (int)out->columns.size())
    out->setNumColumns(j + 1);
  return out->columns[j];
}

void DQKProcTovanTransform::setOutputColumnRole(int i, int j, const char *role) {
  DQKProcTovanOutputColumnInfo *c = getOutputColumnInfo(i, j);
  releaseString(c->role);
  c->role = role ? copyString(role) : nullptr;
  DQKProcTovanOutputInfo *out = getOutputInfo(i);
  if (j < 0)
    j = 0;
  if (out->roleCount < j + 1)
    out->roleCount = j + 1;
}

const char *DQKProcTovanTransform::getOutputColumnRole(int i, int j) { return getOutputColumnInfo(i, j)->role; }

void DQKProcTovanTransform::setOutputColumnStringBytes(int i, int j, int n) {
  getOutputColumnInfo(i, j)->stringBytes = n;
  getOutputInfo(i)->stringBytesSet = 1;
}

void DQKProcTovanTransform::setInputColumnRole(int i, int j, const char *role) {
  DQKProcTovanInputColumnInfo *c = getInputColumnInfo(i, j);
  releaseString(c->role);
  c->role = role ? copyString(role) : nullptr;
}

void DQKProcTovanTransform::setInputColumnLevelCount(int i, int j, int level, long long count) {
  if (level < 0)
    return;
  std::vector<int64_t> &counts = getInputColumnInfo(i, j)->levelCounts;
  if ((long)counts.size() < (long)level + 1)
    counts.resize((size_t)level + 1, 0);
  counts[(size_t)level] = count;
}

long long DQKProcTovanTransform::getInputColumnLevelCount(int i, int j, int level) {
  const std::vector<int64_t> &counts = getInputColumnInfo(i, j)->levelCounts;
  return level >= 0 && level < (long)counts.size() ? counts[(size_t)level] : 0;
}

namespace {
// The requirement flags in the order of their property names.
using ReqGetter = int (DQKProcTovanTransform::*)(int);
using ReqSetter = void (DQKProcTovanTransform::*)(int, int);
const char *const kReqNames[] = {"req.multi.pass", "req.random.access", "req.total.rows", "req.factor.levels",
                                 "req.meta.data",  "req.level.counts",  "req.one.block"};
const ReqGetter kReqGetters[] = {&DQKProcTovanTransform::getReqMultiPass,   &DQKProcTovanTransform::getReqRandomAccess,
                                 &DQKProcTovanTransform::getReqTotalRows,   &DQKProcTovanTransform::getReqFactorLevels,
                                 &DQKProcTovanTransform::getReqMetaData,    &DQKProcTovanTransform::getReqLevelCounts,
                                 &DQKProcTovanTransform::getReqOneBlock};
const ReqSetter kReqSetters[] = {&DQKProcTovanTransform::setReqMultiPass,   &DQKProcTovanTransform::setReqRandomAccess,
                                 &DQKProcTovanTransform::setReqTotalRows,   &DQKProcTovanTransform::setReqFactorLevels,
                                 &DQKProcTovanTransform::setReqMetaData,    &DQKProcTovanTransform::setReqLevelCounts,
                                 &DQKProcTovanTransform::setReqOneBlock};
}  // namespace

void DQKProcTovanTransform::init() {
  DQKProc::init();
  if (complexTransform || flexibleTransform)
    checkBufs(0, kMaxSlots, 0, kMaxSlots);
  else
    checkBufs(1, 1, 0, 1);
  if (hasError())
    return;
  if (!transform || !*transform) {
    setError("empty transform");
    return;
  }
  transformIsName = allNameChars(transform) ? 1 : 0;
  if (flexibleTransform)
    assignTransformFnVar();   // a failure leaves its error on the node
  setNumInputInfo((int)getNumInputs());
  for (DQKProcTovanInputInfo *in : inputInfo)
    in->oneBlockSaved = 0;
  setNumOutputInfo(0);
  setNumOutputInfo((int)getNumOutputs());
  doneAfterPendingWrites = 0;
}

void DQKProcTovanTransform::execute() {
  long rows = executeRequestRows();
  if (rows < 0)
    return;
  setCallbackInfo(0);
  doCallback();
  bool opened = false;
  if (!openTempFrame(opened)) {
    setError("createTempFrame error");
  } else {
    openedEvaluation = opened ? 1 : 0;
    if (anyPendingWrites()) {
      // rows a function returned beyond a chunk go out before anything else
      for (long j = 0; j < getNumOutputs() && !hasError(); j++)
        if (hasPendingWrites((int)j))
          writePartialOutput((int)j);
      if (!hasError() && !anyPendingWrites() && doneAfterPendingWrites)
        setDone(1);
    } else if (flexibleTransform) {
      executeFlexibleTransform();
    } else if (complexTransform) {
      executeComplexTransform();
    } else {
      long written = rows > 0 ? transformChunk(rows) : 0;
      if (!hasError()) {
        DQKBufReader *r = getInputBufReader(0);
        r->releaseRows(rows);
        DQKBufWriter *w = getNumOutputs() > 0 ? getOutputBufWriter(0) : nullptr;
        if (written > 0 && w)
          w->releaseRows(written);
        if (anyPendingWrites()) {
          // the end of the input waits for the pending rows
          if (r->getEOF() && r->getRowsReady() == 0)
            doneAfterPendingWrites = 1;
          else
            r->setRequestRows(getNumRows());
          w->setRequestRows(getOutputNumRows());
        } else {
          executeReleaseRows(0);
        }
        incrementRowsDone(rows);
      }
    }
    if (!closeTempFrame(opened))
      setError("deleteTempFrame execute");
  }
  setCallbackInfo(1);
  doCallback();
}

long DQKProcTovanTransform::transformChunk(long rows) {
  long written = 0;
  s_object *df = nullptr;
  bool ok = guarded([&] { df = readDataframeFromInbuf(getInputBufReader(0), rows); });
  if (!ok || !df) {
    if (!hasError())
      setError("error copying input to data frame");
    return 0;
  }
  s_object *value = callTransform(transformIsName, transform, df);
  if (isNullObject(value)) {
    if (!hasError())
      setError("error executing transform");
    return 0;
  }
  if (getNumOutputs() < 1)
    return 0;
  ok = guarded([&] { written = writeDataframeToOutbuf(value, 0, rows); });
  if (!ok) {
    if (!hasError())
      setError("error writing data frame to output");
    return 0;
  }
  return written;
}

int DQKProcTovanTransform::doesTovanExpressionParse(const char *text) {
  bool opened = false;
  if (!text || !openTempFrame(opened))
    return 0;
  bool ok = guarded([&] { parseOnly(text); });
  closeTempFrame(opened);
  return ok ? 1 : 0;
}

// Removes a temporary of the working database.  The name goes to `exists`
// and `remove` as a character value, never into S text.
void DQKProcTovanTransform::deleteTovanVar(const char *name) {
  if (!name || !*name || varFrameNum >= 1)
    return;
  bool opened = false;
  if (!openTempFrame(opened))
    return;
  guarded([&] {
    s_object *found = evalHere(makeCall("exists", {{nullptr, chr(name)}, {"where", newIntegerScalar(1)}}));
    if (found && found->mode == 1 && found->length >= 1 && found->value.Long[0] == 1)
      evalHere(makeCall("remove", {{nullptr, chr(name)}, {"where", newIntegerScalar(1)}}));
  });
  closeTempFrame(opened);
}

// Indexes from properties make records: inputs up to the kit's slot cap,
// columns up to the connected buffer's (a fixed cap before one is).
bool DQKProcTovanTransform::inputIndexOk(long i, const char *what) {
  if (i < 0)
    i = 0;
  if (i > kMaxSlots) {
    setError(what, i);
    return false;
  }
  return true;
}

bool DQKProcTovanTransform::columnIndexOk(DQKBuf *buf, long j, const char *what) {
  long cap = buf ? buf->getNumColumns() - 1 : kMaxColumnsUnconnected;
  if (j < 0)
    j = 0;
  if (j > cap) {
    setError(what, j);
    return false;
  }
  return true;
}

void DQKProcTovanTransform::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("transform")) {
    setTransform(info->getPropAsString());
    return;
  }
  if (info->isPropName("complex.transform")) {
    complexTransform = info->getPropAsLogical() ? 1 : 0;
    return;
  }
  if (info->isPropName("flexible.transform")) {
    flexibleTransform = info->getPropAsLogical() ? 1 : 0;
    return;
  }
  if (info->isPropName("do.transform.test")) {
    doTransformTest();
    return;
  }
  if (info->isPropName("transform.temp.variable")) {
    const char *base = info->getPropAsString();
    if (!setTransformTempVariableName(base))
      setError("bad transform.temp.variable (1 to 100 of the characters 0-9, a-z, A-Z and .)");
    return;
  }
  if (info->isPropName("dynamic.outputs")) {
    dynamicOutputs = info->getPropAsLogical() ? 1 : 0;
    return;
  }
  for (int k = 0; k < 7; k++) {
    if (!info->isPropName(kReqNames[k]))
      continue;
    long i = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    int flag = n && n->getPropAsLogical() ? 1 : 0;
    if (!inputIndexOk(i, "input index out of range"))
      return;
    (this->*kReqSetters[k])((int)i, flag);
    return;
  }
  if (info->isPropName("input.column.role")) {
    long i = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    long j = n ? n->getPropAsINT32() : 0;
    DQKPropertyInfo *nn = n ? n->getNextProp() : nullptr;
    const char *role = nn ? nn->getPropAsString() : nullptr;
    if (!inputIndexOk(i, "input index out of range") ||
        !columnIndexOk(getInputBuf(i < 0 ? 0 : i), j, "input column index out of range"))
      return;
    setInputColumnRole((int)i, (int)j, role);
    return;
  }
  if (info->isPropName("prepare.input.column.level.count")) {
    long i = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    long j = n ? n->getPropAsINT32() : 0;
    if (!inputIndexOk(i, "input index out of range") ||
        !columnIndexOk(getInputBuf(i < 0 ? 0 : i), j, "input column index out of range"))
      return;
    levelCountInput = (int)(i < 0 ? 0 : i);
    levelCountColumn = (int)(j < 0 ? 0 : j);
    return;
  }
  if (info->isPropName("input.column.level.count")) {
    long level = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    int64_t count = n ? n->getPropAsINT64() : 0;
    if (level < 0)
      return;
    if (level > DQKBuf::kMaxLevelNum) {
      setError("level number out of range", level);
      return;
    }
    setInputColumnLevelCount(levelCountInput, levelCountColumn, (int)level, count);
    return;
  }
  static const char *const statNames[] = {"input.column.min", "input.column.max", "input.column.mean",
                                          "input.column.stdev", "input.column.count.missing"};
  for (int k = 0; k < 5; k++) {
    if (!info->isPropName(statNames[k]))
      continue;
    long i = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    long j = n ? n->getPropAsINT32() : 0;
    DQKPropertyInfo *nn = n ? n->getNextProp() : nullptr;
    // every value is read before anything is stored
    int64_t count = nn && k == 4 ? nn->getPropAsINT64() : 0;
    double x = nn && k < 4 ? nn->getPropAsDouble() : 0.0;
    if (!inputIndexOk(i, "input index out of range") ||
        !columnIndexOk(getInputBuf(i < 0 ? 0 : i), j, "input column index out of range"))
      return;
    using StatSetter = void (DQKProcTovanTransform::*)(int, int, double);
    static const StatSetter setters[] = {&DQKProcTovanTransform::setInputColumnMin,
                                         &DQKProcTovanTransform::setInputColumnMax,
                                         &DQKProcTovanTransform::setInputColumnMean,
                                         &DQKProcTovanTransform::setInputColumnStdev};
    if (k == 4)
      setInputColumnCountMissing((int)i, (int)j, count);
    else
      (this->*setters[k])((int)i, (int)j, x);
    return;
  }
  if (info->isPropName("default.string.bytes")) {
    defaultStringBytes = (int)info->getPropAsINT32();
    return;
  }
  if (info->isPropName("use.output.column.map")) {
    setUseOutputColumnMap(info->getPropAsLogical() ? 1 : 0);
    return;
  }
  if (info->isPropName("clear.output.column.map")) {
    clearOutputColumnMap();
    return;
  }
  if (info->isPropName("add.output.column.map")) {
    addOutputColumnMap(info->getPropAsINT32());
    return;
  }
  if (info->isPropName("max.dynamic.buf.bytes")) {
    maxDynamicBufBytes = info->getPropAsINT32();
    return;
  }
  if (info->isPropName("mangle.column.names")) {
    mangleColumnNames = info->getPropAsLogical() ? 1 : 0;
    return;
  }
  if (info->isPropName("var.frame.num")) {
    varFrameNum = info->getPropAsINT32();
    return;
  }
  DQKProc::setProperty(info);
}

void DQKProcTovanTransform::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("transform")) {
    info->setPropAsString(transform);
    return;
  }
  if (info->isPropName("complex.transform")) {
    info->setPropAsLogical(complexTransform);
    return;
  }
  if (info->isPropName("flexible.transform")) {
    info->setPropAsLogical(flexibleTransform);
    return;
  }
  if (info->isPropName("transform.temp.variable")) {
    info->setPropAsString(tempVariableName);
    return;
  }
  for (int k = 0; k < 7; k++) {
    if (!info->isPropName(kReqNames[k]))
      continue;
    long i = info->getPropAsINT32();
    if (!inputIndexOk(i, "input index out of range"))
      return;
    info->setPropAsLogical((this->*kReqGetters[k])((int)i));
    return;
  }
  if (info->isPropName("output.column.role")) {
    long i = info->getPropAsINT32();
    DQKPropertyInfo *n = info->getNextProp();
    long j = n ? n->getPropAsINT32() : 0;
    if (i < 0 || i > kMaxSlots || j < 0 || j > kMaxColumnsUnconnected) {
      info->setPropAsString(nullptr);
      return;
    }
    info->setPropAsString(getOutputColumnRole((int)i, (int)j));
    return;
  }
  if (info->isPropName("output.column.role.count")) {
    long i = info->getPropAsINT32();
    info->setPropAsINT32(i >= 0 && i <= kMaxSlots ? getOutputColumnRoleCount((int)i) : -1);
    return;
  }
  if (info->isPropName("default.string.bytes")) {
    info->setPropAsINT32(defaultStringBytes);
    return;
  }
  if (info->isPropName("dynamic.outputs")) {
    info->setPropAsLogical(dynamicOutputs);
    return;
  }
  static const char *const tovyNames[] = {"tovy.eval.to.doubles", "tovy.eval.to.logicals", "tovy.eval.to.strings",
                                          "tovy.eval.to.date.times"};
  for (int k = 0; k < 4; k++) {
    if (!info->isPropName(tovyNames[k]))
      continue;
    DQKProc *proc = info->getPropAsDQKProc();
    DQKPropertyInfo *n = info->getNextProp();
    void *array = n ? n->getPropAsObject() : nullptr;
    void *env = n ? n->getPropAsObjectEnv() : nullptr;
    DQKPropertyInfo *nn = n ? n->getNextProp() : nullptr;
    int rows = nn ? (int)nn->getPropAsINT32() : 0;
    info->setPropAsLogical(tovyEval(k, proc, array, env, rows));
    return;
  }
  if (info->isPropName("does.tovan.expression.parse")) {
    info->setPropAsLogical(doesTovanExpressionParse(info->getPropAsString()));
    return;
  }
  if (info->isPropName("max.dynamic.buf.bytes")) {
    info->setPropAsINT32(maxDynamicBufBytes);
    return;
  }
  if (info->isPropName("mangle.column.names")) {
    info->setPropAsLogical(mangleColumnNames);
    return;
  }
  if (info->isPropName("var.frame.num")) {
    info->setPropAsINT32(varFrameNum);
    return;
  }
  DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcTovanTransform) { *out = new DQKProcTovanTransform(); }
