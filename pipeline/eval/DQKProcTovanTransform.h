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
  void setOutputColumnStringBytes(int i, int j, int n);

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

  // Description vectors of an input's columns.
  s_object *getInputRolesVector(int i);
  s_object *getInputStringWidthsVector(int i);
  s_object *getInputSummaryVector(int i, int which);
  s_object *getInputLevelCountsList(int i);
  void readOutputRolesAndStringBytes(s_object *result, int j);

  // The transform evaluated on another node's input rows into a Java array
  // (`array` a JNI array reference, `env` the JNIEnv); 1 on success.
  int tovyEvalToDoubles(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToLogicals(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToStrings(DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalToDateTimes(DQKProc *proc, void *array, void *env, int rows);
  const char *tovyReadAndEval(DQKProc *proc, int rows, s_object **value);

  // The data-frame exchange (inside a guarded evaluation).
  s_object *readDataframeFromInbuf(DQKBufReader *reader, long rows);
  // The parts of a data frame (columns, kinds, levels, names, rows) of
  // `rows` rows of the reader's chunk from row `first` on, appended to
  // column arrays that several chunks may fill.
  s_object *frameFromParts(DQKBuf *buf, const std::vector<s_object *> &cols, long rows);
  long writeDataframeToOutbuf(s_object *value, int j, long capacity);
  const char *mangledName(const char *name, char *area, long size) const;
  bool equalMangledColumnNames(const char *a, const char *b) const;

private:
  bool inputIndexOk(long i, const char *what);
  bool columnIndexOk(DQKBuf *buf, long j, const char *what);
  int chooseStringBytes(int j, int c, long longest);
  int tovyEval(int kind, DQKProc *proc, void *array, void *env, int rows);
  int tovyEvalAux(int kind, DQKProc *proc, void *array, void *env, int rows);
  s_object *columnNamesVector(DQKBuf *buf);
  s_object *namedByColumns(int i, s_object *v);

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
