// DQKProcAssocRules: mines association rules from the transactions of its
// input and writes one row per rule, through an apriori item-set library
// that S code has loaded into the engine (its 21 functions are found by
// name).  Rows become transactions in one of four formats; in the
// item-extraction mode the node writes the items it reads instead.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DQKProc.h"

class DQK_API DQKProcAssocRulesStringBuf {
public:
  DQKProcAssocRulesStringBuf() = default;
  DQKProcAssocRulesStringBuf(const DQKProcAssocRulesStringBuf &other);
  DQKProcAssocRulesStringBuf &operator=(const DQKProcAssocRulesStringBuf &other);
  virtual ~DQKProcAssocRulesStringBuf();
  void clear();
  void append(const char *t);
  const char *getCharPtr() const { return text ? text : ""; }

  double number = 0;
  char *text = nullptr;
  int64_t capacity = 0;
};

class DQK_API DQKProcAssocRules : public DQKProc {
public:
  enum read_state_enum { TRANSACTION_START = 0, TRANSACTION_END = 1, ITEM = 2, NOTHING = 3 };
  // Index caps for the column lists.
  static const int kMaxColumns = 100000;

  DQKProcAssocRules();
  ~DQKProcAssocRules() override;
  void init() override;
  void setProperty(DQKPropertyInfo *info) override;
  void getProperty(DQKPropertyInfo *info) override;
  void execute() override;

  void clearColumns();
  void addIdColumn(int i);
  void addItemColumn(int i);
  void clearInitItems();
  void addInitItem(const char *name);
  void scanChunkStart(long rows);
  void scanChunkEOF();
  bool readNextItem(read_state_enum *state, const char **item);
  void scanItems(int toTree);
  int64_t getMinSupportCount() const { return minSupportCount; }

private:
  void executeExtractItems(long rows);
  void writeRule(DQKBufWriter *w, long row, int k, const char **items, double support, double m1, double m2,
                 int64_t c1, int64_t c2, int64_t c3);
  const char *itemOf(long row, long column, bool &yields);
  long ruleColumns() const;
  bool outputHasColumns(long needed);

  void *itemSet = nullptr;
  void *itemTree = nullptr;
  int64_t transactionCount = 0;
  int64_t maxTransactionSize = 0;
  int phase = 0;
  int scanCount = 0;
  double minSupport = 0.1;
  double minConfidence = 0.8;
  int recodeMode = 2;
  int64_t minSupportCount = 0;
  int maxRuleItems = 5;
  int maxRuleSize = 5;
  char *itemFlags = nullptr;
  int minRuleItems = 1;
  int istInitCode = 0;
  double istInitValue = 0.1;
  int rulesWritten = -1;
  int itemCount = 0;
  int ruleSupportBoth = 1;
  int debug = 0;
  int inputFormat = 0;
  std::vector<int64_t> idColumns;
  std::vector<int64_t> itemColumns;
  int useInitItems = 0;
  std::vector<std::string> initItems;   // the items given beforehand, for a later run
  bool itemSetUsed = false;             // a run has counted into itemSet
  int extractItems = 0;
  int readerState = 3;
  int64_t chunkRows = 0;
  int chunkRow = 0;
  int itemColumnPos = 0;
  bool openingRow = false;   // transaction id format: the current row opened the transaction
  DQKProcAssocRulesStringBuf textBuf;
  std::vector<DQKProcAssocRulesStringBuf> idValues;
  int outputRuleStrings = 1, outputRuleItems = 0, outputRuleSizes = 0, outputMeasures = 1, outputCounts = 0;
};

DQK_FACTORY(DQKProcAssocRules);
