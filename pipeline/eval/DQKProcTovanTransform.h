// DQKProcTovanTransform: a pipeline node whose work is an S function run
// by the engine of the same process.  Each chunk of its input becomes an S
// data frame, the function is called with it, and the data frame it
// returns is written to the node's output.  The node keeps per-input and
// per-output column descriptions for the protocols that describe several
// inputs and outputs to the S function.
#pragma once

#include <cstdint>
#include <vector>

#include "DQKProc.h"

struct s_object;

struct DQKProcTovanInputColumnInfo {
  char *role = nullptr;
  double min = 0, max = 0, mean = 0, stdev = 0, countMissing = 0;
  std::vector<int64_t> levelCounts;
  ~DQKProcTovanInputColumnInfo();
};

struct DQKProcTovanInputInfo {
  int reqMultiPass = 0, reqRandomAccess = 0, reqTotalRows = 0, reqFactorLevels = 0, reqMetaData = 0,
      reqLevelCounts = 0, reqOneBlock = 0;
  int oneBlockSaved = 0;
  s_object *oneBlockData = nullptr;
  std::vector<DQKProcTovanInputColumnInfo *> columns;
  ~DQKProcTovanInputInfo();
  void setNumColumns(int n);
};

struct DQKProcTovanOutputColumnInfo {
  char *role = nullptr;
  int stringBytes = -1;
  unsigned char pendingWrite = 0;
  unsigned char warned = 0;
  ~DQKProcTovanOutputColumnInfo();
};

struct DQKProcTovanOutputInfo {
  int roleCount = -1;
  int stringBytesSet = 0;
  int dynamicInitDone = 0;
  int partialRowsWritten = 0;
  int partialRowsTotal = 0;
  std::vector<DQKProcTovanOutputColumnInfo *> columns;
  ~DQKProcTovanOutputInfo();
  void setNumColumns(int n);
};

class DQK_API DQKProcTovanTransform : public DQKProc {
public:
  // The most input or output records and columns an index may create
  // before a buffer says how many there are.
  static const int kMaxSlots = 20000;
  static const int kMaxColumnsUnconnected = 100000;
  // The longest base name of the node's S temporaries.
  static const int kMaxTempNameLength = 100;

  DQKProcTovanTransform();
  ~DQKProcTovanTransform() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

  void setTransform(const char *text);
  const char *getTransform() const { return transform; }
  void setComplexTransform(int f) { complexTransform = f; }
  int getComplexTransform() const { return complexTransform; }
  void setFlexibleTransform(int f) { flexibleTransform = f; }
  int getFlexibleTransform() const { return flexibleTransform; }
  // False (names unchanged) for a base name that is not 1 to 100 of the 63 name characters.
  bool setTransformTempVariableName(const char *base);
  const char *getTransformTempVariableName() const { return tempVariableName; }
  void setDynamicOutputs(int f) { dynamicOutputs = f; }
  int getDynamicOutputs() const { return dynamicOutputs; }
  void setMaxDynamicBufBytes(long n) { maxDynamicBufBytes = n; }
  long getMaxDynamicBufBytes() const { return maxDynamicBufBytes; }
  void setMangleColumnNames(int f) { mangleColumnNames = f; }
  int getMangleColumnNames() const { return mangleColumnNames; }
  void setVarFrameNum(long n) { varFrameNum = n; }
  long getVarFrameNum() const { return varFrameNum; }
  void setDefaultStringBytes(int n) { defaultStringBytes = n; }
  int getDefaultStringBytes() const { return defaultStringBytes; }

  void setNumInputInfo(int n);
  int getNumInputInfo() const { return (int)inputInfo.size(); }
  DQKProcTovanInputInfo *getInputInfo(int i);
  DQKProcTovanInputColumnInfo *getInputColumnInfo(int i, int j);
  void setNumOutputInfo(int n);
  int getNumOutputInfo() const { return (int)outputInfo.size(); }
  DQKProcTovanOutputInfo *getOutputInfo(int i);
  DQKProcTovanOutputColumnInfo *getOutputColumnInfo(int i, int j);
  void setOutputColumnRole(int i, int j, const char *role);
  const char *getOutputColumnRole(int i, int j);
  void setOutputColumnRoleCount(int i, int n) { getOutputInfo(i)->roleCount = n; }
  int getOutputColumnRoleCount(int i) { return getOutputInfo(i)->roleCount; }
  void setOutputColumnStringBytes(int i, int j, int n);
  int getOutputColumnStringBytes(int i, int j) { return getOutputColumnInfo(i, j)->stringBytes; }
  void setOutputStringBytesSet(int i, int flag) { getOutputInfo(i)->stringBytesSet = flag; }
  int getOutputStringBytesSet(int i) { return getOutputInfo(i)->stringBytesSet; }

  // The description of input column j of input i (records made on demand).
  void setInputColumnRole(int i, int j, const char *role);
  const char *getInputColumnRole(int i, int j) { return getInputColumnInfo(i, j)->role; }
  void setInputColumnMin(int i, int j, double x) { getInputColumnInfo(i, j)->min = x; }
  double getInputColumnMin(int i, int j) { return getInputColumnInfo(i, j)->min; }
  void setInputColumnMax(int i, int j, double x) { getInputColumnInfo(i, j)->max = x; }
  double getInputColumnMax(int i, int j) { return getInputColumnInfo(i, j)->max; }
  void setInputColumnMean(int i, int j, double x) { getInputColumnInfo(i, j)->mean = x; }
  double getInputColumnMean(int i, int j) { return getInputColumnInfo(i, j)->mean; }
  void setInputColumnStdev(int i, int j, double x) { getInputColumnInfo(i, j)->stdev = x; }
  double getInputColumnStdev(int i, int j) { return getInputColumnInfo(i, j)->stdev; }
  // The count is kept as a double; the getter truncates it back.
  void setInputColumnCountMissing(int i, int j, long long n) { getInputColumnInfo(i, j)->countMissing = (double)n; }
  long long getInputColumnCountMissing(int i, int j) { return (long long)getInputColumnInfo(i, j)->countMissing; }
  // A negative level is ignored; the counts grow to the level (new ones 0).
  void setInputColumnLevelCount(int i, int j, int level, long long count);
  // 0 for a negative level or one without a count.
  long long getInputColumnLevelCount(int i, int j, int level);

  // What the S function asked of input i (records made on demand).
  int getReqMultiPass(int i) { return getInputInfo(i)->reqMultiPass; }
  void setReqMultiPass(int i, int f) { getInputInfo(i)->reqMultiPass = f; }
  int getReqRandomAccess(int i) { return getInputInfo(i)->reqRandomAccess; }
  void setReqRandomAccess(int i, int f) { getInputInfo(i)->reqRandomAccess = f; }
  int getReqTotalRows(int i) { return getInputInfo(i)->reqTotalRows; }
  void setReqTotalRows(int i, int f) { getInputInfo(i)->reqTotalRows = f; }
  int getReqFactorLevels(int i) { return getInputInfo(i)->reqFactorLevels; }
  void setReqFactorLevels(int i, int f) { getInputInfo(i)->reqFactorLevels = f; }
  int getReqMetaData(int i) { return getInputInfo(i)->reqMetaData; }
  void setReqMetaData(int i, int f) { getInputInfo(i)->reqMetaData = f; }
  int getReqLevelCounts(int i) { return getInputInfo(i)->reqLevelCounts; }
  void setReqLevelCounts(int i, int f) { getInputInfo(i)->reqLevelCounts = f; }
  int getReqOneBlock(int i) { return getInputInfo(i)->reqOneBlock; }
  void setReqOneBlock(int i, int f) { getInputInfo(i)->reqOneBlock = f; }

  // The output column map: entry k names the data-frame column (0-based)
  // that feeds output column k while the map is in use.
  void setUseOutputColumnMap(int on) { useOutputColumnMap = on; }
  void clearOutputColumnMap() { outputColumnMap.clear(); }
  void addOutputColumnMap(long column) { outputColumnMap.push_back((int64_t)column); }

  long transformChunk(long rows);
  int doesTovanExpressionParse(const char *text);
  void deleteTovanVar(const char *name);

  // The list protocols (one step each) and the flexible test step.
  void executeComplexTransform();
  void executeFlexibleTransform();
  int doTransformTest();
  void assignTransformFnVar();

  // S variables of the node (inside a guarded evaluation).
  s_object *getTovanVar(const char *name);
  bool assignTovanVar(const char *name, s_object *value);
  // The function object called with the data frame (or list) as its one
  // argument; null when either is null or the engine fails.
  s_object *callFn(s_object *fn, s_object *frame);

  // One-block inputs and partial outputs.
  void getOneBlockVarName(int i, char *name, size_t size) const;
  void getPartialOutputVarName(int j, char *name, size_t size) const;
  s_object *getOneBlockData(int i);
  void saveOneBlockData(int i);
  void deleteOneBlockVar(int i);
  void savePartialOutput(int j, s_object *frame, long written, long total);
  void writePartialOutput(int j);
  void deletePartialOutputVar(int j);
  int hasPendingWrites(int j);
  int anyPendingWrites();

  // Description vectors of input i's columns, one element per column of
  // its buffer, named by the (mangled) column names.
  s_object *getInputRolesVector(int i);
  s_object *getInputStringWidthsVector(int i);
  s_object *getInputMinVector(int i) { return getInputSummaryVector(i, 0); }
  s_object *getInputMaxVector(int i) { return getInputSummaryVector(i, 1); }
  s_object *getInputMeanVector(int i) { return getInputSummaryVector(i, 2); }
  s_object *getInputStdevVector(int i) { return getInputSummaryVector(i, 3); }
  s_object *getInputCountMissingVector(int i) { return getInputSummaryVector(i, 4); }
  s_object *getInputLevelCountsList(int i);
  // The stored counts of the levels of factor column c of input i, named by
  // the level names.
  s_object *getInputLevelCountsLevelVector(int i, int c);
  // v named by the mangled column names of input i's buffer; null for a null v.
  s_object *addColumnsAsNames(int i, s_object *v);
  // v with the names attribute `names` (v unchanged for null names); null
  // for a null v or when the engine refuses the names.
  s_object *addStringVectorAsNames(s_object *v, s_object *names);
  // Chooses and sets the byte width of string column c of output j's buffer
  // from the output's string widths, else the longest text of `column` (a
  // character vector, or null), else input 0's column of that name.
  void setOutputBufStringBytes(int j, int c, s_object *column);
  void readOutputRolesAndStringBytes(s_object *result, int j);

  // The transform evaluated on another node's input rows into a Java array
  // (`array` a JNI array reference, `env` the JNIEnv); 1 on success.
  int tovyEvalToDoubles(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToLogicals(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToStrings(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToDateTimes(DQKProc *proc, void *array, void *env, int rows);
  const char *tovyReadAndEval(DQKProc *proc, int rows, s_object **value);
  // The workers of the four callbacks (run inside their temporary frame).
  int tovyEvalToDoublesAux(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToLogicalsAux(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToStringsAux(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToDateTimesAux(DQKProc *proc, void *array, void *env, int rows);

  // The data-frame exchange (inside a guarded evaluation).
  s_object *readDataframeFromInbuf(DQKBufReader *reader, long rows);
  // The parts of a data frame (columns, kinds, levels, names, rows) of
  // `rows` rows of the reader's chunk from row `first` on, appended to
  // column arrays that several chunks may fill.
  s_object *frameFromParts(DQKBuf *buf, const std::vector<s_object *> &cols, long rows);
  long writeDataframeToOutbuf(s_object *value, int j, long capacity);
  // A data frame of `rows` rows shaped like input i's buffer, every value
  // missing; fillDataFrame copies `rows` rows of input i's current chunk
  // into it from row `first` on.
  s_object *createDataFrame(int i, long rows);
  void fillDataFrame(s_object *frame, int i, long first, long rows);
  // The column name as S sees it, in engine storage.
  char *getMangledColumnName(const char *name) const;
  const char *mangledName(const char *name, char *area, long size) const;
  bool equalMangledColumnNames(const char *a, const char *b) const;

private:
  bool inputIndexOk(long i, const char *what);
  bool columnIndexOk(DQKBuf *buf, long j, const char *what);
  int tovyEval(int kind, DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalAux(int kind, DQKProc *proc, void *array, void *env, int rows);
  s_object *columnNamesVector(DQKBuf *buf);
  s_object *getInputSummaryVector(int i, int which);

  char *transform = nullptr;
  int transformIsName = 0;
  int complexTransform = 0;
  int flexibleTransform = 0;
  char *tempVariableName = nullptr;
  char *tempFnVarName = nullptr;
  char *tempVarName = nullptr;
  int testMode = 0;
  int tempValueSaved = 0;
  int openedEvaluation = 0;
  int dynamicOutputs = 0;
  int defaultStringBytes = 33;
  std::vector<DQKProcTovanInputInfo *> inputInfo;
  std::vector<DQKProcTovanOutputInfo *> outputInfo;
  int levelCountInput = 0;
  int levelCountColumn = 0;
  int doneAfterPendingWrites = 0;
  int useOutputColumnMap = 0;
  std::vector<int64_t> outputColumnMap;
  long maxDynamicBufBytes = -1;
  int mangleColumnNames = 0;
  long varFrameNum = 0;
};

DQK_FACTORY(DQKProcTovanTransform);
