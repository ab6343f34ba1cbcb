// DQKProcAssocRules: the transaction reader over the four input formats,
// the item-extraction mode, the mining phases (read the items, scan the
// transactions once per tree level, write the rules) and the table of
// the apriori library's functions, found by name in the engine process.
#include "DQKProcAssocRules.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/connections/newio.h"
#include "core/interface/loader.h"
#include "DQKPipeline.h"
#include "core/memory/object.h"

namespace {

// The library's functions, resolved once per process.
struct AprioriLib {
  // The members are filled by position from kNames, so a function added here needs its name at the
  // same place there, and the count of 21 raised wherever it is written out. The size assertion
  // catches a missing member, but not two members in the wrong order.
  void *(*is_create)();
  void (*ist_delete)(void *);
  void (*is_delete)(void *);
  long (*is_cnt)(void *);
  void (*read_transaction_start)(void *);
  void (*add_item_to_hash)(void *, const char *, int);
  int (*read_transaction_add_item)(void *, const char *, int);
  int (*read_transaction_end)(void *);
  void (*add_transaction_to_tree)(void *, void *);
  int (*is_recode)(void *, int, int);
  char (*is_getapp)(void *, int);
  void *(*ist_create)(int, int, int, const char *, double);
  void (*ist_setcnt)(void *, int, long);
  long (*is_getfrq)(void *, int);
  void (*ist_settac)(void *, long);
  int (*ist_check)(void *);
  long (*ist_height)(void *);
  int (*ist_addlvl)(void *);
  void (*ist_init)(void *, int, int, double);
  int (*extract_rule)(void *, void *, long *, double *, double *, double *, long *, long *, long *);
  const char *(*extract_rule_item)(void *, int);
};
AprioriLib lib;
bool libResolved = false;

const char *const kNames[21] = {"apriori_is_create", "apriori_ist_delete", "apriori_is_delete", "apriori_is_cnt",
                                "apriori_read_transaction_start", "apriori_add_item_to_hash",
                                "apriori_read_transaction_add_item", "apriori_read_transaction_end",
                                "apriori_add_transaction_to_tree", "apriori_is_recode", "apriori_is_getapp",
                                "apriori_ist_create", "apriori_ist_setcnt", "apriori_is_getfrq",
                                "apriori_ist_settac", "apriori_ist_check", "apriori_ist_height",
                                "apriori_ist_addlvl", "apriori_ist_init", "apriori_extract_rule",
                                "apriori_extract_rule_item"};

// The slots are filled only after all 21 names are found, so a failed lookup leaves the table
// untouched and libResolved false, and the next call tries again. Callers test the result, or
// libResolved, before using any entry of the table.
bool resolveLib() {
  if (libResolved)
    return true;
  void *found[21];
  for (int i = 0; i < 21; i++) {
    found[i] = get_entry(kNames[i], S_evaluator);
    if (!found[i])
      return false;
  }
  void **slots = reinterpret_cast<void **>(&lib);   // the table's members are in the names' order
  static_assert(sizeof(AprioriLib) == 21 * sizeof(void *), "one slot per function");
  for (int i = 0; i < 21; i++)
    slots[i] = found[i];
  // A library that can be stopped inside a long count is told the
  // pipeline's stop check: an interrupt then ends one transaction's count
  // of C(n, h) sets instead of waiting for all of them.
  if (void *set = get_entry("apriori_set_stop_check", S_evaluator))
    reinterpret_cast<void (*)(int (*)(void))>(set)([]() -> int { return DQKPipeline::stopRequested() ? 1 : 0; });
  libResolved = true;
  return true;
}

const char *const kFormats[] = {"item.list", "column.value", "column.flag", "transaction.id"};

// The smallest count c of N transactions whose support c / N reaches the
// minimum support, computed as the support of a rule is: N times the
// minimum support is not exact in binary (100 * 0.07 is a little above 7),
// and its ceiling would refuse sets whose support equals the minimum.
int64_t leastSupportCount(int64_t n, double minSupport) {
  // Written as a negated comparison so that a NaN also gives 0.
  if (!(minSupport > 0))
    return 0;
  if (minSupport > 1)
    return n + 1;                                // no set reaches it
  // The ceiling is only a first guess; the two loops then correct it with the division a rule's
  // support uses. For 100 transactions and 0.07 the product is a little above 7 and its ceiling is
  // 8; since 7 / 100 reaches 0.07 and 6 / 100 does not, the result is 7.
  int64_t c = (int64_t)std::ceil((double)n * minSupport);
  while (c > 0 && (double)(c - 1) / (double)n >= minSupport)
    c--;
  // Bounded by n, so the result is at most n + 1, a count that no set can have.
  while (c <= n && (double)c / (double)n < minSupport)
    c++;
  return c;
}

// The smallest item frequency f with f / minSupportCount reaching the
// minimum confidence, in the arithmetic of a rule's confidence (items
// rarer than that give no rule).
int leastItemFrequency(int64_t minSupportCount, double minConfidence) {
  if (minSupportCount <= 0 || !(minConfidence > 0))
    return 0;
  // With a support count of 7 and a confidence of 0.8, the product 5.6 gives 6; 5 / 7 is below 0.8
  // and 6 / 7 above it, so 6 stays.
  double d = (double)minSupportCount;
  // The result is capped at INT_MAX before the conversion, because the library takes the frequency
  // as an int.
  if (minConfidence > 1)
    return (int)std::min(std::ceil(d * minConfidence), (double)INT_MAX);
  int64_t f = (int64_t)std::ceil(d * minConfidence);
  while (f > 0 && (double)(f - 1) / d >= minConfidence)
    f--;
  // This ends at f equal to d at the latest, where the quotient is 1 and the confidence is here at
  // most 1.
  while ((double)f / d < minConfidence)
    f++;
  return (int)std::min<int64_t>(f, INT_MAX);
}

}  // namespace

// ---- The growing text buffer -------------------------------------------------

DQKProcAssocRulesStringBuf::DQKProcAssocRulesStringBuf(const DQKProcAssocRulesStringBuf &other)
    : number(other.number) {
  // The text is copied into a buffer of this object's own: the destructor deletes it, so two
  // objects sharing one pointer would free it twice.
  append(other.text);
}

DQKProcAssocRulesStringBuf &DQKProcAssocRulesStringBuf::operator=(const DQKProcAssocRulesStringBuf &other) {
  // Without this test, assigning an object to itself would clear the text before it is copied.
  if (this != &other) {
    number = other.number;
    clear();
    append(other.text);
  }
  return *this;
}

DQKProcAssocRulesStringBuf::~DQKProcAssocRulesStringBuf() { delete[] text; }

// Empties the text but keeps the allocation for the next append, so a pointer handed out earlier
// sees its content change.
void DQKProcAssocRulesStringBuf::clear() {
  if (text)
    text[0] = 0;
}

// Null or empty text changes nothing, and does not allocate a buffer either. The argument must not
// point into this object's own text, because growing deletes the old buffer before the new text is
// added.
void DQKProcAssocRulesStringBuf::append(const char *t) {
  if (!t || !*t)
    return;
  int64_t len = text ? (int64_t)std::strlen(text) : 0;
  int64_t need = len + (int64_t)std::strlen(t);
  // Capacity counts characters without the ending zero. Appending 5 characters to a new object
  // allocates 47 bytes and sets the capacity to 37, so the buffer grows again only when the text
  // would pass 37 characters.
  if (!text || capacity + 1 < need + 1) {
    char *bigger = new char[need + 42];
    if (text)
      std::memcpy(bigger, text, len + 1);
    else
      bigger[0] = 0;
    delete[] text;
    text = bigger;
    capacity = need + 32;
  }
  std::strcat(text, t);
}

// ---- The node ----------------------------------------------------------------

DQKProcAssocRules::DQKProcAssocRules() = default;

DQKProcAssocRules::~DQKProcAssocRules() {
  // Without the resolved table there can be no set or tree, as both are created only through it.
  if (libResolved) {
    if (itemSet)
      lib.is_delete(itemSet);
    if (itemTree)
      lib.ist_delete(itemTree);
  }
  delete[] itemFlags;
}

void DQKProcAssocRules::clearColumns() {
  idColumns.clear();
  itemColumns.clear();
}

// Columns are zero-based positions and add up until clearColumns. Only their number is limited
// here; a position outside the input buffer is passed over when rows are read.
void DQKProcAssocRules::addIdColumn(int i) {
  if ((long)idColumns.size() >= kMaxColumns) {
    setError("too many ID columns");
    return;
  }
  idColumns.push_back(i);
}

void DQKProcAssocRules::addItemColumn(int i) {
  if ((long)itemColumns.size() >= kMaxColumns) {
    setError("too many item columns");
    return;
  }
  itemColumns.push_back(i);
}

// Starts an empty item set for addInitItem and forgets the names given before. The set is opened
// with read_transaction_start before items are added, the same order in which init rebuilds it.
void DQKProcAssocRules::clearInitItems() {
  if (!resolveLib())
    return;
  if (itemSet)
    lib.is_delete(itemSet);
  itemSet = lib.is_create();
  if (itemSet)
    lib.read_transaction_start(itemSet);
  initItems.clear();
  itemSetUsed = false;
}

// The name goes both into the library's set and into initItems, from which init can build the set
// again after a run has used it up.
void DQKProcAssocRules::addInitItem(const char *name) {
  if (resolveLib() && itemSet) {
    lib.add_item_to_hash(itemSet, name, 1);
    if (name)
      initItems.push_back(name);
  }
}

// Brings all the state of a run back to its start, so the node can be run again with the same
// settings. The given items outlive it, since they are set before init is called.
void DQKProcAssocRules::init() {
  DQKProc::init();
  checkBufs(1, 1);
  if (hasError())
    return;
  if (libResolved && itemTree)
    lib.ist_delete(itemTree);
  itemTree = nullptr;
  delete[] itemFlags;
  itemFlags = nullptr;
  transactionCount = maxTransactionSize = 0;
  phase = scanCount = 0;
  recodeMode = 2;
  minSupportCount = 0;
  istInitCode = 0;
  istInitValue = 0.1;
  // -1 means that ist_init has not been called for this run's tree; the writing phase calls it
  // then and sets 0.
  rulesWritten = -1;
  // A copy for this run, lowered later to the size of the longest transaction, so that the setting
  // itself keeps its value and the number of output columns stays the same.
  maxRuleSize = maxRuleItems;
  itemCount = 0;
  // Reader states: 0 is between transactions, 2 inside one, 1 has a last end still to report, 3 is
  // finished. Mining starts at 3 because scanChunkStart opens each chunk; extraction does not call
  // that and starts at 0.
  readerState = extractItems ? 0 : 3;
  chunkRow = itemColumnPos = 0;
  openingRow = false;
  if (!resolveLib()) {
    setError("unable to access apriori library functions");
    return;
  }
  if (itemColumns.empty()) {
    setError("at least one item column must be specified");
    return;
  }
  if (inputFormat == 3 && idColumns.empty()) {
    setError("at least one ID column must be specified for input format: transaction.id");
    return;
  }
  // NA or an infinite threshold would leave every count below or above it
  // by accident of the arithmetic: no rules, or every rule
  if (!std::isfinite(minSupport)) {
    setError("min.support must be a finite number");
    return;
  }
  if (!std::isfinite(minConfidence)) {
    setError("min.confidence must be a finite number");
    return;
  }
  // One slot for each ID column, under the same index as in idColumns.
  idValues.assign(idColumns.size(), DQKProcAssocRulesStringBuf());
  // Extraction writes items straight to the output and needs neither the item set nor a second
  // pass over the input.
  if (!extractItems) {
    if (!useInitItems) {
      // The new set does not hold the given items. As it is marked as used below, a later run that
      // wants those items rebuilds the set from initItems.
      if (itemSet)
        lib.is_delete(itemSet);
      itemSet = lib.is_create();
    } else if (itemSet && itemSetUsed) {
      // an earlier run counted and recoded the given items: a new run
      // starts from them afresh, not from the earlier run's counts
      lib.is_delete(itemSet);
      itemSet = lib.is_create();
      if (itemSet) {
        lib.read_transaction_start(itemSet);
        for (const std::string &name : initItems)
          lib.add_item_to_hash(itemSet, name.c_str(), 1);
      }
    }
    if (!itemSet)
      setError("can't create item set");
    else
      itemSetUsed = true;
    // mining rules scans the transactions once for the items and once a level
    if (!hasError())
      requireMultiPassInput(0);
  }
}

// The item a cell gives in the node's format; `yields` false when none.
const char *DQKProcAssocRules::itemOf(long row, long column, bool &yields) {
  DQKBufReader *r = getInputBufReader(0);
  DQKBuf *buf = r->getBuf();
  yields = false;
  // A column outside the buffer gives no item, so the row is read as if that cell were empty.
  if (column < 0 || column >= buf->getNumColumns())
    return nullptr;
  // In this format the item is the column's name and the cell only says whether it is present: a
  // number other than zero and NA, or text that is not NA, empty or exactly "0". The text "0.0"
  // therefore counts as present.
  if (inputFormat == 2) {
    if (buf->getColumnType(column) == DQKBuf::DOUBLE) {
      double x = r->getDouble(row, column);
      yields = !DQKObj::isDoubleNA(x) && x != 0;
    } else {
      const char *s = r->getString(row, column);
      yields = !DQKObj::isStringNA(s) && *s && std::strcmp(s, "0");
    }
    return yields ? buf->getColumnName(column) : nullptr;
  }
  const char *s = r->getString(row, column);
  if (DQKObj::isStringNA(s) || !*s)
    return nullptr;
  yields = true;
  if (inputFormat == 1) {
    // A value "apple" in the column "fruit" becomes "fruit=apple". The text lives in the shared
    // textBuf and is overwritten by the next item, so callers must use it before they read on.
    textBuf.clear();
    textBuf.append(buf->getColumnName(column));
    textBuf.append("=");
    textBuf.append(s);
    return textBuf.getCharPtr();
  }
  return s;
}

bool DQKProcAssocRules::readNextItem(read_state_enum *state, const char **item) {
  *state = NOTHING;
  *item = nullptr;
  // Each call gives one event, and the reader's position is kept in the members between calls. A
  // row with the cells a, NA and b gives a start, the item a, the item b and an end, in four
  // calls. False means that the chunk has nothing more to give, not that a transaction has ended.
  DQKBufReader *r = getInputBufReader(0);
  if (inputFormat >= 0 && inputFormat <= 2) {
    // In these formats every row is a transaction of its own; a row without items still gives a
    // start and an end and so counts in the number of transactions.
    if (readerState == 0) {
      if (chunkRow < chunkRows) {
        *state = TRANSACTION_START;
        readerState = 2;
        itemColumnPos = 0;
        return true;
      }
      readerState = 3;
      return false;
    }
    if (readerState == 2) {
      // The column position moves on before the cell is looked at, so the next call continues with
      // the following column.
      while (itemColumnPos < (int)itemColumns.size()) {
        bool yields;
        const char *it = itemOf(chunkRow, (long)itemColumns[itemColumnPos++], yields);
        if (yields) {
          *state = ITEM;
          *item = it;
          return true;
        }
      }
      *state = TRANSACTION_END;
      readerState = 0;
      // The row counts as read only once its end is reported. Extraction relies on this when it
      // releases chunkRow rows.
      chunkRow++;
      return true;
    }
    return false;
  }
  // An unknown format name is stored as 4 and ends up here: no transaction is read.
  if (inputFormat != 3)
    return false;
  DQKBuf *buf = r->getBuf();
  if (readerState == 0) {
    if (chunkRow >= chunkRows)
      return false;
    // The ID of the opening row is kept by copy, because the transaction may go on in a later
    // chunk, when this row has already been released.
    for (size_t k = 0; k < idColumns.size(); k++) {
      long c = (long)idColumns[k];
      idValues[k].clear();
      idValues[k].number = 0;
      if (c < 0 || c >= buf->getNumColumns())
        continue;
      if (buf->getColumnType(c) == DQKBuf::DOUBLE)
        idValues[k].number = r->getDouble(chunkRow, c);
      else
        idValues[k].append(r->getString(chunkRow, c));
    }
    *state = TRANSACTION_START;
    readerState = 2;
    itemColumnPos = 0;
    openingRow = true;
    return true;
  }
  // A transaction is a run of neighbouring rows with equal IDs, so the input has to be grouped by
  // ID: the IDs 1, 1, 2, 1 give three transactions, not two.
  if (readerState == 2) {
    while (chunkRow < chunkRows) {
      // the row that opened the transaction belongs to it, also when its
      // ID equals nothing (a NaN): compared with itself it would open the
      // next transaction again and again without being read
      if (itemColumnPos == 0 && !openingRow) {
        for (size_t k = 0; k < idColumns.size(); k++) {
          long c = (long)idColumns[k];
          if (c < 0 || c >= buf->getNumColumns())
            continue;
          bool same;
          if (buf->getColumnType(c) == DQKBuf::DOUBLE) {
            double x = r->getDouble(chunkRow, c);
            same = x == idValues[k].number;   // a NaN is never equal
          } else {
            const char *s = r->getString(chunkRow, c);
            // A null string compares as empty, which matches how it was stored: appending null
            // leaves the kept text empty.
            same = !std::strcmp(s ? s : "", idValues[k].getCharPtr());
          }
          if (!same) {
            *state = TRANSACTION_END;
            // The row with the other ID is not passed over: chunkRow stays on it, and the next
            // call opens a transaction there.
            readerState = 0;
            return true;
          }
        }
      }
      while (itemColumnPos < (int)itemColumns.size()) {
        bool yields;
        const char *it = itemOf(chunkRow, (long)itemColumns[itemColumnPos++], yields);
        if (yields) {
          *state = ITEM;
          *item = it;
          return true;
        }
      }
      chunkRow++;
      itemColumnPos = 0;
      openingRow = false;
    }
    // The chunk ended inside a transaction. The state stays 2, so that the first row of the next
    // chunk is compared with the kept ID and may continue it.
    return false;
  }
  // Reached only after scanChunkEOF: no further row can show that the last transaction is over, so
  // its end is reported here.
  if (readerState == 1) {
    *state = TRANSACTION_END;
    readerState = 0;
    return true;
  }
  return false;
}

// Points the reader at the first row of a new chunk. With IDs, a transaction left open by the
// previous chunk stays open; in the other formats none can be, as each row closes its own.
void DQKProcAssocRules::scanChunkStart(long rows) {
  if (inputFormat >= 0 && inputFormat <= 2)
    readerState = 0;
  else if (inputFormat == 3)
    readerState = readerState == 2 ? 2 : 0;
  else
    return;
  chunkRows = rows;
  chunkRow = itemColumnPos = 0;
}

// Called after the last chunk, and followed by one more scanItems that delivers the pending end of
// the last ID group. In the other formats that scan finds nothing.
void DQKProcAssocRules::scanChunkEOF() {
  if (inputFormat >= 0 && inputFormat <= 2) {
    readerState = 3;
  } else if (inputFormat == 3) {
    readerState = readerState == 2 ? 1 : 3;
    chunkRows = chunkRow = itemColumnPos = 0;
  }
}

// Feeds the events of the current chunk to the library. With toTree 0 it counts transactions and
// collects items, otherwise it counts each finished transaction into the tree. On a failure it
// sets the node's error and returns, so callers test hasError afterwards.
void DQKProcAssocRules::scanItems(int toTree) {
  read_state_enum state;
  const char *item;
  while (readNextItem(&state, &item)) {
    switch (state) {
    case TRANSACTION_START:
      // Only the first pass counts transactions; the later passes see the same ones again and
      // would multiply N.
      if (!toTree)
        transactionCount++;
      lib.read_transaction_start(itemSet);
      break;
    case ITEM:
      if (!lib.read_transaction_add_item(itemSet, item, useInitItems ? 0 : 1)) {
        setError("out of memory reading items");
        return;
      }
      break;
    case TRANSACTION_END: {
      int64_t size = lib.read_transaction_end(itemSet);
      if (size > maxTransactionSize)
        maxTransactionSize = size;
      if (toTree) {
        lib.add_transaction_to_tree(itemSet, itemTree);
        if (lib.ist_check(itemTree) == -2) {   // the count was stopped part way: this level's counts are short
          setError("interrupted while counting item sets: init the node to mine again");
          return;
        }
        if (maxTransactionSize < maxRuleSize)
          maxRuleSize = (int)maxTransactionSize;
      }
      break;
    }
    default:
      setError("unknown read state");
      return;
    }
  }
}

void DQKProcAssocRules::executeExtractItems(long rows) {
  // Writes one output row per item: its text and the number of its transaction, starting at 1. The
  // rows a b and c give (a, 1), (b, 1), (c, 2).
  chunkRows = rows;
  // Rows read to their end were released by the last call, so row 0 is the first one unfinished.
  // The reader state and column position are deliberately kept: if the output filled up inside a
  // row, reading resumes at its next item column.
  chunkRow = 0;
  // The reader finishes at the end of every chunk in the one-row formats and has to be opened
  // again for this one.
  if (readerState == 3)
    readerState = 0;
  DQKBufWriter *w = getOutputBufWriter(0);
  DQKBufReader *r = getInputBufReader(0);
  long free = w->getRowsReady();
  if (free < 0) {
    w->setRequestRows(getOutputNumRows());
    return;
  }
  if (!outputHasColumns(2))
    return;
  long written = 0;
  read_state_enum state;
  const char *item;
  while (written < free && readNextItem(&state, &item)) {
    if (state == TRANSACTION_START) {
      transactionCount++;
    } else if (state == ITEM) {
      w->setConvertString(written, 0, item);
      w->setConvertDouble(written, 1, (double)transactionCount);
      written++;
    } else if (state != TRANSACTION_END) {
      setError("unknown read state");
      return;
    }
  }
  w->releaseRows(written);
  incrementRowsDone(written);
  w->setRequestRows(getOutputNumRows());
  // Only the rows read to their end are released; a row cut short by a full output stays for the
  // next call.
  r->releaseRows(chunkRow);
  incrementRowsDone(rows);
  r->setRequestRows(getNumRows());
  if (r->getEOF() && r->getRowsReady() == 0) {
    setDone(1);
    w->setEOF();
  }
}

// The columns of a rule row: one per group the output flags ask for.
long DQKProcAssocRules::ruleColumns() const {
  // Must agree with the cells writeRule writes, as it is what the output buffer is checked
  // against. With all groups on and max.rule.items at 5 this is 1 + 5 + 3 + 3 + 5 = 17.
  long n = 0;
  if (outputRuleStrings)
    n += 1;
  if (outputRuleItems && maxRuleItems > 0)
    n += maxRuleItems;
  if (outputRuleSizes)
    n += 3;
  if (outputMeasures)
    n += 3;
  if (outputCounts)
    n += 5;
  return n;
}

// Rows are written cell by cell into the output buffer's columns: a buffer
// with fewer columns than a row has is an error, not a write past its end.
bool DQKProcAssocRules::outputHasColumns(long needed) {
  long have = getOutputBufWriter(0)->getBuf()->getNumColumns();
  if (have >= needed)
    return true;
  char msg[200];
  std::snprintf(msg, sizeof msg, "output buffer has %ld columns (%ld needed)", have, needed);
  setError(msg);
  return false;
}

void DQKProcAssocRules::writeRule(DQKBufWriter *w, long row, int k, const char **items, double support, double m1,
                                  double m2, int64_t c1, int64_t c2, int64_t c3) {
  // Cells are written left to right through a running column, so switching a group off moves the
  // later groups to the left.
  long col = 0;
  if (outputRuleStrings) {
    textBuf.clear();
    // The first item is the rule's head and the rest its body: c, a, b becomes "c <- a b", and a
    // rule of one item ends in the arrow.
    textBuf.append(items[0]);
    textBuf.append(" <-");
    for (int j = 1; j < k; j++) {
      textBuf.append(" ");
      textBuf.append(items[j]);
    }
    w->setConvertString(row, col++, textBuf.getCharPtr());
  }
  if (outputRuleItems && maxRuleItems > 0) {
    // The number of cells is fixed by the setting, not by the rule: with max.rule.items at 5, a
    // rule of three items gives three names and two empty strings.
    for (int j = 0; j < maxRuleItems; j++) {
      if (j < maxRuleSize && j < k)
        w->setConvertString(row, col++, items[j]);
      else
        w->setString(row, col++, "");
    }
  }
  if (outputRuleSizes) {
    // Sizes of the head, the body and the whole rule: 1, 2 and 3 for a rule of three items.
    w->setConvertDouble(row, col++, 1);
    w->setConvertDouble(row, col++, k - 1);
    w->setConvertDouble(row, col++, k);
  }
  if (outputMeasures) {
    w->setConvertDouble(row, col++, support);
    w->setConvertDouble(row, col++, m1);
    w->setConvertDouble(row, col++, m2);
  }
  if (outputCounts) {
    // The second count is written before the first; this order is part of the output's layout.
    w->setConvertDouble(row, col++, (double)c2);
    w->setConvertDouble(row, col++, (double)c1);
    w->setConvertDouble(row, col++, (double)c3);
    w->setConvertDouble(row, col++, (double)transactionCount);
    w->setConvertDouble(row, col++, (double)itemCount);
  }
}

void DQKProcAssocRules::execute() {
  // Each call handles at most one chunk or one output buffer of rules and then returns. The phase
  // and the counters in the members carry the run from call to call.
  long rows = executeRequestRows();
  if (rows < 0)
    return;
  DQKBufReader *r = getInputBufReader(0);
  DQKBufWriter *w = getOutputBufWriter(0);
  if (debug)
    S_newio_printf("DQKProcAssocRules chunk pos=%ld, rows=%ld, cols=%d, phase=%ld, scan=%ld\n",
                   (long)r->getChunkPosition(), rows, (int)r->getBuf()->getNumColumns(), (long)phase,
                   (long)scanCount);
  if (extractItems) {
    executeExtractItems(rows);
    return;
  }
  switch (phase) {
  case 0: {
    if (debug)
      S_newio_printf("phase==phase_read_items\n");
    scanChunkStart(rows);
    scanItems(0);
    if (hasError())
      return;
    if (debug) {
      S_newio_printf("max transaction size=%ld\n", (long)maxTransactionSize);
      S_newio_printf("num items=%ld\n", lib.is_cnt(itemSet));
    }
    r->releaseRows(rows);
    incrementRowsDone(rows);
    r->setRequestRows(getNumRows());
    // More input is to come, so the phase stays and the next call reads the next chunk.
    if (!r->getEOF() || r->getRowsReady() > 0)
      return;
    // With IDs the last transaction is still open at this point; it has to be closed before its
    // size can count in maxTransactionSize, which limits the rule size below.
    scanChunkEOF();
    scanItems(0);
    if (hasError())
      return;
    if (debug)
      S_newio_printf("DQKProcAssocRules end of scan.  read %ld transactions\n", (long)transactionCount);
    // An empty input ends the run without rules, and without a division by N = 0 in the support
    // count.
    if (transactionCount == 0) {
      setDone(1);
      w->setEOF();
      return;
    }
    // The item frequency is derived from the support count, so this has to come first. For 100
    // transactions, a support of 0.07 and a confidence of 0.8, the two are 7 and 6.
    minSupportCount = leastSupportCount(transactionCount, minSupport);
    int minFreq = leastItemFrequency(minSupportCount, minConfidence);
    itemCount = 0;
    if (lib.is_cnt(itemSet) > 0)
      itemCount = lib.is_recode(itemSet, minFreq, recodeMode);
    if (debug)
      S_newio_printf("final %ld items\n", (long)itemCount);
    if (itemCount < 0) {
      setError("error allocating identifier map");
      return;
    }
    if (itemCount == 0) {
      setDone(1);
      w->setEOF();
      return;
    }
    // Allocated without throwing, so that a failure becomes an error of the node.
    itemFlags = new (std::nothrow) char[itemCount];
    if (!itemFlags) {
      setError("can't allocate apps vector");
      return;
    }
    // The flags are indexed by the item numbers left after is_recode, so they can be read only
    // now.
    for (int i = itemCount - 1; i >= 0; i--)
      itemFlags[i] = lib.is_getapp(itemSet, i);
    itemTree = lib.ist_create(ruleSupportBoth, itemCount, (int)std::min<int64_t>(minSupportCount, INT_MAX), itemFlags,
                              minConfidence);
    if (!itemTree) {
      setError("can't allocate m_istree");
      return;
    }
    // The counts of single items are known from the first pass and are copied into the tree, so
    // the scans of phase 1 begin with the level added there.
    for (int i = itemCount - 1; i >= 0; i--)
      lib.ist_setcnt(itemTree, i, lib.is_getfrq(itemSet, i));
    lib.ist_settac(itemTree, (long)transactionCount);
    // No set can hold more items than the longest transaction: a limit of 5 with at most 3 items
    // per transaction becomes 3, which saves useless scans.
    if (maxTransactionSize < maxRuleSize)
      maxRuleSize = (int)maxTransactionSize;
    phase = 1;
    if (!rewindInput(0))
      return;
    r->setRequestRows(getNumRows());
    return;
  }
  case 1: {
    if (debug)
      S_newio_printf("phase==phase_scan_transactions\n");
    // Position 0 marks the start of a pass. A level is added only there, so that all chunks of a
    // pass count into the same level.
    if (r->getChunkPosition() == 0) {
      if (lib.ist_height(itemTree) >= maxRuleSize) {
        phase = 2;
        return;
      }
      int added = lib.ist_addlvl(itemTree);
      if (added < 0) {
        setError("can't allocate new rule tree level");
        return;
      }
      // A positive result means that no further level was added, so the tree is complete and the
      // rules can be written without another scan.
      if (added > 0) {
        phase = 2;
        return;
      }
    }
    scanChunkStart(rows);
    scanItems(1);
    if (hasError())
      return;
    r->releaseRows(rows);
    incrementRowsDone(rows);
    r->setRequestRows(getNumRows());
    if (!r->getEOF() || r->getRowsReady() > 0)
      return;
    // The last ID group is still open here too, and has to be counted into the tree before the
    // level is checked.
    scanChunkEOF();
    scanItems(1);
    if (hasError())
      return;
    if (lib.ist_check(itemTree) < 0) {
      setError("can't allocate new rule tree level");   // memory ran out while counting this level
      return;
    }
    scanCount++;
    // Both tests bound the number of passes: with a rule size of 3, mining stops after the third
    // scan at the latest, or sooner once the tree is 3 levels high.
    if (scanCount > maxRuleSize - 1 || lib.ist_height(itemTree) >= maxRuleSize) {
      phase = 2;
    } else if (rewindInput(0)) {
      r->setRequestRows(getNumRows());
    }
    return;
  }
  case 2: {
    if (debug)
      S_newio_printf("phase==phase_write_rules\n");
    long free = w->getRowsReady();
    if (free < 0) {
      w->setRequestRows(getOutputNumRows());
      return;
    }
    if (!outputHasColumns(ruleColumns()))
      return;
    // Done once per run; later calls go on taking rules from where the previous output buffer
    // became full.
    if (rulesWritten < 0) {
      lib.ist_init(itemTree, minRuleItems, istInitCode, istInitValue);
      rulesWritten = 0;
    }
    // At least one element, also when the rule size is 0. Rules longer than maxRuleSize are
    // skipped before their items are stored, so the indexes stay inside.
    std::vector<const char *> items(std::max(maxRuleSize, 1));
    long written = 0;
    int k = 0;
    while (written < free) {
      long supp = 0, c1 = 0, c2 = 0, c3 = 0;
      double m1 = 0, m2 = 0;
      k = lib.extract_rule(itemTree, itemSet, &supp, &m1, &m2, &istInitValue, &c1, &c2, &c3);
      if (k < 1)
        break;
      // Such a count would give a support above 1. Skipped rules take no output row, as written
      // does not move.
      if (supp > transactionCount)
        continue;
      if (k > maxRuleSize)
        continue;   // longer than max.rule.items asks for (a rule of one item when it is 0)
      for (int j = 0; j < k; j++)
        items[j] = lib.extract_rule_item(itemSet, j);
      // Only the body is sorted, by byte value, and the head stays first: milk with the body tea,
      // bread is written as "milk <- bread tea".
      if (k > 2)
        std::sort(items.begin() + 1, items.begin() + k,
                  [](const char *a, const char *b) { return std::strcmp(a, b) < 0; });
      // The same division as in leastSupportCount, so a set exactly at the minimum is written with
      // a support that reaches it.
      writeRule(w, written, k, items.data(), (double)supp / (double)transactionCount, m1, m2, c1, c2, c3);
      written++;
    }
    if (debug)
      S_newio_printf("generated %d rules\n", (int)written);
    rulesWritten += (int)written;
    w->releaseRows(written);
    incrementRowsDone(written);
    w->setRequestRows(getOutputNumRows());
    // Only a negative result ends the writing. When the loop stopped because the output was full,
    // k is still positive, and the next call continues in this phase.
    if (k < 0)
      phase = 3;
    return;
  }
  case 3:
    if (debug)
      S_newio_printf("phase==phase_done\n");
    // The end is declared in a call of its own, after the last rules have been released to the
    // output.
    setDone(1);
    w->setEOF();
    return;
  default:
    setError("bad phase value");
  }
}

// Stores settings and carries out the clear and add actions, which take effect at once and in the
// order given. Names not known here go to the base class.
void DQKProcAssocRules::setProperty(DQKPropertyInfo *info) {
  if (info->isPropName("debug"))
    debug = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("min.support"))
    minSupport = info->getPropAsDouble();
  else if (info->isPropName("min.confidence"))
    minConfidence = info->getPropAsDouble();
  else if (info->isPropName("max.rule.items")) {
    long n = info->getPropAsINT32();
    // Checked as a long before it is narrowed to int; a value out of range sets an error and
    // leaves the earlier setting. 0 is accepted.
    if (n < 0 || n > kMaxColumns)
      setError("max.rule.items out of range", n);
    else
      maxRuleItems = (int)n;
  } else if (info->isPropName("min.rule.items"))
    minRuleItems = (int)info->getPropAsINT32();
  else if (info->isPropName("rule.support.both"))
    ruleSupportBoth = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("clear.columns"))
    clearColumns();
  else if (info->isPropName("add.id.column"))
    addIdColumn((int)info->getPropAsINT32());
  else if (info->isPropName("add.item.column"))
    addItemColumn((int)info->getPropAsINT32());
  else if (info->isPropName("input.format")) {
    const char *t = info->getPropAsString();
    // 4 stands for a name not in kFormats, or for none at all; getProperty reports it as
    // "unknown".
    inputFormat = 4;
    for (int k = 0; t && k < 4; k++)
      if (!std::strcmp(t, kFormats[k]))
        inputFormat = k;
  } else if (info->isPropName("output.rule.strings"))
    outputRuleStrings = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("output.rule.items"))
    outputRuleItems = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("output.rule.sizes"))
    outputRuleSizes = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("output.measures"))
    outputMeasures = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("output.counts"))
    outputCounts = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("clear.init.items"))
    clearInitItems();
  else if (info->isPropName("add.init.item"))
    addInitItem(info->getPropAsString());
  else if (info->isPropName("use.init.items"))
    useInitItems = info->getPropAsLogical() ? 1 : 0;
  else if (info->isPropName("extract.items"))
    extractItems = info->getPropAsLogical() ? 1 : 0;
  else
    DQKProc::setProperty(info);
}

// The clear and add names are actions without a value to read, so asking for them falls through to
// the base class.
void DQKProcAssocRules::getProperty(DQKPropertyInfo *info) {
  if (info->isPropName("debug"))
    info->setPropAsLogical(debug);
  else if (info->isPropName("min.support"))
    info->setPropAsDouble(minSupport);
  else if (info->isPropName("min.confidence"))
    info->setPropAsDouble(minConfidence);
  else if (info->isPropName("max.rule.items"))
    info->setPropAsINT32(maxRuleItems);
  else if (info->isPropName("min.rule.items"))
    info->setPropAsINT32(minRuleItems);
  else if (info->isPropName("rule.support.both"))
    info->setPropAsLogical(ruleSupportBoth);
  else if (info->isPropName("input.format"))
    info->setPropAsString(inputFormat >= 0 && inputFormat < 4 ? kFormats[inputFormat] : "unknown");
  else if (info->isPropName("output.rule.strings"))
    info->setPropAsLogical(outputRuleStrings);
  else if (info->isPropName("output.rule.items"))
    info->setPropAsLogical(outputRuleItems);
  else if (info->isPropName("output.rule.sizes"))
    info->setPropAsLogical(outputRuleSizes);
  else if (info->isPropName("output.measures"))
    info->setPropAsLogical(outputMeasures);
  else if (info->isPropName("output.counts"))
    info->setPropAsLogical(outputCounts);
  else if (info->isPropName("use.init.items"))
    info->setPropAsLogical(useInitItems);
  else if (info->isPropName("extract.items"))
    info->setPropAsLogical(extractItems);
  else
    DQKProc::getProperty(info);
}

DQK_FACTORY(DQKProcAssocRules) { *out = new DQKProcAssocRules(); }
